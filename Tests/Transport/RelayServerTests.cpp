// The relay server tool against raw UDP sockets on 127.0.0.1 acting as a host
// and a peer: registration, joining, forwarding both ways without the prefix,
// keep-alive and idle drops, and forged or malformed datagrams refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"
#include "Tools/NetServers/VnetRelayServer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class Endpoint
{
public:
    explicit Endpoint(uint16_t relayPort)
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self = {};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&self), sizeof(self));
        m_Relay.sin_family = AF_INET;
        m_Relay.sin_port = htons(relayPort);
        m_Relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Endpoint() { close(m_Fd); }
    void Send(const Bytes& bytes) { sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_Relay), sizeof(m_Relay)); }
    // Runs the relay until this endpoint has a datagram, within a deadline.
    Bytes Receive(VnetRelayServer& relay, int deadlineMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (std::chrono::steady_clock::now() < end)
        {
            relay.Poll(5);
            pollfd wait = {m_Fd, POLLIN, 0};
            if (poll(&wait, 1, 5) == 1)
            {
                Bytes got(65536);
                const ssize_t size = recv(m_Fd, got.data(), got.size(), 0);
                got.resize(size > 0 ? size_t(size) : 0);
                return got;
            }
        }
        return {};
    }
    bool Pending()
    {
        pollfd wait = {m_Fd, POLLIN, 0};
        return poll(&wait, 1, 0) == 1;
    }

private:
    int m_Fd = -1;
    sockaddr_in m_Relay = {};
};

Bytes Register(uint64_t network, uint16_t connectionId)
{
    Bytes out(VNET::kRelayRegisterSize);
    VNET::WriteRelayRegister(out.data(), out.size(), {network, 0x55, 7, connectionId});
    return out;
}

VNET::RelayAnswerPacket ParseAnswer(const Bytes& bytes)
{
    VNET::RelayAnswerPacket answer;
    EXPECT_TRUE(VNET::ReadRelayAnswer(bytes.data(), bytes.size(), answer)) << bytes.size();
    return answer;
}

