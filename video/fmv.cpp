/*
 * fmv.cpp -- film playback (see fmv.h): a list of clips played one after another, their
 * sound in the sound module's cut-scene group, their pictures through one video overlay
 * per clip, kept in step with the sound.
 *
 * A clip is opened when its turn comes. One whose file cannot be opened or decoded is
 * logged and skipped; a list without a playable clip is over at once. No step uses a
 * missing clip.
 */
#include <SDL.h>
#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "miniaudio.h"
#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "render/render_context.h"
#include "render/videooverlay.h"
#include "video/filmsound.h"
#include "video/fmv.h"
#include "vorlex/core/fw/vxdiag.h"

namespace tp = theoraplayer;

namespace {

#define FMV_LARGE_SIDE 2000 /* a display this wide or tall takes the 4K films */
#define FMV_WINDOW_FULLSCREEN 1

struct FMVClip {
    std::string name;
    tp::VideoClip *videoClip = nullptr;
    bool opened = false; /* its opening was tried (videoClip stays null when it failed) */
    ma_sound *liveSound = nullptr;
    ma_sound sound;
    VideoOverlay overlay;
};

struct FMVPlaybackState {
    std::vector<std::unique_ptr<FMVClip>> clips;
    FMVClip *current = nullptr;
    int index = 0;
    uint32_t audioSampleRate = 0;
    int uploads = 0;
    int syncs = 0;
    int64_t lastFrame = -1;
};

FMVPlaybackState g_fmv;
FilmGameLink g_gameLink;

SoundContext *sound_context(void)
{
    return g_gameLink.soundContext ? g_gameLink.soundContext() : nullptr;
}

void stop_clip_sound(FMVClip *clip)
{
    SOUND_PauseGroup(sound_context(), SOUND_GROUP_CUTSCENE);
    if (clip && clip->liveSound)
        ma_sound_stop(clip->liveSound);
}

void play_clip(FMVClip *clip)
{
    VxLog(VX_LOG_INFO, "FMV", "Playing clip %s", clip->name.c_str());
    RendererSetVideoOverlay(&clip->overlay);
    SOUND_ResumeGroup(sound_context(), SOUND_GROUP_CUTSCENE);
    if (clip->liveSound)
        ma_sound_start(clip->liveSound);
    clip->videoClip->play();
    if (g_gameLink.resetListener)
        g_gameLink.resetListener();
    g_fmv.audioSampleRate = 0;
    if (clip->liveSound) {
        ma_uint32 rate = 0;
        ma_result result = ma_sound_get_data_format(clip->liveSound, nullptr, nullptr, &rate, nullptr, 0);
        if (result != MA_SUCCESS)
            VxLogError("FMV", "error retrieving audio sample rate, returned with %d", (int)result);
        else
            g_fmv.audioSampleRate = rate;
    }
}

void open_clip(FMVClip *clip);

/* Makes the first playable clip from `from` on current and starts it; false when the
 * list has none left. A clip is opened when its turn comes or while the one before it
 * plays (open_next), not with the list: the list's start does not wait for films that
 * may never play (a skip ends the list). */
bool play_from(int from)
{
    for (int i = from; i < (int)g_fmv.clips.size(); i++) {
        FMVClip *clip = g_fmv.clips[i].get();
        if (!clip->opened && !clip->name.empty())
            open_clip(clip);
        if (!clip->videoClip) {
            VxLogError("FMV", "Skipping clip %s: it could not be opened.", clip->name.c_str());
            continue;
        }
        g_fmv.index = i;
        g_fmv.current = clip;
        play_clip(clip);
        return true;
    }
    g_fmv.index = (int)g_fmv.clips.size();
    return false;
}

/* Opens the clip after the current one, paused, so that its decoder has frames ready
 * when its turn comes. */
void open_next(void)
{
    for (int i = g_fmv.index + 1; i < (int)g_fmv.clips.size(); i++) {
        FMVClip *clip = g_fmv.clips[i].get();
        if (clip->name.empty())
            continue;
        if (!clip->opened)
            open_clip(clip);
        return;
    }
}

void open_clip(FMVClip *clip)
{
    clip->opened = true;
    if (!tp::manager) {
        VxLogError("FMV", "%s: no film player.", clip->name.c_str());
        return;
    }
    clip->videoClip = tp::manager->createVideoClip(GetFMVClipPath(clip->name), 0);
    if (!clip->videoClip)
        return;
    clip->videoClip->pause();
    auto *bridge = dynamic_cast<MA_AudioInterface *>(clip->videoClip->getAudioInterface());
    SoundContext *sc = sound_context();
    if (bridge && sc) {
        ma_result result = ma_sound_init_from_data_source(SOUND_GetEngine(sc), bridge->getDataSource(), 0,
                                                          SOUND_GetGroupNode(sc, SOUND_GROUP_CUTSCENE),
                                                          &clip->sound);
        if (result == MA_SUCCESS)
            clip->liveSound = &clip->sound;
        else
            VxLog(VX_LOG_WARNING, "FMV", "%s: Unable to create audio source: %d", clip->name.c_str(), (int)result);
    }
    KelvoRenderContext *ctx = g_renderContext;
    if (ctx && ctx->renderer && ctx->postTarget) {
        int layout = clip->videoClip->getLayout();
        uint32_t format = layout == tp::PLANE_LAYOUT_Y_U_V ? VIDEO_OVERLAY_FORMAT_Y_U_V : VIDEO_OVERLAY_FORMAT_Y_UV;
        VideoOverlay::Init(&clip->overlay, format, layout == tp::PLANE_LAYOUT_Y_VU,
                           (uint32_t)clip->videoClip->getWidth(), (uint32_t)clip->videoClip->getHeight(),
                           ctx->postTarget->mFormat);
    }
}

void release_clips(void)
{
    for (auto &c : g_fmv.clips) {
        FMVClip *clip = c.get();
        if (clip->liveSound)
            ma_sound_uninit(clip->liveSound);
        clip->liveSound = nullptr;
        if (clip->videoClip) {
            clip->videoClip->stop();
            if (tp::manager)
                tp::manager->destroyVideoClip(clip->videoClip);
        }
        clip->videoClip = nullptr;
        clip->opened = false;
        VideoOverlay::Release(&clip->overlay);
    }
}

void upload_frame(FMVClip *clip, tp::VideoFrame *frame)
{
    int slots[3];
    uint32_t count = 0;
    switch (frame->getLayout()) {
    case tp::PLANE_LAYOUT_Y_U_V:
        slots[0] = tp::PLANE_Y, slots[1] = tp::PLANE_U, slots[2] = tp::PLANE_V, count = 3;
        break;
    case tp::PLANE_LAYOUT_Y_UV:
        slots[0] = tp::PLANE_Y, slots[1] = tp::PLANE_UV, count = 2;
        break;
    case tp::PLANE_LAYOUT_Y_VU:
        slots[0] = tp::PLANE_Y, slots[1] = tp::PLANE_VU, count = 2;
        break;
    default:
        return;
    }
    const uint8_t *data[3] = {};
    const void *sizes[3] = {};
    for (uint32_t i = 0; i < count; i++) {
        data[i] = frame->getPlaneData(slots[i]);
        sizes[i] = &frame->getPlaneSize(slots[i]);
    }
    VideoOverlay::Upload(&clip->overlay, data, sizes, count);
    g_fmv.uploads++;
    g_fmv.lastFrame = frame->getFrameNumber();
}

} // namespace

