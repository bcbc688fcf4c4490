/*
 * bonuscontentcontroller.h -- the bonus-content browser (screen 4): galleries of images,
 * books, film lists, single films and two music players, organised as a tree of 33
 * states over one document, "bonus_content.rml", and two data models, "bonus_content"
 * (bonuscontentmodel.h) and "bc_music" (musicmodel.h).
 *
 * Each state owns one entry of a fixed state table: the element that shows it, the
 * element that takes the focus, what runs on entering it and what runs on the back
 * action. The table is rebuilt from a catalogue written into the builders at every
 * document load; the models and the remembered focus of each menu outlive reloads.
 * The content behind each catalogue entry is found on disk by numbered file names in
 * the three bonus_content folders (the UI folder's, the film folder's and the music
 * folder's), probed again at every entry.
 *
 * Platform services: the UI library; SDL's log; the game link (uilink.h) for paths and
 * sounds and the browser's own link (bonuslink.h) for game states, films, music and the
 * database's token search.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/screens/bonuscontentmodel.h"
#include "ui/screens/musicmodel.h"
#include "ui/uicontroller.h"
#include "ui/uitemplatecontroller.h"

/* Four submenu items to a page. */
#define BC_SUBMENU_PAGE_SIZE 4
/* The title-screen music track, played again on leaving a music page. */
#define BC_TITLE_MUSIC_TRACK 11

/* One step of the content scan: whether the next numbered item of relative_path exists
 * under base (see the .cpp for the numbering). count goes in and out; found receives the
 * candidate's relative name without extension. */
bool ProbeNumberedFile(const std::string &base, const std::string &relative_path, const std::string &extension,
                       int &count, std::string &found);

class BonusContentUIController : public UIController {
public:
    /* One row of a submenu: the item's catalogue name (its texts and icon), the stem of
     * its files or "SUBDIR" and a count for an item that is a submenu itself, the kind of
     * content ("images", "video" or "music") and the state it enters. */
    struct SubmenuItemData {
        std::string name;
        std::string tag;
        std::string kind;
        int state;
    };

    /* Makes both models, binds the events and preloaders, and loads the document. */
    explicit BonusContentUIController(Rml::Context *context);
    /* The browser's model goes first, the music model (and every open track) last. */
    ~BonusContentUIController() override;

    void ProcessEvent(Rml::Event &event) override;
    /* The keyboard flag, the music player's end-of-track step, the zoomed image. */
    void Update(float dt) override;
    /* Showing the screen enters the current state again. */
    void SetVisible(bool show) override;
    /* Takes the current state's escape action (the back action) only. */
    bool HandleAction(int action) override;
    void OnReload() override;

    /* Enters a state: hide the one left, run the new entry's onEntry, focus, show. */
    void SetState(int state);
    void HideCurrentState();
    void FocusCurrentState();
    void ShowCurrentState();

    /* The content scan. */
    void LoadSubmenuItem(const std::string &name, const std::string &tag, const std::string &kind, int state);
    void LoadImageGallery(const std::string &name, const std::string &tag, bool single_description);
    void LoadVideoGallery(const std::string &name, const std::string &tag);
    void LoadMusicTracks(const std::string &name, const std::string &tag);

    /* The carousel and its zoom. */
    void SetSlideClasses(const std::string &left, const std::string &right, int first, int last);
    bool UpdateCarouselClasses(int index);
    void StepCarousel(int key);
    void HandleZoomPanInput(int key, bool pressed, float x, float y);
    void UpdateZoomedImage(float dt);

    /* Films: plays film index of the list through the film player, back to this screen. */
    void PlayVideo(int index);

    /* The music player. */
    void PlayTrack(int index);
    void StopPlayingTrack();

    /* The thumbnail grid. */
    bool SetCurrentThumb(int page, int row, int col);
    void OpenThumb(int page, int row, int col);
    int GetCarouselIndex(int page, int row, int col);
    struct ThumbPos {
        int page, row, col;
    };
    std::vector<ThumbPos> ThumbFromCarouselIndex(int index);
    void CarouselToThumb(int index);

    BonusContentUIModel *GetModel() const { return model.get(); }
    MusicUIModel *GetMusicModel() const { return musicModel.get(); }
    Rml::Element *GetRootElement() const { return rootElement; }
    const UI::MenuElement &GetStateEntry(int state) const { return stateTable[state]; }
    const std::unordered_map<unsigned int, std::string> &GetRememberedFocus() const { return rememberedFocus; }
    /* Sets the id a state focuses when it is next entered (as the scroll handlers do). */
    void RememberFocus(int state, const std::string &id) { rememberedFocus[(unsigned int)state] = id; }
    const std::vector<std::string> &GetLeftSlideClasses() const { return leftSlideClasses; }
    const std::vector<std::string> &GetRightSlideClasses() const { return rightSlideClasses; }

    /* The carousel's motion, read and set by the zoom and pan steps (and tests). */
    float zoomSpeed = 0.f;
    int zoomFrames = 0;
    float panVelocity[2] = {0.f, 0.f};
    float lastPointer[2] = {0.f, 0.f};
    float panSpeed = 0.f;

private:
    void OnSetState(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void OnScrollTopMenu(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void OnScrollSubmenu(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void OnUpdateCarousel(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void OnScrollThumbGrid(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void OnUpdateMusicInputs(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void AddGlyphPreloaders();

    /* The catalogue. */
    void AddTopLevelTable();
    void AddDesignTables();
    void AddAudioTables();
    void AddGalleryTables();
    /* The builders of the kinds of state. */
    void AddSubmenu(const std::string &name, const std::vector<SubmenuItemData> &items, int state, int parent);
    void AddImageGallery(const std::string &name, const std::string &tag, int state, int parent);
    void AddVideoGallery(const std::string &name, const std::string &tag, int type, int state, int parent);
    void AddBook(const std::string &name, const std::string &tag, int first_page, int state, int parent);
    void AddMusicPlayer(const std::string &name, const std::string &tag, int state, int parent);
    void AddVideo(const std::string &name, const std::string &tag, int state, int parent);
    /* Points an entry at an element of the document (null when absent). */
    void SetEntryElement(UI::MenuElement &entry, const std::string &element_id, const std::string &focus_id);
    /* Links the document's menu lists again after items were generated; a list item's
     * listeners are replaced, not added a second time. */
    void RelinkMenus();
    /* Listens to one event of an element exactly once, however often it is asked. */
    void ListenOnce(Rml::Element *element, Rml::EventId id);
    /* Removes a class, brings the style up to date, and adds it again: its animation
     * starts over. */
    void RestartClass(Rml::Element *element, const std::string &name);
    /* The music pages' way out: the title music back, the tracks stopped and closed. */
    void MusicLeave(int parent);
    /* The first back action in a zoomed picture only leaves the zoom: true when it did. */
    bool LeaveZoom();
    bool IsState(int state) const { return state >= 0 && state < BC_STATE_NONE; }

    std::unique_ptr<BonusContentUIModel> model;
    std::unique_ptr<MusicUIModel> musicModel;
    Rml::Element *rootElement = nullptr;
    UI::MenuElement stateTable[BC_STATE_NONE];
    std::vector<std::string> leftSlideClasses;
    std::vector<std::string> rightSlideClasses;
    std::unordered_map<unsigned int, std::string> rememberedFocus;
};
