/*
 * levelmap.cpp -- reading level map files into LevelMap records.
 */
#include "formats/levelmap.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

#include "formats/worldservices.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxres.h"

vx_int16 MapRawPieces[MAP_SLOTS][MAP_MAX_PIECES][4];

void MAP_Reset(void)
{
    memset(MapRawPieces, 0, sizeof MapRawPieces);
}

const vx_int32 MapHeightScale[MAP_STYLE_COUNT] = {
    608, 896, 768, 512, 896, 614, 512, 512, 512, 512, 512, 896, 512,
    512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 896, 896,
};

const char *const MapStyleName[MAP_STYLE_COUNT] = {
    "ice",     "water",   "castle",  "desert",  "cave",     "wood",           "dungeon", "boss1",  "boss2",
    "boss3",   "boss4",   "boss5",   "boss6",   "boss7",    "boss8",          "boss9",   "***unused***",
    "island1", "island2", "island3", "island4", "island5",  "iceslide",       "boulder", "icecave",
};

/* Two maps carry their own lights instead of the file's. */
typedef struct BuiltinLight {
    vx_int32 x, y, z;
    vx_uint8 r, g, b;
    vx_int32 inner, outer;
} BuiltinLight;

#define RED_LIGHT(x, z) {x, -1171, z, 255, 3, 3, 4096, 6144}

static const BuiltinLight kLightsMP010_03[16] = {
    RED_LIGHT(819, 9011),    RED_LIGHT(819, 13598),   RED_LIGHT(819, 17899),   RED_LIGHT(819, 23101),
    RED_LIGHT(819, 27320),   RED_LIGHT(819, 31948),   RED_LIGHT(15564, 31948), RED_LIGHT(15564, 27320),
    RED_LIGHT(15564, 23101), RED_LIGHT(15564, 17858), RED_LIGHT(15564, 13639), RED_LIGHT(15564, 9011),
    {8192, 1404, 20480, 123, 123, 255, 4096, 8192},
    {8192, 1404, 2048, 251, 251, 251, 0, 4096},
    {8192, 1404, 31744, 123, 123, 255, 4096, 8192},
    {8192, 1404, 8192, 123, 123, 255, 4096, 8192},
};

static const BuiltinLight kLightsMP034_06[15] = {
    RED_LIGHT(17408, 24576), RED_LIGHT(12288, 29696), RED_LIGHT(12288, 35840), RED_LIGHT(17408, 40960),
    RED_LIGHT(23552, 40960), RED_LIGHT(24576, 28672), RED_LIGHT(16384, 28672), RED_LIGHT(16384, 36864),
    RED_LIGHT(24576, 36864), RED_LIGHT(23552, 24576), RED_LIGHT(32768, 32768), RED_LIGHT(40960, 29696),
    RED_LIGHT(40960, 35840), RED_LIGHT(27648, 30638), RED_LIGHT(27648, 34816),
};

/* The lighting block of both maps, laid out as in a file: three directional lights
 * (i16 x, y, z, unused; u8 red, green, blue, unused), then the ambient colour. */
#define LE16(v) (vx_uint8)((v) & 0xff), (vx_uint8)(((v) >> 8) & 0xff)
static const vx_uint8 kBuiltinLighting[39] = {
    LE16(0), LE16(2047), LE16(0),    LE16(0), 72,  64,  64,  0,
    LE16(0), LE16(2047), LE16(2047), LE16(0), 255, 255, 128, 0,
    LE16(0), LE16(2047), LE16(-1),   LE16(0), 56,  48,  48,  0,
    112,     96,         96,
};

static const size_t kLightingBytes = 39;

vx_int32 MAP_HeightScale(int style)
{
    return style >= 0 && style < MAP_STYLE_COUNT ? MapHeightScale[style] : 0;
}

/* A 20.12 value in world units, as the map's height records keep it. */
static float worldUnits(vx_int32 v)
{
    return (float)(vx_int32)((vx_uint32)v << 4) / 65536.0f;
}

