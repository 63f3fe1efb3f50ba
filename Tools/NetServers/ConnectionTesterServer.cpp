/*
 * Answers NAT type detection and connects requesters back on the port they name. Poll drives it
 * all: it takes packets off the peer and hands connect-back requests to ConnectBack, which notes
 * target and requester in m_ConnectBacks and starts connecting. The outcome comes back in a later
 * Poll as a packet from the target, and the map entry tells who asked.
 */
#include "Tools/NetServers/ConnectionTesterServer.h"

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"

using namespace RakNet;

namespace
{
constexpr unsigned kConnections = 64;
// The connect-back gives up after these attempts (about a second).
constexpr unsigned kConnectBackAttempts = 4;
constexpr unsigned kConnectBackInterval = 250;
}  // namespace

ConnectionTesterServer::ConnectionTesterServer(uint16_t port)
{
    SocketDescriptor socket(port, "127.0.0.1");
    if (m_Peer.Startup(kConnections, 1, &socket, 1) != RAKNET_STARTED)
        return;
    // Half the slots stay free for outgoing connect-backs: of 64, at most 32 go to incoming
    // systems.
    m_Peer.SetMaximumIncomingConnections(kConnections / 2);
    m_Peer.AttachPlugin(&m_Detection);
    m_Detection.Startup(nullptr);
}

void ConnectionTesterServer::SetAnsweredNatKind(int kind)
{
    m_AnsweredKind = kind;
    // A scripted answer takes the requests the detection would have taken.
    if (kind < 0)
        m_Peer.AttachPlugin(&m_Detection);
    else
        m_Peer.DetachPlugin(&m_Detection);
}

// Reached both from a Connect that is refused at once and from Poll's failure packets. A target no
// longer in the map is ignored, so one failure is not counted twice.
void ConnectionTesterServer::ConnectBackFailed(const SystemAddress& target)
{
    auto pending = m_ConnectBacks.find(target);
    if (pending == m_ConnectBacks.end())
        return;
    const char answer = char(kConnectBackFailed);
    m_Peer.Send(&answer, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, pending->second, false);
    m_ConnectBacks.erase(pending);
    ++m_Failed;
}

void ConnectionTesterServer::ConnectBack(const Packet& packet)
{
    BitStream stream(packet.data + 1, packet.length - 1);
    int32_t port = 0;
    // Read as 32 bits and checked before narrowing: 65536 would otherwise become port 0.
    if (!stream.Read(port) || port <= 0 || port > 0xFFFF)
    {
        const char answer = char(kConnectBackFailed);
        m_Peer.Send(&answer, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
        ++m_Failed;
        return;
    }
    const SystemAddress back(packet.systemAddress.binaryAddress, uint16_t(port));
    // Entered before Connect, because ConnectBackFailed below finds the requester through this
    // entry.
    m_ConnectBacks[back] = packet.systemAddress;
    if (!m_Peer.Connect(back.ToString(false).c_str(), back.port, nullptr, 0, 0, kConnectBackAttempts, kConnectBackInterval))
        ConnectBackFailed(back);
}

int ConnectionTesterServer::Poll()
{
    int handled = 0;
    while (Packet* packet = m_Peer.Receive())
    {
        ++handled;
        const SystemAddress from = packet->systemAddress;
        switch (packet->length > 0 ? packet->data[0] : 0)
        {
        case ID_NAT_TYPE_DETECTION_REQUEST:
            if (m_AnsweredKind >= 0)
            {
                const char result[] = {char(ID_NAT_TYPE_DETECTION_RESULT), char(m_AnsweredKind)};
                m_Peer.Send(result, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, from, false);
            }
            break;
        case kConnectBackRequest: ConnectBack(*packet); break;
        case ID_CONNECTION_REQUEST_ACCEPTED:
            // An acceptance from a system without a pending entry is neither counted nor closed.
            if (m_ConnectBacks.erase(from) != 0)
            {
                ++m_Reached;
                m_Peer.CloseConnection(from, true);
            }
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_CONNECTION_BANNED:
        case ID_INVALID_PASSWORD:
        case ID_RSA_PUBLIC_KEY_MISMATCH: ConnectBackFailed(from); break;
        default: break;
        }
        m_Peer.DeallocatePacket(packet);
    }
    return handled;
}
