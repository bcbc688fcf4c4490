/*
 * imgui_impl_sdl_theforge.cpp -- the overlay's Dear ImGui back end over SDL2 and the GPU
 * kit (see the header for the contract).
 */
#include "render/imgui_impl_sdl_theforge.h"

#include "render/blitter.h"

#include <SDL.h>
#include <float.h>
#include <string.h>

#include <imgui.h>

#include "vorlex/core/fw/vxdiag.h"

/* Last: Xlib's macros (None, Bool, Status ...) would clash with the kit's names. */
#include <SDL_syswm.h>

/* Shader files and the names the shaders bind. */
static const char IMGUI_SHADER_VERT[] = "imgui.vert";
static const char *const IMGUI_SHADER_FRAGS[IMGUI_FORGE_PIPELINES] = {
    "imgui_SAMPLE_COUNT_1.frag", "imgui_SAMPLE_COUNT_2.frag", "imgui_SAMPLE_COUNT_4.frag",
    "imgui_SAMPLE_COUNT_8.frag", "imgui_SAMPLE_COUNT_16.frag"};
static const uint32_t IMGUI_SAMPLE_COUNTS[IMGUI_FORGE_PIPELINES] = {1, 2, 4, 8, 16};
static const char IMGUI_SAMPLER_NAME[] = "uSampler";
static const char IMGUI_TEXTURE_NAME[] = "uTex";
static const char IMGUI_CONSTANTS_NAME[] = "uniformBlockVS";
static const char IMGUI_FONT_TEXTURE_NAME[] = "ImGui Font Texture";
/* The first frame has no previous counter: it is taken as one 60th of a second. */
static const float IMGUI_FIRST_FRAME_DELTA = 1.0f / 60.0f;
/* SDL's modifier bits: shift, ctrl, alt, gui (left | right). */
#define IMGUI_KMOD_SHIFT 0x3u
#define IMGUI_KMOD_CTRL 0xC0u
#define IMGUI_KMOD_ALT 0x300u
#define IMGUI_KMOD_GUI 0xC00u

