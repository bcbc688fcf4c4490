/*
 * manager.cpp -- the manager: clip creation and destruction, the per-frame update and
 * the decoding workers.
 *
 * Workers take turns over the clips: a worker picks a clip that wants work and no
 * other worker holds, decodes one round for it, and looks again; with nothing to do it
 * sleeps until a frame is popped, a timer moves or a clip changes (or a short time
 * passes). Lock order: the manager's mutex, then a clip's.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/filmkit/clipdecoding.h"

namespace theoraplayer {

namespace {

const auto kIdleWait = std::chrono::milliseconds(5); /* a sleeping worker looks again this often */
const int kMaxPrecache = 64;                          /* most frames a clip keeps decoded */
const int64_t kMaxPixels = 7680LL * 4320;             /* largest picture area accepted (8K) */

} // namespace

struct Manager::Workers {
    std::mutex mutex;
    std::condition_variable wake;    /* work may be there */
    std::condition_variable idle;    /* a worker let go of a clip */
    std::vector<VideoClip *> clips;  /* changed by the main thread under `mutex` */
    std::vector<std::thread> threads;
    size_t cursor = 0;
    bool stopping = false;

    void run();
};

void Manager::Workers::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        VideoClip *pick = nullptr;
        for (size_t i = 0; i < clips.size() && !pick; i++) {
            VideoClip *c = clips[(cursor + i) % clips.size()];
            if (c->busy.load())
                continue;
            std::lock_guard<std::mutex> clipLock(c->decoding->mutex);
            if (c->decoding->wantsWork()) {
                pick = c;
                cursor = (cursor + i + 1) % clips.size();
            }
        }
        if (!pick) {
            /* Without clips only a new clip or the end can bring work, and both change
             * the list under the mutex: no wake-up is missed. */
            if (clips.empty())
                wake.wait(lock);
            else
                wake.wait_for(lock, kIdleWait);
            continue;
        }
        pick->busy.store(true);
        lock.unlock();
        try {
            pick->decoding->step();
        } catch (const std::exception &e) {
            /* A source that throws mid-film (a stream gone bad) ends the film. */
            std::lock_guard<std::mutex> clipLock(pick->decoding->mutex);
            pick->decoding->fail(std::string("reading failed: ") + e.what());
        }
        lock.lock();
        pick->busy.store(false);
        idle.notify_all();
    }
}

Manager::Manager(int workerThreadCount) : workers(new Workers)
{
    for (int i = 0; i < workerThreadCount; i++)
        workers->threads.emplace_back([this] { workers->run(); });
}

Manager::~Manager()
{
    {
        std::lock_guard<std::mutex> lock(workers->mutex);
        workers->stopping = true;
    }
    workers->wake.notify_all();
    for (std::thread &t : workers->threads)
        t.join();
    for (VideoClip *c : workers->clips)
        delete c;
    delete workers;
}

int Manager::getWorkerThreadsCount() const
{
    return (int)workers->threads.size();
}

int Manager::getVideoClipsCount() const
{
    std::lock_guard<std::mutex> lock(workers->mutex);
    return (int)workers->clips.size();
}

VideoClip *Manager::createVideoClip(const std::string &filename, int layout, int precachedFramesCount)
{
    return createVideoClip(new FileDataSource(filename), layout, precachedFramesCount);
}

VideoClip *Manager::createVideoClip(DataSource *source, int layout, int precachedFramesCount)
{
    if (!source)
        return nullptr;
    VideoClip *clip = new VideoClip;
    clip->decoding = new ClipDecoding(source, "");
    ClipDecoding *d = clip->decoding;
    try {
        d->name = source->toString();
        clip->name = d->name;
        if (source->getFormatName() != "Theora") {
            log("%s: no decoder for this format", d->name.c_str());
            delete clip;
            return nullptr;
        }
        if (layout == PLANE_LAYOUT_DEFAULT)
            layout = PLANE_LAYOUT_Y_U_V;
        if (layout != PLANE_LAYOUT_Y_U_V && layout != PLANE_LAYOUT_Y_UV && layout != PLANE_LAYOUT_Y_VU) {
            log("%s: no plane layout %d", d->name.c_str(), layout);
            delete clip;
            return nullptr;
        }
        std::string error;
        if (!d->film.open(&error)) {
            log("%s: %s", d->name.c_str(), error.c_str());
            delete clip;
            return nullptr;
        }
        const OggFilm::Header &h = d->film.header();
        if ((int64_t)h.width * h.height > kMaxPixels) {
            log("%s: a picture of %dx%d is larger than the kit plays", d->name.c_str(), h.width, h.height);
            delete clip;
            return nullptr;
        }
        clip->width = h.width;
        clip->height = h.height;
        clip->layout = layout;
        d->fpsNumerator = h.fpsNumerator;
        d->fpsDenominator = h.fpsDenominator;
        d->fps = clip->fps = (double)h.fpsNumerator / h.fpsDenominator;
        if (precachedFramesCount < 1)
            precachedFramesCount = THEORAPLAYER_DEFAULT_PRECACHE;
        clip->precached = std::min(precachedFramesCount, kMaxPrecache);
        for (int i = 0; i < clip->precached; i++) {
            d->frames.emplace_back(new VideoFrame(layout, h.width, h.height));
            d->freeFrames.push_back(d->frames.back().get());
        }
        if (h.hasSound) {
            clip->audioChannels = h.channels;
            clip->audioFrequency = h.frequency;
            if (audioFactory)
                clip->audioInterface = audioFactory->createInstance(clip, h.channels, h.frequency);
        }
        d->soundWanted = clip->audioInterface != nullptr;
        d->film.setSoundWanted(d->soundWanted);
    } catch (const Exception &) {
        /* The data source has logged why (a file that does not open). */
        delete clip;
        return nullptr;
    } catch (const std::bad_alloc &) {
        log("%s: not enough memory for its frames", d->name.c_str());
        delete clip;
        return nullptr;
    } catch (const std::exception &e) {
        /* A data source of the program's own that fails its own way. */
        log("%s: %s", d->name.c_str(), e.what());
        delete clip;
        return nullptr;
    }
    d->wake = &workers->wake;
    {
        std::lock_guard<std::mutex> lock(workers->mutex);
        workers->clips.push_back(clip);
    }
    workers->wake.notify_all();
    return clip;
}

void Manager::destroyVideoClip(VideoClip *clip)
{
    if (!clip)
        return;
    {
        std::unique_lock<std::mutex> lock(workers->mutex);
        std::vector<VideoClip *> &clips = workers->clips;
        auto it = std::find(clips.begin(), clips.end(), clip);
        if (it == clips.end())
            return;
        clips.erase(it);
        workers->idle.wait(lock, [clip] { return !clip->busy.load(); });
    }
    delete clip;
}

void Manager::update(float timeDelta)
{
    /* Only this thread changes the list, so it may walk it unlocked. */
    for (VideoClip *c : workers->clips)
        c->update(timeDelta);
    workers->wake.notify_all();
}

} // namespace theoraplayer
