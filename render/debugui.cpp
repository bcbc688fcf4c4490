/*
 * debugui.cpp -- the debug overlay: switches, event filter, panels, deferred actions and
 * debug lines (see the header for the contract).
 */
#include "render/debugui.h"
#include "render/scene.h"

#include <SDL.h>
#include <string.h>

#include <string>
#include <vector>

#include <imgui.h>

#include "render/imgui_impl_sdl_theforge.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/v1db/vxv1dbtypes.h"

/* Fixed point of the legacy positions and angles: 12 fractional bits. */
#define DEBUGUI_FIXED_ONE 4096.0f
/* 16.16 stick magnitudes and angles. */
#define DEBUGUI_16_16_ONE 65536.0f
/* A 16-bit angle's turn in degrees. */
#define DEBUGUI_ANGLE_TURN 65536.0f
/* Music mode the music buttons play with (the cache's default). */
#define DEBUGUI_MUSIC_MODE_DEFAULT (-1)
/* Volumes of the interface sounds the panels play. */
#define DEBUGUI_CHANGE_VOLUME 75
#define DEBUGUI_REFUSE_VOLUME 50
/* The option setters' steps per unit volume. */
#define DEBUGUI_VOLUME_STEPS 16.0f
/* The safe-area outline: colour and the two insets (fractions of the display). */
#define DEBUGUI_SAFE_AREA_COLOUR IM_COL32(255, 235, 4, 191)
#define DEBUGUI_SAFE_AREA_ACTION 0.05f
#define DEBUGUI_SAFE_AREA_TITLE 0.035f
/* Where each window opens, as fractions of the display (ImGui keeps what the user makes
 * of it only for the run: its ini file is off). */
#define DEBUGUI_PLACE_SHOWHIDE 0.01f, 0.02f
#define DEBUGUI_PLACE_CHEATS 0.01f, 0.30f
#define DEBUGUI_PLACE_GPU 0.36f, 0.02f
#define DEBUGUI_PLACE_DEBUG 0.66f, 0.02f
#define DEBUGUI_PLACE_TEMP 0.36f, 0.50f
/* First width of "Debug", whose rows take a share of the window's width. */
#define DEBUGUI_DEBUG_WIDTH 400.0f
/* x of "GPU Timings"' second column. */
#define DEBUGUI_GPU_COLUMN_X 150.0f

/* The ImGui <-> SDL and kit connection of the overlay. */
class ImGuiDispatch {
public:
    virtual ~ImGuiDispatch() = default;
    virtual bool Init(SDL_Window *window) = 0;
    virtual void Shutdown() = 0;
    virtual void NewFrame(SDL_Window *window) = 0;
    virtual void RenderDrawData(ImDrawData *drawData) = 0;
    virtual bool ProcessEvent(const SDL_Event *event) = 0;
    virtual void CheatsHook() {}
};

class ImGuiDispatchForge : public ImGuiDispatch {
public:
    bool Init(SDL_Window *window) override;
    void Shutdown() override;
    void NewFrame(SDL_Window *window) override;
    void RenderDrawData(ImDrawData *drawData) override;
    bool ProcessEvent(const SDL_Event *event) override;
};

struct DebugUI {
    int levelSelect = 0;
    int subLevelSelect = 0;
    int musicTrack = 0;
    float gameSpeed = 1.0f;
    std::vector<DebugLine> lines;
    ImGuiContext *context = nullptr;
    ImGuiDispatch *dispatch = nullptr;
    SDL_Window *window = nullptr;
    uint32_t pendingActions = 0;
    /* The last frame ImGui built drew nothing (no window, no line, no safe area): while
     * that holds, a frame with nothing to draw is not built at all. */
    bool idle = false;
};

vx_uint8 g_debugOverlayHidden;
vx_uint8 g_debugGameUIHidden;
vx_uint8 g_debugUIEnabled;
vx_uint8 g_debugShowCheats = 1;
vx_uint8 g_debugShowDebug = 1;
vx_uint8 g_debugShowTemp = 1;
vx_uint8 g_debugShowGpuTimings;
vx_uint8 g_debugShowOther;
vx_uint8 g_debugShowSafeAreas;
vx_uint8 g_debugShowCollisions;
vx_uint8 g_debugUIFreeCamera;
int32_t g_debugTick = 1;

