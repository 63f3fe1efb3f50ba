#include "Runtime/Meshes/Compression/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Appends the low `bits` bits of value at stream bit `position`, into zeroed bytes.
void WriteBits(uint8_t* data, uint64_t& position, uint32_t value, int bits)
{
    for (int i = 0; i < bits;)
    {
        const uint64_t at = position + i;
        const int shift = static_cast<int>(at & 7);
        const int take = std::min(8 - shift, bits - i);
        const uint32_t part = (value >> i) & ((1u << take) - 1u);
        data[at >> 3] |= static_cast<uint8_t>(part << shift);
        i += take;
    }
    position += bits;
}

uint32_t ReadBits(const uint8_t* data, uint64_t& position, int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits;)
    {
        const uint64_t at = position + i;
        const int shift = static_cast<int>(at & 7);
        const int take = std::min(8 - shift, bits - i);
        const uint32_t part = (static_cast<uint32_t>(data[at >> 3]) >> shift) & ((1u << take) - 1u);
        value |= part << i;
        i += take;
    }
    position += bits;
    return value;
}

uint64_t BytesFor(uint64_t items, int bits) { return (items * static_cast<uint64_t>(bits) + 7) / 8; }

bool HoldsItems(const dynamic_array<uint8_t>& data, uint32_t items, int bits) { return bits <= 32 && data.size() >= BytesFor(items, bits); }

const float* FloatAt(const float* data, int chunk, int chunkStride, int item)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(data) + static_cast<ptrdiff_t>(chunk) * chunkStride) + item;
}
}  // namespace

// ---- Floats ----

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjustBitSize)
{
    float largest = -std::numeric_limits<float>::infinity();
    float smallest = std::numeric_limits<float>::infinity();
    for (int chunk = 0; chunk < chunkCount; ++chunk)
        for (int item = 0; item < itemsPerChunk; ++item)
        {
            const float value = *FloatAt(data, chunk, chunkStride, item);
            largest = std::max(largest, value);
            smallest = std::min(smallest, value);
        }
    m_Range = largest - smallest;
    if (adjustBitSize && m_Range > 0.0f)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // A range far below 1 needs no bits for the step the adjustment keeps.
    bitSize = std::max(bitSize, 0);
    m_Start = smallest;
    m_NumItems = static_cast<uint32_t>(std::max(chunkCount, 0)) * static_cast<uint32_t>(std::max(itemsPerChunk, 0));
    m_BitSize = smallest == largest ? 0 : static_cast<uint8_t>(std::min(bitSize, 32));
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    uint64_t position = 0;
    for (int chunk = 0; chunk < chunkCount; ++chunk)
        for (int item = 0; item < itemsPerChunk; ++item)
        {
            float x = (*FloatAt(data, chunk, chunkStride, item) - m_Start) * scale;
            x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);   // NaN stays and quantises to 0 below
            uint32_t q;
            if (m_BitSize < 32)
            {
                const float steps = static_cast<float>((1u << m_BitSize) - 1u);
                const float scaled = steps * x + 0.5f;
                q = scaled >= 0.0f ? static_cast<uint32_t>(scaled) : 0u;
            }
            else
            {
                // 2^32 - 1 has no float form: 32 bits quantise in double precision.
                const double scaled = 4294967295.0 * static_cast<double>(x) + 0.5;
                q = scaled >= 4294967295.0 ? 0xFFFFFFFFu : (scaled >= 0.0 ? static_cast<uint32_t>(scaled) : 0u);
            }
            WriteBits(m_Data.data(), position, q, m_BitSize);
        }
}

bool PackedFloatVector::IsDecodable() const { return HoldsItems(m_Data, m_NumItems, m_BitSize); }

