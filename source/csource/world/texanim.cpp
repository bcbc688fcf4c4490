/*
 * texanim.cpp -- animated textures.
 */
#include "source/csource/world/texanim.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "source/csource/app/gamestate.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

/* Row 17 is a single frame numbered 8; its file follows the lower-case style of the
 * other flame rows. */
const TexAnimDef TexAnimTable[TEXANIM_ROWS] = {
    {"CRYSTAL1", "CRYSTAL%d", 8, 0, 0, 1},
    {"BNSA0001", "BNSA%04d", 8, 0, 0, 1},
    {"BNSB0001", "BNSB%04d", 8, 0, 0, 1},
    {"BNSC0001", "BNSC%04d", 8, 0, 0, 1},
    {"BNSD0001", "BNSD%04d", 8, 0, 0, 1},
    {"BNSE0001", "BNSE%04d", 8, 0, 0, 1},
    {"BALNSPR1", "balnspr%d", 6, 2, 0, 1},
    {"JGSW0", "jgsw%d", 8, 2, 0, 0},
    {"EXTR0", "extr%d", 8, 2, 0, 0},
    {"FIREFLY1", "firefly%d", 4, 2, 0, 1},
    {"FLAG01", "flag%02d", 10, 2, 0, 1},
    {"NPTNRAY1", "nptnray%d", 4, 2, 0, 1},
    {"NPTNRAY5", "nptnray%d", 4, 2, 0, 5},
    {"flmc00", "flmc%02d", 8, 2, 0, 0},
    {"flmc08", "flmc%02d", 8, 2, 0, 8},
    {"flmc16", "flmc%02d", 8, 2, 0, 16},
    {"flmc24", "flmc%02d", 8, 2, 0, 24},
    {"PLIMFLAME", "plimflame%d", 1, 2, 0, 8},
    {"LAVFALL1", "lvf1%02d", 15, 0, 0, 0},
    {"LAVFALL2", "lvf2%02d", 15, 0, 0, 0},
    {"LAVFALL3", "lvf3%02d", 15, 0, 0, 0},
    {"LAVFALL4", "lvf4%02d", 15, 0, 0, 0},
    {"LAVSPRAY", "lavspr%d", 10, 0, 0, 0},
    {"LAVRIPL1", "lavrip%02d", 33, 1, 0, 0},
    {"LAVSTART", "lavst%02d", 31, 0, 0, 0},
    {"SLPFALL1", "slphf1%02d", 4, 2, 0, 1},
    {"SLPFALL2", "slphf2%02d", 4, 2, 1, 1},
    {"SLPFALL3", "slphf3%02d", 4, 2, 2, 1},
    {"SLPFALL4", "slphf4%02d", 4, 2, 3, 1},
    {"SLPSPRAY", "slpspr%d", 10, 0, 0, 0},
    {"SLPRipl1", "slpr1%02d", 33, 1, 0, 0},
    {"SLPRipl2", "slpr2%02d", 33, 1, 0, 0},
    {"GOO1", "goo1%02d", 63, 0, 0, 0},
    {"GOO2", "goo2%02d", 63, 0, 0, 0},
    {"GOO3", "goo3%02d", 63, 0, 0, 0},
    {"GOO4", "goo4%02d", 63, 0, 0, 0},
    {"LAVA1", "Lava1%02d", 15, 2, 0, 0},
    {"LAVA2", "Lava2%02d", 15, 2, 0, 0},
    {"LAVA3", "Lava3%02d", 15, 2, 0, 0},
    {"LAVA4", "Lava4%02d", 15, 2, 0, 0},
    {"ICLA1", "ICLA1%02d", 15, 2, 0, 0},
    {"ICLA2", "ICLA2%02d", 15, 2, 0, 0},
    {"ICLA3", "ICLA3%02d", 15, 2, 0, 0},
    {"ICLA4", "ICLA4%02d", 15, 2, 0, 0},
    {"slph1", "slph1%02d", 16, 2, 0, 0},
    {"slph2", "slph2%02d", 16, 2, 0, 0},
    {"slph3", "slph3%02d", 16, 2, 0, 0},
    {"slph4", "slph4%02d", 16, 2, 0, 0},
    {"smd1", "mud1%02d", 15, 3, 0, 0},
    {"smd2", "mud2%02d", 15, 3, 0, 0},
    {"smd3", "mud3%02d", 15, 3, 0, 0},
    {"smd4", "mud4%02d", 15, 3, 0, 0},
    {"LAVADOOR", "lvdoor%d", 4, 4, 0, 0},
    {"GRASLAVA", "glava%d", 4, 4, 0, 0},
    {"GRASLAV2", "g2lava%d", 4, 4, 0, 0},
    {"LAVAFALL", "lavafa%d", 4, 4, 0, 0},
    {"LAVAFALB", "lavafb%d", 4, 4, 0, 0},
    {"LAVAPIT1", "lavpit%d", 4, 4, 0, 0},
    {"LAVAPIT2", "lav2pit%d", 4, 4, 0, 0},
    {"WATER", "water%d", 4, 5, 0, 0},
    {"(NON MAP)WATER", "water%d", 4, 5, 0, 0},
    {"DESWATER", "deswa%d", 4, 5, 0, 0},
    {"DESLAVA", "desla%d", 4, 5, 0, 0},
    {"DESMUD", "desmu%d", 4, 5, 0, 0},
    {"FNTNRIPL", "fntnr%02d", 31, 1, 0, 0},
    {"FNTNSPRY", "fntns%02d", 9, 0, 0, 0},
    {"DRAINFDE", "drain%02d", 8, 5, 0, 0},
    {"BONSBLUE", "BBLUE%d", 5, 3, 0, 0},
    {"BONSGREN", "BGREN%d", 5, 3, 0, 0},
    {"BONSPRPL", "BPRPL%d", 5, 3, 0, 0},
    {"BONSBLLT", "BBLLT%d", 5, 3, 0, 0},
    {"BONSYELW", "BYELW%d", 5, 3, 0, 0},
    {"BONSRED", "BRED%d", 5, 3, 0, 0},
    {"BONSPLLT", "BPLLT%d", 5, 3, 0, 0},
    {"BONSRDLT", "BRDLT%d", 5, 3, 0, 0},
    {"BONSYLLT", "BYLLT%d", 5, 3, 0, 0},
    {"BONSGRLT", "BGRLT%d", 5, 3, 0, 0},
};

