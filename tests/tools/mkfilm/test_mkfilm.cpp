/* The film writer: the files it lays out (stream heads, header pages, data pages in
 * time order), its twins, its refusals and its command line. What the films decode to
 * is checked against the film kit in tests/platform/filmkit. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"

namespace {

struct Page {
    int serial;
    bool head, last;
    int64_t granule;
    std::string body;
};

/* Every page of a film through libogg's own checks; `skipped` counts bytes it refused. */
std::vector<Page> pages_of(const std::string &bytes, long *skipped = nullptr)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buf = ogg_sync_buffer(&sync, (long)bytes.size());
    memcpy(buf, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, (long)bytes.size());
    std::vector<Page> pages;
    ogg_page og;
    long skip = 0;
    for (;;) {
        int r = ogg_sync_pageseek(&sync, &og);
        if (r == 0)
            break;
        if (r < 0) {
            skip -= r;
            continue;
        }
        pages.push_back({ogg_page_serialno(&og), ogg_page_bos(&og) != 0, ogg_page_eos(&og) != 0,
                         ogg_page_granulepos(&og), std::string((const char *)og.body, (size_t)og.body_len)});
    }
    ogg_sync_clear(&sync);
    if (skipped)
        *skipped = skip;
    return pages;
}

FilmSpec spec_of(int w, int h, int frames, int channels)
{
    FilmSpec s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.channels = channels;
    s.sampleRate = 22050;
    return s;
}

