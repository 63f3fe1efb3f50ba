// Network managers as server and clients in one process over real UDP on
// 127.0.0.1, pumped frame by frame with a deadline: the script events in their
// order, player IDs that are never reused, the connection limit, wrong passwords,
// an address list nobody answers (against an injected clock), the welcome read by
// a decoder written from the message tables, and packets no sound peer sends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/NatPunchthroughServer.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetServers/RelayProxy.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Event = std::pair<std::string, intptr_t>;

class NetworkManagerTests : public GameObjectTestFixture
{
protected:
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        Vezod::GameObject& listener = MakeGameObject();
        AddNew<TestScriptComponent>(listener);
    }
    void TearDown() override
    {
        for (NetworkManager* manager : m_Managers)
            DestroySingleObject(manager);
        m_Managers.clear();
        for (int endpoint = 0; endpoint < kNetworkEndpointCount; ++endpoint)
            SetNetworkEndpointHostName(NetworkEndpoint(endpoint), "");
        GameObjectTestFixture::TearDown();
    }
    NetworkManager& Manager()
    {
        NetworkManager* manager = ProduceObject<NetworkManager>();
        manager->Reset();
        m_Managers.push_back(manager);
        return *manager;
    }
    // Runs every manager's frame update until the condition holds or 10 s pass.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (Clock::now() > deadline)
                return false;
            for (NetworkManager* manager : m_Managers)
                manager->NetworkUpdate();
            for (RelayProxy* proxy : m_Proxies)
                proxy->Poll();
            // Bare peers (a facilitator, a target that never answers) only run
            // their plug-ins; what reaches them otherwise is dropped.
            for (RakNet::RakPeerInterface* peer : m_Bare)
                while (RakNet::Packet* packet = peer->Receive())
                    peer->DeallocatePacket(packet);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // The legacy networking events received so far, in order.
    static std::vector<Event> Events()
    {
        std::vector<Event> events;
        for (const ReceivedMessage& received : g_ReceivedMessages)
            if (received.message.rfind("On", 0) == 0 && received.message != "OnDidAddComponent")
                events.emplace_back(received.message, received.data);
        return events;
    }
    static bool Saw(const Event& event)
    {
        for (const Event& e : Events())
            if (e == event)
                return true;
        return false;
    }
    std::vector<NetworkManager*> m_Managers;
    std::vector<RelayProxy*> m_Proxies;
    std::vector<RakNet::RakPeerInterface*> m_Bare;
};

// A NAT facilitator on 127.0.0.1: a peer with the punch-through server plug-in.
struct Facilitator
{
    RakNet::RakPeerInterface peer;
    RakNet::NatPunchthroughServer plugin;
    Facilitator()
    {
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        peer.Startup(16, 1, &socket, 1);
        peer.SetMaximumIncomingConnections(16);
        peer.AttachPlugin(&plugin);
    }
    RakNet::SystemAddress Address() const { return peer.GetInternalID(); }
};

RakNet::RakNetGUID GuidOf(const NetworkManager& manager)
{
    RakNet::RakNetGUID guid;
    guid.FromString(manager.GetGUID().c_str());
    return guid;
}

// A client made of the bare peer layer, for reading the server's answers byte by byte.
struct RawClient
{
    RakNet::RakPeerInterface peer;
    RakNet::SystemAddress server;
    explicit RawClient(int port)
    {
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        peer.Startup(2, 1, &socket, 1);
        server = RakNet::SystemAddress(htonl(INADDR_LOOPBACK), uint16_t(port));
        peer.Connect("127.0.0.1", uint16_t(port), nullptr, 0, 0, 12, 100);
    }
};

uint32_t BigEndian32(const unsigned char* at) { return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3]; }
}  // namespace

