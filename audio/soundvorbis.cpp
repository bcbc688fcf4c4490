/*
 * soundvorbis.cpp -- the Ogg Vorbis streams: miniaudio's decoder over a decoding backend
 * of ours on libvorbisfile (miniaudio is built without a Vorbis decoder of its own).
 *
 * Streamed files are outside data, so they are decoded only by a decoder that checks
 * what it reads. libvorbisfile reads a page only when its checksum holds and checks
 * every length a header claims against its packet before it allocates for it. What it
 * leaves is handled here:
 * - it passes over a damaged page among the header pages and takes the next good one (a
 *   damaged copy of the comment page before the intact one); every link's header pages
 *   are read here again at the opening, and a file damaged there is refused;
 * - when the decoder of a link cannot be set up from its headers, libvorbis fails, but
 *   a second try decodes with books that were never set up and divides by zero; the
 *   first link's decoder is set up at the opening (a seek to the start), a file whose
 *   set-up fails is refused, and a stream whose decoder has failed once (a later link,
 *   a seek) is never asked again: it has ended.
 */
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vorbis/vorbisfile.h>

#include "audio/soundint.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

struct SoundOggStream {
    ma_decoder decoder;
};

/* ---- the header pages ------------------------------------------------------------ */

#define VORBIS_HEADER_PACKETS 3 /* identification, comment, setup */
#define VORBIS_PAGE_CHUNK 4096  /* bytes read at a time looking for header pages */

/* 1 when the link of the open file that starts at `offset` carries the three header
 * packets of its stream `serial` with no damaged page before the last of them: the pages
 * are read from that offset, as the decoder read them for the link's headers, up to the
 * link's end. The decoder would pass over a damaged page among the headers and take the
 * next good one; a file damaged there is refused instead. */
