/*
 * hdassetlist.cpp -- the asset tables as text, for finding missing assets.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "render/hdassets.h"

namespace {

bool Present(const AtlasAsset &a)
{
    return a.texture != nullptr;
}
template <typename T>
bool Present(T *const &p)
{
    return p != nullptr;
}

template <typename T, uint32_t V>
int PrintTable(FILE *out, const char *title, const AssetTable<T, V> &table, const char *const variantNames[V])
{
    int missing = 0;
    size_t total = 0;
    for (const auto &g : table.generations)
        total += g.names.size();
    fprintf(out, "%s: %zu\n", title, total);
    for (uint32_t g = 0; g < ASSET_GENERATIONS; ++g) {
        std::vector<std::pair<AssetHandle, std::string>> bySlot;
        for (const auto &e : table.generations[g].names)
            bySlot.push_back({e.second, e.first});
        std::sort(bySlot.begin(), bySlot.end(), [](const auto &a, const auto &b) {
            return AssetHandleSlot(a.first) < AssetHandleSlot(b.first);
        });
        for (const auto &e : bySlot) {
            fprintf(out, "  %u.%-3u %-24s", g, AssetHandleSlot(e.first), e.second.c_str());
            for (uint32_t v = 0; v < V; ++v) {
                const T *asset = table.Get(e.first, v);
                bool ok = asset && Present(*asset);
                missing += ok ? 0 : 1;
                fprintf(out, " %s %s", variantNames[v], ok ? "ok" : "missing");
            }
            fputc('\n', out);
        }
    }
    return missing;
}

} // namespace

int HDAssetsPrintTables(FILE *out)
{
    HDAssetManager *m = g_hdAssets;
    if (!m) {
        fprintf(out, "no asset manager\n");
        return 0;
    }
    static const char *const two[2] = {"original", "hd"};
    const char *const models[2] = {"original", m->meshQuality == 1 ? "hd" : "mid"};
    static const char *const one[1] = {"file"};
    int missing = 0;
    missing += PrintTable(out, "atlases", m->atlases, two);
    missing += PrintTable(out, "skies", m->skies, two);
    missing += PrintTable(out, "volumes", m->volumes, one);
    for (const auto &g : m->volumes.generations)
        for (VolumeInfo *v : g.variants[0])
            if (v && !v->textures[0] && v->resolution[0] == 0)
                fprintf(out, "  (a volume without volume_info.json has no lighting)\n");
    missing += PrintTable(out, "objects", m->objects, models);
    missing += PrintTable(out, "maps", m->maps, models);
    missing += PrintTable(out, "morphs", m->morphs, one);
    missing += PrintTable(out, "sparse morphs", m->sparseMorphs, one);
    missing += PrintTable(out, "palettes", m->palettes, one);
    fprintf(out, "detail texture: %s\n", m->detailTexture ? "ok" : "missing");
    missing += m->detailTexture ? 0 : 1;
    fprintf(out, "missing: %d\n", missing);
    return missing;
}
