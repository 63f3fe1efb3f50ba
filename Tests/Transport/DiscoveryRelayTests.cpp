// Broadcast discovery and relay connections as scripts use them. The machine's
// interface list is replaced by one interface on 127.0.0.1/8, so discovery
// broadcasts to 127.255.255.255 and never leaves the machine; the relay is
// our relay server on 127.0.0.1.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/Transport/NetLibraryManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/HostFixture.h"
#include "Tools/NetServers/VnetRelayServer.h"

namespace
{
using namespace TransportTest;
using VnetDriver::HostHandle;

// One broadcast-capable interface on the loopback network, or none.
struct LoopbackInterfaces
{
    // The source is a pair of plain function pointers without a context argument, so the state
    // they need sits in static members and only one instance may exist at a time. s_Entry points
    // into this object, which must therefore stay where it is for as long as the source is set.
    explicit LoopbackInterfaces(bool present)
    {
        s_Present = present;
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mask.sin_family = AF_INET;
        mask.sin_addr.s_addr = htonl(0xFF000000u);
        entry.ifa_name = const_cast<char*>("vnettest0");
        entry.ifa_flags = IFF_UP | IFF_BROADCAST;
        entry.ifa_addr = reinterpret_cast<sockaddr*>(&address);
        entry.ifa_netmask = reinterpret_cast<sockaddr*>(&mask);
        s_Entry = &entry;
        SetInterfaceListSource(&Get, &Free);
    }
    // Withdraws the functions before the entry they hand out disappears.
    ~LoopbackInterfaces() { SetInterfaceListSource(nullptr, nullptr); }
    // An empty list is still a success: null with return value 0, as getifaddrs reports it.
    static int Get(ifaddrs** list)
    {
        *list = s_Present ? s_Entry : nullptr;
        return 0;
    }
    // The list is a member of this object, so there is nothing to release.
    static void Free(ifaddrs*) {}

    sockaddr_in address = {};
    sockaddr_in mask = {};
    ifaddrs entry = {};
    static bool s_Present;
    static ifaddrs* s_Entry;
};
bool LoopbackInterfaces::s_Present = false;
ifaddrs* LoopbackInterfaces::s_Entry = nullptr;

// A plain UDP socket on every address: a broadcast reaches it.
class BroadcastListener
{
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
    // zeroed address is INADDR_ANY.
    BroadcastListener()
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        bind(m_Fd, reinterpret_cast<sockaddr*>(&any), sizeof(any));
        socklen_t length = sizeof(any);
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&any), &length);
        m_Port = ntohs(any.sin_port);
    }
    ~BroadcastListener() { close(m_Fd); }
    uint16_t Port() const { return m_Port; }
    // Never waits. The buffer is offered at 4096 bytes and cut to the datagram's size; when false
    // is returned, its contents mean nothing.
    bool TryReceive(Bytes& out)
    {
        out.resize(4096);
        const ssize_t got = recv(m_Fd, out.data(), out.size(), MSG_DONTWAIT);
        if (got < 0)
            return false;
        out.resize(size_t(got));
        return true;
    }

private:
    int m_Fd = -1;
    uint16_t m_Port = 0;
};

class DiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Library.reset(new VNET::NetLibraryManager(PollProfile()));
        // One address shows that the library took the replaced interface list.
        ASSERT_EQ(m_Library->BroadcastAddressCount(), 1);
        m_Sender.reset(new HostHandle(*m_Library, VnetDriver::MakeTopology({VNET::Reliable}, 2)));
    }
    void TearDown() override
    {
        // The host goes before the library it was created in.
        m_Sender.reset();
        m_Library.reset();
    }
    // One pass moves the fake clock by 1 ms and then updates the library, so Pump(120) covers 120
    // ms without real waiting.
    void Pump(int passes = 1)
    {
        for (int i = 0; i < passes; ++i)
        {
            m_Clock.Advance(1);
            m_Library->Update();
        }
    }
    // Sends with an interval of 50 ms. The default key, version and subversion are those a
    // listener needs to hear it. The error code is dropped; tests that check it call the library
    // directly.
    bool Start(uint16_t port, const std::string& message, int key = 7, int version = 1, int subversion = 2)
    {
        uint8_t error = 0;
        return m_Library->StartBroadcastDiscovery(m_Sender->Id(), port, key, version, subversion,
                                                  reinterpret_cast<const uint8_t*>(message.data()), int(message.size()), 50, error);
    }

    FakeClock m_Clock;
    LoopbackInterfaces m_Interfaces{true};
    std::unique_ptr<VNET::NetLibraryManager> m_Library;
    std::unique_ptr<HostHandle> m_Sender;
};

