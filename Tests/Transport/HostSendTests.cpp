// What a VNET host sends, read by a raw peer on 127.0.0.1 with the clock moved
// by hand: acknowledgement-only packets, combined reliable messages, the
// resend window and retransmissions, connection attempts and time-outs, the
// peer's drop rates slowing the sender, the relay registration and relayed
// connections, discovery broadcasts and disconnections.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"

namespace
{
using namespace TransportTest;

class HostSendTest : public HostFixture
{
protected:
    void DrainPeer(RawPeer& peer)
    {
        Bytes stale;
        while (peer.TryReceive(stale, 0))
        {
        }
    }
    // Pumps passes times; the datagrams of the given kind the peer got, with
    // the clock reading after the pass that sent each.
    std::vector<std::pair<uint32_t, Bytes>> Collect(int passes, uint8_t kind, RawPeer& peer)
    {
        std::vector<std::pair<uint32_t, Bytes>> seen;
        Bytes datagram;
        for (int i = 0; i < passes; ++i)
        {
            Pump();
            while (peer.TryReceive(datagram, 0))
                if (DatagramKind(datagram) == kind)
                    seen.emplace_back(m_Clock.Now(), datagram);
        }
        return seen;
    }
    std::vector<std::pair<uint32_t, Bytes>> Collect(int passes, uint8_t kind) { return Collect(passes, kind, *m_Peer); }
    // The reliable IDs of the messages of a user packet with short acknowledgements.
    static std::vector<uint16_t> ReliableIds(const Bytes& packet, size_t headerSize = 12)
    {
        std::vector<uint16_t> ids;
        for (size_t at = headerSize; at + 5 <= packet.size();)
        {
            const uint16_t length = Get16(packet, at + 1) & 0x7FFF;
            ids.push_back(Get16(packet, at + 3));
            if (length == 0)
                break;
            at += length;
        }
        return ids;
    }
};

TEST_F(HostSendTest, OneReliableMessageDrawsExactlyThreeAcknowledgementOnlyPackets)
{
    Open({VNET::Reliable, VNET::Unreliable});
    ConnectPeer();
    DrainPeer(*m_Peer);
    SendUser({Message(Shape(0, VNET::Reliable, 1, 0, {42}))}, 0, 0xFFFFFFFFu);
    const auto acks = Collect(600, kUserPacket);
    ASSERT_EQ(acks.size(), 3u);
    for (size_t i = 0; i < acks.size(); ++i)
    {
        EXPECT_EQ(acks[i].second.size(), 12u);  // the header alone
        EXPECT_EQ(Get16(acks[i].second, 6), 1);
        EXPECT_EQ(Get32(acks[i].second, 8) & 1u, 1u);
        if (i > 0)
        {
            EXPECT_GT(acks[i].first - acks[i - 1].first, 33u);
        }
    }
    const std::vector<Event> delivered = Drain(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, Bytes{42});

    // A user message leaving meanwhile carries the acknowledgement with it.
    DrainPeer(*m_Peer);
    SendUser({Message(Shape(0, VNET::Reliable, 2, 0, {43}))}, 0, 0xFFFFFFFFu);
    ASSERT_TRUE(m_Host->Send(1, 1, "u", 1));
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    EXPECT_EQ(Get16(packet, 6), 2);
    EXPECT_EQ(Get32(packet, 8) & 3u, 3u);
    ASSERT_EQ(packet.size(), 12u + 4u);
    EXPECT_EQ(packet[12], 1);
}

TEST_F(HostSendTest, SmallReliableMessagesAreCombined)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    DrainPeer(*m_Peer);
    // A 2-byte and a 3-byte payload: 02, the two bytes, 03, the three bytes,
    // after the reliable ID; the length field is 0x8000 + 12.
    ASSERT_TRUE(m_Host->Send(slot, 0, "ab", 2));
    ASSERT_TRUE(m_Host->Send(slot, 0, "cde", 3));
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    const Bytes message(packet.begin() + 12, packet.end());
    EXPECT_EQ(message, (Bytes{0, 0x80, 12, 0, 1, 2, 'a', 'b', 3, 'c', 'd', 'e'}));

