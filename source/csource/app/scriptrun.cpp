/*
 * scriptrun.cpp -- the scripted run of the real game (see scriptrun.h).
 */
#include "source/csource/app/scriptrun.h"

#include <SDL.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/levelstate.h"

#define SCRIPT_ANY_STATE -1
#define WORLD_UNIT 4096 /* one world unit in 20.12 */
#define NO_ENTRIES_SEEN 0xFFFFFFFFu /* the first frame counts as the state's entry */

namespace {

enum Action {
    ACT_STATE,
    ACT_WARP,
    ACT_DROP,
    ACT_KEY,
    ACT_LEVELEND,
    ACT_CODE,
    ACT_CAPTURE,
    ACT_WHERE,
    ACT_HOLDPRELOAD,
    ACT_QUIT
};

struct Step {
    int state;  /* SCRIPT_ANY_STATE: any */
    long frames;
    Action action;
    int args[2];
    double height;
    vx_uint8 code[PROGRESS_PASSWORD_LENGTH + 1]; /* symbols 1..4 and a terminating 0 */
    std::string text; /* the line, for the log */
    std::string name; /* capture: the file's name */
};

const char *const state_names[GS_MAX] = {"GS_MIN",  "GS_FMV",     "GS_DEMO",   "GS_MAIN_MENU",
                                         "GS_BONUS_CONTENT", "GS_GAME", "GS_CREDITS", "GS_INTRO",
                                         "GS_ISLAND", "GS_CONTINUE", "GS_DEAD", "GS_LOADING"};

std::vector<Step> s_steps;
size_t s_next;
long s_frame;
long s_lastStepFrame;
vx_uint32 s_seenEntries = NO_ENTRIES_SEEN;
long s_enteredFrame;

int state_number(const std::string &name)
{
    for (int i = 0; i < GS_MAX; i++)
        if (name == state_names[i])
            return i;
    return -2;
}

void run(const Step &step)
{
    if (PlayerStrat)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Script: step %zu: %s (the hero at %.2f %.2f %.2f, facing %d, tick %u)",
                    s_next + 1, step.text.c_str(), PlayerStrat->pose.pos[0] / (double)WORLD_UNIT,
                    PlayerStrat->pose.pos[1] / (double)WORLD_UNIT, PlayerStrat->pose.pos[2] / (double)WORLD_UNIT,
                    (int)PlayerStrat->pose.angle[1], (unsigned)LevelTickCount);
    else
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Script: step %zu: %s", s_next + 1, step.text.c_str());
    switch (step.action) {
    case ACT_STATE:
        SetGameState(step.args[0]);
        break;
    case ACT_WARP:
        WarpToLevel(step.args[0], step.args[1], 0);
        break;
    case ACT_DROP:
        if (!PlayerStrat) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Script: there is no hero to move.");
            break;
        }
        PlayerStrat->pose.pos[0] = step.args[0] * WORLD_UNIT;
        PlayerStrat->pose.pos[2] = step.args[1] * WORLD_UNIT;
        PlayerStrat->pose.pos[1] += (vx_int32)(step.height * WORLD_UNIT);
        /* Off the ground, as at the top of a jump: the tick lets it fall to the floor. */
        PlayerStrat->flags |= STRAT_F_FALLING;
        PlayerStrat->verticalSpeed = 0;
        break;
    case ACT_KEY: {
        /* Into SDL's queue: the game reads it as it reads the keyboard. */
        SDL_Event e{};
        e.type = step.args[1] ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = step.args[1] ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = (SDL_Scancode)step.args[0];
        e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)step.args[0]);
        SDL_PushEvent(&e);
        break;
    }
    case ACT_LEVELEND:
        /* A death is the hero's death whoever asks: a life taken and the restart at the
         * start door. Set alone, the restart placed the hero wherever the door last used
         * left it (nowhere, on a map started by name), and it fell to a second death. */
        if (step.args[0] == LEVEL_TRANSITION_DIED)
            STRAT_HeroDied();
        else
            LevelTransition = step.args[0];
        break;
    case ACT_CODE:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Script: the code gives %d.", PROGRESS_DecodePassword(step.code));
        break;
    case ACT_CAPTURE: {
        const char *dir = getenv("KIT_CAPTURE_DIR");
        if (!dir || !*dir) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Script: capture without KIT_CAPTURE_DIR; no frame is written.");
            break;
        }
        RendererCaptureNextFrame((std::string(dir) + "/" + step.name + ".png").c_str());
        break;
    }
    case ACT_WHERE:
        break; /* the log line above is all */
    case ACT_HOLDPRELOAD:
        HDAssetsHoldNextPreload();
        break;
    case ACT_QUIT:
        RequestQuit();
        break;
    }
}

} // namespace

