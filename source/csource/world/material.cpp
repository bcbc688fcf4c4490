/*
 * material.cpp -- materials, textures and blend tables found on demand.
 */
#include "source/csource/world/material.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "source/csource/world/worldcalls.h"
#include "formats/worldservices.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/texanim.h"
#include "source/csource/world/worldguard.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

const int MaterialStyleWads[MATERIAL_STYLE_COUNT] = {
    2, 4, 5, 3, 6, 7, 9, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1, 10, 11, 12, 13, 14, -1, -1, 8,
};

#define BLEND_TABLE_COUNT 5
static const char *const blend_table_names[BLEND_TABLE_COUNT] = {
    "transparent", "transadd", "transsub", "transstained", "transbright",
};

static vx_pixelmap *blend_tables[BLEND_TABLE_COUNT];
static vx_pixelmap *dummy_map;
static vx_model *shadow_model;
static vx_material *shadow_circle, *shadow_square;
static int cutscene_set;
/* Maps converted away while something still showed them; freed by MATERIAL_UnloadAll. */
static std::vector<vx_pixelmap *> kept_aside;

/* ---- What the hooks made, kept from one level to the next ----
 *
 * A level stop unloads the level's materials and textures, and they are asked for again
 * at once: the shadows by the stop itself, and all of them when the same map starts
 * again. Reading and parsing the same files again was most of a level start. So the
 * unload sets aside each material and texture a hook made that is still exactly as the
 * hook finished it (and a material only when its making is known well enough to be
 * done again: not one whose texture was converted to alpha or was missing), and the
 * hook asked for that very name under the same archives (the same order of archives,
 * each the same opening of its files) hands it back, finished as a fresh load would
 * be: its texture found by name again, registered, the quality options applied, its
 * animation registered. What no hook asked for is freed by the next unload. */

/* How a kept material gets its texture back. */
#define MADE_TEXTURE_NONE 0   /* it has none */
#define MADE_TEXTURE_OWN 1    /* made for its own load under that very name: found again */
#define MADE_TEXTURE_SHARED 2 /* another's, found registered: only a registered one will do */
#define MADE_TEXTURE_DUMMY 3  /* a default material shown by the dummy: no map of its name */
#define MADE_TEXTURE_ALPHA 4  /* its own texture made alpha for its blend table: the kept one */

/* Records are looked up by address only for registered objects; the name is compared
 * as well, so one left behind by an object another module freed never stands for a
 * new object that happens to get its address. */
typedef struct MadeMaterial {
    vx_material *material;
    std::string name;
    vx_material record; /* the fields as the hook finished them */
    MaterialUser user;  /* and the user block */
    int wads[3];
    int wadCount;
    vx_uint32 serials[4]; /* of the archives in order, then of the texture archive */
    int textureMode;      /* MADE_TEXTURE_* */
    std::string texture;
} MadeMaterial;

typedef struct MadeMap {
    vx_pixelmap *map;
    std::string name;
    vx_pixelmap record;
    vx_uint32 serial; /* of the texture archive */
    bool alpha;       /* made alpha for a material: no load of its name gives it */
} MadeMap;

/* Registered ones the hooks made, by address (looked at only while registered). */
static std::unordered_map<vx_material *, MadeMaterial> made_materials;
static std::unordered_map<vx_pixelmap *, MadeMap> made_maps;
/* Set aside by the last unload, unregistered, newest first. */
static std::vector<MadeMaterial> set_aside_materials;
static std::vector<MadeMap> set_aside_maps;
/* The map the texture hook gave last (made or handed back), for telling a material's
 * own texture from one it shares. */
static vx_pixelmap *last_hook_map;

/* File names are formatted into buffers of this size; longer names load nothing. */
#define MATERIAL_FILE_NAME_SIZE 256

void MATERIAL_Reset(void)
{
    for (int i = 0; i < BLEND_TABLE_COUNT; i++)
        blend_tables[i] = NULL;
    dummy_map = NULL;
    shadow_model = NULL;
    shadow_circle = shadow_square = NULL;
    cutscene_set = 0;
    kept_aside.clear();
    /* Forgotten, not freed: the library that owned them has been ended and begun anew. */
    made_materials.clear();
    made_maps.clear();
    set_aside_materials.clear();
    set_aside_maps.clear();
    last_hook_map = NULL;
}

int MATERIAL_SetAsideCount(void)
{
    return (int)(set_aside_materials.size() + set_aside_maps.size());
}

int MATERIAL_KeptAsideCount(void)
{
    return (int)kept_aside.size();
}

void MATERIAL_SetCutsceneSet(int set)
{
    cutscene_set = set;
}

vx_material *MATERIAL_ShadowCircle(void) { return shadow_circle; }
vx_material *MATERIAL_ShadowSquare(void) { return shadow_square; }

/* ---- Guarded loads ----
 *
 * A material or texture file is read under the world's load guard, so a corrupt file
 * costs one missing material or texture. The dummy map and the blend tables are this
 * module's own and outlive any load that happened to make them. */

