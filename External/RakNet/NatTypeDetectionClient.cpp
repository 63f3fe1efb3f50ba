/*
 * Starts a NAT type detection with a server and plays the client's part in it: reporting the
 * probes that arrive, sending one when told to, and letting the result through to the application.
 * m_Detecting is set once the request is sent and cleared by the result; outside that span the
 * server's messages are swallowed. m_Server names the one system whose instructions and result
 * count.
 */
#include "External/RakNet/NatTypeDetectionClient.h"

#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"

namespace RakNet
{
const char* NATTypeDetectionResultToString(int type)
{
    // The type is the index, so the order of the names must follow the type numbers. The range
    // test comes first: -1 gives "Unknown".
    static const char* const kNames[] = {"None", "Full cone", "Address restricted", "Port restricted", "Symmetric"};
    return type >= 0 && type < NAT_TYPE_COUNT ? kNames[type] : "Unknown";
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& server)
{
    RakPeerInterface* peer = GetPeer();
    if (peer == nullptr || !peer->IsConnected(server))
        return false;
    BitStream request;
    request.Write(uint8_t(ID_NAT_TYPE_DETECTION_REQUEST));
    WriteAddress(request, peer->GetInternalID(server));
    if (!peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false))
        return false;
    // State changes only after a successful send, so a failed call leaves a detection already
    // running untouched.
    m_Server = server;
    m_Detecting = true;
    return true;
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    RakPeerInterface& peer = *GetPeer();
    switch (packet->data[0])
    {
    case ID_OUT_OF_BAND_INTERNAL:
    {
        if (packet->length != 1 + kNatTypeProbeSize || packet->data[1] != kNatTypeProbeTag)
            return RR_CONTINUE_PROCESSING;
        const uint8_t kind = packet->data[1 + kNatTypeProbeSize - 1];
        if (m_Detecting && (kind == 1 || kind == 2))
        {
            // The server learns which of its probes got through.
            std::vector<char> seen(1, char(ID_NAT_TYPE_PROBE_SEEN));
            // The eight bytes after the tag go back unchanged, so the report is ten bytes: ID,
            // those eight, and the kind.
            seen.insert(seen.end(), packet->data + 2, packet->data + 2 + 8);
            seen.push_back(char(kind));
            peer.Send(seen.data(), int(seen.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server, false);
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_TYPE_SEND_PROBE:
    {
        if (!m_Detecting || packet->systemAddress != m_Server || packet->length != 1 + 8 + 6)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        BitStream stream(packet->data + 9, 6);
        SystemAddress to;
        ReadAddress(stream, to);
        // Only the host has to match; the port may differ, so a probe can be requested to another
        // port of the server but to no other machine.
        if (to.binaryAddress != m_Server.binaryAddress)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        unsigned char probe[kNatTypeProbeSize];
        probe[0] = kNatTypeProbeTag;
        for (int i = 0; i < 8; ++i)
            probe[1 + i] = packet->data[1 + i];
        // Kind 3 marks the client's own probe; the branch above reports only kinds 1 and 2.
        probe[kNatTypeProbeSize - 1] = 3;
        peer.SendOutOfBand(to, probe, sizeof(probe));
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_TYPE_DETECTION_RESULT:
        if (packet->systemAddress != m_Server || !m_Detecting)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        // Clearing the flag lets one result through per detection; a repeated one is dropped by
        // the test above.
        m_Detecting = false;
        return RR_CONTINUE_PROCESSING;
    default: return RR_CONTINUE_PROCESSING;
    }
}
}  // namespace RakNet
