// NAT type detection against a detection server this peer is connected to (a
// connection tester). The client tells the server the address it sends from;
// when the server sees that same address there is no NAT. Otherwise the server
// probes the client out of band, first from another local address, then from
// another port of its own, and at last asks the client for a probe to that other
// port, and concludes from what got through (NatTypeDetectionServer.h):
//
//   0 none: the server sees the client's own address;
//   1 full cone: a probe from another address reached the client;
//   2 address restricted: only a probe from the server's address reached it;
//   3 port restricted: neither did, and the client's probe left from the port
//     of its connection;
//   4 symmetric: the client's probe left from another port (or none came).
//
// The answer reaches the application as ID_NAT_TYPE_DETECTION_RESULT from the
// server, the kind in the second byte. Probes are answered only while a
// detection runs, and the client sends its own probe only to the server's
// address, so no other system can make it send datagrams elsewhere.
#pragma once

#include <cstdint>

#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
enum NATTypeDetectionResult
{
    NAT_TYPE_NONE = 0,
    NAT_TYPE_FULL_CONE = 1,
    NAT_TYPE_ADDRESS_RESTRICTED = 2,
    NAT_TYPE_PORT_RESTRICTED = 3,
    NAT_TYPE_SYMMETRIC = 4,
    NAT_TYPE_COUNT = 5
};
// "None", "Full cone", "Address restricted", "Port restricted", "Symmetric";
// "Unknown" past them.
const char* NATTypeDetectionResultToString(int type);

// The out-of-band probes of the detection: a tag byte, the session, and the
// probe's kind (1 from the server's other address, 2 from its other port, 3 the
// client's own).
constexpr uint8_t kNatTypeProbeTag = 'T';
constexpr size_t kNatTypeProbeSize = 1 + 8 + 1;

class NatTypeDetectionClient : public PluginInterface
{
public:
    // False when the peer is not connected to the server or the request could
    // not be sent.
    bool DetectNATType(const SystemAddress& server);
    bool IsDetecting() const { return m_Detecting; }

    void OnDetach() override { m_Detecting = false; }
    void OnRakPeerShutdown() override { m_Detecting = false; }
    PluginReceiveResult OnReceive(Packet* packet) override;

private:
    SystemAddress m_Server;
    bool m_Detecting = false;
};
}  // namespace RakNet
