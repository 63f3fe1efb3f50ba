// VNET::Host: the reactor-side protocol engine of one UDP host. It owns the
// socket and the timing wheel, reads and checks every datagram, answers
// connection requests, pings and disconnections, hands user messages to the
// user side with each channel's quality of service, and packs, acknowledges
// and retransmits what the user side queued. Everything here runs on the
// reactor (its thread, or the caller's in the poll model); the user side meets
// it only through the slot state words, queues, buses and state-update slots.
//
// The file's definitions are split by concern: HostReceive.cpp (reading,
// presorting, connection handling, closing), HostDeliver.cpp (user packets to
// events), HostSend.cpp (packing, acknowledgements, pings, requests, timers,
// the relay registration).
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Runtime/Transport/MessageQueue.h"
#include "Runtime/Transport/NetConnection.h"
#include "Runtime/Transport/PacketFormats.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTime.h"
#include "Runtime/Transport/TransportTypes.h"

class UdpSocket;

namespace VNET
{
class Host;

// What hosts and the reactor share with the library that owns them: the
// global settings, the three buffer buses and the incoming-message counter.
struct LibraryContext
{
    explicit LibraryContext(const GlobalConfig& globalConfig)
        : config(globalConfig), buses(globalConfig.MaxPacketSize, globalConfig.ReactorMaximumReceivedMessages,
                                      globalConfig.ReactorMaximumSentMessages) {}
    void AddIncomingMessages(uint32_t count) { incomingMessages.fetch_add(count, std::memory_order_relaxed); }
    // The user side's count of messages it handed over; its thread alone.
    void AddOutgoingMessage() { ++outgoingMessages; }

    GlobalConfig config;
    CommunicationBuses buses;
    std::atomic<uint32_t> incomingMessages{0};
    uint32_t outgoingMessages = 0;
};

// What the reactor side needs of the user host that owns a Host.
class HostOwner
{
public:
    virtual ~HostOwner() = default;
    // Takes a free default-configuration slot (state 1 to 0): its ID, or 0.
    virtual uint16_t FindFreeSlot(uint16_t exceptionId) = 0;
    // The 44-byte discovery credential block this host accepts.
    virtual void GetCredentialBlock(uint8_t out[LocalDiscoveryCredential::kSize]) const = 0;
    virtual uint32_t GetSessionTag() const = 0;
    virtual int32_t GetId() const = 0;
    // The reactor's orders: the host's VirtualUserHostState and its reactor side.
    virtual int GetIntState() const = 0;
    virtual Host* GetHost() = 0;
};

class Host
{
public:
    static constexpr uint16_t MaxHeaderSize = kMaxHeaderSize;
    static constexpr uint16_t MaxSystemPacketSize = kMaxSystemPacketSize;

    // Binds the socket (bindAddress null: every address; port 0: an ephemeral
    // one). The relay record may be null when the host never registers.
    Host(HostOwner& owner, LibraryContext& library, RelayNetworkHost* relay, const char* bindAddress, uint16_t port,
         const HostTopology& topology, InterThreadCommunicationBus& receivedEvents);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool IsOpen() const;
    void CloseSocket();
    int SocketHandle() const;
    int SocketFamily() const { return m_Family; }
    uint16_t Port() const;
    HostOwner& Owner() { return m_Owner; }

    void AssignConnections(NetConnection* slots, uint16_t count);
    NetConnection& Connection(uint16_t id) { return m_Slots[id]; }
    uint16_t SlotCount() const { return m_SlotCount; }

    // Waits up to ThreadAwakeTimeout for data, receives what came, then sends.
    void Update(uint32_t& budget);
    // Reads up to budget datagrams, then handles the presorted requests,
    // disconnections and pings.
    void UpdateReceive(uint32_t& budget);
    // Timers, the relay registration, then one send pass over the slots.
    void UpdateSend();
    // The same at a time the caller has just read: true when anything was
    // done, after which the clock has moved on. The reactor reads the clock
    // once for a run of idle hosts.
    bool UpdateSend(uint32_t now);

    // One datagram already read: validation and dispatch.
    void HandleIncomingPacket(VnetMemoryBuffer* buffer);
    NetConnection* GetConnectionFromUserPacket(const VnetMemoryBuffer* buffer);
    void CloseConnection(NetConnection& connection);
    void CleanupConnection(NetConnection& connection);
    void FreeAllocatedEvent(UserMessageEvent* event);

    void DeliverUserPacket(NetConnection& connection, VnetMemoryBuffer* buffer);
    void DeliverStateUpdateEvent(UserMessageEvent* event, NetConnection& connection, NetChannel& channel);
    // The acknowledgement block of a received user packet.
    void ApplyAcknowledgements(NetConnection& connection, uint16_t newestAcknowledged, uint64_t mask);

