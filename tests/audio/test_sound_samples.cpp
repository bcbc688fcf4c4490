/* Effects from WAV files (every sample format converted, loops, odd and broken files),
 * the ambience table and the cut-scene streams. */
#include <ogg/ogg.h>

#include "tests/audio/sound_test_support.h"
#include "tests/support/corrupt_cases.h"

using namespace soundtest;

namespace {

class SoundSamples : public SoundTest {
protected:
    SoundSlot &uiSlot(int slot) { return ctx_->uiSounds.slots[slot]; }
    const ma_int16 *frames(int slot) { return (const ma_int16 *)uiSlot(slot).decoded->ref.pData; }
    bool looping(int slot) { return ma_sound_is_looping(uiSlot(slot).live); }
};

TEST_F(SoundSamples, EverySampleFormatIsConvertedToSixteenBits)
{
    ASSERT_NE(make(), nullptr);
    /* Samples that every format holds exactly enough to compare after conversion. */
    std::vector<float> samples = {0.5f, -0.5f, 0.25f, -1.0f, 1.0f, 0.0f, 0.125f, -0.25f};
    struct Case {
        const char *what;
        int bits;
        bool isFloat;
        int channels;
        int tolerance; /* in 16-bit steps: one 8-bit step is 256 of them */
    } cases[] = {
        {"8-bit", 8, false, 1, 400},   {"16-bit", 16, false, 1, 1}, {"24-bit", 24, false, 1, 1},
        {"32-bit", 32, false, 1, 1},   {"float", 32, true, 1, 2},   {"16-bit stereo", 16, false, 2, 1},
        {"24-bit stereo", 24, false, 2, 1}, {"float stereo", 32, true, 2, 2},
    };
    int slot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        soundwrite::WavFormat format;
        format.bits = c.bits;
        format.isFloat = c.isFloat;
        std::string name = "FMT" + std::to_string(slot);
        wav(name, samples, c.channels, 22050, format);
        ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, name.c_str()), slot);
        ma_audio_buffer *buffer = uiSlot(slot).decoded;
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->ref.format, ma_format_s16);
        EXPECT_EQ(buffer->ref.channels, (ma_uint32)c.channels);
        EXPECT_EQ(buffer->ref.sizeInFrames, samples.size() / c.channels);
        for (size_t i = 0; i < samples.size(); i++)
            EXPECT_NEAR(frames(slot)[i], samples[i] * 32767.0f, c.tolerance) << i;
        EXPECT_FALSE(looping(slot));
        slot++;
    }
    /* Float samples that are not numbers or beyond 1 become silence and full scale. */
    soundwrite::WavFormat floats;
    floats.isFloat = true;
    std::string image = soundwrite::WriteWav({0.0f, 0.0f, 0.0f, 0.5f}, 1, 22050, floats);
    const float odd[3] = {NAN, INFINITY, -INFINITY};
    memcpy(&image[image.size() - 16], odd, sizeof odd);
    writeFile("ODDFLOAT.WAV", image);
    ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "ODDFLOAT"), slot);
    EXPECT_EQ(frames(slot)[0], 0);
    EXPECT_EQ(frames(slot)[1], 32767);
    EXPECT_EQ(frames(slot)[2], -32767);
    EXPECT_NEAR(frames(slot)[3], 16384, 1);
    slot++;

    /* Each plays through the mixer. */
    for (int s = 0; s < slot; s++)
        EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, s, 1.0f), s);
    EXPECT_GT(Peak(mix(1024)), 0.0f);
}

