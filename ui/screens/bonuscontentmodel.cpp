/*
 * bonuscontentmodel.cpp -- the bonus-content browser's data model.
 */
#include "ui/screens/bonuscontentmodel.h"

#include "ui/uicommon.h"

BonusContentUIModel::BonusContentUIModel(Rml::Context *context_, const std::string &model_name)
    : context(context_), modelName(model_name)
{
    /* A new model shows one empty entry until the first submenu is built. */
    submenu.emplace_back();
    if (!context)
        return;
    constructor = context->CreateDataModel(modelName);
    if (!constructor)
        return;
    Rml::DataModelConstructor &c = constructor;
    c.BindFunc("title", [this](Rml::Variant &v) { v = title; });
    c.Bind("selection_info", &selectionInfo);
    c.Bind("bc_state", &state);
    c.BindFunc("is_keyboard", [](Rml::Variant &v) { v = UIPadInputActive == 0; });
    if (auto s = c.RegisterStruct<BCSubmenuData>()) {
        s.RegisterMember("name", &BCSubmenuData::name);
        s.RegisterMember("description", &BCSubmenuData::description);
        s.RegisterMember("icon", &BCSubmenuData::icon);
        s.RegisterMember("linked_state", &BCSubmenuData::linked_state);
        s.RegisterMember("item_tag", &BCSubmenuData::item_tag);
        s.RegisterMember("item_count", &BCSubmenuData::item_count);
    }
    c.RegisterArray<std::vector<BCSubmenuData>>();
    c.Bind("active_submenu", &submenu);
    c.Bind("active_submenu_page", &submenuPage);
    if (auto s = c.RegisterStruct<BCImageData>()) {
        s.RegisterMember("name", &BCImageData::name);
        s.RegisterMember("description", &BCImageData::description);
        s.RegisterMember("text_field", &BCImageData::text_field);
        s.RegisterMember("path", &BCImageData::path);
        s.RegisterMember("class", &BCImageData::class_names);
    }
    c.RegisterArray<std::vector<BCImageData>>();
    c.Bind("active_carousel", &carousel);
    c.Bind("active_carousel_index", &carouselIndex);
    c.BindFunc("is_carousel", [this](Rml::Variant &v) {
        v = screenType == BC_SCREEN_CAROUSEL || screenType == BC_SCREEN_CAROUSEL_ZOOMED;
    });
    c.BindFunc("is_zoomed", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_CAROUSEL_ZOOMED; });
    c.Bind("carousel_title", &carouselTitle);
    c.BindFunc("is_submenu", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_SUBMENU; });
    if (auto s = c.RegisterStruct<BCVideoData>()) {
        s.RegisterMember("name", &BCVideoData::name);
        s.RegisterMember("path", &BCVideoData::path);
    }
    c.RegisterArray<std::vector<BCVideoData>>();
    c.Bind("active_videos", &videos);
    c.Bind("active_video_index", &videoIndex);
    c.BindFunc("is_video_detailed", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_VIDEO_DETAILED; });
    c.BindFunc("is_video_simple", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_VIDEO_SIMPLE; });
    c.RegisterArray<BCImagePage>();
    c.RegisterArray<BCThumbGrid>();
    c.Bind("active_thumb_grid", &thumbGrid);
    c.Bind("active_thumb_page", &thumbPage);
    c.Bind("active_thumb_row", &thumbRow);
    c.Bind("active_thumb_col", &thumbCol);
    c.BindFunc("is_thumb_grid", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_THUMB_GRID; });
    c.Bind("thumb_title", &thumbTitle);
    c.BindFunc("is_music", [this](Rml::Variant &v) { v = screenType == BC_SCREEN_MUSIC; });
    handle = constructor.GetModelHandle();
}

BonusContentUIModel::~BonusContentUIModel()
{
    if (context && handle)
        context->RemoveDataModel(modelName);
}

