/*
 * bonuscontentcontroller.cpp -- the bonus-content browser: its frame (events, states,
 * visibility, the per-frame step), the builders of the state table and the catalogue.
 * The content scan, the carousel, films, music and the thumbnail grid are in
 * bonuscontentscan.cpp and bonuscontentmedia.cpp.
 */
#include "ui/screens/bonuscontentcontroller.h"

#include <SDL.h>

#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementImage.h>

#include <stdlib.h>

#include "ui/fontengine_bitmap.h"
#include "ui/screens/bonuslink.h"
#include "ui/uilink.h"

namespace {

/* The menu-item events the screen base listens to on every list item. */
const Rml::EventId kMenuItemEvents[] = {Rml::EventId::Focus, Rml::EventId::Click, Rml::EventId::Blur,
                                        Rml::EventId::Animationend, Rml::EventId::Transitionend};

/* The number after the first '-' of an id ("sub-7" is 7); 0 without a '-' or digits. */
int IndexAfterDash(const std::string &id)
{
    const size_t dash = id.find('-');
    if (dash == std::string::npos)
        return 0;
    return atoi(id.c_str() + dash + 1);
}

int PreloadText(Rml::FontFaceHandle face, const std::string &text)
{
    Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
    return engine ? engine->PreloadGlyphs(face, text) : 0;
}

/* Preloads every localised text whose token contains word. */
int PreloadTokenTexts(Rml::FontFaceHandle face, const char *word)
{
    const BonusGameLink &link = BONUS_GetGameLink();
    if (!link.findTokens)
        return 0;
    int loaded = 0;
    for (const std::string &text : link.findTokens(word))
        loaded += PreloadText(face, text);
    return loaded;
}

void RequestGameState(int state)
{
    if (BONUS_GetGameLink().setGameState)
        BONUS_GetGameLink().setGameState(state);
}

} // namespace

BonusContentUIController::BonusContentUIController(Rml::Context *context_)
    : UIController(context_, "bonus_content.rml", {})
{
    model = std::make_unique<BonusContentUIModel>(context, "bonus_content");
    musicModel = std::make_unique<MusicUIModel>(context, "bc_music");
    Rml::DataModelConstructor c = model->GetModelConstructor();
    if (c) {
        UI::BindCommon(c);
        c.BindEventCallback("set_state", &BonusContentUIController::OnSetState, this);
        c.BindEventCallback("scroll_topmenu", &BonusContentUIController::OnScrollTopMenu, this);
        c.BindEventCallback("scroll_submenu", &BonusContentUIController::OnScrollSubmenu, this);
        c.BindEventCallback("update_carousel", &BonusContentUIController::OnUpdateCarousel, this);
        c.BindEventCallback("scroll_thumb_grid", &BonusContentUIController::OnScrollThumbGrid, this);
        c.BindEventCallback("update_music_inputs", &BonusContentUIController::OnUpdateMusicInputs, this);
    }
    AddGlyphPreloaders();
    Reload();
}

BonusContentUIController::~BonusContentUIController()
{
    /* The browser's model leaves the context first, the music model (closing every open
     * track) after the table, and the document with the base. */
    model.reset();
    rememberedFocus.clear();
    leftSlideClasses.clear();
    rightSlideClasses.clear();
    for (int i = BC_STATE_NONE - 1; i >= 0; i--)
        stateTable[i] = UI::MenuElement();
    musicModel.reset();
}

