/*
 * Textures, material files and material scripts found through the hooks from mutated
 * copies of the generated samples: cuts, flipped bytes, huge sizes and garbage script
 * lines. Each find must come back (a loaded map or the dummy; a loaded or a default
 * material) with every file, data-file object and lexer released.
 */
#include <string>
#include <vector>

#include "source/csource/platform.h"
#include "source/csource/wadfile.h"
#include "tests/source/csource/corrupt_test_support.h"
#include "tests/source/csource/material_test_support.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "tools/wadpack/wadencode.h"
#include "vorlex/core/v1db/vxmodel.h"

namespace {

using namespace mattest;
using corrupttest::Case;

class MaterialCorruptTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        VxLogLevelSet(0);
    }
    /* Nothing the load opened is left behind. */
    void ExpectReleased()
    {
        EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0) << "a file left open";
        EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0);
        EXPECT_EQ(OpenCount(VX_MEMORY_LEXER), 0);
        EXPECT_EQ(DfTopType(), 0) << "the data-file object stack is not empty";
    }
    /* Finds name through the material hook for each case written as file, and drops
     * the material again. */
    void FindEachMaterial(const std::vector<Case> &cases, const std::string &file, const char *name)
    {
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
            WriteBytes(file, cases[i].bytes);
            vx_material *m = VxMaterialFind(name);
            ASSERT_NE(m, nullptr);
            ExpectReleased();
            VxMaterialRemove(m);
            VxMaterialFree(m);
            if (HasFailure())
                return;
        }
    }
};

TEST_F(MaterialCorruptTest, MutatedTexturesLoadOrAreTheDummy)
{
    std::string good = ReadBytes(MaterialSample("textures/sand01.pix"));
    ASSERT_FALSE(good.empty());
    std::string textures = Own(27, "textures");
    std::vector<Case> cases;
    corrupttest::Truncations(good, 0, 0, cases);
    corrupttest::ByteFlips(good, 0x9150, 500, cases);
    corrupttest::HugeFields(good, 0, 0x40, cases);
    MATERIAL_DummyMap();
    int pixelmaps = PixelmapCount();
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].what);
        WriteBytes(textures + "/broken.pix", cases[i].bytes);
        vx_pixelmap *pm = VxMapFind("broken");
        ASSERT_NE(pm, nullptr);
        ExpectReleased();
        if (pm != MATERIAL_DummyMap()) {
            VxMapRemove(pm);
            VxPixelmapFree(pm);
        }
        EXPECT_EQ(PixelmapCount(), pixelmaps) << "a half-read pixelmap left behind";
        if (HasFailure())
            return;
    }
}

TEST_F(MaterialCorruptTest, MutatedMaterialFilesLoadOrFallBack)
{
    std::string good = ReadBytes(MaterialSample("material/desert/sand02.mat"));
    ASSERT_FALSE(good.empty());
    std::vector<Case> cases;
    corrupttest::Truncations(good, 0, 0, cases);
    corrupttest::ByteFlips(good, 0x3A7, 500, cases);
    corrupttest::HugeFields(good, 0, good.size() < 0x80 ? good.size() : 0x80, cases);
    FindEachMaterial(cases, Own(3, "desert") + "/sand02.mat", "sand02");
}

TEST_F(MaterialCorruptTest, MutatedScriptsLoadOrFallBack)
{
    for (const char *sample : {"material/desert/sand01.scr", "material/desert/brick02.scr"}) {
        SCOPED_TRACE(sample);
        std::string good = ReadBytes(MaterialSample(sample));
        ASSERT_FALSE(good.empty());
        std::vector<Case> cases;
        corrupttest::GarbageLines(good, 0x5C7, 500, cases);
        corrupttest::ByteFlips(good, 0x5C8, 300, cases);
        corrupttest::Truncations(good, 0, 0, cases);
        std::string name = std::string(sample).substr(16, 7);
        FindEachMaterial(cases, Own(3, "desert") + "/" + name + ".scr", name.c_str());
        if (HasFailure())
            return;
    }
}

/* The same textures packed into a texture archive of their own and read through the
 * game's wad file system (the data-file reader's sniff, reads and seeks on a decoded
 * entry), stored and byte-coded. */
TEST_F(MaterialCorruptTest, MutatedTexturesThroughTheWadFileSystem)
{
    std::string good = ReadBytes(MaterialSample("textures/sand01.pix"));
    ASSERT_FALSE(good.empty());
    PlatformContext platform = {};
    PlatformContext *saved = g_platform;
    g_platform = &platform;
    WorldServices services = *WORLD_GetServices();
    services.wadFilesystem = &WadFilesystem;
    services.selectWad = [](int context) { WAD_SetContext(context); };
    WORLD_SetServices(&services);
    std::string base = dir_ + "/texwad";
    std::string folder = base;
    mkdir(folder.c_str(), 0755);
    platform.wadFolders[MATERIAL_WAD_TEXTURES] = (char *)folder.c_str();

    std::vector<Case> cases;
    corrupttest::Truncations(good, 0, 0, cases);
    corrupttest::ByteFlips(good, 0x9151, 200, cases);
    MATERIAL_DummyMap();
    int pixelmaps = PixelmapCount();
    for (char type : {'u', 'b'}) {
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE(std::string("type ") + type + ", case " + std::to_string(i) + ": " + cases[i].what);
            std::vector<uint8_t> plain(cases[i].bytes.begin(), cases[i].bytes.end());
            wadencode::Packed packed = wadencode::Pack(plain, type);
            WriteBytes(base + ".idx", wadencode::IndexLine("broken.pix", 0, (uint32_t)packed.bytes.size(),
                                                           (uint32_t)plain.size(), packed.type) +
                                          "\n");
            WriteBytes(base + ".wad", std::string(packed.bytes.begin(), packed.bytes.end()));
            WadArchive *archive = WAD_Open(nullptr, base.c_str());
            ASSERT_NE(archive, nullptr);
            platform.wads[MATERIAL_WAD_TEXTURES] = archive;
            vx_pixelmap *pm = VxMapFind("broken");
            ASSERT_NE(pm, nullptr);
            ExpectReleased();
            if (pm != MATERIAL_DummyMap()) {
                VxMapRemove(pm);
                VxPixelmapFree(pm);
            }
            EXPECT_EQ(PixelmapCount(), pixelmaps) << "a half-read pixelmap left behind";
            WAD_SetContext(0);
            WAD_Close(archive);
            platform.wads[MATERIAL_WAD_TEXTURES] = nullptr;
            if (HasFailure())
                break;
        }
    }
    g_platform = saved;
}

} // namespace
