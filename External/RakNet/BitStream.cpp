#include "External/RakNet/BitStream.h"

namespace RakNet
{
BitStream::BitStream(const unsigned char* data, size_t lengthInBytes)
    : m_Data(data, data + lengthInBytes), m_BitsUsed(lengthInBytes * 8)
{
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::Grow(size_t bytes)
{
    m_Data.resize(bytes < 2 * m_Data.size() ? 2 * m_Data.size() : bytes, 0);
}

void BitStream::SetWriteOffset(size_t offset)
{
    if (offset >= m_BitsUsed)
        return;
    m_BitsUsed = offset;
    // Clear the cut bits of the last byte so later writes can OR into it.
    if (offset % 8 != 0)
        m_Data[offset / 8] &= static_cast<unsigned char>(0xFF << (8 - offset % 8));
    for (size_t i = (offset + 7) / 8; i < m_Data.size(); ++i)
        m_Data[i] = 0;
    if (m_ReadOffset > m_BitsUsed)
        m_ReadOffset = m_BitsUsed;
}

void BitStream::WriteBits(const unsigned char* input, size_t numberOfBits, bool rightAlignedBits)
{
    if (numberOfBits == 0)
        return;
    EnsureBits(numberOfBits);
    const size_t wholeBytes = numberOfBits / 8;
    const unsigned shift = unsigned(m_BitsUsed % 8);
    unsigned char* out = m_Data.data() + m_BitsUsed / 8;
    if (shift == 0)
        std::memcpy(out, input, wholeBytes);
    else
    {
        // Bytes written earlier beyond the end may hold stale bits after a cut.
        out[0] &= static_cast<unsigned char>(0xFF << (8 - shift));
        for (size_t i = 0; i < wholeBytes; ++i)
        {
            out[i] |= static_cast<unsigned char>(input[i] >> shift);
            out[i + 1] = static_cast<unsigned char>(input[i] << (8 - shift));
        }
    }
    m_BitsUsed += wholeBytes * 8;
    const unsigned rest = unsigned(numberOfBits % 8);
    if (rest != 0)
    {
        // The rest in the high bits of one byte, placed at the bit position in
        // at most two bytes (the capacity for them is there already).
        unsigned char last = input[wholeBytes];
        if (rightAlignedBits)
            last = static_cast<unsigned char>(last << (8 - rest));
        last &= static_cast<unsigned char>(0xFF << (8 - rest));
        const unsigned at = unsigned(m_BitsUsed % 8);
        unsigned char* target = m_Data.data() + m_BitsUsed / 8;
        target[0] = static_cast<unsigned char>((at == 0 ? 0 : target[0] & (0xFF << (8 - at))) | (last >> at));
        if (at + rest > 8)
            target[1] = static_cast<unsigned char>(last << (8 - at));
        m_BitsUsed += rest;
    }
}

bool BitStream::ReadBits(unsigned char* output, size_t numberOfBits, bool alignBitsToRight)
{
    if (numberOfBits == 0)
        return true;
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    const size_t wholeBytes = numberOfBits / 8;
    const unsigned shift = unsigned(m_ReadOffset % 8);
    const unsigned char* in = m_Data.data() + m_ReadOffset / 8;
    if (shift == 0)
        std::memcpy(output, in, wholeBytes);
    else
        for (size_t i = 0; i < wholeBytes; ++i)
            output[i] = static_cast<unsigned char>((in[i] << shift) | (in[i + 1] >> (8 - shift)));
    m_ReadOffset += wholeBytes * 8;
    const unsigned rest = unsigned(numberOfBits % 8);
    if (rest != 0)
    {
        // The rest from at most two bytes; the second is read only when the
        // bits reach into it (it is then within the written end).
        const unsigned at = unsigned(m_ReadOffset % 8);
        const unsigned char* source = m_Data.data() + m_ReadOffset / 8;
        unsigned window = unsigned(source[0]) << 8;
        if (at + rest > 8)
            window |= source[1];
        const unsigned char last = static_cast<unsigned char>((window >> (16 - at - rest)) & ((1u << rest) - 1));
        output[wholeBytes] = alignBitsToRight ? last : static_cast<unsigned char>(last << (8 - rest));
        m_ReadOffset += rest;
    }
    return true;
}

void BitStream::WriteNumberBits(uint64_t value, unsigned count)
{
    if (count == 0)
        return;
    EnsureBits(count);
    unsigned char* out = m_Data.data() + m_BitsUsed / 8;
    const unsigned at = unsigned(m_BitsUsed % 8);
    m_BitsUsed += count;
    unsigned remaining = count;
    if (at != 0)
    {
        // The rest of a started byte: its high bits stay.
        const unsigned take = remaining < 8 - at ? remaining : 8 - at;
        const unsigned bits = unsigned(value >> (remaining - take)) & ((1u << take) - 1);
        out[0] = static_cast<unsigned char>((out[0] & (0xFF << (8 - at))) | (bits << (8 - at - take)));
        remaining -= take;
        ++out;
    }
    while (remaining >= 8)
    {
        remaining -= 8;
        *out++ = static_cast<unsigned char>(value >> remaining);
    }
    if (remaining != 0)
        *out = static_cast<unsigned char>((unsigned(value) & ((1u << remaining) - 1)) << (8 - remaining));
}

void BitStream::Write(BitStream& other)
{
    const size_t bits = other.GetNumberOfUnreadBits();
    std::vector<unsigned char> copy((bits + 7) / 8);
    other.ReadBits(copy.data(), bits, false);
    WriteBits(copy.data(), bits, false);
}

void BitStream::WriteCompressedBytes(const unsigned char* bigEndian, size_t size, bool isUnsigned)
{
    const unsigned char match = isUnsigned ? 0x00 : 0xFF;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (bigEndian[i] == match)
        {
            Write1();
            continue;
        }
        Write0();
        WriteBits(bigEndian + i, (size - i) * 8);
        return;
    }
    // The last byte: a matching high half costs four bits.
    const unsigned char last = bigEndian[size - 1];
    if ((last & 0xF0) == (match & 0xF0))
    {
        Write1();
        const unsigned char low = last & 0x0F;
        WriteBits(&low, 4);
    }
    else
    {
        Write0();
        WriteBits(&last, 8);
    }
}

bool BitStream::ReadCompressedBytes(unsigned char* bigEndian, size_t size, bool isUnsigned)
{
    const size_t start = m_ReadOffset;
    const unsigned char match = isUnsigned ? 0x00 : 0xFF;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        bool folded = false;
        if (!ReadBit(folded))
            return (m_ReadOffset = start, false);
        if (folded)
        {
            bigEndian[i] = match;
            continue;
        }
        if (!ReadBits(bigEndian + i, (size - i) * 8))
            return (m_ReadOffset = start, false);
        return true;
    }
    bool halfFolded = false;
    if (!ReadBit(halfFolded))
        return (m_ReadOffset = start, false);
    if (halfFolded)
    {
        unsigned char low = 0;
        if (!ReadBits(&low, 4))
            return (m_ReadOffset = start, false);
        bigEndian[size - 1] = static_cast<unsigned char>((match & 0xF0) | low);
        return true;
    }
    if (!ReadBits(bigEndian + size - 1, 8))
        return (m_ReadOffset = start, false);
    return true;
}
}  // namespace RakNet
