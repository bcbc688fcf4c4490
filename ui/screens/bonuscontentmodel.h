/*
 * bonuscontentmodel.h -- the data model "bonus_content" of the bonus-content browser:
 * everything its document shows (page title, selection text, the current submenu with
 * its item counts, the image list of a gallery or book, the film list, the thumbnail
 * grid, the current state and the kind of page on show).
 *
 * The model decides nothing beyond the range tests written below; every setter marks its
 * variable dirty first, on every call, so the document re-reads it at the next context
 * update. The controller adds the common bindings and its event callbacks through
 * GetModelConstructor.
 *
 * Platform services: the UI library's data models.
 */
#pragma once

#include <RmlUi/Core.h>

#include <string>
#include <vector>

/* The browser's states: indices of the controller's state table. */
enum BonusContentState {
    BC_STATE_TOP = 0,
    BC_STATE_GALLERY = 1,
    BC_STATE_DESIGN = 2,
    BC_STATE_MARKETING = 3,
    BC_STATE_AUDIO = 4,
    BC_STATE_CONCEPT_ART = 5,
    BC_STATE_MEDIA = 6,
    BC_STATE_GUIDEBOOK = 7,
    BC_STATE_COMPANY_GALLERY = 8,
    BC_STATE_GDD = 9,
    BC_STATE_RESERVED_10 = 10,
    BC_STATE_RESERVED_11 = 11,
    BC_STATE_BIBLE = 12,
    BC_STATE_OS = 13,
    BC_STATE_REMIXES = 14,
    BC_STATE_OGS = 15,
    BC_STATE_WIP = 16,
    BC_STATE_RESERVED_17 = 17,
    BC_STATE_CHARACTER_SHEETS = 18,
    BC_STATE_CHARACTER_DESIGNS = 19,
    BC_STATE_CHARACTER_ANIMS = 20,
    BC_STATE_COMMERCIAL = 21,
    BC_STATE_BIBLE_NOTES = 22,
    BC_STATE_INTERVIEWS = 23,
    BC_STATE_RESERVED_24 = 24,
    BC_STATE_TEST_LEVELS = 25,
    BC_STATE_RESERVED_26 = 26,
    BC_STATE_CHARACTER_RENDERS = 27,
    BC_STATE_PERSON_GALLERY = 28,
    BC_STATE_CRAFT_BOOK = 29,
    BC_STATE_MERCH = 30,
    BC_STATE_EPIC = 31,
    BC_STATE_JAPAN = 32,
    BC_STATE_NONE = 33 /* no state; also the number of states */
};

/* The kind of page on show; the model derives its is_ flags from it. */
enum BonusContentScreenType {
    BC_SCREEN_THUMB_GRID = 0,
    BC_SCREEN_CAROUSEL = 1,
    BC_SCREEN_CAROUSEL_ZOOMED = 2,
    BC_SCREEN_VIDEO_SIMPLE = 3,
    BC_SCREEN_VIDEO_DETAILED = 4,
    BC_SCREEN_MUSIC = 5,
    BC_SCREEN_SUBMENU = 6,
    BC_SCREEN_TOP = 7
};

/* One entry of a submenu: title and description tokens, icon path, the state entered on
 * choosing it, the token of the word after the count, the number of items. */
struct BCSubmenuData {
    std::string name;
    std::string description;
    std::string icon;
    unsigned int linked_state = 0;
    std::string item_tag;
    unsigned int item_count = 0;
};

/* One image of a gallery, book or film list; path is relative to the UI folder, class
 * holds the extra class names the carousel gives the item's element. */
struct BCImageData {
    std::string name;
    std::string description;
    std::string text_field;
    std::string path;
    std::string class_names;
};

/* One film: a name and its path below the film folder, without extension. */
struct BCVideoData {
    std::string name;
    std::string path;
};

typedef std::vector<BCImageData> BCImageRow;
typedef std::vector<BCImageRow> BCImagePage;
typedef std::vector<BCImagePage> BCThumbGrid;

