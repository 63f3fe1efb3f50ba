#include "Runtime/Core/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cstring>

namespace
{
    uint32_t RoundUpToPowerOfTwo(uint32_t value)
    {
        uint32_t result = 8;
        while (result < value && result < (1u << 31))
            result <<= 1;
        return result;
    }

    uint64_t LoadAcquire(const uint64_t* value) { return __atomic_load_n(value, __ATOMIC_ACQUIRE); }
}

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(uint32_t size)
    : m_Start(nullptr), m_End(nullptr), m_Size(RoundUpToPowerOfTwo(size)),
      m_ReadOffset(0), m_PublishedOffset(0), m_ReservedOffset(0), m_ReserveHook(nullptr),
      m_ReserveHookContext(nullptr)
{
    m_Start = static_cast<char*>(VEZOD_MALLOC_ALIGNED(kMemThread, m_Size, 16));
    m_End = m_Start ? m_Start + m_Size : nullptr;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    VEZOD_FREE(kMemThread, m_Start);
}

// The size word plus the payload rounded up to a multiple of 4.
uint32_t MultiWriterSingleReaderAtomicCircularBuffer::RecordSize(uint32_t payloadSize)
{
    return uint32_t((uint64_t(payloadSize) + 7) & ~uint64_t(3));
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::OffsetOf(AtomicCircularBufferHandle handle) const
{
    return uint32_t(static_cast<char*>(handle) - m_Start);
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::PayloadSizeAt(uint32_t offset) const
{
    // Record offsets are multiples of 4, so the size word never straddles the end.
    uint32_t size;
    memcpy(&size, m_Start + offset, sizeof(size));
    return size;
}

AtomicCircularBufferHandle MultiWriterSingleReaderAtomicCircularBuffer::ReserveSpaceForData(uint32_t payloadSize)
{
    const uint64_t needed = (uint64_t(payloadSize) + 7) & ~uint64_t(3);
    // A record as large as the ring can never fit; letting it through would wrap the
    // offsets past the reader and overwrite unread records.
    if (!m_Start || needed >= m_Size)
        return nullptr;
    uint64_t reserved;
    for (;;)
    {
        // The read offset first: the reader only passes what was published, which was
        // reserved before, so the reserved offset loaded after it is never behind it.
        // A stale read offset only makes the free space look smaller.
        const uint64_t read = LoadAcquire(&m_ReadOffset);
        reserved = LoadAcquire(&m_ReservedOffset);
        const uint64_t used = reserved - read;
        // The ring keeps one gap: a reservation that would leave no byte free would
        // make a full ring look empty.
        if (used >= m_Size || needed >= m_Size - used)
            return nullptr;
        if (m_ReserveHook)
            m_ReserveHook(m_ReserveHookContext);
        if (__atomic_compare_exchange_n(&m_ReservedOffset, &reserved, reserved + needed, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_RELAXED))
            break;
    }
    char* record = m_Start + (reserved & (m_Size - 1));
    memcpy(record, &payloadSize, sizeof(payloadSize));
    return record;
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIn(uint32_t position, const void* source, uint32_t count)
{
    position &= m_Size - 1;
    const uint32_t first = count < m_Size - position ? count : m_Size - position;
    memcpy(m_Start + position, source, first);
    memcpy(m_Start, static_cast<const char*>(source) + first, count - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyOut(uint32_t position, void* destination, uint32_t count) const
{
    position &= m_Size - 1;
    const uint32_t first = count < m_Size - position ? count : m_Size - position;
    memcpy(destination, m_Start + position, first);
    memcpy(static_cast<char*>(destination) + first, m_Start, count - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataToBuffer(AtomicCircularBufferHandle handle,
                                                                   const void* source, uint32_t offset, int count)
{
    if (!handle || !source || count <= 0)
        return;
    const uint32_t recordOffset = OffsetOf(handle);
    // Writing past the reserved payload (rounded up to 4) would overwrite the records
    // behind it.
    if (uint64_t(offset) + uint64_t(count) > RecordSize(PayloadSizeAt(recordOffset)) - 4)
    {
        ErrorString("MultiWriterSingleReaderAtomicCircularBuffer: write past the end of the reserved record refused");
        return;
    }
    CopyIn(recordOffset + 4 + offset, source, uint32_t(count));
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle,
                                                                                  const void* source,
                                                                                  uint32_t offset, int count)
{
    if (!handle)
        return;
    CopyDataToBuffer(handle, source, offset, count);
    const uint32_t recordOffset = OffsetOf(handle);
    const uint64_t recordSize = RecordSize(PayloadSizeAt(recordOffset));
    const uint64_t mask = m_Size - 1;
    for (;;)
    {
        // Records become readable in reservation order: wait for every earlier one.
        // The unpublished records lie within one lap after the published offset, so
        // the first published offset that lands on this record is this record's.
        uint64_t published;
        while (((published = LoadAcquire(&m_PublishedOffset)) & mask) != recordOffset)
            Thread::Sleep(0.000001);
        if (__atomic_compare_exchange_n(&m_PublishedOffset, &published, published + recordSize, false,
                                        __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
            return;
    }
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::GetNextPayloadSize() const
{
    const uint64_t read = m_ReadOffset;
    if (!m_Start || read == LoadAcquire(&m_PublishedOffset))
        return 0;
    return PayloadSizeAt(uint32_t(read & (m_Size - 1)));
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextPayload(void* destination, uint32_t size)
{
    const uint64_t read = m_ReadOffset;
    if (!m_Start || read == LoadAcquire(&m_PublishedOffset))
        return false;
    const uint32_t position = uint32_t(read & (m_Size - 1));
    const uint32_t payloadSize = PayloadSizeAt(position);
    const uint32_t recordSize = RecordSize(payloadSize);
    // The padding after the payload goes along only as far as the destination holds.
    const uint32_t count = recordSize - 4 < size ? recordSize - 4 : size;
    if (payloadSize > size || (!destination && count > 0))
    {
        ErrorString("MultiWriterSingleReaderAtomicCircularBuffer: the next record does not fit the reader's buffer; "
                    "it is left unread");
        return false;
    }
    if (count > 0)
        CopyOut(position + 4, destination, count);
    // Release: writers may reuse the space only after the payload was copied out.
    __atomic_store_n(&m_ReadOffset, read + recordSize, __ATOMIC_RELEASE);
    return true;
}