namespace {

/* The back end's GPU state: one record, zeroed at Init, freed at Shutdown. */
struct ImGuiForgeState {
    Renderer *renderer;
    Queue *queue;
    Format format;
    uint32_t frameIndex;
    uint32_t slotVertices; /* vertices and indices one ring slot holds */
    uint32_t slotIndices;
    Buffer *vertexBuffer;
    Buffer *indexBuffer;
    Buffer *constantBuffers[IMGUI_FORGE_RING_SLOTS];
    RootSignature *rootSignature;
    Shader *shaders[IMGUI_FORGE_PIPELINES];
    Pipeline *pipelines[IMGUI_FORGE_PIPELINES];
    DescriptorSet *constantSet;
    Texture *fontTexture;
    Sampler *sampler;
    DescriptorSet *textureSet;
};

ImGuiForgeState *g_imguiForge;

/* Outside the record: the SDL side. */
SDL_Cursor *g_imguiCursors[ImGuiMouseCursor_COUNT];
bool g_imguiMousePressed[3];
Uint64 g_imguiFrequency;
Uint64 g_imguiPreviousCounter;

ImGuiForgeState *State()
{
    return g_imguiForge;
}

const char *GetClipboard(void *)
{
    /* ImGui keeps the pointer until the next call: free the previous copy then. */
    static char *text;
    if (text)
        SDL_free(text);
    text = SDL_GetClipboardText();
    return text;
}

void SetClipboard(void *, const char *text)
{
    SDL_SetClipboardText(text);
}

void RemoveRing(ImGuiForgeState &s)
{
    if (s.vertexBuffer)
        removeResource(s.vertexBuffer);
    if (s.indexBuffer)
        removeResource(s.indexBuffer);
    s.vertexBuffer = nullptr;
    s.indexBuffer = nullptr;
}

/* The vertex and index buffers of the ring at the slot sizes in the state. */
bool MakeRing(ImGuiForgeState &s)
{
    s.vertexBuffer = CreateMappedBuffer(uint64_t(IMGUI_FORGE_RING_SLOTS) * s.slotVertices * IMGUI_FORGE_VERTEX_BYTES,
                                DESCRIPTOR_TYPE_VERTEX_BUFFER, RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                "ImGui Vertex Buffer");
    s.indexBuffer = CreateMappedBuffer(uint64_t(IMGUI_FORGE_RING_SLOTS) * s.slotIndices * sizeof(ImDrawIdx),
                               DESCRIPTOR_TYPE_INDEX_BUFFER, RESOURCE_STATE_INDEX_BUFFER, "ImGui Index Buffer");
    return s.vertexBuffer && s.indexBuffer;
}

uint32_t RoundUpPow2(uint32_t v, uint32_t at_least)
{
    uint32_t n = at_least;
    while (n < v && n < 0x80000000u)
        n <<= 1;
    return n;
}

/* Makes room in every slot for a frame of `vertices` and `indices`: a frame larger than a
 * slot would otherwise be written past the slot (into the next frames' data, or past the
 * buffer). The GPU may still read the old buffers, so it is waited for first. */
bool EnsureRingCapacity(ImGuiForgeState &s, uint32_t vertices, uint32_t indices)
{
    if (vertices <= s.slotVertices && indices <= s.slotIndices && s.vertexBuffer && s.indexBuffer)
        return true;
    uint32_t wantVertices = RoundUpPow2(vertices, s.slotVertices);
    uint32_t wantIndices = RoundUpPow2(indices, s.slotIndices);
    if (s.queue)
        waitQueueIdle(s.queue);
    RemoveRing(s);
    s.slotVertices = wantVertices;
    s.slotIndices = wantIndices;
    if (!MakeRing(s)) {
        VxLogError("IMGUI", "The overlay's vertex ring could not grow to %u vertices and %u indices.", wantVertices,
                   wantIndices);
        RemoveRing(s);
        s.slotVertices = IMGUI_FORGE_SLOT_VERTICES;
        s.slotIndices = IMGUI_FORGE_SLOT_INDICES;
        MakeRing(s);
        return false;
    }
    VxLogInfo("IMGUI", "Overlay ring slots grown to %u vertices and %u indices.", wantVertices, wantIndices);
    return true;
}

void CreateFontTexture(ImGuiForgeState &s)
{
    ImGuiIO &io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    io.Fonts->Build();
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!pixels || width <= 0 || height <= 0)
        return;
    TextureDesc td = {};
    td.mWidth = uint32_t(width);
    td.mHeight = uint32_t(height);
    td.mDepth = 1;
    td.mArraySize = 1;
    td.mMipLevels = 1;
    td.mSampleCount = 1;
    td.mFormat = Format::R8G8B8A8_UNORM;
    td.mStartState = RESOURCE_STATE_SHADER_RESOURCE;
    td.mDescriptors = DESCRIPTOR_TYPE_TEXTURE;
    td.pName = IMGUI_FONT_TEXTURE_NAME;
    TextureLoadDesc load = {};
    load.ppTexture = &s.fontTexture;
    load.pDesc = &td;
    SyncToken token = 0;
    addResource(&load, &token);
    waitForToken(&token);
    if (!s.fontTexture)
        return;
    TextureUpdateDesc update = {};
    update.pTexture = s.fontTexture;
    update.mSrcRowStride = uint32_t(width) * 4;
    beginUpdateResource(&update);
    if (update.pMappedData) {
        const uint32_t rows = update.mRowCount < uint32_t(height) ? update.mRowCount : uint32_t(height);
        const uint32_t rowBytes = update.mSrcRowStride < update.mDstRowStride || !update.mDstRowStride
                                      ? update.mSrcRowStride
                                      : update.mDstRowStride;
        for (uint32_t y = 0; y < rows; y++)
            memcpy(update.pMappedData + size_t(y) * update.mDstRowStride, pixels + size_t(y) * update.mSrcRowStride,
                   rowBytes);
    }
    endUpdateResource(&update, nullptr);
    io.Fonts->SetTexID((ImTextureID)s.fontTexture);
}

