// A connection tester for the legacy networking on 127.0.0.1: a peer that
// answers a connected system's NAT type detection (the peer layer's detection
// server, or, scripted, one fixed kind for every request) and its request to
// be connected back (message 253 with a port): the tester connects from its
// own address and port to the requester's address at that port, closes the
// connection as soon as it is accepted, and sends 254 when it is not (refused,
// full, or no answer within the attempts). Only the requester's own address is
// ever connected to. Single-threaded: the owner calls Poll.
#pragma once

#include <cstdint>
#include <map>

#include "External/RakNet/NatTypeDetectionServer.h"
#include "External/RakNet/RakPeerInterface.h"

class ConnectionTesterServer
{
public:
    static constexpr uint8_t kConnectBackRequest = 253;
    static constexpr uint8_t kConnectBackFailed = 254;

    // Listens at port (0: an ephemeral one) on 127.0.0.1.
    explicit ConnectionTesterServer(uint16_t port);
    bool Valid() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    RakNet::SystemAddress Address() const { return m_Peer.GetInternalID(); }
    // -1: detect (the default); any other value answers every detection with
    // that byte as the kind, valid or not.
    void SetAnsweredNatKind(int kind);
    // Handles every packet that has arrived; returns how many.
    int Poll();
    // Connect-backs that reached their target and those that failed.
    int ConnectBacksReached() const { return m_Reached; }
    int ConnectBacksFailed() const { return m_Failed; }

private:
    void ConnectBack(const RakNet::Packet& packet);
    void ConnectBackFailed(const RakNet::SystemAddress& target);

    RakNet::RakPeerInterface m_Peer;
    RakNet::NatTypeDetectionServer m_Detection;
    int m_AnsweredKind = -1;
    // Connect-backs under way: the target and the system that asked.
    std::map<RakNet::SystemAddress, RakNet::SystemAddress> m_ConnectBacks;
    int m_Reached = 0;
    int m_Failed = 0;
};
