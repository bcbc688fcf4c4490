/*
 * hdlink.cpp -- the links from the game's legacy records (model sets, animation sets,
 * level maps) to their high-definition assets, and the camera sweep's view of the models
 * they link.
 */
#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassets.h"
#include "render/hdsweep.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

#define HDLINK_CATEGORY "HDASSETS"

namespace {

/* A loaded model's CPU copy as the sweep reads it; kept until its model is flushed. */
struct SweepViews {
    std::vector<std::vector<HDSweepSubMesh>> subMeshes;
    std::vector<HDSweepPart> parts;
    HDSweepModel model = {};
};

std::map<const HDModel *, std::unique_ptr<SweepViews>> g_sweepViews;

const SweepViews *ViewsOf(const HDModel *model)
{
    if (!model)
        return nullptr;
    auto it = g_sweepViews.find(model);
    if (it != g_sweepViews.end())
        return it->second.get();
    std::unique_ptr<SweepViews> v(new SweepViews());
    v->subMeshes.resize(model->parts.size());
    for (size_t i = 0; i < model->parts.size(); ++i) {
        HDSweepPart part;
        if (HDModelSweepView(model->parts[i], &v->subMeshes[i], &part))
            v->parts.push_back(part);
    }
    v->model.parts = v->parts.data();
    v->model.partCount = (uint32_t)v->parts.size();
    const SweepViews *out = v.get();
    g_sweepViews[model] = std::move(v);
    return out;
}

int32_t CurrentTheme()
{
    const HDAssetsGameLink &link = HDAssetsGetGameLink();
    return link.levelTheme ? link.levelTheme() : -1;
}

bool FileOpens(const std::string &path)
{
    FILE *f = path.empty() ? nullptr : VxHostFileOpen(path.c_str(), "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

} // namespace

void HDAssetsForgetSweepViews(void)
{
    g_sweepViews.clear();
}

void HDAssetsLinkModel(const char *name, struct ModelSet *set, int generation)
{
    if (!set || !name)
        return;
    std::string asset = HDAssetsBaseName(name);
    int32_t themeUsed = -1;
    int32_t theme = CurrentTheme();
    if (const char *themeName = HDAssetsThemeName(theme)) {
        /* The themed name is built whole: a long name is not cut into another's. */
        std::string themed = asset + "-" + themeName;
        if (HDAssetsNameIsSafe(themed.c_str(), "object model") && FileOpens(HDAssetsObjectPath(themed.c_str(), 0))) {
            asset = themed;
            themeUsed = theme;
        }
    }
    set->hdModel = g_hdAssets ? g_hdAssets->objects.GetOrLoad(asset.c_str(), (uint32_t)generation)
                              : ASSET_HANDLE_NONE;
    if (set->baseName != name) {
        strncpy(set->baseName, name, sizeof set->baseName - 1);
        set->baseName[sizeof set->baseName - 1] = '\0';
    }
    set->linkedTheme = themeUsed;
}

void HDAssetsRelinkModels(void)
{
    const HDAssetsGameLink &link = HDAssetsGetGameLink();
    if (!link.permanentModelSetCount || !link.permanentModelSet)
        return;
    int32_t theme = CurrentTheme();
    uint32_t n = link.permanentModelSetCount();
    for (uint32_t i = 0; i < n; ++i) {
        ModelSet *set = link.permanentModelSet(i);
        if (!set || set->linkedTheme == theme)
            continue;
        uint32_t g = set->hdModel == ASSET_HANDLE_NONE ? ASSET_GENERATION_STARTUP : AssetHandleGeneration(set->hdModel);
        char name[sizeof set->baseName];
        memcpy(name, set->baseName, sizeof name);
        name[sizeof name - 1] = '\0';
        HDAssetsLinkModel(name, set, (int)(g < ASSET_GENERATIONS ? g : ASSET_GENERATION_STARTUP));
    }
}

void HDAssetsLinkMorph(const char *name, struct AnimSet *anim, int generation)
{
    if (!anim || !name || anim->frameCount == 0 || anim->offsetsPerFrame == 0)
        return;
    std::string base = HDAssetsBaseName(name);
    anim->hdMorph = g_hdAssets ? g_hdAssets->morphs.GetOrLoad(base.c_str(), (uint32_t)generation) : ASSET_HANDLE_NONE;
}

void HDAssetsLinkMap(const char *name, struct LevelMap *map, int generation)
{
    if (!map || !name)
        return;
    std::string base = HDAssetsBaseName(name);
    std::string upper = base;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    if (!g_hdAssets) {
        map->hdMapModel = map->hdVolume = map->hdPalette = ASSET_HANDLE_NONE;
        return;
    }
    map->hdMapModel = g_hdAssets->maps.GetOrLoad(base.c_str(), (uint32_t)generation);
    map->hdVolume = g_hdAssets->volumes.GetOrLoad(base.c_str(), (uint32_t)generation);
    map->hdPalette = g_hdAssets->palettes.GetOrLoad(upper.c_str(), (uint32_t)generation);
}

const HDSweepModel *HDAssetsGetSweepModel(const struct ModelSet *set)
{
    if (!set || !g_hdAssets)
        return nullptr;
    HDModel *const *model = g_hdAssets->objects.Get(set->hdModel, 0);
    const SweepViews *v = model ? ViewsOf(*model) : nullptr;
    return v && v->model.partCount ? &v->model : nullptr;
}

const HDSweepPart *HDAssetsGetMapSweepPart(const struct LevelMap *map)
{
    if (!map || !g_hdAssets)
        return nullptr;
    HDModel *const *model = g_hdAssets->maps.Get(map->hdMapModel, 0);
    const SweepViews *v = model ? ViewsOf(*model) : nullptr;
    return v && v->model.partCount ? &v->parts[0] : nullptr;
}
