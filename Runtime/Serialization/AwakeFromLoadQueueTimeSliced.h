// The queue of instance IDs that the loading thread fills while it reads and the
// main thread drains a few milliseconds per frame, integrating one object at a
// time, so that a long asynchronous load never stalls a frame.
// One writer (the loading thread) and one reader (the main thread), through a
// growing ring buffer without a lock.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/GrowingRingbuffer.h"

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
