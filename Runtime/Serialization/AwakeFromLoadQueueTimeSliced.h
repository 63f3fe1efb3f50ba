// The queue of instance IDs that the loading thread fills while it reads and the
// main thread drains a few milliseconds per frame, integrating one object at a
// time, so that a long asynchronous load never stalls a frame.
//
// One writer (the loading thread) and one reader (the main thread), no lock: the
// counts are atomic with full barriers, only the writer appends blocks and only
// the reader frees the blocks it has finished, and a block is freed only once
// the writer has moved on to a later one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

// A ring buffer that grows by whole blocks instead of copying: each new block
// doubles the total capacity, and queued bytes never move.
class GrowingRingbuffer
{
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemLabelId label;
        uint32_t capacity;              // a power of two
        std::atomic<uint32_t> readCount;  // only grow; offset = count mod capacity
        std::atomic<uint32_t> writeCount;
        std::atomic<Block*> next;
    };

    GrowingRingbuffer(MemLabelId label, uint32_t initialBlockSize = 4096, uint32_t maxSize = kUnlimited);
    ~GrowingRingbuffer();
    GrowingRingbuffer(const GrowingRingbuffer&) = delete;
    GrowingRingbuffer& operator=(const GrowingRingbuffer&) = delete;

    // Writer side. False only when the maximum size is reached.
    bool WriteUInt32(uint32_t value);
    // Reader side: bytes readable in the read block, and the value at its read position.
    uint32_t GetReadableBytesInReadBlock();
    uint32_t PeekUInt32() const;
    void ConsumeUInt32();

    uint32_t GetQueuedBytes() const { return m_QueuedBytes.load(); }
    // Both sides change it (the writer when it appends, the reader when it frees),
    // so it is atomic.
    uint32_t GetTotalCapacity() const { return m_TotalCapacity.load(); }
    const Block* GetReadBlock() const { return m_ReadBlock; }
    const Block* GetWriteBlock() const { return m_WriteBlock; }

private:
    Block* CreateBlock(uint32_t capacity);
    void DestroyBlock(Block* block);
    // The writer may publish the next block after the reader drained this one, so
    // a finished block is also left whenever the reader looks for the next value.
    void LeaveFinishedReadBlock();

    uint32_t m_MaxSize;
    uint32_t m_InitialBlockSize;
    MemLabelId m_Label;
    std::atomic<uint32_t> m_TotalCapacity;
    std::atomic<uint32_t> m_QueuedBytes;
    Block* m_ReadBlock;   // reader's
    Block* m_WriteBlock;  // writer's
};

namespace RingbufferTemplates
{
bool WriteValueToRingBuffer(GrowingRingbuffer& buffer, uint32_t value);
bool ConsumeValueFromRingBuffer(GrowingRingbuffer& buffer, uint32_t& value);
}

class TimeSliceAwakeFromLoadQueue
{
public:
    TimeSliceAwakeFromLoadQueue() : m_Buffer(kMemSerialization) {}

    // Loading thread.
    bool Add(int instanceID) { return RingbufferTemplates::WriteValueToRingBuffer(m_Buffer, static_cast<uint32_t>(instanceID)); }
    // Main thread: integrates queued objects for at most about ms milliseconds.
    // True when nothing is left queued afterwards; a frame never waits for the
    // loading thread (a held integration mutex ends the slice).
    bool IntegrateTimeSliced(int milliseconds);

    bool IsEmpty() const { return m_Buffer.GetQueuedBytes() == 0; }
    GrowingRingbuffer& GetBuffer() { return m_Buffer; }

private:
    GrowingRingbuffer m_Buffer;
};
