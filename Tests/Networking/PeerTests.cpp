// Peers over real UDP on 127.0.0.1 with ephemeral ports: connecting with and
// without the right password, the connection limit, a silent target, ordered
// reliable messages over a lossy link, disconnection and loss, unconnected pings,
// and garbage at the peer's port. Every wait has a deadline.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/RakPeerInterface.h"

namespace
{
using namespace RakNet;
using Clock = std::chrono::steady_clock;

std::mutex g_LogMutex;
std::vector<std::string> g_Log;
void Remember(const char* line)
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Log.emplace_back(line);
}

struct Peer
{
    RakPeerInterface peer;
    explicit Peer(unsigned maxConnections = 8, unsigned incoming = 0)
    {
        SocketDescriptor socket(0, "127.0.0.1");
        EXPECT_EQ(peer.Startup(maxConnections, 1, &socket, 1), RAKNET_STARTED);
        peer.SetMaximumIncomingConnections(incoming);
    }
    uint16_t Port() const { return peer.GetInternalID().port; }
    // The next packet, or an empty vector after the deadline.
    std::vector<uint8_t> Next(Packet* where = nullptr, int milliseconds = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline)
        {
            if (Packet* packet = peer.Receive())
            {
                std::vector<uint8_t> data(packet->data, packet->data + packet->length);
                if (where != nullptr)
                    *where = *packet, where->data = nullptr;
                peer.DeallocatePacket(packet);
                return data;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return {};
    }
    // Skips packets until one with this ID (connected pings' answers are internal,
    // so only the test's own traffic can come between).
    uint8_t NextId(Packet* where = nullptr, int milliseconds = 5000)
    {
        const std::vector<uint8_t> data = Next(where, milliseconds);
        return data.empty() ? 0 : data[0];
    }
};

void Connect(Peer& client, Peer& server, const char* password = nullptr)
{
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", server.Port(), password, password ? int(std::strlen(password)) : 0, 0, 12, 100));
}
}  // namespace

