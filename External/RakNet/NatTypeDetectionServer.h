// NAT type detection, the server's side (NatTypeDetectionClient.h gives the
// steps and the kinds): a plug-in for a connection tester's peer that owns two
// more datagram sockets, one on the peer's address with a port of its own and,
// when another local address is given, one there. Each client's detection runs
// through its stages on the plug-in's turns, each stage waiting kStageTime for
// its probe.
#pragma once

#include <cstdint>
#include <vector>

#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
class NatTypeDetectionServer : public PluginInterface
{
public:
    static constexpr uint64_t kStageTime = 500;
    // Detections at once; a request beyond them is answered at once as symmetric,
    // the kind that promises least.
    static constexpr size_t kMaxDetections = 64;

    NatTypeDetectionServer() = default;
    ~NatTypeDetectionServer() override;
    NatTypeDetectionServer(const NatTypeDetectionServer&) = delete;
    NatTypeDetectionServer& operator=(const NatTypeDetectionServer&) = delete;

    // After the peer has started and the plug-in is attached: opens the probe
    // sockets. otherAddress (dotted IPv4) is another address of this machine;
    // without it the first stage is left out and a full cone reads as address
    // restricted.
    bool Startup(const char* otherAddress);
    void Shutdown();
    // Where the port probe socket listens (unassigned before Startup).
    SystemAddress GetProbeAddress() const { return m_PortAddress; }

    // The probe sockets stay; the detections go with their connections.
    void OnRakPeerShutdown() override { m_Detections.clear(); }
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    struct Detection
    {
        SystemAddress client;
        uint64_t session = 0;
        int stage = 0;
        uint64_t deadline = 0;
    };
    void Enter(Detection& detection, int stage);
    void Finish(const Detection& detection, int kind);
    void SendProbe(int socket, const Detection& detection, uint8_t kind);

    int m_PortSocket = -1;
    int m_OtherSocket = -1;
    SystemAddress m_PortAddress;
    std::vector<Detection> m_Detections;
};
}  // namespace RakNet
