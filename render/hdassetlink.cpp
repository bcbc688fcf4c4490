/*
 * hdassetlink.cpp -- the draw list's questions answered from the asset manager's tables
 * through the handles the links stored in the legacy records. A handle into a generation
 * that a flush emptied, a slot past the table or a record never linked answers null, so
 * the draw list draws what exists.
 */
#include "render/hdassetlink.h"

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassets.h"
#include "render/hdshadow.h"

namespace {

/* The model of a handle in a two-variant model table: null for a stale handle or a
 * variant the table does not hold. */
HDModel *ModelOf(const AssetTable<HDModel *, 2> &table, AssetHandle handle, int variant)
{
    if (variant < 0)
        return nullptr;
    HDModel *const *model = table.Get(handle, (uint32_t)variant);
    return model ? *model : nullptr;
}

} // namespace

HDModel *HDAssetsObjectModel(const ModelSet *set, int variant)
{
    if (!set || !g_hdAssets)
        return nullptr;
    return ModelOf(g_hdAssets->objects, set->hdModel, variant);
}

HDModel *HDAssetsMapModel(const LevelMap *map, int variant)
{
    if (!map || !g_hdAssets)
        return nullptr;
    return ModelOf(g_hdAssets->maps, map->hdMapModel, variant);
}

HDModelPart *HDAssetsShadowPart(int square)
{
    HDModel *model = square ? g_blobShadows.square : g_blobShadows.circle;
    return model && !model->parts.empty() ? &model->parts[0] : nullptr;
}

MorphAnim *HDAssetsMorphOf(const AnimSet *anim)
{
    if (!anim || !g_hdAssets)
        return nullptr;
    MorphAnim *const *morph = g_hdAssets->morphs.Get(anim->hdMorph);
    return morph ? *morph : nullptr;
}

DescriptorSet *HDAssetsAtlasSet(uint32_t generationWord, uint32_t slot, int variant)
{
    if (!g_hdAssets || variant < 0)
        return nullptr;
    const AtlasAsset *atlas = g_hdAssets->atlases.Get(AssetHandleMake(generationWord, slot), (uint32_t)variant);
    return atlas ? atlas->set : nullptr;
}
