/*
 * videoclip.cpp -- clips, their frames and timers, and the decoding a worker does for
 * a clip.
 */
#include <string.h>

#include <algorithm>

#include "platform/filmkit/clipdecoding.h"

namespace theoraplayer {

/* ---- frames and timers ------------------------------------------------------------ */

VideoFrame::VideoFrame(int layout, int width, int height) : layout(layout), width(width), height(height)
{
    const uint32_t w = (uint32_t)width, h = (uint32_t)height;
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    size_t luma = (size_t)w * h, chroma = (size_t)cw * ch;
    storage.reset(new unsigned char[luma + 2 * chroma]);
    unsigned char *base = storage.get();
    planes[PLANE_Y] = base;
    sizes[PLANE_Y] = {w, h};
    if (layout == PLANE_LAYOUT_Y_U_V) {
        planes[PLANE_U] = base + luma;
        planes[PLANE_V] = base + luma + chroma;
        sizes[PLANE_U] = sizes[PLANE_V] = {cw, ch};
    } else {
        int slot = layout == PLANE_LAYOUT_Y_UV ? PLANE_UV : PLANE_VU;
        planes[slot] = base + luma;
        sizes[slot] = {cw * 2, ch};
    }
}

void Timer::update(float timeDelta)
{
    if (paused)
        return;
    time += timeDelta;
    if (time < 0)
        time = 0;
}

/* ---- decoding --------------------------------------------------------------------- */

bool ClipDecoding::wantsWork() const
{
    if (restart)
        return true;
    if (!picturesEnded && !freeFrames.empty())
        return true;
    return soundWanted && !soundEnded && soundDecodedEnd < now.load() + CLIP_SOUND_AHEAD;
}

void ClipDecoding::fail(const std::string &why)
{
    if (!failed)
        log("%s: %s; the film ends here", name.c_str(), why.c_str());
    failed = picturesEnded = soundEnded = true;
}

void ClipDecoding::failSound(const std::string &why, bool readingStopped)
{
    if (!failed)
        log("%s: %s; the film ends here", name.c_str(), why.c_str());
    failed = soundEnded = true;
    /* Damage in the file ends both streams where their packets run out; a damaged sound
     * packet ends the film where the good sound ended. */
    if (!readingStopped)
        stopAt = soundDecodedEnd;
}

void ClipDecoding::convert(VideoFrame *frame) const
{
    const th_ycbcr_buffer &pic = film.picture();
    const OggFilm::Header &h = film.header();
    const int w = h.width, ht = h.height;
    const int cw = (w + 1) / 2, ch = (ht + 1) / 2;

    for (int y = 0; y < ht; y++)
        memcpy(frame->planes[PLANE_Y] + (size_t)y * w,
               pic[0].data + (ptrdiff_t)(h.picY + y) * pic[0].stride + h.picX, (size_t)w);

    /* Chroma of the picture's area at half resolution both ways, whatever the stream's
     * own subsampling: 4:2:2 keeps every other row, 4:4:4 every other sample too. */
    const bool halfX = h.pixelFormat != TH_PF_444, halfY = h.pixelFormat == TH_PF_420;
    const int ox = halfX ? h.picX / 2 : h.picX, oy = halfY ? h.picY / 2 : h.picY;
    const int stepX = halfX ? 1 : 2, stepY = halfY ? 1 : 2;
    const th_img_plane &pu = pic[1], &pv = pic[2];
    const int layout = frame->layout;
    for (int cy = 0; cy < ch; cy++) {
        int sy = std::min(oy + cy * stepY, pu.height - 1);
        const unsigned char *u = pu.data + (ptrdiff_t)sy * pu.stride;
        const unsigned char *v = pv.data + (ptrdiff_t)std::min(sy, pv.height - 1) * pv.stride;
        if (layout == PLANE_LAYOUT_Y_U_V) {
            unsigned char *du = frame->planes[PLANE_U] + (size_t)cy * cw;
            unsigned char *dv = frame->planes[PLANE_V] + (size_t)cy * cw;
            if (stepX == 1 && ox + cw <= pu.width && ox + cw <= pv.width) {
                memcpy(du, u + ox, (size_t)cw);
                memcpy(dv, v + ox, (size_t)cw);
            } else {
                for (int cx = 0; cx < cw; cx++) {
                    du[cx] = u[std::min(ox + cx * stepX, pu.width - 1)];
                    dv[cx] = v[std::min(ox + cx * stepX, pv.width - 1)];
                }
            }
        } else {
            unsigned char *d = frame->planes[layout == PLANE_LAYOUT_Y_UV ? PLANE_UV : PLANE_VU] + (size_t)cy * cw * 2;
            const unsigned char *first = layout == PLANE_LAYOUT_Y_UV ? u : v;
            const unsigned char *second = layout == PLANE_LAYOUT_Y_UV ? v : u;
            const int firstW = layout == PLANE_LAYOUT_Y_UV ? pu.width : pv.width;
            const int secondW = layout == PLANE_LAYOUT_Y_UV ? pv.width : pu.width;
            for (int cx = 0; cx < cw; cx++) {
                int sx = ox + cx * stepX;
                d[2 * cx] = first[std::min(sx, firstW - 1)];
                d[2 * cx + 1] = second[std::min(sx, secondW - 1)];
            }
        }
    }
}

void ClipDecoding::step()
{
    unsigned gen;
    bool rewind;
    {
        std::lock_guard<std::mutex> lock(mutex);
        gen = generation;
        rewind = restart;
        restart = false;
    }
    if (rewind) {
        std::string error;
        bool ok = film.rewind(&error);
        nextFrameNumber = 0;
        soundFramesDecoded = 0;
        if (!ok) {
            std::lock_guard<std::mutex> lock(mutex);
            if (gen == generation)
                fail(error);
            return;
        }
    }

    /* Sound first: it is cheap, and the mixer must never wait for it. */
    const OggFilm::Header &h = film.header();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (gen != generation || !soundWanted || soundEnded || failed ||
                soundDecodedEnd >= now.load() + CLIP_SOUND_AHEAD)
                break;
        }
        SoundBlock block;
        OggFilm::Result r = film.decodeSound(&block.samples);
        std::lock_guard<std::mutex> lock(mutex);
        if (gen != generation)
            return;
        if (r == OggFilm::RESULT_DAMAGED) {
            failSound(film.error(), film.readingStopped());
            break;
        }
        if (r == OggFilm::RESULT_END) {
            soundEnded = true;
            break;
        }
        block.start = (double)soundFramesDecoded / h.frequency;
        soundFramesDecoded += (int64_t)(block.samples.size() / (size_t)h.channels);
        soundDecodedEnd = (double)soundFramesDecoded / h.frequency;
        sound.push_back(std::move(block));
    }

    VideoFrame *slot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (gen != generation || picturesEnded || freeFrames.empty())
            return;
        if ((double)nextFrameNumber * fpsDenominator / fpsNumerator >= stopAt) {
            picturesEnded = true;
            return;
        }
        slot = freeFrames.back();
        freeFrames.pop_back();
    }
    OggFilm::Result r = film.decodePicture();
    if (r == OggFilm::RESULT_OK) {
        convert(slot);
        slot->frameNumber = nextFrameNumber++;
        slot->time = (double)slot->frameNumber * fpsDenominator / fpsNumerator;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (gen != generation || r != OggFilm::RESULT_OK) {
        freeFrames.push_back(slot);
        if (gen == generation) {
            if (r == OggFilm::RESULT_DAMAGED)
                fail(film.error());
            else
                picturesEnded = true;
        }
        return;
    }
    ready.push_back(slot);
    endTime = (double)(slot->frameNumber + 1) * fpsDenominator / fpsNumerator;
}

