/*
 * levelselectcontroller.cpp -- the level-select screen on the island.
 */
#include "ui/screens/levelselectcontroller.h"

#include <SDL.h>

#include <RmlUi/Core/ElementDocument.h>

#include "ui/tarquiroot.h"
#include "ui/uilink.h"

namespace {

/* The title screen's menu states this screen leaves to. */
const int kTitleSaveSlots = 1;
const int kTitlePassword = 3;

/* Slots of an island (the position's units digit). */
const int kSlotBoss1 = 3, kSlotSecret1 = 4, kSlotBoss2 = 8;

const char *const kArrowLeftClass = "on-left-arrow-select";
const char *const kArrowRightClass = "on-right-arrow-select";

/* The database's name of a level, empty when it has none. */
std::string MapName(int level)
{
    const UIGameLink &link = UI_GetGameLink();
    const char *name = link.mapName ? link.mapName(level) : nullptr;
    return name ? std::string(name) : std::string();
}

} // namespace

LevelSelectUIController::LevelSelectUIController(Rml::Context *context_)
    : ScreenController(context_, "level_select.rml", {}, "level_select")
{
    screenEntry.elementId = "level-select-screen";
    if (model) {
        /* The struct is registered once per context: a second screen binds without it. */
        if (auto data = model.RegisterStruct<LevelSelectData>()) {
            data.RegisterMember("level_name", &LevelSelectData::level_name);
            data.RegisterMember("level_number", &LevelSelectData::level_number);
            data.RegisterMember("sublevel_name", &LevelSelectData::sublevel_name);
            data.RegisterMember("can_go_up", &LevelSelectData::can_go_up);
            data.RegisterMember("can_go_down", &LevelSelectData::can_go_down);
            data.RegisterMember("plimm_count", &LevelSelectData::plimm_count);
            data.RegisterMember("jigsaw_collected", &LevelSelectData::jigsaw_collected);
            data.RegisterMember("level_playable", &LevelSelectData::level_playable);
            data.RegisterMember("progress_not_saved", &LevelSelectData::progress_not_saved);
        }
        model.Bind("level_select_data", &levelData);
        model.BindEventCallback("process_level_select_input", &LevelSelectUIController::ProcessLevelSelectInput, this);
    }
    glyphPreloaders["level-names"] = [](Rml::FontFaceHandle face) {
        std::vector<std::string> names;
        for (int level = LEVEL_SELECT_FIRST_LEVEL; level <= LEVEL_SELECT_LAST_LEVEL; level++) {
            std::string name = MapName(level);
            if (!name.empty())
                names.push_back(std::move(name));
        }
        int loaded = UI::PreloadTranslatedGlyphs(face, names);
        if (Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface())
            loaded += engine->PreloadGlyphs(face, "-");
        return loaded;
    };
    /* The letters of the boss and secret labels ("B1", "S2"); the digits are "numbers". */
    glyphPreloaders["sublevel-labels"] = [](Rml::FontFaceHandle face) {
        Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
        return engine ? engine->PreloadGlyphs(face, "BS") : 0;
    };
    Reload();
}

void LevelSelectUIController::LeaveToTitle(int menu_state)
{
    if (setFrontendMenuState)
        setFrontendMenuState(menu_state);
    const UIGameLink &link = UI_GetGameLink();
    if (link.setGameState)
        link.setGameState(UI_SCREEN_MAIN_MENU);
}

void LevelSelectUIController::OnReload()
{
    UIController::OnReload();
    screenEntry.element = document ? document->GetElementById(screenEntry.elementId) : nullptr;
    screenEntry.focusId.clear();
    screenEntry.onEscape = [this] { LeaveToTitle(kTitleSaveSlots); };
    if (screenEntry.element)
        screenEntry.element->AddEventListener(Rml::EventId::Animationend, this);
}

void LevelSelectUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    if (show) {
        RefreshLevelData();
        UI::FocusElement(screenEntry.element, screenEntry.focusId, true);
        if (screenEntry.element)
            screenEntry.element->SetClass("onscreen", true);
        return;
    }
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", false);
    const UIGameLink &link = UI_GetGameLink();
    if (link.saveProgressIfDue)
        link.saveProgressIfDue();
    if (link.saveGlobalData)
        link.saveGlobalData();
}

void LevelSelectUIController::Update(float dt)
{
    ScreenController::Update(dt);
    const UIGameLink &link = UI_GetGameLink();
    const bool notSaved = link.progressNotSaved && link.progressNotSaved() != 0;
    if (notSaved != levelData.progress_not_saved) {
        levelData.progress_not_saved = notSaved;
        if (modelHandle)
            modelHandle.DirtyVariable("level_select_data");
    }
}

bool LevelSelectUIController::HandleAction(int action)
{
    if (action != screenEntry.escapeAction)
        return false;
    UI::PlaySound(UI_SOUND_SELECT);
    screenEntry.onEscape();
    if (screenEntry.element)
        screenEntry.element->SetClass("onscreen", false);
    return true;
}

void LevelSelectUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    if (event.GetId() == Rml::EventId::Animationend)
        if (Rml::Element *current = event.GetCurrentElement())
            current->SetClass("onscreen", false);
}

void LevelSelectUIController::RestartArrow(Rml::Element *element, const char *arrow_class)
{
    element->SetClass(kArrowRightClass, false);
    element->SetClass(kArrowLeftClass, false);
    element->UpdateStyle();
    element->SetClass(arrow_class, true);
}

void LevelSelectUIController::Move(bool back)
{
    const UIGameLink &link = UI_GetGameLink();
    if (void (*move)(void) = back ? link.islandPrev : link.islandNext)
        move();
    RefreshLevelData();
}

void LevelSelectUIController::ProcessLevelSelectInput(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    Rml::Element *target = event.GetTargetElement();
    const UIGameLink &link = UI_GetGameLink();
    if (target && event.GetId() == Rml::EventId::Keydown) {
        switch (event.GetParameter<int>("key_identifier", 0)) {
        case LEVEL_SELECT_KEY_ALT:
            LeaveToTitle(kTitlePassword);
            break;
        case Rml::Input::KI_RETURN:
            /* A level without its map would fail to start and drop the player on the
             * title screen: it stays refused here, where the panel says why. */
            if (!levelData.level_playable) {
                UI::PlaySound(UI_SOUND_REJECT);
                break;
            }
            UI::PlaySound(UI_SOUND_START);
            if (link.setGameState)
                link.setGameState(UI_SCREEN_GAME);
            break;
        case Rml::Input::KI_LEFT:
            RestartArrow(target, kArrowLeftClass);
            Move(true);
            break;
        case Rml::Input::KI_RIGHT:
            RestartArrow(target, kArrowRightClass);
            Move(false);
            break;
        default:
            break;
        }
    } else if (target && event.GetId() == Rml::EventId::Click) {
        const std::string &id = target->GetId();
        if (id == "level-select-arrow-left" || id == "level-select-arrow-right")
            Move(id == "level-select-arrow-left");
    }
    event.StopImmediatePropagation();
}

void LevelSelectUIController::RefreshLevelData()
{
    const UIGameLink &link = UI_GetGameLink();
    const int i = link.islandIndex ? link.islandIndex() : 0;
    LevelSelectData data;
    if (i < 0 || i >= LEVEL_SELECT_POSITIONS) {
        /* A selection no island code makes (a damaged save): nothing to show or reach. */
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "LevelSelectUIController::RefreshLevelData: no island position %d", i);
        data.plimm_count = -1;
    } else {
        const int m = link.islandLevelNumber ? link.islandLevelNumber(i) : -1;
        const int b = i % LEVEL_SELECT_ISLAND_SLOTS;
        auto word = [&link](int index) { return link.levelProgressWord ? link.levelProgressWord(index) : 0u; };
        auto piece = [&link](int n) { return link.jigsawPiece && link.jigsawPiece(n) != 0; };
        const int creatures = int(word(i) & LEVEL_SELECT_CREATURE_BITS);
        data.level_number = i / LEVEL_SELECT_ISLAND_SLOTS + 1;
        data.plimm_count = -1;
        if (m == LEVEL_SELECT_LAST_BOSS) {
            data.sublevel_name = "B";
        } else if (m >= LEVEL_SELECT_LAST_ISLAND) {
            data.sublevel_name = std::to_string(b + 1);
        } else if (b < kSlotBoss1) {
            data.sublevel_name = std::to_string(b + 1);
            data.plimm_count = creatures;
        } else if (b == kSlotBoss1) {
            data.sublevel_name = "B1";
        } else if (b == kSlotSecret1) {
            data.sublevel_name = "S1";
            data.jigsaw_collected = piece(i / LEVEL_SELECT_ISLAND_SLOTS);
        } else if (b < kSlotBoss2) {
            data.sublevel_name = std::to_string(b - 1);
            data.plimm_count = creatures;
        } else if (b == kSlotBoss2) {
            data.sublevel_name = "B2";
        } else {
            data.sublevel_name = "S2";
            data.jigsaw_collected = piece(i / LEVEL_SELECT_ISLAND_SLOTS + 1);
        }
        /* The arrows show what the island's moves will do, from the same rules. */
        data.can_go_down = link.islandPrevTarget && link.islandPrevTarget() >= 0;
        data.can_go_up = link.islandNextTarget && link.islandNextTarget() >= 0;
        if (m >= 0) {
            if (link.setCurrentLevel)
                link.setCurrentLevel(m);
            data.level_name = MapName(m);
            data.level_playable = !link.levelPlayable || link.levelPlayable(m) != 0;
        }
    }
    data.progress_not_saved = link.progressNotSaved && link.progressNotSaved() != 0;
    if (modelHandle)
        modelHandle.DirtyVariable("level_select_data");
    levelData = std::move(data);
}
