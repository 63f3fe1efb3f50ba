// The name of a networked object: a scene view ID (numbered when the scene was
// edited, with a level prefix given at load time so that views of different
// level loads never collide) or an allocated one (handed out at run time from
// batches the server assigned, so the owner of any allocated ID follows from
// its number).
//
// On the wire an ID takes 16 or 32 bits: a form bit (short or long), in the long
// form a second bit (0 for 32 bits; 1 announces a 64-bit form no writer makes),
// the kind bit (1 allocated, 0 scene), then the numbers. Each number is written
// as the bit stream writes a value's low n bits taken from its bytes least
// significant first; this is the one place of the legacy messages that is not in
// network byte order, and peers depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

class NetworkViewID
{
public:
    enum Type : uint32_t
    {
        kAllocatedID = 0,
        kSceneID = 1
    };
    // What the wire form holds.
    static constexpr uint32_t kMaxAllocatedID = 0x1FFFFFFFu;
    static constexpr uint32_t kMaxSceneID = 0x3FFFu;
    static constexpr uint32_t kMaxLevelPrefix = 0x7FFFu;
    // Bits of the two forms.
    static constexpr size_t kShortFormBits = 16;
    static constexpr size_t kLongFormBits = 32;

    NetworkViewID() = default;
    NetworkViewID(uint32_t prefix, uint32_t id, uint32_t type) : m_Prefix(prefix), m_ID(id), m_Type(type) {}

    void SetSceneID(uint32_t id)
    {
        m_Type = kSceneID;
        m_Prefix = 0;
        m_ID = id;
    }
    void SetAllocatedID(uint32_t id)
    {
        m_Type = kAllocatedID;
        m_Prefix = 0;
        m_ID = id;
    }
    void ReplaceLevelPrefix(uint32_t prefix) { m_Prefix = prefix; }

    uint32_t GetPrefix() const { return m_Prefix; }
    uint32_t GetIDNumber() const { return m_ID; }
    uint32_t GetType() const { return m_Type; }
    bool IsSceneID() const { return m_Type == kSceneID; }
    bool IsZero() const { return m_Prefix == 0 && m_ID == 0 && m_Type == 0; }

    // Appends the wire form. An ID the form cannot hold (an allocated number
    // above kMaxAllocatedID, a scene number above kMaxSceneID, a prefix above
    // kMaxLevelPrefix) is logged and nothing is written: cutting its bits would
    // name another object on every peer.
    bool Write(RakNet::BitStream& stream) const;
    // False when the stream holds no whole ID; the value is then the zero ID and
    // the bits already read (at most two) stay consumed.
    bool Read(RakNet::BitStream& stream);
    // The number of bits Write produces, 0 for an ID it refuses.
    size_t GetWireBits() const;
    bool CanWrite() const { return GetWireBits() != 0; }

    // "SceneID: %u Level Prefix: %u" for type 1, "AllocatedID: %u" otherwise.
    std::string ToString() const;

    bool operator==(const NetworkViewID& other) const { return m_Prefix == other.m_Prefix && m_ID == other.m_ID && m_Type == other.m_Type; }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    // By number, then prefix, then type.
    bool operator<(const NetworkViewID& other) const
    {
        if (m_ID != other.m_ID)
            return m_ID < other.m_ID;
        if (m_Prefix != other.m_Prefix)
            return m_Prefix < other.m_Prefix;
        return m_Type < other.m_Type;
    }

    static NetworkViewID GetUnassigned() { return NetworkViewID(); }

    // The stored form of a scene's view: the number and the type. The level
    // prefix is not stored; it is given when the scene loads.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

private:
    // This order is the managed NetworkViewID's and the one arrays of view IDs
    // travel in (12 bytes, little-endian words).
    uint32_t m_Prefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};

static_assert(sizeof(NetworkViewID) == 12, "a view ID is three 32-bit words, as scripts and array arguments hold it");
