/*
 * hdassetnames.h -- the fixed name set of the high-definition assets that the game's
 * strat tick reads: the strats whose names are door strats are listed every tick as
 * door colliders, which the follow camera's sweep tests against their door models.
 *
 * The set is built before the program's main function runs and never changes; names
 * match exactly (case counts).
 *
 * Platform services: none.
 */
#pragma once

#include <string>
#include <unordered_set>

/* "LockedDoor", "OneWayDoorCol", "BonusDoor", "BalloonDoor", "LodeDoor". */
extern const std::unordered_set<std::string> DoorStratNames;

/* 1 when name is one of DoorStratNames, 0 otherwise (and for null). */
int HDAssetsIsDoorStrat(const char *name);
