/*
 * reverb.h -- the stereo reverb that the effects and the ambience pass through: the
 * reverb network of the emulated console's sound processor with its ten published
 * register sets, run in floating point at the mixer's rate (every delay scaled from the
 * processor's 22,050 Hz). A miniaudio node with one input and one output bus of two
 * channels; while bypassed it copies its input unchanged and keeps its buffer.
 *
 * Platform services: miniaudio's node graph; the C heap for the work buffer (allocated
 * once at initialisation, never while processing).
 */
#pragma once

#include "miniaudio.h"

#define REVERB_PRESET_COUNT 10
#define REVERB_PRESET_HALL 4
#define REVERB_PRESET_OFF 9
#define REVERB_NATIVE_RATE 22050.0f /* the rate the registers are written for */
#define REVERB_WORK_AREA 49184u     /* largest work area, in samples at the native rate */

/* Initialisation results besides miniaudio's own. */
#define REVERB_ERR_ARGS (-2)   /* null config or node */
#define REVERB_ERR_MEMORY (-4) /* the work buffer cannot be allocated */

typedef struct ReverbNodeConfig {
    ma_uint32 sampleRate;
    float wetGainDb;
    float dryGainDb;
    float outputGainDb;
    int preset;
} ReverbNodeConfig;

/* The 32 registers of one preset, in the processor's register order. */
typedef struct ReverbPreset {
    ma_uint16 dAPF1, dAPF2, vIIR, vCOMB1, vCOMB2, vCOMB3, vCOMB4, vWALL;
    ma_uint16 vAPF1, vAPF2, mLSAME, mRSAME, mLCOMB1, mRCOMB1, mLCOMB2, mRCOMB2;
    ma_uint16 dLSAME, dRSAME, mLDIFF, mRDIFF, mLCOMB3, mRCOMB3, mLCOMB4, mRCOMB4;
    ma_uint16 dLDIFF, dRDIFF, mLAPF1, mRAPF1, mLAPF2, mRAPF2, vLIN, vRIN;
} ReverbPreset;

extern const ReverbPreset ReverbPresets[REVERB_PRESET_COUNT];

typedef struct ReverbNode {
    ma_node_base base;
    ma_uint8 bypass; /* 1: output = input */
    float sampleRate;
    float outputGain, wetGain, dryGain; /* linear factors */
    int preset;                         /* 0..9 */
    float *buffer;
    ma_uint64 bufferSize; /* floats, a power of two */
    ma_uint32 mask;
    ma_int32 position;
    /* The preset converted to this rate: delays and addresses in samples, volumes as
     * factors, the low-pass coefficient rebuilt for this rate. */
    ma_uint32 dAPF1, dAPF2;
    float coefficient;
    float vCOMB1, vCOMB2, vCOMB3, vCOMB4, vWALL, vAPF1, vAPF2;
    ma_uint32 mLSAME, mRSAME, mLCOMB1, mRCOMB1, mLCOMB2, mRCOMB2, dLSAME, dRSAME;
    ma_uint32 mLDIFF, mRDIFF, mLCOMB3, mRCOMB3, mLCOMB4, mRCOMB4, dLDIFF, dRDIFF;
    ma_uint32 mLAPF1, mRAPF1, mLAPF2, mRAPF2;
    float vLIN, vRIN;
} ReverbNode;

/* Fills config. */
void REVERB_ConfigInit(ReverbNodeConfig *config, ma_uint32 sampleRate, int preset, float wetDb, float dryDb,
                       float outputDb);
/* 0, REVERB_ERR_ARGS, REVERB_ERR_MEMORY, or the node graph's error. */
int REVERB_Init(ma_node_graph *graph, const ReverbNodeConfig *config, ReverbNode *node);
/* Applies preset (clamped to 0..9), empties the buffer. */
void REVERB_SelectPreset(ReverbNode *node, int preset);
/* Frees the buffer and takes the node out of its graph (nothing for a node never made). */
void REVERB_Uninit(ReverbNode *node);
/* Runs frameCount interleaved stereo frames through the node (or copies them while
 * bypassed); the node's processing callback. */
void REVERB_Process(ReverbNode *node, const float *input, float *output, ma_uint32 frameCount);
/* dB to a linear factor: 10^(dB / 20) above -90 dB, else exactly 0. */
float REVERB_DbToFactor(float db);
