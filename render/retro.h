/*
 * retro.h -- the retro pass: the picture with the look of an old display, in place of the
 * plain resolve of the main target into the post target.
 *
 * Five Blitters: the 240-line low-resolution image in the main target's top-left corner
 * (under a retro display the frame draws the scene at that size) is copied into "Retro
 * Low Res" (its width following the main target's aspect), palettised into "Retro
 * Palettized" (the CRT variant at 240 lines, the VGA variant line-doubled to 480 lines and
 * mapped through the level's palette texture), and drawn into the post target by the CRT
 * or the VGA output shader, which read "RetroParams" (the post target's size). Both
 * variants exist at all times, so switching between them needs no rebuild. Between frames
 * both targets rest in render-target state.
 *
 * The palette is not owned. Until one is set the render context's white texture stands
 * for it, so the VGA variant never reads an unbound texture; a palette set before the
 * pass exists is bound when it is created, and it survives rebuilds. Searching a 256-entry
 * palette for every pixel of every frame is far too slow on a software device, so the
 * VGA variant reads a lookup of the nearest entry per 15-bit colour ("Retro Palette
 * Lookup"), drawn from the palette by a sixth Blitter in the first VGA frame after the
 * palette (or the pass) changed. It rests in shader-resource state.
 *
 * Platform services: the GPU rendering kit, through the render context.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"
#include "render/blitter.h"

/* Lines of the low-resolution image; the VGA variant doubles them. */
#define RETRO_LINES 240
#define RETRO_VGA_LINES 480
/* Bytes of "RetroParams": the post target's width and height as two u32. */
#define RETRO_PARAMS_SIZE 8
/* The palette lookup: for every colour of 5 bits a channel, the nearest palette entry, at
 * texel (red + 32 * blue, green). */
#define RETRO_LOOKUP_LEVELS 32
#define RETRO_LOOKUP_WIDTH (RETRO_LOOKUP_LEVELS * RETRO_LOOKUP_LEVELS)
#define RETRO_LOOKUP_HEIGHT RETRO_LOOKUP_LEVELS

/* The low-resolution width for a main target of width x height. */
uint32_t RetroLowResWidth(uint32_t width, uint32_t height);

class RetroPass {
public:
    /* Builds targets, Blitters and buffers over the render context's current targets;
     * false (logged, nothing left behind) when a kit object could not be made. */
    bool Create();
    /* Releases everything but the palette; safe when not built. */
    void Destroy();
    /* Stores the palette (null: the white texture) and binds it into every VGA palettise
     * set once the GPU is idle, because frames in flight may be reading them. */
    void SetPalette(Texture *palette);
    /* The pass, from the main target (render-target state) into the post target
     * (render-target state); vga: the VGA variant, else CRT. */
    void Execute(Cmd *cmd, bool vga);

    bool IsCreated() const { return created; }
    uint32_t LowResWidth() const { return lowResWidth; }
    RenderTarget *LowResTarget() const { return lowRes; }
    RenderTarget *PalettisedTarget() const { return palettised; }
    Texture *Palette() const { return palette; }
    /* The texture bound as "palette": the palette, or the white texture until one is set. */
    Texture *BoundPalette() const;
    const Blitter &Downscale() const { return downscale; }
    const Blitter &Palettise(bool vga) const { return vga ? palettiseVga : palettiseCrt; }
    const Blitter &Output(bool vga) const { return vga ? outputVga : outputCrt; }
    const std::vector<Buffer *> &ParamBuffers(bool vga) const { return vga ? vgaBuffers : crtBuffers; }
    RenderTarget *LookupTarget() const { return lookup; }
    /* Whether the next VGA frame draws the lookup again. */
    bool LookupPending() const { return lookupPending; }

private:
    void BindPalette();

    bool created = false;
    uint32_t lowResWidth = 0;
    uint32_t lowResHeight = RETRO_LINES;
    std::vector<Buffer *> crtBuffers;
    uint32_t crtBufferSize = 0;
    std::vector<Buffer *> vgaBuffers;
    uint32_t vgaBufferSize = 0;
    RenderTarget *lowRes = nullptr;
    RenderTarget *palettised = nullptr;
    Texture *palette = nullptr;
    Blitter downscale;
    Blitter palettiseCrt;
    Blitter palettiseVga;
    Blitter outputCrt;
    Blitter outputVga;
    RenderTarget *lookup = nullptr;
    Blitter lookupBuilder;
    bool lookupPending = false;
};
