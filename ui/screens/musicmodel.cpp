/*
 * musicmodel.cpp -- the music pages' data model.
 */
#include "ui/screens/musicmodel.h"

MusicUIModel::MusicUIModel(Rml::Context *context_, const std::string &model_name)
    : context(context_), modelName(model_name)
{
    if (!context)
        return;
    constructor = context->CreateDataModel(modelName);
    if (!constructor)
        return;
    if (auto s = constructor.RegisterStruct<TrackData>()) {
        s.RegisterMember("name", &TrackData::name);
        s.RegisterMember("path", &TrackData::path);
        s.RegisterMember("playing", &TrackData::playing);
        s.RegisterMember("paused", &TrackData::paused);
        s.RegisterMember("length_min", &TrackData::length_min);
        s.RegisterMember("length_sec", &TrackData::length_sec);
    }
    constructor.RegisterArray<std::vector<TrackData>>();
    constructor.Bind("tracks", &tracks);
    constructor.Bind("selected_track_index", &selectedTrackIndex);
    constructor.Bind("playing_track_index", &playingTrackIndex);
    constructor.Bind("playing_name", &playingName);
    constructor.Bind("is_playing", &isPlaying);
    constructor.Bind("cover_path", &coverPath);
    handle = constructor.GetModelHandle();
}

MusicUIModel::~MusicUIModel()
{
    if (context && handle)
        context->RemoveDataModel(modelName);
    tracks.clear();
}

std::shared_ptr<BonusTrackStream> MusicUIModel::OwnStream(BonusTrackStream *stream)
{
    if (!stream)
        return nullptr;
    return std::shared_ptr<BonusTrackStream>(stream, [](BonusTrackStream *s) {
        if (BONUS_GetGameLink().closeTrack)
            BONUS_GetGameLink().closeTrack(s);
    });
}

void MusicUIModel::Dirty(const char *name)
{
    if (handle)
        handle.DirtyVariable(name);
}

void MusicUIModel::DirtyTracks()
{
    Dirty("tracks");
}

void MusicUIModel::ClearTracks()
{
    Dirty("tracks");
    tracks.clear();
}

void MusicUIModel::SetTracks(const std::vector<TrackData> &list)
{
    Dirty("tracks");
    tracks = list;
}

MusicUIModel::TrackData *MusicUIModel::GetTrack(int index)
{
    if (index < 0 || (size_t)index >= tracks.size())
        return nullptr;
    return &tracks[(size_t)index];
}

void MusicUIModel::SetPlayingTrackIndex(int index)
{
    if (index < 0 || (size_t)index >= tracks.size())
        return;
    Dirty("playing_track_index");
    playingTrackIndex = index;
    Dirty("playing_name");
    playingName = tracks[(size_t)index].name;
}

void MusicUIModel::SetSelectedTrackIndex(int index)
{
    Dirty("selected_track_index");
    selectedTrackIndex = index;
}

void MusicUIModel::SetIsPlaying(bool playing)
{
    Dirty("is_playing");
    isPlaying = playing;
}

void MusicUIModel::SetCoverPath(const std::string &path)
{
    Dirty("cover_path");
    coverPath = path;
}
