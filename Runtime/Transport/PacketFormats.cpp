#include "Runtime/Transport/PacketFormats.h"

#include <cstring>

namespace VNET
{
const QosRow QOSTYPES[kQosTypeCount] = {
    {0x00, 3}, {0x02, 6}, {0x08, 4}, {0x01, 5}, {0x03, 8}, {0x09, 6}, {0x04, 4}, {0x05, 6}, {0x11, 5},
};

uint64_t ReadU64LE(const uint8_t* p)
{
    return uint64_t(ReadU32LE(p + 4)) << 32 | ReadU32LE(p);
}

void WriteU64LE(uint8_t* p, uint64_t v)
{
    WriteU32LE(p, uint32_t(v));
    WriteU32LE(p + 4, uint32_t(v >> 32));
}

size_t WriteSystemHeader(uint8_t* out, size_t capacity, const SystemHeader& header)
{
    if (capacity < kSystemHeaderSize)
        return 0;
    WriteU16(out, 0);
    out[2] = header.type;
    WriteU16(out + 3, header.packetId);
    WriteU16(out + 5, header.sessionId);
    WriteU16(out + 7, header.connectionId);
    WriteU16(out + 9, header.peerConnectionId);
    return kSystemHeaderSize;
}

bool ReadSystemHeader(const uint8_t* data, size_t size, SystemHeader& header)
{
    if (size < kSystemHeaderSize || ReadU16(data) != 0)
        return false;
    header.type = data[2];
    header.packetId = ReadU16(data + 3);
    header.sessionId = ReadU16(data + 5);
    header.connectionId = ReadU16(data + 7);
    header.peerConnectionId = ReadU16(data + 9);
    return true;
}

size_t WriteConnectRequest(uint8_t* out, size_t capacity, const ConnectRequestPacket& packet)
{
    const bool relayed = packet.header.type == kConnectRelayRequest;
    const size_t size = relayed ? kRelayConnectRequestSize : kConnectRequestSize;
    if (capacity < size || WriteSystemHeader(out, capacity, packet.header) == 0)
        return 0;
    WriteU32(out + 11, packet.libraryVersion);
    WriteU32LE(out + 15, packet.crc);
    if (relayed)
    {
        WriteU16(out + 19, packet.ownRelayId);
        WriteU16(out + 21, packet.peerRelayId);
        WriteU64LE(out + 23, packet.relayNetworkId);
    }
    return size;
}

bool ReadConnectRequest(const uint8_t* data, size_t size, ConnectRequestPacket& packet)
{
    if (!ReadSystemHeader(data, size, packet.header))
        return false;
    const uint8_t type = packet.header.type;
    if ((type != kConnectRequest && type != kConnectRelayRequest) ||
        size < (type == kConnectRelayRequest ? kRelayConnectRequestSize : kConnectRequestSize))
        return false;
    packet.libraryVersion = ReadU32(data + 11);
    packet.crc = ReadU32LE(data + 15);
    if (type == kConnectRelayRequest)
    {
        packet.ownRelayId = ReadU16(data + 19);
        packet.peerRelayId = ReadU16(data + 21);
        packet.relayNetworkId = ReadU64LE(data + 23);
    }
    return true;
}

size_t WriteDisconnect(uint8_t* out, size_t capacity, const DisconnectPacket& packet)
{
    if (capacity < kDisconnectSize)
        return 0;
    SystemHeader header = packet.header;
    header.type = kDisconnect;
    header.packetId = 0;
    WriteSystemHeader(out, capacity, header);
    WriteU32LE(out + 11, packet.libraryVersion);
    out[15] = packet.reason;
    return kDisconnectSize;
}

bool ReadDisconnect(const uint8_t* data, size_t size, DisconnectPacket& packet)
{
    if (!ReadSystemHeader(data, size, packet.header) || packet.header.type != kDisconnect || size < kDisconnectSize)
        return false;
    packet.libraryVersion = ReadU32LE(data + 11);
    packet.reason = data[15];
    return true;
}

size_t WritePing(uint8_t* out, size_t capacity, const PingPacket& packet)
{
    if (capacity < kPingSize)
        return 0;
    SystemHeader header = packet.header;
    header.type = kPing;
    WriteSystemHeader(out, capacity, header);
    WriteU32(out + 11, packet.sentTime);
    WriteU32(out + 15, packet.lastReceivedPingTime);
    WriteU32(out + 19, packet.delay);
    out[23] = packet.overflowDropRate;
    out[24] = packet.networkDropRate;
    WriteU16LE(out + 25, packet.echoedSessionId);
    return kPingSize;
}

bool ReadPing(const uint8_t* data, size_t size, PingPacket& packet)
{
    if (size != kPingSize || !ReadSystemHeader(data, size, packet.header) || packet.header.type != kPing)
        return false;
    packet.sentTime = ReadU32(data + 11);
    packet.lastReceivedPingTime = ReadU32(data + 15);
    packet.delay = ReadU32(data + 19);
    packet.overflowDropRate = data[23];
    packet.networkDropRate = data[24];
    packet.echoedSessionId = ReadU16LE(data + 25);
    return true;
}

size_t WriteRelayRegister(uint8_t* out, size_t capacity, const RelayRegisterPacket& packet)
{
    if (capacity < kRelayRegisterSize)
        return 0;
    WriteU16(out, 0);
    out[2] = kRelayConnect;
    std::memcpy(out + 3, kRelayProtocolVersion, 4);
    WriteU64LE(out + 7, packet.networkId);
    WriteU64LE(out + 15, packet.sourceId);
    WriteU16(out + 23, packet.nodeId);
    WriteU16(out + 25, packet.connectionId);
    return kRelayRegisterSize;
}

bool ReadRelayRegister(const uint8_t* data, size_t size, RelayRegisterPacket& packet)
{
    if (size != kRelayRegisterSize || ReadU16(data) != 0 || data[2] != kRelayConnect ||
        std::memcmp(data + 3, kRelayProtocolVersion, 4) != 0)
        return false;
    packet.networkId = ReadU64LE(data + 7);
    packet.sourceId = ReadU64LE(data + 15);
    packet.nodeId = ReadU16(data + 23);
    packet.connectionId = ReadU16(data + 25);
    return true;
}

size_t WriteRelayAnswer(uint8_t* out, size_t capacity, const RelayAnswerPacket& packet)
{
    if (capacity < kRelayAnswerSize)
        return 0;
    WriteU16(out, 0);
    out[2] = kRelayConnect;
    out[3] = packet.error;
    WriteU16(out + 4, packet.connectionId);
    WriteU16(out + 6, packet.firstRelayId);
    WriteU16(out + 8, packet.secondRelayId);
    return kRelayAnswerSize;
}

bool ReadRelayAnswer(const uint8_t* data, size_t size, RelayAnswerPacket& packet)
{
    if (size != kRelayAnswerSize || ReadU16(data) != 0 || data[2] != kRelayConnect)
        return false;
    packet.error = data[3];
    packet.connectionId = ReadU16(data + 4);
    packet.firstRelayId = ReadU16(data + 6);
    packet.secondRelayId = ReadU16(data + 8);
    return true;
}

size_t WriteRelayDrop(uint8_t* out, size_t capacity, uint64_t networkId)
{
    if (capacity < kRelayDropSize)
        return 0;
    WriteU16(out, 0);
    out[2] = kRelayDisconnect;
    WriteU64LE(out + 3, networkId);
    return kRelayDropSize;
}

bool ReadRelayDrop(const uint8_t* data, size_t size, uint64_t& networkId)
{
    if (size != kRelayDropSize || ReadU16(data) != 0 || data[2] != kRelayDisconnect)
        return false;
    networkId = ReadU64LE(data + 3);
    return true;
}

size_t WriteRelayIdPacket(uint8_t* out, size_t capacity, uint8_t type, uint16_t relayId)
{
    if (capacity < kRelayIdPacketSize || (type != kRelayDisconnect && type != kRelayKeepAlive))
        return 0;
    WriteU16(out, 0);
    out[2] = type;
    WriteU16(out + 3, relayId);
    return kRelayIdPacketSize;
}

bool ReadRelayIdPacket(const uint8_t* data, size_t size, uint8_t& type, uint16_t& relayId)
{
    if (size != kRelayIdPacketSize || ReadU16(data) != 0 || (data[2] != kRelayDisconnect && data[2] != kRelayKeepAlive))
        return false;
    type = data[2];
    relayId = ReadU16(data + 3);
    return true;
}

size_t WriteRelayPrefix(uint8_t* out, size_t capacity, uint16_t ownRelayId, uint16_t peerRelayId)
{
    if (capacity < kRelayPrefixSize)
        return 0;
    WriteU16(out, ownRelayId);
    WriteU16(out + 2, peerRelayId);
    return kRelayPrefixSize;
}

size_t WriteUserPacketHeader(uint8_t* out, size_t capacity, uint32_t ackKind, const UserPacketHeader& header)
{
    const size_t size = UserHeaderSize(ackKind);
    if (capacity < size)
        return 0;
    WriteU16(out, header.connectionId);
    WriteU16(out + 2, header.packetId);
    WriteU16(out + 4, header.sessionId);
    if (ackKind == 1)
    {
        WriteU16(out + 6, header.newestReliableId);
        WriteU32(out + 8, uint32_t(header.receivedMask));
    }
    else if (ackKind == 2)
    {
        WriteU16(out + 6, header.newestReliableId);
        WriteU32LE(out + 8, uint32_t(header.receivedMask));
        WriteU32LE(out + 12, uint32_t(header.receivedMask >> 32));
    }
    return size;
}

UserPacketError ReadUserPacketHeader(const uint8_t* data, size_t size, uint32_t ackKind, UserPacketHeader& header)
{
    if (size < 6)
        return UserPacketError::kTooShort;
    header.connectionId = ReadU16(data);
    header.packetId = ReadU16(data + 2);
    header.sessionId = ReadU16(data + 4);
    header.newestReliableId = 0;
    header.receivedMask = 0;
    if (ackKind == 0)
        return UserPacketError::kNone;
    if (size < UserHeaderSize(ackKind))
        return UserPacketError::kShortAcks;
    header.newestReliableId = ReadU16(data + 6);
    if (ackKind == 1)
        header.receivedMask = ReadU32(data + 8);
    else
        header.receivedMask = uint64_t(ReadU32LE(data + 12)) << 32 | ReadU32LE(data + 8);
    return UserPacketError::kNone;
}

namespace
{
// Writes the type-specific fields after the 3-byte message header; returns the
// header's full size.
size_t WriteMessageFields(uint8_t* out, uint32_t flags, const MessageFields& fields)
{
    size_t at = kMessageHeaderSize;
    if (flags & kQosReliable)
    {
        WriteU16(out + at, fields.reliableId);
        at += 2;
    }
    if (flags & kQosFragmented)
    {
        out[at++] = fields.fragmentedId;
        out[at++] = fields.fragmentIndex;
        out[at++] = fields.fragmentCount;
    }
    if (flags & (kQosSequenced | kQosStateUpdate))
        out[at++] = fields.sequence;
    return at;
}
}  // namespace

size_t WriteMessage(uint8_t* out, size_t capacity, uint8_t qos, const MessageFields& fields, const uint8_t* payload,
                    size_t payloadSize, bool combined)
{
    const QosRow& row = QosRowOf(qos);
    const size_t length = row.headerSize + payloadSize;
    if (length > capacity || length > kMaxMessageLength)
        return 0;
    out[0] = fields.channel;
    WriteU16(out + 1, uint16_t(length | (combined ? kCombinedFlag : 0)));
    const size_t at = WriteMessageFields(out, row.flags, fields);
    if (payloadSize > 0)
        std::memcpy(out + at, payload, payloadSize);
    return length;
}

MessageError MessageReader::Next(MessageView& view)
{
    if (m_Left == 0)
        return MessageError::kEnd;
    if (m_Left < kMessageHeaderSize)
        return MessageError::kTrailingBytes;
    const uint8_t channel = m_Data[0];
    m_LastChannel = channel;
    if (channel >= m_Count)
        return MessageError::kNoSuchChannel;
    const uint16_t field = ReadU16(m_Data + 1);
    const uint16_t length = field & kMaxMessageLength;
    const QosRow& row = QosRowOf(m_Kinds[channel]);
    if (length > m_Left || length < row.headerSize)
        return MessageError::kNotWellFormed;

    view = MessageView();
    view.fields.channel = channel;
    view.combined = (field & kCombinedFlag) != 0;
    view.length = length;
    view.message = m_Data;
    size_t at = kMessageHeaderSize;
    if (row.flags & kQosReliable)
    {
        view.fields.reliableId = ReadU16(m_Data + at);
        at += 2;
    }
    if (row.flags & kQosFragmented)
    {
        view.fields.fragmentedId = m_Data[at++];
        view.fields.fragmentIndex = m_Data[at++];
        view.fields.fragmentCount = m_Data[at++];
    }
    if (row.flags & (kQosSequenced | kQosStateUpdate))
        view.fields.sequence = m_Data[at++];
    view.payload = m_Data + at;
    view.payloadSize = length - at;
    m_Data += length;
    m_Left -= length;
    return MessageError::kNone;
}

size_t AppendCombinedPart(uint8_t* out, size_t capacity, size_t lengthBytes, const uint8_t* payload, size_t payloadSize)
{
    const size_t limit = lengthBytes == 1 ? 0xFF : 0xFFFF;
    if (payloadSize > limit || lengthBytes + payloadSize > capacity)
        return 0;
    if (lengthBytes == 1)
        out[0] = uint8_t(payloadSize);
    else
        WriteU16(out, uint16_t(payloadSize));
    if (payloadSize > 0)
        std::memcpy(out + lengthBytes, payload, payloadSize);
    return lengthBytes + payloadSize;
}

bool CombinedReader::Next(const uint8_t*& part, size_t& partSize)
{
    if (m_Left == 0 || m_Malformed)
        return false;
    if (m_Left < m_LengthBytes)
    {
        m_Malformed = true;
        return false;
    }
    const size_t length = m_LengthBytes == 1 ? m_Data[0] : ReadU16(m_Data);
    if (length > m_Left - m_LengthBytes)
    {
        m_Malformed = true;
        return false;
    }
    part = m_Data + m_LengthBytes;
    partSize = length;
    m_Data += m_LengthBytes + length;
    m_Left -= m_LengthBytes + length;
    return true;
}
}  // namespace VNET
