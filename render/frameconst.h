/*
 * frameconst.h -- the constant blocks a frame hands the shaders and the CPU work that
 * fills them: the per-level environment (level colours, factor, brightness, theme), the
 * frame's lights block with the map's, the player's and the game objects' lights (as the
 * render feed carries them, renderfeed.h), each item's
 * light list and per-item constants, the sky block, the letter-boxed viewport and the
 * projection, and the layout of the per-item constant pool.
 *
 * The block layouts are the compiled shaders' contract: their sizes and offsets are
 * checked at compile time.
 *
 * Main thread only. Platform services: none.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "render/drawlist.h"
#include "render/renderfeed.h"

struct LevelMap;

#define LIGHTS_MAX_POINT 64
#define LIGHTS_MAX_DIRECTIONAL 3
/* Near and far planes of the projection. */
#define FRAME_NEAR_PLANE (1.0f / 32.0f)
#define FRAME_FAR_PLANE 64.0f
/* Aspect of the cut-scenes' letter box. */
#define FRAME_CUTSCENE_ASPECT 2.0f
/* Bytes of a per-item pool page, and of a per-item record. */
#define CBV_POOL_PAGE_BYTES 65536u
#define MODEL_CONSTANTS_BYTES 480u

struct DirectionalLightConstants {
    float direction[4]; /* normalised, then 1 */
    float colour[4];    /* rgb / 255, then 1 */
};
static_assert(sizeof(DirectionalLightConstants) == 32, "shader layout");

struct PointLightConstants {
    float position[4];
    float colour[4];
    float innerRadius;
    float outerRadius;
    float pad[2];
};
static_assert(sizeof(PointLightConstants) == 48, "shader layout");

/* The "Lights" block. */
struct LightsConstants {
    float target[4];       /* width, height, 1 / width, 1 / height */
    float ambient[4];
    float eye[4];
    float volumeMin[4];
    float volumeInvSize[4];
    DirectionalLightConstants directional[LIGHTS_MAX_DIRECTIONAL];
    PointLightConstants points[LIGHTS_MAX_POINT];
    uint32_t pointCount;
    uint32_t directionalCount;
    uint32_t playerLightMode;
    float constant045;
    float levelColourA[4];
    float levelColourB[4];
    float volumeTop[4];
    float themeColours[5][4];
    float themeValue1;
    float themeValue2;
    float levelFactor;
    float volumeBrightnessOffset;
    float volumeBrightnessScale;
    float constants[2]; /* 0.0, 0.1 */
    float tickFraction;
    float gameTime;
    float brightness;
    float textureModeTerms[2];
};
static_assert(sizeof(LightsConstants) == 3440, "shader layout");
static_assert(offsetof(LightsConstants, directional) == 80, "shader layout");
static_assert(offsetof(LightsConstants, points) == 176, "shader layout");
static_assert(offsetof(LightsConstants, pointCount) == 3248, "shader layout");
static_assert(offsetof(LightsConstants, levelColourA) == 3264, "shader layout");
static_assert(offsetof(LightsConstants, themeColours) == 3312, "shader layout");
static_assert(offsetof(LightsConstants, themeValue1) == 3392, "shader layout");
static_assert(offsetof(LightsConstants, levelFactor) == 3400, "shader layout");
static_assert(offsetof(LightsConstants, constants) == 3412, "shader layout");
static_assert(offsetof(LightsConstants, tickFraction) == 3420, "shader layout");
static_assert(offsetof(LightsConstants, textureModeTerms) == 3432, "shader layout");

/* One item's record in the per-item pool. */
struct ModelConstants {
    float viewProjectionWorld[16];
    float world[16];
    float normal[16]; /* transpose of the inverse of world */
    float tint[4];
    float flipbook[2];
    uint32_t lightCount;
    uint32_t pad;
    uint32_t lights[LIGHTS_MAX_POINT]; /* increasing, the rest zero */
};
static_assert(sizeof(ModelConstants) == MODEL_CONSTANTS_BYTES, "shader layout");
static_assert(offsetof(ModelConstants, tint) == 192, "shader layout");
static_assert(offsetof(ModelConstants, lightCount) == 216, "shader layout");
static_assert(offsetof(ModelConstants, lights) == 224, "shader layout");

