/*
 * soundvorbis.cpp -- the Ogg Vorbis streams: miniaudio's decoder over a decoding backend
 * of ours on libvorbisfile (miniaudio is built without a Vorbis decoder of its own).
 *
 * Streamed files are outside data, so they are decoded only by a decoder that checks
 * what it reads. libvorbisfile reads a page only when its checksum holds (a damaged copy
 * of a header page before the intact one is skipped, as every Ogg reader skips it) and
 * checks every length a header claims against its packet before it allocates for it.
 * One fault it leaves is checked here first: a residue whose classification book has no
 * dimension makes libvorbis divide by zero on the first audio packet, so every link's
 * header pages are read here again before any audio is decoded, and a file with a
 * damaged page among them, or whose setup header does not read whole as the Vorbis
 * format lays it out, or names such a book, is refused at its opening with the rest.
 */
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

/* ---- the setup header ------------------------------------------------------------ */

#define VORBIS_SETUP_TYPE 5
#define VORBIS_HEADER_PREFIX 7          /* the type byte and "vorbis" */
#define VORBIS_CODEBOOK_SYNC 0x564342u
#define VORBIS_PAGE_CHUNK 4096          /* bytes read at a time looking for header pages */

/* Bits of a packet, least significant first, as Vorbis packs them; reading past the end
 * marks the reader as overrun. */
typedef struct VorbisBits {
    const unsigned char *data;
    uint64_t bits, at;
    int overrun;
} VorbisBits;

static uint32_t bits_read(VorbisBits *b, int n)
{
    if (b->overrun || (uint64_t)n > b->bits - b->at) {
        b->overrun = 1;
        return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; i++, b->at++)
        v |= (uint32_t)((b->data[b->at >> 3] >> (b->at & 7)) & 1u) << i;
    return v;
}

static int bits_skip(VorbisBits *b, uint64_t n)
{
    if (b->overrun || n > b->bits - b->at) {
        b->overrun = 1;
        return 0;
    }
    b->at += n;
    return 1;
}

/* The bits that hold v (0 for 0). */
static int ilog(uint32_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        n++;
    return n;
}

/* The greatest r with r^dimensions <= entries (dimensions >= 1). */
static uint64_t lookup1_values(uint32_t entries, uint32_t dimensions)
{
    uint64_t r = (uint64_t)floor(pow((double)entries, 1.0 / dimensions));
    for (;;) {
        uint64_t p = 1;
        int over = 0;
        for (uint32_t d = 0; d < dimensions && !over; d++)
            over = (p *= r + 1) > entries;
        if (over)
            break;
        r++;
    }
    while (r > 0) {
        uint64_t p = 1;
        int over = 0;
        for (uint32_t d = 0; d < dimensions && !over; d++)
            over = (p *= r) > entries;
        if (!over)
            break;
        r--;
    }
    return r;
}

/* One codebook; its dimensions through dims. 0 when it does not read. */
static int read_codebook(VorbisBits *b, uint32_t *dims)
{
    if (bits_read(b, 24) != VORBIS_CODEBOOK_SYNC)
        return 0;
    const uint32_t dimensions = bits_read(b, 16);
    const uint32_t entries = bits_read(b, 24);
    *dims = dimensions;
    if (bits_read(b, 1)) { /* ordered lengths */
        uint32_t entry = 0;
        bits_read(b, 5);
        while (entry < entries && !b->overrun) {
            entry += bits_read(b, ilog(entries - entry));
            if (entry > entries)
                return 0;
        }
    } else {
        const int sparse = (int)bits_read(b, 1);
        for (uint32_t i = 0; i < entries && !b->overrun; i++)
            if (!sparse || bits_read(b, 1))
                bits_read(b, 5);
    }
    const uint32_t lookup = bits_read(b, 4);
    if (lookup == 1 || lookup == 2) {
        bits_read(b, 32); /* minimum */
        bits_read(b, 32); /* delta */
        const uint32_t valueBits = bits_read(b, 4) + 1;
        bits_read(b, 1); /* sequence */
        if (lookup == 1 && dimensions == 0)
            return 0;
        const uint64_t values = lookup == 1 ? lookup1_values(entries, dimensions) : (uint64_t)entries * dimensions;
        bits_skip(b, values * valueBits);
    } else if (lookup != 0) {
        return 0;
    }
    return !b->overrun;
}

