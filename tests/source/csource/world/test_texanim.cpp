/*
 * Texture animation: the table's rows found without regard to case, frames named by
 * their format and looked up through the map registry, the first step on the first
 * update, frames held delay + 1 ticks, start frames out of phase, backward steps on
 * the island and in cut-scenes, nothing while paused, missing frames skipped, frames
 * converted like the material's texture ("transbright" by 3), the limit of live
 * animations, and the frame-array assertion.
 */
#include <string>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/world/fade.h"
#include "tests/source/csource/world/material_test_support.h"
#include "ui/tarqui.h"
#include "video/fmv.h"

namespace {

using namespace mattest;

class TexAnimTest : public MaterialTest {
protected:
    /* Registers maps named by format for numbers first .. first + count - 1, each one
     * 1 x 1 pixel of RGB_565 whose value is its number. */
    std::vector<vx_pixelmap *> Frames(const char *format, int first, int count, vx_uint8 type = VX_PMT_RGB_565)
    {
        std::vector<vx_pixelmap *> maps;
        for (int i = 0; i < count; i++) {
            char name[32];
            snprintf(name, sizeof name, format, first + i);
            maps.push_back(VxMapAdd(Map16(name, type, 1, 1, {(vx_uint16)(first + i)})));
        }
        return maps;
    }
    /* A registered material showing the map named texture. */
    vx_material *Showing(const char *name, const char *texture)
    {
        vx_material *m = VxMaterialAllocate(name);
        m->colour_map = VxMapFind(texture);
        return VxMaterialAdd(m);
    }
    /* Which frame the material shows (index into frames, -1 for none of them). */
    static int Shown(const vx_material *m, const std::vector<vx_pixelmap *> &frames)
    {
        for (size_t i = 0; i < frames.size(); i++)
            if (m->colour_map == frames[i])
                return (int)i;
        return -1;
    }
};

TEST_F(TexAnimTest, TableRows)
{
    int index = 99;
    const TexAnimDef *row = TEXANIM_FindRow("crystal1", &index);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(row->frameFormat, "CRYSTAL%d");
    struct {
        const char *name;
        int index, frames, delay, start, first;
    } rows[] = {
        {"BNSA0001", 1, 8, 0, 0, 1},  {"flmc08", 14, 8, 2, 0, 8},    {"PLIMFLAME", 17, 1, 2, 0, 8},
        {"slpfall3", 27, 4, 2, 2, 1}, {"SLPRipl2", 31, 33, 1, 0, 0}, {"(NON MAP)WATER", 60, 4, 5, 0, 0},
        {"smd4", 51, 15, 3, 0, 0},    {"BONSGRLT", 76, 5, 3, 0, 0},
    };
    for (auto &r : rows) {
        row = TEXANIM_FindRow(r.name, &index);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(index, r.index) << r.name;
        EXPECT_EQ(row->frameCount, r.frames) << r.name;
        EXPECT_EQ(row->delay, r.delay) << r.name;
        EXPECT_EQ(row->startFrame, r.start) << r.name;
        EXPECT_EQ(row->firstNumber, r.first) << r.name;
    }
    EXPECT_EQ(TEXANIM_FindRow("CRYSTAL2", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(TEXANIM_FindRow(nullptr, &index), nullptr);
    /* Every format makes a name that fits, from the first number to the last. */
    for (int i = 0; i < TEXANIM_ROWS; i++) {
        const TexAnimDef &d = TexAnimTable[i];
        char name[64];
        int n = snprintf(name, sizeof name, d.frameFormat, d.firstNumber + d.frameCount - 1);
        EXPECT_LT(n, TEXANIM_NAME_SIZE) << d.texture;
        EXPECT_LE(d.startFrame, d.frameCount - 1) << d.texture;
    }
}

TEST_F(TexAnimTest, FramesStepFromTheFirstUpdateAndHoldDelayPlusOneTicks)
{
    std::vector<vx_pixelmap *> frames = Frames("CRYSTAL%d", 1, 8);
    vx_pixelmap *own = Map16("crystal1", VX_PMT_RGB_565, 1, 1, {0}); /* lower case, not registered */
    vx_material *m = VxMaterialAllocate("gem");
    m->colour_map = own;
    TEXANIM_Register(m);
    ASSERT_EQ(TexAnimCount, 1);
    EXPECT_EQ(TexAnims[0].frame, 0);
    EXPECT_EQ(TexAnims[0].delayReload, 1);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(TexAnims[0].frames[i], frames[i]) << "CRYSTAL" << i + 1;
    EXPECT_EQ(m->colour_map, own) << "the loaded texture until the first update";
    std::vector<int> shown;
    for (int tick = 0; tick < 10; tick++) {
        TEXANIM_Update(GAME_TICK_SECONDS);
        shown.push_back(Shown(m, frames));
    }
    /* Delay 0: a new frame every tick, wrapping after the eighth. */
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));

    std::vector<vx_pixelmap *> balloon = Frames("balnspr%d", 1, 6);
    vx_material *b = Showing("balloon", "BALNSPR1");
    TEXANIM_Register(b);
    shown.clear();
    for (int tick = 0; tick < 10; tick++) {
        TEXANIM_Update(GAME_TICK_SECONDS);
        shown.push_back(Shown(b, balloon));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4})) << "delay 2: three ticks a frame";

    /* Half-tick frames: the same frames at twice the updates. */
    TEXANIM_FreeAll();
    b->colour_map = VxMapFind("BALNSPR1");
    TEXANIM_Register(b);
    shown.clear();
    for (int frame = 0; frame < 12; frame++) {
        TEXANIM_Update(GAME_TICK_SECONDS / 2);
        shown.push_back(Shown(b, balloon));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2})) << "six half ticks a frame";
}

