// VNET::VirtualUserHost: the half of a UDP host that the script thread works
// with. It owns the connection slots, the user side of every connection and
// channel, each connection's outgoing queue and the host's two event buses,
// and it creates the reactor-side VNET::Host that owns the socket. Sending
// turns a message into events on a connection's queue (one, up to 128
// fragments, or the newest-only slot of a state-update channel); receiving
// turns the events the reactor delivered into PopData's results, reassembling
// fragmented messages and splitting combined ones.
//
// Threads: everything here runs on the script thread. The reactor meets this
// side through the slot state words (compare-and-swap from free by whichever
// side takes a slot, barrier stores otherwise), the channels' state-update
// slots (atomic exchange), buffer reference counts and the single-producer
// queues of the buses.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Runtime/Transport/Host.h"
#include "Runtime/Transport/MessageQueue.h"
#include "Runtime/Transport/NetConnection.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTypes.h"

namespace VNET
{
constexpr uint32_t kMaxFragments = 128;
constexpr uint32_t kMaxMulticastBuffers = 32;
// Largest message the library takes from a caller.
constexpr int kMaxSendLength = 65527;

// The fragments received of one message.
struct FragmentAssembly
{
    struct Entry
    {
        VnetMemoryBuffer* buffer = nullptr;  // a reference on the datagram holding the fragment
        const uint8_t* data = nullptr;
        uint16_t length = 0;
    };
    uint8_t id = 0;  // 0: not in use
    uint8_t received = 0;
    uint8_t count = 0;
    uint32_t lastArrival = 0;  // the transport's clock when its newest fragment came
    Entry entries[kMaxFragments];
};

// The reassembly and numbering of one fragmented channel. An unreliable
// channel assembles one message at a time: a newer message gives up an
// incomplete older one. A reliable channel may not give anything up: a lost
// fragment comes again after newer messages have begun, so each message in
// progress keeps its own assembly (at most a window's worth can be). Either
// kind holds received datagrams of the library's shared pool, so what a
// channel may hold is bounded: a reliable channel by what an honest peer can
// have in flight, an unreliable one by its single message, given up once its
// fragments stopped coming.
struct FragmentedMessageContext
{
    uint8_t outgoingId = 0;  // never 0 once numbering started
    bool reliable = false;
    uint32_t held = 0;  // fragments held by the assemblies
    std::vector<std::unique_ptr<FragmentAssembly>> assemblies;
    FragmentAssembly* complete = nullptr;  // the message waiting for delivery
};

struct UsrChannel
{
    uint8_t channelId = 0;
    std::atomic<UserMessageEvent*> receivedStateUpdate{nullptr};
    std::atomic<UserMessageEvent*> sendStateUpdate{nullptr};
    QosRow qos = {0, 3};
    std::unique_ptr<FragmentedMessageContext> fragments;  // fragmented channels only
};

struct UsrConnection
{
    uint16_t connectionId = 0;
    std::atomic<uint32_t> state{kConnFree};
    std::atomic<uint8_t> reason{0};
    UsrChannel* channels = nullptr;
    const ConnectionConfig* config = nullptr;
    MessageQueue* queue = nullptr;
    InterThreadCommunicationBus* sentEvents = nullptr;
};

class VirtualUserHost : public HostOwner
{
public:
    VirtualUserHost(const VNETHostTopology& topology, LibraryContext& library);
    ~VirtualUserHost() override;
    VirtualUserHost(const VirtualUserHost&) = delete;
    VirtualUserHost& operator=(const VirtualUserHost&) = delete;

    // Allocates the slots and channels and opens the socket (address null:
    // every address; port 0: an ephemeral one).
    bool Init(const char* address, int port);

    uint16_t Connect(const char* address, int port, int exceptionConnectionId, uint8_t& error);
    uint16_t ConnectSockAddr(const void* address, int length, int exceptionConnectionId, uint8_t& error);
    bool Disconnect(int connectionId, uint8_t& error);
    bool Send(int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error);
    int PopData(int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error);

    bool StartSendMulticast(int channelId, const uint8_t* data, int length, uint8_t& error);
    bool SendMulticast(int connectionId, uint8_t& error);
    bool FinishSendMulticast(uint8_t& error);

