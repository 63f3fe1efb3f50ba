/*
 * Lays out structures in one growing block, with pointers stored as distances from their own
 * position, so the block can be moved as a whole. Push opens a structure at the block's end and
 * WriteValue fills it at an aligned cursor. TransferPtrImpl stores the distance to a target that
 * the following Push is expected to append, and ReduceCopyImpl can afterwards fold that target
 * into equal bytes written earlier. The context stack holds offsets rather than addresses, because
 * growing the block may move it.
 */
#include "Runtime/Serialization/BlobWrite.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"

namespace
{
constexpr int kInMemoryTargetPlatform = -2;
}

BlobWrite::BlobWrite(container_type& blob, TransferInstructionFlags flags, int targetPlatform)
    : m_Blob(blob), m_PushNext(true), m_ReduceCopy(false), m_Swap(HasFlag(flags, kTransferSwapBytes))
{
    m_Flags = flags;
    m_Layout.is64Bit = IsBuildTarget64BitBlob(targetPlatform);
    m_Layout.hasDebugPtr = targetPlatform == kInMemoryTargetPlatform;
}

bool BlobWrite::IsBuildTarget64BitBlob(int targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

bool BlobWrite::DoesBuildTargetSupportBlobification(int, TransferInstructionFlags flags)
{
    return HasFlag(flags, kTransferAllowBlobs);
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    // With 20 bytes in the block, an alignment of 8 and a size of 12, the structure starts at 24
    // and the block grows to 36.
    size_t offset = AlignBlobSize(m_Blob.size(), alignment);
    TypeContext context = {offset, 0, source, size};
    // New bytes are zero, so padding and the spare pointer halves are too. When
    // the block cannot grow (reported by the allocator) the structure keeps its
    // place but gets no bytes, and every write into it is dropped.
    if (!m_Blob.resize_initialized(offset + size, 0))
        context.size = 0;
    m_Context.push_back(context);
    m_PushNext = false;
}

size_t BlobWrite::AlignCursor(size_t alignment)
{
    TypeContext& context = m_Context.back();
    // Aligns the position in the block, not the cursor alone: offset 16 with cursor 5 and
    // alignment 4 gives position 24 and cursor 8.
    size_t position = AlignBlobSize(context.offset + context.cursor, alignment);
    context.cursor = position - context.offset;
    return position;
}

void BlobWrite::WriteValue(const void* bytes, size_t size, size_t alignment)
{
    size_t position = AlignCursor(alignment);
    TypeContext& context = m_Context.back();
    // Advanced even when the write is refused below, so once a structure has overrun its size the
    // values after it are refused too.
    context.cursor += size;
    if (context.cursor > context.size || position + size > m_Blob.size())
    {
        ErrorString("Blob layout error: a structure wrote more than its measured size");
        return;
    }
    uint8_t* destination = m_Blob.data() + position;
    memcpy(destination, bytes, size);
    if (m_Swap && size > 1)
    {
        // Reverses the bytes in place, so 11 22 33 44 becomes 44 33 22 11; single bytes need no
        // swap.
        for (size_t i = 0; i < size / 2; ++i)
        {
            uint8_t swapped = destination[i];
            destination[i] = destination[size - 1 - i];
            destination[size - 1 - i] = swapped;
        }
    }
}

void BlobWrite::WritePtrValueAtLocation(size_t location, int64_t value)
{
    size_t width = m_Layout.is64Bit ? 8 : 4;
    if (location + width > m_Blob.size())
        return;
    uint8_t* destination = m_Blob.data() + location;
    if (m_Layout.is64Bit)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        memcpy(destination, &value, 8);
        return;
    }
    // Distances in a 32-bit layout have to fit in a signed 32-bit value; negative ones occur when
    // a target is folded into earlier data.
    int32_t narrow = static_cast<int32_t>(value);
    if (m_Swap)
        SwapEndianBytes(narrow);
    memcpy(destination, &narrow, 4);
}

void BlobWrite::TransferPtrImpl(bool notNull, ReduceCopyData* reduceCopy, size_t targetAlignment)
{
    m_PushNext = notNull;
    TypeContext& context = m_Context.back();
    size_t location = context.offset + context.cursor;
    // Repeats the computation Push will make, so the target must be pushed next, with the same
    // alignment and nothing appended in between. A pointer at 8 with 20 bytes in the block and
    // alignment 8 gets 24 - 8 = 16. A null pointer keeps its zero bytes.
    size_t targetStart = AlignBlobSize(m_Blob.size(), targetAlignment);
    if (context.cursor + m_Layout.PointerSize() > context.size)
        ErrorString("Blob layout error: a structure wrote more than its measured size");
    else if (notNull)
        WritePtrValueAtLocation(location, static_cast<int64_t>(targetStart) - static_cast<int64_t>(location));
    if (reduceCopy != nullptr)
    {
        if (notNull)
        {
            reduceCopy->ptrPosition = location;
            reduceCopy->dataStart = targetStart;
            // The size before any padding for the target: 20 in that example, not 24, so folding
            // removes the padding as well.
            reduceCopy->blobSize = m_Blob.size();
        }
        else
            *reduceCopy = ReduceCopyData();
    }
    context.cursor += m_Layout.PointerSize();
}

void BlobWrite::ReduceCopyImpl(const ReduceCopyData& reduceCopy, size_t alignment)
{
    if (!m_ReduceCopy || reduceCopy.ptrPosition == ReduceCopyData::kNone || reduceCopy.dataStart > m_Blob.size())
        return;
    // Covers everything appended since the target began, including whatever the target itself
    // points to.
    size_t length = m_Blob.size() - reduceCopy.dataStart;
    if (length == 0)
        return;
    const uint8_t* target = m_Blob.data() + reduceCopy.dataStart;
    // A candidate must lie wholly inside the block as it was before the target
    // was appended: that tail is cut off when the target is folded, and a
    // candidate reaching into it would leave the pointer aimed at freed bytes.
    for (size_t candidate = 0; candidate + length <= reduceCopy.blobSize; candidate += alignment)
    {
        if (memcmp(m_Blob.data() + candidate, target, length) != 0)
            continue;
        // A match at 16 for a pointer at 40 stores -24. The pointer is redirected before the tail
        // is cut off.
        WritePtrValueAtLocation(reduceCopy.ptrPosition,
                                static_cast<int64_t>(candidate) - static_cast<int64_t>(reduceCopy.ptrPosition));
        m_Blob.resize_uninitialized(reduceCopy.blobSize);
        return;
    }
}
