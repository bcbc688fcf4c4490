/*
 * retro.cpp -- the retro pass (see retro.h).
 */
#include "render/retro.h"

#include <string.h>

#include <algorithm>

#include "render/render_context.h"
#include "vorlex/core/fw/vxdiag.h"

uint32_t RetroLowResWidth(uint32_t width, uint32_t height)
{
    if (height == 0)
        return 1;
    return std::max<uint32_t>((uint32_t)((uint64_t)width * RETRO_LINES / height), 1);
}

namespace {

RenderTarget *MakeRetroTarget(Renderer *r, const char *name, uint32_t w, uint32_t h)
{
    return CreateRenderTargetOf(r, name, w, h, 1, 1, Format::R8G8B8A8_UNORM, RESOURCE_STATE_RENDER_TARGET,
                                ClearValue{}, DESCRIPTOR_TYPE_TEXTURE);
}

} // namespace

bool RetroPass::Create()
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!ctx || !ctx->renderer || !ctx->mainTarget || !ctx->postTarget) {
        VxLogError("RENDER", "The retro pass without a render context or its targets.");
        return false;
    }
    if (created)
        Destroy();
    Renderer *r = ctx->renderer;
    uint32_t frames = ctx->FramesInFlight();
    lowResWidth = RetroLowResWidth(ctx->mainTarget->mWidth, ctx->mainTarget->mHeight);
    lowResHeight = RETRO_LINES;
    lowRes = MakeRetroTarget(r, "Retro Low Res", lowResWidth, lowResHeight);
    palettised = MakeRetroTarget(r, "Retro Palettized", lowResWidth, lowResHeight * 2);
    created = true; /* so that Destroy releases what was made */
    bool ok = lowRes && palettised;
    ok = ok && downscale.Create(ctx->mainTarget->pTexture, lowRes->mFormat, 1);
    ok = ok && palettiseCrt.CreateWithShader(lowRes->pTexture, palettised->mFormat, "palettize_crt.frag", 1);
    ok = ok && palettiseVga.CreateWithShader(lowRes->pTexture, palettised->mFormat, "palettize_vga.frag", 1);
    ok = ok && outputCrt.CreateWithShader(palettised->pTexture, ctx->postTarget->mFormat, "retro_crt.frag", 1);
    ok = ok && outputVga.CreateWithShader(palettised->pTexture, ctx->postTarget->mFormat, "retro_vga.frag", 1);
    lookup = ok ? CreateRenderTargetOf(r, "Retro Palette Lookup", RETRO_LOOKUP_WIDTH, RETRO_LOOKUP_HEIGHT, 1, 1,
                                       Format::R8G8B8A8_UNORM, RESOURCE_STATE_SHADER_RESOURCE, ClearValue{},
                                       DESCRIPTOR_TYPE_TEXTURE)
                : nullptr;
    ok = ok && lookup && lookupBuilder.CreateWithShader(BoundPalette(), lookup->mFormat, "palette_lookup.frag", 1);
    if (ok) {
        crtBufferSize = CreatePerFrameUniformBuffers(&crtBuffers, outputCrt.GetDescriptorSet(), "RetroParams",
                                                     RETRO_PARAMS_SIZE, frames);
        vgaBufferSize = CreatePerFrameUniformBuffers(&vgaBuffers, outputVga.GetDescriptorSet(), "RetroParams",
                                                     RETRO_PARAMS_SIZE, frames);
        for (Buffer *b : crtBuffers)
            ok = ok && b;
        for (Buffer *b : vgaBuffers)
            ok = ok && b;
    }
    if (!ok) {
        VxLogError("RENDER", "The retro pass could not be made.");
        Destroy();
        return false;
    }
    /* The palette (or the white stand-in) survives rebuilds. The sets are new, so no
     * frame in flight reads them yet. */
    BindPalette();
    return true;
}

