/*
 * soundcodec.cpp -- the WAV decoding behind the slots: miniaudio's decoder reads WAV
 * images, converting every sample format to the slot's; the sampler loops are read here.
 * The Ogg Vorbis streams are soundvorbis.cpp's.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/soundint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

/* Reads a little-endian u32 at p. */
static ma_uint32 le32(const ma_uint8 *p)
{
    return (ma_uint32)p[0] | (ma_uint32)p[1] << 8 | (ma_uint32)p[2] << 16 | (ma_uint32)p[3] << 24;
}

#define WAV_CHUNK_HEADER 8   /* id and size */
#define WAV_SMPL_HEADER 36   /* the sampler chunk's fields before its loops */
#define WAV_SMPL_LOOP 24     /* one loop record */
#define WAV_SMPL_LOOP_COUNT 28 /* offset of the loop count in the chunk */
#define WAV_SMPL_LOOP_START 8  /* offsets inside a loop record */
#define WAV_SMPL_LOOP_END 12

/* The sampler loop of a RIFF (or RF64) image, when its first sampler chunk holds
 * exactly one loop that lies inside the file's frames: 1 with [begin, end) set, else 0
 * (the sound then plays once). The chunks are walked here, every size checked against
 * the bytes, rather than by the decoder's metadata reader, which writes past its own
 * allocation for some damaged sampler chunks. */
static int wav_loop(const void *image, size_t byteCount, const char *fileName, ma_uint64 frames, ma_uint64 *begin,
                    ma_uint64 *end)
{
    const ma_uint8 *bytes = (const ma_uint8 *)image;
    if (byteCount < 12 || (memcmp(bytes, "RIFF", 4) != 0 && memcmp(bytes, "RF64", 4) != 0) ||
        memcmp(bytes + 8, "WAVE", 4) != 0)
        return 0;
    size_t at = 12;
    while (byteCount - at >= WAV_CHUNK_HEADER) {
        ma_uint32 size = le32(bytes + at + 4);
        size_t body = at + WAV_CHUNK_HEADER;
        if (size > byteCount - body)
            return 0; /* a chunk that runs past the file: nothing after it is read */
        if (memcmp(bytes + at, "smpl", 4) == 0) {
            if (size < WAV_SMPL_HEADER)
                return 0;
            ma_uint32 count = le32(bytes + body + WAV_SMPL_LOOP_COUNT);
            if (count != 1 || size < WAV_SMPL_HEADER + WAV_SMPL_LOOP)
                return 0;
            ma_uint64 first = le32(bytes + body + WAV_SMPL_HEADER + WAV_SMPL_LOOP_START);
            ma_uint64 last = le32(bytes + body + WAV_SMPL_HEADER + WAV_SMPL_LOOP_END);
            if (first >= last || last > frames) {
                VxLogWarning(SOUND_LOG, "Loop of %s (%llu to %llu) lies outside its %llu frames; it plays once.",
                             fileName, (unsigned long long)first, (unsigned long long)last,
                             (unsigned long long)frames);
                return 0;
            }
            *begin = first;
            *end = last;
            return 1;
        }
        at = body + size + (size & 1);
        if (at > byteCount)
            return 0;
    }
    return 0;
}

static ma_uint64 le64(const ma_uint8 *p)
{
    return (ma_uint64)le32(p) | (ma_uint64)le32(p + 4) << 32;
}

#define WAV_FMT_CHANNELS 2 /* offset of the channel count in a format chunk */
#define W64_GUID 16        /* Wave64 chunk ids are GUIDs */
#define W64_CHUNK_HEADER 24
static const ma_uint8 w64_riff[W64_GUID] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                             0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
static const ma_uint8 w64_fmt[W64_GUID] = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11,
                                            0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

/* The channel count of the first format chunk of a RIFF, RF64 or Wave64 image; 0 when
 * there is none inside the bytes. The decoder is given only images whose count was read
 * here: miniaudio's decoder frees a stack address when it opens a file of 255 or 256
 * channels, which its converter refuses after the file has opened. */
static ma_uint32 wav_channels(const void *image, size_t byteCount)
{
    const ma_uint8 *bytes = (const ma_uint8 *)image;
    if (byteCount >= 12 && (memcmp(bytes, "RIFF", 4) == 0 || memcmp(bytes, "RF64", 4) == 0) &&
        memcmp(bytes + 8, "WAVE", 4) == 0) {
        size_t at = 12;
        while (byteCount - at >= WAV_CHUNK_HEADER) {
            ma_uint32 size = le32(bytes + at + 4);
            size_t body = at + WAV_CHUNK_HEADER;
            if (size > byteCount - body)
                return 0;
            if (memcmp(bytes + at, "fmt ", 4) == 0)
                return size >= WAV_FMT_CHANNELS + 2 ? (ma_uint32)(bytes[body + 2] | bytes[body + 3] << 8) : 0;
            at = body + size + (size & 1);
            if (at > byteCount)
                return 0;
        }
        return 0;
    }
    if (byteCount >= 2 * W64_CHUNK_HEADER - 8 && memcmp(bytes, w64_riff, W64_GUID) == 0) {
        size_t at = W64_CHUNK_HEADER + W64_GUID; /* after the riff chunk's header and "wave" */
        while (byteCount >= at && byteCount - at >= W64_CHUNK_HEADER) {
            ma_uint64 size = le64(bytes + at + W64_GUID); /* header included */
            if (size < W64_CHUNK_HEADER || size > byteCount - at)
                return 0;
            if (memcmp(bytes + at, w64_fmt, W64_GUID) == 0)
                return size >= W64_CHUNK_HEADER + 4 ? (ma_uint32)(bytes[at + W64_CHUNK_HEADER + 2] |
                                                                 bytes[at + W64_CHUNK_HEADER + 3] << 8)
                                                    : 0;
            at += (size_t)((size + 7) & ~(ma_uint64)7);
        }
    }
    return 0;
}

