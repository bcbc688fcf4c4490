/*
 * worldcalls_standin.cpp -- the game-world services until their modules land: nothing
 * is loaded or shown, fades are finished at once, cut-scenes end at once, and the
 * frame wrappers run an empty renderer frame.
 */
#include "source/csource/world/worldcalls.h"

#include "render/renderer.h"
#include "source/csource/world/levelstate.h"

static int overlay_linked = 1;

void FADE_Start(int) {}
int FADE_IsDone(void) { return 1; }
int FADE_IsRunning(void) { return 0; }
void FADE_Update(void) {}
void FADE_Suspend(void) {}
void FADE_Resume(void) {}

void TEXT_DestroyAll(void) {}
void TEXT_UpdateAll(void) {}
void MENU_ResetRepeat(void) {}
void MENU_Update(float) {}
void SPRITE_DestroyAll(void) {}
void SPRITE_UpdateAll(void) {}

void LEVEL_Start(int, int) { LevelTickCount = 0; }
void LEVEL_Stop(void) {}
void LEVEL_RestartWorld(void) {}
int LEVEL_IsMapLoaded(void) { return 0; }
void LEVEL_ForgetMap(void) {}

void CUTSCENE_Reset(void) {}
int CUTSCENE_Update(int) { return 1; }

void SCENE_CreateRoot(void) {}
void SCENE_Hide(void) {}
void SCENE_Show(void) {}

static void empty_frame(void)
{
    RendererBeginFrame();
    FADE_Update();
    RendererRenderFrame();
    RendererEndFrame();
}

void SCENE_RenderFrame(void) { empty_frame(); }
void SCENE_RenderCutsceneFrame(void) { empty_frame(); }
void SCENE_RenderMenuFrame(void) { empty_frame(); }
void SCENE_SetCameraActor(void) {}
void SCENE_UpdateSkyPosition(void) {}
int SCENE_IsOverlayLinked(void) { return overlay_linked; }
void SCENE_SetOverlayLinked(int linked) { overlay_linked = linked; }

void CAMERA_Update(void) {}
void CAMERA_UpdateTitleOrbit(void) {}
void CAMERA_UpdateOrbit(void) {}

void FollowCameraStoreTickState(void) {}
void FollowCameraFrameUpdate(float, float) {}
