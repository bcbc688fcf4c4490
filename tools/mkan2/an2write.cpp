/*
 * an2write.cpp -- frame scripts into ".an2" bytes.
 */
#include "tools/mkan2/an2write.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

static bool fail(std::string *error, int line, const std::string &text)
{
    if (error)
        *error = line > 0 ? "line " + std::to_string(line) + ": " + text : text;
    return false;
}

/* The next field as an integer within [lo, hi]. */
static bool number(std::istringstream &fields, long lo, long hi, long *out)
{
    std::string text;
    if (!(fields >> text))
        return false;
    char *end = nullptr;
    const long v = strtol(text.c_str(), &end, 0);
    if (*end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

static bool numbers(std::istringstream &fields, int count, long lo, long hi, long *out)
{
    for (int i = 0; i < count; ++i)
        if (!number(fields, lo, hi, &out[i]))
            return false;
    return true;
}

bool AN2WRITE_Parse(const std::string &script, std::vector<An2Frame> *frames, std::string *error)
{
    std::istringstream in(script);
    std::string line;
    int lineNumber = 0;
    An2Frame next;
    std::vector<An2Object> placed; /* world positions, relative to the map's first piece */
    std::vector<An2Block> placedBlocks;
    long defaultTag = 1;
    frames->clear();
    const long i32lo = -2147483647L - 1, i32hi = 2147483647L;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string command;
        if (!(fields >> command))
            continue;
        long v[8];
        auto emit = [&](uint32_t tag) {
            next.tag = tag;
            /* A frame stores its objects relative to its camera: a placed one keeps its
             * spot in the world however the camera moves. */
            auto fromCamera = [&](const An2Object &w) {
                An2Object o = w;
                o.x = (int32_t)((int64_t)w.x - next.camera.x);
                o.y = (int32_t)((int64_t)w.y - next.camera.y);
                o.z = (int32_t)((int64_t)w.z - next.camera.z);
                return o;
            };
            for (const An2Object &w : placed)
                next.objects.push_back(fromCamera(w));
            for (const An2Block &w : placedBlocks) {
                An2Block b = w;
                b.object = fromCamera(w.object);
                next.blocks.push_back(b);
            }
            frames->push_back(next);
            next.objects.clear();
            next.blocks.clear();
        };
        if (command == "camera") {
            if (!numbers(fields, 3, i32lo, i32hi, v) || !numbers(fields, 4, -32768, 32767, v + 3))
                return fail(error, lineNumber, "camera wants X Y Z PITCH YAW ROLL LENS");
            next.camera.x = (int32_t)v[0], next.camera.y = (int32_t)v[1], next.camera.z = (int32_t)v[2];
            next.camera.pitch = (int16_t)v[3], next.camera.yaw = (int16_t)v[4], next.camera.roll = (int16_t)v[5];
            next.camera.lens = (int16_t)v[6];
        } else if (command == "place") {
            if (!number(fields, 0, 0xFFFFFFFFL, v) || !numbers(fields, 3, -(1L << 30), 1L << 30, v + 1))
                return fail(error, lineNumber, "place wants MODEL X Y Z");
            An2Object o;
            o.model = (uint32_t)v[0], o.x = (int32_t)v[1], o.y = (int32_t)v[2], o.z = (int32_t)v[3];
            placed.push_back(o);
        } else if (command == "unplace") {
            placed.clear();
            placedBlocks.clear();
        } else if (command == "object" || command == "block" || command == "placeblock") {
            const bool block = command != "object";
            const long lo = command == "placeblock" ? -(1L << 30) : i32lo, hi = command == "placeblock" ? 1L << 30 : i32hi;
            if (!number(fields, 0, 0xFFFFFFFFL, v) || !numbers(fields, 3, lo, hi, v + 1) ||
                (block && !number(fields, 0, 65536, v + 4)))
                return fail(error, lineNumber, command + " wants MODEL X Y Z" + (block ? " VERTICES" : ""));
            An2Object o;
            o.model = (uint32_t)v[0], o.x = (int32_t)v[1], o.y = (int32_t)v[2], o.z = (int32_t)v[3];
            if (block) {
                An2Block b;
                b.object = o;
                for (long i = 0; i < v[4]; ++i) {
                    b.vertices.push_back((int16_t)(i * 16));
                    b.vertices.push_back((int16_t)(i % 7));
                    b.vertices.push_back((int16_t)-i);
                }
                if (command == "placeblock")
                    placedBlocks.push_back(b);
                else
                    next.blocks.push_back(b);
            } else {
                next.objects.push_back(o);
            }
        } else if (command == "tag") {
            if (!number(fields, 1, AN2_MAX_TAG, &defaultTag))
                return fail(error, lineNumber, "tag wants a number from 1 to 4096");
        } else if (command == "frame") {
            long tag = defaultTag;
            std::string rest;
            if (fields >> rest) {
                char *end = nullptr;
                tag = strtol(rest.c_str(), &end, 0);
                if (*end || tag < 0 || tag > 0xFFFFFFFFL)
                    return fail(error, lineNumber, "bad tag \"" + rest + "\"");
            }
            emit((uint32_t)tag);
        } else if (command == "pan") {
            if (!number(fields, 1, 100000, v) || !numbers(fields, 3, -4096, 4096, v + 1))
                return fail(error, lineNumber, "pan wants COUNT DPITCH DYAW DROLL [DX DY DZ]");
            long move[3] = {0, 0, 0};
            std::vector<std::string> extra;
            for (std::string t; fields >> t;)
                extra.push_back(t);
            if (!extra.empty()) {
                std::istringstream moves(extra.size() == 3 ? extra[0] + " " + extra[1] + " " + extra[2] : "");
                if (!numbers(moves, 3, -65536, 65536, move))
                    return fail(error, lineNumber, "pan's moves want DX DY DZ");
            }
            for (long i = 0; i < v[0]; ++i) {
                next.camera.pitch = (int16_t)(next.camera.pitch + v[1]);
                next.camera.yaw = (int16_t)(next.camera.yaw + v[2]);
                next.camera.roll = (int16_t)(next.camera.roll + v[3]);
                next.camera.x += (int32_t)move[0], next.camera.y += (int32_t)move[1], next.camera.z += (int32_t)move[2];
                emit((uint32_t)defaultTag);
            }
        } else if (command == "end") {
            emit(0);
        } else if (command == "badtag") {
            emit(AN2_MAX_TAG + 1);
        } else {
            return fail(error, lineNumber, "unknown command \"" + command + "\"");
        }
    }
    return true;
}

static void put32(std::vector<uint8_t> *b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b->push_back((uint8_t)(v >> (8 * i)));
}

static void put16(std::vector<uint8_t> *b, int16_t v)
{
    b->push_back((uint8_t)((uint16_t)v & 0xFF));
    b->push_back((uint8_t)((uint16_t)v >> 8));
}

static void putObject(std::vector<uint8_t> *b, const An2Object &o)
{
    put32(b, o.model);
    for (int16_t r : o.rotation)
        put16(b, r);
    put16(b, 0);
    put32(b, (uint32_t)o.x);
    put32(b, (uint32_t)o.y);
    put32(b, (uint32_t)o.z);
}

std::vector<uint8_t> AN2WRITE_Bytes(const std::vector<An2Frame> &frames)
{
    std::vector<uint8_t> b;
    for (const An2Frame &f : frames) {
        put32(&b, f.tag);
        put32(&b, (uint32_t)f.camera.x);
        put32(&b, (uint32_t)f.camera.y);
        put32(&b, (uint32_t)f.camera.z);
        put32(&b, (uint32_t)f.camera.w);
        put16(&b, f.camera.pitch);
        put16(&b, f.camera.yaw);
        put16(&b, f.camera.roll);
        put16(&b, f.camera.lens);
        put32(&b, (uint32_t)f.objects.size());
        for (const An2Object &o : f.objects)
            putObject(&b, o);
        put32(&b, (uint32_t)f.blocks.size());
        for (const An2Block &k : f.blocks) {
            putObject(&b, k.object);
            put32(&b, (uint32_t)(k.vertices.size() / 3));
            for (size_t i = 0; i + 2 < k.vertices.size(); i += 3) {
                put16(&b, k.vertices[i]);
                put16(&b, k.vertices[i + 1]);
                put16(&b, k.vertices[i + 2]);
                put16(&b, 0);
            }
        }
    }
    return b;
}

bool AN2WRITE_WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error)
{
    const std::string temp = path + ".tmp";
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