TEST_F(NetworkManagerTests, ServerAndClientsMeetInThePartsOrder)
{
    NetworkManager& server = Manager();
    NetworkManager& first = Manager();
    NetworkManager& second = Manager();
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnServerInitialized", 0}}));
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), 0);
    const int port = server.GetPort();
    ASSERT_GT(port, 0);

    ASSERT_EQ(first.Connect("127.0.0.1", port, 0, ""), 0);
    EXPECT_FALSE(first.IsClient());
    ASSERT_TRUE(PumpUntil([&] { return first.IsClient() && Saw({"OnPlayerConnected", 1}); }));
    ASSERT_EQ(second.Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return second.IsClient() && Saw({"OnPlayerConnected", 2}); }));
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnServerInitialized", 0}, {"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}, {"OnPlayerConnected", 2},
                                             {"OnConnectedToServer", 0}}));
    EXPECT_EQ(first.GetPlayerID(), 1);
    EXPECT_EQ(second.GetPlayerID(), 2);
    EXPECT_EQ(server.GetConnectionCount(), 2);
    EXPECT_EQ(first.GetConnectionCount(), 1);
    EXPECT_EQ(server.GetGUID(1), first.GetGUID());
    EXPECT_EQ(server.GetIPAddress(2), "127.0.0.1");
    EXPECT_EQ(server.GetPort(2), second.GetPort());
    EXPECT_EQ(server.GetIPAddress(7), "");
    EXPECT_EQ(server.GetPort(7), 0);
    EXPECT_EQ(server.GetGUID(7), "0");
    // Without the relay proxy -2 is an ID like any other.
    EXPECT_EQ(server.GetIPAddress(-2), "");
    // How the server sees the client, which the server told it on acceptance.
    EXPECT_EQ(first.GetExternalIP(), "127.0.0.1");
    EXPECT_EQ(first.GetExternalPort(), first.GetPort());
    EXPECT_EQ(first.GetPlayerAddress().port, first.GetPort());

    // A client leaves; the next one gets a new ID, never the freed one.
    g_ReceivedMessages.clear();
    first.Disconnect(200);
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnDisconnectedFromServer", RakNet::ID_DISCONNECTION_NOTIFICATION}}));
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnPlayerDisconnected", 1}); }));
    EXPECT_EQ(server.GetConnectionCount(), 1);
    NetworkManager& third = Manager();
    ASSERT_EQ(third.Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return third.IsClient(); }));
    EXPECT_EQ(third.GetPlayerID(), 3);
    server.SetMaxConnections(-1);
    EXPECT_EQ(server.GetMaxConnections(), 2);

    // The server goes away: its clients hear it.
    g_ReceivedMessages.clear();
    server.Disconnect(300);
    ASSERT_TRUE(PumpUntil([&] { return !second.IsClient() && !third.IsClient(); }));
    EXPECT_EQ(second.GetConnectionCount(), 0);
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[0], Event("OnDisconnectedFromServer", RakNet::ID_DISCONNECTION_NOTIFICATION));

    // After the session the next server starts again at player 0 and hands out 1.
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    ASSERT_EQ(second.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return second.IsClient(); }));
    EXPECT_EQ(second.GetPlayerID(), 1);
}

TEST_F(NetworkManagerTests, TheWelcomeReadsAsTheTablesSay)
{
    NetworkManager& server = Manager();
    server.SetMinimumAllocatableViewIDs(100);
    ASSERT_EQ(server.InitializeServer(2, 0, false), 0);
    RawClient client(server.GetPort());
    std::vector<unsigned char> welcome;
    bool accepted = false;
    ASSERT_TRUE(PumpUntil([&] {
        if (RakNet::Packet* packet = client.peer.Receive())
        {
            if (packet->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED)
            {
                accepted = true;
                // ID 131, then protocol version 1 as a big-endian int32.
                const char join[] = {char(131), 0, 0, 0, 1};
                client.peer.Send(join, 5, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, client.server, false);
            }
            else if (packet->data[0] == 129)
                welcome.assign(packet->data, packet->data + packet->length);
            client.peer.DeallocatePacket(packet);
        }
        return !welcome.empty();
    }));
    EXPECT_TRUE(accepted);
    // 129; version 1; server 0; new player 1; batch size 50; 2 batches; their numbers.
    ASSERT_EQ(welcome.size(), 1u + 5 * 4 + 2 * 4);
    EXPECT_EQ(BigEndian32(&welcome[1]), 1u);
    EXPECT_EQ(BigEndian32(&welcome[5]), 0u);
    EXPECT_EQ(BigEndian32(&welcome[9]), 1u);
    EXPECT_EQ(BigEndian32(&welcome[13]), 50u);
    EXPECT_EQ(BigEndian32(&welcome[17]), 2u);
    EXPECT_NE(BigEndian32(&welcome[21]), BigEndian32(&welcome[25]));
    EXPECT_TRUE(Saw({"OnPlayerConnected", 1}));

    // The same peer asking to join again is refused: one entry per address.
    LogCapture capture;
    const char join[] = {char(131), 0, 0, 0, 1};
    client.peer.Send(join, 5, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, client.server, false);
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("Refused a second join request"); }));
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_FALSE(Saw({"OnPlayerConnected", 2}));
}