TEST_F(SoundSamples, OneSamplerLoopIsHonouredAndOthersPlayOnce)
{
    ASSERT_NE(make(22050, 512), nullptr);
    std::vector<float> tone = Tone(22050, 1, 0.2, 300.0, 0.5); /* 4410 frames */
    struct Case {
        const char *name;
        std::vector<soundwrite::WavLoop> loops;
        bool loops_;
        const char *warning;
    } cases[] = {
        {"NOLOOP", {}, false, nullptr},
        {"ONELOOP", {{1000, 3000}}, true, nullptr},
        {"TWOLOOPS", {{1000, 3000}, {100, 200}}, false, nullptr},
        {"PASTEND", {{1000, 5000}}, false, "Loop of PASTEND.WAV (1000 to 5000) lies outside its 4410 frames"},
        {"BACKWARDS", {{3000, 1000}}, false, "Loop of BACKWARDS.WAV (3000 to 1000)"},
        {"EMPTY", {{2000, 2000}}, false, "Loop of EMPTY.WAV (2000 to 2000)"},
        {"WHOLE", {{0, 4410}}, true, nullptr},
    };
    int slot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        soundwrite::WavFormat format;
        format.loops = c.loops;
        wav(c.name, tone, 1, 22050, format);
        CapturedLog().clear();
        ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, c.name), slot);
        EXPECT_EQ(looping(slot), c.loops_);
        if (c.warning)
            EXPECT_EQ(SoundLog(c.warning, VX_LOG_WARNING), 1);
        else
            EXPECT_EQ(SoundLines(), 0u);
        if (c.loops_) {
            ma_uint64 begin, end;
            ma_data_source_get_loop_point_in_pcm_frames(uiSlot(slot).decoded, &begin, &end);
            EXPECT_EQ(begin, c.loops[0].start);
            EXPECT_EQ(end, c.loops[0].end);
        }
        slot++;
    }
    /* The looped one keeps sounding long after its 4410 frames; the others stop. */
    SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, 1, 1.0f);
    mix(22050);
    EXPECT_GT(Peak(mix(2048)), 0.4f);
    ma_uint64 cursor = 0;
    ma_sound_get_cursor_in_pcm_frames(uiSlot(1).live, &cursor);
    EXPECT_GE(cursor, 1000u);
    EXPECT_LT(cursor, 3000u);
    SOUND_StopSlot(ctx_, SOUND_GROUP_UI, 1);
    SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, 2, 1.0f);
    settle();
    mix(22050);
    EXPECT_EQ(Peak(mix(2048)), 0.0f);
}

TEST_F(SoundSamples, SlotsNamesAndMissingFiles)
{
    ASSERT_NE(make(), nullptr);
    wav("SELECT", Tone(22050, 1, 0.01), 1, 22050);
    /* The same name twice takes two slots. */
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "SELECT"), 0);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "SELECT"), 1);
    /* A missing file: -1 without a message; the slot stays free. */
    CapturedLog().clear();
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "NOSUCH"), -1);
    EXPECT_EQ(SoundLines(), 0u);
    EXPECT_EQ(ctx_->effects.slots[2].live, nullptr);
    /* 59 characters and ".WAV" fill the 64-byte name; one more does not fit. */
    std::string longest(59, 'A'), tooLong(60, 'A');
    wav(longest, Tone(22050, 1, 0.01), 1, 22050);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, longest.c_str()), 2);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, tooLong.c_str()), -1);
    EXPECT_EQ(SoundLog("Error loading " + tooLong + ", name too long.", VX_LOG_ERROR), 1);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, nullptr), -1);
    /* Up to 64; the 65th is refused. */
    for (int i = 3; i < SOUND_SLOT_COUNT; i++)
        ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "SELECT"), i);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "SELECT"), -1);
    EXPECT_EQ(SoundLog("Can't load SELECT.WAV, out of slots.", VX_LOG_WARNING), 1);
    /* Unloading frees the lowest slot for the next load. */
    SOUND_UnloadSample(ctx_, SOUND_GROUP_EFFECTS, 5);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "SELECT"), 5);
}