/* ---- clips ------------------------------------------------------------------------ */

VideoClip::VideoClip() {}

VideoClip::~VideoClip()
{
    delete audioInterface;
    delete decoding;
}

void VideoClip::play()
{
    timer.play();
}

void VideoClip::pause()
{
    timer.pause();
}

bool VideoClip::isPaused() const
{
    return timer.isPaused();
}

void VideoClip::stop()
{
    timer.pause();
    timer.seek(0);
    {
        std::lock_guard<std::mutex> lock(decoding->mutex);
        decoding->generation++;
        decoding->restart = true;
        while (!decoding->ready.empty()) {
            decoding->freeFrames.push_back(decoding->ready.front());
            decoding->ready.pop_front();
        }
        decoding->sound.clear();
        decoding->soundDecodedEnd = 0.0;
        decoding->soundEnded = false;
        decoding->picturesEnded = false;
        decoding->failed = false;
        decoding->stopAt = 1e300;
        decoding->endTime = 0.0;
        decoding->now.store(0.0);
    }
    decoding->wake->notify_all();
}

bool VideoClip::isDone()
{
    std::lock_guard<std::mutex> lock(decoding->mutex);
    return decoding->picturesEnded && !decoding->restart && decoding->ready.empty() &&
           timer.getTimePrecise() + CLIP_TIME_SLACK >= decoding->endTime;
}

VideoFrame *VideoClip::fetchNextFrame()
{
    std::lock_guard<std::mutex> lock(decoding->mutex);
    const double t = timer.getTimePrecise() + CLIP_TIME_SLACK;
    std::deque<VideoFrame *> &ready = decoding->ready;
    bool dropped = false;
    while (ready.size() >= 2 && ready[1]->time <= t) {
        decoding->freeFrames.push_back(ready.front());
        ready.pop_front();
        dropped = true;
    }
    if (dropped)
        decoding->wake->notify_all();
    if (!ready.empty() && ready.front()->time <= t)
        return ready.front();
    return nullptr;
}

void VideoClip::popFrame()
{
    {
        std::lock_guard<std::mutex> lock(decoding->mutex);
        if (decoding->ready.empty())
            return;
        decoding->freeFrames.push_back(decoding->ready.front());
        decoding->ready.pop_front();
    }
    decoding->wake->notify_all();
}

int VideoClip::getReadyFramesCount()
{
    std::lock_guard<std::mutex> lock(decoding->mutex);
    return (int)decoding->ready.size();
}

int VideoClip::getWaitingSoundBlocksCount()
{
    std::lock_guard<std::mutex> lock(decoding->mutex);
    return (int)decoding->sound.size();
}

void VideoClip::update(float timeDelta)
{
    timer.update(timeDelta);
    const double t = timer.getTimePrecise();
    decoding->now.store(t);
    std::deque<ClipDecoding::SoundBlock> due;
    {
        std::lock_guard<std::mutex> lock(decoding->mutex);
        std::deque<ClipDecoding::SoundBlock> &sound = decoding->sound;
        while (!sound.empty() && sound.front().start <= t + CLIP_SOUND_LEAD) {
            due.push_back(std::move(sound.front()));
            sound.pop_front();
        }
    }
    if (audioInterface)
        for (ClipDecoding::SoundBlock &b : due)
            audioInterface->insertData(b.samples.data(), (int)b.samples.size());
}

} // namespace theoraplayer
