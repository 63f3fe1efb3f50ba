// A stream of bits as the peer layer and the legacy network messages write them:
// bits are packed most significant first into each byte with no alignment between
// values, and multi-byte numbers go out most significant byte first. Reads never
// pass the written end: a read that lacks bits returns false and leaves the read
// position where it was, so a parser can give up on a short message cleanly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace RakNet
{
class BitStream
{
public:
    BitStream() = default;
    // A stream over a copy of the bytes, positioned for reading from the start.
    BitStream(const unsigned char* data, size_t lengthInBytes);

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }

    // Bits and bytes. WriteBits takes the low bits of the last byte when
    // rightAlignedBits is true (a value's own width), its high bits otherwise.
    void WriteBits(const unsigned char* input, size_t numberOfBits, bool rightAlignedBits = true);
    bool ReadBits(unsigned char* output, size_t numberOfBits, bool alignBitsToRight = true);
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool bit)
    {
        EnsureBits(1);
        unsigned char& byte = m_Data[m_BitsUsed / 8];
        const unsigned shift = 7 - unsigned(m_BitsUsed % 8);
        if (bit)
            byte |= static_cast<unsigned char>(1u << shift);
        else
            byte &= static_cast<unsigned char>(~(1u << shift));
        ++m_BitsUsed;
    }
    bool ReadBit(bool& bit)
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        bit = (m_Data[m_ReadOffset / 8] >> (7 - m_ReadOffset % 8)) & 1;
        ++m_ReadOffset;
        return true;
    }
    void Write(const char* input, size_t numberOfBytes) { WriteBits(reinterpret_cast<const unsigned char*>(input), numberOfBytes * 8); }
    bool Read(char* output, size_t numberOfBytes) { return ReadBits(reinterpret_cast<unsigned char*>(output), numberOfBytes * 8); }
    // Another stream's unread bits.
    void Write(BitStream& other);
    // The low count bits (at most 64) of a number, most significant first: what
    // WriteBits gives for the number's big-endian bytes, in one pass.
    void WriteNumberBits(uint64_t value, unsigned count);

    // Numbers, most significant byte first; bool as one bit.
    template <typename T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic<T>::value, "numbers and bools only");
        if constexpr (std::is_same<T, bool>::value)
            WriteBit(value);
        else
        {
            unsigned char bytes[sizeof(T)];
            ToBigEndian(value, bytes);
            WriteBits(bytes, sizeof(T) * 8);
        }
    }
    template <typename T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic<T>::value, "numbers and bools only");
        if constexpr (std::is_same<T, bool>::value)
            return ReadBit(value);
        else
        {
            unsigned char bytes[sizeof(T)];
            if (!ReadBits(bytes, sizeof(T) * 8))
                return false;
            FromBigEndian(bytes, value);
            return true;
        }
    }

    // Unsigned numbers with their leading zero bytes folded into one bit each: a
    // small count costs little more than a byte. Signed numbers fold leading 0xFF
    // bytes the same way.
    template <typename T>
    void WriteCompressed(T value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        unsigned char bytes[sizeof(T)];
        ToBigEndian(value, bytes);
        WriteCompressedBytes(bytes, sizeof(T), std::is_unsigned<T>::value);
    }
    template <typename T>
    bool ReadCompressed(T& value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        unsigned char bytes[sizeof(T)];
        if (!ReadCompressedBytes(bytes, sizeof(T), std::is_unsigned<T>::value))
            return false;
        FromBigEndian(bytes, value);
        return true;
    }

    void AlignWriteToByteBoundary() { m_BitsUsed = (m_BitsUsed + 7) & ~size_t(7); EnsureBits(0); }
    void AlignReadToByteBoundary() { m_ReadOffset = (m_ReadOffset + 7) & ~size_t(7); }
    void IgnoreBits(size_t numberOfBits) { m_ReadOffset = numberOfBits > GetNumberOfUnreadBits() ? m_BitsUsed : m_ReadOffset + numberOfBits; }
    void IgnoreBytes(size_t numberOfBytes) { IgnoreBits(numberOfBytes * 8); }

    const unsigned char* GetData() const { return m_Data.data(); }
    unsigned char* GetData() { return m_Data.data(); }
    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t offset) { m_ReadOffset = offset > m_BitsUsed ? m_BitsUsed : offset; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    // Cuts the written end back (never forward).
    void SetWriteOffset(size_t offset);

private:
    template <typename T>
    static void ToBigEndian(T value, unsigned char* bytes)
    {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = raw[sizeof(T) - 1 - i];
    }
    template <typename T>
    static void FromBigEndian(const unsigned char* bytes, T& value)
    {
        unsigned char raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = bytes[sizeof(T) - 1 - i];
        std::memcpy(&value, raw, sizeof(T));
    }
    void WriteCompressedBytes(const unsigned char* bigEndian, size_t size, bool isUnsigned);
    bool ReadCompressedBytes(unsigned char* bigEndian, size_t size, bool isUnsigned);
    void EnsureBits(size_t extraBits)
    {
        const size_t bytes = (m_BitsUsed + extraBits + 7) / 8;
        if (m_Data.size() < bytes)
            Grow(bytes);
    }
    void Grow(size_t bytes);

    std::vector<unsigned char> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};
}  // namespace RakNet
