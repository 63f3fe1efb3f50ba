/*
 * Drives the process-wide memory manager through its label-based allocation calls and checks which
 * allocator serves each block, what size and alignment reach it, and who frees it when the label
 * or thread differs. The tests share that one manager, so each custom allocator is unregistered
 * again and usage is compared with a baseline read in the same test. Checks on block ownership are
 * mostly skipped when Systemwide() is true. Tearing the allocator set down would ruin the process
 * for other tests, so that part runs in a death-test child, which reports through its exit code
 * and standard error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Made by a static constructor, before the test runtime builds the allocator set.
void* s_BlockFromStaticConstructor = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);

// When true, blocks come from the system heap, so the manager's own allocators can't be expected
// to contain them or to count their bytes.
bool Systemwide() { return MemoryManager::UsesSystemAllocator(); }

const char* ServingAllocatorName(MemLabelId label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    // A label without an allocator yields a readable name, so the string comparisons in the
    // callers never get a null pointer.
    return allocator ? allocator->GetName() : "(none)";
}

// A custom allocator over the system heap that remembers what it handed out.
class RecordingAllocator : public BaseAllocator
{
public:
    RecordingAllocator() : BaseAllocator("RecordingAllocator") {}
    void* Allocate(size_t size, int align) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 24 bytes at 16 become (24 + 15) & ~15 = 32. The mask only works for powers of two.
        // The fields below record the unrounded 24.
        void* p = aligned_alloc((size_t)align, (size + (size_t)align - 1) & ~((size_t)align - 1));
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Live.insert(p);
        m_TotalRequestedBytes += size;
        m_LastSize = size;
        m_LastAlign = align;
        return p;
    }
    void* Reallocate(void* p, size_t size, int align) override
    {
        // Takes no lock here: Allocate and Deallocate each lock m_Lock themselves, and a
        // std::mutex must not be locked twice by the same thread.
        void* fresh = Allocate(size, align);
        if (p)
        {
            memcpy(fresh, p, size);
            Deallocate(p);
        }
        return fresh;
    }
    void Deallocate(void* p) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The address leaves m_Live before it returns to the heap. Were it freed first, outside
        // the lock, another thread could receive and insert the same address, and this erase would
        // then drop a live block.
        m_Live.erase(p);
        ++m_Frees;
        free(p);
    }
    bool Contains(const void* p) const override
    {
        // Matches only the exact start address of a live block; a pointer into the middle of one
        // gives false.
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Live.count(const_cast<void*>(p)) != 0;
    }
    // Block sizes aren't kept, so the answer is 0 for any pointer.
    size_t GetPtrSize(const void*) const override { return 0; }
    int m_Frees = 0;
    // What the manager asked of the allocator last.
    size_t m_LastSize = 0;
    int m_LastAlign = 0;

private:
    // Mutable because Contains is const and still has to lock.
    mutable std::mutex m_Lock;
    std::set<void*> m_Live;
};
}

TEST(MemoryManager, RoutesEveryLabelAsTabled)
{
    struct Route { MemLabelId label; const char* allocator; };
    // The names ending in _THREAD stand for allocators that aren't in the manager's list of six,
    // which AllocatorListAndNames checks.
    const Route routes[] = {
        {kMemDefault, "ALLOC_DEFAULT"},     {kMemNewDelete, "ALLOC_DEFAULT"},   {kMemVnet, "ALLOC_DEFAULT"},
        {kMemSketchUp, "ALLOC_DEFAULT"},    {kMemThread, "ALLOC_DEFAULT_THREAD"},
        {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"},      {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},        {kMemBatchedGeometry, "ALLOC_GFX"}, {kMemTexture, "ALLOC_GFX"},
        {kMemGfxThread, "ALLOC_GFX_THREAD"}, {kMemShader, "ALLOC_DEFAULT"},
        {kMemTextureCache, "ALLOC_CACHEOBJECTS"}, {kMemSerialization, "ALLOC_CACHEOBJECTS"}, {kMemFile, "ALLOC_CACHEOBJECTS"},
        {kMemTypeTree, "ALLOC_TYPETREE"},   {kMemProfiler, "ALLOC_PROFILER"},   {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"}, {kMemTempJobAlloc, "ALLOC_TEMP_JOB"}, {kMemTempOverflow, "ALLOC_DEFAULT"},
    };
    for (const Route& route : routes)
        EXPECT_STREQ(ServingAllocatorName(route.label), route.allocator) << "label " << route.label.identifier;

    MemoryManager& manager = GetMemoryManager();
    for (uint32_t label = 0; label < kMemLabelCount; ++label)
    {
        // The temporary flag can't be read off the route: kMemTempOverflow is served by
        // ALLOC_DEFAULT and carries the flag all the same. Comparing two booleans also catches a
        // label that has the flag and shouldn't.
        bool temporary = label == kMemTempAllocId || label == kMemTempJobAllocId || label == kMemTempOverflowId;
        EXPECT_EQ(manager.GetLabelFlags(MemLabelId(label)) == MemoryManager::kTemporaryLabelFlag, temporary) << label;
    }
}

TEST(MemoryManager, AllocatorListAndNames)
{
    MemoryManager& manager = GetMemoryManager();
    const char* expected[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GFX", "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER"};
    ASSERT_EQ(manager.GetAllocatorCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(manager.GetAllocatorName(i), expected[i]);
        EXPECT_EQ(manager.GetAllocatorIndex(manager.GetAllocatorAtIndex(i)), i);
    }
    // The valid indices are 0 to 5. The count itself, 6, doubles as the answer for an allocator
    // that isn't in the list, and its name is "Custom".
    EXPECT_STREQ(manager.GetAllocatorName(6), "Custom");
    EXPECT_EQ(manager.GetAllocatorIndex(nullptr), 6);
    EXPECT_STREQ(MemoryManager::GetMemcatName(kMemTexture), "Texture");
    EXPECT_STREQ(MemoryManager::GetMemcatName(MemLabelId(115)), "Custom");
    EXPECT_EQ(manager.GetAllocCount(kMemDefault), 0);
    EXPECT_STREQ(manager.GetInitialAllocator()->GetName(), "ALLOC_FALLBACK");
}

// What reaches an allocator: a size of 0 becomes 1 and the alignment is raised
// to a multiple of 16. A custom allocator records what it was asked for.
TEST(MemoryManager, SizesAndAlignmentsAreRaised)
{
    struct Case { size_t size; int align; size_t expectedSize; int expectedAlign; };
    // Alignments 0, 1 and 8 all end at 16, and 20 goes up to the next multiple, 32. The size isn't
    // padded to the alignment: 24 stays 24, and 40 stays 40 at alignment 32.
    const Case cases[] = {{0, 1, 1, 16}, {1, 8, 1, 16}, {24, 16, 24, 16}, {7, 0, 7, 16}, {40, 20, 40, 32}, {300, 32, 300, 32}, {5000, 64, 5000, 64}};
    RecordingAllocator recorder;
    // The manager refers to the recorder on this stack frame, so the label has to be removed
    // before the test returns.
    MemLabelId label = GetMemoryManager().AddCustomAllocator(&recorder);
    for (const Case& c : cases)
    {
        void* p = malloc_internal(c.size, c.align, label, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(recorder.m_LastSize, c.expectedSize) << c.size << "/" << c.align;
        EXPECT_EQ(recorder.m_LastAlign, c.expectedAlign) << c.size << "/" << c.align;
        EXPECT_EQ((uintptr_t)p % (uintptr_t)c.expectedAlign, 0u) << c.size << "/" << c.align;
        free_alloc_internal(p, label);
    }
    // The built-in allocators return blocks aligned as asked too.
    for (const Case& c : cases)
    {
        void* p = malloc_internal(c.size, c.align, kMemDefault, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % (uintptr_t)c.expectedAlign, 0u) << c.size << "/" << c.align;
        // Fills the raised size, so even the request for 0 bytes has one byte that must be
        // writable.
        memset(p, 0x5A, c.expectedSize);
        free_alloc_internal(p, kMemDefault);
    }
    GetMemoryManager().RemoveCustomAllocator(label);
}

TEST(MemoryManager, NewOfZeroBytesGivesDistinctBlocks)
{
    char* a = new char[0];
    char* b = new char[0];
    ASSERT_NE(a, nullptr);
    // C++ requires a non-null pointer for a zero-sized new, and two live blocks must not share an
    // address.
    EXPECT_NE(a, b);
    if (!Systemwide())
    {
        BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(a);
        ASSERT_NE(owner, nullptr);
        // Asks how much room the block really has: at least 4 bytes, though none were requested.
        EXPECT_GE(owner->GetPtrSize(a), 4u);
    }
    memset(a, 1, 4);
    delete[] a;
    delete[] b;
}

TEST(MemoryManager, BlockFromAStaticConstructorIsFreedByTheFallbackHeap)
{
    ASSERT_NE(s_BlockFromStaticConstructor, nullptr);
    MemoryManager& manager = GetMemoryManager();
    if (!Systemwide())
    {
        BaseAllocator* fallback = manager.GetInitialAllocator();
        EXPECT_EQ(manager.GetAllocatorContainingPtr(s_BlockFromStaticConstructor), fallback);
        size_t before = fallback->GetAllocatedMemorySize();
        // The block was made under kMemDefault and is freed as kMemTexture. Its owner has to be
        // found by address, and the drop in the fallback heap's usage shows that it was.
        free_alloc_internal(s_BlockFromStaticConstructor, kMemTexture);
        EXPECT_LT(fallback->GetAllocatedMemorySize(), before);
    }
    else
        free_alloc_internal(s_BlockFromStaticConstructor, kMemTexture);
    // The block exists once per process. With the pointer cleared, a repeated run stops at the
    // first assertion instead of freeing the block again.
    s_BlockFromStaticConstructor = nullptr;
}

TEST(MemoryManager, ReallocateAcrossLabelsMovesLargeBlocksOnly)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* gfx = manager.GetAllocator(kMemTexture);
    BaseAllocator* def = manager.GetAllocator(kMemDefault);

    unsigned char* large = static_cast<unsigned char*>(malloc_internal(4096, 16, kMemDefault, 0, __FILE__, __LINE__));
    for (int i = 0; i < 4096; ++i)
        large[i] = (unsigned char)i;
    if (!Systemwide())
    {
        EXPECT_FALSE(gfx->Contains(large));
    }
    // Label and size change together. Only the first 4096 bytes have defined contents, so the loop
    // after this compares just those, against a pattern that repeats every 256 bytes.
    unsigned char* moved = static_cast<unsigned char*>(realloc_internal(large, 8192, 16, kMemTexture, 0, __FILE__, __LINE__));
    ASSERT_NE(moved, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(moved[i], (unsigned char)i);
    if (!Systemwide())
    {
        EXPECT_TRUE(gfx->Contains(moved));
        EXPECT_FALSE(def->Contains(moved));
    }
    free_alloc_internal(moved, kMemTexture);

    // Small blocks live in the bucket allocator that both share: no move needed.
    void* small = malloc_internal(100, 16, kMemDefault, 0, __FILE__, __LINE__);
    if (!Systemwide())
    {
        // Contains answers for the shared buckets too, so the graphics allocator claims a block
        // that was allocated under kMemDefault.
        EXPECT_TRUE(gfx->Contains(small));
    }
    void* same = realloc_internal(small, 110, 16, kMemTexture, 0, __FILE__, __LINE__);
    if (!Systemwide())
    {
        // An unchanged address means two things: the new label caused no move, and 110 bytes still
        // fit the bucket chosen for 100.
        EXPECT_EQ(same, small);
    }
    free_alloc_internal(same, kMemTexture);
}

TEST(MemoryManager, TemporaryBlocksFreedUnderAnotherLabelReachTheStack)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* temp = manager.GetAllocator(kMemTempAlloc);
    void* p = malloc_internal(200, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    memset(p, 7, 200);
    if (Systemwide())
    {
        EXPECT_FALSE(temp->Contains(p));
        free_alloc_internal(p, kMemDefault);
        return;
    }
    free_alloc_internal(p, kMemTempAlloc);
    // Read while no block of this test is live, so the final comparison sees the same state once p
    // has been freed again.
    size_t before = temp->GetAllocatedMemorySize();
    p = malloc_internal(200, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    EXPECT_TRUE(temp->Contains(p));
    EXPECT_EQ(manager.GetAllocatorContainingPtr(p), temp);
    EXPECT_GT(temp->GetAllocatedMemorySize(), before);
    // The wrong label is deliberate. Usage must fall back to the baseline, which shows that the
    // block reached the temporary allocator and wasn't lost or handed to the default one.
    free_alloc_internal(p, kMemDefault);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), before);
}

TEST(MemoryManager, ThreadsOutsideTheWrapperGetTemporaryMemoryFromTheDefaultLabel)
{
    MemoryManager& manager = GetMemoryManager();
    void* p = nullptr;
    // Both flags start with the opposite of the expected value, so they pass only if the thread
    // really sets them.
    bool tempContains = true;
    bool defaultContains = false;
    // This thread never calls ThreadInitialize, so it has no temporary allocator of its own. The
    // lookups run inside it because the answer for kMemTempAlloc depends on the calling thread.
    std::thread outside([&] {
        p = malloc_internal(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        tempContains = manager.GetAllocator(kMemTempAlloc)->Contains(p);
        defaultContains = manager.GetAllocator(kMemDefault)->Contains(p);
        free_alloc_internal(p, kMemTempAlloc);
    });
    outside.join();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(tempContains);
    if (!Systemwide())
    {
        EXPECT_TRUE(defaultContains);
    }
}

TEST(MemoryManager, WrongLabelFreeFromAnotherThreadDoesNotLeak)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* gfx = manager.GetAllocator(kMemTexture);
    // Freed under the wrong label, on a thread that is not the main thread. The first
    // round also makes the queue of deferred frees, which stays allocated.
    auto roundTrip = [&] {
        void* p = malloc_internal(4000, 16, kMemTexture, 0, __FILE__, __LINE__);
        EXPECT_NE(p, nullptr);
        std::thread worker([&] { free_alloc_internal(p, kMemDefault); });
        worker.join();
        // The worker has been joined, so its free is already queued; maintenance on this thread
        // then carries it out. Without this call the block would still count as allocated when the
        // usage is compared.
        manager.FrameMaintenance(false);
    };
    roundTrip();
    size_t before = gfx->GetAllocatedMemorySize();
    // Three more rounds must leave usage exactly where it was; a leak would add at least 4000
    // bytes per round.
    for (int i = 0; i < 3; ++i)
        roundTrip();
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before);
}

TEST(MemoryManager, CustomAllocatorsTakeLabelsFrom115)
{
    MemoryManager& manager = GetMemoryManager();
    RecordingAllocator first, second;
    MemLabelId a = manager.AddCustomAllocator(&first);
    MemLabelId b = manager.AddCustomAllocator(&second);
    // Holds only if no custom allocator is registered when the test starts, so other tests must
    // remove theirs.
    EXPECT_EQ(a.identifier, 115u);
    EXPECT_EQ(b.identifier, 116u);
    EXPECT_EQ(manager.GetCustomAllocator(a), &first);
    EXPECT_EQ(manager.GetAllocator(b), &second);

    void* p = malloc_internal(48, 16, a, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(first.Contains(p));
    EXPECT_EQ(manager.GetAllocatorContainingPtr(p), &first);
    size_t total = manager.GetTotalAllocatedMemory();
    EXPECT_GE(total, first.GetAllocatedMemorySize());
    free_internal(p);  // no label: the containing custom allocator frees it
    EXPECT_FALSE(first.Contains(p));
    EXPECT_EQ(first.m_Frees, 1);

    manager.RemoveCustomAllocator(a);
    EXPECT_EQ(manager.GetCustomAllocator(a), nullptr);
    RecordingAllocator third;
    // The label given up by the first allocator is handed out again, although 116 is still taken.
    EXPECT_EQ(manager.AddCustomAllocator(&third).identifier, 115u);
    manager.RemoveCustomAllocator(MemLabelId(115));
    manager.RemoveCustomAllocator(b);
    // Removing an unregistered label twice must not corrupt the free list.
    manager.RemoveCustomAllocator(b);
    RecordingAllocator fourth, fifth;
    MemLabelId c = manager.AddCustomAllocator(&fourth);
    MemLabelId d = manager.AddCustomAllocator(&fifth);
    // If the second removal had put label 116 on the free list twice, both allocators could have
    // been given it.
    EXPECT_NE(c, d);
    manager.RemoveCustomAllocator(c);
    manager.RemoveCustomAllocator(d);
}

TEST(MemoryManager, OutOfMemoryIsReportedAndQuietWhenAsked)
{
    // 2^60 bytes is the 1152921504606846976 in the message below, far more than a process can map,
    // so the request fails on any machine.
    const size_t huge = (size_t)1 << 60;
    {
        // The inner scope ends this capture before the next one starts, so the quiet attempt and
        // the reported one are checked apart.
        LogCapture capture;
        void* p = malloc_internal(huge, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "quiet.cpp", 7);
        EXPECT_EQ(p, nullptr);
        EXPECT_FALSE(capture.Contains("Could not allocate memory"));
    }
    LogCapture capture;
    // Asks for alignment 8 and expects 16 in the message: the report shows the raised value, not
    // the caller's.
    void* p = malloc_internal(huge, 8, kMemTexture, 0, "Game.cpp", 42);
    EXPECT_EQ(p, nullptr);
    const std::string& console = capture.Console();
    EXPECT_NE(console.find("Could not allocate memory: System out of memory!\n"
                           "Trying to allocate: 1152921504606846976B with 16 alignment. MemoryLabel: Texture\n"
                           "Allocation happend at: Line:42 in Game.cpp\n"
                           "Memory overview\n\n"
                           "[ ALLOC_DEFAULT ] used: "), std::string::npos) << console;
    EXPECT_NE(console.find("[ ALLOC_PROFILER ] used: "), std::string::npos);
    std::vector<std::string> errors = capture.Errors();
    // The message and the memory overview must arrive as one error entry, not one per line.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Could not allocate memory: System out of memory!", 0), 0u);
}

TEST(MemoryManager, TotalsCoverEveryAllocator)
{
    MemoryManager& manager = GetMemoryManager();
    size_t before = manager.GetTotalAllocatedMemory();
    void* p = malloc_internal(100000, 16, kMemTypeTree, 0, __FILE__, __LINE__);
    if (!Systemwide())
    {
        // At least, not exactly, 100000 more, since an allocator may count its own overhead.
        EXPECT_GE(manager.GetTotalAllocatedMemory(), before + 100000);
        EXPECT_GE(manager.GetTotalReservedMemory(), manager.GetTotalAllocatedMemory());
        EXPECT_TRUE(ValidateAllocatorIntegrity(kMemTypeTree));
    }
    free_alloc_internal(p, kMemTypeTree);
    std::string overview;
    PrintShortMemoryStats(overview, kMemDefault);
    // rfind with position 0 looks only at the start of the string, so this is a prefix test.
    EXPECT_EQ(overview.rfind("Memory overview\n\n[ ALLOC_DEFAULT ] used: ", 0), 0u);
}

namespace
{
// The child of the tear-down test reports through its exit code and standard error.
void Require(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "failed: %s\n", what);
    fflush(stderr);
    // Leaves at once, without running static destructors or exit handlers, which could use the
    // allocator set under test.
    _exit(1);
}

// Whether a page of the range is still mapped (mincore refuses unmapped pages).
bool RangeStillMapped(const void* start, size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    for (size_t offset = 0; offset < size; offset += page)
    {
        // mincore returns 0 when the page is mapped, whether or not it is resident, so the
        // resident byte is ignored. It also fails for an address that isn't page-aligned, so start
        // has to be aligned or the range would look unmapped.
        if (mincore(const_cast<char*>(static_cast<const char*>(start)) + offset, page, &resident) == 0)
            return true;
    }
    return false;
}

// One life of the allocator set: every route serves and frees, a worker's free of a
// main-heap block waits for frame maintenance, and the worker's clean-up runs. The
// worker also empties a pool of the shared heap, which that heap keeps for reuse:
// its memory is answered (null in builds on the system allocator).
const void* ServeOneLife(MemoryManager& manager)
{
    Require(manager.IsActive() && manager.GetAllocatorCount() == 6, "the set is built and active");
    Require(strcmp(ServingAllocatorName(kMemTexture), "ALLOC_GFX") == 0, "textures are routed to ALLOC_GFX");
    Require(strcmp(ServingAllocatorName(kMemTempAlloc), "ALLOC_TEMP_THREAD") == 0, "label 97 has its stack allocator");
    void* small = malloc_internal(48, 16, kMemDefault, 0, __FILE__, __LINE__);
    void* heap = malloc_internal(5000, 16, kMemDefault, 0, __FILE__, __LINE__);
    void* gfx = malloc_internal(5000, 16, kMemTexture, 0, __FILE__, __LINE__);
    void* temp = malloc_internal(100, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    void* queued = malloc_internal(3000, 16, kMemDefault, 0, __FILE__, __LINE__);
    Require(small && heap && gfx && temp && queued, "every route allocates");
    memset(heap, 1, 5000);
    if (!Systemwide())
    {
        Require(manager.GetAllocator(kMemTempAlloc)->Contains(temp), "the temporary block is on the main thread's stack");
        Require(manager.GetAllocator(kMemDefault)->Contains(small), "the small block is in the default allocator");
    }
    const void* keptPool = nullptr;
    std::thread worker([&] {
        // Sets up the worker's own allocators first; ThreadCleanup has to be its last use of them.
        manager.ThreadInitialize(0);
        // The block belongs to the main thread's heap, so it is only queued here and stays
        // allocated until FrameMaintenance further down.
        free_alloc_internal(queued, kMemDefault);
        void* own = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);
        free_alloc_internal(own, kMemDefault);
        // The graphics thread label's heap holds nothing else of this thread.
        void* pooled = malloc_internal(5000, 16, kMemGfxThread, 0, __FILE__, __LINE__);
        if (!Systemwide())
        {
            DynamicHeapAllocator* shared = static_cast<DynamicHeapAllocator*>(manager.GetAllocator(kMemGfxThread));
            // Read while the block is live, because the pool can only be looked up through an
            // address it contains. The free below then empties the pool.
            keptPool = shared->FindPoolFromPtr(pooled)->memory;
        }
        free_alloc_internal(pooled, kMemGfxThread);
        manager.ThreadCleanup();
    });
    worker.join();
    if (!Systemwide())
    {
        const DynamicHeapAllocator* shared = static_cast<DynamicHeapAllocator*>(manager.GetAllocator(kMemGfxThread));
        Require(shared->GetKeptPoolCount() >= 1 && shared->GetReservedMemorySize() >= shared->GetKeptPoolBytes(), "the emptied pool is kept as reserved memory");
        Require(RangeStillMapped(keptPool, 4096), "the kept pool stays mapped");
    }
    // The queued block is still included in this figure although the worker has freed it; the drop
    // after maintenance proves that the queue was worked off.
    const size_t before = manager.GetAllocator(kMemDefault)->GetAllocatedMemorySize();
    manager.FrameMaintenance(false);
    if (!Systemwide())
        Require(manager.GetAllocator(kMemDefault)->GetAllocatedMemorySize() < before, "frame maintenance frees the queued block");
    free_alloc_internal(temp, kMemTempAlloc);
    free_alloc_internal(gfx, kMemTexture);
    free_alloc_internal(heap, kMemDefault);
    free_alloc_internal(small, kMemDefault);
    return keptPool;
}

// Tears the main thread's set down with blocks still live, frees them afterwards,
// starts again twice, and exits without running static destructors (blocks made
// before the first tear-down are gone with it).
[[noreturn]] void TearDownAndStartAgain()
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* fallback = manager.GetInitialAllocator();
    // Each round ends with a fresh ThreadInitialize, so three tear-downs are followed by a fourth
    // life, served after the loop.
    for (int life = 0; life < 3; ++life)
    {
        const void* keptPool = ServeOneLife(manager);
        void* leftSmall = malloc_internal(32, 16, kMemDefault, 0, __FILE__, __LINE__);
        void* leftLarge = malloc_internal(20000, 16, kMemSerialization, 0, __FILE__, __LINE__);
        void* leftTemp = malloc_internal(300, 16, kMemTempAlloc, 0, __FILE__, __LINE__);

        // On the main thread this destroys the whole set, while the worker's call in ServeOneLife
        // leaves the shared allocators in place.
        manager.ThreadCleanup();
        Require(!manager.IsActive() && manager.GetAllocatorCount() == 0, "the tear-down empties the allocator list");
        Require(manager.GetTempAllocator() == nullptr && manager.GetBucketAllocator() == nullptr, "the tear-down forgets the temporary and bucket allocators");
        for (uint32_t label = 0; label < kMemLabelCount; ++label)
            Require(manager.GetAllocator(MemLabelId(label)) == fallback, "every label is on the fallback heap");
        // keptPool is null in builds on the system allocator, where there is no pool to look for.
        if (keptPool)
            Require(!RangeStillMapped(keptPool, 4096), "the tear-down gives the kept pools back");
        // Blocks of the destroyed set: no remaining allocator holds them.
        if (!Systemwide())
            Require(manager.GetAllocatorContainingPtr(leftSmall) == nullptr, "no allocator holds a block of the destroyed set");
        // The memory of these blocks went with the set, so the three frees have to be harmless: no
        // allocator claims the addresses any more.
        free_alloc_internal(leftSmall, kMemDefault);
        free_alloc_internal(leftLarge, kMemSerialization);
        free_alloc_internal(leftTemp, kMemTempAlloc);
        void* late = malloc_internal(64, 16, kMemDefault, 0, __FILE__, __LINE__);
        if (!Systemwide())
            Require(manager.GetAllocatorContainingPtr(late) == fallback, "the fallback heap serves after the tear-down");
        // Any label will do, since they all lead to the fallback heap now.
        free_alloc_internal(late, kMemTexture);
        // Late clean-ups of other threads and a second tear-down find nothing to do.
        std::thread([&] { manager.ThreadCleanup(); }).join();
        manager.FrameMaintenance(false);
        manager.ThreadCleanup();

        // Rebuilds the set; the next ServeOneLife begins by requiring an active manager with six
        // allocators.
        manager.ThreadInitialize(0);
    }
    ServeOneLife(manager);
    fputs("every start served\n", stderr);
    fflush(stderr);
    _exit(0);
}
}

TEST(MemoryManagerDeathTest, TearDownAndFurtherStartsInOneProcess)
{
    // The child starts afresh rather than as a fork of a process whose other threads
    // (left by earlier tests) may hold locks the tear-down takes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits with 0 and its standard error contains the text. A failed
    // Require exits with 1 and prints which condition broke.
    EXPECT_EXIT(TearDownAndStartAgain(), ::testing::ExitedWithCode(0), "every start served");
}
