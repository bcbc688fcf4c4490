/*
 * demowrite.h -- demo recordings: the pad word of every 30 Hz tick, 4 bytes each,
 * little-endian, at most 2,400 ticks; a word of 0xFFFFFFFF ends the replay early.
 *
 * A pad script has one step per line, "TICKS NAME..." (a repeat count and the buttons
 * held for those ticks: FORWARD, BACKWARD, LEFT, RIGHT, JUMP, SWIM, SIDESTEP_LEFT,
 * SIDESTEP_RIGHT, START, SELECT, TAIL_SWIPE, CHANGE_DIRECTION, NONE, END, or a number
 * such as 0x10001), with '#' starting a comment. Used by the mkdemo tool and the tests.
 *
 * Platform services: the host's C library (write, rename).
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define DEMO_MAX_TICKS 2400

/* The pad words of a script; false with the line and cause on a bad line or too many ticks. */
bool DEMOWRITE_Parse(const std::string &script, std::vector<uint32_t> *words, std::string *error);
/* The file bytes of the words. */
std::vector<uint8_t> DEMOWRITE_Bytes(const std::vector<uint32_t> &words);
/* Writes the file through a temporary file; false with the cause. */
bool DEMOWRITE_Write(const std::string &path, const std::vector<uint32_t> &words, std::string *error);
