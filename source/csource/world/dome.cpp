/*
 * dome.cpp -- the sky dome's atlas.
 */
#include "source/csource/world/dome.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <vector>

#include "source/csource/world/material.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"

/* The v range of a tile row, kept off the seam between the two rows. */
static const float kVMin = 0.031250119f;
static const float kVMax = 0.96874988f;
static const float kTileU = 0.03125f;

void DOME_TileName(int n, int p, char *name, size_t size)
{
    if (n == 42) {
        /* 0-15 "BA" 1-16, 16-31 "LB" 1-16, 32-47 "BA" 17-32, 48-63 "LB" 17-32 */
        const char *pair = (p / 16) % 2 ? "LB" : "BA";
        unsigned t = (unsigned)(p % 16 + 1 + (p >= 32 ? 16 : 0));
        snprintf(name, size, "%02u%sCKGROUND_%02u", 42u, pair, t);
    } else {
        snprintf(name, size, "%02uBACKGROUND_%02u", (unsigned)n, (unsigned)(p + 1));
    }
}

int DOME_TilePosition(int n, const char *name)
{
    char a = 0, b = 0;
    unsigned t = 0;
    int num = name ? sscanf(name, "%*2u%c%cCKGROUND_%2u", &a, &b, &t) : 0;
    if (num != 3) {
        VxLogError(DOME_CATEGORY, "\"%s\" is not a sky tile (num == 3)", name ? name : "");
        return -1;
    }
    if (!(t > 0 && t <= 64)) {
        VxLogError(DOME_CATEGORY, "\"%s\": tile %u (tileIndex > 0 && tileIndex <= 64)", name, t);
        return -1;
    }
    if (n == 42) {
        if (!(t <= 32)) {
            VxLogError(DOME_CATEGORY, "\"%s\": tile %u (tileIndex <= 32)", name, t);
            return -1;
        }
        if (a == 'L' && b == 'B')
            return t <= 16 ? (int)t + 15 : (int)t + 31;
        return t <= 16 ? (int)t - 1 : (int)t + 15;
    }
    return (int)t - 1;
}

/* A tile's own texture: not the shared stand-in for a missing one. */
static vx_pixelmap *texture_of(const vx_material *m)
{
    if (!m || !m->colour_map || m->colour_map == MATERIAL_DummyMap())
        return NULL;
    return m->colour_map;
}

vx_pixelmap *DOME_BuildAtlas(int n, vx_uint32 fill)
{
    vx_material *tiles[DOME_TILES];
    vx_uint8 type = VX_PMT_RGB_888;
    bool typed = false;
    for (int p = 0; p < DOME_TILES; p++) {
        char name[32];
        DOME_TileName(n, p, name, sizeof name);
        tiles[p] = VxMaterialFind(name);
        vx_pixelmap *t = texture_of(tiles[p]);
        if (t && !typed) {
            type = t->type;
            typed = true;
        }
    }
    vx_pixelmap *atlas = VxPixelmapAllocate(type, DOME_ATLAS_WIDTH, DOME_ATLAS_HEIGHT, NULL, 0);
    if (!atlas) {
        VxLogError(DOME_CATEGORY, "No room for the sky atlas of background %d.", n);
        return NULL;
    }
    VxPixelmapFill(atlas, fill);
    for (int p = 0; p < DOME_TILES; p++) {
        vx_pixelmap *t = texture_of(tiles[p]);
        if (!t)
            continue;
        if (t->type != atlas->type) {
            VxLogWarning(DOME_CATEGORY, "Sky tile \"%s\" is of another pixel type than the atlas: left out.",
                         t->identifier ? t->identifier : "");
            continue;
        }
        int x = (p % 32) * DOME_TILE_SIZE, y = p < 32 ? 0 : DOME_TILE_SIZE;
        VxPixelmapRectangleCopy(atlas, x - atlas->origin_x, y - atlas->origin_y, t, -t->origin_x, -t->origin_y,
                                DOME_TILE_SIZE, DOME_TILE_SIZE);
    }
    char name[16];
    snprintf(name, sizeof name, "DOMEATLAS%02u", (unsigned)n);
    atlas->identifier = VxResStrDup(atlas, name);
    return atlas;
}

static void free_texture(vx_pixelmap *map)
{
    if (!map || map == MATERIAL_DummyMap())
        return;
    VxMapRemove(map);
    VxPixelmapFree(map);
}

void DOME_RemapSkyModel(vx_model *model, int n, vx_colour skyColour)
{
    if (!model)
        return;
    char skyName[16];
    snprintf(skyName, sizeof skyName, "SKY%02u", (unsigned)n);
    vx_pixelmap *sky = VxMapFind(skyName);
    if (sky == MATERIAL_DummyMap())
        sky = NULL;

    vx_material *shared = NULL;
    vx_material *remembered[DOME_TILES] = {};
    std::vector<bool> remapped(model->nvertices, false);
    for (int f = 0; f < model->nfaces && model->faces && model->vertices; f++) {
        vx_face &face = model->faces[f];
        vx_material *m = face.material;
        if (!m || (m->identifier && strcasecmp(m->identifier, "SKYCOLOUR") == 0))
            continue;
        int p = DOME_TilePosition(n, m->identifier);
        if (p < 0)
            continue; /* logged: the face keeps its material */
        if (!shared) {
            shared = m;
        } else if (m != shared) {
            if (!remembered[p])
                remembered[p] = m;
            face.material = shared;
        }
        float ulow = (p % 32) * kTileU, uhigh = ulow + kTileU;
        float vlow = p < 32 ? 0.0f : 0.5f, vhigh = vlow + 0.5f;
        vlow = vlow < kVMin ? kVMin : vlow > kVMax ? kVMax : vlow;
        vhigh = vhigh < kVMin ? kVMin : vhigh > kVMax ? kVMax : vhigh;
        for (int k = 0; k < 3; k++) {
            vx_uint16 i = face.vertices[k];
            if (i >= model->nvertices || remapped[i])
                continue;
            remapped[i] = true;
            vx_vertex &v = model->vertices[i];
            v.map.x = v.map.x < 0.5f ? ulow : uhigh;
            v.map.y = v.map.y < 0.5f ? vlow : vhigh;
        }
    }
    if (shared) {
        vx_pixelmap *previous = shared->colour_map;
        if (sky) {
            shared->colour_map = sky;
        } else {
            /* Coloured, and no longer pointing at the tile texture freed below. */
            shared->colour_map = NULL;
            shared->colour = skyColour & 0xFFFFFF;
        }
        shared->flags &= ~VX_MATF_LIGHT;
        VxMaterialUpdate(shared, 255);
        std::vector<vx_pixelmap *> freed;
        auto release = [&](vx_pixelmap *t) {
            if (!t || t == shared->colour_map)
                return;
            for (vx_pixelmap *done : freed)
                if (done == t)
                    return;
            freed.push_back(t);
            free_texture(t);
        };
        release(previous);
        for (vx_material *m : remembered) {
            if (!m || m == shared)
                continue;
            vx_pixelmap *t = m->colour_map;
            VxMaterialRemove(m);
            VxMaterialFree(m);
            release(t);
        }
    } else {
        VxLogWarning(DOME_CATEGORY, "The sky dome of background %d has no tile face.", n);
    }
    VxModelUpdate(model, 20);
}
