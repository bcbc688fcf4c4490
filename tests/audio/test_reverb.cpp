/* The reverb node on its own: presets converted to the rate, the impulse response
 * against values worked out by hand, bypass, and its edge cases. */
#include <math.h>

#include <vector>

#include "audio/reverb.h"
#include "tests/support/test_support.h"

namespace {

class Reverb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ma_node_graph_config config = ma_node_graph_config_init(2);
        ASSERT_EQ(ma_node_graph_init(&config, NULL, &graph_), MA_SUCCESS);
    }
    void TearDown() override
    {
        REVERB_Uninit(&node_);
        ma_node_graph_uninit(&graph_, NULL);
    }
    void init(ma_uint32 rate, int preset, float wet = 0.0f, float dry = 0.0f, float out = 0.0f)
    {
        ReverbNodeConfig config;
        REVERB_ConfigInit(&config, rate, preset, wet, dry, out);
        ASSERT_EQ(REVERB_Init(&graph_, &config, &node_), 0);
    }
    /* The response of the node to an impulse of 1 on the left at frame 0. */
    std::vector<float> impulse(size_t frames)
    {
        std::vector<float> in(frames * 2, 0.0f), out(frames * 2, 0.0f);
        in[0] = 1.0f;
        for (size_t at = 0; at < frames; at += 1000) {
            ma_uint32 n = (ma_uint32)(frames - at < 1000 ? frames - at : 1000);
            REVERB_Process(&node_, &in[at * 2], &out[at * 2], n);
        }
        return out;
    }
    ma_node_graph graph_;
    ReverbNode node_ = {};
};

TEST_F(Reverb, HallAtTheNativeRateKeepsTheRegistersAndEchoesWhenWorkedOutByHand)
{
    init(22050, REVERB_PRESET_HALL);
    EXPECT_EQ(node_.bufferSize, 65536u);
    /* Hall's registers times 4 samples: dAPF1 0x01A5, mLSAME 0x15BA, mLCOMB1 0x14C2,
     * mLDIFF 0x0DC0, mLAPF1 0x05C0, mLAPF2 0x0274. */
    EXPECT_EQ(node_.dAPF1, 0x01A5u * 4);
    EXPECT_EQ(node_.mLSAME, 22248u);
    EXPECT_EQ(node_.mLCOMB1, 21256u);
    EXPECT_EQ(node_.mLDIFF, 14080u);
    EXPECT_EQ(node_.mLAPF1, 5888u);
    EXPECT_EQ(node_.mRAPF2, 1256u);
    /* Volumes: 0x5000 = 0.625, 0xC000 = -0.5, 0x8000 = -1. At 22,050 Hz the rebuilt
     * low-pass equals vIIR: 0x6000 = 0.75. */
    EXPECT_EQ(node_.vCOMB1, 0.625f);
    EXPECT_EQ(node_.vWALL, -0.5f);
    EXPECT_EQ(node_.vLIN, -1.0f);
    EXPECT_NEAR(node_.coefficient, 0.75f, 1e-6f);

    std::vector<float> out = impulse(22050);
    /* Frame 0: the dry path, after vLIN = -1. */
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.0f);
    /* The input reaches the buffer at mLSAME = 22248 (times the low-pass 0.75) and the
     * first comb reads it when position + mLCOMB1 = 22248, at frame 992. Nothing on the
     * left before that. */
    for (size_t i = 1; i < 992; i++)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    /* -0.75 x vCOMB1 0.625 = -0.46875, through both all-passes' direct paths (x vAPF1
     * 0.75, x vAPF2 0x5C00 = 0.71875): -0.252685546875, all exact in binary. */
    EXPECT_EQ(out[2 * 992], -0.252685546875f);
    /* The right side hears the left only through dLDIFF: not before frame 4088. */
    for (size_t i = 1; i < 4088; i++)
        ASSERT_EQ(out[2 * i + 1], 0.0f) << i;
}

TEST_F(Reverb, RoomAt48kScalesEveryDelayByTheRate)
{
    init(48000, 0);
    EXPECT_EQ(node_.bufferSize, 131072u);
    EXPECT_EQ(node_.mask, 131071u);
    /* s = 48000 / 22050 = 2.17687...: dAPF1 0x7D = 125 -> 500 x s = 1088.4 -> 1088;
     * mLSAME 0x04D6 = 1238 -> 4952 x s = 10779.9 -> 10779; mLAPF2 0x00B8 = 184 -> 736 x s
     * = 1602.2 -> 1602; dLSAME 0x0334 = 820 -> 3280 x s = 7140.1 -> 7140. */
    EXPECT_EQ(node_.dAPF1, 1088u);
    EXPECT_EQ(node_.mLSAME, 10779u);
    EXPECT_EQ(node_.mLAPF2, 1602u);
    EXPECT_EQ(node_.dLSAME, 7140u);
    /* vIIR 0x6D80 = 0.85546875: RC = (1/a - 1) / 22050 = 7.66212e-6 s; with dt = 1/48000
     * = 2.083333e-5 s, the coefficient is dt / (RC + dt) = 0.731111. */
    EXPECT_NEAR(node_.coefficient, 0.731111f, 2e-6f);
    EXPECT_EQ(node_.vAPF2, 0x5300 / 32768.0f);
    EXPECT_EQ(node_.vWALL, -0x4580 / 32768.0f);
}

