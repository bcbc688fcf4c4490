/*
 * levelstate.cpp -- the running level's state.
 */
#include "source/csource/world/levelstate.h"

#include <string.h>

#include "formats/modelset.h"
#include "source/csource/app/gamestate.h"

vx_uint32 LevelTickCount;
int GamePaused;
vx_uint8 CutsceneSkipRequested;
int CurrentStyle = LEVEL_STYLE_NONE;
struct LevelMap *CurrentLevelMap;
struct LevelMap *LevelMaps[LEVEL_MAP_SLOTS];
vx_int32 CurrentWorld;
vx_int32 CurrentSubLevel;
vx_int32 CurrentLevelIndex;
vx_int32 LevelKind = LEVEL_KIND_NORMAL;
vx_int32 LevelTheme = -1;
vx_int32 LevelTransition;
vx_int32 DeathEffectSeen;
vx_int32 IslandOrbitArrived;
DoorStateRecord DoorState;
vx_int32 WorldReload;
int LastStartState = GS_MAX;
vx_uint8 HandlesCreated;
vx_uint8 TransitionFadeWait;
float TitleCountdown;
vx_int32 SecretLevelStates[2];
void *WorldMark;
void *MapsMark;
ModelSet LevelTrackSet;
vx_int32 EnteredCodeFlags[CODE_FLAG_COUNT];

void LEVEL_ResetState(void)
{
    LevelTickCount = 0;
    GamePaused = 0;
    CutsceneSkipRequested = 0;
    CurrentStyle = LEVEL_STYLE_NONE;
    CurrentLevelMap = NULL;
    memset(LevelMaps, 0, sizeof LevelMaps);
    CurrentWorld = CurrentSubLevel = CurrentLevelIndex = 0;
    LevelKind = LEVEL_KIND_NORMAL;
    LevelTheme = -1;
    LevelTransition = LEVEL_TRANSITION_NONE;
    DeathEffectSeen = 0;
    IslandOrbitArrived = 0;
    memset(&DoorState, 0, sizeof DoorState);
    WorldReload = 0;
    LastStartState = GS_MAX;
    HandlesCreated = 0;
    TransitionFadeWait = 0;
    TitleCountdown = 0.0f;
    memset(SecretLevelStates, 0, sizeof SecretLevelStates);
    WorldMark = MapsMark = NULL;
    LevelTrackSet = ModelSet{};
    memset(EnteredCodeFlags, 0, sizeof EnteredCodeFlags);
}
