#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Header, 12 bytes below every pointer P:
//   P - 12  requested size
//   P - 8   bits 9-31: P minus the start of its reserved region; bits 1-8: block
//           index; bit 0: set for an overflow allocation
//   P - 4   tag, live or freed
// P is the first multiple of the alignment at or above region start + 12, so the
// offset is below alignment + 12; the 23 offset bits bound the alignment.
namespace
{
constexpr uint32_t kOverflowBit = 1;
constexpr int kIndexShift = 1;
constexpr uint32_t kIndexMask = 0xFF;
constexpr int kOffsetShift = 9;
constexpr int kMaxBlockCount = 256;
constexpr size_t kMaxAlign = size_t(1) << 22;
constexpr uint64_t kMaxSize = 0xFFFFFFFFu;
// The used bytes are a signed 32-bit figure to callers; overshooting bumps (which
// are never taken back) have 40 bits of room.
constexpr size_t kMaxLinearBlockSize = size_t(1) << 30;

inline uint32_t ReadWord(const void* p, size_t below)
{
    uint32_t value;
    memcpy(&value, (const char*)p - below, sizeof(value));
    return value;
}

inline void WriteWord(void* p, size_t below, uint32_t value)
{
    memcpy((char*)p - below, &value, sizeof(value));
}
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_CurrentBlock(-1)
    , m_NumBlocks(0)
    , m_OverflowCount(0)
    , m_BlockSize((uint32_t)(blockSize < kMaxLinearBlockSize ? blockSize : kMaxLinearBlockSize))
    , m_MaxBlocks(maxBlocks < 0 ? 0 : (maxBlocks > kMaxBlockCount ? kMaxBlockCount : maxBlocks))
{
    if (m_MaxBlocks > 0)
        m_Blocks = (Block*)MemoryManager::LowLevelAllocate(sizeof(Block) * m_MaxBlocks);
    if (!m_Blocks)
    {
        // Without records every request overflows.
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    AutoLock lock(m_Mutex);
    SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    AutoLock lock(m_Mutex);
    if (!m_Blocks)
        return;
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, m_BlockSize);
    for (int i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    MemoryManager::LowLevelFree(m_Blocks, sizeof(Block) * m_MaxBlocks);
}

bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    const int current = m_CurrentBlock.load();
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (i != current && TryReset(i))
        {
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = (char*)MemoryManager::LowLevelAllocate(m_BlockSize);
    if (!memory)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].state.store(0);
    // The count is published after the record, so Contains never sees a block
    // without its memory.
    m_NumBlocks.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::WriteHeader(char* regionStart, size_t size, int align, uint32_t placement)
{
    const uintptr_t first = (uintptr_t)regionStart + kHeaderSize;
    char* p = (char*)((first + align - 1) / align * align);
    const uint32_t offset = (uint32_t)(p - regionStart);
    WriteWord(p, 12, (uint32_t)size);
    WriteWord(p, 8, offset << kOffsetShift | placement);
    WriteWord(p, 4, kLiveTag);
    return p;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    if (align < 1)
        align = 1;
    // The size and offset words could not describe the block.
    if (size > kMaxSize || (size_t)align > kMaxAlign)
        return nullptr;
    const uint64_t region = (uint64_t)size + align + (kHeaderSize - 1);
    if (region >= m_BlockSize)
        return AllocateOverflow(size, align);
    for (;;)
    {
        const int index = m_CurrentBlock.load();
        if (index < 0)
            return AllocateOverflow(size, align);
        Block& block = m_Blocks[index];
        // Counted live in the same step as the bump, so the block cannot be reset under us.
        const uint64_t state = block.state.fetch_add(kLiveUnit + region) + kLiveUnit + region;
        const int64_t end = UsedOf(state);
        if (end <= (int64_t)m_BlockSize)
            return WriteHeader(block.memory + (end - region), size, align, (uint32_t)index << kIndexShift);
        // The overshoot stays in the used bytes: taking it back could reopen space
        // that a later, smaller bump has already claimed.
        block.state.fetch_sub(kLiveUnit);
        AutoLock lock(m_Mutex);
        int expected = index;
        if (m_CurrentBlock.load() == index && !SelectFreeBlock() && m_CurrentBlock.compare_exchange_strong(expected, -1))
            return AllocateOverflow(size, align);
    }
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, int align)
{
    const size_t region = size + align + (kHeaderSize - 1);
    m_OverflowCount.fetch_add(1);
    // Quiet: the caller above reports or retries under another label.
    char* memory = (char*)malloc_internal(region, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    return WriteHeader(memory, size, align, kOverflowBit);
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (!p)
        return;
    if (ReadWord(p, 4) != kLiveTag)
    {
        // A second free would take a live count that belongs to other blocks and
        // let the block be reset under them.
        ErrorString("ThreadsafeLinearAllocator: ignoring the free of a block that is not live");
        return;
    }
    WriteWord(p, 4, kFreedTag);
    const uint32_t word = ReadWord(p, 8);
    if (word & kOverflowBit)
    {
        free_alloc_internal((char*)p - (word >> kOffsetShift), kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    const int index = (int)(word >> kIndexShift & kIndexMask);
    const uint64_t state = m_Blocks[index].state.fetch_sub(kLiveUnit) - kLiveUnit;
    if (LiveOf(state) == 0 && m_CurrentBlock.load() == -1)
    {
        AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() == -1 && TryReset(index))
            m_CurrentBlock.store(index);
    }
}

bool ThreadsafeLinearAllocator::TryReset(int index)
{
    uint64_t state = m_Blocks[index].state.load();
    while (LiveOf(state) == 0)
    {
        if (m_Blocks[index].state.compare_exchange_weak(state, 0))
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    Deallocate(p);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int align)
{
    if (!p)
        return Allocate(size, align);
    const size_t oldSize = ReadWord(p, 12);
    if (oldSize >= size && (uintptr_t)p % (uintptr_t)(align < 1 ? 1 : align) == 0)
        return p;
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return moved;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    const char* c = (const char*)p;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (c >= m_Blocks[i].memory && c < m_Blocks[i].memory + m_BlockSize)
            return true;
    }
    if (m_OverflowCount.load() <= 0)
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow && overflow->Contains(p);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return ReadWord(p, 12);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load();
        if (LiveOf(state) <= 0)
            continue;
        // A full block's count includes the bumps that overshot and were given up.
        const int64_t used = UsedOf(state);
        total += (size_t)(used < (int64_t)m_BlockSize ? used : (int64_t)m_BlockSize);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return (size_t)m_NumBlocks.load() * m_BlockSize;
}

const char* ThreadsafeLinearAllocator::GetBlockMemory(int index) const
{
    return index >= 0 && index < m_NumBlocks.load() ? m_Blocks[index].memory : nullptr;
}

int ThreadsafeLinearAllocator::GetBlockUsed(int index) const
{
    if (index < 0 || index >= m_NumBlocks.load())
        return 0;
    const int64_t used = UsedOf(m_Blocks[index].state.load());
    return (int)(used < INT32_MAX ? used : INT32_MAX);
}

int ThreadsafeLinearAllocator::GetBlockLiveCount(int index) const
{
    return index >= 0 && index < m_NumBlocks.load() ? LiveOf(m_Blocks[index].state.load()) : 0;
}
