/*
 * achievewrite.h -- the achievements configuration as the game reads it: a JSON object
 * with one member per achievement id, each an object with a number "threshold", stored
 * scrambled (byte i XOR byte i mod 4 of a four-byte key, first key byte first), and the
 * digest row the game database checks it against (the FNV-1 64 hash of the salt
 * followed by the stored bytes, little-endian in the first 8 bytes of the hash blob).
 * Used by the mkachieve tool and the tests.
 *
 * Platform services: the host's C library (write, rename).
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define ACHIEVEWRITE_DEFAULT_KEY 0x4B656C76u /* the game's default AchievementsKey */

/* The JSON text of a source document (comments allowed), checked: an object of objects,
 * each with a number "threshold". False with the cause. */
bool ACHIEVEWRITE_Text(const std::string &sourceFile, std::string *json, std::string *error);
/* The bytes XORed with the key (the same call unscrambles). */
std::vector<uint8_t> ACHIEVEWRITE_Scramble(const std::string &bytes, uint32_t key);
/* The FNV-1 64 hash of salt followed by the stored bytes. */
uint64_t ACHIEVEWRITE_Digest(const std::string &salt, const std::vector<uint8_t> &stored);
/* The SQL statement that stores the digest row. */
std::string ACHIEVEWRITE_DigestSql(const std::string &salt, const std::vector<uint8_t> &stored);
/* Writes bytes to path through a temporary file; false with the cause. */
bool ACHIEVEWRITE_WriteFile(const std::string &path, const void *bytes, size_t size, std::string *error);
