/*
 * Asks a facilitator for a path to another system, turns its arrangement into timed probing of
 * that system's address, and reports success or timeout as a packet put into the peer's own queue.
 * A request waits in m_Requests until an arrangement, a refusal or its deadline removes it. An
 * arrangement becomes an entry in m_Attempts, which OnReceive marks as reached and Update probes
 * and expires. Update has to run regularly, since repeated probes and timeouts happen only there.
 */
#include "External/RakNet/NatPunchthroughClient.h"

#include <algorithm>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"

namespace RakNet
{
namespace
{
constexpr uint8_t kProbe = 1;
constexpr uint8_t kAnswer = 2;

// Takes the most significant byte first, whatever the machine's byte order: the bytes 0 0 0 0 0 0
// 1 2 give 258. The caller must have checked that eight bytes are there.
uint64_t ReadU64(const unsigned char* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}

// Appends in the order ReadU64 expects, top byte first, so 258 ends in the bytes 1 and 2.
void PutU64(std::vector<unsigned char>& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}
}  // namespace

bool ReadNatArrangement(const unsigned char* data, unsigned length, NatArrangement& out)
{
    // The length test must come before the read of the last byte, index 23 of 24. That flag has to
    // be exactly 0 or 1.
    if (data == nullptr || length != kNatArrangedSize || data[0] != ID_NAT_PUNCH_ARRANGED || data[kNatArrangedSize - 1] > 1)
        return false;
    // The GUID fills bytes 1 to 8 and the address 9 to 14; the session starts at 15.
    BitStream stream(data + 9, 6);
    NatArrangement arrangement;
    arrangement.remote = RakNetGUID(ReadU64(data + 1));
    ReadAddress(stream, arrangement.address);
    arrangement.session = ReadU64(data + 15);
    arrangement.initiator = data[kNatArrangedSize - 1] == 1;
    // An address without a host or port cannot be probed. Since out is written only after this
    // test, it keeps its old value on failure.
    if (arrangement.address == UNASSIGNED_SYSTEM_ADDRESS || arrangement.address.binaryAddress == 0 || arrangement.address.port == 0)
        return false;
    out = arrangement;
    return true;
}

void WriteNatArrangement(const NatArrangement& arrangement, std::vector<unsigned char>& out)
{
    out.clear();
    out.push_back(ID_NAT_PUNCH_ARRANGED);
    PutU64(out, arrangement.remote.g);
    BitStream address;
    WriteAddress(address, arrangement.address);
    // The address must take exactly six bytes, or the fixed offsets in ReadNatArrangement would no
    // longer fit.
    out.insert(out.end(), address.GetData(), address.GetData() + 6);
    PutU64(out, arrangement.session);
    out.push_back(arrangement.initiator ? 1 : 0);
}

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator)
{
    RakPeerInterface* peer = GetPeer();
    if (peer == nullptr || !peer->IsConnected(facilitator))
        return false;
    // Arrangements and refusals are matched against this address, so after asking a second
    // facilitator, messages from the first are ignored.
    m_Facilitator = facilitator;
    std::vector<unsigned char> request(1, ID_NAT_PUNCHTHROUGH_REQUEST);
    PutU64(request, destination.g);
    if (!peer->Send(reinterpret_cast<const char*>(request.data()), int(request.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false))
        return false;
    // A repeated call sends the request again but only renews the deadline here, so one
    // destination keeps one entry and fails once, not twice.
    for (Request& open : m_Requests)
        if (open.destination == destination)
        {
            open.deadline = GetTime() + kRequestTime;
            return true;
        }
    m_Requests.push_back({destination, GetTime() + kRequestTime});
    return true;
}

void NatPunchthroughClient::OnDetach()
{
    m_Attempts.clear();
    m_Requests.clear();
}

void NatPunchthroughClient::SendProbe(const Attempt& attempt, uint8_t kind)
{
    std::vector<unsigned char> probe {kNatProbeTag, kind};
    PutU64(probe, attempt.arrangement.session);
    GetPeer()->SendOutOfBand(attempt.arrangement.address, probe.data(), probe.size());
}

// The result travels as a packet, so the application reads it from the same queue as received
// ones; from and guid tell it which system is meant.
void NatPunchthroughClient::PushResult(unsigned char id, const SystemAddress& from, const RakNetGUID& guid, bool initiator)
{
    Packet* packet = GetPeer()->AllocatePacket(2);
    packet->data[0] = id;
    // The success carries the flag as a byte, the failure as one bit.
    packet->data[1] = id == ID_NAT_PUNCHTHROUGH_SUCCEEDED ? (initiator ? 1 : 0) : (initiator ? 0x80 : 0);
    // Nine bits are the eight of the ID and one flag, which 0x80 places at the top of the second
    // byte, where a bit-wise reader looks first.
    if (id == ID_NAT_PUNCHTHROUGH_FAILED)
        packet->bitSize = 9;
    packet->systemAddress = from;
    packet->guid = guid;
    GetPeer()->PushBackPacket(packet, false);
}

void NatPunchthroughClient::Update()
{
    if (GetPeer() == nullptr)
        return;
    const uint64_t now = GetTime();
    // Entries still here at their deadline got neither an arrangement nor a refusal. The iterator
    // steps on by itself only when nothing was erased, because erase already returns the next
    // entry.
    for (auto it = m_Requests.begin(); it != m_Requests.end();)
    {
        if (now < it->deadline)
        {
            ++it;
            continue;
        }
        PeerLog("NAT punch-through: the facilitator %s never answered the request for %s", m_Facilitator.ToString().c_str(), it->destination.ToString().c_str());
        PushResult(ID_NAT_PUNCHTHROUGH_FAILED, m_Facilitator, it->destination, true);
        it = m_Requests.erase(it);
    }
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        Attempt& attempt = *it;
        if (now >= attempt.deadline)
        {
            // A reached attempt has reported its success already, so it ends silently.
            if (!attempt.done)
                PushResult(ID_NAT_PUNCHTHROUGH_FAILED, attempt.arrangement.address, attempt.arrangement.remote, attempt.arrangement.initiator);
            it = m_Attempts.erase(it);
            continue;
        }
        // With a lifetime of 3000 and an interval of 100, an unreached attempt sends about 30
        // probes. The next time counts from now, so a late Update sends one probe instead of
        // catching up.
        if (!attempt.done && now >= attempt.nextProbe)
        {
            SendProbe(attempt, kProbe);
            attempt.nextProbe = now + kProbeInterval;
        }
        ++it;
    }
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const unsigned char id = packet->data[0];
    switch (id)
    {
    case ID_NAT_PUNCH_ARRANGED:
    {
        NatArrangement arrangement;
        if (packet->systemAddress != m_Facilitator || !ReadNatArrangement(packet->data, packet->length, arrangement))
        {
            PeerLog("NAT punch-through: refused an arrangement from %s, which is not the facilitator or not sound", packet->systemAddress.ToString().c_str());
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        if (arrangement.initiator)
        {
            // Only what this side asked for is started from here.
            auto asked = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const Request& r) { return r.destination == arrangement.remote; });
            if (asked == m_Requests.end())
                return RR_STOP_PROCESSING_AND_DEALLOCATE;
            // The arrangement uses up the request, so a second one for the same GUID starts
            // nothing unless OpenNAT asks again.
            m_Requests.erase(asked);
        }
        // A new arrangement brings a new session, so it replaces an older attempt with the same
        // system. Removing that one before the count lets a renewal through even when 16 are open.
        m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(), [&](const Attempt& a) { return a.arrangement.remote == arrangement.remote; }),
                         m_Attempts.end());
        if (m_Attempts.size() >= kMaxAttempts)
        {
            PeerLog("NAT punch-through: %zu attempts are open already; the one with %s is dropped", m_Attempts.size(), arrangement.remote.ToString().c_str());
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        Attempt attempt;
        attempt.arrangement = arrangement;
        const uint64_t now = GetTime();
        attempt.deadline = now + kAttemptTime;
        attempt.nextProbe = now + kProbeInterval;
        // The first probe leaves at once; Update takes over one interval later.
        SendProbe(attempt, kProbe);
        m_Attempts.push_back(attempt);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        if (packet->systemAddress != m_Facilitator || packet->length != 9)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        const RakNetGUID target(ReadU64(packet->data + 1));
        // Only news of an attempt still open reaches the application: after a
        // success the target's later departure from the facilitator is no failure.
        const auto asked = [&](const Request& r) { return r.destination == target; };
        const auto open = [&](const Attempt& a) { return a.arrangement.remote == target && a.arrangement.initiator && !a.done; };
        // This must be worked out before the two removals, which delete the very entries it looks
        // for.
        const bool pending = std::any_of(m_Requests.begin(), m_Requests.end(), asked) || std::any_of(m_Attempts.begin(), m_Attempts.end(), open);
        m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(), asked), m_Requests.end());
        m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(), open), m_Attempts.end());
        return pending ? RR_CONTINUE_PROCESSING : RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_OUT_OF_BAND_INTERNAL:
    {
        // The packet has its ID ahead of the ten probe bytes, so tag, kind and session start at 1,
        // 2 and 3. Another length or tag may belong to another plug-in and is passed on.
        if (packet->length != 1 + kNatProbeSize || packet->data[1] != kNatProbeTag)
            return RR_CONTINUE_PROCESSING;
        const uint8_t kind = packet->data[2];
        const uint64_t session = ReadU64(packet->data + 3);
        auto found = std::find_if(m_Attempts.begin(), m_Attempts.end(), [&](const Attempt& a) { return a.arrangement.session == session; });
        if (found == m_Attempts.end() || (kind != kProbe && kind != kAnswer))
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        // The path is the one the probe came by, which a NAT may have changed from
        // what the facilitator saw.
        found->arrangement.address = packet->systemAddress;
        // Only a probe is answered: answering answers would keep both sides sending without end. A
        // reached attempt still replies, as the other side may have heard nothing yet.
        if (kind == kProbe)
            SendProbe(*found, kAnswer);
        if (!found->done)
        {
            // Once set, further probes of this session report no second success, and Update stops
            // probing.
            found->done = true;
            PushResult(ID_NAT_PUNCHTHROUGH_SUCCEEDED, packet->systemAddress, found->arrangement.remote, found->arrangement.initiator);
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    default: return RR_CONTINUE_PROCESSING;
    }
}
}  // namespace RakNet
