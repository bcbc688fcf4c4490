/*
 * wadencode.h -- the writing side of the WAD archives: the two run-length codes and the
 * index line, as the game's reader expects them.
 *
 * Byte code: a control byte n (signed); n < 0 copies the next -n bytes (1..128), n >= 0
 * repeats the next byte n + 3 times (3..130). Word code: the same over little-endian
 * 16-bit words, repeats of n + 2 (2..129). Only whole words are coded, so the word code
 * applies to data of even length.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace wadencode {

std::vector<uint8_t> EncodeByteRle(const std::vector<uint8_t> &data);
/* Data of even length only (the caller checks). */
std::vector<uint8_t> EncodeWordRle(const std::vector<uint8_t> &data);

struct Packed {
    char type; /* 'u', 'b' or 'w' */
    std::vector<uint8_t> bytes;
};
/* The smallest of the stored form and the codes that apply ('a'), or the type asked for
 * ('u', 'b', 'w'; 'w' falls back to 'u' for odd lengths). */
Packed Pack(const std::vector<uint8_t> &data, char wanted);

/* "name,offset,packed,unpacked,type" */
std::string IndexLine(const std::string &name, uint32_t offset, uint32_t packed, uint32_t unpacked, char type);

} // namespace wadencode
