/*
 * hdmaterial.cpp -- material strings, the shared material map, the table of 86 shader
 * programs, pipeline selection and the material pipelines (see hdmaterial.h).
 */
#include "render/hdmaterial.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/hdmodel.h"
#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

/* Rows "a-b" of the table are two rows equal but for the two-sided column. */
#define MATERIAL_ROW_PAIR(v, f, c, l, m, b, t, k) {v, f, c, l, m, b, t, k, 0}, {v, f, c, l, m, b, t, k, 1}
#define MATERIAL_ROW(v, f, c, l, m, b, t, k) {v, f, c, l, m, b, t, k, 0}

const ShaderProgramDesc ShaderProgramTable[MATERIAL_PROGRAM_COUNT] = {
    MATERIAL_ROW_PAIR("standard_hd_map.vert", "material_hd_map_detail.frag", 1, 1, 0, 0, 4, 64),  /* 0 */
    MATERIAL_ROW_PAIR("standard.vert", "material_orig_detail.frag", 0, 3, 0, 0, 4, 64),           /* 2 */
    MATERIAL_ROW_PAIR("standard_hd_obj.vert", "material_hd_obj_detail.frag", 1, 2, 0, 0, 4, 64),  /* 4 */
    MATERIAL_ROW_PAIR("standard.vert", "material_orig.frag", 0, 3, 0, 0, 7, 193),                 /* 6 */
    MATERIAL_ROW_PAIR("morph.vert", "material_orig.frag", 0, 3, 1, 0, 7, 255),                    /* 8 */
    MATERIAL_ROW_PAIR("standard.vert", "material_orig.frag", 0, 3, 0, 1, 7, 193),                 /* 10 */
    MATERIAL_ROW_PAIR("morph.vert", "material_orig.frag", 0, 3, 1, 1, 7, 255),                    /* 12 */
    MATERIAL_ROW_PAIR("standard_hd_map.vert", "material_hd_map_caustics.frag", 1, 1, 0, 0, 7, 128), /* 14 */
    MATERIAL_ROW_PAIR("standard_hd_obj.vert", "material_hd_obj_caustics.frag", 1, 2, 0, 0, 7, 128), /* 16 */
    MATERIAL_ROW_PAIR("morph_hd_obj.vert", "material_hd_obj_caustics.frag", 1, 2, 1, 0, 7, 128),  /* 18 */
    MATERIAL_ROW_PAIR("standard_hd_map.vert", "material_hd_map_caustics.frag", 1, 1, 0, 1, 7, 128), /* 20 */
    MATERIAL_ROW_PAIR("standard_hd_obj.vert", "material_hd_obj_caustics.frag", 1, 2, 0, 1, 7, 128), /* 22 */
    MATERIAL_ROW_PAIR("morph_hd_obj.vert", "material_hd_obj_caustics.frag", 1, 2, 1, 1, 7, 128),  /* 24 */
    MATERIAL_ROW_PAIR("standard_hd_map.vert", "material_hd_map.frag", 1, 1, 0, 0, 7, 193),        /* 26 */
    MATERIAL_ROW_PAIR("standard_hd_obj.vert", "material_hd_obj.frag", 1, 2, 0, 0, 7, 255),        /* 28 */
    MATERIAL_ROW_PAIR("morph_hd_obj.vert", "material_hd_obj.frag", 1, 2, 1, 0, 7, 255),           /* 30 */
    MATERIAL_ROW_PAIR("standard_hd_map.vert", "material_hd_map.frag", 1, 1, 0, 1, 7, 1),          /* 32 */
    MATERIAL_ROW_PAIR("standard_hd_obj.vert", "material_hd_obj.frag", 1, 2, 0, 1, 7, 255),        /* 34 */
    MATERIAL_ROW_PAIR("morph_hd_obj.vert", "material_hd_obj.frag", 1, 2, 1, 1, 7, 255),           /* 36 */
    MATERIAL_ROW_PAIR("standard.vert", "material_depth_masked.frag", 3, 3, 0, 0, 7, 64),          /* 38 */
    MATERIAL_ROW_PAIR("standard.vert", "material_depth.frag", 3, 3, 0, 0, 7, 255),                /* 40 */
    MATERIAL_ROW_PAIR("morph.vert", "material_depth.frag", 3, 3, 1, 0, 7, 255),                   /* 42 */
    MATERIAL_ROW_PAIR("standard.vert", "material_depth_masked.frag", 4, 3, 0, 0, 7, 64),          /* 44 */
    MATERIAL_ROW_PAIR("standard.vert", "material_depth.frag", 4, 3, 0, 0, 7, 255),                /* 46 */
    MATERIAL_ROW_PAIR("morph.vert", "material_depth.frag", 4, 3, 1, 0, 7, 255),                   /* 48 */
    MATERIAL_ROW_PAIR("standard.vert", "material_unlit.frag", 2, 3, 0, 0, 7, 255),                /* 50 */
    MATERIAL_ROW_PAIR("morph.vert", "material_unlit.frag", 2, 3, 1, 0, 7, 255),                   /* 52 */
    MATERIAL_ROW_PAIR("standard.vert", "material_unlit.frag", 2, 3, 0, 1, 7, 255),                /* 54 */
    MATERIAL_ROW_PAIR("morph.vert", "material_unlit.frag", 2, 3, 1, 1, 7, 255),                   /* 56 */
    MATERIAL_ROW_PAIR("standard.vert", "material_add.frag", 2, 3, 0, 2, 7, 255),                  /* 58 */
    MATERIAL_ROW_PAIR("morph.vert", "material_add.frag", 2, 3, 1, 2, 7, 255),                     /* 60 */
    MATERIAL_ROW_PAIR("standard.vert", "material_sub.frag", 2, 3, 0, 3, 7, 255),                  /* 62 */
    MATERIAL_ROW_PAIR("morph.vert", "material_sub.frag", 2, 3, 1, 3, 7, 255),                     /* 64 */
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_lava_modern.frag", 1, 1, 0, 0, 4, 2),       /* 66 */
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_goo_modern.frag", 1, 1, 0, 0, 4, 4),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_icla_modern.frag", 1, 1, 0, 0, 4, 8),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_slph_modern.frag", 1, 1, 0, 0, 4, 16),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_smd_modern.frag", 1, 1, 0, 0, 4, 32),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_lava_retro.frag", 1, 1, 0, 0, 3, 2),        /* 71 */
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_goo_retro.frag", 1, 1, 0, 0, 3, 4),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_icla_retro.frag", 1, 1, 0, 0, 3, 8),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_slph_retro.frag", 1, 1, 0, 0, 3, 16),
    MATERIAL_ROW("standard_hd_map.vert", "material_hd_smd_retro.frag", 1, 1, 0, 0, 3, 32),
    MATERIAL_ROW("standard.vert", "material_orig_lava_modern.frag", 0, 1, 0, 0, 4, 2),            /* 76 */
    MATERIAL_ROW("standard.vert", "material_orig_goo_modern.frag", 0, 1, 0, 0, 4, 4),
    MATERIAL_ROW("standard.vert", "material_orig_icla_modern.frag", 0, 1, 0, 0, 4, 8),
    MATERIAL_ROW("standard.vert", "material_orig_slph_modern.frag", 0, 1, 0, 0, 4, 16),
    MATERIAL_ROW("standard.vert", "material_orig_smd_modern.frag", 0, 1, 0, 0, 4, 32),
    MATERIAL_ROW("standard.vert", "material_orig_lava_retro.frag", 0, 1, 0, 0, 3, 2),             /* 81 */
    MATERIAL_ROW("standard.vert", "material_orig_goo_retro.frag", 0, 1, 0, 0, 3, 4),
    MATERIAL_ROW("standard.vert", "material_orig_icla_retro.frag", 0, 1, 0, 0, 3, 8),
    MATERIAL_ROW("standard.vert", "material_orig_slph_retro.frag", 0, 1, 0, 0, 3, 16),
    MATERIAL_ROW("standard.vert", "material_orig_smd_retro.frag", 0, 1, 0, 0, 3, 32),
};

