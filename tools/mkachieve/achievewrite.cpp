/*
 * achievewrite.cpp -- the scrambled achievements configuration and its digest row.
 */
#include "tools/mkachieve/achievewrite.h"

#include <stdio.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "tools/jsonread/jsonread.h"

bool ACHIEVEWRITE_Text(const std::string &sourceFile, std::string *json, std::string *error)
{
    try {
        rapidjson::Document doc = jsonread::ReadFile(sourceFile);
        if (!doc.IsObject())
            throw jsonread::Error("the file is not an object of achievement ids");
        if (doc.MemberCount() == 0)
            throw jsonread::Error("no achievement ids");
        for (auto &m : doc.GetObject()) {
            std::string path = m.name.GetString();
            if (!m.value.IsObject())
                throw jsonread::Error(path + ": expected an object");
            const jsonread::Value *threshold = jsonread::Find(m.value, "threshold");
            if (!threshold)
                throw jsonread::Error(path + ": no \"threshold\"");
            jsonread::Number(*threshold, jsonread::At(path, "threshold"));
        }
        rapidjson::StringBuffer out;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(out);
        writer.SetIndent(' ', 2);
        doc.Accept(writer);
        *json = std::string(out.GetString(), out.GetSize()) + "\n";
        return true;
    } catch (const jsonread::Error &e) {
        *error = e.what();
        return false;
    }
}

std::vector<uint8_t> ACHIEVEWRITE_Scramble(const std::string &bytes, uint32_t key)
{
    const uint8_t k[4] = {(uint8_t)(key >> 24), (uint8_t)(key >> 16), (uint8_t)(key >> 8), (uint8_t)key};
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    for (size_t i = 0; i < out.size(); i++)
        out[i] ^= k[i % 4];
    return out;
}

uint64_t ACHIEVEWRITE_Digest(const std::string &salt, const std::vector<uint8_t> &stored)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](uint8_t b) {
        hash *= 0x100000001b3ull;
        hash ^= b;
    };
    for (char c : salt)
        add((uint8_t)c);
    for (uint8_t b : stored)
        add(b);
    return hash;
}

std::string ACHIEVEWRITE_DigestSql(const std::string &salt, const std::vector<uint8_t> &stored)
{
    uint64_t hash = ACHIEVEWRITE_Digest(salt, stored);
    std::string hashHex, saltHex;
    char two[3];
    for (int i = 0; i < 8; i++) {
        snprintf(two, sizeof two, "%02x", (unsigned)(hash >> (8 * i)) & 0xFFu);
        hashHex += two;
    }
    for (char c : salt) {
        snprintf(two, sizeof two, "%02x", (unsigned)(uint8_t)c);
        saltHex += two;
    }
    return "-- The digest of the achievements configuration file.\n"
           "INSERT INTO AchievementHash (hash, salt) VALUES (x'" +
           hashHex + "', x'" + saltHex + "');\n";
}

bool ACHIEVEWRITE_WriteFile(const std::string &path, const void *bytes, size_t size, std::string *error)
{
    std::string temp = path + ".tmp";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + temp;
        return false;
    }
    bool ok = fwrite(bytes, 1, size, f) == size;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        remove(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
