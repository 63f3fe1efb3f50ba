// Bit-packed number arrays ("PackedBitVector"): floats quantised over their
// range, unsigned integers in as many bits as the largest needs, and unit
// quaternions in 32 bits. Item i of a b-bit vector takes stream bits i*b to
// i*b+b-1, least significant bit first, stream bit k being bit k%8 of byte k/8.
//
// Quantisation follows the stored format's arithmetic exactly (single
// precision when packing, double when unpacking), so files decode to the same
// bits everywhere. Decoding checks the vector first (IsDecodable): a bit size
// past 32 or data shorter than the items need decodes nothing.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemAnimation};

    // Packs chunkCount chunks of itemsPerChunk floats, chunk k starting
    // k * chunkStride bytes after data, in bitSize bits (capped at 32); with
    // adjustBitSize the count grows by ceil(log2(range)), not below 0.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize);
    // Decodes from item firstItem into chunks laid out the same way; a chunk
    // count of -1 means all items. False, with nothing written, when the
    // vector cannot be decoded or holds fewer items than asked for.
    bool UnpackFloats(float* data, int itemsPerChunk, int chunkStride, uint32_t firstItem, int chunkCount) const;
    // The same as bytes (8-bit colours): each decoded float clamped to 0..1,
    // times 255, plus 0.5, truncated; by default all items.
    bool UnpackFloatsAsBytes(uint8_t* data, int itemsPerChunk, int chunkStride, uint32_t firstItem = 0, int chunkCount = -1) const;
    bool IsDecodable() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemAnimation};

    // Each value in as many bits as the largest needs (0 when all are 0).
    template<class T>
    void PackInts(const T* data, int count);
    // Decodes all m_NumItems values; false, with nothing written, when the
    // vector cannot be decoded.
    bool UnpackInts(uint32_t* data) const;
    // Decodes only the first count values; false, with nothing written, when
    // the vector cannot be decoded or holds fewer.
    bool UnpackInts(uint32_t* data, uint32_t count) const;
    // The same, each value narrowed to its low 16 bits.
    bool UnpackInts(uint16_t* data, uint32_t count) const;
    bool IsDecodable() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemAnimation};

    // 32 bits each: the dropped (largest) component's index and sign, then the
    // other three in 9, 10 and 10 bits (9 for the one after the dropped one).
    void PackQuats(const Quaternionf* data, int count);
    // False, with nothing written, when the data holds fewer than 4 bytes per item.
    bool UnpackQuats(Quaternionf* data) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};
