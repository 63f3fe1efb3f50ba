// The growing ring buffer of the socket streams, with notifications: a byte ring
// buffer for one producer and one consumer that grows by whole blocks up
// to a maximum, and frees the blocks the consumer has passed, so its memory follows the
// backlog. Both sides may wait on a semaphore: the consumer for data, the producer for
// space.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Threads/PlatformSemaphore.h"

class StreamRingbuffer
{
public:
    enum { kFirstBlockSize = 1024 };

    explicit StreamRingbuffer(size_t maxSize);
    ~StreamRingbuffer();
    StreamRingbuffer(const StreamRingbuffer&) = delete;
    StreamRingbuffer& operator=(const StreamRingbuffer&) = delete;

    size_t GetMaxSize() const { return m_MaxSize; }
    size_t GetHeld() const { return m_Held.load(); }
    size_t GetCapacity() const { return m_Capacity.load(); }
    bool IsFull() const { return GetHeld() >= m_MaxSize; }
    bool IsEmpty() const { return GetHeld() == 0; }

    // Producer side: the largest single piece that may be written now, and where.
    char* WritePointer(size_t* contiguous);
    void WritePtrUpdate(size_t count);
    // Consumer side.
    const char* ReadPointer(size_t* contiguous);
    void ReadPtrUpdate(size_t count);

    // Block until data (consumer) or space (producer) is there, or until Release.
    void WaitForData();
    void WaitForSpace();
    // Wakes every waiter for good: the stream is going away.
    void Release();
    bool IsReleased() const { return m_Released.load(); }

private:
    struct Block
    {
        char* data;
        size_t size;  // a power of two
        std::atomic<size_t> read {0};
        std::atomic<size_t> write {0};
        std::atomic<Block*> next {nullptr};
    };
    struct Waiter
    {
        PlatformSemaphore semaphore;
        std::atomic<bool> noWaiter {true};
    };

    static Block* NewBlock(size_t size);
    static void DeleteBlock(Block* block);
    void ReleaseExhaustedHead();
    template<class Condition>
    void Wait(Waiter& waiter, Condition stillWaiting);
    void Notify(Waiter& waiter);

    const size_t m_MaxSize;
    std::atomic<size_t> m_Capacity;
    std::atomic<size_t> m_Held {0};
    Block* m_Head;  // the consumer's
    Block* m_Tail;  // the producer's
    Waiter m_DataWritten;
    Waiter m_DataRead;
    // Set by Release: a waiter that reset its semaphore after the last signal would
    // otherwise sleep for good.
    std::atomic<bool> m_Released {false};
};
