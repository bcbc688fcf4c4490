/*
 * renderinterface_forge.h -- the UI library's render interface over the GPU rendering
 * kit. Compiled geometry keeps its vertices and 32-bit indices in memory; each frame the
 * geometry drawn is copied, moved by its translation, into the frame slot's stream
 * buffers, and runs of consecutive geometry that share a pipeline, a texture, a scissor
 * and a transform become one draw. A draw's "UserData" block (the combined transform,
 * a zero translation: 72 bytes) comes from the frame slot's blocks, one per transform
 * the frame uses. The coloured or the textured pipeline (or their twins while a scissor
 * is on after a transform) draws into the command list of the frame being recorded.
 * Textures come from TGA files read through the UI's file interface, or from pixels the
 * library generates.
 *
 * Geometry and textures the library releases are destroyed only when a later frame with
 * the same release index r = (frame index + 2) mod 3 begins, after the render context
 * has waited for that frame slot, so the GPU never reads freed memory. A texture released
 * while compiled geometry still draws with it lives on until that geometry goes. A frame
 * slot's stream buffers and blocks are written again from the start by the next
 * BeginFrame of that slot: one BeginFrame per recorded frame.
 *
 * TarqUI initialises it with the render context's renderer and queue, sets its viewport
 * whenever the window changes and brackets each UI render with BeginFrame and EndFrame.
 * Main thread only.
 *
 * Platform services: the GPU rendering kit (buffers, textures, shaders "rmlui.vert",
 * "rmlui_colour.frag" and "rmlui_texture.frag", root signature, descriptor sets,
 * pipelines, command recording); the UI library's file interface and log.
 */
#pragma once

#include <RmlUi/Core.h>

#include <vector>

#include "platform/forge/kit.h"

/* Sets of per-frame resources a geometry keeps, and release lists. */
#define UI_RENDER_FRAME_SLOTS 3
/* Size of the "UserData" block: the combined transform (16 floats), the translation (2). */
#define UI_RENDER_USERDATA_BYTES 72
/* "UserData" blocks made at a time for a frame slot. */
#define UI_RENDER_BLOCKS_PER_CHUNK 32

class RenderInterface_TheForge : public Rml::RenderInterface {
public:
    /* A texture handle given to the library. */
    struct TextureRecord {
        Texture *texture = nullptr;
        DescriptorSet *set = nullptr; /* "uTexture0"; made when geometry first uses it */
        int users = 0;                /* compiled geometry drawing with it */
        bool orphaned = false;        /* released while still in use: goes with its last user */
    };
    /* A compiled-geometry handle given to the library: what a draw copies into the
     * frame's stream. */
    struct GeometryRecord {
        bool textured = false;
        TextureRecord *texture = nullptr;
        std::vector<Rml::Vertex> vertices;
        std::vector<uint32_t> indices; /* whole triangles, each below the vertex count */
    };

    /* Frees the release lists' storage only: the kit resources go in Shutdown. */
    ~RenderInterface_TheForge() override;

    /* Stores the kit objects and the target's formats (depth-stencil UNDEFINED for none)
     * and loads the shaders, sampler and root signature. */
    void Initialise(Renderer *renderer, Queue *queue, Format colour_format, Format depth_stencil_format);
    /* Waits for the queue to go idle; stores the viewport when width and height are both
     * positive (else the stored one stays); rebuilds the projection and the pipelines. */
    void SetViewport(int x, int y, int width, int height, float scale);
    /* Starts recording into cmd for frame slot frame_index: destroys what release list
     * (frame_index + 2) mod 3 holds, sets the kit viewport and scissor to the viewport. */
    void BeginFrame(Cmd *cmd, int frame_index);
    /* No command list, frame index -1: drawing calls do nothing until the next frame. */
    void EndFrame();
    /* Draws untextured geometry, in context units, over the parts of a window of window_w
     * by window_h pixels that lie outside the viewport (the bars a window of another shape
     * than the viewport's leaves around it); what falls in the viewport is left out. Called
     * between BeginFrame and the library's drawing; the viewport, scissor and transform
     * are the frame's own again afterwards. */
    void RenderOutsideViewport(const std::vector<Rml::Vertex> &vertices, const std::vector<int> &indices, int window_w,
                               int window_h);
    /* Waits for the queue to go idle and destroys everything: pipelines, every release
     * list, root signature, shaders and sampler. */
    void Shutdown();