namespace {

/* Fields of a material string. */
#define MATERIAL_FIELD_COUNT 9
/* Frame sizes are in 1/1024 of the atlas. */
#define MATERIAL_FRAME_UNIT (1.0f / 1024.0f)

struct MaterialState {
    std::unordered_map<std::string, std::unique_ptr<HDMaterial>> materials;
    MaterialModes modes;
    MaterialAtlasGetOrLoad atlasLoader = nullptr;
    Shader *shaders[MATERIAL_PROGRAM_COUNT] = {};
    RootSignature *rootSignature = nullptr;
    Pipeline *pipelines[MATERIAL_PROGRAM_COUNT] = {};
};

/* Answers of the pipeline-row search kept per thread (a power of two). */
#define MATERIAL_SELECT_MEMO 32

MaterialState &State()
{
    static MaterialState state;
    return state;
}

/* A decimal 32-bit integer field; 0 (and a warning) for anything else. */
int32_t IntegerField(const std::string &field, const char *text, int number)
{
    errno = 0;
    char *end = nullptr;
    long long v = field.empty() ? 0 : strtoll(field.c_str(), &end, 10);
    if (field.empty() || *end != '\0' || errno || v < INT32_MIN || v > INT32_MAX ||
        !(isdigit((unsigned char)field[0]) || ((field[0] == '-' || field[0] == '+') && field.size() > 1))) {
        VxLogWarning("RENDER", "Material \"%s\": field %d \"%s\" is not a number; 0 used.", text, number,
                     field.c_str());
        return 0;
    }
    return (int32_t)v;
}

} // namespace