TEST_F(DiscoveryTest, ParametersAndStates)
{
    struct Case
    {
        int port, key, version, subversion, length;
        uint8_t error;
        const char* logged;
    };
    // Kept in a named string because the cases store only pointers into it.
    const std::string check = "check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, subversion < 0xFFFFFFFF";
    const Case cases[] = {
        {0, 1, 1, 1, 10, VNET::kErrInvalidOperation, check.c_str()},
        {65535, 1, 1, 1, 10, VNET::kErrInvalidOperation, check.c_str()},
        {4000, -1, 1, 1, 10, VNET::kErrInvalidOperation, check.c_str()},
        {4000, 1, -5, 1, 10, VNET::kErrInvalidOperation, check.c_str()},
        {4000, 1, 1, 1, 1952, VNET::kErrMessageTooLong, "Broadcast message is too long to be sent"},
    };
    // Longer than any length tried below, so each case has real bytes behind it.
    const Bytes message(2000, 'm');
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        log.Clear();
        uint8_t error = 0;
        EXPECT_FALSE(m_Library->StartBroadcastDiscovery(m_Sender->Id(), c.port, c.key, c.version, c.subversion, message.data(), c.length,
                                                        50, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.logged});
    }
    log.Clear();
    m_Library->StopBroadcastDiscovery();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Broadcasting socket doesn't exist"});
    EXPECT_FALSE(m_Library->IsBroadcastDiscoveryRunning());

    uint8_t error = 0;
    // 1951 is the longest message accepted. With the 49 header bytes counted in the next test,
    // that makes a packet of 2000 bytes.
    ASSERT_TRUE(m_Library->StartBroadcastDiscovery(m_Sender->Id(), 4000, 1, 1, 1, message.data(), 1951, 50, error));
    EXPECT_TRUE(m_Library->IsBroadcastDiscoveryRunning());
    log.Clear();
    EXPECT_FALSE(Start(4000, "again"));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Broadcast discovery has been already running. Stop discovery first before repeat this call"});
    // Stopping takes a reactor pass: until then the sender still runs.
    m_Library->StopBroadcastDiscovery();
    EXPECT_TRUE(m_Library->IsBroadcastDiscoveryRunning());
    // While stopping, a new start is refused as well; after the single pass of Pump it is
    // accepted.
    EXPECT_FALSE(Start(4000, "again"));
    Pump();
    EXPECT_FALSE(m_Library->IsBroadcastDiscoveryRunning());
    EXPECT_TRUE(Start(4000, "again"));
    // The WebSocket host ID and unknown hosts are refused.
    error = 0;
    EXPECT_FALSE(m_Library->StartBroadcastDiscovery(VNET::kWebSocketHostId, 4000, 1, 1, 1, nullptr, 0, 50, error));
    EXPECT_EQ(error, VNET::kErrUnknownHost);
}

TEST_F(DiscoveryTest, PacketAsSentAndAMissingMessage)
{
    BroadcastListener listener;
    uint8_t error = 0;
    // No message: only the 49 header bytes, whatever length is given.
    ASSERT_TRUE(m_Library->StartBroadcastDiscovery(m_Sender->Id(), listener.Port(), 0x01020304, 5, 6, nullptr, 100, 50, error));
    std::vector<std::pair<uint32_t, Bytes>> packets;
    // Three packets in 175 ms fit an interval of 50 only if the first one waits too: 50, 100 and
    // 150. Were it sent at once, there would be a fourth.
    for (int ms = 0; ms < 175; ++ms)
    {
        Pump();
        Bytes packet;
        while (listener.TryReceive(packet))
            packets.emplace_back(m_Clock.Now(), packet);
    }
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[1].first - packets[0].first, 50u);
    const Bytes& packet = packets[0].second;
    ASSERT_EQ(packet.size(), 49u);
    // Layout in bytes: 2 of zero, the value 9, 2 for the host's port, 4 for the key, 32 of zero, 4
    // for the version and 4 for the subversion, 49 in all. The key has four different bytes, so a
    // wrong byte order would show.
    EXPECT_EQ(Get16(packet, 0), 0);
    EXPECT_EQ(packet[2], 9);
    EXPECT_EQ(Get16(packet, 3), m_Sender->Port());
    EXPECT_EQ(Get32(packet, 5), 0x01020304u);
    EXPECT_EQ(Bytes(packet.begin() + 9, packet.begin() + 41), Bytes(32, 0));
    EXPECT_EQ(Get32(packet, 41), 5u);
    EXPECT_EQ(Get32(packet, 45), 6u);
}