TEST_F(Reverb, ImpulseResponsesAreFiniteAndDieAway)
{
    for (int preset = 0; preset < REVERB_PRESET_COUNT; preset++) {
        for (ma_uint32 rate : {22050u, 44100u, 48000u}) {
            REVERB_Uninit(&node_);
            init(rate, preset, -8.53f, 0.0f, 0.0f);
            std::vector<float> out = impulse(rate * 6);
            double early = 0.0, late = 0.0;
            for (size_t i = 0; i < out.size(); i++) {
                ASSERT_TRUE(isfinite(out[i])) << "preset " << preset << " at " << rate << ", sample " << i;
                ASSERT_LT(fabsf(out[i]), 2.0f) << "preset " << preset << " at " << rate;
                if (i >= 2 && i < 2 * rate)
                    early += (double)out[i] * out[i];
                if (i >= out.size() - 2 * rate / 10)
                    late += (double)out[i] * out[i];
            }
            if (preset == REVERB_PRESET_OFF) {
                EXPECT_EQ(early, 0.0) << "Off silences the wet path";
            } else if (preset < 7) {
                EXPECT_GT(early, 1e-4) << "preset " << preset;
                EXPECT_LT(late, early * 1e-3) << "preset " << preset << " at " << rate;
            }
        }
    }
}

TEST_F(Reverb, BypassCopiesTheInputBitForBitAndKeepsTheBuffer)
{
    init(48000, REVERB_PRESET_HALL, -8.53f);
    std::vector<float> in(2 * 4096), out(2 * 4096);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = (float)sin((double)i * 0.37) * 0.9f + (i % 7 == 0 ? 1e-30f : 0.0f);
    REVERB_Process(&node_, in.data(), out.data(), 4096);
    std::vector<float> held(node_.buffer, node_.buffer + node_.bufferSize);
    ma_int32 position = node_.position;
    node_.bypass = 1;
    REVERB_Process(&node_, in.data(), out.data(), 4096);
    EXPECT_EQ(out, in);
    EXPECT_EQ(std::vector<float>(node_.buffer, node_.buffer + node_.bufferSize), held);
    EXPECT_EQ(node_.position, position);
}

TEST_F(Reverb, PresetsClampGainsCutOffAndBadArgumentsAreRefused)
{
    init(22050, REVERB_PRESET_HALL);
    REVERB_SelectPreset(&node_, 12);
    EXPECT_EQ(node_.preset, 9);
    REVERB_SelectPreset(&node_, -3);
    EXPECT_EQ(node_.preset, 0);
    EXPECT_EQ(node_.mLSAME, 0x04D6u * 4);
    EXPECT_EQ(node_.position, 0);

    EXPECT_EQ(REVERB_DbToFactor(-90.0f), 0.0f);
    EXPECT_EQ(REVERB_DbToFactor(-200.0f), 0.0f);
    EXPECT_EQ(REVERB_DbToFactor(0.0f), 1.0f);
    EXPECT_NEAR(REVERB_DbToFactor(-8.53f), 0.374542f, 1e-6f); /* 10^(-0.4265) */
    EXPECT_GT(REVERB_DbToFactor(-89.9f), 0.0f);

    ReverbNodeConfig config;
    REVERB_ConfigInit(&config, 48000, 4, 0, 0, 0);
    ReverbNode other;
    EXPECT_EQ(REVERB_Init(&graph_, nullptr, &other), REVERB_ERR_ARGS);
    EXPECT_EQ(REVERB_Init(&graph_, &config, nullptr), REVERB_ERR_ARGS);
}

TEST_F(Reverb, RunsAsANodeOfTheGraph)
{
    init(48000, REVERB_PRESET_HALL, 0.0f, -100.0f, 0.0f); /* wet only */
    ASSERT_EQ(ma_node_attach_output_bus(&node_, 0, ma_node_graph_get_endpoint(&graph_), 0), MA_SUCCESS);
    /* A sine source feeding the node through the graph. */
    ma_waveform_config wc = ma_waveform_config_init(ma_format_f32, 2, 48000, ma_waveform_type_sine, 0.5, 440);
    ma_waveform wave;
    ASSERT_EQ(ma_waveform_init(&wc, &wave), MA_SUCCESS);
    ma_data_source_node_config dc = ma_data_source_node_config_init(&wave);
    ma_data_source_node source;
    ASSERT_EQ(ma_data_source_node_init(&graph_, &dc, NULL, &source), MA_SUCCESS);
    ASSERT_EQ(ma_node_attach_output_bus(&source, 0, &node_, 0), MA_SUCCESS);
    std::vector<float> out(2 * 48000);
    ma_uint64 read = 0;
    ASSERT_EQ(ma_node_graph_read_pcm_frames(&graph_, out.data(), 48000, &read), MA_SUCCESS);
    EXPECT_EQ(read, 48000u);
    float early = 0, later = 0;
    for (size_t i = 0; i < 2 * 900; i++)
        early = fmaxf(early, fabsf(out[i]));
    for (size_t i = 2 * 24000; i < out.size(); i++)
        later = fmaxf(later, fabsf(out[i]));
    EXPECT_EQ(early, 0.0f) << "wet only: nothing before the first echo";
    EXPECT_GT(later, 0.05f);
    ma_data_source_node_uninit(&source, NULL);
    ma_waveform_uninit(&wave);
}

} // namespace
