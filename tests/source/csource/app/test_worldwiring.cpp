/*
 * The sample level through the real platform services: WAD archives packed from the
 * generated files, opened by the archive reader and read through the wad file system,
 * the platform's game and level arenas, and the loose track set under gdata.
 */
#include <stdlib.h>

#include <string>

#include "render/hdassets.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/wadfile.h"
#include "tests/source/csource/world/world_test_support.h"
#include "tools/wadpack/wadencode.h"
#include "source/csource/app/worldwiring.h"

namespace {

using namespace worldtest;

/* Packs files into "<base>.idx" and "<base>.wad" with wadpack's encoder, byte-coded. */
void Pack(const std::string &base, const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string index, data;
    for (auto &[name, bytes] : files) {
        wadencode::Packed packed = wadencode::Pack(std::vector<uint8_t>(bytes.begin(), bytes.end()), 'b');
        index += wadencode::IndexLine(name, (uint32_t)data.size(), (uint32_t)packed.bytes.size(),
                                      (uint32_t)bytes.size(), packed.type) +
                 "\n";
        data.append(packed.bytes.begin(), packed.bytes.end());
    }
    for (auto &[ext, content] : {std::pair<std::string, std::string>{".idx", index}, {".wad", data}}) {
        FILE *f = fopen((base + ext).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
}

class WorldOnPlatform : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CapturedLog().clear();
        VxLogHandlerSet(&CaptureLogHandler());
        Pack(dir_ + "/maps", {{"MP010_00.MAP", ReadBytes(WorldDir() + "/maps/MP010_00.MAP")},
                              {"MP010_01.MAP", ReadBytes(WorldDir() + "/maps/MP010_01.MAP")},
                              {"MP010_02.MAP", ReadBytes(WorldDir() + "/corrupt/MP010_00_count.MAP")}});
        Pack(dir_ + "/anims", {{"gate.ANI", ReadBytes(WorldDir() + "/anims/gate.ANI")}});
        Pack(dir_ + "/objects", {{"gate.mod", ReadBytes(WorldDir() + "/objects/gate.mod")}});

        Open(dir_, WorldDir());
        g_platform = &ctx_;
        WORLD_UsePlatform();
        for (int s = 0; s < 4; s++)
            MODEL_ClearScope(s);
        ANIM_ClearList(0);
        ANIM_ClearList(1);
    }
    /* A platform context over the archives "<wads>/maps", "anims", "objects" and the
     * loose files of gdata. */
    void Open(const std::string &wads, const std::string &gdata)
    {
        for (int i : {29, 30, 32})
            if (ctx_.wads[i])
                WAD_Close(ctx_.wads[i]);
        game_.assign(PLATFORM_ARENA_SIZE, 0);
        level_.assign(PLATFORM_ARENA_SIZE, 0);
        ctx_ = {};
        ctx_.gameBegin = ctx_.gamePos = game_.data();
        ctx_.gameEnd = game_.data() + game_.size();
        ctx_.levelBegin = ctx_.levelPos = level_.data();
        ctx_.levelEnd = level_.data() + level_.size();
        gdata_ = gdata;
        ctx_.paths[PLATFORM_PATH_GDATA] = gdata_.data();
        ctx_.wads[29] = WAD_Open(NULL, (wads + "/maps").c_str());
        ctx_.wads[30] = WAD_Open(NULL, (wads + "/anims").c_str());
        ctx_.wads[32] = WAD_Open(NULL, (wads + "/objects").c_str());
        ASSERT_NE(ctx_.wads[29], nullptr);
        ASSERT_NE(ctx_.wads[30], nullptr);
        ASSERT_NE(ctx_.wads[32], nullptr);
    }
    void TearDown() override
    {
        WAD_SetContext(0);
        for (int i : {29, 30, 32})
            if (ctx_.wads[i])
                WAD_Close(ctx_.wads[i]);
        GameFileTest::TearDown(); /* forgets the platform context and the services */
    }
    std::string gdata_;
    std::vector<vx_uint8> game_, level_;
    PlatformContext ctx_ = {};
};

TEST_F(WorldOnPlatform, TheFirstLevelLoadsFromItsArchives)
{
    ASSERT_TRUE(Exists(WorldDir() + "/track/tk03_trk.mod")) << "build the world_data target";
    vx_filesystem *before = VxFilesystemSet(NULL);
    VxFilesystemSet(before);

    LevelMap *map = MAP_Load(10, 0, 0);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(WAD_GetContext(), 29);
    EXPECT_GE((vx_uint8 *)map, ctx_.gameBegin);
    EXPECT_LT((vx_uint8 *)map, ctx_.gamePos);
    EXPECT_EQ(map->pieceCount, 7);
    EXPECT_EQ(map->objectCount, 9u);
    EXPECT_STREQ(map->objects[1].name, "MovingPlatform");
    EXPECT_EQ(map->doors[1].targetSubLevel, 1);
    EXPECT_EQ(map->lights[4].y, 6144 - 204);
    EXPECT_EQ(map->topHeight, 0.5f + 1.0f - 0.045f) << "the raised piece's reach, above the lift's";
    LevelMap *second = MAP_Load(10, 1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->version, 20u);

    /* The broken twin packed as sub-level 2 is refused, the game arena given back. */
    vx_uint8 *mark = ctx_.gamePos;
    EXPECT_EQ(MAP_Load(10, 2, 2), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_BAD_COUNT);
    EXPECT_EQ(ctx_.gamePos, mark);
    EXPECT_EQ(ErrorsOf(MAP_CATEGORY).size(), 1u);
    EXPECT_EQ(MAP_Load(10, 3, 3), nullptr);
    EXPECT_EQ(WORLD_LastError(), WORLD_ERR_OPEN);

    /* The track set is a loose file under gdata, read through Standard IO. */
    static ModelSet track, gate;
    ASSERT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track, map), nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(KeptModelCount, 3u);
    EXPECT_EQ(track.models[1].wallCount, 1);
    EXPECT_EQ(track.models[2].polys[0].slopeZ, 128);

    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &gate, MODEL_SCOPE_WORLD), nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(WAD_GetContext(), 32);
    EXPECT_STREQ(gate.models[0].faces[0].material, "gate01");

    static AnimSet anim;
    ASSERT_EQ(ANIM_LoadFile("gate.ANI", &anim, 1), 1) << WORLD_LastErrorText();
    EXPECT_EQ(WAD_GetContext(), 30);
    PLATFORM_LevelArenaReset(&ctx_);
    MODEL_ResetSlotCounter();
    ANIM_UnpackAll();
    EXPECT_EQ(gate.firstSlot, 1u);
    EXPECT_EQ((vx_uint8 *)anim.vectors[0], ctx_.levelBegin);
    EXPECT_EQ(anim.vectors[2][2].z, -0.5f);

    EXPECT_EQ(VxFilesystemSet(before), before) << "every load puts the file system back";
}