uint32_t MaterialKindFromKeyword(const char *keyword)
{
    static const struct {
        const char *word;
        uint32_t kind;
    } kinds[] = {{"lava", MATERIAL_KIND_LAVA}, {"goo", MATERIAL_KIND_GOO},   {"icla", MATERIAL_KIND_ICLA},
                 {"slph", MATERIAL_KIND_SLPH}, {"smd", MATERIAL_KIND_SMD},   {"detail", MATERIAL_KIND_DETAIL}};
    for (const auto &k : kinds)
        if (keyword && strcmp(keyword, k.word) == 0)
            return k.kind;
    return MATERIAL_KIND_PLAIN;
}

uint32_t BlendModeFromChar(char c)
{
    switch (c) {
    case 'a': return MATERIAL_BLEND_ALPHA;
    case '+': return MATERIAL_BLEND_ADD;
    case '-': return MATERIAL_BLEND_SUBTRACT;
    default: return MATERIAL_BLEND_OPAQUE;
    }
}

HDMaterial MaterialParse(const char *text)
{
    HDMaterial m;
    m.name.assign(text ? text : "", text ? strnlen(text, HDMODEL_MATERIAL_NAME_BYTES - 1) : 0);
    std::string fields[MATERIAL_FIELD_COUNT];
    size_t at = 0;
    for (int f = 0; f < MATERIAL_FIELD_COUNT; f++) {
        size_t bar = m.name.find('|', at);
        fields[f] = m.name.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        if (bar == std::string::npos) {
            at = m.name.size();
            /* The remaining fields are empty. */
            for (int g = f + 1; g < MATERIAL_FIELD_COUNT; g++)
                fields[g].clear();
            break;
        }
        at = bar + 1;
    }
    m.atlasName = "atlas" + fields[0];
    m.blendMode = BlendModeFromChar(fields[1].empty() ? '\0' : fields[1][0]);
    m.unlit = fields[2] == "u";
    m.twoSided = fields[3] == "t";
    m.flipbookFrames = IntegerField(fields[4], m.name.c_str(), 5);
    m.ticksPerFrame = IntegerField(fields[5], m.name.c_str(), 6);
    m.frameWidth = (float)IntegerField(fields[6], m.name.c_str(), 7) * MATERIAL_FRAME_UNIT;
    m.frameHeight = (float)IntegerField(fields[7], m.name.c_str(), 8) * MATERIAL_FRAME_UNIT;
    m.kind = MaterialKindFromKeyword(fields[8].c_str());
    if (m.blendMode == MATERIAL_BLEND_ALPHA && fields[8] != "blend") {
        m.tint[3] = 0.5f;
        m.twoSided = 0;
    }
    return m;
}