namespace {

bool is_blend_table(const vx_pixelmap *pm)
{
    for (int i = 0; i < BLEND_TABLE_COUNT; i++)
        if (pm && blend_tables[i] == pm)
            return true;
    return false;
}

vx_uint32 same_map(vx_pixelmap *item, void *arg)
{
    return item == arg ? 1u : 0u;
}

bool map_registered(vx_pixelmap *pm)
{
    return VxMapEnum(NULL, same_map, pm) != 0 || VxTableEnum(NULL, same_map, pm) != 0;
}

int keep_own_maps(void *res)
{
    vx_pixelmap *pm = (vx_pixelmap *)res;
    return VxResClass(res) == VX_MEMORY_PIXELMAP && (pm == dummy_map || is_blend_table(pm));
}

/* After a load that ran through but gave nothing: a file that opens was unreadable
 * (logged, with the library's warning when it gave one); one that does not open is
 * simply missing. */
void report_empty(const char *file, const char *what, const char *warning)
{
    vx_file *f = VxFileOpenRead(file, 0, NULL, NULL);
    if (!f)
        return;
    VxFileClose(f);
    if (warning)
        VxLogError(MATERIAL_CATEGORY, "%s: holds no whole %s (%s)", file, what, warning);
    else
        VxLogError(MATERIAL_CATEGORY, "%s: holds no %s", file, what);
}

template <class T> struct OneFile {
    const char *file;
    T *(*reader)(const char *);
    T *result;

    static void run(void *arg)
    {
        OneFile *one = (OneFile *)arg;
        one->result = one->reader(one->file);
    }
};

/* Loads one file under the guard: the result, null when missing or corrupt. */
template <class T> T *load_one(const char *file, const char *what, T *(*reader)(const char *))
{
    OneFile<T> one = {file, reader, NULL};
    WorldGuard guard = {};
    guard.category = MATERIAL_CATEGORY;
    guard.file = file;
    guard.keep = keep_own_maps;
    if (WORLD_GuardedRun(&guard, OneFile<T>::run, &one) && !one.result)
        report_empty(file, what, guard.warned ? guard.warning : NULL);
    return one.result;
}

void set_identifier(vx_pixelmap *pm, const char *name)
{
    char *copy = VxResStrDup(pm, name);
    if (copy)
        pm->identifier = copy;
}

void set_identifier(vx_material *m, const char *name)
{
    char *copy = VxResStrDup(m, name);
    if (copy)
        m->identifier = copy;
}

} // namespace

/* ---- Blend tables ---- */

void MATERIAL_RegisterBlendTables(void)
{
    for (int i = 0; i < BLEND_TABLE_COUNT; i++) {
        if (blend_tables[i])
            continue;
        vx_pixelmap *pm = VxPixelmapAllocate(VX_PMT_RGB_565, 1, 1, NULL, 0);
        if (!pm) {
            VxLogError(MATERIAL_CATEGORY, "no memory for the blend table %s", blend_table_names[i]);
            continue;
        }
        set_identifier(pm, blend_table_names[i]);
        blend_tables[i] = pm;
        VxTableAdd(pm);
    }
}

void MATERIAL_UnregisterBlendTables(void)
{
    for (int i = 0; i < BLEND_TABLE_COUNT; i++)
        if (blend_tables[i])
            VxTableRemove(blend_tables[i]);
}

void MATERIAL_ReregisterBlendTables(void)
{
    for (int i = 0; i < BLEND_TABLE_COUNT; i++)
        if (blend_tables[i])
            VxTableAdd(blend_tables[i]);
}

/* ---- Names and files ---- */

int MATERIAL_IsPlainName(const char *name)
{
    if (!name || !*name)
        return 0;
    for (const char *p = name; *p; p++) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        if (!plain)
            return 0;
    }
    return 1;
}

/* name + extension into buffer; 0 (logged) when it does not fit. */
static int file_name(char *buffer, const char *name, const char *extension)
{
    int n = snprintf(buffer, MATERIAL_FILE_NAME_SIZE, "%s%s", name, extension);
    if (n < 0 || n >= MATERIAL_FILE_NAME_SIZE) {
        VxLogError(MATERIAL_CATEGORY, "name too long for a file (%d characters): %.32s...", (int)strlen(name), name);
        return 0;
    }
    return 1;
}

vx_material *MATERIAL_LoadFile(int wad, const char *name)
{
    if (wad < 0 || !name)
        return NULL;
    char script[MATERIAL_FILE_NAME_SIZE], file[MATERIAL_FILE_NAME_SIZE];
    if (!file_name(script, name, ".scr") || !file_name(file, name, ".mat"))
        return NULL;

    WorldFsScope scope;
    WORLD_EnterWad(&scope, wad);
    vx_material *m = load_one(script, "material", VxMaterialScriptLoad);
    WORLD_LeaveFs(&scope);
    if (!m) {
        /* Select the archive again: the script may have loaded textures from theirs. */
        WORLD_EnterWad(&scope, wad);
        m = load_one(file, "material", VxMaterialLoad);
        WORLD_LeaveFs(&scope);
    }
    return m;
}

