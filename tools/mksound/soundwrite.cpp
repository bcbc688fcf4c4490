/*
 * soundwrite.cpp -- synthesis, the WAV writer and the Ogg Vorbis encoder.
 */
#include "tools/mksound/soundwrite.h"

#include <math.h>
#include <string.h>
#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace soundwrite {

namespace {

constexpr double kPi = 3.14159265358979323846;

/* A small xorshift generator: the same noise for a seed on every machine. */
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)state / 2147483648.0 - 1.0;
    }
};

double waveform(const std::string &wave, double phase, Noise &noise)
{
    double p = phase - floor(phase); /* 0..1 */
    if (wave == "square")
        return p < 0.5 ? 1.0 : -1.0;
    if (wave == "triangle")
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    if (wave == "saw")
        return 2.0 * p - 1.0;
    if (wave == "noise")
        return noise.next();
    if (wave == "silence")
        return 0.0;
    return sin(2.0 * kPi * p);
}

void put16(std::string &out, uint32_t v)
{
    out.push_back((char)(v & 0xFF));
    out.push_back((char)((v >> 8) & 0xFF));
}

void put32(std::string &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint32_t clampSize(int64_t v)
{
    if (v < 0)
        return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)v;
}

} // namespace

std::vector<float> Synthesise(const Sound &sound)
{
    if (sound.rate <= 0 || sound.channels <= 0)
        throw std::runtime_error("a sound needs a positive rate and channel count");
    std::vector<float> out;
    for (const Part &part : sound.parts) {
        size_t frames = (size_t)llround(part.seconds * sound.rate);
        size_t attack = (size_t)llround(part.attack * sound.rate);
        size_t release = (size_t)llround(part.release * sound.rate);
        Noise noise(part.seed);
        std::vector<double> phases(part.freqs.size(), 0.0);
        double sweep = part.freqEnd > 0.0 && !part.freqs.empty() ? part.freqEnd / part.freqs[0] : 1.0;
        for (size_t i = 0; i < frames; i++) {
            double t = frames > 1 ? (double)i / (double)(frames - 1) : 0.0;
            double ratio = pow(sweep, t);
            double v = 0.0;
            if (part.wave == "noise") {
                v = noise.next();
            } else {
                for (size_t k = 0; k < part.freqs.size(); k++) {
                    v += waveform(part.wave, phases[k], noise);
                    phases[k] += part.freqs[k] * ratio / sound.rate;
                }
                if (!part.freqs.empty())
                    v /= (double)part.freqs.size();
            }
            double env = 1.0;
            if (attack && i < attack)
                env = (double)i / (double)attack;
            if (release && i + release > frames)
                env = fmin(env, (double)(frames - i) / (double)release);
            v *= part.amp * env;
            for (int c = 0; c < sound.channels; c++) {
                double gain = 1.0;
                if (sound.channels == 2)
                    gain = c == 0 ? fmin(1.0, 1.0 - part.pan) : fmin(1.0, 1.0 + part.pan);
                out.push_back((float)(v * gain));
            }
        }
    }
    return out;
}

std::string WriteWav(const std::vector<float> &samples, int channels, int rate, const WavFormat &format)
{
    if (channels <= 0 || rate <= 0)
        throw std::runtime_error("a WAV needs a positive rate and channel count");
    int bits = format.isFloat ? 32 : format.bits;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw std::runtime_error("WAV samples are 8, 16, 24 or 32 bits");
    int bytes = bits / 8;
    std::string data;
    for (float f : samples) {
        double v = f < -1.0f ? -1.0 : (f > 1.0f ? 1.0 : (double)f);
        if (format.isFloat) {
            float x = (float)v;
            uint32_t u;
            memcpy(&u, &x, 4);
            put32(data, u);
        } else if (bits == 8) {
            data.push_back((char)(uint8_t)lround(v * 127.0 + 128.0));
        } else {
            double scale = (double)((1ll << (bits - 1)) - 1);
            int64_t s = llround(v * scale);
            for (int b = 0; b < bytes; b++)
                data.push_back((char)((uint64_t)s >> (8 * b) & 0xFF));
        }
    }

    std::string body = "WAVE";
    body += "fmt ";
    put32(body, 16);
    put16(body, format.isFloat ? 3 : 1);
    put16(body, (uint32_t)channels);
    put32(body, (uint32_t)rate);
    put32(body, (uint32_t)(rate * channels * bytes));
    put16(body, (uint32_t)(channels * bytes));
    put16(body, (uint32_t)bits);
    if (!format.loops.empty()) {
        body += "smpl";
        put32(body, (uint32_t)(36 + 24 * format.loops.size()));
        put32(body, 0);                                 /* manufacturer */
        put32(body, 0);                                 /* product */
        put32(body, (uint32_t)(1000000000.0 / rate));   /* sample period, ns */
        put32(body, 60);                                /* unity note */
        put32(body, 0);                                 /* pitch fraction */
        put32(body, 0);                                 /* SMPTE format */
        put32(body, 0);                                 /* SMPTE offset */
        put32(body, (uint32_t)format.loops.size());
        put32(body, 0); /* sampler data bytes */
        uint32_t id = 0;
        for (const WavLoop &loop : format.loops) {
            put32(body, id++);
            put32(body, 0); /* forward */
            put32(body, loop.start);
            put32(body, loop.end);
            put32(body, 0); /* fraction */
            put32(body, 0); /* play for ever */
        }
    }
    body += "data";
    put32(body, clampSize((int64_t)data.size() + format.dataSizeDelta));
    body += data;
    if (data.size() & 1)
        body.push_back('\0');

    std::string out = "RIFF";
    put32(out, clampSize((int64_t)body.size() + format.riffSizeDelta));
    return out + body;
}

std::string EncodeOgg(const std::vector<float> &samples, int channels, int rate, float quality, int serial)
{
    if (channels <= 0 || rate <= 0)
        throw std::runtime_error("an Ogg stream needs a positive rate and channel count");
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(channels) + " channels at " +
                                 std::to_string(rate) + " Hz");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "mksound");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    auto write_page = [&out](const ogg_page &page) {
        out.append((const char *)page.header, (size_t)page.header_len);
        out.append((const char *)page.body, (size_t)page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        write_page(page);

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, NULL);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    write_page(page);
            }
        }
    };
    const size_t frames = samples.size() / (size_t)channels;
    const size_t chunk = 4096;
    for (size_t at = 0; at < frames; at += chunk) {
        size_t n = frames - at < chunk ? frames - at : chunk;
        float **buffer = vorbis_analysis_buffer(&dsp, (int)n);
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < channels; c++)
                buffer[c][i] = samples[(at + i) * (size_t)channels + (size_t)c];
        vorbis_analysis_wrote(&dsp, (int)n);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        write_page(page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundwrite
