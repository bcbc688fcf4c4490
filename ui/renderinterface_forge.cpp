/*
 * renderinterface_forge.cpp -- UI geometry and textures drawn through the GPU kit.
 */
#include "ui/renderinterface_forge.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "ui/tgaimage.h"

/* Shader programs, sampler and descriptor names shared with the shaders. */
static const char UI_SHADER_VERT[] = "rmlui.vert";
static const char UI_SHADER_COLOUR[] = "rmlui_colour.frag";
static const char UI_SHADER_TEXTURE[] = "rmlui_texture.frag";
static const char UI_SAMPLER_NAME[] = "uSampler0";
static const char UI_USERDATA_NAME[] = "UserData";
static const char UI_TEXTURE_NAME[] = "uTexture0";
/* The projection's z scale: UI geometry lies flat at z = 0. */
static const float UI_PROJECTION_Z = 0.0001f;

RenderInterface_TheForge::~RenderInterface_TheForge()
{
    /* Records still listed here outlived Shutdown (or it never ran): their kit objects
     * belong to a renderer that may be gone, so only the records are freed. */
    for (int i = 0; i < UI_RENDER_FRAME_SLOTS; i++) {
        for (TextureRecord *t : texture_release[i])
            delete t;
        for (GeometryRecord *g : geometry_release[i])
            delete g;
        texture_release[i].clear();
        geometry_release[i].clear();
    }
}

void RenderInterface_TheForge::Initialise(Renderer *renderer_, Queue *queue_, Format colour_format_,
                                          Format depth_stencil_format_)
{
    renderer = renderer_;
    queue = queue_;
    colour_format = colour_format_;
    depth_stencil_format = depth_stencil_format_;
    release_index = 0;
    /* Each "UserData" block starts where the device lets a uniform range start. */
    uint32_t align = renderer && renderer->pActiveGpuSettings ? renderer->pActiveGpuSettings->mUniformBufferAlignment : 0;
    align = std::max<uint32_t>(align, 16);
    block_stride = (UI_RENDER_USERDATA_BYTES + align - 1) / align * align;
    CreateShaders();
}

void RenderInterface_TheForge::CreateShaders()
{
    ShaderLoadDesc coloured = {};
    coloured.mStages[SHADER_STAGE_VERT].pFileName = UI_SHADER_VERT;
    coloured.mStages[SHADER_STAGE_FRAG].pFileName = UI_SHADER_COLOUR;
    addShader(renderer, &coloured, &shader_coloured);
    ShaderLoadDesc textured = {};
    textured.mStages[SHADER_STAGE_VERT].pFileName = UI_SHADER_VERT;
    textured.mStages[SHADER_STAGE_FRAG].pFileName = UI_SHADER_TEXTURE;
    addShader(renderer, &textured, &shader_textured);

    SamplerDesc sd = {};
    sd.mMinFilter = FILTER_LINEAR;
    sd.mMagFilter = FILTER_LINEAR;
    sd.mMipMapMode = MIPMAP_MODE_NEAREST;
    sd.mAddressU = ADDRESS_MODE_REPEAT;
    sd.mAddressV = ADDRESS_MODE_REPEAT;
    sd.mAddressW = ADDRESS_MODE_REPEAT;
    addSampler(renderer, &sd, &sampler);

    if (!shader_coloured || !shader_textured || !sampler) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "UI render interface: the UI shaders could not be loaded.");
        return;
    }
    Shader *shaders[] = {shader_coloured, shader_textured};
    const char *sampler_names[] = {UI_SAMPLER_NAME};
    Sampler *samplers[] = {sampler};
    const ShaderBlockSize blocks[] = {{UI_USERDATA_NAME, UI_RENDER_USERDATA_BYTES}};
    RootSignatureDesc rd = {};
    rd.ppShaders = shaders;
    rd.mShaderCount = 2;
    rd.ppStaticSamplerNames = sampler_names;
    rd.ppStaticSamplers = samplers;
    rd.mStaticSamplerCount = 1;
    rd.pBlockSizes = blocks;
    rd.mBlockSizeCount = 1;
    addRootSignature(renderer, &rd, &root_signature);
    if (!root_signature)
        return;
    userdata_index = getDescriptorIndexFromName(root_signature, UI_USERDATA_NAME);
    texture_index = getDescriptorIndexFromName(root_signature, UI_TEXTURE_NAME);
}

bool RenderInterface_TheForge::IsReady() const
{
    return root_signature && pipeline_coloured && pipeline_textured && pipeline_coloured_clip &&
           pipeline_textured_clip;
}

void RenderInterface_TheForge::SetViewport(int x, int y, int width, int height, float scale)
{
    if (queue)
        waitQueueIdle(queue);
    if (width > 0 && height > 0) {
        viewport_x = x;
        viewport_y = y;
        viewport_width = width;
        viewport_height = height;
        viewport_scale = scale;
    }
    UpdateProjection();
}

void RenderInterface_TheForge::UpdateProjection()
{
    const float x = float(viewport_x), y = float(viewport_y);
    const float w = float(viewport_width), h = float(viewport_height), s = viewport_scale;
    full_scissor[0] = scissor[0] = int(x * s);
    full_scissor[1] = scissor[1] = int(y * s);
    full_scissor[2] = scissor[2] = int(w * s);
    full_scissor[3] = scissor[3] = int(h * s);

    /* Orthographic over x .. x + w and y .. y + h with y growing downwards, its z
     * squeezed, then z taken from -1..1 to the kit's 0..1. */
    Rml::Matrix4f ortho;
    if (w > 0 && h > 0) {
        ortho(0, 0) = 2.f / w;
        ortho(1, 1) = -2.f / h;
        ortho(2, 2) = UI_PROJECTION_Z;
        ortho(0, 3) = -(2.f * x + w) / w;
        ortho(1, 3) = (2.f * y + h) / h;
        ortho(3, 3) = 1.f;
    }
    Rml::Matrix4f depth_remap;
    depth_remap(2, 2) = 0.5f;
    depth_remap(2, 3) = 0.5f;
    projection = depth_remap * ortho;
    base_transform = Rml::Matrix4f::Translate(x, y, 0.f);
    SetTransform(nullptr);
    DestroyPipelines();
    CreatePipelines();
}

void RenderInterface_TheForge::CreatePipelines()
{
    if (!renderer || !root_signature)
        return;
    VertexLayout layout = {};
    layout.mBindingCount = 1;
    layout.mBindings[0].mStride = sizeof(Rml::Vertex);
    layout.mAttribCount = 3;
    layout.mAttribs[0] = {Format::R32G32_SFLOAT, 0, 0, uint32_t(offsetof(Rml::Vertex, position)), VERTEX_ATTRIB_RATE_VERTEX};
    layout.mAttribs[1] = {Format::R8G8B8A8_UNORM, 0, 1, uint32_t(offsetof(Rml::Vertex, colour)), VERTEX_ATTRIB_RATE_VERTEX};
    layout.mAttribs[2] = {Format::R32G32_SFLOAT, 0, 2, uint32_t(offsetof(Rml::Vertex, tex_coord)), VERTEX_ATTRIB_RATE_VERTEX};

    BlendStateDesc blend = {};
    blend.mSrcFactors[0] = BC_SRC_ALPHA;
    blend.mDstFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mBlendModes[0] = BM_ADD;
    blend.mSrcAlphaFactors[0] = BC_SRC_ALPHA;
    blend.mDstAlphaFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mBlendAlphaModes[0] = BM_SUBTRACT;
    blend.mColorWriteMasks[0] = COLOR_MASK_ALL;
    blend.mRenderTargetMask = BLEND_STATE_TARGET_0;

    RasterizerStateDesc raster = {};

    PipelineDesc pd = {};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    GraphicsPipelineDesc &g = pd.mGraphicsDesc;
    g.pRootSignature = root_signature;
    g.pVertexLayout = &layout;
    g.pBlendState = &blend;
    g.pDepthState = nullptr;
    g.pRasterizerState = &raster;
    g.pColorFormats = &colour_format;
    g.mRenderTargetCount = 1;
    g.mSampleCount = SAMPLE_COUNT_1;
    g.mDepthStencilFormat = depth_stencil_format;
    g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;

    const struct {
        Shader *shader;
        Pipeline **pipeline;
        const char *name;
    } pipelines[] = {
        {shader_textured, &pipeline_textured, "UI textured"},
        {shader_coloured, &pipeline_coloured, "UI coloured"},
        {shader_textured, &pipeline_textured_clip, "UI textured (clip)"},
        {shader_coloured, &pipeline_coloured_clip, "UI coloured (clip)"},
    };
    for (const auto &p : pipelines) {
        g.pShaderProgram = p.shader;
        pd.pName = p.name;
        addPipeline(renderer, &pd, p.pipeline);
    }
}

