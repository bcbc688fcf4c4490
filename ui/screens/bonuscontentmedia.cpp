/*
 * bonuscontentmedia.cpp -- the bonus-content browser's media: the carousel with its zoom
 * and pan, films through the film player, the music player, and the thumbnail grid.
 */
#include "ui/screens/bonuscontentcontroller.h"

#include <SDL.h>

#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/Transform.h>

#include <math.h>

#include "ui/screens/bonuslink.h"
#include "ui/uilink.h"

namespace {

/* The zoom and pan of a zoomed picture. */
const float kZoomFloor = 1.24f;    /* zooming out stops at this scale */
const float kZoomCeiling = 8.25f;  /* zooming in stops at this scale */
const float kZoomRate = 4.f;       /* scale change per second at a zoom speed of 1 */
const float kKeyRate = 0.5f;       /* zoom or pan speed of a key or a wheel notch */
const int kWheelSteps = 40;        /* zoom steps of one wheel notch */
const float kStickDeadZone = 0.2f;
const float kDragDivisor = 10.f;   /* pointer movement to pan speed */
const float kPanPixelsPerSecond = 500.f; /* at a pan speed of 1 and a height of 1080 */
const float kReferenceHeight = 1080.f;
/* Pad 1's axes as the input context numbers them. */
const int kAxisRightX = 3, kAxisRightY = 4, kAxisLeftTrigger = 5, kAxisRightTrigger = 6;
/* The music list: two columns of fifteen. */
const int kTracksPerColumn = 15;
const int kTrackColumns = 2;

float Axis(int axis)
{
    const BonusGameLink &link = BONUS_GetGameLink();
    return link.padAxis ? link.padAxis(axis) : 0.f;
}

/* Generated child i of e (the items of a list, not the list's template), or null. */
Rml::Element *Child(Rml::Element *e, int i)
{
    if (!e || i < 0)
        return nullptr;
    for (int c = 0, n = e->GetNumChildren(); c < n; c++) {
        Rml::Element *child = e->GetChild(c);
        if (child && !child->GetAttribute("data-for") && i-- == 0)
            return child;
    }
    return nullptr;
}

} // namespace

/* ---- carousel -------------------------------------------------------------------- */

void BonusContentUIController::SetSlideClasses(const std::string &left, const std::string &right, int first, int last)
{
    const int count = (int)leftSlideClasses.size();
    if (last == -1)
        last = count - 1;
    for (int i = first < 0 ? 0 : first; i <= last && i < count; i++) {
        leftSlideClasses[(size_t)i] = left;
        rightSlideClasses[(size_t)i] = right;
    }
}

bool BonusContentUIController::UpdateCarouselClasses(int index)
{
    BCImageData cur = model->GetCarouselItem(index);
    if (cur.path.empty())
        return false;
    BCImageData prev = model->GetCarouselItem(index - 1);
    if (!prev.path.empty() && (size_t)(index - 1) < leftSlideClasses.size()) {
        prev.class_names = leftSlideClasses[(size_t)(index - 1)];
        model->SetCarouselItem(prev, index - 1);
    }
    BCImageData next = model->GetCarouselItem(index + 1);
    if (!next.path.empty() && (size_t)(index + 1) < rightSlideClasses.size()) {
        next.class_names = rightSlideClasses[(size_t)(index + 1)];
        model->SetCarouselItem(next, index + 1);
    }
    cur.class_names = "bc-image-visible";
    model->SetCarouselItem(cur, index);
    model->SetActiveCarouselIndex((unsigned int)index);
    model->SetCarouselTitle(cur.name);
    model->SetSelectionInfo(cur.description);
    return true;
}

