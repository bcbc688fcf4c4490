/*
 * hdassets.cpp -- the high-definition asset manager: tables, generations, preload.json,
 * the preload thread and the load and unload operations of the eight tables.
 */
#include "render/hdassets.h"

#include <SDL.h>
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <rapidjson/document.h>

#include "formats/jsonparse.h"
#include "render/hdmaterial.h"
#include "render/hdsweep.h"
#include "render/render_context.h"
#include "render/renderer.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfile.h"

#define HDASSETS_CATEGORY "HDASSETS"
#define HDASSETS_BLACK_SKY "TB00_sky"
#define HDASSETS_DEFAULT_PALETTE "TARQ.DDS"
#define HDASSETS_DETAIL_TEXTURE "DetailScale120_RG.DDS"

HDAssetManager *g_hdAssets;

const std::unordered_set<std::string> CollisionModelNames = {"doorcol"};

namespace {

HDAssetsGameLink g_link;
void (*g_levelSetup)(void);
void (*g_afterUnload)(void);

const char *const kThemeNames[HDASSETS_THEME_COUNT] = {
    "ice",     "water",   "castle",       "desert",  "cave",    "wood",    "dungeon", "boss1", "boss2",
    "boss3",   "boss4",   "boss5",        "boss6",   "boss7",   "boss8",   "boss9",   "***unused***",
    "island1", "island2", "island3",      "island4", "island5", "iceslide", "boulder", "icecave"};

const char *NamedPath(int index)
{
    return g_link.path ? g_link.path(index) : nullptr;
}

/* base / parts..., or "" when the named path is not known. */
std::string Join(int index, std::initializer_list<std::string> parts)
{
    const char *base = NamedPath(index);
    if (!base)
        return std::string();
    std::string path = base;
    for (const std::string &p : parts) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += p;
    }
    return path;
}

/* What stands at a path: a file that opens, nothing, or something that is not a plain file
 * (a folder, a FIFO, a device), which is never read: a FIFO would wait for a writer for
 * ever and a device such as /dev/zero never ends. */
enum class FileCheck { Opens, Absent, NotAFile };

FileCheck CheckFile(const std::string &path)
{
    if (path.empty())
        return FileCheck::Absent;
    errno = 0;
    FILE *f = VxHostFileOpen(path.c_str(), "rb");
    if (f) {
        fclose(f);
        return FileCheck::Opens;
    }
    /* The host open's refusal of what is not a plain file. */
    return errno == EISDIR || errno == EINVAL ? FileCheck::NotAFile : FileCheck::Absent;
}

bool FileOpens(const std::string &path)
{
    return CheckFile(path) == FileCheck::Opens;
}

/* A texture through the render context; without one (tools and tests without a GPU)
 * there is none. An optional texture that is absent is drawn without in silence; one
 * that is there but is not a file is refused with a logged line. */
Texture *LoadTexture(const std::string &path)
{
    const FileCheck found = CheckFile(path);
    if (found == FileCheck::NotAFile)
        VxLogError(HDASSETS_CATEGORY, "Texture \"%s\" is not a file; it is not read.", path.c_str());
    if (found != FileCheck::Opens || !g_renderContext || !g_renderContext->renderer)
        return nullptr;
    Texture *t = g_renderContext->LoadTexture(path.c_str());
    if (!t)
        VxLogError(HDASSETS_CATEGORY, "Texture \"%s\" could not be loaded; drawn without it.", path.c_str());
    return t;
}

void RemoveTexture(Texture *t)
{
    if (t && (!g_renderContext || t != g_renderContext->blackTexture))
        removeResource(t);
}

int32_t MeshQuality()
{
    return g_hdAssets ? g_hdAssets->meshQuality : 1;
}

/* An array of strings into list; anything else in it is logged and skipped. */
void ReadNames(const rapidjson::Value &level, const char *member, const char *levelName,
               std::vector<std::string> *list)
{
    auto it = level.FindMember(member);
    if (it == level.MemberEnd())
        return;
    if (!it->value.IsArray()) {
        VxLogError(HDASSETS_CATEGORY, "preload.json: \"%s\" of level \"%s\" is not a list; ignored.", member,
                   levelName);
        return;
    }
    for (const rapidjson::Value &v : it->value.GetArray()) {
        if (v.IsString())
            list->push_back(v.GetString());
        else
            VxLogError(HDASSETS_CATEGORY, "preload.json: an entry of \"%s\" of level \"%s\" is not a name; ignored.",
                       member, levelName);
    }
}