    uint32_t GetCurrentRtt(int connectionId, uint8_t& error);
    uint32_t GetNetworkLostPacketNum(int connectionId, uint8_t& error);
    uint32_t GetPacketSentRate(int connectionId, uint8_t& error);
    uint32_t GetPacketReceivedRate(int connectionId, uint8_t& error);
    uint32_t GetRemotePacketReceivedRate(int connectionId, uint8_t& error);
    uint32_t GetRemoteDelayTimeMS(int connectionId, int remoteTime, uint8_t& error);
    void GetConnectionInfo(int connectionId, char* address, int addressSize, int& port, uint64_t& network, uint16_t& node,
                           uint8_t& error);
    uint32_t GetOutGoingMessages() const;
    // Received buffers the connection's messages hold now (the reactor's
    // share accounting); for diagnostics and tests.
    uint32_t ReceiveBuffersHeld(uint16_t connectionId) const
    {
        return m_NetConnections[connectionId].receiveBuffersHeld.load(std::memory_order_acquire);
    }

    // Discovery and relay.
    void SetBroadcastCredentials(int key, int version, int subversion);
    void GetBroadcastConnectionInfo(char* address, int addressSize, int& port, uint8_t& error);
    int GetBroadcastConnectionMessage(uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error);
    void ConnectAsNetworkHost(const char* address, int port, uint64_t network, uint64_t source, uint16_t node, uint8_t& error);
    void DisconnectNetworkHost(uint8_t& error);
    int PopRelayHostData(uint8_t& error);
    uint16_t ConnectToNetworkPeer(const char* address, int port, int exceptionConnectionId, int relaySlotId, uint64_t network,
                                  uint64_t source, uint16_t node, int bandwidth, float bucketFactor, uint8_t& error);

    // HostOwner: the reactor side's view.
    uint16_t FindFreeSlot(uint16_t exceptionId) override;
    void GetCredentialBlock(uint8_t out[LocalDiscoveryCredential::kSize]) const override;
    uint32_t GetSessionTag() const override { return m_Session; }
    int32_t GetId() const override { return m_Id.load(std::memory_order_relaxed); }
    int GetIntState() const override { return m_State.load(std::memory_order_acquire); }
    Host* GetHost() override { return m_Host.get(); }

    // The library manager's.
    void SetId(int32_t id) { m_Id.store(id, std::memory_order_relaxed); }
    void SetIntState(int state) { m_State.store(state, std::memory_order_seq_cst); }
    bool IsDeleted() const { return m_Deleted; }
    void SetDeleted() { m_Deleted = true; }
    struct ListNode
    {
        TimerLink links;  // first: the manager's lists hold nodes by it
        VirtualUserHost* host;
    };
    ListNode managerNode = {TimerLink(), this};

    static constexpr uint16_t MaxHeaderSize() { return kMaxHeaderSize; }
    static constexpr uint16_t MaxSystemPacketSize() { return kMaxSystemPacketSize; }

    // For the owner's diagnostics and tests.
    bool IsOpen() const { return m_Host && m_Host->IsOpen(); }
    uint16_t Port() const { return m_Host ? m_Host->Port() : 0; }
    const HostTopology& Topology() const { return m_Topology; }
    uint16_t SlotCount() const { return m_Topology.ConnectionSlots; }
    uint32_t State(uint16_t connectionId) const { return m_Connections[connectionId].state.load(std::memory_order_acquire); }
    NetConnection& GetNetConnection(uint16_t connectionId) { return m_NetConnections[connectionId]; }
    RelayNetworkHost& Relay() { return m_Relay; }
    InterThreadCommunicationBus& ReceivedEvents() { return m_ReceivedEvents; }
    InterThreadCommunicationBus& SentEvents() { return m_SentEvents; }
    bool MulticastPrepared() const { return m_MulticastCount != 0; }

private:
    enum class Step
    {
        kReturn,    // the result is final
        kNext,      // the current event is done: take the next one
    };

    bool AllocateInternalStructures();
    void SetupConnection(uint16_t slot, const ConnectionConfig& config, uint32_t firstChannel);
    bool InitInternalStructures(const char* address, int port);
    const ConnectionConfig& ConfigOf(uint16_t slot) const;
    bool ValidConnection(int connectionId) const { return connectionId > 0 && connectionId < int(m_Topology.ConnectionSlots); }
    // The most message bytes (with the channel's header h) one packet of the
    // configuration carries, whatever acknowledgements and relay prefix it has.
    static uint32_t PacketRoom(const ConnectionConfig& config);
    bool FillPeerAddress(uint16_t slot, const char* address, int port);
    void ReleaseSlot(uint16_t slot);

