// A small user side for VNET hosts, used by the probe, the transport tests and
// the benchmarks: it owns the slots, state words, outgoing queues, state-update
// slots and event buses of one host, hands the host to a reactor, and turns
// received events into plain records. It stands where the library's user host
// will stand, and does only what these programs need: connections by address,
// unfragmented sends (fragment fields are passed through as given), combined
// messages split on receipt, and relay registration set up by hand.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Transport/Host.h"
#include "Runtime/Transport/Reactor.h"
#include "Runtime/Transport/TransportConfig.h"

namespace VnetDriver
{
class UserHost;

// One library: the shared buffers, settings and the reactor.
class Library
{
public:
    explicit Library(const VNETGlobalProfile& profile = VNETGlobalProfile());
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    VNET::LibraryContext& Context() { return m_Context; }
    VNET::Reactor& Reactor() { return *m_Reactor; }
    // Hands the host to the reactor (or takes it back) and waits, at most
    // timeoutMs, until the reactor has accepted the order.
    bool Add(UserHost& host, int timeoutMs = 5000);
    bool Remove(UserHost& host, int timeoutMs = 5000);
    // One reactor pass in the poll model; the reactor thread runs the others.
    void Pump();
    bool Polled() const { return m_Reactor->Model() == VNET::kPollReactor; }

private:
    bool WaitForResult(UserHost& host, int timeoutMs);

    VNET::LibraryContext m_Context;
    std::unique_ptr<VNET::Reactor> m_Reactor;
    int m_ActiveHosts = 0;
};

enum class EventType
{
    kData,
    kConnect,
    kDisconnect,
    kNothing,
    kBroadcast,
};

struct Event
{
    EventType type = EventType::kNothing;
    uint16_t connection = 0;
    uint8_t channel = 0;
    uint8_t error = 0;  // the disconnect reason
    uint16_t port = 0;  // a broadcast: the sending host's port
    uint8_t fragmentedId = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0;
    std::vector<uint8_t> bytes;
};

struct FragmentFields
{
    uint8_t id = 0;
    uint8_t index = 0;
    uint8_t count = 0;
};

class UserHost : public VNET::HostOwner
{
public:
    UserHost(Library& library, const VNETHostTopology& topology, const char* bindAddress = "127.0.0.1", uint16_t port = 0);
    ~UserHost() override;
    UserHost(const UserHost&) = delete;
    UserHost& operator=(const UserHost&) = delete;

    bool IsOpen() const { return m_Host->IsOpen(); }
    uint16_t Port() const { return m_Host->Port(); }
    // A connection request to address and port: the slot, or 0.
    uint16_t Connect(const char* address, uint16_t port);
    // A connection through the relay server at relayPort for the network the
    // peer registered: the slot, or 0.
    uint16_t ConnectThroughRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    // Registers this host's network at the relay server on 127.0.0.1.
    void RegisterAtRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    void LeaveRelay();
    bool Disconnect(uint16_t connection);
    bool Send(uint16_t connection, uint8_t channel, const void* data, size_t size, const FragmentFields& fragment = FragmentFields());
    // The next event, or kNothing.
    Event Pop();

    uint32_t State(uint16_t connection) const { return m_Slots[connection].state.load(std::memory_order_acquire); }
    VNET::NetConnection& Connection(uint16_t connection) { return m_Net[connection]; }
    VNET::RelayNetworkHost& Relay() { return m_Relay; }
    VNET::Host& ReactorSide() { return *m_Host; }
    const VNET::HostTopology& Topology() const { return m_Topology; }
    VNET::InterThreadCommunicationBus& ReceivedEvents() { return m_ReceivedEvents; }
    VNET::InterThreadCommunicationBus& SentEvents() { return m_SentEvents; }
    void SetCredential(const VNET::LocalDiscoveryCredential& credential) { m_Credential = credential; }
    void SetId(int32_t id) { m_Id = id; }
    void SetIntState(int state) { m_State.store(state, std::memory_order_seq_cst); }

    uint16_t FindFreeSlot(uint16_t exceptionId) override;
    void GetCredentialBlock(uint8_t out[VNET::LocalDiscoveryCredential::kSize]) const override;
    uint32_t GetSessionTag() const override { return m_SessionTag; }
    int32_t GetId() const override { return m_Id; }
    int GetIntState() const override { return m_State.load(std::memory_order_acquire); }
    VNET::Host* GetHost() override { return m_Host.get(); }

private:
    struct UserSlot
    {
        std::atomic<uint32_t> state{VNET::kConnFree};
        std::atomic<uint8_t> error{0};
        std::unique_ptr<VNET::MessageQueue> sentQueue;
        size_t firstChannel = 0;
    };
    struct UserChannel
    {
        std::atomic<VNET::UserMessageEvent*> received{nullptr};
        std::atomic<VNET::UserMessageEvent*> send{nullptr};
    };

    const VNET::ConnectionConfig& ConfigOf(uint16_t slot) const;
    void ReleaseReceived(VNET::UserMessageEvent* event);
    void DrainReceivedStateUpdates(uint16_t slot);
    // Turns one received event into zero or more records on m_Ready.
    void Take(VNET::UserMessageEvent* event);
    void TakeData(VNET::UserMessageEvent* event);
    VNET::UserMessageEvent* NewSentEvent();

    Library& m_Library;
    VNET::HostTopology m_Topology;
    std::unique_ptr<UserSlot[]> m_Slots;
    std::unique_ptr<VNET::NetConnection[]> m_Net;
    std::unique_ptr<UserChannel[]> m_UserChannels;
    std::unique_ptr<VNET::NetChannel[]> m_NetChannels;
    VNET::InterThreadCommunicationBus m_ReceivedEvents;
    VNET::InterThreadCommunicationBus m_SentEvents;
    VNET::RelayNetworkHost m_Relay;
    std::unique_ptr<VNET::Host> m_Host;
    std::atomic<int> m_State{VNET::kHostPending};
    int32_t m_Id = 0;
    uint32_t m_SessionTag;
    VNET::LocalDiscoveryCredential m_Credential;
    std::deque<Event> m_Ready;
};

// A topology of maxConnections default connections whose configuration has
// the given channels.
VNETHostTopology MakeTopology(const std::vector<uint8_t>& channels, uint16_t maxConnections, VNETConnectionConfig base = VNETConnectionConfig());
}  // namespace VnetDriver