void RenderInterface_TheForge::DestroyPipelines()
{
    for (Pipeline **p : {&pipeline_textured, &pipeline_coloured, &pipeline_textured_clip, &pipeline_coloured_clip}) {
        if (*p)
            removePipeline(renderer, *p);
        *p = nullptr;
    }
}

void RenderInterface_TheForge::SetKitScissor(int x, int y, int width, int height)
{
    /* The gathered run was placed under the scissor before this one. */
    FlushBatch();
    kit_scissor[0] = x;
    kit_scissor[1] = y;
    kit_scissor[2] = width;
    kit_scissor[3] = height;
    /* Negative values would wrap to huge unsigned ones; the kit clamps the rest. */
    cmdSetScissor(cmd, uint32_t(std::max(x, 0)), uint32_t(std::max(y, 0)), uint32_t(std::max(width, 0)),
                  uint32_t(std::max(height, 0)));
}

void RenderInterface_TheForge::BeginFrame(Cmd *cmd_, int frame_index_)
{
    cmd = cmd_;
    frame_index = frame_index_;
    release_index = ((frame_index % UI_RENDER_FRAME_SLOTS) + 2) % UI_RENDER_FRAME_SLOTS;
    EmptyReleaseList(release_index);
    /* The slot's last frame is done (the render context waited for it): its stream is
     * written again from the start. */
    StreamBuffers &stream = streams[frame_index % UI_RENDER_FRAME_SLOTS];
    for (Buffer *b : stream.retired)
        removeResource(b);
    stream.retired.clear();
    stream.vertices.count = stream.indices.count = 0;
    stream.vertices.frame = stream.indices.frame = 0;
    stream.blocks_used = 0;
    batch = Batch();
    transform_block = KIT_INVALID_INDEX;
    bound_pipeline = nullptr;
    bound_texture_set = nullptr;
    bound_block = KIT_INVALID_INDEX;
    bound_vertices = bound_indices = nullptr;
    draws_recorded = geometry_drawn = 0;
    const float s = viewport_scale;
    cmdSetViewport(cmd, float(viewport_x) * s, float(viewport_y) * s, float(viewport_width) * s,
                   float(viewport_height) * s, 0.f, 1.f);
    SetKitScissor(int(float(viewport_x) * s), int(float(viewport_y) * s), int(float(viewport_width) * s),
                  int(float(viewport_height) * s));
    clip_mode = 0;
}

void RenderInterface_TheForge::EndFrame()
{
    if (cmd)
        FlushBatch();
    cmd = nullptr;
    frame_index = -1;
}

