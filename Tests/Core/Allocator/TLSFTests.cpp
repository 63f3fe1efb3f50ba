#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/TLSF.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Numbers of the x86-64 layout, derived by hand so that a change of the layout shows:
// a block header is four 8-byte words (boundary tag, size, two free-list links); a
// used block costs its size word; the smallest block holds the two links plus the
// next block's boundary tag (24). The control structure is a null block (32), the
// sentinel pointer (8), the first-level bitmap (4), 23 second-level bitmaps (92) and
// 23 x 32 list heads (5,888): 6,024 bytes; with the pool's two boundary words the
// overhead is 6,040. Pools hold blocks of 24 up to 2^30 - 8 bytes.
constexpr size_t kOverhead = 32 + 8 + 4 + 23 * 4 + 23 * 32 * 8 + 2 * 8;
constexpr size_t kMinBlock = 24;
constexpr size_t kMinPoolBytes = kOverhead + kMinBlock;
constexpr size_t kMaxPoolBytes = kOverhead + (size_t(1) << 30) - 8;

// A heap over its own region, placed at a multiple of placement (a power of two of at
// least 16): where blocks fall against larger alignments then depends on the heap
// alone, not on where the system allocator put the region.
class TLSFHeap
{
public:
    explicit TLSFHeap(size_t bytes, size_t placement = 16)
        : m_Memory(static_cast<char*>(aligned_alloc(placement, (bytes + placement - 1) & ~(placement - 1)))), m_Bytes(bytes)
    {
        m_Heap = tlsf_create(m_Memory, bytes);
    }
    ~TLSFHeap() { free(m_Memory); }
    TLSFHeap(const TLSFHeap&) = delete;
    TLSFHeap& operator=(const TLSFHeap&) = delete;

    tlsf_t get() const { return m_Heap; }
    bool Owns(const void* p, size_t size) const
    {
        const char* c = static_cast<const char*>(p);
        return c >= m_Memory && c + size <= m_Memory + m_Bytes;
    }

private:
    char* m_Memory;
    size_t m_Bytes;
    tlsf_t m_Heap;
};

struct WalkedBlock
{
    void* ptr;
    size_t size;
    bool used;
};

std::vector<WalkedBlock> Walk(tlsf_t heap)
{
    std::vector<WalkedBlock> blocks;
    tlsf_walk_heap(heap, [](void* ptr, size_t size, int used, void* user) {
        static_cast<std::vector<WalkedBlock>*>(user)->push_back({ptr, size, used != 0});
    }, &blocks);
    return blocks;
}

void Fill(void* p, size_t size, uint8_t seed)
{
    uint8_t* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
}

bool HasFill(const void* p, size_t size, uint8_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != uint8_t(seed + i * 7))
            return false;
    }
    return true;
}
}

TEST(TLSF, OverheadAndPoolBoundsFollowThe64BitLayout)
{
    EXPECT_EQ(kOverhead, tlsf_overhead());
    EXPECT_EQ(6040u, tlsf_overhead());
    EXPECT_EQ(kMinPoolBytes, tlsf_pool_bytes_min());
    EXPECT_EQ(kMaxPoolBytes, tlsf_pool_bytes_max());
}

TEST(TLSF, CreateRejectsPoolsOutsideItsBoundsWithTheMessage)
{
    const std::string message = "tlsf_create: Pool size must be between " + std::to_string(kMinPoolBytes) + " and " +
                                std::to_string(kMaxPoolBytes) + " bytes.\n";
    struct Case
    {
        size_t bytes;
        bool accepted;
    };
    const Case cases[] = {
        {0, false},
        {kOverhead, false},
        {kMinPoolBytes - 1, false},
        {kMinPoolBytes, true},
        {kMinPoolBytes + 7, true},
        {kMaxPoolBytes + 1, false},
        {SIZE_MAX, false},
    };
    // The region is only touched for accepted sizes, which are small here.
    std::vector<uint64_t> memory(kMinPoolBytes / 8 + 8);
    for (const Case& c : cases)
    {
        LogCapture capture;
        tlsf_t heap = tlsf_create(memory.data(), c.bytes);
        EXPECT_EQ(c.accepted, heap != nullptr) << c.bytes;
        EXPECT_EQ(!c.accepted, capture.Console().find(message) != std::string::npos) << c.bytes << ": " << capture.Console();
        if (heap)
        {
            EXPECT_EQ(0, tlsf_check_heap(heap));
            std::vector<WalkedBlock> blocks = Walk(heap);
            ASSERT_EQ(1u, blocks.size());
            EXPECT_EQ(kMinBlock, blocks[0].size);
            EXPECT_FALSE(blocks[0].used);
        }
    }
}

