/*
 * fuzz_ogg -- seeded mutation of Ogg Vorbis files through the sound module's stream
 * opener and miniaudio's engine, built with AddressSanitizer and UndefinedBehaviorSanitizer
 * even in the ordinary build. Each mutant of a few files written by the project's sound
 * writer (bits flipped, bytes and words overwritten, ranges inserted, cut or repeated,
 * pages dropped, repeated or swapped, a damaged copy of a header page put before the
 * page itself) is written with its page checksums left stale or made right again, opened
 * as a stream, and when it opens, played through the engine with a loop section and a
 * seek as the music does.
 *
 * Usage: fuzz_ogg [mutants] [seed] [--keep DIR]: every mutant runs whatever the machine's
 * speed, so a seed covers the same files everywhere; --keep writes each mutant that
 * opened to DIR. Before the mutants, the seeds must open and their copies with a damaged
 * comment page before the intact one (stale checksum, checksum made right) must be
 * refused, and each seed chained to a copy of itself whose set-up header cannot be set
 * up must play its first link and then end for good, read again or not. Prints the figures; exits 1 when a known refusal is gone, and otherwise
 * non-zero only through a sanitizer report or a crash.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <ogg/ogg.h>

#include <random>
#include <string>
#include <vector>

#include "audio/soundint.h"
#include "tools/mksound/soundwrite.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

#define VORBIS_HEADERS 3 /* identification, comment, set-up */

std::vector<float> Tone(int rate, int channels, double seconds, double freq)
{
    std::vector<float> out;
    const size_t frames = (size_t)(rate * seconds);
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            out.push_back((float)(0.4 * sin(6.283185307 * freq * (double)i / rate + c)));
    return out;
}

/* Where each page of the file starts, by walking the page headers (up to the first that
 * does not parse). */
std::vector<size_t> Pages(const std::string &bytes)
{
    std::vector<size_t> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const size_t segments = (uint8_t)bytes[at + 26];
        if (at + 27 + segments > bytes.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; i++)
            body += (uint8_t)bytes[at + 27 + i];
        if (at + 27 + segments + body > bytes.size())
            break;
        pages.push_back(at);
        at += 27 + segments + body;
    }
    return pages;
}

size_t PageLength(const std::string &bytes, size_t at)
{
    const size_t segments = (uint8_t)bytes[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; i++)
        body += (uint8_t)bytes[at + 27 + i];
    return 27 + segments + body;
}

/* Makes the checksum of every page that still parses right, as a tool that rewrites a
 * damaged file would. */
void Recheck(std::string &bytes)
{
    for (size_t at = 0; (at = bytes.find("OggS", at)) != std::string::npos; at++) {
        if (at + 27 > bytes.size() || at + 27 + (uint8_t)bytes[at + 26] > bytes.size())
            continue;
        const size_t length = PageLength(bytes, at);
        if (at + length > bytes.size())
            continue;
        ogg_page page;
        page.header = (unsigned char *)&bytes[at];
        page.header_len = 27 + (uint8_t)bytes[at + 26];
        page.body = page.header + page.header_len;
        page.body_len = (long)(length - (size_t)page.header_len);
        ogg_page_checksum_set(&page);
    }
}

/* The file with a copy of its comment page put before the page itself, the copy's vendor
 * length made 4 GiB, and the copy's checksum either made right or left as the intact
 * page's (stale). A reader that skips a page whose checksum fails and one that reads every
 * page see different headers: the stream opener must refuse both. */
std::string WithDamagedCommentCopy(const std::string &good, bool stale)
{
    const size_t page = good.find("OggS", 4);
    if (page == std::string::npos || page + 27 > good.size())
        return std::string();
    const size_t length = PageLength(good, page);
    std::string copy = good.substr(page, length);
    const size_t body = 27 + (uint8_t)copy[26];
    if (body + 11 > copy.size() || copy[body] != 3)
        return std::string();
    for (int i = 0; i < 4; i++)
        copy[body + 7 + (size_t)i] = (char)(0xFFFFFFF0u >> (8 * i));
    ogg_page og;
    og.header = (unsigned char *)&copy[0];
    og.header_len = (long)body;
    og.body = og.header + body;
    og.body_len = (long)(copy.size() - body);
    ogg_page_checksum_set(&og);
    if (stale)
        copy.replace(22, 4, good.substr(page + 22, 4));
    std::string bytes = good;
    bytes.insert(page, copy);
    return bytes;
}

