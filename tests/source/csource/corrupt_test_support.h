/*
 * corrupt_test_support.h -- deterministic mutations of a good file for the corrupt-input
 * tests of the game's readers: every truncation up to a bound, seeded byte flips, and
 * huge values written over every field position of a header. The same seed gives the
 * same cases on every run, so a failing case is named by its index and can be replayed.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace corrupttest {

/* A small xorshift generator: fixed sequence for a seed on every platform. */
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return n ? (size_t)(next() % n) : 0; }
};

/* One mutated input and a short description of how it was made. */
struct Case {
    std::string bytes;
    std::string what;
};

/* Every prefix of good shorter than bound (all of them when bound is 0), then further
 * prefixes at a stride so that long files are cut everywhere without taking long. */
inline void Truncations(const std::string &good, size_t bound, size_t stride, std::vector<Case> &out)
{
    size_t limit = bound && bound < good.size() ? bound : good.size();
    for (size_t n = 0; n < limit; n++)
        out.push_back({good.substr(0, n), "cut at " + std::to_string(n)});
    if (stride)
        for (size_t n = limit; n < good.size(); n += stride)
            out.push_back({good.substr(0, n), "cut at " + std::to_string(n)});
}

/* count cases of 1..4 bytes each set to a random value (or with one bit flipped). */
inline void ByteFlips(const std::string &good, uint64_t seed, int count, std::vector<Case> &out)
{
    Rng rng(seed);
    for (int i = 0; i < count && !good.empty(); i++) {
        Case c{good, "flips"};
        int n = 1 + (int)rng.below(4);
        for (int k = 0; k < n; k++) {
            size_t at = rng.below(good.size());
            unsigned char v = (rng.next() & 1) ? (unsigned char)rng.next()
                                                : (unsigned char)(c.bytes[at] ^ (1u << rng.below(8)));
            c.bytes[at] = (char)v;
            c.what += " " + std::to_string(at) + "=" + std::to_string(v);
        }
        out.push_back(std::move(c));
    }
}

/* At each byte position in [first, last) (clipped to the file), the 16- and 32-bit
 * little-endian values that break counts, sizes and offsets. */
inline void HugeFields(const std::string &good, size_t first, size_t last, std::vector<Case> &out)
{
    static const uint32_t values32[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0x0000FFFFu};
    static const uint16_t values16[] = {0xFFFF, 0x7FFF, 0x8000, 0x1000};
    if (last > good.size())
        last = good.size();
    for (size_t at = first; at < last; at++) {
        for (uint32_t v : values32) {
            if (at + 4 > good.size())
                break;
            Case c{good, "u32 " + std::to_string(v) + " at " + std::to_string(at)};
            for (int k = 0; k < 4; k++)
                c.bytes[at + k] = (char)((v >> (8 * k)) & 0xff);
            out.push_back(std::move(c));
        }
        for (uint16_t v : values16) {
            if (at + 2 > good.size())
                break;
            Case c{good, "u16 " + std::to_string(v) + " at " + std::to_string(at)};
            c.bytes[at] = (char)(v & 0xff);
            c.bytes[at + 1] = (char)(v >> 8);
            out.push_back(std::move(c));
        }
    }
}

/* For text formats: lines of good replaced by, or extended with, garbage. */
inline void GarbageLines(const std::string &good, uint64_t seed, int count, std::vector<Case> &out)
{
    static const char *const garbage[] = {
        "",
        "=",
        "==",
        "[",
        "]",
        "[]",
        "[section",
        "key",
        "key=",
        "=value",
        ",,,,",
        ",,,,,,,,,,,,",
        "a,b,c,d,e",
        "x,-1,-1,-1,u",
        "x,99999999999999999999,1,1,b",
        "x,0,4294967295,4294967295,w",
        "x,0,4294967296,1,u",
        "\xff\xfe\xfd",
        "\t \t",
        "-9223372036854775808",
        "99999999999999999999999999",
        "1e999",
        "nan",
        "0x7fffffff",
        "%s%s%s%n%n",
    };
    const size_t ngarbage = sizeof garbage / sizeof garbage[0];
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= good.size()) {
        size_t end = good.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(good.substr(start));
            break;
        }
        lines.push_back(good.substr(start, end - start));
        start = end + 1;
    }
    Rng rng(seed);
    for (int i = 0; i < count; i++) {
        std::vector<std::string> l = lines;
        size_t at = rng.below(l.size() + 1);
        std::string g;
        switch (rng.below(5)) {
        case 0: g = garbage[rng.below(ngarbage)]; break;
        case 1: g = std::string(300 + rng.below(5000), (char)('A' + rng.below(26))); break;
        case 2:
            g = at < l.size() ? l[at] : std::string();
            g += std::string(1 + rng.below(600), "=,[]\t \r"[rng.below(7)]);
            break;
        case 3:
            for (size_t k = 0, n = rng.below(80); k < n; k++)
                g += (char)(1 + rng.below(255));
            break;
        default:
            g = at < l.size() ? l[at] : std::string();
            if (!g.empty())
                g[rng.below(g.size())] = (char)rng.next();
            break;
        }
        if (at < l.size() && (rng.next() & 1))
            l[at] = g;
        else
            l.insert(l.begin() + (ptrdiff_t)at, g);
        std::string joined;
        for (size_t k = 0; k < l.size(); k++)
            joined += l[k] + (k + 1 < l.size() ? "\n" : "");
        out.push_back({joined, "garbage line " + std::to_string(at)});
    }
}

} // namespace corrupttest
