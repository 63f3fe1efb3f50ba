/*
 * Poll receives datagrams and passes them to Handle, which takes a leading relay ID of 0 as a
 * control packet and any other as a datagram to forward. HandleRegister fills two maps that must
 * agree: m_Nodes holds every registration by relay ID, m_Hosts the host's relay ID of each
 * network. Drop keeps them in step, so a peer is registered only while its network has a host.
 * Idle registrations are dropped at the end of each Poll, after the waiting datagrams have renewed
 * theirs.
 */
#include "Tools/NetServers/VnetRelayServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"

namespace
{
// Compares field by field, since the rest of the storage is not part of the address. The port
// counts too: two sockets on one machine are different owners.
bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
    {
        const sockaddr_in& x = reinterpret_cast<const sockaddr_in&>(a);
        const sockaddr_in& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    const sockaddr_in6& x = reinterpret_cast<const sockaddr_in6&>(a);
    const sockaddr_in6& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0 &&
           x.sin6_scope_id == y.sin6_scope_id;
}

socklen_t LengthOf(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET ? socklen_t(sizeof(sockaddr_in)) : socklen_t(sizeof(sockaddr_in6));
}

uint16_t PortOf(const sockaddr_storage& address)
{
    return ntohs(address.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                              : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// "127.0.0.1:4000", "[::1]:4000".
std::string Text(const sockaddr_storage& address)
{
    char host[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
    {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof(host));
        return std::string(host) + ":" + std::to_string(PortOf(address));
    }
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host, sizeof(host));
    return "[" + std::string(host) + "]:" + std::to_string(PortOf(address));
}

// Answer error codes of this relay.
enum : uint8_t
{
    kRelayOk = 0,
    kRelayNetworkTaken = 1,
    kRelayNoSuchNetwork = 2,
    kRelayFull = 3,
};

const char* Refusal(uint8_t error)
{
    switch (error)
    {
        case kRelayNetworkTaken: return "the network already has a host";
        case kRelayNoSuchNetwork: return "no host has registered the network";
        default: return "every relay ID is in use";
    }
}
}  // namespace

VnetRelayServer::VnetRelayServer(uint16_t port, std::chrono::milliseconds idleTimeout)
    : VnetRelayServer(port, idleTimeout, "127.0.0.1")
{
}

// On failure the server is left without a socket and errno holds the reason, which the owner may
// print.
VnetRelayServer::VnetRelayServer(uint16_t port, std::chrono::milliseconds idleTimeout, const std::string& bindAddress)
    : m_IdleTimeout(idleTimeout)
{
    sockaddr_storage address = {};
    // Both are views of the same storage, and the family written through either one is read back
    // as ss_family.
    sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(address);
    sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET, bindAddress.c_str(), &v4.sin_addr) == 1)
    {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
    }
    else if (inet_pton(AF_INET6, bindAddress.c_str(), &v6.sin6_addr) == 1)
    {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
    }
    else
    {
        errno = EINVAL;
        return;
    }
    m_Socket = socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (m_Socket < 0)
        return;
    if (address.ss_family == AF_INET6)
    {
        // On "::" IPv4 hosts come too, as mapped addresses.
        const int off = 0;
        // Has to be set before bind to take effect.
        setsockopt(m_Socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    socklen_t length = LengthOf(address);
    // getsockname writes the bound address back, so with port 0 m_Port becomes the port the system
    // picked.
    if (bind(m_Socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        // close may overwrite errno, so the reason for the failure is kept across it.
        const int reason = errno;
        close(m_Socket);
        m_Socket = -1;
        errno = reason;
        return;
    }
    m_Port = PortOf(address);
}

VnetRelayServer::~VnetRelayServer()
{
    if (m_Socket >= 0)
        close(m_Socket);
}

// Without a socket this returns 0 at once instead of waiting. A signal or a time-out also makes
// poll return no more than 0, and the idle check still runs.
int VnetRelayServer::Poll(int timeoutMs)
{
    int handled = 0;
    pollfd wait = {m_Socket, POLLIN, 0};
    if (m_Socket >= 0 && poll(&wait, 1, timeoutMs) > 0)
    {
        // Room for the largest datagram: a connection's packets may be as large
        // as its configuration says, and one cut short would reach the peer so.
        m_Buffer.resize(65536);
        // At most 1024 datagrams are taken in one call, so steady traffic cannot hold off the idle
        // check or the return to the owner. The socket does not block, so an empty queue ends the
        // loop through got < 0.
        for (int budget = 0; budget < 1024; ++budget)
        {
            sockaddr_storage from = {};
            socklen_t length = sizeof(from);
            // With MSG_TRUNC the result is the datagram's real length even when the buffer was
            // shorter, which is how a cut one is recognised below.
            const ssize_t got =
                recvfrom(m_Socket, m_Buffer.data(), m_Buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0)
                break;
            ++handled;
            if (size_t(got) > m_Buffer.size())
                ++m_Refused;
            else if (from.ss_family == AF_INET || from.ss_family == AF_INET6)
                Handle(m_Buffer.data(), size_t(got), from);
        }
    }
    // IDs are collected first because Drop can erase several entries, which would upset a loop
    // over m_Nodes. Silence of exactly the time-out is still allowed: at 30,000 ms a registration
    // goes only once it has been silent for longer.
    const auto now = std::chrono::steady_clock::now();
    std::vector<uint16_t> idle;
    for (const auto& entry : m_Nodes)
        if (now - entry.second.lastSeen > m_IdleTimeout)
            idle.push_back(entry.first);
    for (uint16_t relayId : idle)
    {
        const auto found = m_Nodes.find(relayId);
        if (found == m_Nodes.end())
            continue;  // a peer dropped with its host just before
        Report("relay ID " + std::to_string(relayId) + " of network " + std::to_string(found->second.networkId) + " (" +
               Text(found->second.address) + ") dropped after " + std::to_string(m_IdleTimeout.count()) + " ms of silence");
        Drop(relayId, true);
    }
    return handled;
}

void VnetRelayServer::Send(const sockaddr_storage& to, const uint8_t* data, size_t size)
{
    sendto(m_Socket, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), LengthOf(to));
}

void VnetRelayServer::Answer(const sockaddr_storage& to, uint8_t error, uint16_t connectionId, uint16_t first, uint16_t second)
{
    uint8_t answer[VNET::kRelayAnswerSize];
    Send(to, answer, VNET::WriteRelayAnswer(answer, sizeof(answer), {error, connectionId, first, second}));
}

// Returns null both for an unknown ID and for one that belongs to another address, so callers
// refuse the two alike. The pointer is into m_Nodes and dies when the entry is dropped.
VnetRelayServer::Node* VnetRelayServer::Owned(uint16_t relayId, const sockaddr_storage& from)
{
    auto found = m_Nodes.find(relayId);
    if (found == m_Nodes.end() || !SameAddress(found->second.address, from))
        return nullptr;
    return &found->second;
}

// Counts upwards and wraps from 65535 to 1, so a freed ID is not given out again until the count
// comes round. 65535 tries test every ID from 1 to 65535 once; 0 is returned when all are taken,
// and it can never be an ID because it marks control packets.
uint16_t VnetRelayServer::NewRelayId()
{
    for (int tries = 0; tries < 65535; ++tries)
    {
        const uint16_t id = m_NextId++;
        if (m_NextId == 0)
            m_NextId = 1;
        if (id != 0 && m_Nodes.find(id) == m_Nodes.end())
            return id;
    }
    return 0;
}

void VnetRelayServer::Drop(uint16_t relayId, bool tellHost)
{
    auto found = m_Nodes.find(relayId);
    if (found == m_Nodes.end())
        return;
    // A copy, because the entry is erased before its network and address are used.
    const Node node = found->second;
    m_Nodes.erase(found);
    // A peer leaves alone; only a host, with connection ID 0, takes its network along.
    if (node.connectionId != 0)
        return;
    m_Hosts.erase(node.networkId);
    if (tellHost)
    {
        uint8_t drop[VNET::kRelayDropSize];
        Send(node.address, drop, VNET::WriteRelayDrop(drop, sizeof(drop), node.networkId));
    }
    // The network's peers have nobody left to talk to.
    std::vector<uint16_t> peers;
    // The host's own entry is already gone, so this finds just the peers. They are erased without
    // being told.
    for (const auto& entry : m_Nodes)
        if (entry.second.networkId == node.networkId)
            peers.push_back(entry.first);
    for (uint16_t peer : peers)
        m_Nodes.erase(peer);
}

void VnetRelayServer::HandleRegister(const uint8_t* data, size_t size, const sockaddr_storage& from)
{
    VNET::RelayRegisterPacket request;
    if (!VNET::ReadRelayRegister(data, size, request))
    {
        ++m_Refused;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A repeated request from the same address is answered with what it got before.
    for (auto& entry : m_Nodes)
        if (SameAddress(entry.second.address, from) && entry.second.networkId == request.networkId &&
            entry.second.connectionId == request.connectionId)
        {
            entry.second.lastSeen = now;
            // The entry exists, since a network's registrations never outlast its host.
            const uint16_t host = m_Hosts[request.networkId];
            Answer(from, kRelayOk, request.connectionId, request.connectionId == 0 ? entry.first : host, entry.first);
            return;
        }

    const auto host = m_Hosts.find(request.networkId);
    uint8_t refusal = kRelayOk;
    uint16_t relayId = 0;
    // An ID is drawn only when the first two checks pass, so those refusals do not advance the
    // counter.
    if (request.connectionId == 0 && host != m_Hosts.end())
        refusal = kRelayNetworkTaken;
    else if (request.connectionId != 0 && host == m_Hosts.end())
        refusal = kRelayNoSuchNetwork;
    else if ((relayId = NewRelayId()) == 0)
        refusal = kRelayFull;
    const std::string network = "network " + std::to_string(request.networkId);
    if (refusal != kRelayOk)
    {
        Report("refused " + Text(from) + " (connection " + std::to_string(request.connectionId) + ") for " + network + ": " +
               Refusal(refusal) + " (error " + std::to_string(refusal) + ")");
        return Answer(from, refusal, request.connectionId, 0, 0);
    }
    m_Nodes[relayId] = Node{from, request.networkId, request.connectionId, now};
    if (request.connectionId == 0)
    {
        m_Hosts[request.networkId] = relayId;
        Report(network + " registered by " + Text(from) + " as relay ID " + std::to_string(relayId));
        Answer(from, kRelayOk, 0, relayId, relayId);
    }
    else
    {
        Report(Text(from) + " (connection " + std::to_string(request.connectionId) + ") joined " + network + " as relay ID " +
               std::to_string(relayId) + ", its host relay ID " + std::to_string(host->second));
        // The answer carries the host's relay ID, then the receiver's own. If a host got 1 and its
        // first peer 2, the host is answered with 1 and 1, the peer with 1 and 2.
        Answer(from, kRelayOk, request.connectionId, host->second, relayId);
    }
}

void VnetRelayServer::Handle(const uint8_t* data, size_t size, const sockaddr_storage& from)
{
    // At least one byte must follow the prefix, which also makes the reads of data[2] and data + 2
    // below stay inside the datagram.
    if (size < VNET::kRelayPrefixSize + 1)
    {
        ++m_Refused;
        return;
    }
    const uint16_t first = VNET::ReadU16(data);
    if (first == 0)
    {
        uint8_t type = 0;
        uint16_t relayId = 0;
        // Registration comes before the ownership check, as the sender has no relay ID yet.
        if (data[2] == VNET::kRelayConnect)
            return HandleRegister(data, size, from);
        Node* node = VNET::ReadRelayIdPacket(data, size, type, relayId) ? Owned(relayId, from) : nullptr;
        if (node == nullptr)
        {
            ++m_Refused;
            return;
        }
        if (type == VNET::kRelayKeepAlive)
            node->lastSeen = std::chrono::steady_clock::now();
        else
        {
            // Reported before Drop, which erases the entry node points to.
            Report("relay ID " + std::to_string(relayId) + " (" + Text(from) + ") left network " + std::to_string(node->networkId) +
                   (node->connectionId == 0 ? ", closing it" : ""));
            Drop(relayId, false);
        }
        return;
    }

    // Forwarding: the sender must own its relay ID and the receiver be in its network.
    Node* sender = Owned(first, from);
    // An ID of another network is refused like an unknown one, and so is the sender's own.
    const auto receiver = m_Nodes.find(VNET::ReadU16(data + 2));
    if (sender == nullptr || receiver == m_Nodes.end() || receiver->second.networkId != sender->networkId ||
        receiver->first == first)
    {
        ++m_Refused;
        return;
    }
    // Forwarded traffic renews the sender as a keep-alive would; the receiver's time is left as it
    // was.
    sender->lastSeen = std::chrono::steady_clock::now();
    Send(receiver->second.address, data + VNET::kRelayPrefixSize, size - VNET::kRelayPrefixSize);
    ++m_Forwarded;
}