/* A JSON document from a file (read through a stream buffer, depth bounded); false when
 * it does not open (opened = false) or does not parse as an object (logged). */
bool ParseFile(const char *path, rapidjson::Document *doc, bool *opened)
{
    *opened = false;
    FILE *f = path ? VxHostFileOpen(path, "rb") : nullptr;
    if (!f)
        return false;
    *opened = true;
    JsonFault fault;
    const bool parsed = JSON_ParseFile(f, doc, &fault);
    fclose(f);
    if (!parsed) {
        VxLogError(HDASSETS_CATEGORY, "\"%s\" does not parse (%s at byte %zu); ignored.", path, fault.what.c_str(),
                   fault.offset);
        return false;
    }
    if (!doc->IsObject()) {
        VxLogError(HDASSETS_CATEGORY, "\"%s\" is not a JSON object; ignored.", path);
        return false;
    }
    return true;
}

/* Member `name` of obj as three numbers x, y, z (missing: 0); false for a wrong type. */
template <typename T>
bool ReadVec3(const rapidjson::Value &obj, const char *name, T out[3], bool integers)
{
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd())
        return true;
    if (!it->value.IsObject())
        return false;
    static const char *const axes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        auto a = it->value.FindMember(axes[i]);
        if (a == it->value.MemberEnd())
            continue;
        if (integers ? !a->value.IsUint() : !a->value.IsNumber())
            return false;
        out[i] = integers ? (T)a->value.GetUint() : (T)a->value.GetDouble();
    }
    return true;
}

/* A scripted run's hold: the load waits here until the thread is told to stop. */
void HoldUntilStopped(HDAssetManager *m, int32_t level)
{
    VxLogVerbose(HDASSETS_CATEGORY, "Preload of level %d held before its first asset until its thread is told to stop.",
                 (int)level);
    SDL_LockMutex(m->holdMutex);
    while (!m->stopRequested)
        SDL_CondWait(m->holdCond, m->holdMutex);
    SDL_UnlockMutex(m->holdMutex);
}

