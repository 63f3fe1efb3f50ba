/*
 * Pairs two systems connected to this peer by sending each the other's address and a common
 * session number, after which they probe each other without its help. Each arrangement sent is
 * remembered in m_Pending for a short time, which serves two ends: limiting how many one asker has
 * open, and telling the asker when its target disconnects. Update drops the entries that have run
 * out.
 */
#include "External/RakNet/NatPunchthroughServer.h"

#include <algorithm>

#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/NatPunchthroughClient.h"
#include "External/RakNet/OfflineMessages.h"
#include "External/RakNet/RakPeerInterface.h"

namespace RakNet
{
// Builds nine bytes, the ID and the GUID with its top byte first. The client drops a refusal of
// any other length.
void NatPunchthroughServer::Answer(unsigned char id, const SystemAddress& to, const RakNetGUID& target)
{
    std::vector<unsigned char> answer(1, id);
    for (int shift = 56; shift >= 0; shift -= 8)
        answer.push_back(static_cast<unsigned char>(target.g >> shift));
    GetPeer()->Send(reinterpret_cast<const char*>(answer.data()), int(answer.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
}

void NatPunchthroughServer::Update()
{
    const uint64_t now = GetTime();
    // Expiry sends nothing. It frees a place under the asker's limit and ends the watch over the
    // target's connection.
    m_Pending.erase(std::remove_if(m_Pending.begin(), m_Pending.end(), [now](const Pending& p) { return now >= p.deadline; }), m_Pending.end());
}

PluginReceiveResult NatPunchthroughServer::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0 || GetPeer() == nullptr)
        return RR_CONTINUE_PROCESSING;
    RakPeerInterface& peer = *GetPeer();
    switch (packet->data[0])
    {
    case ID_NAT_PUNCHTHROUGH_REQUEST:
    {
        if (packet->length != 9)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        uint64_t wanted = 0;
        for (int i = 1; i < 9; ++i)
            wanted = (wanted << 8) | packet->data[i];
        const RakNetGUID targetGuid(wanted);
        const SystemAddress asker = packet->systemAddress;
        const SystemAddress target = peer.GetSystemAddressFromGuid(targetGuid);
        // A system asking for its own GUID gets the same answer as one asking for an unknown GUID,
        // so asker and target differ in every arrangement made below.
        if (target == UNASSIGNED_SYSTEM_ADDRESS || target == asker)
        {
            Answer(ID_NAT_TARGET_NOT_CONNECTED, asker, targetGuid);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        // Counts by asker only; being the target of others uses up none of a system's eight
        // places.
        const size_t open = size_t(std::count_if(m_Pending.begin(), m_Pending.end(), [&](const Pending& p) { return p.asker == asker; }));
        if (open >= kMaxPendingPerSystem)
        {
            PeerLog("NAT facilitator: %s has %zu arrangements open; its request for %s is dropped", asker.ToString().c_str(), open, targetGuid.ToString().c_str());
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        NatArrangement forTarget;
        forTarget.remote = packet->guid;
        forTarget.address = asker;
        RandomBytes(reinterpret_cast<uint8_t*>(&forTarget.session), sizeof(forTarget.session));
        forTarget.initiator = false;
        // Copied after the session is drawn, so both sides hold the same number. Each side finds
        // its attempt by that number when a probe arrives, and two different ones would never
        // match.
        NatArrangement forAsker = forTarget;
        forAsker.remote = targetGuid;
        forAsker.address = target;
        forAsker.initiator = true;
        std::vector<unsigned char> message;
        WriteNatArrangement(forTarget, message);
        // The target is told first. If that fails, the asker hears of the loss and starts no
        // probing towards a system that knows nothing of it.
        if (!peer.Send(reinterpret_cast<const char*>(message.data()), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false))
        {
            Answer(ID_NAT_CONNECTION_TO_TARGET_LOST, asker, targetGuid);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        WriteNatArrangement(forAsker, message);
        peer.Send(reinterpret_cast<const char*>(message.data()), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, asker, false);
        m_Pending.push_back({asker, target, targetGuid, GetTime() + kPendingTime});
        if (m_Arranged)
            m_Arranged(asker, target);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
    {
        const SystemAddress gone = packet->systemAddress;
        // The askers are told before the removal, which would take away the entries naming them.
        // When an asker leaves, its entries go without a message to the target.
        for (const Pending& pending : m_Pending)
            if (pending.target == gone && pending.asker != gone)
                Answer(ID_NAT_CONNECTION_TO_TARGET_LOST, pending.asker, pending.targetGuid);
        m_Pending.erase(std::remove_if(m_Pending.begin(), m_Pending.end(), [&](const Pending& p) { return p.asker == gone || p.target == gone; }), m_Pending.end());
        // The notice is passed on, because the application and other plug-ins may need it too.
        return RR_CONTINUE_PROCESSING;
    }
    default: return RR_CONTINUE_PROCESSING;
    }
}
}  // namespace RakNet