TEST_F(TexAnimTest, WaterfallStripsRunOutOfPhase)
{
    std::vector<vx_material *> strips;
    std::vector<std::vector<vx_pixelmap *>> frames;
    for (int s = 1; s <= 4; s++) {
        char format[16], texture[16], name[16];
        snprintf(format, sizeof format, "slphf%d%%02d", s);
        snprintf(texture, sizeof texture, "SLPFALL%d", s);
        snprintf(name, sizeof name, "strip%d", s);
        frames.push_back(Frames(format, 1, 4));
        VxMapAdd(Map16(texture, VX_PMT_RGB_565, 1, 1, {0}));
        strips.push_back(Showing(name, texture));
        TEXANIM_Register(strips.back());
    }
    ASSERT_EQ(TexAnimCount, 4);
    EXPECT_EQ(TexAnims[2].frame, 2) << "SLPFALL3 starts at frame 2 of four";
    TEXANIM_Update(GAME_TICK_SECONDS);
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(Shown(strips[s], frames[s]), (s + 1) % 4) << "strip " << s + 1;
}

TEST_F(TexAnimTest, PausedNothingMovesMissingFramesAreSkipped)
{
    /* water0 and water2 exist; water1 and water3 do not. */
    vx_pixelmap *w0 = VxMapAdd(Map16("water0", VX_PMT_RGB_565, 1, 1, {0}));
    vx_pixelmap *w2 = VxMapAdd(Map16("water2", VX_PMT_RGB_565, 1, 1, {2}));
    vx_pixelmap *water = VxMapAdd(Map16("WATER", VX_PMT_RGB_565, 1, 1, {9}));
    vx_material *m = Showing("pond", "WATER");
    TEXANIM_Register(m);
    ASSERT_EQ(TexAnimCount, 1);
    EXPECT_EQ(TexAnims[0].frames[0], w0);
    EXPECT_EQ(TexAnims[0].frames[1], nullptr) << "a missing frame stays none, not the dummy";
    EXPECT_EQ(TexAnims[0].frames[2], w2);
    EXPECT_EQ(TexAnims[0].frames[3], nullptr);

    GamePaused = 1;
    for (int i = 0; i < 20; i++)
        TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(TexAnims[0].frame, 0);
    EXPECT_EQ(TexAnims[0].timer, 0.0f);
    GamePaused = 0;

    TEXANIM_Update(GAME_TICK_SECONDS); /* frame 1: missing */
    EXPECT_EQ(TexAnims[0].frame, 1);
    EXPECT_EQ(m->colour_map, water) << "the previous texture stays";
    for (int i = 0; i < 6; i++)
        TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(TexAnims[0].frame, 2);
    EXPECT_EQ(m->colour_map, w2);
    for (int i = 0; i < 12; i++)
        TEXANIM_Update(GAME_TICK_SECONDS);
    EXPECT_EQ(TexAnims[0].frame, 0);
    EXPECT_EQ(m->colour_map, w0);
}

