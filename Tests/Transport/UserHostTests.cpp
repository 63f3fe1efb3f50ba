// The user host as scripts meet it through the library manager, against a raw
// UDP peer on 127.0.0.1 (poll model, clock moved by hand): connection slots
// and reserved IDs, the refusals of Send, fragments on the wire and their
// reassembly (hostile fields included), combined messages, state updates,
// short receive buffers, statistics and socket address records.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"

namespace
{
using namespace TransportTest;

// One message of a user packet as the peer reads it.
struct WireMessage
{
    uint8_t channel = 0;
    uint16_t reliableId = 0;
    uint8_t fragmentedId = 0, fragmentIndex = 0, fragmentCount = 0;
    Bytes payload;
};

// The messages after a user header of headerSize bytes, for channels of the given kinds.
std::vector<WireMessage> ReadMessages(const Bytes& packet, size_t headerSize, const std::vector<uint8_t>& kinds)
{
    std::vector<WireMessage> messages;
    size_t at = headerSize;
    while (at + 3 <= packet.size())
    {
        WireMessage message;
        message.channel = packet[at];
        const uint16_t length = Get16(packet, at + 1) & 0x7FFF;
        const uint32_t flags = VNET::QosRowOf(kinds.at(message.channel)).flags;
        size_t field = at + 3;
        if (flags & VNET::kQosReliable)
        {
            message.reliableId = Get16(packet, field);
            field += 2;
        }
        if (flags & VNET::kQosFragmented)
        {
            message.fragmentedId = packet[field];
            message.fragmentIndex = packet[field + 1];
            message.fragmentCount = packet[field + 2];
            field += 3;
        }
        if (flags & (VNET::kQosSequenced | VNET::kQosStateUpdate))
            ++field;
        message.payload.assign(packet.begin() + long(field), packet.begin() + long(at + length));
        messages.push_back(message);
        at += length;
    }
    return messages;
}

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

class UserHostTest : public HostFixture
{
protected:
    int Id() const { return m_Host->Id(); }
    // A user packet of one fragment from the raw peer.
    void SendFragment(uint8_t channel, uint8_t qos, uint8_t id, uint8_t index, uint8_t count, Bytes payload, uint16_t reliableId = 0)
    {
        SendFragmentFrom(*m_Peer, channel, qos, id, index, count, std::move(payload), reliableId);
    }
    void SendFragmentFrom(RawPeer& peer, uint8_t channel, uint8_t qos, uint8_t id, uint8_t index, uint8_t count, Bytes payload,
                          uint16_t reliableId = 0)
    {
        MessageShape fragment = Shape(channel, qos, reliableId, 0, std::move(payload));
        fragment.fragmentedId = id;
        fragment.fragmentIndex = index;
        fragment.fragmentCount = count;
        SendUserFrom(peer, {Message(fragment)});
    }
    void SendUserFrom(RawPeer& peer, const std::vector<Bytes>& messages)
    {
        const uint32_t ackKind = m_Host->Topology().DefaultConfig.AckKind;
        peer.Send(UserPacket(peer.hostSlot, ++peer.packetId, peer.session, ackKind, 0, 0, messages));
    }
    // The host reads what came and the script takes its events, every few
    // datagrams, so that a run of them never overflows the socket.
    void Paced(std::vector<Event>& events)
    {
        if (++m_Paced % 32 != 0)
            return;
        for (const Event& event : Drain(1))
            events.push_back(event);
    }
    // From the raw peer: on each of the first `channels` channels, `messages`
    // reliable fragmented messages of 18 fragments, each without its last
    // but with every reliable ID sent (so the window never stalls). What the
    // script got meanwhile.
    std::vector<Event> SendUnfinishedMessages(uint8_t channels, uint8_t messages)
    {
        std::vector<Event> events;
        uint16_t reliableId = 0;
        for (uint8_t channel = 0; channel < channels; ++channel)
            for (uint8_t message = 1; message <= messages; ++message)
                for (uint8_t index = 0; index < 17; ++index)
                {
                    SendFragment(channel, VNET::ReliableFragmented, message, index, 18, Pattern(500, index), ++reliableId);
                    Paced(events);
                }
        for (const Event& event : Drain(5))
            events.push_back(event);
        return events;
    }
    static bool Delivered(const std::vector<Event>& events, uint16_t connection, uint8_t channel, const Bytes& bytes)
    {
        for (const Event& event : events)
            if (event.type == EventType::kData && event.connection == connection && event.channel == channel && event.bytes == bytes)
                return true;
        return false;
    }