const char *MaterialVertexShaderFile(const ShaderProgramDesc &row)
{
    if (!row.morph)
        return row.vertexShader;
    return strcmp(row.vertexShader, "morph_hd_obj.vert") == 0 ? "morph_gpu_hd_obj.vert" : "morph_gpu.vert";
}

int MaterialSelectRow(const HDMaterial &m, uint32_t layoutMask, bool morph, const MaterialModes &modes)
{
    uint32_t lighting = MATERIAL_CLASS_ORIGINAL;
    if (m.unlit || m.blendMode == MATERIAL_BLEND_ADD || m.blendMode == MATERIAL_BLEND_SUBTRACT)
        lighting = MATERIAL_CLASS_UNLIT;
    else if (modes.lightingMode == 1)
        lighting = MATERIAL_CLASS_HD;
    uint32_t textureBit = modes.textureMode < 32 ? 1u << modes.textureMode : 0;
    uint32_t kind = m.kind;
    if (kind == MATERIAL_KIND_PLAIN && (modes.levelStyle == 1 || modes.levelStyle == 11))
        kind = MATERIAL_KIND_CAUSTICS;
    /* Every item of every frame asks, with a handful of distinct questions: the answers
     * of recent ones are kept (per thread), keyed by everything the search reads. */
    struct Memo {
        uint64_t key;
        int row;
    };
    static thread_local Memo memo[MATERIAL_SELECT_MEMO] = {};
    bool small = lighting < 4 && layoutMask < 256 && m.blendMode < 256 && kind < 256 && modes.textureMode < 32 &&
                 m.twoSided < 128;
    uint64_t key = 0;
    Memo *slot = nullptr;
    if (small) {
        /* Bit 63 marks a filled entry, so the zeroed table matches nothing. */
        key = 1ull << 63 | (uint64_t)lighting | (uint64_t)morph << 2 | (uint64_t)layoutMask << 3 |
              (uint64_t)m.blendMode << 11 | (uint64_t)kind << 19 | (uint64_t)modes.textureMode << 27 |
              (uint64_t)m.twoSided << 32;
        slot = &memo[(key ^ key >> 11 ^ key >> 19 ^ key >> 27) % MATERIAL_SELECT_MEMO];
        if (slot->key == key)
            return slot->row;
    }
    int row = -1;
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        const ShaderProgramDesc &r = ShaderProgramTable[i];
        if (r.lightingClass == lighting && (r.layoutMask & layoutMask) && r.morph == (uint32_t)morph &&
            r.blendMode == m.blendMode && (r.textureModeMask & textureBit) && (r.kindMask & kind) &&
            r.twoSided == m.twoSided) {
            row = i;
            break;
        }
    }
    if (slot) {
        slot->key = key;
        slot->row = row;
    }
    return row;
}

int MaterialSelectDepthRow(const HDMaterial &m, bool morph)
{
    uint32_t lighting = m.blendMode == MATERIAL_BLEND_OPAQUE ? MATERIAL_CLASS_DEPTH_PRE : MATERIAL_CLASS_DEPTH_MAIN;
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        const ShaderProgramDesc &r = ShaderProgramTable[i];
        if (r.lightingClass == lighting && r.morph == (uint32_t)morph && (r.kindMask & m.kind) &&
            r.twoSided == m.twoSided)
            return i;
    }
    return -1;
}

