/*
 * hdmodel.h -- the high-definition geometry files and what they become in memory.
 *
 * ".kmod" is a model: parts, each with its sub-meshes (64-byte records naming their
 * material), a vertex buffer (24-byte vertices, or 4-byte texture coordinates when the part
 * is a subdivision surface), a u32 index buffer and, for a subdivision part, the stencil
 * tables that turn a morph frame's control points into vertices on the GPU. ".kmor" is a
 * morph animation (F frames of V 16-byte entries) and ".kmos" a sparse one (per mesh and
 * frame a run {key, offset, count} into one shared array of 16-byte entries). All files are
 * little-endian.
 *
 * Every count, offset and size read from a file is checked against the bytes that remain
 * before it is used, and every index against what it indexes (sub-mesh ranges against the
 * index data, indices against the vertices, stencil weight ranges against the weights): a
 * file that fails a check is a logged error and no asset (null), never a read past a
 * buffer or a draw past one. A file that does not open is null without a message (the
 * asset tables ask for variants that need not exist).
 *
 * A subdivision part binds its current morph frame through its stencil record: the
 * "points" and "prevPoints" buffers with their offsets in "StencilParams" (written at most
 * once per frame in flight), so a vertex shader can blend the previous frame into the
 * current one.
 *
 * The loaders take the render context; with none (or one without a device) they read and
 * check the file and keep only the CPU copies asked for, which is what tools, collision
 * queries and tests need.
 *
 * Threads: the loaders run on the preload thread or the main thread, one at a time, and
 * wait for their uploads; binding and drawing run on the main thread.
 *
 * Platform services: the GPU rendering kit through the render context; VxHostFileOpen.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"

struct KelvoRenderContext;
struct HDMaterial;

#define HDMODEL_MAGIC "KMOD"              /* first four bytes of a .kmod */
#define HDMODEL_MATERIAL_NAME_BYTES 32    /* material string field of a sub-mesh record */
#define HDMODEL_SUBMESH_RECORD_BYTES 64
#define HDMODEL_VERTEX_STRIDE 24          /* position, normal, uv, colour */
#define HDMODEL_MORPH_VERTEX_STRIDE 4     /* uv only; positions come from the morph frame */
#define HDMODEL_MORPH_ENTRY_BYTES 16      /* one control point of a morph frame */
#define HDMODEL_STENCIL_PARAMS_BYTES 8    /* current offset, previous offset */
#define HDMODEL_NO_FRAME UINT32_MAX       /* "last frame written": none */

/* One sub-mesh as the file stores it. */
struct SubMeshRecord {
    char material[HDMODEL_MATERIAL_NAME_BYTES]; /* NUL-terminated material string */
    uint32_t indexCount;
    uint32_t firstIndex;
    float boundsMin[3]; /* model space, read by the culling */
    float boundsMax[3];
};
static_assert(sizeof(SubMeshRecord) == HDMODEL_SUBMESH_RECORD_BYTES, "the file's record");

/* A sub-mesh's material and its atlas, filled by material parsing (hdmaterial.h). */
struct MaterialReference {
    uint32_t atlasSlot;
    uint32_t atlasGeneration; /* the atlas handle's low word: generation and slot stamp */
    HDMaterial *material;
};

struct VertexStencil {
    uint32_t firstWeight;
    uint32_t weightCount;
};

/* One 16-byte control point of a morph frame: position and a free fourth value. */
struct MorphEntry {
    float v[4];
};
static_assert(sizeof(MorphEntry) == HDMODEL_MORPH_ENTRY_BYTES, "the file's entry");

struct SparseMorphRun {
    uint32_t key;
    uint32_t offset; /* first entry in the shared array */
    uint32_t count;
};

struct MorphAnim {
    uint32_t frameCount = 0;
    uint32_t vertexCount = 0;
    std::vector<MorphEntry> entries;
    Buffer *buffer = nullptr; /* read-only, 16-byte stride */
};

struct SparseMorphAnim {
    std::vector<std::vector<SparseMorphRun>> meshes; /* per mesh, one run per frame */
    std::vector<MorphEntry> entries;
    Buffer *buffer = nullptr; /* null when there are no entries */
};

struct SubdivisionStencils;

/* Which morph frames a subdivision part draws. Offsets are in 16-byte entries. */
struct MorphState {
    Buffer *currentBuffer = nullptr;
    uint32_t currentOffset = 0;
    uint32_t pointsIndex = KIT_INVALID_INDEX;
    Buffer *previousBuffer = nullptr;
    uint32_t previousOffset = 0;
    uint32_t prevPointsIndex = KIT_INVALID_INDEX;