/* A name that stays inside the archive's folder when joined to it: no folder
 * separators, no drive, no parent step. */
static int inside_archive(const char *name)
{
    return !strchr(name, '/') && !strchr(name, '\\') && !strchr(name, ':') && !strstr(name, "..");
}

vx_pixelmap *MATERIAL_DummyMap(void)
{
    if (!dummy_map) {
        dummy_map = VxPixelmapAllocate(VX_PMT_INDEX_8, 1, 1, NULL, 0);
        if (dummy_map)
            set_identifier(dummy_map, "dummy");
    }
    return dummy_map;
}

/* ---- Kept textures ---- */

static bool unchanged_map(const vx_pixelmap *pm, const MadeMap &made)
{
    /* The device dispatch and the renderer's buffer are taken on use, and the fresh flag
     * is the material hook's to clear: none of them is the texture. */
    vx_pixelmap now, then;
    memcpy(&now, pm, sizeof now);
    memcpy(&then, &made.record, sizeof then);
    now.dispatch = then.dispatch = NULL;
    now.buffer = then.buffer = NULL;
    now.flags &= (vx_uint16)~MATERIAL_PMF_FRESH;
    then.flags &= (vx_uint16)~MATERIAL_PMF_FRESH;
    return memcmp(&now, &then, sizeof now) == 0 && pm->identifier && made.name == pm->identifier;
}

static void record_made_map(vx_pixelmap *pm, bool alpha)
{
    if (!pm->identifier)
        return;
    MadeMap made;
    made.map = pm;
    made.name = pm->identifier;
    memcpy(&made.record, pm, sizeof made.record);
    made.alpha = alpha;
    made.serial = WORLD_WadSerial(MATERIAL_WAD_TEXTURES);
    if (made.serial)
        made_maps[pm] = made;
}

/* The texture of that very name set aside from the texture archive as it is now. */
static vx_pixelmap *take_set_aside_map(const char *name)
{
    const vx_uint32 serial = WORLD_WadSerial(MATERIAL_WAD_TEXTURES);
    for (size_t i = 0; serial && i < set_aside_maps.size(); i++) {
        vx_pixelmap *pm = set_aside_maps[i].map;
        if (set_aside_maps[i].serial == serial && !set_aside_maps[i].alpha && pm->identifier &&
            strcmp(pm->identifier, name) == 0) {
            set_aside_maps.erase(set_aside_maps.begin() + (ptrdiff_t)i);
            return pm;
        }
    }
    return NULL;
}

vx_pixelmap *MATERIAL_FindPixelmapHook(const char *name)
{
    if (!name)
        return NULL;
    if (vx_pixelmap *kept = take_set_aside_map(name)) {
        VxLogDebug(MATERIAL_CATEGORY, "texture %s: kept from the last level", name);
        kept->flags |= MATERIAL_PMF_FRESH;
        VxMapAdd(kept);
        record_made_map(kept, false);
        last_hook_map = kept;
        return kept;
    }
    char file[MATERIAL_FILE_NAME_SIZE];
    vx_pixelmap *pm = NULL;
    if (!inside_archive(name)) {
        VxLogWarning(MATERIAL_CATEGORY, "texture name %s points outside the texture archive; not loaded", name);
    } else if (file_name(file, name, ".pix")) {
        WorldFsScope scope;
        WORLD_EnterWad(&scope, MATERIAL_WAD_TEXTURES);
        pm = load_one(file, "pixelmap", VxPixelmapLoad);
        WORLD_LeaveFs(&scope);
        /* A pixelmap read whole but without its pixel block (a file that ends before it)
         * has nothing to show: the dummy stands in. */
        if (pm && !pm->pixels && pm->width > 0 && pm->height > 0) {
            VxLogError(MATERIAL_CATEGORY, "%s: holds no whole pixelmap (no pixels)", file);
            VxPixelmapFree(pm);
            pm = NULL;
        }
    }
    if (pm) {
        set_identifier(pm, name);
        pm->flags |= MATERIAL_PMF_FRESH;
        VxMapAdd(pm);
        record_made_map(pm, false);
        last_hook_map = pm;
        return pm;
    }
    VxLogDebug(MATERIAL_CATEGORY, "texture %s: none, shown as the dummy", name);
    return MATERIAL_DummyMap();
}

/* ---- The material hook ---- */

/* The archives to look in, in order; returns how many. */
static int material_wads(int wads[3])
{
    int n = 0;
    if (cutscene_set >= 1 && cutscene_set <= 3)
        wads[n++] = MATERIAL_WAD_CUTSCENE + cutscene_set;
    if (CurrentStyle >= 0 && CurrentStyle < MATERIAL_STYLE_COUNT && MaterialStyleWads[CurrentStyle] >= 0)
        wads[n++] = MaterialStyleWads[CurrentStyle];
    wads[n++] = MATERIAL_WAD_GENERAL;
    return n;
}

