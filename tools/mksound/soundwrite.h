/*
 * soundwrite.h -- the sample game's sounds: short tones and noises synthesised from a
 * small description, written as WAV files (PCM of 8 to 32 bits or 32-bit float, any
 * channel count, sampler loops) or encoded to Ogg Vorbis with libvorbisenc. Used by
 * mksound for the game folder and by the tests for their fixtures, including the odd
 * and the broken ones (lying sizes, unsupported channel counts).
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace soundwrite {

/* One segment of a sound: a waveform at a frequency (swept to freqEnd when given),
 * shaped by a linear attack and release, optionally panned in stereo. Several
 * frequencies sound together. */
struct Part {
    std::string wave = "sine"; /* sine, square, triangle, saw, noise, silence */
    std::vector<double> freqs{440.0};
    double freqEnd = 0.0; /* > 0: sweep every frequency by freqEnd / freqs[0] */
    double seconds = 0.1;
    double amp = 0.5;
    double attack = 0.005;
    double release = 0.02;
    double pan = 0.0; /* -1 left .. 1 right (stereo only) */
    uint32_t seed = 1;
};

struct Sound {
    int rate = 22050;
    int channels = 1;
    std::vector<Part> parts;
};

/* Interleaved samples in -1..1. */
std::vector<float> Synthesise(const Sound &sound);

struct WavLoop {
    uint32_t start, end; /* frames */
};

struct WavFormat {
    int bits = 16;        /* 8, 16, 24, 32 */
    bool isFloat = false; /* 32-bit float samples */
    std::vector<WavLoop> loops; /* written as one sampler chunk when not empty */
    /* Lies told by the header, for the readers' tests: added to the RIFF size and to
     * the data chunk's size. */
    int64_t riffSizeDelta = 0;
    int64_t dataSizeDelta = 0;
};

/* A whole WAV image of the samples (channels interleaved). */
std::string WriteWav(const std::vector<float> &samples, int channels, int rate, const WavFormat &format);

/* An Ogg Vorbis file of the samples at a quality of -0.1..1; the stream's serial
 * number is fixed by `serial` so that a build writes the same bytes every time.
 * Throws std::runtime_error when the encoder refuses the settings. */
std::string EncodeOgg(const std::vector<float> &samples, int channels, int rate, float quality, int serial);

} // namespace soundwrite
