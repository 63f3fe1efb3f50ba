// VNET::NetLibraryManager: the one object behind every script call of the
// transport. It owns up to 16 UDP hosts and at most one WebSocket host, the
// reactor that services them, the three buffer buses they share, the
// discovery sender and the message counters. Every operation checks the host
// ID, forwards to the host and reports through the caller's error byte.
//
// It runs on the calling (script) thread. Hosts reach and leave the reactor
// only through its order queue, and come back through its result queue, so
// the manager never waits for the reactor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Transport/Host.h"
#include "Runtime/Transport/Reactor.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTypes.h"

namespace VNET
{
class VirtualUserHost;
class VirtualWsUserHost;

constexpr int kMaxHosts = 16;
constexpr int kWebSocketHostId = 0xFFFE;
constexpr int kMaxBroadcastAddresses = 16;

class NetLibraryManager
{
public:
    explicit NetLibraryManager(const VNETGlobalProfile& profile = VNETGlobalProfile());
    virtual ~NetLibraryManager();
    NetLibraryManager(const NetLibraryManager&) = delete;
    NetLibraryManager& operator=(const NetLibraryManager&) = delete;

    // Host IDs 0-15, -1 on failure (a null topology included: the bindings
    // raise for it before they call).
    int AddHost(const VNETHostTopology* topology, const char* address, int port, int minDelay, int maxDelay);
    int AddWsHost(const VNETHostTopology* topology, const char* address, int port);
    bool RemoveHost(int hostId);

    int Connect(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t& error);
    int ConnectSockAddr(int hostId, const void* address, int length, int exceptionConnectionId, uint8_t& error);
    int ConnectWithSimulator(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t& error,
                             const VNETConnectionSimulatorConfig* simulator);
    bool Disconnect(int hostId, int connectionId, uint8_t& error);
    bool Send(int hostId, int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error);
    int PopData(int& hostId, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error);
    int PopDataFromHost(int hostId, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                        uint8_t& error);
    void Update();
    // Takes one finished order back from the reactor and hands it the
    // pending ones; false when nothing is left to serve (the reactor is
    // then suspended). Every add, remove and receive runs it.
    bool DispatchHosts();

    bool StartSendMulticast(int hostId, int channelId, const uint8_t* data, int length, uint8_t& error);
    bool SendMulticast(int hostId, int connectionId, uint8_t& error);
    bool FinishSendMulticast(int hostId, uint8_t& error);

    int GetCurrentRtt(int hostId, int connectionId, uint8_t& error);
    int GetNetworkLostPacketNum(int hostId, int connectionId, uint8_t& error);
    int GetPacketSentRate(int hostId, int connectionId, uint8_t& error);
    int GetPacketReceivedRate(int hostId, int connectionId, uint8_t& error);
    int GetRemotePacketReceivedRate(int hostId, int connectionId, uint8_t& error);
    int GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, uint8_t& error);
    void GetConnectionInfo(int hostId, int connectionId, char* address, int addressSize, int& port, uint64_t& network,
                           uint16_t& node, uint8_t& error);
    uint32_t GetNetIOTimeuS() const;
    uint32_t GetNetworkTimestamp() const;
    uint32_t GetCurrentIncomingMessageAmount() const;
    uint32_t GetCurrentOutgoingMessageAmount() const;
    void AddIncomingMessages(uint32_t count) { m_Library.AddIncomingMessages(count); }
    void AddOutgoingMessage() { m_Library.AddOutgoingMessage(); }
    void SetPacketStat(int direction, int statisticId, int messageCount, int byteCount);
    int GetCurrentPacketCountIncoming(int statisticId) const;
    int GetCurrentPacketCountOutgoing(int statisticId) const;
    void NetworkInitialize();
    void NetworkCleanup();
    void ResetStatistic();
    void ClearCurrentPacketCount();
    bool IsStarted() const { return m_Started; }

    // Discovery.
    bool StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion, const uint8_t* message,
                                 int length, int interval, uint8_t& error);
    void StopBroadcastDiscovery();
    bool IsBroadcastDiscoveryRunning() const;
    void SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t& error);
    void GetBroadcastConnectionInfo(int hostId, char* address, int addressSize, int& port, uint8_t& error);
    int GetBroadcastConnectionMessage(int hostId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error);

    // Relay.
    void ConnectAsNetworkHost(int hostId, const char* address, int port, uint64_t network, uint64_t source, uint16_t node,
                              uint8_t& error);
    void DisconnectNetworkHost(int hostId, uint8_t& error);
    int PopRelayHostData(int hostId, uint8_t& error);
    int ConnectToNetworkPeer(int hostId, const char* address, int port, int exceptionConnectionId, int relaySlotId, uint64_t network,
                             uint64_t source, uint16_t node, int bandwidth, float bucketFactor, uint8_t& error);

    // For the owner's diagnostics and tests: the host of an ID in the table
    // (null when there is none), and the library's shared parts.
    VirtualUserHost* GetUserHost(int hostId) const;
    VirtualWsUserHost* GetWsHost() const { return m_WsHost; }
    LibraryContext& Context() { return m_Library; }
    Reactor& GetReactor() { return *m_Reactor; }
    int HostTableSize() const { return int(m_Hosts.size()); }
    int BroadcastAddressCount() const { return m_BroadcastAddressCount; }

private:
    bool CheckHost(int hostId) const;
    // The user host behind a checked ID (the WebSocket ID is refused with 1).
    VirtualUserHost* UserHostOf(int hostId, uint8_t& error) const;
    bool ListsIdle() const;

    LibraryContext m_Library;
    std::vector<VirtualUserHost*> m_Hosts;
    bool m_Started = false;
    VirtualWsUserHost* m_WsHost = nullptr;
    TimerLink m_PendingAdd;
    TimerLink m_PendingRemove;
    TimerLink m_Active;
    std::unique_ptr<Reactor> m_Reactor;
    VirtualUserHost* m_Cursor = nullptr;
    int32_t m_IncomingStats[255] = {};
    int32_t m_OutgoingStats[255] = {};
    uint32_t m_BroadcastAddresses[kMaxBroadcastAddresses] = {};
    int m_BroadcastAddressCount = 0;
    std::unique_ptr<LocalBroadcastDiscoveryHost> m_Discovery;
};
}  // namespace VNET
