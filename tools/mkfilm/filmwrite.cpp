/*
 * filmwrite.cpp -- the film writer: test pattern and tone through libtheoraenc and
 * libvorbisenc into one Ogg file, and the broken twins of a good file.
 *
 * The two streams are encoded one after the other into pages, then laid out as a
 * reader expects them: both first pages (the stream heads), the remaining header
 * pages, then the data pages of both streams in the order of their times.
 */
#include "tools/mkfilm/filmwrite.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace {

const int kPictureSerial = 0x54415251; /* fixed serials: the same spec writes the same bytes */
const int kSoundSerial = 0x534f554e;
const int kAudioBlock = 1024;          /* samples handed to the sound encoder at a time */
const float kVorbisQuality = 0.1f;     /* -0.1..1: small files, plenty for a tone */

const uint8_t kBars[8][3] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {16, 16, 16},
};
const uint8_t kSquares[8][3] = {
    {128, 128, 128}, {255, 128, 0}, {0, 128, 255}, {128, 0, 255},
    {255, 255, 128}, {0, 64, 0},    {128, 255, 128}, {64, 0, 0},
};

struct Page {
    double time;        /* end time of the page's last packet; header pages -1 */
    bool header;
    std::string bytes;
};

std::string page_bytes(const ogg_page &og)
{
    std::string s((const char *)og.header, (size_t)og.header_len);
    s.append((const char *)og.body, (size_t)og.body_len);
    return s;
}

