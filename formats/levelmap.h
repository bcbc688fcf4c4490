/*
 * levelmap.h -- level map files (".MAP"): one sub-level's map pieces, strat placements
 * with their paths, doors, point lights, directional lights and ambient colour.
 *
 * MAP_Read turns a file into a LevelMap in the game arena; the file body is kept
 * there too (the lighting pointers point into it). MAP_Load names the file
 * "MP%03d_%02d.MAP" by level and sub-level and reads it from the maps WAD.
 *
 * File layout (little-endian, no alignment): u32 body size, then the body: u16
 * version (above 20: 14-byte pieces, else 10), u16 platform, u8 skip1 + skip1 bytes,
 * u16 waypoint count, 3 x u16 header words, u16 level style, 6 x u32 header values,
 * 2 unread bytes, u16 piece count, u8 skip2 + skip2 bytes, u16 start angle; pieces
 * (u16 x cell, u16 y step, u16 z cell, s16 angle, u8 model low, u8 model high, [4
 * unread]); u16 object count, objects (8 x u32 parameters, 3 x i32 position, 3 x u16
 * angles, u8 name length + name, u16 waypoint count, waypoints of 3 x i32 + u32
 * value); u16 door count, doors of 7 x u16; u16 light count, lights of 3 x i32, 4 x
 * u8 colour, 2 x i32 radii; 3 directional lights of 4 x i16 direction and 4 x u8
 * colour; 3 x u8 ambient colour.
 *
 * Platform services (worldservices.h): game arena with marks, WAD 29 with the wad file system,
 * the renderer's map link.
 */
#pragma once

#include "formats/gamemath.h"
#include "vorlex/core/fw/vxtypes.h"

#define MAP_CATEGORY "MAP"
#define MAP_SLOTS 64
#define MAP_MAX_PIECES 512
#define MAP_NAME_MAX 25
#define MAP_STYLE_COUNT 25

typedef struct MapPosState {
    vx_uint32 reserved0;
    vx_uint16 reserved1, reserved2;
    vx_int32 x, y, z;
    vx_uint32 reserved3;
} MapPosState;

typedef struct MapWaypoint {
    struct MapWaypoint *next;
    struct MapWaypoint *prev;
    MapPosState state;    /* working state */
    MapPosState initial;  /* initial state */
    vx_uint32 value;
} MapWaypoint;

typedef struct MapObject {
    vx_uint32 *params;         /* the eight u32 of the file */
    MapWaypoint *firstWaypoint; /* null without a path */
    vx_int32 x, y, z;
    vx_uint32 flags;            /* 0 when read; the strat commands set MAPOBJ_* */
    vx_uint16 angle[3];
    char name[MAP_NAME_MAX + 1];
} MapObject;

/* Map-object flags, kept while the level stays loaded. */
#define MAPOBJ_REMOVED 0x1   /* neither solved nor placed again */
#define MAPOBJ_ACTIVATED 0x2
#define MAPOBJ_COLLECTED 0x4 /* not placed again */

typedef struct MapPiece {
    vx_uint16 angle[3]; /* 0, the file's yaw, 0 */
    vx_int32 x, y, z;
} MapPiece;

typedef struct MapDoor {
    vx_int32 x, y, z;       /* cell, step, cell */
    vx_int32 targetWorld;
    vx_int32 targetSubLevel;
    vx_int32 flags;
    vx_int32 link;
} MapDoor;

typedef struct MapLight {
    vx_int32 x, y, z;
    vx_uint32 reserved;
    vx_uint8 red, green, blue, unused;
    vx_int32 innerRadius;
    vx_int32 outerRadius;
} MapLight;

/* value[] index of header value 3, the background (sky) index: the level number by which
 * the renderer names the level's sky and picks its level colours. */
#define MAP_VALUE_BACKGROUND 2

typedef struct LevelMap {
    MapWaypoint *waypoints;
    MapObject *objects;
    vx_uint32 objectCount;
    vx_uint32 waypointCount;
    vx_uint32 value[6];      /* header values 1..6: [1] music, [2] sky, [3] effect, [5] ambient sound */
    vx_uint32 version;
    vx_uint32 doorCount;
    vx_uint32 lightCount;
    MapLight *lights;
    /* Directional lights 1..3 (direction: four i16, colour: four u8) and the ambient
     * colour (three u8), in the file body or the built-in block. */
    const vx_uint8 *dirDirection[3];
    const vx_uint8 *dirColour[3];
    const vx_uint8 *ambient;
    MapPiece *pieces;
    MATH_Transform *pieceMatrices;
    vx_uint32 word[3];       /* header words 1..3 */
    MapDoor *doors;
    vx_uint16 pieceCount;
    void **pieceActors;      /* filled by the scene */
    vx_uint16 style;
    vx_uint16 *pieceModels;
    vx_uint16 startAngle;
    float highestPiece;
    float highestPlatform;
    float topHeight;
    /* AssetHandles written by the renderer's map link: map model, lighting volume, palette */
    vx_uint64 hdMapModel;
    vx_uint64 hdVolume;
    vx_uint64 hdPalette;
} LevelMap;

/* Unconverted pieces of every loaded map: x cell, y step, z cell, angle. */
extern vx_int16 MapRawPieces[MAP_SLOTS][MAP_MAX_PIECES][4];
/* 20.12 height of one piece y step, per level style. */
extern const vx_int32 MapHeightScale[MAP_STYLE_COUNT];
/* The style names ("ice", "water", ...). */
extern const char *const MapStyleName[MAP_STYLE_COUNT];

/* Parses a whole map file held in memory (name selects the built-in lights of some
 * maps). Returns the map, or null with the error recorded and logged and the arena
 * rolled back. */
/* Forgets the raw piece records of every slot, as at program start. */
void MAP_Reset(void);
LevelMap *MAP_ReadBuffer(const char *name, const void *data, size_t size, int slot);
/* Reads a map through the installed file system; null (silently) when it does not
 * open, null with a logged error when it is corrupt. */
LevelMap *MAP_Read(const char *name, int slot);
/* Reads "MP%03d_%02d.MAP" from the maps WAD and links it (also when none). */
LevelMap *MAP_Load(int level, int subLevel, int slot);
/* Whether the maps archive holds the file MAP_Load would read (nothing is read). */
int MAP_Exists(int level, int subLevel);
/* Direction and colour of directional light 0..2, and the ambient colour. */
void MAP_GetDirectional(const LevelMap *map, int light, vx_int16 direction[3], vx_uint8 colour[3]);
void MAP_GetAmbient(const LevelMap *map, vx_uint8 colour[3]);
/* The 20.12 height of one piece y step of a style (0 for a style outside 0..24). */
vx_int32 MAP_HeightScale(int style);
