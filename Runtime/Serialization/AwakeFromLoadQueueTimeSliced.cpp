#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Serialization/PersistentManager.h"

GrowingRingbuffer::GrowingRingbuffer(MemLabelId label, uint32_t initialBlockSize, uint32_t maxSize)
    : m_MaxSize(maxSize)
    , m_InitialBlockSize(initialBlockSize)
    , m_Label(label)
    , m_TotalCapacity(0)
    , m_QueuedBytes(0)
{
    m_ReadBlock = m_WriteBlock = CreateBlock(initialBlockSize);
    m_TotalCapacity = initialBlockSize;
}

GrowingRingbuffer::~GrowingRingbuffer()
{
    Block* block = m_ReadBlock;
    while (block != nullptr)
    {
        Block* next = block->next.load();
        DestroyBlock(block);
        block = next;
    }
}

GrowingRingbuffer::Block* GrowingRingbuffer::CreateBlock(uint32_t capacity)
{
    Block* block = VEZOD_NEW(Block, m_Label)();
    block->data = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(m_Label, capacity, 16));
    block->ownsData = true;
    block->label = m_Label;
    block->capacity = capacity;
    block->readCount = 0;
    block->writeCount = 0;
    block->next = nullptr;
    return block;
}

void GrowingRingbuffer::DestroyBlock(Block* block)
{
    if (block->ownsData)
        VEZOD_FREE(block->label, block->data);
    VEZOD_DELETE(block, m_Label);
}

static uint32_t LargestPowerOfTwoNotAbove(uint64_t value)
{
    uint64_t power = 1;
    while (power * 2 <= value)
        power *= 2;
    return power > 0x80000000u ? 0x80000000u : static_cast<uint32_t>(power);
}

bool GrowingRingbuffer::WriteUInt32(uint32_t value)
{
    Block* block = m_WriteBlock;
    uint32_t writeCount = block->writeCount.load();
    uint32_t used = writeCount - block->readCount.load();
    uint32_t offset = writeCount & (block->capacity - 1);
    uint32_t contiguous = block->capacity - offset;
    if (contiguous > block->capacity - used)
        contiguous = block->capacity - used;
    uint64_t room = 4;
    if (m_MaxSize != kUnlimited && static_cast<uint64_t>(m_MaxSize) - m_QueuedBytes.load() < room)
        room = m_MaxSize - m_QueuedBytes.load();
    if (contiguous < room)
        room = contiguous;
    if (room < 4)
        return false;

    std::memcpy(block->data + offset, &value, sizeof(value));
    block->writeCount.fetch_add(4);
    m_QueuedBytes.fetch_add(4);

    bool full = block->writeCount.load() - block->readCount.load() == block->capacity;
    bool maxReached = m_MaxSize != kUnlimited && m_TotalCapacity.load() >= m_MaxSize;
    if (full && !maxReached)
    {
        uint32_t capacity = LargestPowerOfTwoNotAbove(2ull * m_TotalCapacity.load() - 1);
        Block* next = CreateBlock(capacity);
        m_TotalCapacity.fetch_add(capacity);
        m_WriteBlock = next;
        // Published last: once the reader sees it, this block's counts are final.
        block->next.store(next);
    }
    return true;
}

void GrowingRingbuffer::LeaveFinishedReadBlock()
{
    Block* block = m_ReadBlock;
    Block* next = block->next.load();
    if (next != nullptr && block->readCount.load() == block->writeCount.load())
    {
        m_TotalCapacity.fetch_sub(block->capacity);
        m_ReadBlock = next;
        DestroyBlock(block);
    }
}

uint32_t GrowingRingbuffer::GetReadableBytesInReadBlock()
{
    LeaveFinishedReadBlock();
    Block* block = m_ReadBlock;
    return block->writeCount.load() - block->readCount.load();
}

uint32_t GrowingRingbuffer::PeekUInt32() const
{
    Block* block = m_ReadBlock;
    uint32_t value;
    std::memcpy(&value, block->data + (block->readCount.load() & (block->capacity - 1)), sizeof(value));
    return value;
}

void GrowingRingbuffer::ConsumeUInt32()
{
    Block* block = m_ReadBlock;
    block->readCount.fetch_add(4);
    m_QueuedBytes.fetch_sub(4);
    LeaveFinishedReadBlock();
}

namespace RingbufferTemplates
{
bool WriteValueToRingBuffer(GrowingRingbuffer& buffer, uint32_t value)
{
    return buffer.WriteUInt32(value);
}

bool ConsumeValueFromRingBuffer(GrowingRingbuffer& buffer, uint32_t& value)
{
    if (buffer.GetReadableBytesInReadBlock() < 4)
        return false;
    value = buffer.PeekUInt32();
    buffer.ConsumeUInt32();
    return true;
}
}

static uint64_t MonotonicMilliseconds()
{
    return GetProfileTime(GetAbsoluteTime()) / 1000000u;
}

bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int milliseconds)
{
    if (m_Buffer.GetQueuedBytes() == 0)
        return true;
    PersistentManager& manager = GetPersistentManager();
    uint64_t start = MonotonicMilliseconds();
    while (milliseconds > 0 && MonotonicMilliseconds() - start < static_cast<uint64_t>(milliseconds))
    {
        if (m_Buffer.GetReadableBytesInReadBlock() < 4)
            break;
        if (!manager.GetIntegrationMutex().TryLock())
            return false;
        int instanceID = static_cast<int>(m_Buffer.PeekUInt32());
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        m_Buffer.ConsumeUInt32();
    }
    return m_Buffer.GetQueuedBytes() == 0;
}
