#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Utilities/Timebase.h"

namespace
{
bool SwapOneToZero(std::atomic<int>& counter)
{
    // Looked at first: publishing calls this for every submit, and a swap
    // attempt would write the cache line the other side reads.
    if (counter.load() != 1)
        return false;
    int expected = 1;
    return counter.compare_exchange_strong(expected, 0);
}

double SecondsSince(uint64_t startTime)
{
    return double(GetProfileTime(SubtractAbsoluteTimeClamp(GetAbsoluteTime(), startTime))) * 1e-9;
}

void LogStreamError(const char* format, uint64_t a, uint64_t b)
{
    char message[256];
    snprintf(message, sizeof(message), format, a, b);
    ErrorString(message);
}

PlatformSemaphore* NewSemaphore()
{
    PlatformSemaphore* semaphore = VEZOD_NEW(PlatformSemaphore, kMemThread)();
    if (semaphore)
        semaphore->Create();
    return semaphore;
}
}

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    SetDefaults();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_type size)
{
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeThreaded;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_GrowStep = 0;
    m_SpinCount = 0;
    m_ReadSemaphore = nullptr;
    m_WriteSemaphore = nullptr;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_PublishWhenWriterBlocks = false;
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
    m_Shared.Reset();
    m_Reader.Reset();
    m_Writer.Reset();
    m_ReaderWakeCheckPos = 0;
    m_WriterWakeCheckPos = 0;
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderWakeCheck = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, size_type size)
{
    // A second Create would otherwise lose the first buffer and semaphores.
    Destroy();
    m_Mode = mode;
    if (size != 0)
        m_Buffer = static_cast<char*>(VEZOD_MALLOC_ALIGNED(kMemUtility, size, 64));
    if (m_Buffer == nullptr && size != 0)
    {
        LogStreamError("ThreadedStreamBuffer: could not allocate %" PRIu64 " bytes (mode %" PRIu64 ")", size, uint64_t(mode));
        size = 0;
    }
    m_BufferSize = size;
    m_Shared.Reset();
    m_Reader.Reset();
    m_Writer.Reset();
    m_Writer.bufferEnd = size;
    if (mode == kModeThreaded)
    {
        m_ReadSemaphore = NewSemaphore();
        m_WriteSemaphore = NewSemaphore();
    }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* data, size_type size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    // The memory stays the caller's: it is only read, never freed.
    m_Buffer = static_cast<char*>(const_cast<void*>(data));
    m_BufferSize = size;
    m_Shared.Reset();
    m_Shared.writePos.store(size);
    m_Reader.Reset();
    m_Reader.bufferEnd = size;
    m_Writer.Reset();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_Shared.Reset();
    m_Reader.Reset();
    m_Writer.Reset();
    m_Writer.bufferEnd = m_BufferSize;
}

