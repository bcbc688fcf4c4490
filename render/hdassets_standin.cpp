/*
 * hdassets_standin.cpp -- answers of the asset manager until it lands: a model set's
 * linked model is what the link stored in the set (in every variant), a map has none, no
 * blob-shadow parts or atlases are loaded, an animation set's morph is what its link
 * stored.
 */
#include "render/hdassetlink.h"

#include "source/csource/world/animset.h"
#include "source/csource/world/modelset.h"

HDModel *HDAssetsObjectModel(const ModelSet *set, int variant)
{
    (void)variant;
    return set ? (HDModel *)set->hdModel : nullptr;
}

HDModel *HDAssetsMapModel(const LevelMap *map, int variant)
{
    (void)map;
    (void)variant;
    return nullptr;
}

HDModelPart *HDAssetsShadowPart(int square)
{
    (void)square;
    return nullptr;
}

MorphAnim *HDAssetsMorphOf(const AnimSet *anim)
{
    return anim ? (MorphAnim *)anim->hdMorph : nullptr;
}

DescriptorSet *HDAssetsAtlasSet(uint32_t generation, uint32_t slot, int variant)
{
    (void)generation;
    (void)slot;
    (void)variant;
    return nullptr;
}