static int read_floor(VorbisBits *b, uint32_t books)
{
    const uint32_t type = bits_read(b, 16);
    if (type == 0) {
        bits_read(b, 8);  /* order */
        bits_read(b, 16); /* rate */
        bits_read(b, 16); /* bark map size */
        bits_read(b, 6);  /* amplitude bits */
        bits_read(b, 8);  /* amplitude offset */
        const uint32_t count = bits_read(b, 4) + 1;
        for (uint32_t i = 0; i < count; i++)
            if (bits_read(b, 8) >= books)
                return 0;
        return !b->overrun;
    }
    if (type != 1)
        return 0;
    const uint32_t partitions = bits_read(b, 5);
    uint32_t classOf[32], maxClass = 0;
    for (uint32_t i = 0; i < partitions; i++) {
        classOf[i] = bits_read(b, 4);
        if (classOf[i] > maxClass)
            maxClass = classOf[i];
    }
    uint32_t classDims[16] = {0};
    for (uint32_t c = 0; partitions && c <= maxClass; c++) {
        classDims[c] = bits_read(b, 3) + 1;
        const uint32_t subclasses = bits_read(b, 2);
        if (subclasses && bits_read(b, 8) >= books)
            return 0;
        for (uint32_t j = 0; j < (1u << subclasses); j++)
            if (bits_read(b, 8) > books) /* the book number plus one; 0 is none */
                return 0;
    }
    bits_read(b, 2); /* multiplier */
    const int rangeBits = (int)bits_read(b, 4);
    for (uint32_t i = 0; i < partitions; i++)
        for (uint32_t j = 0; j < classDims[classOf[i]]; j++)
            bits_read(b, rangeBits);
    return !b->overrun;
}

/* One residue; 0 when it does not read or its classification book has no dimension. */
static int read_residue(VorbisBits *b, const uint32_t *bookDims, uint32_t books)
{
    if (bits_read(b, 16) > 2)
        return 0;
    bits_read(b, 24); /* begin */
    bits_read(b, 24); /* end */
    bits_read(b, 24); /* partition size, less one */
    const uint32_t classifications = bits_read(b, 6) + 1;
    const uint32_t classbook = bits_read(b, 8);
    if (b->overrun || classbook >= books || bookDims[classbook] == 0)
        return 0;
    uint32_t cascade[64];
    for (uint32_t i = 0; i < classifications; i++) {
        const uint32_t low = bits_read(b, 3);
        cascade[i] = bits_read(b, 1) ? bits_read(b, 5) << 3 | low : low;
    }
    for (uint32_t i = 0; i < classifications; i++)
        for (int j = 0; j < 8; j++)
            if ((cascade[i] >> j & 1) && bits_read(b, 8) >= books)
                return 0;
    return !b->overrun;
}

static int read_mapping(VorbisBits *b, int channels, uint32_t floors, uint32_t residues)
{
    if (bits_read(b, 16) != 0)
        return 0;
    const uint32_t submaps = bits_read(b, 1) ? bits_read(b, 4) + 1 : 1;
    if (bits_read(b, 1)) {
        const uint32_t steps = bits_read(b, 8) + 1;
        const int width = ilog((uint32_t)channels - 1);
        for (uint32_t i = 0; i < steps; i++) {
            const uint32_t magnitude = bits_read(b, width), angle = bits_read(b, width);
            if (magnitude == angle || magnitude >= (uint32_t)channels || angle >= (uint32_t)channels)
                return 0;
        }
    }
    if (bits_read(b, 2) != 0)
        return 0;
    if (submaps > 1)
        for (int c = 0; c < channels; c++)
            if (bits_read(b, 4) >= submaps)
                return 0;
    for (uint32_t i = 0; i < submaps; i++) {
        bits_read(b, 8); /* unused time configuration */
        if (bits_read(b, 8) >= floors || bits_read(b, 8) >= residues)
            return 0;
    }
    return !b->overrun;
}

/* 1 when the setup header (the third header packet) of a stream of `channels` channels
 * reads whole and every residue's classification book has a dimension. */
static int setup_decodable(const unsigned char *packet, long bytes, int channels)
{
    if (bytes < VORBIS_HEADER_PREFIX || packet[0] != VORBIS_SETUP_TYPE || memcmp(packet + 1, "vorbis", 6) != 0 ||
        channels < 1)
        return 0;
    VorbisBits b = {packet + VORBIS_HEADER_PREFIX, (uint64_t)(bytes - VORBIS_HEADER_PREFIX) * 8, 0, 0};
    const uint32_t books = bits_read(&b, 8) + 1;
    uint32_t bookDims[256];
    for (uint32_t i = 0; i < books; i++)
        if (!read_codebook(&b, &bookDims[i]))
            return 0;
    const uint32_t times = bits_read(&b, 6) + 1;
    for (uint32_t i = 0; i < times; i++)
        if (bits_read(&b, 16) != 0)
            return 0;
    const uint32_t floors = bits_read(&b, 6) + 1;
    for (uint32_t i = 0; i < floors; i++)
        if (!read_floor(&b, books))
            return 0;
    const uint32_t residues = bits_read(&b, 6) + 1;
    for (uint32_t i = 0; i < residues; i++)
        if (!read_residue(&b, bookDims, books))
            return 0;
    const uint32_t mappings = bits_read(&b, 6) + 1;
    for (uint32_t i = 0; i < mappings; i++)
        if (!read_mapping(&b, channels, floors, residues))
            return 0;
    const uint32_t modes = bits_read(&b, 6) + 1;
    for (uint32_t i = 0; i < modes; i++) {
        bits_read(&b, 1);
        if (bits_read(&b, 16) != 0 || bits_read(&b, 16) != 0 || bits_read(&b, 8) >= mappings)
            return 0;
    }
    return bits_read(&b, 1) == 1 && !b.overrun;
}

