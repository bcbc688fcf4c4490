/*
 * drawlist.h -- the renderer's CPU half of a frame: the draw list of high-definition
 * sub-meshes, the camera's view and billboard matrices, part transforms, flipbooks and the
 * eye-blink squash, the frustum and the visibility test, and the draw order.
 *
 * Matrices are float[16] stored column after column, transforming column vectors
 * (v' = M v); Mul(a, b) applies b first. Legacy fixed-point values become render units as
 * follows: 20.12 positions / 4096, 12-bit angles * 2 pi / 4096, 4.12 matrix entries / 4096.
 *
 * Everything here runs on the main thread and touches no GPU object: a DrawItem holds the
 * pipeline and descriptor-set handles only to compare and bind them later.
 *
 * Platform services: none.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"
#include "render/renderfeed.h"

struct HDModel;
struct HDModelPart;

/* Draw-list blend mode of the blob shadow (drawn with the blended run). */
#define DRAW_BLEND_SHADOW 3
/* Layout masks for SelectPipeline: map parts and object parts. */
#define DRAW_LAYOUT_MAP 1
#define DRAW_LAYOUT_OBJECT 2
/* Items given constants and drawn per frame; the sorted tail past it is dropped. */
#define DRAW_MAX_ITEMS 2048
/* Flipbook columns in an atlas row. */
#define DRAW_FLIPBOOK_COLUMNS 16u
/* One logic tick in seconds (the unit of the blend factor). */
#define DRAW_TICK_SECONDS (1.0f / 30.0f)

/* One sub-mesh to draw, with its world transform at the render time. */
struct DrawItem {
    float world[16];
    HDModelPart *part;
    uint32_t subMesh;
    uint32_t blendMode;   /* 0 opaque; 1 alpha; DRAW_BLEND_SHADOW */
    uint8_t noMorphBlend; /* 1: the morph binding shows only the current frame */
    Pipeline *pipeline;   /* null: never drawn */
    DescriptorSet *atlasSet;
    float tint[4];
    float flipbook[2];
};
static_assert(sizeof(DrawItem) == 128, "a draw item is two cache lines");

/* ---- matrices ------------------------------------------------------------------- */

/* Four floats in one SSE register (the compiler's vector extension, no wider than the
 * baseline target): each lane computes what the scalar expression would, in the same
 * order, so vector and scalar paths give the same numbers. */
typedef float DrawVec4 __attribute__((vector_size(16)));
typedef int32_t DrawMask4 __attribute__((vector_size(16))); /* a lane comparison: 0 or -1 */

void DrawIdentity(float out[16]);
/* out = a * b (out may alias neither). */
void DrawMul(float out[16], const float a[16], const float b[16]);
void DrawTranslation(float out[16], float x, float y, float z);
void DrawRotationX(float out[16], float radians);
void DrawRotationY(float out[16], float radians);
void DrawRotationZ(float out[16], float radians);
void DrawScale(float out[16], float x, float y, float z);
/* General inverse (the affine one when the bottom row is 0 0 0 1); the identity (and
 * false) for a singular matrix. */
bool DrawInverse(float out[16], const float m[16]);
/* Inverse of a matrix whose bottom row is 0 0 0 1. */
bool DrawInverseAffine(float out[16], const float m[16]);
void DrawTranspose(float out[16], const float m[16]);
/* A 12-bit legacy angle (the u16 read as signed) in radians. */
float DrawAngle12(uint16_t angle);

/* The view matrix D * R * T(-eye) of a camera with pitch a and yaw b (radians), the x axis
 * mirrored; the camera's roll is not used. */
void RendererViewMatrix(float out[16], float pitch, float yaw, const float eye[3]);
/* The inverse of the view's 3x3 part, translation zero: turns a model to face the camera. */
void RendererBillboardMatrix(float out[16], const float view[16]);
/* A 24-byte part transform (12 x i16 in 4.12: a 3x3 block row after row, then the
 * translation) as a 4x4 matrix; a first column of length 0 gets an x entry of 1. */
void RendererAnimFrameMatrix(float out[16], const void *transform24);

/* ---- per-item values -------------------------------------------------------------- */

/* Blend factor between the previous and the current pose: 1 after a teleport, else the
 * time since the last tick over one tick, clamped to 0..1. */
float RendererBlendFactor(float sinceTick, bool teleported);
/* The y scale of a blinking eye: eye state plus the blend factor gives the phase; the eye
 * closes to a quarter of its height and opens again over four ticks. */