/* The fixed state the draws run under: viewport, pipeline, buffers and sets. */
void SetupRenderState(ImGuiForgeState &s, Cmd *cmd, float w, float h, uint32_t slot)
{
    cmdSetViewport(cmd, 0.0f, 0.0f, w, h, 0.0f, 1.0f);
    cmdSetScissor(cmd, 0, 0, uint32_t(w), uint32_t(h));
    cmdBindPipeline(cmd, s.pipelines[0]);
    cmdBindIndexBuffer(cmd, s.indexBuffer, sizeof(ImDrawIdx) == 2 ? INDEX_TYPE_UINT16 : INDEX_TYPE_UINT32,
                       uint64_t(slot) * s.slotIndices * sizeof(ImDrawIdx));
    const uint32_t stride = IMGUI_FORGE_VERTEX_BYTES;
    const uint64_t offset = uint64_t(slot) * s.slotVertices * IMGUI_FORGE_VERTEX_BYTES;
    cmdBindVertexBuffer(cmd, 1, &s.vertexBuffer, &stride, &offset);
    cmdBindDescriptorSet(cmd, slot, s.constantSet);
}

/* Copies bytes into buffer at offset through a buffer update. */
void WriteBuffer(Buffer *buffer, uint64_t offset, const void *data, uint64_t size)
{
    if (!size)
        return;
    BufferUpdateDesc update = {};
    update.pBuffer = buffer;
    update.mDstOffset = offset;
    update.mSize = size;
    beginUpdateResource(&update);
    if (update.pMappedData)
        memcpy(update.pMappedData, data, size_t(size));
    endUpdateResource(&update, nullptr);
}

} // namespace

bool ImGui_ImplSdlTheForge_Init(SDL_Window *window, Renderer *renderer, Queue *queue, Format format)
{
    ImGuiIO &io = ImGui::GetIO();
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    /* Draws honour each command's vertex offset, so a list may pass 65 536 vertices. */
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendPlatformName = "imgui_impl_sdl_theforge";
    io.BackendRendererName = "imgui_impl_sdl_theforge";

    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;

    io.SetClipboardTextFn = SetClipboard;
    io.GetClipboardTextFn = GetClipboard;
    io.ClipboardUserData = nullptr;

    static const SDL_SystemCursor cursors[ImGuiMouseCursor_COUNT] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZEALL,
        SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENESW,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO};
    for (int i = 0; i < ImGuiMouseCursor_COUNT; i++)
        g_imguiCursors[i] = i < 7 ? SDL_CreateSystemCursor(cursors[i]) : nullptr;

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info)) {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11)
            io.ImeWindowHandle = (void *)(uintptr_t)info.info.x11.window;
#endif
    }

    g_imguiFrequency = SDL_GetPerformanceFrequency();
    g_imguiPreviousCounter = 0;
    memset(g_imguiMousePressed, 0, sizeof g_imguiMousePressed);

    delete g_imguiForge;
    g_imguiForge = new ImGuiForgeState();
    g_imguiForge->queue = queue;
    ImGui_ImplSdlTheForge_CreateResources(renderer, format);
    return true;
}