    // Eleven go out as one combined message (the first and ten appended); a
    // twelfth starts the next message.
    for (uint8_t i = 0; i < 12; ++i)
        ASSERT_TRUE(m_Host->Send(slot, 0, &i, 1));
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    ASSERT_GE(packet.size(), 12u + 5u);
    EXPECT_EQ(Get16(packet, 13), 0x8000 + 5 + 11 * 2);
    EXPECT_EQ(Get16(packet, 15), 2);
    for (uint8_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(packet[17 + 2 * i], 1);
        EXPECT_EQ(packet[18 + 2 * i], i);
    }
    const size_t second = 12 + 5 + 22;
    ASSERT_EQ(packet.size(), second + 6);
    EXPECT_EQ(Get16(packet, second + 1), 6);  // not combined
    EXPECT_EQ(Get16(packet, second + 3), 3);
    EXPECT_EQ(packet[second + 5], 11);

    // The peer splits them back, as a user side does.
    m_Peer->Send(UserPacket(m_Peer->hostSlot, ++m_Peer->packetId, m_Peer->session, 1, 0, 0,
                            {Bytes(packet.begin() + 12, packet.begin() + 12 + 5 + 22)}));
    const std::vector<Event> items = Drain(5);
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[10].bytes, Bytes{10});
}

TEST_F(HostSendTest, ThirtyTwoUnacknowledgedReliableMessagesHoldTheRest)
{
    VNETConnectionConfig config;
    config.MaxCombinedReliableMessageSize = 0;  // one reliable ID per message
    Open({VNET::Reliable}, config);
    const uint16_t slot = ConnectPeer();
    DrainPeer(*m_Peer);
    for (uint8_t i = 0; i < 40; ++i)
        ASSERT_TRUE(m_Host->Send(slot, 0, &i, 1));
    std::set<uint16_t> ids;
    for (const auto& packet : Collect(300, kUserPacket))
        for (uint16_t id : ReliableIds(packet.second))
            ids.insert(id);
    ASSERT_EQ(ids.size(), 32u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 32);
    EXPECT_EQ(m_Host->Connection(slot).resend.pending, 32);

    // Acknowledging all 32 lets the other eight go (a copy of an older one
    // already packed may still leave with them).
    SendUser({}, 32, 0xFFFFFFFFu);
    ids.clear();
    for (const auto& packet : Collect(100, kUserPacket))
        for (uint16_t id : ReliableIds(packet.second))
            if (id > 32)
                ids.insert(id);
    EXPECT_EQ(ids, (std::set<uint16_t>{33, 34, 35, 36, 37, 38, 39, 40}));
}

TEST_F(HostSendTest, RetransmissionRepeatsTheMessageUntilAcknowledged)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    DrainPeer(*m_Peer);
    ASSERT_TRUE(m_Host->Send(slot, 0, "again", 5));
    const auto copies = Collect(400, kUserPacket);
    std::vector<std::pair<uint32_t, Bytes>> carrying;
    for (const auto& packet : copies)
        if (packet.second.size() > 12)
            carrying.emplace_back(packet.first, Bytes(packet.second.begin() + 12, packet.second.end()));
    ASSERT_GE(carrying.size(), 2u);
    EXPECT_EQ(carrying[1].second, carrying[0].second);  // the same reliable ID and bytes
    const uint32_t gap = carrying[1].first - carrying[0].first;
    // 2 x send interval + 1.5 x AckDelay (69 ms, at most ResendTimeout) on a
    // wheel of 10 ms ticks: it fires 60 to 70 ms on, and leaves with the next
    // send, at most a poll-model send interval (11 ms) later.
    EXPECT_GE(gap, 60u);
    EXPECT_LE(gap, 70u + 11u + 2u);

    LogCapture log;
    // An acknowledgement more than 512 behind changes nothing...
    SendUser({}, uint16_t(1 - 513), 0xFFFFFFFFu);
    Drain(2);
    EXPECT_EQ(m_Host->Connection(slot).resend.pending, 1);
    EXPECT_NE(log.Console().find("Warning: Incoming message has out of window acknowledged id; connection {1} ack Id {65024} out Id {1}"),
              std::string::npos);
    // ...distance 0 with bit 0 frees the newest, and the copies stop.
    SendUser({}, 1, 1);
    Drain(2);
    EXPECT_EQ(m_Host->Connection(slot).resend.pending, 0);
    Drain(30);  // a copy already packed leaves
    DrainPeer(*m_Peer);
    for (const auto& packet : Collect(400, kUserPacket))
        EXPECT_EQ(packet.second.size(), 12u);
}

