/*
 * test_imgui_backend.cpp -- the overlay's ImGui back end: the input half over SDL's
 * offscreen driver (first frame's time step, key map, keys and modifiers, clicks between
 * frames, wheel, text), the clip-rectangle rules, and on the Vulkan device (lavapipe,
 * validation on) draw data larger than a ring slot drawn whole, and the debug panels
 * drawn over a frame of the renderer (written as a PNG for a look).
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/forge/kit.h"
#include "render/debugui.h"
#include "render/forgeos.h"
#include "render/imgui_impl_sdl_theforge.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

/* ---- input, no GPU ---- */

class ImGuiInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("imgui", 0, 0, 320, 200, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ASSERT_TRUE(ImGui_ImplSdlTheForge_Init(window, nullptr, nullptr, Format::R8G8B8A8_UNORM));
    }
    void TearDown() override
    {
        ImGui_ImplSdlTheForge_Shutdown();
        ImGui::DestroyContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void Frame()
    {
        ImGui_ImplSdlTheForge_NewFrame(window);
        ImGui::Render();
    }
    static SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 mod)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        return e;
    }

    SDL_Window *window = nullptr;
    ImGuiContext *context = nullptr;
};

TEST_F(ImGuiInputTest, TheFirstFrameStepsOneSixtiethThenTheDisplaySizeIsTheWindows)
{
    ImGui_ImplSdlTheForge_NewFrame(window);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 1.0f / 60.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 320.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 200.0f);
    ImGui::Render();
    ImGui_ImplSdlTheForge_NewFrame(window);
    EXPECT_GT(ImGui::GetIO().DeltaTime, 0.0f);
    ImGui::Render();
}

TEST_F(ImGuiInputTest, KeyMapKeysAndModifiers)
{
    const struct {
        ImGuiKey key;
        int scancode;
    } map[] = {{ImGuiKey_Tab, 43},    {ImGuiKey_LeftArrow, 80}, {ImGuiKey_RightArrow, 79}, {ImGuiKey_UpArrow, 82},
               {ImGuiKey_DownArrow, 81}, {ImGuiKey_PageUp, 75}, {ImGuiKey_PageDown, 78},  {ImGuiKey_Home, 74},
               {ImGuiKey_End, 77},    {ImGuiKey_Insert, 73},    {ImGuiKey_Delete, 76},     {ImGuiKey_Backspace, 42},
               {ImGuiKey_Space, 44},  {ImGuiKey_Enter, 40},     {ImGuiKey_Escape, 41},     {ImGuiKey_A, 4},
               {ImGuiKey_C, 6},       {ImGuiKey_V, 25},         {ImGuiKey_X, 27},          {ImGuiKey_Y, 28},
               {ImGuiKey_Z, 29}};
    ImGuiIO &io = ImGui::GetIO();
    for (const auto &m : map)
        EXPECT_EQ(io.KeyMap[m.key], m.scancode) << m.key;

    const struct {
        Uint16 mod;
        bool shift, ctrl, alt, super;
    } mods[] = {{KMOD_LSHIFT, true, false, false, false}, {KMOD_RCTRL, false, true, false, false},
                {KMOD_LALT | KMOD_RGUI, false, false, true, true}, {KMOD_NONE, false, false, false, false}};
    for (const auto &m : mods) {
        SDL_Event down = Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, m.mod);
        EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&down));
        EXPECT_TRUE(io.KeysDown[SDL_SCANCODE_TAB]);
        EXPECT_EQ(io.KeyShift, m.shift);
        EXPECT_EQ(io.KeyCtrl, m.ctrl);
        EXPECT_EQ(io.KeyAlt, m.alt);
        EXPECT_EQ(io.KeySuper, m.super);
        SDL_Event up = Key(SDL_KEYUP, SDL_SCANCODE_TAB, m.mod);
        EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&up));
        EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_TAB]);
    }

    /* A scancode outside ImGui's key table (and outside SDL's own list, as a C caller may
     * store it) is taken but stored nowhere. */
    for (int code : {100000, -1, int(IM_ARRAYSIZE(io.KeysDown))}) {
        SDL_Event wild = Key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, 0);
        static_assert(sizeof code == sizeof wild.key.keysym.scancode);
        memcpy(&wild.key.keysym.scancode, &code, sizeof code);
        EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&wild)) << code;
    }
}

