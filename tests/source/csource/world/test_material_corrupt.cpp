/*
 * Textures, material files and material scripts found through the hooks from mutated
 * copies of the generated samples: cuts, flipped bytes, huge sizes and garbage script
 * lines. Each find must come back (a loaded map or the dummy; a loaded or a default
 * material) with every file, data-file object and lexer released.
 */
#include <string>
#include <vector>

#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/support/corrupt_cases.h"
#include "tests/source/csource/world/material_test_support.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "tools/wadpack/wadencode.h"
#include "vorlex/core/v1db/vxmodel.h"

namespace {

using namespace mattest;
using Case = CorruptCase;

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
    CorruptCasesInto(cases, good, 0x9150,
                     {.truncate_up_to = SIZE_MAX, .flips = 300, .flip_bytes = 4, .fields = 0, .slices = 0,
                      .le_fields_from = 0, .le_fields_to = 0x40});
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
    CorruptCasesInto(cases, good, 0x3A7,
                     {.truncate_up_to = SIZE_MAX, .flips = 300, .flip_bytes = 4, .fields = 0, .slices = 0,
                      .le_fields_from = 0, .le_fields_to = 0x50});
    FindEachMaterial(cases, Own(3, "desert") + "/sand02.mat", "sand02");
}

TEST_F(MaterialCorruptTest, MutatedScriptsLoadOrFallBack)
{
    for (const char *sample : {"material/desert/sand01.scr", "material/desert/brick02.scr"}) {
        SCOPED_TRACE(sample);
        std::string good = ReadBytes(MaterialSample(sample));
        ASSERT_FALSE(good.empty());
        std::vector<Case> cases;
        CorruptCasesInto(cases, good, 0x5C7,
                         {.truncate_up_to = SIZE_MAX, .flips = 300, .flip_bytes = 4, .fields = 0, .slices = 0,
                          .garbage_lines = 500});
        std::string name = std::string(sample).substr(16, 7);
        FindEachMaterial(cases, Own(3, "desert") + "/" + name + ".scr", name.c_str());
        if (HasFailure())
            return;
    }
}

/* The game's wad file system over archives of the test's own, one entry each. */
class MaterialCorruptWadTest : public MaterialCorruptTest {
protected:
    void SetUp() override
    {
        MaterialCorruptTest::SetUp();
        saved_ = g_platform;
        g_platform = &platform_;
        WorldServices services = *WORLD_GetServices();
        services.wadFilesystem = &WadFilesystem;
        services.selectWad = [](int context) { WAD_SetContext(context); };
        WORLD_SetServices(&services);
    }
    void TearDown() override
    {
        WAD_SetContext(0);
        g_platform = saved_;
        MaterialCorruptTest::TearDown();
    }
    /* For each case and each packing: the case as entry file of archive context, then
     * find(); the archive closed again. */
    template <typename Find>
    void EachAsEntry(const std::vector<Case> &cases, int context, const char *file, std::initializer_list<char> types,
                     Find find)
    {
        std::string base = dir_ + "/wad" + std::to_string(context);
        std::string folder = base;
        mkdir(folder.c_str(), 0755);
        platform_.wadFolders[context] = (char *)folder.c_str();
        for (char type : types) {
            for (size_t i = 0; i < cases.size(); i++) {
                SCOPED_TRACE(std::string("type ") + type + ", case " + std::to_string(i) + ": " + cases[i].what);
                std::vector<uint8_t> plain(cases[i].bytes.begin(), cases[i].bytes.end());
                wadencode::Packed packed = wadencode::Pack(plain, type);
                WriteBytes(base + ".idx", wadencode::IndexLine(file, 0, (uint32_t)packed.bytes.size(),
                                                               (uint32_t)plain.size(), packed.type) +
                                              "\n");
                WriteBytes(base + ".wad", std::string(packed.bytes.begin(), packed.bytes.end()));
                WadArchive *archive = WAD_Open(nullptr, base.c_str());
                ASSERT_NE(archive, nullptr);
                platform_.wads[context] = archive;
                find();
                ExpectReleased();
                WAD_SetContext(0);
                WAD_Close(archive);
                platform_.wads[context] = nullptr;
                if (HasFailure())
                    break;
            }
        }
        platform_.wadFolders[context] = nullptr;
    }
    PlatformContext platform_ = {};
    PlatformContext *saved_ = nullptr;
};

/* Textures from the texture archive: the data-file reader's sniff, reads and seeks on a
 * decoded entry, stored and byte-coded. */
TEST_F(MaterialCorruptWadTest, MutatedTexturesThroughTheWadFileSystem)
{
    std::string good = ReadBytes(MaterialSample("textures/sand01.pix"));
    ASSERT_FALSE(good.empty());
    std::vector<Case> cases = {{"good", good}};
    CorruptCasesInto(cases, good, 0x9151,
                     {.truncate_up_to = SIZE_MAX, .flips = 200, .flip_bytes = 4, .fields = 0, .slices = 0});
    MATERIAL_DummyMap();
    int pixelmaps = PixelmapCount();
    size_t calls = 0;
    EachAsEntry(cases, MATERIAL_WAD_TEXTURES, "broken.pix", {'u', 'b'}, [&] {
        vx_pixelmap *pm = VxMapFind("broken");
        ASSERT_NE(pm, nullptr);
        if (calls++ == 0) {
            EXPECT_NE(pm, MATERIAL_DummyMap()) << "the good file";
        }
        if (pm != MATERIAL_DummyMap()) {
            VxMapRemove(pm);
            VxPixelmapFree(pm);
        }
        EXPECT_EQ(PixelmapCount(), pixelmaps) << "a half-read pixelmap left behind";
    });
}

/* Scripts and material files from the desert archive, read as text and as data files
 * through the table. */
TEST_F(MaterialCorruptWadTest, MutatedMaterialsThroughTheWadFileSystem)
{
    const int desert = MaterialStyleWads[3];
    struct {
        const char *sample, *file, *name;
    } samples[] = {{"material/desert/sand01.scr", "sand01.scr", "sand01"},
                   {"material/desert/sand02.mat", "sand02.mat", "sand02"}};
    for (auto &sample : samples) {
        SCOPED_TRACE(sample.sample);
        std::string good = ReadBytes(MaterialSample(sample.sample));
        ASSERT_FALSE(good.empty());
        /* The good file first: it loads as itself, not as a default material. */
        std::vector<Case> cases = {{"good", good}};
        CorruptCasesInto(cases, good, 0x3A8,
                         {.truncate_up_to = SIZE_MAX, .flips = 150, .flip_bytes = 4, .fields = 0, .slices = 0});
        const char *name = sample.name;
        size_t calls = 0;
        EachAsEntry(cases, desert, sample.file, {'u', 'b'}, [name, &calls] {
            vx_material *m = VxMaterialFind(name);
            ASSERT_NE(m, nullptr);
            if (calls++ == 0) {
                EXPECT_NE(m->flags, (vx_uint32)(VX_MATF_PERSPECTIVE | VX_MATF_MAP_INTERPOLATION)) << "the good file";
            }
            VxMaterialRemove(m);
            VxMaterialFree(m);
        });
    }
}

} // namespace