/* The packets of a one-link file, in order, with their granule positions and flags. */
struct Packet {
    std::string bytes;
    ogg_int64_t granule;
    bool bos, eos;
};
std::vector<Packet> Packets(const std::string &file)
{
    std::vector<Packet> packets;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, (long)file.size());
    memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, (long)file.size());
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.push_back({std::string((const char *)packet.packet, (size_t)packet.bytes), packet.granulepos,
                               packet.b_o_s != 0, packet.e_o_s != 0});
    }
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

/* The packets as one link of stream `serial`: the identification header on a page of its
 * own, the other two headers flushed after it, then the audio, as the encoder lays it. */
std::string Paginate(const std::vector<Packet> &packets, int serial)
{
    std::string out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_page page;
    auto take = [&](int (*next)(ogg_stream_state *, ogg_page *)) {
        while (next(&stream, &page))
            out.append((const char *)page.header, (size_t)page.header_len)
                .append((const char *)page.body, (size_t)page.body_len);
    };
    for (size_t i = 0; i < packets.size(); i++) {
        ogg_packet packet = {};
        packet.packet = (unsigned char *)packets[i].bytes.data();
        packet.bytes = (long)packets[i].bytes.size();
        packet.b_o_s = packets[i].bos;
        packet.e_o_s = packets[i].eos;
        packet.granulepos = packets[i].granule;
        packet.packetno = (ogg_int64_t)i;
        ogg_stream_packetin(&stream, &packet);
        if (i == 0 || i == VORBIS_HEADERS - 1)
            take(ogg_stream_flush);
        else
            take(ogg_stream_pageout);
    }
    take(ogg_stream_flush);
    ogg_stream_clear(&stream);
    return out;
}

/* The set-up header with its first codebook's code lengths all made 1: a header that
 * reads, whose codebook cannot be built (more codes of one bit than one bit holds), so
 * that the decoder's set-up fails. False when the first codebook is not one whose
 * lengths lie in place (an ordered one). */
bool BreakFirstCodebook(std::string &setup)
{
    /* Packet type, "vorbis", the codebook count; then the codebook: its sync word (24
     * bits), dimensions (16), entries (24), then the ordered and sparse flags and the
     * lengths, least significant bit first. */
    const size_t book = 8;
    if (setup.size() < book + 9 || setup.compare(book, 3, "BCV") != 0)
        return false;
    const uint32_t entries =
        (uint8_t)setup[book + 5] | (uint32_t)(uint8_t)setup[book + 6] << 8 | (uint32_t)(uint8_t)setup[book + 7] << 16;
    size_t bit = (book + 8) * 8;
    auto get = [&](size_t at) { return ((uint8_t)setup[at / 8] >> (at % 8)) & 1; };
    auto clear = [&](size_t at, int count) {
        for (int i = 0; i < count; i++, at++)
            setup[at / 8] = (char)(setup[at / 8] & ~(1 << (at % 8)));
    };
    if (entries < 3 || get(bit))
        return false; /* too few codes to overfill, or ordered */
    const bool sparse = get(bit + 1);
    bit += 2;
    for (uint32_t e = 0; e < entries; e++) {
        if ((bit + 6) / 8 >= setup.size())
            return false;
        if (sparse && !get(bit++))
            continue; /* an unused entry: no length */
        clear(bit, 5); /* length - 1 = 0 */
        bit += 5;
    }
    return true;
}

/* Two links of `seed`, the second under another serial number with its set-up header
 * broken: a chained file that opens (its first link is whole) and whose decoder fails to
 * set up at the second link. Empty when it cannot be made. */
