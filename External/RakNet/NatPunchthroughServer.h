// NAT punch-through, the facilitator's side: a plug-in for a peer that clients
// and servers stay connected to. A request names a GUID; when that system is
// connected here too, both sides get each other's address as this peer sees it
// and a fresh random session (NatPunchthroughClient.h), else the asker gets
// ID_NAT_TARGET_NOT_CONNECTED. A target that goes away while its arrangement is
// young makes the asker hear ID_NAT_CONNECTION_TO_TARGET_LOST.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
class NatPunchthroughServer : public PluginInterface
{
public:
    // How long an arrangement counts as young, and how many one system may have.
    static constexpr uint64_t kPendingTime = 5000;
    static constexpr size_t kMaxPendingPerSystem = 8;

    // Told of each arrangement sent to both sides (a facilitator command prints
    // them); runs inside Receive on the owner's thread.
    using ArrangedCallback = std::function<void(const SystemAddress& asker, const SystemAddress& target)>;
    void SetArrangedCallback(ArrangedCallback callback) { m_Arranged = std::move(callback); }

    void OnRakPeerShutdown() override { m_Pending.clear(); }
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    struct Pending
    {
        SystemAddress asker;
        SystemAddress target;
        RakNetGUID targetGuid;
        uint64_t deadline = 0;
    };
    void Answer(unsigned char id, const SystemAddress& to, const RakNetGUID& target);

    std::vector<Pending> m_Pending;
    ArrangedCallback m_Arranged;
};
}  // namespace RakNet
