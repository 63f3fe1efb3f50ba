// Memory files for tests of the read thread: the handler records every positioned read
// made through it and can hold a read at one position back or make reads at chosen
// positions fail. Thread-safe, as the read thread calls it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "Runtime/Files/MemoryFileSystem.h"

// One mutex guards the recorded calls, the gate and the failing positions, and one condition
// variable wakes both held readers and tests waiting for a read. The usual order is Hold, start
// the read, WaitForReadAt, check, then Release.
class RecordingMemoryHandler : public MemoryFileSystem
{
public:
    RecordingMemoryHandler() : MemoryFileSystem("spy:/") {}

    bool Read(FileEntryData& entry, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override
    {
        {
            std::unique_lock<std::mutex> lock(m_RecordMutex);
            // Recording comes before the wait, so WaitForReadAt can see a read that is still held
            // back.
            m_Reads.push_back({position, count});
            m_Changed.notify_all();
            // The wait gives up the mutex, so reads at other positions pass meanwhile; a wake-up
            // from another recorded read leaves this one waiting.
            m_Changed.wait(lock, [&] { return !m_Gated || position != m_GatePosition; });
            // Checked after the gate, so a FailAt made during the hold still applies.
            if (m_Failing.count(position))
            {
                bytesRead = 0;
                return false;
            }
        }
        // The mutex is free again here, so recording doesn't serialise the real reads.
        return MemoryFileSystem::Read(entry, position, count, buffer, bytesRead);
    }

    struct ReadCall
    {
        uint64_t position;
        uint64_t count;
        bool operator==(const ReadCall& o) const { return position == o.position && count == o.count; }
    };
    std::vector<ReadCall> Reads()
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        return m_Reads;
    }
    int ReadsAt(uint64_t position)
    {
        int count = 0;
        for (const ReadCall& call : Reads())
            count += call.position == position;
        return count;
    }
    bool WaitForReadAt(uint64_t position)
    {
        std::unique_lock<std::mutex> lock(m_RecordMutex);
        // Reads recorded before the call count too. False means five seconds passed without one,
        // so a test fails instead of hanging.
        return m_Changed.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const ReadCall& call : m_Reads)
                if (call.position == position)
                    return true;
            return false;
        });
    }
    void Hold(uint64_t position)
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        m_Gated = true;
        m_GatePosition = position;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        m_Gated = false;
        m_Changed.notify_all();
    }
    void FailAt(uint64_t position)
    {
        std::lock_guard<std::mutex> lock(m_RecordMutex);
        m_Failing.insert(position);
    }

private:
    std::mutex m_RecordMutex;
    std::condition_variable m_Changed;
    std::vector<ReadCall> m_Reads;
    std::set<uint64_t> m_Failing;
    bool m_Gated = false;
    uint64_t m_GatePosition = 0;
};

