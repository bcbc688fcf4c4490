/*
 * bonuscontentmedia.cpp -- the bonus-content browser's media: the carousel with its zoom
 * and pan, films through the film player, the music player, and the thumbnail grid.
 */
#include "ui/screens/bonuscontentcontroller.h"

#include <SDL.h>

#include "ui/screens/bonuslink.h"

void BonusContentUIController::SetSlideClasses(const std::string &left, const std::string &right, int first, int last)
{
    const int count = (int)model->GetCarousel().size();
    if (last == -1)
        last = count - 1;
    for (int i = first < 0 ? 0 : first; i <= last && i < count && i < (int)leftSlideClasses.size(); i++) {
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
    if (!prev.path.empty()) {
        prev.class_names = leftSlideClasses[(size_t)(index - 1)];
        model->SetCarouselItem(prev, index - 1);
    }
    BCImageData next = model->GetCarouselItem(index + 1);
    if (!next.path.empty()) {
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

void BonusContentUIController::StepCarousel(int)
{
}

void BonusContentUIController::HandleZoomPanInput(int, bool, float, float)
{
}

void BonusContentUIController::UpdateZoomedImage(float)
{
}

void BonusContentUIController::PlayVideo(int index)
{
    const BCVideoData *film = model->GetVideo(index);
    if (!film) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "BonusContentUIController::PlayVideo: Video not found");
        return;
    }
    const BonusGameLink &link = BONUS_GetGameLink();
    if (link.startFilms)
        link.startFilms({film->path}, BC_GAME_STATE_BONUS_CONTENT);
}

void BonusContentUIController::PlayTrack(int)
{
}

void BonusContentUIController::StopPlayingTrack()
{
}

bool BonusContentUIController::SetCurrentThumb(int, int, int)
{
    return false;
}

void BonusContentUIController::OpenThumb(int, int, int)
{
}

int BonusContentUIController::GetCarouselIndex(int, int, int)
{
    return -1;
}

std::vector<BonusContentUIController::ThumbPos> BonusContentUIController::ThumbFromCarouselIndex(int)
{
    return {};
}

void BonusContentUIController::CarouselToThumb(int)
{
}

void BonusContentUIController::OnUpdateCarousel(Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &)
{
}

void BonusContentUIController::OnScrollThumbGrid(Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &)
{
}

void BonusContentUIController::OnUpdateMusicInputs(Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &)
{
}
