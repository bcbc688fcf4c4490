/*
 * hdassetlink.h -- what the renderer's draw list asks of the high-definition asset
 * manager: the high-definition model linked to a model set or a level map in a variant
 * (0 original meshes, 1 high-definition), the blob-shadow parts, the morph animation
 * linked to an animation set, and the descriptor set of an atlas reference. Every answer
 * may be null (not linked, not loaded, unloaded by a flush): the draw list then draws
 * what exists.
 *
 * Main thread only. Platform services: none.
 */
#pragma once

#include <stdint.h>

#include "platform/forge/kit.h"

struct HDModel;
struct HDModelPart;
struct MorphAnim;
struct ModelSet;
struct LevelMap;
struct AnimSet;

HDModel *HDAssetsObjectModel(const struct ModelSet *set, int variant);
HDModel *HDAssetsMapModel(const struct LevelMap *map, int variant);
/* "shadow_circle" (square 0) or "shadow_square" (square 1). */
HDModelPart *HDAssetsShadowPart(int square);
MorphAnim *HDAssetsMorphOf(const struct AnimSet *anim);
/* The atlas of a material reference: its handle's low word (generation and stamp) and
 * slot, variant = the remastered-texture flag; null once that slot was emptied. */
DescriptorSet *HDAssetsAtlasSet(uint32_t generationWord, uint32_t slot, int variant);