void RenderInterface_TheForge::RenderOutsideViewport(const std::vector<Rml::Vertex> &vertices,
                                                     const std::vector<int> &indices, int window_w, int window_h)
{
    if (!cmd || frame_index < 0 || vertices.empty() || indices.empty() || window_w <= 0 || window_h <= 0)
        return;
    /* The viewport in target pixels, as BeginFrame places it; the bars around it. */
    const float s = viewport_scale;
    const int x0 = int(float(viewport_x) * s), y0 = int(float(viewport_y) * s);
    const int x1 = x0 + int(float(viewport_width) * s), y1 = y0 + int(float(viewport_height) * s);
    const int bars[4][4] = {
        {0, 0, window_w, y0},
        {0, y1, window_w, window_h - y1},
        {0, y0, x0, y1 - y0},
        {x1, y0, window_w - x1, y1 - y0},
    };
    if (x0 <= 0 && y0 <= 0 && x1 >= window_w && y1 >= window_h)
        return; /* the viewport fills the window: no bars */
    Rml::CompiledGeometryHandle geometry =
        CompileGeometry(const_cast<Rml::Vertex *>(vertices.data()), int(vertices.size()),
                        const_cast<int *>(indices.data()), int(indices.size()), 0);
    if (!geometry)
        return;
    FlushBatch();
    /* Over the whole target: a context point p lies at (p + viewport origin) times the
     * scale there, as in the viewport. */
    Rml::Matrix4f ortho;
    ortho(0, 0) = 2.f / float(window_w);
    ortho(1, 1) = -2.f / float(window_h);
    ortho(2, 2) = UI_PROJECTION_Z;
    ortho(0, 3) = -1.f;
    ortho(1, 3) = 1.f;
    ortho(3, 3) = 1.f;
    Rml::Matrix4f depth_remap;
    depth_remap(2, 2) = 0.5f;
    depth_remap(2, 3) = 0.5f;
    const Rml::Matrix4f kept = combined_transform;
    const uint8_t kept_clip = clip_mode;
    combined_transform = depth_remap * ortho * Rml::Matrix4f::Scale(s, s, 1.f) *
                         Rml::Matrix4f::Translate(float(viewport_x), float(viewport_y), 0.f);
    transform_block = KIT_INVALID_INDEX;
    clip_mode = 0;
    cmdSetViewport(cmd, 0.f, 0.f, float(window_w), float(window_h), 0.f, 1.f);
    for (const int *bar : bars)
        if (bar[2] > 0 && bar[3] > 0) {
            SetKitScissor(bar[0], bar[1], bar[2], bar[3]);
            RenderCompiledGeometry(geometry, Rml::Vector2f(0.f, 0.f));
        }
    FlushBatch();
    ReleaseCompiledGeometry(geometry);
    combined_transform = kept;
    transform_block = KIT_INVALID_INDEX;
    clip_mode = kept_clip;
    cmdSetViewport(cmd, float(viewport_x) * s, float(viewport_y) * s, float(viewport_width) * s,
                   float(viewport_height) * s, 0.f, 1.f);
    SetKitScissor(full_scissor[0], full_scissor[1], full_scissor[2], full_scissor[3]);
}

void RenderInterface_TheForge::EmptyReleaseList(int list)
{
    for (GeometryRecord *g : geometry_release[list])
        DestroyGeometry(g);
    geometry_release[list].clear();
    for (TextureRecord *t : texture_release[list]) {
        if (t->users > 0)
            t->orphaned = true;
        else
            DestroyTexture(t);
    }
    texture_release[list].clear();
}

void RenderInterface_TheForge::Shutdown()
{
    if (queue)
        waitQueueIdle(queue);
    DestroyPipelines();
    DestroyStreams();
    for (int i = 0; i < UI_RENDER_FRAME_SLOTS; i++)
        EmptyReleaseList(i);
    if (root_signature)
        removeRootSignature(renderer, root_signature);
    if (shader_coloured)
        removeShader(renderer, shader_coloured);
    if (shader_textured)
        removeShader(renderer, shader_textured);
    if (sampler)
        removeSampler(renderer, sampler);
    root_signature = nullptr;
    shader_coloured = shader_textured = nullptr;
    sampler = nullptr;
    cmd = nullptr;
    frame_index = -1;
}

/* ---- Geometry ---- */

/* A CPU-visible buffer, mapped for its whole life; null when the kit cannot make it. */
static Buffer *MakeMappedBuffer(uint64_t size, uint32_t descriptors, ResourceState state, const char *name)
{
    Buffer *buffer = nullptr;
    BufferLoadDesc load = {};
    load.ppBuffer = &buffer;
    load.mDesc.mSize = size;
    load.mDesc.mMemoryUsage = RESOURCE_MEMORY_USAGE_CPU_TO_GPU;
    load.mDesc.mFlags = BUFFER_CREATION_FLAG_PERSISTENT_MAP_BIT;
    load.mDesc.mDescriptors = descriptors;
    load.mDesc.mStartState = state;
    load.mDesc.pName = name;
    SyncToken token = 0;
    addResource(&load, &token);
    waitForToken(&token);
    if (buffer && !buffer->pCpuMappedAddress) {
        removeResource(buffer);
        buffer = nullptr;
    }
    return buffer;
}