int PreloadThread(void *data)
{
    HDAssetManager *m = static_cast<HDAssetManager *>(data);
    SDL_LockMutex(m->requestMutex);
    for (;;) {
        while (m->requestedLevel.load() < 0 && !m->stopRequested)
            SDL_CondWait(m->requestCond, m->requestMutex);
        if (m->stopRequested)
            break;
        int32_t level = m->requestedLevel.load();
        VxLogVerbose(HDASSETS_CATEGORY, "Preload of level %d started.", (int)level);
        uint64_t start = SDL_GetPerformanceCounter();
        double setupSeconds = 0.0;
        if (level == HDASSETS_STARTUP_LEVEL && !m->levelSetupDone) {
            if (g_levelSetup)
                g_levelSetup();
            m->levelSetupDone = true;
            level = m->requestedLevel.load();
            setupSeconds = (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
        }
        if (m->holdNext.exchange(false))
            HoldUntilStopped(m, level);
        if (m->stopRequested || !m->LoadLevel(level)) {
            VxLogVerbose(HDASSETS_CATEGORY, "Preload of level %d stopped before its end: its thread was told to stop.",
                         (int)level);
            break;
        }
        /* Where a loading screen's time goes, for whoever reads the log at its most detailed. */
        VxLogVerbose(HDASSETS_CATEGORY, "Preload of level %d took %.3f s (the GPU set-up %.3f s).", (int)level,
                     (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency(), setupSeconds);
        m->requestedLevel.store(HDASSETS_NO_LEVEL);
        SDL_LockMutex(m->doneMutex);
        m->done = 1;
        SDL_UnlockMutex(m->doneMutex);
    }
    SDL_UnlockMutex(m->requestMutex);
    return 0;
}

/* Material parsing's way into the atlas table. */
uint64_t AtlasGetOrLoad(const char *name, uint32_t generation)
{
    return g_hdAssets ? g_hdAssets->atlases.GetOrLoad(name, generation) : AssetHandleMake(generation, 0);
}

} // namespace

void HDAssetsLogBadGeneration(uint32_t generation, const char *name)
{
    VxLogError(HDASSETS_CATEGORY, "Asset \"%s\" asked for in generation %u (0..2); not loaded.", name ? name : "",
               generation);
}

/* ---- names and paths ---- */

std::string HDAssetsBaseName(const char *name)
{
    if (!name)
        return std::string();
    const char *start = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            start = p + 1;
    std::string base = start;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    for (char &c : base)
        c = (char)tolower((unsigned char)c);
    return base;
}

bool HDAssetsNameIsSafe(const char *name, const char *what)
{
    const char *why = nullptr;
    if (!name || !*name)
        why = "it is empty";
    else if (strstr(name, ".."))
        why = "it holds \"..\"";
    else if (strpbrk(name, "/\\"))
        why = "it holds a path separator";
    else if (strchr(name, ':'))
        why = "it names a drive";
    if (!why)
        return true;
    VxLogError(HDASSETS_CATEGORY, "The %s name \"%s\" is refused: %s.", what, name ? name : "", why);
    return false;
}

const char *HDAssetsThemeName(int32_t theme)
{
    return theme >= 0 && theme < HDASSETS_THEME_COUNT ? kThemeNames[theme] : nullptr;
}

const char *HDAssetsModelVariantFolder(int32_t meshQuality, uint32_t variant)
{
    static const char *const folders[4] = {"original", "hd", "original", "mid"};
    return folders[(meshQuality != 1 ? 2 : 0) + (variant ? 1 : 0)];
}

static const char *TextureVariantFolder(uint32_t variant)
{
    return variant ? "hd" : "original";
}

std::string HDAssetsObjectPath(const char *name, uint32_t variant)
{
    if (!HDAssetsNameIsSafe(name, "object model"))
        return std::string();
    return Join(HDASSETS_PATH_MODELS, {HDAssetsModelVariantFolder(MeshQuality(), variant), std::string(name) + ".kmod"});
}

std::string HDAssetsMapPath(const char *name, uint32_t variant)
{
    if (!HDAssetsNameIsSafe(name, "map model"))
        return std::string();
    return Join(HDASSETS_PATH_MAPS, {HDAssetsModelVariantFolder(MeshQuality(), variant), std::string(name) + ".kmod"});
}

std::string HDAssetsAtlasPath(const char *name, uint32_t variant)
{
    if (!HDAssetsNameIsSafe(name, "atlas"))
        return std::string();
    return Join(HDASSETS_PATH_ATLASES, {TextureVariantFolder(variant), std::string(name) + ".DDS"});
}

std::string HDAssetsSkyPath(const char *name, uint32_t variant)
{
    if (!HDAssetsNameIsSafe(name, "sky"))
        return std::string();
    return Join(HDASSETS_PATH_SKIES, {TextureVariantFolder(variant), std::string(name) + ".DDS"});
}

std::string HDAssetsMorphPath(const char *name)
{
    if (!HDAssetsNameIsSafe(name, "morph animation"))
        return std::string();
    return Join(HDASSETS_PATH_ANIMS, {std::string(name) + ".kmor"});
}

std::string HDAssetsSparseMorphPath(const char *name)
{
    if (!HDAssetsNameIsSafe(name, "sparse morph animation"))
        return std::string();
    return Join(HDASSETS_PATH_ANIMS, {std::string(name) + ".kmos"});
}

std::string HDAssetsPalettePath(const char *name)
{
    if (HDAssetsNameIsSafe(name, "palette")) {
        std::string own = Join(HDASSETS_PATH_PALETTES, {std::string(name) + ".DDS"});
        /* Only a palette that is absent falls back: one that is there but cannot be read
         * is refused as itself, not passed off as the default. */
        if (CheckFile(own) != FileCheck::Absent)
            return own;
    }
    return Join(HDASSETS_PATH_PALETTES, {HDASSETS_DEFAULT_PALETTE});
}

std::string HDAssetsVolumeFolder(const char *name)
{
    if (!HDAssetsNameIsSafe(name, "lighting volume"))
        return std::string();
    return Join(HDASSETS_PATH_LIGHTING, {name});
}

/* ---- load and unload operations ---- */

AtlasAsset HDAssetsLoadAtlas(const char *name, uint32_t variant)
{
    AtlasAsset atlas;
    atlas.texture = LoadTexture(HDAssetsAtlasPath(name, variant));
    RootSignature *root = MaterialGetRootSignature();
    if (!atlas.texture || !root)
        return atlas;
    DescriptorSetDesc desc{};
    desc.pRootSignature = root;
    desc.mUpdateFrequency = DESCRIPTOR_UPDATE_FREQ_PER_FRAME;
    desc.mMaxSets = 1;
    addDescriptorSet(g_renderContext->renderer, &desc, &atlas.set);
    if (!atlas.set) {
        VxLogError(HDASSETS_CATEGORY, "Atlas \"%s\" has no descriptor set; drawn without it.", name);
        return atlas;
    }
    DescriptorData data{};
    data.pName = "atlas";
    data.ppTextures = &atlas.texture;
    updateDescriptorSet(g_renderContext->renderer, 0, atlas.set, 1, &data);
    return atlas;
}

void HDAssetsFreeAtlas(AtlasAsset &atlas)
{
    if (atlas.set && g_renderContext && g_renderContext->renderer)
        removeDescriptorSet(g_renderContext->renderer, atlas.set);
    RemoveTexture(atlas.texture);
    atlas = AtlasAsset();
}

Texture *HDAssetsLoadSky(const char *name, uint32_t variant)
{
    if (name && strcmp(name, HDASSETS_BLACK_SKY) == 0)
        return g_renderContext ? g_renderContext->blackTexture : nullptr;
    return LoadTexture(HDAssetsSkyPath(name, variant));
}

void HDAssetsFreeSky(Texture *&sky)
{
    RemoveTexture(sky);
    sky = nullptr;
}

bool HDAssetsReadVolumeInfo(const char *path, VolumeInfo *info)
{
    rapidjson::Document doc;
    bool opened = false;
    if (!ParseFile(path, &doc, &opened))
        return false;
    VolumeInfo read;
    read.brightnessScale = VOLUME_DEFAULT_BRIGHTNESS_SCALE;
    bool ok = ReadVec3(doc, "center", read.center, false) && ReadVec3(doc, "size", read.size, false) &&
              ReadVec3(doc, "resolution", read.resolution, true);
    auto number = [&](const char *member, float *out) {
        auto it = doc.FindMember(member);
        if (it == doc.MemberEnd())
            return true;
        if (!it->value.IsNumber())
            return false;
        *out = (float)it->value.GetDouble();
        return true;
    };
    ok = ok && number("brightnessOffset", &read.brightnessOffset) && number("brightnessScale", &read.brightnessScale);
    if (!ok) {
        VxLogError(HDASSETS_CATEGORY, "\"%s\" holds a value of the wrong kind; the volume is not loaded.", path);
        return false;
    }
    for (int i = 0; i < 3; ++i)
        read.textures[i] = info->textures[i];
    *info = read;
    return true;
}

VolumeInfo *HDAssetsLoadVolume(const char *name, uint32_t variant)
{
    (void)variant;
    std::string folder = HDAssetsVolumeFolder(name);
    if (folder.empty())
        return nullptr;
    std::string infoPath = folder + "/volume_info.json";
    if (!FileOpens(infoPath))
        return new VolumeInfo(); /* no volume: zeroed, no textures */
    VolumeInfo *info = new VolumeInfo();
    if (!HDAssetsReadVolumeInfo(infoPath.c_str(), info)) {
        delete info;
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        char file[HDASSETS_NAME_BYTES + 32];
        snprintf(file, sizeof file, "%s_volume%d.dds", name, i);
        info->textures[i] = LoadTexture(folder + "/" + file);
    }
    return info;
}

void HDAssetsFreeVolume(VolumeInfo *&volume)
{
    if (volume)
        for (Texture *t : volume->textures)
            RemoveTexture(t);
    delete volume;
    volume = nullptr;
}

HDModel *HDAssetsLoadObjectModel(const char *name, uint32_t variant)
{
    std::string path = HDAssetsObjectPath(name, variant);
    if (path.empty())
        return nullptr;
    bool cpuCopy = variant == 0 && CollisionModelNames.count(name) != 0;
    return HDModelLoad(g_renderContext, path.c_str(), cpuCopy);
}

HDModel *HDAssetsLoadMapModel(const char *name, uint32_t variant)
{
    std::string path = HDAssetsMapPath(name, variant);
    if (path.empty())
        return nullptr;
    return HDModelLoad(g_renderContext, path.c_str(), variant == 0);
}

void HDAssetsFreeModel(HDModel *&model)
{
    HDModelFree(model);
    model = nullptr;
}

MorphAnim *HDAssetsLoadMorph(const char *name, uint32_t variant)
{
    (void)variant;
    std::string path = HDAssetsMorphPath(name);
    return path.empty() ? nullptr : MorphAnimLoad(g_renderContext, path.c_str());
}

void HDAssetsFreeMorph(MorphAnim *&morph)
{
    MorphAnimFree(morph);
    morph = nullptr;
}

SparseMorphAnim *HDAssetsLoadSparseMorph(const char *name, uint32_t variant)
{
    (void)variant;
    std::string path = HDAssetsSparseMorphPath(name);
    return path.empty() ? nullptr : SparseMorphAnimLoad(g_renderContext, path.c_str());
}

void HDAssetsFreeSparseMorph(SparseMorphAnim *&morph)
{
    SparseMorphAnimFree(morph);
    morph = nullptr;
}

Texture *HDAssetsLoadPalette(const char *name, uint32_t variant)
{
    (void)variant;
    return LoadTexture(HDAssetsPalettePath(name));
}

void HDAssetsFreePalette(Texture *&palette)
{
    RemoveTexture(palette);
    palette = nullptr;
}

/* ---- preload.json ---- */

bool HDAssetsReadPreloadJson(const char *path, std::unordered_map<int32_t, PreloadLists> *levels)
{
    rapidjson::Document doc;
    bool opened = false;
    if (!ParseFile(path, &doc, &opened))
        return false;
    for (auto &member : doc.GetObject()) {
        const char *levelName = member.name.GetString();
        if (!member.value.IsObject()) {
            VxLogError(HDASSETS_CATEGORY, "preload.json: level \"%s\" is not an object; ignored.", levelName);
            continue;
        }
        PreloadLists &lists = (*levels)[(int32_t)atoi(levelName)];
        ReadNames(member.value, "atlases", levelName, &lists.atlases);
        ReadNames(member.value, "maps", levelName, &lists.maps);
        ReadNames(member.value, "objects", levelName, &lists.objects);
        ReadNames(member.value, "morphs", levelName, &lists.morphs);
        ReadNames(member.value, "sparseMorphs", levelName, &lists.sparseMorphs);
    }
    return true;
}

/* ---- the manager ---- */

void HDAssetManager::FlushGenerations(uint32_t from)
{
    if (from >= ASSET_GENERATIONS)
        return;
    /* The level map's sweep part lives in the views forgotten here: left installed, the
     * follow camera of the next frame (the one after a level's end cut-scene, which
     * flushes the level's generation) would read freed memory. The next map installs its
     * own. */
    HDAssetsForgetSweepViews();
    RendererSetLevelMapModel(nullptr);
    ForEachTable([from](auto &table) {
        for (int g = ASSET_GENERATIONS - 1; g >= (int)from; --g)
            table.Flush((uint32_t)g);
    });
    if (from == 0) {
        RemoveTexture(detailTexture);
        detailTexture = nullptr;
    }
}

bool HDAssetManager::LoadLevel(int32_t level)
{
    PreloadLists &lists = levels[level];
    uint32_t g = level == HDASSETS_STARTUP_LEVEL ? ASSET_GENERATION_STARTUP : ASSET_GENERATION_LEVEL;
    /* A quit during a load waits for one asset, not for the level. */
    auto each = [this](const std::vector<std::string> &names, auto &&load) {
        for (const std::string &n : names) {
            if (stopRequested)
                return false;
            load(n.c_str());
        }
        return true;
    };
    return each(lists.atlases, [&](const char *n) { atlases.GetOrLoad(n, g); }) &&
           each(lists.maps,
                [&](const char *n) {
                    maps.GetOrLoad(n, g);
                    volumes.GetOrLoad(n, g);
                }) &&
           each(lists.objects, [&](const char *n) { objects.GetOrLoad(n, g); }) &&
           each(lists.morphs, [&](const char *n) { morphs.GetOrLoad(n, g); }) &&
           each(lists.sparseMorphs, [&](const char *n) { sparseMorphs.GetOrLoad(n, g); });
}

void HDAssetManager::RequestPreload(int32_t level)
{
    if (level < 0)
        return;
    SDL_LockMutex(requestMutex);
    requestedLevel.store(level);
    SDL_LockMutex(doneMutex);
    done = 0;
    SDL_UnlockMutex(doneMutex);
    SDL_CondSignal(requestCond);
    SDL_UnlockMutex(requestMutex);
}

bool HDAssetManager::IsPreloadDone()
{
    SDL_LockMutex(doneMutex);
    bool d = done != 0;
    SDL_UnlockMutex(doneMutex);
    return d;
}

HDAssetManager *HDAssetManagerCreate(void)
{
    if (g_hdAssets)
        HDAssetManagerDestroy();
    HDAssetManager *m = new HDAssetManager();
    m->atlases.load = HDAssetsLoadAtlas;
    m->atlases.unload = HDAssetsFreeAtlas;
    m->skies.load = HDAssetsLoadSky;
    m->skies.unload = HDAssetsFreeSky;
    m->volumes.load = HDAssetsLoadVolume;
    m->volumes.unload = HDAssetsFreeVolume;
    m->objects.load = HDAssetsLoadObjectModel;
    m->objects.unload = HDAssetsFreeModel;
    m->maps.load = HDAssetsLoadMapModel;
    m->maps.unload = HDAssetsFreeModel;
    m->morphs.load = HDAssetsLoadMorph;
    m->morphs.unload = HDAssetsFreeMorph;
    m->sparseMorphs.load = HDAssetsLoadSparseMorph;
    m->sparseMorphs.unload = HDAssetsFreeSparseMorph;
    m->palettes.load = HDAssetsLoadPalette;
    m->palettes.unload = HDAssetsFreePalette;
    g_hdAssets = m;
    MaterialSetAtlasLoader(AtlasGetOrLoad);

    m->detailTexture = LoadTexture(Join(HDASSETS_PATH_TEXTURES, {HDASSETS_DETAIL_TEXTURE}));
    m->doneMutex = SDL_CreateMutex();
    m->requestMutex = SDL_CreateMutex();
    m->requestCond = SDL_CreateCond();
    m->holdMutex = SDL_CreateMutex();
    m->holdCond = SDL_CreateCond();

    std::string preload = Join(HDASSETS_PATH_REMASTER, {"preload.json"});
    if (!preload.empty() && HDAssetsReadPreloadJson(preload.c_str(), &m->levels)) {
        uint64_t vram = g_renderContext && g_renderContext->renderer &&
                                g_renderContext->renderer->pActiveGpuSettings
                            ? g_renderContext->renderer->pActiveGpuSettings->mVRAM
                            : 0;
        if (vram > HDASSETS_ALL_ATLAS_VRAM) {
            std::vector<std::string> &list = m->levels[HDASSETS_STARTUP_LEVEL].atlases;
            list.clear();
            for (int i = 0; i < HDASSETS_ALL_ATLAS_COUNT; ++i) {
                char name[16];
                snprintf(name, sizeof name, "atlas%03d", i);
                list.push_back(name);
            }
        }
    }
    if (m->doneMutex && m->requestMutex && m->requestCond && m->holdMutex && m->holdCond)
        m->thread = SDL_CreateThread(PreloadThread, "Preload Thread", m);
    if (!m->thread)
        VxLogError(HDASSETS_CATEGORY, "The preload thread could not start (%s); levels load no assets.",
                   SDL_GetError());
    return m;
}

void HDAssetsStopPreload(void)
{
    HDAssetManager *m = g_hdAssets;
    if (!m || !m->thread)
        return;
    /* Told before the lock is taken: a load holds it, and sees the request between two
     * assets (a held one wakes to it). The thread is joined before its locks go: it may
     * be waiting on the condition, or ending a load (holding the request lock). */
    m->stopRequested = true;
    SDL_LockMutex(m->holdMutex);
    SDL_CondSignal(m->holdCond);
    SDL_UnlockMutex(m->holdMutex);
    SDL_LockMutex(m->requestMutex);
    SDL_CondSignal(m->requestCond);
    SDL_UnlockMutex(m->requestMutex);
    SDL_WaitThread(m->thread, nullptr);
    m->thread = nullptr;
}

void HDAssetsHoldNextPreload(void)
{
    if (g_hdAssets)
        g_hdAssets->holdNext = true;
}

void HDAssetManagerDestroy(void)
{
    HDAssetManager *m = g_hdAssets;
    if (!m)
        return;
    HDAssetsStopPreload();
    m->FlushGenerations(2);
    m->FlushGenerations(1);
    m->FlushGenerations(0);
    SDL_DestroyCond(m->holdCond);
    SDL_DestroyMutex(m->holdMutex);
    SDL_DestroyCond(m->requestCond);
    SDL_DestroyMutex(m->requestMutex);
    SDL_DestroyMutex(m->doneMutex);
    MaterialSetAtlasLoader(nullptr);
    g_hdAssets = nullptr;
    delete m;
}

void HDAssetsSetGameLink(const HDAssetsGameLink *link)
{
    g_link = link ? *link : HDAssetsGameLink{};
}

namespace {
std::string g_remasterRoot;
const char *RemasterFolderPath(int index)
{
    static const char *const names[] = {"textures", "models", "maps",     "anims",
                                        "skies",    "atlases", "lighting", "palettes"};
    static std::string paths[8];
    if (index == HDASSETS_PATH_REMASTER)
        return g_remasterRoot.c_str();
    if (index < HDASSETS_PATH_TEXTURES || index > HDASSETS_PATH_PALETTES)
        return nullptr;
    std::string &p = paths[index - HDASSETS_PATH_TEXTURES];
    p = g_remasterRoot + "/" + names[index - HDASSETS_PATH_TEXTURES];
    return p.c_str();
}
} // namespace

void HDAssetsUseRemasterFolder(const char *remaster)
{
    g_remasterRoot = remaster ? remaster : "";
    g_link.path = RemasterFolderPath;
}

const HDAssetsGameLink &HDAssetsGetGameLink(void)
{
    return g_link;
}

void HDAssetsSetLevelSetup(void (*setup)(void))
{
    g_levelSetup = setup;
}

void HDAssetsSetUnloadHook(void (*afterUnload)(void))
{
    g_afterUnload = afterUnload;
}

int HDAssetsIsStartupPreload(void)
{
    return g_hdAssets && g_hdAssets->requestedLevel.load() == HDASSETS_STARTUP_LEVEL;
}

void HDAssetsRequestPreload(int level)
{
    if (g_hdAssets)
        g_hdAssets->RequestPreload(level);
}

int HDAssetsIsPreloadDone(void)
{
    /* Without a manager (no renderer) there is nothing to wait for. */
    return g_hdAssets ? g_hdAssets->IsPreloadDone() : 1;
}

void HDAssetsUnloadLevel(int generation)
{
    HDAssetManager *m = g_hdAssets;
    if (!m || generation < 0)
        return;
    if (g_renderContext && g_renderContext->queue)
        waitQueueIdle(g_renderContext->queue);
    m->FlushGenerations((uint32_t)generation);
    for (auto &gen : m->objects.generations)
        for (auto &variant : gen.variants)
            for (HDModel *model : variant)
                if (model)
                    for (HDModelPart &part : model->parts)
                        if (part.stencils)
                            MorphStateReset(part.stencils);
    if (g_afterUnload)
        g_afterUnload();
}