TEST_F(SoundSamples, OddAndBrokenWavsAreRefusedOrConvertedWithoutHarm)
{
    ASSERT_NE(make(22050, 512), nullptr);
    std::vector<float> tone = Tone(22050, 1, 0.05, 440.0);
    std::vector<float> three = Tone(22050, 3, 0.05, 440.0);

    /* Three channels, and the counts the decoder opens but its converter refuses:
     * refused with the reason. */
    for (int channels : {3, 255, 256}) {
        std::vector<float> many(channels * 64, 0.25f);
        std::string name = "MANY" + std::to_string(channels);
        wav(name, many, channels, 22050);
        EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, name.c_str()), -1) << channels;
        EXPECT_EQ(SoundLog("Error loading " + name + ".WAV: Only mono or stereo is supported.", VX_LOG_ERROR), 1);
    }
    (void)three;

    /* A Wave64 container (inline: the writer makes RIFF only) opens like RIFF; the
     * same bytes under a big-endian or unknown container do not. */
    auto guid = [](const char *four, bool riff) {
        static const unsigned char tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
        static const unsigned char riffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
        return std::string(four, 4) + std::string((const char *)(riff ? riffTail : tail), 12);
    };
    auto u64 = [](uint64_t v) { return std::string((const char *)&v, 8); };
    std::string fmt = std::string("\x01\x00\x01\x00", 4) + std::string("\x22\x56\x00\x00\x44\xAC\x00\x00", 8) +
                      std::string("\x02\x00\x10\x00", 4);
    std::string pcm;
    for (int i = 0; i < 100; i++)
        pcm += std::string("\x00\x40", 2); /* 0.5 */
    std::string body = guid("wave", false) + guid("fmt ", false) + u64(24 + fmt.size()) + fmt + guid("data", false) +
                       u64(24 + pcm.size()) + pcm;
    std::string w64 = guid("riff", true) + u64(24 + body.size()) + body;
    writeFile("WAVE64.WAV", w64);
    int w64slot = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "WAVE64");
    ASSERT_GE(w64slot, 0);
    EXPECT_EQ(ctx_->uiSounds.slots[w64slot].decoded->ref.sizeInFrames, 100u);
    EXPECT_EQ(((const ma_int16 *)ctx_->uiSounds.slots[w64slot].decoded->ref.pData)[7], 0x4000);
    SOUND_UnloadSample(ctx_, SOUND_GROUP_UI, w64slot);
    std::string rifx = soundwrite::WriteWav(tone, 1, 22050, {});
    rifx.replace(0, 4, "RIFX");
    writeFile("RIFX.WAV", rifx);
    EXPECT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "RIFX"), -1);
    EXPECT_EQ(SoundLog("Error opening RIFX.WAV.", VX_LOG_ERROR), 1);

    /* A data chunk claiming more than the file holds: refused, nothing allocated for
     * the claim. */
    for (int64_t lie : {int64_t(2), int64_t(1000), int64_t(0x7FFFFFFF), int64_t(0xFFFFFFF0)}) {
        SCOPED_TRACE(lie);
        soundwrite::WavFormat format;
        format.dataSizeDelta = lie;
        format.riffSizeDelta = lie;
        wav("LIAR", tone, 1, 22050, format);
        CapturedLog().clear();
        int slot = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "LIAR");
        if (slot >= 0) {
            /* What the decoder could make of it plays like any sound. */
            SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f);
            mix(2048);
            SOUND_UnloadSample(ctx_, SOUND_GROUP_UI, slot);
        } else {
            EXPECT_GE(SoundLog("LIAR.WAV", VX_LOG_ERROR), 1);
        }
    }
    /* A RIFF size smaller than the file changes nothing. */
    soundwrite::WavFormat shorter;
    shorter.riffSizeDelta = -100;
    wav("SHORTRIFF", tone, 1, 22050, shorter);
    int slot = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "SHORTRIFF");
    if (slot >= 0)
        SOUND_UnloadSample(ctx_, SOUND_GROUP_UI, slot);

    /* Every truncation, and seeded flips over every format and loop layout: each load
     * is refused or gives a playable sound. */
    std::vector<std::string> goods;
    for (int bits : {8, 16, 24, 32}) {
        soundwrite::WavFormat f;
        f.bits = bits;
        f.loops = {{10, 500}};
        goods.push_back(soundwrite::WriteWav(tone, 1, 22050, f));
    }
    soundwrite::WavFormat f;
    f.isFloat = true;
    f.loops = {{10, 500}, {20, 30}};
    goods.push_back(soundwrite::WriteWav(Tone(22050, 2, 0.02), 2, 22050, f));
    CorruptPlan plan;
    plan.truncate_up_to = 200;
    plan.truncate_stride = 37;
    plan.flips = 150;
    plan.flip_bytes = 4;
    plan.fields = 40;
    plan.slices = 20;
    plan.le_fields_from = 0;
    plan.le_fields_to = 120; /* the RIFF, format and sampler headers */
    int loaded = 0, refused = 0;
    for (size_t g = 0; g < goods.size(); g++) {
        std::vector<CorruptCase> cases = CorruptCasesOf(goods[g], 20 + (uint32_t)g, plan);
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE("file " + std::to_string(g) + " case " + std::to_string(i) + ": " + cases[i].what);
            writeFile("BROKEN.WAV", cases[i].bytes);
            int s = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "BROKEN");
            if (s < 0) {
                refused++;
                continue;
            }
            loaded++;
            SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, s, 1.0f);
            std::vector<float> out = mix(1024);
            for (float v : out)
                ASSERT_TRUE(isfinite(v));
            SOUND_UnloadSample(ctx_, SOUND_GROUP_UI, s);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
    /* Nothing was left behind in the group. */
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        EXPECT_EQ(ctx_->uiSounds.slots[i].live, nullptr) << i;
}