void MaterialSetModes(const MaterialModes &modes)
{
    State().modes = modes;
}

const MaterialModes &MaterialGetModes()
{
    return State().modes;
}

void MaterialSetAtlasLoader(MaterialAtlasGetOrLoad loader)
{
    State().atlasLoader = loader;
}

HDMaterial *MaterialGet(const char *text)
{
    MaterialState &st = State();
    std::string key(text ? text : "", text ? strnlen(text, HDMODEL_MATERIAL_NAME_BYTES - 1) : 0);
    auto it = st.materials.find(key);
    if (it != st.materials.end())
        return it->second.get();
    HDMaterial *m = new HDMaterial(MaterialParse(key.c_str()));
    st.materials[key].reset(m);
    return m;
}

void MaterialRegister(const char *name, HDMaterial *material)
{
    if (!name || !material)
        return;
    State().materials[name].reset(material);
}

size_t MaterialCount()
{
    return State().materials.size();
}

void HDModelParseMaterials(HDModel *model, uint32_t generation)
{
    if (!model)
        return;
    MaterialState &st = State();
    for (HDModelPart &part : model->parts) {
        part.materials.clear();
        part.materials.reserve(part.subMeshes.size());
        for (const SubMeshRecord &rec : part.subMeshes) {
            HDMaterial *m = MaterialGet(rec.material);
            uint64_t handle = st.atlasLoader ? st.atlasLoader(m->atlasName.c_str(), generation) : generation;
            part.materials.push_back({(uint32_t)(handle >> 32), (uint32_t)handle, m});
        }
    }
}

/* ---------------------------------------------------------------------------------- */
/* Selection on parts                                                                   */

Pipeline *HDModelPart::SelectPipeline(uint32_t subMesh, uint32_t layoutMask)
{
    if (subMesh >= materials.size() || !materials[subMesh].material)
        return nullptr;
    if (stencils && !stencils->descriptorSet)
        SubdivisionStencilsPrepare(stencils, State().rootSignature);
    int row = MaterialSelectRow(*materials[subMesh].material, layoutMask, stencils != nullptr, State().modes);
    return MaterialGetPipeline(row);
}

Pipeline *HDModelPart::SelectDepthPipeline(uint32_t subMesh)
{
    if (subMesh >= materials.size() || !materials[subMesh].material)
        return nullptr;
    return MaterialGetPipeline(MaterialSelectDepthRow(*materials[subMesh].material, stencils != nullptr));
}

/* ---------------------------------------------------------------------------------- */
/* Programs and pipelines                                                               */