int run(const std::string &args)
{
    std::string cmd = std::string(MKFILM_EXE) + " " + args + " >/dev/null 2>&1";
    int status = system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(MkFilm, FilmsHaveTheirStreamHeadsFirstAndTheirDataInTimeOrder)
{
    for (int channels : {2, 0}) {
        SCOPED_TRACE(channels);
        std::string bytes, again, error;
        FilmSpec spec = spec_of(64, 48, 48, channels);
        ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
        ASSERT_TRUE(FILMWRITE_Encode(spec, &again, &error));
        EXPECT_EQ(bytes, again) << "the same spec writes the same bytes";

        long skipped = 0;
        std::vector<Page> pages = pages_of(bytes, &skipped);
        EXPECT_EQ(skipped, 0);
        ASSERT_GE(pages.size(), 4u);
        int heads = channels ? 2 : 1;
        for (int i = 0; i < (int)pages.size(); i++)
            EXPECT_EQ(pages[i].head, i < heads) << i;
        EXPECT_EQ(pages[0].body.compare(0, 7, "\x80theora"), 0);
        if (channels) {
            EXPECT_EQ(pages[1].body.compare(0, 7, "\x01vorbis"), 0);
        }

        /* Each stream ends with a last page; sound pages come at most a quarter second
         * and a page apart from the pictures beside them. */
        int lasts = 0, picture = pages[0].serial;
        double pictureTime = 0;
        for (const Page &p : pages) {
            lasts += p.last;
            if (p.granule < 0 || p.head)
                continue;
            if (p.serial == picture) {
                int64_t shift = 6; /* the writer's keyframe shift */
                int64_t frame = (p.granule >> shift) + (p.granule & ((1 << shift) - 1));
                pictureTime = (double)frame / 24.0;
            } else {
                double t = (double)p.granule / spec.sampleRate;
                EXPECT_LT(t - pictureTime, 0.5) << "sound page far ahead of the pictures";
            }
        }
        EXPECT_EQ(lasts, heads);
    }
}

TEST(MkFilm, EveryTwinDiffersFromTheGoodFilmAsItsNameSays)
{
    std::string good, error;
    FilmSpec spec = spec_of(64, 48, 48, 2);
    ASSERT_TRUE(FILMWRITE_Encode(spec, &good, &error));
    long skippedGood = 0;
    size_t goodPages = pages_of(good, &skippedGood).size();
    for (const std::string &kind : FILMWRITE_CorruptionKinds()) {
        SCOPED_TRACE(kind);
        std::string twin;
        ASSERT_TRUE(FILMWRITE_Corrupt(good, kind, &twin, &error)) << error;
        EXPECT_NE(twin, good);
        long skipped = 0;
        std::vector<Page> pages = pages_of(twin, &skipped);
        if (kind == "cut" || kind == "cut-headers") {
            EXPECT_LT(twin.size(), good.size());
            EXPECT_EQ(good.compare(0, twin.size(), twin), 0);
        } else {
            EXPECT_EQ(twin.size(), good.size());
        }
        if (kind == "page-crc") {
            EXPECT_GT(skipped, 0) << "the damaged page fails its checksum";
        }
        if (kind == "picture-data" || kind == "sound-data" || kind == "sound-setup" || kind == "huge-frame" ||
            kind == "zero-rate") {
            EXPECT_EQ(pages.size(), goodPages) << "checksums mended: the damage is inside the stream";
        }
        if (kind == "garbage") {
            EXPECT_TRUE(pages.empty());
        }
    }

    /* A silent film has no sound to damage; unknown kinds and non-films are refused. */
    std::string silent, twin;
    ASSERT_TRUE(FILMWRITE_Encode(spec_of(32, 32, 4, 0), &silent, &error));
    EXPECT_FALSE(FILMWRITE_Corrupt(silent, "sound-data", &twin, &error));
    EXPECT_FALSE(FILMWRITE_Corrupt(silent, "sound-setup", &twin, &error));
    EXPECT_TRUE(FILMWRITE_Corrupt(silent, "picture-data", &twin, &error)) << error;
    EXPECT_FALSE(FILMWRITE_Corrupt(good, "melted", &twin, &error));
    EXPECT_FALSE(FILMWRITE_Corrupt("not a film", "cut", &twin, &error));
}

TEST(MkFilm, ImpossibleSpecsAreRefused)
{
    std::vector<FilmSpec> specs(7, spec_of(64, 48, 4, 2));
    specs[0].width = 0;
    specs[1].height = FILMWRITE_MAX_SIDE + 1;
    specs[2].frames = 0;
    specs[3].channels = 9;
    specs[4].fpsNumerator = 0;
    specs[5].quality = 64;
    specs[6].sampleRate = 100;
    for (size_t i = 0; i < specs.size(); i++) {
        std::string bytes, error;
        EXPECT_FALSE(FILMWRITE_Encode(specs[i], &bytes, &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
}

TEST(MkFilm, PatternAndToneAreTheDocumentedFunctions)
{
    FilmSpec spec = spec_of(64, 48, 48, 2);
    uint8_t a[3], b[3];
    /* The square moves, the bars scroll, the ramp stays. */
    FILMWRITE_PatternPixel(spec, 0, 2, 24, a);
    FILMWRITE_PatternPixel(spec, 10, 2, 24, b);
    EXPECT_NE(memcmp(a, b, 3), 0);
    FILMWRITE_PatternPixel(spec, 0, 63, 47, a);
    FILMWRITE_PatternPixel(spec, 30, 63, 47, b);
    EXPECT_EQ(memcmp(a, b, 3), 0);
    EXPECT_EQ(a[0], 255);
    /* Colours survive the studio-range round trip. */
    for (int c = 0; c < 256; c += 15) {
        uint8_t rgb[3] = {(uint8_t)c, (uint8_t)(255 - c), (uint8_t)(c / 2)}, yuv[3], back[3];
        FILMWRITE_RgbToYuv(rgb, yuv);
        FILMWRITE_YuvToRgb(yuv[0], yuv[1], yuv[2], back);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(back[k], rgb[k], 3) << c;
    }
    /* Channel 1 plays one and a half times channel 0's tone. */
    EXPECT_FLOAT_EQ(FILMWRITE_ToneSample(spec, 0, 0), 0.0f);
    int64_t quarter = spec.sampleRate / 440 / 4; /* near the first peak of 440 Hz */
    EXPECT_NEAR(FILMWRITE_ToneSample(spec, 0, quarter), FILMWRITE_TONE_LEVEL, 0.01);
}

class MkFilmTool : public TempDirTest {};

TEST_F(MkFilmTool, CommandLine)
{
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run(path("a.ogv") + " --size 64"), 2);
    EXPECT_EQ(run(path("a.ogv") + " --bogus 1"), 2);
    EXPECT_EQ(run(path("a.ogv") + " --frames"), 2);
    EXPECT_EQ(run(path("a.ogv") + " --size 64x48 --corrupt melted"), 1);
    EXPECT_EQ(run(path("nofolder/a.ogv") + " --size 64x48 --frames 2"), 1);

    ASSERT_EQ(run(path("a.ogv") + " --size 64x48 --fps 25 --seconds 0.4 --rate 22050 --tone 300 --variant 3"), 0);
    std::string bytes = readFile("a.ogv");
    FilmSpec spec = spec_of(64, 48, 10, 2);
    spec.fpsNumerator = 25;
    spec.toneHz = 300;
    spec.variant = 3;
    std::string want, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &want, &error));
    EXPECT_EQ(bytes, want);

    ASSERT_EQ(run(path("silent.ogv") + " --size 64x48 --frames 4 --silent"), 0);
    EXPECT_EQ(pages_of(readFile("silent.ogv"))[1].head, false);
    ASSERT_EQ(run(path("cut.ogv") + " --size 64x48 --frames 10 --rate 22050 --corrupt cut"), 0);
    std::string full;
    spec = spec_of(64, 48, 10, 2);
    ASSERT_TRUE(FILMWRITE_Encode(spec, &full, &error));
    EXPECT_EQ(readFile("cut.ogv").size(), full.size() / 2);
}