TEST_F(DiscoveryTest, ListenersWithTheSameCredentialsHearTheSender)
{
    // The listening host binds every address, as broadcasts need.
    HostHandle listener(*m_Library, VnetDriver::MakeTopology({VNET::Reliable}, 2), nullptr, 0);
    ASSERT_TRUE(listener.IsRunning());
    listener.SetCredentials(7, 1, 3);  // another subversion
    ASSERT_TRUE(Start(listener.Port(), "join me"));
    LogCapture log;
    // 120 ms hold at least two broadcasts, so the silence comes from the wrong subversion and not
    // from a missing packet.
    Pump(120);
    EXPECT_EQ(listener.Pop().type, EventType::kNothing);
    EXPECT_TRUE(log.Contains("incoming broadcast packet has wrong credentials"));

    listener.SetCredentials(7, 1, 2);
    Event heard;
    // Bounded, so that a lost broadcast fails the assertion below instead of looping forever.
    for (int i = 0; i < 200 && heard.type == EventType::kNothing; ++i)
    {
        Pump();
        heard = listener.Pop();
    }
    ASSERT_EQ(heard.type, EventType::kBroadcast);
    EXPECT_EQ(std::string(heard.bytes.begin(), heard.bytes.end()), "join me");
    // The sender's address, and the port its host listens on, not the broadcasting socket's.
    EXPECT_NE(heard.address.find("127.0.0.1"), std::string::npos) << heard.address;
    EXPECT_EQ(heard.port, m_Sender->Port());
    // A short buffer gets the size and error 7.
    uint8_t error = 0;
    uint8_t small[3];
    int size = 0;
    EXPECT_EQ(m_Library->GetBroadcastConnectionMessage(listener.Id(), small, 3, size, error), 7);
    EXPECT_EQ(error, VNET::kErrMessageTooLong);

    // The broadcast is readable only until the next receive.
    m_Library->StopBroadcastDiscovery();
    Pump(2);
    // Discovery was stopped first, so that no new broadcast arrives while the queue is read empty.
    // A receive ends the validity of the broadcast before it, so after the last, empty one there
    // is nothing left to ask about.
    while (listener.Pop().type != EventType::kNothing)
    {
    }
    log.Clear();
    char address[64];
    int port = 0;
    m_Library->GetBroadcastConnectionInfo(listener.Id(), address, 64, port, error);
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    m_Library->GetBroadcastConnectionMessage(listener.Id(), small, 3, size, error);
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"No diecovery message received", "No diecovery message received"}));

    // The listener reaches the sender at what the broadcast gave.
    ASSERT_NE(listener.Connect("127.0.0.1", heard.port), 0);
    bool connected = false;
    // Both ends are polled in each pass; the sender's events are taken and dropped. 2000 passes
    // are at most 2 s on the fake clock.
    for (int i = 0; i < 2000 && !connected; ++i)
    {
        Pump();
        m_Sender->Pop();
        connected = listener.Pop().type == EventType::kConnect;
    }
    EXPECT_TRUE(connected);
}

TEST(DiscoveryWithoutInterfaces, IsRefused)
{
    // Declared before the library, which finds no broadcast address when it is created. The
    // fixture cannot be used, since it asserts one.
    LoopbackInterfaces none(false);
    VNET::NetLibraryManager library(PollProfile());
    EXPECT_EQ(library.BroadcastAddressCount(), 0);
    HostHandle host(library, VnetDriver::MakeTopology({VNET::Reliable}, 2));
    LogCapture log;
    uint8_t error = 0;
    EXPECT_FALSE(library.StartBroadcastDiscovery(host.Id(), 4000, 1, 1, 1, nullptr, 0, 50, error));
    EXPECT_EQ(error, VNET::kErrInvalidOperation);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"By some reason host doesn't have broadcast addreses"});
}

