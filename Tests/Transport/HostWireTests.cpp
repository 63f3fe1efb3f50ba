// A VNET host against a raw UDP socket playing the peer, over 127.0.0.1: the
// datagrams the host writes are read back by hand at their documented
// offsets, and datagrams crafted by hand get the host's answers. The reactor
// runs in the poll model on the test's thread with a clock the test moves, so
// every timer case is exact.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Transport/Host.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"

namespace
{
using namespace TransportTest;
class HostWireTest : public HostFixture
{
};

TEST_F(HostWireTest, ConnectionRequestPingAndUserPacketAsWritten)
{
    Open({VNET::Reliable, VNET::Unreliable});
    const uint16_t slot = m_Host->Connect("127.0.0.1", m_Peer->Port());
    ASSERT_EQ(slot, 1);

    Bytes request;
    ASSERT_TRUE(m_Peer->ReceiveOfType(1, request, Pumper()));
    ASSERT_EQ(request.size(), 19u);
    EXPECT_EQ(Get16(request, 0), 0);
    const uint16_t requestId = Get16(request, 3);
    const uint16_t session = Get16(request, 5);
    EXPECT_EQ(session & 1, 1);
    EXPECT_EQ(Get16(request, 7), slot);
    EXPECT_EQ(Get16(request, 9), 0);
    EXPECT_EQ(Get32(request, 11), 0x00010001u);
    EXPECT_EQ(Get32LE(request, 15), m_Crc);

    // The peer accepts with a ping from its slot 9, echoing the host's session.
    const uint16_t peerSession = 0x4321 | 1;
    m_Peer->Send(Ping(500, peerSession, 9, slot, 77, 0, 0, session));
    const Event connected = NextEvent();
    EXPECT_EQ(connected.type, EventType::kConnect);
    EXPECT_EQ(m_Host->State(slot), VNET::kConnConnected);

    // The answer goes out before the peer's time stamp is stored; the next
    // ping, on the reduced interval, carries it back with the hold time.
    Bytes ping;
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, ping, Pumper()));
    ASSERT_EQ(ping.size(), 27u);
    EXPECT_EQ(Get16(ping, 3), uint16_t(requestId + 1));
    EXPECT_EQ(Get16(ping, 5), session);
    EXPECT_EQ(Get16(ping, 7), slot);
    EXPECT_EQ(Get16(ping, 9), 9);
    EXPECT_EQ(Get32(ping, 15), 0u);
    EXPECT_EQ(Get16LE(ping, 25), peerSession);
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, ping, Pumper()));
    EXPECT_EQ(Get32(ping, 15), 77u);
    EXPECT_GE(Get32(ping, 19), 100u);  // held from its arrival to this send
    EXPECT_LE(Get32(ping, 19), 112u);

    ASSERT_TRUE(m_Host->Send(slot, 0, "hello", 5));
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    ASSERT_EQ(packet.size(), 12u + 10u);
    EXPECT_EQ(Get16(packet, 0), 9);
    EXPECT_EQ(Get16(packet, 4), session);
    EXPECT_EQ(Get16(packet, 6), 0);             // nothing reliable received yet
    EXPECT_EQ(Get32(packet, 8), 0xFFFFFFFFu);  // the window starts full
    EXPECT_EQ(packet[12], 0);                  // channel
    EXPECT_EQ(Get16(packet, 13), 10);          // 5-byte header + payload
    EXPECT_EQ(Get16(packet, 15), 1);           // the first reliable ID
    EXPECT_EQ(std::string(packet.begin() + 17, packet.end()), "hello");
}

TEST_F(HostWireTest, AcceptedRequestIsAnsweredWithAPingAndConfirmedByTheNext)
{
    Open({VNET::Unreliable});
    m_Peer->Send(ConnectRequest(++m_Peer->packetId, m_Peer->session, m_Peer->slot, 0x00010001, m_Crc));
    Bytes ping;
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, ping, Pumper()));
    EXPECT_EQ(Get16(ping, 7), 1);  // the first default slot
    EXPECT_EQ(Get16(ping, 9), m_Peer->slot);
    EXPECT_EQ(Get16LE(ping, 25), m_Peer->session);
    EXPECT_EQ(m_Host->State(1), VNET::kConnAcceptPending);
    EXPECT_EQ(m_Host->Pop().type, EventType::kNothing);

    m_Peer->hostSlot = 1;
    m_Peer->hostSession = Get16(ping, 5);
    m_Peer->Send(Ping(++m_Peer->packetId, m_Peer->session, m_Peer->slot, 1, 1, Get32(ping, 11), 0, m_Peer->hostSession));
    const Event connected = NextEvent();
    EXPECT_EQ(connected.type, EventType::kConnect);
    EXPECT_EQ(connected.connection, 1);
}