void BonusContentUIController::AddGlyphPreloaders()
{
    glyphPreloaders["bc-top-titles"] = [](Rml::FontFaceHandle face) {
        return UI::PreloadTranslatedGlyphs(face, {"#BCMenuTitleBonusContent", "#BCMenuTitleGallery",
                                                  "#BCMenuTitleDesign", "#BCMenuTitleAudio",
                                                  "#BCMenuTitleInterviews"});
    };
    glyphPreloaders["bc-top-descriptions"] = [](Rml::FontFaceHandle face) {
        return UI::PreloadTranslatedGlyphs(face, {"#BCMenuDescriptionGallery", "#BCMenuDescriptionDesign",
                                                  "#BCMenuDescriptionAudio", "#BCMenuDescriptionInterviews"});
    };
    const char *const searched[][2] = {{"bc-sub-titles", "BCMenuTitle"},
                                       {"bc-image-titles", "BCImageTitle"},
                                       {"bc-video-titles", "BCVideoTitle"},
                                       {"bc-sub-descriptions", "BCMenuDescription"},
                                       {"bc-image-descriptions", "BCImageDescription"},
                                       {"bc-image-text-fields", "BCImageTextField"}};
    for (const auto &s : searched) {
        const std::string word = s[1];
        glyphPreloaders[s[0]] = [word](Rml::FontFaceHandle face) { return PreloadTokenTexts(face, word.c_str()); };
    }
    glyphPreloaders["bc-music-names"] = [](Rml::FontFaceHandle face) {
        std::vector<std::string> keys;
        char key[32];
        for (int n = 1; n <= 30; n++) {
            snprintf(key, sizeof key, "#BCAudioTrackom%02d", n);
            keys.push_back(key);
            if (n <= 19) {
                snprintf(key, sizeof key, "#BCAudioTrackwm%02d", n);
                keys.push_back(key);
            }
        }
        return UI::PreloadTranslatedGlyphs(face, keys);
    };
}

/* ---- events ---------------------------------------------------------------------- */

void BonusContentUIController::OnSetState(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args)
{
    if (args.empty())
        return;
    const int state = args[0].Get<int>();
    /* Out of range is a document fault; ignored without a log line, as each key press
     * would repeat it. */
    if (!IsState(state))
        return;
    SetState(state);
    UI::PlaySound(UI_SOUND_START);
    event.StopImmediatePropagation();
}

void BonusContentUIController::OnScrollTopMenu(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    Rml::Element *target = event.GetTargetElement();
    const std::string id = target ? target->GetId() : std::string();
    rememberedFocus[BC_STATE_TOP] = id;
    static const char *const descriptions[][2] = {{"bc-audio-item", "#BCMenuDescriptionAudio"},
                                                  {"bc-design-item", "#BCMenuDescriptionDesign"},
                                                  {"bc-gallery-item", "#BCMenuDescriptionGallery"},
                                                  {"bc-interviews-item", "#BCMenuDescriptionInterviews"}};
    for (const auto &d : descriptions)
        if (id == d[0])
            model->SetSelectionInfo(d[1]);
}

void BonusContentUIController::OnScrollSubmenu(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    Rml::Element *target = event.GetTargetElement();
    const int n = IndexAfterDash(target ? target->GetId() : std::string());
    const int page = model->GetActiveSubmenuPage();
    const unsigned int state = (unsigned int)model->GetState();
    auto remember = [&](int item) {
        auto it = rememberedFocus.find(state);
        if (it != rememberedFocus.end())
            it->second = "sub-" + std::to_string(item);
    };
    if (key == Rml::Input::KI_RIGHT) {
        const int next = n + 1;
        if (next >= (int)model->GetSubmenuCount())
            return;
        remember(next);
        if (next % BC_SUBMENU_PAGE_SIZE == 0) {
            model->SetActiveSubmenuPage(page + 1);
            RestartClass(rootElement, "on-right-arrow-select");
            UI::FocusElement(document, "sub-" + std::to_string(next), true);
            /* The focus has moved: the document's own navigation must not move it on. */
            event.StopPropagation();
        }
    } else if (key == Rml::Input::KI_LEFT && n > 0) {
        const int prev = n - 1;
        remember(prev);
        if (n % BC_SUBMENU_PAGE_SIZE == 0) {
            model->SetActiveSubmenuPage(page - 1);
            RestartClass(rootElement, "on-left-arrow-select");
            UI::FocusElement(document, "sub-" + std::to_string(prev), true);
            event.StopPropagation();
        }
    }
}

