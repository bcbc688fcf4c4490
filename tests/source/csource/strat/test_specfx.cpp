/*
 * Special effects: what each effect id starts (kind, hero light, far plane, the log
 * line), the hero's light in the scene and its refresh, the lightning's flash pattern
 * with its thunder, the darkness and its flicker, the snow's fall, respawn and size
 * ramp, and the flakes on the draw list.
 */
#include <math.h>

#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "render/renderer.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

std::vector<std::string> &Sounds()
{
    static std::vector<std::string> s;
    return s;
}

class SpecfxTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        Sounds().clear();
        Specfx.loadSample = [](const char *name) {
            Sounds().push_back(std::string("load ") + name);
            return 7;
        };
        Specfx.playSfx = [](int slot, int volume, int) {
            Sounds().push_back("play " + std::to_string(slot) + " " + std::to_string(volume));
            return slot + 1;
        };
        memset(&hero_, 0, sizeof hero_);
        hero_.pose.pos[0] = 10 * 4096;
        hero_.pose.pos[1] = 2 * 4096;
        hero_.pose.pos[2] = -3 * 4096;
        PlayerStrat = &hero_;
        memset(&map_, 0, sizeof map_);
        CurrentLevelMap = &map_;
        CurrentStyle = 3;
    }
    void TearDown() override
    {
        PlayerStrat = nullptr;
        CurrentLevelMap = nullptr;
        SceneTest::TearDown();
    }
    void Start(vx_uint32 id)
    {
        map_.value[3] = id;
        SPECFX_Init(&map_);
    }
    static vx_camera *Camera() { return (vx_camera *)CameraActor->type_data; }
    static std::vector<vx_uint32> Light()
    {
        const SpecfxLight &l = SPECFX_GetState()->light;
        return {l.red, l.green, l.blue, l.nearRadius, l.farRadius};
    }
    Strat hero_;
    LevelMap map_;
};

TEST_F(SpecfxTest, EachEffectIdStartsItsKindLightAndFarPlane)
{
    struct Case {
        vx_uint32 id;
        const char *name;
        vx_uint32 kind;
        vx_int32 mode;
        std::vector<vx_uint32> light; /* empty: as it was */
        float yon;                    /* 0: unchanged */
    } cases[] = {
        {1, "EFFECT_SNOW", 4, 0, {}, 0},
        {3, "EFFECT_FOG", 0, 3, {256, 256, 256, 10240, 16384}, 5.4f},
        {7, "EFFECT_TORCH", 0, 1, {256, 256, 128, 3072, 7168}, 2.7f},
        {8, "EFFECT_TORCHLIGHTNING", 6, 1, {}, 2.7f},
        {9, "EFFECT_BIGTORCH", 0, 2, {384, 384, 256, 4096, 8192}, 3.0375f},
        {10, "EFFECT_BIGTORCHLIGHTNING", 6, 2, {}, 3.0375f},
        {11, "EFFECT_DARK", 7, 1, {}, 0},
        {12, "EFFECT_SNOW_SMALL", 8, 0, {}, 0},
        {14, "EFFECT_ISLAND_SNOW", 10, 0, {}, 0},
        {15, "EFFECT_EVENBIGGERTORCH", 0, 2, {256, 256, 384, 6144, 12288}, 4.55625f},
        {0, nullptr, 0, 0, {}, 0},  {2, nullptr, 0, 0, {}, 0},  {4, nullptr, 0, 0, {}, 0},
        {5, nullptr, 0, 0, {}, 0},  {6, nullptr, 0, 0, {}, 0},  {13, nullptr, 0, 0, {}, 0},
        {16, nullptr, 0, 0, {}, 0}, {999, nullptr, 0, 0, {}, 0},
    };
    for (const Case &c : cases) {
        Start(7); /* a torch first: every start begins from no effect and no light */
        Camera()->yon_z = 100.0f;
        Sounds().clear();
        Logs().clear();
        Start(c.id);
        const SpecfxState *s = SPECFX_GetState();
        EXPECT_EQ(s->kind, c.kind) << c.id;
        EXPECT_EQ(s->lightMode, c.mode) << c.id;
        if (!c.light.empty()) {
            EXPECT_EQ(Light(), c.light) << c.id;
        }
        EXPECT_FLOAT_EQ(Camera()->yon_z, c.yon != 0 ? c.yon : 100.0f) << c.id;
        auto lines = CapturedTexts(VX_LOG_INFO, SPECFX_CATEGORY);
        if (c.name)
            EXPECT_EQ(lines, std::vector<std::string>{"Initialising " + std::string(c.name) + "."}) << c.id;
        else
            EXPECT_TRUE(lines.empty()) << c.id;
        bool thunder = c.kind == SPECFX_LIGHTNING;
        EXPECT_EQ(Sounds(), thunder ? std::vector<std::string>{"load TCLD"} : std::vector<std::string>{}) << c.id;
        EXPECT_EQ(SceneDarkLevel, c.kind == SPECFX_DARK ? 1 : 0) << c.id;
    }
    /* A far plane not beyond the near plane becomes the near plane + 0.5. */
    Camera()->hither_z = 3.0f;
    Start(EFFECT_TORCH);
    EXPECT_FLOAT_EQ(Camera()->yon_z, 3.5f);
}