Rml::CompiledGeometryHandle RenderInterface_TheForge::CompileGeometry(Rml::Vertex *vertices, int num_vertices,
                                                                      int *indices, int num_indices,
                                                                      Rml::TextureHandle texture)
{
    if (!root_signature || !vertices || !indices || num_vertices <= 0 || num_indices <= 0)
        return 0;
    /* Geometry is drawn merged with its neighbours: an index outside its own vertices
     * would reach into theirs, and a trailing part of a triangle would join theirs. A
     * draw of its own leaves such a part out; so does this. */
    const int whole = num_indices - num_indices % 3;
    for (int i = 0; i < whole; i++) {
        if (indices[i] < 0 || indices[i] >= num_vertices) {
            Rml::Log::Message(Rml::Log::LT_ERROR,
                              "UI render interface: geometry of %d vertices names vertex %d; not drawn.", num_vertices,
                              indices[i]);
            return 0;
        }
    }
    if (whole == 0)
        return 0;

    TextureRecord *record = reinterpret_cast<TextureRecord *>(texture);
    if (record && !record->set) {
        DescriptorSetDesc td = {root_signature, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
        addDescriptorSet(renderer, &td, &record->set);
        if (!record->set) {
            Rml::Log::Message(Rml::Log::LT_ERROR,
                              "UI render interface: geometry of %d vertices could not be made.", num_vertices);
            return 0;
        }
        DescriptorData data = {};
        data.pName = UI_TEXTURE_NAME;
        data.ppTextures = &record->texture;
        updateDescriptorSet(renderer, 0, record->set, 1, &data);
    }
    GeometryRecord *g = new GeometryRecord;
    g->vertices.assign(vertices, vertices + num_vertices);
    g->indices.assign(indices, indices + whole);
    g->textured = record != nullptr;
    g->texture = record;
    if (record)
        record->users++;
    return reinterpret_cast<Rml::CompiledGeometryHandle>(g);
}

bool RenderInterface_TheForge::ReserveStream(size_t vertices, size_t indices)
{
    StreamBuffers &stream = streams[frame_index % UI_RENDER_FRAME_SLOTS];
    const bool vertices_fit = stream.vertices.buffer && stream.vertices.count + vertices <= stream.vertices.capacity;
    const bool indices_fit = stream.indices.buffer && stream.indices.count + indices <= stream.indices.capacity;
    if (vertices_fit && indices_fit)
        return true;
    /* A run lies in one pair of buffers: what is gathered is drawn from the old pair,
     * which the GPU reads until this slot comes round again. Indices count from the start
     * of the vertex buffer, so a new vertex buffer also needs the indices after it to
     * start a run afresh, which this flush does. */
    FlushBatch();
    if (!vertices_fit && !GrowStream(stream.vertices, stream.retired, vertices, 4096, sizeof(Rml::Vertex),
                                     DESCRIPTOR_TYPE_VERTEX_BUFFER, RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                     "UI vertices"))
        return false;
    if (!indices_fit && !GrowStream(stream.indices, stream.retired, indices, 8192, sizeof(uint32_t),
                                    DESCRIPTOR_TYPE_INDEX_BUFFER, RESOURCE_STATE_INDEX_BUFFER, "UI indices"))
        return false;
    return true;
}

bool RenderInterface_TheForge::GrowStream(StreamArray &array, std::vector<Buffer *> &retired, size_t more,
                                          size_t minimum, size_t element_bytes, DescriptorType type,
                                          ResourceState state, const char *name)
{
    /* Sized for twice what this frame has streamed so far with this piece, so that a
     * frame like it fits the next time round. */
    size_t capacity = std::max<size_t>(array.capacity * 2, minimum);
    while (capacity < 2 * (array.frame + more))
        capacity *= 2;
    Buffer *b = MakeMappedBuffer(uint64_t(capacity) * element_bytes, type, state, name);
    if (!b)
        return false;
    if (array.buffer)
        retired.push_back(array.buffer);
    array.buffer = b;
    array.capacity = capacity;
    array.count = 0;
    return true;
}

uint32_t RenderInterface_TheForge::TransformBlock()
{
    if (transform_block != KIT_INVALID_INDEX)
        return transform_block;
    StreamBuffers &stream = streams[frame_index % UI_RENDER_FRAME_SLOTS];
    const uint32_t block = stream.blocks_used;
    const uint32_t chunk_index = block / UI_RENDER_BLOCKS_PER_CHUNK;
    if (chunk_index >= stream.chunks.size()) {
        StreamBuffers::Chunk chunk;
        chunk.buffer = MakeMappedBuffer(uint64_t(block_stride) * UI_RENDER_BLOCKS_PER_CHUNK,
                                        DESCRIPTOR_TYPE_UNIFORM_BUFFER, RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                        "UI UserData");
        DescriptorSetDesc sd = {root_signature, DESCRIPTOR_UPDATE_FREQ_PER_DRAW, UI_RENDER_BLOCKS_PER_CHUNK};
        if (chunk.buffer)
            addDescriptorSet(renderer, &sd, &chunk.set);
        if (!chunk.set) {
            if (chunk.buffer)
                removeResource(chunk.buffer);
            return KIT_INVALID_INDEX;
        }
        memset(chunk.buffer->pCpuMappedAddress, 0, size_t(block_stride) * UI_RENDER_BLOCKS_PER_CHUNK);
        for (uint32_t i = 0; i < UI_RENDER_BLOCKS_PER_CHUNK; i++) {
            const uint64_t offset = uint64_t(i) * block_stride, range = UI_RENDER_USERDATA_BYTES;
            DescriptorData data = {};
            data.pName = UI_USERDATA_NAME;
            data.ppBuffers = &chunk.buffer;
            data.pOffsets = &offset;
            data.pRanges = &range;
            updateDescriptorSet(renderer, i, chunk.set, 1, &data);
        }
        stream.chunks.push_back(chunk);
    }
    const StreamBuffers::Chunk &chunk = stream.chunks[chunk_index];
    uint8_t *at = static_cast<uint8_t *>(chunk.buffer->pCpuMappedAddress) +
                  size_t(block % UI_RENDER_BLOCKS_PER_CHUNK) * block_stride;
    /* The translation is already in the streamed vertices: the block's stays zero. */
    memcpy(at, combined_transform.data(), 16 * sizeof(float));
    memset(at + 16 * sizeof(float), 0, UI_RENDER_USERDATA_BYTES - 16 * sizeof(float));
    stream.blocks_used++;
    transform_block = block;
    return block;
}

void RenderInterface_TheForge::FlushBatch()
{
    if (batch.index_count == 0 || !cmd || frame_index < 0)
        return;
    const Batch run = batch;
    batch.index_count = 0;
    const uint32_t block = TransformBlock();
    if (block == KIT_INVALID_INDEX) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "UI render interface: no transform block could be made; not drawn.");
        return;
    }
    StreamBuffers &stream = streams[frame_index % UI_RENDER_FRAME_SLOTS];
    if (bound_pipeline != run.pipeline) {
        cmdBindPipeline(cmd, run.pipeline);
        bound_pipeline = run.pipeline;
    }
    if (bound_block != block) {
        cmdBindDescriptorSet(cmd, block % UI_RENDER_BLOCKS_PER_CHUNK,
                             stream.chunks[block / UI_RENDER_BLOCKS_PER_CHUNK].set);
        bound_block = block;
    }
    if (run.texture && bound_texture_set != run.texture->set) {
        cmdBindDescriptorSet(cmd, 0, run.texture->set);
        bound_texture_set = run.texture->set;
    }
    if (bound_vertices != stream.vertices.buffer) {
        const uint32_t stride = sizeof(Rml::Vertex);
        const uint64_t offset = 0;
        cmdBindVertexBuffer(cmd, 1, &stream.vertices.buffer, &stride, &offset);
        bound_vertices = stream.vertices.buffer;
    }
    if (bound_indices != stream.indices.buffer) {
        cmdBindIndexBuffer(cmd, stream.indices.buffer, INDEX_TYPE_UINT32, 0);
        bound_indices = stream.indices.buffer;
    }
    cmdDrawIndexed(cmd, run.index_count, run.first_index, 0);
    draws_recorded++;
}

