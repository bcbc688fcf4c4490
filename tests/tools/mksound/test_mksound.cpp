/* mksound and its writer: the WAV layout the game's reader relies on, the Ogg stream,
 * and the command line's errors. */
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/test_support.h"
#include "tools/mksound/soundwrite.h"

namespace {

uint32_t le32(const std::string &b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t le16(const std::string &b, size_t at)
{
    uint16_t v;
    memcpy(&v, b.data() + at, 2);
    return v;
}

TEST(SoundWrite, WavHeaderSamplerChunkAndLies)
{
    std::vector<float> samples = {0.5f, -0.5f, 1.5f, -1.0f, 0.0f, 0.25f}; /* three stereo frames */
    soundwrite::WavFormat format;
    format.bits = 24;
    format.loops = {{1, 3}, {0, 2}};
    std::string wav = soundwrite::WriteWav(samples, 2, 22050, format);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(wav, 20), 1);     /* PCM */
    EXPECT_EQ(le16(wav, 22), 2);     /* channels */
    EXPECT_EQ(le32(wav, 24), 22050u);
    EXPECT_EQ(le16(wav, 32), 6);     /* block */
    EXPECT_EQ(le16(wav, 34), 24);
    ASSERT_EQ(wav.substr(36, 4), "smpl");
    EXPECT_EQ(le32(wav, 40), 36u + 2 * 24);
    EXPECT_EQ(le32(wav, 44 + 28), 2u);          /* loops */
    EXPECT_EQ(le32(wav, 44 + 36 + 8), 1u);      /* first loop's start and end */
    EXPECT_EQ(le32(wav, 44 + 36 + 12), 3u);
    size_t data = 44 + 36 + 48;
    ASSERT_EQ(wav.substr(data, 4), "data");
    EXPECT_EQ(le32(wav, data + 4), 18u);
    /* 24-bit little-endian, full scale clamped: 0.5 -> 0x3FFFFF, 1.5 -> 0x7FFFFF. */
    EXPECT_EQ(le32(wav, data + 8) & 0xFFFFFF, 0x400000u);
    EXPECT_EQ((uint8_t)wav[data + 8 + 6 + 2], 0x7F);

    format.dataSizeDelta = 1000;
    format.riffSizeDelta = -4;
    std::string liar = soundwrite::WriteWav(samples, 2, 22050, format);
    EXPECT_EQ(le32(liar, data + 4), 1018u);
    EXPECT_EQ(le32(liar, 4), liar.size() - 12);

    EXPECT_THROW(soundwrite::WriteWav(samples, 0, 22050, {}), std::runtime_error);
    soundwrite::WavFormat twelve;
    twelve.bits = 12;
    EXPECT_THROW(soundwrite::WriteWav(samples, 1, 22050, twelve), std::runtime_error);
}

TEST(SoundWrite, OggStreamsAreFixedBySerialAndRefuseImpossibleSettings)
{
    soundwrite::Sound sound;
    sound.rate = 22050;
    sound.parts.push_back({});
    std::vector<float> samples = soundwrite::Synthesise(sound);
    EXPECT_EQ(samples.size(), 2205u);
    std::string a = soundwrite::EncodeOgg(samples, 1, 22050, 0.0f, 7);
    EXPECT_EQ(a.substr(0, 4), "OggS");
    EXPECT_EQ(le32(a, 14), 7u) << "the serial number";
    EXPECT_EQ(soundwrite::EncodeOgg(samples, 1, 22050, 0.0f, 7), a) << "the same bytes every time";
    EXPECT_THROW(soundwrite::EncodeOgg(std::vector<float>(300, 0.0f), 300, 22050, 0.0f, 1), std::runtime_error);
    EXPECT_THROW(soundwrite::EncodeOgg(samples, 0, 22050, 0.0f, 1), std::runtime_error);
}

class MksoundProgram : public TempDirTest {
protected:
    int run(const std::string &args)
    {
        std::string command = std::string(MKSOUND_EXE) + " " + args + " >out.txt 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MksoundProgram, WritesTheNamedSoundAndExplainsItsErrors)
{
    writeFile("s.json", "// sounds\n{\"BEEP\": {\"format\": \"wav\", \"channels\": 2, \"loops\": [[0, 10]],\n"
                        "  \"parts\": [{\"wave\": \"square\", \"freqs\": [440], \"seconds\": 0.01, \"pan\": 1}]},\n"
                        " \"tune\": {\"format\": \"ogg\", \"parts\": [{\"seconds\": 0.2}]},\n"
                        " \"odd\": {\"format\": \"wav\", \"parts\": [{\"wave\": \"chirp\"}]},\n"
                        " \"flac\": {\"format\": \"flac\", \"parts\": []},}\n");
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(readFile("out.txt").find("usage: mksound"), std::string::npos);
    EXPECT_EQ(run(""), 2);

    ASSERT_EQ(run("s.json BEEP BEEP.WAV"), 0) << readFile("out.txt");
    std::string wav = readFile("BEEP.WAV");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(wav.substr(36, 4), "smpl");
    ASSERT_EQ(run("s.json tune tune.ogg"), 0) << readFile("out.txt");
    EXPECT_EQ(readFile("tune.ogg").substr(0, 4), "OggS");

    struct Case {
        const char *args, *message;
    } cases[] = {
        {"s.json NONE x.WAV", "no sound named \"NONE\""},
        {"s.json odd x.WAV", "unknown wave \"chirp\""},
        {"s.json flac x.WAV", "unknown format \"flac\""},
        {"missing.json BEEP x.WAV", "cannot read it"},
        {"s.json BEEP nofolder/x.WAV", "cannot write nofolder/x.WAV"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.args), 1) << c.args;
        EXPECT_NE(readFile("out.txt").find(c.message), std::string::npos) << c.args << ": " << readFile("out.txt");
    }
    writeFile("bad.json", "{\"BEEP\": [}");
    EXPECT_EQ(run("bad.json BEEP x.WAV"), 1);
    EXPECT_NE(readFile("out.txt").find("JSON error at byte"), std::string::npos);
}

} // namespace
