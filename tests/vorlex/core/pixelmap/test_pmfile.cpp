#include <gmock/gmock.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmdev.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

using ::testing::HasSubstr;

namespace {

class PixelmapFiles : public VxLibraryFileTest {
protected:
    /* The failure text of loading name ("" when it loads). */
    std::string loadFailure(const std::string &name)
    {
        try {
            vx_pixelmap *pm[4];
            VxPixelmapLoadMany(name.c_str(), pm, 4);
        } catch (const VxDiagFailure &e) {
            return e.what();
        }
        return "";
    }
};

/* An 8-bit indexed pixelmap with a palette of 256 colours. */
vx_pixelmap *indexed_with_palette()
{
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 7, 3, nullptr, 0);
    pm->identifier = VxResStrDup(pm, "checker");
    pm->origin_x = 3;
    pm->origin_y = -1;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 7; x++)
            VxPixelmapPixelSet(pm, x - 3, y + 1, (vx_uint32)(x * 37 + y * 11));
    vx_pixelmap *pal = VxMemPixelmapAllocate(VX_PMT_RGBX_888, 1, 256, nullptr, 0);
    pal->identifier = VxResStrDup(pal, "palette");
    for (int i = 0; i < 256; i++)
        VxPixelmapPixelSet(pal, 0, i, (vx_uint32)(i << 16 | (255 - i) << 8 | (i * 3 & 255)));
    pm->map = pal;
    VxResAdd(pm, pal);
    return pm;
}

/* A 16-bit 8 x 8 pixelmap whose pixel memory holds its mip chain (8, 4, 2, 1). */
vx_pixelmap *with_mips(vx_uint16 side = 8)
{
    size_t bytes = (size_t)VxPixelmapFileDataSize(VX_PMT_RGB_565, side, side, 1);
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, side, side, nullptr, VX_PMAF_NO_PIXELS);
    pm->pixels = VxResAllocate(pm, bytes, VX_MEMORY_PIXELS);
    pm->mip_offset = 1;
    pm->identifier = VxResStrDup(pm, "mipped");
    vx_uint16 *p = (vx_uint16 *)pm->pixels;
    for (size_t i = 0; i < bytes / 2; i++)
        p[i] = (vx_uint16)(i * 521 + 7);
    return pm;
}

std::string pixel_bytes(const vx_pixelmap *pm)
{
    int b = _VxPmTypeInfo[pm->type].bits / 8;
    if (pm->mip_offset)
        return std::string((const char *)pm->pixels,
                           (size_t)VxPixelmapFileDataSize(pm->type, pm->width, pm->height, 1));
    std::string s;
    for (int y = 0; y < pm->height; y++)
        s.append((const char *)pm->pixels + (pm->base_y + y) * pm->row_bytes + pm->base_x * b, (size_t)(b * pm->width));
    return s;
}

void expect_same_record(const vx_pixelmap *a, const vx_pixelmap *b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->type, b->type);
    EXPECT_EQ(a->row_bytes, b->row_bytes);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->origin_x, b->origin_x);
    EXPECT_EQ(a->origin_y, b->origin_y);
    EXPECT_EQ(a->mip_offset, b->mip_offset);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(a->base_x, b->base_x);
    EXPECT_EQ(a->base_y, b->base_y);
    EXPECT_STREQ(a->identifier, b->identifier);
    EXPECT_EQ(pixel_bytes(a), pixel_bytes(b));
    EXPECT_EQ(a->map == nullptr, b->map == nullptr);
    if (a->map && b->map)
        expect_same_record(a->map, b->map);
}

/* Chunks of a binary data file: id, offset of the header, body length. */
struct Chunk {
    vx_uint32 id;
    size_t at;
    vx_uint32 length;
};

vx_uint32 be32(const std::string &s, size_t at)
{
    return (vx_uint32)(vx_uint8)s[at] << 24 | (vx_uint32)(vx_uint8)s[at + 1] << 16 | (vx_uint32)(vx_uint8)s[at + 2] << 8 |
           (vx_uint8)s[at + 3];
}

