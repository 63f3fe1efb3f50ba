// Every datagram layout, written by the transport's writers, carried over a
// real UDP socket on 127.0.0.1 and decoded by hand at the documented offsets;
// then crafted datagrams against the readers' size and count checks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Two UDP sockets bound to ephemeral ports on loopback.
class LoopbackPair
{
public:
    LoopbackPair()
    {
        for (int& fd : m_Fds)
        {
            fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        }
        socklen_t length = sizeof(m_To);
        getsockname(m_Fds[1], reinterpret_cast<sockaddr*>(&m_To), &length);
    }
    ~LoopbackPair()
    {
        for (int fd : m_Fds)
            close(fd);
    }
    // Sends the bytes and returns the datagram the other socket receives.
    Bytes Carry(const uint8_t* data, size_t size)
    {
        EXPECT_EQ(sendto(m_Fds[0], data, size, 0, reinterpret_cast<sockaddr*>(&m_To), sizeof(m_To)), ssize_t(size));
        pollfd wait = {m_Fds[1], POLLIN, 0};
        EXPECT_EQ(poll(&wait, 1, 10000), 1);
        Bytes received(4096);
        const ssize_t got = recv(m_Fds[1], received.data(), received.size(), MSG_DONTWAIT);
        received.resize(got > 0 ? size_t(got) : 0);
        return received;
    }

private:
    int m_Fds[2] = {-1, -1};
    sockaddr_in m_To = {};
};

uint16_t Be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
uint32_t Be32(const Bytes& b, size_t at) { return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2); }
uint32_t Le32(const Bytes& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; }
uint64_t Le64(const Bytes& b, size_t at) { return uint64_t(Le32(b, at)) | uint64_t(Le32(b, at + 4)) << 32; }

void ExpectSystemHeader(const Bytes& b, uint8_t type, uint16_t packetId, uint16_t session, uint16_t own, uint16_t peer)
{
    EXPECT_EQ(Be16(b, 0), 0);
    EXPECT_EQ(b[2], type);
    EXPECT_EQ(Be16(b, 3), packetId);
    EXPECT_EQ(Be16(b, 5), session);
    EXPECT_EQ(Be16(b, 7), own);
    EXPECT_EQ(Be16(b, 9), peer);
}