std::string WithBrokenSecondLink(const std::string &seed)
{
    std::vector<Packet> packets = Packets(seed);
    if (packets.size() <= VORBIS_HEADERS || !BreakFirstCodebook(packets[VORBIS_HEADERS - 1].bytes))
        return std::string();
    return seed + Paginate(packets, 0x7EED);
}

/* Opens the file as a stream and reads its data through twice, each read to its end:
 * once the decoder has failed, the second read must give nothing (a decoder asked again
 * after a failed set-up decodes with books that were never built). The frames of each
 * read; false when the file does not open. */
bool ReadTwice(ma_engine *engine, const char *path, ma_uint64 frames[2])
{
    ma_sound sound;
    SoundOggStream *stream = nullptr;
    if (SOUND_OpenOggStream(engine, nullptr, path, &sound, &stream) != 0)
        return false;
    ma_data_source *source = ma_sound_get_data_source(&sound);
    static float out[4096 * 8];
    for (int pass = 0; pass < 2; pass++) {
        frames[pass] = 0;
        for (int block = 0; block < 1000; block++) {
            ma_uint64 read = 0;
            const ma_result result = ma_data_source_read_pcm_frames(source, out, 4096, &read);
            frames[pass] += read;
            if (result != MA_SUCCESS || read == 0)
                break;
        }
    }
    ma_sound_uninit(&sound);
    SOUND_CloseOggStream(stream);
    return true;
}

bool WriteFile(const char *path, const std::string &bytes)
{
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        perror("fuzz_ogg");
        return false;
    }
    return true;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}
    size_t Below(size_t n) { return n ? (size_t)(rng_() % n) : 0; }
    bool Chance(int percent) { return (int)Below(100) < percent; }

    /* An offset, most often among the header pages, where the decoders take their sizes. */
    size_t Offset(const std::string &bytes, const std::vector<size_t> &pages)
    {
        if (pages.size() > 3 && Chance(60))
            return Below(pages[3]);
        return Below(bytes.size());
    }

    void Mutate(std::string &bytes)
    {
        const int steps = 1 + (int)Below(Chance(70) ? 2 : 8);
        for (int s = 0; s < steps && !bytes.empty(); s++) {
            std::vector<size_t> pages = Pages(bytes);
            const size_t at = Offset(bytes, pages);
            switch (Below(11)) {
            case 0: bytes[at] = (char)(bytes[at] ^ (1 << Below(8))); break;
            case 1: bytes[at] = (char)Below(256); break;
            case 2: { /* a word of a telling value */
                static const uint32_t words[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0xffff, 0x10000, 0x7fffffff,
                                                 0x80000000u, 0xfffffffeu, 0xffffffffu, 0xfefeff00u};
                const uint32_t w = words[Below(sizeof words / sizeof words[0])];
                for (int i = 0; i < 4 && at + (size_t)i < bytes.size(); i++)
                    bytes[at + (size_t)i] = (char)(w >> (8 * i));
                break;
            }
            case 3: { /* inserted bytes */
                std::string extra(1 + Below(64), '\0');
                for (char &c : extra)
                    c = (char)Below(256);
                bytes.insert(at, extra);
                break;
            }
            case 4: bytes.erase(at, 1 + Below(256)); break;
            case 5: bytes.insert(at, bytes.substr(at, 1 + Below(512))); break;
            case 6: bytes.resize(at); break;
            case 7: /* a page dropped */
                if (!pages.empty()) {
                    const size_t p = pages[Below(pages.size())];
                    bytes.erase(p, PageLength(bytes, p));
                }
                break;
            case 8: /* a page repeated */
                if (!pages.empty()) {
                    const size_t p = pages[Below(pages.size())];
                    bytes.insert(p, bytes.substr(p, PageLength(bytes, p)));
                }
                break;
            case 9: /* two pages swapped */
                if (pages.size() >= 2) {
                    size_t a = Below(pages.size()), b = Below(pages.size());
                    if (a > b)
                        std::swap(a, b);
                    if (a != b) {
                        const std::string pa = bytes.substr(pages[a], PageLength(bytes, pages[a]));
                        const std::string pb = bytes.substr(pages[b], PageLength(bytes, pages[b]));
                        bytes.replace(pages[b], pb.size(), pa);
                        bytes.replace(pages[a], pa.size(), pb);
                    }
                }
                break;
            default: /* a damaged copy of a header page before the intact one */
                if (pages.size() > 3) {
                    const size_t p = pages[1 + Below(2)];
                    std::string copy = bytes.substr(p, PageLength(bytes, p));
                    const size_t header = 27 + (uint8_t)copy[26];
                    for (int k = 0; k < 1 + (int)Below(4) && copy.size() > header; k++) {
                        const size_t x = header + Below(copy.size() - header);
                        copy[x] = (char)(Chance(50) ? 0xff : Below(256));
                    }
                    bytes.insert(p, copy);
                }
                break;
            }
        }
    }