void BonusContentUIController::OnUpdateCarousel(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args)
{
    if (args.empty())
        return;
    const bool pressed = args[0].Get<bool>();
    const int key = event.GetParameter<int>("key_identifier", 0);
    const int wheel = event.GetParameter<int>("wheel_delta_y", 0);
    const float x = (float)event.GetParameter<int>("mouse_x", 0);
    const float y = (float)event.GetParameter<int>("mouse_y", 0);
    if (pressed && key == Rml::Input::KI_RETURN) {
        switch (model->GetScreenType()) {
        case BC_SCREEN_VIDEO_SIMPLE:
        case BC_SCREEN_VIDEO_DETAILED: PlayVideo((int)model->GetActiveCarouselIndex()); break;
        case BC_SCREEN_CAROUSEL: model->SetScreenType(BC_SCREEN_CAROUSEL_ZOOMED, BC_SCREEN_CAROUSEL); break;
        case BC_SCREEN_CAROUSEL_ZOOMED: model->SetScreenType(BC_SCREEN_CAROUSEL, BC_SCREEN_SUBMENU); break;
        default: break;
        }
        zoomFrames = 0;
        UI::PlaySound(UI_SOUND_SELECT);
    }
    if (model->GetScreenType() == BC_SCREEN_CAROUSEL_ZOOMED) {
        if (wheel < 0) {
            zoomSpeed = kKeyRate;
            zoomFrames = kWheelSteps;
        } else if (wheel > 0) {
            zoomSpeed = -kKeyRate;
            zoomFrames = kWheelSteps;
        } else {
            if (key == Rml::Input::KI_J || key == Rml::Input::KI_Z) {
                if (pressed) {
                    zoomSpeed = -kKeyRate;
                    zoomFrames = -1;
                } else if (zoomSpeed < 0.f) {
                    zoomSpeed = 0.f;
                    zoomFrames = 0;
                }
            } else if (key == Rml::Input::KI_K || key == Rml::Input::KI_X) {
                if (pressed) {
                    zoomSpeed = kKeyRate;
                    zoomFrames = -1;
                } else if (zoomSpeed > 0.f) {
                    zoomSpeed = 0.f;
                    zoomFrames = 0;
                }
            }
            HandleZoomPanInput(key, pressed, x, y);
        }
    }
    if (pressed)
        StepCarousel(key);
}

void BonusContentUIController::HandleZoomPanInput(int key, bool pressed, float x, float y)
{
    if (x != 0.f || y != 0.f) {
        if (lastPointer[0] > 0.f || lastPointer[1] > 0.f) {
            panVelocity[0] = (x - lastPointer[0]) / kDragDivisor;
            panVelocity[1] = (y - lastPointer[1]) / kDragDivisor;
        }
        lastPointer[0] = x;
        lastPointer[1] = y;
    }
    switch (key) {
    case Rml::Input::KI_A: panVelocity[0] = pressed ? kKeyRate : 0.f; break;
    case Rml::Input::KI_D: panVelocity[0] = pressed ? -kKeyRate : 0.f; break;
    case Rml::Input::KI_W: panVelocity[1] = pressed ? kKeyRate : 0.f; break;
    case Rml::Input::KI_S: panVelocity[1] = pressed ? -kKeyRate : 0.f; break;
    default:
        if (!pressed) {
            panVelocity[0] = panVelocity[1] = 0.f;
            lastPointer[0] = lastPointer[1] = 0.f;
        }
        break;
    }
}

void BonusContentUIController::StepCarousel(int key)
{
    int i = (int)model->GetActiveCarouselIndex();
    const int state = model->GetState();
    if (IsState(state) && stateTable[state].element) {
        stateTable[state].element->SetClass("onscreen", false);
        stateTable[state].element->UpdateStyle();
    }
    if (key == Rml::Input::KI_RIGHT) {
        RestartClass(rootElement, "on-right-arrow-select");
        i++;
    } else if (key == Rml::Input::KI_LEFT) {
        RestartClass(rootElement, "on-left-arrow-select");
        i--;
    } else {
        return;
    }
    zoomFrames = 0;
    panVelocity[0] = panVelocity[1] = 0.f;
    UI::PlaySound(UpdateCarouselClasses(i) ? UI_SOUND_SELECT : UI_SOUND_REJECT);
}

