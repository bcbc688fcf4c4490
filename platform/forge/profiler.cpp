/*
 * profiler.cpp -- GPU timestamp queries with running averages.
 *
 * A profiler owns one timestamp query pool split into frame slots. A frame profile
 * takes the next slot, resets it on the command list and hands out begin/end pairs to
 * the named queries recorded into it. Results are read only when an average is asked
 * for: then every finished slot is collected, oldest first, without waiting (a slot
 * still on the GPU stays pending). Asking the driver is not free even so (a software
 * driver finishes all its queued work before it answers), so a frame profile does not
 * ask: a slot whose results nobody asked for by the time it comes round again is reused
 * unread, and a reader that asks every frame (the timings overlay) sees every frame.
 *
 * The average of a name is the mean of its last kHistory frame times (a name queried
 * more than once in a frame counts the sum of its queries).
 */
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "platform/forge/internal.h"

namespace {

constexpr uint32_t kSlots = 3;             /* two frames in flight and the one being recorded */
constexpr uint32_t kQueriesPerFrame = 64;  /* begin/end pairs per frame */
constexpr uint32_t kHistory = 64;          /* frame times averaged per name */

struct NameStats {
    std::string name;
    double history[kHistory] = {};
    uint32_t count = 0; /* samples in history, up to kHistory */
    uint32_t next = 0;
};

struct Slot {
    bool pending = false;    /* recorded, results not collected */
    uint32_t used = 0;       /* query pairs handed out */
    uint32_t names[kQueriesPerFrame] = {};
};

struct GpuProfiler {
    Renderer *renderer = nullptr;
    Queue *queue = nullptr;
    std::string name;
    VkQueryPool pool = VK_NULL_HANDLE;
    uint64_t validMask = ~0ull;
    double periodNs = 1.0;