    int m_Paced = 0;
};

TEST(UserHostSlots, ReservedAndDefaultConnectionIds)
{
    VNET::NetLibraryManager library(PollProfile());
    VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 4);
    topology.AddSpecialConnectionConfig(topology.DefaultConfig);
    VnetDriver::HostHandle host(library, topology);
    ASSERT_TRUE(host.IsRunning());
    EXPECT_EQ(host.User().SlotCount(), 6);
    struct Case
    {
        int exception;
        uint16_t id;
        uint8_t error;
        const char* logged;
    };
    const Case cases[] = {
        {0, 2, 0, nullptr},
        {0, 3, 0, nullptr},
        {0, 4, 0, nullptr},
        {0, 5, 0, nullptr},
        {0, 0, VNET::kErrOutOfResources, "No free connection"},
        {1, 1, 0, nullptr},
        {1, 0, VNET::kErrOutOfResources, " Connection {1} has been already in use"},
        {2, 0, VNET::kErrOutOfResources, "connection Id {2} greater then registered amount of connection exceptions"},
    };
    RawPeer silent(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.exception);
        LogCapture log;
        EXPECT_EQ(host.Connect("127.0.0.1", silent.Port(), c.exception), c.id);
        EXPECT_EQ(host.LastError(), c.error);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
    // A slot that is still connecting cannot be disconnected.
    EXPECT_EQ(host.State(2), VNET::kConnConnectRequested);
    EXPECT_FALSE(host.Disconnect(2));
    EXPECT_EQ(host.LastError(), VNET::kErrUnknownConnection);
    // Addresses that cannot be filled in give the slot back.
    LogCapture log;
    VnetDriver::HostHandle other(library, topology);
    EXPECT_EQ(other.Connect("", 1000), 0);
    EXPECT_EQ(other.LastError(), VNET::kErrInvalidOperation);
    EXPECT_EQ(other.Connect("no.such.address", 1000), 0);
    EXPECT_EQ(other.LastError(), VNET::kErrInvalidOperation);
    EXPECT_EQ(other.State(2), VNET::kConnFree);
    EXPECT_TRUE(log.Contains("Wrong ip address {} or port {1000}"));
    EXPECT_TRUE(log.Contains("Wrong ip address {no.such.address} or port {1000}"));
}

TEST_F(UserHostTest, SendRefusals)
{
    Open({VNET::Reliable, VNET::Unreliable});
    const uint16_t slot = ConnectPeer();
    const uint8_t payload[4] = {1, 2, 3, 4};
    struct Case
    {
        int connection;
        int channel;
        const uint8_t* data;
        int length;
        uint8_t error;
        const char* logged;
    };
    const Case cases[] = {
        {0, 0, payload, 4, VNET::kErrUnknownConnection, nullptr},
        {m_Host->User().SlotCount(), 0, payload, 4, VNET::kErrUnknownConnection, nullptr},
        {slot, 2, payload, 4, VNET::kErrUnknownChannel, "Wrong channelId {2} for connectionId {1}"},
        {slot, 0, nullptr, 4, VNET::kErrInvalidOperation, "Data buffer is not initialized"},
        {2, 0, payload, 4, VNET::kErrUnknownConnection, "Attempt to send to not connected connection {2}"},
        {slot, 0, payload, 0, VNET::kErrMalformedMessage, "Cannot send message of 0 bytes length"},
        {slot, 0, payload, 65528, VNET::kErrMessageTooLong, "Max message size cannot be greater than 65527"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connection * 100 + c.channel);
        LogCapture log;
        uint8_t error = 0;
        EXPECT_FALSE(m_Library->Send(Id(), c.connection, c.channel, c.data, c.length, error));
        EXPECT_EQ(error, c.error);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        }
    }
}

// A game that keeps sending into a full queue meets the refusal thousands of
// times a second: it is logged once a second, with the count held back.
TEST_F(UserHostTest, RefusalsUnderLoadAreLoggedOnceASecond)
{
    VNETConnectionConfig config;
    config.MaxSentMessageQueueSize = 4;
    Open({VNET::Reliable}, config);
    const uint16_t slot = ConnectPeer();
    const uint8_t payload[4] = {1, 2, 3, 4};
    LogCapture log;
    auto refusals = [&] {
        size_t count = 0;
        for (const CapturedLog& entry : log.Entries())
            count += entry.message.find("no free events for message") != std::string::npos ? 1 : 0;
        return count;
    };
    uint8_t error = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_Library->Send(Id(), slot, 0, payload, 4, error));
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_FALSE(m_Library->Send(Id(), slot, 0, payload, 4, error));
        EXPECT_EQ(error, VNET::kErrOutOfResources);
    }
    EXPECT_EQ(refusals(), 1u);
    m_Clock.Advance(1000);
    EXPECT_FALSE(m_Library->Send(Id(), slot, 0, payload, 4, error));
    ASSERT_EQ(refusals(), 2u);
    EXPECT_TRUE(log.Contains("no free events for message (999 more like it were not logged; this message is logged at most once every 1 s)"))
        << log.Console();
}