Bytes Prefixed(uint16_t own, uint16_t peer, const Bytes& payload)
{
    Bytes out = {uint8_t(own >> 8), uint8_t(own), uint8_t(peer >> 8), uint8_t(peer)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Handles datagrams until the relay has refused `count` more than before.
void WaitForRefusals(VnetRelayServer& relay, uint64_t count)
{
    for (int i = 0; i < 1000 && relay.Refused() < count; ++i)
        relay.Poll(5);
}

TEST(VnetRelayServerTest, RegistersJoinsAndForwardsBothWays)
{
    VnetRelayServer relay(0, std::chrono::milliseconds(60000));
    ASSERT_TRUE(relay.Valid());
    Endpoint host(relay.Port()), peer(relay.Port()), stranger(relay.Port());

    host.Send(Register(0xABCDEF, 0));
    const VNET::RelayAnswerPacket registered = ParseAnswer(host.Receive(relay));
    EXPECT_EQ(registered.error, 0);
    EXPECT_EQ(registered.connectionId, 0);
    EXPECT_EQ(registered.firstRelayId, registered.secondRelayId);
    const uint16_t hostId = registered.firstRelayId;

    // A retransmitted registration gets the same ID, not another.
    host.Send(Register(0xABCDEF, 0));
    EXPECT_EQ(ParseAnswer(host.Receive(relay)).firstRelayId, hostId);
    // Someone else cannot register the same network.
    stranger.Send(Register(0xABCDEF, 0));
    EXPECT_NE(ParseAnswer(stranger.Receive(relay)).error, 0);

    peer.Send(Register(0xABCDEF, 3));
    const VNET::RelayAnswerPacket joined = ParseAnswer(peer.Receive(relay));
    EXPECT_EQ(joined.error, 0);
    EXPECT_EQ(joined.connectionId, 3);
    EXPECT_EQ(joined.firstRelayId, hostId);
    const uint16_t peerId = joined.secondRelayId;
    EXPECT_NE(peerId, hostId);

    const Bytes request = {0, 0, 2, 9, 9};
    peer.Send(Prefixed(peerId, hostId, request));
    EXPECT_EQ(host.Receive(relay), request);  // arrives without the prefix
    const Bytes ping = {0, 0, 4, 1, 2, 3};
    host.Send(Prefixed(hostId, peerId, ping));
    EXPECT_EQ(peer.Receive(relay), ping);
    EXPECT_EQ(relay.Forwarded(), 2u);
    // Packets as large as a connection's configuration allows (up to the
    // largest UDP datagram) pass whole.
    for (size_t size : {size_t(2049), size_t(16000), size_t(65507 - VNET::kRelayPrefixSize)})
    {
        Bytes large(size);
        for (size_t i = 0; i < size; ++i)
            large[i] = uint8_t(i * 7);
        peer.Send(Prefixed(peerId, hostId, large));
        const Bytes got = host.Receive(relay);
        EXPECT_EQ(got.size(), size);
        EXPECT_TRUE(got == large) << size;
    }
    EXPECT_EQ(relay.Forwarded(), 5u);

    // A peer of an unknown network is refused with an error code.
    stranger.Send(Register(0x999, 4));
    EXPECT_EQ(ParseAnswer(stranger.Receive(relay)).error, 2);
}

TEST(VnetRelayServerTest, ForgedAndMalformedDatagramsAreRefused)
{
    VnetRelayServer relay(0, std::chrono::milliseconds(60000));
    ASSERT_TRUE(relay.Valid());
    Endpoint host(relay.Port()), peer(relay.Port()), stranger(relay.Port());
    host.Send(Register(1, 0));
    const uint16_t hostId = ParseAnswer(host.Receive(relay)).firstRelayId;
    peer.Send(Register(1, 5));
    const uint16_t peerId = ParseAnswer(peer.Receive(relay)).secondRelayId;
    Endpoint otherHost(relay.Port());
    otherHost.Send(Register(2, 0));
    const uint16_t otherId = ParseAnswer(otherHost.Receive(relay)).firstRelayId;

    Bytes shortRegister = Register(1, 0);
    shortRegister.pop_back();
    Bytes badVersion = Register(3, 0);
    badVersion[4] = 9;
    const std::vector<Bytes> forged = {
        Prefixed(hostId, peerId, {1, 2, 3}),   // the host's ID from another address
        Prefixed(otherId, peerId, {1, 2, 3}),  // across networks
        Prefixed(peerId, peerId, {1}),         // to itself
        Prefixed(0x7777, hostId, {1}),         // unknown sender
        {0, 0, 7, uint8_t(hostId >> 8), uint8_t(hostId)},  // someone else's keep-alive
        {0, 0, 6, uint8_t(hostId >> 8), uint8_t(hostId)},  // someone else's leave
        {0, 0, 7},
        {1},
        shortRegister,
        badVersion,
    };
    const uint64_t before = relay.Refused();
    for (const Bytes& datagram : forged)
        stranger.Send(datagram);
    WaitForRefusals(relay, before + forged.size());
    EXPECT_EQ(relay.Refused(), before + forged.size());
    EXPECT_EQ(relay.Forwarded(), 0u);
    EXPECT_EQ(relay.Registrations(), 3u);
    EXPECT_FALSE(host.Pending());
    EXPECT_FALSE(peer.Pending());
    EXPECT_FALSE(stranger.Pending());

    // The owner's own leave request is honoured, and ends its peers too.
    host.Send({0, 0, 6, uint8_t(hostId >> 8), uint8_t(hostId)});
    for (int i = 0; i < 1000 && relay.Registrations() != 1; ++i)
        relay.Poll(5);
    EXPECT_EQ(relay.Registrations(), 1u);
}

TEST(VnetRelayServerTest, IdleHostIsDroppedAndTold)
{
    VnetRelayServer relay(0, std::chrono::milliseconds(200));
    ASSERT_TRUE(relay.Valid());
    Endpoint host(relay.Port());
    host.Send(Register(0x0102030405060708ull, 0));
    const uint16_t hostId = ParseAnswer(host.Receive(relay)).firstRelayId;
    // Keep-alives hold the registration; the drop notice comes once they stop.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
    {
        host.Send({0, 0, 7, uint8_t(hostId >> 8), uint8_t(hostId)});
        relay.Poll(50);
    }
    EXPECT_EQ(relay.Registrations(), 1u);
    const Bytes drop = host.Receive(relay, 10000);
    uint64_t network = 0;
    ASSERT_TRUE(VNET::ReadRelayDrop(drop.data(), drop.size(), network));
    EXPECT_EQ(network, 0x0102030405060708ull);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(relay.Registrations(), 0u);
}
}  // namespace
