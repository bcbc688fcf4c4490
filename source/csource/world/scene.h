/*
 * scene.h -- the level's legacy scene: a tree of Vorlex actors under one root.
 *
 *   SceneRoot (order table of 1024 buckets)
 *     CameraActor
 *       OverlayRoot            the 2-D overlay: sprites and texts hang here
 *     CharacterHandle          180 character actors (with 180 "char1" models), and
 *                              the snow flakes' actors once the snow is placed
 *     MapHandle                one actor per map piece (512 "map1" models)
 *     ShadowHandle             180 shadow actors
 *     light actors             up to 48 slots; slot 47 holds the ambient light
 *     sky actor                the sky dome, when one is made
 *
 * The root, the camera and the overlay live for the whole run; the three group actors
 * with their pools are made at every level start and freed at every level stop; the
 * lights are rebuilt from the level map by every SCENE_CreateLights. The newer renderer
 * draws the game from the render feed of the strats (scenefeed.h) and the high-definition
 * assets: of this scene
 * it uses the camera, the lights, the groups' visibility and the frame wrappers.
 *
 * Every table is bounded: a light past the last free slot (or past the library's 48
 * enabled lights) and a duplicate piece model past the 512th are logged and skipped.
 *
 * Main thread only.
 *
 * Platform services, all in one place: the renderer's frame calls (render/renderer.h),
 * the screen pixelmap's size (the camera's aspect), the current world and sub-level
 * and the game state (app/gameproc.h, app/gamestate.h), the lighting option
 * (app/options.h), the game database's background colours, the material hook (model
 * conversion), the legacy camera's pose (CameraState, camera.h), the snow effect's flakes
 * (strat/specfx.h), and the levelled log (category "SCENE").
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1db.h"

struct LevelMap;
struct SetModel;
struct ModelSet;

#define SCENE_CATEGORY "SCENE"

#define SCENE_MAP_MODELS 512     /* "map1" models, and the most duplicated piece models */
#define SCENE_CHARACTERS 180     /* character and shadow actors, "char1" models */
#define SCENE_MAP_MODEL_NAME "map1"
#define SCENE_CHARACTER_MODEL_NAME "char1"
#define SCENE_LIGHT_SLOTS 48     /* light-actor slots */
#define SCENE_AMBIENT_SLOT 47    /* the slot of the ambient light */
#define SCENE_ORDER_TABLE_SIZE 1024
#define SCENE_ORDER_TABLE_FLAGS 64 /* VX_OTF_SORTED */
#define SCENE_ORDER_TABLE_TYPE 1   /* VX_SORT_AVERAGE */
#define SCENE_HITHER 0.1f          /* the camera's near distance */
#define SCENE_FIELD_OF_VIEW 11284  /* 16-bit angle, about 62 degrees */

/* Bits of the first word of a map-piece model's user block. */
#define SCENE_MODEL_PLACED 0x1        /* a piece shows it: the next piece gets a copy */
#define SCENE_MODEL_FACES_CAMERA 0x2  /* from the model set's camera-facing value */

/* Material modes (MaterialMode). */
#define SCENE_MATERIAL_LEVEL 1
#define SCENE_MATERIAL_CUTSCENE 2

/* The scene's actors (null until made). */
extern vx_actor *SceneRoot;
extern vx_order_table *SceneOrderTable;
extern vx_actor *CameraActor;
extern vx_actor *OverlayRoot;
extern vx_actor *CharacterHandle, *MapHandle, *ShadowHandle;
/* Light-actor slots and the number of lights made by the last SCENE_CreateLights. */
extern vx_actor *SceneLights[SCENE_LIGHT_SLOTS];
extern int SceneLightCount;
/* 1 while the scene is hidden. */
extern int SceneHidden;
/* Cleared-background flag and the two background colours (the renderer reads them). */
extern int SceneBackgroundClear;
extern vx_uint32 SceneBackgroundColour[2];
/* 1 in level play (MATERIAL_SetLevelMode), 2 while the cut-scene player loads models. */
extern int MaterialMode;