// The largest message of an unfragmented channel is what a packet holds
// beside its user header and a relay prefix; a longer one could never leave
// and would hold the connection's queue for good.
TEST_F(UserHostTest, UnfragmentedMessagesMustFitAPacket)
{
    Open({VNET::Reliable});
    const uint16_t slot = ConnectPeer();
    const size_t largest = 1500 - 12 - 4 - 5;
    LogCapture log;
    uint8_t error = 0;
    const Bytes tooLong = Pattern(1500, 3);
    EXPECT_FALSE(m_Library->Send(Id(), slot, 0, tooLong.data(), int(tooLong.size()), error));
    EXPECT_EQ(error, VNET::kErrMessageTooLong);
    EXPECT_TRUE(log.Contains("Channel {0} for connection {1} does not support fragmented messages; MTU: {1500}, message length: {1500} "));
    EXPECT_FALSE(m_Library->Send(Id(), slot, 0, tooLong.data(), int(largest + 1), error));
    EXPECT_EQ(error, VNET::kErrMessageTooLong);

    const Bytes fits = Pattern(largest, 9);
    ASSERT_TRUE(m_Library->Send(Id(), slot, 0, fits.data(), int(fits.size()), error));
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    EXPECT_EQ(packet.size(), 12u + 5u + largest);
    const std::vector<WireMessage> messages = ReadMessages(packet, 12, {VNET::Reliable});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].payload, fits);
}

TEST_F(UserHostTest, FragmentsOnTheWire)
{
    Open({VNET::ReliableFragmented});
    const uint16_t slot = ConnectPeer();
    DrainPeerDatagrams();
    const Bytes message = Pattern(1200, 1);
    uint8_t error = 0;
    ASSERT_TRUE(m_Library->Send(Id(), slot, 0, message.data(), int(message.size()), error));
    std::vector<WireMessage> fragments;
    Bytes packet;
    while (fragments.size() < 3 && m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()))
        for (const WireMessage& fragment : ReadMessages(packet, 12, {VNET::ReliableFragmented}))
            fragments.push_back(fragment);
    ASSERT_EQ(fragments.size(), 3u);
    const size_t sizes[] = {500, 500, 200};
    for (uint8_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fragments[i].fragmentIndex, i);
        EXPECT_EQ(fragments[i].fragmentCount, 3);
        EXPECT_EQ(fragments[i].fragmentedId, fragments[0].fragmentedId);
        EXPECT_EQ(fragments[i].reliableId, i + 1);
        EXPECT_EQ(fragments[i].payload, Bytes(message.begin() + 500 * i, message.begin() + long(500 * i + sizes[i])));
    }
    EXPECT_NE(fragments[0].fragmentedId, 0);

    // 128 fragments of 500 bytes at most.
    LogCapture log;
    const Bytes huge = Pattern(64001, 5);
    EXPECT_FALSE(m_Library->Send(Id(), slot, 0, huge.data(), 64001, error));
    EXPECT_EQ(error, VNET::kErrOutOfResources);
    EXPECT_TRUE(log.Contains("no free events for long message"));
    EXPECT_TRUE(m_Library->Send(Id(), slot, 0, huge.data(), 64000, error));
    EXPECT_EQ(error, VNET::kErrNone);
}

// A fragment must fit a packet beside the headers, and a size of 0 cannot
// cut anything: both refuse the send instead of blocking the queue or dividing by 0.
TEST(UserHostFragments, FragmentSizesThatCannotBeSent)
{
    for (uint16_t fragmentSize : {uint16_t(0), uint16_t(1500)})
    {
        SCOPED_TRACE(fragmentSize);
        FakeClock clock;
        VNET::NetLibraryManager library(PollProfile());
        VNETConnectionConfig config;
        config.FragmentSize = fragmentSize;
        const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::UnreliableFragmented}, 2, config);
        VnetDriver::HostHandle server(library, topology), client(library, topology);
        const uint16_t slot = client.Connect("127.0.0.1", server.Port());
        for (int i = 0; i < 3000 && client.State(slot) != VNET::kConnConnected; ++i)
        {
            clock.Advance(1);
            library.Update();
            client.Pop();
            server.Pop();
        }
        ASSERT_EQ(client.State(slot), VNET::kConnConnected);
        LogCapture log;
        const Bytes message = Pattern(100, 1);
        uint8_t error = 0;
        EXPECT_FALSE(library.Send(client.Id(), slot, 0, message.data(), 100, error));
        EXPECT_EQ(error, VNET::kErrMessageTooLong);
        EXPECT_TRUE(log.Contains("Channel {0} for connection {1}: fragment size {" + std::to_string(fragmentSize) +
                                 "} does not fit a packet of {1500} bytes"));
    }
}