static int link_headers_whole(FILE *file, ogg_int64_t offset, ogg_int64_t end, long serial)
{
    if (offset < 0 || end < offset || fseeko(file, (off_t)offset, SEEK_SET) != 0)
        return 0;
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, (int)serial);
    int packets = 0, whole = 0, done = 0;
    ogg_int64_t left = end - offset;
    while (!done) {
        ogg_page page;
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 0) {
            const long want = left < VORBIS_PAGE_CHUNK ? (long)left : VORBIS_PAGE_CHUNK;
            char *buffer = want > 0 ? ogg_sync_buffer(&sync, want) : NULL;
            const size_t n = buffer ? fread(buffer, 1, (size_t)want, file) : 0;
            if (n == 0)
                break;
            ogg_sync_wrote(&sync, (long)n);
            left -= (ogg_int64_t)n;
            continue;
        }
        if (r < 0)
            break; /* bytes that are no page (a damaged one) among the header pages */
        if (ogg_page_serialno(&page) != (int)serial || ogg_stream_pagein(&stream, &page) != 0)
            continue;
        ogg_packet packet;
        int got;
        while (!done && (got = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (got < 0) {
                done = 1; /* a gap among the header packets */
            } else if (++packets == VORBIS_HEADER_PACKETS) {
                whole = 1;
                done = 1;
            }
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return whole;
}

/* ---- the decoding backend --------------------------------------------------------- */

typedef struct VorbisSource {
    ma_data_source_base base;
    FILE *file;
    OggVorbis_File vorbis;
    ma_uint32 channels;
    ma_uint32 sampleRate;
    int link;   /* the link last read; a chained file may change format at a link */
    int failed; /* the decoder failed: never asked again */
} VorbisSource;

#define VORBIS_READ_FRAMES 1024 /* frames asked of the decoder at a time */
#define VORBIS_HOLES_MAX 64     /* gaps in a row before the data counts as ended */

static size_t vorbis_file_read(void *out, size_t size, size_t count, void *file)
{
    return fread(out, size, count, (FILE *)file);
}

static int vorbis_file_seek(void *file, ogg_int64_t offset, int whence)
{
    return fseeko((FILE *)file, (off_t)offset, whence);
}

static long vorbis_file_tell(void *file)
{
    return (long)ftello((FILE *)file);
}

static ma_result vorbis_read(ma_data_source *source, void *out, ma_uint64 frameCount, ma_uint64 *framesRead)
{
    VorbisSource *v = (VorbisSource *)source;
    float *dst = (float *)out;
    ma_uint64 total = 0;
    int holes = 0;
    while (total < frameCount && !v->failed) {
        const ma_uint64 left = frameCount - total;
        float **pcm = NULL;
        int link = v->link;
        const long got =
            ov_read_float(&v->vorbis, &pcm, (int)(left < VORBIS_READ_FRAMES ? left : VORBIS_READ_FRAMES), &link);
        if (got == OV_HOLE && ++holes < VORBIS_HOLES_MAX)
            continue; /* a gap in the data: the decoder goes on after it */
        if (got < 0 && got != OV_HOLE)
            v->failed = 1;
        if (got <= 0)
            break;
        holes = 0;
        if (link != v->link) {
            /* A chained file whose next stream has another format cannot go on in this
             * sound's: its data ends here. */
            vorbis_info *info = ov_info(&v->vorbis, link);
            if (!info || info->channels != (int)v->channels || info->rate != (long)v->sampleRate)
                break;
            v->link = link;
        }
        for (long i = 0; i < got; i++) {
            for (ma_uint32 c = 0; c < v->channels; c++) {
                const float sample = pcm[c][i];
                /* Damaged data can decode to values that are no numbers: silence. */
                dst[(total + (ma_uint64)i) * v->channels + c] = isfinite(sample) ? sample : 0.0f;
            }
        }
        total += (ma_uint64)got;
    }
    if (framesRead)
        *framesRead = total;
    return total == 0 && frameCount > 0 ? MA_AT_END : MA_SUCCESS;
}

static ma_result vorbis_seek(ma_data_source *source, ma_uint64 frame)
{
    VorbisSource *v = (VorbisSource *)source;
    if (v->failed || frame > (ma_uint64)INT64_MAX)
        return MA_BAD_SEEK;
    if (ov_pcm_seek(&v->vorbis, (ogg_int64_t)frame) != 0) {
        v->failed = 1;
        return MA_BAD_SEEK;
    }
    return MA_SUCCESS;
}

static ma_result vorbis_format(ma_data_source *source, ma_format *format, ma_uint32 *channels, ma_uint32 *rate,
                               ma_channel *channelMap, size_t channelMapCap)
{
    VorbisSource *v = (VorbisSource *)source;
    if (format)
        *format = ma_format_f32;
    if (channels)
        *channels = v->channels;
    if (rate)
        *rate = v->sampleRate;
    if (channelMap)
        ma_channel_map_init_standard(ma_standard_channel_map_vorbis, channelMap, channelMapCap, v->channels);
    return MA_SUCCESS;
}

static ma_result vorbis_cursor(ma_data_source *source, ma_uint64 *cursor)
{
    VorbisSource *v = (VorbisSource *)source;
    const ogg_int64_t at = ov_pcm_tell(&v->vorbis);
    *cursor = at < 0 ? 0 : (ma_uint64)at;
    return at < 0 ? MA_ERROR : MA_SUCCESS;
}

static ma_result vorbis_length(ma_data_source *source, ma_uint64 *length)
{
    VorbisSource *v = (VorbisSource *)source;
    const ogg_int64_t total = ov_pcm_total(&v->vorbis, -1);
    *length = total < 0 ? 0 : (ma_uint64)total;
    return total < 0 ? MA_NOT_IMPLEMENTED : MA_SUCCESS;
}

static ma_data_source_vtable vorbis_source_vtable = {
    vorbis_read, vorbis_seek, vorbis_format, vorbis_cursor, vorbis_length, NULL, 0,
};

static void vorbis_free(VorbisSource *v, int opened)
{
    if (opened)
        ov_clear(&v->vorbis);
    fclose(v->file);
    free(v);
}

static void vorbis_uninit(void *user, ma_data_source *backend, const ma_allocation_callbacks *allocation)
{
    (void)user;
    (void)allocation;
    VorbisSource *v = (VorbisSource *)backend;
    if (!v)
        return;
    ma_data_source_uninit(&v->base);
    vorbis_free(v, 1);
}

/* The backend's file opening: the name found without regard to case where the exact one
 * is missing (as on the file system the data was made for), every link's header pages
 * whole, the first link's decoder set up, the format one miniaudio carries. */
static ma_result vorbis_open_file(const char *path, ma_data_source **backend)
{
    VorbisSource *v = (VorbisSource *)calloc(1, sizeof(VorbisSource));
    if (!v)
        return MA_OUT_OF_MEMORY;
    v->file = VxHostFileOpen(path, "rb");
    if (!v->file) {
        const ma_result why = errno == ENOENT ? MA_DOES_NOT_EXIST : MA_ACCESS_DENIED;
        free(v);
        return why;
    }
    const ov_callbacks callbacks = {vorbis_file_read, vorbis_file_seek, NULL, vorbis_file_tell};
    if (ov_open_callbacks(v->file, &v->vorbis, NULL, 0, callbacks) != 0) {
        vorbis_free(v, 0);
        return MA_INVALID_FILE;
    }
    /* Loops and seeks need a seekable file, and so does the check of every link. */
    int whole = ov_seekable(&v->vorbis) && v->vorbis.links > 0;
    for (int link = 0; whole && link < v->vorbis.links; link++)
        whole = link_headers_whole(v->file, v->vorbis.offsets[link], v->vorbis.offsets[link + 1],
                                   ov_serialnumber(&v->vorbis, link));
    vorbis_info *info = ov_info(&v->vorbis, 0);
    /* miniaudio carries at most MA_MAX_CHANNELS channels. The seek to the start sets the
     * decoder up (and puts the file back where the decoder expects it). */
    if (!whole || !info || info->channels < 1 || info->channels > MA_MAX_CHANNELS || info->rate < 1 ||
        (unsigned long)info->rate > UINT32_MAX || ov_pcm_seek(&v->vorbis, 0) != 0) {
        vorbis_free(v, 1);
        return MA_INVALID_FILE;
    }
    v->channels = (ma_uint32)info->channels;
    v->sampleRate = (ma_uint32)info->rate;
    ma_data_source_config sourceConfig = ma_data_source_config_init();
    sourceConfig.vtable = &vorbis_source_vtable;
    if (ma_data_source_init(&sourceConfig, &v->base) != MA_SUCCESS) {
        vorbis_free(v, 1);
        return MA_ERROR;
    }
    *backend = &v->base;
    return MA_SUCCESS;
}

/* miniaudio reports only that no backend took the file: the backend's own answer goes
 * to the caller through the user pointer, so that a missing file is told from a bad one. */
static ma_result vorbis_init_file(void *user, const char *path, const ma_decoding_backend_config *config,
                                  const ma_allocation_callbacks *allocation, ma_data_source **backend)
{
    (void)config;
    (void)allocation;
    const ma_result result = vorbis_open_file(path, backend);
    if (user)
        *(ma_result *)user = result;
    return result;
}

static ma_decoding_backend_vtable vorbis_backend = {NULL, vorbis_init_file, NULL, NULL, vorbis_uninit};
static ma_decoding_backend_vtable *vorbis_backends[] = {&vorbis_backend};

int SOUND_OpenOggStream(ma_engine *engine, ma_sound_group *group, const char *path, ma_sound *sound,
                        SoundOggStream **stream)
{
    SoundOggStream *ogg = (SoundOggStream *)calloc(1, sizeof(SoundOggStream));
    if (!ogg)
        return -1;
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    config.encodingFormat = ma_encoding_format_vorbis;
    config.ppCustomBackendVTables = vorbis_backends;
    config.customBackendCount = 1;
    ma_result opened = MA_INVALID_FILE;
    config.pCustomBackendUserData = &opened;
    ma_result result = MA_INVALID_FILE;
    if (path)
        result = ma_decoder_init_file(path, &config, &ogg->decoder);
    if (result != MA_SUCCESS) {
        free(ogg);
        /* A sound the game folder does not hold leaves its group silent, as the game
         * plays on; a file that is there and does not decode is a fault. */
        if (opened == MA_DOES_NOT_EXIST)
            VxLogWarning(SOUND_LOG, "%s is missing; that sound stays silent.", path);
        else
            VxLogError(SOUND_LOG, "Error loading %s: %s", path ? path : "(null)",
                       ma_result_description(MA_INVALID_FILE));
        return -1;
    }
    result = ma_sound_init_from_data_source(engine, &ogg->decoder, MA_SOUND_FLAG_NO_SPATIALIZATION, group, sound);
    if (result != MA_SUCCESS) {
        VxLogError(SOUND_LOG, "Error uploading %s: %s", path, ma_result_description(result));
        SOUND_CloseOggStream(ogg);
        return -1;
    }
    *stream = ogg;
    return 0;
}

void SOUND_CloseOggStream(SoundOggStream *stream)
{
    if (!stream)
        return;
    ma_decoder_uninit(&stream->decoder);
    free(stream);
}
