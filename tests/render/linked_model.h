/*
 * linked_model.h -- a model the test owns, linked to a model set the way the asset
 * manager links what it loads: a handle into a generation (1 unless given) of the
 * manager's object table, both variants at one slot. Without a manager a private one
 * stands in while the link lives. The slot is emptied when the link ends, so a later
 * flush never frees the test's model. UnitBoxModel makes such a model.
 */
#pragma once

#include <string.h>

#include <memory>

#include "render/hdassets.h"
#include "render/hdmodel.h"

/* A model of n parts, each one sub-mesh of a unit box with that material. */
inline HDModel UnitBoxModel(int n, const char *material = "")
{
    HDModel m;
    for (int i = 0; i < n; i++) {
        HDModelPart p;
        SubMeshRecord r{};
        strncpy(r.material, material, sizeof r.material - 1);
        for (int k = 0; k < 3; k++) {
            r.boundsMin[k] = -0.5f;
            r.boundsMax[k] = 0.5f;
        }
        p.subMeshes.push_back(r);
        m.parts.push_back(std::move(p));
    }
    return m;
}

class LinkedObjectModel {
public:
    explicit LinkedObjectModel(HDModel *model, uint32_t generation = ASSET_GENERATION_LEVEL) : generation_(generation)
    {
        if (!g_hdAssets) {
            own_ = std::make_unique<HDAssetManager>();
            g_hdAssets = own_.get();
        }
        AssetTable<HDModel *, 2>::Generation &g = g_hdAssets->objects.generations[generation_];
        slot_ = (uint32_t)g.variants[0].size();
        for (auto &v : g.variants)
            v.push_back(model);
        handle = AssetHandleMake(AssetHandleWord(generation_, g.StampOf(slot_)), slot_);
    }
    ~LinkedObjectModel()
    {
        if (own_) {
            g_hdAssets = nullptr;
            return;
        }
        if (!g_hdAssets)
            return;
        AssetTable<HDModel *, 2>::Generation &g = g_hdAssets->objects.generations[generation_];
        for (auto &v : g.variants)
            if (slot_ < v.size())
                v[slot_] = nullptr;
    }
    LinkedObjectModel(const LinkedObjectModel &) = delete;
    LinkedObjectModel &operator=(const LinkedObjectModel &) = delete;

    AssetHandle handle = ASSET_HANDLE_NONE;

private:
    std::unique_ptr<HDAssetManager> own_;
    uint32_t generation_;
    uint32_t slot_ = 0;
};