// A host registers its network at our relay server and a peer joins it: the
// script's calls, the relay events and what the connections report.
TEST(RelayTest, NetworkHostAndPeerThroughTheRelay)
{
    VnetRelayServer relay(0, std::chrono::milliseconds(30000));
    ASSERT_TRUE(relay.Valid());
    std::atomic<bool> stop{false};
    // The relay gets its own thread because the test thread is busy waiting on the hosts.
    std::thread relayThread([&] {
        while (!stop.load())
            relay.Poll(5);
    });
    {
        // The inner block destroys hosts and library while the relay still runs. No fake clock or
        // Update call is used from here on: the library works by itself in real time, so the loops
        // sleep and poll.
        VNETGlobalProfile profile;
        VNET::NetLibraryManager library(profile);
        VNETConnectionConfig config;
        config.RelayConnectTimeout = 100;
        const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 2, config);
        HostHandle host(library, topology), peer(library, topology), idle(library, topology);
        uint8_t error = 0;
        library.ConnectAsNetworkHost(host.Id(), "127.0.0.1", relay.Port(), 0xFEED, 1, 1, error);
        EXPECT_EQ(error, VNET::kErrNone);
        LogCapture log;
        // One host holds one registration at a time: repeating the call is refused even with the
        // same values.
        library.ConnectAsNetworkHost(host.Id(), "127.0.0.1", relay.Port(), 0xFEED, 1, 1, error);
        EXPECT_EQ(error, VNET::kErrOutOfResources);
        EXPECT_TRUE(log.Contains("Network host has been already existed state={4}"));
        // The failed address leaves this host unregistered, which the disconnect check below
        // needs.
        library.ConnectAsNetworkHost(idle.Id(), "not an address", relay.Port(), 0xFEED, 1, 1, error);
        EXPECT_EQ(error, VNET::kErrInvalidOperation);
        // No host has id 7, so no event is given and the error says so.
        EXPECT_EQ(library.PopRelayHostData(7, error), VNET::kEventNothing);
        EXPECT_EQ(error, VNET::kErrUnknownHost);

        // One deadline of 20 s is shared by all the waits below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int relayEvent = VNET::kEventNothing;
        while (relayEvent != VNET::kEventConnect && std::chrono::steady_clock::now() < deadline)
        {
            relayEvent = library.PopRelayHostData(host.Id(), error);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(relayEvent, VNET::kEventConnect);

        // A result of 0 means no connection. The 7 passed here is reported back as the node by
        // GetConnectionInfo below.
        const uint16_t slot = uint16_t(library.ConnectToNetworkPeer(peer.Id(), "127.0.0.1", relay.Port(), 0, 7, 0xFEED, 2, 2, 0, 1.0f, error));
        ASSERT_NE(slot, 0);
        uint16_t hostSide = 0;
        bool peerUp = false;
        // Both ends must report the connection, in either order. The host learns its own id for it
        // from its event. Once peerUp is true the || skips Pop, so no later event of the peer is
        // taken and lost.
        while ((hostSide == 0 || !peerUp) && std::chrono::steady_clock::now() < deadline)
        {
            const Event fromHost = host.Pop();
            if (fromHost.type == EventType::kConnect)
                hostSide = fromHost.connection;
            peerUp = peerUp || peer.Pop().type == EventType::kConnect;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(hostSide, 0);
        ASSERT_TRUE(peerUp);
        char address[255] = {};
        int port = 0;
        uint64_t network = 0;
        uint16_t node = 0;
        library.GetConnectionInfo(peer.Id(), slot, address, 255, port, network, node, error);
        EXPECT_EQ(error, VNET::kErrNone);
        EXPECT_EQ(network, 0xFEEDu);
        EXPECT_EQ(node, 7);
        EXPECT_EQ(port, relay.Port());  // the peer's address is the relay's
        library.GetConnectionInfo(host.Id(), hostSide, address, 255, port, network, node, error);
        EXPECT_EQ(network, 0xFEEDu);

        const uint8_t ping[] = {1, 2, 3};
        ASSERT_TRUE(library.Send(peer.Id(), slot, 0, ping, 3, error));
        Event data;
        while (data.type != EventType::kData && std::chrono::steady_clock::now() < deadline)
        {
            data = host.Pop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(data.bytes, (Bytes{1, 2, 3}));

        // Leaving: from a registered host, and from one that never registered.
        library.DisconnectNetworkHost(host.Id(), error);
        EXPECT_EQ(error, VNET::kErrNone);
        log.Clear();
        // This call gives an error, and yet a disconnect event still follows, which the loop below
        // waits for.
        library.DisconnectNetworkHost(idle.Id(), error);
        EXPECT_EQ(error, VNET::kErrInvalidOperation);
        EXPECT_TRUE(log.Contains("Host in the wrong state {1}"));
        bool hostLeft = false, idleLeft = false;
        while (!(hostLeft && idleLeft) && std::chrono::steady_clock::now() < deadline)
        {
            hostLeft = hostLeft || library.PopRelayHostData(host.Id(), error) == VNET::kEventDisconnect;
            idleLeft = idleLeft || library.PopRelayHostData(idle.Id(), error) == VNET::kEventDisconnect;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(hostLeft);
        EXPECT_TRUE(idleLeft);
        // Idle again: a new registration is accepted.
        library.ConnectAsNetworkHost(host.Id(), "127.0.0.1", relay.Port(), 0xBEEF, 1, 1, error);
        EXPECT_EQ(error, VNET::kErrNone);
    }
    // Only now, with no host left, is the relay loop ended, and its thread is joined before the
    // relay goes out of scope.
    stop.store(true);
    relayThread.join();
}
}  // namespace