uint8_t clamp255(int v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool check_spec(const FilmSpec &s, std::string *error)
{
    char msg[160] = "";
    if (s.width < 1 || s.height < 1 || s.width > FILMWRITE_MAX_SIDE || s.height > FILMWRITE_MAX_SIDE)
        snprintf(msg, sizeof msg, "picture size %dx%d outside 1..%d", s.width, s.height, FILMWRITE_MAX_SIDE);
    else if (s.fpsNumerator < 1 || s.fpsDenominator < 1)
        snprintf(msg, sizeof msg, "frame rate %d/%d is not positive", s.fpsNumerator, s.fpsDenominator);
    else if (s.frames < 1 || s.frames > 100000)
        snprintf(msg, sizeof msg, "frame count %d outside 1..100000", s.frames);
    else if (s.channels < 0 || s.channels > 8)
        snprintf(msg, sizeof msg, "channel count %d outside 0..8", s.channels);
    else if (s.channels > 0 && (s.sampleRate < 8000 || s.sampleRate > 192000))
        snprintf(msg, sizeof msg, "sample rate %d outside 8000..192000", s.sampleRate);
    else if (s.quality < 0 || s.quality > 63)
        snprintf(msg, sizeof msg, "quality %d outside 0..63", s.quality);
    if (!msg[0])
        return true;
    if (error)
        *error = msg;
    return false;
}

/* The rows of one frame of the pattern. Most rows are alike (a bar row or a ramp row,
 * with or without the square), so each kind is worked out once per frame; what it
 * gives equals FILMWRITE_PatternPixel. */
class PatternRows {
public:
    explicit PatternRows(const FilmSpec &spec) : spec_(spec) {}
    void begin(int frame)
    {
        frame_ = frame;
        for (Kind &k : kinds_)
            k.made = k.lumaMade = false;
    }
    const uint8_t *rgb(int y)
    {
        Kind &k = kind(y);
        if (!k.made) {
            k.rgb.resize((size_t)spec_.width * 3);
            for (int x = 0; x < spec_.width; x++)
                FILMWRITE_PatternPixel(spec_, frame_, x, y, &k.rgb[(size_t)x * 3]);
            k.made = true;
        }
        return k.rgb.data();
    }
    /* The luma of a row, padded to `width` with its last pixel. */
    const uint8_t *luma(int y, int width)
    {
        Kind &k = kind(y);
        if (!k.lumaMade) {
            const uint8_t *src = rgb(y);
            k.luma.resize((size_t)width);
            for (int x = 0; x < width; x++) {
                uint8_t yuv[3];
                FILMWRITE_RgbToYuv(&src[(size_t)std::min(x, spec_.width - 1) * 3], yuv);
                k.luma[(size_t)x] = yuv[0];
            }
            k.lumaMade = true;
        }
        return k.luma.data();
    }

private:
    struct Kind {
        bool made = false, lumaMade = false;
        std::vector<uint8_t> rgb, luma;
    };
    Kind &kind(int y)
    {
        int h = spec_.height;
        int side = std::max(2, h / 4), sy = (h - side) / 2;
        bool ramp = y >= h - h / 4;
        bool square = y >= sy && y < sy + side;
        return kinds_[(ramp ? 2 : 0) + (square ? 1 : 0)];
    }
    const FilmSpec &spec_;
    int frame_ = 0;
    Kind kinds_[4];
};

/* Encodes the pictures into pages. */
bool encode_pictures(const FilmSpec &spec, std::vector<Page> *pages, std::string *error)
{
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = (uint32_t)((spec.width + 15) & ~15);
    ti.frame_height = (uint32_t)((spec.height + 15) & ~15);
    ti.pic_width = (uint32_t)spec.width;
    ti.pic_height = (uint32_t)spec.height;
    ti.pic_x = 0;
    ti.pic_y = 0;
    ti.fps_numerator = (uint32_t)spec.fpsNumerator;
    ti.fps_denominator = (uint32_t)spec.fpsDenominator;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_ITU_REC_470BG;
    ti.pixel_fmt = TH_PF_420;
    ti.target_bitrate = 0;
    ti.quality = spec.quality;
    ti.keyframe_granule_shift = 6;
    th_enc_ctx *enc = th_encode_alloc(&ti);
    th_info_clear(&ti);
    if (!enc) {
        *error = "the Theora encoder refused the picture settings";
        return false;
    }
    int speed = 0;
    if (th_encode_ctl(enc, TH_ENCCTL_GET_SPLEVEL_MAX, &speed, sizeof speed) == 0)
        th_encode_ctl(enc, TH_ENCCTL_SET_SPLEVEL, &speed, sizeof speed);

    ogg_stream_state os;
    ogg_stream_init(&os, kPictureSerial);
    ogg_page og;
    ogg_packet op;
    th_comment tc;
    th_comment_init(&tc);
    int first = 1;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&os, &op);
        if (first) { /* the stream head goes alone on the first page */
            while (ogg_stream_flush(&os, &og))
                pages->push_back({-1.0, true, page_bytes(og)});
            first = 0;
        }
    }
    while (ogg_stream_flush(&os, &og))
        pages->push_back({-1.0, true, page_bytes(og)});
    th_comment_clear(&tc);

    const int fw = (int)((spec.width + 15) & ~15), fh = (int)((spec.height + 15) & ~15);
    const int cw = fw / 2, ch = fh / 2;
    std::vector<uint8_t> ybuf((size_t)fw * fh), ubuf((size_t)cw * ch), vbuf((size_t)cw * ch);
    PatternRows rows(spec);
    bool ok = true;
    for (int f = 0; f < spec.frames && ok; f++) {
        rows.begin(f);
        /* Luma per pixel, chroma from the 2x2 average; rows past the picture repeat its
         * last row, columns past it its last column. */
        for (int y = 0; y < fh; y += 2) {
            const uint8_t *row[2];
            for (int r = 0; r < 2; r++) {
                int sy = std::min(y + r, spec.height - 1);
                row[r] = rows.rgb(sy);
                memcpy(&ybuf[(size_t)(y + r) * fw], rows.luma(sy, fw), (size_t)fw);
            }
            for (int cx = 0; cx < cw; cx++) {
                int sum[3] = {0, 0, 0};
                for (int r = 0; r < 2; r++)
                    for (int dx = 0; dx < 2; dx++) {
                        const uint8_t *p = &row[r][(size_t)std::min(cx * 2 + dx, spec.width - 1) * 3];
                        for (int k = 0; k < 3; k++)
                            sum[k] += p[k];
                    }
                uint8_t avg[3] = {(uint8_t)((sum[0] + 2) / 4), (uint8_t)((sum[1] + 2) / 4), (uint8_t)((sum[2] + 2) / 4)};
                uint8_t yuv[3];
                FILMWRITE_RgbToYuv(avg, yuv);
                ubuf[(size_t)(y / 2) * cw + cx] = yuv[1];
                vbuf[(size_t)(y / 2) * cw + cx] = yuv[2];
            }
        }
        th_ycbcr_buffer buf;
        buf[0] = {fw, fh, fw, ybuf.data()};
        buf[1] = {cw, ch, cw, ubuf.data()};
        buf[2] = {cw, ch, cw, vbuf.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) {
            *error = "the Theora encoder refused a frame";
            ok = false;
            break;
        }
        int last = f == spec.frames - 1;
        while (th_encode_packetout(enc, last, &op) > 0) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og)) {
                ogg_int64_t gp = ogg_page_granulepos(&og);
                pages->push_back({gp >= 0 ? th_granule_time(enc, gp) : -1.0, false, page_bytes(og)});
            }
        }
    }
    while (ok && ogg_stream_flush(&os, &og)) {
        ogg_int64_t gp = ogg_page_granulepos(&og);
        pages->push_back({gp >= 0 ? th_granule_time(enc, gp) : -1.0, false, page_bytes(og)});
    }
    ogg_stream_clear(&os);
    th_encode_free(enc);
    return ok;
}

