// A handle on one host of a VNET library manager, for the programs that drive
// the transport by hand (the probe, the transport tests and the benchmarks):
// every call is the manager's own operation on that host ID, and received
// events come back as plain records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/VirtualUserHost.h"

namespace VnetDriver
{
enum class EventType
{
    kData = VNET::kEventData,
    kConnect = VNET::kEventConnect,
    kDisconnect = VNET::kEventDisconnect,
    kNothing = VNET::kEventNothing,
    kBroadcast = VNET::kEventBroadcast,
};

struct Event
{
    EventType type = EventType::kNothing;
    int host = -1;
    uint16_t connection = 0;
    uint8_t channel = 0;
    uint8_t error = 0;      // a disconnection's reason, or the receive's error
    int size = 0;           // the received size (also when it did not fit)
    std::string address;    // a broadcast: the sender's address
    uint16_t port = 0;      // a broadcast: the sending host's port
    std::vector<uint8_t> bytes;
};

// In the poll model, one reactor pass on the caller's thread; the reactor
// thread runs them otherwise.
void Pump(VNET::NetLibraryManager& library);
bool Polled(VNET::NetLibraryManager& library);
// The next event of every host of the library (PopData), or kNothing.
Event PopAny(VNET::NetLibraryManager& library);

class HostHandle
{
public:
    // Adds the host and waits, at most timeoutMs, until the reactor serves it.
    HostHandle(VNET::NetLibraryManager& library, const VNETHostTopology& topology, const char* bindAddress = "127.0.0.1",
               uint16_t port = 0, int timeoutMs = 5000);
    // Removes the host and waits until the reactor has let it go.
    ~HostHandle();
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;

    int Id() const { return m_Id; }
    bool IsRunning() const;
    uint16_t Port() const;
    uint16_t Connect(const char* address, uint16_t port, int exceptionConnectionId = 0);
    // Through the relay server on 127.0.0.1 for the network its host registered.
    uint16_t ConnectThroughRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    void RegisterAtRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    void LeaveRelay();
    // The registration's news as the script hears it: kEventConnect once
    // registered, kEventDisconnect once it ended (the record is idle again).
    EventType PopRelay();
    bool Disconnect(uint16_t connection);
    bool Send(uint16_t connection, uint8_t channel, const void* data, size_t size);
    // The next event of this host, or kNothing.
    Event Pop(size_t bufferSize = 65536);
    void SetCredentials(int key, int version, int subversion);
    // The error byte of the last call.
    uint8_t LastError() const { return m_Error; }

    VNET::VirtualUserHost& User() const;
    uint32_t State(uint16_t connection) const { return User().State(connection); }
    VNET::NetConnection& Connection(uint16_t connection) const { return User().GetNetConnection(connection); }
    VNET::RelayNetworkHost& Relay() const { return User().Relay(); }
    VNET::Host& ReactorSide() const { return *User().GetHost(); }
    const VNET::HostTopology& Topology() const { return User().Topology(); }
    VNET::InterThreadCommunicationBus& ReceivedEvents() const { return User().ReceivedEvents(); }

private:
    VNET::NetLibraryManager& m_Library;
    int m_Id = -1;
    uint8_t m_Error = 0;
    std::vector<uint8_t> m_Buffer;
};

// A topology of maxConnections default connections whose configuration has
// the given channels.
VNETHostTopology MakeTopology(const std::vector<uint8_t>& channels, uint16_t maxConnections, VNETConnectionConfig base = VNETConnectionConfig());
}  // namespace VnetDriver
