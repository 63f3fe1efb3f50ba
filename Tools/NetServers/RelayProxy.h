// A relay proxy for the legacy networking on 127.0.0.1: a peer that takes
// connections with its password, registers servers (each gets a relay port of
// its own) and carries a client's join and messages to the server it names and
// the server's answers back, so that server and client only ever see the proxy.
// Single-threaded: the owner calls Poll.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "External/RakNet/RakPeerInterface.h"

class RelayProxy
{
public:
    static constexpr int32_t kVersion = 1;

    // Listens at port (0: an ephemeral one) on 127.0.0.1; relay ports are handed
    // out from firstRelayPort on, 0 when it is 0 (no relay available).
    RelayProxy(uint16_t port, const std::string& password, uint16_t firstRelayPort);
    bool Valid() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    // Handles every packet that has arrived; returns how many.
    int Poll();
    // Told of each server registered, each join carried or refused and each
    // system that leaves, as a line without its end ("registered the server
    // 127.0.0.1|4000 with relay port 10747").
    void SetReport(std::function<void(const std::string&)> report) { m_Report = std::move(report); }

private:
    void Report(const std::string& line) const
    {
        if (m_Report)
            m_Report(line);
    }
    void ToServerOf(const RakNet::SystemAddress& client, const RakNet::BitStream& message);

    RakNet::RakPeerInterface m_Peer;
    uint16_t m_NextRelayPort;
    // Registered servers and their relay ports; clients and the server each joined.
    std::map<RakNet::SystemAddress, uint16_t> m_Servers;
    std::map<RakNet::SystemAddress, RakNet::SystemAddress> m_ClientServers;
    std::function<void(const std::string&)> m_Report;
};