void ThreadedStreamBuffer::Destroy()
{
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        VEZOD_FREE(kMemUtility, m_Buffer);
    // The semaphores exist in threaded mode even when the size was 0.
    VEZOD_DELETE(m_ReadSemaphore, kMemThread);
    VEZOD_DELETE(m_WriteSemaphore, kMemThread);
    SetDefaults();
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ClampToBufferSize(int64_t n) const
{
    if (n < 0)
        return 0;
    return static_cast<size_type>(std::min<int64_t>(n, m_BufferSize));
}

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::StreamSlot(size_type bytes, size_type alignment)
{
    return static_cast<size_type>(AlignUp(bytes, std::max<size_type>(alignment, 4)));
}

// --- publishing ---------------------------------------------------------------

// Publishing: the release store makes the bytes before it visible with it; the
// full barrier after it pairs with the one a side makes after announcing that
// it waits, so that either we see it waiting or it sees what we published.
void ThreadedStreamBuffer::WriteSubmitData()
{
    m_WriterWakeCheckPos = m_Writer.lapBase + m_Writer.bufferPos;
    m_Shared.writePos.store(m_WriterWakeCheckPos, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    SendWriteSignal();
}

void ThreadedStreamBuffer::StoreLazily(const BufferState& side, uint64_t lastWakeCheck, std::atomic<uint64_t>& shared, void (ThreadedStreamBuffer::*full)(),
                                       size_type wakeBytes)
{
    const uint64_t position = side.lapBase + side.bufferPos;
    if (m_Mode != kModeThreaded || position - lastWakeCheck >= wakeBytes)
        (this->*full)();
    else
        shared.store(position, std::memory_order_release);
}

void ThreadedStreamBuffer::WriteSubmitDataLazyWake(size_type wakeBytes)
{
    StoreLazily(m_Writer, m_WriterWakeCheckPos, m_Shared.writePos, &ThreadedStreamBuffer::WriteSubmitData, wakeBytes);
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    if (SwapOneToZero(m_ReaderWaiting))
        m_WriteSemaphore->Signal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    m_ReaderWakeCheckPos = m_Reader.lapBase + m_Reader.bufferPos;
    m_Shared.readPos.store(m_ReaderWakeCheckPos, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    SendReadSignal();
}

void ThreadedStreamBuffer::ReadReleaseDataLazyWake(size_type wakeBytes)
{
    StoreLazily(m_Reader, m_ReaderWakeCheckPos, m_Shared.readPos, &ThreadedStreamBuffer::ReadReleaseData, wakeBytes);
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (SwapOneToZero(m_WriterWaiting))
        m_ReadSemaphore->Signal();
}

bool ThreadedStreamBuffer::HasDataToRead() const
{
    // Signed: a stale published position behind the reader's lap is no data.
    return int64_t(m_Shared.writePos.load() - m_Reader.lapBase - m_Reader.bufferPos) > 0;
}

// --- writer side --------------------------------------------------------------

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::WriterRoom() const
{
    int64_t room = int64_t(m_Shared.readPos.load() + m_BufferSize - m_Writer.lapBase);
    return static_cast<size_type>(std::clamp<int64_t>(room, 0, m_BufferSize));
}

bool ThreadedStreamBuffer::GrowBuffer(uint64_t start, uint64_t end)
{
    uint64_t newSize = uint64_t(m_BufferSize) + std::max<uint64_t>(m_GrowStep, end - start);
    // An aligned start can lie beyond the old end: grow at least to the end of
    // the range, or the write would land past the buffer.
    newSize = std::max(newSize, end);
    char* grown = nullptr;
    if (newSize <= UINT32_MAX)
        grown = static_cast<char*>(VEZOD_REALLOC_ALIGNED(kMemUtility, m_Buffer, size_t(newSize), 16));
    if (grown == nullptr)
    {
        LogStreamError("ThreadedStreamBuffer: could not grow the buffer from %" PRIu64 " to %" PRIu64 " bytes", m_BufferSize, newSize);
        return false;
    }
    m_Buffer = grown;
    m_BufferSize = static_cast<size_type>(newSize);
    m_Writer.bufferEnd = m_BufferSize;
    return true;
}

void ThreadedStreamBuffer::BlockWriter(uint64_t& lastSeenRead)
{
    // The position may already stand at the start of the next lap (the item that
    // did not fit moves there): publishing it hands the reader the skipped tail
    // as consumed, which it skips the same way when it reaches that item.
    if (m_PublishWhenWriterBlocks)
        WriteSubmitData();
    m_WriterWaiting.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The reader may have released room after our last look and before it could
    // see us waiting: then nobody would wake us, so we signal ourselves.
    uint64_t read = m_Shared.readPos.load();
    if (read != lastSeenRead && SwapOneToZero(m_WriterWaiting))
        m_ReadSemaphore->Signal();
    lastSeenRead = read;
    // A reader asleep for data while we sleep for room would never wake.
    if (SwapOneToZero(m_ReaderWaiting))
        m_WriteSemaphore->Signal();
    if (m_WriterWaitCallback)
        m_WriterWaitCallback(true);
    uint64_t startTime = GetAbsoluteTime();
    m_ReadSemaphore->WaitForSignal();
    m_WriterWaitTime += SecondsSince(startTime);
    if (m_WriterWaitCallback)
        m_WriterWaitCallback(false);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(uint64_t& start, uint64_t& end)
{
    if (m_Mode == kModeGrowable)
        return GrowBuffer(start, end);
    if (m_Mode != kModeThreaded || m_ReadSemaphore == nullptr)
    {
        LogStreamError("ThreadedStreamBuffer: no room to write %" PRIu64 " bytes (mode %" PRIu64 ")", end - start, uint64_t(m_Mode));
        return false;
    }
    if (end - start > m_BufferSize)
    {
        // Waiting would never end: the ring can never hold the item.
        LogStreamError("ThreadedStreamBuffer: %" PRIu64 " bytes do not fit a %" PRIu64 "-byte ring", end - start, m_BufferSize);
        return false;
    }
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Writer.bufferPos = 0;
        m_Writer.lapBase += m_BufferSize;
    }
    uint64_t lastSeenRead = m_Shared.readPos.load();
    m_Writer.bufferEnd = WriterRoom();
    uint32_t spins = 0;
    while (m_Writer.bufferEnd < end)
    {
        if (spins < m_SpinCount)
            ++spins;
        else
            BlockWriter(lastSeenRead);
        m_Writer.bufferEnd = WriterRoom();
    }
    return true;
}

bool ThreadedStreamBuffer::WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize)
{
    if (chunkSize == 0)
    {
        ErrorString("ThreadedStreamBuffer: streaming needs a chunk size above 0");
        return false;
    }
    size_type align = std::max<size_type>(alignment, 4);
    if (!WriteValueType<uint32_t>(size))
        return false;
    const char* source = static_cast<const char*>(data);
    for (size_type offset = 0; offset < size;)
    {
        size_type bytes = std::min(chunkSize, size - offset);
        void* dest = GetWriteDataPointer(StreamSlot(bytes, align), align);
        if (!dest)
            return false;
        memcpy(dest, source + offset, bytes);
        WriteValueType<uint32_t>(kStreamSentinel);
        WriteSubmitData();
        offset += bytes;
    }
    WriteSubmitData();
    return true;
}

bool ThreadedStreamBuffer::WriteStreamingData(StreamProducer producer, void* userData, size_type alignment, size_type chunkCapacity)
{
    size_type align = std::max<size_type>(alignment, 4);
    bool more = true;
    while (more)
    {
        char* slot = static_cast<char*>(GetWriteDataPointer(StreamSlot(4 + chunkCapacity, align), align));
        if (!slot)
            return false;
        size_type written = 0;
        more = producer(slot + 4, chunkCapacity, &written, userData);
        // A producer claiming more than it was given would make the reader run
        // past the chunk.
        written = std::min(written, chunkCapacity);
        memcpy(slot, &written, 4);
        WriteValueType<uint32_t>(kStreamSentinel);
        WriteValueType<uint32_t>(more ? 1u : 0u);
        WriteSubmitData();
    }
    WriteSubmitData();
    return true;
}

// --- reader side --------------------------------------------------------------

ThreadedStreamBuffer::size_type ThreadedStreamBuffer::ReaderAvailable() const
{
    int64_t available = int64_t(m_Shared.writePos.load() - m_Reader.lapBase);
    return static_cast<size_type>(std::clamp<int64_t>(available, 0, m_BufferSize));
}

void ThreadedStreamBuffer::BlockReader(uint64_t& lastSeenWrite)
{
    m_ReaderWaiting.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    uint64_t written = m_Shared.writePos.load();
    if (written != lastSeenWrite && SwapOneToZero(m_ReaderWaiting))
        m_WriteSemaphore->Signal();
    lastSeenWrite = written;
    if (SwapOneToZero(m_WriterWaiting))
        m_ReadSemaphore->Signal();
    if (m_ReaderWaitCallback)
        m_ReaderWaitCallback(true);
    uint64_t startTime = GetAbsoluteTime();
    m_WriteSemaphore->WaitForSignal();
    m_ReaderWaitTime += SecondsSince(startTime);
    if (m_ReaderWaitCallback)
        m_ReaderWaitCallback(false);
}

bool ThreadedStreamBuffer::HandleReadOverflow(uint64_t& start, uint64_t& end)
{
    if (m_Mode != kModeThreaded || m_WriteSemaphore == nullptr)
    {
        // Nobody else writes: what is not there now never will be.
        m_Reader.bufferEnd = ReaderAvailable();
        if (end <= m_Reader.bufferEnd)
            return true;
        LogStreamError("ThreadedStreamBuffer: read of %" PRIu64 " bytes past the end of the data (%" PRIu64 " bytes)", end - start, m_Reader.bufferEnd);
        return false;
    }
    if (end - start > m_BufferSize)
    {
        LogStreamError("ThreadedStreamBuffer: %" PRIu64 " bytes do not fit a %" PRIu64 "-byte ring", end - start, m_BufferSize);
        return false;
    }
    if (end > m_BufferSize)
    {
        // The writer skipped the tail of the lap, but counts it as unread until
        // we pass it: a writer whose item needs more than the room we released
        // would wait for us while we wait for that item. When we hold nothing
        // (all we read was released) we release the tail at once.
        bool holdsNothing = m_Shared.readPos.load() == m_Reader.lapBase + m_Reader.bufferPos;
        end -= start;
        start = 0;
        m_Reader.bufferPos = 0;
        m_Reader.lapBase += m_BufferSize;
        if (holdsNothing)
            ReadReleaseData();
    }
    uint64_t lastSeenWrite = m_Shared.writePos.load();
    m_Reader.bufferEnd = ReaderAvailable();
    uint32_t spins = 0;
    while (m_Reader.bufferEnd < end)
    {
        if (m_ReaderWakeCheck && m_ReaderWakeCheck())
            spins = 0;
        else if (spins < m_SpinCount)
            ++spins;
        else
            BlockReader(lastSeenWrite);
        m_Reader.bufferEnd = ReaderAvailable();
    }
    return true;
}

bool ThreadedStreamBuffer::ReadStreamingData(void* dest, size_type size, size_type alignment, size_type chunkSize)
{
    if (chunkSize == 0)
    {
        ErrorString("ThreadedStreamBuffer: streaming needs a chunk size above 0");
        return false;
    }
    size_type align = std::max<size_type>(alignment, 4);
    // The total is only skipped: the caller knows the size.
    if (!GetReadDataPointer(4, 4))
        return false;
    char* target = static_cast<char*>(dest);
    for (size_type offset = 0; offset < size;)
    {
        size_type bytes = std::min(chunkSize, size - offset);
        const void* source = GetReadDataPointer(StreamSlot(bytes, align), align);
        if (!source)
            return false;
        if (target)
            memcpy(target + offset, source, bytes);
        GetReadDataPointer(4, 4);  // the sentinel, not compared
        ReadReleaseData();
        offset += bytes;
    }
    return true;
}

uint64_t ThreadedStreamBuffer::ReadStreamingData(StreamConsumer consumer, void* userData, size_type alignment, size_type chunkCapacity)
{
    size_type align = std::max<size_type>(alignment, 4);
    uint64_t total = 0;
    bool more = true;
    while (more)
    {
        const char* slot = static_cast<const char*>(GetReadDataPointer(StreamSlot(4 + chunkCapacity, align), align));
        if (!slot)
            break;
        uint32_t written;
        memcpy(&written, slot, 4);
        // The header may come from memory we did not write (a read-only buffer).
        written = std::min(written, chunkCapacity);
        consumer(slot + 4, written, userData);
        total += written;
        GetReadDataPointer(4, 4);
        const char* flag = static_cast<const char*>(GetReadDataPointer(4, 4));
        more = flag != nullptr && flag[0] != 0;
        ReadReleaseData();
    }
    return total;
}
