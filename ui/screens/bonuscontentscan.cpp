/*
 * bonuscontentscan.cpp -- the content scan of the bonus-content browser: how many items
 * each catalogue entry holds and which files they are, learnt from numbered file names
 * in the bonus_content folders, probed again at every entry (no cache).
 *
 * Numbering: an item's files are its relative path with no number, then with 01 to 09
 * and 10, 11, ... with no upper limit; the file with no number, when present, is item 1
 * and the numbered ones then start at 2. The scan stops at the first missing number.
 */
#include "ui/screens/bonuscontentcontroller.h"

#include <SDL.h>
#include <sys/stat.h>

#include <math.h>

#include <regex>

#include "ui/screens/bonuslink.h"
#include "ui/uilink.h"

namespace {

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/* The item number as the file names and text keys write it: two digits up to 9. */
std::string ItemNumber(int n)
{
    char text[16];
    snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string FilmFolder()
{
    const BonusGameLink &link = BONUS_GetGameLink();
    return link.filmFolder ? link.filmFolder() : std::string();
}

/* The game folder's "media/music" (the base of the music tracks). */
std::string MusicFolder()
{
    const UIGameLink &link = UI_GetGameLink();
    const char *path = link.makePath2 ? link.makePath2(UI_PATH_GAMEDIR, "media", "music") : nullptr;
    return path ? std::string(path) : std::string();
}

/* The count of a "SUBDIR<n>" tag; false for any other tag or digits that do not fit an
 * int (such a tag is then probed as a file stem like any other). */
bool SubdirCount(const std::string &tag, unsigned int &count)
{
    static const std::regex subdir("SUBDIR(\\d+)");
    std::smatch match;
    if (!std::regex_search(tag, match, subdir))
        return false;
    errno = 0;
    char *end = nullptr;
    const long value = strtol(match[1].str().c_str(), &end, 10);
    if (errno != 0 || value > 0x7fffffffL)
        return false;
    count = (unsigned int)value;
    return true;
}

} // namespace

bool ProbeNumberedFile(const std::string &base, const std::string &relative_path, const std::string &extension,
                       int &count, std::string &found)
{
    if (count == 0 && Exists(base + "/" + relative_path + extension)) {
        found = relative_path;
        count = 1;
        return true;
    }
    const int n = count + 1;
    found = relative_path + (n <= 9 ? "0" : "") + std::to_string(n);
    if (!Exists(base + "/" + found + extension))
        return false;
    count = n;
    return true;
}

void BonusContentUIController::LoadSubmenuItem(const std::string &name, const std::string &tag,
                                               const std::string &kind, int state)
{
    BCSubmenuData item;
    item.name = "#BCMenuTitle" + name;
    item.description = "#BCMenuDescription" + name;
    item.icon = "bonus_content/submenu_items/TN_" + name + ".tga";
    item.linked_state = (unsigned int)state;
    std::string base, relative = "bonus_content/" + name + "/" + tag, extension, label;
    if (kind == "music") {
        base = MusicFolder();
        extension = ".ogg";
        label = "#BCMenuUIContentTagTracks";
    } else if (kind == "video") {
        base = FilmFolder();
        extension = ".ogv";
        label = "#BCMenuUIContentTagVideos";
    } else {
        base = UI::GetAssetPath("");
        relative = "bonus_content/images/" + name + "/" + tag;
        extension = ".tga";
        label = "#BCMenuUIContentTagImages";
    }
    unsigned int subdir = 0;
    if (SubdirCount(tag, subdir)) {
        item.item_count = subdir;
        item.item_tag = "#BCMenuUIContentTagItems";
    } else {
        int count = 0;
        std::string found;
        while (!base.empty() && ProbeNumberedFile(base, relative, extension, count, found)) {
        }
        item.item_count = (unsigned int)count;
        item.item_tag = label;
    }
    model->AddSubmenuItem(item);
}

void BonusContentUIController::LoadImageGallery(const std::string &name, const std::string &tag,
                                                bool single_description)
{
    const int type = model->GetScreenType();
    model->ClearCarousel();
    const std::string base = UI::GetAssetPath("");
    const std::string relative = "bonus_content/images/" + name + "/" + tag;
    std::vector<BCImageData> images;
    int count = 0;
    std::string found;
    while (!base.empty() && ProbeNumberedFile(base, relative, ".tga", count, found)) {
        BCImageData image;
        const std::string nn = ItemNumber(single_description ? 1 : count);
        image.path = found + ".tga";
        image.name = "#BCMenuTitle" + name;
        image.description = "#BCImageDescription" + tag + nn;
        if (type == BC_SCREEN_VIDEO_DETAILED) {
            image.name = "#BCImageTitle" + tag + nn;
            image.text_field = "#BCImageTextField" + tag + nn;
        }
        images.push_back(image);
    }
    model->SetCarousel(images);
    leftSlideClasses.assign(images.size(), std::string());
    rightSlideClasses.assign(images.size(), std::string());
}

void BonusContentUIController::LoadVideoGallery(const std::string &name, const std::string &tag)
{
    model->ClearVideos();
    const std::string base = FilmFolder();
    const std::string relative = "bonus_content/" + name + "/" + tag;
    std::vector<BCVideoData> videos;
    int count = 0;
    std::string found;
    while (!base.empty() && ProbeNumberedFile(base, relative, ".ogv", count, found)) {
        BCVideoData video;
        video.path = found;
        videos.push_back(video);
    }
    model->SetVideos(videos);
    const int type = model->GetScreenType();
    if (type == BC_SCREEN_VIDEO_SIMPLE || type == BC_SCREEN_VIDEO_DETAILED)
        LoadImageGallery(name, tag, false);
}

void BonusContentUIController::LoadMusicTracks(const std::string &name, const std::string &tag)
{
    StopPlayingTrack();
    musicModel->ClearTracks();
    const std::string base = MusicFolder();
    const std::string relative = "bonus_content/" + name + "/" + tag;
    std::vector<MusicUIModel::TrackData> tracks;
    int count = 0;
    std::string found;
    while (!base.empty() && ProbeNumberedFile(base, relative, ".ogg", count, found)) {
        MusicUIModel::TrackData track;
        track.name = "#BCAudioTrack" + tag + ItemNumber(count);
        track.path = found + ".ogg";
        tracks.push_back(track);
    }
    musicModel->SetTracks(tracks);
    const BonusGameLink &link = BONUS_GetGameLink();
    for (int i = 0; i < musicModel->GetTrackCount(); i++) {
        MusicUIModel::TrackData *track = musicModel->GetTrack(i);
        if (!link.openTrack)
            break;
        /* A missing or damaged track stays in the list, silent, at 0:00. */
        track->stream = MusicUIModel::OwnStream(link.openTrack((base + "/" + track->path).c_str()));
        if (track->stream && link.trackLength) {
            const float seconds = link.trackLength(track->stream.get());
            track->length_min = (int)floorf(seconds / 60.f);
            track->length_sec = (int)floorf(seconds - (float)track->length_min * 60.f);
        }
    }
    if (context)
        context->Update();
    RelinkMenus();
    musicModel->SetSelectedTrackIndex(0);
    PlayTrack(0);
}
