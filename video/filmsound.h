/*
 * filmsound.h -- the film sound bridge: the audio interface the film kit feeds with a
 * clip's decoded sound, offered to miniaudio as a data source. The film player makes a
 * sound from that data source in the cut-scene group, so film sound is mixed like any
 * other, and the data source's cursor (the frames handed to the mixer) is the film's
 * audio clock.
 *
 * Between the two sides sits a lock-free ring buffer of five seconds of 32-bit float
 * frames: the film kit inserts on the main thread, the mixer reads on the audio
 * thread. Inserting drops what does not fit; reading never blocks, pads with silence
 * when the film falls behind and always reports every frame asked for, so the stream
 * never ends and never runs short. Only real (non-silent) frames move the cursor.
 *
 * The factory below makes one bridge per clip with sound; the clip owns it. Failures
 * are logged through the film kit's log and leave the clip silent.
 *
 * Platform services: miniaudio (data sources, PCM ring buffer), the film kit.
 */
#pragma once

#include <stdint.h>

#include <atomic>

#include "miniaudio.h"
#include "platform/filmkit/theoraplayer/theoraplayer.h"

namespace theoraplayer {
namespace integrations {
namespace miniaudio {

/* A film kit audio interface that is also a miniaudio data source. */
class AudioInterface : public theoraplayer::AudioInterface {
public:
    AudioInterface(VideoClip *clip, int channelsCount, int frequency)
        : theoraplayer::AudioInterface(clip, channelsCount, frequency) {}
    ~AudioInterface() override {}
    void insertData(float *data, int samplesCount) override = 0;
    virtual ma_data_source *getDataSource() = 0;
};

/* Makes an MA_AudioInterface per clip (null when it cannot be made). */
class AudioInterfaceFactory : public theoraplayer::AudioInterfaceFactory {
public:
    theoraplayer::AudioInterface *createInstance(VideoClip *clip, int channelsCount, int frequency) override;
};

} // namespace miniaudio
} // namespace integrations
} // namespace theoraplayer

class MA_AudioInterface : public theoraplayer::integrations::miniaudio::AudioInterface {
public:
    /* A bridge for the clip's channels and frequency, or null (logged). */
    static MA_AudioInterface *create(theoraplayer::VideoClip *clip, int channelsCount, int frequency);
    ~MA_AudioInterface() override;

    /* Interleaved floats; a count below one frame writes nothing, a partial frame at
     * the end is left out. */
    void insertData(float *data, int samplesCount) override;
    ma_data_source *getDataSource() override { return &dataSource; }

    /* Real frames handed to the mixer so far (the data source's cursor). */
    uint64_t getFramesRead() const { return framesRead.load(std::memory_order_relaxed); }
    /* Frames waiting in the ring buffer. */
    uint32_t getFramesQueued();

private:
    MA_AudioInterface(theoraplayer::VideoClip *clip, int channelsCount, int frequency);
    static ma_result onRead(ma_data_source *source, void *framesOut, ma_uint64 frameCount, ma_uint64 *framesReadOut);
    static ma_result onSeek(ma_data_source *source, ma_uint64 frameIndex);
    static ma_result onGetDataFormat(ma_data_source *source, ma_format *format, ma_uint32 *channels,
                                     ma_uint32 *sampleRate, ma_channel *channelMap, size_t channelMapCap);
    static ma_result onGetCursor(ma_data_source *source, ma_uint64 *cursor);
    static ma_result onGetLength(ma_data_source *source, ma_uint64 *length);
    static const ma_data_source_vtable vtable;

    /* The data source miniaudio sees, with the way back to this object. */
    struct DataSource {
        ma_data_source_base base;
        MA_AudioInterface *self;
    };

    DataSource dataSource;
    ma_pcm_rb ringBuffer;
    std::atomic<uint64_t> framesRead{0};
    uint8_t made = 0;
};

#define MA_AUDIO_MADE_RING_BUFFER 0x01 /* bits of MA_AudioInterface::made */
#define MA_AUDIO_MADE_DATA_SOURCE 0x02
#define MA_AUDIO_BUFFER_SECONDS 5      /* the ring buffer holds this much sound */

/* The program's audio-interface factory, installed into the film kit at start-up. */
extern theoraplayer::integrations::miniaudio::AudioInterfaceFactory g_fmvAudioFactory;