/* The "Sky" block. */
struct SkyConstants {
    float inverseViewProjection[16];
    float eye[3];
    float one;
    float tint[3];
    float tintStrength;
    float rotation;
    uint32_t isLevel42;
    float heightOffset;
};
static_assert(sizeof(SkyConstants) == 108, "shader layout");
static_assert(offsetof(SkyConstants, tint) == 80, "shader layout");
static_assert(offsetof(SkyConstants, rotation) == 96, "shader layout");
static_assert(offsetof(SkyConstants, heightOffset) == 104, "shader layout");

/* ---- the level environment ---------------------------------------------------------- */

struct LevelEnvironment {
    float colourA[4];
    float colourB[4];
    float factor;
    float skyFlag;
    float brightness;
};

/* The block before any level sets it. */
LevelEnvironment RendererDefaultEnvironment(void);
/* The environment of a level style and level number, with its lighting volume's
 * brightness offset and scale (style 0 mixes the brightness by them). */
LevelEnvironment RendererLevelEnvironment(int32_t style, int32_t levelNumber, float volumeOffset, float volumeScale);
/* The theme's five colours and two values (themes 5 and 17 "wood"/"island1", 6 "dungeon";
 * every other theme: zero colours, 1 and 0). */
void RendererThemeColours(int32_t theme, float colours[5][4], float *value1, float *value2);
/* The sky's height offset for the eye height of this frame. */
float RendererSkyHeightOffset(int32_t levelNumber, float eyeY, int32_t world, int32_t subLevel);
/* The ambient colour of a map: zero on a dark level lit around the player, else the
 * map's ambient bytes / 255 with alpha 1; a null map gives zero. */
void RendererMapAmbient(float out[4], const LevelMap *map, uint32_t playerLightMode);

/* ---- lights --------------------------------------------------------------------------- */

/* The player's light on a dark level, as the special effects set it. */
struct PlayerLight {
    uint32_t mode = 0;               /* 0 none; 1..3 */
    bool playerPresent = false;
    float position[3] = {};          /* render units */
    uint32_t colour[3] = {};         /* 0..255 */
    int32_t radius[2] = {};          /* inner, outer, 20.12 */
};

/* Fills the light part of the block (points, directionals, counts, player mode) from the
 * map, the player light and the lights the objects carry (carriedCount of them, in the
 * feed's order; may be null). A dark level uses the player's light alone of the map's;
 * more than 64 lights keep the first 64. */
void RendererBuildLights(LightsConstants &out, const LevelMap *map, const PlayerLight &player,
                         const RenderFeedLight *carried, uint32_t carriedCount);
/* The point lights' positions and outer radii a component at a time, four lights to a
 * vector: made once a frame from the block, so that each item's light test loads four
 * lights at once instead of gathering them from the block's records. Lanes past the
 * count are zero. */
struct PointLightLanes {
    uint32_t count;
    DrawVec4 x[LIGHTS_MAX_POINT / 4], y[LIGHTS_MAX_POINT / 4], z[LIGHTS_MAX_POINT / 4],
        outer[LIGHTS_MAX_POINT / 4];
};
void RendererPointLightLanes(PointLightLanes &out, const LightsConstants &lights);
/* The lights whose outer radius reaches the item's bounding box (stored in increasing
 * order, at most 64); returns the count. inverseWorld may be null (computed here);
 * lanes, when given, are the block's (RendererPointLightLanes). */
uint32_t RendererItemLightList(const LightsConstants &lights, const float boxMin[3], const float boxMax[3],
                               const float world[16], uint32_t out[LIGHTS_MAX_POINT],
                               const float *inverseWorld = nullptr, const PointLightLanes *lanes = nullptr);
/* The matrices of the item filled last, handed on to the next item when its world matrix
 * is the same (the sub-meshes of one part, the unanimated parts of one pose, the map's
 * part): the copies are the numbers the computation would give. One frame's: start a
 * new one when the view-projection changes. */
