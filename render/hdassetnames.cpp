/*
 * hdassetnames.cpp -- the door strats' names.
 */
#include "render/hdassetnames.h"

const std::unordered_set<std::string> DoorStratNames = {"LockedDoor", "OneWayDoorCol", "BonusDoor", "BalloonDoor",
                                                        "LodeDoor"};

int HDAssetsIsDoorStrat(const char *name)
{
    return name && DoorStratNames.count(name) != 0;
}