bool SCRIPTRUN_Parse(const std::string &text, std::string *error)
{
    s_steps.clear();
    s_next = 0;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        size_t hash = line.find('#');
        std::string body = hash == std::string::npos ? line : line.substr(0, hash);
        std::istringstream words(body);
        std::string state, action;
        Step step{};
        if (!(words >> state))
            continue;
        auto fail = [&](const char *why) {
            *error = "line " + std::to_string(number) + ": " + why;
            s_steps.clear();
            return false;
        };
        step.state = state == "*" ? SCRIPT_ANY_STATE : state_number(state);
        if (step.state == -2)
            return fail("unknown state");
        if (!(words >> step.frames) || step.frames < 0)
            return fail("expected a frame count");
        if (!(words >> action))
            return fail("expected an action");
        if (action == "state") {
            std::string name;
            step.action = ACT_STATE;
            if (!(words >> name) || (step.args[0] = state_number(name)) < 0)
                return fail("state: expected a state name");
        } else if (action == "warp") {
            step.action = ACT_WARP;
            if (!(words >> step.args[0] >> step.args[1]))
                return fail("warp: expected a level and a sub-level");
        } else if (action == "drop") {
            step.action = ACT_DROP;
            if (!(words >> step.args[0] >> step.args[1] >> step.height) || step.args[0] < 0 || step.args[0] > 255 ||
                step.args[1] < 0 || step.args[1] > 255 || step.height < 0 || step.height > 64)
                return fail("drop: expected a cell (0..255, 0..255) and a height (0..64)");
        } else if (action == "keydown" || action == "keyup") {
            std::string key;
            step.action = ACT_KEY;
            step.args[1] = action == "keydown";
            if (!(words >> key) || (step.args[0] = SDL_GetScancodeFromName(key.c_str())) == SDL_SCANCODE_UNKNOWN)
                return fail("keydown, keyup: expected a key name");
        } else if (action == "levelend") {
            step.action = ACT_LEVELEND;
            if (!(words >> step.args[0]) || step.args[0] < LEVEL_TRANSITION_DIED ||
                step.args[0] > LEVEL_TRANSITION_ISLAND)
                return fail("levelend: expected a level-end state 1..6");
        } else if (action == "code") {
            std::string symbols;
            step.action = ACT_CODE;
            if (!(words >> symbols) || symbols.size() != PROGRESS_PASSWORD_LENGTH ||
                symbols.find_first_not_of("1234") != std::string::npos)
                return fail("code: expected 15 symbols 1..4");
            for (size_t i = 0; i <= PROGRESS_PASSWORD_LENGTH; i++)
                step.code[i] = i < PROGRESS_PASSWORD_LENGTH ? (vx_uint8)(symbols[i] - '0') : 0;
        } else if (action == "capture") {
            step.action = ACT_CAPTURE;
            /* A plain name: the file stays in the capture folder. */
            if (!(words >> step.name) || step.name.size() > 64 ||
                step.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
                    std::string::npos)
                return fail("capture: expected a name of letters, digits, '_' and '-'");
        } else if (action == "where") {
            step.action = ACT_WHERE;
        } else if (action == "holdpreload") {
            step.action = ACT_HOLDPRELOAD;
        } else if (action == "quit") {
            step.action = ACT_QUIT;
        } else {
            return fail("unknown action");
        }
        std::string extra;
        if (words >> extra)
            return fail("unexpected words after the action");
        size_t first = body.find_first_not_of(" \t");
        size_t last = body.find_last_not_of(" \t\r");
        step.text = body.substr(first, last - first + 1);
        s_steps.push_back(step);
    }
    return true;
}

bool SCRIPTRUN_Load(void)
{
    const char *name = getenv("TARQ_RUN_SCRIPT");
    if (!name || !*name)
        return true;
    /* Only a plain file: a folder opens and reads as an empty script, and a device or a
     * pipe may never end. */
    std::error_code code;
    const bool plain = std::filesystem::is_regular_file(name, code);
    std::ifstream in;
    std::stringstream text;
    if (plain) {
        in.open(name, std::ios::binary);
        if (in)
            text << in.rdbuf();
    }
    std::string error;
    if (!plain || !in || in.bad()) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Script: %s cannot be read%s; the game runs unscripted.", name,
                     std::filesystem::exists(name, code) && !plain ? " (not a file)" : "");
        return false;
    }
    if (!SCRIPTRUN_Parse(text.str(), &error)) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Script: %s, %s; the game runs unscripted.", name, error.c_str());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Script: %s, %zu steps.", name, s_steps.size());
    return true;
}

void SCRIPTRUN_Frame(void)
{
    if (s_next >= s_steps.size())
        return;
    s_frame++;
    int state = GetGameState();
    if (GetGameStateEntries() != s_seenEntries) {
        s_seenEntries = GetGameStateEntries();
        s_enteredFrame = s_frame;
    }
    const Step &step = s_steps[s_next];
    bool due;
    if (step.state == SCRIPT_ANY_STATE)
        due = s_frame - s_lastStepFrame >= step.frames;
    else {
        /* The state the game is in, however it got there: entered before the step was
         * reached (a fast game, or one that never left it) counts as well as entered
         * after. Frames count from the later of the entry and the previous step. A state
         * the game is about to leave (a switch requested, as a warp or a state step asks)
         * is not yet the one waited for: its next entry is. */
        const bool fresh = s_enteredFrame > s_lastStepFrame;
        const bool leaving = GetRequestedGameState() != GS_MAX;
        const long since = s_frame - (fresh ? s_enteredFrame : s_lastStepFrame);
        due = state == step.state && (fresh || !leaving) && since >= step.frames;
    }
    if (!due)
        return;
    run(step);
    s_lastStepFrame = s_frame;
    s_next++;
}

int SCRIPTRUN_StepsLeft(void)
{
    return (int)(s_steps.size() - s_next);
}

void SCRIPTRUN_Reset(void)
{
    s_steps.clear();
    s_next = 0;
    s_frame = 0;
    s_lastStepFrame = 0;
    s_seenEntries = NO_ENTRIES_SEEN;
    s_enteredFrame = 0;
}
