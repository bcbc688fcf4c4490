/*
 * modelset.h -- model sets (".mod" files): the models of map pieces, strat objects,
 * effects and camera geometry, with their collision polygons.
 *
 * Sets are read into the game arena and filed in scope lists (0 sub-level, 1 world,
 * 3 permanent) that the level start empties by lifetime. For the track (map-piece)
 * set of a level only the models that the running map places are kept: the others'
 * data is rolled back out of the arena as soon as they are read, and the kept ones
 * are listed with ModelSlot giving each model number's place in that list.
 *
 * File layout (little-endian): u16 model count; u16 set flags (bit 0: collision
 * polygons follow each model); per model: u32 radius (20.12), 72-byte model block,
 * u32 vertex count nv, nv x 8-byte vertices, nv x 8-byte normals, u32 face count nf,
 * nf x 84-byte faces (20-byte short form: bytes 64..83 of the full one), then with
 * flag bit 0: u16 floor count, u16 wall count, (floors + walls) x 44-byte polygons.
 *
 * Platform services (worldservices.h): game arena with marks, WAD 32 with the wad file system,
 * the game-data folder for loose sets, the renderer's model link.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

struct LevelMap;

typedef struct ModelVertex {
    vx_int16 x, y, z, unused;
} ModelVertex;

/* The 72-byte model block: centre offset, camera-facing flag, the rest as read. */
typedef struct ModelBlock {
    vx_int16 centre[3];
    vx_int16 facesCamera;
    vx_uint8 rest[64];
} ModelBlock;

#define MODEL_FACE_QUAD 8     /* four vertex indices, else three */
#define MODEL_FACE_MIRROR 16  /* texture mirrored along u */

typedef struct ModelFace {
    char material[64];    /* NUL-terminated; "psx model face" in the short form */
    vx_uint8 extra1[8];   /* bytes 64..71, as read */
    vx_uint16 index[4];
    vx_uint8 extra2[3];   /* bytes 80..82, as read */
    vx_uint8 flags;
} ModelFace;

typedef struct CollisionEdge {
    vx_int16 a, b;
    vx_int32 d;
} CollisionEdge;

typedef struct CollisionPoly {
    vx_uint8 flags;
    vx_uint8 type;
    vx_uint16 edgeBits;
    CollisionEdge edge[4];
    vx_int16 slopeX, slopeZ;
    vx_int32 height;
} CollisionPoly;

static_assert(sizeof(ModelBlock) == 72, "model block is 72 bytes");
static_assert(sizeof(ModelFace) == 84, "faces are 84 bytes");
static_assert(sizeof(CollisionPoly) == 44, "collision polygons are 44 bytes");

typedef struct SetModel {
    vx_uint32 radius;
    ModelBlock block;
    vx_uint32 vertexCount;
    ModelVertex *vertices;
    ModelVertex *normals;   /* 4.12 */
    vx_uint32 faceCount;
    ModelFace *faces;
    vx_uint16 floorCount;
    vx_uint16 wallCount;
    CollisionPoly *polys;   /* floors first, then walls */
} SetModel;

#define MODEL_SET_COLLISION 1

typedef struct ModelSet {
    vx_uint16 modelCount;
    vx_uint16 flags;
    SetModel *models;
    vx_uint32 firstSlot;   /* 1-based scene slot of model 0, set at level start */
    vx_uint32 unused;
    /* written by the renderer's link (render/hdassets.h) */
    char baseName[64];     /* the name the set was linked with, cut to 63 characters */
    vx_int32 linkedTheme;  /* theme of the themed model linked, -1 for the plain one */
    vx_uint64 hdModel;     /* AssetHandle of the object model */
} ModelSet;

#define MODEL_CATEGORY "MODEL"
#define MODEL_SCOPE_SUBLEVEL 0
#define MODEL_SCOPE_WORLD 1
#define MODEL_SCOPE_PERMANENT 3
#define MODEL_SCOPE_NONE 4
#define MODEL_SCOPE_MAX 128
#define MODEL_KEPT_MAX 256

/* Face forms. */
#define MODEL_FACES_FULL 0
#define MODEL_FACES_SHORT 1

/* The scope lists (index 2 is never used). */
extern ModelSet *ModelScopes[4][MODEL_SCOPE_MAX];
extern vx_uint32 ModelScopeCount[4];
/* The kept track models and each model number's index among them. */
extern SetModel *KeptModels[MODEL_KEPT_MAX];
extern vx_uint32 KeptModelCount;
extern vx_uint32 ModelSlot[MODEL_KEPT_MAX];

typedef void ModelBeforeFn(vx_uint32 index, int faceForm, void *user);
typedef void ModelAfterFn(vx_uint32 index, SetModel *model, int faceForm, void *user);

/* Parses a whole .mod file held in memory into set (game arena), calling the hooks
 * around each model. Returns set, or null with the error recorded and logged, the
 * arena rolled back and set untouched. */
ModelSet *MODEL_ReadSetBuffer(const char *name, const void *data, size_t size, ModelSet *set, int faceForm,
                              ModelBeforeFn *before, ModelAfterFn *after, void *user);
/* The same for a file read through the installed file system; null (silently) when it
 * does not open. */
ModelSet *MODEL_ReadSet(const char *name, ModelSet *set, int faceForm, ModelBeforeFn *before,
                        ModelAfterFn *after, void *user);
/* A loose set under the game-data folder, full faces, filed by scope (even when the
 * read failed, the record then being as it was). */
ModelSet *MODEL_LoadSet(const char *name, ModelSet *set, int scope);
/* A set from WAD 32, filed by scope when read; linked to its high-definition model
 * in every case. */
ModelSet *MODEL_LoadSetFromWad(const char *name, ModelSet *set, int scope);
/* The camera's collision set: loose, short faces, not filed. */
ModelSet *MODEL_LoadCameraSet(const char *name, ModelSet *set);
/* The level's track set: loose, full faces, only the models the map places are kept
 * (the kept list is emptied first). */
ModelSet *MODEL_LoadTrackSet(const char *name, ModelSet *set, const struct LevelMap *map);
/* The same with short faces, adding to the kept list (nothing is kept). */
ModelSet *MODEL_LoadTrackSetShort(const char *name, ModelSet *set, const struct LevelMap *map);
/* Cut-scene sets: model i is kept when the first of maps[0..mapCount-1] with the style
 * and with pieces has model i as its first piece. */
ModelSet *MODEL_LoadCutsceneSets(const char *name, ModelSet *set, struct LevelMap *const *maps, int mapCount,
                                 int style);
/* Files a set by scope (0, 1, 3; 4 and others are logged and not filed). */
void MODEL_FileSet(const char *name, ModelSet *set, int scope);
/* Empties a scope list. */
void MODEL_ClearScope(int scope);
/* Empties the kept list. */
void MODEL_ClearKept(void);
/* Slot numbering: the counter restarts (scene group actors created); one set gets the
 * next slots; every listed set (scopes 3, 1, 0 in list order) gets its slots. */
void MODEL_ResetSlotCounter(void);
/* Every scope list and the kept models empty and the slot counter 0, as at program
 * start (the sets live in the game arena). */
void MODEL_Reset(void);
void MODEL_AssignSlots(ModelSet *set);
void MODEL_AssignAllSlots(void);
