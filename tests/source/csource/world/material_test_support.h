/*
 * material_test_support.h -- what the material and texture-animation tests share: the
 * scene database begun over the world tests' fixture, the hooks' state forgotten
 * between tests, the generated sample materials and textures served as WAD contexts
 * (1 general, 3 desert, 27 textures), and a folder of a test's own for broken files.
 */
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "source/csource/world/texanim.h"
#include "tests/source/csource/world/world_test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace mattest {

using namespace worldtest;

inline std::string MaterialsDir()
{
    return BuildDir() + "/materials";
}

inline void WriteBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline vx_uint32 countClass(void *res, void *arg)
{
    auto *want = (std::pair<vx_uint8, int> *)arg;
    if (VxResClass(res) == want->first)
        want->second++;
    return 0;
}

/* Children of class cls under the framework's anchor (open files, data files, lexers). */
inline int OpenCount(vx_uint8 cls)
{
    std::pair<vx_uint8, int> want{cls, 0};
    VxResChildEnum(fw.res, countClass, &want);
    return want.second;
}

/* Every pixelmap allocated (registered or not). */
inline int PixelmapCount()
{
    std::pair<vx_uint8, int> want{VX_MEMORY_PIXELMAP, 0};
    VxResChildEnum(VxPixelmapStateQuery()->res, countClass, &want);
    return want.second;
}

class MaterialTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_EQ(VxV1dbBegin(), 0);
        CurrentStyle = 3;
        for (const char *sub : {"general", "desert", "textures"})
            mkdir((dir_ + "/" + sub).c_str(), 0755);
        Wad().overrides[1] = MaterialsDir() + "/material";
        Wad().overrides[3] = MaterialsDir() + "/material/desert";
        Wad().overrides[27] = MaterialsDir() + "/textures";
        MATERIAL_RegisterBlendTables();
        VxMaterialFindHook(MATERIAL_FindHook);
        VxMapFindHook(MATERIAL_FindPixelmapHook);
    }
    void TearDown() override
    {
        VxV1dbEnd();
        WorldTest::TearDown();
    }
    /* Serves context from the test's own folder sub (general, desert or textures). */
    std::string Own(int context, const char *sub)
    {
        Wad().overrides[context] = dir_ + "/" + sub;
        return dir_ + "/" + sub;
    }
    /* A generated sample file, or a failed test naming the target that makes it. */
    std::string MaterialSample(const std::string &relative)
    {
        std::string path = MaterialsDir() + "/" + relative;
        EXPECT_TRUE(Exists(path)) << path << " is missing: build the material_data target (or game_data)";
        return path;
    }
    /* Error lines logged under "MATERIAL". */
    std::vector<std::string> Errors() { return ErrorsOf(MATERIAL_CATEGORY); }
};

/* A registered 16-bit test map of the given pixels (w x h, row by row). */
inline vx_pixelmap *Map16(const char *name, vx_uint8 type, int w, int h, std::initializer_list<vx_uint16> pixels)
{
    vx_pixelmap *pm = VxPixelmapAllocate(type, (vx_uint16)w, (vx_uint16)h, NULL, 0);
    pm->identifier = VxResStrDup(pm, name);
    int i = 0;
    for (vx_uint16 p : pixels) {
        VxPixelmapPixelSet(pm, i % w, i / w, p);
        i++;
    }
    return pm;
}

inline MaterialUser *User(vx_material *m)
{
    return (MaterialUser *)m->user;
}

} // namespace mattest
