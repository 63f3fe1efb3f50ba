// The reactor: its models, the order and result queues, sends that busy
// sockets cannot hold back, a WebSocket host keeping the thread awake, the
// discovery sender, and datagrams that find no receive buffer.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/Transport/Reactor.h"
#include "Runtime/Transport/VirtualUserHost.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"

namespace
{
using namespace TransportTest;
using SteadyClock = std::chrono::steady_clock;

VNETGlobalProfile WithModel(uint8_t model)
{
    VNETGlobalProfile profile;
    profile.ReactorModel = model;
    return profile;
}

TEST(ReactorTest, ModelsAndTheirThread)
{
    struct Case
    {
        uint8_t model;
        VNET::ReactorModel acts;
        bool thread;
    };
    const Case cases[] = {
        {0, VNET::kSelectReactor, true},
        {1, VNET::kFixRateReactor, true},
        {2, VNET::kPollReactor, false},
        {7, VNET::kSelectReactor, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.model));
        VNET::LibraryContext library{VNET::GlobalConfig(WithModel(c.model))};
        VNET::Reactor reactor(library);
        reactor.StartThread();
        EXPECT_EQ(reactor.Model(), c.acts);
        EXPECT_EQ(reactor.IsThreadStarted(), c.thread);
        // Without a thread this returns at once; with one, once it has ended.
        reactor.Stop();
        EXPECT_FALSE(reactor.IsThreadStarted());
    }
}

TEST(ReactorTest, SixteenUncollectedResultsHoldFurtherOrders)
{
    // Hosts handed to a reactor by hand, without a library manager collecting the results.
    VNET::LibraryContext library{VNET::GlobalConfig(WithModel(VNET::kPollReactor))};
    VNET::Reactor reactor(library);
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 1);
    std::vector<std::unique_ptr<VNET::VirtualUserHost>> hosts;
    for (int i = 0; i < 17; ++i)
    {
        hosts.emplace_back(new VNET::VirtualUserHost(topology, library));
        ASSERT_TRUE(hosts.back()->Init("127.0.0.1", 0));
        hosts.back()->SetIntState(VNET::kHostAdding);
        ASSERT_TRUE(reactor.AddOrder(hosts.back().get()));
    }
    reactor.Run();
    EXPECT_EQ(reactor.ServicedHostCount(), 16u);
    reactor.Run();
    EXPECT_EQ(reactor.ServicedHostCount(), 16u);  // still waiting for the user side
    ASSERT_EQ(reactor.GetOrderResult(), hosts[0].get());
    reactor.Run();
    EXPECT_EQ(reactor.ServicedHostCount(), 17u);

    // An order of a host in neither state is refused.
    LogCapture log;
    hosts[0]->SetIntState(VNET::kHostRunning);
    ASSERT_TRUE(reactor.AddOrder(hosts[0].get()));
    while (reactor.GetOrderResult() != nullptr)
    {
    }
    reactor.Run();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Host is in the wrong state 3"});

    // Removal orders take every host back and close its socket.
    for (auto& host : hosts)
    {
        host->SetIntState(VNET::kHostRemoving);
        ASSERT_TRUE(reactor.AddOrder(host.get()));
    }
    for (int pass = 0; pass < 4; ++pass)
    {
        reactor.Run();
        while (reactor.GetOrderResult() != nullptr)
        {
        }
    }
    EXPECT_EQ(reactor.ServicedHostCount(), 0u);
    EXPECT_FALSE(hosts[5]->IsOpen());
    for (auto& host : hosts)
        host->SetIntState(VNET::kHostPending);
}

// A steady flood into the host's socket: in the select model its sends still
// leave every ThreadAwakeTimeout, not only when select times out.
TEST(ReactorTest, BusySocketStillSendsInTheSelectModel)
{
    VNET::NetLibraryManager library(WithModel(VNET::kSelectReactor));
    VnetDriver::HostHandle host(library, VnetDriver::MakeTopology({VNET::Unreliable}, 2));
    ASSERT_TRUE(host.IsRunning());
    RawPeer peer(host.Port());
    ASSERT_TRUE(peer.Handshake(host.Topology().DefaultConfig.CRC, nullptr));
    Event connected;
    for (const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(10);
         connected.type != EventType::kConnect && SteadyClock::now() < deadline;)
        connected = host.Pop();
    ASSERT_EQ(connected.type, EventType::kConnect);

    // User packets for a free slot: read and dropped without a word.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        RawPeer noise(host.Port());
        const Bytes junk = {0, 2, 0, 0, 0, 0};
        while (!stop.load())
            for (int i = 0; i < 64; ++i)
                noise.Send(junk);
    });
    std::vector<SteadyClock::time_point> arrivals;
    const SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(600);
    Bytes packet;
    uint32_t sent = 0;
    while (SteadyClock::now() < end)
    {
        host.Send(connected.connection, 0, &sent, sizeof(sent));
        ++sent;
        if (peer.TryReceive(packet, 1) && DatagramKind(packet) == kUserPacket)
            arrivals.push_back(SteadyClock::now());
        while (host.Pop().type != EventType::kNothing)
        {
        }
    }
    stop.store(true);
    flood.join();
    ASSERT_GE(arrivals.size(), 10u);
    double longest = 0;
    for (size_t i = 1; i < arrivals.size(); ++i)
        longest = std::max(longest, std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    // 10 ms apart when idle; a loaded machine stretches it, never to the
    // whole run, which is what a starved send step would give.
    EXPECT_LT(longest, 200.0);
}

