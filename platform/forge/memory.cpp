/*
 * memory.cpp -- first-fit sub-allocation of device memory blocks (see memory.h).
 */
#include "platform/forge/memory.h"

#include <algorithm>

namespace kitmem {

struct Range {
    uint64_t offset;
    uint64_t size;
};

struct Block {
    uint64_t memory = 0;
    uint64_t size = 0;
    void *mapped = nullptr;
    uint64_t used = 0;       /* allocations in the block */
    std::vector<Range> free; /* sorted by offset, never adjacent */
};

static uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

SubAllocator::SubAllocator(Backend *backend, uint64_t blockSize, uint64_t dedicatedThreshold)
    : backend_(backend), blockSize_(blockSize), dedicatedThreshold_(dedicatedThreshold)
{
}

SubAllocator::~SubAllocator()
{
    for (uint32_t t = 0; t < kMaxMemoryTypes; ++t)
        for (uint32_t k = 0; k < KIND_COUNT; ++k)
            for (auto &block : pools_[t][k].blocks)
                backend_->release(t, block->memory, block->mapped);
}

void SubAllocator::addStats(int64_t bytes, int64_t allocations, int64_t blockBytes, int64_t blocks,
                            int64_t dedicated)
{
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.liveBytes += bytes;
    stats_.liveAllocations += allocations;
    stats_.blockBytes += blockBytes;
    stats_.blockCount += blocks;
    stats_.dedicatedCount += dedicated;
}

Stats SubAllocator::stats() const
{
    std::lock_guard<std::mutex> lock(statsMutex_);
    return stats_;
}

/* Takes [offset, offset + size) out of free range i, keeping what is left on each side. */
static void TakeFromRange(std::vector<Range> &free, size_t i, uint64_t offset, uint64_t size)
{
    Range r = free[i];
    free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
    uint64_t end = offset + size, rangeEnd = r.offset + r.size;
    size_t at = i;
    if (offset > r.offset)
        free.insert(free.begin() + static_cast<std::ptrdiff_t>(at++), Range{r.offset, offset - r.offset});
    if (rangeEnd > end)
        free.insert(free.begin() + static_cast<std::ptrdiff_t>(at), Range{end, rangeEnd - end});
}

/* First fit: the lowest range that holds the aligned request. */
static bool FindFit(const Block &block, uint64_t size, uint64_t alignment, size_t *index, uint64_t *offset)
{
    for (size_t i = 0; i < block.free.size(); ++i) {
        const Range &r = block.free[i];
        uint64_t aligned = AlignUp(r.offset, alignment);
        if (aligned >= r.offset + r.size)
            continue;
        if (r.offset + r.size - aligned >= size) {
            *index = i;
            *offset = aligned;
            return true;
        }
    }
    return false;
}

bool SubAllocator::allocate(uint32_t memoryType, Kind kind, uint64_t size, uint64_t alignment, bool dedicated,
                            Allocation *out)
{
    *out = Allocation{};
    if (alignment == 0)
        alignment = 1;
    if (size == 0 || (alignment & (alignment - 1)) != 0 || memoryType >= kMaxMemoryTypes || kind >= KIND_COUNT)
        return false;
    out->memoryType = memoryType;
    out->kind = kind;

    if (dedicated || size > dedicatedThreshold_ || size > blockSize_) {
        uint64_t memory = 0;
        void *mapped = nullptr;
        if (!backend_->allocate(memoryType, size, &memory, &mapped))
            return false;
        out->memory = memory;
        out->offset = 0;
        out->size = size;
        out->mapped = mapped;
        addStats(static_cast<int64_t>(size), 1, static_cast<int64_t>(size), 1, 1);
        return true;
    }

    Pool &pool = pools_[memoryType][kind];
    std::lock_guard<std::mutex> lock(pool.mutex);
    Block *chosen = nullptr;
    size_t index = 0;
    uint64_t offset = 0;
    for (auto &block : pool.blocks) {
        if (FindFit(*block, size, alignment, &index, &offset)) {
            chosen = block.get();
            break;
        }
    }
    if (!chosen) {
        auto block = std::make_unique<Block>();
        if (!backend_->allocate(memoryType, blockSize_, &block->memory, &block->mapped))
            return false;
        block->size = blockSize_;
        block->free.push_back(Range{0, blockSize_});
        addStats(0, 0, static_cast<int64_t>(blockSize_), 1, 0);
        chosen = block.get();
        pool.blocks.push_back(std::move(block));
        if (!FindFit(*chosen, size, alignment, &index, &offset))
            return false; /* cannot happen: size <= block size and alignment <= size rules */
    }
    TakeFromRange(chosen->free, index, offset, size);
    chosen->used++;
    out->memory = chosen->memory;
    out->offset = offset;
    out->size = size;
    out->mapped = chosen->mapped ? static_cast<uint8_t *>(chosen->mapped) + offset : nullptr;
    out->block = chosen;
    addStats(static_cast<int64_t>(size), 1, 0, 0, 0);
    return true;
}

void SubAllocator::release(Allocation *allocation)
{
    if (!allocation || !allocation->valid())
        return;
    if (!allocation->block) {
        backend_->release(allocation->memoryType, allocation->memory, allocation->mapped);
        int64_t size = static_cast<int64_t>(allocation->size);
        addStats(-size, -1, -size, -1, -1);
        *allocation = Allocation{};
        return;
    }
    Pool &pool = pools_[allocation->memoryType][allocation->kind];
    std::unique_lock<std::mutex> lock(pool.mutex);
    Block *block = allocation->block;
    std::vector<Range> &free = block->free;
    Range r{allocation->offset, allocation->size};
    auto it = std::lower_bound(free.begin(), free.end(), r.offset,
                               [](const Range &a, uint64_t off) { return a.offset < off; });
    it = free.insert(it, r);
    /* Coalesce with the following range, then with the preceding one. */
    auto next = it + 1;
    if (next != free.end() && it->offset + it->size == next->offset) {
        it->size += next->size;
        free.erase(next);
    }
    if (it != free.begin()) {
        auto prev = it - 1;
        if (prev->offset + prev->size == it->offset) {
            prev->size += it->size;
            free.erase(it);
        }
    }
    block->used--;
    int64_t freedBlockBytes = 0, freedBlocks = 0;
    /* An empty block goes back to the device unless it is the pool's only one (kept
     * to spare the churn of a frame that frees and allocates again). */
    if (block->used == 0 && pool.blocks.size() > 1) {
        for (auto b = pool.blocks.begin(); b != pool.blocks.end(); ++b) {
            if (b->get() == block) {
                backend_->release(allocation->memoryType, block->memory, block->mapped);
                freedBlockBytes = static_cast<int64_t>(block->size);
                freedBlocks = 1;
                pool.blocks.erase(b);
                break;
            }
        }
    }
    lock.unlock();
    addStats(-static_cast<int64_t>(allocation->size), -1, -freedBlockBytes, -freedBlocks, 0);
    *allocation = Allocation{};
}

std::vector<std::vector<std::pair<uint64_t, uint64_t>>> SubAllocator::freeRanges(uint32_t memoryType, Kind kind) const
{
    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> result;
    if (memoryType >= kMaxMemoryTypes || kind >= KIND_COUNT)
        return result;
    const Pool &pool = pools_[memoryType][kind];
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (const auto &block : pool.blocks) {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        for (const Range &r : block->free)
            ranges.emplace_back(r.offset, r.size);
        result.push_back(std::move(ranges));
    }
    return result;
}

} // namespace kitmem
