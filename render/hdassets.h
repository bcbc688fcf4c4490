/*
 * hdassets.h -- the high-definition asset manager: every asset the renderer loads from the
 * game folder's "remaster" tree (texture atlases, skies, lighting volumes, object models,
 * map models, morph and sparse morph animations, palettes), kept in eight tables by name,
 * and the links that attach them to the game's legacy records.
 *
 * Each table holds three generations: 0 for what is loaded at start-up and lives until
 * shutdown, 1 for the current level, 2 flushed with the others but loaded into by nobody.
 * A name is loaded once per generation; asking for it again (in that generation or a
 * higher one) returns the same AssetHandle. Tables with two variants load both variants
 * of a name at the same slot ("original" and "hd" or "mid"); the draw list picks one.
 * A file that is missing or damaged is stored as a null asset (logged when damaged), so
 * the name is not retried in that generation and the renderer draws without it.
 *
 * Asset names come from preload.json and from the legacy data: a name holding "..", a
 * path separator or a drive is refused with a logged error and becomes a null asset; it
 * is never joined into a path.
 *
 * The preload thread loads the lists of a level named in preload.json while the loading
 * state keeps the main thread away from the tables: between a request and the done flag
 * the main thread must not get-or-load, flush, unload or link. Level 0 is the start-up
 * preload; its first request also runs the renderer's one-time level GPU set-up on the
 * preload thread.
 *
 * Threads: creation, requests, polls, on-demand loads, flushes and destruction on the main
 * thread; loads of a requested level on the "Preload Thread".
 *
 * Platform services: SDL threads and locks; the GPU rendering kit through the render
 * context (without one, files are read and checked and only CPU copies are kept);
 * RapidJSON. Paths, the level theme and the game's permanent model sets come through the
 * HDAssetsGameLink the game installs.
 */
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/forge/kit.h"
#include "render/hdmodel.h"

struct SDL_Thread;
struct SDL_mutex;
struct SDL_cond;
struct ModelSet;
struct AnimSet;
struct LevelMap;
struct HDSweepModel;

/* The high 32 bits hold the slot; the low 32 the generation (bits 0-7) and the slot's
 * stamp (bits 8-31): how many times that slot of that generation had been emptied when
 * the handle was given out. A level reload fills the slots of a flushed generation again
 * from 0, so a handle kept from before the flush would name whatever came to sit in its
 * slot; its stamp no longer matches and the table refuses it. */
typedef uint64_t AssetHandle;

#define ASSET_GENERATIONS 3
#define ASSET_GENERATION_STARTUP 0 /* start-up preload, front end, "TARQ", blob shadows */
#define ASSET_GENERATION_LEVEL 1   /* the current level's preload and on-demand loads */
#define ASSET_HANDLE_NONE UINT64_MAX /* a record that was never linked */

#define HDASSETS_NAME_BYTES 64 /* ModelSet.baseName */
#define HDASSETS_THEME_COUNT 25
#define HDASSETS_STARTUP_LEVEL 0
#define HDASSETS_NO_LEVEL (-1)
/* GPUs with at least this much dedicated video memory preload every atlas at start-up. */
#define HDASSETS_ALL_ATLAS_VRAM 3221225471ull
#define HDASSETS_ALL_ATLAS_COUNT 83 /* atlas000 .. atlas082 */

#define ASSET_HANDLE_GENERATION_MASK 0xffu /* low word: the generation */
#define ASSET_HANDLE_STAMP_SHIFT 8          /* low word: the slot's stamp above it */
#define ASSET_HANDLE_STAMP_MASK 0xffffffu

/* The handle of a slot from its low word (the generation, with the slot's stamp when the
 * slot has been emptied before) and the slot. */
