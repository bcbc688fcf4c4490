/*
 * door.cpp -- the door searches of the level start and the door check of the tick.
 */
#include "source/csource/world/door.h"

#include <string.h>

#include "formats/gamemath.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define DOOR_STYLE_WATER 1
#define DOOR_STYLE_WATER2 11 /* the water boss maps */

const MapDoor *CurrentDoor;
const MapDoor *StartDoor;
vx_int32 CurrentDoorFlags;
vx_int32 DoorsFound;
vx_int32 DoorPosition[3];
vx_int32 StartPosition[3];
vx_uint16 StartAngles[3];
DoorLink PreviousDoorLink;
vx_int32 DoorWaitTicks;
vx_uint8 ArrivalDoorRaised;

void DOOR_Reset(void)
{
    CurrentDoor = StartDoor = NULL;
    CurrentDoorFlags = DoorsFound = 0;
    memset(DoorPosition, 0, sizeof DoorPosition);
    memset(StartPosition, 0, sizeof StartPosition);
    memset(StartAngles, 0, sizeof StartAngles);
    PreviousDoorLink = DoorLink{0, 0, 0};
    DoorWaitTicks = 0;
    ArrivalDoorRaised = 0;
}

void DOOR_ForgetCurrent(void)
{
    CurrentDoor = NULL;
}

void DOOR_ClearCurrent(void)
{
    CurrentDoor = NULL;
}

static int water_like(int style)
{
    return style == DOOR_STYLE_WATER || style == DOOR_STYLE_WATER2;
}

static const MapDoor *linked_door(const LevelMap *map, const DoorLink *link)
{
    if (!map || !map->doors)
        return NULL;
    for (vx_uint32 i = 0; i < map->doorCount; i++) {
        const MapDoor *d = &map->doors[i];
        if (d->link == link->link && d->targetWorld == link->world && d->targetSubLevel == link->subLevel)
            return d;
    }
    return NULL;
}

/* Places the player at door d; linked: the search of DOOR_FindLinked (the piece's yaw
 * becomes the start angle unless the door is raised). */
static void place_at(const LevelMap *map, const MapDoor *d, int linked)
{
    vx_int32 hs = MAP_HeightScale(map->style);
    DoorPosition[0] = d->x << 12;
    DoorPosition[1] = d->y * 8 * hs;
    DoorPosition[2] = d->z << 12;
    if (d->flags & DOOR_F_RAISED)
        DoorPosition[1] = (d->y * 8 + 7) * hs;
    CurrentDoor = d;
    CurrentDoorFlags = d->flags;
    DoorsFound++;

    StartPosition[0] = d->x << 12;
    StartPosition[1] = d->y * 8 * hs;
    StartPosition[2] = d->z << 12;
    StartAngles[0] = StartAngles[2] = 0;

    for (vx_uint32 i = 0; map->pieces && i < map->pieceCount; i++) {
        const MapPiece *p = &map->pieces[i];
        if (p->x != StartPosition[0] || p->z != StartPosition[2])
            continue;
        /* 32-bit arithmetic as the game did it, wrap-around included. */
        vx_int32 low = (p->y >> 16) * hs * 8;
        vx_int32 high = p->y + hs * 8;
        if (low <= StartPosition[1] && StartPosition[1] < high) {
            DoorPosition[1] = p->y;
            if (linked)
                StartAngles[1] = p->angle[1];
            break;
        }
    }
    if (linked && (d->flags & DOOR_F_RAISED))
        StartAngles[1] = map->startAngle;

    StartPosition[0] += (MATH_Sin(StartAngles[1]) * DOOR_START_AHEAD) >> 12;
    StartPosition[2] += (MATH_Cos(StartAngles[1]) * DOOR_START_AHEAD) >> 12;
}

void DOOR_FindFirst(const LevelMap *map)
{
    CurrentDoor = NULL;
    CurrentDoorFlags = 0;
    DoorsFound = 0;
    ArrivalDoorRaised = 0;
    VxLogVerbose("CMAP", "$Finding First Door");
    for (vx_uint32 i = 0; map && map->doors && i < map->doorCount; i++) {
        const MapDoor *d = &map->doors[i];
        if (!(d->flags & DOOR_F_FIRST))
            continue;
        StartAngles[1] = map->startAngle;
        place_at(map, d, 0);
        DoorState.firstDoorArrival = 1;
        break;
    }
    StartDoor = CurrentDoor;
}