std::string be32s(vx_uint32 v)
{
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

std::vector<Chunk> chunks(const std::string &s)
{
    std::vector<Chunk> out;
    for (size_t at = 0; at + 8 <= s.size();) {
        Chunk c = {be32(s, at), at, be32(s, at + 4)};
        out.push_back(c);
        at += 8 + c.length;
    }
    return out;
}

const Chunk &find_chunk(const std::vector<Chunk> &cs, vx_uint32 id, int nth = 0)
{
    for (auto &c : cs)
        if (c.id == id && nth-- == 0)
            return c;
    static Chunk none = {0xFFFFFFFF, 0, 0};
    return none;
}

TEST_F(PixelmapFiles, RoundTripsInBothEncodings)
{
    vx_pixelmap *parent = VxMemPixelmapAllocate(VX_PMT_RGB_888, 16, 8, nullptr, VX_PMAF_BOTTOM_UP);
    parent->identifier = VxResStrDup(parent, "parent");
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            VxPixelmapPixelSet(parent, x, y, (vx_uint32)(y << 16 | x << 8 | (x ^ y)));
    vx_pixelmap *sub = VxPixelmapAllocateSub(parent, 3, 2, 5, 4);

    struct {
        const char *what;
        vx_pixelmap *pm;
    } table[] = {{"palette", indexed_with_palette()}, {"mips", with_mips()}, {"sub", sub}};
    for (auto &row : table) {
        for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
            SCOPED_TRACE(testing::Message() << row.what << " mode " << mode);
            VxWriteModeSet(mode);
            EXPECT_EQ(VxPixelmapSave("one.pix", row.pm), 1u);
            vx_pixelmap *back = VxPixelmapLoad("one.pix");
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->type, row.pm->type);
            EXPECT_EQ(back->width, row.pm->width);
            EXPECT_EQ(back->height, row.pm->height);
            EXPECT_EQ(back->origin_x, row.pm->origin_x);
            EXPECT_EQ(back->origin_y, row.pm->origin_y);
            EXPECT_EQ(back->mip_offset, row.pm->mip_offset);
            EXPECT_EQ(back->base_x, 0);
            EXPECT_EQ(back->base_y, 0);
            EXPECT_EQ(back->row_bytes, _VxPmTypeInfo[back->type].bits / 8 * back->width);
            EXPECT_EQ(back->flags, VX_PMF_LINEAR | VX_PMF_WHOLE_PIXEL_ROWS);
            EXPECT_STREQ(back->identifier, row.pm->identifier);
            EXPECT_EQ(pixel_bytes(back), pixel_bytes(row.pm));
            /* Its pixels, name and palette belong to it. */
            EXPECT_TRUE(VxResIsChild(back, back->pixels));
            if (back->identifier) {
                EXPECT_TRUE(VxResIsChild(back, back->identifier));
            }
            ASSERT_EQ(back->map == nullptr, row.pm->map == nullptr);
            if (back->map) {
                EXPECT_TRUE(VxResIsChild(back, back->map));
                EXPECT_STREQ(back->map->identifier, "palette");
                EXPECT_EQ(back->map->height, 256);
                EXPECT_EQ(pixel_bytes(back->map), pixel_bytes(row.pm->map));
            }
            VxPixelmapFree(back);
        }
    }
}

TEST_F(PixelmapFiles, TextAndBinaryReadToIdenticalRecords)
{
    vx_pixelmap *pms[2] = {indexed_with_palette(), with_mips()};
    VxWriteModeSet(VX_FS_MODE_BINARY);
    EXPECT_EQ(VxPixelmapSaveMany("both.pix", pms, 2), 2u);
    VxWriteModeSet(VX_FS_MODE_TEXT);
    EXPECT_EQ(VxPixelmapSaveMany("both.txt", pms, 2), 2u);
    EXPECT_EQ(readFile("both.txt").substr(0, 8), "*FILE_IN");
    EXPECT_EQ(readFile("both.pix").substr(0, 8), std::string("\0\0\0\x12\0\0\0\x08", 8));
    vx_pixelmap *bin[2], *txt[2];
    ASSERT_EQ(VxPixelmapLoadMany("both.pix", bin, 2), 2u);
    ASSERT_EQ(VxPixelmapLoadMany("both.txt", txt, 2), 2u);
    expect_same_record(bin[0], txt[0]);
    expect_same_record(bin[1], txt[1]);
}

