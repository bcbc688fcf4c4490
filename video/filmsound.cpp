/*
 * filmsound.cpp -- the film sound bridge over miniaudio's PCM ring buffer.
 */
#include "video/filmsound.h"

#include <string.h>

#include <algorithm>
#include <new>

theoraplayer::integrations::miniaudio::AudioInterfaceFactory g_fmvAudioFactory;

theoraplayer::AudioInterface *theoraplayer::integrations::miniaudio::AudioInterfaceFactory::createInstance(
    VideoClip *clip, int channelsCount, int frequency)
{
    return MA_AudioInterface::create(clip, channelsCount, frequency);
}

const ma_data_source_vtable MA_AudioInterface::vtable = {
    MA_AudioInterface::onRead,      MA_AudioInterface::onSeek,      MA_AudioInterface::onGetDataFormat,
    MA_AudioInterface::onGetCursor, MA_AudioInterface::onGetLength, nullptr,
    0,
};

MA_AudioInterface::MA_AudioInterface(theoraplayer::VideoClip *clip, int channelsCount, int frequency)
    : theoraplayer::integrations::miniaudio::AudioInterface(clip, channelsCount, frequency)
{
    memset(&dataSource, 0, sizeof dataSource);
    memset(&ringBuffer, 0, sizeof ringBuffer);
}

MA_AudioInterface *MA_AudioInterface::create(theoraplayer::VideoClip *clip, int channelsCount, int frequency)
{
    MA_AudioInterface *a = new (std::nothrow) MA_AudioInterface(clip, channelsCount, frequency);
    if (!a) {
        theoraplayer::log("Unable to allocate MA_AudioInterface structure.\n");
        return nullptr;
    }
    /* Channels and frequency outside what miniaudio takes make the ring buffer fail. */
    const uint64_t frames = frequency > 0 ? (uint64_t)frequency * MA_AUDIO_BUFFER_SECONDS : 0;
    ma_result r = ma_pcm_rb_init(ma_format_f32, channelsCount > 0 ? (ma_uint32)channelsCount : 0,
                                 (ma_uint32)std::min<uint64_t>(frames, UINT32_MAX), nullptr, nullptr, &a->ringBuffer);
    if (r != MA_SUCCESS) {
        theoraplayer::log("Unable to initialise ring buffer: %s\n", ma_result_description(r));
        delete a;
        return nullptr;
    }
    a->made |= MA_AUDIO_MADE_RING_BUFFER;
    ma_data_source_config config = ma_data_source_config_init();
    config.vtable = &vtable;
    r = ma_data_source_init(&config, &a->dataSource.base);
    if (r != MA_SUCCESS) {
        theoraplayer::log("Unable to initialise data source: %s\n", ma_result_description(r));
        delete a;
        return nullptr;
    }
    a->made |= MA_AUDIO_MADE_DATA_SOURCE;
    a->dataSource.self = a;
    return a;
}

MA_AudioInterface::~MA_AudioInterface()
{
    if (made & MA_AUDIO_MADE_DATA_SOURCE)
        ma_data_source_uninit(&dataSource.base);
    if (made & MA_AUDIO_MADE_RING_BUFFER)
        ma_pcm_rb_uninit(&ringBuffer);
}

uint32_t MA_AudioInterface::getFramesQueued()
{
    return ma_pcm_rb_available_read(&ringBuffer);
}

void MA_AudioInterface::insertData(float *data, int samplesCount)
{
    if (!data || channelsCount <= 0 || samplesCount < channelsCount)
        return;
    ma_uint32 remaining = (ma_uint32)(samplesCount / channelsCount);
    const float *src = data;
    while (remaining > 0) {
        /* No room: the rest is dropped (the film kit never waits for the mixer). */
        if (ma_pcm_rb_available_write(&ringBuffer) == 0)
            break;
        ma_uint32 n = remaining;
        void *dst = nullptr;
        if (ma_pcm_rb_acquire_write(&ringBuffer, &n, &dst) != MA_SUCCESS || n == 0)
            break;
        memcpy(dst, src, (size_t)n * channelsCount * sizeof(float));
        if (ma_pcm_rb_commit_write(&ringBuffer, n) != MA_SUCCESS)
            break;
        src += (size_t)n * channelsCount;
        remaining -= n;
    }
}

ma_result MA_AudioInterface::onRead(ma_data_source *source, void *framesOut, ma_uint64 frameCount,
                                    ma_uint64 *framesReadOut)
{
    MA_AudioInterface *self = ((DataSource *)source)->self;
    const size_t frameBytes = (size_t)self->channelsCount * sizeof(float);
    uint8_t *out = (uint8_t *)framesOut;
    ma_uint64 remaining = frameCount, real = 0;
    ma_result result = MA_SUCCESS;
    while (remaining > 0) {
        if (ma_pcm_rb_available_read(&self->ringBuffer) == 0)
            break;
        ma_uint32 n = (ma_uint32)std::min<ma_uint64>(remaining, UINT32_MAX);
        void *src = nullptr;
        result = ma_pcm_rb_acquire_read(&self->ringBuffer, &n, &src);
        if (result != MA_SUCCESS || n == 0)
            break;
        memcpy(out, src, (size_t)n * frameBytes);
        result = ma_pcm_rb_commit_read(&self->ringBuffer, n);
        if (result == MA_AT_END)
            result = MA_SUCCESS;
        out += (size_t)n * frameBytes;
        remaining -= n;
        real += n;
        if (result != MA_SUCCESS)
            break;
    }
    /* Whatever was not filled is silence, also when the ring buffer failed. */
    if (remaining > 0)
        memset(out, 0, (size_t)remaining * frameBytes);
    self->framesRead.fetch_add(real, std::memory_order_relaxed);
    if (framesReadOut)
        *framesReadOut = result == MA_SUCCESS ? frameCount : real;
    return result;
}

ma_result MA_AudioInterface::onSeek(ma_data_source *, ma_uint64)
{
    return MA_NOT_IMPLEMENTED;
}

ma_result MA_AudioInterface::onGetDataFormat(ma_data_source *source, ma_format *format, ma_uint32 *channels,
                                             ma_uint32 *sampleRate, ma_channel *channelMap, size_t channelMapCap)
{
    MA_AudioInterface *self = ((DataSource *)source)->self;
    if (format)
        *format = ma_format_f32;
    if (channels)
        *channels = (ma_uint32)self->channelsCount;
    if (sampleRate)
        *sampleRate = (ma_uint32)self->frequency;
    if (channelMap)
        ma_channel_map_init_standard(ma_standard_channel_map_default, channelMap, channelMapCap,
                                     (ma_uint32)self->channelsCount);
    return MA_SUCCESS;
}

ma_result MA_AudioInterface::onGetCursor(ma_data_source *source, ma_uint64 *cursor)
{
    MA_AudioInterface *self = ((DataSource *)source)->self;
    if (cursor)
        *cursor = self->framesRead.load(std::memory_order_relaxed);
    return MA_SUCCESS;
}

ma_result MA_AudioInterface::onGetLength(ma_data_source *, ma_uint64 *length)
{
    if (length)
        *length = 0;
    return MA_NOT_IMPLEMENTED;
}