TEST_F(NetworkManagerTests, ConnectFailuresReachScriptsWithTheirCodes)
{
    // N + 2 peers, N accepted: the second client of a one-player server is refused.
    NetworkManager& server = Manager();
    NetworkManager& first = Manager();
    NetworkManager& second = Manager();
    ASSERT_EQ(server.InitializeServer(1, 0, false), 0);
    EXPECT_EQ(server.GetPeer()->GetMaximumNumberOfPeers(), 3u);
    ASSERT_EQ(first.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return first.IsClient(); }));
    ASSERT_EQ(second.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_NO_FREE_INCOMING_CONNECTIONS}); }));
    EXPECT_FALSE(second.IsClient());

    // A wrong password.
    NetworkManager& guarded = Manager();
    guarded.SetIncomingPassword("right");
    ASSERT_EQ(guarded.InitializeServer(2, 0, false), 0);
    EXPECT_TRUE(guarded.IsPasswordProtected());
    NetworkManager& guest = Manager();
    LogCapture capture;
    ASSERT_EQ(guest.Connect("127.0.0.1", guarded.GetPort(), 0, "wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_INVALID_PASSWORD}); }));
    EXPECT_TRUE(capture.Contains("did not set the correct password"));
    EXPECT_FALSE(capture.Contains("wrong"));
    EXPECT_EQ(guarded.GetConnectionCount(), 0);

    // Calls refused at once.
    EXPECT_EQ(guest.Connect(std::vector<std::string> {}, 1, 0, ""), -4);
    NetworkManager& taken = Manager();
    EXPECT_EQ(taken.InitializeServer(2, guarded.GetPort(), false), -2);
}

TEST_F(NetworkManagerTests, AnAddressListNobodyAnswersTimesOutAfterSixSeconds)
{
    NetworkManager& client = Manager();
    double now = 1000;
    client.SetWallClockForTesting([&now] { return now; });
    // Two loopback ports with nobody listening.
    ASSERT_EQ(client.Connect(std::vector<std::string> {"127.0.0.1", "", "127.0.0.1"}, 9, 0, ""), 0);
    client.NetworkUpdate();
    // Whole seconds count, and the time-out runs while the queue is paused too.
    client.SetMessageQueueRunning(false);
    now = 1005.99;
    client.NetworkUpdate();
    EXPECT_FALSE(Saw({"OnFailedToConnect", -5}));
    now = 1006;
    LogCapture capture;
    client.NetworkUpdate();
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnFailedToConnect", -5}}));
    EXPECT_TRUE(capture.Contains("Unable to connect internally to NAT target(s), no response."));
    client.NetworkUpdate();
    EXPECT_EQ(Events().size(), 1u);

    // A list with one server behaves as a connect to it, and the pong of a list
    // leads to the connect.
    NetworkManager& server = Manager();
    ASSERT_EQ(server.InitializeServer(2, 0, false), 0);
    NetworkManager& listed = Manager();
    ASSERT_EQ(listed.Connect(std::vector<std::string> {"127.0.0.1", "127.0.0.1"}, server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return listed.IsClient(); }));
}