TEST_F(HostWireTest, RepeatedRequestKeepsItsSlotAndAnotherPeerGetsTheNext)
{
    Open({VNET::Unreliable});
    Bytes first, second;
    m_Peer->Send(ConnectRequest(++m_Peer->packetId, m_Peer->session, m_Peer->slot, 0x00010001, m_Crc));
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, first, Pumper()));
    // The answer was "lost": the same request again.
    m_Peer->Send(ConnectRequest(++m_Peer->packetId, m_Peer->session, m_Peer->slot, 0x00010001, m_Crc));
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, second, Pumper()));
    EXPECT_EQ(Get16(first, 7), 1);
    EXPECT_EQ(Get16(second, 7), 1);
    EXPECT_EQ(Get16(second, 5), Get16(first, 5));
    EXPECT_EQ(m_Host->State(2), VNET::kConnFree);

    RawPeer other(m_Host->Port());
    other.session = 0x7777;
    other.Send(ConnectRequest(++other.packetId, other.session, other.slot, 0x00010001, m_Crc));
    Bytes third;
    ASSERT_TRUE(other.ReceiveOfType(4, third, Pumper()));
    EXPECT_EQ(Get16(third, 7), 2);
}

TEST_F(HostWireTest, MismatchedRequestsAreRefusedWithTheirReason)
{
    Open({VNET::Reliable});
    struct Case
    {
        uint32_t version;
        uint32_t crc;
        uint8_t reason;
    };
    const Case cases[] = {
        {0x00010002, m_Crc, 9},
        {0x00010001, m_Crc ^ 1, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.reason));
        m_Peer->Send(ConnectRequest(++m_Peer->packetId, m_Peer->session, m_Peer->slot, c.version, c.crc));
        Bytes refusal;
        ASSERT_TRUE(m_Peer->ReceiveOfType(3, refusal, Pumper()));
        ASSERT_EQ(refusal.size(), 16u);
        EXPECT_EQ(Get16(refusal, 3), 0);  // packet ID
        EXPECT_EQ(Get16(refusal, 5), 0);  // session
        EXPECT_EQ(Get16(refusal, 7), 0);  // sender slot
        EXPECT_EQ(Get16(refusal, 9), m_Peer->slot);
        EXPECT_EQ(Get32LE(refusal, 11), 0x00010001u);
        EXPECT_EQ(refusal[15], c.reason);
        EXPECT_EQ(m_Host->State(1), VNET::kConnFree);
    }
}

TEST_F(HostWireTest, DisconnectionReasonsOnReceipt)
{
    Open({VNET::Unreliable});
    struct Case
    {
        uint8_t reason;
        const char* console;
        uint8_t error;
    };
    const Case cases[] = {
        {0, nullptr, 0},
        {4, "Log: Connected peer has not got free resources\n", 4},
        {9, "Log: Library version mismatch\n", 9},
        {10, "Log: Channel configuration mismatch\n", 10},
        {77, "Error: Hack attack in disconnect packet\n", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.reason));
        m_Peer->session = uint16_t(m_Peer->session + 2);
        const uint16_t slot = ConnectPeer();
        LogCapture log;
        m_Peer->Send(Disconnect(m_Peer->session, m_Peer->slot, slot, c.reason));
        const Event gone = NextEvent();
        EXPECT_EQ(gone.type, EventType::kDisconnect);
        EXPECT_EQ(gone.connection, slot);
        EXPECT_EQ(gone.error, c.error);
        if (c.console != nullptr)
        {
            EXPECT_NE(log.Console().find(c.console), std::string::npos) << log.Console();
        }
        EXPECT_EQ(m_Host->State(slot), VNET::kConnFree);
    }
}

