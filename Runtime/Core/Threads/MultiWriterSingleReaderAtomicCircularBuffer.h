// A byte ring that any number of threads write records into and one thread reads.
//
// A record is a 32-bit payload size followed by the payload, rounded up to a
// multiple of 4; records wrap around the end of the buffer byte-wise. A writer
// reserves a record, fills it (possibly in several copies), and publishes it; the
// reader sees records in reservation order, so a writer that publishes before an
// earlier reservation was published waits for it.
#pragma once

#include <cstdint>

// The address of a reserved record.
typedef void* AtomicCircularBufferHandle;

class MultiWriterSingleReaderAtomicCircularBuffer
{
public:
    // size: the buffer size in bytes, a power of two of at least 8 (other values are
    // raised to one). When the buffer cannot be allocated, every reservation fails.
    explicit MultiWriterSingleReaderAtomicCircularBuffer(uint32_t size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer& operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    // Reserves a record; null when it does not fit in the free space. One byte-gap
    // always stays free so that a full ring never looks empty.
    AtomicCircularBufferHandle ReserveSpaceForData(uint32_t payloadSize);
    // Copies count bytes to payload offset `offset` of a reserved record.
    void CopyDataToBuffer(AtomicCircularBufferHandle handle, const void* source, uint32_t offset, int count);
    // Copies (when source is non-null and count positive), then publishes the record
    // once every earlier reservation is published.
    void CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle, const void* source, uint32_t offset,
                                         int count);

    // Reader side (one thread).
    // 0 when nothing is published, else the size of the next payload.
    uint32_t GetNextPayloadSize() const;
    // Copies the next payload into destination, which holds size bytes: the payload
    // rounded up to a multiple of 4, or less when size is smaller, and never more than
    // size bytes. False when nothing is published, or when the payload is larger than
    // size: that record is left in place (GetNextPayloadSize tells how much it needs).
    bool ReadNextPayload(void* destination, uint32_t size);

    uint32_t GetSize() const { return m_Size; }

    // Called by a writer once it has judged that its record fits and before it claims
    // the space, so that a test can hold a writer at that point.
    void SetReserveHookForTesting(void (*hook)(void* context), void* context)
    {
        m_ReserveHook = hook;
        m_ReserveHookContext = context;
    }

private:
    static uint32_t RecordSize(uint32_t payloadSize);
    uint32_t OffsetOf(AtomicCircularBufferHandle handle) const;
    uint32_t PayloadSizeAt(uint32_t offset) const;
    void CopyIn(uint32_t position, const void* source, uint32_t count);
    void CopyOut(uint32_t position, void* destination, uint32_t count) const;

    char* m_Start;
    char* m_End;
    uint32_t m_Size;
    // Byte counts since construction, masked to the ring only to address it: they
    // never come back to an earlier value, so a writer that judged the free space
    // from a stale pair cannot claim it after the ring went round a whole lap.
    // read <= published <= reserved <= read + size - 1.
    uint64_t m_ReadOffset;
    uint64_t m_PublishedOffset;
    uint64_t m_ReservedOffset;
    void (*m_ReserveHook)(void* context);
    void* m_ReserveHookContext;
};
