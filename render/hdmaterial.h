/*
 * hdmaterial.h -- materials of high-definition sub-meshes and the 86 material shader
 * programs with their pipelines.
 *
 * A sub-mesh names its material in a '|'-separated string of nine fields:
 *   atlas number | blend | unlit | two-sided | flipbook frames | ticks per frame |
 *   frame width | frame height | kind keyword
 * ("012|a|||0|0|0|0|detail": atlas012, alpha blended, lit, one-sided, kind detail).
 * Strings are parsed once into shared HDMaterial records kept in one map until shutdown.
 *
 * The table of shader programs holds 86 rows, each one graphics pipeline. A sub-mesh's
 * pipeline is the first row that fits its material (lighting class, blend, kind,
 * two-sided), its part (map or object, plain or subdivision) and the renderer's current
 * lighting and texture modes; the depth pre-pass picks a depth-only row the same way. The
 * choice is made by MaterialSelectRow / MaterialSelectDepthRow, which need no GPU.
 *
 * Integer fields that are missing or not decimal 32-bit numbers read as 0, with a warning
 * naming the string (the data is expected to be well formed; this keeps a bad string
 * drawable rather than dropping its sub-mesh).
 *
 * Threads: shaders and pipelines are made on the preload thread during the start-up
 * preload; parsing and selection run on the main thread afterwards (the blob shadows'
 * parsing runs on the preload thread before that preload reports done). Nothing locks.
 *
 * Platform services: the GPU rendering kit through the render context; the atlas table's
 * get-or-load through the hook the asset manager installs.
 */
#pragma once

#include <stdint.h>

#include <string>

#include "platform/forge/kit.h"

struct HDModel;

/* Blend modes of a material (BlendModeFromChar). */
#define MATERIAL_BLEND_OPAQUE 0
#define MATERIAL_BLEND_ALPHA 1
#define MATERIAL_BLEND_ADD 2
#define MATERIAL_BLEND_SUBTRACT 3

/* MaterialKind flags. */
#define MATERIAL_KIND_PLAIN 1
#define MATERIAL_KIND_LAVA 2
#define MATERIAL_KIND_GOO 4
#define MATERIAL_KIND_ICLA 8
#define MATERIAL_KIND_SLPH 16
#define MATERIAL_KIND_SMD 32
#define MATERIAL_KIND_DETAIL 64
#define MATERIAL_KIND_CAUSTICS 128 /* never parsed: plain materials in level styles 1 and 11 */

/* Lighting classes of the table's rows. */
#define MATERIAL_CLASS_ORIGINAL 0
#define MATERIAL_CLASS_HD 1
#define MATERIAL_CLASS_UNLIT 2      /* unlit, additive or subtractive */
#define MATERIAL_CLASS_DEPTH_PRE 3  /* depth pre-pass, no colour target */
#define MATERIAL_CLASS_DEPTH_MAIN 4 /* depth step of the main pass, colour writes off */

/* Layout masks: the parts a row serves. */
#define MATERIAL_LAYOUT_MAP 1
#define MATERIAL_LAYOUT_OBJECT 2

#define MATERIAL_PROGRAM_COUNT 86
/* Bytes of the per-item constant block and of the frame's lights block. */
#define MATERIAL_MODEL_CONSTANTS_BYTES 480
#define MATERIAL_LIGHTS_BYTES 3440
#define MATERIAL_SCREEN_MAP_BYTES 16

struct HDMaterial {
    std::string name;      /* the whole material string */
    std::string atlasName; /* "atlas" + field 1 */
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t unlit = 0;
    uint8_t twoSided = 0;
    uint32_t blendMode = MATERIAL_BLEND_OPAQUE;
    uint32_t kind = MATERIAL_KIND_PLAIN;
    int32_t flipbookFrames = 0;
    int32_t ticksPerFrame = 0;
    float frameWidth = 0.0f;  /* fractions of the atlas */
    float frameHeight = 0.0f;
};

/* One row of the table. */
struct ShaderProgramDesc {
    const char *vertexShader;
    const char *fragmentShader; /* also the pipeline's name */
    uint32_t lightingClass;
    uint32_t layoutMask;
    uint32_t morph;
    uint32_t blendMode;
    uint32_t textureModeMask; /* bit 1 << texture mode */
    uint32_t kindMask;
    uint64_t twoSided;
};

extern const ShaderProgramDesc ShaderProgramTable[MATERIAL_PROGRAM_COUNT];

/* What selection reads of the renderer. */
struct MaterialModes {
    uint32_t lightingMode = 0; /* 0 original, 1 high-definition */
    uint32_t textureMode = 2;  /* 0 Retro, 1 Retro Smooth, 2 Remastered */
    int32_t levelStyle = -1;   /* the current map's; -1 without a map */
};

uint32_t MaterialKindFromKeyword(const char *keyword);
uint32_t BlendModeFromChar(char c);
/* Parses a material string (at most its first 31 bytes count). */
HDMaterial MaterialParse(const char *text);
/* The file a row's vertex shader is loaded from: morph rows load the GPU morph shaders. */
const char *MaterialVertexShaderFile(const ShaderProgramDesc &row);

/* The row for a material on a part (morph: the part has stencils) under the modes; -1
 * when none fits. */
int MaterialSelectRow(const HDMaterial &m, uint32_t layoutMask, bool morph, const MaterialModes &modes);
int MaterialSelectDepthRow(const HDMaterial &m, bool morph);

/* The renderer's modes for the selectors (renderer start-up, option and level changes). */
void MaterialSetModes(const MaterialModes &modes);
const MaterialModes &MaterialGetModes();

/* The atlas table's get-or-load: name and generation -> AssetHandle (generation in the
 * low 32 bits, slot in the high 32). Installed by the asset manager; without one every
 * reference gets slot 0 of its generation. */
typedef uint64_t (*MaterialAtlasGetOrLoad)(const char *atlasName, uint32_t generation);
void MaterialSetAtlasLoader(MaterialAtlasGetOrLoad loader);

/* The shared material of a string, parsed on first use. */
HDMaterial *MaterialGet(const char *text);
/* Inserts or replaces (and frees) the material under a name; takes ownership. */
void MaterialRegister(const char *name, HDMaterial *material);
/* Fills every part's material references (one per sub-mesh) with generation g's atlases. */
void HDModelParseMaterials(HDModel *model, uint32_t generation);
/* Materials in the map (tests and the debug overlay). */
size_t MaterialCount();

/* Loads the 86 programs, makes the shared root signature and the pipelines; false
 * (logged) when any is missing, with nothing left behind. Runs once, on the render context. */
bool MaterialCreateShaders();
bool MaterialCreatePipelines();
/* Removes and remakes the pipelines for the render context's current targets (sample count). */
bool MaterialRebuildPipelines();
/* Removes the pipelines, programs and root signature and empties the material map. */
void MaterialDestroyAll();
RootSignature *MaterialGetRootSignature();
/* Row i's pipeline and program, null before creation. */
Pipeline *MaterialGetPipeline(int row);
Shader *MaterialGetShader(int row);