float RendererEyeSquash(int32_t eyeState, float beta);
/* Texture-coordinate offset of the current flipbook frame. Fewer than two frames, or a
 * frame that lasts no ticks, is no flipbook: (0, 0). reversed: cut-scenes and the island
 * play flipbooks backwards. */
void RendererFlipbookOffset(float out[2], int32_t frames, int32_t ticksPerFrame, uint64_t tickCounter,
                            bool reversed, float frameWidth, float frameHeight);

/* Appends one item per sub-mesh of a part (materials parsed first when still empty), with
 * world matrix W; a null part appends nothing. flipbookTicks/reversed feed the flipbook
 * offset of materials that have one. atlasSetOf gives the descriptor set of a sub-mesh's
 * atlas reference (null: none). */
typedef DescriptorSet *(*DrawAtlasSetFn)(uint32_t generation, uint32_t slot);
/* What the items of one sub-mesh take from its material in one build of the list (blend
 * mode, tint, flipbook offset, pipeline and atlas set): asked of the material, pipeline
 * and atlas tables for the first such item and copied for the others, as many strats
 * share a model. The modes, materials and atlas tables may change between builds, so a
 * build starts with Clear(). Entries are found by part and sub-mesh; one taken by
 * another sub-mesh is asked for again. */
struct DrawItemMemo {
    static constexpr uint32_t kEntries = 256;
    struct Entry {
        const HDModelPart *part; /* null: empty */
        uint32_t subMesh;
        uint32_t layoutMask;
        uint64_t flipbookTicks;
        bool flipbookReversed;
        DrawAtlasSetFn atlasSetOf;
        uint32_t blendMode;
        Pipeline *pipeline;
        DescriptorSet *atlasSet;
        float tint[4];
        float flipbook[2];
    };
    Entry entries[kEntries];
    void Clear()
    {
        for (Entry &e : entries)
            e.part = nullptr;
    }
};
struct DrawPartContext {
    uint32_t layoutMask = DRAW_LAYOUT_OBJECT;
    uint64_t flipbookTicks = 0;
    bool flipbookReversed = false;
    DrawAtlasSetFn atlasSetOf = nullptr;
    HDModel *model = nullptr; /* the model owning the part, parsed when the part is not */
    uint32_t generation = 0;
    DrawItemMemo *memo = nullptr; /* the build's, or none: every item asks */
};
void RendererAppendPartItems(std::vector<DrawItem> &list, HDModelPart *part, const float world[16],
                             uint8_t noMorphBlend, const DrawPartContext &ctx);

/* The pose of one strat at the render time, as the draw list needs it. */
struct DrawStratPose {
    uint32_t flags;          /* the feed item's (RENDER_FEED_*, renderfeed.h) */
    float scale[3];          /* body node */
    float position[3];
    float rotation[3];       /* rx, ry, rz (radians) */
    float beta;              /* RendererBlendFactor */
    int32_t eyeState;
    int32_t eyeFrameCount;
    int32_t eyeFrames[2];
    float cameraPitch, cameraYaw;
};

/* The eye squash Q of model index i (identity unless that model is a blinking eye). */
void RendererEyeMatrix(float out[16], const DrawStratPose &pose, int modelIndex);
/* The base matrix T(P) * (billboard ? B : R) * diag(S) of a strat's model. */
void RendererStratBase(float out[16], const DrawStratPose &pose, bool billboard, const float billboardMatrix[16]);
/* World of a billboard model with part transform M: T(P) R diag(S) N Ry(yaw + pi - ry)
 * Rx(-pitch - rx) Q, where N keeps M's translation and its columns' lengths only. */
void RendererBillboardWorld(float out[16], const DrawStratPose &pose, const float m[16], const float q[16]);

/* ---- culling and order ------------------------------------------------------------ */

/* Six planes (a, b, c, d), (a, b, c) of unit length, inside when a x + b y + c z + d >= 0:
 * left, right, bottom, top, near, far; depth runs 0 to 1. */
struct Frustum {
    float planes[6][4];
};
Frustum RendererExtractFrustum(const float viewProjection[16]);
/* false when all eight corners of the box, moved by world, lie behind one plane. */
bool RendererSphereInFrustum(const Frustum &f, const float boxMin[3], const float boxMax[3], const float world[16]);

/* Culls the list into culled (references, emptied first) and puts it into draw order: the
 * opaque run by pipeline, atlas set, part and distance (nearer first), then the rest
 * farther first. Ties fall back on the item's place in the list, so the order is the same
 * on every run. Morphing parts pass without a test. */
void RendererCullAndSort(const std::vector<DrawItem> &list, const Frustum &f, const float eye[3],
                         std::vector<const DrawItem *> &culled);