/* 1 when the link of the open file that starts at `offset` carries, in its stream
 * `serial`, a setup header that setup_decodable takes, with no damaged page before it:
 * the pages are read from that offset as the decoder read them for the link's headers,
 * up to the link's end. The decoder would pass over a damaged page among the headers
 * and take the next good one; a file damaged there is refused instead. */
static int link_decodable(FILE *file, ogg_int64_t offset, ogg_int64_t end, long serial, int channels)
{
    if (offset < 0 || end < offset || fseeko(file, (off_t)offset, SEEK_SET) != 0)
        return 0;
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, (int)serial);
    int packets = 0, decodable = 0, done = 0;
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
            } else if (++packets == 3) {
                decodable = setup_decodable(packet.packet, packet.bytes, channels);
                done = 1;
            }
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return decodable;
}

/* ---- the decoding backend --------------------------------------------------------- */

typedef struct VorbisSource {
    ma_data_source_base base;
    FILE *file;
    OggVorbis_File vorbis;
    ma_uint32 channels;
    ma_uint32 sampleRate;
    int link; /* the link last read; a chained file may change format at a link */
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
    while (total < frameCount) {
        const ma_uint64 left = frameCount - total;
        float **pcm = NULL;
        int link = v->link;
        const long got =
            ov_read_float(&v->vorbis, &pcm, (int)(left < VORBIS_READ_FRAMES ? left : VORBIS_READ_FRAMES), &link);
        if (got == OV_HOLE && ++holes < VORBIS_HOLES_MAX)
            continue; /* a gap in the data: the decoder goes on after it */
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
    if (frame > (ma_uint64)INT64_MAX || ov_pcm_seek(&v->vorbis, (ogg_int64_t)frame) != 0)
        return MA_BAD_SEEK;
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
 * is missing (as on the file system the data was made for), every link's headers
 * decoded and its setup checked, the format one miniaudio carries. */
static ma_result vorbis_init_file(void *user, const char *path, const ma_decoding_backend_config *config,
                                  const ma_allocation_callbacks *allocation, ma_data_source **backend)
{
    (void)user;
    (void)config;
    (void)allocation;
    VorbisSource *v = (VorbisSource *)calloc(1, sizeof(VorbisSource));
    if (!v)
        return MA_OUT_OF_MEMORY;
    v->file = VxHostFileOpen(path, "rb");
    if (!v->file) {
        free(v);
        return MA_DOES_NOT_EXIST;
    }
    const ov_callbacks callbacks = {vorbis_file_read, vorbis_file_seek, NULL, vorbis_file_tell};
    if (ov_open_callbacks(v->file, &v->vorbis, NULL, 0, callbacks) != 0) {
        vorbis_free(v, 0);
        return MA_INVALID_FILE;
    }
    /* Loops and seeks need a seekable file, and so does the check of every link. */
    int decodable = ov_seekable(&v->vorbis) && v->vorbis.links > 0;
    for (int link = 0; decodable && link < v->vorbis.links; link++) {
        vorbis_info *info = ov_info(&v->vorbis, link);
        decodable = info && link_decodable(v->file, v->vorbis.offsets[link], v->vorbis.offsets[link + 1],
                                           ov_serialnumber(&v->vorbis, link), info->channels);
    }
    vorbis_info *info = ov_info(&v->vorbis, 0);
    /* miniaudio carries at most MA_MAX_CHANNELS channels. */
    if (!decodable || !info || info->channels < 1 || info->channels > MA_MAX_CHANNELS || info->rate < 1 ||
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
    ma_result result = MA_INVALID_FILE;
    if (path)
        result = ma_decoder_init_file(path, &config, &ogg->decoder);
    if (result != MA_SUCCESS) {
        free(ogg);
        VxLogError(SOUND_LOG, "Error loading %s: %s", path ? path : "(null)", ma_result_description(MA_INVALID_FILE));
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
