/*
 * fmv_standin.cpp -- film playback until the film player lands. The film kit runs
 * (started with its workers, log function and the sound bridge's factory, advanced
 * every frame, ended at shutdown), and the list is taken and the film state entered as
 * usual, but each film ends on the first frame: the state that should follow the films
 * is requested at once.
 */
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "source/csource/app/gamestate.h" /* the state numbers and phases, no calls */
#include "video/filmsound.h"
#include "video/fmv.h"

namespace {

struct FilmList {
    std::vector<std::string> clips;
    int nextState = 0;
    int current = -1; /* index of the clip that plays; -1 none */
};

FilmList &Films()
{
    static FilmList films;
    return films;
}

FilmGameLink g_gameLink;

void request_state(int state)
{
    if (g_gameLink.requestGameState)
        g_gameLink.requestGameState(state);
}

} // namespace

void FMV_SetGameLink(const FilmGameLink *link)
{
    g_gameLink = link ? *link : FilmGameLink{};
}

int FMV_StartPlayer(int workerThreads, FmvLogFunction *log)
{
    theoraplayer::setLogFunction(log);
    theoraplayer::init(workerThreads);
    theoraplayer::manager->setAudioInterfaceFactory(&g_fmvAudioFactory);
    if (log)
        log("Film player stand-in: films end at once.");
    return 1;
}

void FMV_UpdatePlayer(float rawFrameTime)
{
    if (theoraplayer::manager)
        theoraplayer::manager->update(rawFrameTime);
}

void FMV_StopPlayer(void)
{
    Films() = FilmList();
    theoraplayer::destroy();
}

void StartFMVPlayback(const char *const *clips, int count, int nextState)
{
    FilmList &f = Films();
    if (f.current >= 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "StartFMVPlayback: Configuration failed, playback already started.");
        return;
    }
    if (g_gameLink.pauseMusic)
        g_gameLink.pauseMusic();
    f.clips.clear();
    for (int i = 0; i < count; i++)
        f.clips.push_back(std::string(clips[i]) + ".ogv");
    f.nextState = nextState;
    request_state(GS_FMV);
}

void FMVProc(int state, int phase)
{
    (void)state;
    FilmList &f = Films();
    if (phase == GAME_PHASE_ENTER) {
        if (f.clips.empty() || f.nextState == 0) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "FMVProc failed: Must call 'StartFMVPlayback' to transition to FMV game");
            request_state(GS_MAIN_MENU);
            return;
        }
        f.current = 0;
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Playing clip %s", f.clips[0].c_str());
        if (g_gameLink.switchScreen)
            g_gameLink.switchScreen(GS_FMV);
    } else if (phase == GAME_PHASE_LEAVE) {
        f.current = -1;
    }
}

void FMVUpdate(int state, float frameTime)
{
    (void)state;
    (void)frameTime;
    FilmList &f = Films();
    if (f.current < 0)
        return;
    /* Every clip of the list is over at once; the list ends here. */
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Films ended (no film player): next state %d", f.nextState);
    f.current = (int)f.clips.size();
    if (g_gameLink.resumeMusic)
        g_gameLink.resumeMusic();
    request_state(f.nextState);
    f.current = -1;
    f.clips.clear();
}

int GetFMVNextState(void)
{
    return Films().nextState;
}

int FMVIsPlaying(void)
{
    return Films().current >= 0;
}