/* The conversion a blend table asks of a material's own texture (0: none). */
static int blend_conversion(const vx_pixelmap *table, float *factor)
{
    *factor = 1.0f;
    const char *id = table->identifier;
    if (!id)
        return 0;
    if (strcasecmp(id, "transadd") == 0)
        return MATERIAL_CONVERT_ADD;
    if (strcasecmp(id, "transsub") == 0)
        return MATERIAL_CONVERT_SUB;
    if (strcasecmp(id, "transstained") == 0)
        return MATERIAL_CONVERT_STAINED;
    if (strcasecmp(id, "transbright") == 0) {
        *factor = 2.0f;
        return MATERIAL_CONVERT_ADD;
    }
    return 0;
}

static MaterialUser *new_user_block(vx_material *m)
{
    MaterialUser *user = (MaterialUser *)VxResAllocate(m, sizeof(MaterialUser), VX_MEMORY_APPLICATION);
    m->user = user;
    return user;
}

/* A material read from a file, made the game's own. */
static int adapt_loaded(vx_material *m, const char *name)
{
    MaterialUser *user = new_user_block(m);
    if (!user)
        return 0;
    m->flags &= ~VX_MATF_QUAD_MAPPING;
    set_identifier(m, name);
    m->ka = m->kd = 1.0f;
    m->ks = 0.0f;
    if (m->colour_map && m->colour_map->identifier && strcasecmp(m->colour_map->identifier, "dummy") == 0) {
        m->colour = 0xFF00FF;
        m->colour_map = NULL;
    }
    if (m->opacity == 255 && m->index_blend) {
        float factor;
        int kind = blend_conversion(m->index_blend, &factor);
        if (kind) {
            if (m->index_blend->identifier && strcasecmp(m->index_blend->identifier, "transsub") == 0)
                m->flags |= VX_MATF_COLOUR_KEY_OFF;
            if (m->colour_map)
                m->colour_map = MATERIAL_ConvertTransparent(m->colour_map, kind, factor);
            else
                MATERIAL_ConvertColour(m, kind, factor);
        }
        user->game |= MATERIAL_GAME_BLENDED;
        m->flags &= ~VX_MATF_LIGHT;
        if (m->identifier && strncmp(m->identifier, "LAVFALL", 7) == 0) {
            m->mode = (vx_uint16)((m->mode & ~VX_MATM_BLEND_MASK) |
                                  ((VX_MATM_BLEND_PREMULTIPLIED << VX_MATM_BLEND_SHIFT) & VX_MATM_BLEND_MASK));
            m->opacity = 192;
        }
    }
    m->flags |= VX_MATF_SMOOTH;
    if (m->flags & VX_MATF_FORCE_BACK)
        m->flags |= VX_MATF_INHIBIT_DEPTH_WRITE;
    user->flags = m->flags;
    user->gameCreated = user->game;
    return 1;
}

/* A material of that name made from nothing, textured by the map of its name. */
static vx_material *default_material(const char *name)
{
    vx_material *m = VxMaterialAllocate(name);
    if (!m)
        return NULL;
    if (!new_user_block(m)) {
        VxMaterialFree(m);
        return NULL;
    }
    m->map_transform.m[0][0] = 1.0f;
    m->map_transform.m[0][1] = 0.0f;
    m->map_transform.m[1][0] = 0.0f;
    m->map_transform.m[1][1] = 1.0f;
    m->map_transform.m[2][0] = 0.0f;
    m->map_transform.m[2][1] = 0.0f;
    m->colour_map = VxMapFind(name);
    m->flags = VX_MATF_PERSPECTIVE | VX_MATF_MAP_INTERPOLATION;
    return m;
}

/* ---- Kept materials ---- */

/* The archives a material is looked for in now and their serials (then the texture
 * archive's); 0 when one of them cannot be told to be the same opening as before. */
static int archives_now(int wads[3], vx_uint32 serials[4])
{
    int n = material_wads(wads);
    for (int i = 0; i < n; i++)
        if (!(serials[i] = WORLD_WadSerial(wads[i])))
            return 0;
    if (!(serials[3] = WORLD_WadSerial(MATERIAL_WAD_TEXTURES)))
        return 0;
    return n;
}

static bool same_archives(const MadeMaterial &made, const int wads[3], const vx_uint32 serials[4], int n)
{
    if (made.wadCount != n || made.serials[3] != serials[3])
        return false;
    for (int i = 0; i < n; i++)
        if (made.wads[i] != wads[i] || made.serials[i] != serials[i])
            return false;
    return true;
}

