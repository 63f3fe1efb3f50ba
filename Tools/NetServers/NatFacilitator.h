// A NAT punch-through facilitator for the legacy networking on 127.0.0.1: a
// peer with the punch-through server plug-in. Servers started with NAT on stay
// connected to it and are known by their GUID; a client that connects by GUID
// asks it for that server, and both get each other's address as the facilitator
// sees it (NatPunchthroughServer.h). What the plug-in does not take (the peers'
// comings and goings) is counted and told to the owner, nothing else is
// answered. Single-threaded: the owner calls Poll.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "External/RakNet/NatPunchthroughServer.h"
#include "External/RakNet/RakPeerInterface.h"

class NatFacilitator
{
public:
    // Systems connected at once; an arrangement needs both sides here.
    static constexpr unsigned kConnections = 64;

    // Listens at port (0: an ephemeral one) on 127.0.0.1.
    explicit NatFacilitator(uint16_t port);
    bool Valid() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    RakNet::SystemAddress Address() const { return m_Peer.GetInternalID(); }
    RakNet::RakPeerInterface& Peer() { return m_Peer; }

    // Told of each system that comes or goes and of each arrangement, as a line
    // without its end ("127.0.0.1|4000 connected", "arranged a punch-through
    // from 127.0.0.1|4000 to 127.0.0.1|4001").
    void SetReport(std::function<void(const std::string&)> report) { m_Report = std::move(report); }
    // Handles every packet that has arrived; returns how many reached Poll.
    int Poll();
    int ArrangementCount() const { return m_Arrangements; }

private:
    void Report(const std::string& line) const
    {
        if (m_Report)
            m_Report(line);
    }

    RakNet::RakPeerInterface m_Peer;
    RakNet::NatPunchthroughServer m_Punchthrough;
    std::function<void(const std::string&)> m_Report;
    int m_Arrangements = 0;
};