static void pointLighting(LevelMap *map, const vx_uint8 *block)
{
    for (int i = 0; i < 3; i++) {
        map->dirDirection[i] = block + i * 12;
        map->dirColour[i] = block + i * 12 + 8;
    }
    map->ambient = block + 36;
}

void MAP_GetDirectional(const LevelMap *map, int light, vx_int16 direction[3], vx_uint8 colour[3])
{
    const vx_uint8 *d = map->dirDirection[light];
    const vx_uint8 *c = map->dirColour[light];
    for (int i = 0; i < 3; i++) {
        direction[i] = (vx_int16)(d[2 * i] | (d[2 * i + 1] << 8));
        colour[i] = c[i];
    }
}

void MAP_GetAmbient(const LevelMap *map, vx_uint8 colour[3])
{
    for (int i = 0; i < 3; i++)
        colour[i] = map->ambient[i];
}

#define MAP_FAIL(code, ...)                                                                        \
    do {                                                                                           \
        WORLD_GameRelease(mark);                                                                   \
        WORLD_Fail(MAP_CATEGORY, name, code, __VA_ARGS__);                                         \
        return NULL;                                                                               \
    } while (0)

#define MAP_ALLOC(var, type, count, what)                                                          \
    do {                                                                                           \
        var = (type *)WORLD_GameAlloc((size_t)(count) * sizeof(type));                            \
        if (!var)                                                                                  \
            MAP_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (%s)", what);                           \
    } while (0)

LevelMap *MAP_ReadBuffer(const char *name, const void *data, size_t size, int slot)
{
    const char *label = name ? name : "";
    void *mark = WORLD_GameMark();
    if (!WORLD_GetServices()->gameAlloc) {
        WORLD_Fail(MAP_CATEGORY, name, WORLD_ERR_NO_MEMORY, "no game arena to load into");
        return NULL;
    }
    if (slot < 0 || slot >= MAP_SLOTS)
        MAP_FAIL(WORLD_ERR_BAD_VALUE, "slot %d outside 0..%d", slot, MAP_SLOTS - 1);

    WorldReader file;
    WR_Init(&file, data, size);
    if (!WR_Fits(&file, 1, 4))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "file of %zu bytes ends inside the body size", size);
    vx_uint32 bodySize = WR_U32(&file);
    if (bodySize > WR_Left(&file))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body of %u bytes, the file holds %zu", bodySize, WR_Left(&file));

    LevelMap *map;
    MAP_ALLOC(map, LevelMap, 1, "map record");
    vx_uint8 *body;
    MAP_ALLOC(body, vx_uint8, bodySize ? bodySize : 1, "file body");
    WR_Bytes(&file, body, bodySize);

    WorldReader r;
    WR_Init(&r, body, bodySize);
    if (!WR_Fits(&r, 1, 5))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends inside the version");
    map->version = WR_U16(&r);
    if (WR_U16(&r) == 1) {
        VxLogError(MAP_CATEGORY, "Trying to load saturn map.");
        DEBUG_Break();
    }
    vx_uint8 skip1 = WR_U8(&r);
    if (!WR_Skip(&r, skip1))
        MAP_FAIL(WORLD_ERR_BAD_OFFSET, "skip of %u bytes after the version passes the end of the body", skip1);

    /* Header up to the second skip byte: 2 + 6 + 2 + 24 + 2 + 2 + 1 bytes. */
    if (!WR_Fits(&r, 1, 39))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends inside the header");
    map->waypointCount = WR_U16(&r);
    for (int i = 0; i < 3; i++)
        map->word[i] = WR_U16(&r);
    map->style = WR_U16(&r);
    for (int i = 0; i < 6; i++)
        map->value[i] = WR_U32(&r);
    WR_Skip(&r, 2);
    map->pieceCount = WR_U16(&r);
    vx_uint8 skip2 = WR_U8(&r);
    if (!WR_Skip(&r, skip2))
        MAP_FAIL(WORLD_ERR_BAD_OFFSET, "skip of %u bytes in the header passes the end of the body", skip2);
    if (!WR_Fits(&r, 1, 2))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends before the start angle");
    map->startAngle = WR_U16(&r);

    if (map->style >= MAP_STYLE_COUNT)
        MAP_FAIL(WORLD_ERR_BAD_VALUE, "level style %u outside 0..%d", map->style, MAP_STYLE_COUNT - 1);
    const vx_int32 scale = MapHeightScale[map->style];
    const size_t pieceBytes = map->version > 20 ? 14 : 10;
    if (map->pieceCount > MAP_MAX_PIECES)
        MAP_FAIL(WORLD_ERR_BAD_COUNT, "piece count %u above %d", map->pieceCount, MAP_MAX_PIECES);
    if (!WR_Fits(&r, map->pieceCount, pieceBytes))
        MAP_FAIL(WORLD_ERR_BAD_COUNT, "piece count %u needs %zu bytes, %zu left", map->pieceCount,
                 map->pieceCount * pieceBytes, WR_Left(&r));

    if (map->waypointCount)
        MAP_ALLOC(map->waypoints, MapWaypoint, map->waypointCount, "waypoints");
    if (map->pieceCount) {
        MAP_ALLOC(map->pieceActors, void *, map->pieceCount, "piece actors");
        MAP_ALLOC(map->pieceModels, vx_uint16, map->pieceCount, "piece models");
        MAP_ALLOC(map->pieces, MapPiece, map->pieceCount, "pieces");
        MAP_ALLOC(map->pieceMatrices, MATH_Transform, map->pieceCount, "piece matrices");
    }

    /* The raw table of the slot changes only when the whole map has been read. */
    static vx_int16 raw[MAP_MAX_PIECES][4];
    map->highestPiece = -FLT_MAX;
    map->highestPlatform = -FLT_MAX;
    for (vx_uint32 i = 0; i < map->pieceCount; i++) {
        vx_uint16 xCell = WR_U16(&r), yStep = WR_U16(&r), zCell = WR_U16(&r);
        vx_int16 angle = WR_S16(&r);
        vx_uint8 modelLow = WR_U8(&r), modelHigh = WR_U8(&r);
        if (pieceBytes == 14)
            WR_Skip(&r, 4);
        raw[i][0] = (vx_int16)xCell;
        raw[i][1] = (vx_int16)yStep;
        raw[i][2] = (vx_int16)zCell;
        raw[i][3] = angle;
        MapPiece *p = &map->pieces[i];
        p->angle[0] = 0;
        p->angle[1] = (vx_uint16)angle;
        p->angle[2] = 0;
        p->x = (vx_int32)xCell << 12;
        p->y = (vx_int32)yStep * scale;
        p->z = (vx_int32)zCell << 12;
        float height = worldUnits(p->y);
        if (height > map->highestPiece)
            map->highestPiece = height;
        map->pieceModels[i] = (vx_uint16)(modelLow | (modelHigh << 8));
        MATH_Transform *t = &map->pieceMatrices[i];
        MATH_RotMatrixYXZ(p->angle, &t->m);
        t->t[0] = p->x;
        t->t[1] = p->y;
        t->t[2] = p->z;
    }

    if (!WR_Fits(&r, 1, 2))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends before the object count");
    map->objectCount = WR_U16(&r);
    /* The smallest object: parameters, position, angles, name length, path count. */
    const size_t minObject = 32 + 12 + 6 + 1 + 2;
    if (!WR_Fits(&r, map->objectCount, minObject))
        MAP_FAIL(WORLD_ERR_BAD_COUNT, "object count %u needs at least %zu bytes, %zu left", map->objectCount,
                 map->objectCount * minObject, WR_Left(&r));
    if (map->objectCount)
        MAP_ALLOC(map->objects, MapObject, map->objectCount, "objects");
    vx_uint32 waypointsTaken = 0;
    for (vx_uint32 i = 0; i < map->objectCount; i++) {
        MapObject *o = &map->objects[i];
        if (!WR_Fits(&r, 1, minObject - 2))
            MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends inside object %u", i);
        MAP_ALLOC(o->params, vx_uint32, 8, "object parameters");
        for (int k = 0; k < 8; k++)
            o->params[k] = WR_U32(&r);
        o->x = WR_S32(&r) >> 4;
        o->y = WR_S32(&r) >> 4;
        o->z = WR_S32(&r) >> 4;
        o->y = (vx_int32)((vx_uint32)o->y * (vx_uint32)scale) >> 9;
        for (int k = 0; k < 3; k++)
            o->angle[k] = WR_U16(&r);
        vx_uint8 nameLength = WR_U8(&r);
        if (nameLength > MAP_NAME_MAX)
            MAP_FAIL(WORLD_ERR_BAD_VALUE, "object %u: strat name of %u bytes, at most %d fit", i, nameLength,
                     MAP_NAME_MAX);
        if (!WR_Bytes(&r, o->name, nameLength))
            MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends inside the name of object %u", i);
        o->name[nameLength] = '\0';
        if (!WR_Fits(&r, 1, 2))
            MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends before the path of object %u", i);
        vx_uint16 pathCount = WR_U16(&r);
        if (pathCount > map->waypointCount - waypointsTaken)
            MAP_FAIL(WORLD_ERR_BAD_COUNT, "object %u: path of %u waypoints, only %u of the header's %u are left", i,
                     pathCount, map->waypointCount - waypointsTaken, map->waypointCount);
        if (!WR_Fits(&r, pathCount, 16))
            MAP_FAIL(WORLD_ERR_BAD_COUNT, "object %u: path of %u waypoints needs %u bytes, %zu left", i, pathCount,
                     pathCount * 16u, WR_Left(&r));
        MapWaypoint *previous = NULL;
        for (vx_uint32 k = 0; k < pathCount; k++) {
            MapWaypoint *w = &map->waypoints[waypointsTaken++];
            w->state.x = WR_S32(&r) >> 4;
            w->state.y = WR_S32(&r) >> 4;
            w->state.z = WR_S32(&r) >> 4;
            w->state.y = (vx_int32)((vx_uint32)w->state.y * (vx_uint32)scale * 8u) >> 12;
            w->initial = w->state;
            w->value = WR_U32(&r);
            w->prev = previous;
            if (previous)
                previous->next = w;
            else
                o->firstWaypoint = w;
            previous = w;
        }
        o->flags = 0;
        if (strstr(o->name, "Platform")) {
            float height = worldUnits(o->y);
            if (height > map->highestPlatform)
                map->highestPlatform = height;
        }
    }

    float fromPlatform = map->highestPlatform + 0.77f;
    float fromPiece = map->highestPiece + (float)(scale * 128) / 65536.0f - 0.045f;
    map->topHeight = fromPlatform > fromPiece ? fromPlatform : fromPiece;

    if (!WR_Fits(&r, 1, 2))
        MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends before the door count");
    map->doorCount = WR_U16(&r);
    if (!WR_Fits(&r, map->doorCount, 14))
        MAP_FAIL(WORLD_ERR_BAD_COUNT, "door count %u needs %u bytes, %zu left", map->doorCount,
                 map->doorCount * 14u, WR_Left(&r));
    if (map->doorCount)
        MAP_ALLOC(map->doors, MapDoor, map->doorCount, "doors");
    for (vx_uint32 i = 0; i < map->doorCount; i++) {
        MapDoor *d = &map->doors[i];
        d->x = WR_U16(&r);
        d->y = WR_U16(&r);
        d->z = WR_U16(&r);
        d->targetWorld = WR_U16(&r);
        d->targetSubLevel = WR_U16(&r);
        d->flags = WR_U16(&r);
        d->link = WR_U16(&r);
    }

    const BuiltinLight *builtin = NULL;
    vx_uint32 builtinCount = 0;
    if (strstr(label, "MP010_03")) {
        builtin = kLightsMP010_03;
        builtinCount = sizeof kLightsMP010_03 / sizeof kLightsMP010_03[0];
    } else if (strstr(label, "MP034_06")) {
        builtin = kLightsMP034_06;
        builtinCount = sizeof kLightsMP034_06 / sizeof kLightsMP034_06[0];
    }
    if (builtin) {
        map->lightCount = builtinCount;
        MAP_ALLOC(map->lights, MapLight, builtinCount, "lights");
        for (vx_uint32 i = 0; i < builtinCount; i++) {
            MapLight *l = &map->lights[i];
            l->x = builtin[i].x;
            l->y = builtin[i].y;
            l->z = builtin[i].z;
            l->red = builtin[i].r;
            l->green = builtin[i].g;
            l->blue = builtin[i].b;
            l->innerRadius = builtin[i].inner;
            l->outerRadius = builtin[i].outer;
        }
        pointLighting(map, kBuiltinLighting);
    } else {
        if (!WR_Fits(&r, 1, 2))
            MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends before the light count");
        map->lightCount = WR_U16(&r);
        if (!WR_Fits(&r, map->lightCount, 24))
            MAP_FAIL(WORLD_ERR_BAD_COUNT, "light count %u needs %u bytes, %zu left", map->lightCount,
                     map->lightCount * 24u, WR_Left(&r));
        if (map->lightCount)
            MAP_ALLOC(map->lights, MapLight, map->lightCount, "lights");
        for (vx_uint32 i = 0; i < map->lightCount; i++) {
            MapLight *l = &map->lights[i];
            l->x = WR_S32(&r) >> 4;
            l->y = WR_S32(&r) >> 4;
            l->z = WR_S32(&r) >> 4;
            l->red = WR_U8(&r);
            l->green = WR_U8(&r);
            l->blue = WR_U8(&r);
            WR_U8(&r);
            l->innerRadius = WR_S32(&r) >> 4;
            l->outerRadius = WR_S32(&r) >> 4;
        }
        if (strstr(label, "MP010_00") && map->lightCount >= 5)
            map->lights[4].y -= 204;
        const vx_uint8 *lighting = WR_Take(&r, kLightingBytes);
        if (!lighting)
            MAP_FAIL(WORLD_ERR_TRUNCATED, "body ends inside the directional lights");
        pointLighting(map, lighting);
    }
    if (r.failed) /* every count was checked above; this is a guard against a slip */
        MAP_FAIL(WORLD_ERR_TRUNCATED, "read past the end of the body");
    memcpy(MapRawPieces[slot], raw, map->pieceCount * sizeof raw[0]);
    return map;
}

