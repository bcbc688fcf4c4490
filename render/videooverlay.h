/*
 * videooverlay.h -- decoded film frames on screen: the VideoOverlay keeps one frame
 * slot per frame in flight (a slot holds one texture per plane of the frame's layout),
 * converts YUV to RGB in a fragment shader and draws the latest frame letter-boxed to
 * the film's aspect ratio.
 *
 * The film player owns one overlay per clip: Init when the clip opens, Upload for every
 * new decoded frame, Release when the film state ends. The renderer's overlay step draws
 * the overlay that the film player handed it (RendererSetVideoOverlay) on the post target
 * before every other overlay, after freeing the slots its current frame in flight used.
 *
 * A slot drawn in frame in flight t is tagged t; it is rewritten only after t's fence
 * has signalled: either ReleaseFrameSlot ran after the context waited for frame t, or
 * Upload waits for that fence itself.
 *
 * Plane layouts by the kit's format number: 219 (Y, U, V apart, "convert_y_u_v.frag"),
 * 220 (Y and interleaved chroma, "convert_y_uv.frag", or "convert_y_vu.frag" with the
 * chroma order swapped). The other planar formats 221..238 only get their plane count;
 * any other format has one plane. No conversion shader exists for them, so such an
 * overlay has no pipeline and draws only its cleared target.
 *
 * Main thread only. Platform services: the GPU rendering kit, through the render context.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/forge/kit.h"

#define VIDEO_OVERLAY_MAX_PLANES 3
#define VIDEO_OVERLAY_FORMAT_Y_U_V 219 /* G8_B8_R8_3PLANE_420_UNORM */
#define VIDEO_OVERLAY_FORMAT_Y_UV 220  /* G8_B8R8_2PLANE_420_UNORM */

/* The viewport of a letter-boxed draw, in target pixels. */
struct VideoOverlayViewport {
    int32_t x, y;
    int32_t width, height;
};

class VideoOverlay {
public:
    struct FrameSlot {
        std::vector<Texture *> planeTextures;
        int32_t tag = -1; /* frame in flight that last drew it; -1 none */
    };

    std::vector<FrameSlot> slots;
    int32_t currentSlot = -1;
    DescriptorSet *descriptorSet = nullptr;
    float aspectRatio = 1.0f;
    RootSignature *rootSignature = nullptr;
    Shader *shader = nullptr;
    Pipeline *pipeline = nullptr;
    /* Waits Upload did for a fence of a frame still in flight (diagnostics, tests). */
    uint32_t fenceWaits = 0;

    /* Builds the slots, plane textures, pipeline and descriptor sets for frames of that
     * format and size, drawn into targets of targetFormat. */
    static void Init(VideoOverlay *overlay, uint32_t format, bool chromaSwapped, uint32_t width, uint32_t height,
                     Format targetFormat);
    /* Copies one frame's planes into the next slot; sizes[i] is the plane's 8-byte size
     * record, whose first word is its row stride in bytes. */
    static void Upload(VideoOverlay *overlay, const uint8_t *const *planes, const void *const *sizes,
                       uint32_t planeCount);
    /* Frees every slot tagged with that frame in flight. */
    static void ReleaseFrameSlot(VideoOverlay *overlay, uint32_t frameIndex);
    /* Clears the target (render-target state) and draws the current frame into it. */
    static void Draw(VideoOverlay *overlay, Cmd *cmd, RenderTarget *target);
    /* Waits for the GPU and releases everything Init made. */
    static void Release(VideoOverlay *overlay);

    /* Planes of a kit format (1 for non-planar formats). */
    static uint32_t PlaneCount(uint32_t format);
    /* The conversion shader of a format, null when there is none. */
    static const char *ConversionShader(uint32_t format, bool chromaSwapped);
    /* The letter-boxed viewport of a frame of that aspect in a W x H target. */
    static VideoOverlayViewport Letterbox(uint32_t targetWidth, uint32_t targetHeight, float aspect);
    /* Where the next upload goes: slot 0 first, then round the ring. */
    static int32_t NextSlot(int32_t currentSlot, uint32_t slotCount);
    /* Copies `rows` rows of a plane into mapped texture memory; each row takes at most
     * the smaller of the two strides, so a padded source never runs past a row. */
    static void CopyPlaneRows(uint8_t *dst, uint32_t dstStride, const uint8_t *src, uint32_t srcStride,
                              uint32_t rows);
};

/* The renderer's video overlay: drawn on the post target first in the overlay step
 * while one is set; null clears it. */
void RendererSetVideoOverlay(VideoOverlay *overlay);
VideoOverlay *RendererGetVideoOverlay(void);
/* The overlay step's entry: frees the current frame's slots and draws the overlay into
 * the post target, if one is set. */
void RendererDrawVideoOverlay(void);
