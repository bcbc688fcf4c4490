/*
 * demowrite.cpp -- demo recordings from pad scripts.
 */
#include "tools/mkdemo/demowrite.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <sstream>

static const struct {
    const char *name;
    uint32_t bits;
} s_buttons[] = {
    {"NONE", 0},
    {"FORWARD", 0x10001},
    {"BACKWARD", 0x40002},
    {"LEFT", 0x20004},
    {"RIGHT", 0x80008},
    {"JUMP", 0x800010},
    {"SWIM", 0x10},
    {"SIDESTEP_LEFT", 0x80},
    {"SIDESTEP_RIGHT", 0x100},
    {"START", 0x200},
    {"SELECT", 0x400},
    {"TAIL_SWIPE", 0x400800},
    {"CHANGE_DIRECTION", 0x201000},
    {"END", 0xFFFFFFFFu},
};

static bool fail(std::string *error, int line, const std::string &text)
{
    if (error)
        *error = "line " + std::to_string(line) + ": " + text;
    return false;
}

bool DEMOWRITE_Parse(const std::string &script, std::vector<uint32_t> *words, std::string *error)
{
    std::istringstream in(script);
    std::string line;
    int number = 0;
    words->clear();
    while (std::getline(in, line)) {
        number++;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string count;
        if (!(fields >> count))
            continue;
        char *end = nullptr;
        long ticks = strtol(count.c_str(), &end, 10);
        if (*end || ticks < 1 || ticks > DEMO_MAX_TICKS)
            return fail(error, number, "bad tick count \"" + count + "\"");
        uint32_t word = 0;
        std::string name;
        while (fields >> name) {
            bool found = false;
            for (const auto &button : s_buttons)
                if (strcasecmp(name.c_str(), button.name) == 0) {
                    word |= button.bits;
                    found = true;
                }
            if (!found) {
                unsigned long value = strtoul(name.c_str(), &end, 0);
                if (*end || name.empty() || value > 0xFFFFFFFFul)
                    return fail(error, number, "unknown button \"" + name + "\"");
                word |= (uint32_t)value;
            }
        }
        if (words->size() + (size_t)ticks > DEMO_MAX_TICKS)
            return fail(error, number, "more than 2400 ticks");
        words->insert(words->end(), (size_t)ticks, word);
    }
    return true;
}

std::vector<uint8_t> DEMOWRITE_Bytes(const std::vector<uint32_t> &words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++)
            bytes.push_back((uint8_t)(w >> (8 * i)));
    return bytes;
}

bool DEMOWRITE_Write(const std::string &path, const std::vector<uint32_t> &words, std::string *error)
{
    std::vector<uint8_t> bytes = DEMOWRITE_Bytes(words);
    std::string temp = path + ".tmp";
    FILE *fp = fopen(temp.c_str(), "wb");
    if (!fp)
        return fail(error, 0, "cannot create " + temp);
    bool ok = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    ok = fclose(fp) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        remove(temp.c_str());
        return fail(error, 0, "cannot write " + path);
    }
    return true;
}