void BonusContentUIController::UpdateZoomedImage(float dt)
{
    const float s = rootElement ? rootElement->GetClientHeight() / kReferenceHeight : 1.f;
    if (panSpeed == 0.f)
        panSpeed = kPanPixelsPerSecond * s;
    Rml::Element *carousel = document ? document->GetElementById("bc-carousel") : nullptr;
    Rml::Element *image = Child(Child(carousel, (int)model->GetActiveCarouselIndex()), 0);
    if (!image)
        return;
    const Rml::Property *property = image->GetProperty("transform");
    if (!property || property->unit != Rml::Unit::TRANSFORM)
        return;
    const Rml::TransformPtr transform = property->Get<Rml::TransformPtr>();
    if (!transform)
        return;
    Rml::Transform::PrimitiveList list = transform->GetPrimitives();
    const Rml::Property *height = image->GetProperty("height");
    const float dh = s * (height ? height->Get<float>() : 0.f);
    Rml::Vector2f intrinsic(0.f, 0.f);
    float ratio = 0.f;
    image->GetIntrinsicDimensions(intrinsic, ratio);
    const float dw = dh * ratio;

    /* Pad 1: the right stick sets the pan rate and the triggers the zoom rate while a
     * key or drag started them. */
    if (lastPointer[0] == 0.f && lastPointer[1] == 0.f) {
        const float rx = Axis(kAxisRightX), ry = Axis(kAxisRightY);
        if (panVelocity[0] != 0.f && fabsf(rx) >= kStickDeadZone)
            panVelocity[0] = -rx;
        if (panVelocity[1] != 0.f && fabsf(ry) >= kStickDeadZone)
            panVelocity[1] = -ry;
    }
    const float lt = Axis(kAxisLeftTrigger), rt = Axis(kAxisRightTrigger);
    if (zoomSpeed < 0.f && lt != 0.f)
        zoomSpeed = -lt;
    if (zoomSpeed > 0.f && rt != 0.f)
        zoomSpeed = rt;

    for (Rml::TransformPrimitive &p : list) {
        switch (p.type) {
        case Rml::TransformPrimitive::SCALEX:
        case Rml::TransformPrimitive::SCALEY: {
            float &f = p.type == Rml::TransformPrimitive::SCALEX ? p.scale_x.values[0] : p.scale_y.values[0];
            if (zoomFrames != 0 && ((zoomSpeed < 0.f && f > kZoomFloor) || (zoomSpeed > 0.f && f < kZoomCeiling))) {
                f = f + kZoomRate * dt * zoomSpeed * f;
                zoomFrames--;
            }
            break;
        }
        case Rml::TransformPrimitive::TRANSLATEX:
        case Rml::TransformPrimitive::TRANSLATEY: {
            const bool is_x = p.type == Rml::TransformPrimitive::TRANSLATEX;
            Rml::NumericValue &v = is_x ? p.translate_x.values[0] : p.translate_y.values[0];
            const float velocity = panVelocity[is_x ? 0 : 1];
            if (velocity != 0.f) {
                const float t = v.number + panSpeed * dt * velocity;
                if (fabsf(t) < fabsf((is_x ? dw : dh) / 2.f)) {
                    v.number = t;
                    v.unit = Rml::Unit::PX;
                }
            }
            break;
        }
        default: break;
        }
    }
    image->SetProperty(Rml::PropertyId::Transform,
                       Rml::Property(Rml::Transform::MakeProperty(std::move(list)), Rml::Unit::TRANSFORM));
}

/* ---- films ----------------------------------------------------------------------- */

void BonusContentUIController::PlayVideo(int index)
{
    const BCVideoData *film = model->GetVideo(index);
    if (!film) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "BonusContentUIController::PlayVideo: Video not found");
        return;
    }
    const BonusGameLink &link = BONUS_GetGameLink();
    if (link.startFilms)
        link.startFilms({film->path}, UI_SCREEN_BONUS_CONTENT);
}

/* ---- music ----------------------------------------------------------------------- */

void BonusContentUIController::PlayTrack(int index)
{
    MusicUIModel::TrackData *track = musicModel->GetTrack(index);
    if (!track)
        return;
    const BonusGameLink &link = BONUS_GetGameLink();
    if (track->stream && link.startTrack)
        link.startTrack(track->stream.get());
    /* A track whose stream could not be opened is marked as playing all the same: it
     * stays silent and never reaches an end. */
    track->playing = true;
    track->paused = false;
    musicModel->DirtyTracks();
    musicModel->SetPlayingTrackIndex(index);
    musicModel->SetIsPlaying(true);
    if (link.resumeMusic)
        link.resumeMusic();
}

/* Stops and rewinds a track that has an open stream. */
static void StopTrack(MusicUIModel::TrackData *track)
{
    const BonusGameLink &link = BONUS_GetGameLink();
    track->playing = false;
    if (link.seekTrack)
        link.seekTrack(track->stream.get(), 0);
    if (link.stopTrack)
        link.stopTrack(track->stream.get());
}

void BonusContentUIController::StopPlayingTrack()
{
    MusicUIModel::TrackData *track = musicModel->GetPlayingTrack();
    if (!track || !track->stream)
        return;
    StopTrack(track);
    musicModel->DirtyTracks();
    musicModel->SetIsPlaying(false);
}