void RenderInterface_TheForge::RenderCompiledGeometry(Rml::CompiledGeometryHandle handle,
                                                      const Rml::Vector2f &translation_)
{
    GeometryRecord *g = reinterpret_cast<GeometryRecord *>(handle);
    if (!cmd || !g || frame_index < 0)
        return;
    translation = translation_;
    Pipeline *pipeline = g->textured ? (clip_mode ? pipeline_textured_clip : pipeline_textured)
                                     : (clip_mode ? pipeline_coloured_clip : pipeline_coloured);
    if (!pipeline)
        return;
    if (batch.index_count && (batch.pipeline != pipeline || batch.texture != g->texture))
        FlushBatch();
    if (!ReserveStream(g->vertices.size(), g->indices.size())) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "UI render interface: no room for geometry of %zu vertices; not drawn.",
                          g->vertices.size());
        return;
    }
    StreamBuffers &stream = streams[frame_index % UI_RENDER_FRAME_SLOTS];
    /* Moved here as the vertex program moves them (a float sum each, the same result),
     * so that geometry at different places shares one draw. */
    Rml::Vertex *v = static_cast<Rml::Vertex *>(stream.vertices.buffer->pCpuMappedAddress) + stream.vertices.count;
    for (const Rml::Vertex &from : g->vertices) {
        *v = from;
        v->position.x = from.position.x + translation.x;
        v->position.y = from.position.y + translation.y;
        v++;
    }
    uint32_t *i = static_cast<uint32_t *>(stream.indices.buffer->pCpuMappedAddress) + stream.indices.count;
    const uint32_t base = uint32_t(stream.vertices.count);
    for (uint32_t index : g->indices)
        *i++ = index + base;
    if (batch.index_count == 0) {
        batch.pipeline = pipeline;
        batch.texture = g->texture;
        batch.first_index = uint32_t(stream.indices.count);
    }
    batch.index_count += uint32_t(g->indices.size());
    stream.vertices.count += g->vertices.size();
    stream.indices.count += g->indices.size();
    stream.vertices.frame += g->vertices.size();
    stream.indices.frame += g->indices.size();
    geometry_drawn++;
}