TEST_F(HostSendTest, NineRequestsOverEighteenSecondsThenTimedOut)
{
    Open({VNET::Reliable});
    const uint16_t slot = m_Host->Connect("127.0.0.1", m_Peer->Port());
    ASSERT_NE(slot, 0);
    LogCapture log;
    std::vector<uint32_t> requests;
    Event gone;
    uint32_t goneAt = 0;
    Bytes datagram;
    for (int pass = 0; pass < 25000 && gone.type == EventType::kNothing; ++pass)
    {
        Pump();
        while (m_Peer->TryReceive(datagram, 0))
            if (DatagramKind(datagram) == 1)
                requests.push_back(m_Clock.Now());
        gone = m_Host->Pop();
        goneAt = m_Clock.Now();
    }
    ASSERT_EQ(requests.size(), 9u);
    for (size_t i = 1; i < requests.size(); ++i)
    {
        EXPECT_GE(requests[i] - requests[i - 1], 2000u);
        EXPECT_LE(requests[i] - requests[i - 1], 2000u + 10u + 11u);
    }
    EXPECT_EQ(gone.type, EventType::kDisconnect);
    EXPECT_EQ(gone.error, VNET::kErrTimedOut);
    EXPECT_GE(goneAt - requests[0], 18000u);
    EXPECT_LE(goneAt - requests[0], 18000u + 9u * 21u);
    EXPECT_NE(log.Console().find("Log: cannot connect after 10 attempt address {127.0.0.1:"), std::string::npos);
}

TEST_F(HostSendTest, SilentPeerIsClosedByTimeout)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    const uint32_t lastHeard = m_Host->Connection(slot).lastReceiveTime;
    LogCapture log;
    const Event gone = NextEvent(5000);
    EXPECT_EQ(gone.type, EventType::kDisconnect);
    EXPECT_EQ(gone.error, VNET::kErrTimedOut);
    // Between DisconnectTimeout and one ping interval (still the reduced one) later.
    const uint32_t silence = m_Clock.Now() - lastHeard;
    EXPECT_GE(silence, 2000u);
    EXPECT_LE(silence, 2000u + 100u + 10u + 2u);
    EXPECT_NE(log.Console().find("Log: connection {1} has been disconnected by timeout; address {127.0.0.1:"), std::string::npos);
    bool logged = false;
    for (const std::string& error : log.Errors())
        logged = logged || error.find("aissp: time {") == 0;
    EXPECT_TRUE(logged);
}