/* ---- states ---------------------------------------------------------------------- */

void BonusContentUIController::SetState(int state)
{
    if (!IsState(state))
        return;
    HideCurrentState();
    /* A copy: the entry's own callbacks may rewrite the entry while they run. */
    const UI::MenuElement entry = stateTable[state];
    model->SetState(state);
    entry.onEntry();
    FocusCurrentState();
    ShowCurrentState();
}

void BonusContentUIController::HideCurrentState()
{
    const int state = model->GetState();
    if (rootElement)
        rootElement->SetClass("onscreen", false);
    if (IsState(state) && stateTable[state].element)
        stateTable[state].element->SetClass("onscreen", false);
    if (rootElement)
        rootElement->UpdateStyle();
}

void BonusContentUIController::FocusCurrentState()
{
    const int state = model->GetState();
    if (!IsState(state))
        return;
    const UI::MenuElement entry = stateTable[state];
    /* The film lists name their own element as the focus: UI::FocusElement looks below
     * its root only. */
    const bool self = entry.element && entry.focusId == entry.element->GetId();
    UI::FocusElement(entry.element, self ? std::string() : entry.focusId, true);
}

void BonusContentUIController::ShowCurrentState()
{
    const int state = model->GetState();
    if (rootElement)
        rootElement->SetClass("onscreen", true);
    if (IsState(state) && stateTable[state].element)
        stateTable[state].element->SetClass("onscreen", true);
}

bool BonusContentUIController::HandleAction(int action)
{
    const int state = model->GetState();
    if (!IsState(state) || action != stateTable[state].escapeAction)
        return false;
    HideCurrentState();
    /* Run from a copy: onEscape may enter another state, whose entry may rebuild this one. */
    const std::function<void()> escape = stateTable[state].onEscape;
    escape();
    UI::PlaySound(UI_SOUND_SELECT);
    return true;
}

void BonusContentUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    if (show && document)
        SetState(model->GetState());
}

void BonusContentUIController::Update(float dt)
{
    model->DirtyKeyboard();
    const int state = model->GetState();
    if (state == BC_STATE_OGS || state == BC_STATE_WIP) {
        const BonusGameLink &link = BONUS_GetGameLink();
        const int playing = musicModel->GetPlayingTrackIndex();
        MusicUIModel::TrackData *track = musicModel->GetTrack(playing);
        if (track && track->stream && link.trackAtEnd && link.trackAtEnd(track->stream.get())) {
            /* The finished track no longer shows as playing beside the next one. */
            track->playing = false;
            musicModel->DirtyTracks();
            PlayTrack(playing + 1 < musicModel->GetTrackCount() ? playing + 1 : 0);
        }
    }
    if (model->GetScreenType() == BC_SCREEN_CAROUSEL_ZOOMED)
        UpdateZoomedImage(dt);
}

void BonusContentUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    switch (event.GetId()) {
    case Rml::EventId::Transitionend: {
        /* Images faded out of view give back their memory; they load again when drawn. */
        auto *image = dynamic_cast<Rml::ElementImage *>(event.GetTargetElement());
        if (!image)
            break;
        const Rml::Property *opacity = image->GetProperty("opacity");
        if (!opacity || opacity->Get<float>() > 0.f)
            break;
        const std::string src = image->GetAttribute<std::string>("src", "");
        if (src.empty())
            break;
        std::string joined = src;
        if (Rml::SystemInterface *system = Rml::GetSystemInterface())
            system->JoinPath(joined, document ? document->GetSourceURL() : std::string(), src);
        Rml::ReleaseTexture(joined);
        break;
    }
    case Rml::EventId::Animationend:
        if (Rml::Element *current = event.GetCurrentElement())
            current->SetClass("onscreen", false);
        break;
    default:
        break;
    }
}

void BonusContentUIController::OnReload()
{
    UIController::OnReload();
    /* The root is the document's body itself. */
    rootElement = document ? document->GetElementById("bonus-content") : nullptr;
    AddTopLevelTable();
    AddDesignTables();
    AddAudioTables();
    AddGalleryTables();
    panSpeed = 0.f;
    for (UI::MenuElement &entry : stateTable)
        ListenOnce(entry.element, Rml::EventId::Animationend);
}