inline AssetHandle AssetHandleMake(uint32_t generationWord, uint32_t slot)
{
    return (uint64_t)generationWord | ((uint64_t)slot << 32);
}
inline uint32_t AssetHandleWord(uint32_t generation, uint32_t stamp)
{
    return (generation & ASSET_HANDLE_GENERATION_MASK) | ((stamp & ASSET_HANDLE_STAMP_MASK) << ASSET_HANDLE_STAMP_SHIFT);
}
inline uint32_t AssetHandleGeneration(AssetHandle h)
{
    return (uint32_t)h & ASSET_HANDLE_GENERATION_MASK;
}
inline uint32_t AssetHandleStamp(AssetHandle h)
{
    return ((uint32_t)h >> ASSET_HANDLE_STAMP_SHIFT) & ASSET_HANDLE_STAMP_MASK;
}
inline uint32_t AssetHandleSlot(AssetHandle h)
{
    return (uint32_t)(h >> 32);
}

/* An atlas: its texture and the descriptor set holding it as "atlas". */
struct AtlasAsset {
    Texture *texture = nullptr;
    DescriptorSet *set = nullptr;
    bool operator==(const AtlasAsset &o) const { return texture == o.texture && set == o.set; }
};

/* A lighting volume as volume_info.json describes it, with its three 3-D textures. A map
 * without a volume_info.json has the zeroed record (a brightness scale of 0, too: the
 * level's brightness and the shaders' volume term read it as no volume). */
struct VolumeInfo {
    float center[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    uint32_t resolution[3] = {0, 0, 0};
    float brightnessOffset = 0.0f;
    float brightnessScale = 0.0f;
    Texture *textures[3] = {};
};
/* What volume_info.json's "brightnessScale" is when the file leaves it out. */
#define VOLUME_DEFAULT_BRIGHTNESS_SCALE 1.0f

/* One kind of asset by name, in three generations of one or two variants. T is a pointer
 * or a small value whose default is the null asset. */
template <typename T, uint32_t Variants>
class AssetTable {
public:
    typedef std::function<T(const char *name, uint32_t variant)> LoadFn;
    typedef std::function<void(T &asset)> UnloadFn;

    struct Generation {
        std::vector<T> variants[Variants];
        std::unordered_map<std::string, AssetHandle> names;
        /* Per slot, how many times a flush emptied it (missing: never); kept across
         * flushes, so the handles given out before one are told from those after. */
        std::vector<uint32_t> stamps;
        uint32_t StampOf(uint32_t slot) const { return slot < stamps.size() ? stamps[slot] : 0; }
    };

    LoadFn load;
    UnloadFn unload;
    Generation generations[ASSET_GENERATIONS];