void BonusContentUIModel::Dirty(const char *name)
{
    if (handle)
        handle.DirtyVariable(name);
}

void BonusContentUIModel::DirtyKeyboard()
{
    Dirty("is_keyboard");
}

void BonusContentUIModel::SetTitle(const std::string &text)
{
    Dirty("title");
    title = text;
}

void BonusContentUIModel::SetSelectionInfo(const std::string &text)
{
    Dirty("selection_info");
    selectionInfo = text;
}

void BonusContentUIModel::SetState(int value)
{
    Dirty("bc_state");
    state = (unsigned int)value;
    Dirty("is_music");
}

void BonusContentUIModel::SetScreenType(int type, int return_type)
{
    for (const char *flag : {"is_submenu", "is_carousel", "is_thumb_grid", "is_zoomed", "is_video_detailed",
                             "is_video_simple", "is_music"})
        Dirty(flag);
    screenType = type;
    returnScreenType = return_type;
}

void BonusContentUIModel::AddSubmenuItem(const BCSubmenuData &item)
{
    Dirty("active_submenu");
    submenu.push_back(item);
}

void BonusContentUIModel::ClearSubmenu()
{
    Dirty("active_submenu");
    submenu.clear();
    SetActiveSubmenuPage(0);
}

void BonusContentUIModel::SetActiveSubmenuPage(int page)
{
    Dirty("active_submenu_page");
    submenuPage = (unsigned int)page;
}

void BonusContentUIModel::SetCarousel(const std::vector<BCImageData> &images)
{
    Dirty("active_carousel");
    carousel = images;
}

void BonusContentUIModel::ClearCarousel()
{
    SetActiveCarouselIndex(0);
    Dirty("active_carousel");
    carousel.clear();
}

void BonusContentUIModel::SetActiveCarouselIndex(unsigned int index)
{
    if (index >= carousel.size())
        return;
    Dirty("active_carousel_index");
    carouselIndex = index;
}

void BonusContentUIModel::SetCarouselItem(const BCImageData &item, int index)
{
    if (index < 0 || (size_t)index >= carousel.size())
        return;
    Dirty("active_carousel");
    carousel[(size_t)index] = item;
}

BCImageData BonusContentUIModel::GetCarouselItem(int index) const
{
    if (index < 0 || (size_t)index >= carousel.size())
        return BCImageData();
    return carousel[(size_t)index];
}

void BonusContentUIModel::SetCarouselTitle(const std::string &text)
{
    Dirty("carousel_title");
    carouselTitle = text;
}

void BonusContentUIModel::SetVideos(const std::vector<BCVideoData> &list)
{
    Dirty("active_videos");
    videos = list;
}

void BonusContentUIModel::ClearVideos()
{
    Dirty("active_videos");
    videos.clear();
}

const BCVideoData *BonusContentUIModel::GetVideo(int index) const
{
    if (index < 0 || (size_t)index >= videos.size())
        return nullptr;
    return &videos[(size_t)index];
}

void BonusContentUIModel::SetActiveVideoIndex(int index)
{
    Dirty("active_video_index");
    videoIndex = (unsigned int)index;
}

void BonusContentUIModel::SetThumbGrid(const BCThumbGrid &grid)
{
    Dirty("active_thumb_grid");
    thumbGrid = grid;
}

void BonusContentUIModel::ClearThumbGrid()
{
    Dirty("active_thumb_grid");
    thumbGrid.clear();
}

void BonusContentUIModel::SetActiveThumb(unsigned int page, unsigned int row, unsigned int col)
{
    if (page < thumbGrid.size()) {
        Dirty("active_thumb_page");
        thumbPage = page;
    }
    Dirty("active_thumb_row");
    thumbRow = row;
    Dirty("active_thumb_col");
    thumbCol = col;
}

void BonusContentUIModel::SetThumbTitle(const std::string &text)
{
    Dirty("thumb_title");
    thumbTitle = text;
}
