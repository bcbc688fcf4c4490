/*
 * camera.h -- the legacy camera: the game's own camera in the world's integer units.
 *
 * It owns the camera pose that the scene, the sky, the sound listener and the renderer
 * read (CameraState), the rig of values that steer it (CameraRig: the object followed,
 * heights, distances, eased yaws and offsets), the per-level camera data, and one
 * update per 30 Hz tick chosen by the game state:
 *  - in play, CAMERA_Update: CAMERA_UpdateFollow, which feeds the smoothed follow
 *    camera (followcamera.h), or the direct camera step CAMERA_UpdateOriginal, which
 *    moves CameraState itself and keeps it out of walls with the level's camera
 *    collision model;
 *  - on a world's island map, CAMERA_UpdateOrbit; on the title screen and in the
 *    credits, CAMERA_UpdateTitleOrbit.
 * Once per rendered frame CAMERA_LookAt turns CameraState toward the rig's look-at
 * point. Strat commands steer the rig through its fields.
 *
 * Units: positions i32 world units (20.12), angles 12-bit in u16. Where the rig hands
 * values to the follow camera, lengths are divided by 4096 into floats and a 12-bit
 * angle a becomes a / 4096 x 2 pi radians.
 *
 * Per-level data: "camera/tk%02d.cam" (the level style), exactly 256 bytes: byte k is
 * the camera model used for every map piece whose model is k, a model of the camera
 * model set "track/tk%02d_cam.mod" against whose collision polygons the camera is
 * tested. Both are read as loose files of the game-data folder (the one-file reader).
 *
 * Platform services, in one place: the game's side through CameraGameLink (the player,
 * the player-pause count, the recentre-animation flag, the island's level number, the
 * game state; installed by the game, every entry may be null); the pad word, sticks,
 * camera buttons and pad type (gameinput.h), the dead zone (config.h) and the
 * camera-invert bytes of the option block (save.h); the current level style
 * (CurrentStyle); the game arena (world services) for the camera map's piece table.
 * Main thread only.
 */
#pragma once

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/world/collision.h"
#include "vorlex/core/fw/vxtypes.h"

struct Strat;

/* The camera pose. */
typedef struct CameraStateRecord {
    vx_uint16 pitch, yaw, roll; /* 12-bit */
    vx_uint16 lens;             /* written by the cut-scene player */
    vx_int32 x, y, z;
    vx_int32 w;                 /* 0 when copied from the follow camera */
    float fov;                  /* radians; 62 degrees at start */
    vx_int32 adjust[3];         /* three values that strat programs read and set */
} CameraStateRecord;

/* A pose: three 12-bit angles and a pad, then the position and w. */
typedef struct CameraPose {
    vx_uint16 angle[3];
    vx_uint16 pad;
    vx_int32 x, y, z, w;
} CameraPose;

#define CAMERA_PROBES 7        /* hints: 0 the centre, 1..6 the wall points */
#define CAMERA_MODE_NONE 0     /* no target, or the title scene */
#define CAMERA_MODE_ISLAND 1
#define CAMERA_MODE_LEVEL 2
#define CAMERA_UNSET_YAW 0xFFFF
#define CAMERA_FOV_START 1.0821041f /* 62 degrees */
#define CAMERA_LOOK_LIFT 1280
#define CAMERA_DOOR_CELL_HALF 2048          /* a door's cell corner to its centre (20.12) */
#define CAMERA_ISLAND_VIEW_DISTANCE 16384   /* a hero-less island seen from 4 units away */
#define CAMERA_ISLAND_VIEW_HEIGHT 10240     /* and 2.5 units above its arrival door */
#define CAMERA_ISLAND_VIEW_YAW 512          /* from the south-west, across the map (12-bit) */
#define CAMERA_WOBBLE_END 0xFACE
#define CAMERA_WOBBLE_ENTRIES 22   /* entry 0, twenty steps, the end marker */

