/*
 * hdshadow.cpp -- the blob shadows' two quad models and their materials.
 */
#include "render/hdshadow.h"

#include <string.h>

#include "render/hdmaterial.h"
#include "render/hdmodel.h"
#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

BlobShadows g_blobShadows;

namespace {

#define SHADOW_NORMAL_UP 0x000FFC00u /* 10:10:10:2 normal (0, 1, 0) */
#define SHADOW_COLOUR_WHITE 0xFFFFFFFFu

/* One 24-byte vertex: position, normal word, u16 texture coordinates, colour word. */
struct ShadowVertex {
    float position[3];
    uint32_t normal;
    uint16_t uv[2];
    uint32_t colour;
};
static_assert(sizeof(ShadowVertex) == HDMODEL_VERTEX_STRIDE, "the model vertex");

const ShadowVertex kVertices[SHADOW_VERTEX_COUNT] = {
    {{1, 0, 1}, SHADOW_NORMAL_UP, {0xFFFF, 0xFFFF}, SHADOW_COLOUR_WHITE},
    {{-1, 0, 1}, SHADOW_NORMAL_UP, {0, 0xFFFF}, SHADOW_COLOUR_WHITE},
    {{-1, 0, -1}, SHADOW_NORMAL_UP, {0, 0}, SHADOW_COLOUR_WHITE},
    {{1, 0, -1}, SHADOW_NORMAL_UP, {0xFFFF, 0}, SHADOW_COLOUR_WHITE},
};
const uint32_t kIndices[SHADOW_INDEX_COUNT] = {0, 1, 2, 2, 3, 0};

void RegisterMaterial(const char *name)
{
    HDMaterial *m = new HDMaterial();
    m->name = "";
    m->atlasName = name;
    m->unlit = 1;
    m->twoSided = 0;
    m->blendMode = MATERIAL_BLEND_SUBTRACT;
    m->kind = MATERIAL_KIND_PLAIN;
    MaterialRegister(name, m);
}

Buffer *Upload(Renderer *r, const void *data, uint64_t size, uint32_t descriptors, const char *name)
{
    SyncToken token = 0;
    Buffer *b = BufferFromData(r, data, size, descriptors, 0, 0, name, &token);
    if (b)
        waitForToken(&token);
    return b;
}

} // namespace

HDModel *ShadowModelCreate(const char *name)
{
    HDModel *model = new HDModel();
    model->parts.resize(1);
    HDModelPart &part = model->parts[0];
    SubMeshRecord rec;
    memset(&rec, 0, sizeof rec);
    strncpy(rec.material, name ? name : "", sizeof rec.material - 1);
    rec.indexCount = SHADOW_INDEX_COUNT;
    rec.firstIndex = 0;
    part.subMeshes.push_back(rec);
    part.vertexCount = SHADOW_VERTEX_COUNT;
    part.indexCount = SHADOW_INDEX_COUNT;
    Renderer *r = g_renderContext ? g_renderContext->renderer : nullptr;
    part.vertexBuffer = Upload(r, kVertices, sizeof kVertices, DESCRIPTOR_TYPE_VERTEX_BUFFER, "Shadow vertices");
    part.indexBuffer = Upload(r, kIndices, sizeof kIndices, DESCRIPTOR_TYPE_INDEX_BUFFER, "Shadow indices");
    if (r && (!part.vertexBuffer || !part.indexBuffer))
        VxLogError("RENDER", "The blob shadow \"%s\" could not be uploaded; shadows of its kind are not drawn.",
                   name ? name : "");
    return model;
}

void ShadowMeshesCreate(BlobShadows *shadows)
{
    if (!shadows)
        return;
    RegisterMaterial("shadow_circle");
    RegisterMaterial("shadow_square");
    shadows->circle = ShadowModelCreate("shadow_circle");
    shadows->square = ShadowModelCreate("shadow_square");
    HDModelParseMaterials(shadows->circle, 0);
    HDModelParseMaterials(shadows->square, 0);
}

void ShadowMeshesDestroy(BlobShadows *shadows)
{
    if (!shadows)
        return;
    HDModelFree(shadows->square);
    HDModelFree(shadows->circle);
    shadows->square = nullptr;
    shadows->circle = nullptr;
}

HDModel *ShadowModelFor(const BlobShadows *shadows, uint8_t rendererVariant)
{
    if (!shadows)
        return nullptr;
    return rendererVariant == 0 ? shadows->circle : shadows->square;
}
