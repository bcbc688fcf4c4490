/*
 * corrupt_cases.h -- the one generator of deterministic corruptions of a good file, for
 * every test that feeds a reader damaged input: truncations at every length up to a
 * bound (and past it at a stride), byte flips, huge values written over 32-bit
 * big-endian fields at random and over every 16- and 32-bit little-endian position of a
 * header, duplicated and dropped slices and binary chunks, and for text files dropped,
 * doubled, cut, number-swapped, retagged and garbage lines. The same seed gives the
 * same cases on every machine (the raw Mersenne twister, no library distributions).
 * TARQ_CORRUPT_SEED in the environment shifts every seed, for longer hunts by hand; the
 * regression runs leave it unset. A plan's counts default to the binary chunk files'
 * mix; set the ones a format needs and zero the rest.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

struct CorruptCase {
    std::string what; /* how the case was made, for the failure message */
    std::string bytes;
};

struct CorruptPlan {
    size_t truncate_up_to = 512; /* every cut length from 0 up to this (or the whole file) */
    size_t truncate_stride = 0;  /* past that bound, a further cut every this many bytes */
    int flips = 300;             /* byte corruptions */
    int flip_bytes = 1;          /* each flip case changes 1 up to this many bytes */
    int fields = 200;            /* 32-bit big-endian fields overwritten with a huge value */
    int slices = 100;            /* slices duplicated or dropped */
    int lines = 0;               /* line edits, for text files */
    int chunks = 0;              /* whole binary chunks doubled, dropped, moved, retagged or given huge counts */
    uint32_t chunk_ids = 69;     /* retagged chunks take an id below this */
    std::vector<std::string> tags = {}; /* text files: "*TAG" lines take one of these instead */
    int garbage_lines = 0;       /* text files: lines replaced by, or extended with, garbage */
    size_t le_fields_from = 0;   /* every position in [from, to) of the file gets each huge */
    size_t le_fields_to = 0;     /* 16- and 32-bit little-endian value in turn */
};

namespace corrupt_detail {

inline uint32_t pick(std::mt19937 &rng, size_t n) { return n ? (uint32_t)(rng() % n) : 0; }

inline std::vector<std::string> split_lines(const std::string &s)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p < s.size()) {
        size_t e = s.find('\n', p);
        if (e == std::string::npos)
            e = s.size();
        else
            e++;
        out.push_back(s.substr(p, e - p));
        p = e;
    }
    return out;
}

} // namespace corrupt_detail

/* The generator every corruption draws from: seed shifted by TARQ_CORRUPT_SEED. Tests
 * that make their own varied sample data take it from here too. */
inline std::mt19937 CorruptRng(uint32_t seed)
{
    if (const char *shift = getenv("TARQ_CORRUPT_SEED"))
        seed += (uint32_t)strtoul(shift, nullptr, 0) * 7919u;
    return std::mt19937(seed);
}

/* A number below n from the generator (0 when n is 0). */
inline uint32_t CorruptPick(std::mt19937 &rng, size_t n)
{
    return corrupt_detail::pick(rng, n);
}

namespace corrupt_detail {

inline void garbage_lines(const std::string &good, std::mt19937 &rng, int count, std::vector<CorruptCase> &out)
{
    static const char *const garbage[] = {
        "", "=", "==", "[", "]", "[]", "[section", "key", "key=", "=value", ",,,,", ",,,,,,,,,,,,",
        "a,b,c,d,e", "x,-1,-1,-1,u", "x,99999999999999999999,1,1,b", "x,0,4294967295,4294967295,w",
        "x,0,4294967296,1,u", "\xff\xfe\xfd", "\t \t", "-9223372036854775808", "99999999999999999999999999",
        "1e999", "nan", "0x7fffffff", "%s%s%s%n%n",
    };
    const size_t ngarbage = sizeof garbage / sizeof garbage[0];
    std::vector<std::string> lines;
    for (size_t start = 0; start <= good.size();) {
        size_t end = good.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(good.substr(start));
            break;
        }
        lines.push_back(good.substr(start, end - start));
        start = end + 1;
    }
    for (int i = 0; i < count; i++) {
        std::vector<std::string> l = lines;
        size_t at = pick(rng, l.size() + 1);
        std::string g;
        switch (pick(rng, 5)) {
        case 0: g = garbage[pick(rng, ngarbage)]; break;
        case 1: g = std::string(300 + pick(rng, 5000), (char)('A' + pick(rng, 26))); break;
        case 2:
            g = at < l.size() ? l[at] : std::string();
            g += std::string(1 + pick(rng, 600), "=,[]\t \r"[pick(rng, 7)]);
            break;
        case 3:
            for (size_t k = 0, m = pick(rng, 80); k < m; k++)
                g += (char)(1 + pick(rng, 255));
            break;
        default:
            g = at < l.size() ? l[at] : std::string();
            if (!g.empty())
                g[pick(rng, g.size())] = (char)rng();
            break;
        }
        if (at < l.size() && (rng() & 1))
            l[at] = g;
        else
            l.insert(l.begin() + (ptrdiff_t)at, g);
        std::string joined;
        for (size_t k = 0; k < l.size(); k++)
            joined += l[k] + (k + 1 < l.size() ? "\n" : "");
        out.push_back({"garbage line " + std::to_string(at), joined});
    }
}