/* Encodes the tone into pages: as long as the pictures last. */
bool encode_sound(const FilmSpec &spec, std::vector<Page> *pages, std::string *error)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, spec.channels, spec.sampleRate, kVorbisQuality) != 0) {
        vorbis_info_clear(&vi);
        *error = "the Vorbis encoder refused the sound settings";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);

    ogg_stream_state os;
    ogg_stream_init(&os, kSoundSerial);
    ogg_page og;
    ogg_packet head, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &head, &comment, &code);
    ogg_stream_packetin(&os, &head);
    while (ogg_stream_flush(&os, &og))
        pages->push_back({-1.0, true, page_bytes(og)});
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og))
        pages->push_back({-1.0, true, page_bytes(og)});

    const int64_t total = (int64_t)spec.frames * spec.sampleRate * spec.fpsDenominator / spec.fpsNumerator;
    int64_t done = 0;
    /* A page at least every quarter second, so that the sound lies in the file near the
     * pictures it goes with even when it packs small. */
    const int64_t pageSpan = spec.sampleRate / 4;
    int64_t pageStart = 0;
    bool eos = false;
    while (!eos) {
        int n = (int)std::min<int64_t>(kAudioBlock, total - done);
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            for (int c = 0; c < spec.channels; c++)
                for (int i = 0; i < n; i++)
                    buffer[c][i] = FILMWRITE_ToneSample(spec, c, done + i);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                bool full = op.granulepos - pageStart >= pageSpan;
                if (full)
                    pageStart = op.granulepos;
                while (full ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
                    ogg_int64_t gp = ogg_page_granulepos(&og);
                    pages->push_back({gp >= 0 ? vorbis_granule_time(&vd, gp) : -1.0, false, page_bytes(og)});
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        if (n <= 0)
            eos = true;
    }
    while (ogg_stream_flush(&os, &og)) {
        ogg_int64_t gp = ogg_page_granulepos(&og);
        pages->push_back({gp >= 0 ? vorbis_granule_time(&vd, gp) : -1.0, false, page_bytes(og)});
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

/* Pages without a time (no packet ends on them) take the time of the page before. */
void fill_times(std::vector<Page> *pages)
{
    double last = 0.0;
    for (Page &p : *pages) {
        if (p.header)
            continue;
        if (p.time < 0)
            p.time = last;
        last = p.time;
    }
}

/* One page of a film as the corruption functions see it. */
struct PageInfo {
    size_t offset, headerLen, bodyLen;
    uint32_t serial;
    int64_t granule;
    uint8_t type;
};

std::vector<PageInfo> walk_pages(const std::string &b)
{
    std::vector<PageInfo> pages;
    size_t at = 0;
    while (at + 27 <= b.size() && memcmp(b.data() + at, "OggS", 4) == 0) {
        size_t nseg = (uint8_t)b[at + 26];
        if (at + 27 + nseg > b.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < nseg; i++)
            body += (uint8_t)b[at + 27 + i];
        PageInfo p;
        p.offset = at;
        p.headerLen = 27 + nseg;
        p.bodyLen = body;
        p.type = (uint8_t)b[at + 5];
        memcpy(&p.granule, b.data() + at + 6, 8); /* little-endian on every host we build for */
        memcpy(&p.serial, b.data() + at + 14, 4);
        if (at + p.headerLen + body > b.size())
            break;
        pages.push_back(p);
        at += p.headerLen + body;
    }
    return pages;
}

void mend_checksum(std::string *b, const PageInfo &p)
{
    ogg_page og;
    og.header = (unsigned char *)&(*b)[p.offset];
    og.header_len = (long)p.headerLen;
    og.body = (unsigned char *)&(*b)[p.offset + p.headerLen];
    og.body_len = (long)p.bodyLen;
    ogg_page_checksum_set(&og);
}

/* A fixed xorshift stream: twins are the same on every build. */
struct Scrambler {
    uint32_t s = 0x9E3779B9u;
    uint8_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (uint8_t)s;
    }
};

void scramble(std::string *b, size_t from, size_t to)
{
    Scrambler r;
    for (size_t i = from; i < to; i++)
        (*b)[i] = (char)((uint8_t)(*b)[i] ^ (r.next() | 1));
}

/* The serial of the stream whose head page starts with the magic, or false. */
bool find_stream(const std::string &b, const std::vector<PageInfo> &pages, const char *magic, size_t len, uint32_t *serial)
{
    for (const PageInfo &p : pages)
        if ((p.type & 0x02) && p.bodyLen >= len && memcmp(b.data() + p.offset + p.headerLen, magic, len) == 0) {
            *serial = p.serial;
            return true;
        }
    return false;
}

/* The pages of one stream, in file order. */
std::vector<PageInfo> stream_pages(const std::vector<PageInfo> &pages, uint32_t serial)
{
    std::vector<PageInfo> out;
    for (const PageInfo &p : pages)
        if (p.serial == serial)
            out.push_back(p);
    return out;
}

/* A data page near the middle of a stream that begins a packet (pages 0 and 1 of each
 * stream written here hold its headers). */
bool middle_data_page(const std::vector<PageInfo> &sp, PageInfo *out)
{
    if (sp.size() < 3)
        return false;
    for (size_t i = 2 + (sp.size() - 2) / 2; i < sp.size(); i++)
        if (!(sp[i].type & 0x01) && sp[i].bodyLen > 0) {
            *out = sp[i];
            return true;
        }
    return false;
}

void put_be(std::string *b, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        (*b)[at + i] = (char)(uint8_t)(v >> (8 * (bytes - 1 - i)));
}

} // namespace