/* The archives of the game folder, as the build packs them, hold the first level. */
TEST_F(WorldOnPlatform, TheGameFolderArchivesHoldTheFirstLevel)
{
    std::string gdata = GameDir() + "/gdata";
    ASSERT_TRUE(Exists(gdata + "/maps.idx")) << "build the game_data target";
    Open(gdata, gdata);
    LevelMap *map = MAP_Load(10, 0, 0);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(map->pieceCount, 7);
    EXPECT_EQ(map->doorCount, 2u);
    ASSERT_NE(MAP_Load(10, 1, 1), nullptr);
    static ModelSet track, gate;
    ASSERT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track, map), nullptr) << WORLD_LastErrorText();
    EXPECT_EQ(KeptModelCount, 3u);
    ASSERT_NE(MODEL_LoadSetFromWad("gate.mod", &gate, MODEL_SCOPE_WORLD), nullptr);
    static AnimSet anim;
    ASSERT_EQ(ANIM_LoadFile("gate.ANI", &anim, 1), 1);
    EXPECT_EQ(anim.frameCount, 3u);
}

/* The renderer's level number is the map's own (its header's background index), not the
 * world it belongs to: the sample game's two levels, worlds 10 and 11, name backgrounds 1
 * and 2, so the level start asks for the skies "TB01_sky" and "TB02_sky" and takes the
 * level colours of rows 1 and 2 (by the world, both would be row 10's: colour A zero,
 * colour B (0, 0, 0, 0.784)). */
TEST_F(WorldOnPlatform, EachMapNamesItsSkyAndLevelColoursByItsBackground)
{
    std::string gdata = GameDir() + "/gdata";
    ASSERT_TRUE(Exists(gdata + "/maps.idx")) << "build the game_data target";
    Open(gdata, gdata);
    HDAssetManager manager; /* a sky table that loads nothing: the names are the point */
    HDAssetManager *before = g_hdAssets;
    g_hdAssets = &manager;
    RendererSceneReset();
    struct Case {
        int world;
        const char *sky;
        float colourA[4], colourB[4], factor;
    } const cases[] = {
        {10, "TB01_sky", {1.0f, 0.64f, 0.235f, 0.0f}, {1.0f, 0.471f, 0.0f, 0.886f}, 0.1f},
        {11, "TB02_sky", {1.0f, 0.61f, 0.304f, 0.024f}, {0.8f, 0.929f, 1.0f, 0.494f}, 0.1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.world);
        LevelMap *map = MAP_Load(c.world, 0, 0);
        ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
        EXPECT_NE((int)map->value[MAP_VALUE_BACKGROUND], c.world);
        RendererSetupLevelEnvironment(map);
        EXPECT_EQ(manager.skies.generations[ASSET_GENERATION_LEVEL].names.count(c.sky), 1u);
        const LevelEnvironment &env = RendererGetLevelEnvironment();
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(env.colourA[i], c.colourA[i]) << i;
            EXPECT_FLOAT_EQ(env.colourB[i], c.colourB[i]) << i;
        }
        EXPECT_FLOAT_EQ(env.factor, c.factor);
        EXPECT_FLOAT_EQ(env.brightness, 0.8f) << "style 3 (desert) of a level number above 0";
    }
    EXPECT_EQ(manager.skies.generations[ASSET_GENERATION_LEVEL].names.size(), 2u);
    RendererSceneReset();
    g_hdAssets = before;
}

} // namespace