    void SendUpdate();
    bool SendUpdate(uint32_t now);
    void UpdateSendConnection(NetConnection& connection, uint32_t now);
    void CheckAndSendRegularPacket(NetConnection& connection, uint32_t now);
    bool AddEventPayloadToPacket(UserMessageEvent* event, NetConnection& connection, NetChannel& channel, uint32_t now);
    UserMessageEvent* AddCombinedMessageEvent(uint32_t freeBytes, UserMessageEvent* event, NetConnection& connection, NetChannel& channel);
    // The channel's message header at the start of the event's data, from
    // the numbers the event carries.
    static void WriteMessageHeader(UserMessageEvent& event, const NetChannel& channel);
    bool SendRegularPacket(NetConnection& connection);
    void SendPing(NetConnection& connection);
    void SendConnectToPeer(NetConnection& connection);
    void SendConnectToRelay(NetConnection& connection);
    void DoConnect(NetConnection& connection);
    void SendDisconnect(const sockaddr_storage& address, uint32_t addressLength, const RelayNetworkUser* relay, uint16_t ownId,
                        uint16_t peerId, uint16_t sessionId, uint8_t reason);
    void SendDisconnect(NetConnection& connection);
    bool Send(const sockaddr_storage& address, uint32_t addressLength, const uint8_t* data, size_t length);
    bool Send(NetConnection& connection, const VnetMemoryBuffer& buffer);
    bool SendServicePacketToRelay(const sockaddr_storage& address, uint32_t addressLength, const uint8_t* data, size_t length);
    void HandleTimers();
    bool HandleTimers(uint32_t now);
    void RelayHostUpdate();
    bool RelayHostUpdate(uint32_t now);

    Timer& GetTimer() { return m_Timer; }
    const HostTopology& Topology() const { return m_Topology; }

    // Membership in the reactor's list of serviced hosts.
    struct ReactorNode
    {
        TimerLink links;  // first: the list holds nodes by it
        Host* host;
    };
    ReactorNode reactorNode = {TimerLink(), this};

private:
    struct PresortEntry
    {
        NetConnection* connection;
        VnetMemoryBuffer* buffer;
        uint32_t arrival;  // pings: the local time they arrived
    };
    struct PresortList
    {
        explicit PresortList(size_t capacity) : entries(capacity) {}
        bool Full() const { return count >= entries.size(); }
        std::vector<PresortEntry> entries;
        size_t count = 0;
    };

    void Receive(uint32_t& budget);
    void PresortSystemPacket(VnetMemoryBuffer* buffer);
    void PresortPingPacket(NetConnection& connection, VnetMemoryBuffer* buffer, uint16_t packetId);
    bool FromRelayServer(const VnetMemoryBuffer& buffer) const;
    static bool FromPeer(const NetConnection& connection, const VnetMemoryBuffer& buffer);
    void HandleConnectionMessages();
    void HandleConnectionMessage(VnetMemoryBuffer* buffer);
    NetConnection* FindSlotOfPeer(const VnetMemoryBuffer& buffer, const ConnectRequestPacket& request);
    void HandleDisconnectionMessages();
    void HandlePingMessages();
    void HandlePingMessage(NetConnection& connection, VnetMemoryBuffer* buffer, uint32_t arrival);
    void NotifyIncommingConnection(NetConnection& connection, uint16_t packetId);
    void HandleBroadcastPacket(VnetMemoryBuffer* buffer);
    void HandleConnectionRelayMessage(VnetMemoryBuffer* buffer);
    void HandleDisconnectionRelayMessage(VnetMemoryBuffer* buffer);
    void PushConnectionEvent(NetConnection& connection);
    void CleanupInternalEvents(NetConnection& connection);
    void CleanupInterThreadEvents(NetConnection& connection);
    void ReleaseSentEvent(NetConnection& connection, UserMessageEvent* event);
    // Buffers and events go back the way their creating side expects: the
    // reactor returns the user side's items through return queues and its
    // own to its pools; during destruction (on the user thread, once the
    // reactor has let the host go) the other way round, since the reactor may
    // still be using the shared pools and queues for other hosts.
    void ReleaseReceivedBuffer(VnetMemoryBuffer* buffer);
    void ReleaseSentBuffer(VnetMemoryBuffer* buffer);
    void ReleasePacket(VnetMemoryBuffer* packet);
    void PushReceivedEvent(UserMessageEvent* event);
    uint32_t RetransmissionTimeout(const NetConnection& connection, const NetChannel& channel) const;
    bool ShouldSendAckAndReduceAckCounter(NetConnection& connection, uint32_t now);
    void RetransmitExpired(UserMessageEvent* event);
    VnetMemoryBuffer* TakePacket(const NetConnection& connection);
    UserMessageEvent* TakeReceivedEvent(bool ignoreCapacity);
    void FillEventIds(UserMessageEvent* event, const NetConnection& connection, uint8_t channel);

    HostOwner& m_Owner;
    LibraryContext& m_Library;
    InterThreadCommunicationBus& m_ReceivedEvents;
    const HostTopology& m_Topology;
    NetConnection* m_Slots = nullptr;
    uint16_t m_SlotCount = 0;
    uint16_t m_ReceiveLimit;
    std::unique_ptr<UdpSocket> m_Socket;
    int m_Family = 0;
    Timer m_Timer;
    // Datagrams that find no pool buffer are read here and dropped. The host
    // owns it rather than drawing it from the reactor's pool, since the host is
    // built on the user thread while the reactor may be using that pool.
    std::vector<uint8_t> m_SpareBuffer;
    PresortList m_Requests;
    PresortList m_Disconnections;
    PresortList m_Pings;
    uint16_t m_RoundRobin = 0;
    uint16_t m_MinUpdateTimeout;
    RelayNetworkHost* m_Relay;
    bool m_OnUserThread = false;
    uint32_t m_RelayConnectTimeout;
    uint32_t m_RelayKeepAliveTimeout;
    // Under a flood these come once a datagram: at most one line a second.
    LogRateLimiter m_NoBufferLog;
    LogRateLimiter m_OverShareLog;
};

// Equal family, address and port.
bool SameSocketAddress(const sockaddr_storage& a, uint32_t aLength, const sockaddr_storage& b, uint32_t bLength);
}  // namespace VNET