TEST_F(NetworkManagerTests, PacketsNoSoundPeerSendsChangeNothing)
{
    NetworkManager& client = Manager();
    NetworkManager& server = Manager();
    ASSERT_EQ(server.InitializeServer(2, 0, false), 0);
    g_ReceivedMessages.clear();
    const auto feed = [](NetworkManager& manager, std::vector<unsigned char> bytes) {
        RakNet::Packet packet;
        packet.systemAddress.SetFromString("127.0.0.1", 4000);
        packet.length = unsigned(bytes.size());
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        manager.ProcessPacket(packet);
    };
    LogCapture capture;
    // Welcomes of batch size 0 and of 2^32 - 1 batches.
    feed(client, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    feed(client, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 50, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    // A truncated welcome.
    feed(client, {129, 0, 0});
    EXPECT_FALSE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), -1);
    EXPECT_EQ(client.GetConnectionCount(), 0);
    EXPECT_TRUE(capture.Contains("Refused a welcome"));
    // A sound welcome sent to a server.
    RakNet::BitStream welcome;
    PlayerWelcome content;
    content.newPlayerID = 9;
    content.batches = {4, 5};
    WritePlayerWelcome(welcome, content);
    feed(server, std::vector<unsigned char>(welcome.GetData(), welcome.GetData() + welcome.GetNumberOfBytesUsed()));
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(server.GetPlayerID(), 0);
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_TRUE(capture.Contains("Refused a welcome from 127.0.0.1|4000: this peer is a server already."));
    // ID_RELAYED and a relay reply from a stranger (no relay proxy is in use).
    feed(server, {135, 0x80, 0xFF, 0xFF, 0xFE, 0x10, 0x00, 131, 0, 0, 0, 1, 0, 0, 0, 1});
    feed(server, {136, 0, 0, 0, 1, 0x27, 0x10});
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_TRUE(capture.Contains("Refused a relayed message"));
    EXPECT_TRUE(capture.Contains("Refused a relay reply"));
    // Nine bytes starting with the timestamp dispatch on it; an unknown ID is logged.
    feed(server, {27, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(capture.Contains("Unhandled message 27 from 127.0.0.1|4000"));
    feed(server, {});
    EXPECT_EQ(Events(), std::vector<Event> {});
    // The server still serves.
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }));
    EXPECT_EQ(client.GetPlayerID(), 1);
}

// A message behind the timestamp prefix is dispatched on the byte after it and
// read from there: a welcome read from inside the prefix took the time's bytes
// for its version and IDs (the dispatcher's fuzzer found it).
TEST_F(NetworkManagerTests, AWelcomeBehindATimestampIsReadAfterIt)
{
    NetworkManager& client = Manager();
    RakNet::BitStream message;
    message.Write(uint8_t(RakNet::ID_TIMESTAMP));
    message.Write(uint64_t(0x0102030405060708ull));
    PlayerWelcome content;
    content.newPlayerID = 6;
    content.batches = {3, 4};
    WritePlayerWelcome(message, content);
    std::vector<unsigned char> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    RakNet::Packet packet;
    packet.systemAddress.SetFromString("127.0.0.1", 4000);
    packet.length = unsigned(bytes.size());
    packet.data = bytes.data();
    client.ProcessPacket(packet);
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetPlayerID(), 6);
    EXPECT_EQ(client.GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t> {3, 4}));
    client.Disconnect(0);
}

