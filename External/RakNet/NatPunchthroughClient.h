// NAT punch-through, the client side (on clients and on servers alike). A
// client connected to a facilitator asks it for a system by GUID (OpenNAT); the
// facilitator, to which that system is connected too, sends both sides the
// other's address as it sees it and a session number it made up. Each side then
// sends out-of-band probes carrying the session to the other's address until one
// arrives from there, which opens the path through both NATs.
//
// What the application sees, from the plug-in:
// - ID_NAT_PUNCHTHROUGH_SUCCEEDED from the other side's punched address (its
//   GUID in the packet), the byte after the ID 1 on the side that asked;
// - ID_NAT_PUNCHTHROUGH_FAILED when no probe came in time, then one bit, set on
//   the side that asked (the other side's GUID in the packet);
// and, passed on from the facilitator, ID_NAT_TARGET_NOT_CONNECTED and
// ID_NAT_CONNECTION_TO_TARGET_LOST with the target's 64-bit GUID.
//
// Arrangements and those two answers are taken only from the facilitator this
// plug-in was told of, and a probe only when it carries the session of an open
// attempt: otherwise any connected system could make this peer send datagrams to
// an address of its choosing, or fake a failure.
#pragma once

#include <cstdint>
#include <vector>

#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
// The out-of-band probe: a tag byte, probe (1) or answer (2), and the session.
constexpr uint8_t kNatProbeTag = 'N';
constexpr size_t kNatProbeSize = 10;
// The facilitator's arrangement: ID, the other side's GUID and address, the
// session, and 1 on the side that asked.
constexpr size_t kNatArrangedSize = 1 + 8 + 6 + 8 + 1;

struct NatArrangement
{
    RakNetGUID remote;
    SystemAddress address;
    uint64_t session = 0;
    bool initiator = false;
};
// The whole packet, ID byte included; false for anything else.
bool ReadNatArrangement(const unsigned char* data, unsigned length, NatArrangement& out);
void WriteNatArrangement(const NatArrangement& arrangement, std::vector<unsigned char>& out);

class NatPunchthroughClient : public PluginInterface
{
public:
    // Probes go out this often while an attempt waits, and an attempt that hears
    // nothing for this long fails.
    static constexpr uint64_t kProbeInterval = 100;
    static constexpr uint64_t kAttemptTime = 3000;
    // How long an answer from the facilitator is waited for.
    static constexpr uint64_t kRequestTime = 10000;
    // Open attempts at once; an arrangement beyond them is dropped with a log.
    static constexpr size_t kMaxAttempts = 16;

    // False when the peer is not connected to the facilitator or the request
    // could not be sent.
    bool OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator);
    // The facilitator whose arrangements are taken; OpenNAT sets it as well. A
    // server that only waits to be reached sets it when it connects there.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    const SystemAddress& GetFacilitator() const { return m_Facilitator; }

    // Attempts under way or reached and not yet over.
    size_t GetAttemptCount() const { return m_Attempts.size(); }

    void OnDetach() override;
    void OnRakPeerShutdown() override { OnDetach(); }
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    struct Attempt
    {
        NatArrangement arrangement;
        uint64_t deadline = 0;
        uint64_t nextProbe = 0;
        // Reached: kept until the deadline to answer the other side's late probes.
        bool done = false;
    };
    struct Request
    {
        RakNetGUID destination;
        uint64_t deadline = 0;
    };
    void SendProbe(const Attempt& attempt, uint8_t kind);
    void PushResult(unsigned char id, const SystemAddress& from, const RakNetGUID& guid, bool initiator);

    SystemAddress m_Facilitator;
    std::vector<Attempt> m_Attempts;
    std::vector<Request> m_Requests;
};
}  // namespace RakNet