void RetroPass::Destroy()
{
    KelvoRenderContext *ctx = g_renderContext;
    Renderer *r = ctx ? ctx->renderer : nullptr;
    RemovePerFrameUniformBuffers(&crtBuffers);
    RemovePerFrameUniformBuffers(&vgaBuffers);
    lookupBuilder.Destroy();
    downscale.Destroy();
    palettiseCrt.Destroy();
    palettiseVga.Destroy();
    outputCrt.Destroy();
    outputVga.Destroy();
    if (r) {
        removeRenderTarget(r, lowRes);
        removeRenderTarget(r, palettised);
        removeRenderTarget(r, lookup);
    }
    lowRes = palettised = lookup = nullptr;
    created = false;
}

Texture *RetroPass::BoundPalette() const
{
    KelvoRenderContext *ctx = g_renderContext;
    return palette ? palette : ctx ? ctx->whiteTexture : nullptr;
}

void RetroPass::BindPalette()
{
    KelvoRenderContext *ctx = g_renderContext;
    Texture *bound = BoundPalette();
    DescriptorSet *set = palettiseVga.GetDescriptorSet();
    DescriptorSet *builder = lookupBuilder.GetDescriptorSet();
    if (!ctx || !ctx->renderer || !set || !builder || !bound || !lookup)
        return;
    for (uint32_t i = 0; i < ctx->FramesInFlight(); i++) {
        DescriptorData d[2] = {};
        d[0].pName = "palette";
        d[0].ppTextures = &bound;
        d[1].pName = "paletteLookup";
        d[1].ppTextures = &lookup->pTexture;
        updateDescriptorSet(ctx->renderer, i, set, 2, d);
        DescriptorData source{};
        source.pName = "texture0";
        source.ppTextures = &bound;
        updateDescriptorSet(ctx->renderer, i, builder, 1, &source);
    }
    lookupPending = true;
}

void RetroPass::SetPalette(Texture *texture)
{
    palette = texture;
    KelvoRenderContext *ctx = g_renderContext;
    if (!created || !ctx || !ctx->queue)
        return;
    waitQueueIdle(ctx->queue);
    BindPalette();
}

void RetroPass::Execute(Cmd *cmd, bool vga)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!created || !ctx || !ctx->mainTarget || !ctx->postTarget)
        return;
    uint32_t frame = (uint32_t)ctx->CurrentFrame().index;
    uint32_t h = vga ? RETRO_VGA_LINES : RETRO_LINES;
    const uint32_t params[2] = {ctx->postTarget->mWidth, ctx->postTarget->mHeight};
    WritePerFrameBlock(crtBuffers[frame % crtBuffers.size()], crtBufferSize, params, RETRO_PARAMS_SIZE);
    WritePerFrameBlock(vgaBuffers[frame % vgaBuffers.size()], vgaBufferSize, params, RETRO_PARAMS_SIZE);

    RenderTargetBarrierOne(cmd, ctx->mainTarget, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE);
    downscale.SetSourceRect(0.0f, 0.0f, (float)lowResWidth, (float)RETRO_LINES);
    downscale.Blit(cmd, lowRes);
    RenderTargetBarrierPair(cmd, lowRes, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE,
                            ctx->mainTarget, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);

    if (vga && lookupPending) {
        RenderTargetBarrierOne(cmd, lookup, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
        lookupBuilder.Blit(cmd, lookup);
        RenderTargetBarrierOne(cmd, lookup, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE);
        lookupPending = false;
    }
    Blitter &palettise = vga ? palettiseVga : palettiseCrt;
    palettise.Draw(cmd, palettised, 0.0f, 0.0f, (float)lowResWidth, (float)h);
    RenderTargetBarrierPair(cmd, palettised, RESOURCE_STATE_RENDER_TARGET, RESOURCE_STATE_SHADER_RESOURCE, lowRes,
                            RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);

    Blitter &output = vga ? outputVga : outputCrt;
    output.SetSourceRect(0.0f, 0.0f, (float)lowResWidth, (float)h);
    output.Blit(cmd, ctx->postTarget);
    RenderTargetBarrierOne(cmd, palettised, RESOURCE_STATE_SHADER_RESOURCE, RESOURCE_STATE_RENDER_TARGET);
}