void DOOR_FindLinked(const LevelMap *map)
{
    DoorsFound = 0;
    VxLogDebug("DOOR", "$Finding Linked Door");
    const MapDoor *d = linked_door(map, &PreviousDoorLink);
    if (d) {
        place_at(map, d, 1);
        DoorState.firstDoorArrival = 0;
    }
    StartDoor = CurrentDoor;
}

void DOOR_CheckPlayerOnDoor(Strat *player)
{
    const LevelMap *map = CurrentLevelMap;
    if (LevelTransition != LEVEL_TRANSITION_NONE || !player || !map || !map->doors)
        return;
    vx_int32 hs = MAP_HeightScale(map->style);
    if (hs <= 0)
        return;
    vx_int32 cx = (player->pose.pos[0] + 2048) >> 12;
    vx_int32 cz = (player->pose.pos[2] + 2048) >> 12;
    vx_int32 cy = (player->pose.pos[1] + hs) / (hs * 8);

    const MapDoor *door = NULL;
    for (vx_uint32 i = 0; i < map->doorCount; i++) {
        const MapDoor *d = &map->doors[i];
        if (d->flags != DOOR_F_FIRST && d->x == cx && d->y == cy && d->z == cz) {
            door = d;
            break;
        }
    }
    if (!door)
        return;

    /* A door into a sub-level whose map is missing leads nowhere. */
    const LevelMap *target = door->targetSubLevel >= 0 && door->targetSubLevel < LEVEL_MAP_SLOTS
                                 ? LevelMaps[door->targetSubLevel]
                                 : NULL;
    if (door->flags & DOOR_F_CONDITIONAL) {
        if (!(player->flags2 & STRAT_F2_STOOD) || !target)
            return;
        if (target->style == DOOR_STYLE_WATER) {
            if (DoorWaitTicks != DOOR_WATER_WAIT_TICKS) {
                DoorWaitTicks++;
                return;
            }
        } else {
            DoorWaitTicks = 0;
        }
    } else {
        if (!target)
            return;
        DoorWaitTicks = 0;
    }

    if (door->flags & DOOR_F_OTHER_WORLD) {
        CurrentWorld = door->targetWorld;
        CurrentSubLevel = door->targetSubLevel;
        LevelTransition = LEVEL_TRANSITION_WORLD;
        ArrivalDoorRaised = 0;
        return;
    }
    if (CurrentDoor) {
        /* Still on the arrival door: no bounce back until the player has left the ground. */
        ArrivalDoorRaised = 0;
        return;
    }
    PreviousDoorLink = DoorLink{door->link, CurrentWorld, CurrentSubLevel};
    CurrentSubLevel = door->targetSubLevel;
    if (door->targetWorld == CurrentWorld) {
        LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
        if (water_like(map->style) != water_like(target->style)) {
            LevelTransition = LEVEL_TRANSITION_STYLE;
            ArrivalDoorRaised = 0;
        } else {
            const MapDoor *back = linked_door(target, &PreviousDoorLink);
            ArrivalDoorRaised = back && (back->flags & DOOR_F_RAISED) ? 1 : 0;
        }
    } else {
        CurrentWorld = door->targetWorld;
        LevelTransition = LEVEL_TRANSITION_WORLD;
        ArrivalDoorRaised = 0;
    }
}

int DOOR_IsLinkedDoorHigh(void)
{
    if (LevelTransition != LEVEL_TRANSITION_SUBLEVEL)
        return 0;
    if (CurrentSubLevel < 0 || CurrentSubLevel >= LEVEL_MAP_SLOTS)
        return 0;
    const MapDoor *d = linked_door(LevelMaps[CurrentSubLevel], &PreviousDoorLink);
    return d && (d->flags & DOOR_F_RAISED) ? 1 : 0;
}
