/*
 * memory.h -- the kit's device-memory sub-allocator (internal; tests use it with a fake
 * backend).
 *
 * Pools per (memory type, kind): buffers and images never share a block, which removes
 * the buffer-image granularity concern. Blocks are 64 MiB; requests above 16 MiB, or
 * asked to be dedicated, get their own device allocation. Inside a block a first-fit
 * free list sorted by offset is split on allocation and coalesced on free. Host-visible
 * blocks are mapped once, by the backend. One mutex per pool.
 *
 * Platform services: whatever the backend allocates from (Vulkan, or memory in tests).
 */
#pragma once

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

namespace kitmem {

constexpr uint64_t kBlockSize = 64ull << 20;          /* bytes per pooled block */
constexpr uint64_t kDedicatedThreshold = 16ull << 20; /* larger requests get their own memory */
constexpr uint32_t kMaxMemoryTypes = 32;

enum Kind : uint32_t { KIND_BUFFER = 0, KIND_IMAGE = 1, KIND_COUNT = 2 };

/* Where blocks come from. */
class Backend {
public:
    virtual ~Backend() = default;
    /* Allocates size bytes of the memory type; maps them when the type is host-visible.
     * False when the device has no room. */
    virtual bool allocate(uint32_t memoryType, uint64_t size, uint64_t *memory, void **mapped) = 0;
    virtual void release(uint32_t memoryType, uint64_t memory, void *mapped) = 0;
};

struct Block;

/* One piece of device memory handed to a resource. */
struct Allocation {
    uint64_t memory = 0;   /* the backend's handle (a VkDeviceMemory) */
    uint64_t offset = 0;
    uint64_t size = 0;
    void *mapped = nullptr; /* host address of offset, when host-visible */
    uint32_t memoryType = 0;
    Kind kind = KIND_BUFFER;
    Block *block = nullptr; /* null for a dedicated allocation */
    bool valid() const { return memory != 0; }
};

struct Stats {
    uint64_t liveBytes = 0;
    uint64_t liveAllocations = 0;
    uint64_t blockBytes = 0;
    uint64_t blockCount = 0;
    uint64_t dedicatedCount = 0;
};

class SubAllocator {
public:
    explicit SubAllocator(Backend *backend, uint64_t blockSize = kBlockSize,
                          uint64_t dedicatedThreshold = kDedicatedThreshold);
    ~SubAllocator(); /* releases every block; leaks are the owner's to report first */
    SubAllocator(const SubAllocator &) = delete;
    SubAllocator &operator=(const SubAllocator &) = delete;

    /* alignment 0 counts as 1; it must be a power of two. False on zero size, a bad
     * alignment or no device memory (the caller logs). */
    bool allocate(uint32_t memoryType, Kind kind, uint64_t size, uint64_t alignment, bool dedicated,
                  Allocation *out);
    /* Returns the memory; the allocation is cleared. Null or cleared allocations are fine. */
    void release(Allocation *allocation);

    Stats stats() const;
    /* Blocks and free ranges of a pool, for tests: the free ranges of each block in order. */
    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> freeRanges(uint32_t memoryType, Kind kind) const;

private:
    struct Pool {
        mutable std::mutex mutex;
        std::vector<std::unique_ptr<Block>> blocks;
    };
    Backend *backend_;
    uint64_t blockSize_;
    uint64_t dedicatedThreshold_;
    Pool pools_[kMaxMemoryTypes][KIND_COUNT];
    mutable std::mutex statsMutex_;
    Stats stats_;
    void addStats(int64_t bytes, int64_t allocations, int64_t blockBytes, int64_t blocks, int64_t dedicated);
};

} // namespace kitmem