inline void le_fields(const std::string &good, size_t first, size_t last, std::vector<CorruptCase> &out)
{
    static const uint32_t values32[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0x0000FFFFu};
    static const uint16_t values16[] = {0xFFFF, 0x7FFF, 0x8000, 0x1000};
    if (last > good.size())
        last = good.size();
    for (size_t at = first; at < last; at++) {
        for (uint32_t v : values32) {
            if (at + 4 > good.size())
                break;
            CorruptCase c{"u32 " + std::to_string(v) + " at " + std::to_string(at), good};
            for (int k = 0; k < 4; k++)
                c.bytes[at + k] = (char)((v >> (8 * k)) & 0xff);
            out.push_back(std::move(c));
        }
        for (uint16_t v : values16) {
            if (at + 2 > good.size())
                break;
            CorruptCase c{"u16 " + std::to_string(v) + " at " + std::to_string(at), good};
            c.bytes[at] = (char)(v & 0xff);
            c.bytes[at + 1] = (char)(v >> 8);
            out.push_back(std::move(c));
        }
    }
}

} // namespace corrupt_detail

/* The cases for one good file. */
inline std::vector<CorruptCase> CorruptCasesOf(const std::string &good, uint32_t seed, const CorruptPlan &plan = {})
{
    using namespace corrupt_detail;
    std::mt19937 rng = CorruptRng(seed);
    std::vector<CorruptCase> out;
    const size_t n = good.size();

    for (size_t cut = 0; cut < n && cut <= plan.truncate_up_to; cut++)
        out.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    if (plan.truncate_stride && plan.truncate_up_to < n)
        for (size_t cut = plan.truncate_up_to + plan.truncate_stride; cut < n; cut += plan.truncate_stride)
            out.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});

    static const uint8_t byte_values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, '\n', '"', ' '};
    for (int i = 0; i < plan.flips && n; i++) {
        std::string b = good;
        std::string what = "byte";
        int count = plan.flip_bytes > 1 ? 1 + (int)pick(rng, (size_t)plan.flip_bytes) : 1;
        for (int k = 0; k < count; k++) {
            size_t at = pick(rng, n);
            uint8_t v = (i & 1) ? byte_values[pick(rng, sizeof byte_values)] : (uint8_t)(b[at] ^ (1u << pick(rng, 8)));
            b[at] = (char)v;
            what += " " + std::to_string(at) + " = " + std::to_string(v);
        }
        out.push_back({what, b});
    }
    le_fields(good, plan.le_fields_from, plan.le_fields_to, out);
    garbage_lines(good, rng, plan.garbage_lines, out);

    static const uint32_t huge[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0x0000FFFFu, 0x40000000u, 0x00000000u};
    for (int i = 0; i < plan.fields && n >= 4; i++) {
        std::string b = good;
        size_t at = pick(rng, n - 3);
        if (i & 1)
            at &= ~(size_t)3; /* binary fields mostly sit on 4-byte boundaries */
        uint32_t v = huge[pick(rng, sizeof huge / sizeof huge[0])];
        for (int k = 0; k < 4; k++)
            b[at + k] = (char)(v >> (24 - 8 * k));
        out.push_back({"field " + std::to_string(at) + " = " + std::to_string(v), b});
    }

    for (int i = 0; i < plan.slices && n; i++) {
        size_t from = pick(rng, n), len = 1 + pick(rng, n - from < 64 ? n - from : 64);
        std::string b = good;
        if (i % 3 == 0) {
            b.erase(from, len);
            out.push_back({"drop " + std::to_string(len) + " at " + std::to_string(from), b});
        } else {
            size_t to = pick(rng, n + 1);
            b.insert(to, good.substr(from, len));
            out.push_back({"copy " + std::to_string(len) + " from " + std::to_string(from) + " to " + std::to_string(to), b});
        }
    }

    /* the binary chunk layout: 4-byte id, 4-byte length, body */
    std::vector<std::pair<size_t, size_t>> spans; /* offset and whole size of each chunk */
    auto be32 = [&](size_t at) {
        return (uint32_t)(uint8_t)good[at] << 24 | (uint32_t)(uint8_t)good[at + 1] << 16 |
               (uint32_t)(uint8_t)good[at + 2] << 8 | (uint32_t)(uint8_t)good[at + 3];
    };
    for (size_t at = 0; plan.chunks && at + 8 <= n;) {
        size_t whole = 8 + (size_t)be32(at + 4);
        if (whole > n - at)
            break;
        spans.push_back({at, whole});
        at += whole;
    }
    for (int i = 0; i < plan.chunks && !spans.empty(); i++) {
        auto c = spans[pick(rng, spans.size())];
        std::string body = good.substr(c.first, c.second), b = good;
        size_t to = spans[pick(rng, spans.size())].first;
        std::string what;
        switch (i % 5) {
        case 4: {
            uint32_t id = pick(rng, plan.chunk_ids);
            for (int k = 0; k < 4; k++)
                b[c.first + k] = (char)(id >> (24 - 8 * k));
            what = "chunk id " + std::to_string(id) + " at ";
            break;
        }
        case 0:
            b.insert(to, body);
            what = "double chunk at ";
            break;
        case 1:
            b.erase(c.first, c.second);
            what = "drop chunk at ";
            break;
        case 2:
            b.erase(c.first, c.second);
            b.insert(to <= c.first ? to : to - c.second, body);
            what = "move chunk at ";
            break;
        default: {
            /* the first word of the body (a count, where the chunk has one) made huge */
            if (c.second < 12)
                continue;
            uint32_t v = huge[pick(rng, 4)];
            for (int k = 0; k < 4; k++)
                b[c.first + 8 + k] = (char)(v >> (24 - 8 * k));
            what = "huge count in chunk at ";
            break;
        }
        }
        out.push_back({what + std::to_string(c.first), b});
    }

    static const char *numbers[] = {"4294967295", "2147483647", "-1", "-2147483648", "99999999999999999999", "0", "65536", "1e38", "nan"};
    std::vector<std::string> lines = split_lines(good);
    for (int i = 0; i < plan.lines && !lines.empty(); i++) {
        std::vector<std::string> l = lines;
        size_t at = pick(rng, l.size());
        std::string what;
        switch (i % (plan.tags.empty() ? 4 : 5)) {
        case 4: {
            /* a chunk header retagged: its body now goes to another handler */
            std::vector<size_t> heads;
            for (size_t k = 0; k < l.size(); k++)
                if (!l[k].empty() && l[k][0] == '*')
                    heads.push_back(k);
            if (heads.empty())
                continue;
            at = heads[pick(rng, heads.size())];
            std::string &s = l[at];
            size_t e = s.find_first_of(" \t\n", 1);
            s.replace(0, e == std::string::npos ? s.size() : e, "*" + plan.tags[pick(rng, plan.tags.size())]);
            what = "retag line ";
            break;
        }
        case 0:
            l.erase(l.begin() + (long)at);
            what = "drop line ";
            break;
        case 1:
            l.insert(l.begin() + (long)pick(rng, l.size() + 1), lines[at]);
            what = "double line ";
            break;
        case 2: {
            /* the first number on the line becomes a huge or odd one */
            std::string &s = l[at];
            size_t d = s.find_first_of("0123456789");
            if (d == std::string::npos)
                continue;
            size_t e = s.find_first_not_of("0123456789.xXabcdefABCDEF", d);
            s.replace(d, (e == std::string::npos ? s.size() : e) - d, numbers[pick(rng, sizeof numbers / sizeof numbers[0])]);
            what = "number on line ";
            break;
        }
        default:
            /* the line cut in its middle */
            l[at] = l[at].substr(0, pick(rng, l[at].size() + 1));
            what = "cut line ";
            break;
        }
        std::string b;
        for (auto &s : l)
            b += s;
        out.push_back({what + std::to_string(at), b});
    }
    return out;
}

/* The cases for one good file appended to out (after a good case, say). */
inline void CorruptCasesInto(std::vector<CorruptCase> &out, const std::string &good, uint32_t seed,
                             const CorruptPlan &plan)
{
    for (CorruptCase &c : CorruptCasesOf(good, seed, plan))
        out.push_back(std::move(c));
}

/* Bytes written as a C string literal body, for pasting a failing case into a test. */
inline std::string CorruptCaseLiteral(const std::string &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}