private:
    std::mt19937 rng_;
};

/* Plays the stream through the engine: a loop section and a seek as the music sets them,
 * and up to a second and a half of output. The frames mixed. */
ma_uint64 Play(ma_engine *engine, ma_sound *sound, Mutator &m)
{
    ma_data_source *source = ma_sound_get_data_source(sound);
    ma_uint64 length = 0;
    ma_data_source_get_length_in_pcm_frames(source, &length);
    if (m.Chance(50)) {
        const ma_uint64 begin = m.Below(4096);
        const ma_uint64 end = m.Chance(50) ? ~(ma_uint64)0 : begin + 1 + m.Below(20000);
        if (ma_data_source_set_loop_point_in_pcm_frames(source, begin, end) == MA_SUCCESS)
            ma_sound_set_looping(sound, MA_TRUE);
    }
    ma_sound_start(sound);
    static float out[1024 * 2];
    ma_uint64 mixed = 0;
    for (int block = 0; block < 70; block++) {
        if (block == 20 && m.Chance(30))
            ma_sound_seek_to_pcm_frame(sound, m.Below(length ? length : 50000));
        ma_uint64 read = 0;
        ma_engine_read_pcm_frames(engine, out, 1024, &read);
        mixed += read;
        for (ma_uint64 i = 0; i < read * 2; i++)
            if (!isfinite(out[i])) {
                fprintf(stderr, "fuzz_ogg: a sample that is not a number was mixed\n");
                abort();
            }
        if (ma_sound_at_end(sound))
            break;
    }
    return mixed;
}

} // namespace