TexAnim TexAnims[TEXANIM_MAX];
int TexAnimCount;

const TexAnimDef *TEXANIM_FindRow(const char *name, int *index)
{
    if (index)
        *index = -1;
    if (!name)
        return NULL;
    for (int i = 0; i < TEXANIM_ROWS; i++) {
        if (strcasecmp(TexAnimTable[i].texture, name) == 0) {
            if (index)
                *index = i;
            return &TexAnimTable[i];
        }
    }
    return NULL;
}

/* The frames' alpha conversion: like the material's own, but "transbright" brightens
 * its frames by 3 where the material's texture gets 2. */
static int frame_conversion(const vx_material *m, float *factor)
{
    *factor = 1.0f;
    if (m->opacity != 255 || !m->index_blend || !m->index_blend->identifier)
        return 0;
    const char *table = m->index_blend->identifier;
    if (strcasecmp(table, "transadd") == 0)
        return MATERIAL_CONVERT_ADD;
    if (strcasecmp(table, "transsub") == 0)
        return MATERIAL_CONVERT_SUB;
    if (strcasecmp(table, "transstained") == 0)
        return MATERIAL_CONVERT_STAINED;
    if (strcasecmp(table, "transbright") == 0) {
        *factor = 3.0f;
        return MATERIAL_CONVERT_ADD;
    }
    return 0;
}

void TEXANIM_Register(vx_material *material)
{
    if (!material || !material->colour_map || !material->colour_map->identifier)
        return;
    const TexAnimDef *row = TEXANIM_FindRow(material->colour_map->identifier, NULL);
    if (!row)
        return;
    if (TexAnimCount >= TEXANIM_MAX) {
        VxLogWarning(TEXANIM_CATEGORY, "%s: more than %d animated textures; this one stays still",
                     material->identifier ? material->identifier : "(unnamed)", TEXANIM_MAX);
        return;
    }
    vx_pixelmap **frames = (vx_pixelmap **)calloc((size_t)row->frameCount, sizeof *frames);
    if (!frames) {
        VxLogError(TEXANIM_CATEGORY, "%s: no memory for %d frames", row->texture, row->frameCount);
        return;
    }
    TexAnim *anim = &TexAnims[TexAnimCount++];
    anim->material = material;
    anim->frameCount = row->frameCount;
    anim->frame = row->startFrame;
    anim->delayReload = row->delay + 1;
    anim->timer = 0.0f;
    anim->frames = frames;

    float factor;
    int kind = frame_conversion(material, &factor);
    vx_pixelmap *dummy = MATERIAL_DummyMap();
    for (int i = 0; i < row->frameCount; i++) {
        char name[TEXANIM_NAME_SIZE];
        snprintf(name, sizeof name, row->frameFormat, row->firstNumber + i);
        vx_pixelmap *map = VxMapFind(name);
        /* The texture hook answers a missing file with the shared dummy; a missing
         * frame is skipped instead of flashing that in. */
        if (map == dummy)
            map = NULL;
        if (map && kind)
            map = MATERIAL_ConvertTransparent(map, kind, factor);
        anim->frames[i] = map;
    }
}

void TEXANIM_Update(float dt)
{
    if (GamePaused)
        return;
    int backward = GetGameState() == GS_ISLAND || IsCutsceneActive();
    for (int i = 0; i < TexAnimCount; i++) {
        TexAnim *anim = &TexAnims[i];
        /* Worked in double: a tick of 1/30 s is then exactly one tick, so a frame with
         * delay d stays d + 1 ticks. */
        anim->timer = (float)((double)anim->timer - (double)dt * 30.0);
        if (!(anim->timer >= 0.0f)) {
            anim->timer = (float)anim->delayReload;
            if (backward)
                anim->frame = anim->frame == 0 ? anim->frameCount - 1 : anim->frame - 1;
            else
                anim->frame = anim->frame + 1 >= anim->frameCount ? 0 : anim->frame + 1;
            VX_ASSERT_MSG(anim->frames != NULL, "anim->frame");
            vx_pixelmap *map = anim->frames[anim->frame];
            if (map) {
                anim->material->colour_map = map;
                VxMaterialUpdate(anim->material, 8);
            }
        }
    }
}

void TEXANIM_FreeAll(void)
{
    for (int i = 0; i < TexAnimCount; i++) {
        free(TexAnims[i].frames);
        TexAnims[i].frames = NULL;
        TexAnims[i].material = NULL;
    }
    TexAnimCount = 0;
}

int TEXANIM_UsesMap(const vx_pixelmap *map)
{
    if (!map)
        return 0;
    for (int i = 0; i < TexAnimCount; i++)
        for (int f = 0; f < TexAnims[i].frameCount; f++)
            if (TexAnims[i].frames && TexAnims[i].frames[f] == map)
                return 1;
    return 0;
}