void ImGui_ImplSdlTheForge_CreateResources(Renderer *renderer, Format format)
{
    ImGuiForgeState *sp = State();
    if (!sp)
        return;
    ImGuiForgeState &s = *sp;
    s.renderer = renderer;
    s.format = format;
    s.slotVertices = IMGUI_FORGE_SLOT_VERTICES;
    s.slotIndices = IMGUI_FORGE_SLOT_INDICES;
    if (!renderer) {
        /* Input only: ImGui still needs its font atlas built to make frames. */
        ImGui::GetIO().Fonts->AddFontDefault();
        ImGui::GetIO().Fonts->Build();
        return;
    }

    SamplerDesc sd = {};
    sd.mMinFilter = FILTER_LINEAR;
    sd.mMagFilter = FILTER_LINEAR;
    sd.mMipMapMode = MIPMAP_MODE_NEAREST;
    sd.mAddressU = ADDRESS_MODE_CLAMP_TO_EDGE;
    sd.mAddressV = ADDRESS_MODE_CLAMP_TO_EDGE;
    sd.mAddressW = ADDRESS_MODE_CLAMP_TO_EDGE;
    addSampler(renderer, &sd, &s.sampler);

    MakeRing(s);
    for (uint32_t i = 0; i < IMGUI_FORGE_RING_SLOTS; i++)
        s.constantBuffers[i] = CreateMappedBuffer(IMGUI_FORGE_PROJECTION_BYTES, DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                          RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, "ImGui Constants");

    bool shadersOk = true;
    for (int i = 0; i < IMGUI_FORGE_PIPELINES; i++) {
        ShaderLoadDesc sl = {};
        sl.mStages[SHADER_STAGE_VERT].pFileName = IMGUI_SHADER_VERT;
        sl.mStages[SHADER_STAGE_FRAG].pFileName = IMGUI_SHADER_FRAGS[i];
        addShader(renderer, &sl, &s.shaders[i]);
        shadersOk = shadersOk && s.shaders[i];
    }
    if (!shadersOk || !s.sampler) {
        VxLogError("IMGUI", "The overlay's shaders could not be loaded: it will not be drawn.");
        return;
    }
    const char *samplerNames[] = {IMGUI_SAMPLER_NAME};
    Sampler *samplers[] = {s.sampler};
    const ShaderBlockSize blocks[] = {{IMGUI_CONSTANTS_NAME, IMGUI_FORGE_PROJECTION_BYTES}};
    RootSignatureDesc rd = {};
    rd.ppShaders = s.shaders;
    rd.mShaderCount = IMGUI_FORGE_PIPELINES;
    rd.ppStaticSamplerNames = samplerNames;
    rd.ppStaticSamplers = samplers;
    rd.mStaticSamplerCount = 1;
    rd.pBlockSizes = blocks;
    rd.mBlockSizeCount = 1;
    addRootSignature(renderer, &rd, &s.rootSignature);
    if (!s.rootSignature)
        return;

    DescriptorSetDesc textureSetDesc = {s.rootSignature, DESCRIPTOR_UPDATE_FREQ_NONE, 1};
    addDescriptorSet(renderer, &textureSetDesc, &s.textureSet);
    DescriptorSetDesc constantSetDesc = {s.rootSignature, DESCRIPTOR_UPDATE_FREQ_PER_FRAME, IMGUI_FORGE_RING_SLOTS};
    addDescriptorSet(renderer, &constantSetDesc, &s.constantSet);
    for (uint32_t i = 0; s.constantSet && i < IMGUI_FORGE_RING_SLOTS; i++) {
        if (!s.constantBuffers[i])
            continue;
        DescriptorData data = {};
        data.pName = IMGUI_CONSTANTS_NAME;
        data.ppBuffers = &s.constantBuffers[i];
        updateDescriptorSet(renderer, i, s.constantSet, 1, &data);
    }

    VertexLayout layout = {};
    layout.mBindingCount = 1;
    layout.mBindings[0].mStride = IMGUI_FORGE_VERTEX_BYTES;
    layout.mAttribCount = 3;
    layout.mAttribs[0] = {Format::R32G32_SFLOAT, 0, 0, uint32_t(offsetof(ImDrawVert, pos)), VERTEX_ATTRIB_RATE_VERTEX};
    layout.mAttribs[1] = {Format::R32G32_SFLOAT, 0, 1, uint32_t(offsetof(ImDrawVert, uv)), VERTEX_ATTRIB_RATE_VERTEX};
    layout.mAttribs[2] = {Format::R8G8B8A8_UNORM, 0, 2, uint32_t(offsetof(ImDrawVert, col)), VERTEX_ATTRIB_RATE_VERTEX};

    BlendStateDesc blend = {};
    blend.mSrcFactors[0] = BC_SRC_ALPHA;
    blend.mDstFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mBlendModes[0] = BM_ADD;
    blend.mSrcAlphaFactors[0] = BC_SRC_ALPHA;
    blend.mDstAlphaFactors[0] = BC_ONE_MINUS_SRC_ALPHA;
    blend.mBlendAlphaModes[0] = BM_ADD;
    blend.mColorWriteMasks[0] = COLOR_MASK_ALL;
    blend.mRenderTargetMask = BLEND_STATE_TARGET_ALL;
    DepthStateDesc depth = {};
    depth.mDepthTest = false;
    depth.mDepthWrite = false;
    RasterizerStateDesc raster = {};
    raster.mCullMode = CULL_MODE_NONE;
    raster.mScissor = true;

    PipelineDesc pd = {};
    pd.mType = PIPELINE_TYPE_GRAPHICS;
    GraphicsPipelineDesc &g = pd.mGraphicsDesc;
    g.pRootSignature = s.rootSignature;
    g.pVertexLayout = &layout;
    g.pBlendState = &blend;
    g.pDepthState = &depth;
    g.pRasterizerState = &raster;
    g.pColorFormats = &s.format;
    g.mRenderTargetCount = 1;
    g.mPrimitiveTopo = PRIMITIVE_TOPO_TRI_LIST;
    for (int i = 0; i < IMGUI_FORGE_PIPELINES; i++) {
        g.pShaderProgram = s.shaders[i];
        g.mSampleCount = IMGUI_SAMPLE_COUNTS[i];
        pd.pName = IMGUI_SHADER_FRAGS[i];
        addPipeline(renderer, &pd, &s.pipelines[i]);
    }

    CreateFontTexture(s);
    if (s.textureSet && s.fontTexture) {
        DescriptorData data = {};
        data.pName = IMGUI_TEXTURE_NAME;
        data.ppTextures = &s.fontTexture;
        updateDescriptorSet(renderer, 0, s.textureSet, 1, &data);
    }
}

