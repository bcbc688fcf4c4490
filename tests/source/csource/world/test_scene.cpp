/*
 * The level scene: the sample level's scene built and its actor tree dumped (groups,
 * piece actors with their models and places, the light slots at each lighting
 * complexity, prelit colours); the light and duplicate tables bounded; the lights of
 * the special levels; the camera and sky placement; the overlay link; the model
 * conversion; the strats on the character and shadow actors; the option models.
 */
#include <math.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/camera.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class SceneBuildTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        SCENE_CreateHandles();
    }
    void TearDown() override
    {
        SCENE_DestroyHandles();
        SceneTest::TearDown();
    }
    /* The sample level: its map, its track set, and the kept models converted into the
     * scene's map-piece models, prepared. */
    LevelMap *LoadLevel()
    {
        LevelMap *map = MAP_Load(10, 0, 0);
        EXPECT_NE(map, nullptr) << WORLD_LastErrorText();
        if (!map)
            return nullptr;
        EXPECT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track_, map), nullptr) << WORLD_LastErrorText();
        for (vx_uint32 k = 0; k < KeptModelCount; k++) {
            vx_model *m = MapPieceModels[k];
            EXPECT_EQ(MODEL_ConvertSetModel(KeptModels[k], m, 0, WORLD_LevelAlloc, MATERIAL_FindConverted), 1);
            VxModelUpdate(m, VX_MODU_ALL);
        }
        return map;
    }
    ModelSet track_ = {};
};

std::string Hex(vx_uint32 v)
{
    char b[16];
    snprintf(b, sizeof b, "%06X", v);
    return b;
}

std::string Num(float v)
{
    char b[32];
    snprintf(b, sizeof b, "%g", v + 0.0f);
    return b;
}

const char *LightKind(const vx_light *l)
{
    switch (l->type & VX_LIGHT_TYPE_MASK) {
    case VX_LIGHT_POINT: return "point";
    case VX_LIGHT_DIRECT: return "direct";
    case VX_LIGHT_AMBIENT: return "ambient";
    default: return "spot";
    }
}

/* A prelit colour: red, green, blue / intensity. */
template <class T> std::string Colour(const T &v)
{
    return std::to_string(v.red) + "," + std::to_string(v.grn) + "," + std::to_string(v.blu) + "/" +
           std::to_string(v.index);
}

/* The scene as text: the root's children in order; pools as counts; piece actors with
 * their model, place and the colour of their first vertex and face; lights by slot. */
std::string Dump()
{
    std::ostringstream out;
    const vx_camera *cam = (const vx_camera *)CameraActor->type_data;
    for (vx_actor *a = SceneRoot->children; a; a = a->next) {
        if (a == CameraActor) {
            out << "camera fov " << cam->field_of_view << " hither " << Num(cam->hither_z) << " yon "
                << Num(cam->yon_z) << (OverlayRoot->parent == CameraActor ? " overlay" : "") << "\n";
        } else if (a->type == VX_ACTOR_LIGHT) {
            continue; /* by slot below */
        } else {
            int n = 0;
            for (vx_actor *c = a->children; c; c = c->next)
                n++;
            out << (a->identifier ? a->identifier : "?") << " " << n << " children\n";
        }
    }
    int i = 0;
    for (vx_actor *a = MapHandle->children; a; a = a->next, i++) {
        const vx_matrix34 &m = a->t.t.mat;
        const vx_model *model = a->model;
        out << "  piece actor " << i << ": " << model->nfaces << " faces at (" << Num(m.m[3][0]) << ", "
            << Num(m.m[3][1]) << ", " << Num(m.m[3][2]) << ") yaw row (" << Num(roundf(m.m[0][0])) << ", "
            << Num(roundf(m.m[0][2])) << ")" << (model->user && (((vx_uint32 *)model->user)[0] & 1) ? " placed" : "")
            << " vertex " << Colour(model->vertices[0]) << " faces " << Colour(model->faces[0]) << " "
            << Colour(model->faces[model->nfaces - 1]) << "\n";
    }
    for (int s = 0; s < SCENE_LIGHT_SLOTS; s++) {
        const vx_actor *a = SceneLights[s];
        if (!a)
            continue;
        const vx_light *l = (const vx_light *)a->type_data;
        out << "light " << s << ": " << LightKind(l) << " " << Hex(l->colour);
        if ((l->type & VX_LIGHT_TYPE_MASK) == VX_LIGHT_POINT)
            out << " at (" << Num(a->t.t.mat.m[3][0]) << ", " << Num(a->t.t.mat.m[3][1]) << ", "
                << Num(a->t.t.mat.m[3][2]) << ") c " << Num(l->attenuation_c) << " q " << Num(l->attenuation_q);
        out << "\n";
    }
    return out.str();
}