struct ModelMatrixCarry {
    bool valid = false;
    /* Only the world matrix and its view-projection product are at hand (the last item
     * took the rest from its place's memo): the next item of that matrix takes the product. */
    bool productValid = false;
    float world[16];
    float inverse[16];
    float viewProjectionWorld[16];
    float normal[16];
    /* The light list of the item filled last, handed on as well when the box is the same
     * too (the parts of one pose are often of one size). */
    bool listValid = false;
    float boxMin[3], boxMax[3];
    uint32_t lightCount;
    uint32_t lights[LIGHTS_MAX_POINT];
};
/* What an item's record took from its world matrix and box alone (the normal matrix and
 * the light list), kept for its place in the draw list from one frame to the next: an
 * item whose matrix and box are bit for bit the last frame's at its place takes them
 * again, as a strat standing still and the map do. The light lists hold only under the
 * same point lights: RendererKeepModelConstantsMemos drops them all when the lights
 * change. */
struct ModelConstantsMemo {
    bool valid = false;
    float world[16];
    float boxMin[3], boxMax[3];
    float normal[16];
    uint32_t lightCount;
    uint32_t lights[LIGHTS_MAX_POINT];
};
/* The memos kept from the last frame, and the point lights they were made under. */
struct ModelConstantsMemos {
    std::vector<ModelConstantsMemo> places;
    PointLightLanes lanes = {};
};
/* Readies the memos for a frame of `places` list places under these lanes: a place past
 * the last frame's list starts empty, and every memo is dropped when the lanes differ. */
void RendererKeepModelConstantsMemos(ModelConstantsMemos &memos, size_t places, const PointLightLanes &lanes);
/* An item's record: matrices, tint, flipbook and its light list (lanes as above, may be
 * null; memo, when given, is the item's place's). */
void RendererFillModelConstants(ModelConstants &out, const DrawItem &item, const float viewProjection[16],
                                const LightsConstants &lights, ModelMatrixCarry *carry = nullptr,
                                const PointLightLanes *lanes = nullptr, ModelConstantsMemo *memo = nullptr);

/* ---- viewport and projection ------------------------------------------------------- */

struct FrameViewport {
    int32_t x, y, width, height;
};

/* The aspect the frame is shown at: 2 in a cut-scene, else the override when above 0,
 * else the render size's. */
float RendererTargetAspect(bool cutscene, float aspectOverride, uint32_t width, uint32_t height);
/* The letter- or pillar-boxed rectangle of that aspect inside the render size. */
FrameViewport RendererViewport(uint32_t width, uint32_t height, float aspect);
/* The "ScreenMap" block: where the viewport lies in the render size, as a scale and an
 * offset of viewport coordinates (0 to 1, top left first) to render-size ones. The main
 * pass reads the occlusion under a pixel through it from the pixel's interpolated clip
 * position rather than from its window position: on the software driver, a texture read
 * addressed by the window position in these programs loses memory on every frame. */
struct ScreenMapConstants {
    float viewportToTarget[4]; /* scale x, y, then offset x, y */
};
static_assert(sizeof(ScreenMapConstants) == 16, "shader layout");
void RendererScreenMap(const FrameViewport &vp, uint32_t width, uint32_t height, ScreenMapConstants &out);
/* A cut-scene's vertical field of view from the legacy camera's (radians). */
float RendererCutsceneFov(float fov);
/* The left-handed projection (depth 0 to 1, near 1/32, far 64) for the viewport. */
void RendererProjection(float out[16], float verticalFov, const FrameViewport &vp);

/* ---- the per-item pool's layout ------------------------------------------------------ */

struct CbvPoolLayout {
    uint64_t stride;
    uint64_t entriesPerPage; /* 0: no page can hold an entry */
    uint32_t pages;          /* to cover the requested entries */
};
/* The layout for a uniform-buffer alignment; false (and no pages) when the alignment
 * leaves no room for one entry in a page. */
bool RendererCbvPoolLayout(uint64_t uniformAlignment, uint32_t entries, CbvPoolLayout *out);