static bool unchanged_material(const vx_material *m, const MadeMaterial &made)
{
    /* The registry's link and a renderer's object are not the material. */
    vx_material now, then;
    memcpy(&now, m, sizeof now);
    memcpy(&then, &made.record, sizeof then);
    now.reserved = then.reserved = NULL;
    now.stored = then.stored = NULL;
    return memcmp(&now, &then, sizeof now) == 0 && m->user && memcmp(m->user, &made.user, sizeof made.user) == 0 &&
           m->identifier && made.name == m->identifier;
}

/* Remembers how the hook made m, when a kept copy could be finished as a fresh load. */
static void record_made_material(vx_material *m, int textureMode, bool keepable)
{
    made_materials.erase(m);
    if (!keepable || !m->user || !m->identifier)
        return;
    MadeMaterial made;
    made.material = m;
    made.name = m->identifier;
    memcpy(&made.record, m, sizeof made.record);
    memcpy(&made.user, m->user, sizeof made.user);
    made.wadCount = archives_now(made.wads, made.serials);
    made.textureMode = textureMode;
    if (textureMode == MADE_TEXTURE_OWN || textureMode == MADE_TEXTURE_SHARED || textureMode == MADE_TEXTURE_ALPHA) {
        if (!m->colour_map || !m->colour_map->identifier)
            return;
        made.texture = m->colour_map->identifier;
    }
    if (!made.wadCount)
        return;
    made_materials[m] = made;
    if (textureMode == MADE_TEXTURE_ALPHA)
        record_made_map(m->colour_map, true);
}

/* How the texture the load gave a material can be had again (-1: it cannot). */
static int texture_mode_of(const vx_material *m, bool loaded)
{
    vx_pixelmap *map = m->colour_map;
    if (!map)
        return loaded ? MADE_TEXTURE_NONE : -1;
    if (map == MATERIAL_DummyMap())
        return loaded ? -1 : MADE_TEXTURE_DUMMY; /* loaded: turned magenta */
    return map == last_hook_map ? MADE_TEXTURE_OWN : MADE_TEXTURE_SHARED;
}

/* The mode once a loaded material is adapted: its own texture made alpha is that alpha
 * map; a shared one a blend table may have converted under another material's feet
 * cannot be told again. */
static int adapted_mode(const vx_material *m, int mode, const vx_pixelmap *loadedMap)
{
    const bool blended = m->user && (((const MaterialUser *)m->user)->game & MATERIAL_GAME_BLENDED);
    if (!blended || mode == MADE_TEXTURE_NONE)
        return mode;
    if (mode == MADE_TEXTURE_OWN && m->colour_map != loadedMap)
        return MADE_TEXTURE_ALPHA;
    return mode == MADE_TEXTURE_OWN ? mode : -1;
}

/* Gives a kept material its texture as its load found it; false when that would now
 * come out otherwise (the material is then made afresh). */
static bool texture_again(vx_material *m, const MadeMaterial &made)
{
    vx_pixelmap *map = NULL;
    switch (made.textureMode) {
    case MADE_TEXTURE_OWN:
        map = VxMapFind(made.texture.c_str());
        if (!map || map == MATERIAL_DummyMap())
            return false;
        m->colour_map = map;
        return true;
    case MADE_TEXTURE_SHARED:
        if (VxMapFindMany(made.texture.c_str(), &map, 1) != 1)
            return false;
        m->colour_map = map;
        return true;
    case MADE_TEXTURE_DUMMY:
        if (VxMapFindMany(m->identifier, &map, 1) == 1)
            return false;
        m->colour_map = MATERIAL_DummyMap();
        return true;
    case MADE_TEXTURE_ALPHA:
        /* A load would read the texture and make it alpha: the same as the kept alpha
         * map, unless a map of its name is registered (which the load would take). */
        if (VxMapFindMany(made.texture.c_str(), &map, 1) == 1)
            return false;
        for (size_t i = 0; i < set_aside_maps.size(); i++)
            if (set_aside_maps[i].alpha && set_aside_maps[i].map == made.record.colour_map) {
                map = set_aside_maps[i].map;
                set_aside_maps.erase(set_aside_maps.begin() + (ptrdiff_t)i);
                m->colour_map = VxMapAdd(map);
                return true;
            }
        return false;
    default: return true;
    }
}

/* The material of that very name set aside under the archives as they are now, with
 * its texture again; null when there is none (or it can no longer be finished). */
static vx_material *take_set_aside_material(const char *name, int *textureMode)
{
    int wads[3];
    vx_uint32 serials[4];
    const int n = archives_now(wads, serials);
    for (size_t i = 0; n && i < set_aside_materials.size(); i++) {
        const MadeMaterial &made = set_aside_materials[i];
        if (!made.material->identifier || strcmp(made.material->identifier, name) != 0 ||
            !same_archives(made, wads, serials, n))
            continue;
        MadeMaterial taken = made;
        set_aside_materials.erase(set_aside_materials.begin() + (ptrdiff_t)i);
        if (!texture_again(taken.material, taken)) {
            VxMaterialFree(taken.material);
            return NULL;
        }
        VxLogDebug(MATERIAL_CATEGORY, "material %s: kept from the last level", name);
        *textureMode = taken.textureMode;
        return taken.material;
    }
    return NULL;
}

