/*
 * wadencode.cpp -- run-length encoders of the WAD archives.
 */
#include "tools/wadpack/wadencode.h"

#include <algorithm>

namespace wadencode {

std::vector<uint8_t> EncodeByteRle(const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> out;
    size_t i = 0, n = data.size();
    std::vector<uint8_t> literal;
    auto flush = [&] {
        size_t pos = 0;
        while (pos < literal.size()) {
            size_t count = std::min<size_t>(128, literal.size() - pos);
            out.push_back((uint8_t)(int8_t)-(int)count);
            out.insert(out.end(), literal.begin() + pos, literal.begin() + pos + count);
            pos += count;
        }
        literal.clear();
    };
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 130 && data[i + run] == data[i])
            run++;
        if (run >= 3) {
            flush();
            out.push_back((uint8_t)(run - 3));
            out.push_back(data[i]);
            i += run;
        } else {
            literal.push_back(data[i]);
            i++;
        }
    }
    flush();
    return out;
}

std::vector<uint8_t> EncodeWordRle(const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> out;
    size_t words = data.size() / 2;
    auto word = [&](size_t k) { return (uint16_t)(data[2 * k] | (data[2 * k + 1] << 8)); };
    std::vector<size_t> literal; /* word indices */
    auto flush = [&] {
        size_t pos = 0;
        while (pos < literal.size()) {
            size_t count = std::min<size_t>(128, literal.size() - pos);
            out.push_back((uint8_t)(int8_t)-(int)count);
            for (size_t k = 0; k < count; k++) {
                out.push_back(data[2 * literal[pos + k]]);
                out.push_back(data[2 * literal[pos + k] + 1]);
            }
            pos += count;
        }
        literal.clear();
    };
    size_t i = 0;
    while (i < words) {
        size_t run = 1;
        while (i + run < words && run < 129 && word(i + run) == word(i))
            run++;
        if (run >= 2) {
            flush();
            out.push_back((uint8_t)(run - 2));
            out.push_back(data[2 * i]);
            out.push_back(data[2 * i + 1]);
            i += run;
        } else {
            literal.push_back(i);
            i++;
        }
    }
    flush();
    return out;
}

Packed Pack(const std::vector<uint8_t> &data, char wanted)
{
    Packed stored{'u', data};
    if (wanted == 'u')
        return stored;
    if (wanted == 'b')
        return {'b', EncodeByteRle(data)};
    bool even = data.size() % 2 == 0;
    if (wanted == 'w')
        return even ? Packed{'w', EncodeWordRle(data)} : stored;
    Packed best = stored;
    Packed b{'b', EncodeByteRle(data)};
    if (b.bytes.size() < best.bytes.size())
        best = b;
    if (even) {
        Packed w{'w', EncodeWordRle(data)};
        if (w.bytes.size() < best.bytes.size())
            best = w;
    }
    return best;
}

std::string IndexLine(const std::string &name, uint32_t offset, uint32_t packed, uint32_t unpacked, char type)
{
    return name + "," + std::to_string(offset) + "," + std::to_string(packed) + "," + std::to_string(unpacked) +
           "," + std::string(1, type);
}

} // namespace wadencode