/* The pools. */
extern vx_model *MapPieceModels[SCENE_MAP_MODELS];
extern vx_actor *CharacterActors[SCENE_CHARACTERS];
extern vx_model *CharacterModels[SCENE_CHARACTERS];
extern vx_actor *ShadowActors[SCENE_CHARACTERS];
/* Map-piece actors made by the last SCENE_CreatePieceActors. */
extern int ScenePieceActorCount;
/* Copies of map-piece models made for pieces that show a model already shown. */
extern vx_model *DuplicatedPieceModels[SCENE_MAP_MODELS];
extern int DuplicatedPieceCount;
/* The sky dome ("backmodel") and its actor; none in the game's own flow. */
extern vx_actor *SkyActor;
extern vx_model *SkyModel;

/* The dark-level effect: while it is on the level is black but for one point light
 * (three channel values and two 20.12 radii), and pieces share their models unlit.
 * The level effect sets it (SCENE_SetDarkLevel). */
typedef struct SceneDarkLight {
    vx_int32 red, green, blue;            /* channel values, 0..511 */
    vx_int32 innerRadius, outerRadius;    /* 20.12 */
} SceneDarkLight;
extern int SceneDarkLevel;
extern SceneDarkLight SceneDarkLevelLight;
void SCENE_SetDarkLevel(int on, const SceneDarkLight *light);

/* Extra lights after the level's own (the hero's light of the level effects): called
 * at the end of every SCENE_CreateLights; it adds its lights with SCENE_AddLight. */
typedef void SceneLightsHook(void);
void SCENE_SetLightsHook(SceneLightsHook *hook);

/* ---- Life cycle ---- */

/* The root, its order table, the camera and the overlay; once at game set-up. */
void SCENE_CreateRoot(void);
/* The three group actors with their pools (level start). */
void SCENE_CreateHandles(void);
/* Frees the sky, the pools and the group actors with everything under them. */
void SCENE_DestroyHandles(void);
/* Unlinks and frees a model (or an actor with its subtree) and clears the pointer; a null
 * pointer is left alone. */
void SCENE_FreeModel(vx_model **model);
void SCENE_FreeActor(vx_actor **actor);
/* 1 while the group actors exist. */
int SCENE_HandlesExist(void);
void SCENE_Show(void);
void SCENE_Hide(void);
void SCENE_HideCharacters(void);

/* ---- Lights and pieces ---- */

/* Rebuilds the light actors from map (ambient, point and directional lights). */
void SCENE_CreateLights(const struct LevelMap *map);
/* Links light under the root and enables it in the next free slot (the ambient slot
 * only for an ambient light); 1, or 0 when no slot or enable is free (logged, the
 * actor freed). */
int SCENE_AddLight(vx_actor *light);
/* One actor per piece of map whose map-piece model has a prepared mesh. */
void SCENE_CreatePieceActors(const struct LevelMap *map);
/* The map the piece actors were made from (null without pieces). */
const struct LevelMap *SCENE_Map(void);
/* model, or a registered copy for a model that a piece shows already. */
vx_model *MODEL_DuplicateMapPiece(vx_model *model);

/* ---- Camera and sky ---- */

/* Places the camera actor at a pose (12-bit angles, 20.12 position). */
void SCENE_PlaceCamera(vx_uint16 pitch, vx_uint16 yaw, const vx_int32 position[3]);
/* The frame driver's calls: the camera actor at CameraState's pose; the sky over it
 * (kind 0 while hidden or without pieces, else the map's background index). */
void SCENE_SetCameraActor(void);
void SCENE_UpdateSkyPosition(void);
/* The sky over a pose: kind 0 does nothing. */
void SCENE_PlaceSky(int kind, const vx_int32 position[3]);
/* The cut-scene player's form: kind 0 frees the sky; 43 also turns it. */
void SCENE_UpdateSky(int kind, const vx_int32 position[3], vx_uint16 startAngle);
/* Builds the sky dome of the map's background index (nothing calls it in the game). */
void SCENE_CreateSky(const struct LevelMap *map);

/* ---- Frame wrappers ---- */

/* Each: RendererBeginFrame, FADE_Update, RendererRenderFrame, RendererEndFrame. */
void SCENE_RenderFrame(void);
void SCENE_RenderCutsceneFrame(void);
void SCENE_RenderMenuFrame(void);
void SCENE_RenderOtherFrame(void);

/* The legacy 2-D overlay: linked under the camera or not (the ';' key). */
int SCENE_IsOverlayLinked(void);
void SCENE_SetOverlayLinked(int linked);