TEST_F(NetworkManagerTests, TheRelayProxyCarriesTheJoinAndTheWelcome)
{
    RelayProxy proxy(0, "proxy word", 41000);
    ASSERT_TRUE(proxy.Valid());
    m_Proxies.push_back(&proxy);
    RakNet::SystemAddress proxyAddress;
    proxyAddress.SetFromString("127.0.0.1", proxy.Port());
    const auto useProxy = [&](NetworkManager& manager, const char* password) {
        manager.SetUseProxy(true);
        manager.SetProxyAddress(proxyAddress);
        manager.SetProxyPassword(password);
    };
    NetworkManager& server = Manager();
    useProxy(server, "proxy word");
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    // Only the proxy's reply starts the server's session for scripts.
    EXPECT_TRUE(Events().empty());
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnServerInitialized", -2}); }));
    EXPECT_EQ(server.GetPort(-2), 41000);
    EXPECT_EQ(server.GetIPAddress(-2), "127.0.0.1");

    NetworkManager& client = Manager();
    useProxy(client, "proxy word");
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && Saw({"OnPlayerConnected", 1}); }));
    EXPECT_EQ(client.GetPlayerID(), 1);
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_TRUE(server.GetPlayerAddresses()[0].relayed);
    EXPECT_EQ(server.GetPlayerAddresses()[0].playerAddress.port, client.GetPort());
    // The client only ever spoke to the proxy.
    EXPECT_EQ(client.GetPlayerAddresses()[0].playerAddress, proxyAddress);

    // A call by name through the proxy runs on the server as the client's.
    RakNet::SystemAddress caller;
    server.RegisterRPC("Relayed", [&](RakNet::RPCParameters* call) { caller = call->sender; });
    const RakNet::SystemAddress serverAddress(htonl(INADDR_LOOPBACK), uint16_t(server.GetPort()));
    ASSERT_TRUE(client.GetPeer()->RPC("Relayed", nullptr, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, proxyAddress, false, nullptr, ID_RELAY_TO_SERVER,
                                      serverAddress));
    ASSERT_TRUE(PumpUntil([&] { return caller.port == client.GetPort(); }));

    // The client leaves; the proxy tells the server.
    client.Disconnect(200);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnPlayerDisconnected", 1}); }));
    EXPECT_EQ(server.GetConnectionCount(), 0);

    // The proxy's password is checked like a server's, and named as the proxy's.
    NetworkManager& stranger = Manager();
    useProxy(stranger, "guess");
    LogCapture capture;
    ASSERT_EQ(stranger.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_INVALID_PASSWORD}); }));
    EXPECT_TRUE(capture.Contains("The proxy server is using a password"));

    // A proxy without relay ports to give.
    RelayProxy full(0, "", 0);
    m_Proxies.push_back(&full);
    NetworkManager& unlucky = Manager();
    proxyAddress.port = full.Port();
    useProxy(unlucky, "");
    ASSERT_EQ(unlucky.InitializeServer(2, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnServerInitialized", -1}); }));
    m_Proxies.clear();
}

TEST_F(NetworkManagerTests, AConnectByGUIDPunchesThroughTheFacilitatorAndJoins)
{
    Facilitator facilitator;
    m_Bare.push_back(&facilitator.peer);
    // Named by its host name, which resolves on first use; the port is set apart.
    SetNetworkEndpointHostName(kNatFacilitatorEndpoint, "localhost");
    const RakNet::SystemAddress unresolved(0, facilitator.Address().port);
    NetworkManager& server = Manager();
    server.SetFacilitatorAddress(unresolved);
    server.SetIncomingPassword("door");
    ASSERT_EQ(server.InitializeServer(4, 0, true), 0);
    EXPECT_TRUE(server.GetUseNat());
    EXPECT_EQ(server.GetFacilitatorAddress(false), facilitator.Address());
    ASSERT_TRUE(PumpUntil([&] { return server.GetPeer()->IsConnected(facilitator.Address()); }));

    NetworkManager& client = Manager();
    client.SetDebugLevel(1);
    client.SetFacilitatorAddress(unresolved);
    ASSERT_EQ(client.Connect(GuidOf(server), 0, "door"), 0);
    EXPECT_TRUE(client.GetUseNat());
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && Saw({"OnPlayerConnected", 1}); }));
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnServerInitialized", 0}, {"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));
    ASSERT_EQ(client.GetConnectionCount(), 1);
    EXPECT_EQ(client.GetPlayerAddresses()[0].playerAddress.port, server.GetPort());
    EXPECT_EQ(server.GetGUID(1), client.GetGUID());

    // The facilitator drops both: the server connects to it again, and the
    // client's session with the server goes on.
    LogCapture capture;
    const RakNet::SystemAddress clientAddress(htonl(INADDR_LOOPBACK), uint16_t(client.GetPort()));
    const RakNet::SystemAddress serverAddress(htonl(INADDR_LOOPBACK), uint16_t(server.GetPort()));
    facilitator.peer.CloseConnection(clientAddress, true);
    facilitator.peer.CloseConnection(serverAddress, true);
    ASSERT_TRUE(PumpUntil([&] {
        return capture.Contains("Connection lost to NAT facilitator, reconnecting.") && capture.Contains("the session goes on") &&
               server.GetPeer()->IsConnected(facilitator.Address());
    }));
    EXPECT_TRUE(client.IsClient());
    EXPECT_EQ(client.GetConnectionCount(), 1);
    EXPECT_FALSE(Saw({"OnDisconnectedFromServer", RakNet::ID_DISCONNECTION_NOTIFICATION}));
}