TEST_F(SceneBuildTest, SampleLevelSceneTree)
{
    LevelMap *map = LoadLevel();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(KeptModelCount, 3u) << "floor, walled floor and ramp; the pillar is dropped";
    EXPECT_EQ(SceneRoot->children, CameraActor) << "the camera first among the root's children";

    SCENE_CreatePieceActors(map);
    SetLightingComplexity(1);
    SCENE_CreateLights(map);
    PRELIGHT_Level(map);
    std::string simple = Dump();

    SetLightingComplexity(3);
    SCENE_CreateLights(map);
    PRELIGHT_Level(map);
    std::string full = Dump();

    /* Groups in the root's child order (the lights aside), pools full, one actor a piece. */
    EXPECT_EQ(ScenePieceActorCount, 7);
    EXPECT_EQ(DuplicatedPieceCount, 4) << "model 0 shows on four pieces, model 1 on two";
    for (vx_uint32 i = 0; i < map->pieceCount; i++)
        EXPECT_NE(map->pieceActors[i], nullptr) << "piece " << i;

    const char *expectedSimple =
#include "scene_dump_simple.inc"
        ;
    const char *expectedFull =
#include "scene_dump_full.inc"
        ;
    EXPECT_EQ(simple, expectedSimple);
    EXPECT_EQ(full, expectedFull);
    EXPECT_EQ(SceneLightCount, 9) << "ambient, five point and three directional lights";
}

TEST_F(SceneBuildTest, LightCountsAndAmbientByComplexityAndLevel)
{
    LevelMap *map = MAP_Load(10, 0, 0);
    ASSERT_NE(map, nullptr);
    struct {
        int complexity, world, sub;
        vx_uint32 ambient;
        int lights;
    } cases[] = {
        {1, 10, 0, 0x63594F, 4}, /* (100, 90, 80) / 256 x 255, no point lights */
        {2, 10, 0, 0x312C27, 9}, /* halved */
        {3, 10, 0, 0x312C27, 9},
        {3, 40, 0, 0x595959, 9}, /* 0.35 each */
        {3, 40, 1, 0x312C27, 9},
        {3, 32, 5, 0x181613, 9}, /* 0.25 x the map's */
        {3, 20, 2, 0x221F1B, 9}, /* 0.35 x the map's */
    };
    for (auto &c : cases) {
        SetLightingComplexity(c.complexity);
        g_levelNumber = c.world;
        g_subLevel = c.sub;
        SCENE_CreateLights(map);
        ASSERT_NE(SceneLights[SCENE_AMBIENT_SLOT], nullptr);
        EXPECT_EQ(((vx_light *)SceneLights[SCENE_AMBIENT_SLOT]->type_data)->colour, c.ambient)
            << "complexity " << c.complexity << " world " << c.world << "/" << c.sub;
        EXPECT_EQ(SceneLightCount, c.lights) << "complexity " << c.complexity;
        EXPECT_EQ(v1db.enabled_lights.count, c.lights) << "every light is enabled";
    }
    /* Rebuilding leaves no light behind: one set of lights under the root. */
    int lights = 0;
    for (vx_actor *a = SceneRoot->children; a; a = a->next)
        lights += a->type == VX_ACTOR_LIGHT;
    EXPECT_EQ(lights, 9);
}

