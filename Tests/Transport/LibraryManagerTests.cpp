// The library manager: its host table and the reactor's add and remove
// orders, the host checks every call makes, the length checks of Send,
// round-robin receiving, statistics and counters, and the calls the player
// always refuses. The poll model keeps the reactor's answers under the test's
// control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/VirtualUserHost.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"

namespace
{
using namespace TransportTest;

// Reactor passes until every order the manager handed over is answered.
void Settle(VNET::NetLibraryManager& library)
{
    for (int i = 0; i < 40; ++i)
    {
        library.Update();
        library.DispatchHosts();
    }
}

const VNETHostTopology& SmallTopology()
{
    static const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable, VNET::ReliableFragmented}, 2);
    return topology;
}

TEST(LibraryManagerTest, SixteenHostsAndFreedIdsAreReused)
{
    VNET::NetLibraryManager library(PollProfile());
    for (int id = 0; id < 16; ++id)
        ASSERT_EQ(library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0), id);
    LogCapture log;
    EXPECT_EQ(library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"maximum hosts cannot exceed {16}"});
    Settle(library);
    for (int id = 0; id < 16; ++id)
        EXPECT_EQ(library.GetUserHost(id)->GetIntState(), VNET::kHostRunning);

    // The entry of a removed host stays taken until the reactor has let it go.
    ASSERT_TRUE(library.RemoveHost(3));
    EXPECT_EQ(library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0), -1);
    Settle(library);
    EXPECT_EQ(library.GetUserHost(3), nullptr);
    EXPECT_EQ(library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0), 3);
    EXPECT_EQ(library.HostTableSize(), 16);
}

TEST(LibraryManagerTest, RemovingTwiceBeforeTheReactorAnswers)
{
    VNET::NetLibraryManager library(PollProfile());
    const int id = library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0);
    Settle(library);
    ASSERT_EQ(library.GetUserHost(id)->GetIntState(), VNET::kHostRunning);
    LogCapture log;
    EXPECT_TRUE(library.RemoveHost(id));
    EXPECT_FALSE(library.RemoveHost(id));
    EXPECT_TRUE(log.Contains("host id {0} has been already in removed queue, wait for notification please"));
    uint8_t error = 0;
    EXPECT_EQ(library.Connect(id, "127.0.0.1", 9, 0, error), 0);
    EXPECT_EQ(error, VNET::kErrUnknownHost);
    EXPECT_TRUE(log.Contains("host id {0} has been already deleted"));
    Settle(library);
    log.Clear();
    EXPECT_FALSE(library.RemoveHost(id));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"host id {0} has been already deleted"});

    // A host whose add order is still in flight is removed once it is added.
    const int pending = library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0);
    EXPECT_EQ(library.GetUserHost(pending)->GetIntState(), VNET::kHostAdding);
    EXPECT_TRUE(library.RemoveHost(pending));
    Settle(library);
    EXPECT_EQ(library.GetUserHost(pending), nullptr);
}