namespace {

void DestroyPipelines()
{
    MaterialState &st = State();
    Renderer *r = g_renderContext ? g_renderContext->renderer : nullptr;
    for (Pipeline *&p : st.pipelines) {
        if (p && r)
            removePipeline(r, p);
        p = nullptr;
    }
}

void DestroyPrograms()
{
    MaterialState &st = State();
    Renderer *r = g_renderContext ? g_renderContext->renderer : nullptr;
    DestroyPipelines();
    if (r) {
        removeRootSignature(r, st.rootSignature);
        for (Shader *s : st.shaders)
            removeShader(r, s);
    }
    st.rootSignature = nullptr;
    for (Shader *&s : st.shaders)
        s = nullptr;
}

VertexLayout StandardLayout()
{
    VertexLayout l{};
    l.mBindingCount = 1;
    l.mBindings[0].mStride = HDMODEL_VERTEX_STRIDE;
    l.mAttribCount = 4;
    l.mAttribs[0] = {Format::R32G32B32_SFLOAT, 0, 0, 0, VERTEX_ATTRIB_RATE_VERTEX};
    l.mAttribs[1] = {Format::R10G10B10A2_UNORM, 0, 1, 12, VERTEX_ATTRIB_RATE_VERTEX};
    l.mAttribs[2] = {Format::R16G16_UNORM, 0, 2, 16, VERTEX_ATTRIB_RATE_VERTEX};
    l.mAttribs[3] = {Format::R10G10B10A2_UNORM, 0, 3, 20, VERTEX_ATTRIB_RATE_VERTEX};
    return l;
}

VertexLayout MorphLayout()
{
    VertexLayout l{};
    l.mBindingCount = 1;
    l.mBindings[0].mStride = HDMODEL_MORPH_VERTEX_STRIDE;
    l.mAttribCount = 1;
    l.mAttribs[0] = {Format::R16G16_UNORM, 0, 0, 0, VERTEX_ATTRIB_RATE_VERTEX};
    return l;
}

BlendStateDesc BlendFor(uint32_t mode, bool writeColour)
{
    BlendStateDesc b{};
    BlendConstant src = BC_ONE, dst = BC_ZERO, srcA = BC_ONE, dstA = BC_ZERO;
    ::BlendMode op = BM_ADD;
    switch (mode) {
    case MATERIAL_BLEND_ALPHA:
        src = BC_SRC_ALPHA;
        dst = BC_ONE_MINUS_SRC_ALPHA;
        break;
    case MATERIAL_BLEND_ADD:
        dst = BC_ONE;
        srcA = dstA = BC_ZERO;
        break;
    case MATERIAL_BLEND_SUBTRACT:
        dst = BC_ONE;
        srcA = dstA = BC_ZERO;
        op = BM_REVERSE_SUBTRACT;
        break;
    default: break;
    }
    b.mSrcFactors[0] = src;
    b.mDstFactors[0] = dst;
    b.mSrcAlphaFactors[0] = srcA;
    b.mDstAlphaFactors[0] = dstA;
    b.mBlendModes[0] = op;
    b.mBlendAlphaModes[0] = op;
    b.mColorWriteMasks[0] = writeColour ? COLOR_MASK_ALL : COLOR_MASK_NONE;
    b.mRenderTargetMask = BLEND_STATE_TARGET_ALL;
    return b;
}

} // namespace

bool MaterialCreateShaders()
{
    KelvoRenderContext *ctx = g_renderContext;
    MaterialState &st = State();
    if (!ctx || !ctx->renderer) {
        VxLogError("RENDER", "Material shaders without a render context.");
        return false;
    }
    DestroyPrograms();
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        ShaderLoadDesc sl{};
        sl.mStages[SHADER_STAGE_VERT].pFileName = MaterialVertexShaderFile(ShaderProgramTable[i]);
        sl.mStages[SHADER_STAGE_FRAG].pFileName = ShaderProgramTable[i].fragmentShader;
        addShader(ctx->renderer, &sl, &st.shaders[i]);
        if (!st.shaders[i]) {
            VxLogError("RENDER", "Material program %d (%s, %s) could not be loaded.", i,
                       sl.mStages[SHADER_STAGE_VERT].pFileName, sl.mStages[SHADER_STAGE_FRAG].pFileName);
            DestroyPrograms();
            return false;
        }
    }
    const ShaderBlockSize blocks[] = {{"Lights", MATERIAL_LIGHTS_BYTES},
                                      {"ScreenMap", MATERIAL_SCREEN_MAP_BYTES},
                                      {"Model_rootcbv", MATERIAL_MODEL_CONSTANTS_BYTES},
                                      {"StencilParams", HDMODEL_STENCIL_PARAMS_BYTES}};
    RootSignatureDesc rs{};
    rs.ppShaders = st.shaders;
    rs.mShaderCount = MATERIAL_PROGRAM_COUNT;
    rs.pBlockSizes = blocks;
    rs.mBlockSizeCount = (uint32_t)(sizeof blocks / sizeof blocks[0]);
    addRootSignature(ctx->renderer, &rs, &st.rootSignature);
    if (!st.rootSignature) {
        VxLogError("RENDER", "The material root signature could not be made.");
        DestroyPrograms();
        return false;
    }
    if (!MaterialCreatePipelines()) {
        DestroyPrograms();
        return false;
    }
    return true;
}