/* A map of our own: point lights, three directional lights, an ambient colour. */
struct OwnMap {
    LevelMap map = {};
    std::vector<MapLight> lights;
    vx_uint8 dir[3][8] = {};
    vx_uint8 colour[3][4] = {};
    vx_uint8 ambient[4] = {64, 64, 64, 0};
    OwnMap(int pointLights)
    {
        lights.resize((size_t)pointLights);
        for (int i = 0; i < pointLights; i++)
            lights[(size_t)i] = MapLight{i << 12, 4096, 0, 0, 255, 255, 255, 0, 4096, 8192};
        map.lights = lights.data();
        map.lightCount = (vx_uint32)pointLights;
        for (int i = 0; i < 3; i++) {
            map.dirDirection[i] = dir[i];
            map.dirColour[i] = colour[i];
        }
        map.ambient = ambient;
        map.style = 3;
    }
    void directional(int i, vx_int16 x, vx_int16 y, vx_int16 z, vx_uint8 c)
    {
        memcpy(&dir[i][0], &x, 2);
        memcpy(&dir[i][2], &y, 2);
        memcpy(&dir[i][4], &z, 2);
        colour[i][0] = colour[i][1] = colour[i][2] = c;
    }
};

TEST_F(SceneBuildTest, LightTablesAreBounded)
{
    OwnMap own(60);
    SetLightingComplexity(3);
    SCENE_CreateLights(&own.map);
    EXPECT_EQ(SceneLightCount, 48) << "47 point lights and the ambient light";
    EXPECT_EQ(v1db.enabled_lights.count, 48);
    int warnings = 0;
    for (auto &l : Logs())
        warnings += l.level == VX_LOG_WARNING && l.category == SCENE_CATEGORY;
    EXPECT_EQ(warnings, 13) << "each light past the table is logged and skipped";

    /* A light enabled elsewhere takes a place of the library's 48. */
    SCENE_CreateLights(nullptr);
    vx_actor *other = VxActorAllocate(VX_ACTOR_LIGHT, NULL);
    VxActorAdd(SceneRoot, other);
    VxLightEnable(other);
    SCENE_CreateLights(&own.map);
    EXPECT_EQ(v1db.enabled_lights.count, 48) << "never past the library's table";
    EXPECT_EQ(SceneLightCount, 47);
}

TEST_F(SceneBuildTest, DirectionalLightsAndTheirThreshold)
{
    OwnMap own(0);
    own.directional(0, 0, 2047, 0, 8);   /* 3 x 64 = 192: not made */
    own.directional(1, 0, 0, 2047, 9);   /* 243: made */
    own.directional(2, 1, 0, 0, 200);    /* along x: the up vector falls back */
    SCENE_CreateLights(&own.map);
    EXPECT_EQ(SceneLightCount, 3);
    EXPECT_EQ(SceneLights[0]->t.type, VX_TRANSFORM_LOOK_UP);
    EXPECT_EQ(((vx_light *)SceneLights[0]->type_data)->colour, 0x090909u);
    EXPECT_FLOAT_EQ(SceneLights[0]->t.t.look_up.look.z, -1.0f) << "looking against the direction";
    const vx_vector3 &up = SceneLights[1]->t.t.look_up.up;
    EXPECT_EQ(up.x, 1.0f) << "look x (1, 0, 0) vanishes for a look along x";
    EXPECT_EQ(up.y, 0.0f);

    /* World 15 sub-level 3 turns its last lights. */
    g_levelNumber = 15;
    g_subLevel = 3;
    own.directional(0, 0, 2047, 0, 100);
    SCENE_CreateLights(&own.map);
    ASSERT_EQ(SceneLightCount, 4);
    vx_matrix34 middle;
    VxTransformToMatrix34(&middle, &SceneLights[1]->t);
    for (vx_actor *a : {SceneLights[0], SceneLights[2]}) {
        ASSERT_EQ(a->t.type, VX_TRANSFORM_MATRIX34);
        vx_matrix34 turned = middle;
        VxMatrix34PostRotateY(&turned, 0x7FF8);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 3; c++)
                EXPECT_FLOAT_EQ(a->t.t.mat.m[r][c], turned.m[r][c]);
    }
}

