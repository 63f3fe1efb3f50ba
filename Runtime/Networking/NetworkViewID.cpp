/*
 * Converts a view ID to and from its network form and to text. GetWireBits alone decides which
 * form an ID fits, and Write follows its answer; Read learns the form from the leading bits. The
 * limits in the first and the field widths in the other two therefore have to change together.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdio>

#include "External/RakNet/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// A number's low bits as the bit stream writes a value's bytes: least
// significant byte first, the last byte's low bits alone.
void WriteLowBits(RakNet::BitStream& stream, uint32_t value, size_t bits)
{
    // For example, 677 (0x2A5) in 10 bits goes out as the byte 0xA5, then the two low bits of
    // 0x02.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadLowBits(RakNet::BitStream& stream, size_t bits)
{
    // Zeroed because a short read fills only the first bytes: a 10-bit number leaves the upper two
    // untouched.
    unsigned char bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
}  // namespace

size_t NetworkViewID::GetWireBits() const
{
    if (m_Type == kSceneID)
    {
        // Both numbers have to fit: scene 1023 with prefix 15 takes 16 bits, while scene 1024 or
        // prefix 16 moves the whole ID to 32.
        if (m_ID <= 1023 && m_Prefix <= 15)
            return kShortFormBits;
        return m_ID <= kMaxSceneID && m_Prefix <= kMaxLevelPrefix ? kLongFormBits : 0;
    }
    if (m_ID <= 16383)
        return kShortFormBits;
    return m_ID <= kMaxAllocatedID ? kLongFormBits : 0;
}

bool NetworkViewID::Write(RakNet::BitStream& stream) const
{
    // The size is settled before the first bit, so a refused ID leaves the stream as it was.
    const size_t bits = GetWireBits();
    if (bits == 0)
    {
        ErrorString(("Refused to send view ID '" + ToString() + "': its number or level prefix is beyond what the network form of a view ID holds.").c_str());
        return false;
    }
    const bool scene = m_Type == kSceneID;
    if (bits == kShortFormBits)
    {
        stream.Write0();
        if (scene)
        {
            stream.Write0();
            WriteLowBits(stream, m_Prefix, 4);
            WriteLowBits(stream, m_ID, 10);
        }
        else
        {
            stream.Write1();
            WriteLowBits(stream, m_ID, 14);
        }
        return true;
    }
    stream.Write1();
    stream.Write0();
    if (scene)
    {
        stream.Write0();
        WriteLowBits(stream, m_Prefix, 15);
        WriteLowBits(stream, m_ID, 14);
    }
    else
    {
        stream.Write1();
        WriteLowBits(stream, m_ID, 29);
    }
    return true;
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    // Cleared first, so that an early return leaves the zero ID and nothing of an earlier value.
    m_Prefix = 0;
    m_ID = 0;
    m_Type = 0;
    if (stream.GetNumberOfUnreadBits() < kShortFormBits)
        return false;
    bool longForm = false;
    bool wide = false;
    stream.ReadBit(longForm);
    if (longForm)
    {
        stream.ReadBit(wide);
        // The rest of the form after its first two bits.
        if (stream.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (wide)
        return true;
    // The widths mirror Write: 1 form bit, 1 kind bit and 14 make 16; 2 form bits, 1 kind bit and
    // 29 make 32.
    if (allocated)
        m_ID = ReadLowBits(stream, longForm ? 29 : 14);
    else
    {
        m_Prefix = ReadLowBits(stream, longForm ? 15 : 4);
        m_ID = ReadLowBits(stream, longForm ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (m_Type == kSceneID)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_Prefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}