TEST_F(NetworkManagerTests, PunchThroughFailuresReachScriptsWithTheirIDs)
{
    Facilitator facilitator;
    m_Bare.push_back(&facilitator.peer);
    NetworkManager& client = Manager();
    client.SetFacilitatorAddress(facilitator.Address());
    LogCapture capture;
    ASSERT_EQ(client.Connect(RakNet::RakNetGUID(12345), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_NAT_TARGET_NOT_CONNECTED}); }));
    EXPECT_TRUE(capture.Contains("NAT target 12345 not connected to NAT facilitator 127.0.0.1|" + std::to_string(facilitator.Address().port)));

    // A server known to the facilitator that never probes back.
    RakNet::RakPeerInterface silent;
    RakNet::SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_EQ(silent.Startup(2, 1, &socket, 1), RakNet::RAKNET_STARTED);
    ASSERT_TRUE(silent.Connect("127.0.0.1", facilitator.Address().port, nullptr, 0, 0, 12, 100));
    m_Bare.push_back(&silent);
    ASSERT_TRUE(PumpUntil([&] { return facilitator.peer.IsConnected(silent.GetInternalID()); }));
    ASSERT_EQ(client.Connect(silent.GetMyGUID(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_NAT_PUNCHTHROUGH_FAILED}); }));
    EXPECT_TRUE(capture.Contains("Initiating NAT punchthrough attempt to target " + silent.GetMyGUID().ToString() + " failed"));
    EXPECT_FALSE(client.IsClient());

    // Answers about targets count only from the facilitator.
    g_ReceivedMessages.clear();
    std::vector<unsigned char> notConnected = {RakNet::ID_NAT_TARGET_NOT_CONNECTED, 0, 0, 0, 0, 0, 0, 0, 7};
    RakNet::Packet packet;
    packet.systemAddress.SetFromString("127.0.0.1", 4000);
    packet.data = notConnected.data();
    packet.length = unsigned(notConnected.size());
    client.ProcessPacket(packet);
    EXPECT_TRUE(capture.Contains("Refused a NAT punch-through answer from 127.0.0.1|4000"));
    EXPECT_TRUE(Events().empty());

    // With no facilitator named, nothing is contacted: the endpoint stays 0.
    NetworkManager& alone = Manager();
    EXPECT_EQ(alone.Connect(RakNet::RakNetGUID(1), 0, ""), -2);
    EXPECT_TRUE(capture.Contains("Cannot resolve NAT facilitator address"));
    EXPECT_TRUE(capture.Contains("Failed to connect to NAT facilitator at 0.0.0.0|50005"));
}

TEST_F(NetworkManagerTests, CallsByNameRunInTheDispatcherAndWaitWhileTheQueueIsPaused)
{
    NetworkManager& server = Manager();
    NetworkManager& client = Manager();
    ASSERT_EQ(server.InitializeServer(2, 0, false), 0);
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetPort(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }));
    std::vector<std::string> calls;
    RakNet::SystemAddress sender;
    server.RegisterRPC("Pause", [&](RakNet::RPCParameters* call) {
        calls.push_back(call->functionName);
        server.SetMessageQueueRunning(false);
    });
    server.RegisterRPC("Hello", [&](RakNet::RPCParameters* call) {
        calls.push_back(call->functionName);
        sender = call->sender;
    });
    const RakNet::SystemAddress serverAddress(htonl(INADDR_LOOPBACK), uint16_t(server.GetPort()));
    ASSERT_TRUE(client.GetPeer()->RPC("Pause", nullptr, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false, nullptr));
    ASSERT_TRUE(client.GetPeer()->RPC("Hello", nullptr, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false, nullptr));
    // Both have reached the server's peer once the client hears them acknowledged.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    RakNet::ConnectionStatistics statistics;
    while (client.GetPeer()->GetStatistics(serverAddress, statistics) && statistics.messagesWaitingForAck > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_EQ(statistics.messagesWaitingForAck, 0u);
    // The call that pauses the queue is the frame's last.
    server.NetworkUpdate();
    EXPECT_EQ(calls, std::vector<std::string> {"Pause"});
    server.NetworkUpdate();
    EXPECT_EQ(calls, std::vector<std::string> {"Pause"});
    server.SetMessageQueueRunning(true);
    server.NetworkUpdate();
    EXPECT_EQ(calls, (std::vector<std::string> {"Pause", "Hello"}));
    EXPECT_EQ(sender.port, client.GetPort());

    // A call that cannot run is logged as an error.
    LogCapture capture;
    const char broken[] = {char(RakNet::ID_RPC), char(0x80)};
    client.GetPeer()->Send(broken, 2, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, serverAddress, false);
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains("Internal RPC error."); }));
    EXPECT_EQ(calls.size(), 2u);
}