TEST_F(SceneBuildTest, DarkLevelHasOneLightAndSharedModels)
{
    LevelMap *map = LoadLevel();
    ASSERT_NE(map, nullptr);
    SceneDarkLight light = {255, 128, 64, 1 << 12, 3 << 12};
    SCENE_SetDarkLevel(1, &light);
    SCENE_CreatePieceActors(map);
    SCENE_CreateLights(map);
    EXPECT_EQ(DuplicatedPieceCount, 0) << "pieces share their models";
    EXPECT_EQ(SceneLightCount, 2);
    EXPECT_EQ(((vx_light *)SceneLights[SCENE_AMBIENT_SLOT]->type_data)->colour, 0u) << "black ambient";
    const vx_light *l = (const vx_light *)SceneLights[0]->type_data;
    EXPECT_EQ(l->colour, (vx_colour)((254 << 15) | (128 << 7) | (64 >> 1)));
    EXPECT_FLOAT_EQ(l->attenuation_c, 1.0f);
    EXPECT_FLOAT_EQ(l->attenuation_q, 3.0f);
    EXPECT_FLOAT_EQ(l->attenuation_l, 0.5f);

    /* Prelighting does nothing with the effect on. */
    vx_model *m = MapPieceModels[0];
    m->vertices[0].red = 77;
    PRELIGHT_Level(map);
    EXPECT_EQ(m->vertices[0].red, 77);
    EXPECT_EQ(PrelightAmbient[3], 0.0f);
    SCENE_SetDarkLevel(0, nullptr);
}

TEST_F(SceneBuildTest, PiecesWithoutAPreparedModelGetNoActor)
{
    LevelMap *map = MAP_Load(10, 0, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(MODEL_LoadTrackSet("track/tk03_trk.mod", &track_, map), nullptr);
    /* Only the ramp (kept model 2) is filled. */
    ASSERT_EQ(MODEL_ConvertSetModel(KeptModels[2], MapPieceModels[2], 0, WORLD_LevelAlloc, MATERIAL_FindConverted), 1);
    VxModelUpdate(MapPieceModels[2], VX_MODU_ALL);
    vx_camera *cam = (vx_camera *)CameraActor->type_data;
    SCENE_CreatePieceActors(map);
    EXPECT_EQ(ScenePieceActorCount, 1);
    EXPECT_EQ(map->pieceActors[2], MapHandle->children);
    /* The far plane covers the pieces: 1.1 x the diagonal of their box (1 x 0.5 x 1). */
    EXPECT_NEAR(cam->yon_z, 1.1f * sqrtf(1.0f + 0.25f + 1.0f), 0.01f);
    EXPECT_EQ(SceneOrderTable->max_z, cam->yon_z);
    EXPECT_EQ(SceneOrderTable->min_z, cam->hither_z);

    /* The frame driver's sky follows the camera with the map's background index (1). */
    SkyActor = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_MODEL, NULL));
    CameraState.y = 2 << 12;
    SCENE_UpdateSkyPosition();
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 2.0f * 0.625f - 0.25f);
    CameraState.y = 4 << 12;
    SCENE_Hide();
    SCENE_UpdateSkyPosition();
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 1.0f) << "kind 0 while hidden: left where it was";
}

TEST_F(SceneBuildTest, DuplicatesAreBounded)
{
    LevelMap *map = LoadLevel();
    ASSERT_NE(map, nullptr);
    SCENE_CreatePieceActors(map);
    vx_model *m = MapPieceModels[0];
    int before = DuplicatedPieceCount;
    for (int i = before; i < SCENE_MAP_MODELS; i++)
        ASSERT_NE(MODEL_DuplicateMapPiece(m), m);
    EXPECT_EQ(DuplicatedPieceCount, SCENE_MAP_MODELS);
    Logs().clear();
    EXPECT_EQ(MODEL_DuplicateMapPiece(m), m) << "the 513th shares the model";
    EXPECT_EQ(DuplicatedPieceCount, SCENE_MAP_MODELS);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0].level, VX_LOG_WARNING);
    /* A model no piece shows yet is its own. */
    vx_model *fresh = MapPieceModels[100];
    EXPECT_EQ(MODEL_DuplicateMapPiece(fresh), fresh);
    /* The copies go with the groups. */
    SCENE_DestroyHandles();
    EXPECT_EQ(DuplicatedPieceCount, 0);
    EXPECT_EQ(VxModelCount(NULL), 0u) << "no copy stays registered";
}