TEST_F(PixelmapFiles, ChunkRunsAndStoredRowBytes)
{
    /* An 8-bit map with a palette: PIXELMAP, palette run, ADD_MAP, PIXELS, END. */
    VxWriteModeSet(VX_FS_MODE_BINARY);
    VxPixelmapSave("pal.pix", indexed_with_palette());
    std::string bytes = readFile("pal.pix");
    std::vector<vx_uint32> ids;
    for (auto &c : chunks(bytes))
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<vx_uint32>{DF_CHUNK_FILE_INFO, DF_CHUNK_PIXELMAP, DF_CHUNK_PIXELMAP, DF_CHUNK_PIXELS,
                                           DF_CHUNK_ADD_MAP, DF_CHUNK_PIXELS, DF_CHUNK_END}));
    EXPECT_EQ(be32(bytes, 8), (vx_uint32)DF_FILE_TYPE_PIXELMAP);

    /* A 256 x 256 RGB_565 chain is one block of 2-byte elements. */
    VxPixelmapSave("big.pix", with_mips(256));
    bytes = readFile("big.pix");
    const Chunk pixels = find_chunk(chunks(bytes), DF_CHUNK_PIXELS);
    EXPECT_EQ(be32(bytes, pixels.at + 8), 65536u + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1);
    EXPECT_EQ(be32(bytes, pixels.at + 12), 2u);
    EXPECT_EQ(pixels.length, 8u + 87381 * 2);
    /* Big-endian elements. */
    vx_uint16 first = ((vx_uint16 *)with_mips(256)->pixels)[1];
    EXPECT_EQ((vx_uint8)bytes[pixels.at + 18], first >> 8);
    EXPECT_EQ((vx_uint8)bytes[pixels.at + 19], first & 0xFF);

    /* Types under 8 bits store row bytes 0 and no pixel bytes. */
    vx_pixelmap *nib = VxMemPixelmapAllocate(VX_PMT_INDEX_4, 6, 2, nullptr, 0);
    VxPixelmapSave("nib.pix", nib);
    bytes = readFile("nib.pix");
    const Chunk head = find_chunk(chunks(bytes), DF_CHUNK_PIXELMAP);
    EXPECT_EQ(bytes[head.at + 8], VX_PMT_INDEX_4);
    EXPECT_EQ(bytes.substr(head.at + 9, 2), std::string("\0\0", 2));
    EXPECT_EQ(be32(bytes, find_chunk(chunks(bytes), DF_CHUNK_PIXELS).at + 8), 0u);
    vx_pixelmap *back = VxPixelmapLoad("nib.pix");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 6);
    EXPECT_EQ(back->row_bytes, 0);

    /* A mip chain needs a square, unpadded pixelmap with power-of-two sides. */
    vx_pixelmap *oblong = VxMemPixelmapAllocate(VX_PMT_RGB_565, 64, 32, nullptr, 0);
    oblong->mip_offset = 1;
    try {
        VxPixelmapSave("bad.pix", oblong);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("File system currently only supports contiguos mipmaps"));
    }

    /* Pixel types without a symbol cannot be written as text. */
    VxWriteModeSet(VX_FS_MODE_TEXT);
    vx_pixelmap *odd = VxMemPixelmapAllocate(26, 2, 2, nullptr, 0);
    try {
        VxPixelmapSave("odd.txt", odd);
        ADD_FAILURE();
    } catch (const VxDiagFailure &e) {
        EXPECT_THAT(e.what(), HasSubstr("Unknown enum 26"));
    }
}

TEST_F(PixelmapFiles, ManyPixelmapsInOneFile)
{
    vx_pixelmap *pms[3] = {indexed_with_palette(), with_mips(), VxMemPixelmapAllocate(VX_PMT_ALPHA_8, 3, 3, nullptr, 0)};
    pms[2]->identifier = VxResStrDup(pms[2], "third");
    for (int mode : {VX_FS_MODE_BINARY, VX_FS_MODE_TEXT}) {
        VxWriteModeSet(mode);
        EXPECT_EQ(VxPixelmapSaveMany("three.pix", pms, 3), 3u);
        vx_pixelmap *first = VxPixelmapLoad("three.pix");
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->identifier, "checker");
        vx_pixelmap *out[5] = {};
        EXPECT_EQ(VxPixelmapLoadMany("three.pix", out, 2), 2u);
        EXPECT_STREQ(out[1]->identifier, "mipped");
        EXPECT_EQ(VxPixelmapLoadMany("three.pix", out, 5), 3u);
        EXPECT_STREQ(out[2]->identifier, "third");
        EXPECT_EQ(out[3], nullptr);
    }
    EXPECT_EQ(VxPixelmapLoad("missing.pix"), nullptr);
    EXPECT_EQ(VxPixelmapLoadMany("missing.pix", pms, 3), 0u);
    writeFile("text.pix", "just text\n");
    EXPECT_EQ(VxPixelmapLoad("text.pix"), nullptr);
    EXPECT_EQ(VxPixelmapSave("no/such/folder/x.pix", pms[0]), 0u);
}

