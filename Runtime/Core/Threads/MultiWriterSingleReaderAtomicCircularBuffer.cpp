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

    uint32_t LoadAcquire(const uint32_t* value) { return __atomic_load_n(value, __ATOMIC_ACQUIRE); }
}

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(uint32_t size)
    : m_Start(nullptr), m_End(nullptr), m_Size(RoundUpToPowerOfTwo(size)),
      m_ReadOffset(0), m_PublishedOffset(0), m_ReservedOffset(0)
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
    const uint32_t mask = m_Size - 1;
    const uint64_t needed = (uint64_t(payloadSize) + 7) & ~uint64_t(3);
    // A record as large as the ring can never fit; letting it through would wrap the
    // offsets past the reader and overwrite unread records.
    if (!m_Start || needed >= m_Size)
        return nullptr;
    uint32_t reserved = LoadAcquire(&m_ReservedOffset);
    for (;;)
    {
        const uint32_t read = LoadAcquire(&m_ReadOffset);
        const uint64_t r = reserved;
        // The ring keeps one gap: a reservation that would make the reserved offset
        // equal to the read offset would make a full ring look empty.
        if (read - reserved == 1 || (read == 0 && reserved == mask))
            return nullptr;
        if (r < read && r + needed >= read)
            return nullptr;
        if (r >= read && r + needed >= m_Size && ((r + needed) & mask) >= read)
            return nullptr;
        const uint32_t next = uint32_t((r + needed) & mask);
        if (__atomic_compare_exchange_n(&m_ReservedOffset, &reserved, next, false, __ATOMIC_SEQ_CST, __ATOMIC_ACQUIRE))
            break;
    }
    memcpy(m_Start + reserved, &payloadSize, sizeof(payloadSize));
    return m_Start + reserved;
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
    const uint32_t next = (recordOffset + RecordSize(PayloadSizeAt(recordOffset))) & (m_Size - 1);
    for (;;)
    {
        // Records become readable in reservation order: wait for every earlier one.
        while (LoadAcquire(&m_PublishedOffset) != recordOffset)
            Thread::Sleep(0.000001);
        uint32_t expected = recordOffset;
        if (__atomic_compare_exchange_n(&m_PublishedOffset, &expected, next, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_ACQUIRE))
            return;
    }
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::GetNextPayloadSize() const
{
    const uint32_t read = m_ReadOffset;
    if (!m_Start || read == LoadAcquire(&m_PublishedOffset))
        return 0;
    return PayloadSizeAt(read);
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextPayload(void* destination, uint32_t /*size*/)
{
    const uint32_t read = m_ReadOffset;
    if (!m_Start || read == LoadAcquire(&m_PublishedOffset))
        return false;
    const uint32_t rounded = RecordSize(PayloadSizeAt(read)) - 4;
    CopyOut(read + 4, destination, rounded);
    // Release: writers may reuse the space only after the payload was copied out.
    __atomic_store_n(&m_ReadOffset, (read + 4 + rounded) & (m_Size - 1), __ATOMIC_RELEASE);
    return true;
}