void FMV_SetGameLink(const FilmGameLink *link)
{
    g_gameLink = link ? *link : FilmGameLink{};
}

const FilmGameLink &FMV_GetGameLink(void)
{
    return g_gameLink;
}

int FMV_StartPlayer(int workerThreads, FmvLogFunction *log)
{
    tp::setLogFunction(log);
    tp::init(workerThreads);
    tp::manager->setAudioInterfaceFactory(&g_fmvAudioFactory);
    return 1;
}

void FMV_UpdatePlayer(float rawFrameTime)
{
    if (tp::manager)
        tp::manager->update(rawFrameTime);
}

void FMV_StopPlayer(void)
{
    const bool started = tp::manager != nullptr;
    release_clips();
    RendererSetVideoOverlay(nullptr);
    g_fmv = FMVPlaybackState();
    tp::destroy();
    if (started)
        VxLogDebug("FMV", "The film player is stopped: its decoding workers have ended.");
}

void FMV_Reset(void)
{
    release_clips();
    if (g_fmv.current)
        RendererSetVideoOverlay(nullptr);
    g_fmv = FMVPlaybackState();
}

int FMV_IsLargeDisplay(int windowMode, const int fullscreen[2], const int windowed[2])
{
    const int *size = windowMode == FMV_WINDOW_FULLSCREEN ? fullscreen : windowed;
    return size[0] >= FMV_LARGE_SIDE || size[1] >= FMV_LARGE_SIDE;
}

std::string GetFMVClipPath(const std::string &name)
{
    int mode = 0, fullscreen[2] = {0, 0}, windowed[2] = {0, 0};
    if (g_gameLink.displaySize)
        g_gameLink.displaySize(&mode, fullscreen, windowed);
    std::string sub = (FMV_IsLargeDisplay(mode, fullscreen, windowed) ? "ogv_4k/" : "ogv_1080/") + name;
    const char *path = g_gameLink.mediaPath ? g_gameLink.mediaPath("fmv", sub.c_str()) : nullptr;
    return path ? std::string(path) : "fmv/" + sub;
}