TEST_F(PixelmapFiles, UnknownChunksAreSkipped)
{
    VxWriteModeSet(VX_FS_MODE_BINARY);
    vx_pixelmap *pm = indexed_with_palette();
    VxPixelmapSave("good.pix", pm);
    std::string bytes = readFile("good.pix");
    /* An unknown chunk and a listed-nowhere one before the pixels. */
    size_t at = find_chunk(chunks(bytes), DF_CHUNK_PIXELS, 1).at;
    std::string extra = be32s(0x1234) + be32s(5) + "hello" + be32s(DF_CHUNK_SATURN_MODEL) + be32s(0);
    writeFile("extra.pix", bytes.substr(0, at) + extra + bytes.substr(at));
    expect_same_record(VxPixelmapLoad("good.pix"), VxPixelmapLoad("extra.pix"));

    VxWriteModeSet(VX_FS_MODE_TEXT);
    VxPixelmapSave("good.txt", pm);
    std::string text = readFile("good.txt");
    size_t pos = text.rfind("*PIXELS");
    writeFile("extra.txt", text.substr(0, pos) + "*0x00001234 2\n  struct anything\n  hello there\n*SATURN_MODEL 0\n" +
                               text.substr(pos));
    expect_same_record(VxPixelmapLoad("good.txt"), VxPixelmapLoad("extra.txt"));
}