// Each crafted datagram on an established connection: the console line it
// draws, and whether it closes the connection with kErrMalformedMessage.
TEST_F(HostWireTest, CraftedDatagramsGetTheirAnswers)
{
    // Channel 0 reliable, 1 unreliable: short acknowledgements (12-byte header).
    Open({VNET::Reliable, VNET::Unreliable});
    struct Case
    {
        const char* name;
        std::function<Bytes(RawPeer&)> datagram;
        const char* console;
        bool closes;
    };
    auto user = [](RawPeer& p, std::vector<Bytes> messages) {
        return UserPacket(p.hostSlot, ++p.packetId, p.session, 1, 0, 0, messages);
    };
    const Bytes payload = {1, 2, 3};
    const std::vector<Case> cases = {
        {"five bytes", [](RawPeer&) { return Bytes{0, 1, 0, 2, 0}; }, "Received packet has size less than Packet header", false},
        {"user packet for the slot count",
         [](RawPeer& p) { return UserPacket(5, ++p.packetId, p.session, 1, 0, 0, {}); }, "wrong connectionId in received user packet", false},
        {"user packet of another session",
         [](RawPeer& p) { return UserPacket(p.hostSlot, ++p.packetId, uint16_t(p.session + 2), 1, 0, 0, {}); },
         "received user packet belongs to wrong session", false},
        {"system packet of 11 bytes", [](RawPeer& p) { return SystemHeader(4, ++p.packetId, p.session, p.slot, p.hostSlot); },
         "size less than system message header", false},
        {"system packet for the slot count",
         [](RawPeer& p) { return Ping(++p.packetId, p.session, p.slot, 5, 1, 0, 0, p.hostSession); },
         "received system packet has wrong connection id", false},
        {"system packet of another session",
         [](RawPeer& p) { return Ping(++p.packetId, uint16_t(p.session + 2), p.slot, p.hostSlot, 1, 0, 0, p.hostSession); },
         "received system packet belongs to wrong session", false},
        {"unknown system type",
         [](RawPeer& p) {
             Bytes b = SystemHeader(8, ++p.packetId, p.session, p.slot, p.hostSlot);
             b.push_back(0);
             return b;
         },
         "received unknown type of system request", false},
        {"ping of 28 bytes",
         [](RawPeer& p) {
             Bytes b = Ping(++p.packetId, p.session, p.slot, p.hostSlot, 1, 0, 0, p.hostSession);
             b.push_back(0);
             return b;
         },
         "malformed ping received", false},
        {"acknowledgement from the future",
         [](RawPeer& p) { return UserPacket(p.hostSlot, ++p.packetId, p.session, 1, 600, 1, {}); },
         "Incoming message has out of window acknowledged id", false},
        {"message for a channel that does not exist",
         [&](RawPeer& p) { return user(p, {Message(Shape(2, VNET::Unreliable, 0, 0, payload))}); }, "message for non-existing channel",
         true},
        {"message longer than the bytes left",
         [&](RawPeer& p) {
             MessageShape shape = Shape(1, VNET::Unreliable, 0, 0, payload);
             shape.lengthAdjust = 1;
             return user(p, {Message(shape)});
         },
         "this packet is not well formed", true},
        {"message shorter than its channel's header",
         [&](RawPeer& p) {
             MessageShape shape = Shape(0, VNET::Reliable, 1, 0, {});
             shape.lengthAdjust = -1;
             Bytes b = user(p, {Message(shape)});
             b.pop_back();  // the length now matches the bytes: 4, below the header's 5
             return b;
         },
         "this packet is not well formed", true},
        {"messages ending one byte short of the datagram",
         [&](RawPeer& p) {
             Bytes b = user(p, {Message(Shape(1, VNET::Unreliable, 0, 0, payload))});
             b.push_back(0xAA);
             return b;
         },
         "not well formed packet received; connection.", true},
        {"no room for the acknowledgement block",
         [](RawPeer& p) {
             Bytes b = UserPacket(p.hostSlot, ++p.packetId, p.session, 1, 0, 0, {});
             b.resize(11);
             return b;
         },
         "received packet too short to hold regular acks", true},
        {"datagram above the receive limit",
         [&](RawPeer& p) { return user(p, {Message(Shape(1, VNET::Unreliable, 0, 0, Bytes(1500, 7)))}); },
         "received not well-formed packet, connection", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Peer->session = uint16_t(m_Peer->session + 4);
        const uint16_t slot = ConnectPeer();
        const uint32_t heardBefore = m_Host->Connection(slot).lastReceiveTime;
        LogCapture log;
        m_Peer->Send(c.datagram(*m_Peer));
        const std::vector<Event> events = Drain(20);
        EXPECT_NE(log.Console().find(c.console), std::string::npos) << log.Console();
        if (c.closes)
        {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().type, EventType::kDisconnect);
            EXPECT_EQ(events.back().error, VNET::kErrMalformedMessage);
        }
        else
        {
            EXPECT_EQ(m_Host->State(slot), VNET::kConnConnected);
            for (const Event& event : events)
                EXPECT_EQ(event.type, EventType::kData);
            m_Host->Disconnect(slot);
            Drain(20);
        }
        if (std::string(c.name) == "ping of 28 bytes")
        {
            EXPECT_NE(m_Host->Connection(slot).lastReceiveTime, heardBefore);  // counted as heard from
        }
    }
}