namespace
{
int g_PingAnswerer = -1;

// In place of the ICMP socket: a datagram socket connected to the test's own,
// which answers when the test says so.
PingSocket OpenAnsweredSocket(uint32_t)
{
    PingSocket result;
    result.handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    socklen_t length = sizeof(address);
    getsockname(g_PingAnswerer, reinterpret_cast<sockaddr*>(&address), &length);
    connect(result.handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return result;
}

// The next echo request at the answerer, with where it came from.
bool AwaitPingRequest(sockaddr_in& from)
{
    pollfd waiting {g_PingAnswerer, POLLIN, 0};
    if (poll(&waiting, 1, 5000) != 1)
        return false;
    unsigned char request[128];
    socklen_t length = sizeof(from);
    return recvfrom(g_PingAnswerer, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &length) == kPingPacketSize && request[0] == 8;
}

void AnswerPing(const sockaddr_in& to)
{
    unsigned char reply[kPingPacketSize] = {};
    sendto(g_PingAnswerer, reply, sizeof(reply), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

bool WaitDone(Ping& ping)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!ping.GetIsDone() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return ping.GetIsDone();
}
}  // namespace

TEST_F(NetworkManagerTests, PingsRunOneAtATimeOnThePingThread)
{
    g_PingAnswerer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(g_PingAnswerer, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)), 0);
    SetPingSocketOpener(&OpenAnsweredSocket);
    NetworkManager& manager = Manager();
    Ping* first = new Ping("127.0.0.1");
    Ping* second = new Ping("127.0.0.1");
    // Two pings in one frame: the first starts at once, the second waits.
    manager.PingWrapper(first);
    manager.PingWrapper(second);
    EXPECT_EQ(manager.GetQueuedPingCount(), 1u);
    sockaddr_in from {};
    ASSERT_TRUE(AwaitPingRequest(from));
    // While the first runs, frames leave the second in the queue.
    manager.NetworkUpdate();
    manager.NetworkUpdate();
    EXPECT_EQ(manager.GetQueuedPingCount(), 1u);
    EXPECT_FALSE(second->GetIsDone());
    AnswerPing(from);
    ASSERT_TRUE(WaitDone(*first));
    EXPECT_GE(first->GetTime(), 0);
    // A later frame starts the second.
    ASSERT_TRUE(PumpUntil([&] { return manager.GetQueuedPingCount() == 0; }));
    ASSERT_TRUE(AwaitPingRequest(from));
    AnswerPing(from);
    ASSERT_TRUE(WaitDone(*second));
    EXPECT_GE(second->GetTime(), 0);

    // The manager going away with a ping running and one queued: it waits for the
    // running one, gives the queued one's reference back, and each ping keeps
    // the script's reference.
    Ping* running = new Ping("127.0.0.1");
    Ping* queued = new Ping("127.0.0.1");
    manager.PingWrapper(running);
    manager.PingWrapper(queued);
    ASSERT_TRUE(AwaitPingRequest(from));
    m_Managers.erase(std::find(m_Managers.begin(), m_Managers.end(), &manager));
    DestroySingleObject(&manager);
    EXPECT_TRUE(running->GetIsDone());
    EXPECT_EQ(running->GetTime(), -1) << "never answered: the one-second time-out";
    EXPECT_EQ(running->GetReferenceCount(), 1);
    EXPECT_EQ(queued->GetReferenceCount(), 1);
    EXPECT_FALSE(queued->GetIsDone());
    for (Ping* ping : {first, second, running, queued})
        ping->Release();
    SetPingSocketOpener(nullptr);
    close(g_PingAnswerer);
}

extern char** environ;

// ---------------------------------------------------------------------------------
// The outside servers as their users run them: the vezod-nat-facilitator
// command in a process of its own, a server with NAT on known to it, and a
// client that connects by the server's GUID through it; the vezod-relay-proxy
// command registering a server.

