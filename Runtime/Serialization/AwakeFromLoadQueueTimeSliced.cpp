/*
 * Drains the queue of instance IDs on the main thread within a time budget, taking the integration
 * mutex afresh for each object.
 */
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Serialization/PersistentManager.h"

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
    // The clock is read only between objects: with a budget of 5, one object taking 20 ms makes
    // the slice last 20 ms.
    while (milliseconds > 0 && MonotonicMilliseconds() - start < static_cast<uint64_t>(milliseconds))
    {
        if (m_Buffer.GetReadableBytesInReadBlock() < 4)
            break;
        if (!manager.GetIntegrationMutex().TryLock())
            return false;
        int instanceID = static_cast<int>(m_Buffer.PeekUInt32());
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        // Consumed after integration, so IsEmpty stays false while the last object is being
        // integrated.
        m_Buffer.ConsumeUInt32();
    }
    return m_Buffer.GetQueuedBytes() == 0;
}