TEST_F(ImGuiInputTest, AClickBetweenFramesCountsForOneFrame)
{
    const struct {
        Uint8 button;
        int index;
    } buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
    for (const auto &b : buttons) {
        SDL_Event down = {};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = b.button;
        EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&down));
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        EXPECT_FALSE(ImGui_ImplSdlTheForge_ProcessEvent(&up)) << "released: not ImGui's";
        ImGui_ImplSdlTheForge_NewFrame(window);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(ImGui::GetIO().MouseDown[i], i == b.index) << "button " << int(b.button);
        ImGui::Render();
        ImGui_ImplSdlTheForge_NewFrame(window);
        EXPECT_FALSE(ImGui::GetIO().MouseDown[b.index]) << "only the one frame";
        ImGui::Render();
    }
}

TEST_F(ImGuiInputTest, WheelStepsAndTextAreTakenOtherEventsAreNot)
{
    ImGuiIO &io = ImGui::GetIO();
    const struct {
        int x, y;
        float h, v;
    } wheels[] = {{3, 0, 1, 0}, {-7, 0, -1, 0}, {0, 2, 0, 1}, {0, -1, 0, -1}, {1, -1, 1, -1}};
    for (const auto &w : wheels) {
        io.MouseWheel = io.MouseWheelH = 0;
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = w.x;
        e.wheel.y = w.y;
        EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&e));
        EXPECT_EQ(io.MouseWheelH, w.h);
        EXPECT_EQ(io.MouseWheel, w.v);
    }
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "h\xc3\xa9", sizeof text.text.text);
    EXPECT_TRUE(ImGui_ImplSdlTheForge_ProcessEvent(&text));
    ASSERT_EQ(io.InputQueueCharacters.Size, 2);
    EXPECT_EQ(io.InputQueueCharacters[1], 0xE9);

    SDL_Event other = {};
    other.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(ImGui_ImplSdlTheForge_ProcessEvent(&other));
    EXPECT_FALSE(ImGui_ImplSdlTheForge_ProcessEvent(nullptr));
}

TEST(ImGuiClip, ClipRectanglesBecomeScissorsThatNeverWrap)
{
    const struct {
        ImVec4 clip;
        uint32_t scissor[4];
    } cases[] = {
        {ImVec4(10, 20, 110, 70), {10, 20, 100, 50}},
        {ImVec4(10.7f, 20.2f, 110.9f, 70.5f), {10, 20, 100, 50}}, /* truncated */
        {ImVec4(-1, -1, 320, 200), {0, 0, 320, 200}},          /* ImGui's whole display, one in */
        {ImVec4(-1, 5, 50, 60), {0, 5, 50, 55}},                /* only both at -1 move */
        {ImVec4(-30, -12, 40, 20), {0, 0, 40, 20}},             /* left of and above: clamped */
        {ImVec4(-50, 0, -10, 10), {0, 0, 0, 10}},               /* wholly left: empty */
        {ImVec4(30, 30, 10, 10), {30, 30, 0, 0}},               /* inverted: empty */
    };
    for (const auto &c : cases) {
        uint32_t s[4];
        ImGui_ImplSdlTheForge_ClipToScissor(c.clip, s);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(s[i], c.scissor[i]) << c.clip.x << "," << c.clip.y << " [" << i << "]";
    }
}

/* ---- on the Vulkan device ---- */


/* The renderer on an offscreen swap chain with the overlay on its render context. */
class OverlayFrameTest : public TempDirTest, protected RenderTestGameFolder {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        BeginGameFolder();
        BeginGpuChecks();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("overlay", 0, 0, kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr);
        NativeWindowHandle none{};
        ASSERT_EQ(RendererInit(&none, kWidth, kHeight, 2, 1, 1), 1);
        DebugUIReset();
        ui = DebugUICreate(window);
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override
    {
        DebugUIReset();
        RendererShutdown();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        EndGpuChecks();
        TempDirTest::TearDown();
    }
    std::vector<uint8_t> PresentedNow()
    {
        KelvoRenderContext *c = g_renderContext;
        uint32_t last = (c->frameIndex + c->FramesInFlight() - 1) % c->FramesInFlight();
        waitQueueIdle(c->queue);
        std::vector<uint8_t> out;
        EXPECT_TRUE(readbackRenderTarget(c->renderer, c->swapChain->ppRenderTargets[c->frames[last].imageIndex],
                                         RESOURCE_STATE_PRESENT, &out));
        return out;
    }
    const uint8_t *At(const std::vector<uint8_t> &rgba, int x, int y)
    {
        return &rgba[(size_t(y) * size_t(g_renderContext->mainTarget->mWidth) + size_t(x)) * 4];
    }

    static const int kWidth = 960, kHeight = 540;
    SDL_Window *window = nullptr;
    DebugUI *ui = nullptr;
};