TEST_F(SoundSamples, AmbienceTableRowsAndTheReverb)
{
    /* The table as the levels number it. */
    const char *names[SOUND_AMBIENT_COUNT] = {nullptr, "bird", "drip", "nght", "watr", "crwd", "lava", "tunl",
                                              "ice1",  "tomb", "des1", "dcav", "slde", "cast", "dngn", "ice2",
                                              "clwd",  "whal", "moat", "dusk", "wind", "cica", "dant"};
    const int reverbs[SOUND_AMBIENT_COUNT] = {0, 0, 12, 0, 8, 0, 12, 12, 0, 12, 0, 12, 0, 8, 8, 0, 0, 12, 0, 0, 12, 0, 0};
    for (vx_uint32 r = 0; r < SOUND_AMBIENT_COUNT; r++) {
        if (names[r])
            EXPECT_STREQ(SOUND_GetAmbientName(r), names[r]) << r;
        else
            EXPECT_EQ(SOUND_GetAmbientName(r), nullptr);
        EXPECT_EQ(SOUND_GetAmbientReverb(r), reverbs[r]) << r;
    }
    EXPECT_EQ(SOUND_GetAmbientName(23), nullptr);

    ASSERT_NE(make(48000, 1024), nullptr);
    ogg("ambient", "ambidrip.ogg", Tone(22050, 1, 1.0, 300.0), 1, 22050);
    ogg("ambient", "ambibird.ogg", Tone(22050, 1, 1.0, 600.0), 1, 22050);
    SOUND_SetGroupVolume(ctx_, SOUND_GROUP_AMBIENT, 0.75f);

    SOUND_PlayAmbient(ctx_, 2); /* "drip", reverb 12 */
    EXPECT_EQ(ctx_->reverbOff, 0);
    EXPECT_EQ(SoundLog("Ambient track 2 => " + dir_ + "/gdata/ambient/ambidrip.ogg", VX_LOG_DEBUG), 1);
    ASSERT_NE(ctx_->ambience.slots[0].live, nullptr);
    EXPECT_TRUE(ma_sound_is_playing(ctx_->ambience.slots[0].live));
    EXPECT_EQ(SOUND_GetGroupVolume(ctx_, SOUND_GROUP_AMBIENT), 0.75f) << "the volume survives the change";
    EXPECT_GT(Peak(mix(4096)), 0.1f);

    SOUND_PlayAmbient(ctx_, 1); /* "bird", reverb 0: replaces drip, dry */
    EXPECT_EQ(ctx_->reverbOff, 1);
    EXPECT_NE(ctx_->ambience.slots[0].live, nullptr);
    EXPECT_EQ(ctx_->ambience.slots[1].live, nullptr) << "one stream at a time";

    SOUND_PlayAmbient(ctx_, 2);
    SOUND_PlayAmbient(ctx_, 0); /* silence, reverb off */
    EXPECT_EQ(ctx_->reverbOff, 1);
    EXPECT_EQ(ctx_->ambience.slots[0].live, nullptr);

    SOUND_PlayAmbient(ctx_, 2);
    SOUND_PlayAmbient(ctx_, 23);
    EXPECT_EQ(SoundLog("Ambient index out of range (23)", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->ambience.slots[0].live, nullptr);
    EXPECT_EQ(ctx_->reverbOff, 0) << "the reverb flag is left as it was";
    EXPECT_EQ(SOUND_GetGroupVolume(ctx_, SOUND_GROUP_AMBIENT), 0.75f);

    /* A row whose file is missing leaves the group silent. */
    SOUND_PlayAmbient(ctx_, 3);
    EXPECT_EQ(SoundLog(dir_ + "/gdata/ambient/ambinght.ogg is missing; that sound stays silent.", VX_LOG_WARNING), 1);
    EXPECT_EQ(SoundLog("ambinght.ogg: Invalid file"), 0) << "a missing file is not called invalid";
    EXPECT_EQ(ctx_->ambience.slots[0].live, nullptr);

    /* An ambience plays once to its end, and stopping it stops it. */
    SOUND_PlayAmbient(ctx_, 2);
    mix(48000 * 2);
    EXPECT_FALSE(ma_sound_is_playing(ctx_->ambience.slots[0].live));
    SOUND_PlayAmbient(ctx_, 2);
    SOUND_StopAmbient(ctx_);
    EXPECT_FALSE(ma_sound_is_playing(ctx_->ambience.slots[0].live));
}

TEST_F(SoundSamples, CutSceneStreamsByIndex)
{
    const char *names[SOUND_STREAM_COUNT] = {"intro",   "vededoa", "icea",    "cactusa",  "balloona", "raruzeva",
                                             "drevoa",  "jigsaw",  "wobbula", "ridozova", "vededob",  "iceb",
                                             "cactusb", "balloonb", "raruzevb", "drevob", "crystal",  "wobbulb",
                                             "ridozovb", "gameover", "outro", "jcomp2"};
    for (vx_uint32 i = 0; i < SOUND_STREAM_COUNT; i++)
        EXPECT_STREQ(SOUND_GetStreamName(i), names[i]) << i;
    EXPECT_EQ(SOUND_GetStreamName(22), nullptr);

    ASSERT_NE(make(48000, 1024), nullptr);
    ogg("anisound", "intro.ogg", Tone(44100, 2, 0.5, 500.0), 2, 44100);
    ogg("anisound", "jcomp2.ogg", Tone(22050, 1, 0.5, 700.0), 1, 22050);
    SOUND_PlayStream(ctx_, 0);
    EXPECT_EQ(SoundLog("Stream 0 => " + dir_ + "/gdata/anisound/intro.ogg", VX_LOG_DEBUG), 1);
    ASSERT_NE(ctx_->cutscenes.slots[0].live, nullptr);
    EXPECT_GT(Peak(mix(4096)), 0.1f);
    SOUND_PlayStream(ctx_, 21);
    EXPECT_NE(ctx_->cutscenes.slots[0].live, nullptr);
    EXPECT_EQ(ctx_->cutscenes.slots[1].live, nullptr);

    SOUND_PlayStream(ctx_, 22);
    EXPECT_EQ(SoundLog("Stream index out of range (22)", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->cutscenes.slots[0].live, nullptr);

    /* Streams pause and resume with the other streamed groups, keeping their place. */
    SOUND_PlayStream(ctx_, 0);
    mix(4096);
    SOUND_PauseStreams(ctx_);
    settle();
    EXPECT_EQ(Peak(mix(2048)), 0.0f);
    SOUND_ResumeStreams(ctx_);
    settle();
    EXPECT_GT(Peak(mix(2048)), 0.1f);
    SOUND_StopStream(ctx_);
    settle();
    EXPECT_EQ(Peak(mix(2048)), 0.0f);

    /* A sound of the film player's own in the group is left alone by the stream calls. */
    ma_waveform_config wc = ma_waveform_config_init(ma_format_f32, 2, 48000, ma_waveform_type_square, 0.25, 300);
    ma_waveform wave;
    ASSERT_EQ(ma_waveform_init(&wc, &wave), MA_SUCCESS);
    ma_sound film;
    ASSERT_EQ(ma_sound_init_from_data_source(SOUND_GetEngine(ctx_), &wave, 0,
                                             SOUND_GetGroupNode(ctx_, SOUND_GROUP_CUTSCENE), &film),
              MA_SUCCESS);
    ma_sound_start(&film);
    SOUND_PlayStream(ctx_, 22);
    SOUND_StopStream(ctx_);
    settle();
    EXPECT_NEAR(Peak(mix(2048)), 0.25f, 0.01f);
    ma_sound_uninit(&film);
    ma_waveform_uninit(&wave);
}

TEST_F(SoundSamples, TruncatedAndDamagedOggFilesAreRefusedOrPlayWithoutHarm)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    std::string good = soundwrite::EncodeOgg(Tone(22050, 2, 0.5, 500.0), 2, 22050, 0.0f, 5);
    CorruptPlan plan;
    plan.truncate_up_to = 64;
    plan.truncate_stride = 97;
    plan.flips = 60;
    plan.flip_bytes = 4;
    plan.fields = 20;
    plan.slices = 10;
    std::vector<CorruptCase> cases = CorruptCasesOf(good, 77, plan);
    cases.push_back({"zeros", std::string(good.size(), '\0')});
    int refused = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        writeFile("gdata/anisound/intro.ogg", cases[i].bytes);
        CapturedLog().clear();
        SOUND_PlayStream(ctx_, 0);
        if (!ctx_->cutscenes.slots[0].live) {
            refused++;
            EXPECT_EQ(SoundLog("intro.ogg: Invalid file", VX_LOG_ERROR), 1);
            continue;
        }
        std::vector<float> out = mix(4096 * 4);
        for (float v : out)
            ASSERT_TRUE(isfinite(v));
    }
    EXPECT_GT(refused, 0);
}

