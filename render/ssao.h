/*
 * ssao.h -- screen-space ambient occlusion from the main depth target, in four GPU steps:
 * "SSAO Depth to Z" turns the (possibly multisampled) hardware depth into linear view
 * depth, "SSAO Minify Z" builds a five-level mip chain of it, "SSAO Sample AO" samples
 * occlusion into an 8-bit target and "SSAO Blur" filters it with a separable bilateral
 * blur. The result stays in "SSAO Target 0", which the main geometry pass samples as
 * its occlusion texture.
 *
 * The targets are the main target's size at full resolution and half of it (each side
 * shifted right by one) at half resolution. Between frames the chain and both AO
 * targets rest in shader-resource state and the main depth target in depth-write state.
 *
 * The pass is rebuilt (Destroy, Create) on every swap-chain rebuild and whenever the
 * resolution mode changes. A depth sample count the shaders do not exist for (other than
 * 1, 2, 4, 8, 16) is refused by Create with a logged error, so nothing half-built is
 * ever recorded.
 *
 * Platform services: the GPU rendering kit, through the render context.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"

/* Bytes of the two constant blocks. */
#define SSAO_DEPTH_TO_Z_PARAMS_SIZE 16
#define SSAO_PARAMS_SIZE 60
#define SSAO_PARAMS_FLOATS 15
/* Levels of the linear depth chain. */
#define SSAO_CHAIN_MIPS 5

/* The AO constants the sampling shader weighs its taps with: the sample radius (view
 * units), the depth bias (per unit of depth), the denominator's epsilon, the spiral's
 * rotation (radians), the intensity and the contrast exponent. */
#define SSAO_K0_RADIUS 0.192f
#define SSAO_K1_BIAS 0.004f
#define SSAO_K2_EPSILON 0.0001f
#define SSAO_K3_ROTATION 0.0f
#define SSAO_K4_INTENSITY 1.0f
#define SSAO_K5_CONTRAST 1.0f

/* What the frame hands the sampling steps: the letter-boxed game view in pixels of the
 * main target, the projection P and its inverse Q (column-major: M[c][r] = m[c * 4 + r]). */
struct SSAOCamera {
    int32_t x, y, width, height;
    float projection[16];
    float inverseProjection[16];
};

/* The target size for a main target of width x height. */
void SSAOTargetSize(uint32_t width, uint32_t height, bool fullResolution, uint32_t *outWidth, uint32_t *outHeight);
/* Levels of the chain for targets of width x height: five, or fewer where the targets are
 * too small to halve that often (a 1 x 1 target has one). */
uint32_t SSAOChainMips(uint32_t width, uint32_t height);
/* The viewport scaled to the targets: each value times 1 (full) or 0.5 (half), truncated. */
void SSAOScaledViewport(const SSAOCamera &camera, bool fullResolution, int32_t out[4]);
/* "DepthToZParams": Q[3][2], Q[2][3], Q[3][3], 0. */
void SSAOPackDepthToZParams(const SSAOCamera &camera, float out[4]);
/* "SSAOParams" for a chain of chainWidth x chainHeight. */
void SSAOPackParams(const SSAOCamera &camera, bool fullResolution, uint32_t chainWidth, uint32_t chainHeight,
                    float out[SSAO_PARAMS_FLOATS]);

class SSAOPass {
public:
    /* The depth-to-Z fragment shader for a depth target of sampleCount samples; null
     * (logged) for a count no shader exists for. */
    static const char *DepthToZShaderName(uint32_t sampleCount, bool fullResolution);

    /* Builds targets, sampler, pipelines, sets and buffers over the render context's
     * current targets; false (logged, nothing left behind) when the depth sample count
     * has no shader or a kit object could not be made. */
    bool Create(bool fullResolution);
    /* Releases everything in the reverse order of creation; safe when not built. */
    void Destroy();

    /* The four steps, in this order, each under its debug marker. */
    void DepthToZ(Cmd *cmd, const SSAOCamera &camera);
    void MinifyZ(Cmd *cmd);
    void SampleAO(Cmd *cmd, const SSAOCamera &camera);
    void Blur(Cmd *cmd);
    /* Draws AO target 0 over whatever target is bound. */
    void DrawDebug(Cmd *cmd);

    bool IsCreated() const { return created; }
    bool FullResolution() const { return fullResolution; }
    RenderTarget *LinearDepthChain() const { return chain; }
    RenderTarget *AOTarget(int i) const { return i == 0 ? aoTarget0 : aoTarget1; }
    const char *DepthToZShader() const { return depthToZShaderName; }
    const std::vector<Buffer *> &DepthToZBuffers() const { return depthToZBuffers; }
    const std::vector<Buffer *> &ParamsBuffers() const { return sampleBuffers; }

private:
    /* One full-screen step: shader program, root signature, pipeline, descriptor set. */
    struct Step {
        Shader *shader = nullptr;
        RootSignature *rootSignature = nullptr;
        Pipeline *pipeline = nullptr;
        DescriptorSet *set = nullptr;
    };
    bool MakeShader(Step &step, const char *fragment);
    bool MakeRootSignature(Shader **shaders, uint32_t count, bool staticSampler, const char *block,
                           uint32_t blockSize, RootSignature **out);
    bool MakePipeline(Step &step, RootSignature *rootSignature, Format format, bool cullBack, const char *name);
    bool MakeSet(Step &step, RootSignature *rootSignature, uint32_t sets);
    void ReleaseStep(Step &step, bool ownsRootSignature);

    bool created = false;
    bool fullResolution = true;
    RenderTarget *chain = nullptr;
    RenderTarget *aoTarget0 = nullptr;
    RenderTarget *aoTarget1 = nullptr;
    Sampler *sampler = nullptr;
    Step depthToZ;
    std::vector<Buffer *> depthToZBuffers;
    uint32_t depthToZBufferSize = 0;
    Step minify;
    Step sample;
    std::vector<Buffer *> sampleBuffers;
    uint32_t sampleBufferSize = 0;
    RootSignature *blurRootSignature = nullptr;
    Step blurH;
    Step blurV;
    Step debugView;
    const char *depthToZShaderName = nullptr;
};