void RenderInterface_TheForge::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle handle)
{
    if (handle)
        geometry_release[release_index].push_back(reinterpret_cast<GeometryRecord *>(handle));
}

void RenderInterface_TheForge::RenderGeometry(Rml::Vertex *vertices, int num_vertices, int *indices,
                                              int num_indices, Rml::TextureHandle texture,
                                              const Rml::Vector2f &translation_)
{
    Rml::CompiledGeometryHandle g = CompileGeometry(vertices, num_vertices, indices, num_indices, texture);
    RenderCompiledGeometry(g, translation_);
    ReleaseCompiledGeometry(g);
}

void RenderInterface_TheForge::DestroyGeometry(GeometryRecord *g)
{
    if (!g)
        return;
    if (g->texture && --g->texture->users == 0 && g->texture->orphaned)
        DestroyTexture(g->texture);
    delete g;
}

void RenderInterface_TheForge::DestroyStreams()
{
    for (StreamBuffers &stream : streams) {
        for (Buffer *b : stream.retired)
            removeResource(b);
        if (stream.vertices.buffer)
            removeResource(stream.vertices.buffer);
        if (stream.indices.buffer)
            removeResource(stream.indices.buffer);
        for (const StreamBuffers::Chunk &chunk : stream.chunks) {
            removeDescriptorSet(renderer, chunk.set);
            removeResource(chunk.buffer);
        }
        stream = StreamBuffers();
    }
    batch = Batch();
    transform_block = KIT_INVALID_INDEX;
}

/* ---- Scissor and transform ---- */

void RenderInterface_TheForge::EnableScissorRegion(bool enable)
{
    if (!cmd)
        return;
    if (transform_used)
        clip_mode = 1;
    scissor_enabled = enable;
    if (!enable) {
        clip_mode = 0;
        SetKitScissor(full_scissor[0], full_scissor[1], full_scissor[2], full_scissor[3]);
    }
}

void RenderInterface_TheForge::SetScissorRegion(int x, int y, int width, int height)
{
    if (!scissor_enabled || !cmd)
        return;
    x = abs(x);
    y = abs(y);
    scissor[0] = x;
    scissor[1] = y;
    scissor[2] = width;
    scissor[3] = height;
    if (transform_used) {
        /* Context units to target pixels, as the viewport itself is placed. */
        const float s = viewport_scale;
        SetKitScissor(int(float(x + viewport_x) * s), int(float(y + viewport_y) * s), int(float(width) * s),
                      int(float(height) * s));
    } else {
        SetKitScissor(x, y, width, height);
    }
}

