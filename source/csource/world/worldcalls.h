/*
 * worldcalls.h -- the game-world services that the frame driver, the state switch and
 * the state procedures call: fades, legacy texts, sprites and text menus, level start
 * and stop, cut-scenes, the legacy scene with its frame wrappers, and the camera.
 *
 * Each service belongs to a game-world module of its own (fade.h, text.h, sprite.h,
 * menu.h, level.h, cutscene.h, scene.h, camera.h, followcamera.h).
 *
 * Platform services: the renderer (frame wrappers).
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

/* Screen fades: kind 0 cancel, 1 fade in from black, 8 fade out to black. */
void FADE_Start(int kind);
/* 1 when no fade is running or the running one has finished. */
int FADE_IsDone(void);
/* 1 while a fade step runs. */
int FADE_IsRunning(void);
void FADE_Update(void);
void FADE_Suspend(void);
void FADE_Resume(void);

/* Legacy texts, text menus and sprites. */
void TEXT_DestroyAll(void);
void TEXT_UpdateAll(void);
void MENU_ResetRepeat(void);
void MENU_Update(float frameTime);
void SPRITE_DestroyAll(void);
void SPRITE_UpdateAll(void);

/* Level start and stop; the level's state they keep is in levelstate.h. */
/* Starts a level (level number, sub-level; 1024 and 2048 are the special modes). */
void LEVEL_Start(int level, int subLevel);
void LEVEL_Stop(void);
void LEVEL_RestartWorld(void);
/* 1 while a level map is loaded. */
int LEVEL_IsMapLoaded(void);
/* Forgets the current level map. */
void LEVEL_ForgetMap(void);

/* In-engine cut-scenes (cutscene.h): Reset arms one; Update plays cut-scene id one tick
 * at a time and returns non-zero once it has ended (4 when it could not load). */
void CUTSCENE_Reset(void);
int CUTSCENE_Update(int id);

/* The legacy scene. */
void SCENE_CreateRoot(void);
void SCENE_Hide(void);
void SCENE_Show(void);
/* Frame wrappers: begin a renderer frame, run the fade step, draw and present. */
void SCENE_RenderFrame(void);
void SCENE_RenderCutsceneFrame(void);
void SCENE_RenderMenuFrame(void);
void SCENE_SetCameraActor(void);
void SCENE_UpdateSkyPosition(void);
/* The legacy 2-D overlay actor: linked into the scene or not. */
int SCENE_IsOverlayLinked(void);
void SCENE_SetOverlayLinked(int linked);

/* The camera: per-tick updates, the per-frame look-at, and the listener points. */
void CAMERA_Update(void);
void CAMERA_UpdateTitleOrbit(void);
void CAMERA_UpdateOrbit(void);
void CAMERA_LookAt(void);
void CAMERA_GetListener(vx_int32 position[3], vx_int32 lookAt[3]);
/* The follow camera stores the tick's target for the frames' interpolation. */
void FollowCameraStoreTickState(void);
/* The follow camera's per-frame step (frame time in seconds, interpolation factor);
 * the renderer's draw-list build calls it through the game's renderer link. */
void FollowCameraFrameUpdate(float frameTime, float interpolation);
