// A byte stream between one writer thread and one reader thread.
//
// The graphics device records its commands here and the render thread replays
// them. Values are written and read in place at 4-byte granularity; a value
// never straddles the end of the ring: a range that would pass the end restarts
// at the buffer start (both sides make the same decision from the same sizes, so
// they stay in step without exchanging it). Nothing is visible to the other side
// until it is published (WriteSubmitData / ReadReleaseData).
//
// Threading: the reader state belongs to the reader thread, the writer state to
// the writer thread. The two published positions are the only shared data
// besides the waiting counters and the semaphores.
//
// The published positions are 64-bit absolute byte counts: a render stream of a
// few MiB moves 4 GiB within minutes, and 32-bit counters would then make the
// free room and the available data jump.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class PlatformSemaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,  // a ring shared by a writer and a reader thread
        kModeReadOnly = 1,  // reads memory the buffer does not own
        kModeGrowable = 2   // one thread records; the buffer grows instead of wrapping
    };

    typedef uint32_t size_type;

    // Sentinel written after every streamed chunk.
    static constexpr uint32_t kStreamSentinel = 1234;

    typedef void (*WaitCallback)(bool blocking);
    typedef bool (*WakeCheck)();
    // Fills at most capacity bytes at dest, stores the byte count in *written and
    // answers whether more chunks follow.
    typedef bool (*StreamProducer)(void* dest, size_type capacity, size_type* written, void* userData);
    typedef void (*StreamConsumer)(const void* data, size_type size, void* userData);

    struct BufferState
    {
        void Reset() { bufferPos = 0; bufferEnd = 0; lapBase = 0; }
        size_type bufferPos;  // position of the next value in the buffer
        size_type bufferEnd;  // end of the range usable without checking
        uint64_t lapBase;     // bytes of earlier laps (a multiple of the size)
    };

    struct SharedState
    {
        void Reset() { readPos.store(0); writePos.store(0); }
        // Each on its own cache line: the reader stores one, the writer the other.
        alignas(64) std::atomic<uint64_t> readPos;
        alignas(64) std::atomic<uint64_t> writePos;
    };

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, size_type size);
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void SetDefaults();
    void Create(Mode mode, size_type size);
    void CreateReadOnly(const void* data, size_type size);
    void ResetGrowable();
    void Destroy();

    Mode GetMode() const { return m_Mode; }
    char* GetBuffer() const { return m_Buffer; }
    size_type GetBufferSize() const { return m_BufferSize; }
    size_type GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer.bufferPos : m_BufferSize; }
    size_type GetMaxNonStreamSize() const { return m_BufferSize / 2; }
    size_type ClampToBufferSize(int64_t n) const;

    void SetGrowStep(size_type bytes) { m_GrowStep = bytes; }
    void SetSpinCount(uint32_t count) { m_SpinCount = count; }
    void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
    void SetReaderWakeCheck(WakeCheck check) { m_ReaderWakeCheck = check; }
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    // Each side clears its own accumulated wait time (per-frame statistics).
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }
    // A writer that publishes in batches can fill the ring with data it has not
    // published yet; waiting for room then waits for a reader that has nothing
    // to read. With this set, the writer publishes what it has written before it
    // blocks for room (the writer must then only block between whole items,
    // which in-place writes always do).
    void SetPublishWhenWriterBlocks(bool publish) { m_PublishWhenWriterBlocks = publish; }

    // Published positions (absolute byte counts since creation).
    uint64_t GetPublishedWritePosition() const { return m_Shared.writePos.load(); }
    uint64_t GetPublishedReadPosition() const { return m_Shared.readPos.load(); }
    // The reader's own position (reader thread only): with the published read
    // position it tells how much the reader holds without having released it.
    uint64_t GetReadPosition() const { return m_Reader.lapBase + m_Reader.bufferPos; }
    // Whether data the reader already knows to be published lies ahead (reader
    // thread only). Unlike HasDataToRead it does not look at the writer's
    // position, whose cache line the writer keeps storing to.
    bool HasKnownDataToRead() const { return m_Reader.bufferPos < m_Reader.bufferEnd; }
    // Whether the next bytes bytes (alignment padding included) are known to be
    // published in the current lap, so reading them cannot wait for the writer.
    bool HasKnownDataToRead(size_type bytes) const { return uint64_t(m_Reader.bufferPos) + bytes <= m_Reader.bufferEnd; }
    // Asks for the line distance bytes ahead when the writer has published it
    // (reader thread only). The writer's lines reach the reader from another
    // core's cache; asking a few commands early hides that wait. Lines not yet
    // published are left alone: pulling one would take it from the writer.
    void PrefetchKnownData(size_type distance) const
    {
        if (uint64_t(m_Reader.bufferPos) + distance < m_Reader.bufferEnd)
            __builtin_prefetch(m_Buffer + m_Reader.bufferPos + distance);
    }

    // --- writer -------------------------------------------------------------

    // Room for size bytes (rounded up to 4) at a position aligned to alignment
    // (a power of two). Null, logged, when the room can never exist: a
    // read-only buffer, an item larger than the ring, or a growable buffer that
    // could not be enlarged. Nothing is then reserved.
    void* GetWriteDataPointer(size_type size, size_type alignment = 4)
    {
        uint64_t start = AlignUp(m_Writer.bufferPos, alignment);
        uint64_t end = start + AlignUp(size, 4);
        if (end > m_Writer.bufferEnd && !HandleWriteOverflow(start, end))
            return nullptr;
        m_Writer.bufferPos = static_cast<size_type>(end);
        return m_Buffer + start;
    }

    template<class T>
    bool WriteValueType(const T& value)
    {
        void* dest = GetWriteDataPointer(sizeof(T), 4);
        if (!dest)
            return false;
        memcpy(dest, &value, sizeof(T));
        return true;
    }

    void WriteSubmitData();
    // Publishes like WriteSubmitData, but looks for a sleeping reader (behind
    // a full barrier, which waits for every store still on its way to memory)
    // only once wakeBytes were published since the last look. A writer of many
    // small commands pays the barrier once per batch instead of per command; a
    // reader that went to sleep in between is woken by the next full publish,
    // which the writer makes before it waits for the reader in any way.
    void WriteSubmitDataLazyWake(size_type wakeBytes);
    void SendWriteSignal();
    bool WriteStreamingData(const void* data, size_type size, size_type alignment, size_type chunkSize);
    bool WriteStreamingData(StreamProducer producer, void* userData, size_type alignment, size_type chunkCapacity);
    // Moves [start, end) to where it can be written and makes the room; false
    // (logged) when that is impossible.
    bool HandleWriteOverflow(uint64_t& start, uint64_t& end);

    // --- reader -------------------------------------------------------------

    // The next size bytes (rounded up to 4) at a position aligned to alignment.
    // Blocks in threaded mode until the writer published them; null, logged, in
    // the other modes when the data ends first, or for an item larger than the ring.
    const void* GetReadDataPointer(size_type size, size_type alignment = 4)
    {
        uint64_t start = AlignUp(m_Reader.bufferPos, alignment);
        uint64_t end = start + AlignUp(size, 4);
        if (end > m_Reader.bufferEnd && !HandleReadOverflow(start, end))
            return nullptr;
        m_Reader.bufferPos = static_cast<size_type>(end);
        return m_Buffer + start;
    }

    // The value, or a value-initialised T when the data ended.
    template<class T>
    T ReadValueType()
    {
        T value{};
        const void* source = GetReadDataPointer(sizeof(T), 4);
        if (source)
            memcpy(&value, source, sizeof(T));
        return value;
    }

    void ReadReleaseData();
    // The reader's counterpart of WriteSubmitDataLazyWake: releases at once,
    // and looks for a writer waiting for room once wakeBytes were released
    // since the last look (and, as always, before the reader waits for data).
    void ReadReleaseDataLazyWake(size_type wakeBytes);
    void SendReadSignal();
    bool HasDataToRead() const;
    bool ReadStreamingData(void* dest, size_type size, size_type alignment, size_type chunkSize);
    // The total of the chunk sizes.
    uint64_t ReadStreamingData(StreamConsumer consumer, void* userData, size_type alignment, size_type chunkCapacity);
    bool HandleReadOverflow(uint64_t& start, uint64_t& end);

