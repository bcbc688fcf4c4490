/*
 * material.h -- the game's materials, textures and blend tables, found on demand.
 *
 * The models of the legacy data name their materials and textures. The scene
 * database's registries find the registered ones; when none matches a name they call
 * the find hooks installed here, which load what is missing from the WAD archives:
 *  - a material from a material script "<name>.scr", else a material file
 *    "<name>.mat", looked for in the cut-scene archive while a cut-scene set loads,
 *    then in the archive of the level style, then in the general material archive;
 *  - a texture from "<name>.pix" in the texture archive.
 * Each material loaded this way is adapted to the game: a user block of its own
 * (MaterialUser), magenta and untextured when its texture is missing, and a 32-bit
 * alpha texture when it names one of the five blend tables ("transadd", "transsub",
 * "transstained", "transbright"; "transparent" converts nothing). A name that is not
 * plain (letters, digits, '_', '-') or that no archive holds becomes a default
 * material of that name, textured by whatever map of that name is found.
 *
 * A missing texture is the shared 1 x 1 "dummy" map, never registered; so is a texture
 * whose name would lead out of the archive's folder ('/', '\\', ':' or ".."). A corrupt
 * material or texture file is refused with an error line under "MATERIAL" and handled
 * as a missing one (the dummy, or the next place to look): nothing the file says is
 * trusted, and the library's failures inside such a load are caught and cleaned up.
 *
 * A texture converted to alpha replaces the registered map of its name. The old map is
 * freed, unless a registered material or a texture animation still shows it: then it is
 * kept aside until MATERIAL_UnloadAll, so no material is left pointing at freed pixels.
 *
 * Main thread only.
 *
 * Platform services, all in one place: the WAD archives and the "wad filesystem"
 * through the world services (worldservices.h: WORLD_EnterWad, WORLD_LeaveFs), the level style
 * (CurrentStyle, levelstate.h), the material-quality options (ApplyMaterialQuality), the
 * texture animations (texanim.h), and the levelled log.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"
#include "vorlex/core/v1db/vxv1db.h"

/* Log category. */
#define MATERIAL_CATEGORY "MATERIAL"

/* WAD contexts. */
#define MATERIAL_WAD_GENERAL 1   /* materials of every style */
#define MATERIAL_WAD_CUTSCENE 23 /* + cut-scene set 1..3 */
#define MATERIAL_WAD_TEXTURES 27 /* "<name>.pix" */

/* Number of level styles with an entry in the style-to-archive table. */
#define MATERIAL_STYLE_COUNT 25

/* Pixelmap flag: loaded by the texture hook and not yet given to a material. */
#define MATERIAL_PMF_FRESH 0x40

/* Game bits of MaterialUser.game. */
#define MATERIAL_GAME_BLENDED 0x8 /* names a blend table: the quality options keep its lighting */

/* The material's user block (vx_material.user), 48 bytes under the material. */
typedef struct MaterialUser {
    vx_uint32 flags;        /* the material's flags as loaded: the base of the quality options */
    vx_uint32 game;         /* MATERIAL_GAME_* and the model conversion's bits 1, 2, 4 */
    vx_uint32 gameCreated;  /* game as it was at creation */
    vx_uint32 reserved[9];
} MaterialUser;
static_assert(sizeof(MaterialUser) == 48, "the material user block is 48 bytes");

/* Kinds of the alpha conversion. */
#define MATERIAL_CONVERT_ADD 1     /* brightness becomes alpha, colour normalised */
#define MATERIAL_CONVERT_SUB 2     /* black with brightness as alpha */
#define MATERIAL_CONVERT_STAINED 3 /* dark: solid dark blue; light: doubled, half alpha */

/* The WAD archive of each level style (-1: none). */
extern const int MaterialStyleWads[MATERIAL_STYLE_COUNT];

/* ---- Set-up ---- */

/* Creates and registers each of the five blend tables that does not exist yet (start-up). */
void MATERIAL_RegisterBlendTables(void);
/* Unregisters the five blend tables (they stay allocated). */
void MATERIAL_UnregisterBlendTables(void);
/* Registers the five blend tables again. */
void MATERIAL_ReregisterBlendTables(void);
/* Installs both find hooks, builds and registers "shadowModel", and looks up the two
 * shadow materials (game set-up, after MATERIAL_RegisterBlendTables). */
