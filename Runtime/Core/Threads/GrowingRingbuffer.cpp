/*
 * Passes bytes from one producer to one consumer through a chain of ring blocks. The producer asks
 * for a contiguous span, fills it and publishes the count; if that fills the block while the queue
 * is below its limit, another block is linked behind it. The consumer asks and updates in the same
 * way, and destroys a drained block once it has a successor. Each side can sleep on a semaphore
 * that the other side's update signals.
 */
#include "Runtime/Core/Threads/GrowingRingbuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

// initialBlockSize must be a power of two, because offsets are taken with the mask capacity - 1.
// Growth only shifts it left, which keeps that true.
GrowingRingbuffer::GrowingRingbuffer(MemLabelId label, uint32_t initialBlockSize, uint32_t maxSize)
    : m_MaxSize(maxSize), m_InitialBlockSize(initialBlockSize), m_Label(label), m_TotalCapacity(0), m_QueuedBytes(0)
{
    m_ReadBlock = m_WriteBlock = CreateBlock(initialBlockSize);
    m_TotalCapacity = initialBlockSize;
    m_DataWritten.semaphore.Create();
    m_DataRead.semaphore.Create();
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
    block->data = static_cast<char*>(VEZOD_MALLOC_ALIGNED(m_Label, capacity, 16));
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

uint32_t GrowingRingbuffer::RoomToMaximum() const
{
    const uint32_t queued = m_QueuedBytes.load();
    if (m_MaxSize == kUnlimited)
        return kUnlimited - queued;
    return queued < m_MaxSize ? m_MaxSize - queued : 0;
}

// ---- Producer ----

char* GrowingRingbuffer::WritePointer(size_t* contiguous)
{
    Block* block = m_WriteBlock;
    const uint32_t writeCount = block->writeCount.load();
    // The counts run on without being reset, and only their difference is the fill. With capacity
    // 1024, writeCount 1030 and readCount 1000, the offset is 6, 30 bytes are filled and 994 are
    // free.
    const uint32_t offset = writeCount & (block->capacity - 1);
    const uint32_t freeInBlock = block->capacity - (writeCount - block->readCount.load());
    *contiguous = std::min({RoomToMaximum(), freeInBlock, block->capacity - offset});
    return block->data + offset;
}

void GrowingRingbuffer::PublishWrite(Block* block, uint32_t count)
{
    block->writeCount.fetch_add(count);
    const uint32_t queued = m_QueuedBytes.fetch_add(count) + count;
    const bool full = block->writeCount.load() - block->readCount.load() == block->capacity;
    // At the limit no block is added; the producer stays on this one and reuses the space the
    // consumer frees.
    if (full && (m_MaxSize == kUnlimited || queued < m_MaxSize))
    {
        // The total capacity rounded up to a power of two: with a first block
        // of B the blocks are B, B, 2B, 4B..., each doubling the total.
        uint32_t capacity = m_InitialBlockSize;
        // The total shrinks as drained blocks go, so growth follows what is held now. The upper
        // bound stops the shift from overflowing to zero, which would never end the loop.
        while (capacity < m_TotalCapacity.load() && capacity < 0x80000000u)
            capacity <<= 1;
        Block* next = CreateBlock(capacity);
        m_TotalCapacity.fetch_add(capacity);
        m_WriteBlock = next;
        // Published last: once the consumer sees it, this block's counts are final.
        block->next.store(next);
    }
    Notify(m_DataWritten);
}

void GrowingRingbuffer::WritePtrUpdate(size_t count)
{
    PublishWrite(m_WriteBlock, uint32_t(count));
}

bool GrowingRingbuffer::WriteUInt32(uint32_t value)
{
    size_t room = 0;
    char* at = WritePointer(&room);
    // The value must fit in one piece: two bytes before the block's end it is refused, even with
    // space at the start.
    if (room < sizeof(value))
        return false;
    std::memcpy(at, &value, sizeof(value));
    PublishWrite(m_WriteBlock, sizeof(value));
    return true;
}

// ---- Consumer ----

void GrowingRingbuffer::LeaveFinishedReadBlock()
{
    Block* block = m_ReadBlock;
    // The link is read before the counts. A non-null link means writeCount is final; with the
    // reads reversed, an old count could match and a block with unread bytes be destroyed.
    Block* next = block->next.load();
    if (next != nullptr && block->readCount.load() == block->writeCount.load())
    {
        m_TotalCapacity.fetch_sub(block->capacity);
        m_ReadBlock = next;
        DestroyBlock(block);
    }
}

const char* GrowingRingbuffer::ReadPointer(size_t* contiguous)
{
    // Moving on first keeps a drained block from reporting zero bytes while its successor holds
    // data.
    LeaveFinishedReadBlock();
    Block* block = m_ReadBlock;
    const uint32_t readCount = block->readCount.load();
    const uint32_t offset = readCount & (block->capacity - 1);
    const uint32_t inBlock = block->writeCount.load() - readCount;
    *contiguous = std::min({m_QueuedBytes.load(), inBlock, block->capacity - offset});
    return block->data + offset;
}

void GrowingRingbuffer::ReadPtrUpdate(size_t count)
{
    m_ReadBlock->readCount.fetch_add(uint32_t(count));
    m_QueuedBytes.fetch_sub(uint32_t(count));
    // This may destroy the block just read, so pointers from ReadPointer end with this call. The
    // producer is notified only after the counts have moved.
    LeaveFinishedReadBlock();
    Notify(m_DataRead);
}

uint32_t GrowingRingbuffer::GetReadableBytesInReadBlock()
{
    LeaveFinishedReadBlock();
    Block* block = m_ReadBlock;
    return block->writeCount.load() - block->readCount.load();
}

// Does not check the fill: the caller first makes sure that four bytes are readable in the read
// block.
uint32_t GrowingRingbuffer::PeekUInt32() const
{
    const Block* block = m_ReadBlock;
    uint32_t value;
    std::memcpy(&value, block->data + (block->readCount.load() & (block->capacity - 1)), sizeof(value));
    return value;
}

void GrowingRingbuffer::ConsumeUInt32()
{
    ReadPtrUpdate(sizeof(uint32_t));
}

// ---- Waiting ----

void GrowingRingbuffer::Notify(Waiter& waiter)
{
    if (!waiter.noWaiter.load())
        waiter.semaphore.Signal();
}

template<class Condition>
void GrowingRingbuffer::Wait(Waiter& waiter, Condition stillWaiting)
{
    // Reset comes before the flag is lowered, since from then on Notify may signal and a later
    // reset could discard that. The condition is tested after lowering it, so an update that still
    // saw no waiter is noticed here instead of being slept through.
    waiter.semaphore.Reset();
    waiter.noWaiter.store(false);
    if (stillWaiting() && !m_Released.load() && !waiter.noWaiter.load())
        waiter.semaphore.WaitForSignal();
    waiter.noWaiter.store(true);
    waiter.semaphore.Signal();
}

void GrowingRingbuffer::WaitForData()
{
    Wait(m_DataWritten, [this] { return IsEmpty(); });
}

void GrowingRingbuffer::WaitForSpace()
{
    Wait(m_DataRead, [this] { return IsFull(); });
}

void GrowingRingbuffer::Release()
{
    // Set before the wake-up: a thread that lowers noWaiter just afterwards still finds m_Released
    // and does not sleep.
    m_Released.store(true);
    for (Waiter* waiter : {&m_DataWritten, &m_DataRead})
    {
        waiter->noWaiter.store(true);
        waiter->semaphore.Signal();
    }
}

namespace RingbufferTemplates
{
bool WriteValueToRingBuffer(GrowingRingbuffer& buffer, uint32_t value)
{
    return buffer.WriteUInt32(value);
}

bool ConsumeValueFromRingBuffer(GrowingRingbuffer& buffer, uint32_t& value)
{
    // This call also leaves a drained block, so the peek below reads from the right one. On false,
    // value is untouched.
    if (buffer.GetReadableBytesInReadBlock() < sizeof(value))
        return false;
    value = buffer.PeekUInt32();
    buffer.ConsumeUInt32();
    return true;
}
}  // namespace RingbufferTemplates