TEST(TLSF, CreateRejectsMisalignedMemory)
{
    std::vector<uint64_t> memory(kMinPoolBytes / 8 + 8);
    LogCapture capture;
    EXPECT_EQ(nullptr, tlsf_create(reinterpret_cast<char*>(memory.data()) + 4, kMinPoolBytes));
    EXPECT_TRUE(capture.Contains("aligned"));
}

// The largest pool holds one free block of 2^30 - 8 bytes, which still maps into the
// free-list table (a block of 2^30 would index past its end).
TEST(TLSF, LargestPoolIsConsistentAndServesLargeBlocks)
{
    TLSFHeap heap(kMaxPoolBytes);
    ASSERT_NE(nullptr, heap.get());
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
    std::vector<WalkedBlock> blocks = Walk(heap.get());
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ((size_t(1) << 30) - 8, blocks[0].size);
    EXPECT_EQ(nullptr, tlsf_malloc(heap.get(), size_t(1) << 30));
    void* half = tlsf_malloc(heap.get(), size_t(1) << 29);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
    tlsf_free(heap.get(), half);
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
}

TEST(TLSF, RequestSizesAreRaisedToTheSmallestBlockAndTo8Bytes)
{
    struct Case
    {
        size_t request;
        size_t blockSize;
    };
    const Case cases[] = {{0, 24}, {1, 24}, {24, 24}, {25, 32}, {100, 104}, {4096, 4096}};
    TLSFHeap heap(64 * 1024);
    for (const Case& c : cases)
    {
        void* p = tlsf_malloc(heap.get(), c.request);
        ASSERT_NE(nullptr, p) << c.request;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
        EXPECT_EQ(c.blockSize, tlsf_block_size(p)) << c.request;
        tlsf_free(heap.get(), p);
    }
    EXPECT_EQ(0u, tlsf_block_size(nullptr));
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
}

TEST(TLSF, MemalignReturnsAlignedBlocksAndRejectsOtherAlignments)
{
    TLSFHeap heap(256 * 1024);
    std::vector<void*> blocks;
    for (size_t align : {16, 32, 64, 128, 4096})
    {
        // Odd-sized neighbours first, so the free block rarely starts aligned.
        for (size_t size : {8, 40, 24, 1000})
        {
            blocks.push_back(tlsf_malloc(heap.get(), size));
            void* p = tlsf_memalign(heap.get(), align, size);
            ASSERT_NE(nullptr, p) << align << " " << size;
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align) << align << " " << size;
            EXPECT_GE(tlsf_block_size(p), size);
            blocks.push_back(p);
            ASSERT_EQ(0, tlsf_check_heap(heap.get()));
        }
    }
    EXPECT_EQ(nullptr, tlsf_memalign(heap.get(), 48, 16));
    EXPECT_EQ(nullptr, tlsf_memalign(heap.get(), 0, 16));
    for (void* p : blocks)
        tlsf_free(heap.get(), p);
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
    EXPECT_EQ(1u, Walk(heap.get()).size());
}

TEST(TLSF, FreeMergesNeighboursInAnyOrder)
{
    TLSFHeap heap(64 * 1024);
    const size_t whole = Walk(heap.get())[0].size;
    for (const int order : {0, 1, 2})
    {
        void* a = tlsf_malloc(heap.get(), 100);
        void* b = tlsf_malloc(heap.get(), 100);
        void* c = tlsf_malloc(heap.get(), 100);
        void* sequence[3][3] = {{a, b, c}, {c, b, a}, {a, c, b}};
        for (void* p : sequence[order])
        {
            tlsf_free(heap.get(), p);
            ASSERT_EQ(0, tlsf_check_heap(heap.get()));
        }
        std::vector<WalkedBlock> blocks = Walk(heap.get());
        ASSERT_EQ(1u, blocks.size()) << order;
        EXPECT_EQ(whole, blocks[0].size);
    }
}

TEST(TLSF, FreeingABlockTwiceLeavesTheHeapConsistent)
{
    TLSFHeap heap(64 * 1024);
    void* a = tlsf_malloc(heap.get(), 64);
    void* b = tlsf_malloc(heap.get(), 64);
    tlsf_free(heap.get(), b);
    tlsf_free(heap.get(), b);
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
    EXPECT_EQ(a, tlsf_realloc(heap.get(), a, 200));
    tlsf_free(heap.get(), a);
    EXPECT_EQ(0, tlsf_check_heap(heap.get()));
}