    void RenderGeometry(Rml::Vertex *vertices, int num_vertices, int *indices, int num_indices,
                        Rml::TextureHandle texture, const Rml::Vector2f &translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex *vertices, int num_vertices, int *indices,
                                                int num_indices, Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry, const Rml::Vector2f &translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    /* A TGA file (uncompressed, 24 or 32 bits) through the library's file interface. */
    bool LoadTexture(Rml::TextureHandle &texture_handle, Rml::Vector2i &texture_dimensions,
                     const Rml::String &source) override;
    bool GenerateTexture(Rml::TextureHandle &texture_handle, const Rml::byte *source,
                         const Rml::Vector2i &source_dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void SetTransform(const Rml::Matrix4f *transform) override;

    /* For the UI root and tests. */
    /* Draws recorded since the last BeginFrame, and the geometry they drew. */
    int GetDrawCount() const { return draws_recorded; }
    int GetGeometryDrawn() const { return geometry_drawn; }
    int GetFrameIndex() const { return frame_index; }
    int GetReleaseIndex() const { return release_index; }
    size_t GetPendingGeometry(int list) const { return geometry_release[list].size(); }
    size_t GetPendingTextures(int list) const { return texture_release[list].size(); }
    const Rml::Matrix4f &GetProjection() const { return projection; }
    const Rml::Matrix4f &GetCombinedTransform() const { return combined_transform; }
    /* The rectangle last given to the kit's scissor. */
    const int *GetKitScissor() const { return kit_scissor; }
    bool IsClipMode() const { return clip_mode != 0; }
    /* Whether the shaders, root signature and pipelines all exist. */
    bool IsReady() const;

private:
    void CreateShaders();
    void UpdateProjection();
    void CreatePipelines();
    void DestroyPipelines();
    /* A kit texture record from RGBA rows; null when the kit cannot make it. */
    TextureRecord *CreateTexture(const Rml::byte *rgba, int width, int height, const char *name);
    void DestroyTexture(TextureRecord *record);
    void DestroyGeometry(GeometryRecord *record);
    void EmptyReleaseList(int list);
    void SetKitScissor(int x, int y, int width, int height);
    /* Records the draw of the run of geometry gathered so far, if any. */
    void FlushBatch();
    /* Room for this many more vertices and indices in the slot's stream (a larger pair
     * of buffers when needed, the old pair kept until the slot comes round again);
     * false when the kit cannot make them. */
    bool ReserveStream(size_t vertices, size_t indices);
    /* The block index of the current transform's "UserData" in this slot, written on
     * first use; KIT_INVALID_INDEX when the kit cannot make one. */
    uint32_t TransformBlock();
    void DestroyStreams();

    /* A frame slot's streamed geometry: vertex and index buffers written from the start
     * each frame, and "UserData" blocks in chunks of UI_RENDER_BLOCKS_PER_CHUNK (a
     * uniform buffer and a descriptor set whose set i reads block i). */
    /* One of a slot's two streams, of vertices or of indices. */
    struct StreamArray {
        Buffer *buffer = nullptr;
        size_t capacity = 0; /* elements */
        size_t count = 0;    /* in the current buffer */
        size_t frame = 0;    /* in this frame, all buffers */
    };
    struct StreamBuffers {
        StreamArray vertices, indices;
        std::vector<Buffer *> retired; /* outgrown this frame; freed when the slot comes round */
        struct Chunk {
            Buffer *buffer = nullptr;
            DescriptorSet *set = nullptr;
        };
        std::vector<Chunk> chunks;
        uint32_t blocks_used = 0;
    };
    /* A buffer for twice what this frame has streamed so far with `more`, the outgrown one
     * retired; false when the kit cannot make it. */
    bool GrowStream(StreamArray &array, std::vector<Buffer *> &retired, size_t more, size_t minimum,
                    size_t element_bytes, DescriptorType type, ResourceState state, const char *name);
    /* The run of geometry gathered for one draw. */
    struct Batch {
        Pipeline *pipeline = nullptr;
        TextureRecord *texture = nullptr;
        uint32_t first_index = 0, index_count = 0;
    };

    uint8_t transform_used = 0;
    uint8_t clip_mode = 0;
    uint8_t scissor_enabled = 0;
    int viewport_width = 0, viewport_height = 0, viewport_x = 0, viewport_y = 0;
    float viewport_scale = 1.f;
    Renderer *renderer = nullptr;
    Queue *queue = nullptr;
    Format colour_format = Format::UNDEFINED;
    Format depth_stencil_format = Format::UNDEFINED;
    Cmd *cmd = nullptr;
    int frame_index = -1;
    int release_index = 0;
    Pipeline *pipeline_textured = nullptr;
    Pipeline *pipeline_coloured = nullptr;
    Pipeline *pipeline_textured_clip = nullptr;
    Pipeline *pipeline_coloured_clip = nullptr;
    Sampler *sampler = nullptr;
    int scissor[4] = {};      /* last set by the library */
    int full_scissor[4] = {}; /* the viewport times the scale */
    int kit_scissor[4] = {};
    Rml::Matrix4f combined_transform;
    Rml::Vector2f translation;
    Rml::Matrix4f projection;
    Rml::Matrix4f base_transform;
    Shader *shader_coloured = nullptr;
    Shader *shader_textured = nullptr;
    RootSignature *root_signature = nullptr;
    uint32_t userdata_index = KIT_INVALID_INDEX;
    uint32_t texture_index = KIT_INVALID_INDEX;
    uint32_t block_stride = 0;
    StreamBuffers streams[UI_RENDER_FRAME_SLOTS];
    Batch batch;
    /* The current transform's block in this frame (KIT_INVALID_INDEX: none written yet). */
    uint32_t transform_block = KIT_INVALID_INDEX;
    /* What the command list has bound since BeginFrame (null: nothing yet). */
    Pipeline *bound_pipeline = nullptr;
    DescriptorSet *bound_texture_set = nullptr;
    uint32_t bound_block = KIT_INVALID_INDEX;
    Buffer *bound_vertices = nullptr;
    Buffer *bound_indices = nullptr;
    int draws_recorded = 0;
    int geometry_drawn = 0;
    std::vector<TextureRecord *> texture_release[UI_RENDER_FRAME_SLOTS];
    std::vector<GeometryRecord *> geometry_release[UI_RENDER_FRAME_SLOTS];
};