/* Makes the checksum of every page of bytes right again, as a tool that rewrites a
 * damaged file would. */
void RecomputeChecksums(std::string &bytes)
{
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        uint8_t *head = reinterpret_cast<uint8_t *>(&bytes[at]);
        size_t body = 0;
        for (int i = 0; i < head[26]; i++)
            body += head[27 + i];
        ogg_page og;
        og.header = head;
        og.header_len = 27 + head[26];
        og.body = head + og.header_len;
        og.body_len = (long)body;
        ASSERT_LE(at + (size_t)og.header_len + body, bytes.size());
        ogg_page_checksum_set(&og);
        at += (size_t)og.header_len + body;
    }
}

/* The good file with one length of its comment header (the second header packet,
 * alone at the start of the second page) replaced, the page's checksum made right
 * again, as a damaged but well-formed file would be. field: 0 the vendor length, 1 the
 * comment count, 2 the first comment's length. */
std::string WithCommentLength(const std::string &good, int field, uint32_t value)
{
    std::string bytes = good;
    size_t page = bytes.find("OggS", 4);
    EXPECT_NE(page, std::string::npos);
    uint8_t *head = reinterpret_cast<uint8_t *>(&bytes[page]);
    const size_t headerBytes = 27 + head[26];
    size_t bodyBytes = 0;
    for (int i = 0; i < head[26]; i++)
        bodyBytes += head[27 + i];
    uint8_t *body = head + headerBytes;
    EXPECT_EQ(body[0], 3);
    auto le = [](const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; };
    size_t at = 7;
    if (field >= 1)
        at += 4 + le(body + at);
    if (field >= 2) {
        EXPECT_GE(le(body + at), 1u) << "the writer's file has a comment";
        at += 4;
    }
    for (int i = 0; i < 4; i++)
        body[at + i] = (uint8_t)(value >> (8 * i));
    ogg_page og;
    og.header = head;
    og.header_len = (long)headerBytes;
    og.body = body;
    og.body_len = (long)bodyBytes;
    ogg_page_checksum_set(&og);
    return bytes;
}