TEST_F(TexAnimTest, BrightFramesAreConvertedByThree)
{
    std::vector<vx_pixelmap *> plain = Frames("lvdoor%d", 0, 4);
    vx_pixelmap *own = VxMapAdd(Map16("LAVADOOR", VX_PMT_RGB_565, 1, 1, {0x001F}));
    vx_material *m = VxMaterialAllocate("bright");
    m->colour_map = own;
    m->index_blend = VxTableFind("transbright");
    ASSERT_NE(m->index_blend, nullptr);
    VxMaterialAdd(m);
    TEXANIM_Register(m);
    ASSERT_EQ(TexAnimCount, 1);
    for (int i = 0; i < 4; i++) {
        vx_pixelmap *f = TexAnims[0].frames[i];
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type, VX_PMT_RGBA_8888) << i;
        EXPECT_EQ(VxPixelmapPixelQuery(f, 0, 0), MATERIAL_ConvertPixel(PIXEL_Expand565((vx_uint32)i), 1, 3.0f));
        EXPECT_EQ(VxMapFind(f->identifier), f) << "registered in the old one's place";
    }
    EXPECT_EQ(MATERIAL_ConvertPixel(PIXEL_Expand565(0x001F), 1, 3.0f) >> 24, 106u);
    EXPECT_EQ(MATERIAL_ConvertPixel(PIXEL_Expand565(0x001F), 1, 2.0f) >> 24, 68u) << "the material's own factor";
    EXPECT_EQ(m->colour_map, own) << "the texture itself is the material hook's to convert";

    /* Not opaque, or an unknown table: frames as they are. */
    TEXANIM_FreeAll();
    std::vector<vx_pixelmap *> crystals = Frames("CRYSTAL%d", 1, 8);
    vx_material *faint = VxMaterialAllocate("faint");
    faint->colour_map = crystals[0];
    faint->index_blend = VxTableFind("transadd");
    faint->opacity = 200;
    VxMaterialAdd(faint);
    TEXANIM_Register(faint);
    ASSERT_EQ(TexAnimCount, 1);
    EXPECT_EQ(TexAnims[0].frames[3], crystals[3]);
}

TEST_F(TexAnimTest, IslandAndCutscenesStepBackward)
{
    FMV_StopPlayer();
    APP_InstallLayerLinks();
    g_tarqUI = CreateTarqUI(nullptr);
    struct Case {
        int state;
        std::vector<int> shown;
    } cases[] = {
        {GS_ISLAND, {7, 6, 5}},
        {GS_INTRO, {7, 6, 5}},
        {GS_DEAD, {7, 6, 5}},
        {GS_MAIN_MENU, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        FADE_Start(FADE_CANCEL); /* the island's fade in would hold the next switch */
        SetStartupPreloadDone();
        SetGameStateDirect(c.state);
        UpdateGameState();
        ASSERT_EQ(GetGameState(), c.state);
        /* Entering a state stops the level, which unloads its materials: the animated one
         * is made afresh in each state. */
        std::vector<vx_pixelmap *> frames = Frames("CRYSTAL%d", 1, 8);
        vx_material *m = Showing("gem", "CRYSTAL1");
        TEXANIM_FreeAll();
        m->colour_map = frames[0];
        TEXANIM_Register(m);
        std::vector<int> shown;
        for (int i = 0; i < 3; i++) {
            TEXANIM_Update(GAME_TICK_SECONDS);
            shown.push_back(Shown(m, frames));
        }
        EXPECT_EQ(shown, c.shown) << "state " << c.state;
    }
}

TEST_F(TexAnimTest, LimitAndAssertion)
{
    Frames("CRYSTAL%d", 1, 8);
    vx_material *m = Showing("gem", "CRYSTAL1");
    for (int i = 0; i < TEXANIM_MAX; i++)
        TEXANIM_Register(m);
    ASSERT_EQ(TexAnimCount, TEXANIM_MAX);
    TEXANIM_Register(m);
    EXPECT_EQ(TexAnimCount, TEXANIM_MAX) << "the 65th is refused";
    bool warned = false;
    for (auto &l : CapturedLog())
        warned |= l.level == VX_LOG_WARNING && l.category == TEXANIM_CATEGORY;
    EXPECT_TRUE(warned);
    TEXANIM_Update(GAME_TICK_SECONDS);

    vx_material *plain = VxMaterialAllocate("plain");
    TEXANIM_Register(plain);
    plain->colour_map = VxPixelmapAllocate(VX_PMT_RGB_565, 1, 1, NULL, 0);
    TEXANIM_Register(plain);
    EXPECT_EQ(TexAnimCount, TEXANIM_MAX) << "no map, or a map without a name: nothing";
    TEXANIM_Register(nullptr);

    TEXANIM_FreeAll();
    EXPECT_EQ(TexAnimCount, 0);
    m->colour_map = VxMapFind("CRYSTAL1");
    TEXANIM_Register(m);
    ASSERT_EQ(TexAnimCount, 1);
    free(TexAnims[0].frames);
    TexAnims[0].frames = nullptr;
    EXPECT_THROW(
        {
            try {
                TEXANIM_Update(GAME_TICK_SECONDS);
            } catch (const VxDiagFailure &f) {
                EXPECT_NE(std::string(f.what()).find("anim->frame"), std::string::npos) << f.what();
                throw;
            }
        },
        VxDiagFailure);
    TexAnimCount = 0;
}

} // namespace