TEST_F(HostWireTest, ReplayedPacketIsDroppedOnce)
{
    Open({VNET::Unreliable});
    ConnectPeer();
    const Bytes packet = UserPacket(m_Peer->hostSlot, ++m_Peer->packetId, m_Peer->session, 0, 0, 0,
                                    {Message(Shape(0, VNET::Unreliable, 0, 0, {5}))});
    LogCapture log;
    m_Peer->Send(packet);
    m_Peer->Send(packet);
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes{5});
    EXPECT_NE(log.Console().find("Warning: Packet has been already received, connection {1}"), std::string::npos);
    EXPECT_EQ(m_Library->Context().incomingMessages.load(), 1u);  // the library counts what was delivered
}

// Another socket that knows the slot, the session and the packet IDs is still
// not the peer: its user packets, pings and disconnections are dropped.
TEST_F(HostWireTest, StrangerNamingTheConnectionIsIgnored)
{
    Open({VNET::Unreliable});
    const uint16_t slot = ConnectPeer();
    RawPeer stranger(m_Host->Port());
    stranger.Send(UserPacket(slot, ++m_Peer->packetId, m_Peer->session, 0, 0, 0, {Message(Shape(0, VNET::Unreliable, 0, 0, {66}))}));
    stranger.Send(Ping(++m_Peer->packetId, m_Peer->session, m_Peer->slot, slot, 1, 0, 0, m_Peer->hostSession, 90, 90));
    stranger.Send(Disconnect(m_Peer->session, m_Peer->slot, slot, 0));
    EXPECT_TRUE(Drain(10).empty());
    EXPECT_EQ(m_Host->State(slot), VNET::kConnConnected);
    EXPECT_EQ(m_Host->Connection(slot).stats.sendInterval, 10u);
    // The peer itself still gets through, with a later packet ID.
    SendUser({Message(Shape(0, VNET::Unreliable, 0, 0, {67}))});
    const std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes{67});
}

TEST_F(HostWireTest, EmptyPacketAndEmptyMessage)
{
    Open({VNET::Unreliable});
    ConnectPeer();
    // Six bytes without acknowledgements: valid, carries nothing.
    SendUser({});
    // A length of 3 on an unreliable channel: an empty message.
    SendUser({Message(Shape(0, VNET::Unreliable, 0, 0, {}))});
    const std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::kData);
    EXPECT_TRUE(events[0].bytes.empty());
    EXPECT_EQ(m_Host->State(1), VNET::kConnConnected);
}

TEST_F(HostWireTest, LongAcknowledgementsNeedSixteenBytes)
{
    VNETConnectionConfig config;
    config.SetAcks(true);
    Open({VNET::Reliable}, config);
    ASSERT_EQ(m_Host->Topology().DefaultConfig.AckKind, 2u);
    ConnectPeer();
    // The long mask travels as two little-endian words; all 64 bits set.
    SendUser({}, 0, ~uint64_t(0));
    Drain(5);
    EXPECT_EQ(m_Host->State(1), VNET::kConnConnected);
    Bytes fifteen = UserPacket(m_Peer->hostSlot, ++m_Peer->packetId, m_Peer->session, 2, 0, 0, {});
    fifteen.resize(15);
    m_Peer->Send(fifteen);
    const std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::kDisconnect);
    EXPECT_EQ(events[0].error, VNET::kErrMalformedMessage);
}

TEST_F(HostWireTest, ReliableWindowStartsAtOneAndDropsDuplicates)
{
    Open({VNET::Reliable});
    ConnectPeer();
    LogCapture log;
    SendUser({Message(Shape(0, VNET::Reliable, 33, 0, {33}))});
    EXPECT_TRUE(Drain(5).empty());
    EXPECT_NE(log.Console().find("Warning: receive reliable message younger than window size last was {0} incoming is {33}"),
              std::string::npos);

    // ID 32 fits the 32-wide window; two copies in one datagram give one message.
    SendUser({Message(Shape(0, VNET::Reliable, 32, 0, {32})), Message(Shape(0, VNET::Reliable, 32, 0, {32}))});
    const std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes{32});
    // The acknowledgement the host sends back: newest 32, only bit 0.
    Bytes ack;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, ack, Pumper()));
    EXPECT_EQ(Get16(ack, 6), 32);
    EXPECT_EQ(Get32(ack, 8), 1u);
}