TEST(PeerTests, ClientsConnectAndTheServerSeesEachOnce)
{
    Peer server(4, 2), first, second;
    Connect(first, server);
    Packet accepted;
    ASSERT_EQ(first.NextId(&accepted), ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(accepted.systemAddress, SystemAddress(htonl(INADDR_LOOPBACK), server.Port()));
    EXPECT_EQ(accepted.guid, server.peer.GetMyGUID());
    Packet incoming;
    ASSERT_EQ(server.NextId(&incoming), ID_NEW_INCOMING_CONNECTION);
    EXPECT_EQ(incoming.systemAddress.port, first.Port());
    EXPECT_EQ(incoming.guid, first.peer.GetMyGUID());
    Connect(second, server);
    ASSERT_EQ(second.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
    EXPECT_EQ(server.peer.NumberOfConnections(), 2u);
    EXPECT_EQ(first.peer.GetExternalID(accepted.systemAddress), SystemAddress(htonl(INADDR_LOOPBACK), first.Port()));

    // A second connect to a connected peer is refused by the call itself.
    EXPECT_FALSE(first.peer.Connect("127.0.0.1", server.Port(), nullptr, 0));
    // The server broadcasts; each client gets it once.
    const char hello[] = {char(ID_USER_PACKET_ENUM), 'h', 'i'};
    ASSERT_TRUE(server.peer.Send(hello, 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
    EXPECT_EQ(first.Next(), std::vector<uint8_t>(hello, hello + 3));
    EXPECT_EQ(second.Next(), std::vector<uint8_t>(hello, hello + 3));
    EXPECT_TRUE(first.Next(nullptr, 100).empty());
}

TEST(PeerTests, PasswordsAreCheckedWithoutTravelling)
{
    // A forwarder between client and server records every byte on the wire.
    const int relay = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in relayAddress {};
    relayAddress.sin_family = AF_INET;
    relayAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(relay, reinterpret_cast<sockaddr*>(&relayAddress), sizeof(relayAddress)), 0);
    socklen_t length = sizeof(relayAddress);
    getsockname(relay, reinterpret_cast<sockaddr*>(&relayAddress), &length);

    Peer server(4, 4);
    const std::string secret = "open sesame 42";
    server.peer.SetIncomingPassword(secret.data(), int(secret.size()));
    std::atomic<bool> stop {false};
    std::string wire;
    std::thread forwarder([&] {
        sockaddr_in client {};
        bool haveClient = false;
        sockaddr_in serverAddress {};
        serverAddress.sin_family = AF_INET;
        serverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        serverAddress.sin_port = htons(server.Port());
        char buffer[2048];
        while (!stop.load())
        {
            pollfd watched {relay, POLLIN, 0};
            if (poll(&watched, 1, 20) <= 0)
                continue;
            sockaddr_in from {};
            socklen_t fromLength = sizeof(from);
            const ssize_t got = recvfrom(relay, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got <= 0)
                continue;
            wire.append(buffer, size_t(got));
            const bool fromServer = from.sin_port == serverAddress.sin_port;
            if (!fromServer)
                client = from, haveClient = true;
            if (fromServer && !haveClient)
                continue;
            const sockaddr_in& to = fromServer ? client : serverAddress;
            sendto(relay, buffer, size_t(got), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    });

    g_Log.clear();
    SetLogCallback(Remember);
    {
        Peer wrong;
        ASSERT_TRUE(wrong.peer.Connect("127.0.0.1", ntohs(relayAddress.sin_port), "open sesame 41", 14, 0, 12, 100));
        EXPECT_EQ(wrong.NextId(), ID_INVALID_PASSWORD);
        EXPECT_EQ(server.peer.NumberOfConnections(), 0u);
        wrong.peer.Shutdown(0);
    }
    Peer right;
    ASSERT_TRUE(right.peer.Connect("127.0.0.1", ntohs(relayAddress.sin_port), secret.data(), int(secret.size()), 0, 12, 100));
    EXPECT_EQ(right.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
    stop.store(true);
    forwarder.join();
    close(relay);
    SetLogCallback(nullptr);

    EXPECT_EQ(wire.find(secret), std::string::npos);
    EXPECT_EQ(wire.find("open sesame"), std::string::npos);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    bool refusalLogged = false;
    for (const std::string& line : g_Log)
    {
        EXPECT_EQ(line.find("sesame"), std::string::npos) << line;
        refusalLogged = refusalLogged || line.find("password proof does not match") != std::string::npos;
    }
    EXPECT_TRUE(refusalLogged);
}

TEST(PeerTests, ConnectFailuresArriveAsTheirMessages)
{
    // A server that accepts one incoming connection among its three peers.
    Peer server(3, 1), first, second;
    Connect(first, server);
    ASSERT_EQ(first.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    Connect(second, server);
    EXPECT_EQ(second.NextId(), ID_NO_FREE_INCOMING_CONNECTIONS);
    EXPECT_EQ(server.peer.NumberOfConnections(), 1u);

    // Nobody answers at a closed port: the attempts run out.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    Peer lonely;
    ASSERT_TRUE(lonely.peer.Connect("127.0.0.1", ntohs(address.sin_port), nullptr, 0, 0, 3, 20));
    Packet failed;
    EXPECT_EQ(lonely.NextId(&failed), ID_CONNECTION_ATTEMPT_FAILED);
    EXPECT_EQ(failed.systemAddress.port, ntohs(address.sin_port));
    close(silent);

    EXPECT_FALSE(lonely.peer.Connect("no such host", 1234, nullptr, 0));
    EXPECT_FALSE(lonely.peer.Connect("127.0.0.1", 0, nullptr, 0));
    RakPeerInterface idle;
    EXPECT_FALSE(idle.Connect("127.0.0.1", server.Port(), nullptr, 0));
}

TEST(PeerTests, OrderedReliableMessagesSurviveALossyLink)
{
    Peer server(4, 4), client;
    Connect(client, server);
    ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    Packet incoming;
    ASSERT_EQ(server.NextId(&incoming), ID_NEW_INCOMING_CONNECTION);
    client.peer.ApplyNetworkSimulator(0.2, 5);
    server.peer.ApplyNetworkSimulator(0.2, 6);

    const SystemAddress serverAddress(htonl(INADDR_LOOPBACK), server.Port());
    const uint32_t count = 2000;
    for (uint32_t i = 0; i < count; ++i)
    {
        BitStream stream;
        stream.Write(uint8_t(ID_USER_PACKET_ENUM + 1));
        stream.Write(i);
        // Every tenth message is large enough to be split.
        if (i % 10 == 0)
            for (int filler = 0; filler < 1000; ++filler)
                stream.Write(i + uint32_t(filler));
        ASSERT_TRUE(client.peer.Send(&stream, MEDIUM_PRIORITY, RELIABLE_ORDERED, 2, serverAddress, false));
    }
    for (uint32_t expected = 0; expected < count; ++expected)
    {
        const std::vector<uint8_t> data = server.Next(nullptr, 10000);
        ASSERT_FALSE(data.empty()) << "message " << expected << " never arrived";
        BitStream stream(data.data(), data.size());
        uint8_t id = 0;
        uint32_t serial = 0;
        ASSERT_TRUE(stream.Read(id) && stream.Read(serial));
        ASSERT_EQ(id, ID_USER_PACKET_ENUM + 1);
        ASSERT_EQ(serial, expected);
        ASSERT_EQ(data.size(), expected % 10 == 0 ? 5u + 4000u : 5u);
        if (expected % 10 == 0)
        {
            uint32_t filler = 0;
            stream.IgnoreBits(999 * 32);
            ASSERT_TRUE(stream.Read(filler));
            EXPECT_EQ(filler, expected + 999);
        }
    }
    ConnectionStatistics statistics;
    ASSERT_TRUE(client.peer.GetStatistics(serverAddress, statistics));
    EXPECT_GT(statistics.messagesResent, 0u);
    char text[2000];
    StatisticsToString(statistics, text, sizeof(text), 1);
    EXPECT_NE(std::string(text).find("Messages resent: "), std::string::npos);
}

TEST(PeerTests, DisconnectionNoticesAndLostConnectionsAreReported)
{
    Peer server(4, 4), polite, silent;
    Connect(polite, server);
    ASSERT_EQ(polite.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
    Connect(silent, server);
    ASSERT_EQ(silent.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    Packet silentEntry;
    ASSERT_EQ(server.NextId(&silentEntry), ID_NEW_INCOMING_CONNECTION);

    const SystemAddress serverAddress(htonl(INADDR_LOOPBACK), server.Port());
    polite.peer.CloseConnection(serverAddress, true);
    Packet left;
    ASSERT_EQ(server.NextId(&left), ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(left.systemAddress.port, polite.Port());

    // A client gone without a word is lost after the time-out.
    server.peer.SetTimeoutTime(300, silentEntry.systemAddress);
    silent.peer.Shutdown(0);
    Packet lost;
    ASSERT_EQ(server.NextId(&lost), ID_CONNECTION_LOST);
    EXPECT_EQ(lost.systemAddress, silentEntry.systemAddress);
    EXPECT_EQ(server.peer.NumberOfConnections(), 0u);

    // Shutting the server down with a block tells a connected client.
    Peer last;
    Connect(last, server);
    ASSERT_EQ(last.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    server.peer.Shutdown(500);
    EXPECT_EQ(last.NextId(), ID_DISCONNECTION_NOTIFICATION);
}

TEST(PeerTests, UnconnectedPingsAndConnectedPingTimes)
{
    Peer server(2, 0), pinger;
    ASSERT_TRUE(pinger.peer.Ping("127.0.0.1", server.Port(), false));
    Packet pong;
    const std::vector<uint8_t> data = pinger.Next(&pong);
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(data[0], ID_PONG);
    EXPECT_EQ(pong.guid, server.peer.GetMyGUID());
    uint64_t sent = 0;
    for (int i = 1; i < 9; ++i)
        sent = (sent << 8) | data[size_t(i)];
    EXPECT_LE(sent, GetTime());
    EXPECT_GE(sent + 5000, GetTime());
    // With no free incoming connection a server asked so stays silent.
    ASSERT_TRUE(pinger.peer.Ping("127.0.0.1", server.Port(), true));
    EXPECT_TRUE(pinger.Next(nullptr, 300).empty());

    Peer host(2, 2), client;
    Connect(client, host);
    ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    const SystemAddress hostAddress(htonl(INADDR_LOOPBACK), host.Port());
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (client.peer.GetLastPing(hostAddress) < 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(client.peer.GetLastPing(hostAddress), 0);
    EXPECT_LE(client.peer.GetLowestPing(hostAddress), client.peer.GetLastPing(hostAddress));
    EXPECT_EQ(client.peer.GetLastPing(SystemAddress(htonl(INADDR_LOOPBACK), 1)), -1);
}

TEST(PeerTests, GarbageAtThePortIsLoggedAndChangesNothing)
{
    Peer server(4, 4), client;
    Connect(client, server);
    ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
    g_Log.clear();
    SetLogCallback(Remember);
    const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.Port());
    const std::vector<std::vector<uint8_t>> garbage = {
        {}, {0xB0}, {0xB0, 0, 0, 0x03, 0, 2, 0}, {0xA3, 'V', 'Z', 'P', 'E', 'E', 'R', 0, 1, 9}, std::vector<uint8_t>(1400, 0xA1), std::vector<uint8_t>(9000, 0x55)};
    for (const std::vector<uint8_t>& datagram : garbage)
        sendto(stranger, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(stranger);
    // The connection still carries messages, and nothing else was delivered.
    const char message[] = {char(ID_USER_PACKET_ENUM), 7};
    ASSERT_TRUE(client.peer.Send(message, 2, HIGH_PRIORITY, RELIABLE, 0, SystemAddress(htonl(INADDR_LOOPBACK), server.Port()), false));
    EXPECT_EQ(server.Next(), std::vector<uint8_t>(message, message + 2));
    EXPECT_EQ(server.peer.NumberOfConnections(), 1u);
    SetLogCallback(nullptr);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    ASSERT_FALSE(g_Log.empty());
    EXPECT_NE(g_Log[0].find("Peer: refused"), std::string::npos);
}