TEST(LibraryManagerTest, HostChecks)
{
    VNET::NetLibraryManager library(PollProfile());
    struct Case
    {
        int host;
        const char* logged;
    };
    LogCapture log;
    EXPECT_FALSE(library.RemoveHost(5));
    EXPECT_TRUE(log.Contains("host id out of bound id {5} no host exists"));
    EXPECT_TRUE(library.RemoveHost(VNET::kWebSocketHostId));  // none to remove
    const int id = library.AddHost(&SmallTopology(), "127.0.0.1", 0, 0, 0);
    Settle(library);
    log.Clear();
    EXPECT_FALSE(library.RemoveHost(5));
    EXPECT_TRUE(log.Contains("host id out of bound id {5} max id {0}"));
    const Case cases[] = {
        {-1, "host id out of bound id {-1} max id should be greater 0 and less than {1}"},
        {1, "host id out of bound id {1} max id should be greater 0 and less than {1}"},
        {VNET::kWebSocketHostId, "web socket host doesn't exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host);
        log.Clear();
        uint8_t error = 0;
        const uint8_t byte = 1;
        EXPECT_FALSE(library.Send(c.host, 1, 0, &byte, 1, error));
        EXPECT_EQ(error, VNET::kErrUnknownHost);
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // The WebSocket host takes no outgoing connections.
    ASSERT_EQ(library.AddWsHost(&SmallTopology(), "127.0.0.1", 0), VNET::kWebSocketHostId);
    uint8_t error = 0;
    EXPECT_EQ(library.Connect(VNET::kWebSocketHostId, "127.0.0.1", 9, 0, error), 0);
    EXPECT_EQ(error, VNET::kErrUnknownHost);
    EXPECT_EQ(library.AddWsHost(&SmallTopology(), "127.0.0.1", 0), -1);
    EXPECT_TRUE(log.Contains("web socket server has been already existed"));
    log.Clear();
    EXPECT_FALSE(library.RemoveHost(VNET::kWebSocketHostId));
    EXPECT_TRUE(log.Contains("Added web socket host cannot be dynamically removed"));
    char address[64] = {};
    int port = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    library.GetConnectionInfo(VNET::kWebSocketHostId, 1, address, 64, port, network, node, error);
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    EXPECT_EQ(id, 0);
}

TEST(LibraryManagerTest, SendLengthsAreCheckedBeforeTheHost)
{
    FakeClock clock;
    VNET::NetLibraryManager library(PollProfile());
    VnetDriver::HostHandle server(library, SmallTopology());
    VnetDriver::HostHandle client(library, SmallTopology());
    const uint16_t slot = client.Connect("127.0.0.1", server.Port());
    for (int i = 0; i < 2000 && client.State(slot) != VNET::kConnConnected; ++i)
    {
        clock.Advance(1);
        library.Update();
        client.Pop();
        server.Pop();
    }
    ASSERT_EQ(client.State(slot), VNET::kConnConnected);
    const std::vector<uint8_t> bytes(65528, 1);
    struct Case
    {
        int length;
        uint8_t error;
        const char* logged;
    };
    const Case cases[] = {
        // Past the manager's check: the host finds it needs 132 fragments.
        {65527, VNET::kErrOutOfResources, "no free events for long message"},
        {65528, VNET::kErrMessageTooLong, "Max message size cannot be greater than 65527"},
        {0, VNET::kErrMalformedMessage, "Cannot send message of 0 bytes length"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        LogCapture log;
        uint8_t error = 0;
        EXPECT_FALSE(library.Send(client.Id(), slot, 1, bytes.data(), c.length, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // Counted only when sent.
    EXPECT_EQ(library.GetCurrentOutgoingMessageAmount(), 0u);
    uint8_t error = 0;
    EXPECT_TRUE(library.Send(client.Id(), slot, 0, bytes.data(), 10, error));
    EXPECT_EQ(library.GetCurrentOutgoingMessageAmount(), 1u);
    library.ResetStatistic();
    EXPECT_EQ(library.GetCurrentOutgoingMessageAmount(), 0u);
}

// Each of two hosts has three messages waiting: PopData takes them in turn.
TEST(LibraryManagerTest, PopDataAlternatesBetweenHosts)
{
    FakeClock clock;
    VNET::NetLibraryManager library(PollProfile());
    std::vector<int> order;
    {
        std::vector<uint8_t> buffer(64);
        int host = -1, connection = 0, channel = 0, received = 0;
        uint8_t error = 0;
        EXPECT_EQ(library.PopData(host, connection, channel, buffer.data(), 64, received, error), VNET::kEventNothing);
    }
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Unreliable}, 2);
    VnetDriver::HostHandle first(library, topology), second(library, topology);
    RawPeer firstPeer(first.Port()), secondPeer(second.Port());
    auto pump = [&] {
        clock.Advance(1);
        library.Update();
    };
    ASSERT_TRUE(firstPeer.Handshake(first.Topology().DefaultConfig.CRC, pump));
    ASSERT_TRUE(secondPeer.Handshake(second.Topology().DefaultConfig.CRC, pump));
    for (int i = 0; i < 10; ++i)
        pump();
    for (uint8_t n = 1; n <= 3; ++n)
        for (RawPeer* peer : {&firstPeer, &secondPeer})
            peer->Send(UserPacket(peer->hostSlot, ++peer->packetId, peer->session, 0, 0, 0,
                                  {Message(Shape(0, VNET::Unreliable, 0, 0, {n}))}));
    for (int i = 0; i < 10; ++i)
        pump();
    for (VnetDriver::Event event = VnetDriver::PopAny(library); event.type != VnetDriver::EventType::kNothing;
         event = VnetDriver::PopAny(library))
        if (event.type == VnetDriver::EventType::kData)
            order.push_back(event.host);
    EXPECT_EQ(order, (std::vector<int>{first.Id(), second.Id(), first.Id(), second.Id(), first.Id(), second.Id()}));
}

TEST(LibraryManagerTest, CallsThePlayerRefuses)
{
    LogCapture log;
    VNET::NetLibraryManager threaded;
    threaded.Update();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"This function should be called with kPollReactor model only"});

    VNET::NetLibraryManager library(PollProfile());
    log.Clear();
    EXPECT_EQ(library.AddHost(&SmallTopology(), "127.0.0.1", 0, 10, 0), -1);
    EXPECT_EQ(library.HostTableSize(), 0);
    uint8_t error = 77;
    VNETConnectionSimulatorConfig simulation;
    EXPECT_EQ(library.ConnectWithSimulator(0, "127.0.0.1", 1000, 0, error, &simulation), 0);
    EXPECT_EQ(error, 77);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"network simulation allowed only for editor or developer build or in debug mode only",
                                                      "network simulation allowed only for editor or developer build or in debug mode only"}));
    // A null topology adds nothing (the script calls raise before they get here).
    EXPECT_EQ(library.AddHost(nullptr, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(library.AddWsHost(nullptr, nullptr, 0), -1);
}

// A slot count past 16 bits would wrap and leave the host with a handful of slots.
TEST(LibraryManagerTest, TopologiesWithTooManyConnectionsAreRefused)
{
    VNET::NetLibraryManager library(PollProfile());
    VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 65535);
    topology.AddSpecialConnectionConfig(topology.DefaultConfig);
    LogCapture log;
    EXPECT_EQ(library.AddHost(&topology, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Error: topology asks for {65537} connections, at most {65534} are allowed"});
    EXPECT_EQ(library.HostTableSize(), 0);
}

TEST(LibraryManagerTest, PacketStatisticsAndClock)
{
    FakeClock clock(123456.0);
    VNET::NetLibraryManager library(PollProfile());
    struct Case
    {
        int direction, statistic, messages;
        int incoming, outgoing;
    };
    const Case cases[] = {
        {1, 254, 7, 0, 7},
        {0, 254, 9, 9, 7},
        {1, 255, 5, 9, 7},   // past the table: nothing
        {2, 254, 11, 9, 7},  // no such direction
        {1, -1, 5, 9, 7},
    };
    for (const Case& c : cases)
    {
        library.SetPacketStat(c.direction, c.statistic, c.messages, 100);
        EXPECT_EQ(library.GetCurrentPacketCountIncoming(254), c.incoming);
        EXPECT_EQ(library.GetCurrentPacketCountOutgoing(254), c.outgoing);
    }
    library.ClearCurrentPacketCount();
    EXPECT_EQ(library.GetCurrentPacketCountOutgoing(254), 0);
    EXPECT_EQ(library.GetNetworkTimestamp(), 123456u);
    EXPECT_TRUE(library.IsStarted());
    library.NetworkCleanup();
    EXPECT_FALSE(library.IsStarted());
    library.NetworkInitialize();
    EXPECT_TRUE(library.IsStarted());
}
}  // namespace