/* ---- helpers --------------------------------------------------------------------- */

void BonusContentUIController::ListenOnce(Rml::Element *element, Rml::EventId id)
{
    if (!element)
        return;
    element->RemoveEventListener(id, this);
    element->AddEventListener(id, this);
}

void BonusContentUIController::RelinkMenus()
{
    if (!document)
        return;
    Rml::ElementList lists;
    document->GetElementsByClassName(lists, "menuitems");
    for (Rml::Element *list : lists)
        for (int i = 0; i < list->GetNumChildren(); i++)
            if (Rml::Element *item = list->GetChild(i))
                for (Rml::EventId id : kMenuItemEvents)
                    item->RemoveEventListener(id, this);
    UIController::OnReload();
    /* The new items' glyphs were preloaded: their faces' textures are rebuilt now, not at
     * the next reload of every document. */
    UI::CommitPreloadedGlyphs();
}

void BonusContentUIController::RestartClass(Rml::Element *element, const std::string &name)
{
    if (!element)
        return;
    element->SetClass(name, false);
    element->UpdateStyle();
    element->SetClass(name, true);
}

void BonusContentUIController::SetEntryElement(UI::MenuElement &entry, const std::string &element_id,
                                               const std::string &focus_id)
{
    entry.elementId = element_id;
    entry.focusId = focus_id;
    entry.element = document && !element_id.empty() ? document->GetElementById(element_id) : nullptr;
}

/* ---- builders -------------------------------------------------------------------- */

void BonusContentUIController::AddSubmenu(const std::string &name, const std::vector<SubmenuItemData> &items,
                                          int state, int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "bc-submenu-screen", "sub-0");
    UI::MenuElement *self = &entry;
    entry.onEntry = [this, name, items, state, self] {
        model->SetTitle("#BCMenuTitle" + name);
        model->SetSelectionInfo("#BCMenuDescription" + name);
        model->SetScreenType(BC_SCREEN_SUBMENU, BC_SCREEN_SUBMENU);
        model->ClearSubmenu();
        for (const SubmenuItemData &row : items)
            LoadSubmenuItem(row.name, row.tag, row.kind, row.state);
        auto it = rememberedFocus.find((unsigned int)state);
        if (it == rememberedFocus.end())
            it = rememberedFocus.emplace((unsigned int)state, "sub-0").first;
        self->focusId = it->second;
        const int page = self->focusId.find('-') != std::string::npos
                             ? IndexAfterDash(self->focusId) / BC_SUBMENU_PAGE_SIZE
                             : 0;
        model->SetActiveSubmenuPage(page);
        /* The document builds the new items; then they join the menu navigation. */
        if (context)
            context->Update();
        RelinkMenus();
    };
    entry.onEscape = [this, state, parent] {
        rememberedFocus[(unsigned int)state] = "sub-0";
        model->ClearSubmenu();
        SetState(parent);
    };
}

void BonusContentUIController::AddImageGallery(const std::string &name, const std::string &tag, int state, int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "bc-carousel-screen", "");
    ListenOnce(entry.element, Rml::EventId::Transitionend);
    entry.onEntry = [this, name, tag] {
        model->SetTitle("#BCMenuTitle" + name);
        model->SetSelectionInfo("#BCMenuDescription" + name);
        model->SetScreenType(BC_SCREEN_CAROUSEL, BC_SCREEN_SUBMENU);
        LoadImageGallery(name, tag, false);
        SetSlideClasses("bc-slide-left", "bc-slide-right", 0, -1);
        UpdateCarouselClasses((int)model->GetActiveCarouselIndex());
        zoomFrames = 0;
    };
    entry.onEscape = [this, parent] {
        if (LeaveZoom())
            return;
        model->ClearThumbGrid();
        model->ClearCarousel();
        model->SetScreenType(BC_SCREEN_SUBMENU, BC_SCREEN_SUBMENU);
        SetState(parent);
    };
}