void FILMWRITE_PatternPixel(const FilmSpec &spec, int frame, int x, int y, uint8_t rgb[3])
{
    const int w = spec.width, h = spec.height;
    const int variant = ((spec.variant % 8) + 8) % 8;
    /* The square crosses the middle band from left to right and starts again. */
    const int side = std::max(2, h / 4);
    const int travel = std::max(1, w - side + 1);
    const int sx = (int)(((int64_t)frame * std::max(1, w / 48)) % travel);
    const int sy = (h - side) / 2;
    if (x >= sx && x < sx + side && y >= sy && y < sy + side) {
        memcpy(rgb, kSquares[variant], 3);
        return;
    }
    if (y >= h - h / 4) { /* the bottom quarter: a still grey ramp */
        uint8_t g = (uint8_t)(w > 1 ? x * 255 / (w - 1) : 128);
        rgb[0] = rgb[1] = rgb[2] = g;
        return;
    }
    /* Eight colour bars scrolling to the left. */
    const int bar = std::max(1, w / 8);
    const int64_t shift = (int64_t)frame * std::max(1, w / 64);
    int index = (int)(((x + shift) / bar + variant) % 8);
    memcpy(rgb, kBars[index], 3);
}

void FILMWRITE_PatternYuv(const FilmSpec &spec, int frame, int x, int y, uint8_t yuv[3])
{
    uint8_t rgb[3], own[3];
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++) {
            int sx = std::min((x & ~1) + dx, spec.width - 1), sy = std::min((y & ~1) + dy, spec.height - 1);
            FILMWRITE_PatternPixel(spec, frame, sx, sy, rgb);
            for (int k = 0; k < 3; k++)
                sum[k] += rgb[k];
        }
    uint8_t avg[3] = {(uint8_t)((sum[0] + 2) / 4), (uint8_t)((sum[1] + 2) / 4), (uint8_t)((sum[2] + 2) / 4)};
    FILMWRITE_RgbToYuv(avg, yuv);
    FILMWRITE_PatternPixel(spec, frame, x, y, rgb);
    FILMWRITE_RgbToYuv(rgb, own);
    yuv[0] = own[0];
}

