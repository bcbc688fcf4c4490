/*
 * mksound -- writes one sound of the sample game from its readable description: a WAV
 * effect for the sound archive, or an Ogg Vorbis file (music, ambience, cut-scene
 * sound).
 *
 *   mksound SOURCE.json NAME OUTPUT
 *
 * SOURCE.json maps names to sounds (comments and trailing commas allowed):
 *
 *   "CRYS": {"format": "wav", "rate": 22050, "channels": 1,
 *            "bits": 16, "float": false, "loops": [[start, end]],
 *            "parts": [{"wave": "sine", "freqs": [880, 1320], "freq_end": 1760,
 *                       "seconds": 0.2, "amp": 0.5, "attack": 0.005,
 *                       "release": 0.05, "pan": 0, "seed": 1}]}
 *   "title": {"format": "ogg", "quality": 0.1, "serial": 11, ... "parts": [...]}
 *
 * Parts follow one another; waves are sine, square, triangle, saw, noise and silence;
 * loops are frame positions written into a sampler chunk.
 */
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/jsonread/jsonread.h"
#include "tools/mksound/soundwrite.h"

using jsonread::Array;
using jsonread::Error;
using jsonread::Find;
using jsonread::IntegerOr;
using jsonread::NumberOr;
using jsonread::Value;

static void usage(FILE *out)
{
    fprintf(out,
            "usage: mksound SOURCE.json NAME OUTPUT\n"
            "Writes the sound NAME of SOURCE.json to OUTPUT: a WAV file (\"format\": \"wav\",\n"
            "PCM of 8 to 32 bits or float, optional sampler loops) or an Ogg Vorbis file\n"
            "(\"format\": \"ogg\"), synthesised from its parts (sine, square, triangle, saw,\n"
            "noise, silence, with frequencies, sweep, length, amplitude, attack, release, pan).\n");
}

static soundwrite::Part readPart(const Value &v, const std::string &path)
{
    if (!v.IsObject())
        throw Error(path + ": a part must be an object");
    soundwrite::Part p;
    if (const Value *wave = Find(v, "wave")) {
        p.wave = jsonread::Text(*wave, jsonread::At(path, "wave"));
        static const char *const waves[] = {"sine", "square", "triangle", "saw", "noise", "silence"};
        bool known = false;
        for (const char *w : waves)
            known = known || p.wave == w;
        if (!known)
            throw Error(jsonread::At(path, "wave") + ": unknown wave \"" + p.wave + "\"");
    }
    if (Find(v, "freqs")) {
        std::string at = jsonread::At(path, "freqs");
        const Value &freqs = Array(v, "freqs", path);
        p.freqs.clear();
        for (rapidjson::SizeType i = 0; i < freqs.Size(); i++)
            p.freqs.push_back(jsonread::Number(freqs[i], jsonread::At(at, i)));
    }
    p.freqEnd = NumberOr(v, "freq_end", path, 0.0);
    p.seconds = NumberOr(v, "seconds", path, p.seconds);
    p.amp = NumberOr(v, "amp", path, p.amp);
    p.attack = NumberOr(v, "attack", path, p.attack);
    p.release = NumberOr(v, "release", path, p.release);
    p.pan = NumberOr(v, "pan", path, p.pan);
    p.seed = (uint32_t)IntegerOr(v, "seed", path, 0, 0xFFFFFFFFll, p.seed);
    return p;
}

static std::string makeSound(const Value &v, const std::string &path)
{
    const Value *formatValue = v.IsObject() ? Find(v, "format") : nullptr;
    if (!formatValue)
        throw Error(path + ": a sound needs \"format\": \"wav\" or \"ogg\"");
    std::string format = jsonread::Text(*formatValue, jsonread::At(path, "format"));
    soundwrite::Sound sound;
    sound.rate = (int)IntegerOr(v, "rate", path, 1, 384000, sound.rate);
    sound.channels = (int)IntegerOr(v, "channels", path, 1, 255, sound.channels);
    const Value &parts = Array(v, "parts", path);
    for (rapidjson::SizeType i = 0; i < parts.Size(); i++)
        sound.parts.push_back(readPart(parts[i], jsonread::At(jsonread::At(path, "parts"), i)));
    std::vector<float> samples = soundwrite::Synthesise(sound);
    if (format == "ogg")
        return soundwrite::EncodeOgg(samples, sound.channels, sound.rate, (float)NumberOr(v, "quality", path, 0.1),
                                     (int)IntegerOr(v, "serial", path, 0, 0x7FFFFFFF, 1));
    if (format != "wav")
        throw Error(jsonread::At(path, "format") + ": unknown format \"" + format + "\"");
    soundwrite::WavFormat wav;
    wav.bits = (int)IntegerOr(v, "bits", path, 8, 32, 16);
    const Value *isFloat = Find(v, "float");
    wav.isFloat = isFloat && isFloat->IsBool() && isFloat->GetBool();
    const Value &loops = Array(v, "loops", path, false);
    for (rapidjson::SizeType i = 0; i < loops.Size(); i++) {
        std::string at = jsonread::At(jsonread::At(path, "loops"), i);
        if (!loops[i].IsArray() || loops[i].Size() != 2)
            throw Error(at + ": a loop is [start, end]");
        wav.loops.push_back({(uint32_t)jsonread::Integer(loops[i][0], jsonread::At(at, (size_t)0), 0, 0xFFFFFFFFll),
                             (uint32_t)jsonread::Integer(loops[i][1], jsonread::At(at, (size_t)1), 0, 0xFFFFFFFFll)});
    }
    return soundwrite::WriteWav(samples, sound.channels, sound.rate, wav);
}

int main(int argc, char **argv)
{
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc != 4) {
        usage(stderr);
        return 2;
    }
    try {
        rapidjson::Document doc = jsonread::ReadFile(argv[1]);
        const Value *sound = doc.IsObject() ? Find(doc, argv[2]) : nullptr;
        if (!sound)
            throw Error(std::string("no sound named \"") + argv[2] + "\"");
        std::string bytes = makeSound(*sound, argv[2]);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            throw Error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception &e) {
        fprintf(stderr, "mksound: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