void RenderInterface_TheForge::SetTransform(const Rml::Matrix4f *transform)
{
    transform_used = 1;
    const Rml::Matrix4f next = transform ? projection * (base_transform * *transform) : projection * base_transform;
    if (memcmp(next.data(), combined_transform.data(), sizeof(float) * 16) == 0)
        return;
    /* The gathered run was placed under the transform before this one. */
    FlushBatch();
    combined_transform = next;
    transform_block = KIT_INVALID_INDEX;
}

/* ---- Textures ---- */

RenderInterface_TheForge::TextureRecord *RenderInterface_TheForge::CreateTexture(const Rml::byte *rgba, int width,
                                                                                 int height, const char *name)
{
    if (!renderer || !rgba || width <= 0 || height <= 0)
        return nullptr;
    TextureDesc desc = {};
    desc.mWidth = uint32_t(width);
    desc.mHeight = uint32_t(height);
    desc.mDepth = 1;
    desc.mArraySize = 1;
    desc.mMipLevels = 1;
    desc.mSampleCount = SAMPLE_COUNT_1;
    desc.mFormat = Format::R8G8B8A8_UNORM;
    desc.mStartState = RESOURCE_STATE_SHADER_RESOURCE;
    desc.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    desc.pName = name;
    Texture *texture = nullptr;
    TextureLoadDesc load = {};
    load.ppTexture = &texture;
    load.pDesc = &desc;
    addResource(&load, nullptr);
    if (!texture)
        return nullptr;

    TextureUpdateDesc update = {};
    update.pTexture = texture;
    update.mSrcRowStride = uint32_t(width) * 4;
    beginUpdateResource(&update);
    if (!update.pMappedData) {
        removeResource(texture);
        return nullptr;
    }
    const size_t row_bytes = std::min(size_t(update.mDstRowStride), size_t(width) * 4);
    for (int row = 0; row < height; row++)
        memcpy(update.pMappedData + size_t(row) * update.mDstRowStride, rgba + size_t(row) * size_t(width) * 4,
               row_bytes);
    SyncToken token = 0;
    endUpdateResource(&update, &token);
    waitForToken(&token);

    TextureRecord *record = new TextureRecord;
    record->texture = texture;
    return record;
}

void RenderInterface_TheForge::DestroyTexture(TextureRecord *record)
{
    if (!record)
        return;
    if (record->set)
        removeDescriptorSet(renderer, record->set);
    if (record->texture)
        removeResource(record->texture);
    delete record;
}

bool RenderInterface_TheForge::LoadTexture(Rml::TextureHandle &texture_handle, Rml::Vector2i &texture_dimensions,
                                           const Rml::String &source)
{
    /* The file interface bounds the file and catches a read no memory holds; the
     * picture it decodes to is at most a third larger. */
    Rml::FileInterface *files = Rml::GetFileInterface();
    Rml::String bytes;
    if (!files || !files->LoadFile(source, bytes))
        return false;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    try {
        if (!UI_DecodeTGA(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), source, rgba, width, height))
            return false;
    } catch (const std::bad_alloc &) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "TGA image '%s' does not fit in memory.", source.c_str());
        return false;
    }
    bytes = Rml::String();
    TextureRecord *record = CreateTexture(rgba.data(), width, height, source.c_str());
    if (!record)
        return false;
    texture_dimensions = Rml::Vector2i(width, height);
    texture_handle = reinterpret_cast<Rml::TextureHandle>(record);
    return true;
}

bool RenderInterface_TheForge::GenerateTexture(Rml::TextureHandle &texture_handle, const Rml::byte *source,
                                               const Rml::Vector2i &source_dimensions)
{
    TextureRecord *record = CreateTexture(source, source_dimensions.x, source_dimensions.y, "generated-texture");
    if (!record)
        return false;
    texture_handle = reinterpret_cast<Rml::TextureHandle>(record);
    return true;
}

void RenderInterface_TheForge::ReleaseTexture(Rml::TextureHandle texture)
{
    if (texture)
        texture_release[release_index].push_back(reinterpret_cast<TextureRecord *>(texture));
}
