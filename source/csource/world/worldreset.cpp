/*
 * worldreset.cpp -- the reset list of the game world: one call per module with state
 * (see app/gamereset.h for what a reset does and how to add one).
 */
#include "formats/formatsreset.h"
#include "render/hdsweep.h"
#include "source/csource/app/gamereset.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/cutframes.h"
#include "source/csource/world/cutscene.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "source/csource/world/menu.h"
#include "source/csource/world/prelight.h"
#include "source/csource/world/scene.h"
#include "source/csource/world/scenefeed.h"
#include "source/csource/world/sprite.h"
#include "source/csource/world/text.h"
#include "source/csource/world/texanim.h"

void GAME_ResetWorldModules(void)
{
    LEVEL_ResetState();
    LEVEL_Reset();
    MENU_Reset();
    TEXT_Reset();
    SPRITE_Reset();
    FADE_Reset();
    SCENE_Reset();
    SCENEFEED_Reset();
    PRELIGHT_Reset();
    TEXANIM_FreeAll();
    MATERIAL_Reset();
    FORMATS_Reset(); /* the readers, the maths' camera source, the world services */
    INTERP_ResetSettings();
    CUTSCENE_ResetRing();
    CUTSCENE_ResetPlayer();
    CAMERA_Reset(); /* after the maths: it points their camera at CameraState again */
    RendererSetLevelMapModel(nullptr); /* no map: nothing for the camera sweep */
}