void BonusContentUIController::AddVideoGallery(const std::string &name, const std::string &tag, int type, int state,
                                               int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "bc-carousel-screen", "");
    ListenOnce(entry.element, Rml::EventId::Transitionend);
    UI::MenuElement *self = &entry;
    entry.onEntry = [this, name, tag, type, self] {
        model->SetScreenType(type, BC_SCREEN_SUBMENU);
        model->SetTitle("#BCMenuTitle" + name);
        model->SetSelectionInfo("#BCMenuDescription" + name);
        /* A list still loaded (back from one of its films) keeps its films and front item. */
        if (model->GetVideoCount() == 0) {
            LoadVideoGallery(name, tag);
            SetSlideClasses("bc-slide-left", "bc-slide-right", 0, -1);
        }
        UpdateCarouselClasses((int)model->GetActiveCarouselIndex());
        const std::string id = type == BC_SCREEN_VIDEO_SIMPLE ? "bc-carousel-screen" : "bc-vid-detailed-screen";
        SetEntryElement(*self, id, id);
        if (self->element) {
            self->element->SetClass("onscreen", true);
            ListenOnce(self->element, Rml::EventId::Animationend);
        }
    };
    entry.onEscape = [this, parent] {
        model->ClearVideos();
        model->ClearCarousel();
        model->SetScreenType(BC_SCREEN_SUBMENU, BC_SCREEN_SUBMENU);
        model->SetActiveCarouselIndex(0);
        SetState(parent);
    };
}

void BonusContentUIController::AddBook(const std::string &name, const std::string &tag, int first_page, int state,
                                       int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "bc-carousel-screen", "");
    ListenOnce(entry.element, Rml::EventId::Transitionend);
    entry.onEntry = [this, name, tag, first_page] {
        model->SetTitle("#BCMenuTitle" + name);
        model->SetSelectionInfo("#BCMenuDescription" + name);
        LoadImageGallery(name, tag, true);
        if (first_page > 0)
            SetSlideClasses("bc-slide-left", "bc-slide-right", 0, first_page - 1);
        SetSlideClasses("bc-page-left", "bc-page-right", first_page, -1);
        UpdateCarouselClasses((int)model->GetActiveCarouselIndex());
        model->SetScreenType(BC_SCREEN_CAROUSEL, BC_SCREEN_SUBMENU);
    };
    entry.onEscape = [this, parent] {
        if (LeaveZoom())
            return;
        model->SetScreenType(BC_SCREEN_SUBMENU, BC_SCREEN_SUBMENU);
        model->SetActiveCarouselIndex(0);
        model->ClearCarousel();
        SetState(parent);
    };
}

bool BonusContentUIController::LeaveZoom()
{
    if (model->GetScreenType() != BC_SCREEN_CAROUSEL_ZOOMED)
        return false;
    model->SetScreenType(BC_SCREEN_CAROUSEL, BC_SCREEN_SUBMENU);
    return true;
}

void BonusContentUIController::MusicLeave(int parent)
{
    if (BONUS_GetGameLink().playMusic)
        BONUS_GetGameLink().playMusic(BC_TITLE_MUSIC_TRACK);
    StopPlayingTrack();
    musicModel->ClearTracks();
    SetState(parent);
}

void BonusContentUIController::AddMusicPlayer(const std::string &name, const std::string &tag, int state, int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "bc-audio-screen", "");
    entry.onEntry = [this, name, tag] {
        model->SetTitle("#BCMenuTitle" + name);
        model->SetSelectionInfo("#BCMenuDescription" + name);
        if (BONUS_GetGameLink().stopMusic)
            BONUS_GetGameLink().stopMusic();
        musicModel->SetCoverPath("bonus_content/images/Audio/AlbumCover_" + name + ".tga");
        LoadMusicTracks(name, tag);
        model->SetScreenType(BC_SCREEN_MUSIC, BC_SCREEN_SUBMENU);
    };
    entry.onEscape = [this, parent] { MusicLeave(parent); };
}

