/*
 * Runs a peer whose attached plugin arranges NAT punch-throughs, while this class counts and
 * reports them. Poll must be called regularly: it drains the peer's packets and reports systems
 * that come and go.
 */
#include "Tools/NetServers/NatFacilitator.h"

#include "External/RakNet/MessageIdentifiers.h"

using namespace RakNet;

NatFacilitator::NatFacilitator(uint16_t port)
{
    SocketDescriptor socket(port, "127.0.0.1");
    if (m_Peer.Startup(kConnections, 1, &socket, 1) != RAKNET_STARTED)
        return;
    m_Peer.SetMaximumIncomingConnections(kConnections);
    // Set before the plugin is attached, so that no arrangement goes uncounted. The callback holds
    // this object's address and must not outlive it.
    m_Punchthrough.SetArrangedCallback([this](const SystemAddress& asker, const SystemAddress& target) {
        ++m_Arrangements;
        Report("arranged a punch-through from " + asker.ToString() + " to " + target.ToString());
    });
    m_Peer.AttachPlugin(&m_Punchthrough);
}

int NatFacilitator::Poll()
{
    int handled = 0;
    while (Packet* packet = m_Peer.Receive())
    {
        ++handled;
        // An empty packet has no type byte to read, but is still counted and given back.
        if (packet->length > 0)
        {
            switch (packet->data[0])
            {
            case ID_NEW_INCOMING_CONNECTION: Report(packet->systemAddress.ToString() + " connected (" + packet->guid.ToString() + ")"); break;
            case ID_DISCONNECTION_NOTIFICATION: Report(packet->systemAddress.ToString() + " disconnected"); break;
            case ID_CONNECTION_LOST: Report(packet->systemAddress.ToString() + " lost"); break;
            default: break;
            }
        }
        m_Peer.DeallocatePacket(packet);
    }
    return handled;
}