int main(int argc, char **argv)
{
    long mutants = argc > 1 ? atol(argv[1]) : 1000;
    unsigned seed = argc > 2 ? (unsigned)atol(argv[2]) : 62;
    const char *keep = argc > 4 && strcmp(argv[3], "--keep") == 0 ? argv[4] : nullptr;

    VxCoreBegin();
    VxLogLevelSet(0); /* the refusals are counted here, not printed */

    ma_engine_config config = ma_engine_config_init();
    config.noDevice = MA_TRUE;
    config.channels = 2;
    config.sampleRate = 48000;
    ma_engine engine;
    if (ma_engine_init(&config, &engine) != MA_SUCCESS) {
        fprintf(stderr, "fuzz_ogg: no engine\n");
        return 2;
    }

    const std::string seeds[] = {
        soundwrite::EncodeOgg(Tone(22050, 2, 0.5, 500.0), 2, 22050, 0.0f, 5),
        soundwrite::EncodeOgg(Tone(44100, 1, 1.0, 300.0), 1, 44100, 0.4f, 9),
        soundwrite::EncodeOgg(Tone(8000, 1, 0.3, 900.0), 1, 8000, -0.1f, 17),
        soundwrite::EncodeOgg(Tone(48000, 2, 2.0, 220.0), 2, 48000, 0.8f, 33),
    };
    char path[] = "/tmp/fuzz_ogg_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        perror("fuzz_ogg");
        return 2;
    }
    close(fd);

    /* The damage the opener is known to refuse is still refused, and the seeds themselves
     * open: a refusal that went away would otherwise pass unseen, as the mutants are only
     * watched for crashes. */
    int lost = 0;
    for (size_t i = 0; i < sizeof seeds / sizeof seeds[0]; i++) {
        const struct {
            const char *what;
            std::string bytes;
            bool opens;
        } known[] = {
            {"as written", seeds[i], true},
            {"with a damaged comment page (stale checksum) before the intact one", WithDamagedCommentCopy(seeds[i], true),
             false},
            {"with a damaged comment page (checksum made right) before the intact one",
             WithDamagedCommentCopy(seeds[i], false), false},
        };
        for (const auto &k : known) {
            if (k.bytes.empty() || !WriteFile(path, k.bytes)) {
                fprintf(stderr, "fuzz_ogg: seed %zu %s could not be made\n", i, k.what);
                return 2;
            }
            ma_sound sound;
            SoundOggStream *stream = nullptr;
            const bool opened = SOUND_OpenOggStream(&engine, nullptr, path, &sound, &stream) == 0;
            if (opened) {
                ma_sound_uninit(&sound);
                SOUND_CloseOggStream(stream);
            }
            if (opened != k.opens) {
                fprintf(stderr, "fuzz_ogg: seed %zu %s was %s\n", i, k.what, opened ? "opened, not refused" : "refused");
                lost++;
            }
        }
    }
    /* A chained file whose second link's decoder cannot be set up: the first link plays,
     * and the stream ends at the second for good, however often it is read. */
    for (size_t i = 0; i < sizeof seeds / sizeof seeds[0]; i++) {
        const std::string chained = WithBrokenSecondLink(seeds[i]);
        if (chained.empty() || !WriteFile(path, chained)) {
            fprintf(stderr, "fuzz_ogg: seed %zu with a broken second link could not be made\n", i);
            return 2;
        }
        ma_uint64 frames[2] = {0, 0};
        if (!ReadTwice(&engine, path, frames)) {
            fprintf(stderr, "fuzz_ogg: seed %zu with a broken second link was refused; its first link is whole\n", i);
            lost++;
        } else if (frames[0] == 0 || frames[1] != 0) {
            fprintf(stderr,
                    "fuzz_ogg: seed %zu with a broken second link gave %llu frames, then %llu more when read again "
                    "(expected its first link's, then none)\n",
                    i, (unsigned long long)frames[0], (unsigned long long)frames[1]);
            lost++;
        }
    }
    if (lost) {
        unlink(path);
        ma_engine_uninit(&engine);
        VxCoreEnd();
        return 1;
    }

    Mutator m(seed);
    long opened = 0, stale = 0;
    unsigned long long frames = 0;
    const clock_t start = clock();
    for (long i = 0; i < mutants; i++) {
        std::string bytes = seeds[m.Below(sizeof seeds / sizeof seeds[0])];
        m.Mutate(bytes);
        if (m.Chance(50))
            Recheck(bytes);
        else
            stale++;
        if (!WriteFile(path, bytes))
            return 2;
        ma_sound sound;
        SoundOggStream *stream = nullptr;
        if (SOUND_OpenOggStream(&engine, nullptr, path, &sound, &stream) != 0)
            continue;
        opened++;
        if (keep) {
            std::string name = std::string(keep) + "/mutant" + std::to_string(i) + ".ogg";
            if (FILE *k = fopen(name.c_str(), "wb")) {
                fwrite(bytes.data(), 1, bytes.size(), k);
                fclose(k);
            }
        }
        frames += Play(&engine, &sound, m);
        ma_sound_uninit(&sound);
        SOUND_CloseOggStream(stream);
    }
    const double seconds = (double)(clock() - start) / CLOCKS_PER_SEC;
    unlink(path);
    ma_engine_uninit(&engine);
    VxCoreEnd();
    printf("fuzz_ogg: %ld mutants (seed %u; %ld with stale checksums, %ld made right), %ld opened and played "
           "(%llu frames mixed), %ld refused, in %.1f s of CPU\n",
           mutants, seed, stale, mutants - stale, opened, frames, mutants - opened, seconds);
    return 0;
}