void MATERIAL_InitHooks(void);
/* Looks up "CIRCLE_BLACK" and "SQUARE_BLACK" (through the hook when missing). */
void MATERIAL_FindShadowMaterials(void);
/* The two shadow materials found last (null before MATERIAL_FindShadowMaterials). */
vx_material *MATERIAL_ShadowCircle(void);
vx_material *MATERIAL_ShadowSquare(void);

/* Cut-scene set 1..3 whose archive is looked in first while it loads (0: none). */
void MATERIAL_SetCutsceneSet(int set);

/* ---- Hooks ---- */

/* The material registry's find hook: loads or creates and registers name; null only
 * for a null name. */
vx_material *MATERIAL_FindHook(const char *name);
/* The map registry's find hook: loads and registers "<name>.pix" from the texture
 * archive, else the shared "dummy"; null for a null name. */
vx_pixelmap *MATERIAL_FindPixelmapHook(const char *name);
/* "<name>.scr", else "<name>.mat", from WAD context wad (unregistered, as read); null
 * for a negative wad, a missing or a corrupt file. */
vx_material *MATERIAL_LoadFile(int wad, const char *name);
/* 1 when name is not empty and only ASCII letters, digits, '_' and '-'. */
int MATERIAL_IsPlainName(const char *name);
/* The shared 1 x 1 INDEX_8 "dummy" map (made on first use; null if it cannot be). */
vx_pixelmap *MATERIAL_DummyMap(void);

/* ---- Level stop ---- */

/* Frees every registered map and material (the blend tables stay registered) and the
 * maps kept aside, then looks up the shadow materials again. The materials and textures
 * the hooks made that are still as the hooks finished them are set aside instead of
 * freed, and handed back by the hooks when the same names are asked for under the same
 * archives (the shadows at once, the level's own at the next start of the same map);
 * what the next unload finds still set aside is freed then. */
void MATERIAL_UnloadAll(void);
/* Materials and textures set aside by the last unload and not asked for since. */
int MATERIAL_SetAsideCount(void);

/* ---- Conversions ---- */

/* map as a new RGBA_8888 map of kind (MATERIAL_CONVERT_*) and factor, registered in
 * place of map under its name; maps other than RGB_555 and RGB_565 come back as they
 * are. */
vx_pixelmap *MATERIAL_ConvertTransparent(vx_pixelmap *map, int kind, float factor);
/* The same rule applied to an untextured material's colour (alpha to its opacity). */
void MATERIAL_ConvertColour(vx_material *material, int kind, float factor);
/* One 0x00RRGGBB colour by the rule: 0xAARRGGBB. */
vx_uint32 MATERIAL_ConvertPixel(vx_uint32 rgb, int kind, float factor);
/* A RGB_565 map as a new RGBA_8888 one, alpha 0 where the pixel equals key (the old
 * map freed); other types come back as they are. */
vx_pixelmap *MATERIAL_ConvertColourKey(vx_pixelmap *map, vx_uint32 key);
/* A RGB_555 map turned into RGB_565 in place; a RGB_565 map as it is; null for others. */
vx_pixelmap *MATERIAL_ConvertRGB555To565(vx_pixelmap *map);

/* 16-bit pixels as 0x00RRGGBB, each channel filled out by repeating its top bits. */
vx_uint32 PIXEL_Expand555(vx_uint32 pixel);
vx_uint32 PIXEL_Expand565(vx_uint32 pixel);
vx_uint32 PIXEL_Zero(vx_uint32 pixel);
vx_uint32 PIXEL_Same(vx_uint32 pixel);

/* ---- Needed from the options module ---- */

/* Re-flags material from its base flags (MaterialUser.flags) by the material-quality
 * options. */
void ApplyMaterialQuality(vx_material *material);

/* ---- Tests ---- */

/* Forgets the hooks' state (the dummy, the tables, the shadow materials, the maps kept
 * aside, the cut-scene set) without freeing anything: after the library ended. */
void MATERIAL_Reset(void);
/* How many converted-away maps are kept aside because something still showed them. */
int MATERIAL_KeptAsideCount(void);