void BonusContentUIController::AddVideo(const std::string &name, const std::string &tag, int state, int parent)
{
    UI::MenuElement &entry = stateTable[state];
    SetEntryElement(entry, "", "");
    entry.onEntry = [this, name, tag, parent] {
        LoadVideoGallery(name, tag);
        PlayVideo(0);
        model->ClearVideos();
        SetState(parent);
        UIController::SetVisible(false);
    };
    entry.onEscape = [this, parent] { MusicLeave(parent); };
}

/* ---- the catalogue ----------------------------------------------------------------- */

/* The three entries whose names are ours: the studio's gallery, a person's gallery and
 * the craft-pattern book. */
#define BC_STUDIO_NAME "Studio"
#define BC_STUDIO_TAG "ST"
#define BC_PERSON_NAME "AdaMoss"
#define BC_PERSON_TAG "AM"
#define BC_CRAFT_NAME "Patterns"
#define BC_CRAFT_TAG "PT"
/* The craft book's first page: the items before it are pictures that slide. */
#define BC_CRAFT_FIRST_PAGE 28

void BonusContentUIController::AddTopLevelTable()
{
    UI::MenuElement &top = stateTable[BC_STATE_TOP];
    SetEntryElement(top, "bc-top-screen", "bc-interviews-item");
    UI::MenuElement *self = &top;
    top.onEntry = [this, self] {
        model->SetTitle("#BCMenuTitleBonusContent");
        model->SetScreenType(BC_SCREEN_TOP, BC_SCREEN_SUBMENU);
        auto it = rememberedFocus.find(BC_STATE_TOP);
        if (it == rememberedFocus.end())
            it = rememberedFocus.emplace(BC_STATE_TOP, "bc-interviews-item").first;
        self->focusId = it->second;
    };
    top.onEscape = [this] {
        rememberedFocus[BC_STATE_TOP] = "bc-interviews-item";
        RequestGameState(UI_SCREEN_MAIN_MENU);
    };
    AddVideoGallery("Interviews", "Interview", BC_SCREEN_VIDEO_DETAILED, BC_STATE_INTERVIEWS, BC_STATE_TOP);
    AddSubmenu("Design",
               {{"ConceptArt", "CA", "images", BC_STATE_CONCEPT_ART},
                {"CharacterSheets", "CS", "images", BC_STATE_CHARACTER_SHEETS},
                {"CharacterDesigns", "CD", "images", BC_STATE_CHARACTER_DESIGNS},
                {"CharacterAnims", "CANIM", "video", BC_STATE_CHARACTER_ANIMS},
                {"GDD1", "GDD", "images", BC_STATE_GDD},
                {"TestLevels", "TL", "video", BC_STATE_TEST_LEVELS}},
               BC_STATE_DESIGN, BC_STATE_TOP);
    AddSubmenu("Audio", {{"OS", "SUBDIR2", "music", BC_STATE_OS}, {"Remixes", "Remix", "video", BC_STATE_REMIXES}},
               BC_STATE_AUDIO, BC_STATE_TOP);
    AddSubmenu("Gallery",
               {{"Epic", "SUBDIR2", "images", BC_STATE_EPIC},
                {"Japan", "SUBDIR2", "images", BC_STATE_JAPAN},
                {"Marketing", "SUBDIR4", "images", BC_STATE_MARKETING},
                {BC_STUDIO_NAME, BC_STUDIO_TAG, "images", BC_STATE_COMPANY_GALLERY},
                {BC_CRAFT_NAME, BC_CRAFT_TAG, "images", BC_STATE_CRAFT_BOOK}},
               BC_STATE_GALLERY, BC_STATE_TOP);
}