/* The most frames a WAV image of byteCount bytes can hold: two per byte covers every
 * format the decoder reads (4-bit ADPCM at its densest), so a header that claims more
 * is refused before anything is allocated for it. */
static ma_uint64 wav_frame_bound(size_t byteCount)
{
    return (ma_uint64)byteCount * 2;
}

/* One float sample as signed 16 bits: clamped to -1..1, NaN taken as silence. */
static ma_int16 float_to_s16(float v)
{
    if (!(v > -1.0f))
        v = v != v ? 0.0f : -1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return (ma_int16)lrintf(v * 32767.0f);
}

/* Reads up to frames frames from the decoder into out as 16-bit samples; the frames read. */
static ma_uint64 wav_read_s16(ma_decoder *wav, ma_int16 *out, ma_uint64 frames, ma_uint32 channels)
{
    float chunk[1024 * 2];
    const ma_uint64 chunkFrames = sizeof chunk / sizeof chunk[0] / channels;
    ma_uint64 total = 0;
    while (total < frames) {
        ma_uint64 want = frames - total < chunkFrames ? frames - total : chunkFrames;
        ma_uint64 got = 0;
        ma_decoder_read_pcm_frames(wav, chunk, want, &got);
        for (ma_uint64 i = 0; i < got * channels; i++)
            out[total * channels + i] = float_to_s16(chunk[i]);
        total += got;
        if (got < want)
            break;
    }
    return total;
}

int SOUND_DecodeWav(ma_engine *engine, SoundGroup *group, const void *bytes, size_t byteCount, const char *fileName,
                    ma_sound *sound, ma_audio_buffer **buffer)
{
    /* Every sample format the decoder knows (8 to 32-bit integers, floats, A-law,
     * mu-law, ADPCM) is read as floats and converted here to the slot's signed 16-bit
     * samples (the decoder's own float conversion is undefined for NaN samples). */
    ma_uint32 channels = bytes ? wav_channels(bytes, byteCount) : 0;
    if (channels != 0 && channels != 1 && channels != 2) {
        VxLogError(SOUND_LOG, "Error loading %s: Only mono or stereo is supported.", fileName);
        return -1;
    }
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    config.encodingFormat = ma_encoding_format_wav;
    ma_decoder wav;
    if (channels == 0 || ma_decoder_init_memory(bytes, byteCount, &config, &wav) != MA_SUCCESS) {
        VxLogError(SOUND_LOG, "Error opening %s.", fileName);
        return -1;
    }
    if (wav.outputChannels != channels) {
        /* The decoder read another format chunk than the first: not ours to guess. */
        VxLogError(SOUND_LOG, "Error opening %s.", fileName);
        ma_decoder_uninit(&wav);
        return -1;
    }
    ma_uint64 frames = 0, read = 0;
    if (ma_decoder_get_length_in_pcm_frames(&wav, &frames) != MA_SUCCESS || frames > wav_frame_bound(byteCount)) {
        VxLogError(SOUND_LOG, "Short frame count for %s: (%llu != %llu)", fileName, (unsigned long long)read,
                   (unsigned long long)frames);
        ma_decoder_uninit(&wav);
        return -1;
    }

    ma_audio_buffer_config bufferConfig = ma_audio_buffer_config_init(ma_format_s16, channels, frames, NULL, NULL);
    bufferConfig.sampleRate = wav.outputSampleRate;
    ma_audio_buffer *decoded = NULL;
    ma_result result = ma_audio_buffer_alloc_and_init(&bufferConfig, &decoded);
    if (result != MA_SUCCESS) {
        VxLogError(SOUND_LOG, "Error allocating buffer for %s: %s", fileName, ma_result_description(result));
        ma_decoder_uninit(&wav);
        return -1;
    }
    read = wav_read_s16(&wav, (ma_int16 *)decoded->ref.pData, frames, channels);
    ma_decoder_uninit(&wav);
    if (read != frames) {
        VxLogError(SOUND_LOG, "Short frame count for %s: (%llu != %llu)", fileName, (unsigned long long)read,
                   (unsigned long long)frames);
        ma_audio_buffer_uninit_and_free(decoded);
        return -1;
    }

    ma_uint64 loopBegin = 0, loopEnd = 0;
    int loops = wav_loop(bytes, byteCount, fileName, frames, &loopBegin, &loopEnd);
    result = ma_sound_init_from_data_source(engine, decoded, 0, group ? group->group : NULL, sound);
    if (result != MA_SUCCESS) {
        VxLogError(SOUND_LOG, "Error initialising %s: %s", fileName, ma_result_description(result));
        ma_audio_buffer_uninit_and_free(decoded);
        return -1;
    }
    if (loops && ma_data_source_set_loop_point_in_pcm_frames(decoded, loopBegin, loopEnd) == MA_SUCCESS)
        ma_sound_set_looping(sound, MA_TRUE);
    *buffer = decoded;
    return 0;
}