namespace {

DebugUIGameLink g_link;
DebugUI g_debugUIObject;
DebugUI *g_debugUIInstance;
ImGuiDispatchForge g_dispatchForge;
/* The camera-reset binding's state of this frame and the previous one. */
uint8_t g_resetButton[2];

const char *const kStateNames[] = {"GS_MIN",  "GS_FMV",  "GS_DEMO",     "GS_MAIN_MENU", nullptr, "GS_GAME", nullptr,
                                   "GS_INTRO", "GS_ISLAND", "GS_CONTINUE", "GS_DEAD",      nullptr, "GS_MAX"};

void SetFreeCamera(int on)
{
    g_debugUIFreeCamera = on ? 1 : 0;
    if (g_link.setFreeCamera)
        g_link.setFreeCamera(on);
}

void PlayUI(const char *name, int volume)
{
    if (g_link.playUISound)
        g_link.playUISound(name, volume);
}

/* The free camera: toggled by the camera-reset binding while paused with free look on
 * (which also hides both overlays and lifts the pause dimming); else it follows "Tick". */
void UpdateFreeCamera()
{
    int paused = g_link.gamePaused && g_link.gamePaused();
    int freeLook = g_link.codeFlags && g_link.codeFlags[DEBUGUI_CODE_FLAG_FREELOOK];
    if (paused && freeLook) {
        g_resetButton[1] = g_resetButton[0];
        g_resetButton[0] = g_link.cameraResetDown && g_link.cameraResetDown() ? 1 : 0;
        if (g_resetButton[0] && !g_resetButton[1]) {
            vx_uint8 v = g_debugUIFreeCamera ? 0 : 1;
            SetFreeCamera(v);
            g_debugOverlayHidden = v;
            g_debugGameUIHidden = v;
            if (v) {
                static const float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                RendererPushPreFadeColour(kClear);
            } else {
                RendererPopPreFadeColour();
            }
        }
    } else {
        SetFreeCamera(!g_debugTick);
    }
}

void AddLine(const float from[3], const float to[3], uint32_t colour, const uint32_t w[4])
{
    DebugUI *ui = g_debugUIInstance;
    if (!ui || g_debugOverlayHidden)
        return;
    DebugLine line;
    memcpy(line.from, from, sizeof line.from);
    memcpy(line.to, to, sizeof line.to);
    line.colour = colour;
    memcpy(line.w, w, sizeof line.w);
    ui->lines.push_back(line);
}

/* The 12 edges of a box of 8 corners numbered by bits x (1), y (2), z (4). */
void AddBoxEdges(const float corners[8][3], uint32_t colour, const uint32_t w[4])
{
    for (int i = 0; i < 8; i++)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                AddLine(corners[i], corners[i | bit], colour, w);
}

/* Integer drag over a field of the game, speed 1, "%.0f"-like; 40 % of the window. */
bool CountDrag(const char *label, int32_t *value, int most)
{
    if (!value)
        return false;
    ImGui::SetNextItemWidth(ImGui::GetWindowWidth() * 0.4f);
    int v = *value;
    bool changed = ImGui::DragInt(label, &v, 1.0f, 0, most, "%d", ImGuiSliderFlags_AlwaysClamp);
    if (changed)
        *value = v;
    return changed;
}

void VolumeSlider(const char *label, float (*get)(void), void (*set)(float))
{
    if (!get)
        return;
    float v = get();
    if (ImGui::SliderFloat(label, &v, 0.0f, 1.0f, "%.3f") && set)
        set(v);
}

void GroupSlider(const char *label, int group)
{
    if (!g_link.groupVolume)
        return;
    float v = g_link.groupVolume(group);
    if (ImGui::SliderFloat(label, &v, 0.0f, 1.0f, "%.3f") && g_link.setGroupVolume)
        g_link.setGroupVolume(group, v);
}

/* The first-use place of the next window. */
void PlaceNext(float fx, float fy)
{
    ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(size.x * fx, size.y * fy), ImGuiCond_FirstUseEver);
}

void DrawShowHide()
{
    PlaceNext(DEBUGUI_PLACE_SHOWHIDE);
    ImGui::Begin("Show/Hide");
    ImGui::Text("Panels:");
    bool b;
#define SHOWHIDE(label, flag)                                                                                          \
    b = flag != 0;                                                                                                     \
    if (ImGui::Checkbox(label, &b))                                                                                    \
        flag = b ? 1 : 0;
    SHOWHIDE("Cheats##ShowHide", g_debugShowCheats)
    SHOWHIDE("Debug##ShowHide", g_debugShowDebug)
    SHOWHIDE("GPU Timings##ShowHide", g_debugShowGpuTimings)
    SHOWHIDE("Temp##ShowHide", g_debugShowTemp)
    SHOWHIDE("Other##ShowHide", g_debugShowOther)
    ImGui::Separator();
    ImGui::Text("Overlays:");
    SHOWHIDE("Safe Areas##ShowHide", g_debugShowSafeAreas)
    SHOWHIDE("Collisions##ShowHide", g_debugShowCollisions)
#undef SHOWHIDE
    ImGui::Separator();
    ImGui::Text("Toggle All: F1 Key");
    ImGui::End();
}

void DrawCheats(DebugUI *ui)
{
    PlaceNext(DEBUGUI_PLACE_CHEATS);
    ImGui::Begin("Cheats");
    ui->dispatch->CheatsHook();
    float rate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", rate > 0.0f ? 1000.0f / rate : 0.0f, rate);
    const char *version = g_link.version ? g_link.version : "";
    if (g_link.dirty)
        ImGui::Text("Version: %s (dirty)", version);
    else
        ImGui::Text("Version: %s", version);
    ImGui::Text("Git Rev: %s", g_link.revision ? g_link.revision : "");
    int level[2] = {0, 0};
    if (g_link.currentLevel)
        g_link.currentLevel(&level[0], &level[1]);
    ImGui::InputInt2("Level##Cheats", level, ImGuiInputTextFlags_ReadOnly);
    CountDrag("Life Count##Cheats", g_link.lives, 999);
    CountDrag("Plimm Count##Cheats", g_link.plimmCount, 6);
    CountDrag("Crystal Count##Cheats", g_link.crystalCount, 999);

    static const char *const kFlags[DEBUGUI_CODE_FLAGS] = {"Invulnerable##Cheats",   "Has All Bonuses##Cheats",
                                                           "All Islands##Cheats",    "Infinite Lives##Cheats",
                                                           "Has All Keys##Cheats",   "Camera Freelook Enabled##Cheats"};
    if (g_link.codeFlags) {
        ImGui::Columns(2, "CodeFlags##Cheats", false);
        for (int i = 0; i < DEBUGUI_CODE_FLAGS; i++) {
            bool on = g_link.codeFlags[i] != 0;
            if (ImGui::Checkbox(kFlags[i], &on)) {
                g_link.codeFlags[i] = on ? 1 : 0;
                ui->pendingActions |= DEBUGUI_ACTION_CODE_FLAGS;
            }
            ImGui::NextColumn();
        }
        ImGui::Columns(1);
    }

    if (ImGui::CollapsingHeader("Audio Controls##Cheats")) {
        VolumeSlider("Music Volume##Cheats-Music", g_link.musicVolume, g_link.setMusicVolume);
        GroupSlider("Ambient Volume##Cheats-Music", DEBUGUI_GROUP_AMBIENCE);
        GroupSlider("Stream Volume##Cheats-Music", DEBUGUI_GROUP_STREAMS);
        GroupSlider("UI Volume##Cheats-Music", DEBUGUI_GROUP_INTERFACE);
        GroupSlider("SFX Volume##Cheats-Music", DEBUGUI_GROUP_EFFECTS);
        int current = g_link.playingTrack ? g_link.playingTrack() : 0;
        ImGui::InputInt("Current Track##Cheats-Music", &current, 0, 0, ImGuiInputTextFlags_ReadOnly);
        ImGui::DragInt("Music Track##Cheats-Music", &ui->musicTrack);
        if (ImGui::Button("Prev##Cheats-Music"))
            ui->pendingActions |= DEBUGUI_ACTION_MUSIC_PREV;
        ImGui::SameLine();
        if (ImGui::Button("Stop##Cheats-Music"))
            ui->pendingActions |= DEBUGUI_ACTION_MUSIC_STOP;
        ImGui::SameLine();
        if (ImGui::Button("Play##Cheats-Music"))
            ui->pendingActions |= DEBUGUI_ACTION_MUSIC_PLAY;
        ImGui::SameLine();
        if (ImGui::Button("Next##Cheats-Music"))
            ui->pendingActions |= DEBUGUI_ACTION_MUSIC_NEXT;
    }

    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::TreeNode("Level Select##Cheats")) {
        int level = ui->levelSelect;
        if (ImGui::InputInt("Level##Cheats", &level))
            DebugUISelectLevel(ui, level);
        ImGui::InputInt("Sublevel##Cheats", &ui->subLevelSelect, 1, 100);
        if (ImGui::Button("Go##Cheats"))
            ui->pendingActions |= DEBUGUI_ACTION_WARP;
        ImGui::TreePop();
    }
    ImGui::End();
}