void BonusContentUIController::AddDesignTables()
{
    AddImageGallery("ConceptArt", "CA", BC_STATE_CONCEPT_ART, BC_STATE_DESIGN);
    AddImageGallery("CharacterSheets", "CS", BC_STATE_CHARACTER_SHEETS, BC_STATE_DESIGN);
    AddImageGallery("CharacterDesigns", "CD", BC_STATE_CHARACTER_DESIGNS, BC_STATE_DESIGN);
    AddVideoGallery("CharacterAnims", "CANIM", BC_SCREEN_VIDEO_SIMPLE, BC_STATE_CHARACTER_ANIMS, BC_STATE_DESIGN);
    AddVideoGallery("TestLevels", "TL", BC_SCREEN_VIDEO_SIMPLE, BC_STATE_TEST_LEVELS, BC_STATE_DESIGN);
    AddBook("GDD1", "GDD", 0, BC_STATE_GDD, BC_STATE_DESIGN);
}

void BonusContentUIController::AddAudioTables()
{
    AddSubmenu("OS", {{"OGS", "om", "music", BC_STATE_OGS}, {"WIP", "wm", "music", BC_STATE_WIP}}, BC_STATE_OS,
               BC_STATE_AUDIO);
    AddVideoGallery("Remixes", "Remix", BC_SCREEN_VIDEO_DETAILED, BC_STATE_REMIXES, BC_STATE_AUDIO);
    AddMusicPlayer("OGS", "om", BC_STATE_OGS, BC_STATE_OS);
    AddMusicPlayer("WIP", "wm", BC_STATE_WIP, BC_STATE_OS);
}

void BonusContentUIController::AddGalleryTables()
{
    AddSubmenu("Epic",
               {{"Bible", "Bible", "images", BC_STATE_BIBLE}, {"BibleNotes", "BibleNotes", "images", BC_STATE_BIBLE_NOTES}},
               BC_STATE_EPIC, BC_STATE_GALLERY);
    AddSubmenu("Japan",
               {{"Guidebook", "GBJ", "images", BC_STATE_GUIDEBOOK},
                {"TarqCommercial", "Commercial", "video", BC_STATE_COMMERCIAL}},
               BC_STATE_JAPAN, BC_STATE_GALLERY);
    AddSubmenu("Marketing",
               {{"CharacterRenders", "CR", "images", BC_STATE_CHARACTER_RENDERS},
                {BC_PERSON_NAME, BC_PERSON_TAG, "images", BC_STATE_PERSON_GALLERY},
                {"Merch", "Merch", "images", BC_STATE_MERCH},
                {"Media", "CM", "images", BC_STATE_MEDIA}},
               BC_STATE_MARKETING, BC_STATE_GALLERY);
    AddImageGallery(BC_STUDIO_NAME, BC_STUDIO_TAG, BC_STATE_COMPANY_GALLERY, BC_STATE_GALLERY);
    AddBook("Guidebook", "GBJ", 1, BC_STATE_GUIDEBOOK, BC_STATE_JAPAN);
    AddBook("BibleNotes", "BibleNotes", 0, BC_STATE_BIBLE_NOTES, BC_STATE_EPIC);
    AddBook("Bible", "Bible", 0, BC_STATE_BIBLE, BC_STATE_EPIC);
    AddVideo("TarqCommercial", "Commercial", BC_STATE_COMMERCIAL, BC_STATE_JAPAN);
    AddImageGallery("CharacterRenders", "CR", BC_STATE_CHARACTER_RENDERS, BC_STATE_MARKETING);
    AddImageGallery(BC_PERSON_NAME, BC_PERSON_TAG, BC_STATE_PERSON_GALLERY, BC_STATE_MARKETING);
    AddBook(BC_CRAFT_NAME, BC_CRAFT_TAG, BC_CRAFT_FIRST_PAGE, BC_STATE_CRAFT_BOOK, BC_STATE_GALLERY);
    AddImageGallery("Merch", "Merch", BC_STATE_MERCH, BC_STATE_MARKETING);
    AddImageGallery("Media", "CM", BC_STATE_MEDIA, BC_STATE_MARKETING);
}
