// Writing position-independent blobs: one contiguous block in which every
// pointer is an OffsetPtr, laid out for a chosen target.
//
// BlobWrite runs a tree of structures' Transfer functions. Each structure is
// laid out with the alignment and pointer width of the target; every pointed-to
// structure or array is appended behind what was written so far and the offset
// to it written into the pointer. Three layouts:
// - 32-bit targets: 4-byte offsets, 8-byte values aligned to 4 (the i386 rule);
// - 64-bit targets (platforms 19, 24, 25): 8-byte offsets;
// - the player's own in-memory layout (platform -2): a 4-byte offset and a
//   4-byte slot that stays zero, with the host's natural alignments, so a block
//   written for it is byte for byte what the structures are in memory.
// BlobSize computes a structure's size in a layout with the same rules.
//
// Class code for blobs transfers basic values, BlobFloat4, OffsetPtr fields and
// nested structures with Transfer, and arrays as a 32-bit count (Transfer) then
// TransferBlobArray over the pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/TransferBase.h"
#include "Runtime/Serialization/OffsetPtr.h"

template<class T>
struct IsOffsetPtr : std::false_type
{
};
template<class T>
struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
{
};

// The facts of a layout that sizes and alignments depend on.
struct BlobLayout
{
    bool is64Bit = false;
    bool hasDebugPtr = false;

    size_t PointerSize() const { return (is64Bit ? 8 : 4) + (hasDebugPtr ? 4 : 0); }
    // 8-byte values align to 8 except in 32-bit layouts.
    size_t EightByteAlignment() const { return is64Bit || hasDebugPtr ? 8 : 4; }

    template<class T>
    size_t AlignmentOf() const
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            return sizeof(T) == 8 ? EightByteAlignment() : sizeof(T);
        else if constexpr (std::is_same<T, BlobFloat4>::value)
            return 16;
        else if constexpr (IsOffsetPtr<T>::value)
            return 4;
        else if constexpr (alignof(T) >= 16)
            return 16;
        else if constexpr (alignof(T) >= 8)
            return EightByteAlignment();
        else
            return 4;
    }
};

inline size_t AlignBlobSize(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

// The size-computing kind: lays out the fields of one structure (pointers count,
// their targets do not) and answers the structure's size rounded up to its
// alignment.
class BlobSize : public TransferBase
{
public:
    BlobSize(bool is64Bit, bool hasDebugPtr)
    {
        m_Layout.is64Bit = is64Bit;
        m_Layout.hasDebugPtr = hasDebugPtr;
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool ConvertEndianess() { return false; }

    // The size of one value of T in the layout.
    template<class T>
    size_t SizeOf(T& data)
    {
        m_Size = 0;
        Transfer(data, "Base");
        return m_Size;
    }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        size_t alignment = m_Layout.AlignmentOf<T>();
        m_Size = AlignBlobSize(m_Size, alignment);
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            m_Size += sizeof(T);
        else if constexpr (std::is_same<T, BlobFloat4>::value)
            m_Size += 16;
        else if constexpr (IsOffsetPtr<T>::value)
            m_Size += m_Layout.PointerSize();
        else
        {
            size_t start = m_Size;
            data.Transfer(*this);
            m_Size = start + AlignBlobSize(m_Size - start, alignment);
        }
    }
    template<class T>
    void TransferBlobArray(OffsetPtr<T>& data, uint32_t, const char* name)
    {
        Transfer(data, name);
    }
    void Align() {}

private:
    BlobLayout m_Layout;
    size_t m_Size = 0;
};

class BlobWrite : public TransferBase
{
public:
    typedef dynamic_array<uint8_t, 16> container_type;

    // Where a pointer was written and where its target went, for folding the
    // target into an identical earlier block; all three kNone for a null pointer.
    struct ReduceCopyData
    {
        static constexpr size_t kNone = 0xFFFFF;
        size_t ptrPosition = kNone;
        size_t dataStart = kNone;
        size_t blobSize = kNone;
    };

    // One structure being written: its offset in the block, the bytes of it laid
    // out so far, its source and its size in the block.
    struct TypeContext
    {
        size_t offset;
        size_t cursor;
        const void* source;
        size_t size;
    };

    // The output is the caller's; the target platform picks the layout (-2: the
    // player's own in-memory layout).
    BlobWrite(container_type& blob, TransferInstructionFlags flags, int targetPlatform);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    bool ConvertEndianess() const { return m_Swap; }

    // Folding of equal pointed-to blocks; off after construction (the player
    // never turns it on).
    void SetReduceCopy(bool reduceCopy) { m_ReduceCopy = reduceCopy; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags);
    // An array: the count was transferred just before; the target is one block
    // of count elements.
    template<class T>
    void TransferBlobArray(OffsetPtr<T>& data, uint32_t count, const char* name);
    void Align() {}

    void Push(size_t size, const void* source, size_t alignment);
    void TransferPtrImpl(bool notNull, ReduceCopyData* reduceCopy, size_t targetAlignment);
    void ReduceCopyImpl(const ReduceCopyData& reduceCopy, size_t alignment);
    // A pointer value at a location of the block, in the target's width and order.
    void WritePtrValueAtLocation(size_t location, int64_t value);

    bool HasOffsetPtrWithDebugPtr() const { return m_Layout.hasDebugPtr; }
    // A written block can be compared with its source byte for byte when the
    // target's offset pointers have the in-memory size.
    bool AllowDataLayoutValidation() const { return m_Layout.PointerSize() == sizeof(OffsetPtr<int>); }
    void ValidateSerializedLayout(const void*, const char*) {}
    static bool DoesBuildTargetSupportBlobification(int targetPlatform, TransferInstructionFlags flags);
    static bool IsBuildTarget64BitBlob(int targetPlatform);

    size_t GetContextDepth() const { return m_Context.size(); }

private:
    template<class T>
    size_t SizeOf(T& data)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            return sizeof(T);
        else
            return BlobSize(m_Layout.is64Bit, m_Layout.hasDebugPtr).SizeOf(data);
    }
    // Advances the top structure's cursor to the alignment; answers the absolute
    // position there.
    size_t AlignCursor(size_t alignment);
    // Writes bytes at the top structure's cursor (reversed for swapping) and
    // advances it. Bytes that would leave the structure are not written: that is
    // a Transfer that lays out more than BlobSize measured for it.
    void WriteValue(const void* bytes, size_t size, size_t alignment);
    template<class T>
    void WriteBasic(T value)
    {
        WriteValue(&value, sizeof(T), m_Layout.AlignmentOf<T>());
    }
    template<class T>
    void TransferOffsetPtr(OffsetPtr<T>& data);
    void Pop() { m_Context.pop_back(); }

    container_type& m_Blob;
    BlobLayout m_Layout;
    bool m_PushNext;
    bool m_ReduceCopy;
    bool m_Swap;
    std::deque<TypeContext> m_Context;
};