void BonusContentUIController::OnUpdateMusicInputs(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    const int s = musicModel->GetSelectedTrackIndex();
    const int p = musicModel->GetPlayingTrackIndex();
    const int n = musicModel->GetTrackCount();
    const BonusGameLink &link = BONUS_GetGameLink();
    if (key == Rml::Input::KI_RETURN) {
        MusicUIModel::TrackData *track = musicModel->GetTrack(s);
        if (track && s == p && track->playing) {
            if (link.pauseMusic)
                link.pauseMusic();
            track->playing = false;
            track->paused = true;
            musicModel->DirtyTracks();
            musicModel->SetIsPlaying(false);
        } else if (track && s == p && track->paused) {
            if (link.resumeMusic)
                link.resumeMusic();
            track->playing = true;
            track->paused = false;
            musicModel->DirtyTracks();
            musicModel->SetIsPlaying(true);
        } else if (track && s == p) {
            StopPlayingTrack();
            PlayTrack(s);
        } else if (track) {
            MusicUIModel::TrackData *playing = musicModel->GetPlayingTrack();
            if (playing && playing->stream) {
                StopTrack(playing);
                musicModel->DirtyTracks();
                musicModel->SetIsPlaying(false);
            }
            PlayTrack(s);
        }
        UI::PlaySound(UI_SOUND_START);
        return;
    }
    int t;
    switch (key) {
    case Rml::Input::KI_LEFT: t = s - kTracksPerColumn; break;
    case Rml::Input::KI_UP: t = s - 1; break;
    case Rml::Input::KI_RIGHT: t = s + kTracksPerColumn; break;
    case Rml::Input::KI_DOWN: t = s + 1; break;
    default: return;
    }
    if (t < 0) {
        UI::PlaySound(UI_SOUND_REJECT);
        return;
    }
    if (t >= n) {
        if (n <= kTracksPerColumn || t >= kTracksPerColumn * kTrackColumns) {
            UI::PlaySound(UI_SOUND_REJECT);
            return;
        }
        t = n - 1;
    }
    UI::PlaySound(UI_SOUND_SELECT);
    musicModel->SetSelectedTrackIndex(t);
}

/* ---- thumbnail grid -------------------------------------------------------------- */

namespace {

/* Thumbnails in row r of page p, and rows of page p (0 outside the grid). */
int RowLength(const BCThumbGrid &g, int p, int r)
{
    if (p < 0 || (size_t)p >= g.size() || r < 0 || (size_t)r >= g[(size_t)p].size())
        return 0;
    return (int)g[(size_t)p][(size_t)r].size();
}
int RowCount(const BCThumbGrid &g, int p)
{
    return p < 0 || (size_t)p >= g.size() ? 0 : (int)g[(size_t)p].size();
}

bool ThumbError(const char *text)
{
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s", text);
    return false;
}

} // namespace

bool BonusContentUIController::SetCurrentThumb(int page, int row, int col)
{
    BCThumbGrid &g = model->GetThumbGrid();
    const int ar = model->GetActiveThumbRow(), ac = model->GetActiveThumbCol();
    const int pages = (int)g.size();
    auto valid_page = [&](int p) { return p >= 0 && p < pages; };
    if (pages == 0)
        return ThumbError("BonusContentUIController::SetCurrentThumb: Empty grid.");
    if (row < 0)
        return ThumbError("BonusContentUIController::SetCurrentThumb: Invalid row.");
    if (valid_page(page) && row >= RowCount(g, page))
        return ThumbError("BonusContentUIController::SetCurrentThumb: Invalid page");
    if (col < 0) {
        if (page <= 0)
            return ThumbError("BonusContentUIController::SetCurrentThumb: Invalid page.");
        page--;
        col = RowLength(g, page, row) - 1;
        RestartClass(rootElement, "on-left-arrow-select");
    }
    if (!valid_page(page))
        return ThumbError("BonusContentUIController::SetCurrentThumb: Invalid page.");
    if (row < RowCount(g, page) && col >= RowLength(g, page, row)) {
        if (row > ar) {
            col = RowLength(g, page, row) - 1;
        } else {
            RestartClass(rootElement, "on-right-arrow-select");
            page++;
            col = 0;
        }
        if (!valid_page(page))
            return ThumbError("BonusContentUIController::SetCurrentThumb: Invalid page.");
    }
    row = std::min(row, RowCount(g, page) - 1);
    if (row < 0 || RowLength(g, page, row) == 0)
        return ThumbError("BonusContentUIController::SetCurrentThumb:Empty grid row.");
    if (col == ac) {
        const int n = RowLength(g, page, row), m = RowLength(g, page, ar);
        if (n != m)
            col = m < 2 ? 0 : (int)lround((double)(n - 1) * ac / (m - 1));
    }
    Rml::Element *thumbs = document ? document->GetElementById("bc-thumb") : nullptr;
    if (Rml::Element *thumb = Child(Child(Child(Child(Child(thumbs, page), 0), row), 0), col))
        thumb->Focus(true);
    model->SetActiveThumb((unsigned int)page, (unsigned int)row, (unsigned int)col);
    for (int p = 0; p < pages; p++) {
        Rml::Element *first = Child(Child(thumbs, p), 0);
        if (!first)
            continue;
        if (p == page) {
            first->SetClass("bc-slide-left", false);
            first->SetClass("bc-slide-right", false);
        } else if (p == page - 1) {
            first->SetClass("bc-slide-left", true);
        } else if (p == page + 1) {
            first->SetClass("bc-slide-right", true);
        }
    }
    const BCImageData &thumb = g[(size_t)page][(size_t)row][(size_t)col];
    model->SetThumbTitle(model->GetReturnScreenType() == BC_SCREEN_VIDEO_DETAILED ? thumb.name : std::string());
    model->SetSelectionInfo(thumb.description);
    return true;
}