TEST_F(UserHostTest, ReassembledMessageWaitsForABufferLargeEnough)
{
    Open({VNET::UnreliableFragmented});
    ConnectPeer();
    const Bytes message = Pattern(3000, 2);
    for (uint8_t i = 0; i < 6; ++i)
        SendFragment(0, VNET::UnreliableFragmented, 7, i, 6, Bytes(message.begin() + 500 * i, message.begin() + 500 * (i + 1)));
    Event event;
    for (int i = 0; i < 100 && event.type == EventType::kNothing; ++i)
    {
        Pump();
        event = m_Host->Pop(2000);
    }
    EXPECT_EQ(event.type, EventType::kData);
    EXPECT_EQ(event.size, 3000);
    EXPECT_EQ(event.error, VNET::kErrMessageTooLong);
    event = m_Host->Pop(3000);
    EXPECT_EQ(event.type, EventType::kData);
    EXPECT_EQ(event.error, VNET::kErrNone);
    EXPECT_EQ(event.bytes, message);
    EXPECT_EQ(m_Host->Pop().type, EventType::kNothing);
}

// Fragment fields are the peer's: none of these may reach a copy, and the
// channel keeps working afterwards.
TEST_F(UserHostTest, HostileFragmentsAreDropped)
{
    Open({VNET::UnreliableFragmented});
    const uint16_t slot = ConnectPeer();
    struct Fragment
    {
        uint8_t id, index, count;
        size_t size;
    };
    struct Case
    {
        const char* name;
        std::vector<Fragment> fragments;
        const char* logged;
    };
    std::vector<Fragment> longMessage;
    for (uint8_t i = 0; i < 128; ++i)
        longMessage.push_back({3, i, 128, 600});  // 76,800 bytes: 11,264 if summed in 16 bits
    const Case cases[] = {
        {"index 200", {{1, 200, 3, 10}}, "Warning: fragment {200} of {3} of message {1} is out of range"},
        {"index past the count", {{1, 3, 3, 10}}, "is out of range"},
        {"count 0", {{1, 0, 0, 10}}, "is out of range"},
        {"count 200", {{1, 0, 200, 10}}, "is out of range"},
        {"message id 0", {{0, 0, 1, 10}}, "is out of range"},
        {"sum past the message limit", longMessage, "Warning: fragmented message of {76800} bytes is longer than allowed"},
        {"counts that disagree", {{2, 0, 2, 10}, {2, 1, 3, 10}}, nullptr},
    };
    uint8_t nextId = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        for (const Fragment& f : c.fragments)
        {
            SendFragment(0, VNET::UnreliableFragmented, f.id, f.index, f.count, Pattern(f.size, f.index));
            Pump();
        }
        EXPECT_TRUE(Drain(5).empty());
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Console();
        }
        EXPECT_EQ(m_Host->State(slot), VNET::kConnConnected);
        // A newer message goes through.
        SendFragment(0, VNET::UnreliableFragmented, nextId++, 0, 1, {42, 43});
        const std::vector<Event> events = Drain(5);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].bytes, (Bytes{42, 43}));
    }
}

TEST_F(UserHostTest, DuplicatesAndMessageIdWrap)
{
    Open({VNET::UnreliableFragmented});
    ConnectPeer();
    // A duplicate fragment is ignored.
    SendFragment(0, VNET::UnreliableFragmented, 254, 0, 2, {1});
    SendFragment(0, VNET::UnreliableFragmented, 254, 0, 2, {9});
    SendFragment(0, VNET::UnreliableFragmented, 254, 1, 2, {2});
    std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, (Bytes{1, 2}));
    // Message 255 stays incomplete; message 1 after it is newer and goes through.
    SendFragment(0, VNET::UnreliableFragmented, 255, 0, 2, {5});
    SendFragment(0, VNET::UnreliableFragmented, 1, 0, 2, {6});
    SendFragment(0, VNET::UnreliableFragmented, 1, 1, 2, {7});
    // A late fragment of 255 is older than 1 now.
    SendFragment(0, VNET::UnreliableFragmented, 255, 1, 2, {8});
    events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, (Bytes{6, 7}));
}

