// A relay server for VNET hosts on one UDP socket: hosts register a network,
// peers join it, and datagrams carrying the 4-byte relay prefix (sender's
// relay ID, receiver's relay ID) are forwarded without the prefix. Every relay
// ID is bound to the address that obtained it, so a datagram naming an ID is
// taken only from that address, and forwarding stays inside one network.
// Single-threaded: the owner calls Poll.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class VnetRelayServer
{
public:
    // Binds 127.0.0.1 at port (0: an ephemeral one). Registrations silent for
    // longer than idleTimeout are dropped; a dropped host is told so.
    VnetRelayServer(uint16_t port, std::chrono::milliseconds idleTimeout);
    // The same on another address, IPv4 or IPv6 in text form, for a relay that
    // hosts on other machines reach ("::" takes IPv4 hosts too). An address
    // that is neither leaves the server without a socket.
    VnetRelayServer(uint16_t port, std::chrono::milliseconds idleTimeout, const std::string& address);
    ~VnetRelayServer();
    VnetRelayServer(const VnetRelayServer&) = delete;
    VnetRelayServer& operator=(const VnetRelayServer&) = delete;

    bool Valid() const { return m_Socket >= 0; }
    uint16_t Port() const { return m_Port; }
    // Waits at most timeoutMs for datagrams, handles those that arrived, then
    // drops idle registrations. Returns the number of datagrams handled.
    int Poll(int timeoutMs);

    // Told of each registration made, refused, left or dropped, as a line
    // without its end ("network 65261 registered by 127.0.0.1:4000 as relay ID 1").
    // Datagrams that are not forwarded are only counted: anyone can send them.
    void SetReport(std::function<void(const std::string&)> report) { m_Report = std::move(report); }

    size_t Registrations() const { return m_Nodes.size(); }
    uint64_t Forwarded() const { return m_Forwarded; }
    uint64_t Refused() const { return m_Refused; }

private:
    struct Node
    {
        sockaddr_storage address;
        uint64_t networkId;
        uint16_t connectionId;  // 0 for the network's host
        std::chrono::steady_clock::time_point lastSeen;
    };
    void Handle(const uint8_t* data, size_t size, const sockaddr_storage& from);
    void HandleRegister(const uint8_t* data, size_t size, const sockaddr_storage& from);
    void Answer(const sockaddr_storage& to, uint8_t error, uint16_t connectionId, uint16_t first, uint16_t second);
    uint16_t NewRelayId();
    Node* Owned(uint16_t relayId, const sockaddr_storage& from);
    void Drop(uint16_t relayId, bool tellHost);
    void Send(const sockaddr_storage& to, const uint8_t* data, size_t size);
    void Report(const std::string& line) const
    {
        if (m_Report)
            m_Report(line);
    }

    int m_Socket = -1;
    uint16_t m_Port = 0;
    std::chrono::milliseconds m_IdleTimeout;
    std::map<uint16_t, Node> m_Nodes;
    std::map<uint64_t, uint16_t> m_Hosts;  // network ID -> the host's relay ID
    uint16_t m_NextId = 1;
    uint64_t m_Forwarded = 0;
    uint64_t m_Refused = 0;
    std::function<void(const std::string&)> m_Report;
    std::vector<uint8_t> m_Buffer;  // one received datagram
};