TEST(TransportPacketTest, SystemPacketsOverLoopbackMatchTheLayout)
{
    LoopbackPair wire;
    uint8_t buffer[64];

    VNET::ConnectRequestPacket request;
    request.header = {VNET::kConnectRequest, 0x1234, 0x5679, 3, 0};
    request.crc = 0xA1B2C3D4;
    size_t size = VNET::WriteConnectRequest(buffer, sizeof(buffer), request);
    Bytes b = wire.Carry(buffer, size);
    ASSERT_EQ(b.size(), 19u);
    ExpectSystemHeader(b, 1, 0x1234, 0x5679, 3, 0);
    EXPECT_EQ(Be32(b, 11), 0x00010001u);
    EXPECT_EQ(Le32(b, 15), 0xA1B2C3D4u);

    request.header.type = VNET::kConnectRelayRequest;
    request.ownRelayId = 0x0102;
    request.peerRelayId = 0x0304;
    request.relayNetworkId = 0x1122334455667788ull;
    size = VNET::WriteConnectRequest(buffer, sizeof(buffer), request);
    b = wire.Carry(buffer, size);
    ASSERT_EQ(b.size(), 31u);
    EXPECT_EQ(Be16(b, 19), 0x0102);
    EXPECT_EQ(Be16(b, 21), 0x0304);
    EXPECT_EQ(Le64(b, 23), 0x1122334455667788ull);
    VNET::ConnectRequestPacket readBack;
    ASSERT_TRUE(VNET::ReadConnectRequest(b.data(), b.size(), readBack));
    EXPECT_EQ(readBack.crc, 0xA1B2C3D4u);
    EXPECT_EQ(readBack.relayNetworkId, request.relayNetworkId);
    EXPECT_EQ(readBack.ownRelayId, 0x0102);

    VNET::DisconnectPacket disconnect;
    disconnect.header = {VNET::kDisconnect, 77, 0x5679, 3, 9};
    disconnect.reason = 10;
    size = VNET::WriteDisconnect(buffer, sizeof(buffer), disconnect);
    b = wire.Carry(buffer, size);
    ASSERT_EQ(b.size(), 16u);
    ExpectSystemHeader(b, 3, 0, 0x5679, 3, 9);  // disconnections carry packet ID 0
    EXPECT_EQ(Le32(b, 11), 0x00010001u);
    EXPECT_EQ(b[15], 10);

    VNET::PingPacket ping;
    ping.header = {VNET::kPing, 0xFFFF, 0x0101, 2, 5};
    ping.sentTime = 0xDEADBEEF;
    ping.lastReceivedPingTime = 1000;
    ping.delay = 33;
    ping.overflowDropRate = 7;
    ping.networkDropRate = 9;
    ping.echoedSessionId = 0xABCD;
    size = VNET::WritePing(buffer, sizeof(buffer), ping);
    b = wire.Carry(buffer, size);
    ASSERT_EQ(b.size(), 27u);
    ExpectSystemHeader(b, 4, 0xFFFF, 0x0101, 2, 5);
    EXPECT_EQ(Be32(b, 11), 0xDEADBEEFu);
    EXPECT_EQ(Be32(b, 15), 1000u);
    EXPECT_EQ(Be32(b, 19), 33u);
    EXPECT_EQ(b[23], 7);
    EXPECT_EQ(b[24], 9);
    EXPECT_EQ(b[25], 0xCD);  // the echoed session travels least significant byte first
    EXPECT_EQ(b[26], 0xAB);
    VNET::PingPacket pingBack;
    ASSERT_TRUE(VNET::ReadPing(b.data(), b.size(), pingBack));
    EXPECT_EQ(pingBack.echoedSessionId, 0xABCD);
    EXPECT_EQ(pingBack.sentTime, 0xDEADBEEFu);
}

