/*
 * reverb.cpp -- the reverb node: the processor's reverb network over a power-of-two
 * work buffer, every address wrapping with one AND.
 */
#include "audio/reverb.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* The published register sets, in the processor's register order: delays and
 * addresses in units of 8 bytes (4 samples) of the 22,050 Hz work area, volumes
 * signed 16-bit with 0x8000 = -1.0. */
const ReverbPreset ReverbPresets[REVERB_PRESET_COUNT] = {
    /* 0 Room */
    {0x007D, 0x005B, 0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80,
     0x5800, 0x5300, 0x04D6, 0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF,
     0x0334, 0x01B5, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000},
    /* 1 Studio small */
    {0x0033, 0x0025, 0x70F0, 0x4FA8, 0xBCE0, 0x4410, 0xC0F0, 0x9C00,
     0x5280, 0x4EC0, 0x03E4, 0x031B, 0x03A4, 0x02AF, 0x0372, 0x0266,
     0x031C, 0x025D, 0x025C, 0x018E, 0x022F, 0x0135, 0x01D2, 0x00B7,
     0x018F, 0x00B5, 0x00B4, 0x0080, 0x004C, 0x0026, 0x8000, 0x8000},
    /* 2 Studio medium */
    {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0,
     0x5280, 0x4EC0, 0x0904, 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616,
     0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305, 0x0462, 0x02B7,
     0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000},
    /* 3 Studio large */
    {0x00E3, 0x00A9, 0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xA680,
     0x5680, 0x52C0, 0x0DFB, 0x0B58, 0x0D09, 0x0A3C, 0x0BD9, 0x0973,
     0x0B59, 0x08DA, 0x08D9, 0x05E9, 0x07EC, 0x04B0, 0x06EF, 0x03D2,
     0x05EA, 0x031D, 0x031C, 0x0238, 0x0154, 0x00AA, 0x8000, 0x8000},
    /* 4 Hall */
    {0x01A5, 0x0139, 0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000,
     0x6000, 0x5C00, 0x15BA, 0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1,
     0x11C0, 0x0DC3, 0x0DC0, 0x09C1, 0x0BC4, 0x07C1, 0x0A00, 0x06CD,
     0x09C2, 0x05C1, 0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000},
    /* 5 Half echo */
    {0x0017, 0x0013, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0x8500,
     0x5F80, 0x54C0, 0x0371, 0x02AF, 0x02E5, 0x01DF, 0x02B0, 0x01D7,
     0x0358, 0x026A, 0x01D6, 0x011E, 0x012D, 0x00B1, 0x011F, 0x0059,
     0x01A0, 0x00E3, 0x0058, 0x0040, 0x0028, 0x0014, 0x8000, 0x8000},
    /* 6 Space echo */
    {0x033D, 0x0231, 0x7E00, 0x5000, 0xB400, 0xB000, 0x4C00, 0xB000,
     0x6000, 0x5400, 0x1ED6, 0x1A31, 0x1D14, 0x183B, 0x1BC2, 0x16B2,
     0x1A32, 0x15EF, 0x15EE, 0x1055, 0x1334, 0x0F2D, 0x11F6, 0x0C5D,
     0x1056, 0x0AE1, 0x0AE0, 0x07A2, 0x0464, 0x0232, 0x8000, 0x8000},
    /* 7 Chaos echo */
    {0x0001, 0x0001, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x8100,
     0x0000, 0x0000, 0x1FFF, 0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000,
     0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000},
    /* 8 Delay (one-shot echo) */
    {0x0001, 0x0001, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x1FFF, 0x0FFF, 0x1005, 0x0005, 0x0000, 0x0000,
     0x1005, 0x0005, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x1004, 0x1002, 0x0004, 0x0002, 0x8000, 0x8000},
    /* 9 Reverb off */
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001,
     0x0000, 0x0000, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001,
     0x0000, 0x0000, 0x0001, 0x0001, 0x0001, 0x0001, 0x0000, 0x0000},
};

#define REVERB_SAMPLES_PER_UNIT 4.0f /* an address unit is 8 bytes of 16-bit samples */
#define REVERB_VOLUME_ONE 32768.0f  /* signed 16-bit volume of 1.0 */
#define REVERB_SILENT_DB (-90.0f)   /* at or below: a gain of exactly 0 */

float REVERB_DbToFactor(float db)
{
    return db > REVERB_SILENT_DB ? powf(10.0f, db * 0.05f) : 0.0f;
}