/* A list of `quads` quads: all but the last have no area; the last fills `rect`. */
void FillList(ImDrawList &list, int quads, const ImVec4 &rect, ImU32 colour, ImVec2 uv)
{
    list.VtxBuffer.resize(quads * 4);
    list.IdxBuffer.resize(quads * 6);
    for (int q = 0; q < quads; q++) {
        const bool last = q == quads - 1;
        const float x[4] = {rect.x, rect.z, rect.z, rect.x};
        const float y[4] = {rect.y, rect.y, rect.w, rect.w};
        for (int k = 0; k < 4; k++) {
            ImDrawVert &v = list.VtxBuffer[q * 4 + k];
            v.pos = last ? ImVec2(x[k], y[k]) : ImVec2(rect.x, rect.y);
            v.uv = uv;
            v.col = colour;
        }
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; k++)
            list.IdxBuffer[q * 6 + k] = ImDrawIdx(q * 4 + order[k]);
    }
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(-1, -1, 10000, 10000);
    cmd.TextureId = ImGui::GetIO().Fonts->TexID;
    cmd.ElemCount = unsigned(quads * 6);
    list.CmdBuffer.resize(0);
    list.CmdBuffer.push_back(cmd);
}

/* Records draw data into the post target of one renderer frame, cleared first. */
void DrawFrame(ImDrawData *data)
{
    RendererBeginFrame();
    Cmd *cmd = g_renderContext->CurrentFrame().cmd;
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = g_renderContext->postTarget;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
    cmdBindRenderTargets(cmd, &bind);
    ImGui_ImplSdlTheForge_RenderDrawData(data, cmd);
    cmdBindRenderTargets(cmd, nullptr);
    RendererEndFrame();
}

TEST_F(OverlayFrameTest, DrawDataLargerThanASlotIsDrawnWhole)
{
    /* Four lists of 65 536 vertices each: more than the whole ring's vertices (three
     * slots) and, from slot 1, more than the indices left after it. The last quad of each
     * list paints one quarter of the frame. */
    const int kLists = 4, quads = 16384;
    const ImU32 colours[kLists] = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255), IM_COL32(0, 0, 255, 255),
                                   IM_COL32(255, 255, 0, 255)};
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<ImDrawList *> lists;
    for (int i = 0; i < kLists; i++) {
        lists.push_back(IM_NEW(ImDrawList)(nullptr));
        FillList(*lists.back(), quads,
                 ImVec4(float(i * kWidth / kLists), 0, float((i + 1) * kWidth / kLists), float(kHeight)), colours[i],
                 white);
    }
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists.data();
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(float(kWidth), float(kHeight));
    data.FramebufferScale = ImVec2(1, 1);

    /* A one-list frame first, so the big one starts in slot 1. */
    data.CmdListsCount = 1;
    data.TotalVtxCount = quads * 4;
    data.TotalIdxCount = quads * 6;
    DrawFrame(&data);
    ASSERT_EQ(ImGui_ImplSdlTheForge_FrameIndex(), 1u);

    data.CmdListsCount = kLists;
    data.TotalVtxCount = kLists * quads * 4;
    data.TotalIdxCount = kLists * quads * 6;
    ASSERT_GT(uint32_t(data.TotalVtxCount), IMGUI_FORGE_RING_SLOTS * ImGui_ImplSdlTheForge_SlotVertexCapacity());
    ASSERT_GT(uint32_t(data.TotalIdxCount), ImGui_ImplSdlTheForge_SlotIndexCapacity());
    DrawFrame(&data);
    std::vector<uint8_t> pixels = PresentedNow();
    for (ImDrawList *l : lists)
        IM_DELETE(l);

    EXPECT_GE(ImGui_ImplSdlTheForge_SlotVertexCapacity(), uint32_t(data.TotalVtxCount));
    EXPECT_GE(ImGui_ImplSdlTheForge_SlotIndexCapacity(), uint32_t(data.TotalIdxCount));
    EXPECT_EQ(ImGui_ImplSdlTheForge_FrameIndex(), 2u);
    EXPECT_EQ(CountLog("Overlay ring slots grown"), 1);
    const uint8_t expect[kLists][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int i = 0; i < kLists; i++) {
        const uint8_t *p = At(pixels, i * kWidth / kLists + kWidth / (2 * kLists), kHeight / 2);
        EXPECT_EQ(p[0], expect[i][0]) << "list " << i;
        EXPECT_EQ(p[1], expect[i][1]) << "list " << i;
        EXPECT_EQ(p[2], expect[i][2]) << "list " << i;
    }
}

/* Writes the frame as a PNG beside the test's build folder, for a look. */
void WritePicture(const std::vector<uint8_t> &rgba, int w, int h, const char *name)
{
    std::string path = std::string(RENDER_TEST_OUTPUT_DIR) + "/" + name;
    std::vector<uint8_t> opaque(rgba);
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    EXPECT_TRUE(kitWritePng(path.c_str(), uint32_t(w), uint32_t(h), opaque.data())) << path;
}