TEST(TLSF, ReallocGrowsAndShrinksInPlaceAndMovesWhenBlocked)
{
    TLSFHeap heap(64 * 1024);
    tlsf_t h = heap.get();
    void* a = tlsf_malloc(h, 64);
    void* b = tlsf_malloc(h, 64);
    void* guard = tlsf_malloc(h, 64);
    Fill(a, 64, 1);
    tlsf_free(h, b);

    // The free successor makes room.
    void* grown = tlsf_realloc(h, a, 120);
    EXPECT_EQ(a, grown);
    EXPECT_GE(tlsf_block_size(grown), 120u);
    EXPECT_TRUE(HasFill(grown, 64, 1));
    ASSERT_EQ(0, tlsf_check_heap(h));

    // The trimmed tail becomes free again and merges with what follows.
    void* shrunk = tlsf_realloc(h, grown, 32);
    EXPECT_EQ(a, shrunk);
    EXPECT_EQ(32u, tlsf_block_size(shrunk));
    EXPECT_TRUE(HasFill(shrunk, 32, 1));
    ASSERT_EQ(0, tlsf_check_heap(h));

    // The guard blocks growth beyond the freed room: the block moves.
    void* moved = tlsf_realloc(h, shrunk, 1000);
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    EXPECT_TRUE(HasFill(moved, 32, 1));
    ASSERT_EQ(0, tlsf_check_heap(h));

    // Size 0 frees; null allocates.
    EXPECT_EQ(nullptr, tlsf_realloc(h, moved, 0));
    void* fresh = tlsf_realloc(h, nullptr, 10);
    EXPECT_NE(nullptr, fresh);
    tlsf_free(h, fresh);
    tlsf_free(h, guard);
    EXPECT_EQ(0, tlsf_check_heap(h));
    EXPECT_EQ(1u, Walk(h).size());
}

TEST(TLSF, FailedReallocKeepsTheOldBlock)
{
    TLSFHeap heap(16 * 1024);
    tlsf_t h = heap.get();
    void* a = tlsf_malloc(h, 100);
    void* guard = tlsf_malloc(h, 16);
    Fill(a, 100, 9);
    for (size_t size : {size_t(20000), size_t(1) << 30, SIZE_MAX})
    {
        EXPECT_EQ(nullptr, tlsf_realloc(h, a, size));
        EXPECT_EQ(nullptr, tlsf_realloc_align(h, a, 64, size));
        EXPECT_TRUE(HasFill(a, 100, 9));
        EXPECT_EQ(0, tlsf_check_heap(h));
    }
    EXPECT_EQ(nullptr, tlsf_malloc(h, 20000));
    tlsf_free(h, a);
    tlsf_free(h, guard);
}

TEST(TLSF, ReallocAlignKeepsOrReachesTheAlignment)
{
    // At a 4 KB boundary the first block's offset from it decides which alignment
    // below 4 KB the block misses, and the heap has room for any of them.
    constexpr size_t kPlacement = 4096;
    TLSFHeap heap(64 * 1024, kPlacement);
    tlsf_t h = heap.get();
    void* p = tlsf_realloc_align(h, nullptr, 64, 100);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
    Fill(p, 100, 3);

    // Already aligned with a free successor: in place.
    void* grown = tlsf_realloc_align(h, p, 64, 300);
    EXPECT_EQ(p, grown);
    EXPECT_TRUE(HasFill(grown, 100, 3));

    // A stricter alignment the block does not meet: it moves and keeps its contents.
    void* unaligned = grown;
    size_t align = 128;
    while (reinterpret_cast<uintptr_t>(unaligned) % align == 0)
        align *= 2;
    ASSERT_LE(align, kPlacement);
    void* moved = tlsf_realloc_align(h, unaligned, align, 200);
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % align);
    EXPECT_TRUE(HasFill(moved, 100, 3));
    EXPECT_EQ(0, tlsf_check_heap(h));

    EXPECT_EQ(nullptr, tlsf_realloc_align(h, moved, 64, 0));
    EXPECT_EQ(0, tlsf_check_heap(h));
    EXPECT_EQ(1u, Walk(h).size());
}

