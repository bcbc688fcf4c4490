/*
 * filmwrite.h -- writes films: an Ogg file with one Theora picture stream (4:2:0) and,
 * unless the film is silent, one Vorbis sound stream, both generated: a moving test
 * pattern (scrolling colour bars with a square that crosses the picture) and a steady
 * tone. The pattern and the tone are functions of the frame and sample numbers, so a
 * reader can check what it decoded against what was written.
 *
 * Beside a good film this module makes its broken twins (cut short, bytes damaged at
 * the page, picture or sound level, impossible header values) for the readers' tests.
 * Used by the mkfilm tool and by the tests' fixtures.
 *
 * Platform services: libtheoraenc, libvorbisenc, libogg, the host's C library.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct FilmSpec {
    int width = 320;            /* picture size in pixels, 1..FILMWRITE_MAX_SIDE */
    int height = 180;
    int fpsNumerator = 24;      /* frames per second as a fraction */
    int fpsDenominator = 1;
    int frames = 48;            /* number of pictures */
    int channels = 2;           /* 0: a silent film (no sound stream); else 1..8 */
    int sampleRate = 44100;
    double toneHz = 440.0;      /* channel c plays toneHz * (1 + c / 2) */
    int variant = 0;            /* turns the bar order and the square's colour */
    int quality = 48;           /* Theora quality 0..63 */
};

#define FILMWRITE_MAX_SIDE 8192 /* largest width or height the writer accepts */
#define FILMWRITE_TONE_LEVEL 0.25f /* peak of the generated tone */

/* Encodes the film into bytes; true, or false with the cause. */
bool FILMWRITE_Encode(const FilmSpec &spec, std::string *bytes, std::string *error);
/* Writes bytes to a file (its folder must exist); true, or false with the cause. */
bool FILMWRITE_WriteFile(const std::string &path, const std::string &bytes, std::string *error);

/* The RGB colour of a pixel of a frame of the test pattern. */
void FILMWRITE_PatternPixel(const FilmSpec &spec, int frame, int x, int y, uint8_t rgb[3]);
/* What the writer encodes for that pixel: its own luma and the chroma of the 2x2 block
 * it lies in (the average of the block's colours; blocks at the right and bottom edges
 * repeat the last column and row). */
void FILMWRITE_PatternYuv(const FilmSpec &spec, int frame, int x, int y, uint8_t yuv[3]);
/* The value of a channel's tone at a sample (the whole stream is this one sine). */
float FILMWRITE_ToneSample(const FilmSpec &spec, int channel, int64_t sample);

/* BT.601 studio-range conversions, the ones the writer encodes with. */
void FILMWRITE_RgbToYuv(const uint8_t rgb[3], uint8_t yuv[3]);
void FILMWRITE_YuvToRgb(int y, int u, int v, uint8_t rgb[3]);

/* Names of the broken twins FILMWRITE_Corrupt makes:
 *  "cut-headers"   the file ends inside its header pages;
 *  "cut"           the file ends half way through;
 *  "page-crc"      a byte in the middle of the file is changed, the page checksum is not;
 *  "picture-data"  a picture packet's bytes are scrambled (page checksum mended);
 *  "sound-data"    a sound packet's bytes are scrambled (page checksum mended);
 *  "sound-setup"   the sound stream's setup header is scrambled;
 *  "huge-frame"    the picture header claims a picture of 16384 x 16384 pixels;
 *  "zero-rate"     the picture header's frame rate is 0 / 0;
 *  "garbage"       the same length of pseudo-random bytes, no Ogg page at all. */
std::vector<std::string> FILMWRITE_CorruptionKinds();
/* Sets the checksum of every whole page to match its bytes, so that damage made by
 * hand reaches the streams inside instead of failing at the page level. */
void FILMWRITE_MendChecksums(std::string *bytes);
/* The twin of a good film's bytes; false with the cause when the kind is unknown or the
 * film has nothing of that kind (a silent film has no sound packets). */
bool FILMWRITE_Corrupt(const std::string &good, const std::string &kind, std::string *out, std::string *error);