bool PackedFloatVector::UnpackFloats(float* data, int itemsPerChunk, int chunkStride, uint32_t firstItem, int chunkCount) const
{
    if (!IsDecodable() || itemsPerChunk <= 0)
        return false;
    const uint32_t chunks = chunkCount == -1 ? m_NumItems / static_cast<uint32_t>(itemsPerChunk) : static_cast<uint32_t>(std::max(chunkCount, 0));
    if (uint64_t(firstItem) + uint64_t(chunks) * uint64_t(itemsPerChunk) > m_NumItems)
        return false;
    const double steps = m_BitSize >= 32 ? 4294967295.0 : static_cast<double>((1u << m_BitSize) - 1u);
    const double scale = m_BitSize == 0 ? static_cast<double>(m_Range) : static_cast<double>(m_Range) / steps;
    uint64_t position = uint64_t(firstItem) * m_BitSize;
    for (uint32_t chunk = 0; chunk < chunks; ++chunk)
    {
        float* out = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(chunk) * chunkStride);
        for (int item = 0; item < itemsPerChunk; ++item)
        {
            const uint32_t q = ReadBits(m_Data.data(), position, m_BitSize);
            out[item] = static_cast<float>(static_cast<double>(m_Start) + static_cast<double>(q) * scale);
        }
    }
    return true;
}

// ---- Integers ----

template<class T>
void PackedIntVector::PackInts(const T* data, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, data[i]);
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_BitSize = static_cast<uint8_t>(bits);
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, bits), 0);
    uint64_t position = 0;
    for (int i = 0; i < count && bits > 0; ++i)
        WriteBits(m_Data.data(), position, data[i], bits);
}

template void PackedIntVector::PackInts<uint16_t>(const uint16_t*, int);
template void PackedIntVector::PackInts<uint32_t>(const uint32_t*, int);

bool PackedIntVector::IsDecodable() const { return HoldsItems(m_Data, m_NumItems, m_BitSize); }

bool PackedIntVector::UnpackInts(uint32_t* data) const { return UnpackInts(data, m_NumItems); }

bool PackedIntVector::UnpackInts(uint32_t* data, uint32_t count) const
{
    if (!IsDecodable() || count > m_NumItems)
        return false;
    uint64_t position = 0;
    for (uint32_t i = 0; i < count; ++i)
        data[i] = ReadBits(m_Data.data(), position, m_BitSize);
    return true;
}

// ---- Quaternions ----

void PackedQuatVector::PackQuats(const Quaternionf* data, int count)
{
    m_NumItems = static_cast<uint32_t>(std::max(count, 0));
    m_Data.clear();
    m_Data.resize_initialized(size_t(m_NumItems) * 4, 0);
    uint64_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        const float components[4] = {data[i].x, data[i].y, data[i].z, data[i].w};
        int dropped = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(components[c]) > std::fabs(components[dropped]))
                dropped = c;
        WriteBits(m_Data.data(), position, static_cast<uint32_t>(dropped) | (components[dropped] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = c == (dropped + 1) % 4 ? 9 : 10;
            float t = (components[c] + 1.0f) * 0.5f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float scaled = static_cast<float>((1u << bits) - 1u) * t;
            WriteBits(m_Data.data(), position, scaled >= 0.0f ? static_cast<uint32_t>(scaled) : 0u, bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(Quaternionf* data) const
{
    if (m_Data.size() < size_t(m_NumItems) * 4)
        return false;
    uint64_t position = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t flags = ReadBits(m_Data.data(), position, 3);
        const int dropped = static_cast<int>(flags & 3);
        float components[4] = {};
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = c == (dropped + 1) % 4 ? 9 : 10;
            const uint32_t q = ReadBits(m_Data.data(), position, bits);
            components[c] = static_cast<float>(static_cast<double>(q) / (static_cast<double>((1u << bits) - 1u) * 0.5) - 1.0);
            sum += components[c] * components[c];
        }
        components[dropped] = std::sqrt(1.0f - sum);
        if (flags & 4)
            components[dropped] = -components[dropped];
        data[i].x = components[0];
        data[i].y = components[1];
        data[i].z = components[2];
        data[i].w = components[3];
    }
    return true;
}
