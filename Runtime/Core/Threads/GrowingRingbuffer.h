// A byte ring buffer for one producer and one consumer that grows by whole
// blocks instead of copying: each new block doubles the total capacity, queued
// bytes never move, and the consumer frees every block it has passed, so the
// memory follows the backlog. The socket streams move bytes through it in
// contiguous pieces; the time-sliced awake queue moves 32-bit values.
//
// No lock: the counts that both sides touch (a block's read and write counts,
// the queued bytes, the total capacity) change only through atomic additions
// with full barriers; only the producer appends blocks and only the consumer
// frees them, and a block is freed only once the producer has moved on to a
// later one. Either side may wait on a semaphore: the consumer for data, the
// producer for space.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"

class GrowingRingbuffer
{
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    struct Block
    {
        char* data;
        bool ownsData;
        MemLabelId label;
        uint32_t capacity;                // a power of two
        std::atomic<uint32_t> readCount;  // only grow; offset = count mod capacity
        std::atomic<uint32_t> writeCount;
        std::atomic<Block*> next;
    };

    // The first block, of initialBlockSize bytes (a power of two), is made at once.
    GrowingRingbuffer(MemLabelId label, uint32_t initialBlockSize = 4096, uint32_t maxSize = kUnlimited);
    ~GrowingRingbuffer();
    GrowingRingbuffer(const GrowingRingbuffer&) = delete;
    GrowingRingbuffer& operator=(const GrowingRingbuffer&) = delete;

    // Producer side: the largest single piece that may be written now, and where;
    // then the count written (which publishes it).
    char* WritePointer(size_t* contiguous);
    void WritePtrUpdate(size_t count);
    // Consumer side: the largest single piece queued, and where; then the count read.
    const char* ReadPointer(size_t* contiguous);
    void ReadPtrUpdate(size_t count);

    // 32-bit values. A write fails only when the maximum size is reached.
    bool WriteUInt32(uint32_t value);
    // Bytes readable in the read block, and the value at its read position.
    uint32_t GetReadableBytesInReadBlock();
    uint32_t PeekUInt32() const;
    void ConsumeUInt32();

    uint32_t GetMaxSize() const { return m_MaxSize; }
    uint32_t GetQueuedBytes() const { return m_QueuedBytes.load(); }
    // Both sides change it (the producer when it appends, the consumer when it
    // frees), so it is atomic.
    uint32_t GetTotalCapacity() const { return m_TotalCapacity.load(); }
    bool IsFull() const { return m_MaxSize != kUnlimited && GetQueuedBytes() >= m_MaxSize; }
    bool IsEmpty() const { return GetQueuedBytes() == 0; }
    const Block* GetReadBlock() const { return m_ReadBlock; }
    const Block* GetWriteBlock() const { return m_WriteBlock; }

    // Block until data (consumer) or space (producer) is there, or until Release.
    void WaitForData();
    void WaitForSpace();
    // Wakes every waiter for good: the owner is going away.
    void Release();
    bool IsReleased() const { return m_Released.load(); }

private:
    struct Waiter
    {
        PlatformSemaphore semaphore;
        std::atomic<bool> noWaiter{true};
    };

    Block* CreateBlock(uint32_t capacity);
    void DestroyBlock(Block* block);
    uint32_t RoomToMaximum() const;
    void PublishWrite(Block* block, uint32_t count);
    // The producer may publish the next block after the consumer drained this
    // one, so a finished block is also left whenever the consumer looks for more.
    void LeaveFinishedReadBlock();
    template<class Condition>
    void Wait(Waiter& waiter, Condition stillWaiting);
    static void Notify(Waiter& waiter);

    uint32_t m_MaxSize;
    uint32_t m_InitialBlockSize;
    MemLabelId m_Label;
    std::atomic<uint32_t> m_TotalCapacity;
    std::atomic<uint32_t> m_QueuedBytes;
    Block* m_ReadBlock;   // the consumer's
    Block* m_WriteBlock;  // the producer's
    Waiter m_DataWritten;
    Waiter m_DataRead;
    // Set by Release: a waiter that reset its semaphore after the last signal
    // would otherwise sleep for good.
    std::atomic<bool> m_Released{false};
};

namespace RingbufferTemplates
{
bool WriteValueToRingBuffer(GrowingRingbuffer& buffer, uint32_t value);
bool ConsumeValueFromRingBuffer(GrowingRingbuffer& buffer, uint32_t& value);
}
