/* The sub-allocator on fake device memory: no GPU involved. */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "platform/forge/memory.h"

namespace {

/* Device memory as counted host buffers; type 1 is host-visible. */
class FakeBackend : public kitmem::Backend {
public:
    bool allocate(uint32_t memoryType, uint64_t size, uint64_t *memory, void **mapped) override
    {
        if (failNext) {
            failNext = false;
            return false;
        }
        uint64_t handle = ++nextHandle;
        live[handle] = size;
        *memory = handle;
        *mapped = nullptr;
        if (memoryType == 1) {
            storage[handle].resize(size);
            *mapped = storage[handle].data();
        }
        allocations++;
        return true;
    }
    void release(uint32_t, uint64_t memory, void *) override
    {
        EXPECT_EQ(live.count(memory), 1u) << "double or unknown release";
        live.erase(memory);
        storage.erase(memory);
    }
    std::map<uint64_t, uint64_t> live;
    std::map<uint64_t, std::vector<uint8_t>> storage;
    uint64_t nextHandle = 0;
    int allocations = 0;
    bool failNext = false;
};

constexpr uint64_t kBlock = 1 << 20;
constexpr uint64_t kDedicated = 256 << 10;

TEST(KitMemory, OffsetsHonourEveryAlignment)
{
    FakeBackend backend;
    kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
    std::vector<kitmem::Allocation> held;
    for (uint64_t align = 1; align <= 4096; align <<= 1) {
        for (uint64_t size : {1ull, 3ull, 17ull, 255ull, 1000ull}) {
            kitmem::Allocation a;
            ASSERT_TRUE(alloc.allocate(0, kitmem::KIND_BUFFER, size, align, false, &a));
            EXPECT_EQ(a.offset % align, 0u) << "size " << size << " align " << align;
            EXPECT_LE(a.offset + a.size, kBlock);
            held.push_back(a);
        }
    }
    for (auto &a : held)
        alloc.release(&a);
    EXPECT_EQ(alloc.stats().liveAllocations, 0u);
}

TEST(KitMemory, RandomAllocationsNeverOverlapAndCoalesceFully)
{
    FakeBackend backend;
    {
        kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
        std::mt19937 rng(1234);
        std::vector<kitmem::Allocation> live;
        /* Per device allocation, the ranges handed out: offset -> end. */
        std::map<uint64_t, std::map<uint64_t, uint64_t>> used;
        uint64_t liveBytes = 0;
        for (int step = 0; step < 10000; ++step) {
            bool doAlloc = live.empty() || rng() % 100 < 55;
            if (doAlloc) {
                uint64_t size = 1 + rng() % (rng() % 10 == 0 ? 200000 : 4000);
                uint64_t align = 1ull << (rng() % 9);
                kitmem::Kind kind = rng() % 2 ? kitmem::KIND_BUFFER : kitmem::KIND_IMAGE;
                uint32_t type = rng() % 2;
                kitmem::Allocation a;
                ASSERT_TRUE(alloc.allocate(type, kind, size, align, false, &a));
                ASSERT_EQ(a.offset % align, 0u);
                auto &ranges = used[a.memory];
                auto next = ranges.lower_bound(a.offset);
                if (next != ranges.end()) {
                    ASSERT_GE(next->first, a.offset + a.size) << "overlaps the next range at step " << step;
                }
                if (next != ranges.begin()) {
                    auto prev = std::prev(next);
                    ASSERT_LE(prev->second, a.offset) << "overlaps the previous range at step " << step;
                }
                ranges[a.offset] = a.offset + a.size;
                if (type == 1) {
                    ASSERT_NE(a.mapped, nullptr);
                    EXPECT_EQ(static_cast<uint8_t *>(a.mapped), backend.storage[a.memory].data() + a.offset);
                } else {
                    EXPECT_EQ(a.mapped, nullptr);
                }
                liveBytes += size;
                live.push_back(a);
            } else {
                size_t i = rng() % live.size();
                used[live[i].memory].erase(live[i].offset);
                liveBytes -= live[i].size;
                alloc.release(&live[i]);
                EXPECT_FALSE(live[i].valid());
                live[i] = live.back();
                live.pop_back();
            }
            ASSERT_EQ(alloc.stats().liveBytes, liveBytes);
        }
        std::shuffle(live.begin(), live.end(), rng);
        for (auto &a : live)
            alloc.release(&a);
        kitmem::Stats st = alloc.stats();
        EXPECT_EQ(st.liveBytes, 0u);
        EXPECT_EQ(st.liveAllocations, 0u);
        /* Each pool keeps at most one block, and it is one free range end to end. */
        for (uint32_t type = 0; type < 2; ++type)
            for (kitmem::Kind kind : {kitmem::KIND_BUFFER, kitmem::KIND_IMAGE}) {
                auto blocks = alloc.freeRanges(type, kind);
                ASSERT_LE(blocks.size(), 1u);
                for (auto &ranges : blocks) {
                    ASSERT_EQ(ranges.size(), 1u);
                    EXPECT_EQ(ranges[0].first, 0u);
                    EXPECT_EQ(ranges[0].second, kBlock);
                }
            }
    }
    EXPECT_TRUE(backend.live.empty()) << "device memory left after the allocator ended";
}

TEST(KitMemory, FreedNeighboursMergeInAnyOrder)
{
    /* Free the middle last, first, and between: the block ends as one range each time. */
    for (std::vector<int> order : {std::vector<int>{0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {0, 1, 2}}) {
        FakeBackend backend;
        kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
        kitmem::Allocation a[3];
        for (auto &x : a)
            ASSERT_TRUE(alloc.allocate(0, kitmem::KIND_BUFFER, 1000, 256, false, &x));
        EXPECT_EQ(a[0].memory, a[1].memory);
        alloc.release(&a[order[0]]);
        alloc.release(&a[order[1]]);
        auto mid = alloc.freeRanges(0, kitmem::KIND_BUFFER);
        ASSERT_EQ(mid.size(), 1u);
        EXPECT_LE(mid[0].size(), 2u);
        alloc.release(&a[order[2]]);
        auto end = alloc.freeRanges(0, kitmem::KIND_BUFFER);
        ASSERT_EQ(end.size(), 1u);
        ASSERT_EQ(end[0].size(), 1u);
        EXPECT_EQ(end[0][0], std::make_pair(uint64_t{0}, kBlock));
    }
}

TEST(KitMemory, LargeOrAskedForRequestsGetTheirOwnMemory)
{
    FakeBackend backend;
    kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
    kitmem::Allocation big, asked, small;
    ASSERT_TRUE(alloc.allocate(1, kitmem::KIND_IMAGE, kDedicated + 1, 64, false, &big));
    ASSERT_TRUE(alloc.allocate(1, kitmem::KIND_IMAGE, 100, 64, true, &asked));
    ASSERT_TRUE(alloc.allocate(1, kitmem::KIND_IMAGE, 100, 64, false, &small));
    EXPECT_EQ(big.block, nullptr);
    EXPECT_EQ(asked.block, nullptr);
    EXPECT_NE(small.block, nullptr);
    EXPECT_EQ(big.offset, 0u);
    EXPECT_EQ(backend.live[big.memory], kDedicated + 1);
    EXPECT_EQ(backend.live[asked.memory], 100u);
    EXPECT_NE(big.mapped, nullptr);
    EXPECT_EQ(alloc.stats().dedicatedCount, 2u);
    EXPECT_EQ(backend.live.size(), 3u);
    alloc.release(&big);
    alloc.release(&asked);
    EXPECT_EQ(backend.live.size(), 1u); /* the pooled block only */
    alloc.release(&small);
    EXPECT_EQ(alloc.stats().dedicatedCount, 0u);
    EXPECT_EQ(alloc.stats().liveAllocations, 0u);
}

TEST(KitMemory, BadRequestsAndDeviceFailuresAllocateNothing)
{
    FakeBackend backend;
    kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
    kitmem::Allocation a;
    EXPECT_FALSE(alloc.allocate(0, kitmem::KIND_BUFFER, 0, 16, false, &a));
    EXPECT_FALSE(alloc.allocate(0, kitmem::KIND_BUFFER, 16, 48, false, &a)) << "alignment not a power of two";
    EXPECT_FALSE(alloc.allocate(kitmem::kMaxMemoryTypes, kitmem::KIND_BUFFER, 16, 16, false, &a));
    backend.failNext = true;
    EXPECT_FALSE(alloc.allocate(0, kitmem::KIND_BUFFER, 16, 16, false, &a));
    backend.failNext = true;
    EXPECT_FALSE(alloc.allocate(0, kitmem::KIND_BUFFER, kDedicated * 2, 16, false, &a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(alloc.stats().liveAllocations, 0u);
    alloc.release(&a); /* a cleared allocation is fine to release */
    EXPECT_TRUE(backend.live.empty());
}

TEST(KitMemory, BuffersAndImagesNeverShareABlock)
{
    FakeBackend backend;
    kitmem::SubAllocator alloc(&backend, kBlock, kDedicated);
    kitmem::Allocation b, i;
    ASSERT_TRUE(alloc.allocate(0, kitmem::KIND_BUFFER, 64, 64, false, &b));
    ASSERT_TRUE(alloc.allocate(0, kitmem::KIND_IMAGE, 64, 64, false, &i));
    EXPECT_NE(b.memory, i.memory);
    alloc.release(&b);
    alloc.release(&i);
}

} // namespace
