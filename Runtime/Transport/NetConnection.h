// The reactor side's record of one connection slot and its channels. The user
// side owns the slot's state word, error byte, outgoing queue and the two
// state-update slots of every channel; it binds them here once (Bind) and the
// reactor works on everything else. Statistics the user side reads while the
// reactor runs are relaxed atomics.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "Runtime/Transport/MessageQueue.h"
#include "Runtime/Transport/ReceiveWindows.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTime.h"
#include "Runtime/Transport/TransportTypes.h"

namespace VNET
{
struct ConnectionStats
{
    void Reset(uint32_t minUpdateTimeout, uint32_t now);
    // Computed when a ping is sent: the rates this side reports to its peer.
    void CalculateDropRate();
    // True (and one fewer left) while the connection is young enough for the reduced interval.
    bool IsPingTimeoutReduced();

    std::atomic<uint32_t> rtt{0};  // smoothed round-trip time, ms
    uint32_t minRtt = 0xFFFFFFFFu;
    uint32_t peerPingTime = 0;     // the peer's time stamp in its last ping
    uint32_t peerPingArrival = 0;  // local time that ping arrived
    std::atomic<uint32_t> clockOffset{0};  // local time - peer time
    std::atomic<bool> clockMeasured{false};
    uint8_t overflowDropRate = 0;
    uint8_t networkDropRate = 0;
    uint8_t peerOverflowDropRate = 0;
    uint8_t peerNetworkDropRate = 0;
    uint32_t bytesReceived = 0;  // message bytes in the current ping interval
    uint32_t bytesDropped = 0;   // of which dropped for lack of receive events
    uint8_t packetsSent = 0;
    std::atomic<uint32_t> packetsSentPrevious{0};
    uint32_t packetsExpected = 0;
    uint32_t packetsLost = 0;
    std::atomic<uint32_t> totalLost{0};
    uint8_t packetsReceived = 0;
    std::atomic<uint32_t> packetsReceivedPrevious{0};
    uint32_t nextSendTime = 0;
    uint32_t sendInterval = 0;
    uint8_t reducedPingCounter = 32;
};

struct NetChannel
{
    // The user channel's two state-update slots and the channel's kind.
    void Bind(uint8_t id, uint8_t qos, std::atomic<UserMessageEvent*>* receivedSlot, std::atomic<UserMessageEvent*>* sendSlot);
    // Sequenced reliable channels hold early messages in a reorder ring.
    void InitSequencedAbility();
    // Both sequence numbers back to 0 and the ring empty; the first message
    // of either direction carries sequence number 1.
    void Init();
    bool Sequenced() const { return (qos.flags & kQosSequenced) != 0; }
    bool Reliable() const { return (qos.flags & kQosReliable) != 0; }

    uint8_t channelId = 0;
    std::atomic<UserMessageEvent*>* receivedStateUpdate = nullptr;
    std::atomic<UserMessageEvent*>* sendStateUpdate = nullptr;
    std::unique_ptr<ReorderRing> ring;
    uint8_t outSequence = 0;
    uint8_t inSequence = 0;
    uint8_t kind = Unreliable;  // the quality-of-service value as configured
    QosRow qos = {0, 3};
};

// A connection made through a relay server: the IDs a script gave and the
// relay IDs the server assigned.
struct RelayNetworkUser
{
    void Reset(uint8_t attempts);
    uint64_t networkId = ~uint64_t(0);
    uint64_t sourceId = ~uint64_t(0);
    uint16_t nodeId = 0;
    uint16_t relaySlotId = 0;  // the script's; only reported back
    uint32_t state = kRelayNone;
    uint8_t attemptsLeft = 0;
    uint16_t ownRelayId = 0;
    uint16_t peerRelayId = 0;
};

// A host's registration at a relay server. The user side asks for it (state
// 4) and for leaving (2) and reports the registration (8 to 12); the reactor
// moves it on. The state is the only field both sides touch after set-up.
struct RelayNetworkHost
{
    uint64_t networkId = ~uint64_t(0);
    uint64_t sourceId = ~uint64_t(0);
    uint16_t nodeId = 0;
    std::atomic<uint32_t> state{kRelayNone};
    uint8_t attemptsLeft = 0;
    uint16_t ownRelayId = 0;
    uint32_t lastSendTime = 0;
    sockaddr_storage address = {};
    uint32_t addressLength = 0;
};

// The resend window: a ring of the reliable messages sent and not yet
// acknowledged from the oldest end; slot head - i holds reliable ID
// (last sent - i).
struct ResendWindow
{
    void Reset(uint8_t size);
    bool Full() const { return pending >= size; }
    uint8_t SlotBack(uint32_t i) const { return uint8_t((head + size - (i % size)) % size); }
    uint8_t Oldest() const { return SlotBack(pending - 1u); }
    uint8_t pending = 0;
    uint8_t head = 0;
    uint8_t size = 32;
    UserMessageEvent* events[64] = {};
    uint8_t acknowledged[64] = {};
};

struct NetConnection
{
    NetConnection() = default;
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // Done once by the user side when it sets its slots up.
    void Bind(uint16_t id, const ConnectionConfig* config, std::atomic<uint32_t>* stateWord, std::atomic<uint8_t>* errorByte,
              NetChannel* channelArray, MessageQueue* queue, InterThreadCommunicationBus* sentEvents, BufferBus* sentMessageBuffers);
    // Back to a fresh slot: new session and packet IDs, counters, windows and relay record cleared.
    void Reset(uint32_t now);
    uint32_t State() const { return state->load(std::memory_order_acquire); }
    void SetState(uint32_t value) { state->store(value, std::memory_order_seq_cst); }
    void SetError(uint8_t value) { error->store(value, std::memory_order_release); }
    uint8_t ChannelCount() const { return config->ChannelCount; }
    static NetConnection* FromLink(TimerLink* link) { return reinterpret_cast<NetConnection*>(link); }

    TimerLink links;  // first: the timer lists hold connections by it
    uint16_t connectionId = 0;
    std::atomic<uint32_t>* state = nullptr;
    std::atomic<uint8_t>* error = nullptr;
    uint16_t peerConnectionId = 0;
    uint16_t peerSessionId = 0;
    NetChannel* channels = nullptr;
    const ConnectionConfig* config = nullptr;
    sockaddr_storage address = {};
    uint32_t addressLength = 0;
    uint32_t lastReceiveTime = 0;
    ConnectionStats stats;
    uint16_t packetId = 0;
    uint16_t sessionId = 0;
    uint16_t lastSentReliableId = 0;
    uint32_t lastAckSendTime = 0;
    uint8_t owedAcks = 0;
    ReliableReceiveWindow received;  // newest received reliable ID and the mask sent back
    ReplayProtector replay;
    uint32_t attemptsLeft = 0;
    VnetMemoryBuffer* packet = nullptr;  // under construction
    uint16_t headerSize = 6;             // user header by AckKind, plus the relay prefix
    uint16_t relayPrefixSize = 0;
    UserMessageEvent* pending = nullptr;
    RelayNetworkUser relay;
    uint8_t highestChannel = 0;
    MessageQueue* sentQueue = nullptr;
    InterThreadCommunicationBus* sentEventBus = nullptr;
    BufferBus* sentMessageBus = nullptr;
    ResendWindow resend;
    BandwidthRegulator regulator;
    // Received buffers charged to this slot (BufferBus::Charge) and not yet
    // given back: whoever drops a buffer's last reference lowers it, on either
    // thread. Never reset, since buffers of an earlier connection of the slot
    // may still be on their way back.
    std::atomic<uint32_t> receiveBuffersHeld{0};
};
}  // namespace VNET