TEST_F(SpecfxTest, TheHerosLightIsAddedByTheSceneAndRefreshedInPlace)
{
    SCENE_CreateHandles();
    Start(EFFECT_TORCH);
    int before = SceneLightCount;
    SCENE_CreateLights(&map_);
    const SpecfxState *s = SPECFX_GetState();
    ASSERT_NE(s->lightActor, nullptr);
    const vx_light *l = (const vx_light *)s->lightActor->type_data;
    EXPECT_EQ(l->type & VX_LIGHT_TYPE_MASK, VX_LIGHT_POINT);
    EXPECT_EQ(l->colour, 0xFFFF80u) << "over-bright channels held at full in the actor";
    EXPECT_FLOAT_EQ(l->attenuation_c, 3072 / 4096.0f);
    EXPECT_FLOAT_EQ(l->attenuation_q, 7168 / 4096.0f);
    EXPECT_FLOAT_EQ(s->lightActor->t.t.mat.m[3][0], 10.0f) << "at the hero";
    EXPECT_GE(SceneLightCount, 1);
    (void)before;

    /* No player light: nothing added. */
    Start(EFFECT_SNOW);
    SCENE_CreateLights(&map_);
    EXPECT_EQ(SPECFX_GetState()->lightActor, nullptr);
    SCENE_DestroyHandles();
}

TEST_F(SpecfxTest, LightningFlashesInItsPatternAfterTheThunder)
{
    for (int mode : {EFFECT_TORCHLIGHTNING, EFFECT_BIGTORCHLIGHTNING}) {
        Start((vx_uint32)mode);
        Sounds().clear();
        bool small = mode == EFFECT_TORCHLIGHTNING;
        int ticks = 0;
        while (SPECFX_GetState()->lightningPhase == 0 && ticks < 20000) {
            SPECFX_Update();
            ticks++;
        }
        ASSERT_EQ(SPECFX_GetState()->lightningPhase, 1u) << "a flash within " << ticks << " ticks";
        EXPECT_EQ(Sounds(), (std::vector<std::string>{"play 7 120"})) << "the thunder, on the trigger tick";
        std::vector<vx_uint32> flash = {768, 768, 768, small ? 7168u : 8192u, small ? 7936u : 9216u};
        std::vector<vx_uint32> torch = small ? std::vector<vx_uint32>{256, 256, 128, 3072, 7168}
                                             : std::vector<vx_uint32>{384, 384, 256, 4096, 8192};
        const char *pattern = "FFTFFFT";
        for (int k = 0; k < 7; k++) {
            SPECFX_Update();
            EXPECT_EQ(Light(), pattern[k] == 'F' ? flash : torch) << mode << " step " << k;
        }
        EXPECT_EQ(SPECFX_GetState()->lightningPhase, 0u) << "idle after the second torch";
        EXPECT_EQ(Sounds().size(), 1u);
    }
    /* Paused by the interface, a flash holds its phase. */
    Start(EFFECT_TORCHLIGHTNING);
    while (SPECFX_GetState()->lightningPhase == 0)
        SPECFX_Update();
    GamePaused = 1;
    SPECFX_Update();
    SPECFX_Update();
    EXPECT_EQ(SPECFX_GetState()->lightningPhase, 1u);
    GamePaused = 0;
}