TEST_F(HostSendTest, PeerDropRatesSetTheSendInterval)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    VNET::ConnectionStats& stats = m_Host->Connection(slot).stats;
    auto ping = [&](uint8_t overflow, uint8_t network) {
        m_Peer->Send(Ping(++m_Peer->packetId, m_Peer->session, m_Peer->slot, m_Peer->hostSlot, m_Clock.Now(), 0, 0, m_Peer->hostSession,
                          overflow, network));
        Pump();
        return stats.sendInterval;
    };
    ASSERT_EQ(stats.sendInterval, 10u);
    EXPECT_EQ(ping(0, 6), 11u);  // above NetworkDropThreshold 5: x 1.125
    EXPECT_EQ(ping(6, 0), 12u);  // above OverflowDropThreshold 5
    EXPECT_EQ(ping(5, 5), 10u);  // at the thresholds: x 0.875
    EXPECT_EQ(ping(0, 0), 10u);  // never below MinUpdateTimeout

    // Slowing past DisconnectTimeout gives up on the connection.
    LogCapture log;
    Event gone;
    for (int i = 0; i < 80 && gone.type == EventType::kNothing; ++i)
    {
        ping(50, 50);
        gone = m_Host->Pop();
    }
    EXPECT_EQ(gone.type, EventType::kDisconnect);
    EXPECT_EQ(gone.error, VNET::kErrTimedOut);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"aissp: not update stats"});
}

TEST_F(HostSendTest, UserDisconnectSendsTheDisconnection)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    DrainPeer(*m_Peer);
    ASSERT_TRUE(m_Host->Disconnect(slot));
    Bytes disconnection;
    ASSERT_TRUE(m_Peer->ReceiveOfType(3, disconnection, Pumper()));
    ASSERT_EQ(disconnection.size(), 16u);
    EXPECT_EQ(Get16(disconnection, 5), m_Peer->hostSession);
    EXPECT_EQ(Get16(disconnection, 7), slot);
    EXPECT_EQ(Get16(disconnection, 9), m_Peer->slot);
    EXPECT_EQ(disconnection[15], 0);
    const Event gone = NextEvent();
    EXPECT_EQ(gone.type, EventType::kDisconnect);
    EXPECT_EQ(gone.error, 0);
    EXPECT_EQ(m_Host->State(slot), VNET::kConnFree);
}