void DrawGpuTimings()
{
    float ms[DEBUGUI_GPU_PASSES] = {};
    if (g_link.gpuTimes)
        g_link.gpuTimes(ms);
    float rows[DEBUGUI_GPU_ROWS];
    DebugUIGpuTimingRows(ms, rows);
    static const char *const kRows[DEBUGUI_GPU_ROWS] = {
        "Depth Pre-pass", "SSAO", "    Depth to Z", "    Minify Z", "    Sample", "    Blur", "Main Geometry",
        "Resolve",        "UI",   "Total"};
    PlaceNext(DEBUGUI_PLACE_GPU);
    /* Columns do not widen a window: give it room for both. */
    ImGui::SetNextWindowSize(ImVec2(DEBUGUI_GPU_COLUMN_X + 100.0f, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("GPU Timings");
    ImGui::Columns(2, "GpuTimings", false);
    ImGui::SetColumnOffset(1, DEBUGUI_GPU_COLUMN_X);
    ImGui::Text("Pass");
    ImGui::NextColumn();
    ImGui::Text("Time (ms)");
    ImGui::NextColumn();
    ImGui::Separator();
    for (int i = 0; i < DEBUGUI_GPU_ROWS; i++) {
        if (i == DEBUGUI_GPU_ROWS - 1)
            ImGui::Separator();
        ImGui::Text("%s", kRows[i]);
        ImGui::NextColumn();
        ImGui::Text("%.3f", rows[i]);
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    ImGui::End();
}

/* A 12-fractional-bit vector shown as floats, written back when edited. */
void FixedDrag3(const char *label, int32_t *fixed, float speed)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (fixed)
        for (int i = 0; i < 3; i++)
            v[i] = float(fixed[i]) / DEBUGUI_FIXED_ONE;
    if (ImGui::DragFloat3(label, v, speed, 0.0f, 0.0f, "%.3f") && fixed)
        for (int i = 0; i < 3; i++)
            fixed[i] = int32_t(v[i] * DEBUGUI_FIXED_ONE);
}

void DrawCamera()
{
    vx_camera *cam = g_link.sceneCamera ? g_link.sceneCamera() : nullptr;
    if (!cam)
        return;
    static const char *const kTypes[] = {"PARALLEL", "PERSPECTIVE_FOV", "PERSPECTIVE_WHD", "PARALLEL_OLD",
                                         "PERSPECTIVE_FOV_OLD"};
    int type = cam->type;
    if (ImGui::Combo("Camera Type", &type, kTypes, IM_ARRAYSIZE(kTypes)))
        cam->type = vx_uint8(type);
    if (cam->type == VX_CAMERA_PERSPECTIVE) {
        ImGui::DragFloat("Aspect Ratio", &cam->aspect, 0.01f);
        float fov = float(cam->field_of_view) * 360.0f / DEBUGUI_ANGLE_TURN;
        if (ImGui::DragFloat("FOV", &fov, 1.0f))
            cam->field_of_view = vx_angle(int32_t(fov * DEBUGUI_ANGLE_TURN / 360.0f));
    }
    float hy[2] = {cam->hither_z, cam->yon_z};
    if (ImGui::DragFloat2("Hither/Yon", hy, 0.01f, DEBUGUI_MIN_CLIP_DISTANCE, 0.0f)) {
        DebugUIClampHitherYon(hy);
        cam->hither_z = hy[0];
        cam->yon_z = hy[1];
    }
    if (cam->type == 0 || cam->type == 2 || cam->type == 3) {
        float wh[2] = {cam->width, cam->height};
        if (ImGui::DragFloat2("Width/Height", wh, 0.01f)) {
            cam->width = wh[0];
            cam->height = wh[1];
        }
    }
}

void DrawLights()
{
    if (!g_link.lightActor || !ImGui::TreeNode("Lights##Debug"))
        return;
    static const char *const kLightTypes[] = {"POINT", "DIRECT", "SPOT", "AMBIENT"};
    for (int slot = 0; slot < DEBUGUI_LIGHT_SLOTS; slot++) {
        vx_light *light = nullptr;
        float *position = nullptr;
        if (!g_link.lightActor(slot, &light, &position) || !light)
            continue;
        char header[32];
        SDL_snprintf(header, sizeof header, "Light %d##Debug", slot);
        if (!ImGui::CollapsingHeader(header))
            continue;
        ImGui::PushID(slot);
        ImGui::Text("Type: %s", kLightTypes[light->type & VX_LIGHT_TYPE_MASK]);
        if (position)
            ImGui::DragFloat3("Position", position, 0.001f);
        float att[2] = {light->attenuation_c, light->attenuation_l};
        if (ImGui::DragFloat2("Attenuation", att, 0.001f)) {
            light->attenuation_c = att[0];
            light->attenuation_l = att[1];
        }
        float colour[3] = {float((light->colour >> 16) & 0xFF) / 255.0f, float((light->colour >> 8) & 0xFF) / 255.0f,
                           float(light->colour & 0xFF) / 255.0f};
        if (ImGui::ColorEdit3("Colour", colour)) {
            vx_colour c = 0;
            for (int i = 0; i < 3; i++)
                c = (c << 8) | vx_colour(colour[i] * 255.0f + 0.5f);
            light->colour = (light->colour & 0xFF000000u) | c;
        }
        float cone[2] = {float(light->cone_inner) * 360.0f / DEBUGUI_ANGLE_TURN,
                         float(light->cone_outer) * 360.0f / DEBUGUI_ANGLE_TURN};
        if (ImGui::DragFloat2("Cone", cone, 1.0f, 0.0f, 360.0f)) {
            light->cone_inner = vx_angle(int32_t(cone[0] * DEBUGUI_ANGLE_TURN / 360.0f));
            light->cone_outer = vx_angle(int32_t(cone[1] * DEBUGUI_ANGLE_TURN / 360.0f));
        }
        ImGui::PopID();
    }
    ImGui::TreePop();
}

void DrawDebug(DebugUI *ui)
{
    PlaceNext(DEBUGUI_PLACE_DEBUG);
    ImGui::SetNextWindowSize(ImVec2(DEBUGUI_DEBUG_WIDTH, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Debug");
    FixedDrag3("Camera Position##Debug", g_link.cameraPosition ? g_link.cameraPosition() : nullptr, 0.001f);
    DrawCamera();
    int32_t *hero = g_link.heroPosition ? g_link.heroPosition() : nullptr;
    FixedDrag3("Tarq Position##Debug", hero, 0.001f);
    int32_t angles[3] = {0, 0, 0};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    int raw[2] = {0, 0};
    if (hero && g_link.heroAngles) {
        g_link.heroAngles(angles);
        for (int i = 0; i < 3; i++)
            rotation[i] = float(angles[i]) / DEBUGUI_FIXED_ONE;
        raw[0] = angles[0];
        raw[1] = angles[1];
    }
    ImGui::InputFloat3("Tarq Rotation", rotation, "%.3f", ImGuiInputTextFlags_ReadOnly);
    ImGui::InputInt2("Tarq Rotation (Raw)", raw, ImGuiInputTextFlags_ReadOnly);
    float axes[4] = {0, 0, 0, 0};
    if (g_link.padAxes)
        g_link.padAxes(axes);
    ImGui::DragFloat2("Pad Left X/Y", axes);
    ImGui::DragFloat2("Pad Right X/Y", axes + 2);
    int32_t magAng[4] = {0, 0, 0, 0};
    if (g_link.padMagnitudes)
        g_link.padMagnitudes(magAng);
    float left[2] = {float(magAng[0]) / DEBUGUI_16_16_ONE, float(magAng[1]) / DEBUGUI_16_16_ONE};
    float right[2] = {float(magAng[2]) / DEBUGUI_16_16_ONE, float(magAng[3]) / DEBUGUI_16_16_ONE};
    ImGui::DragFloat2("Pad Left Mag/Ang", left);
    ImGui::DragFloat2("Pad Right Mag/Ang", right);
    float lrud[4] = {0, 0, 0, 0};
    if (g_link.padDirections)
        g_link.padDirections(lrud);
    ImGui::DragFloat4("DPAD L/R/U/D", lrud);
    if (g_link.padType) {
        static const char *const kPads[] = {"PAD_NORMAL", "PAD_ANALOGUE", "PAD_COMBINED", "PAD_REMASTER"};
        int pad = *g_link.padType;
        if (ImGui::Combo("Pad Type", &pad, kPads, IM_ARRAYSIZE(kPads)))
            *g_link.padType = pad;
    }
    if (g_link.localeDebug) {
        bool on = *g_link.localeDebug != 0;
        if (ImGui::Checkbox("Locale Debug##Debug", &on)) {
            *g_link.localeDebug = on ? 1 : 0;
            if (g_link.reloadUI)
                g_link.reloadUI();
        }
    }
    bool tick = g_debugTick != 0;
    if (ImGui::Checkbox("Tick##Debug", &tick))
        g_debugTick = tick ? 1 : 0;
    ImGui::SameLine();
    if (ImGui::Button("Break to Debugger##Debug"))
        ui->pendingActions |= DEBUGUI_ACTION_BREAK;
    DrawLights();
    ImGui::End();
}

/* A checkbox over a getter and setter pair, acting only on a change. */
void OptionCheckbox(const char *label, int (*get)(void), void (*set)(int))
{
    bool on = get && get();
    if (ImGui::Checkbox(label, &on) && set)
        set(on ? 1 : 0);
}

void DrawTempMenu()
{
    PlaceNext(DEBUGUI_PLACE_TEMP);
    ImGui::Begin("Temporary Menu");
    int state = g_link.gameState ? g_link.gameState() : 0;
    int prev = g_link.prevGameState ? g_link.prevGameState() : 0;
    ImGui::Text("State");
    ImGui::SameLine();
    ImGui::Text("%s (%d)", DebugUIStateName(state), state);
    ImGui::Text("Prev State");
    ImGui::SameLine();
    ImGui::Text("%s (%d)", DebugUIStateName(prev), prev);
    if (state == DEBUGUI_STATE_ISLAND) {
        if (ImGui::ArrowButton("Left##TempMenu-Island", ImGuiDir_Left) && g_link.islandPrevLevel)
            g_link.islandPrevLevel();
        ImGui::SameLine();
        if (ImGui::Button("Start Game##TempMenu-Island") && g_link.restartLevel)
            g_link.restartLevel();
        ImGui::SameLine();
        if (ImGui::ArrowButton("Right##TempMenu-Island", ImGuiDir_Right) && g_link.islandNextLevel)
            g_link.islandNextLevel();
    } else if (state == DEBUGUI_STATE_MAIN_MENU) {
        int next = -1;
        if (ImGui::Button("Start Game##TempMenu"))
            next = DEBUGUI_STATE_ISLAND;
        if (ImGui::Button("Play Intro##TempMenu"))
            next = DEBUGUI_STATE_INTRO;
        if (next >= 0) {
            PlayUI("SELECT", DEBUGUI_CHANGE_VOLUME);
            if (g_link.startFade)
                g_link.startFade(DEBUGUI_FADE_KIND_MENU);
            if (g_link.setGameState)
                g_link.setGameState(next);
        }
        if (ImGui::Button("Quit##TempMenu")) {
            PlayUI("SELECT", DEBUGUI_CHANGE_VOLUME);
            if (g_link.requestQuit)
                g_link.requestQuit();
        }
    }
    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::TreeNode("Options##TempMenu")) {
        if (ImGui::CollapsingHeader("Sound Options##TempMenu")) {
            int mode = g_link.musicMode ? g_link.musicMode() : 0;
            if (ImGui::DragInt("Music Mode##TempMenu-Music", &mode) && g_link.setMusicMode)
                g_link.setMusicMode(mode);
            struct {
                const char *label;
                float (*get)(void);
                int group;
                void (*set)(int);
            } steps[] = {
                {"Music Volume##TempMenu-Music", g_link.musicVolume, 0, g_link.setMusicSteps},
                {"Ambient Volume##TempMenu-Music", nullptr, DEBUGUI_GROUP_AMBIENCE, g_link.setAmbientSteps},
                {"SFX Volume##TempMenu-Music", nullptr, DEBUGUI_GROUP_EFFECTS, g_link.setEffectsSteps},
            };
            for (const auto &s : steps) {
                float v = s.get ? s.get() : g_link.groupVolume ? g_link.groupVolume(s.group) : 0.0f;
                if (ImGui::SliderFloat(s.label, &v, 0.0f, 1.0f) && s.set)
                    s.set(int(v * DEBUGUI_VOLUME_STEPS));
            }
            GroupSlider("Stream Volume##TempMenu-Music", DEBUGUI_GROUP_STREAMS);
            GroupSlider("UI Volume##TempMenu-Music", DEBUGUI_GROUP_INTERFACE);
        }
        if (ImGui::CollapsingHeader("Display Options##TempMenu")) {
            static const char *const kComplexity[] = {"_MIN", "SIMPLE", "COMPLEX", "REALTIME", "_MAX"};
            int n = g_link.lightingComplexity ? g_link.lightingComplexity() : 0;
            if (ImGui::Combo("Lighting Complexity##TempMenu", &n, kComplexity, IM_ARRAYSIZE(kComplexity)) &&
                g_link.setLightingComplexity)
                g_link.setLightingComplexity(n);
            OptionCheckbox("Map Interpolation##TempMenu", g_link.mapInterpolation, g_link.setMapInterpolation);
            OptionCheckbox("Mip Interpolation##TempMenu", g_link.mipInterpolation, g_link.setMipInterpolation);
        }
        if (ImGui::CollapsingHeader("Graphics Options##TempMenu"))
            DebugRenderPanelDraw();
        ImGui::TreePop();
    }
    ImGui::End();
}

void DrawSafeAreas()
{
    ImDrawList *list = ImGui::GetForegroundDrawList();
    ImVec2 size = ImGui::GetIO().DisplaySize;
    for (float inset : {DEBUGUI_SAFE_AREA_ACTION, DEBUGUI_SAFE_AREA_TITLE})
        list->AddRect(ImVec2(size.x * inset, size.y * inset), ImVec2(size.x * (1.0f - inset), size.y * (1.0f - inset)),
                      DEBUGUI_SAFE_AREA_COLOUR, 0.0f, 0, 1.0f);
}

/* The frame's debug lines over the scene, under the windows. */
void DrawCollisionLines(const DebugUI *ui)
{
    const RendererFrameState &f = RendererGetFrameState();
    if (ui->lines.empty() || !f.renderWidth || !f.renderHeight)
        return;
    ImDrawList *list = ImGui::GetBackgroundDrawList();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const int32_t viewport[4] = {f.viewport.x, f.viewport.y, f.viewport.width, f.viewport.height};
    for (const DebugLine &line : ui->lines) {
        float a[2], b[2];
        if (!DebugUIProjectLine(f.viewProjection, viewport, (float)f.renderWidth, (float)f.renderHeight, display.x,
                                display.y, line.from, line.to, a, b))
            continue;
        const uint32_t width = line.w[2];
        list->AddLine(ImVec2(a[0], a[1]), ImVec2(b[0], b[1]), line.colour,
                      width >= 1 && width <= DEBUGUI_LINE_MAX_WIDTH ? (float)width : 1.0f);
    }
}

} // namespace

bool DebugUIProjectLine(const float m[16], const int32_t viewport[4], float renderWidth, float renderHeight,
                        float displayWidth, float displayHeight, const float from[3], const float to[3], float a[2],
                        float b[2])
{
    /* Clip coordinates of both ends; depth runs 0 (near) to w, so the near plane is z = 0. */
    float clip[2][4];
    const float *ends[2] = {from, to};
    for (int e = 0; e < 2; e++)
        for (int r = 0; r < 4; r++)
            clip[e][r] = m[r] * ends[e][0] + m[4 + r] * ends[e][1] + m[8 + r] * ends[e][2] + m[12 + r];
    const float kNear = 1e-6f;
    const bool in0 = clip[0][2] >= 0.0f && clip[0][3] > kNear, in1 = clip[1][2] >= 0.0f && clip[1][3] > kNear;
    if (!in0 && !in1)
        return false;
    if (in0 != in1) {
        /* Move the end behind the camera to where the line meets the near plane. */
        float *outside = in0 ? clip[1] : clip[0];
        const float *inside = in0 ? clip[0] : clip[1];
        const float t = inside[2] / (inside[2] - outside[2]);
        for (int r = 0; r < 4; r++)
            outside[r] = inside[r] + (outside[r] - inside[r]) * t;
        if (outside[3] <= kNear)
            return false;
    }
    const float sx = renderWidth > 0.0f ? displayWidth / renderWidth : 1.0f;
    const float sy = renderHeight > 0.0f ? displayHeight / renderHeight : 1.0f;
    float *out[2] = {a, b};
    for (int e = 0; e < 2; e++) {
        const float x = clip[e][0] / clip[e][3], y = clip[e][1] / clip[e][3];
        /* Clip y up, viewport y down. */
        out[e][0] = ((float)viewport[0] + (0.5f + 0.5f * x) * (float)viewport[2]) * sx;
        out[e][1] = ((float)viewport[1] + (0.5f - 0.5f * y) * (float)viewport[3]) * sy;
    }
    return true;
}

/* ---- the dispatch ---- */

bool ImGuiDispatchForge::Init(SDL_Window *window)
{
    KelvoRenderContext *ctx = g_renderContext;
    Renderer *renderer = ctx ? ctx->renderer : nullptr;
    Queue *queue = ctx ? ctx->queue : nullptr;
    Format format = ctx && ctx->postTarget ? ctx->postTarget->mFormat : Format::R8G8B8A8_UNORM;
    return ImGui_ImplSdlTheForge_Init(window, renderer, queue, format);
}

void ImGuiDispatchForge::Shutdown()
{
    ImGui_ImplSdlTheForge_Shutdown();
}

void ImGuiDispatchForge::NewFrame(SDL_Window *window)
{
    ImGui_ImplSdlTheForge_NewFrame(window);
}

void ImGuiDispatchForge::RenderDrawData(ImDrawData *drawData)
{
    KelvoRenderContext *ctx = g_renderContext;
    if (!ctx || ctx->frames.empty())
        return;
    ImGui_ImplSdlTheForge_RenderDrawData(drawData, ctx->CurrentFrame().cmd);
}

bool ImGuiDispatchForge::ProcessEvent(const SDL_Event *event)
{
    UpdateFreeCamera();
    if (event->type == SDL_KEYDOWN) {
        if (event->key.keysym.sym == SDLK_F1)
            g_debugOverlayHidden = !g_debugOverlayHidden;
        if (event->key.keysym.sym == SDLK_F2 && !g_debugUIFreeCamera)
            g_debugGameUIHidden = !g_debugGameUIHidden;
    }
    return ImGui_ImplSdlTheForge_ProcessEvent(event);
}

/* ---- the overlay ---- */

void DebugUISetGameLink(const DebugUIGameLink *link)
{
    g_link = link ? *link : DebugUIGameLink{};
}

const DebugUIGameLink &DebugUIGetGameLink(void)
{
    return g_link;
}

DebugUI *DebugUICreate(SDL_Window *window)
{
    if (g_debugUIInstance)
        return nullptr;
    DebugUI *ui = &g_debugUIObject;
    g_debugUIInstance = ui;
    ui->context = ImGui::CreateContext();
    if (!ui->context) {
        g_debugUIInstance = nullptr;
        return nullptr;
    }
    ui->dispatch = &g_dispatchForge;
    ui->levelSelect = 0;
    ui->subLevelSelect = 0;
    ui->musicTrack = 0;
    ui->gameSpeed = 1.0f;
    ui->pendingActions = 0;
    ui->idle = false;
    ui->lines.clear();
    ui->window = window;
    ImGui::SetCurrentContext(ui->context);
    /* No ini file: nothing of the overlay is read or saved between runs (and nothing is
     * written into the working folder, which may be the game's read-only one). */
    ImGui::GetIO().IniFilename = nullptr;
    if (!ui->dispatch->Init(window)) {
        ImGui::DestroyContext(ui->context);
        ui->context = nullptr;
        g_debugUIInstance = nullptr;
        return nullptr;
    }
    return ui;
}

void DebugUIDestroy(DebugUI *ui)
{
    if (!ui)
        return;
    if (ui->context)
        ImGui::SetCurrentContext(ui->context);
    ui->dispatch->Shutdown();
    ImGui::DestroyContext(ui->context);
    ui->context = nullptr;
    ui->lines.clear();
    ui->lines.shrink_to_fit();
    if (g_debugUIInstance == ui)
        g_debugUIInstance = nullptr;
}

DebugUI *DebugUIGet(void)
{
    return g_debugUIInstance;
}

void DebugUISetTimeScale(DebugUI *ui, float factor)
{
    if (ui)
        ui->gameSpeed = factor;
}

void DebugUIScaleFrameTime(DebugUI *ui, float *frameTime)
{
    if (ui && frameTime)
        *frameTime *= ui->gameSpeed;
}

void DebugUIProcessEvent(DebugUI *ui, const SDL_Event *event, int *wantsMouse, int *wantsKeyboard)
{
    if (!ui || !event)
        return;
    ImGui::SetCurrentContext(ui->context);
    ui->dispatch->ProcessEvent(event);
    /* A hidden overlay draws no window that could hold the keyboard: what ImGui said in
     * its last shown frame must not keep the game's keys from the game. */
    int capture = ImGui::GetIO().WantCaptureKeyboard && !g_debugOverlayHidden ? 1 : 0;
    if (wantsMouse)
        *wantsMouse = capture;
    if (wantsKeyboard)
        *wantsKeyboard = capture;
}

/* Whether this frame's panels would draw nothing, after a built frame that drew nothing
 * too (so that ImGui's own state, its windows' and its last draw data, is already that of
 * an empty frame when building stops). */
static bool NothingToDraw(const DebugUI *ui)
{
    return ui->idle && !g_debugUIEnabled && !g_debugShowSafeAreas && !g_debugShowCollisions;
}

void DebugPanelsDraw(DebugUI *ui)
{
    if (!ui)
        return;
    if (g_debugOverlayHidden) {
        ui->lines.clear();
        return;
    }
    ImGui::SetCurrentContext(ui->context);
    if (NothingToDraw(ui)) {
        /* Building an empty frame costs ImGui a window's begin and end each frame for
         * nothing seen. What the window system fed it meanwhile is dropped, as a built
         * frame would drop it: typed text must not land in a field opened later. */
        ImGuiIO &io = ImGui::GetIO();
        io.InputQueueCharacters.resize(0);
        io.MouseWheel = io.MouseWheelH = 0.0f;
        if (g_link.clearFrameTickCount)
            g_link.clearFrameTickCount();
        DebugUIRunDeferredActions(ui);
        ui->lines.clear();
        return;
    }
    /* Without the master switch there are no windows to point at: the mouse cursor stays
     * as the game set it (hidden unless cheats are enabled). */
    ImGuiIO &io = ImGui::GetIO();
    if (g_debugUIEnabled)
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    else
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ui->dispatch->NewFrame(ui->window);
    if (g_debugUIEnabled) {
        DrawShowHide();
        if (g_debugShowCheats)
            DrawCheats(ui);
        if (g_debugShowGpuTimings)
            DrawGpuTimings();
        if (g_debugShowDebug)
            DrawDebug(ui);
        if (g_debugShowTemp)
            DrawTempMenu();
    }
    if (g_link.clearFrameTickCount)
        g_link.clearFrameTickCount();
    if (g_debugShowSafeAreas)
        DrawSafeAreas();
    if (g_debugShowCollisions)
        DrawCollisionLines(ui);
    ImGui::Render();
    ui->dispatch->RenderDrawData(ImGui::GetDrawData());
    ui->idle = !g_debugUIEnabled && !g_debugShowSafeAreas && !g_debugShowCollisions;
    DebugUIRunDeferredActions(ui);
    /* The lines were for this frame: nothing keeps them, and kept they would grow
     * without end. */
    ui->lines.clear();
}

void DebugUIRender(void)
{
    DebugUI *ui = g_debugUIInstance;
    KelvoRenderContext *ctx = g_renderContext;
    if (!ui || g_debugOverlayHidden || !ctx || !ctx->postTarget || ctx->frames.empty() || NothingToDraw(ui)) {
        DebugPanelsDraw(ui); /* still empties the frame's lines */
        return;
    }
    Cmd *cmd = ctx->CurrentFrame().cmd;
    BindRenderTargetsDesc bind{};
    bind.mRenderTargetCount = 1;
    bind.mRenderTargets[0].pRenderTarget = ctx->postTarget;
    bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_LOAD;
    cmdBindRenderTargets(cmd, &bind);
    DebugPanelsDraw(ui);
    cmdBindRenderTargets(cmd, nullptr);
}

void DebugRenderPanelDraw(void)
{
    if (g_link.modelMode) {
        bool hd = g_link.modelMode() == 1;
        if (ImGui::Checkbox("HD Meshes", &hd) && g_link.setModelMode)
            g_link.setModelMode(hd ? 1 : 0);
    }
    if (g_link.textureMode) {
        static const char *const kTextures[] = {"Retro", "Retro Smooth", "Remastered"};
        int texture = g_link.textureMode();
        if (ImGui::Combo("Textures", &texture, kTextures, IM_ARRAYSIZE(kTextures)) && g_link.setTextureMode)
            g_link.setTextureMode(texture);
    }
    if (g_link.lightingMode) {
        bool lighting = g_link.lightingMode() == 1;
        if (ImGui::Checkbox("HD Lighting", &lighting) && g_link.setLightingMode)
            g_link.setLightingMode(lighting ? 1 : 0);
    }
    if (g_link.retroShader) {
        static const char *const kRetro[] = {"Off", "CRT", "VGA"};
        int retro = g_link.retroShader();
        if (ImGui::Combo("Retro Shader", &retro, kRetro, IM_ARRAYSIZE(kRetro)) && g_link.setRetroShader)
            g_link.setRetroShader(retro);
    }
}

void DebugUIGetSelection(const DebugUI *ui, int *level, int *subLevel, int *musicTrack)
{
    if (!ui)
        return;
    if (level)
        *level = ui->levelSelect;
    if (subLevel)
        *subLevel = ui->subLevelSelect;
    if (musicTrack)
        *musicTrack = ui->musicTrack;
}

void DebugUISelectLevel(DebugUI *ui, int level)
{
    if (!ui)
        return;
    if (level != ui->levelSelect)
        ui->subLevelSelect = 0;
    ui->levelSelect = level;
}

void DebugUISelectSubLevel(DebugUI *ui, int subLevel)
{
    if (ui)
        ui->subLevelSelect = subLevel;
}

void DebugUISelectMusicTrack(DebugUI *ui, int track)
{
    if (ui)
        ui->musicTrack = track;
}

void DebugUIQueueActions(DebugUI *ui, uint32_t actions)
{
    if (ui)
        ui->pendingActions |= actions;
}

void DebugUIRunDeferredActions(DebugUI *ui)
{
    if (!ui)
        return;
    uint32_t a = ui->pendingActions;
    ui->pendingActions = 0;
    if (a & DEBUGUI_ACTION_BREAK) {
        /* Stops only under a debugger; a player's game goes on. */
        VxLogInfo("DEBUGUI", "Break to Debugger asked for.");
        VxDebugBreak();
    }
    if (a & DEBUGUI_ACTION_CODE_FLAGS) {
        PlayUI("START", DEBUGUI_CHANGE_VOLUME);
        if (g_link.codeFlags && g_link.codeFlags[DEBUGUI_CODE_FLAG_ALL_ISLANDS] && g_link.applyCodeFlags)
            g_link.applyCodeFlags();
        if (g_link.codeFlags && g_link.codeFlags[DEBUGUI_CODE_FLAG_ALL_KEYS]) {
            if (g_link.hasKey)
                *g_link.hasKey = 1;
            if (g_link.hasKey2)
                *g_link.hasKey2 = 1;
        }
        if (g_link.codeFlagsChanged)
            g_link.codeFlagsChanged();
    }
    if ((a & DEBUGUI_ACTION_WARP) && g_link.warpToLevel)
        g_link.warpToLevel(ui->levelSelect, ui->subLevelSelect, 1);
    if (a & DEBUGUI_ACTION_MUSIC_PREV) {
        int t = g_link.playingTrack ? g_link.playingTrack() : 0;
        if (t != 0) {
            if (g_link.rewindMusic)
                g_link.rewindMusic();
            if (g_link.playMusicTrack)
                g_link.playMusicTrack(t - 1, DEBUGUI_MUSIC_MODE_DEFAULT);
            ui->musicTrack = t - 1;
        } else {
            PlayUI("BON_BEEP", DEBUGUI_REFUSE_VOLUME);
        }
    }
    if ((a & DEBUGUI_ACTION_MUSIC_STOP) && g_link.stopMusic)
        g_link.stopMusic();
    if (a & DEBUGUI_ACTION_MUSIC_PLAY) {
        if (g_link.rewindMusic)
            g_link.rewindMusic();
        if (g_link.playMusicTrack)
            g_link.playMusicTrack(ui->musicTrack, DEBUGUI_MUSIC_MODE_DEFAULT);
    }
    if (a & DEBUGUI_ACTION_MUSIC_NEXT) {
        int t = g_link.playingTrack ? g_link.playingTrack() : 0;
        if (g_link.rewindMusic)
            g_link.rewindMusic();
        if (g_link.playMusicTrack)
            g_link.playMusicTrack(t + 1, DEBUGUI_MUSIC_MODE_DEFAULT);
        ui->musicTrack = t + 1;
    }
}

void DebugUIClampHitherYon(float hitherYon[2])
{
    for (int i = 0; i < 2; i++)
        if (!(hitherYon[i] > 0.0f))
            hitherYon[i] = DEBUGUI_MIN_CLIP_DISTANCE;
}

void DebugUIGpuTimingRows(const float ms[DEBUGUI_GPU_PASSES], float rows[DEBUGUI_GPU_ROWS])
{
    const float ssao = ms[DEBUGUI_GPU_SSAO_DEPTH_TO_Z] + ms[DEBUGUI_GPU_SSAO_MINIFY] + ms[DEBUGUI_GPU_SSAO_SAMPLE] +
                       ms[DEBUGUI_GPU_SSAO_BLUR];
    rows[0] = ms[DEBUGUI_GPU_DEPTH_PREPASS];
    rows[1] = ssao;
    rows[2] = ms[DEBUGUI_GPU_SSAO_DEPTH_TO_Z];
    rows[3] = ms[DEBUGUI_GPU_SSAO_MINIFY];
    rows[4] = ms[DEBUGUI_GPU_SSAO_SAMPLE];
    rows[5] = ms[DEBUGUI_GPU_SSAO_BLUR];
    rows[6] = ms[DEBUGUI_GPU_MAIN];
    rows[7] = ms[DEBUGUI_GPU_RESOLVE];
    rows[8] = ms[DEBUGUI_GPU_UI];
    rows[9] = rows[0] + ssao + rows[6] + rows[7] + rows[8];
}

const char *DebugUIStateName(int state)
{
    if (state < 0 || state >= int(IM_ARRAYSIZE(kStateNames)) || !kStateNames[state])
        return "?";
    return kStateNames[state];
}

/* ---- debug lines ---- */

void DebugDrawLine(const float from[3], const float to[3], uint32_t colour, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {a, a, b, c};
    AddLine(from, to, colour, w);
}

void DebugDrawCross(const float centre[3], float halfSize, uint32_t colour, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t w[4] = {a, a, b, c};
    for (int axis = 0; axis < 3; axis++) {
        float from[3] = {centre[0], centre[1], centre[2]};
        float to[3] = {centre[0], centre[1], centre[2]};
        from[axis] -= halfSize;
        to[axis] += halfSize;
        AddLine(from, to, colour, w);
    }
}

static uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

void DebugDrawAABB(const float minCorner[3], const float maxCorner[3], uint32_t colour)
{
    float corners[8][3];
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++)
            corners[i][k] = (i >> k) & 1 ? maxCorner[k] : minCorner[k];
    const uint32_t w[4] = {1, 1, 0, FloatBits(1.0f)};
    AddBoxEdges(corners, colour, w);
}

void DebugDrawBox(const float position[3], const float extents[3], const float transform[16], uint32_t colour)
{
    /* Corners at position +- extents, through the column-major transform. */
    float corners[8][3];
    for (int i = 0; i < 8; i++) {
        float p[3];
        for (int k = 0; k < 3; k++)
            p[k] = position[k] + ((i >> k) & 1 ? extents[k] : -extents[k]);
        for (int r = 0; r < 3; r++)
            corners[i][r] = transform[r] * p[0] + transform[4 + r] * p[1] + transform[8 + r] * p[2] + transform[12 + r];
    }
    const uint32_t w[4] = {1, 1, 0, FloatBits(1.0f)};
    AddBoxEdges(corners, colour, w);
}

void DebugDrawTriangle(const float a[3], const float b[3], const float c[3], uint32_t colour)
{
    const uint32_t w[4] = {1, 1, 0, FloatBits(1.0f)};
    AddLine(a, b, colour, w);
    AddLine(b, c, colour, w);
    AddLine(c, a, colour, w);
}

int DebugLineCount(void)
{
    return g_debugUIInstance ? int(g_debugUIInstance->lines.size()) : 0;
}

const DebugLine *DebugLines(void)
{
    return g_debugUIInstance && !g_debugUIInstance->lines.empty() ? g_debugUIInstance->lines.data() : nullptr;
}

void DebugUIReset(void)
{
    if (g_debugUIInstance)
        DebugUIDestroy(g_debugUIInstance);
    g_link = DebugUIGameLink{};
    g_debugOverlayHidden = 0;
    g_debugGameUIHidden = 0;
    g_debugUIEnabled = 0;
    g_debugShowCheats = 1;
    g_debugShowDebug = 1;
    g_debugShowTemp = 1;
    g_debugShowGpuTimings = 0;
    g_debugShowOther = 0;
    g_debugShowSafeAreas = 0;
    g_debugShowCollisions = 0;
    g_debugUIFreeCamera = 0;
    g_debugTick = 1;
    g_resetButton[0] = g_resetButton[1] = 0;
}