/* A comment header that claims a vendor text, comment count or comment longer than its
 * packet is refused before the decoder sees it (the decoder would allocate each claimed
 * length first: gigabytes); the file is reported invalid and nothing plays. */
TEST_F(SoundSamples, CommentHeaderLengthsBeyondTheirPacketAreRefused)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    std::string good = soundwrite::EncodeOgg(Tone(22050, 2, 0.5, 500.0), 2, 22050, 0.0f, 5);
    struct Case {
        const char *what;
        int field;
        uint32_t value;
        bool plays;
    } cases[] = {
        {"the file as written", -1, 0, true},
        {"a vendor length of 4 GiB", 0, 0xFFFFFFF0u, false},
        {"a vendor length past the packet", 0, 4096, false},
        {"a billion comments", 1, 1000000000u, false},
        {"a comment of 2 GiB", 2, 0x80000000u, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("gdata/anisound/intro.ogg", c.field < 0 ? good : WithCommentLength(good, c.field, c.value));
        CapturedLog().clear();
        SOUND_PlayStream(ctx_, 0);
        EXPECT_EQ(ctx_->cutscenes.slots[0].live != 0, c.plays);
        EXPECT_EQ(SoundLog("intro.ogg: Invalid file", VX_LOG_ERROR), c.plays ? 0 : 1);
        SOUND_StopStream(ctx_);
        settle();
    }
}