void REVERB_ConfigInit(ReverbNodeConfig *config, ma_uint32 sampleRate, int preset, float wetDb, float dryDb,
                       float outputDb)
{
    if (!config)
        return;
    config->sampleRate = sampleRate;
    config->wetGainDb = wetDb;
    config->dryGainDb = dryDb;
    config->outputGainDb = outputDb;
    config->preset = preset;
}

static void reverb_process(ma_node *node, const float **framesIn, ma_uint32 *frameCountIn, float **framesOut,
                           ma_uint32 *frameCountOut)
{
    (void)frameCountIn;
    REVERB_Process((ReverbNode *)node, framesIn[0], framesOut[0], *frameCountOut);
}

static ma_node_vtable reverb_vtable = {
    reverb_process,
    NULL, /* no separate input-count callback: one input frame per output frame */
    1,    /* input buses */
    1,    /* output buses */
    0,    /* flags */
};

int REVERB_Init(ma_node_graph *graph, const ReverbNodeConfig *config, ReverbNode *node)
{
    if (!config || !node)
        return REVERB_ERR_ARGS;
    memset(node, 0, sizeof *node);

    ma_uint32 channels[1] = {2};
    ma_node_config base = ma_node_config_init();
    base.vtable = &reverb_vtable;
    base.pInputChannels = channels;
    base.pOutputChannels = channels;
    ma_result result = ma_node_init(graph, &base, NULL, &node->base);
    if (result != MA_SUCCESS)
        return result;

    node->bypass = 0;
    node->sampleRate = (float)config->sampleRate;
    node->outputGain = REVERB_DbToFactor(config->outputGainDb);
    node->wetGain = REVERB_DbToFactor(config->wetGainDb);
    node->dryGain = REVERB_DbToFactor(config->dryGainDb);

    double needed = ceil((double)config->sampleRate / REVERB_NATIVE_RATE * REVERB_WORK_AREA);
    ma_uint64 size = 1;
    while ((double)size < needed)
        size <<= 1;
    node->buffer = (float *)calloc((size_t)size, sizeof(float));
    if (!node->buffer) {
        ma_node_uninit(&node->base, NULL);
        return REVERB_ERR_MEMORY;
    }
    node->bufferSize = size;
    node->mask = (ma_uint32)(size - 1);
    REVERB_SelectPreset(node, config->preset);
    return 0;
}

void REVERB_SelectPreset(ReverbNode *node, int preset)
{
    if (!node)
        return;
    if (preset < 0)
        preset = 0;
    if (preset > REVERB_PRESET_COUNT - 1)
        preset = REVERB_PRESET_COUNT - 1;
    node->preset = preset;
    const ReverbPreset *p = &ReverbPresets[preset];
    float s = node->sampleRate / REVERB_NATIVE_RATE;

    auto address = [s](ma_uint16 reg) { return (ma_uint32)((float)reg * REVERB_SAMPLES_PER_UNIT * s); };
    auto volume = [](ma_uint16 reg) { return (float)(ma_int16)reg / REVERB_VOLUME_ONE; };

    node->dAPF1 = address(p->dAPF1);
    node->dAPF2 = address(p->dAPF2);
    node->mLSAME = address(p->mLSAME);
    node->mRSAME = address(p->mRSAME);
    node->mLCOMB1 = address(p->mLCOMB1);
    node->mRCOMB1 = address(p->mRCOMB1);
    node->mLCOMB2 = address(p->mLCOMB2);
    node->mRCOMB2 = address(p->mRCOMB2);
    node->dLSAME = address(p->dLSAME);
    node->dRSAME = address(p->dRSAME);
    node->mLDIFF = address(p->mLDIFF);
    node->mRDIFF = address(p->mRDIFF);
    node->mLCOMB3 = address(p->mLCOMB3);
    node->mRCOMB3 = address(p->mRCOMB3);
    node->mLCOMB4 = address(p->mLCOMB4);
    node->mRCOMB4 = address(p->mRCOMB4);
    node->dLDIFF = address(p->dLDIFF);
    node->dRDIFF = address(p->dRDIFF);
    node->mLAPF1 = address(p->mLAPF1);
    node->mRAPF1 = address(p->mRAPF1);
    node->mLAPF2 = address(p->mLAPF2);
    node->mRAPF2 = address(p->mRAPF2);

    node->vCOMB1 = volume(p->vCOMB1);
    node->vCOMB2 = volume(p->vCOMB2);
    node->vCOMB3 = volume(p->vCOMB3);
    node->vCOMB4 = volume(p->vCOMB4);
    node->vWALL = volume(p->vWALL);
    node->vAPF1 = volume(p->vAPF1);
    node->vAPF2 = volume(p->vAPF2);
    node->vLIN = volume(p->vLIN);
    node->vRIN = volume(p->vRIN);

    /* The processor's one-pole low-pass, rebuilt with the same time constant for this
     * rate; a register of 0 (no low-pass term) stays 0. */
    float a = volume(p->vIIR);
    if (a == 0.0f) {
        node->coefficient = 0.0f;
    } else {
        float rc = (1.0f / a - 1.0f) / REVERB_NATIVE_RATE;
        float dt = 1.0f / node->sampleRate;
        node->coefficient = dt / (rc + dt);
    }

    if (node->buffer)
        memset(node->buffer, 0, (size_t)node->bufferSize * sizeof(float));
    node->position = 0;
}