TEST(TLSF, CheckHeapFindsACorruptedBoundaryTag)
{
    TLSFHeap heap(64 * 1024);
    tlsf_t h = heap.get();
    void* a = tlsf_malloc(h, 64);
    void* b = tlsf_malloc(h, 64);
    ASSERT_EQ(0, tlsf_check_heap(h));
    // The size word sits just before the block; bit 0 marks a free block.
    uint64_t* sizeWord = reinterpret_cast<uint64_t*>(static_cast<char*>(b) - 8);
    const uint64_t saved = *sizeWord;
    *sizeWord |= 1;
    EXPECT_NE(0, tlsf_check_heap(h));
    *sizeWord = saved + (uint64_t(1) << 40);
    EXPECT_NE(0, tlsf_check_heap(h));
    *sizeWord = saved;
    EXPECT_EQ(0, tlsf_check_heap(h));
    tlsf_free(h, a);
    tlsf_free(h, b);
}

TEST(TLSF, DefaultWalkerPrintsEveryBlock)
{
    TLSFHeap heap(16 * 1024);
    void* p = tlsf_malloc(heap.get(), 24);
    LogCapture capture;
    tlsf_walk_heap(heap.get(), nullptr, nullptr);
    char expected[128];
    snprintf(expected, sizeof(expected), "\t%p used size: 18 (%p)\n", p, static_cast<void*>(static_cast<char*>(p) - 16));
    EXPECT_NE(std::string::npos, capture.Console().find(expected)) << capture.Console();
    EXPECT_NE(std::string::npos, capture.Console().find(" free size: "));
    tlsf_free(heap.get(), p);
}

// Random allocations, frees and resizes against a model of the live blocks: after
// every step the heap must be consistent, blocks must lie inside the region without
// overlapping, and every block must still hold what was written into it.
TEST(TLSF, RandomOperationsMatchAShadowModel)
{
    struct Live
    {
        size_t size;
        uint8_t seed;
    };
    const size_t bytes = 512 * 1024;
    TLSFHeap heap(bytes);
    tlsf_t h = heap.get();
    std::map<char*, Live> live;
    std::mt19937 random(12345);
    auto pickSize = [&] {
        const unsigned r = random() % 100;
        return r < 60 ? random() % 128 : r < 95 ? random() % 4096 : random() % 65536;
    };
    auto pickLive = [&] {
        auto it = live.begin();
        std::advance(it, random() % live.size());
        return it;
    };
    auto record = [&](void* p, size_t size) {
        const uint8_t seed = uint8_t(random());
        Fill(p, size, seed);
        live[static_cast<char*>(p)] = {size, seed};
    };

    for (int step = 0; step < 6000; ++step)
    {
        const unsigned op = random() % 10;
        if (op < 4 || live.empty())
        {
            const size_t size = pickSize();
            const size_t align = op == 0 ? size_t(16) << (random() % 6) : 8;
            void* p = align > 8 ? tlsf_memalign(h, align, size) : tlsf_malloc(h, size);
            if (p)
            {
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align);
                EXPECT_GE(tlsf_block_size(p), size);
                record(p, size);
            }
        }
        else if (op < 7)
        {
            auto it = pickLive();
            ASSERT_TRUE(HasFill(it->first, it->second.size, it->second.seed)) << step;
            tlsf_free(h, it->first);
            live.erase(it);
        }
        else
        {
            auto it = pickLive();
            const Live old = it->second;
            const size_t size = pickSize() + 1;
            const size_t align = op == 9 ? size_t(16) << (random() % 4) : 8;
            void* p = align > 8 ? tlsf_realloc_align(h, it->first, align, size) : tlsf_realloc(h, it->first, size);
            if (p)
            {
                ASSERT_TRUE(HasFill(p, std::min(old.size, size), old.seed)) << step;
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % align);
                live.erase(it);
                record(p, size);
            }
            else
            {
                ASSERT_TRUE(HasFill(it->first, old.size, old.seed)) << step;
            }
        }
        ASSERT_EQ(0, tlsf_check_heap(h)) << step;
        char* previousEnd = nullptr;
        for (const auto& block : live)
        {
            ASSERT_TRUE(heap.Owns(block.first, block.second.size));
            ASSERT_LE(previousEnd, block.first) << step;
            previousEnd = block.first + block.second.size;
        }
    }
    for (const auto& block : live)
    {
        EXPECT_TRUE(HasFill(block.first, block.second.size, block.second.seed));
        tlsf_free(h, block.first);
    }
    EXPECT_EQ(0, tlsf_check_heap(h));
    EXPECT_EQ(1u, Walk(h).size());
}