void ImGui_ImplSdlTheForge_Shutdown(void)
{
    for (SDL_Cursor *&c : g_imguiCursors) {
        if (c)
            SDL_FreeCursor(c);
        c = nullptr;
    }
    ImGuiForgeState *sp = State();
    if (!sp)
        return;
    ImGuiForgeState &s = *sp;
    if (s.renderer) {
        if (s.queue)
            waitQueueIdle(s.queue);
        if (s.sampler)
            removeSampler(s.renderer, s.sampler);
        RemoveRing(s);
        for (Buffer *b : s.constantBuffers)
            if (b)
                removeResource(b);
        if (s.fontTexture)
            removeResource(s.fontTexture);
        for (Pipeline *p : s.pipelines)
            if (p)
                removePipeline(s.renderer, p);
        for (Shader *sh : s.shaders)
            if (sh)
                removeShader(s.renderer, sh);
        if (s.textureSet)
            removeDescriptorSet(s.renderer, s.textureSet);
        if (s.constantSet)
            removeDescriptorSet(s.renderer, s.constantSet);
        if (s.rootSignature)
            removeRootSignature(s.renderer, s.rootSignature);
    }
    if (ImGui::GetCurrentContext())
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    delete g_imguiForge;
    g_imguiForge = nullptr;
}