int FMV_SyncStep(uint64_t cursor, uint64_t mixed, float fraction, uint32_t rate, float videoTime, float *step)
{
    if (!rate)
        return 0;
    uint64_t played = (cursor < mixed ? 0 : cursor - mixed) + (uint64_t)((float)mixed * fraction);
    float audio = (float)played / (float)rate;
    if (audio > 0.0f && fabsf(audio - videoTime) > FMV_SYNC_THRESHOLD) {
        *step = audio - videoTime;
        return 1;
    }
    return 0;
}

int FMV_QueueList(const char *const *clips, int count)
{
    if (g_fmv.current) {
        VxLogError("FMV", "A film list cannot be queued while a clip plays.");
        return 0;
    }
    release_clips();
    g_fmv.clips.clear();
    for (int i = 0; i < count; i++) {
        auto clip = std::make_unique<FMVClip>();
        clip->name = std::string(clips[i] ? clips[i] : "") + ".ogv";
        g_fmv.clips.push_back(std::move(clip));
    }
    return 1;
}

int FMV_GetListLength(void)
{
    return (int)g_fmv.clips.size();
}

int FMV_PlayList(void)
{
    g_fmv.uploads = 0;
    g_fmv.syncs = 0;
    return play_from(0) ? 1 : 0;
}

int FMV_UpdateList(void)
{
    FMVClip *clip = g_fmv.current;
    if (!clip || clip->name.empty() || !clip->videoClip || clip->videoClip->isPaused())
        return FMV_LIST_IDLE;
    open_next();
    if (clip->videoClip->isDone()) {
        clip->videoClip->stop();
        stop_clip_sound(clip);
        if (!play_from(g_fmv.index + 1))
            return FMV_LIST_ENDED;
        clip = g_fmv.current;
    }
    tp::VideoFrame *frame = clip->videoClip->fetchNextFrame();
    if (!frame)
        return FMV_LIST_PLAYING;
    upload_frame(clip, frame);
    clip->videoClip->popFrame();
    if (!g_fmv.audioSampleRate || !clip->liveSound)
        return FMV_LIST_PLAYING;
    auto *bridge = dynamic_cast<MA_AudioInterface *>(clip->videoClip->getAudioInterface());
    if (!bridge)
        return FMV_LIST_PLAYING;
    vx_uint64 mixed = 0;
    float fraction = 0.0f;
    SOUND_GetClock(sound_context(), &mixed, &fraction);
    float step = 0.0f;
    if (FMV_SyncStep(bridge->getFramesRead(), mixed, fraction, g_fmv.audioSampleRate,
                     clip->videoClip->getTimer()->getTime(), &step) &&
        tp::manager) {
        tp::manager->update(step);
        g_fmv.syncs++;
    }
    return FMV_LIST_PLAYING;
}

void FMV_StopSound(void)
{
    stop_clip_sound(g_fmv.current);
}

void FMV_PauseList(void)
{
    if (!g_fmv.current || !g_fmv.current->videoClip)
        return;
    SOUND_PauseGroup(sound_context(), SOUND_GROUP_CUTSCENE);
    g_fmv.current->videoClip->pause();
}

void FMV_ResumeList(void)
{
    if (!g_fmv.current || !g_fmv.current->videoClip)
        return;
    g_fmv.current->videoClip->play();
    SOUND_ResumeGroup(sound_context(), SOUND_GROUP_CUTSCENE);
}

void FMV_CloseList(void)
{
    release_clips();
    RendererSetVideoOverlay(nullptr);
    g_fmv.current = nullptr;
}

int FMV_IsPlaying(void)
{
    return g_fmv.current != nullptr;
}

int FMV_GetUploadCount(void)
{
    return g_fmv.uploads;
}

uint64_t FMV_GetAudioCursor(void)
{
    FMVClip *clip = g_fmv.current;
    auto *bridge = clip && clip->videoClip ? dynamic_cast<MA_AudioInterface *>(clip->videoClip->getAudioInterface())
                                           : nullptr;
    return bridge ? bridge->getFramesRead() : 0;
}

int64_t FMV_GetLastFrameNumber(void)
{
    return g_fmv.lastFrame;
}

int FMV_GetClipIndex(void)
{
    return g_fmv.index;
}

int FMV_GetSyncCount(void)
{
    return g_fmv.syncs;
}

VideoOverlay *FMV_GetCurrentOverlay(void)
{
    return g_fmv.current ? &g_fmv.current->overlay : nullptr;
}