TEST_F(PixelmapFiles, CorruptTwinsFailWithTheirMessages)
{
    VxWriteModeSet(VX_FS_MODE_BINARY);
    vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_RGB_565, 4, 3, nullptr, 0);
    pm->identifier = VxResStrDup(pm, "tile");
    VxPixelmapFill(pm, 0x1234);
    VxPixelmapSave("good.pix", pm);
    const std::string good = readFile("good.pix");
    EXPECT_EQ(loadFailure("good.pix"), "");
    const std::vector<Chunk> cs = chunks(good);
    const Chunk &head = find_chunk(cs, DF_CHUNK_PIXELMAP), &pixels = find_chunk(cs, DF_CHUNK_PIXELS);
    const size_t count_at = pixels.at + 8, size_at = pixels.at + 12, data_at = pixels.at + 16;
    const size_t type_at = head.at + 8, width_at = head.at + 11, mip_at = head.at + 19;

    auto with = [&](size_t at, const std::string &bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    /* The pixel block with one element more, and its chunk length to match. */
    std::string longer = good.substr(0, data_at) + "\xAB\xCD" + good.substr(data_at);
    longer.replace(count_at, 4, be32s(13));
    longer.replace(pixels.at + 4, 4, be32s(pixels.length + 2));
    std::string shorter = good.substr(0, data_at) + good.substr(data_at + 2);
    shorter.replace(count_at, 4, be32s(11));
    shorter.replace(pixels.at + 4, 4, be32s(pixels.length - 2));

    struct {
        const char *name;
        std::string bytes;
        const char *message;
    } table[] = {
        {"longer.pix", longer, "Pixel block of 26 bytes in longer.pix does not fit pixelmap tile (4 x 3, type 5): 24 bytes needed"},
        {"shorter.pix", shorter, "Pixel block of 22 bytes in shorter.pix does not fit pixelmap tile"},
        {"element.pix", with(size_at, be32s(1)), "block size mismatch"},
        {"type.pix", with(type_at, std::string(1, (char)200)), "has unknown pixel type 200"},
        {"wide.pix", with(width_at, std::string("\x4E\x20", 2)), "is too wide: 20000 pixels"},
        {"mips.pix", with(mip_at, std::string("\0\1", 2)), "has a mip chain but is 4 x 3"},
        {"orphan.pix", good.substr(0, head.at) + good.substr(pixels.at), "DatafileStack type mismatch, wanted 2, got 21"},
        {"add_map.pix", good.substr(0, pixels.at) + be32s(DF_CHUNK_ADD_MAP) + be32s(0) + good.substr(pixels.at),
         "DatafileStack type mismatch, wanted 2, got 21"},
    };
    for (auto &row : table) {
        writeFile(row.name, row.bytes);
        EXPECT_THAT(loadFailure(row.name), HasSubstr(row.message)) << row.name;
    }

    /* Cut inside a chunk (a short read): the pixelmap being read is not kept, and the
     * load says where the file ended. */
    struct {
        const char *name;
        std::string bytes;
        const char *warning;
    } cut[] = {
        {"cut_in_block.pix", good.substr(0, data_at + 5), "Chunk PIXELS of 32 bytes runs past the end of cut_in_block.pix"},
        {"cut_in_header.pix", good.substr(0, head.at + 12), "Chunk PIXELMAP of"},
        {"cut_in_chunk_header.pix", good.substr(0, pixels.at + 6), "ends inside a chunk header"},
        {"count_huge.pix", with(count_at, be32s(0x40000000)), "Block of 1073741824 elements of 2 bytes runs past the end"},
    };
    for (auto &row : cut) {
        writeFile(row.name, row.bytes);
        VxTestWarnings().clear();
        EXPECT_EQ(VxPixelmapLoad(row.name), nullptr) << row.name;
        ASSERT_EQ(VxTestWarnings().size(), 1u) << row.name;
        EXPECT_THAT(VxTestWarnings()[0], HasSubstr(row.warning)) << row.name;
    }

    /* Cut at a chunk boundary before END: the pixelmap was completed and is kept. */
    writeFile("no_end.pix", good.substr(0, find_chunk(cs, DF_CHUNK_END).at));
    VxTestWarnings().clear();
    vx_pixelmap *kept = VxPixelmapLoad("no_end.pix");
    ASSERT_NE(kept, nullptr);
    expect_same_record(kept, VxPixelmapLoad("good.pix"));
    ASSERT_EQ(VxTestWarnings().size(), 1u);
    EXPECT_THAT(VxTestWarnings()[0], HasSubstr("no_end.pix ends without the END of pixelmap tile; it is kept"));

    /* The text twins. */
    VxWriteModeSet(VX_FS_MODE_TEXT);
    VxPixelmapSave("good.txt", pm);
    const std::string text = readFile("good.txt");
    EXPECT_EQ(loadFailure("good.txt"), "");
    size_t data = text.find("    00000000: ");
    std::string text_short = text;
    text_short.replace(text.find("  block 12"), 10, "  block 11");
    struct {
        const char *name;
        std::string text;
        const char *message;
    } text_table[] = {
        {"short.txt", text_short, "block data longer than its count"},
        {"bigger.txt", std::string(text).replace(text.find("  block 12"), 10, "  block 13"), "block address mismatch"},
        {"type.txt", std::string(text).replace(text.find("VX_PMT_RGB_565"), 14, "VX_PMT_RGB_566"), "Unknown enum string: VX_PMT_RGB_566"},
        {"member.txt", std::string(text).replace(text.find("uint_16   4"), 7, "int_16 "), "Unknown member identifer \"int_16\""},
    };
    for (auto &row : text_table) {
        writeFile(row.name, row.text);
        EXPECT_THAT(loadFailure(row.name), HasSubstr(row.message)) << row.name;
    }
    struct {
        const char *name;
        std::string text;
        const char *warning;
    } text_cut[] = {
        {"cut.txt", text.substr(0, data + 20), "Block of 12 elements of 2 bytes runs past the end of cut.txt"},
        {"blank.txt", text.substr(0, data) + std::string(60, ' ') + "\n", "Unexpected EOF in block"},
    };
    for (auto &row : text_cut) {
        writeFile(row.name, row.text);
        VxTestWarnings().clear();
        EXPECT_EQ(VxPixelmapLoad(row.name), nullptr) << row.name;
        ASSERT_EQ(VxTestWarnings().size(), 1u) << row.name;
        EXPECT_THAT(VxTestWarnings()[0], HasSubstr(row.warning)) << row.name;
    }
}

TEST_F(PixelmapFiles, OldPixelmapChunksRead)
{
    /* The older record has no mip_offset: type, row_bytes, width, height, origin, name. */
    std::string bytes = std::string("\0\0\0\x12\0\0\0\x08\0\0\0\x02\0\0\0\x02", 16) + be32s(DF_CHUNK_OLD_PIXELMAP) +
                        be32s(11 + 4) + std::string("\x03\0\0\0\x02\0\x01\0\0\0\0old\0", 15) +
                        be32s(DF_CHUNK_PIXELS) + be32s(8 + 2) + be32s(2) + be32s(1) + "\x07\x09" + be32s(0) + be32s(0);
    writeFile("old.pix", bytes);
    vx_pixelmap *pm = VxPixelmapLoad("old.pix");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->type, VX_PMT_INDEX_8);
    EXPECT_EQ(pm->width, 2);
    EXPECT_EQ(pm->height, 1);
    EXPECT_EQ(pm->mip_offset, 0);
    EXPECT_STREQ(pm->identifier, "old");
    EXPECT_EQ(VxPixelmapPixelQuery(pm, 1, 0), 9u);
}

}  // namespace