int BonusContentUIController::GetCarouselIndex(int page, int row, int col)
{
    const BCThumbGrid &g = model->GetThumbGrid();
    if ((unsigned)page < g.size() && (unsigned)row < g[(size_t)page].size() &&
        (unsigned)col < g[(size_t)page][(size_t)row].size())
        return (page * RowCount(g, 0) + row) * RowLength(g, 0, 0) + col;
    SDL_LogError(SDL_LOG_CATEGORY_ERROR, "BonusContentUIController::GetCarouselIndex: Index not found.");
    return -1;
}

void BonusContentUIController::OpenThumb(int page, int row, int col)
{
    const int t = model->GetReturnScreenType();
    const int i = GetCarouselIndex(page, row, col);
    if (i < 0)
        return;
    model->SetScreenType(t, BC_SCREEN_THUMB_GRID);
    std::string id;
    if (t == BC_SCREEN_CAROUSEL || t == BC_SCREEN_VIDEO_SIMPLE) {
        UpdateCarouselClasses(i);
        id = "bc-carousel-screen";
    } else if (t == BC_SCREEN_VIDEO_DETAILED) {
        model->SetActiveVideoIndex(i);
        UpdateCarouselClasses(i);
        id = "bc-carousel-screen";
    }
    Rml::Element *el = document && !id.empty() ? document->GetElementById(id) : nullptr;
    UI::FocusElement(el, "", true);
    if (el)
        el->SetClass("onscreen", true);
}

std::vector<BonusContentUIController::ThumbPos> BonusContentUIController::ThumbFromCarouselIndex(int index)
{
    const BCThumbGrid &g = model->GetThumbGrid();
    const unsigned cols0 = (unsigned)RowLength(g, 0, 0), rows0 = (unsigned)RowCount(g, 0);
    if (cols0 == 0)
        return {};
    const unsigned i = (unsigned)index;
    const unsigned page = i / (cols0 * rows0);
    const unsigned row = (i - page * rows0 * cols0) / cols0;
    const unsigned col = i - cols0 * (page * rows0 + row);
    return {{(int)page, (int)row, (int)col}};
}

void BonusContentUIController::CarouselToThumb(int index)
{
    const int t = model->GetScreenType();
    const std::vector<ThumbPos> pos = ThumbFromCarouselIndex(index);
    if (pos.empty()) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "BonusContentUIController::CarouselToThumb: Invalid thumb coordinates.");
        return;
    }
    model->SetScreenType(BC_SCREEN_THUMB_GRID, t);
    SetCurrentThumb(pos[0].page, pos[0].row, pos[0].col);
    const char *id = t == BC_SCREEN_VIDEO_DETAILED ? "bc-vid-detailed-screen" : "bc-carousel-screen";
    if (Rml::Element *el = document ? document->GetElementById(id) : nullptr)
        el->SetClass("onscreen", false);
    BCImageData item = model->GetCarouselItem(index);
    item.class_names.clear();
    model->SetCarouselItem(item, index);
}

void BonusContentUIController::OnScrollThumbGrid(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    int page = model->GetActiveThumbPage(), row = model->GetActiveThumbRow(), col = model->GetActiveThumbCol();
    if (key == Rml::Input::KI_RETURN) {
        OpenThumb(page, row, col);
        UI::PlaySound(UI_SOUND_START);
        return;
    }
    switch (key) {
    case Rml::Input::KI_LEFT: col--; break;
    case Rml::Input::KI_UP: row--; break;
    case Rml::Input::KI_RIGHT: col++; break;
    case Rml::Input::KI_DOWN: row++; break;
    default: return;
    }
    UI::PlaySound(SetCurrentThumb(page, row, col) ? UI_SOUND_SELECT : UI_SOUND_REJECT);
}