vx_material *MATERIAL_FindHook(const char *name)
{
    if (!name)
        return NULL;
    int textureMode = MADE_TEXTURE_NONE;
    vx_material *m = take_set_aside_material(name, &textureMode);
    if (!m && MATERIAL_IsPlainName(name)) {
        int wads[3];
        int n = material_wads(wads);
        last_hook_map = NULL;
        for (int i = 0; i < n && !m; i++) {
            m = MATERIAL_LoadFile(wads[i], name);
            if (m)
                VxLogDebug(MATERIAL_CATEGORY, "material %s: from WAD %d", name, wads[i]);
        }
        vx_pixelmap *loadedMap = m ? m->colour_map : NULL;
        if (m)
            textureMode = texture_mode_of(m, true);
        if (m && !adapt_loaded(m, name)) {
            VxLogError(MATERIAL_CATEGORY, "%s: no memory for the material's user block", name);
            VxMaterialFree(m);
            m = NULL;
        }
        if (m && textureMode >= 0)
            textureMode = adapted_mode(m, textureMode, loadedMap);
    }
    if (!m) {
        VxLogDebug(MATERIAL_CATEGORY, "material %s: none in the archives, made from its name", name);
        last_hook_map = NULL;
        m = default_material(name);
        if (!m) {
            VxLogError(MATERIAL_CATEGORY, "%s: no memory for a material", name);
            return NULL;
        }
        textureMode = texture_mode_of(m, false);
    }
    VxMaterialAdd(m);
    ApplyMaterialQuality(m);
    if (m->colour_map) {
        TEXANIM_Register(m);
        m->colour_map->flags &= (vx_uint16)~MATERIAL_PMF_FRESH;
        VxMapUpdate(m->colour_map, 0x0FFF);
    }
    record_made_material(m, textureMode, textureMode >= 0);
    return m;
}

/* ---- Set-up ---- */

static vx_model *build_shadow_model(void)
{
    static const float corners[4][5] = {
        /* x, y, z, u, v */
        {-1.0f, 0.0f, -1.0f, 1.1920929e-07f, 1.1920929e-07f},
        {-1.0f, 0.0f, 1.0f, 1.1920929e-07f, 0.99999988f},
        {1.0f, 0.0f, 1.0f, 0.99999988f, 0.99999988f},
        {1.0f, 0.0f, -1.0f, 0.99999988f, 1.1920929e-07f},
    };
    vx_model *model = VxModelAllocate("shadowModel", 4, 2);
    if (!model)
        return NULL;
    for (int i = 0; i < 4; i++) {
        model->vertices[i].p.x = corners[i][0];
        model->vertices[i].p.y = corners[i][1];
        model->vertices[i].p.z = corners[i][2];
        model->vertices[i].map.x = corners[i][3];
        model->vertices[i].map.y = corners[i][4];
    }
    static const vx_uint16 faces[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int f = 0; f < 2; f++)
        for (int c = 0; c < 3; c++)
            model->faces[f].vertices[c] = faces[f][c];
    model->faces[0].flags = 0;
    model->faces[1].flags = 0x20;
    model->flags = VX_MODF_UPDATEABLE;
    return VxModelAdd(model);
}

void MATERIAL_FindShadowMaterials(void)
{
    shadow_circle = VxMaterialFind("CIRCLE_BLACK");
    shadow_square = VxMaterialFind("SQUARE_BLACK");
}

void MATERIAL_InitHooks(void)
{
    VxMaterialFindHook(MATERIAL_FindHook);
    if (!shadow_model)
        shadow_model = build_shadow_model();
    VxMapFindHook(MATERIAL_FindPixelmapHook);
    MATERIAL_FindShadowMaterials();
}

/* ---- Level stop ---- */

void MATERIAL_UnloadAll(void)
{
    /* The animations point at the materials and maps about to go. */
    TEXANIM_FreeAll();
    /* What the last unload set aside and no hook asked for since goes now. */
    for (MadeMaterial &made : set_aside_materials)
        VxMaterialFree(made.material);
    set_aside_materials.clear();
    for (MadeMap &made : set_aside_maps)
        VxPixelmapFree(made.map);
    set_aside_maps.clear();

    MATERIAL_UnregisterBlendTables();
    vx_pixelmap *pm;
    while (VxMapFindMany(NULL, &pm, 1) == 1) {
        VxMapRemove(pm);
        if (pm == dummy_map || is_blend_table(pm))
            continue;
        auto made = made_maps.find(pm);
        if (made != made_maps.end() && unchanged_map(pm, made->second))
            set_aside_maps.push_back(made->second);
        else
            VxPixelmapFree(pm);
    }
    MATERIAL_ReregisterBlendTables();
    for (vx_pixelmap *old : kept_aside)
        VxPixelmapFree(old);
    kept_aside.clear();
    vx_material *m;
    while (VxMaterialFindMany(NULL, &m, 1) == 1) {
        VxMaterialRemove(m);
        auto made = made_materials.find(m);
        if (made != made_materials.end() && unchanged_material(m, made->second))
            set_aside_materials.push_back(made->second);
        else
            VxMaterialFree(m);
    }
    /* Every made one is set aside or freed: none of these addresses is theirs now. */
    made_materials.clear();
    made_maps.clear();
    MATERIAL_FindShadowMaterials();
}