TEST(ReactorTest, TopologyLargerThanThePacketBuffersIsNotAdded)
{
    VNET::NetLibraryManager library(WithModel(VNET::kPollReactor));
    VNETConnectionConfig config;
    ASSERT_TRUE(config.SetPacketSize(2001));
    LogCapture log;
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 2, config);
    EXPECT_EQ(library.AddHost(&topology, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(library.HostTableSize(), 0);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Error: topology packet size {2001} exceeds the global max packet size {2000}"});
}

class CountingWsHost : public VNET::WebSocketHostService
{
public:
    void Update() override { updates.fetch_add(1); }
    std::atomic<int> updates{0};
};

TEST(ReactorTest, AWebSocketHostAloneKeepsTheThreadServicing)
{
    VNET::LibraryContext library{VNET::GlobalConfig(WithModel(VNET::kSelectReactor))};
    VNET::Reactor reactor(library);
    CountingWsHost ws;
    reactor.AddWsHost(&ws);
    reactor.StartThread();
    reactor.Resume();
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (ws.updates.load() < 100 && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(ws.updates.load(), 100);
    reactor.Stop();
}

TEST(ReactorTest, DiscoverySenderBroadcastsAtItsInterval)
{
    FakeClock clock;
    VNET::LibraryContext library{VNET::GlobalConfig(WithModel(VNET::kPollReactor))};
    VNET::Reactor reactor(library);
    RawPeer listener(1);  // only its own port matters here
    VNET::LocalBroadcastDiscoveryHost sender;
    sender.socket = new UdpSocket();
    ASSERT_TRUE(sender.socket->Open("127.0.0.1", 0));
    ASSERT_TRUE(sender.socket->SetBroadcast());
    const Bytes datagram = {0, 0, 9, 1, 2, 3, 4, 5};
    sender.packet = new uint8_t[datagram.size()];
    std::copy(datagram.begin(), datagram.end(), sender.packet);
    sender.length = uint16_t(datagram.size());
    sender.interval = 50;
    sender.port = htons(listener.Port());
    sender.lastSendTime = clock.Now();
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    reactor.SetBroadcastDiscovery(&sender, &loopback, 1);
    sender.state.store(1);

    std::vector<uint32_t> times;
    Bytes got;
    for (int ms = 0; ms < 230; ++ms)
    {
        clock.Advance(1);
        reactor.Run();
        while (listener.TryReceive(got, 0))
        {
            EXPECT_EQ(got, datagram);
            times.push_back(clock.Now());
        }
    }
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 50u);

    // A stop request ends the sending.
    sender.state.store(2);
    for (int ms = 0; ms < 200; ++ms)
    {
        clock.Advance(1);
        reactor.Run();
    }
    EXPECT_EQ(sender.state.load(), 0u);
    EXPECT_FALSE(listener.TryReceive(got, 0));
}

class ReceiveBufferTest : public HostFixture
{
};

// Received datagrams stay in their buffers until the user side has taken
// their events; with every buffer out, further datagrams are read into the
// host's spare buffer and dropped, and delivery resumes once buffers return.
TEST_F(ReceiveBufferTest, DatagramsWithoutABufferAreDropped)
{
    VNETGlobalProfile profile = PollProfile();
    profile.ReactorMaximumReceivedMessages = 4;
    Open({VNET::Unreliable}, VNETConnectionConfig(), 4, profile);
    ConnectPeer();
    LogCapture log;
    for (uint8_t i = 1; i <= 8; ++i)
        SendUser({Message(Shape(0, VNET::Unreliable, 0, 0, {i}))});
    for (int i = 0; i < 10; ++i)
        Pump();
    EXPECT_NE(log.Console().find("Error: insufficient buffers number for received messages\n"), std::string::npos);
    std::vector<Event> events = Drain(3);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].bytes, Bytes{4});
    SendUser({Message(Shape(0, VNET::Unreliable, 0, 0, {9}))});
    events = Drain(3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, Bytes{9});
}
}  // namespace