bool MaterialCreatePipelines()
{
    KelvoRenderContext *ctx = g_renderContext;
    MaterialState &st = State();
    if (!ctx || !ctx->renderer || !st.rootSignature || !ctx->mainTarget || !ctx->depthTarget) {
        VxLogError("RENDER", "Material pipelines without programs or targets.");
        return false;
    }
    DestroyPipelines();
    const VertexLayout standard = StandardLayout(), morph = MorphLayout();
    Format colour = ctx->mainTarget->mFormat;
    /* Described first and made together: the kit spreads them over several threads. */
    struct States {
        BlendStateDesc blend;
        DepthStateDesc depth;
        RasterizerStateDesc raster;
    };
    std::vector<States> states(MATERIAL_PROGRAM_COUNT);
    std::vector<PipelineDesc> descs(MATERIAL_PROGRAM_COUNT);
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        const ShaderProgramDesc &row = ShaderProgramTable[i];
        bool noColour = row.lightingClass == MATERIAL_CLASS_DEPTH_PRE;
        bool writeColour = row.lightingClass != MATERIAL_CLASS_DEPTH_PRE && row.lightingClass != MATERIAL_CLASS_DEPTH_MAIN;
        States &x = states[i];
        x.blend = BlendFor(row.blendMode, writeColour);
        x.depth = DepthStateDesc{};
        x.depth.mDepthTest = true;
        x.depth.mDepthWrite = row.blendMode == MATERIAL_BLEND_OPAQUE;
        x.depth.mDepthFunc = CMP_LEQUAL;
        x.raster = RasterizerStateDesc{};
        x.raster.mCullMode = row.twoSided ? CULL_MODE_NONE : CULL_MODE_BACK;
        x.raster.mFillMode = FILL_MODE_SOLID;
        x.raster.mFrontFace = FRONT_FACE_CW;

        PipelineDesc &pd = descs[i];
        pd = PipelineDesc{};
        pd.mType = PIPELINE_TYPE_GRAPHICS;
        pd.pName = row.fragmentShader;
        GraphicsPipelineDesc &g = pd.mGraphicsDesc;
        g.pShaderProgram = st.shaders[i];
        g.pRootSignature = st.rootSignature;
        g.pVertexLayout = row.morph ? &morph : &standard;
        g.pBlendState = noColour ? nullptr : &x.blend;
        g.pDepthState = &x.depth;
        g.pRasterizerState = &x.raster;
        g.pColorFormats = noColour ? nullptr : &colour;
        g.mRenderTargetCount = noColour ? 0 : 1;
        g.mSampleCount = ctx->mainTarget->mSampleCount;
        g.mDepthStencilFormat = ctx->depthTarget->mFormat;
        g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    }
    addPipelines(ctx->renderer, MATERIAL_PROGRAM_COUNT, descs.data(), st.pipelines);
    for (int i = 0; i < MATERIAL_PROGRAM_COUNT; i++) {
        if (!st.pipelines[i]) {
            VxLogError("RENDER", "Material pipeline %d (%s) could not be made.", i, ShaderProgramTable[i].fragmentShader);
            DestroyPipelines();
            return false;
        }
    }
    return true;
}

bool MaterialRebuildPipelines()
{
    return MaterialCreatePipelines();
}

void MaterialDestroyAll()
{
    DestroyPrograms();
    State().materials.clear();
}

RootSignature *MaterialGetRootSignature()
{
    return State().rootSignature;
}

Pipeline *MaterialGetPipeline(int row)
{
    if (row < 0 || row >= MATERIAL_PROGRAM_COUNT)
        return nullptr;
    return State().pipelines[row];
}

Shader *MaterialGetShader(int row)
{
    if (row < 0 || row >= MATERIAL_PROGRAM_COUNT)
        return nullptr;
    return State().shaders[row];
}