/* ---- Materials and models ---- */

void MATERIAL_SetLevelMode(void);
/* The cut-scene player's per-model step: changes nothing, 0. */
int MODEL_ConvertNothing(struct SetModel *setModel, vx_model *model);

/* Allocation for converted models (the level arena); null when it does not fit. */
typedef void *SceneAllocFn(size_t size);
typedef vx_material *SceneMaterialFn(const char *name);
#define SCENE_CONVERT_TEXEL 0x1 /* inset the mapping half a texel (texel-centre option) */
/* Converts a model of a set into model (its arrays from alloc): 3 vertices a triangle
 * and 4 a quad, 1 and 2 faces; materials through materialFn. 1 when converted, 0 for
 * a model without vertices, faces or normals, or when alloc fails (logged). */
int MODEL_ConvertSetModel(const struct SetModel *setModel, vx_model *model, int flags, SceneAllocFn *alloc,
                          SceneMaterialFn *materialFn);
/* The conversion's material look-up (the "(NON MAP)" copies of prelit materials). */
vx_material *MATERIAL_FindConverted(const char *name);
/* A registered copy of material named name, neither prelit nor marked as a map one. */
vx_material *MATERIAL_CloneNonMap(vx_material *material, const char *name);

/* ---- Strats, snow, option and title models (nothing in the game's flow calls these) ---- */

#define SCENE_SHADOW_MODEL "shadowModel" /* the flat shadow quad MATERIAL_InitHooks builds */
#define SCENE_OPTION_MODELS 80           /* 16 groups of five */

/* Places every visible strat with a model set: a flat shadow just above its floor (the
 * square material for a box strat, else the circle), and one character actor per model
 * of its set on the set's numbered slots, at the strat's scale, angles and position.
 * Actors of strats not shown are hidden. */
void SCENE_SyncStrats(void);

/* The option group under the camera with its 80 actors and "optmodel1" models. */
extern vx_actor *OptionGroup;
extern vx_actor *OptionActors[SCENE_OPTION_MODELS];
extern vx_model *OptionModels[SCENE_OPTION_MODELS];
extern vx_uint16 SceneOptionSpin; /* 16-bit turn of the shown set about y */
void SCENE_CreateOptionModels(void);
void SCENE_FreeOptionModels(void);
/* Numbers the set's models from the option models' own counter (as MODEL_AssignSlots). */
void SCENE_AssignOptionSlots(struct ModelSet *set);
void SCENE_HideOptionGroups(void);
/* Hides every option actor, turns the group by SceneOptionSpin at (0, 0.06, -0.5) in
 * front of the camera and shows the first actors, one per model of the set. */
void SCENE_ShowOptionSet(const struct ModelSet *set);

/* The falling snow on the character group: one actor per flake of the running snow effect
 * (strat/specfx.h), all showing the one "snowmod" model. SCENE_SyncStrats calls it. */
#define SCENE_SNOW_ACTORS 100 /* the most flakes a snow effect makes */
extern vx_model *SnowModel;
extern vx_actor *SnowActors[SCENE_SNOW_ACTORS];
extern int SnowActorCount;
/* Makes the model and the flakes' actors when they are missing (not without the groups or
 * without snow), then places each flake facing the camera, scaled by its size; actors
 * left without a flake are hidden. Flakes past the pool are logged and left out. */
void SCENE_UpdateSnow(void);
/* Removes and frees the snow model and actors (SCENE_DestroyHandles). */
void SCENE_FreeSnow(void);

/* The title screen's two hero models of the old front end: empty updateable models
 * "tarqcmod" and "tarqrocmod", each on a model actor under the camera, scaled and moved
 * a little in front of it. LEVEL_Stop frees them. */
#define SCENE_TITLE_MODELS 2
extern vx_model *TitleModels[SCENE_TITLE_MODELS];
extern vx_actor *TitleActors[SCENE_TITLE_MODELS];
void SCENE_CreateTitleModels(void);
void SCENE_FreeTitleModels(void);

/* Forgets the option, snow and title models (SCENE_Reset). */
void SCENE_ResetSyncModels(void);

/* ---- Tests ---- */

/* Forgets every pointer and value (after the library ended). */
void SCENE_Reset(void);
