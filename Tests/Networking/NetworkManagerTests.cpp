// Network managers as server and clients in one process over real UDP on
// 127.0.0.1, pumped frame by frame with a deadline: the script events in their
// order, player IDs that are never reused, the connection limit, wrong passwords,
// an address list nobody answers (against an injected clock), the welcome read by
// a decoder written from the message tables, and packets no sound peer sends.
#include <arpa/inet.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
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
};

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