LevelMap *MAP_Read(const char *name, int slot)
{
    size_t size;
    int exists;
    void *data = WORLD_LoadFile(name, &size, &exists);
    if (!data) {
        if (exists)
            WORLD_Fail(MAP_CATEGORY, name, WORLD_ERR_TRUNCATED, "empty or unreadable file");
        else
            WORLD_SetError(WORLD_ERR_OPEN, name, "does not open");
        return NULL;
    }
    LevelMap *map = MAP_ReadBuffer(name, data, size, slot);
    VxResFree(data);
    return map;
}

static void map_file_name(char *name, size_t size, int level, int subLevel)
{
    snprintf(name, size, "MP%03d_%02d.MAP", level, subLevel);
}

int MAP_Exists(int level, int subLevel)
{
    char name[32];
    map_file_name(name, sizeof name, level, subLevel);
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_MAPS);
    vx_file *file = VxFileOpenRead(name, 0, NULL, NULL);
    if (file)
        VxFileClose(file);
    WORLD_LeaveFs(&fs);
    return file != NULL;
}

LevelMap *MAP_Load(int level, int subLevel, int slot)
{
    char name[32];
    map_file_name(name, sizeof name, level, subLevel);
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_MAPS);
    LevelMap *map = MAP_Read(name, slot);
    if (WORLD_GetServices()->linkMap)
        WORLD_GetServices()->linkMap(name, map, 1);
    WORLD_LeaveFs(&fs);
    return map;
}
