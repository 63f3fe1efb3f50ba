// The bytes of every VNET datagram: system packets (connection requests,
// disconnections, pings), relay packets, user packets with their acknowledgement
// block and channel messages, and combined reliable messages. Writers fill a
// caller's buffer and answer 0 when it is too small; readers take a received
// datagram and check every size and count against its end before reading, so
// a peer's bytes are never trusted. Nothing here logs: callers print the
// transport's own messages for what the readers refuse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VNET
{
enum QosFlags : uint32_t
{
    kQosReliable = 0x01,
    kQosFragmented = 0x02,
    kQosStateUpdate = 0x04,
    kQosSequenced = 0x08,
    kQosAllCost = 0x10,
};

enum VNETQosType : uint8_t
{
    Unreliable = 0,
    UnreliableFragmented = 1,
    UnreliableSequenced = 2,
    Reliable = 3,
    ReliableFragmented = 4,
    ReliableSequenced = 5,
    StateUpdate = 6,
    ReliableStateUpdate = 7,
    AllCost = 8,
};

struct QosRow
{
    uint32_t flags;
    uint32_t headerSize;  // per-message header bytes on the wire
};

constexpr uint8_t kQosTypeCount = 9;
extern const QosRow QOSTYPES[kQosTypeCount];
// The row of a value without logging; unknown values act as Unreliable.
inline const QosRow& QosRowOf(uint8_t qos) { return QOSTYPES[qos < kQosTypeCount ? qos : 0]; }

constexpr uint16_t kMaxHeaderSize = 18;        // largest user packet header reserved
constexpr uint16_t kMaxSystemPacketSize = 31;  // largest system datagram
constexpr uint32_t kLibraryVersion = 0x00010001;
constexpr uint8_t kRelayProtocolVersion[4] = {0x00, 0x01, 0x01, 0x00};
constexpr size_t kRelayPrefixSize = 4;
constexpr size_t kSystemHeaderSize = 11;
constexpr size_t kConnectRequestSize = 19;
constexpr size_t kRelayConnectRequestSize = 31;
constexpr size_t kDisconnectSize = 16;
constexpr size_t kPingSize = 27;
constexpr size_t kRelayRegisterSize = 27;
constexpr size_t kRelayAnswerSize = 10;
constexpr size_t kRelayDropSize = 11;
constexpr size_t kRelayIdPacketSize = 5;
constexpr size_t kBroadcastHeaderSize = 49;
constexpr size_t kMessageHeaderSize = 3;
constexpr uint16_t kMaxMessageLength = 0x7FFF;
constexpr uint16_t kCombinedFlag = 0x8000;

enum SystemPacketType : uint8_t
{
    kConnectRequest = 1,
    kConnectRelayRequest = 2,
    kDisconnect = 3,
    kPing = 4,
    kRelayConnect = 5,
    kRelayDisconnect = 6,
    kRelayKeepAlive = 7,
    kBroadcastDiscovery = 9,
};

// Big-endian unless the name says otherwise.
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint16_t ReadU16LE(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t ReadU32LE(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint64_t ReadU64LE(const uint8_t* p);
inline void WriteU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void WriteU32(uint8_t* p, uint32_t v) { WriteU16(p, uint16_t(v >> 16)); WriteU16(p + 2, uint16_t(v)); }
inline void WriteU16LE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void WriteU32LE(uint8_t* p, uint32_t v) { WriteU16LE(p, uint16_t(v)); WriteU16LE(p + 2, uint16_t(v >> 16)); }
void WriteU64LE(uint8_t* p, uint64_t v);

struct SystemHeader
{
    uint8_t type = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0;
    uint16_t connectionId = 0;      // the sender's own slot
    uint16_t peerConnectionId = 0;  // the receiver's slot, 0 while unknown
};

struct ConnectRequestPacket
{
    SystemHeader header;  // type 1, or 2 through a relay
    uint32_t libraryVersion = kLibraryVersion;
    uint32_t crc = 0;  // the stored configuration CRC; travels least significant byte first
    uint16_t ownRelayId = 0;
    uint16_t peerRelayId = 0;
    uint64_t relayNetworkId = 0;
};

struct DisconnectPacket
{
    SystemHeader header;
    uint32_t libraryVersion = kLibraryVersion;
    uint8_t reason = 0;
};

struct PingPacket
{
    SystemHeader header;
    uint32_t sentTime = 0;
    uint32_t lastReceivedPingTime = 0;
    uint32_t delay = 0;
    uint8_t overflowDropRate = 0;
    uint8_t networkDropRate = 0;
    uint16_t echoedSessionId = 0;  // the peer's session, least significant byte first
};

struct RelayRegisterPacket
{
    uint64_t networkId = 0;
    uint64_t sourceId = 0;
    uint16_t nodeId = 0;
    uint16_t connectionId = 0;  // 0 when the host registers itself
};

struct RelayAnswerPacket
{
    uint8_t error = 0;
    uint16_t connectionId = 0;
    uint16_t firstRelayId = 0;
    uint16_t secondRelayId = 0;
};

// Writers: the datagram's size, or 0 when capacity is too small.
size_t WriteSystemHeader(uint8_t* out, size_t capacity, const SystemHeader& header);
size_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequestPacket& packet);
size_t WriteDisconnect(uint8_t* out, size_t capacity, const DisconnectPacket& packet);
size_t WritePing(uint8_t* out, size_t capacity, const PingPacket& packet);
size_t WriteRelayRegister(uint8_t* out, size_t capacity, const RelayRegisterPacket& packet);
size_t WriteRelayAnswer(uint8_t* out, size_t capacity, const RelayAnswerPacket& packet);
size_t WriteRelayDrop(uint8_t* out, size_t capacity, uint64_t networkId);
// Type 6 (leave) or 7 (keep-alive) with the host's relay ID.
size_t WriteRelayIdPacket(uint8_t* out, size_t capacity, uint8_t type, uint16_t relayId);
size_t WriteRelayPrefix(uint8_t* out, size_t capacity, uint16_t ownRelayId, uint16_t peerRelayId);

// Readers: false when the datagram is too short (or, for the fixed-size relay
// and ping packets, not exactly its size) or of another type.
bool ReadSystemHeader(const uint8_t* data, size_t size, SystemHeader& header);
bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequestPacket& packet);
bool ReadDisconnect(const uint8_t* data, size_t size, DisconnectPacket& packet);
bool ReadPing(const uint8_t* data, size_t size, PingPacket& packet);
bool ReadRelayRegister(const uint8_t* data, size_t size, RelayRegisterPacket& packet);
bool ReadRelayAnswer(const uint8_t* data, size_t size, RelayAnswerPacket& packet);
bool ReadRelayDrop(const uint8_t* data, size_t size, uint64_t& networkId);
bool ReadRelayIdPacket(const uint8_t* data, size_t size, uint8_t& type, uint16_t& relayId);

// User packets.
inline size_t UserHeaderSize(uint32_t ackKind) { return ackKind == 2 ? 16 : ackKind == 1 ? 12 : 6; }

struct UserPacketHeader
{
    uint16_t connectionId = 0;
    uint16_t packetId = 0;
    uint16_t sessionId = 0;
    uint16_t newestReliableId = 0;  // with acknowledgements only
    uint64_t receivedMask = 0;      // bit j: reliable message (newest - j) received
};

size_t WriteUserPacketHeader(uint8_t* out, size_t capacity, uint32_t ackKind, const UserPacketHeader& header);

enum class UserPacketError
{
    kNone,
    kTooShort,         // no room for the connection, packet and session IDs
    kShortAcks,        // the acknowledgement block does not fit
};
UserPacketError ReadUserPacketHeader(const uint8_t* data, size_t size, uint32_t ackKind, UserPacketHeader& header);

struct MessageFields
{
    uint8_t channel = 0;
    uint16_t reliableId = 0;
    uint8_t fragmentedId = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
    uint8_t sequence = 0;
};

// Appends one message (header of the channel's kind, then the payload) at
// out; returns its length or 0 when it does not fit or exceeds the length field.
size_t WriteMessage(uint8_t* out, size_t capacity, uint8_t qos, const MessageFields& fields, const uint8_t* payload,
                    size_t payloadSize, bool combined = false);

struct MessageView
{
    MessageFields fields;
    bool combined = false;
    uint16_t length = 0;  // from the channel byte on
    const uint8_t* message = nullptr;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};

enum class MessageError
{
    kNone,
    kEnd,              // the messages ended exactly at the datagram's end
    kNoSuchChannel,    // channel number not below the connection's channel count
    kNotWellFormed,    // length above the bytes left or below the channel's header
    kTrailingBytes,    // fewer bytes left than a message header
};

// Walks the messages of a user packet after its header. Each Next checks the
// channel against the connection's channel kinds and the length against both
// the bytes left and the channel's header size before anything is read.
class MessageReader
{
public:
    MessageReader(const uint8_t* messages, size_t size, const uint8_t* channelKinds, size_t channelCount)
        : m_Data(messages), m_Left(size), m_Kinds(channelKinds), m_Count(channelCount) {}
    MessageError Next(MessageView& view);
    uint8_t LastChannel() const { return m_LastChannel; }

private:
    const uint8_t* m_Data;
    size_t m_Left;
    const uint8_t* m_Kinds;
    size_t m_Count;
    uint8_t m_LastChannel = 0;
};

// Combined reliable messages: payloads each preceded by their length, one byte
// when the configuration's largest combined message is below 256, else two.
inline size_t CombinedLengthBytes(uint16_t maxCombinedReliableMessageSize) { return maxCombinedReliableMessageSize < 256 ? 1 : 2; }
// Appends one length-prefixed payload; 0 when it does not fit or its length
// does not fit the prefix.
size_t AppendCombinedPart(uint8_t* out, size_t capacity, size_t lengthBytes, const uint8_t* payload, size_t payloadSize);

class CombinedReader
{
public:
    CombinedReader(const uint8_t* payload, size_t size, size_t lengthBytes) : m_Data(payload), m_Left(size), m_LengthBytes(lengthBytes) {}
    // False at the end; sets malformed when a length runs past the payload.
    bool Next(const uint8_t*& part, size_t& partSize);
    bool Malformed() const { return m_Malformed; }

private:
    const uint8_t* m_Data;
    size_t m_Left;
    size_t m_LengthBytes;
    bool m_Malformed = false;
};
}  // namespace VNET
