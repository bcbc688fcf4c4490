/*
 * musicmodel.h -- the data model "bc_music" of the bonus-content browser's music pages:
 * the album's tracks (title token, file, playing and paused marks, length), the playing
 * and selected tracks and the album cover.
 *
 * A track owns its open stream: the stream is closed when the last copy of the track
 * goes, so clearing the list (or destroying the model) closes every stream exactly once.
 *
 * Platform services: the UI library's data models; the browser's game link (bonuslink.h)
 * to close streams.
 */
#pragma once

#include <RmlUi/Core.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/screens/bonuslink.h"

class MusicUIModel {
public:
    struct TrackData {
        std::string name;
        std::string path; /* relative to the music folder */
        bool playing = false;
        bool paused = false;
        /* The open stream (closed with the last owner); null when none is open. */
        std::shared_ptr<BonusTrackStream> stream;
        int length_min = 0;
        int length_sec = 0;
    };

    MusicUIModel(Rml::Context *context, const std::string &model_name);
    /* Removes the data model, then closes every track's stream. */
    ~MusicUIModel();
    MusicUIModel(const MusicUIModel &) = delete;
    MusicUIModel &operator=(const MusicUIModel &) = delete;

    Rml::DataModelHandle GetModelHandle() const { return handle; }
    Rml::DataModelConstructor GetModelConstructor() const { return constructor; }

    /* Empties the list (closing the streams); the indices stay. */
    void ClearTracks();
    void SetTracks(const std::vector<TrackData> &list);
    TrackData *GetTrack(int index);
    int GetTrackCount() const { return (int)tracks.size(); }
    /* Ignored outside the list; else the index and the track's name as the playing one. */
    void SetPlayingTrackIndex(int index);
    int GetPlayingTrackIndex() const { return playingTrackIndex; }
    TrackData *GetPlayingTrack() { return GetTrack(playingTrackIndex); }
    void SetSelectedTrackIndex(int index);
    int GetSelectedTrackIndex() const { return selectedTrackIndex; }
    void SetIsPlaying(bool playing);
    bool GetIsPlaying() const { return isPlaying; }
    void SetCoverPath(const std::string &path);
    const std::string &GetCoverPath() const { return coverPath; }
    const std::string &GetPlayingName() const { return playingName; }
    /* Marks the "tracks" list dirty after its marks changed in place. */
    void DirtyTracks();

    /* Wraps a stream from the link so that it closes with its last owner. */
    static std::shared_ptr<BonusTrackStream> OwnStream(BonusTrackStream *stream);

private:
    void Dirty(const char *name);

    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    Rml::DataModelConstructor constructor;
    std::vector<TrackData> tracks;
    int playingTrackIndex = -1;
    std::string playingName;
    bool isPlaying = false;
    int selectedTrackIndex = 0;
    std::string coverPath;
};