    /* The handle of name in generations 0..g, else loads it (every variant) into g. A
     * generation outside 0..2 is a logged error and ASSET_HANDLE_NONE. */
    AssetHandle GetOrLoad(const char *name, uint32_t generation);
    /* Unloads every non-null asset of generation g (variant 0, then 1, in order) and
     * forgets its names. */
    void Flush(uint32_t generation);
    /* The asset a handle names in that variant; null for a handle into a flushed or
     * unknown slot, or one given out before its slot was emptied and filled again (a
     * stale handle is refused, never read past the vector). */
    const T *Get(AssetHandle handle, uint32_t variant = 0) const;
    T *Get(AssetHandle handle, uint32_t variant = 0);
    /* Assets held by generation g (slots). */
    size_t Count(uint32_t generation) const { return generations[generation % ASSET_GENERATIONS].variants[0].size(); }
    static constexpr uint32_t VariantCount() { return Variants; }
};

/* The lists of one level in preload.json. */
struct PreloadLists {
    std::vector<std::string> atlases;
    std::vector<std::string> maps;
    std::vector<std::string> objects;
    std::vector<std::string> morphs;
    std::vector<std::string> sparseMorphs;
};

/* What the manager asks of the game; every entry may be null. */
typedef struct HDAssetsGameLink {
    /* The named path of the game's platform layer (its PLATFORM_PATH_* numbers). */
    const char *(*path)(int index);
    /* The current level theme, -1 before any level. */
    int32_t (*levelTheme)(void);
    /* The permanent model sets (the relink walks them in order). */
    uint32_t (*permanentModelSetCount)(void);
    struct ModelSet *(*permanentModelSet)(uint32_t index);
} HDAssetsGameLink;

/* The named paths the manager reads (the platform layer's numbering). */
#define HDASSETS_PATH_REMASTER 3
#define HDASSETS_PATH_TEXTURES 4
#define HDASSETS_PATH_MODELS 5
#define HDASSETS_PATH_MAPS 6
#define HDASSETS_PATH_ANIMS 7
#define HDASSETS_PATH_SKIES 8
#define HDASSETS_PATH_ATLASES 9
#define HDASSETS_PATH_LIGHTING 10
#define HDASSETS_PATH_PALETTES 11

struct HDAssetManager {
    AssetTable<AtlasAsset, 2> atlases;
    AssetTable<Texture *, 2> skies;
    AssetTable<VolumeInfo *, 1> volumes;
    AssetTable<HDModel *, 2> objects;
    AssetTable<HDModel *, 2> maps;
    AssetTable<MorphAnim *, 1> morphs;
    AssetTable<SparseMorphAnim *, 1> sparseMorphs;
    AssetTable<Texture *, 1> palettes;
    Texture *detailTexture = nullptr;
    std::unordered_map<int32_t, PreloadLists> levels;
    SDL_Thread *thread = nullptr;
    uint8_t done = 0;
    SDL_mutex *doneMutex = nullptr;
    /* Written under requestMutex; read without it by HDAssetsIsStartupPreload. */
    std::atomic<int32_t> requestedLevel{HDASSETS_NO_LEVEL};
    SDL_mutex *requestMutex = nullptr;
    SDL_cond *requestCond = nullptr;
    int32_t meshQuality = 1; /* 1: "hd" objects and maps, else "mid" */
    /* Set before the request lock is taken (a load holds it): the thread ends at its next
     * wait, and a load in progress ends after the asset in hand. */
    std::atomic<bool> stopRequested{false};
    bool levelSetupDone = false; /* the renderer's one-time level GPU set-up ran */
    /* A scripted run's hold of the next preload (HDAssetsHoldNextPreload); the held
     * thread waits on holdCond under holdMutex, which a stop request signals. */
    std::atomic<bool> holdNext{false};
    SDL_mutex *holdMutex = nullptr;
    SDL_cond *holdCond = nullptr;