TEST_F(SpecfxTest, DarknessDimsTheLightByItsCounter)
{
    struct Case {
        vx_uint32 counter;
        std::vector<vx_uint32> light;
    } cases[] = {
        {0, {128, 128, 64, 2048, 4096}},
        {20, {416, 416, 208, 273 * 5120 / 256 * 208 / 256, 8192}},
        {1, {264, 264, 132, 264 * 5120 / 256 * 132 / 256, 8192}},
        {31, {504, 504, 252, 250 * 5120 / 256 * 252 / 256, 8192}},
        {32, {512, 512, 256, 5120, 8192}},
        {40, {512, 512, 256, 5120, 8192}},
    };
    Start(EFFECT_DARK);
    SCENE_CreateHandles();
    SCENE_CreateLights(&map_);
    ASSERT_NE(SPECFX_GetState()->lightActor, nullptr) << "the dark level's light";
    for (const Case &c : cases) {
        DarknessCounter = c.counter;
        SPECFX_Update();
        EXPECT_EQ(Light(), c.light) << c.counter;
        /* The scene's record stays within its channel range. */
        EXPECT_EQ(SceneDarkLevelLight.red, (vx_int32)std::min<vx_uint32>(c.light[0], 511)) << c.counter;
        EXPECT_EQ(SceneDarkLevelLight.innerRadius, (vx_int32)c.light[3]) << c.counter;
    }
    /* 512 would carry into the next channel: held at 511 (0xFF in the light's byte). */
    const vx_light *l = (const vx_light *)SPECFX_GetState()->lightActor->type_data;
    EXPECT_EQ(l->colour, 0xFFFF80u);
    SCENE_DestroyHandles();

    /* Without a hero nothing moves. */
    PlayerStrat = nullptr;
    DarknessCounter = 20;
    SPECFX_Update();
    EXPECT_EQ(Light(), (std::vector<vx_uint32>{512, 512, 256, 5120, 8192}));
}

TEST_F(SpecfxTest, AFlakeGrowsOverItsFirst1064UnitsAndShrinksOverItsLast)
{
    struct Case {
        vx_int32 y;
        float scale;
    } cases[] = {{4500, 0.0f}, {4460, 0.0f}, {4460 - 512, 0.75f}, {4500 - 1064, 1.0f}, {2250, 1.0f},
                 {1064, 1.0f}, {552, 0.75f},  {40, 0.0f},           {0, 0.0f}};
    SnowFlake f = {};
    f.size = 4096;
    f.spawnY = 4500;
    for (const Case &c : cases) {
        f.position[1] = c.y;
        EXPECT_NEAR(SPECFX_FlakeScale(&f), c.scale, 1e-6f) << c.y;
    }
}

TEST_F(SpecfxTest, SnowFallsAroundTheHeroAndIsDrawnEveryFrame)
{
    Start(EFFECT_SNOW);
    const SpecfxState *s = SPECFX_GetState();
    ASSERT_EQ(s->flakeCount, 100u);
    ASSERT_NE(s->flakes, nullptr);
    ASSERT_EQ(s->flakeSet.modelCount, 1) << "FLAKE1.MOD";
    for (vx_uint32 i = 0; i < s->flakeCount; i++) {
        const SnowFlake &f = s->flakes[i];
        EXPECT_GE(f.position[0], hero_.pose.pos[0] - 2048);
        EXPECT_LT(f.position[0], hero_.pose.pos[0] + 2048);
        EXPECT_GE(f.position[1], hero_.pose.pos[1] + 4096);
        EXPECT_EQ(f.spawnY, f.position[1]);
        EXPECT_EQ(f.size, 1365);
    }
    SnowFlake first = s->flakes[0];
    SPECFX_Update();
    EXPECT_EQ(s->flakes[0].position[1], first.position[1] - 40);
    EXPECT_EQ(s->flakes[0].rotation[2], 16);

    /* Below the ground a flake respawns above the hero, in the wider box. */
    s->flakes[0].position[1] = 20;
    SPECFX_Update();
    EXPECT_GE(s->flakes[0].position[1], hero_.pose.pos[1] + 4096);
    EXPECT_EQ(s->flakes[0].spawnY, s->flakes[0].position[1]);
    EXPECT_GE(s->flakes[0].position[0], hero_.pose.pos[0] - 8192);
    EXPECT_LT(s->flakes[0].position[0], hero_.pose.pos[0] + 8192);

    /* Paused: nothing falls. */
    vx_int32 y = s->flakes[1].position[1];
    GamePaused = 1;
    SPECFX_Update();
    EXPECT_EQ(s->flakes[1].position[1], y);
    GamePaused = 0;

    /* Every flake on the draw list, part 0 of the flake set, at its place. */
    RendererClearDrawList();
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SPECFX_Render(kIdentity);
    ASSERT_EQ(RendererDrawItemCount(), 100);
    const void *set = nullptr;
    int part = -1;
    float m[16];
    ASSERT_EQ(RendererGetDrawItem(1, &set, &part, m), 1);
    EXPECT_EQ(set, &s->flakeSet);
    EXPECT_EQ(part, 0);
    InterpVec3 p = INTERP_GetPosition(&s->flakes[1].node, GetLeftoverTime());
    EXPECT_FLOAT_EQ(m[12], p.x);
    EXPECT_FLOAT_EQ(m[13], p.y);
    RendererClearDrawList();

    /* Style 18: faster, and no flakes drawn without a hero. */
    CurrentStyle = SPECFX_SNOW_STYLE;
    y = s->flakes[2].position[1];
    SPECFX_Update();
    EXPECT_EQ(s->flakes[2].position[1], y - 60);
    PlayerStrat = nullptr;
    SPECFX_Render(kIdentity);
    EXPECT_EQ(RendererDrawItemCount(), 0);
}

