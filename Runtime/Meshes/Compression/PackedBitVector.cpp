#include "Runtime/Meshes/Compression/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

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

// Byte by byte, for the last bytes of the data.
__attribute__((noinline)) uint32_t ReadBitsNearTheEnd(const uint8_t* data, uint64_t position, int bits)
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
    return value;
}

// Reads `bits` (at most 32) bits at stream bit `position` from data of `size`
// bytes: one unaligned 64-bit load while eight bytes remain from the first one.
inline uint32_t ReadBits(const uint8_t* data, size_t size, uint64_t& position, int bits)
{
    const uint64_t byte = position >> 3;
    uint32_t value;
    if (byte + 8 <= size)
    {
        uint64_t word;
        memcpy(&word, data + byte, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        value = static_cast<uint32_t>((word >> (position & 7)) & ((uint64_t(1) << bits) - 1));
    }
    else
        value = ReadBitsNearTheEnd(data, position, bits);
    position += bits;
    return value;
}

// ReadBits over consecutive items of one width, the data, its size and the
// width held where the compiler keeps them in registers; items whose eight
// bytes lie within the data take the one-load path without the bounds check
// of each.
class BitReader
{
public:
    // Items of no bits are all 0 and may come with no data at all: they read
    // the first word of eight zero bytes, over and over.
    BitReader(const uint8_t* data, size_t size, uint64_t position, int bits)
        : m_Data(bits == 0 ? kNoBits : data), m_Size(bits == 0 ? sizeof(kNoBits) : size), m_Position(bits == 0 ? 0 : position), m_Bits(bits),
          m_Mask(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u), m_LoadLimit(m_Size >= 8 ? (uint64_t(m_Size) - 7) * 8 : 0)
    {
    }

    // How many of the next items take the one-load path: their loop can call
    // NextLoaded, which skips the check.
    uint64_t LoadedItems() const
    {
        if (m_Bits == 0)
            return ~uint64_t(0);
        return m_Position >= m_LoadLimit ? 0 : (m_LoadLimit - m_Position + m_Bits - 1) / m_Bits;
    }

    int Bits() const { return m_Bits; }
    uint32_t Mask() const { return m_Mask; }
    const uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    uint64_t Position() const { return m_Position; }
    void Skip(uint64_t items) { m_Position += uint64_t(m_Bits) * items; }

    // The stream from the next item on, in the low bits, and `items` items
    // consumed; the next item must take the one-load path.
    uint64_t NextWord(int items)
    {
        const uint64_t position = m_Position;
        m_Position += uint64_t(m_Bits) * items;
        return WordAt(position);
    }

    uint32_t NextLoaded()
    {
        const uint64_t position = m_Position;
        m_Position += m_Bits;
        return static_cast<uint32_t>(WordAt(position)) & m_Mask;
    }

    uint32_t Next()
    {
        const uint64_t position = m_Position;
        m_Position += m_Bits;
        // Eight bytes from the item's first one lie within the data.
        if (position < m_LoadLimit)
            return static_cast<uint32_t>(WordAt(position)) & m_Mask;
        uint64_t at = position;
        return ReadBits(m_Data, m_Size, at, m_Bits);
    }

private:
    // The stream from the bit on, in the low bits: one little-endian load of
    // the eight bytes from the bit's own byte.
    uint64_t WordAt(uint64_t position) const
    {
        uint64_t word;
        memcpy(&word, m_Data + (position >> 3), 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        return word >> (position & 7);
    }

    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Position;
    int m_Bits;
    uint32_t m_Mask;
    uint64_t m_LoadLimit;
    static constexpr uint8_t kNoBits[8] = {};
};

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

namespace
{
uint64_t LoadWord(const uint8_t* bytes)
{
    uint64_t word;
    memcpy(&word, bytes, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// Eight chunks of kItems codes of kBits bits fill kItems * kBits whole bytes,
// so in a run of such groups that starts on a byte every code's byte and shift
// within its group are constants: one load, a shift by a constant and a mask
// each, with no running bit position and no variable shift. Decodes the groups
// whose every eight-byte load lies within the data, advances the reader and
// the chunk past them and returns the chunks done (0 when the reader does not
// stand on a byte).
template<int kBits, int kItems, class T, class Value, int... kCode>
uint32_t DecodeGroupsOf(std::integer_sequence<int, kCode...>, BitReader& reader, uint8_t*& chunk, int chunkStride, uint32_t chunks, Value value)
{
    const uint64_t position = reader.Position();
    if ((position & 7) != 0)
        return 0;
    constexpr uint64_t kGroupBytes = uint64_t(kItems) * kBits;
    constexpr uint64_t kLastLoad = uint64_t(8 * kItems - 1) * kBits / 8;
    constexpr uint32_t kMask = kBits >= 32 ? 0xFFFFFFFFu : (1u << kBits) - 1u;
    const uint64_t first = position >> 3;
    const uint64_t size = reader.Size();
    if (first + kLastLoad + 8 > size)
        return 0;
    const uint64_t groups = std::min<uint64_t>(chunks / 8, (size - first - kLastLoad - 8) / kGroupBytes + 1);
    const uint8_t* in = reader.Data() + first;
    // Local copies: byte stores may alias anything, the caller's pointer too,
    // which would be reloaded after each.
    uint8_t* out = chunk;
    const ptrdiff_t stride = chunkStride;
    for (uint64_t g = 0; g < groups; ++g, in += kGroupBytes, out += 8 * stride)
        ((reinterpret_cast<T*>(out + (kCode / kItems) * stride)[kCode % kItems] =
              value(static_cast<uint32_t>(LoadWord(in + kCode * kBits / 8) >> (kCode * kBits % 8)) & kMask)),
         ...);
    chunk = out;
    reader.Skip(groups * 8 * kItems);
    return static_cast<uint32_t>(groups * 8);
}

// DecodeGroupsOf for the reader's width when it is one of kWidth, else 0 chunks.
template<int kItems, class T, class Value, int... kWidth>
uint32_t DecodeGroups(std::integer_sequence<int, kWidth...>, BitReader& reader, uint8_t*& chunk, int chunkStride, uint32_t chunks, Value value)
{
    uint32_t done = 0;
    const int bits = reader.Bits();
    (void)((bits == kWidth &&
            (done = DecodeGroupsOf<kWidth, kItems, T>(std::make_integer_sequence<int, 8 * kItems>(), reader, chunk, chunkStride, chunks, value), true)) ||
           ...);
    return done;
}

// The widths with a decoder of their own: those of table-decoded floats and
// colours, the wider ones the compression levels give positions, normals and
// UVs, and those of indices below 65,536 vertices (8 and 16 are plain loads).
using TableWidths = std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12>;
using WideWidths = std::integer_sequence<int, 13, 14, 15, 16, 17, 18, 19, 20, 24>;
using IntWidths = std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15>;

// Chunks of kItems floats (0: itemsPerChunk at run time), each float from its
// code through value(code). The reader is a copy of its own, which the
// compiler keeps in registers, and the items of a chunk are written out one
// after another, in stream order. Widths in Widths go by whole groups first.
template<class T, class Widths, int... kItem, class Value>
BitReader DecodeFixedChunks(std::integer_sequence<int, kItem...>, BitReader reader, uint8_t* chunk, int chunkStride, uint32_t chunks, Value value)
{
    chunks -= DecodeGroups<int(sizeof...(kItem)), T>(Widths(), reader, chunk, chunkStride, chunks, value);
    const uint64_t loadedChunks = std::min<uint64_t>(chunks, reader.LoadedItems() / sizeof...(kItem));
    uint32_t c = 0;
    const int bits = reader.Bits();
    if (int(sizeof...(kItem)) * bits <= 57)
    {
        // A chunk's items within one load's first 57 bits: one load a chunk.
        const uint32_t mask = reader.Mask();
        for (; c < loadedChunks; ++c, chunk += chunkStride)
        {
            const uint64_t word = reader.NextWord(sizeof...(kItem));
            T* out = reinterpret_cast<T*>(chunk);
            ((out[kItem] = value(static_cast<uint32_t>(word >> (kItem * bits)) & mask)), ...);
        }
    }
    for (; c < loadedChunks; ++c, chunk += chunkStride)
    {
        T* out = reinterpret_cast<T*>(chunk);
        ((out[kItem] = value(reader.NextLoaded())), ...);
    }
    for (; c < chunks; ++c, chunk += chunkStride)
    {
        T* out = reinterpret_cast<T*>(chunk);
        ((out[kItem] = value(reader.Next())), ...);
    }
    return reader;
}

template<class Widths, class Value>
void DecodeFloats(const BitReader& reader, float* data, int itemsPerChunk, int chunkStride, uint32_t chunks, Value value)
{
    uint8_t* chunk = reinterpret_cast<uint8_t*>(data);
    switch (itemsPerChunk)
    {
    case 1: DecodeFixedChunks<float, Widths>(std::make_integer_sequence<int, 1>(), reader, chunk, chunkStride, chunks, value); return;
    case 2: DecodeFixedChunks<float, Widths>(std::make_integer_sequence<int, 2>(), reader, chunk, chunkStride, chunks, value); return;
    case 3: DecodeFixedChunks<float, Widths>(std::make_integer_sequence<int, 3>(), reader, chunk, chunkStride, chunks, value); return;
    case 4: DecodeFixedChunks<float, Widths>(std::make_integer_sequence<int, 4>(), reader, chunk, chunkStride, chunks, value); return;
    default: break;
    }
    BitReader own = reader;
    for (uint32_t c = 0; c < chunks; ++c, chunk += chunkStride)
    {
        float* out = reinterpret_cast<float*>(chunk);
        for (int item = 0; item < itemsPerChunk; ++item)
            out[item] = value(own.Next());
    }
}

// count integers from the first item, each code narrowed to T. Whole bytes
// (8, 16 and 32 bits, the common widths of indices) are plain loads; other
// widths three at a time.
template<class T, class Code>
void DecodeWholeBytes(const uint8_t* bytes, T* data, uint32_t count)
{
    // An empty vector may have no bytes and its caller no array.
    if (count == 0)
        return;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (sizeof(T) == sizeof(Code))
    {
        memcpy(data, bytes, size_t(count) * sizeof(T));
        return;
    }
#endif
    for (uint32_t i = 0; i < count; ++i)
    {
        Code code;
        memcpy(&code, bytes + size_t(i) * sizeof(Code), sizeof(Code));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        if (sizeof(Code) == 2)
            code = static_cast<Code>(__builtin_bswap16(static_cast<uint16_t>(code)));
        else if (sizeof(Code) == 4)
            code = static_cast<Code>(__builtin_bswap32(static_cast<uint32_t>(code)));
#endif
        data[i] = static_cast<T>(code);
    }
}

template<class T>
void DecodeInts(const uint8_t* bytes, size_t size, int bits, T* data, uint32_t count)
{
    switch (bits)
    {
    case 8: DecodeWholeBytes<T, uint8_t>(bytes, data, count); return;
    case 16: DecodeWholeBytes<T, uint16_t>(bytes, data, count); return;
    case 32: DecodeWholeBytes<T, uint32_t>(bytes, data, count); return;
    default: break;
    }
    BitReader reader(bytes, size, 0, bits);
    const auto narrow = [](uint32_t q) { return static_cast<T>(q); };
    reader = DecodeFixedChunks<T, IntWidths>(std::make_integer_sequence<int, 3>(), reader, reinterpret_cast<uint8_t*>(data), 3 * sizeof(T), count / 3, narrow);
    for (uint32_t i = count / 3 * 3; i < count; ++i)
        data[i] = narrow(reader.Next());
}
}  // namespace

bool PackedFloatVector::UnpackFloats(float* data, int itemsPerChunk, int chunkStride, uint32_t firstItem, int chunkCount) const
{
    if (!IsDecodable() || itemsPerChunk <= 0)
        return false;
    const uint32_t chunks = chunkCount == -1 ? m_NumItems / static_cast<uint32_t>(itemsPerChunk) : static_cast<uint32_t>(std::max(chunkCount, 0));
    if (uint64_t(firstItem) + uint64_t(chunks) * uint64_t(itemsPerChunk) > m_NumItems)
        return false;
    const double steps = m_BitSize >= 32 ? 4294967295.0 : static_cast<double>((1u << m_BitSize) - 1u);
    const double scale = m_BitSize == 0 ? static_cast<double>(m_Range) : static_cast<double>(m_Range) / steps;
    const double start = static_cast<double>(m_Start);
    const auto value = [start, scale](uint32_t q) { return static_cast<float>(start + static_cast<double>(q) * scale); };
    BitReader reader(m_Data.data(), m_Data.size(), uint64_t(firstItem) * m_BitSize, m_BitSize);
    // Few bits and many items: every code's value once, then a lookup each
    // (the same arithmetic, so the same bits).
    const uint64_t items = uint64_t(chunks) * uint64_t(itemsPerChunk);
    if (m_BitSize <= 12 && (uint64_t(4) << m_BitSize) <= items)
    {
        dynamic_array<float> table(kMemTempAlloc);
        table.resize_uninitialized(size_t(1) << m_BitSize);
        for (uint32_t q = 0; q < table.size(); ++q)
            table[q] = value(q);
        const float* values = table.data();
        DecodeFloats<TableWidths>(reader, data, itemsPerChunk, chunkStride, chunks, [values](uint32_t q) { return values[q]; });
    }
    else
        DecodeFloats<WideWidths>(reader, data, itemsPerChunk, chunkStride, chunks, value);
    return true;
}

bool PackedFloatVector::UnpackFloatsAsBytes(uint8_t* data, int itemsPerChunk, int chunkStride, uint32_t firstItem, int chunkCount) const
{
    if (!IsDecodable() || itemsPerChunk <= 0)
        return false;
    const uint32_t chunks = chunkCount == -1 ? m_NumItems / static_cast<uint32_t>(itemsPerChunk) : static_cast<uint32_t>(std::max(chunkCount, 0));
    if (uint64_t(firstItem) + uint64_t(chunks) * uint64_t(itemsPerChunk) > m_NumItems)
        return false;
    const double steps = m_BitSize >= 32 ? 4294967295.0 : static_cast<double>((1u << m_BitSize) - 1u);
    const double scale = m_BitSize == 0 ? static_cast<double>(m_Range) : static_cast<double>(m_Range) / steps;
    const double start = static_cast<double>(m_Start);
    const auto byte = [start, scale](uint32_t q) {
        float value = static_cast<float>(start + static_cast<double>(q) * scale);
        // A stored start or range that is not finite gives NaN: it reads as 0.
        value = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<uint8_t>(value * 255.0f + 0.5f);
    };
    BitReader reader(m_Data.data(), m_Data.size(), uint64_t(firstItem) * m_BitSize, m_BitSize);
    const uint64_t items = uint64_t(chunks) * uint64_t(itemsPerChunk);
    dynamic_array<uint8_t> table(kMemTempAlloc);
    const bool tabled = m_BitSize <= 12 && (uint64_t(4) << m_BitSize) <= items;
    if (tabled)
    {
        table.resize_uninitialized(size_t(1) << m_BitSize);
        for (uint32_t q = 0; q < table.size(); ++q)
            table[q] = byte(q);
    }
    const uint8_t* bytes = table.data();
    if (tabled && itemsPerChunk == 4)
    {
        // Colours: four bytes a vertex.
        DecodeFixedChunks<uint8_t, TableWidths>(std::make_integer_sequence<int, 4>(), reader, data, chunkStride, chunks, [bytes](uint32_t q) { return bytes[q]; });
        return true;
    }
    for (uint32_t c = 0; c < chunks; ++c, data += chunkStride)
        for (int item = 0; item < itemsPerChunk; ++item)
        {
            const uint32_t q = reader.Next();
            data[item] = tabled ? bytes[q] : byte(q);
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
    DecodeInts(m_Data.data(), m_Data.size(), m_BitSize, data, count);
    return true;
}

bool PackedIntVector::UnpackInts(uint16_t* data, uint32_t count) const
{
    if (!IsDecodable() || count > m_NumItems)
        return false;
    DecodeInts(m_Data.data(), m_Data.size(), m_BitSize, data, count);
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
        const uint32_t flags = ReadBits(m_Data.data(), m_Data.size(), position, 3);
        const int dropped = static_cast<int>(flags & 3);
        float components[4] = {};
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = c == (dropped + 1) % 4 ? 9 : 10;
            const uint32_t q = ReadBits(m_Data.data(), m_Data.size(), position, bits);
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
