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
#include "Tests/Networking/PeerLayerDatagrams.h"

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

// A datagram forwarder between one client and a server that records every byte
// it carries, and can change one bit of the next data datagram from the client.
class Forwarder
{
public:
    explicit Forwarder(uint16_t serverPort)
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Server.sin_family = AF_INET;
        m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Server.sin_port = htons(serverPort);
        m_Thread = std::thread([this] { Run(); });
    }
    ~Forwarder() { Stop(); }
    uint16_t Port() const { return m_Port; }
    void FlipNextByteOfDataFromClient() { m_Flip.store(true); }
    // A datagram to the server from the client's address, as a peer that does
    // not follow the protocol would send it.
    void InjectToServer(const std::vector<uint8_t>& datagram)
    {
        sendto(m_Socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_Server), sizeof(m_Server));
    }
    std::string Stop()
    {
        if (m_Thread.joinable())
        {
            m_Stop.store(true);
            m_Thread.join();
            close(m_Socket);
        }
        return m_Wire;
    }

private:
    void Run()
    {
        sockaddr_in client {};
        bool haveClient = false;
        char buffer[2048];
        while (!m_Stop.load())
        {
            pollfd watched {m_Socket, POLLIN, 0};
            if (poll(&watched, 1, 20) <= 0)
                continue;
            sockaddr_in from {};
            socklen_t fromLength = sizeof(from);
            const ssize_t got = recvfrom(m_Socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got <= 0)
                continue;
            m_Wire.append(buffer, size_t(got));
            const bool fromServer = from.sin_port == m_Server.sin_port;
            if (!fromServer)
                client = from, haveClient = true;
            if (fromServer && !haveClient)
                continue;
            // Data datagrams are the ones that are no connect exchange (kinds 0xA1-0xA7).
            if (!fromServer && got > 40 && (uint8_t(buffer[0]) < 0xA1 || uint8_t(buffer[0]) > 0xA7) && m_Flip.exchange(false))
                buffer[20] ^= 0x01;
            const sockaddr_in& to = fromServer ? client : m_Server;
            sendto(m_Socket, buffer, size_t(got), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    int m_Socket = -1;
    uint16_t m_Port = 0;
    sockaddr_in m_Server {};
    std::thread m_Thread;
    std::atomic<bool> m_Stop {false};
    std::atomic<bool> m_Flip {false};
    std::string m_Wire;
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
    Peer server(4, 4);
    const std::string secret = "open sesame 42";
    server.peer.SetIncomingPassword(secret.data(), int(secret.size()));
    Forwarder forwarder(server.Port());
    {
        std::lock_guard<std::mutex> lock(g_LogMutex);
        g_Log.clear();
    }
    SetLogCallback(Remember);
    {
        Peer wrong;
        ASSERT_TRUE(wrong.peer.Connect("127.0.0.1", forwarder.Port(), "open sesame 41", 14, 0, 12, 100));
        EXPECT_EQ(wrong.NextId(), ID_INVALID_PASSWORD);
        EXPECT_EQ(server.peer.NumberOfConnections(), 0u);
        wrong.peer.Shutdown(0);
    }
    Peer right;
    ASSERT_TRUE(right.peer.Connect("127.0.0.1", forwarder.Port(), secret.data(), int(secret.size()), 0, 12, 100));
    EXPECT_EQ(right.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    EXPECT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
    const std::string wire = forwarder.Stop();
    SetLogCallback(nullptr);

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

TEST(PeerTests, SecurityHidesMessagesAndRefusesChangedDatagrams)
{
    Peer server(4, 4);
    ASSERT_TRUE(server.peer.InitializeSecurity());
    Forwarder forwarder(server.Port());
    Peer client;
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", forwarder.Port(), nullptr, 0, 0, 12, 100));
    ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    Packet incoming;
    ASSERT_EQ(server.NextId(&incoming), ID_NEW_INCOMING_CONNECTION);
    const SystemAddress toServer(htonl(INADDR_LOOPBACK), forwarder.Port());
    EXPECT_TRUE(client.peer.IsSecure(toServer));
    EXPECT_TRUE(server.peer.IsSecure(incoming.systemAddress));

    const std::string text = "a message nobody on the way may read";
    std::vector<char> message(1, char(ID_USER_PACKET_ENUM));
    message.insert(message.end(), text.begin(), text.end());
    ASSERT_TRUE(client.peer.Send(message.data(), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false));
    EXPECT_EQ(server.Next(), std::vector<uint8_t>(message.begin(), message.end()));

    // One bit changed on the way: refused and reported, and the message still
    // arrives through its resend.
    forwarder.FlipNextByteOfDataFromClient();
    ASSERT_TRUE(client.peer.Send(message.data(), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, toServer, false));
    EXPECT_EQ(server.NextId(), ID_MODIFIED_PACKET);
    EXPECT_EQ(server.Next(), std::vector<uint8_t>(message.begin(), message.end()));
    const std::string wire = forwarder.Stop();
    EXPECT_EQ(wire.find("nobody on the way"), std::string::npos);

    // Without security the same text is visible on the wire: the check above can fail.
    Peer plainServer(4, 4);
    Forwarder plainForwarder(plainServer.Port());
    Peer plainClient;
    ASSERT_TRUE(plainClient.peer.Connect("127.0.0.1", plainForwarder.Port(), nullptr, 0, 0, 12, 100));
    ASSERT_EQ(plainClient.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_EQ(plainServer.NextId(), ID_NEW_INCOMING_CONNECTION);
    const SystemAddress toPlain(htonl(INADDR_LOOPBACK), plainForwarder.Port());
    EXPECT_FALSE(plainClient.peer.IsSecure(toPlain));
    ASSERT_TRUE(plainClient.peer.Send(message.data(), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, toPlain, false));
    EXPECT_EQ(plainServer.Next(), std::vector<uint8_t>(message.begin(), message.end()));
    EXPECT_NE(plainForwarder.Stop().find("nobody on the way"), std::string::npos);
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

// A block too short for the network thread to run in (or a thread that only
// gets to run after the block, on a loaded machine) still sends the notice once.
TEST(PeerTests, AShutdownWithAShortBlockStillTellsTheClients)
{
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        Peer server(2, 2), client;
        Connect(client, server);
        ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
        ASSERT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
        server.peer.Shutdown(1);
        EXPECT_EQ(client.NextId(), ID_DISCONNECTION_NOTIFICATION);
    }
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

// A connected peer that withholds one ordered message and keeps sending the
// ones after it: the server holds no more than the layer's bound, then logs
// and ends the connection, which its application hears of as lost.
TEST(PeerTests, APeerThatWithholdsAMessageIsDisconnectedBeforeItPinsTooMuch)
{
    Peer server(4, 4), client;
    Forwarder forwarder(server.Port());
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", forwarder.Port(), nullptr, 0, 0, 12, 100));
    ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
    Packet joined;
    ASSERT_EQ(server.NextId(&joined), ID_NEW_INCOMING_CONNECTION);
    {
        std::lock_guard<std::mutex> lock(g_LogMutex);
        g_Log.clear();
    }
    SetLogCallback(Remember);
    // Channel 9's index 0 never comes; reliable numbers well ahead of the client's
    // own, and all of them inside the server's receive window: the flood outruns
    // the server's socket and the kernel drops a share of it (5-25 % under
    // AddressSanitizer on a quiet machine, more under load), so most of the
    // window is needed for the 26,000 or so that reach the bound.
    bool lost = false;
    for (uint32_t n = 1; n < 60000 && !lost; ++n)
    {
        forwarder.InjectToServer(PeerLayerTest::OrderedDatagram(1000 + n, 9, n, 1300));
        if (n % 16 != 0)
            continue;
        while (Packet* packet = server.peer.Receive())
        {
            lost = lost || (packet->data[0] == ID_CONNECTION_LOST && packet->systemAddress == joined.systemAddress);
            server.peer.DeallocatePacket(packet);
        }
    }
    if (!lost)
        lost = server.NextId() == ID_CONNECTION_LOST;
    EXPECT_TRUE(lost);
    EXPECT_EQ(server.peer.NumberOfConnections(), 0u);
    SetLogCallback(nullptr);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    bool logged = false;
    for (const std::string& line : g_Log)
        logged = logged || line.find("Peer: closed the connection to " + joined.systemAddress.ToString() +
                                     ": it sent more than 33554432 bytes of messages that wait for one it never sent") != std::string::npos;
    EXPECT_TRUE(logged);
}

// The 7 bytes of a disconnection notice, sent by anyone from a connected
// peer's address: without security the unauthenticated protocol cannot tell
// them from the peer's own and the connection ends; with security on they are
// refused and the connection stays.
TEST(PeerTests, AForgedDisconnectionEndsAConnectionOnlyWithoutSecurity)
{
    const std::vector<uint8_t> forged = {0xB0, 0, 0, 0x10, 0, 1, 0x01};
    for (bool secure : {false, true})
    {
        SCOPED_TRACE(secure);
        Peer server(4, 4);
        if (secure)
        {
            ASSERT_TRUE(server.peer.InitializeSecurity());
        }
        Forwarder forwarder(server.Port());
        Peer client;
        ASSERT_TRUE(client.peer.Connect("127.0.0.1", forwarder.Port(), nullptr, 0, 0, 12, 100));
        ASSERT_EQ(client.NextId(), ID_CONNECTION_REQUEST_ACCEPTED);
        ASSERT_EQ(server.NextId(), ID_NEW_INCOMING_CONNECTION);
        forwarder.InjectToServer(forged);
        EXPECT_EQ(server.NextId(), secure ? ID_MODIFIED_PACKET : ID_DISCONNECTION_NOTIFICATION);
        EXPECT_EQ(server.peer.NumberOfConnections(), secure ? 1u : 0u);
        if (secure)
        {
            const char message[] = {char(ID_USER_PACKET_ENUM), 9};
            ASSERT_TRUE(client.peer.Send(message, 2, HIGH_PRIORITY, RELIABLE, 0, SystemAddress(htonl(INADDR_LOOPBACK), forwarder.Port()), false));
            EXPECT_EQ(server.Next(), std::vector<uint8_t>(message, message + 2));
        }
    }
}