// The received datagrams are one pool of the library, held as long as a
// message in them waits. A peer that sends 64 reliable fragmented messages each
// missing its last fragment, with every reliable ID present (so the window
// never stalls), would have its unfinished messages hold more than the pool.
// A channel keeps no more than an honest peer can have in flight; the host
// keeps hearing everyone else.
TEST_F(UserHostTest, UnfinishedReliableMessagesCannotHoldThePool)
{
    Open({VNET::ReliableFragmented, VNET::Reliable});
    const uint16_t hostile = ConnectPeer();
    RawPeer honest(m_Host->Port());
    const uint16_t honestSlot = ConnectPeer(honest);
    LogCapture log;
    EXPECT_TRUE(SendUnfinishedMessages(1, 64).empty());
    // The rest of a message that lost a fragment and a window's worth behind it.
    EXPECT_LE(m_Host->User().ReceiveBuffersHeld(hostile), 127u + 63u);
    EXPECT_TRUE(log.Contains("Connection {" + std::to_string(hostile) + "} channel {0} holds more fragments than a peer can have in flight"))
        << log.Console();

    SendUserFrom(honest, {Message(Shape(1, VNET::Reliable, 1, 0, {42}))});
    EXPECT_TRUE(Delivered(Drain(5), honestSlot, 1, {42}));
    EXPECT_EQ(log.Console().find("insufficient buffers"), std::string::npos) << log.Console();
    EXPECT_EQ(m_Host->State(honestSlot), VNET::kConnConnected);
}

// The same spread over six channels stays within each channel's bound, so it
// is the connection's share of the pool that stops it: its further messages
// are dropped (and would be sent again), and the other peer is heard.
TEST_F(UserHostTest, AConnectionCannotHoldMoreThanItsShareOfThePool)
{
    Open({VNET::ReliableFragmented, VNET::ReliableFragmented, VNET::ReliableFragmented, VNET::ReliableFragmented,
          VNET::ReliableFragmented, VNET::ReliableFragmented, VNET::Reliable});
    const uint16_t hostile = ConnectPeer();
    RawPeer honest(m_Host->Port());
    const uint16_t honestSlot = ConnectPeer(honest);
    LogCapture log;
    EXPECT_TRUE(SendUnfinishedMessages(6, 11).empty());
    const VNET::BufferBus& pool = m_Library->Context().buses.received;
    EXPECT_LE(m_Host->User().ReceiveBuffersHeld(hostile), pool.ShareCap());
    EXPECT_TRUE(log.Contains("Warning: connection {" + std::to_string(hostile) + "} holds {" + std::to_string(pool.ShareCap()) +
                             "} received buffers, its share of the pool"))
        << log.Console();

    SendUserFrom(honest, {Message(Shape(6, VNET::Reliable, 1, 0, {43}))});
    EXPECT_TRUE(Delivered(Drain(5), honestSlot, 6, {43}));
    EXPECT_EQ(log.Console().find("insufficient buffers"), std::string::npos) << log.Console();
}

// Nine honest peers each lose the last fragment of an unreliable message of
// 128: together their unfinished messages would hold more than the pool. The
// reserve keeps a tenth peer heard at once, and once the fragments have
// stopped coming for a connection's DisconnectTimeout the unfinished messages
// are given up, so the pool comes back while the connections stay.
TEST_F(UserHostTest, UnreliableMessagesThatLostAFragmentGiveTheirBuffersBack)
{
    Open({VNET::UnreliableFragmented, VNET::Reliable}, VNETConnectionConfig(), 12);
    const uint16_t listener = ConnectPeer();
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<uint16_t> slots;
    for (int i = 0; i < 9; ++i)
    {
        peers.emplace_back(new RawPeer(m_Host->Port()));
        slots.push_back(ConnectPeer(*peers.back()));
    }
    LogCapture log;
    std::vector<Event> events;
    for (std::unique_ptr<RawPeer>& peer : peers)
        for (uint8_t index = 0; index < 127; ++index)
        {
            SendFragmentFrom(*peer, 0, VNET::UnreliableFragmented, 1, index, 128, Pattern(500, index));
            Paced(events);
        }
    SendUserFrom(*m_Peer, {Message(Shape(1, VNET::Reliable, 1, 0, {7}))});
    for (const Event& event : Drain(5))
        events.push_back(event);
    EXPECT_TRUE(Delivered(events, listener, 1, {7}));
    EXPECT_EQ(log.Console().find("insufficient buffers"), std::string::npos) << log.Console();

    // Every peer stays in touch (an empty user packet each 100 ms) while no
    // fragment comes for more than DisconnectTimeout.
    const uint32_t timeout = m_Host->Topology().DefaultConfig.DisconnectTimeout;
    for (uint32_t waited = 0; waited <= timeout + 200; waited += 100)
    {
        m_Clock.Advance(100);
        SendUserFrom(*m_Peer, {});
        for (std::unique_ptr<RawPeer>& peer : peers)
            SendUserFrom(*peer, {});
        Drain(1);
    }
    for (size_t i = 0; i < peers.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_Host->State(slots[i]), VNET::kConnConnected);
        EXPECT_EQ(m_Host->User().ReceiveBuffersHeld(slots[i]), 0u);
        // Their next messages are whole again.
        for (uint8_t index = 0; index < 3; ++index)
            SendFragmentFrom(*peers[i], 0, VNET::UnreliableFragmented, 2, index, 3, {uint8_t(i), index});
    }
    events = Drain(5);
    for (size_t i = 0; i < peers.size(); ++i)
        EXPECT_TRUE(Delivered(events, slots[i], 0, {uint8_t(i), 0, uint8_t(i), 1, uint8_t(i), 2})) << i;
}