/* The legacy scene's snow: the first placement makes the "snowmod" model and one actor per
 * flake under the character group; every placement puts each flake where it is, turned as
 * the camera is and scaled by its size; a smaller snow hides the actors it leaves over;
 * the level's stop frees them with the groups. */
TEST_F(SpecfxTest, TheSceneShowsEachFlakeFacingTheCamera)
{
    SCENE_CreateHandles();
    SCENE_UpdateSnow();
    EXPECT_EQ(SnowModel, nullptr) << "no snow, nothing made";
    Start(EFFECT_SNOW);
    const SpecfxState *s = SPECFX_GetState();
    ASSERT_EQ(s->flakeCount, 100u);
    const vx_int32 camera[3] = {10 * 4096, 3 * 4096, -8 * 4096};
    SCENE_PlaceCamera(256, 512, camera); /* pitched and turned: an eighth of a turn about y */
    s->flakes[7].size = 2048;

    auto check = [&](int i) {
        SCOPED_TRACE(i);
        const vx_actor *a = SnowActors[i];
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->parent, CharacterHandle);
        EXPECT_EQ(a->model, SnowModel);
        EXPECT_EQ(a->render_style, VX_RSTYLE_DEFAULT);
        const SnowFlake &f = s->flakes[i];
        const float size = f.size / 4096.0f;
        const vx_matrix34 &m = a->t.t.mat, &view = CameraActor->t.t.mat;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_FLOAT_EQ(m.m[r][c], view.m[r][c] * size) << r << "," << c;
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(m.m[3][c], f.position[c] / 4096.0f) << c;
    };
    SCENE_SyncStrats(); /* the snow is placed with the strats */
    ASSERT_NE(SnowModel, nullptr);
    EXPECT_STREQ(SnowModel->identifier, "snowmod");
    ASSERT_EQ(SnowActorCount, 100);
    check(0);
    check(7);
    check(99);
    /* The view's axes, scaled: the flake's own z is the camera's, so it faces it. */
    EXPECT_NEAR(fabsf(CameraActor->t.t.mat.m[0][0]), sqrtf(0.5f), 1e-5f);

    SPECFX_Update();
    SCENE_UpdateSnow();
    EXPECT_EQ(SnowActorCount, 100) << "made once";
    check(7);

    Start(EFFECT_SNOW_SMALL); /* 25 flakes on the same groups */
    SCENE_UpdateSnow();
    EXPECT_EQ(SnowActorCount, 100);
    check(24);
    EXPECT_EQ(SnowActors[25]->render_style, VX_RSTYLE_NONE);

    SCENE_DestroyHandles();
    EXPECT_EQ(SnowModel, nullptr);
    EXPECT_EQ(SnowActorCount, 0);
    EXPECT_EQ(SnowActors[0], nullptr);
    EXPECT_EQ(SceneRoot->children, CameraActor);
}

} // namespace