// The raw peer plays the relay server: the registration, its answers and
// keep-alives, a relay's drop and the host leaving.
TEST_F(HostSendTest, RelayRegistrationAsTheRelaySeesIt)
{
    Open({VNET::Reliable});
    m_Host->RegisterAtRelay(m_Peer->Port(), 0x0102030405060708ull, 0x1112131415161718ull, 0x2122);
    Bytes request;
    ASSERT_TRUE(m_Peer->ReceiveOfType(5, request, Pumper()));
    ASSERT_EQ(request.size(), 27u);
    EXPECT_EQ(Bytes(request.begin() + 3, request.begin() + 7), (Bytes{0, 1, 1, 0}));
    EXPECT_EQ(Get32LE(request, 7), 0x05060708u);
    EXPECT_EQ(Get32LE(request, 11), 0x01020304u);
    EXPECT_EQ(Get32LE(request, 15), 0x15161718u);
    EXPECT_EQ(Get16(request, 23), 0x2122);
    EXPECT_EQ(Get16(request, 25), 0);

    auto answer = [](uint8_t error, uint16_t connection, uint16_t first, uint16_t second) {
        Bytes out = {0, 0, 5};
        Put8(out, error);
        Put16(out, connection);
        Put16(out, first);
        Put16(out, second);
        return out;
    };
    // Only the relay's own address is listened to.
    RawPeer stranger(m_Host->Port());
    stranger.Send(answer(0, 0, 9, 9));
    Drain(3);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayConnecting);

    m_Peer->Send(answer(0, 0, 5, 5));
    Drain(3);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayRegistered);
    EXPECT_EQ(m_Host->Relay().ownRelayId, 5);

    // A keep-alive per RelayKeepAliveTimeout, with the relay ID.
    const auto keepAlives = Collect(5100, 7);
    ASSERT_EQ(keepAlives.size(), 1u);
    EXPECT_EQ(keepAlives[0].second, (Bytes{0, 0, 7, 0, 5}));

    LogCapture log;
    Bytes drop = {0, 0, 6};
    Put64LE(drop, 0x99);
    m_Peer->Send(drop);
    Drain(2);
    EXPECT_NE(log.Console().find("Log: disconnection packet for network {99} doesn't match host network {102030405060708}"),
              std::string::npos);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayRegistered);

    // The relay dropping this very network ends the registration.
    Bytes ownDrop = {0, 0, 6};
    Put64LE(ownDrop, 0x0102030405060708ull);
    m_Peer->Send(ownDrop);
    Drain(2);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayLeft);
    EXPECT_EQ(m_Host->PopRelay(), EventType::kDisconnect);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayNone);

    // Registered again, the host leaves with its relay ID; a drop arriving
    // while it registers finds nothing registered.
    m_Host->RegisterAtRelay(m_Peer->Port(), 0x0102030405060708ull, 1, 1);
    ASSERT_TRUE(m_Peer->ReceiveOfType(5, request, Pumper()));
    m_Peer->Send(ownDrop);
    Drain(2);
    EXPECT_NE(log.Console().find("Log: host has been already disconnected\n"), std::string::npos);
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayConnecting);
    m_Peer->Send(answer(0, 0, 5, 5));
    Drain(2);
    ASSERT_EQ(m_Host->Relay().state.load(), VNET::kRelayRegistered);
    EXPECT_EQ(m_Host->PopRelay(), EventType::kConnect);
    m_Host->LeaveRelay();
    EXPECT_EQ(m_Host->LastError(), VNET::kErrNone);
    Bytes leave;
    ASSERT_TRUE(m_Peer->ReceiveOfType(6, leave, Pumper()));
    EXPECT_EQ(leave, (Bytes{0, 0, 6, 0, 5}));
    EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayLeft);
    EXPECT_EQ(m_Host->PopRelay(), EventType::kDisconnect);

    // Refused registrations: an error code, or two different relay IDs.
    struct Refusal
    {
        Bytes datagram;
        const char* console;
    };
    const Refusal refusals[] = {
        {answer(3, 0, 0, 0), "Error: host connection request failed with error code {3}"},
        {answer(0, 0, 4, 6), "Error: host connection request failed host nodeid assignment"},
    };
    for (const Refusal& refusal : refusals)
    {
        m_Host->RegisterAtRelay(m_Peer->Port(), 1, 1, 1);
        ASSERT_TRUE(m_Peer->ReceiveOfType(5, request, Pumper()));
        m_Peer->Send(refusal.datagram);
        Drain(2);
        EXPECT_EQ(m_Host->Relay().state.load(), VNET::kRelayLeft);
        EXPECT_NE(log.Console().find(refusal.console), std::string::npos);
        EXPECT_EQ(m_Host->PopRelay(), EventType::kDisconnect);
    }
}

// A connection through a relay: the raw peer answers as the relay, then as the
// peer behind it.
TEST_F(HostSendTest, RelayedConnectionCarriesThePrefix)
{
    VNETConnectionConfig config;
    config.RelayConnectTimeout = 300;
    Open({VNET::Reliable}, config);
    const uint16_t slot = m_Host->ConnectThroughRelay(m_Peer->Port(), 0xABCDEF, 3, 4);
    Bytes request;
    ASSERT_TRUE(m_Peer->ReceiveOfType(5, request, Pumper()));
    ASSERT_EQ(request.size(), 27u);
    EXPECT_EQ(Get16(request, 25), slot);

    Bytes answer = {0, 0, 5, 0};
    Put16(answer, slot);
    Put16(answer, 11);  // the peer's relay ID
    Put16(answer, 22);  // this connection's own
    m_Peer->Send(answer);
    // The request proper follows at the next connecting timer, through the relay.
    Bytes relayed;
    bool got = false;
    for (int i = 0; i < 10 && !got; ++i)
        got = m_Peer->Receive(relayed, Pumper(), 1000) && relayed.size() == 35u;
    ASSERT_TRUE(got);
    EXPECT_EQ(Get16(relayed, 0), 22);
    EXPECT_EQ(Get16(relayed, 2), 11);
    const Bytes proper(relayed.begin() + 4, relayed.end());
    EXPECT_EQ(proper[2], 2);
    EXPECT_EQ(Get16(proper, 19), 22);
    EXPECT_EQ(Get16(proper, 21), 11);
    EXPECT_EQ(Get32LE(proper, 23), 0xABCDEFu);
    EXPECT_EQ(Get32LE(proper, 27), 0u);

    // The peer's ping arrives through the relay without a prefix.
    const uint16_t session = Get16(proper, 5);
    m_Peer->Send(Ping(300, 0x5555, 9, slot, 1, 0, 0, session));
    ASSERT_EQ(NextEvent().type, EventType::kConnect);
    DrainPeer(*m_Peer);
    ASSERT_TRUE(m_Host->Send(slot, 0, "r", 1));
    // Pings through the relay carry the prefix too; the user packet is the
    // one whose field after the prefix names the peer's slot.
    Bytes packet;
    got = false;
    for (int i = 0; i < 100 && !got; ++i)
        got = m_Peer->Receive(packet, Pumper(), 100) && packet.size() > 6 && Get16(packet, 4) != 0;
    ASSERT_TRUE(got);
    ASSERT_EQ(packet.size(), 4u + 12u + 6u);
    EXPECT_EQ(Get16(packet, 0), 22);
    EXPECT_EQ(Get16(packet, 2), 11);
    EXPECT_EQ(Get16(packet, 4), 9);
    EXPECT_EQ(packet[4 + 12 + 5], 'r');
}