namespace
{
class ServerCommand
{
public:
    explicit ServerCommand(const std::string& program, std::vector<std::string> arguments = {})
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        if (posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        m_Output = ends[0];
    }
    ~ServerCommand()
    {
        Terminate();
        if (m_Output >= 0)
            close(m_Output);
    }
    // SIGTERM, and the command's end waited for (bounded): true when it ended
    // by itself with status 0; one that does not is killed after the bound.
    bool Terminate()
    {
        if (m_Pid <= 0)
            return false;
        kill(m_Pid, SIGTERM);
        const auto end = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        bool ended = false;
        while (!ended && Clock::now() < end)
        {
            ended = waitpid(m_Pid, &status, WNOHANG) == m_Pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool Started() const { return m_Pid > 0 && m_Output >= 0; }
    // The first line not read yet that holds `part`, within 10 s; empty when none came.
    std::string AwaitLine(const std::string& part)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            for (size_t end; (end = m_Pending.find('\n')) != std::string::npos;)
            {
                const std::string line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                m_Seen += line + "\n";
                if (line.find(part) != std::string::npos)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return "";
            pollfd readable = {m_Output, POLLIN, 0};
            if (poll(&readable, 1, int(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = read(m_Output, buffer, sizeof(buffer));
            if (got <= 0)
                return "";
            m_Pending.append(buffer, size_t(got));
        }
    }
    // The port of the command's "<program>: listening on 127.0.0.1:<port>"
    // line, or 0 when none came.
    int AwaitListeningPort(const std::string& program)
    {
        const std::string prefix = program + ": listening on 127.0.0.1:";
        const std::string listening = AwaitLine(prefix);
        return listening.rfind(prefix, 0) == 0 ? std::atoi(listening.c_str() + prefix.size()) : 0;
    }
    // What the command printed so far, for a failure's message.
    const std::string& Seen() const { return m_Seen; }

private:
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Pending;
    std::string m_Seen;
};
}  // namespace

TEST_F(NetworkManagerTests, TheFacilitatorCommandPunchesAClientThroughToAServer)
{
    ServerCommand command(VEZOD_NAT_FACILITATOR_COMMAND);
    ASSERT_TRUE(command.Started());
    const int port = command.AwaitListeningPort("vezod-nat-facilitator");
    ASSERT_GT(port, 0) << command.Seen();
    const RakNet::SystemAddress facilitator(htonl(INADDR_LOOPBACK), uint16_t(port));

    NetworkManager& server = Manager();
    server.SetFacilitatorAddress(facilitator);
    ASSERT_EQ(server.InitializeServer(4, 0, true), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.GetPeer()->IsConnected(facilitator); }));
    const std::string serverAddress = "127.0.0.1|" + std::to_string(server.GetPort());
    EXPECT_NE(command.AwaitLine(serverAddress + " connected (" + server.GetGUID() + ")"), "") << command.Seen();

    NetworkManager& client = Manager();
    client.SetFacilitatorAddress(facilitator);
    ASSERT_EQ(client.Connect(GuidOf(server), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient() && Saw({"OnPlayerConnected", 1}); })) << command.Seen();
    EXPECT_EQ(Events(), (std::vector<Event> {{"OnServerInitialized", 0}, {"OnPlayerConnected", 1}, {"OnConnectedToServer", 0}}));
    // The client joined the server at the punched address, not through the facilitator.
    ASSERT_EQ(client.GetConnectionCount(), 1);
    EXPECT_EQ(client.GetPlayerAddresses()[0].playerAddress.port, server.GetPort());
    EXPECT_EQ(server.GetGUID(1), client.GetGUID());
    const std::string clientAddress = "127.0.0.1|" + std::to_string(client.GetPort());
    EXPECT_NE(command.AwaitLine("arranged a punch-through from " + clientAddress + " to " + serverAddress), "") << command.Seen();

    // A GUID nobody has at the facilitator: its answer reaches the scripts.
    NetworkManager& lost = Manager();
    lost.SetFacilitatorAddress(facilitator);
    ASSERT_EQ(lost.Connect(RakNet::RakNetGUID(12345), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnFailedToConnect", RakNet::ID_NAT_TARGET_NOT_CONNECTED}); })) << command.Seen();
    EXPECT_FALSE(lost.IsClient());
}

// The relay proxy as its users run it: on 127.0.0.1 at the port it prints, it
// takes a server with its password and hands it the first relay port, says so,
// and ends on SIGTERM.
TEST_F(NetworkManagerTests, TheRelayProxyCommandRegistersAServerAndEndsOnSigterm)
{
    ServerCommand command(VEZOD_RELAY_PROXY_COMMAND, {"--password", "proxy word", "--first-relay-port", "43000"});
    ASSERT_TRUE(command.Started());
    const int port = command.AwaitListeningPort("vezod-relay-proxy");
    ASSERT_GT(port, 0) << command.Seen();

    NetworkManager& server = Manager();
    server.SetUseProxy(true);
    server.SetProxyAddress(RakNet::SystemAddress(htonl(INADDR_LOOPBACK), uint16_t(port)));
    server.SetProxyPassword("proxy word");
    ASSERT_EQ(server.InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return Saw({"OnServerInitialized", -2}); })) << command.Seen();
    EXPECT_EQ(server.GetPort(-2), 43000);
    EXPECT_NE(command.AwaitLine("vezod-relay-proxy: registered the server 127.0.0.1|" + std::to_string(server.GetPort()) +
                                " with relay port 43000"),
              "")
        << command.Seen();
    EXPECT_TRUE(command.Terminate()) << command.Seen();
}