TEST_F(SceneBuildTest, HandlesShowHideAndDestroy)
{
    EXPECT_STREQ(CharacterHandle->identifier, "CharacterHandle");
    EXPECT_EQ(CharacterHandle->t.type, VX_TRANSFORM_IDENTITY);
    int shadows = 0, characters = 0;
    for (vx_actor *a = ShadowHandle->children; a; a = a->next)
        shadows += a->render_style == VX_RSTYLE_NONE;
    for (vx_actor *a = CharacterHandle->children; a; a = a->next)
        characters += a->render_style == VX_RSTYLE_NONE;
    EXPECT_EQ(shadows, SCENE_CHARACTERS);
    EXPECT_EQ(characters, SCENE_CHARACTERS);
    EXPECT_STREQ(CharacterModels[0]->identifier, "char1");
    EXPECT_STREQ(MapPieceModels[511]->identifier, "map1");

    SCENE_Hide();
    EXPECT_EQ(SceneHidden, 1);
    EXPECT_EQ(SceneBackgroundClear, 1);
    EXPECT_EQ(MapHandle->render_style, VX_RSTYLE_NONE);
    SCENE_Show();
    EXPECT_EQ(SceneHidden, 0);
    EXPECT_EQ(MapHandle->render_style, VX_RSTYLE_DEFAULT);
    SCENE_HideCharacters();
    EXPECT_EQ(CharacterHandle->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(MapHandle->render_style, VX_RSTYLE_DEFAULT);

    SCENE_DestroyHandles();
    EXPECT_EQ(MapHandle, nullptr);
    EXPECT_EQ(SceneRoot->children, CameraActor) << "only the camera stays";
    EXPECT_EQ(CameraActor->next, nullptr);
    SCENE_CreateHandles(); /* a level start after a stop */
    EXPECT_NE(MapHandle, nullptr);
}

/* A level start after a stop finds its pools' models as new: a model the last level
 * filled and prepared, flagged or gave a user block is not handed out again. */
TEST_F(SceneBuildTest, AStartAfterAStopGetsItsPoolsModelsAsNew)
{
    LevelMap *map = LoadLevel();
    ASSERT_NE(map, nullptr);
    ASSERT_GT(KeptModelCount, 0u);
    ASSERT_NE(MapPieceModels[0]->prepared, nullptr);
    CharacterModels[5]->flags |= VX_MODF_KEEP_ORIGINAL;
    CharacterModels[7]->user = CharacterModels[7];
    SCENE_DestroyHandles();
    SCENE_CreateHandles();
    auto asNew = [](vx_model *m, const char *name) {
        return m && m->identifier && strcmp(m->identifier, name) == 0 && m->flags == VX_MODF_GENERATE_TAGS &&
               m->nvertices == 0 && m->nfaces == 0 && !m->vertices && !m->faces && !m->prepared && !m->user;
    };
    for (int i = 0; i < SCENE_MAP_MODELS; i++)
        ASSERT_TRUE(asNew(MapPieceModels[i], "map1")) << "map model " << i;
    for (int i = 0; i < SCENE_CHARACTERS; i++)
        ASSERT_TRUE(asNew(CharacterModels[i], "char1")) << "character model " << i;
    EXPECT_EQ(VxModelCount(NULL), 0u) << "none of them registered";
}

TEST_F(SceneBuildTest, CameraSkyAndOverlay)
{
    vx_int32 position[3] = {8 << 12, 2 << 12, 4 << 12};
    CameraState.pitch = 0;
    CameraState.yaw = 1024;
    CameraState.x = position[0];
    CameraState.y = position[1];
    CameraState.z = position[2];
    SCENE_SetCameraActor();
    const vx_matrix34 &m = CameraActor->t.t.mat;
    /* yaw 1024 (a quarter turn) + half a turn: sin y = -1, cos y = 0 */
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6);
    EXPECT_NEAR(m.m[0][2], 1.0f, 1e-6);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(m.m[3][0], 8.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 2.0f);

    /* The sky follows the camera: kind 3 lifts by y - 0.5, others by 0.625 y - 0.25. */
    SkyActor = VxActorAdd(SceneRoot, VxActorAllocate(VX_ACTOR_MODEL, NULL));
    SCENE_PlaceSky(3, position);
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 1.5f);
    SCENE_PlaceSky(1, position);
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 1.0f);
    g_levelNumber = 38;
    g_subLevel = 2;
    SCENE_PlaceSky(1, position);
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 1.75f) << "world 38's lift";
    SCENE_UpdateSky(1, position, 0);
    EXPECT_FLOAT_EQ(SkyActor->t.t.mat.m[3][1], 1.0f) << "the cut-scene form has no lift";
    SCENE_UpdateSky(0, position, 0);
    EXPECT_EQ(SkyActor, nullptr);
    EXPECT_EQ(SceneBackgroundColour[0], 0xFF000000u);

    /* The overlay: under the camera until unlinked. */
    EXPECT_EQ(OverlayRoot->parent, CameraActor);
    SCENE_SetOverlayLinked(0);
    EXPECT_EQ(OverlayRoot->parent, nullptr);
    EXPECT_EQ(SCENE_IsOverlayLinked(), 0);
    SCENE_SetOverlayLinked(1);
    EXPECT_EQ(OverlayRoot->parent, CameraActor);
}