void REVERB_Uninit(ReverbNode *node)
{
    if (!node || !node->buffer)
        return;
    free(node->buffer);
    node->buffer = NULL;
    ma_node_uninit(&node->base, NULL);
}

void REVERB_Process(ReverbNode *node, const float *input, float *output, ma_uint32 frameCount)
{
    if (node->bypass || !node->buffer) {
        memmove(output, input, (size_t)frameCount * 2 * sizeof(float));
        return;
    }
    float *buf = node->buffer;
    const ma_uint32 mask = node->mask;
    const float k = node->coefficient;
    for (ma_uint32 i = 0; i < frameCount; i++) {
        const ma_uint32 base = (ma_uint32)node->position;
#define B(x) buf[(base + (ma_uint32)(x)) & mask]
        float lin = node->vLIN * input[2 * i];
        float rin = node->vRIN * input[2 * i + 1];

        /* Same-side reflections. */
        B(node->mLSAME) = (lin + B(node->dLSAME) * node->vWALL - B(node->mLSAME - 1)) * k + B(node->mLSAME - 1);
        B(node->mRSAME) = (rin + B(node->dRSAME) * node->vWALL - B(node->mRSAME - 1)) * k + B(node->mRSAME - 1);
        /* Different-side reflections. */
        B(node->mLDIFF) = (lin + B(node->dRDIFF) * node->vWALL - B(node->mLDIFF - 1)) * k + B(node->mLDIFF - 1);
        B(node->mRDIFF) = (rin + B(node->dLDIFF) * node->vWALL - B(node->mRDIFF - 1)) * k + B(node->mRDIFF - 1);

        /* Early echo. */
        float lout = node->vCOMB1 * B(node->mLCOMB1) + node->vCOMB2 * B(node->mLCOMB2) +
                     node->vCOMB3 * B(node->mLCOMB3) + node->vCOMB4 * B(node->mLCOMB4);
        float rout = node->vCOMB1 * B(node->mRCOMB1) + node->vCOMB2 * B(node->mRCOMB2) +
                     node->vCOMB3 * B(node->mRCOMB3) + node->vCOMB4 * B(node->mRCOMB4);

        /* First all-pass. */
        lout = lout - node->vAPF1 * B(node->mLAPF1 - node->dAPF1);
        B(node->mLAPF1) = lout;
        lout = lout * node->vAPF1 + B(node->mLAPF1 - node->dAPF1);
        rout = rout - node->vAPF1 * B(node->mRAPF1 - node->dAPF1);
        B(node->mRAPF1) = rout;
        rout = rout * node->vAPF1 + B(node->mRAPF1 - node->dAPF1);

        /* Second all-pass. */
        lout = lout - node->vAPF2 * B(node->mLAPF2 - node->dAPF2);
        B(node->mLAPF2) = lout;
        lout = lout * node->vAPF2 + B(node->mLAPF2 - node->dAPF2);
        rout = rout - node->vAPF2 * B(node->mRAPF2 - node->dAPF2);
        B(node->mRAPF2) = rout;
        rout = rout * node->vAPF2 + B(node->mRAPF2 - node->dAPF2);
#undef B
        node->position = (ma_int32)((base + 1) & mask);

        output[2 * i] = node->outputGain * (node->wetGain * lout + node->dryGain * lin);
        output[2 * i + 1] = node->outputGain * (node->wetGain * rout + node->dryGain * rin);
    }
}