/* The good file with a copy of its comment page put before the page itself, the copy's
 * vendor length made 4 GiB and its checksum left as it was: a reader that skips a page
 * whose checksum fails and one that reads every page see different headers. The damage
 * among the header pages refuses the file: nothing is allocated for the length, nothing
 * plays, and the refusal is logged. With every checksum made right, the same damaged
 * page is refused by the decoder itself. */
TEST_F(SoundSamples, ADamagedCommentPageBeforeTheIntactOneIsRefused)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    const std::string good = soundwrite::EncodeOgg(Tone(22050, 2, 0.5, 500.0), 2, 22050, 0.0f, 5);
    const size_t page = good.find("OggS", 4);
    const size_t next = good.find("OggS", page + 4);
    ASSERT_NE(next, std::string::npos);
    const std::string damaged = WithCommentLength(good, 0, 0xFFFFFFF0u);
    const std::string badPage = damaged.substr(page, next - page);
    std::string stale = good;
    stale.insert(page, badPage);
    stale.replace(page + 22, 4, good.substr(page + 22, 4)); /* the intact page's checksum */
    std::string recomputed = good;
    recomputed.insert(page, badPage);
    for (const auto &[what, bytes] : {std::pair<const char *, std::string>{"stale checksum", stale},
                                      {"checksum made right", recomputed}}) {
        SCOPED_TRACE(what);
        writeFile("gdata/anisound/intro.ogg", bytes);
        CapturedLog().clear();
        SOUND_PlayStream(ctx_, 0);
        EXPECT_EQ(ctx_->cutscenes.slots[0].live, nullptr);
        EXPECT_EQ(SoundLog("intro.ogg: Invalid file", VX_LOG_ERROR), 1);
        mix(4096);
    }
    /* The file itself still plays. */
    writeFile("gdata/anisound/intro.ogg", good);
    SOUND_PlayStream(ctx_, 0);
    EXPECT_NE(ctx_->cutscenes.slots[0].live, nullptr);
}

/* The good file with one byte of its setup header changed and every checksum made right:
 * the decoder cannot set its books up, and libvorbis, asked to decode again after that
 * failure (as the engine asks a stream on every period), divides by zero. Such a file is
 * refused at its opening, with its line. */
TEST_F(SoundSamples, ASetupHeaderThatDoesNotSetUpIsRefused)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    const std::string good = soundwrite::EncodeOgg(Tone(22050, 2, 0.5, 500.0), 2, 22050, 0.0f, 5);
    const struct {
        size_t at;
        char value;
    } changes[] = {{203, 0x00}, {204, 0x00}, {205, (char)0xff}, {206, 0x10}};
    for (const auto &c : changes) {
        SCOPED_TRACE("byte " + std::to_string(c.at));
        ASSERT_NE(good[c.at], c.value);
        std::string bytes = good;
        bytes[c.at] = c.value;
        RecomputeChecksums(bytes);
        writeFile("gdata/anisound/intro.ogg", bytes);
        CapturedLog().clear();
        SOUND_PlayStream(ctx_, 0);
        EXPECT_EQ(ctx_->cutscenes.slots[0].live, nullptr);
        EXPECT_EQ(SoundLog("intro.ogg: Invalid file", VX_LOG_ERROR), 1);
        mix(4096 * 4);
    }
}

} // namespace