    UserMessageEvent* TakeSentEvent();
    UserMessageEvent* NewSentEvent(uint16_t connectionId, uint8_t channelId);
    bool SendInt(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint32_t length, uint8_t& error);
    bool PushStateUpdate(UsrConnection& connection, UsrChannel& channel, UserMessageEvent* event);
    bool PushFragments(UsrConnection& connection, UsrChannel& channel, VnetMemoryBuffer* const* buffers, uint32_t count);

    // Receiving.
    void ReleaseReceived(UserMessageEvent* event);
    void DropCurrent();
    Step ProcessCurrent(int& result, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                        uint8_t& error, bool fresh);
    int CopyOut(UserMessageEvent& event, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                uint8_t& error);
    Step GetArrayEncodedMessage(int& result, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                                uint8_t& error);
    // Files the current event's fragment: true when its message is complete.
    bool ChannelAddReceivedFragment(UsrChannel& channel, UserMessageEvent& event);
    FragmentAssembly* AssemblyFor(FragmentedMessageContext& context, uint8_t id);
    int GetFragmentedMessage(UsrChannel& channel, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize,
                             int& receivedSize, uint8_t& error);
    void ClearAssembly(FragmentedMessageContext& context, FragmentAssembly& assembly);
    void ClearFragments(FragmentedMessageContext& context);
    // The oldest message in progress other than keep goes; false when there is none.
    bool GiveUpOldestAssembly(FragmentedMessageContext& context, const FragmentAssembly* keep, uint16_t connectionId, uint8_t channelId);
    // Frees unreliable messages whose fragments stopped coming (at most every
    // sweep interval).
    void ExpireUnreliableAssemblies(uint32_t now);
    void CleanupConnection(uint16_t slot);
    void CleanupMulticastMessages();
    UsrChannel* ChannelOf(const UserMessageEvent& event);

    LibraryContext& m_Library;
    HostTopology m_Topology;
    uint32_t m_Session;
    std::unique_ptr<std::unique_ptr<MessageQueue>[]> m_Queues;
    std::unique_ptr<UsrConnection[]> m_Connections;
    std::unique_ptr<NetConnection[]> m_NetConnections;
    std::unique_ptr<UsrChannel[]> m_Channels;
    std::unique_ptr<NetChannel[]> m_NetChannels;
    // The received event PopData is working through; a combined one has its
    // data pointer and length moved on past each item delivered.
    UserMessageEvent* m_Current = nullptr;
    std::unique_ptr<Host> m_Host;
    std::atomic<int32_t> m_Id{-1};
    std::atomic<int> m_State{kHostPending};
    bool m_Deleted = false;
    VnetMemoryBuffer* m_Multicast[kMaxMulticastBuffers] = {};
    uint8_t m_MulticastCount = 0;
    uint8_t m_MulticastChannel = 0;
    RelayNetworkHost m_Relay;
    InterThreadCommunicationBus m_ReceivedEvents;
    InterThreadCommunicationBus m_SentEvents;
    // The accepted discovery credentials, read by the reactor for every
    // broadcast: kept as atomics in network byte order.
    std::atomic<uint32_t> m_CredentialKey{0};
    std::atomic<uint32_t> m_CredentialVersion{0};
    std::atomic<uint32_t> m_CredentialSubversion{0};
    // A game that keeps sending into a full queue or a drained pool meets
    // these refusals thousands of times a second: each is logged at most once
    // a second (on the transport's clock), with the count of those held back.
    struct ShortageLogs
    {
        LogRateLimiter queueFull;
        LogRateLimiter noMessageBuffer;
        LogRateLimiter noSentEvent;
        LogRateLimiter noEventsForLong;
        LogRateLimiter noMemoryForLong;
        LogRateLimiter fragmentsGivenUp;
    };
    ShortageLogs m_ShortageLogs;
    struct UnreliableFragmentedChannel
    {
        uint16_t slot;
        UsrChannel* channel;
    };
    std::vector<UnreliableFragmentedChannel> m_UnreliableFragmented;
    uint32_t m_NextAssemblySweep = 0;
};
}  // namespace VNET