template<class T>
void BlobWrite::Transfer(T& data, const char*, TransferMetaFlags)
{
    size_t alignment = m_Layout.AlignmentOf<T>();
    bool pushed = m_PushNext;
    if (pushed)
        Push(AlignBlobSize(SizeOf(data), alignment), &data, alignment);

    if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        WriteBasic(data);
    else if constexpr (std::is_same<T, BlobFloat4>::value)
    {
        AlignCursor(16);
        Transfer(data.x, "x");
        Transfer(data.y, "y");
        Transfer(data.z, "z");
        Transfer(data.w, "w");
    }
    else if constexpr (IsOffsetPtr<T>::value)
        TransferOffsetPtr(data);
    else
    {
        AlignCursor(alignment);
        size_t start = m_Context.back().cursor;
        data.Transfer(*this);
        TypeContext& context = m_Context.back();
        context.cursor = start + AlignBlobSize(context.cursor - start, alignment);
    }

    if (pushed)
        Pop();
}

template<class T>
void BlobWrite::TransferOffsetPtr(OffsetPtr<T>& data)
{
    size_t alignment = m_Layout.AlignmentOf<T>();
    AlignCursor(4);
    ReduceCopyData reduceCopy;
    TransferPtrImpl(!data.IsNull(), &reduceCopy, alignment);
    if (!data.IsNull())
        Transfer(*data.Get(), "data");
    ReduceCopyImpl(reduceCopy, alignment);
}

template<class T>
void BlobWrite::TransferBlobArray(OffsetPtr<T>& data, uint32_t count, const char*)
{
    bool pushed = m_PushNext;
    if (pushed)
        Push(m_Layout.PointerSize(), &data, 4);
    size_t alignment = m_Layout.AlignmentOf<T>();
    bool notNull = count > 0 && !data.IsNull();
    AlignCursor(4);
    ReduceCopyData reduceCopy;
    TransferPtrImpl(notNull, &reduceCopy, alignment);
    if (notNull)
    {
        T* elements = data.Get();
        size_t elementSize = AlignBlobSize(SizeOf(elements[0]), alignment);
        Push(elementSize * count, elements, alignment);
        for (uint32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
        Pop();
    }
    ReduceCopyImpl(reduceCopy, alignment);
    if (pushed)
        Pop();
}
