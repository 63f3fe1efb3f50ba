// Helpers of the player tests: stored bytes written by hand in either byte
// order, the managers read and written through the transfer kinds over memory,
// and layouts of older data described as small structures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

// Stored fields as the streamed form lays them out: scalars in the chosen byte
// order, strings as a count, the bytes and padding, padding counted from the
// first byte.
class StoredFields
{
public:
    explicit StoredFields(bool bigEndian) : m_BigEndian(bigEndian) {}

    StoredFields& I32(int32_t value) { return Put(static_cast<uint32_t>(value), 4); }
    StoredFields& U32(uint32_t value) { return Put(value, 4); }
    StoredFields& I64(int64_t value) { return Put(static_cast<uint64_t>(value), 8); }
    StoredFields& F32(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        return Put(bits, 4);
    }
    StoredFields& Bool(bool value)
    {
        m_Bytes.push_back(value ? 1 : 0);
        return *this;
    }
    StoredFields& Str(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    // A reference {file, path}.
    StoredFields& Ref(int32_t file, int64_t path) { return I32(file).I64(path); }
    // Sixteen bytes in memory order, whatever the byte order.
    StoredFields& Hash(const Hash128& hash)
    {
        m_Bytes.insert(m_Bytes.end(), hash.hashData.bytes, hash.hashData.bytes + 16);
        return *this;
    }
    StoredFields& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    StoredFields& Put(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            int shift = m_BigEndian ? (size - 1 - i) * 8 : i * 8;
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }

    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

// Registers every class once and runs their initialise callbacks, as start-up does.
void EnsurePlayerClasses();

// A manager made as the loader makes one (constructed, not reset), destroyed
// with the test.
template<class T>
class ScopedManager
{
public:
    ScopedManager()
    {
        EnsurePlayerClasses();
        m_Object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    ~ScopedManager() { DestroySingleObject(m_Object); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* Get() const { return m_Object; }

private:
    T* m_Object;
};

// The object's stored form through the streamed writer.
std::vector<uint8_t> WriteStored(Object& object, bool bigEndian);

struct StreamedReadOutcome
{
    // The reader ran past the bytes (truncated data).
    bool outOfBounds;
    // Where the reader stopped.
    size_t consumed;
};
// Reads the object's fields from exactly these bytes with the streamed reader
// (the bytes are in a buffer of their own size, so ASan sees any overrun).
StreamedReadOutcome ReadStored(Object& object, const std::vector<uint8_t>& bytes, bool bigEndian);

// Reads with the tolerant reader from bytes stored under an older layout,
// described by the stored tree.
void ReadStoredTolerantly(Object& object, const std::vector<uint8_t>& bytes, const TypeTree& storedTree, bool bigEndian);

// The tree of an older layout: a root "Base" of the class's name holding the
// structure's fields.
template<class Layout>
void DescribeLayout(Layout& layout, const char* className, TypeTree& tree)
{
    tree = TypeTree(kMemTypeTree);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.BeginTransfer("Base", className, nullptr, kNoTransferFlags);
    layout.Transfer(proxy);
    proxy.EndTransfer();
}

// What write(transfer) stores through a streamed writer of the byte order.
template<bool kSwap, class Write>
std::vector<uint8_t> WriteStoredWith(Write write)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter cacher(data);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    write(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The stored bytes of a layout structure, in the chosen byte order.
template<bool kSwap, class Layout>
std::vector<uint8_t> WriteLayoutInOrder(Layout& layout)
{
    return WriteStoredWith<kSwap>([&](StreamedBinaryWrite<kSwap>& transfer) { layout.Transfer(transfer); });
}

// Data stored under an older layout (described by the structure) read into
// the object with the tolerant reader.
template<class Layout>
void ReadOlderLayout(Object& object, Layout& layout, const char* className, bool bigEndian)
{
    TypeTree tree(kMemTypeTree);
    DescribeLayout(layout, className, tree);
    std::vector<uint8_t> bytes = bigEndian ? WriteLayoutInOrder<true>(layout) : WriteLayoutInOrder<false>(layout);
    ReadStoredTolerantly(object, bytes, tree, bigEndian);
}

// The generated type tree's node at a dotted path ("m_Axes.Array.data.sensitivity").
const TypeTreeNode* FindTypeTreeNode(Object& object, const char* path, TypeTree& tree);

// Both byte orders, for table-driven tests.
class BothByteOrders : public ::testing::TestWithParam<bool>
{
};
std::string ByteOrderName(const ::testing::TestParamInfo<bool>& info);
