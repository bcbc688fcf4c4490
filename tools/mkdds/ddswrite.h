/*
 * ddswrite.h -- writes DDS textures: 2-D with mips and 3-D volumes, uncompressed
 * (R8, R8G8, RGBA8, BGRA8 and their sRGB forms, RGBA16F, R32F, legacy L8 and A8L8) or
 * block-compressed (BC1, BC3, BC4 and BC5 through stb_dxt; BC2 from stb_dxt's colour
 * blocks with explicit alpha; BC7 as single-subset blocks), with a legacy header where
 * the format has one, else a DX10 header. Also makes the damaged twins of a good file
 * for the readers' tests.
 *
 * Pictures come in as RGBA8 (depth slices one after another); mips are box-filtered.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum class DdsFormat {
    R8, R8G8, RGBA8, RGBA8_SRGB, BGRA8, BGRA8_SRGB, RGBA16F, R32F, L8, A8L8,
    BC1, BC1_SRGB, BC2, BC2_SRGB, BC3, BC3_SRGB, BC4, BC5, BC7, BC7_SRGB,
};

/* A picture in RGBA8, depth slices one after another. */
struct DdsPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    std::vector<uint8_t> rgba;
};

enum class DdsHeader { Auto, Legacy, Dx10 };

struct DdsWriteOptions {
    DdsFormat format = DdsFormat::RGBA8;
    uint32_t mips = 1;     /* 0: the full chain down to 1x1x1 */
    DdsHeader header = DdsHeader::Auto; /* Auto: legacy where the format has one */
};

/* The writer's name of a format ("BC1", "RGBA8_SRGB"); and back. */
const char *DDSWRITE_FormatName(DdsFormat format);
bool DDSWRITE_FormatByName(const std::string &name, DdsFormat *format);
std::vector<DdsFormat> DDSWRITE_Formats();
bool DDSWRITE_IsCompressed(DdsFormat format);
/* Whether a legacy (pre-DX10) header can describe the format; L8 and A8L8 have no DX10 one. */
bool DDSWRITE_HasLegacyHeader(DdsFormat format);
bool DDSWRITE_HasDx10Header(DdsFormat format);

/* Generated pictures: "gradient" (red across, green down, blue through the depth),
 * "blocks" (each 4x4 block one colour of a small palette whose values every format
 * keeps exactly), "checker" (8-pixel squares). Empty picture for an unknown name. */
DdsPicture DDSWRITE_Pattern(const std::string &name, uint32_t width, uint32_t height, uint32_t depth,
                            uint32_t variant);
std::vector<std::string> DDSWRITE_PatternNames();

/* The picture at mip `level` of the chain (box filter over 2x2x2 texels). */
DdsPicture DDSWRITE_Downsample(const DdsPicture &picture);

/* Encodes the file. mipPayloads, when given, receives each mip's bytes as the file holds
 * them (all depth slices). False with a message on bad input. */
bool DDSWRITE_Build(const DdsPicture &top, const DdsWriteOptions &options, std::string *file,
                    std::vector<std::string> *mipPayloads, std::string *error);

/* Damaged twins of a good file: "magic", "cut-header", "cut-data", "cube", "array",
 * "mips", "format", "size". */
std::vector<std::string> DDSWRITE_CorruptionKinds();
bool DDSWRITE_Corrupt(const std::string &good, const std::string &kind, std::string *out, std::string *error);