TEST_F(UserHostTest, CombinedMessagesAreDeliveredItemByItem)
{
    Open({VNET::Reliable, VNET::ReliableStateUpdate});
    ConnectPeer();
    Bytes items;
    for (uint8_t size : {10, 20, 30})
    {
        items.push_back(size);
        const Bytes item = Pattern(size, size);
        items.insert(items.end(), item.begin(), item.end());
    }
    MessageShape combined = Shape(0, VNET::Reliable, 1, 0, items);
    combined.combined = true;
    SendUser({Message(combined)});
    std::vector<Event> events = Drain(5);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].bytes, Pattern(10, 10));
    EXPECT_EQ(events[1].bytes, Pattern(20, 20));
    EXPECT_EQ(events[2].bytes, Pattern(30, 30));

    // On a state-update channel only the last item counts.
    MessageShape states = Shape(1, VNET::ReliableStateUpdate, 2, 1, items);
    states.combined = true;
    SendUser({Message(states)});
    events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].channel, 1);
    EXPECT_EQ(events[0].bytes, Pattern(30, 30));

    // An item whose length runs past the message is dropped with the rest.
    MessageShape broken = Shape(0, VNET::Reliable, 3, 0, {5, 1, 2, 40, 1, 2, 3});
    broken.combined = true;
    SendUser({Message(broken)});
    events = Drain(5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, (Bytes{1, 2, 40, 1, 2}));
    EXPECT_EQ(m_Host->State(1), VNET::kConnConnected);
}

TEST_F(UserHostTest, StateUpdatesQueueOnePlaceholderAndSendTheNewest)
{
    Open({VNET::StateUpdate});
    const uint16_t slot = ConnectPeer();
    DrainPeerDatagrams();
    uint8_t error = 0;
    const uint8_t first[] = {1, 1, 1};
    const uint8_t second[] = {2, 2};
    ASSERT_TRUE(m_Library->Send(Id(), slot, 0, first, 3, error));
    ASSERT_TRUE(m_Library->Send(Id(), slot, 0, second, 2, error));
    EXPECT_EQ(m_Host->User().GetNetConnection(slot).sentQueue->Count(), 1u);
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    const std::vector<WireMessage> messages = ReadMessages(packet, 6, {VNET::StateUpdate});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].payload, (Bytes{2, 2}));
}

TEST_F(UserHostTest, ReceiveDetails)
{
    Open({VNET::Unreliable});
    // Accepted but not yet reported: a disconnect is refused.
    ASSERT_TRUE(m_Peer->Handshake(m_Crc, Pumper()));
    for (int i = 0; i < 5; ++i)
        Pump();
    EXPECT_EQ(m_Host->State(1), VNET::kConnConnectPending);
    EXPECT_FALSE(m_Host->Disconnect(1));
    EXPECT_EQ(m_Host->LastError(), VNET::kErrUnknownConnection);
    EXPECT_EQ(NextEvent().type, EventType::kConnect);

    // A message larger than the buffer stays until a buffer fits it.
    SendUser({Message(Shape(0, VNET::Unreliable, 0, 0, Pattern(40, 4)))});
    Event event;
    for (int i = 0; i < 20 && event.type == EventType::kNothing; ++i)
    {
        Pump();
        event = m_Host->Pop(39);
    }
    EXPECT_EQ(event.type, EventType::kData);
    EXPECT_EQ(event.error, VNET::kErrMessageTooLong);
    EXPECT_EQ(event.size, 40);
    EXPECT_EQ(m_Host->Pop(40).bytes, Pattern(40, 4));

    // An error byte left set by the caller is reported and cleared (the
    // library's own calls clear it before they ask their hosts).
    LogCapture log;
    std::vector<uint8_t> buffer(16);
    int connection = 0, channel = 0, received = 0;
    uint8_t error = VNET::kErrTimedOut;
    EXPECT_EQ(m_Host->User().PopData(connection, channel, buffer.data(), 16, received, error), VNET::kEventNothing);
    EXPECT_EQ(error, VNET::kErrNone);
    EXPECT_TRUE(log.Contains("Before call Receive function, error should be set to OK"));
}