    /* The current frame becomes the previous one and frame f of the animation the current
     * one. A frame past the animation, or an animation with fewer control points than the
     * stencils read, leaves the binding as it was (logged): it would read past the buffer. */
    static void SetFrame(SubdivisionStencils *stencils, const MorphAnim *anim, uint32_t frame);
    /* The same with run `column` of mesh `row` of a sparse animation. */
    static void SetSparseFrame(SubdivisionStencils *stencils, const SparseMorphAnim *anim, uint32_t row,
                               uint32_t column);
};

struct SubdivisionStencils {
    std::vector<VertexStencil> vertexStencils;
    std::vector<uint32_t> stencilIndices;
    std::vector<float> weights;
    std::vector<float> duWeights;
    std::vector<float> dvWeights;
    /* "vertexStencils", "stencilIndices", "stencilWeights", "stencilDuWeights",
     * "stencilDvWeights": read-only buffers of 4-byte elements. */
    Buffer *tables[5] = {};
    DescriptorSet *descriptorSet = nullptr; /* per draw; made by SubdivisionStencilsPrepare */
    MorphState morph;
    std::vector<Buffer *> stencilParams; /* one per frame in flight */
    uint32_t stencilParamsSize = 0;
    uint32_t lastFrameWritten = HDMODEL_NO_FRAME;
    /* Control points a morph frame must hold: the highest stencil index + 1. */
    uint32_t controlPoints = 0;
};

struct HDModelPart {
    std::vector<SubMeshRecord> subMeshes;
    std::vector<MaterialReference> materials; /* empty until parsed */
    Buffer *vertexBuffer = nullptr;
    Buffer *indexBuffer = nullptr;
    std::vector<float> cpuPositions;   /* three per vertex; CPU-copy loads of plain parts */
    std::vector<uint32_t> cpuIndices;  /* same condition */
    SubdivisionStencils *stencils = nullptr;
    uint32_t vertexCount = 0; /* vertices in the vertex data */
    uint32_t indexCount = 0;  /* indices in the index data */

    /* The material pipeline for sub-mesh s drawn as a map (layout 1) or object (2) part;
     * null when no row of the table fits. Prepares the stencil bindings on first use.
     * (hdmaterial.cpp) */
    Pipeline *SelectPipeline(uint32_t subMesh, uint32_t layoutMask);
    Pipeline *SelectDepthPipeline(uint32_t subMesh);
};

struct HDModel {
    std::vector<HDModelPart> parts;
};

/* A GPU-only buffer made from CPU bytes, its upload started (token, may be null); null
 * without a device or bytes. */
Buffer *BufferFromData(Renderer *r, const void *data, uint64_t size, uint32_t descriptors, uint64_t elements,
                       uint64_t stride, const char *name, SyncToken *token);

/* Reads a .kmod; null when it does not open or fails a check (logged). cpuCopy keeps the
 * positions and indices of plain parts. */
HDModel *HDModelLoad(KelvoRenderContext *ctx, const char *path, bool cpuCopy);
/* Releases every buffer, descriptor set and record of every part, then the model. */
void HDModelFree(HDModel *model);

MorphAnim *MorphAnimLoad(KelvoRenderContext *ctx, const char *path);
void MorphAnimFree(MorphAnim *anim);
/* A file with no meshes gives an empty record without a buffer. */
SparseMorphAnim *SparseMorphAnimLoad(KelvoRenderContext *ctx, const char *path);
void SparseMorphAnimFree(SparseMorphAnim *anim);

/* Creates the per-draw descriptor set holding the five tables and the "StencilParams"
 * buffers, one per frame in flight; false (logged) when the GPU objects cannot be made. */
bool SubdivisionStencilsPrepare(SubdivisionStencils *stencils, RootSignature *rootSignature);
/* No morph buffers bound and nothing written (a level unload). */
void MorphStateReset(SubdivisionStencils *stencils);

/* Binds the part's vertex and index buffers and, for a subdivision part, its morph frame
 * for the current frame in flight (noMorphBlend: previous = current). */
void HDModelBindBuffers(Cmd *cmd, HDModelPart *part, bool noMorphBlend);
void HDModelDrawSubMesh(Cmd *cmd, const HDModelPart *part, uint32_t subMesh);