TEST_F(HostSendTest, RelayedRequestIsAnsweredThroughTheRelay)
{
    Open({VNET::Reliable});
    Bytes request = SystemHeader(2, ++m_Peer->packetId, m_Peer->session, m_Peer->slot, 0);
    Put32(request, 0x00010001);
    Put32LE(request, m_Crc);
    Put16(request, 31);  // the requester's own relay ID
    Put16(request, 41);  // its peer's: this host's
    Put64LE(request, 0x77);
    ASSERT_EQ(request.size(), 31u);
    m_Peer->Send(request);
    Bytes ping;
    ASSERT_TRUE(m_Peer->Receive(ping, Pumper()));
    ASSERT_EQ(ping.size(), 31u);
    EXPECT_EQ(Get16(ping, 0), 41);  // own relay ID: the request's peer relay ID
    EXPECT_EQ(Get16(ping, 2), 31);  // peer relay ID: the request's own
    EXPECT_EQ(ping[4 + 2], 4);
    EXPECT_EQ(m_Host->Connection(1).relay.networkId, 0x77u);
}

TEST_F(HostSendTest, DiscoveryBroadcastsAreCheckedAgainstTheCredentials)
{
    Open({VNET::Reliable});
    VNET::LocalDiscoveryCredential credential;
    credential.key = 0x01020304;
    credential.version = 7;
    credential.subversion = 8;
    m_Host->SetCredentials(0x01020304, 7, 8);
    auto broadcast = [](const VNET::LocalDiscoveryCredential& c, const std::string& message) {
        Bytes out = {0, 0, 9};
        Put16(out, 4321);
        uint8_t block[VNET::LocalDiscoveryCredential::kSize];
        c.WriteTo(block);
        out.insert(out.end(), block, block + sizeof(block));
        out.insert(out.end(), message.begin(), message.end());
        return out;
    };
    LogCapture log;
    m_Peer->Send(broadcast(credential, "game here"));
    VNET::LocalDiscoveryCredential other = credential;
    other.subversion = 9;
    m_Peer->Send(broadcast(other, "not for us"));
    Bytes short48 = broadcast(credential, "");
    short48.pop_back();
    m_Peer->Send(short48);
    const std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::kBroadcast);
    EXPECT_EQ(std::string(events[0].bytes.begin(), events[0].bytes.end()), "game here");
    EXPECT_EQ(events[0].port, 4321);  // the sender's host port, not its socket's
    EXPECT_NE(log.Console().find("incoming broadcast packet has wrong credentials"), std::string::npos);
}
}  // namespace