TEST_F(UserHostTest, MulticastRefusals)
{
    VNETHostTopology special = VnetDriver::MakeTopology({VNET::Reliable, VNET::UnreliableFragmented}, 3);
    special.AddSpecialConnectionConfig(special.DefaultConfig);
    m_Library.reset(new VNET::NetLibraryManager(PollProfile()));
    m_Host.reset(new VnetDriver::HostHandle(*m_Library, special));
    m_Peer.reset(new RawPeer(m_Host->Port()));
    m_Crc = m_Host->Topology().DefaultConfig.CRC;
    const uint16_t slot = ConnectPeer();
    ASSERT_EQ(slot, 2);
    const uint8_t payload[3] = {1, 2, 3};
    const Bytes tooLong = Pattern(1500, 1);
    uint8_t error = 0;
    LogCapture log;
    struct Case
    {
        std::function<bool()> call;
        uint8_t error;
        const char* logged;
    };
    const Case beforeStart[] = {
        {[&] { return m_Library->SendMulticast(Id(), slot, error); }, VNET::kErrInvalidOperation, "No multicast/brodacst messages were initialized"},
        {[&] { return m_Library->FinishSendMulticast(Id(), error); }, VNET::kErrInvalidOperation, "No Multicast operation was invoked"},
        {[&] { return m_Library->StartSendMulticast(Id(), 2, payload, 3, error); }, VNET::kErrUnknownChannel, "Channel not exist"},
        {[&] { return m_Library->StartSendMulticast(Id(), 0, tooLong.data(), 1500, error); }, VNET::kErrMessageTooLong,
         "Multicast message is tool long"},
    };
    for (const Case& c : beforeStart)
    {
        log.Clear();
        error = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    // A prepared multicast holds the host's Send and receive back.
    error = 55;
    ASSERT_TRUE(m_Library->StartSendMulticast(Id(), 0, payload, 3, error));
    EXPECT_EQ(error, 55);  // left as the caller set it
    const Case whilePrepared[] = {
        {[&] { return m_Library->StartSendMulticast(Id(), 0, payload, 3, error); }, VNET::kErrInvalidOperation,
         "Previous multicast sending has not finished yet"},
        {[&] { return m_Library->Send(Id(), slot, 0, payload, 3, error); }, VNET::kErrInvalidOperation,
         "Broadcast or group sending have not finished yet"},
        {[&] { return m_Library->SendMulticast(Id(), 1, error); }, VNET::kErrUnknownConnection,
         "Only default connection can be used for multicast or broadcast sending"},
        {[&] { return m_Library->SendMulticast(Id(), 5, error); }, VNET::kErrUnknownConnection, "Connection Id is too large"},
        {[&] { return m_Library->SendMulticast(Id(), 3, error); }, VNET::kErrUnknownConnection, "Attempt to send to not connected connection"},
    };
    for (const Case& c : whilePrepared)
    {
        log.Clear();
        error = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    int connection = 0, channel = 0, received = 0;
    std::vector<uint8_t> buffer(16);
    log.Clear();
    EXPECT_EQ(m_Host->User().PopData(connection, channel, buffer.data(), 16, received, error), VNET::kEventNothing);
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    EXPECT_TRUE(log.Contains("Previous multicast sending has not finished yet"));
    error = 0;
    EXPECT_TRUE(m_Library->SendMulticast(Id(), slot, error));
    EXPECT_TRUE(m_Library->FinishSendMulticast(Id(), error));
    EXPECT_FALSE(m_Library->FinishSendMulticast(Id(), error));
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    // The message went out once finished with.
    Bytes packet;
    ASSERT_TRUE(m_Peer->ReceiveOfType(kUserPacket, packet, Pumper()));
    const std::vector<WireMessage> messages = ReadMessages(packet, 12, {VNET::Reliable, VNET::UnreliableFragmented});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].payload, (Bytes{1, 2, 3}));
    // The shared buffer's last reference is the resend window's, until the
    // peer acknowledges the message.
    EXPECT_EQ(messages[0].reliableId, 1);
    EXPECT_EQ(m_Host->Connection(slot).resend.pending, 1);
    SendUser({}, 1, 1);
    for (int i = 0; i < 20; ++i)
        Pump();
    EXPECT_EQ(m_Host->Connection(slot).resend.pending, 0);
}