    /* f(table) for the eight tables in the order they are held and flushed. */
    template <typename F>
    void ForEachTable(F f)
    {
        f(atlases);
        f(skies);
        f(volumes);
        f(objects);
        f(maps);
        f(morphs);
        f(sparseMorphs);
        f(palettes);
    }
    /* Unloads every asset of generations 2 down to from; from 0 also drops the detail
     * texture; from 3 or more does nothing. */
    void FlushGenerations(uint32_t from);
    /* Asks the preload thread for a level's lists (waits while a load runs); a negative
     * level is ignored. */
    void RequestPreload(int32_t level);
    bool IsPreloadDone();
    /* Loads level L's lists into their tables now, on the calling thread (the preload
     * thread's work; also what tools and tests call). False when a stop request ended it
     * between two assets. */
    bool LoadLevel(int32_t level);
};

/* The one manager, or null. */
extern HDAssetManager *g_hdAssets;

/* Builds the manager: detail texture, preload.json, the preload thread. Replaces (after
 * destroying) a manager that exists. */
HDAssetManager *HDAssetManagerCreate(void);
/* Stops and joins the preload thread: a load in progress ends after the asset in hand
 * (the renderer's level set-up, once begun, runs to its end). Nothing without a manager
 * or a thread; the manager stays, without its thread. */
void HDAssetsStopPreload(void);
/* For the game's scripted runs: the next preload to start waits, in its load (the request
 * lock held, its level not done) and before its first asset, until its thread is told to
 * stop, so that a quit comes while a level loads however fast the machine loads it.
 * Nothing without a manager. */
void HDAssetsHoldNextPreload(void);
/* Stops and joins the preload thread, flushes every generation and frees the manager;
 * nothing without one. */
void HDAssetManagerDestroy(void);

/* Installs the game link (copied); null removes it. */
void HDAssetsSetGameLink(const HDAssetsGameLink *link);
const HDAssetsGameLink &HDAssetsGetGameLink(void);
/* Points the link's paths at a remaster folder laid out as the game folder's (textures,
 * models, maps, anims, skies, atlases, lighting, palettes): tools and tests. */
void HDAssetsUseRemasterFolder(const char *remaster);

/* Prints every table (generation, slot, name and each variant: "ok" or "missing"; a
 * volume without a volume_info.json reads "none") and returns how many variants are
 * missing. */
int HDAssetsPrintTables(FILE *out);
/* The renderer's one-time level GPU set-up, run on the preload thread before the first
 * start-up preload; and what a level unload runs last (the renderer points its Retro pass
 * back at the "TARQ" palette). Null removes either. */
void HDAssetsSetLevelSetup(void (*setup)(void));
void HDAssetsSetUnloadHook(void (*afterUnload)(void));

/* Whether the pending or running preload is the start-up one (level 0). */
int HDAssetsIsStartupPreload(void);
/* (HDAssetsRequestPreload, HDAssetsIsPreloadDone, HDAssetsUnloadLevel and
 * HDAssetsRelinkModels are declared in renderer.h.) */

/* Name rules. The base name: after the last '/' or '\', before the last '.', lower case. */
std::string HDAssetsBaseName(const char *name);
/* True for a name that may be joined into a path: not empty, no "..", no '/' or '\', no
 * drive (':'). Otherwise false with a logged error naming what asked for it. */
bool HDAssetsNameIsSafe(const char *name, const char *what);
/* "ice", "water", ... by theme; null outside 0..24. */
const char *HDAssetsThemeName(int32_t theme);
/* "original", "hd" or "mid" for an object or map variant under the mesh quality. */
const char *HDAssetsModelVariantFolder(int32_t meshQuality, uint32_t variant);

/* The file each kind of asset is read from ("" without a game link's paths or for an
 * unsafe name). */
std::string HDAssetsObjectPath(const char *name, uint32_t variant);
std::string HDAssetsMapPath(const char *name, uint32_t variant);
std::string HDAssetsAtlasPath(const char *name, uint32_t variant);
std::string HDAssetsSkyPath(const char *name, uint32_t variant);
std::string HDAssetsMorphPath(const char *name);
std::string HDAssetsSparseMorphPath(const char *name);
/* The palette's own file when there is one (even one that is not a plain file, which its
 * load then refuses), else "TARQ.DDS" beside it. */
std::string HDAssetsPalettePath(const char *name);
std::string HDAssetsVolumeFolder(const char *name);

/* The load and unload operations of the eight tables. */
AtlasAsset HDAssetsLoadAtlas(const char *name, uint32_t variant);
void HDAssetsFreeAtlas(AtlasAsset &atlas);
Texture *HDAssetsLoadSky(const char *name, uint32_t variant);
void HDAssetsFreeSky(Texture *&sky);
VolumeInfo *HDAssetsLoadVolume(const char *name, uint32_t variant);
void HDAssetsFreeVolume(VolumeInfo *&volume);
HDModel *HDAssetsLoadObjectModel(const char *name, uint32_t variant);
HDModel *HDAssetsLoadMapModel(const char *name, uint32_t variant);
void HDAssetsFreeModel(HDModel *&model);
MorphAnim *HDAssetsLoadMorph(const char *name, uint32_t variant);
void HDAssetsFreeMorph(MorphAnim *&morph);
SparseMorphAnim *HDAssetsLoadSparseMorph(const char *name, uint32_t variant);
void HDAssetsFreeSparseMorph(SparseMorphAnim *&morph);
Texture *HDAssetsLoadPalette(const char *name, uint32_t variant);
void HDAssetsFreePalette(Texture *&palette);

/* Reads a volume_info.json into info (textures untouched): false (logged) when it does not
 * parse or is not an object; a file that does not open is false without a message. */
bool HDAssetsReadVolumeInfo(const char *path, VolumeInfo *info);
/* Reads preload.json into levels: false (logged) when it does not parse as an object. */
bool HDAssetsReadPreloadJson(const char *path, std::unordered_map<int32_t, PreloadLists> *levels);

/* Links: the model set's object model (themed variant when its file exists), an animation
 * set's morph, a level map's map model, lighting volume and palette. */
void HDAssetsLinkModel(const char *name, struct ModelSet *set, int generation);
void HDAssetsLinkMorph(const char *name, struct AnimSet *anim, int generation);
void HDAssetsLinkMap(const char *name, struct LevelMap *map, int generation);

/* The "original" object model a model set is linked to, as the camera sweep reads it
 * (its CPU copy, the collision models'); null when it has none. */
const HDSweepModel *HDAssetsGetSweepModel(const struct ModelSet *set);
/* The first part of a level map's "original" map model, as the sweep reads it; null when
 * it has none. The views live until the next flush. */
const struct HDSweepPart *HDAssetsGetMapSweepPart(const struct LevelMap *map);
/* Drops the sweep views (every flush does). */
void HDAssetsForgetSweepViews(void);

/* The collision model names ({"doorcol"}): their "original" variant keeps a CPU copy. */
extern const std::unordered_set<std::string> CollisionModelNames;

/* ---- AssetTable members ---- */

void HDAssetsLogBadGeneration(uint32_t generation, const char *name);

template <typename T, uint32_t Variants>
AssetHandle AssetTable<T, Variants>::GetOrLoad(const char *name, uint32_t generation)
{
    if (generation >= ASSET_GENERATIONS) {
        HDAssetsLogBadGeneration(generation, name);
        return ASSET_HANDLE_NONE;
    }
    std::string key = name ? name : "";
    for (uint32_t g = 0; g <= generation; ++g) {
        auto it = generations[g].names.find(key);
        if (it != generations[g].names.end())
            return it->second;
    }
    Generation &gen = generations[generation];
    uint32_t slot = (uint32_t)gen.variants[0].size();
    for (uint32_t v = 0; v < Variants; ++v)
        gen.variants[v].push_back(load ? load(key.c_str(), v) : T());
    AssetHandle handle = AssetHandleMake(AssetHandleWord(generation, gen.StampOf(slot)), slot);
    gen.names.emplace(key, handle);
    return handle;
}

template <typename T, uint32_t Variants>
void AssetTable<T, Variants>::Flush(uint32_t generation)
{
    if (generation >= ASSET_GENERATIONS)
        return;
    Generation &gen = generations[generation];
    size_t slots = gen.variants[0].size();
    if (gen.stamps.size() < slots)
        gen.stamps.resize(slots, 0);
    for (size_t s = 0; s < slots; ++s)
        gen.stamps[s] = (gen.stamps[s] + 1) & ASSET_HANDLE_STAMP_MASK;
    for (uint32_t v = 0; v < Variants; ++v) {
        for (T &asset : gen.variants[v])
            if (!(asset == T()) && unload)
                unload(asset);
        gen.variants[v].clear();
    }
    gen.names.clear();
}

template <typename T, uint32_t Variants>
const T *AssetTable<T, Variants>::Get(AssetHandle handle, uint32_t variant) const
{
    uint32_t g = AssetHandleGeneration(handle);
    uint32_t slot = AssetHandleSlot(handle);
    if (handle == ASSET_HANDLE_NONE || g >= ASSET_GENERATIONS || variant >= Variants)
        return nullptr;
    const Generation &gen = generations[g];
    const std::vector<T> &v = gen.variants[variant];
    if (slot >= v.size() || AssetHandleStamp(handle) != gen.StampOf(slot))
        return nullptr;
    return &v[slot];
}

template <typename T, uint32_t Variants>
T *AssetTable<T, Variants>::Get(AssetHandle handle, uint32_t variant)
{
    return const_cast<T *>(static_cast<const AssetTable *>(this)->Get(handle, variant));
}