void ImGui_ImplSdlTheForge_NewFrame(SDL_Window *window)
{
    ImGuiIO &io = ImGui::GetIO();
    int w = 0, h = 0, dw = 0, dh = 0;
    if (window) {
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowSizeInPixels(window, &dw, &dh);
    }
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale =
        w > 0 && h > 0 ? ImVec2(float(dw) / float(w), float(dh) / float(h)) : ImVec2(0.0f, 0.0f);

    Uint64 now = SDL_GetPerformanceCounter();
    if (g_imguiPreviousCounter > 0 && now > g_imguiPreviousCounter)
        io.DeltaTime = float(double(now - g_imguiPreviousCounter) / double(g_imguiFrequency));
    else
        io.DeltaTime = IMGUI_FIRST_FRAME_DELTA; /* also when the counter has not moved */
    g_imguiPreviousCounter = now;

    int mx = 0, my = 0;
    Uint32 buttons = SDL_GetMouseState(&mx, &my);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    /* A click that came and went between two frames still counts for this one. */
    io.MouseDown[0] = g_imguiMousePressed[0] || (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    io.MouseDown[1] = g_imguiMousePressed[1] || (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    io.MouseDown[2] = g_imguiMousePressed[2] || (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    g_imguiMousePressed[0] = g_imguiMousePressed[1] = g_imguiMousePressed[2] = false;
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS))
        io.MousePos = ImVec2(float(mx), float(my));

    if (!(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange)) {
        ImGuiMouseCursor cursor = ImGui::GetMouseCursor();
        if (io.MouseDrawCursor || cursor == ImGuiMouseCursor_None) {
            SDL_ShowCursor(SDL_FALSE);
        } else {
            SDL_Cursor *c = cursor >= 0 && cursor < ImGuiMouseCursor_COUNT ? g_imguiCursors[cursor] : nullptr;
            c = c ? c : g_imguiCursors[ImGuiMouseCursor_Arrow];
            if (c)
                SDL_SetCursor(c);
            SDL_ShowCursor(SDL_TRUE);
        }
    }
    ImGui::NewFrame();
}

bool ImGui_ImplSdlTheForge_ProcessEvent(const SDL_Event *event)
{
    if (!event)
        return false;
    ImGuiIO &io = ImGui::GetIO();
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        /* The scancode field is a C enum, which C callers may fill with any int; C++ may not
         * read an int outside the enum's range as the enum, so its bytes are read as an int. */
        int key;
        static_assert(sizeof key == sizeof event->key.keysym.scancode);
        memcpy(&key, &event->key.keysym.scancode, sizeof key);
        /* ImGui's key table is smaller than the range a scancode field can carry. */
        if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown))
            io.KeysDown[key] = event->type == SDL_KEYDOWN;
        unsigned mod = event->key.keysym.mod;
        io.KeyShift = (mod & IMGUI_KMOD_SHIFT) != 0;
        io.KeyCtrl = (mod & IMGUI_KMOD_CTRL) != 0;
        io.KeyAlt = (mod & IMGUI_KMOD_ALT) != 0;
        io.KeySuper = (mod & IMGUI_KMOD_GUI) != 0;
        return true;
    }
    case SDL_TEXTINPUT:
        io.AddInputCharactersUTF8(event->text.text);
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (event->button.button == SDL_BUTTON_LEFT)
            g_imguiMousePressed[0] = true;
        if (event->button.button == SDL_BUTTON_RIGHT)
            g_imguiMousePressed[1] = true;
        if (event->button.button == SDL_BUTTON_MIDDLE)
            g_imguiMousePressed[2] = true;
        return true;
    case SDL_MOUSEWHEEL:
        if (event->wheel.x > 0)
            io.MouseWheelH += 1;
        if (event->wheel.x < 0)
            io.MouseWheelH -= 1;
        if (event->wheel.y > 0)
            io.MouseWheel += 1;
        if (event->wheel.y < 0)
            io.MouseWheel -= 1;
        return true;
    default: return false;
    }
}

void ImGui_ImplSdlTheForge_ClipToScissor(const ImVec4 &clip, uint32_t scissor[4])
{
    float x1 = clip.x, y1 = clip.y, x2 = clip.z, y2 = clip.w;
    if (x1 == -1.0f && y1 == -1.0f) {
        /* ImGui's "whole display" rectangle: one pixel in from each corner's origin. */
        x1 += 1.0f;
        y1 += 1.0f;
    }
    /* Left of or above the target: clamp at 0 first, so the unsigned values never wrap
     * to a huge offset; NaN counts as 0. */
    x1 = x1 > 0.0f ? x1 : 0.0f;
    y1 = y1 > 0.0f ? y1 : 0.0f;
    float w = x2 - x1, h = y2 - y1;
    w = w > 0.0f ? w : 0.0f;
    h = h > 0.0f ? h : 0.0f;
    const float most = 65535.0f; /* larger than any target the kit makes */
    scissor[0] = uint32_t(x1 < most ? x1 : most);
    scissor[1] = uint32_t(y1 < most ? y1 : most);
    scissor[2] = uint32_t(w < most ? w : most);
    scissor[3] = uint32_t(h < most ? h : most);
}