/* ---- Conversions ---- */

vx_uint32 PIXEL_Expand555(vx_uint32 p)
{
    vx_uint32 blue = ((p << 3) | ((p >> 2) & 7)) & 0xFF;
    vx_uint32 green = (((p >> 2) & 0xF8) | ((p >> 7) & 7)) & 0xFF;
    vx_uint32 red = (((p >> 7) & 0xF8) | ((p >> 12) & 7)) & 0xFF;
    return red << 16 | green << 8 | blue;
}

vx_uint32 PIXEL_Expand565(vx_uint32 p)
{
    vx_uint32 blue = ((p << 3) | ((p >> 2) & 7)) & 0xFF;
    vx_uint32 green = (((p >> 3) & 0xFC) | ((p >> 9) & 3)) & 0xFF;
    vx_uint32 red = (((p >> 8) & 0xF8) | ((p >> 13) & 7)) & 0xFF;
    return red << 16 | green << 8 | blue;
}

vx_uint32 PIXEL_Zero(vx_uint32) { return 0; }
vx_uint32 PIXEL_Same(vx_uint32 pixel) { return pixel; }

/* A channel value cut to 0..255 (the integer part; NaN as 0). */
static vx_uint32 channel(float v)
{
    if (!(v >= 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (vx_uint32)(int)v;
}

vx_uint32 MATERIAL_ConvertPixel(vx_uint32 rgb, int kind, float factor)
{
    int red = (int)((rgb >> 16) & 0xFF), green = (int)((rgb >> 8) & 0xFF), blue = (int)(rgb & 0xFF);
    float m = 0.2125f * (float)red + 0.7154f * (float)green + 0.0721f * (float)blue;
    vx_uint32 r, g, b, a;
    switch (kind) {
    case MATERIAL_CONVERT_STAINED:
        if (m < 0.5f) {
            r = 0, g = 0, b = 16, a = 255;
        } else {
            r = channel(2.0f * (float)red), g = channel(2.0f * (float)green), b = channel(2.0f * (float)blue);
            a = 127;
        }
        break;
    case MATERIAL_CONVERT_SUB:
        r = g = b = 0;
        a = channel(m);
        break;
    case MATERIAL_CONVERT_ADD: {
        float e = 1.0f / factor;
        if (e != 1.0f)
            m = powf(m, e) * powf(255.0f, 1.0f - e);
        float t = m != 0.0f ? 255.0f / m : 0.0f;
        r = channel((float)red * t), g = channel((float)green * t), b = channel((float)blue * t);
        a = channel(m);
        break;
    }
    default:
        r = (vx_uint32)red, g = (vx_uint32)green, b = (vx_uint32)blue, a = 255;
        break;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

/* Pixel (x, y) of a 16-bit map's base level, from its memory (pixel coordinates). */
static vx_uint32 pixel16(const vx_pixelmap *pm, int x, int y)
{
    const vx_uint8 *row = (const vx_uint8 *)pm->pixels + (ptrdiff_t)(pm->base_y + y) * pm->row_bytes;
    vx_uint16 p;
    memcpy(&p, row + (size_t)(pm->base_x + x) * 2, sizeof p);
    return p;
}

static vx_uint32 *row32(vx_pixelmap *pm, int y)
{
    return (vx_uint32 *)((vx_uint8 *)pm->pixels + (ptrdiff_t)(pm->base_y + y) * pm->row_bytes) + pm->base_x;
}

/* A 16-bit map whose memory can be read. */
static bool readable16(const vx_pixelmap *pm)
{
    return pm->pixels && !(pm->flags & VX_PMF_NO_ACCESS) && pm->width > 0 && pm->height > 0;
}

/* 1 when a registered material or a live animation still shows map. */
static vx_uint32 material_shows(vx_material *m, void *map)
{
    return m->colour_map == map ? 1u : 0u;
}

static bool map_in_use(vx_pixelmap *map)
{
    return VxMaterialEnum(NULL, material_shows, map) != 0 || TEXANIM_UsesMap(map);
}

/* new_map takes old_map's name and place in the map registry; old_map is freed unless
 * something still shows it (then it is kept aside until MATERIAL_UnloadAll). */
static void replace_map(vx_pixelmap *old_map, vx_pixelmap *new_map)
{
    if (old_map->identifier)
        set_identifier(new_map, old_map->identifier);
    VxMapRemove(old_map);
    made_maps.erase(old_map);
    if (map_in_use(old_map)) {
        VxLogDebug(MATERIAL_CATEGORY, "texture %s: the unconverted map is still shown; kept until the level stops",
                   old_map->identifier ? old_map->identifier : "(unnamed)");
        kept_aside.push_back(old_map);
    } else {
        VxPixelmapFree(old_map);
    }
    VxMapAdd(new_map);
}

vx_pixelmap *MATERIAL_ConvertTransparent(vx_pixelmap *map, int kind, float factor)
{
    if (!map || (map->type != VX_PMT_RGB_555 && map->type != VX_PMT_RGB_565) || !readable16(map))
        return map;
    vx_pixelmap *out = VxPixelmapAllocate(VX_PMT_RGBA_8888, map->width, map->height, NULL, 0);
    if (!out || !out->pixels) {
        VxLogError(MATERIAL_CATEGORY, "texture %s: no memory for its alpha form; left as it is",
                   map->identifier ? map->identifier : "(unnamed)");
        if (out)
            VxPixelmapFree(out);
        return map;
    }
    bool is565 = map->type == VX_PMT_RGB_565;
    for (int y = 0; y < map->height; y++) {
        vx_uint32 *dst = row32(out, y);
        for (int x = 0; x < map->width; x++) {
            vx_uint32 p = pixel16(map, x, y);
            dst[x] = MATERIAL_ConvertPixel(is565 ? PIXEL_Expand565(p) : PIXEL_Expand555(p), kind, factor);
        }
    }
    replace_map(map, out);
    return out;
}

void MATERIAL_ConvertColour(vx_material *material, int kind, float factor)
{
    if (!material)
        return;
    vx_uint32 argb = MATERIAL_ConvertPixel(material->colour & 0xFFFFFF, kind, factor);
    material->colour = argb & 0xFFFFFF;
    material->opacity = (vx_uint8)(argb >> 24);
    VxMaterialUpdate(material, 255);
}

vx_pixelmap *MATERIAL_ConvertColourKey(vx_pixelmap *map, vx_uint32 key)
{
    if (!map || map->type != VX_PMT_RGB_565 || !readable16(map))
        return map;
    vx_pixelmap *out = VxPixelmapAllocate(VX_PMT_RGBA_8888, map->width, map->height, NULL, 0);
    if (!out || !out->pixels) {
        if (out)
            VxPixelmapFree(out);
        return map;
    }
    for (int y = 0; y < map->height; y++) {
        vx_uint32 *dst = row32(out, y);
        for (int x = 0; x < map->width; x++) {
            vx_uint32 p = pixel16(map, x, y);
            dst[x] = (p == (key & 0xFFFF) ? 0u : 0xFF000000u) | PIXEL_Expand565(p);
        }
    }
    /* A registered map is replaced in the registry too, so no entry is left pointing at
     * the freed one. */
    if (map_registered(map)) {
        replace_map(map, out);
    } else {
        if (map->identifier)
            set_identifier(out, map->identifier);
        VxPixelmapFree(map);
    }
    return out;
}

/* Green gets its sixth bit from its top bit, as the expansions fill channels. */
static vx_uint16 convert_555_565(vx_uint16 p)
{
    vx_uint16 r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    vx_uint16 g6 = (vx_uint16)((g << 1) | (g >> 4));
    return (vx_uint16)((r << 11) | (g6 << 5) | b);
}

vx_pixelmap *MATERIAL_ConvertRGB555To565(vx_pixelmap *map)
{
    if (!map)
        return NULL;
    if (map->type == VX_PMT_RGB_565)
        return map;
    if (map->type != VX_PMT_RGB_555)
        return NULL;
    if (!readable16(map))
        return NULL;
    /* A whole mip chain lies in one block after the base level; otherwise the rows. */
    vx_int64 chain = map->mip_offset ? VxPixelmapFileDataSize(VX_PMT_RGB_555, map->width, map->height, 1) : -1;
    bool whole = chain > 0 && (map->flags & VX_PMF_LINEAR) && map->base_x == 0 && map->base_y == 0;
    if (map->mip_offset && !whole)
        return NULL; /* a chain this code cannot walk: left as it is */
    if (whole) {
        vx_uint16 *p = (vx_uint16 *)map->pixels;
        for (vx_int64 i = 0; i < chain / 2; i++)
            p[i] = convert_555_565(p[i]);
    } else {
        for (int y = 0; y < map->height; y++) {
            vx_uint8 *row = (vx_uint8 *)map->pixels + (ptrdiff_t)(map->base_y + y) * map->row_bytes;
            for (int x = 0; x < map->width; x++) {
                vx_uint16 p;
                memcpy(&p, row + (size_t)(map->base_x + x) * 2, sizeof p);
                p = convert_555_565(p);
                memcpy(row + (size_t)(map->base_x + x) * 2, &p, sizeof p);
            }
        }
    }
    map->type = VX_PMT_RGB_565;
    return map;
}