TEST_F(OverlayFrameTest, PanelsAreDrawnOverTheFrame)
{
    int32_t lives = 4, crystals = 12, plimm = 2, flags[DEBUGUI_CODE_FLAGS] = {1, 0, 0, 0, 0, 1};
    DebugUIGameLink link = {};
    link.lives = &lives;
    link.crystalCount = &crystals;
    link.plimmCount = &plimm;
    link.codeFlags = flags;
    link.version = "1.0";
    link.revision = "test";
    link.gameState = [] { return DEBUGUI_STATE_MAIN_MENU; };
    link.gpuTimes = [](float ms[DEBUGUI_GPU_PASSES]) {
        for (int i = 0; i < DEBUGUI_GPU_PASSES; i++)
            ms[i] = 0.25f * float(i + 1);
    };
    DebugUISetGameLink(&link);
    g_debugUIEnabled = 1;
    g_debugShowGpuTimings = 1;
    g_debugShowSafeAreas = 1;

    /* A frame of the scene under the panels: a dim blue-green fade stands in for it. */
    RendererSetFadeColour(0.1f, 0.3f, 0.4f, 1.0f);
    for (int frame = 0; frame < 3; frame++) { /* windows settle their sizes on frame 2 */
        RendererBeginFrame();
        RendererRenderFrame();
        RendererEndFrame();
    }
    std::vector<uint8_t> pixels = PresentedNow();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * 4);
    WritePicture(pixels, kWidth, kHeight, "debug_panels.png");

    /* The safe-area outline: yellow at 5 % in from the left, halfway down. */
    const uint8_t *outline = At(pixels, kWidth * 5 / 100, kHeight * 3 / 4);
    EXPECT_GT(outline[0], 150);
    EXPECT_GT(outline[1], 150);
    EXPECT_LT(outline[2], 120);
    /* The panels cover the top-left of the frame with ImGui's dark window colour, so the
     * frame's colour is no longer there. */
    int covered = 0;
    for (int y = 30; y < 60; y++)
        for (int x = 30; x < 60; x++) {
            const uint8_t *p = At(pixels, x, y);
            covered += !(abs(p[0] - 26) <= 2 && abs(p[1] - 77) <= 2 && abs(p[2] - 102) <= 2);
        }
    EXPECT_GT(covered, 800) << "a window over the frame";
    /* The scene's colour stays where no window is: the lower right corner. */
    const uint8_t *corner = At(pixels, kWidth - 4, kHeight - 4);
    EXPECT_NEAR(corner[1], 77, 2);
    EXPECT_NEAR(corner[2], 102, 2);

    /* F1: the same frame without the panels. */
    g_debugOverlayHidden = 1;
    RendererBeginFrame();
    RendererRenderFrame();
    RendererEndFrame();
    pixels = PresentedNow();
    const uint8_t *p = At(pixels, 45, 45);
    EXPECT_NEAR(p[1], 77, 2);
    EXPECT_NEAR(p[2], 102, 2);
}

/* The renderer times its passes with GPU timestamps: after a few frames the resolve and
 * the overlay step have averages, while the passes that did not run (no level set-up:
 * no depth pre-pass or main pass; no ambient occlusion) stay at zero. */
TEST_F(OverlayFrameTest, PassTimesComeFromTheFramesTimestamps)
{
    float ms[DEBUGUI_GPU_PASSES];
    RendererGetGpuTimes(ms);
    for (float t : ms)
        EXPECT_EQ(t, 0.0f) << "nothing measured before the first frame";
    for (int frame = 0; frame < 6; frame++) {
        RendererBeginFrame();
        RendererRenderFrame();
        RendererEndFrame();
    }
    RendererGetGpuTimes(ms);
    if (!g_renderContext->renderer->pActiveGpuSettings->mTimestampQueries)
        GTEST_SKIP() << "the device has no timestamps";
    EXPECT_GT(ms[DEBUGUI_GPU_RESOLVE], 0.0f);
    EXPECT_GT(ms[DEBUGUI_GPU_UI], 0.0f);
    for (int i : {DEBUGUI_GPU_DEPTH_PREPASS, DEBUGUI_GPU_SSAO_DEPTH_TO_Z, DEBUGUI_GPU_SSAO_MINIFY,
                  DEBUGUI_GPU_SSAO_SAMPLE, DEBUGUI_GPU_SSAO_BLUR, DEBUGUI_GPU_MAIN})
        EXPECT_EQ(ms[i], 0.0f) << i;
}

} // namespace
