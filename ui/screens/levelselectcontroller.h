/*
 * levelselectcontroller.h -- the level-select screen on the island map (screen 8). The
 * game draws the island behind it; the screen shows the selected level: its name, the
 * island number, the sub-level label ("1".."6", a boss "B1"/"B2"/"B", a secret level
 * "S1"/"S2"), the creatures rescued there, a secret level's jigsaw piece, and an arrow
 * toward each neighbour the island's moves can reach. Left and right move the selection
 * through the game's island moves, Return starts the level, the back action returns to
 * the title screen's save slots and E opens its password entry. Every hiding saves the
 * option block and config.ini. A level whose map the game does not have says so and
 * refuses Return (the island names levels a game folder may lack). While the game's
 * progress could not be written to its save slot, a line under the level says so; the
 * hiding tries that save again.
 *
 * Data model "level_select": the struct "level_select_data" and the event
 * "process_level_select_input" for the document's key-downs and clicks.
 *
 * Platform services: the UI library; the island selection, progress, level names, game
 * state and save through the game link (uilink.h).
 */
#pragma once

#include <functional>
#include <string>

#include "ui/screens/screencontroller.h"
#include "ui/uitemplatecontroller.h"

/* The island map's positions: four islands of ten, and the last island's five. */
#define LEVEL_SELECT_POSITIONS 45
#define LEVEL_SELECT_ISLAND_SLOTS 10
/* The first level number of the last island, and its boss level. */
#define LEVEL_SELECT_LAST_ISLAND 50
#define LEVEL_SELECT_LAST_BOSS 54
/* The level numbers the glyph preloader names: 10 through 54. */
#define LEVEL_SELECT_FIRST_LEVEL 10
#define LEVEL_SELECT_LAST_LEVEL 54
/* A progress word's creatures (bits 0..14). */
#define LEVEL_SELECT_CREATURE_BITS 0x7fffu
/* The key of the alternate action (E). */
#define LEVEL_SELECT_KEY_ALT Rml::Input::KI_E

/* The selected level as the document shows it. */
struct LevelSelectData {
    std::string level_name;    /* the database's name (a "#" token is translated when shown); empty when it has none */
    bool can_go_up = false;    /* the right move would go somewhere */
    bool can_go_down = false;  /* the left move would go somewhere */
    int level_number = 0;      /* the island, 1-based */
    std::string sublevel_name; /* "1".."6", "B1", "B2", "B", "S1", "S2" */
    int plimm_count = 0;       /* creatures rescued; -1 where the level shows no count */
    bool jigsaw_collected = false; /* a secret level's jigsaw piece is held */
    bool level_playable = true;    /* the game has the level's map: Return starts it */
    bool progress_not_saved = false; /* the game's progress could not be written to its slot */
};

class LevelSelectUIController : public ScreenController {
public:
    /* Builds the model and loads "level_select.rml". */
    explicit LevelSelectUIController(Rml::Context *context);

    void ProcessEvent(Rml::Event &event) override;
    /* Follows whether the game's progress could be saved: the island's entry saves it
     * after the screen is shown. */
    void Update(float dt) override;
    /* Shown: the data refreshed, the screen element focused and "onscreen". Hidden:
     * "onscreen" off, a slot save that failed tried again, and the global data saved. */
    void SetVisible(bool show) override;
    /* The back action: the select sound, back to the title screen's save slots; taken.
     * Others go on to the document. */
    bool HandleAction(int action) override;
    void OnReload() override;

    /* The document's key-downs (E, Return, Left, Right) and arrow clicks; stops the event. */
    void ProcessLevelSelectInput(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &args);
    /* Reads the selection and the progress into the model. */
    void RefreshLevelData();

    /* How the screen sets the title screen's menu state (the UI root's). */
    void SetFrontendMenuStateCall(std::function<void(int)> call) { setFrontendMenuState = std::move(call); }
    const LevelSelectData &GetLevelData() const { return levelData; }

private:
    /* The title screen on menu_state, through the game state of the main menu. */
    void LeaveToTitle(int menu_state);
    /* The island's move back or forward (with its own sound), then the refresh. */
    void Move(bool back);
    /* Restarts the arrow animation of that class on element. */
    void RestartArrow(Rml::Element *element, const char *arrow_class);

    UI::MenuElement screenEntry;
    LevelSelectData levelData;
    std::function<void(int)> setFrontendMenuState;
};