TEST_F(SceneBuildTest, ModelConversion)
{
    /* A triangle and a mirrored quad. */
    ModelVertex v[4] = {{0, 0, 0, 0}, {4096, 0, 0, 0}, {4096, 0, 4096, 0}, {0, 0, 4096, 0}};
    ModelVertex n[4] = {{0, 8192, 0, 0}, {0, 8192, 0, 0}, {0, 0, 0, 0}, {0, 4096, 0, 0}};
    ModelFace f[2] = {};
    strcpy(f[0].material, "sand01");
    f[0].index[0] = 0;
    f[0].index[1] = 1;
    f[0].index[2] = 2;
    strcpy(f[1].material, "sand01");
    for (int k = 0; k < 4; k++)
        f[1].index[k] = (vx_uint16)k;
    f[1].flags = MODEL_FACE_QUAD | MODEL_FACE_MIRROR;
    SetModel sm = {};
    sm.vertexCount = 4;
    sm.vertices = v;
    sm.normals = n;
    sm.faceCount = 2;
    sm.faces = f;
    sm.block.facesCamera = 1;
    vx_model *m = VxModelAllocate("converted", 0, 0);
    ASSERT_EQ(MODEL_ConvertSetModel(&sm, m, 0, WORLD_LevelAlloc, MATERIAL_FindConverted), 1);
    ASSERT_EQ(m->nvertices, 7);
    ASSERT_EQ(m->nfaces, 3);
    EXPECT_EQ(m->faces[0].vertices[0], 2);
    EXPECT_EQ(m->faces[0].vertices[2], 0);
    EXPECT_EQ(m->faces[1].vertices[0], 4);
    EXPECT_EQ(m->faces[1].vertices[1], 3);
    EXPECT_EQ(m->faces[2].vertices[1], 6);
    EXPECT_FLOAT_EQ(m->vertices[1].p.x, 1.0f);
    EXPECT_FLOAT_EQ(m->vertices[0].n.y, 1.0f) << "normals normalised";
    EXPECT_FLOAT_EQ(m->vertices[2].n.x, 1.0f) << "a zero normal becomes (1, 0, 0)";
    EXPECT_FLOAT_EQ(m->vertices[2].map.x, 0.99999988f) << "triangle corner 2 at (umax, vmax)";
    EXPECT_FLOAT_EQ(m->vertices[3].map.x, 0.0f) << "mirrored quad: the u limits swapped";
    EXPECT_FLOAT_EQ(m->vertices[4].map.x, 0.99999988f);
    vx_uint32 *user = (vx_uint32 *)m->user;
    EXPECT_EQ(user[0] & SCENE_MODEL_FACES_CAMERA, SCENE_MODEL_FACES_CAMERA);
    EXPECT_EQ(user[2 + 5], 2u) << "vertex 5 comes from source vertex 2";

    /* A face naming a vertex the model lacks is left out, logged. */
    f[0].index[2] = 9;
    vx_model *m2 = VxModelAllocate("converted2", 0, 0);
    ASSERT_EQ(MODEL_ConvertSetModel(&sm, m2, 0, WORLD_LevelAlloc, MATERIAL_FindConverted), 1);
    EXPECT_EQ(m2->nfaces, 2);
    sm.normals = nullptr;
    EXPECT_EQ(MODEL_ConvertSetModel(&sm, m2, 0, WORLD_LevelAlloc, MATERIAL_FindConverted), 0);
    VxModelFree(m);
    VxModelFree(m2);
}