class BonusContentUIModel {
public:
    /* Creates the data model model_name in context and binds every variable. */
    BonusContentUIModel(Rml::Context *context, const std::string &model_name);
    /* Removes the data model from the context before anything else goes. */
    ~BonusContentUIModel();
    BonusContentUIModel(const BonusContentUIModel &) = delete;
    BonusContentUIModel &operator=(const BonusContentUIModel &) = delete;

    Rml::DataModelConstructor GetModelConstructor() const { return constructor; }
    Rml::DataModelHandle GetModelHandle() const { return handle; }
    /* Marks "is_keyboard" dirty (every frame). */
    void DirtyKeyboard();

    void SetTitle(const std::string &title);
    std::string GetTitle() const { return title; }
    void SetSelectionInfo(const std::string &text);
    std::string GetSelectionInfo() const { return selectionInfo; }
    /* Marks "bc_state", stores the state, then marks "is_music". */
    void SetState(int state);
    int GetState() const { return state; }
    /* Marks every is_ flag, then stores both types. */
    void SetScreenType(int type, int return_type);
    int GetScreenType() const { return screenType; }
    int GetReturnScreenType() const { return returnScreenType; }

    void AddSubmenuItem(const BCSubmenuData &item);
    /* Empties the submenu and sets its page to 0. */
    void ClearSubmenu();
    void SetActiveSubmenuPage(int page);
    int GetActiveSubmenuPage() const { return (int)submenuPage; }
    unsigned int GetSubmenuCount() const { return (unsigned int)submenu.size(); }
    const std::vector<BCSubmenuData> &GetSubmenu() const { return submenu; }

    /* Replaces the images; the index stays. */
    void SetCarousel(const std::vector<BCImageData> &images);
    std::vector<BCImageData> GetCarousel() const { return carousel; }
    /* Index to 0 (only when there are images), then the list emptied. */
    void ClearCarousel();
    /* Stored only when index < the number of images. */
    void SetActiveCarouselIndex(unsigned int index);
    unsigned int GetActiveCarouselIndex() const { return carouselIndex; }
    /* Copied over image index when it exists; otherwise nothing. */
    void SetCarouselItem(const BCImageData &item, int index);
    /* A copy of image index, or an empty record outside the list. */
    BCImageData GetCarouselItem(int index) const;
    void SetCarouselTitle(const std::string &title);

    void SetVideos(const std::vector<BCVideoData> &videos);
    void ClearVideos();
    /* The film at index, or null outside the list. */
    const BCVideoData *GetVideo(int index) const;
    int GetVideoCount() const { return (int)videos.size(); }
    /* Stored without a range test. */
    void SetActiveVideoIndex(int index);
    int GetActiveVideoIndex() const { return (int)videoIndex; }

    void SetThumbGrid(const BCThumbGrid &grid);
    BCThumbGrid &GetThumbGrid() { return thumbGrid; }
    void ClearThumbGrid();
    /* The page only when it is below the number of pages; row and column always. */
    void SetActiveThumb(unsigned int page, unsigned int row, unsigned int col);
    int GetActiveThumbPage() const { return (int)thumbPage; }
    int GetActiveThumbRow() const { return (int)thumbRow; }
    int GetActiveThumbCol() const { return (int)thumbCol; }
    void SetThumbTitle(const std::string &title);

private:
    void Dirty(const char *name);

    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    Rml::DataModelConstructor constructor;
    int screenType = BC_SCREEN_TOP;
    int returnScreenType = BC_SCREEN_SUBMENU;
    std::string title;
    std::string selectionInfo;
    unsigned int state = BC_STATE_TOP;
    std::vector<BCSubmenuData> submenu;
    unsigned int submenuPage = 0;
    std::vector<BCImageData> carousel;
    unsigned int carouselIndex = 0;
    std::string carouselTitle;
    std::vector<BCVideoData> videos;
    unsigned int videoIndex = 0;
    BCThumbGrid thumbGrid;
    unsigned int thumbPage = 0, thumbRow = 0, thumbCol = 0;
    std::string thumbTitle;
};