private:
    // Everything is 4-byte granular: smaller alignments, and values that are no
    // power of two (which would scramble the mask), mean 4.
    static uint64_t AlignUp(uint64_t value, uint64_t alignment)
    {
        if (alignment < 4 || (alignment & (alignment - 1)) != 0)
            alignment = 4;
        return (value + alignment - 1) & ~(alignment - 1);
    }
    static size_type StreamSlot(size_type bytes, size_type alignment);

    // Stores the side's position into its shared one, or, once the wake
    // distance is covered (always outside the threaded ring), makes the full
    // publish or release instead.
    void StoreLazily(const BufferState& side, uint64_t lastWakeCheck, std::atomic<uint64_t>& shared, void (ThreadedStreamBuffer::*full)(),
                     size_type wakeBytes);
    bool GrowBuffer(uint64_t start, uint64_t end);
    size_type WriterRoom() const;
    size_type ReaderAvailable() const;
    void BlockWriter(uint64_t& lastSeenRead);
    void BlockReader(uint64_t& lastSeenWrite);

    Mode m_Mode;
    char* m_Buffer;
    size_type m_BufferSize;
    size_type m_GrowStep;
    uint32_t m_SpinCount;
    PlatformSemaphore* m_ReadSemaphore;   // the reader signals it when it frees room
    PlatformSemaphore* m_WriteSemaphore;  // the writer signals it when it submits data
    std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    bool m_PublishWhenWriterBlocks;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;

    SharedState m_Shared;
    alignas(64) BufferState m_Reader;
    uint64_t m_ReaderWakeCheckPos;  // released position at the reader's last look for a waiting writer
    alignas(64) BufferState m_Writer;
    uint64_t m_WriterWakeCheckPos;  // published position at the writer's last look for a waiting reader

    WaitCallback m_ReaderWaitCallback;
    WaitCallback m_WriterWaitCallback;
    WakeCheck m_ReaderWakeCheck;
};