TEST_F(SceneBuildTest, PrelitMaterialsBecomeTheirNonMapCopies)
{
    vx_material *prelit = VxMaterialFind("sand01");
    ASSERT_NE(prelit, nullptr);
    User(prelit)->flags |= VX_MATF_PRELIT;
    MATERIAL_SetLevelMode();
    vx_material *copy = MATERIAL_FindConverted("sand01");
    ASSERT_NE(copy, prelit);
    EXPECT_STREQ(copy->identifier, "(NON MAP)sand01");
    EXPECT_EQ(copy->flags & VX_MATF_PRELIT, 0u);
    EXPECT_EQ(User(copy)->flags & VX_MATF_PRELIT, 0u);
    EXPECT_EQ(MATERIAL_FindConverted("sand01"), copy) << "found again, not copied again";
    MaterialMode = SCENE_MATERIAL_CUTSCENE;
    EXPECT_EQ(MATERIAL_FindConverted("sand01"), prelit);
    EXPECT_EQ(User(prelit)->game & 1u, 1u);
}

/* Visible strats with a model set are placed on the character actors of their set's
 * numbered slots and get a flat shadow over their floor; a hidden strat, a strat not
 * drawn this tick and a model numbered past the pool get nothing. */
TEST_F(SceneBuildTest, StratsOnTheCharacterAndShadowActors)
{
    MATERIAL_InitHooks();
    SetModel models[2] = {};
    models[0].radius = 2 * 4096;
    ModelSet set = {};
    set.modelCount = 2;
    set.models = models;
    set.firstSlot = 3;
    ModelSet edge = set;
    edge.firstSlot = SCENE_CHARACTERS; /* its second model would be slot 181 */

    Strat shown = {}, hidden = {}, atEdge = {};
    for (Strat *s : {&shown, &hidden, &atEdge}) {
        s->visible = 1;
        s->modelSet = &set;
        s->scale[0] = s->scale[1] = s->scale[2] = 4096;
        s->floorHeight = 0;
    }
    shown.scale[0] = 2 * 4096;
    shown.pose.pos[0] = 8 * 4096;
    shown.pose.pos[1] = 4096; /* one unit above its floor */
    shown.pose.pos[2] = -4096;
    shown.pose.angle[1] = 1024; /* a quarter turn */
    shown.flags2 = STRAT_F2_BOX;
    hidden.flags = STRAT_F_HIDDEN;
    atEdge.modelSet = &edge;
    atEdge.floorHeight = -65536; /* no floor: no shadow */
    shown.next = &hidden;
    hidden.next = &atEdge;
    StratActiveList = &shown;

    SCENE_SyncStrats();
    std::vector<int> characters, shadows;
    for (int i = 0; i < SCENE_CHARACTERS; i++) {
        if (CharacterActors[i]->render_style == VX_RSTYLE_DEFAULT)
            characters.push_back(i);
        if (ShadowActors[i]->render_style == VX_RSTYLE_DEFAULT)
            shadows.push_back(i);
    }
    EXPECT_EQ(characters, (std::vector<int>{2, 3, SCENE_CHARACTERS - 1}));
    EXPECT_EQ(shadows, (std::vector<int>{0}));
    EXPECT_EQ(CharacterActors[2]->model, CharacterModels[2]);
    const vx_matrix34 &m = CharacterActors[3]->t.t.mat;
    EXPECT_FLOAT_EQ(m.m[3][0], 8.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -1.0f);
    /* Turned a quarter about y and twice as wide along its own x. */
    EXPECT_NEAR(fabsf(m.m[0][2]), 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-5f);

    /* The shadow: the box's square, three eighths of the radius times the scale, halved
     * one unit up, just above the floor. */
    const vx_actor *shadow = ShadowActors[0];
    EXPECT_EQ(shadow->model, VxModelFind(SCENE_SHADOW_MODEL));
    EXPECT_NE(shadow->model, nullptr);
    EXPECT_EQ(shadow->material, MATERIAL_ShadowSquare());
    EXPECT_FLOAT_EQ(shadow->t.t.mat.m[0][0], 0.375f * 2.0f * 2.0f / 2.0f);
    EXPECT_GT(shadow->t.t.mat.m[3][1], 0.0f);
    EXPECT_LT(shadow->t.t.mat.m[3][1], 0.01f);

    /* Not drawn this tick: its actors are hidden again at the next placement. */
    shown.visible = 0;
    SCENE_SyncStrats();
    EXPECT_EQ(CharacterActors[2]->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(ShadowActors[0]->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(CharacterActors[SCENE_CHARACTERS - 1]->render_style, VX_RSTYLE_DEFAULT);
    StratActiveList = nullptr;
}

/* A strat over a pit, whichever pass found no floor under it, casts no shadow; one on a
 * floor far below still casts it there. */
TEST_F(SceneBuildTest, AStratOverAPitCastsNoShadow)
{
    MATERIAL_InitHooks();
    SetModel model = {};
    model.radius = 4096;
    ModelSet set = {};
    set.modelCount = 1;
    set.models = &model;
    set.firstSlot = 1;
    const struct {
        vx_int32 floor;
        bool shadow;
    } cases[] = {{-65536, false}, {-40960, false}, {-40960 - 4096, true}, {-8 * 4096, true}, {0, true}};
    for (const auto &c : cases) {
        Strat s = {};
        s.visible = 1;
        s.modelSet = &set;
        s.scale[0] = s.scale[1] = s.scale[2] = 4096;
        s.pose.pos[1] = 2 * 4096;
        s.floorHeight = c.floor;
        StratActiveList = &s;
        SCENE_SyncStrats();
        EXPECT_EQ(ShadowActors[0]->render_style == VX_RSTYLE_DEFAULT, c.shadow) << "floor " << c.floor;
        if (c.shadow) {
            EXPECT_NEAR(ShadowActors[0]->t.t.mat.m[3][1], c.floor / 4096.0f, 0.01f) << "floor " << c.floor;
        }
        StratActiveList = nullptr;
    }
}

/* The option models: 80 actors and "optmodel1" models in a group under the camera,
 * numbered by their own counter; a shown set turns the group by the spin in front of the
 * camera and shows one actor per model; freeing leaves the camera as it was. */
TEST_F(SceneBuildTest, OptionModels)
{
    vx_actor *before = CameraActor->children;
    SCENE_CreateOptionModels();
    ASSERT_NE(OptionGroup, nullptr);
    EXPECT_EQ(OptionGroup->parent, CameraActor);
    int count = 0;
    for (vx_actor *a = OptionGroup->children; a; a = a->next)
        count++;
    EXPECT_EQ(count, SCENE_OPTION_MODELS);
    EXPECT_STREQ(OptionModels[79]->identifier, "optmodel1");

    MODEL_AssignSlots(&track_); /* the scene's own numbering is not the options' */
    ModelSet a = {}, b = {};
    a.modelCount = 3;
    b.modelCount = 2;
    SCENE_AssignOptionSlots(&a);
    SCENE_AssignOptionSlots(&b);
    EXPECT_EQ(a.firstSlot, 1u);
    EXPECT_EQ(b.firstSlot, 4u);

    SceneOptionSpin = 0x4000; /* a quarter turn */
    SCENE_ShowOptionSet(&b);
    std::vector<int> shown;
    for (int i = 0; i < SCENE_OPTION_MODELS; i++)
        if (OptionActors[i]->render_style == VX_RSTYLE_DEFAULT)
            shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    const vx_matrix34 &m = OptionGroup->t.t.mat;
    EXPECT_FLOAT_EQ(m.m[3][1], 0.06f);
    EXPECT_FLOAT_EQ(m.m[3][2], -0.5f);
    EXPECT_NEAR(fabsf(m.m[0][2]), 1.0f, 1e-5f);
    SCENE_HideOptionGroups();
    EXPECT_EQ(OptionActors[0]->render_style, VX_RSTYLE_NONE);

    SCENE_FreeOptionModels();
    EXPECT_EQ(OptionGroup, nullptr);
    EXPECT_EQ(OptionModels[0], nullptr);
    EXPECT_EQ(CameraActor->children, before);
}

} // namespace
