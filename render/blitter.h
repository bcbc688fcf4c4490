/*
 * blitter.h -- the Blitter, which copies one texture into a render target by drawing a
 * full-screen triangle ("fullscreen.vert") with a fragment shader that samples it, and
 * the helpers the passes share: per-frame uniform buffers and render-target barriers.
 *
 * The shader is chosen by the source's sample count and by whether the destination
 * format is sRGB: "blit_<n>.frag" or "blit_<n>_srgb.frag", so a blit from a
 * multisampled target is also its resolve. A Blitter keeps one descriptor set per frame
 * in flight and one "BlitParams" buffer per frame, selected by the render context's
 * current frame, so a frame in flight never reads a buffer being rewritten.
 *
 * Destroy releases the GPU objects but keeps the object (and its buffer array length),
 * so that the render context can create it again on every swap-chain recreation.
 *
 * Platform services: the GPU rendering kit, through the render context.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"

/* Bytes of the constant block the blit shaders read. */
#define BLIT_PARAMS_SIZE 16

/* The size of each per-frame uniform buffer of a block: the block rounded up to the
 * uniform-buffer alignment (at least 4; a power of two). */
uint32_t PerFrameUniformBufferSize(uint32_t alignment, uint32_t blockSize);

/* Creates `count` CPU-writable uniform buffers named after the block and binds buffer i
 * into set i under that name; returns each buffer's size. Entries that could not be made
 * stay null (logged by the kit). */
uint32_t CreatePerFrameUniformBuffers(std::vector<Buffer *> *buffers, DescriptorSet *set, const char *blockName,
                                      uint32_t blockSize, uint32_t count);

/* Removes the buffers of CreatePerFrameUniformBuffers; the array keeps its length (its
 * entries null) for the next creation. */
void RemovePerFrameUniformBuffers(std::vector<Buffer *> *buffers);
/* Writes `bytes` of data at the start of one of those buffers (`size` bytes long). */
void WritePerFrameBlock(Buffer *buffer, uint32_t size, const void *data, uint32_t bytes);

/* A single-layer w x h render target with the given mips, samples, format, start state,
 * clear value and descriptor types; null when the kit could not make it (logged by the
 * kit). */
RenderTarget *CreateRenderTargetOf(Renderer *renderer, const char *name, uint32_t w, uint32_t h, uint32_t mips,
                                   uint32_t samples, Format format, ResourceState start, ClearValue clear,
                                   uint32_t descriptors);

/* One CPU-writable buffer, mapped for its whole life (the pointer in pCpuMappedAddress),
 * with the given descriptor types and start state; null when the kit could not make it
 * (logged by the kit). */
Buffer *CreateMappedBuffer(uint64_t size, uint32_t descriptors, ResourceState startState, const char *name);

/* One kit barrier call with one or two render-target transitions (the kit already
 * names its barrier record RenderTargetBarrier, hence "One" for the single form). */
void RenderTargetBarrierOne(Cmd *cmd, RenderTarget *target, ResourceState from, ResourceState to);
void RenderTargetBarrierPair(Cmd *cmd, RenderTarget *a, ResourceState fromA, ResourceState toA, RenderTarget *b,
                             ResourceState fromB, ResourceState toB);

class Blitter {
public:
    /* The fragment shader for a source of `sampleCount` samples written into `destination`.
     * Counts other than 1, 2, 4, 8 and 16 take the largest of those below them (logged). */
    static const char *ShaderName(uint32_t sampleCount, Format destination);

    /* Picks the shader (above) and builds the blitter for single-sample destinations;
     * false (logged) when a GPU object could not be made, with nothing left behind. */
    bool Create(Texture *source, Format destination, uint32_t destinationSamples);
    bool CreateWithShader(Texture *source, Format destination, const char *fragmentShader,
                          uint32_t destinationSamples);
    void Destroy();

    /* The source rectangle in source texels; BlitParams carries it normalised. */
    void SetSourceRect(float x, float y, float width, float height);
    void GetParams(float params[4]) const;
    DescriptorSet *GetDescriptorSet() const { return descriptorSet; }

    /* One copy into a viewport of the target (which is in render-target state). */
    void Draw(Cmd *cmd, RenderTarget *target, float x, float y, float width, float height);
    void Blit(Cmd *cmd, RenderTarget *target);

    bool IsCreated() const { return pipeline != nullptr; }
    const char *FragmentShaderName() const { return fragmentName; }
    uint32_t ParamBufferSize() const { return paramBufferSize; }
    const std::vector<Buffer *> &ParamBuffers() const { return paramBuffers; }

private:
    Texture *source = nullptr;
    float sourceRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Sampler *sampler = nullptr;
    Shader *shader = nullptr;
    RootSignature *rootSignature = nullptr;
    Pipeline *pipeline = nullptr;
    DescriptorSet *descriptorSet = nullptr;
    std::vector<Buffer *> paramBuffers;
    uint32_t paramBufferSize = 0;
    const char *fragmentName = nullptr;
};