TEST_F(HostWireTest, ExhaustedEventPoolDropsTheRestUnacknowledged)
{
    // Two events may be waiting; a third is given, the fourth refused.
    Open({VNET::Reliable}, VNETConnectionConfig(), 4, PollProfile(), 2);
    ConnectPeer();
    std::vector<Bytes> messages;
    for (uint16_t id = 1; id <= 5; ++id)
        messages.push_back(Message(Shape(0, VNET::Reliable, id, 0, {uint8_t(id)})));
    SendUser(messages);
    for (int i = 0; i < 5; ++i)
        Pump();
    VNET::NetConnection& connection = m_Host->Connection(1);
    EXPECT_EQ(connection.received.Newest(), 3);
    EXPECT_EQ(connection.stats.bytesDropped, 2u * 6u);
    EXPECT_EQ(m_Host->State(1), VNET::kConnConnected);
    // The next ping reports the overflow: 12 of 30 message bytes dropped.
    Bytes ping;
    while (m_Peer->TryReceive(ping, 0))
    {
    }
    ASSERT_TRUE(m_Peer->ReceiveOfType(4, ping, Pumper()));
    EXPECT_EQ(ping[23], 40);

    std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 3u);
    // The peer resends the two that were never acknowledged.
    SendUser({Message(Shape(0, VNET::Reliable, 4, 0, {4})), Message(Shape(0, VNET::Reliable, 5, 0, {5}))});
    events = Drain(5);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].bytes, Bytes{5});
}

TEST_F(HostWireTest, SequencedChannelsDeliverInOrder)
{
    Open({VNET::UnreliableSequenced, VNET::ReliableSequenced});
    ConnectPeer();
    auto numbers = [](const std::vector<Event>& events, uint8_t channel) {
        Bytes out;
        for (const Event& event : events)
            if (event.channel == channel && !event.bytes.empty())
                out.push_back(event.bytes[0]);
        return out;
    };
    // Unreliable sequenced: 5, 4, 6 deliver 5 and 6.
    for (uint8_t sequence : {5, 4, 6})
        SendUser({Message(Shape(0, VNET::UnreliableSequenced, 0, sequence, {sequence}))}, 0, 0);
    EXPECT_EQ(numbers(Drain(10), 0), (Bytes{5, 6}));

    // Reliable sequenced: 2 overtaking 1, then 3, 5 ahead of 4: everything in order.
    uint16_t reliableId = 0;
    auto sendSequenced = [&](uint8_t sequence) {
        SendUser({Message(Shape(1, VNET::ReliableSequenced, ++reliableId, sequence, {sequence}))}, 0, 0);
        return numbers(Drain(5), 1);
    };
    EXPECT_EQ(sendSequenced(2), Bytes{});
    EXPECT_EQ(sendSequenced(1), (Bytes{1, 2}));
    EXPECT_EQ(sendSequenced(3), (Bytes{3}));
    EXPECT_EQ(sendSequenced(5), Bytes{});
    EXPECT_EQ(sendSequenced(4), (Bytes{4, 5}));
}

TEST_F(HostWireTest, StateUpdatesBeforeTheUserLooksLeaveOnlyTheNewest)
{
    Open({VNET::StateUpdate, VNET::UnreliableFragmented});
    ConnectPeer();
    for (uint8_t sequence : {1, 2, 3})
        SendUser({Message(Shape(0, VNET::StateUpdate, 0, sequence, {uint8_t(10 * sequence)}))});
    for (int i = 0; i < 5; ++i)
        Pump();
    // One notice waits in the queue; the channel's slot holds the newest update.
    EXPECT_EQ(m_Host->ReceivedEvents().InUse(), 1u);
    const std::vector<Event> events = Drain(2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes{30});

    // Fragments arrive out of order and are delivered as one message once the
    // last is in: 2, 0, 1 of message 4.
    for (uint8_t index : {2, 0, 1})
    {
        MessageShape fragment = Shape(1, VNET::UnreliableFragmented, 0, 0, {uint8_t(index * 2), uint8_t(index * 2 + 1)});
        fragment.fragmentedId = 4;
        fragment.fragmentIndex = index;
        fragment.fragmentCount = 3;
        SendUser({Message(fragment)});
        const std::vector<Event> fragments = Drain(5);
        if (index != 1)
        {
            EXPECT_TRUE(fragments.empty());
            continue;
        }
        ASSERT_EQ(fragments.size(), 1u);
        EXPECT_EQ(fragments[0].channel, 1);
        EXPECT_EQ(fragments[0].bytes, (Bytes{0, 1, 2, 3, 4, 5}));
    }
}
}  // namespace