float FILMWRITE_ToneSample(const FilmSpec &spec, int channel, int64_t sample)
{
    double hz = spec.toneHz * (1.0 + channel / 2.0);
    double t = (double)sample / spec.sampleRate;
    return FILMWRITE_TONE_LEVEL * (float)sin(2.0 * M_PI * hz * t);
}

void FILMWRITE_RgbToYuv(const uint8_t rgb[3], uint8_t yuv[3])
{
    int r = rgb[0], g = rgb[1], b = rgb[2];
    yuv[0] = clamp255(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    yuv[1] = clamp255(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    yuv[2] = clamp255(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

void FILMWRITE_YuvToRgb(int y, int u, int v, uint8_t rgb[3])
{
    int c = y - 16, d = u - 128, e = v - 128;
    rgb[0] = clamp255((298 * c + 409 * e + 128) >> 8);
    rgb[1] = clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp255((298 * c + 516 * d + 128) >> 8);
}

bool FILMWRITE_Encode(const FilmSpec &spec, std::string *bytes, std::string *error)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    if (!check_spec(spec, error))
        return false;
    std::vector<Page> picture, sound;
    if (!encode_pictures(spec, &picture, error))
        return false;
    if (spec.channels > 0 && !encode_sound(spec, &sound, error))
        return false;
    fill_times(&picture);
    fill_times(&sound);

    /* Stream heads first, then the other header pages, then data by time. */
    bytes->clear();
    auto head = [](const std::vector<Page> &v) { return v.empty() ? 0 : 1; };
    if (!picture.empty())
        *bytes += picture[0].bytes;
    if (!sound.empty())
        *bytes += sound[0].bytes;
    size_t pi = head(picture), si = head(sound);
    while (pi < picture.size() && picture[pi].header)
        *bytes += picture[pi++].bytes;
    while (si < sound.size() && sound[si].header)
        *bytes += sound[si++].bytes;
    while (pi < picture.size() || si < sound.size()) {
        bool takePicture = si >= sound.size() || (pi < picture.size() && picture[pi].time <= sound[si].time);
        *bytes += takePicture ? picture[pi++].bytes : sound[si++].bytes;
    }
    return true;
}

bool FILMWRITE_WriteFile(const std::string &path, const std::string &bytes, std::string *error)
{
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot write " + tmp + ": " + strerror(errno);
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        if (error)
            *error = "cannot write " + path + ": " + strerror(errno);
        remove(tmp.c_str());
        return false;
    }
    return true;
}

void FILMWRITE_MendChecksums(std::string *bytes)
{
    for (const PageInfo &p : walk_pages(*bytes))
        mend_checksum(bytes, p);
}

std::vector<std::string> FILMWRITE_CorruptionKinds()
{
    return {"cut-headers", "cut", "page-crc", "picture-data", "sound-data",
            "sound-setup", "huge-frame", "zero-rate", "garbage"};
}

bool FILMWRITE_Corrupt(const std::string &good, const std::string &kind, std::string *out, std::string *error)
{
    std::string dummy;
    if (!error)
        error = &dummy;
    std::vector<PageInfo> pages = walk_pages(good);
    uint32_t picture = 0, sound = 0;
    bool hasPicture = find_stream(good, pages, "\x80theora", 7, &picture);
    bool hasSound = find_stream(good, pages, "\x01vorbis", 7, &sound);
    if (!hasPicture) {
        *error = "not a film of this writer (no Theora stream)";
        return false;
    }
    *out = good;
    std::vector<PageInfo> pp = stream_pages(pages, picture);
    std::vector<PageInfo> sp = hasSound ? stream_pages(pages, sound) : std::vector<PageInfo>();
    PageInfo p;

    if (kind == "cut-headers") {
        /* Every stream head plus half of the next page: inside the header pages. */
        size_t heads = hasSound ? 2 : 1;
        if (pages.size() <= heads) {
            *error = "film too short";
            return false;
        }
        out->resize(pages[heads].offset + (pages[heads].headerLen + pages[heads].bodyLen) / 2);
    } else if (kind == "cut") {
        out->resize(good.size() / 2);
    } else if (kind == "page-crc") {
        size_t mid = good.size() / 2;
        for (const PageInfo &q : pages)
            if (q.offset + q.headerLen + q.bodyLen > mid && q.bodyLen > 0) {
                size_t at = q.offset + q.headerLen + q.bodyLen / 2;
                (*out)[at] = (char)((uint8_t)(*out)[at] ^ 0x5A);
                return true;
            }
        *error = "no page to damage";
        return false;
    } else if (kind == "picture-data" || kind == "sound-data") {
        bool pic = kind == "picture-data";
        if (!pic && !hasSound) {
            *error = "a silent film has no sound packets";
            return false;
        }
        if (!middle_data_page(pic ? pp : sp, &p)) {
            *error = "no data page to damage";
            return false;
        }
        scramble(out, p.offset + p.headerLen, p.offset + p.headerLen + p.bodyLen);
        mend_checksum(out, p);
    } else if (kind == "sound-setup") {
        if (!hasSound || sp.size() < 2) {
            *error = "a silent film has no sound setup";
            return false;
        }
        p = sp[1]; /* the comment and setup headers; the setup is the later half */
        scramble(out, p.offset + p.headerLen + p.bodyLen / 2, p.offset + p.headerLen + p.bodyLen);
        mend_checksum(out, p);
    } else if (kind == "huge-frame" || kind == "zero-rate") {
        p = pp[0];
        size_t body = p.offset + p.headerLen;
        if (p.bodyLen < 42) {
            *error = "picture head too short";
            return false;
        }
        if (kind == "huge-frame") {
            put_be(out, body + 10, 1024, 2);  /* frame width in macroblocks */
            put_be(out, body + 12, 1024, 2);  /* frame height in macroblocks */
            put_be(out, body + 14, 16384, 3); /* picture width */
            put_be(out, body + 17, 16384, 3); /* picture height */
            (*out)[body + 20] = 0;               /* picture offsets */
            (*out)[body + 21] = 0;
        } else {
            put_be(out, body + 22, 0, 4); /* frame rate numerator */
            put_be(out, body + 26, 0, 4); /* and denominator */
        }
        mend_checksum(out, p);
    } else if (kind == "garbage") {
        Scrambler r;
        for (char &c : *out) {
            c = (char)r.next();
            if (c == 'O')
                c = 'o';
        }
    } else {
        *error = "unknown corruption \"" + kind + "\"";
        return false;
    }
    return true;
}