void ImGui_ImplSdlTheForge_RenderDrawData(ImDrawData *drawData, Cmd *cmd)
{
    ImGuiForgeState *sp = State();
    if (!sp || !drawData || !cmd || !sp->renderer || !sp->pipelines[0] || !sp->textureSet || !sp->constantSet)
        return;
    ImGuiForgeState &s = *sp;
    const uint32_t totalVertices = uint32_t(drawData->TotalVtxCount > 0 ? drawData->TotalVtxCount : 0);
    const uint32_t totalIndices = uint32_t(drawData->TotalIdxCount > 0 ? drawData->TotalIdxCount : 0);
    if (!EnsureRingCapacity(s, totalVertices, totalIndices))
        return; /* logged; nothing is written past the slot */
    const uint32_t f = s.frameIndex;
    const uint64_t vertexBase = uint64_t(f) * s.slotVertices * IMGUI_FORGE_VERTEX_BYTES;
    const uint64_t indexBase = uint64_t(f) * s.slotIndices * sizeof(ImDrawIdx);

    uint64_t vertexPos = 0, indexPos = 0;
    for (int n = 0; n < drawData->CmdListsCount; n++) {
        const ImDrawList *list = drawData->CmdLists[n];
        const uint64_t vbytes = uint64_t(list->VtxBuffer.Size) * IMGUI_FORGE_VERTEX_BYTES;
        const uint64_t ibytes = uint64_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        WriteBuffer(s.vertexBuffer, vertexBase + vertexPos, list->VtxBuffer.Data, vbytes);
        WriteBuffer(s.indexBuffer, indexBase + indexPos, list->IdxBuffer.Data, ibytes);
        vertexPos += vbytes;
        indexPos += ibytes;
    }

    const float w = drawData->DisplaySize.x, h = drawData->DisplaySize.y;
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    /* Display pixels to clip space, y down; z at 0.5. Rows as the shader's columns. */
    const float projection[4][4] = {
        {2.0f / w, 0.0f, 0.0f, 0.0f}, {0.0f, -2.0f / h, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f}, {-1.0f, 1.0f, 0.5f, 1.0f}};
    if (s.constantBuffers[f])
        WriteBuffer(s.constantBuffers[f], 0, projection, sizeof projection);

    cmdBeginDebugMarker(cmd, 0.0f, 0.0f, 0.0f, "Debug UI");
    SetupRenderState(s, cmd, w, h, f);
    Pipeline *bound = s.pipelines[0];
    bool textureBound = false;
    uint32_t indexStart = 0, vertexStart = 0;
    for (int n = 0; n < drawData->CmdListsCount; n++) {
        const ImDrawList *list = drawData->CmdLists[n];
        for (int c = 0; c < list->CmdBuffer.Size; c++) {
            const ImDrawCmd *dc = &list->CmdBuffer[c];
            if (dc->UserCallback) {
                /* ImGui's "reset render state" marker is a value, not a function. */
                if (dc->UserCallback == ImDrawCallback_ResetRenderState) {
                    SetupRenderState(s, cmd, w, h, f);
                    bound = s.pipelines[0];
                    textureBound = false;
                } else {
                    dc->UserCallback(list, dc);
                }
                continue;
            }
            ImVec4 clip(dc->ClipRect.x - drawData->DisplayPos.x, dc->ClipRect.y - drawData->DisplayPos.y,
                        dc->ClipRect.z - drawData->DisplayPos.x, dc->ClipRect.w - drawData->DisplayPos.y);
            uint32_t scissor[4];
            ImGui_ImplSdlTheForge_ClipToScissor(clip, scissor);
            if (scissor[2] == 0 || scissor[3] == 0 || dc->ElemCount == 0)
                continue;
            cmdSetScissor(cmd, scissor[0], scissor[1], scissor[2], scissor[3]);
            if (bound != s.pipelines[0]) {
                cmdBindPipeline(cmd, s.pipelines[0]);
                bound = s.pipelines[0];
            }
            if (!textureBound) {
                cmdBindDescriptorSet(cmd, 0, s.textureSet);
                textureBound = true;
            }
            cmdDrawIndexed(cmd, dc->ElemCount, indexStart + dc->IdxOffset, vertexStart + dc->VtxOffset);
        }
        indexStart += uint32_t(list->IdxBuffer.Size);
        vertexStart += uint32_t(list->VtxBuffer.Size);
    }
    cmdEndDebugMarker(cmd);
    s.frameIndex = (f + 1) % IMGUI_FORGE_RING_SLOTS;
}

uint32_t ImGui_ImplSdlTheForge_SlotVertexCapacity(void)
{
    return State() ? State()->slotVertices : 0;
}

uint32_t ImGui_ImplSdlTheForge_SlotIndexCapacity(void)
{
    return State() ? State()->slotIndices : 0;
}

uint32_t ImGui_ImplSdlTheForge_FrameIndex(void)
{
    return State() ? State()->frameIndex : 0;
}