TEST_F(UserHostTest, StatisticsAndConnectionInfo)
{
    Open({VNET::Unreliable});
    const uint16_t slot = ConnectPeer();
    char address[255] = {};
    int port = 0;
    uint64_t network = 0;
    uint16_t node = 7;
    uint8_t error = 0;
    m_Library->GetConnectionInfo(Id(), slot, address, int(sizeof(address)), port, network, node, error);
    EXPECT_EQ(error, VNET::kErrNone);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(port, m_Peer->Port());
    EXPECT_EQ(network, ~uint64_t(0));
    EXPECT_EQ(node, 0);
    // The handshake's second ping measured the peer's clock: its time stamp
    // 1 was sent about half a round trip before it arrived.
    EXPECT_LT(m_Library->GetRemoteDelayTimeMS(Id(), slot, 1, error), 50);
    EXPECT_EQ(error, VNET::kErrNone);
    // A peer whose pings never echoed one of ours has an unknown clock.
    RawPeer unmeasured(m_Host->Port());
    unmeasured.session = 0x3131;
    unmeasured.Send(ConnectRequest(++unmeasured.packetId, unmeasured.session, unmeasured.slot, 0x00010001, m_Crc));
    Bytes ping;
    ASSERT_TRUE(unmeasured.ReceiveOfType(4, ping, Pumper()));
    unmeasured.Send(Ping(++unmeasured.packetId, unmeasured.session, unmeasured.slot, Get16(ping, 7), 1, 0, 0, Get16(ping, 5)));
    const Event second = NextEvent();
    ASSERT_EQ(second.type, EventType::kConnect);
    EXPECT_EQ(m_Library->GetRemoteDelayTimeMS(Id(), second.connection, 5, error), 0);
    EXPECT_EQ(error, VNET::kErrInvalidOperation);

    // Every statistic refuses a connection that is not connected.
    typedef int (VNET::NetLibraryManager::*Statistic)(int, int, uint8_t&);
    const Statistic statistics[] = {&VNET::NetLibraryManager::GetCurrentRtt, &VNET::NetLibraryManager::GetNetworkLostPacketNum,
                                    &VNET::NetLibraryManager::GetPacketSentRate, &VNET::NetLibraryManager::GetPacketReceivedRate,
                                    &VNET::NetLibraryManager::GetRemotePacketReceivedRate};
    for (Statistic statistic : statistics)
    {
        for (int connection : {0, 3, int(m_Host->User().SlotCount())})
        {
            error = 0;
            EXPECT_EQ((m_Library.get()->*statistic)(Id(), connection, error), 0);
            EXPECT_EQ(error, VNET::kErrUnknownConnection);
        }
        error = 0;
        (m_Library.get()->*statistic)(Id(), slot, error);
        EXPECT_EQ(error, VNET::kErrNone);
        (m_Library.get()->*statistic)(9, slot, error);
        EXPECT_EQ(error, VNET::kErrUnknownHost);
    }
    address[0] = 'x';
    m_Library->GetConnectionInfo(Id(), 3, address, int(sizeof(address)), port, network, node, error);
    EXPECT_EQ(error, VNET::kErrUnknownConnection);
}

TEST_F(UserHostTest, SocketAddressRecords)
{
    Open({VNET::Unreliable});
    sockaddr_in v4 = {};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(m_Peer->Port());
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> big(4096, 0);
    std::memcpy(big.data(), &v4, sizeof(v4));
    sockaddr_in foreign = v4;
    foreign.sin_family = 30;  // another system's number for IPv6
    struct Case
    {
        const void* record;
        int length;
    };
    const Case refused[] = {
        {&v4, 0}, {&v4, 1}, {&v4, 8}, {big.data(), 129}, {big.data(), 4096}, {&foreign, int(sizeof(foreign))}, {nullptr, 16},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.length);
        LogCapture log;
        uint8_t error = 0;
        EXPECT_EQ(m_Library->ConnectSockAddr(Id(), c.record, c.length, 0, error), 0);
        EXPECT_EQ(error, VNET::kErrInvalidOperation);
        EXPECT_TRUE(log.Contains("Invalid sockaddr object"));
    }
    EXPECT_EQ(m_Host->State(1), VNET::kConnFree);
    uint8_t error = 0;
    ASSERT_EQ(m_Library->ConnectSockAddr(Id(), &v4, int(sizeof(v4)), 0, error), 1);
    Bytes request;
    ASSERT_TRUE(m_Peer->ReceiveOfType(1, request, Pumper()));
    EXPECT_EQ(Get16(request, 7), 1);
}
}  // namespace