TEST(TransportPacketTest, RelayPacketsMatchTheLayout)
{
    LoopbackPair wire;
    uint8_t buffer[64];

    VNET::RelayRegisterPacket registration{0x0807060504030201ull, 0x1817161514131211ull, 0x2233, 0};
    Bytes b = wire.Carry(buffer, VNET::WriteRelayRegister(buffer, sizeof(buffer), registration));
    ASSERT_EQ(b.size(), 27u);
    EXPECT_EQ(Be16(b, 0), 0);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(Bytes(b.begin() + 3, b.begin() + 7), (Bytes{0, 1, 1, 0}));
    EXPECT_EQ(b[7], 0x01);
    EXPECT_EQ(Le64(b, 15), 0x1817161514131211ull);
    EXPECT_EQ(Be16(b, 23), 0x2233);
    EXPECT_EQ(Be16(b, 25), 0);

    b = wire.Carry(buffer, VNET::WriteRelayIdPacket(buffer, sizeof(buffer), VNET::kRelayKeepAlive, 0x0A0B));
    EXPECT_EQ(b, (Bytes{0, 0, 7, 0x0A, 0x0B}));
    b = wire.Carry(buffer, VNET::WriteRelayIdPacket(buffer, sizeof(buffer), VNET::kRelayDisconnect, 0x0A0B));
    EXPECT_EQ(b, (Bytes{0, 0, 6, 0x0A, 0x0B}));
    EXPECT_EQ(VNET::WriteRelayIdPacket(buffer, sizeof(buffer), VNET::kPing, 1), 0u);

    // Answers as a relay writes them.
    const Bytes answer = {0, 0, 5, 0, 0x00, 0x03, 0x00, 0x11, 0x00, 0x12};
    VNET::RelayAnswerPacket parsed;
    ASSERT_TRUE(VNET::ReadRelayAnswer(answer.data(), answer.size(), parsed));
    EXPECT_EQ(parsed.connectionId, 3);
    EXPECT_EQ(parsed.firstRelayId, 0x11);
    EXPECT_EQ(parsed.secondRelayId, 0x12);
    uint64_t network = 0;
    const Bytes drop = {0, 0, 6, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(VNET::ReadRelayDrop(drop.data(), drop.size(), network));
    EXPECT_EQ(network, 0x0807060504030201ull);
}

TEST(TransportPacketTest, ReadersRefuseWrongSizesAndTypes)
{
    Bytes ping(27, 0);
    ping[2] = VNET::kPing;
    Bytes request(19, 0);
    request[2] = VNET::kConnectRequest;
    Bytes relayRequest(31, 0);
    relayRequest[2] = VNET::kConnectRelayRequest;
    Bytes answer(10, 0);
    answer[2] = VNET::kRelayConnect;

    struct Case { const char* what; Bytes bytes; bool (*read)(const Bytes&); bool accepted; };
    auto readPing = [](const Bytes& b) { VNET::PingPacket p; return VNET::ReadPing(b.data(), b.size(), p); };
    auto readRequest = [](const Bytes& b) { VNET::ConnectRequestPacket p; return VNET::ReadConnectRequest(b.data(), b.size(), p); };
    auto readAnswer = [](const Bytes& b) { VNET::RelayAnswerPacket p; return VNET::ReadRelayAnswer(b.data(), b.size(), p); };
    auto readDisconnect = [](const Bytes& b) { VNET::DisconnectPacket p; return VNET::ReadDisconnect(b.data(), b.size(), p); };
    auto cut = [](Bytes b, size_t size) { b.resize(size); return b; };
    auto retype = [](Bytes b, uint8_t type) { b[2] = type; return b; };
    const Case cases[] = {
        {"ping of 27", ping, readPing, true},
        {"ping of 28", cut(ping, 28), readPing, false},
        {"ping of 26", cut(ping, 26), readPing, false},
        {"request of 19", request, readRequest, true},
        {"request of 18", cut(request, 18), readRequest, false},
        {"relay request of 31", relayRequest, readRequest, true},
        {"relay request of 30", cut(relayRequest, 30), readRequest, false},
        {"request typed as ping", retype(request, VNET::kPing), readRequest, false},
        {"answer of 10", answer, readAnswer, true},
        {"answer of 11", cut(answer, 11), readAnswer, false},
        {"disconnect of 15", cut(retype(request, VNET::kDisconnect), 15), readDisconnect, false},
        {"disconnect of 16", cut(retype(request, VNET::kDisconnect), 16), readDisconnect, true},
        {"five bytes", cut(request, 5), readRequest, false},
        {"empty", Bytes(), readPing, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(c.bytes), c.accepted) << c.what;

    Bytes nonzero = request;
    nonzero[1] = 1;  // a user packet's connection ID is never a system datagram
    VNET::SystemHeader header;
    EXPECT_FALSE(VNET::ReadSystemHeader(nonzero.data(), nonzero.size(), header));
}

TEST(TransportPacketTest, UserPacketHeaderSizesAndMaskByteOrder)
{
    LoopbackPair wire;
    uint8_t buffer[64];
    VNET::UserPacketHeader header{7, 0x1001, 0x2223, 0x0506, 0x0123456789ABCDEFull};

    Bytes b = wire.Carry(buffer, VNET::WriteUserPacketHeader(buffer, sizeof(buffer), 0, header));
    EXPECT_EQ(b, (Bytes{0, 7, 0x10, 0x01, 0x22, 0x23}));

    b = wire.Carry(buffer, VNET::WriteUserPacketHeader(buffer, sizeof(buffer), 1, header));
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(Be16(b, 6), 0x0506);
    EXPECT_EQ(Be32(b, 8), 0x89ABCDEFu);  // short mask big-endian

    b = wire.Carry(buffer, VNET::WriteUserPacketHeader(buffer, sizeof(buffer), 2, header));
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(Le32(b, 8), 0x89ABCDEFu);   // bits 0-31 first, least significant byte first
    EXPECT_EQ(Le32(b, 12), 0x01234567u);
    VNET::UserPacketHeader back;
    ASSERT_EQ(VNET::ReadUserPacketHeader(b.data(), b.size(), 2, back), VNET::UserPacketError::kNone);
    EXPECT_EQ(back.receivedMask, header.receivedMask);

    struct Case { size_t size; uint32_t ackKind; VNET::UserPacketError expected; };
    const Case cases[] = {
        {5, 0, VNET::UserPacketError::kTooShort},
        {6, 0, VNET::UserPacketError::kNone},
        {11, 1, VNET::UserPacketError::kShortAcks},
        {12, 1, VNET::UserPacketError::kNone},
        {15, 2, VNET::UserPacketError::kShortAcks},
        {16, 2, VNET::UserPacketError::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VNET::ReadUserPacketHeader(b.data(), c.size, c.ackKind, back), c.expected) << c.size << " " << c.ackKind;
}

TEST(TransportPacketTest, MessagesOfEveryChannelKindRoundTrip)
{
    const uint8_t kinds[] = {VNET::Unreliable, VNET::UnreliableFragmented, VNET::UnreliableSequenced, VNET::Reliable,
                             VNET::ReliableFragmented, VNET::ReliableSequenced, VNET::StateUpdate, VNET::ReliableStateUpdate,
                             VNET::AllCost};
    uint8_t packet[512];
    size_t at = 0;
    const uint8_t payload[] = {0xAA, 0xBB, 0xCC};
    for (uint8_t channel = 0; channel < 9; ++channel)
    {
        VNET::MessageFields fields;
        fields.channel = channel;
        fields.reliableId = uint16_t(0x0100 + channel);
        fields.fragmentedId = 4;
        fields.fragmentIndex = 1;
        fields.fragmentCount = 2;
        fields.sequence = uint8_t(10 + channel);
        const size_t written = VNET::WriteMessage(packet + at, sizeof(packet) - at, kinds[channel], fields, payload, sizeof(payload));
        ASSERT_EQ(written, VNET::QOSTYPES[kinds[channel]].headerSize + 3);
        at += written;
    }
    // Hand-decoded: the ReliableFragmented message (channel 4) is 8 + 3 bytes
    // after 3+3, 6+3, 4+3, 5+3 bytes of the earlier ones.
    const size_t offset = 6 + 9 + 7 + 8;
    EXPECT_EQ(packet[offset], 4);
    EXPECT_EQ(packet[offset + 1] << 8 | packet[offset + 2], 11);
    EXPECT_EQ(packet[offset + 3] << 8 | packet[offset + 4], 0x0104);
    EXPECT_EQ(packet[offset + 5], 4);
    EXPECT_EQ(packet[offset + 6], 1);
    EXPECT_EQ(packet[offset + 7], 2);
    EXPECT_EQ(packet[offset + 8], 0xAA);

    VNET::MessageReader reader(packet, at, kinds, 9);
    VNET::MessageView view;
    for (uint8_t channel = 0; channel < 9; ++channel)
    {
        ASSERT_EQ(reader.Next(view), VNET::MessageError::kNone);
        EXPECT_EQ(view.fields.channel, channel);
        ASSERT_EQ(view.payloadSize, 3u);
        EXPECT_EQ(view.payload[2], 0xCC);
        const uint32_t flags = VNET::QOSTYPES[kinds[channel]].flags;
        EXPECT_EQ(view.fields.reliableId, (flags & VNET::kQosReliable) ? 0x0100 + channel : 0);
        EXPECT_EQ(view.fields.sequence, (flags & (VNET::kQosSequenced | VNET::kQosStateUpdate)) ? 10 + channel : 0);
        EXPECT_EQ(view.fields.fragmentCount, (flags & VNET::kQosFragmented) ? 2 : 0);
    }
    EXPECT_EQ(reader.Next(view), VNET::MessageError::kEnd);
}

TEST(TransportPacketTest, MalformedMessagesAreRefusedBeforeTheyAreRead)
{
    const uint8_t kinds[] = {VNET::Unreliable, VNET::Reliable};
    struct Case { const char* what; Bytes bytes; VNET::MessageError first; };
    const Case cases[] = {
        {"empty unreliable message", {0, 0, 3}, VNET::MessageError::kNone},
        {"length below the reliable header", {1, 0, 4, 0}, VNET::MessageError::kNotWellFormed},
        {"length above the bytes left", {0, 0, 5, 1}, VNET::MessageError::kNotWellFormed},
        {"largest length field, few bytes", {0, 0x7F, 0xFF, 1}, VNET::MessageError::kNotWellFormed},
        {"no such channel", {2, 0, 3}, VNET::MessageError::kNoSuchChannel},
        {"channel 255", {255, 0, 3}, VNET::MessageError::kNoSuchChannel},
        {"two bytes left", {0, 0}, VNET::MessageError::kTrailingBytes},
        {"nothing", {}, VNET::MessageError::kEnd},
    };
    for (const Case& c : cases)
    {
        VNET::MessageReader reader(c.bytes.data(), c.bytes.size(), kinds, 2);
        VNET::MessageView view;
        EXPECT_EQ(reader.Next(view), c.first) << c.what;
    }

    // Messages that end one byte short of the datagram's end: the first is
    // handed over, then the rest is malformed.
    const Bytes oneShort = {0, 0, 4, 9, 0};
    VNET::MessageReader reader(oneShort.data(), oneShort.size(), kinds, 2);
    VNET::MessageView view;
    ASSERT_EQ(reader.Next(view), VNET::MessageError::kNone);
    EXPECT_EQ(view.payloadSize, 1u);
    EXPECT_EQ(reader.Next(view), VNET::MessageError::kTrailingBytes);

    uint8_t out[8];
    const uint8_t big[8] = {};
    EXPECT_EQ(VNET::WriteMessage(out, sizeof(out), VNET::Reliable, {}, big, 4), 0u);  // 9 bytes do not fit 8
}

TEST(TransportPacketTest, CombinedMessageOfTwoAndThreeBytes)
{
    const uint8_t first[] = {0x11, 0x12};
    const uint8_t second[] = {0x21, 0x22, 0x23};
    uint8_t payload[16];
    const size_t lengthBytes = VNET::CombinedLengthBytes(100);
    size_t size = VNET::AppendCombinedPart(payload, sizeof(payload), lengthBytes, first, 2);
    size += VNET::AppendCombinedPart(payload + size, sizeof(payload) - size, lengthBytes, second, 3);

    uint8_t message[32];
    VNET::MessageFields fields;
    fields.reliableId = 1;
    const size_t length = VNET::WriteMessage(message, sizeof(message), VNET::Reliable, fields, payload, size, true);
    const Bytes wire(message, message + length);
    EXPECT_EQ(wire, (Bytes{0, 0x80, 12, 0, 1, 2, 0x11, 0x12, 3, 0x21, 0x22, 0x23}));

    const uint8_t kinds[] = {VNET::Reliable};
    VNET::MessageReader reader(message, length, kinds, 1);
    VNET::MessageView view;
    ASSERT_EQ(reader.Next(view), VNET::MessageError::kNone);
    EXPECT_TRUE(view.combined);
    EXPECT_EQ(view.length, 12);
    VNET::CombinedReader parts(view.payload, view.payloadSize, lengthBytes);
    const uint8_t* part = nullptr;
    size_t partSize = 0;
    ASSERT_TRUE(parts.Next(part, partSize));
    EXPECT_EQ(Bytes(part, part + partSize), Bytes(first, first + 2));
    ASSERT_TRUE(parts.Next(part, partSize));
    EXPECT_EQ(Bytes(part, part + partSize), Bytes(second, second + 3));
    EXPECT_FALSE(parts.Next(part, partSize));
    EXPECT_FALSE(parts.Malformed());

    // Two-byte lengths from 256 on; a length past the payload is malformed.
    EXPECT_EQ(VNET::CombinedLengthBytes(255), 1u);
    EXPECT_EQ(VNET::CombinedLengthBytes(256), 2u);
    const uint8_t overlong[] = {0x00, 0x05, 1, 2};
    VNET::CombinedReader bad(overlong, sizeof(overlong), 2);
    EXPECT_FALSE(bad.Next(part, partSize));
    EXPECT_TRUE(bad.Malformed());
}
}  // namespace