    std::mutex mutex;
    Slot slots[kSlots];
    uint32_t current = 0;        /* the slot being recorded */
    bool recording = false;      /* between begin and end of a frame profile */
    std::vector<uint32_t> open;  /* query pairs begun and not yet ended */
    std::vector<NameStats> stats;
    std::unordered_map<std::string, uint32_t> byName;
    bool overflowWarned = false;
    bool misuseWarned = false;
};

std::mutex g_profilersMutex;
std::vector<std::unique_ptr<GpuProfiler>> g_profilers;

GpuProfiler *Find(ProfileToken token)
{
    std::lock_guard<std::mutex> lock(g_profilersMutex);
    return token < g_profilers.size() ? g_profilers[token].get() : nullptr;
}

uint32_t NameIndex(GpuProfiler *p, const char *name)
{
    auto it = p->byName.find(name);
    if (it != p->byName.end())
        return it->second;
    uint32_t index = static_cast<uint32_t>(p->stats.size());
    p->stats.emplace_back();
    p->stats.back().name = name;
    p->byName.emplace(name, index);
    return index;
}

/* Reads one slot's results if the GPU has finished them. */
bool Collect(GpuProfiler *p, uint32_t slot)
{
    Slot &s = p->slots[slot];
    if (!s.pending)
        return true;
    if (s.used == 0) {
        s.pending = false;
        return true;
    }
    uint64_t values[kQueriesPerFrame * 2];
    VkResult r = vkGetQueryPoolResults(p->renderer->pVk->device, p->pool, slot * kQueriesPerFrame * 2, s.used * 2,
                                       sizeof values, values, sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
    if (r == VK_NOT_READY)
        return false;
    s.pending = false;
    if (r != VK_SUCCESS)
        return true; /* device trouble: the frame's times are lost, nothing waits */
    std::vector<double> frameMs(p->stats.size(), -1.0);
    for (uint32_t q = 0; q < s.used; ++q) {
        uint64_t begin = values[q * 2] & p->validMask, end = values[q * 2 + 1] & p->validMask;
        double ms = end >= begin ? static_cast<double>(end - begin) * p->periodNs / 1e6 : 0.0;
        double &t = frameMs[s.names[q]];
        t = (t < 0 ? 0 : t) + ms;
    }
    for (size_t n = 0; n < frameMs.size(); ++n) {
        if (frameMs[n] < 0)
            continue;
        NameStats &st = p->stats[n];
        st.history[st.next] = frameMs[n];
        st.next = (st.next + 1) % kHistory;
        st.count = std::min(st.count + 1, kHistory);
    }
    return true;
}

/* Collects every finished slot, oldest first; stops at the first one still running. */
void CollectFinished(GpuProfiler *p)
{
    for (uint32_t i = 1; i <= kSlots; ++i) {
        uint32_t slot = (p->current + i) % kSlots;
        if (slot == p->current && p->recording)
            break;
        if (!Collect(p, slot))
            break;
    }
}

} // namespace

void initGpuProfilers(void)
{
}

void exitGpuProfilers(void)
{
    std::vector<ProfileToken> live;
    {
        std::lock_guard<std::mutex> lock(g_profilersMutex);
        for (size_t i = 0; i < g_profilers.size(); ++i)
            if (g_profilers[i])
                live.push_back(static_cast<ProfileToken>(i));
    }
    for (ProfileToken t : live) {
        kitLog(LL_WARNING, "kit: GPU profiler \"%s\" not removed before exitGpuProfilers", Find(t)->name.c_str());
        removeGpuProfiler(t);
    }
    std::lock_guard<std::mutex> lock(g_profilersMutex);
    g_profilers.clear();
}

ProfileToken addGpuProfiler(Renderer *renderer, Queue *queue, const char *name)
{
    if (!renderer || !queue)
        return PROFILE_TOKEN_INVALID;
    const GPUSettings &s = *renderer->pActiveGpuSettings;
    if (!s.mTimestampQueries) {
        kitLog(LL_INFO, "kit: the device has no timestamps; GPU profiler \"%s\" reads 0", name ? name : "");
        return PROFILE_TOKEN_INVALID;
    }
    auto p = std::make_unique<GpuProfiler>();
    p->renderer = renderer;
    p->queue = queue;
    p->name = name ? name : "";
    p->periodNs = s.mTimestampPeriodNs;
    uint32_t familyCount = 0;
    KitRendererVk *vk = renderer->pVk;
    vkGetPhysicalDeviceQueueFamilyProperties(vk->physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(vk->physicalDevice, &familyCount, families.data());
    uint32_t bits = vk->queueFamily < familyCount ? families[vk->queueFamily].timestampValidBits : 0;
    if (bits == 0) {
        kitLog(LL_INFO, "kit: the queue has no timestamps; GPU profiler \"%s\" reads 0", p->name.c_str());
        return PROFILE_TOKEN_INVALID;
    }
    p->validMask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = kSlots * kQueriesPerFrame * 2;
    if (vkCreateQueryPool(vk->device, &info, nullptr, &p->pool) != VK_SUCCESS) {
        kitLog(LL_ERROR, "kit: GPU profiler \"%s\": no query pool", p->name.c_str());
        return PROFILE_TOKEN_INVALID;
    }
    kitSetName(renderer, VK_OBJECT_TYPE_QUERY_POOL, reinterpret_cast<uint64_t>(p->pool), p->name.c_str());
    std::lock_guard<std::mutex> lock(g_profilersMutex);
    g_profilers.push_back(std::move(p));
    return static_cast<ProfileToken>(g_profilers.size() - 1);
}

void removeGpuProfiler(ProfileToken profiler)
{
    std::unique_ptr<GpuProfiler> p;
    {
        std::lock_guard<std::mutex> lock(g_profilersMutex);
        if (profiler >= g_profilers.size() || !g_profilers[profiler])
            return;
        p = std::move(g_profilers[profiler]);
    }
    /* Submitted frames may still write its queries. The renderer's queue, not the
     * profiler's handle: the queue may be removed first at shutdown. */
    KitRendererVk *vk = p->renderer->pVk;
    {
        std::lock_guard<std::mutex> lock(vk->queueMutex);
        vkQueueWaitIdle(vk->queue);
    }
    vkDestroyQueryPool(p->renderer->pVk->device, p->pool, nullptr);
}

void cmdBeginGpuFrameProfile(Cmd *cmd, ProfileToken profiler)
{
    GpuProfiler *p = Find(profiler);
    if (!cmd || !p)
        return;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (p->recording) {
        kitLog(LL_WARNING, "kit: GPU profiler \"%s\": frame profile begun twice; the open one is dropped",
               p->name.c_str());
        p->recording = false;
        p->open.clear();
    }
    if (cmd->renderingOpen) {
        if (!p->misuseWarned)
            kitLog(LL_ERROR, "kit: GPU profiler \"%s\": frame profile begun with render targets bound; not profiled",
                   p->name.c_str());
        p->misuseWarned = true;
        return;
    }
    uint32_t slot = (p->current + 1) % kSlots;
    p->slots[slot].pending = false; /* not asked for in time: reused unread */
    p->current = slot;
    p->slots[slot].used = 0;
    p->recording = true;
    vkCmdResetQueryPool(cmd->cmd, p->pool, slot * kQueriesPerFrame * 2, kQueriesPerFrame * 2);
}

void cmdEndGpuFrameProfile(Cmd *cmd, ProfileToken profiler)
{
    GpuProfiler *p = Find(profiler);
    if (!cmd || !p)
        return;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (!p->recording)
        return;
    /* Queries left open end here, so every timestamp of the slot is written. */
    for (; !p->open.empty(); p->open.pop_back()) {
        uint32_t q = p->open.back();
        if (q == UINT32_MAX)
            continue; /* an untimed query past the frame's room */
        vkCmdWriteTimestamp(cmd->cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, p->pool,
                            (p->current * kQueriesPerFrame + q) * 2 + 1);
    }
    p->slots[p->current].pending = true;
    p->recording = false;
}

void cmdBeginGpuTimestampQuery(Cmd *cmd, ProfileToken profiler, const char *name)
{
    GpuProfiler *p = Find(profiler);
    if (!cmd || !p)
        return;
    std::lock_guard<std::mutex> lock(p->mutex);
    Slot &s = p->slots[p->current];
    if (!p->recording)
        return;
    if (s.used >= kQueriesPerFrame) {
        if (!p->overflowWarned)
            kitLog(LL_WARNING, "kit: GPU profiler \"%s\": more than %u queries in a frame; the rest are not timed",
                   p->name.c_str(), kQueriesPerFrame);
        p->overflowWarned = true;
        p->open.push_back(UINT32_MAX); /* keeps begin/end paired */
        return;
    }
    uint32_t q = s.used++;
    s.names[q] = NameIndex(p, name ? name : "");
    p->open.push_back(q);
    vkCmdWriteTimestamp(cmd->cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, p->pool, (p->current * kQueriesPerFrame + q) * 2);
}

void cmdEndGpuTimestampQuery(Cmd *cmd, ProfileToken profiler)
{
    GpuProfiler *p = Find(profiler);
    if (!cmd || !p)
        return;
    std::lock_guard<std::mutex> lock(p->mutex);
    if (!p->recording || p->open.empty())
        return;
    uint32_t q = p->open.back();
    p->open.pop_back();
    if (q == UINT32_MAX)
        return;
    vkCmdWriteTimestamp(cmd->cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, p->pool,
                        (p->current * kQueriesPerFrame + q) * 2 + 1);
}

float getGpuProfileAvgTime(ProfileToken profiler, const char *name)
{
    GpuProfiler *p = Find(profiler);
    if (!p || !name)
        return 0.0f;
    std::lock_guard<std::mutex> lock(p->mutex);
    CollectFinished(p);
    auto it = p->byName.find(name);
    if (it == p->byName.end())
        return 0.0f;
    const NameStats &st = p->stats[it->second];
    if (st.count == 0)
        return 0.0f;
    double sum = 0;
    for (uint32_t i = 0; i < st.count; ++i)
        sum += st.history[i];
    return static_cast<float>(sum / st.count);
}
