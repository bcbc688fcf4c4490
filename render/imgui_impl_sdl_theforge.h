/*
 * imgui_impl_sdl_theforge.h -- the Dear ImGui back end of the debug overlay: SDL2 gives
 * input, cursors, clipboard and window sizes; the GPU kit draws ImGui's draw lists.
 *
 * Init and Shutdown run once with the overlay, NewFrame and RenderDrawData once per shown
 * frame, ProcessEvent for every SDL event. The back end keeps its own ring of three slots
 * of vertex, index and constant data, independent of the render context's frames in
 * flight (two), so a slot is never rewritten while the GPU may still read it. A frame
 * whose draw data does not fit a slot grows the ring (after the GPU is idle) instead of
 * writing past it.
 *
 * Without a kit renderer (none started, or a test of the input half) the back end still
 * handles input and frames; RenderDrawData then draws nothing.
 *
 * Platform services: SDL2 (events, mouse state, cursors, clipboard, performance
 * counter, window sizes), the GPU kit, Dear ImGui 1.86.
 */
#pragma once

#include <stdint.h>

#include "platform/forge/kit.h"

struct SDL_Window;
union SDL_Event;
struct ImDrawData;
struct ImVec4;

/* Vertices and indices a ring slot holds when the back end starts. */
#define IMGUI_FORGE_SLOT_VERTICES 65536u
#define IMGUI_FORGE_SLOT_INDICES 131072u
/* Slots of the ring: one more than the render context's frames in flight. */
#define IMGUI_FORGE_RING_SLOTS 3u
/* Bytes of one vertex: position 2 x f32, texture coordinate 2 x f32, colour 4 x u8. */
#define IMGUI_FORGE_VERTEX_BYTES 20u
/* Bytes of the projection block "uniformBlockVS". */
#define IMGUI_FORGE_PROJECTION_BYTES 64u
/* Pipelines, one per sample count 1, 2, 4, 8, 16. */
#define IMGUI_FORGE_PIPELINES 5

/* Sets the current ImGui context up for SDL input and, with a renderer, creates the GPU
 * objects for targets of `format` (the queue is used to wait before the ring grows).
 * Reports true. */
bool ImGui_ImplSdlTheForge_Init(SDL_Window *window, Renderer *renderer, Queue *queue, Format format);
/* The GPU objects: sampler, ring buffers, shaders, root signature, sets, pipelines and the
 * font texture. Nothing without a renderer. */
void ImGui_ImplSdlTheForge_CreateResources(Renderer *renderer, Format format);
/* Frees the cursors and every GPU object, and the state. */
void ImGui_ImplSdlTheForge_Shutdown(void);
/* Display size, time step, mouse and cursor for this frame, then ImGui's NewFrame. */
void ImGui_ImplSdlTheForge_NewFrame(SDL_Window *window);
/* Feeds one SDL event to ImGui; true when ImGui took it. */
bool ImGui_ImplSdlTheForge_ProcessEvent(const SDL_Event *event);
/* Records the draw data into cmd, whose colour target (the post target) is bound. */
void ImGui_ImplSdlTheForge_RenderDrawData(ImDrawData *drawData, Cmd *cmd);

/* The kit scissor of an ImGui clip rectangle (x1, y1, x2, y2): a rectangle starting at
 * exactly (-1, -1) is moved to (0, 0) and shrunk by one pixel each way; anything left
 * of or above the target is clamped at 0 before it becomes unsigned. */
void ImGui_ImplSdlTheForge_ClipToScissor(const ImVec4 &clip, uint32_t scissor[4]);

/* What the tests read of the ring: vertices and indices a slot holds now, and the slot
 * the next draw uses. */
uint32_t ImGui_ImplSdlTheForge_SlotVertexCapacity(void);
uint32_t ImGui_ImplSdlTheForge_SlotIndexCapacity(void);
uint32_t ImGui_ImplSdlTheForge_FrameIndex(void);
