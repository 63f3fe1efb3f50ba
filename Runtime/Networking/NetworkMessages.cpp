/*
 * Writes and reads the engine's messages field by field on a RakNet bit stream, and works out
 * where a raw packet's dispatch byte lies. Each writer here puts the ID byte first, except the
 * address helper, while the readers start behind it, so a caller dispatches on the raw bytes,
 * skips the ID and then calls the matching reader. Field order and widths are the whole format, so
 * a writer and its reader have to change together.
 */
#include "Runtime/Networking/NetworkMessages.h"

#include "External/RakNet/MessageIdentifiers.h"

namespace
{
// ID byte, then the 64-bit time of the timestamp prefix.
constexpr unsigned kTimestampPrefix = 9;
// The ID byte, then the 4 address bytes and 2 port bytes that WriteSystemAddress produces; the
// inner message starts at offset 7.
constexpr unsigned kRelayedHeader = 1 + 4 + 2;
}  // namespace

int GetDispatchID(const unsigned char* data, unsigned length)
{
    if (data == nullptr || length == 0)
        return -1;
    // The comparison is strict because the inner ID needs a byte of its own: with 10 bytes data[9]
    // is returned, with 9 the packet is dispatched as ID_TIMESTAMP itself.
    if (data[0] == RakNet::ID_TIMESTAMP && length > kTimestampPrefix)
        return data[kTimestampPrefix];
    return data[0];
}

unsigned GetPayloadOffset(const unsigned char* data, unsigned length)
{
    if (data == nullptr || length == 0)
        return 0;
    return data[0] == RakNet::ID_TIMESTAMP && length > kTimestampPrefix ? kTimestampPrefix + 1 : 1;
}

uint32_t WelcomeBatchCount(int minimumAllocatableViewIDs, uint32_t batchSize)
{
    if (batchSize == 0)
        return 1;
    const uint32_t minimum = minimumAllocatableViewIDs < 1 ? 1u : uint32_t(minimumAllocatableViewIDs);
    // Rounds up without forming minimum + batchSize, which could wrap. With batches of 50, a
    // minimum of 100 gives 99 / 50 + 1 = 2 and 101 gives 100 / 50 + 1 = 3.
    return (minimum - 1) / batchSize + 1;
}

void WritePlayerWelcome(RakNet::BitStream& stream, const PlayerWelcome& welcome)
{
    stream.Write(uint8_t(ID_PLAYER_WELCOME));
    stream.Write(welcome.version);
    stream.Write(welcome.serverPlayerID);
    stream.Write(welcome.newPlayerID);
    stream.Write(welcome.batchSize);
    stream.Write(uint32_t(welcome.batches.size()));
    for (uint32_t batch : welcome.batches)
        stream.Write(batch);
}

bool ReadPlayerWelcome(RakNet::BitStream& stream, PlayerWelcome& welcome)
{
    PlayerWelcome read;
    uint32_t count = 0;
    if (!stream.Read(read.version) || !stream.Read(read.serverPlayerID) || !stream.Read(read.newPlayerID) || !stream.Read(read.batchSize) || !stream.Read(count))
        return false;
    // The count comes from the wire: it is believed only as far as the message
    // really holds that many numbers.
    if (read.batchSize == 0 || uint64_t(count) * 32 > stream.GetNumberOfUnreadBits())
        return false;
    // The 64-bit check above has bounded the count, so this cannot be made to allocate more than
    // the message carries, and the reads below need no check of their own.
    read.batches.resize(count);
    for (uint32_t& batch : read.batches)
        stream.Read(batch);
    welcome = std::move(read);
    return true;
}

void WriteJoinRequest(RakNet::BitStream& stream)
{
    stream.Write(uint8_t(ID_JOIN_REQUEST));
    stream.Write(kNetworkProtocolVersion);
}

bool ReadJoinRequest(RakNet::BitStream& stream, int32_t& version) { return stream.Read(version); }

void WriteSystemAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address)
{
    // The bytes go out as they lie in memory: 7F 00 00 01 travels as 80 FF FF FE. The reader
    // inverts them again.
    const uint32_t inverted = ~address.binaryAddress;
    stream.Write(reinterpret_cast<const char*>(&inverted), 4);
    stream.Write(address.port);
}

bool ReadSystemAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    // A failed read puts the stream back here, so a missing port does not leave the four address
    // bytes consumed.
    const size_t start = stream.GetReadOffset();
    if (!stream.Read(reinterpret_cast<char*>(&inverted), 4) || !stream.Read(port))
    {
        stream.SetReadOffset(start);
        return false;
    }
    address = RakNet::SystemAddress(~inverted, port);
    return true;
}

void WriteRelayJoinRequest(RakNet::BitStream& stream, const RelayJoinRequest& request)
{
    stream.Write(uint8_t(ID_RELAY_JOIN_REQUEST));
    stream.Write(int32_t(1));
    WriteSystemAddress(stream, request.server);
    // This flag tells the reader whether a length and password bytes follow; an empty password
    // costs the flag alone.
    stream.Write(!request.password.empty());
    if (!request.password.empty())
    {
        stream.Write(uint32_t(request.password.size()));
        stream.Write(request.password.data(), request.password.size());
    }
    stream.Write(request.useNat);
    stream.Write(request.version);
}

bool ReadRelayJoinRequest(RakNet::BitStream& stream, RelayJoinRequest& request)
{
    // Fields are gathered in a local and moved out at the end, so a message cut short at a late
    // field leaves the caller's request as it was.
    RelayJoinRequest read;
    int32_t one = 0;
    bool hasPassword = false;
    if (!stream.Read(one) || !ReadSystemAddress(stream, read.server) || !stream.Read(hasPassword))
        return false;
    if (hasPassword)
    {
        uint32_t length = 0;
        if (!stream.Read(length) || uint64_t(length) * 8 > stream.GetNumberOfUnreadBits())
            return false;
        read.password.resize(length);
        stream.Read(&read.password[0], length);
    }
    if (!stream.Read(read.useNat) || !stream.Read(read.version))
        return false;
    request = std::move(read);
    return true;
}

void WriteRelayServerInitRequest(RakNet::BitStream& stream)
{
    stream.Write(uint8_t(ID_RELAY_SERVER_INIT));
    stream.Write(int32_t(1));
}

bool ReadRelayServerInitReply(RakNet::BitStream& stream, RelayServerInitReply& reply)
{
    RelayServerInitReply read;
    if (!stream.Read(read.version) || !stream.Read(read.port))
        return false;
    reply = read;
    return true;
}

bool GetRelayedInnerID(const unsigned char* data, unsigned length, int& innerID)
{
    if (data == nullptr || length <= kRelayedHeader)
        return false;
    if (data[kRelayedHeader] != RakNet::ID_TIMESTAMP)
    {
        innerID = data[kRelayedHeader];
        return true;
    }
    // Unlike GetDispatchID, a timestamp with nothing behind it is refused here: the inner ID sits
    // at 7 + 9 = 16, so at least 17 bytes are needed.
    if (length <= kRelayedHeader + kTimestampPrefix)
        return false;
    innerID = data[kRelayedHeader + kTimestampPrefix];
    return true;
}
