/*
 * Puts connection slots, their channels and their statistics into a known starting state and works
 * out the drop rates. A slot is bound once to its configuration, queues and shared words, and can
 * then be reset for each new connection. NetConnection::Reset passes the work on to the
 * statistics, relay record and windows, while channels are reset separately through their own
 * Init.
 */
#include "Runtime/Transport/NetConnection.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Transport/PacketFormats.h"

namespace VNET
{
// FromLink casts a link pointer straight to the connection, which holds only while the link sits
// at offset zero.
static_assert(std::is_standard_layout<NetConnection>::value, "timer lists reach a connection through its first field");
static_assert(std::is_standard_layout<UserMessageEvent>::value, "timer lists reach an event through its first field");

void ConnectionStats::Reset(uint32_t minUpdateTimeout, uint32_t now)
{
    rtt.store(0, std::memory_order_relaxed);
    minRtt = 0xFFFFFFFFu;
    peerPingTime = 0;
    peerPingArrival = 0;
    clockOffset.store(0, std::memory_order_relaxed);
    clockMeasured.store(false, std::memory_order_relaxed);
    overflowDropRate = networkDropRate = 0;
    peerOverflowDropRate = peerNetworkDropRate = 0;
    bytesReceived = bytesDropped = 0;
    packetsSent = 0;
    packetsSentPrevious.store(0, std::memory_order_relaxed);
    packetsExpected = packetsLost = 0;
    totalLost.store(0, std::memory_order_relaxed);
    packetsReceived = 0;
    packetsReceivedPrevious.store(0, std::memory_order_relaxed);
    nextSendTime = now;
    sendInterval = minUpdateTimeout;
    reducedPingCounter = 32;
}

// Rates are whole percentages: 300 bytes dropped of 1200 give 25. The packet counts keep growing
// over several calls until more than 100 are expected, so a few losses do not swing the rate. With
// no bytes received, the network rate and its counts stay as they were.
void ConnectionStats::CalculateDropRate()
{
    if (bytesReceived == 0)
    {
        overflowDropRate = 0;
        return;
    }
    // The product is taken in 64 bits because 100 times the byte count can exceed 32.
    overflowDropRate = uint8_t(uint64_t(bytesDropped) * 100 / bytesReceived);
    bytesDropped = bytesReceived = 0;
    if (packetsExpected > 100)
    {
        networkDropRate = uint8_t(uint64_t(packetsLost) * 100 / packetsExpected);
        packetsLost = packetsExpected = 0;
    }
}

// After a reset the first 32 calls return true, and later ones return false.
bool ConnectionStats::IsPingTimeoutReduced()
{
    if (reducedPingCounter == 0)
        return false;
    --reducedPingCounter;
    return true;
}

void NetChannel::Bind(uint8_t id, uint8_t qosValue, std::atomic<UserMessageEvent*>* receivedSlot, std::atomic<UserMessageEvent*>* sendSlot)
{
    channelId = id;
    kind = qosValue;
    qos = convert_qos(qosValue);
    receivedStateUpdate = receivedSlot;
    sendStateUpdate = sendSlot;
    // Both tests read qos, so it must be set before them, and the ring must exist before Init can
    // prime it.
    if (Sequenced() && Reliable())
        InitSequencedAbility();
    Init();
}

void NetChannel::InitSequencedAbility()
{
    // A ring from an earlier binding is kept and only emptied.
    if (!ring)
        ring.reset(new ReorderRing());
    ring->Init();
}

void NetChannel::Init()
{
    outSequence = 0;
    inSequence = 0;
    if (ring)
    {
        ring->Init();
        // The sender's first number is 1: expecting it from the start keeps a
        // message that overtakes the first one from becoming the reference,
        // which would push the first out of the ring after the reliable
        // window had already acknowledged it.
        ring->Expect(1);
    }
}

void RelayNetworkUser::Reset(uint8_t attempts)
{
    networkId = ~uint64_t(0);
    sourceId = ~uint64_t(0);
    nodeId = 0;
    relaySlotId = 0;
    state = kRelayNone;
    attemptsLeft = attempts;
    ownRelayId = 0;
    peerRelayId = 0;
}

// Clears all 64 slots whatever the size, so nothing is left over from a wider window. Event
// pointers are dropped without being released, so events still needed must be collected first.
void ResendWindow::Reset(uint8_t windowSize)
{
    pending = 0;
    head = 0;
    size = windowSize;
    for (int i = 0; i < 64; ++i)
    {
        events[i] = nullptr;
        acknowledged[i] = 0;
    }
}

void NetConnection::Bind(uint16_t id, const ConnectionConfig* configuration, std::atomic<uint32_t>* stateWord,
                         std::atomic<uint8_t>* errorByte, NetChannel* channelArray, MessageQueue* queue,
                         InterThreadCommunicationBus* sentEvents, BufferBus* sentMessageBuffers)
{
    connectionId = id;
    config = configuration;
    state = stateWord;
    error = errorByte;
    channels = channelArray;
    sentQueue = queue;
    sentEventBus = sentEvents;
    sentMessageBus = sentMessageBuffers;
    // Four channels give 3; the zero case is split off because 0 - 1 would become 255.
    highestChannel = uint8_t(configuration->ChannelCount == 0 ? 0 : configuration->ChannelCount - 1);
}

// Needs Bind first, since it reads the configuration. The state word and error byte are left
// alone.
void NetConnection::Reset(uint32_t now)
{
    attemptsLeft = config->MaxConnectionAttempt;
    relay.Reset(config->MaxConnectionAttempt);
    stats.Reset(config->MinUpdateTimeout, now);
    headerSize = uint16_t(UserHeaderSize(config->AckKind));
    relayPrefixSize = 0;
    // Both windows take the same width, 64 for acknowledgement kind 2 and 32 otherwise.
    const uint8_t width = config->AckKind == 2 ? 64 : 32;
    resend.Reset(width);
    received.Reset(width);
    packet = nullptr;
    pending = nullptr;
    // Unsigned wrap is harmless: at a time of 1000 this stores 4294966796, and the difference from
    // now is still 1500.
    lastReceiveTime = now - 1500;
    peerConnectionId = 0;
    peerSessionId = 0;
    replay.Reset();
    std::memset(&address, 0, sizeof(address));
    addressLength = 0;
    packetId = uint16_t(GetRand());
    lastSentReliableId = 0;
    sessionId = uint16_t(GetRandNotZero());
    lastAckSendTime = now;
    owedAcks = 0;
    regulator.Reset();
}
}  // namespace VNET