typedef struct CameraRigRecord {
    struct Strat *subject;       /* followed; null = none */
    struct Strat *secondSubject; /* looked at too */
    vx_int32 camHeight;          /* height above the subject set by the strats */
    vx_int32 height;             /* working height */
    vx_int32 camDist;            /* distance set by the strats */
    vx_int32 dist;               /* working distance */
    vx_uint16 yaw;               /* desired yaw */
    vx_int16 yawOffset;          /* swing added to the subject's yaw (multiples of 64) */
    vx_int32 mode;               /* CAMERA_MODE_* */
    CameraPose lookAt;
    vx_uint32 wobbleAmplitude;
    vx_uint32 wobbleIndex;       /* 0 off, 1.. the table entry next applied */
    vx_int32 holdTicks;          /* direct camera frozen; the orbit's turning counter */
    vx_int32 lookLift;           /* look-at height above the followed height */
    vx_int32 swingTargetX, swingTargetZ, swingX, swingZ, swingVelX, swingVelZ;
    vx_int32 lookAtVelY, camVelY;
    CollHint probeCache[CAMERA_PROBES];
    LevelMap cameraMap;          /* the map with camera model numbers per piece */
    vx_int16 yawVel;
    vx_int32 distVel;
    vx_int32 collided;           /* the direct step's first camera test hit a wall */
    vx_int32 floorOnlyTicks;     /* ticks of floor-only tests left */
    vx_uint16 rememberedYaw;     /* CAMERA_UNSET_YAW = unset */
    vx_uint8 resetRequested;
    vx_uint32 zoomStep;          /* 0..2 */
    vx_int32 groundTrack, trackedY, trackedYVel;
    const void *lastRide;        /* the subject last seen riding */
    vx_uint8 frozen;             /* set by the end-of-level tally */
    vx_int32 prevDigital;
    vx_int32 orbitSettled;
    vx_uint32 orbitYawSpeed, orbitVelY;
    vx_uint8 useFollowCamera;    /* 1 from start-up */
} CameraRigRecord;

extern CameraStateRecord CameraState;
extern CameraRigRecord CameraRig;
/* The level's camera model set and its behaviour bytes. */
extern ModelSet CameraModels;
extern vx_uint8 CameraBehaviour[256];
/* The vertical wobble, entry 0 then -220 ... 25 and the end marker. */
extern const vx_int32 CameraWobbleTable[CAMERA_WOBBLE_ENTRIES];

/* What the camera reads of the game above it; every entry may be null (no player, not
 * paused, no recentre animation, island level 0, state GS_GAME). */
typedef struct CameraGameLink {
    struct Strat *(*player)(void);
    int (*playerPaused)(void);   /* the player-pause count (non-zero: paused) */
    int (*recentreAnim)(void);   /* the player's recentre-animation flag */
    int (*islandLevel)(void);    /* the island's current level number */
    int (*gameState)(void);
} CameraGameLink;

/* Installs the link (copied); null removes it. */
void CAMERA_SetGameLink(const CameraGameLink *link);
/* The link in force (all null when none is installed). */
const CameraGameLink *CAMERA_GetGameLink(void);

/* Back to the start-up values: the pose, the rig, the link, the camera data and the
 * follow camera; the maths' camera-relative functions read CameraState. */
void CAMERA_Reset(void);

/* Level set-up: the behaviour file and camera model set of the map's style, the camera
 * map, the rig cleared, the follow camera's sweep on, mode 2. */
void CAMERA_LoadLevel(const LevelMap *map);
/* Reads 256 bytes of path through the one-file reader into buffer; 1 when read. */
int CAMERA_ReadBehaviourFile(const char *path, vx_uint8 buffer[256]);
void CAMERA_RequestReset(void);
/* Places the camera behind (style 1: in front of) the subject; needs a subject. */
void CAMERA_ResetBehindTarget(void);
/* Resets the height and turns the camera to face the subject. */
void CAMERA_RecentreBehindTarget(void);
/* 720 on styles 1 and 11, else camHeight clamped to 1400..4096. */
vx_int32 CAMERA_DefaultHeight(void);
/* fmod(b - a + 3 pi, 2 pi) - pi. */
float CAMERA_AngleDelta(float a, float b);

/* Per tick in play: the follow steering or the direct step. */
void CAMERA_Update(void);
void CAMERA_UpdateFollow(void);
void CAMERA_UpdateOriginal(void);
/* The island map. */
void CAMERA_ResetToPlayer(void);
void CAMERA_UpdateOrbit(void);
/* The title scene and the credits. */
void CAMERA_ClearTargets(void);
void CAMERA_UpdateTitleOrbit(void);
/* Copies the follow camera's pose back into the rig and CameraState. */
void CAMERA_SyncFromFollow(void);
/* Turns camera toward target's position: pitch and yaw set, roll cleared. */
void CAMERA_LookAt(CameraStateRecord *camera, const CameraPose *target, int roll);
/* The per-frame call: CAMERA_LookAt(&CameraState, &CameraRig.lookAt, 2048). */
void CAMERA_LookAt(void);
/* The listener points: CameraState's position and the look-at point. */
void CAMERA_GetListener(vx_int32 position[3], vx_int32 lookAt[3]);

/* The 12-bit angle as follow-camera radians. */
float CAMERA_AngleToRadians(vx_int32 angle);
