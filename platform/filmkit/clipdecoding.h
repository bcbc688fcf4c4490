/*
 * clipdecoding.h -- what a clip shares with the worker that decodes it: the film, the
 * frame slots (free or ready to show), the decoded sound not yet handed to the audio
 * interface, and the flags that end or restart the decoding.
 *
 * The worker owns the film while it decodes (one worker per clip at a time, marked by
 * the clip's busy flag); everything else here is under `mutex`. A stop bumps the
 * generation, so that what a worker finishes for the film before the stop is dropped.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/filmkit/oggfilm.h"
#include "platform/filmkit/theoraplayer/theoraplayer.h"

namespace theoraplayer {

#define CLIP_SOUND_LEAD 0.25   /* seconds of sound handed to the audio interface ahead of the timer */
#define CLIP_SOUND_AHEAD 1.0   /* seconds of sound decoded ahead of the timer */
#define CLIP_TIME_SLACK 1e-4   /* a frame this close to the timer's time is due */

struct ClipDecoding {
    struct SoundBlock {
        double start; /* seconds */
        std::vector<float> samples;
    };

    ClipDecoding(DataSource *source, const std::string &name) : source(source), film(source), name(name) {}

    /* Whether a worker has something to do for this clip; called with `mutex` held. */
    bool wantsWork() const;
    /* One round of decoding: a restart if asked, sound up to CLIP_SOUND_AHEAD past the
     * timer, then one picture into a free slot. Worker thread. */
    void step();
    /* Copies the film's current picture into a frame in its layout. */
    void convert(VideoFrame *frame) const;
    /* Ends the film after damage in its pictures: logged once. Called with `mutex` held. */
    void fail(const std::string &why);
    /* Damage met by the sound: the sound stops; when it was in a sound packet, the film
     * ends where the good sound did. Logged once. Called with `mutex` held. */
    void failSound(const std::string &why, bool readingStopped);

    std::unique_ptr<DataSource> source;
    OggFilm film;
    std::string name;
    double fps = 0.0;
    int fpsNumerator = 1, fpsDenominator = 1;
    bool soundWanted = false;
    std::condition_variable *wake = nullptr; /* the manager's workers */

    std::mutex mutex;
    std::vector<std::unique_ptr<VideoFrame>> frames;
    std::vector<VideoFrame *> freeFrames;
    std::deque<VideoFrame *> ready;       /* in frame order */
    std::deque<SoundBlock> sound;         /* decoded, not yet given to the audio interface */
    double soundDecodedEnd = 0.0;         /* where the decoded sound reaches, seconds */
    bool soundEnded = false;
    bool picturesEnded = false;
    bool failed = false;
    double stopAt = 1e300;                /* the film ends here (damaged sound) */
    double endTime = 0.0;                 /* when the last decoded frame stops showing */
    bool restart = false;
    unsigned generation = 0;
    std::atomic<double> now{0.0};         /* the clip's time, as last published by update */

    /* The worker's own counters. */
    int64_t nextFrameNumber = 0;
    int64_t soundFramesDecoded = 0;
};

} // namespace theoraplayer
