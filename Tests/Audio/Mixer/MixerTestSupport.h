// What the mixer tests share: stored bytes written by hand in either byte
// order, readers of a blob over them, and a counting allocator.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

// Bytes as a file stores them, little- or big-endian.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_Big(bigEndian) {}
    StoredBytes& U32(uint32_t v)
    {
        // The shift picks the byte that comes next in the file. For 0x01020304 the big-endian
        // shifts 24, 16, 8, 0 give 01 02 03 04, and the little-endian shifts 0, 8, 16, 24 give 04
        // 03 02 01, whatever the host's own order.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(m_Big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    StoredBytes& I32(int32_t v) { return U32(uint32_t(v)); }
    StoredBytes& F32(float f)
    {
        // The float's bit pattern goes through U32, so it takes the chosen byte order and no value
        // is converted or rounded.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    StoredBytes& Byte(uint8_t b)
    {
        m_Bytes.push_back(b);
        return *this;
    }
    // Writes the characters alone, with no length before them and no terminator or padding after;
    // a caller whose format needs these adds them with U32 and Align.
    StoredBytes& Text(const char* text, size_t length)
    {
        m_Bytes.insert(m_Bytes.end(), text, text + length);
        return *this;
    }
    StoredBytes& Align()
    {
        // Pads to a multiple of 4 counted from the start of all the bytes, not of the last field:
        // 5 bytes grow to 8, while 8 or none stay as they are.
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    StoredBytes& GUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return U32(a).U32(b).U32(c).U32(d); }
    // A reference to the live buffer: it grows with later writes and must not outlive this object.
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    bool m_Big;
    std::vector<uint8_t> m_Bytes;
};

// Counts what is outstanding, so that a test sees every block given back.
class CountingAllocator : public kinetra::memory::KinetraAllocator
{
public:
    CountingAllocator() : KinetraAllocator(kMemAudio) {}
    void* Allocate(unsigned long size, unsigned long alignment) override
    {
        void* block = KinetraAllocator::Allocate(size, alignment);
        // A failed allocation is not counted, just as a null is not in Deallocate, so the count
        // returns to 0 when each block has been given back.
        if (block)
            ++outstanding;
        return block;
    }
    void Deallocate(void* block) override
    {
        if (block)
            --outstanding;
        KinetraAllocator::Deallocate(block);
    }
    int outstanding = 0;
};

// A fresh constant record from the allocator, as the mixer asset makes one.
inline audio::mixer::AudioMixerConstant* NewConstant(kinetra::memory::Allocator& allocator)
{
    // The block belongs to the caller, who has to give it back to this same allocator.
    void* block = allocator.Allocate(sizeof(audio::mixer::AudioMixerConstant), 4);
    std::memset(block, 0, sizeof(audio::mixer::AudioMixerConstant));
    return new (block) audio::mixer::AudioMixerConstant();
}

// Reads a blob of type T through the streamed reader; false when the reader ran
// out of bounds.
template<bool kSwap, class T>
bool ReadBlobStreamed(T& blob, kinetra::memory::Allocator& allocator, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    // Transfer receives nothing but the reader, so the allocator has to be in its user data before
    // the call.
    reader.SetUserData(&allocator);
    blob.Transfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Writes the blob without byte swapping and returns a copy of the bytes, since the array they are
// written to is local.
template<class T>
std::vector<uint8_t> WriteBlob(T& blob, kinetra::memory::Allocator& allocator)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    writer.SetUserData(&allocator);
    blob.Transfer(writer);
    // The writing has to be completed before the array is copied out.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// The type tree of a layout (its fields under the root "Base").
template<class T>
void DescribeLayout(T& layout, TypeTree& tree, const char* typeName)
{
    // The field offsets are taken relative to this layout object. No user data is set, so a
    // layout's Transfer has no allocator here.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, sizeof(T));
    proxy.BeginTransfer("Base", typeName, nullptr, kNoTransferFlags);
    layout.Transfer(proxy);
    proxy.EndTransfer();
}

// Reads bytes whose layout is given by the tree, which may differ from that of T, for instance a
// tree that DescribeLayout made from another struct. The result reports bounds only, not fields
// that found no match.
template<class T>
bool ReadBlobTolerantly(T& blob, kinetra::memory::Allocator& allocator, const TypeTree& tree, const std::vector<uint8_t>& bytes,
                        TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, array.size(), flags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    reader.SetUserData(&allocator);
    // The root is opened under the tree's own type name, so T need not be called the same as the
    // stored type.
    reader.BeginTransfer("Base", tree.Root().Type(), nullptr, false);
    blob.Transfer(reader);
    reader.EndTransfer();
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}
