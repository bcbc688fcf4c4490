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
#include <sstream>
#include <stdexcept>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "tools/mksound/soundwrite.h"

using rapidjson::Value;

static void usage(FILE *out)
{
    fprintf(out,
            "usage: mksound SOURCE.json NAME OUTPUT\n"
            "Writes the sound NAME of SOURCE.json to OUTPUT: a WAV file (\"format\": \"wav\",\n"
            "PCM of 8 to 32 bits or float, optional sampler loops) or an Ogg Vorbis file\n"
            "(\"format\": \"ogg\"), synthesised from its parts (sine, square, triangle, saw,\n"
            "noise, silence, with frequencies, sweep, length, amplitude, attack, release, pan).\n");
}

static double number(const Value &v, const char *key, double fallback)
{
    if (!v.HasMember(key))
        return fallback;
    if (!v[key].IsNumber())
        throw std::runtime_error(std::string("\"") + key + "\" must be a number");
    return v[key].GetDouble();
}

static soundwrite::Part readPart(const Value &v)
{
    if (!v.IsObject())
        throw std::runtime_error("a part must be an object");
    soundwrite::Part p;
    if (v.HasMember("wave")) {
        if (!v["wave"].IsString())
            throw std::runtime_error("\"wave\" must be a text");
        p.wave = v["wave"].GetString();
        static const char *const waves[] = {"sine", "square", "triangle", "saw", "noise", "silence"};
        bool known = false;
        for (const char *w : waves)
            known = known || p.wave == w;
        if (!known)
            throw std::runtime_error("unknown wave \"" + p.wave + "\"");
    }
    if (v.HasMember("freqs")) {
        if (!v["freqs"].IsArray())
            throw std::runtime_error("\"freqs\" must be a list of numbers");
        p.freqs.clear();
        for (const Value &f : v["freqs"].GetArray()) {
            if (!f.IsNumber())
                throw std::runtime_error("\"freqs\" must be a list of numbers");
            p.freqs.push_back(f.GetDouble());
        }
    }
    p.freqEnd = number(v, "freq_end", 0.0);
    p.seconds = number(v, "seconds", p.seconds);
    p.amp = number(v, "amp", p.amp);
    p.attack = number(v, "attack", p.attack);
    p.release = number(v, "release", p.release);
    p.pan = number(v, "pan", p.pan);
    p.seed = (uint32_t)number(v, "seed", p.seed);
    return p;
}

static std::string makeSound(const Value &v)
{
    if (!v.IsObject() || !v.HasMember("format") || !v["format"].IsString())
        throw std::runtime_error("a sound needs \"format\": \"wav\" or \"ogg\"");
    std::string format = v["format"].GetString();
    soundwrite::Sound sound;
    sound.rate = (int)number(v, "rate", sound.rate);
    sound.channels = (int)number(v, "channels", sound.channels);
    if (!v.HasMember("parts") || !v["parts"].IsArray())
        throw std::runtime_error("a sound needs \"parts\"");
    for (const Value &p : v["parts"].GetArray())
        sound.parts.push_back(readPart(p));
    std::vector<float> samples = soundwrite::Synthesise(sound);
    if (format == "ogg")
        return soundwrite::EncodeOgg(samples, sound.channels, sound.rate, (float)number(v, "quality", 0.1),
                                     (int)number(v, "serial", 1));
    if (format != "wav")
        throw std::runtime_error("unknown format \"" + format + "\"");
    soundwrite::WavFormat wav;
    wav.bits = (int)number(v, "bits", 16);
    wav.isFloat = v.HasMember("float") && v["float"].IsBool() && v["float"].GetBool();
    if (v.HasMember("loops")) {
        if (!v["loops"].IsArray())
            throw std::runtime_error("\"loops\" must be a list of [start, end]");
        for (const Value &l : v["loops"].GetArray()) {
            if (!l.IsArray() || l.Size() != 2 || !l[0].IsUint() || !l[1].IsUint())
                throw std::runtime_error("\"loops\" must be a list of [start, end]");
            wav.loops.push_back({l[0].GetUint(), l[1].GetUint()});
        }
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
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read the source");
        std::stringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(content.c_str());
        if (doc.HasParseError())
            throw std::runtime_error(std::string("offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                                     rapidjson::GetParseError_En(doc.GetParseError()));
        if (!doc.IsObject() || !doc.HasMember(argv[2]))
            throw std::runtime_error(std::string("no sound named \"") + argv[2] + "\"");
        std::string bytes = makeSound(doc[argv[2]]);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception &e) {
        fprintf(stderr, "mksound: %s: %s: %s\n", argv[1], argv[2], e.what());
        return 1;
    }
    return 0;
}
