// One connection's reliability below the peer: the datagram format of connected
// peers, acknowledgements and resends, ordering and sequencing channels, and split
// messages. It owns no socket and no clock: the peer hands it received datagrams
// and the time, and sends what Update gives back, so the same code runs over
// loopback in the peer and over bare bytes in tests and the fuzzer.
//
// Data datagram: the kind byte 0xB0, a 16-bit count of acknowledged message
// numbers and the 32-bit numbers, then messages until the end. A message is a
// flags byte (reliability in bits 0-2, split in bit 3, control in bit 4), the
// 16-bit payload length, the 32-bit message number when reliable, the channel
// byte and 32-bit channel index when ordered or sequenced, the 32-bit split ID,
// index and count when split, then the payload. Numbers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "External/RakNet/RakNetTypes.h"

namespace RakNet
{
constexpr uint8_t kDataDatagram = 0xB0;
constexpr unsigned kOrderingChannels = 32;
constexpr size_t kMaximumDatagramSize = 1400;
// Message numbers and channel indices further ahead than this are refused: the
// receiver's bookkeeping for gaps stays bounded whatever a peer claims.
constexpr uint32_t kReceiveWindow = 1u << 16;
// Largest message a split may rebuild, and how many splits may be open at once.
constexpr size_t kMaximumMessageSize = 16u << 20;
constexpr size_t kMaximumOpenSplits = 64;
// What a connection may hold of messages it cannot deliver yet: ordered ones
// behind a missing one, and the parts of unfinished splits. An honest sender
// stays well within it: a new reliable message waits while those numbered
// since the oldest unacknowledged one carry kSendLeadBytes, and a split that
// waits for its last part holds less than kMaximumMessageSize. A peer that
// makes the receiver hold more is not following the protocol (it withholds a
// message on purpose), and its connection ends (Overrun).
constexpr size_t kSendLeadBytes = 8u << 20;
constexpr size_t kMaximumHeldBytes = 2 * kMaximumMessageSize;

struct WireMessage
{
    uint8_t reliability = UNRELIABLE;
    bool split = false;
    bool control = false;
    uint32_t number = 0;
    uint8_t channel = 0;
    uint32_t channelIndex = 0;
    uint32_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
    const uint8_t* payload = nullptr;
    uint16_t length = 0;
};

struct DataDatagram
{
    std::vector<uint32_t> acks;
    std::vector<WireMessage> messages;
};

inline bool IsReliable(uint8_t reliability) { return reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED; }
inline bool HasChannel(uint8_t reliability) { return reliability == UNRELIABLE_SEQUENCED || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED; }

// The whole datagram or nothing: a message cut short, an unknown reliability, a
// channel out of range or an impossible split refuses it all.
bool ParseDataDatagram(const uint8_t* data, size_t size, DataDatagram& out);

struct ConnectionStatistics
{
    uint64_t messagesSent = 0;
    uint64_t messagesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t datagramsSent = 0;
    uint64_t datagramsReceived = 0;
    uint64_t messagesResent = 0;
    uint64_t duplicatesReceived = 0;
    uint64_t datagramsRefused = 0;
    size_t messagesWaitingForAck = 0;
    size_t messagesQueued = 0;
};

class ReliabilityLayer
{
public:
    struct Delivered
    {
        std::vector<uint8_t> data;
        bool control = false;
    };

    // A message to send; false when the channel is out of range, the message is
    // empty or larger than a split can carry.
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability, unsigned channel, bool control = false);
    // Takes one received datagram; false (nothing changed) when it is malformed.
    // Messages that are due come out in delivered, in the order to deliver them.
    bool ReceiveDatagram(const uint8_t* data, size_t size, uint64_t now, std::vector<Delivered>& delivered);
    // Datagrams to send now: resends that are due,
    // acknowledgements and resends, and queued messages within the window.
    // Acknowledgements with nothing to ride on wait up to 2 ms unless forced.
    void Update(uint64_t now, std::vector<std::vector<uint8_t>>& datagrams, bool forceAcks = false);

    size_t InFlight() const { return m_InFlight.size(); }
    // The peer made this side hold more than kMaximumHeldBytes: the owner ends
    // the connection. What came beyond the bound was not kept.
    bool Overrun() const { return m_Overrun; }
    size_t HeldBytes() const { return m_HeldBytes + m_SplitBytes; }
    bool HasUnacknowledged() const { return !m_InFlight.empty() || HasQueued(); }
    bool HasQueued() const;
    uint64_t RoundTripEstimate() const { return m_SmoothedRtt; }
    uint64_t ResendTimeout() const;
    const ConnectionStatistics& Statistics() const { return m_Statistics; }

private:
    struct Outgoing
    {
        uint8_t reliability = UNRELIABLE;
        bool control = false;
        bool split = false;
        uint32_t number = 0;
        uint8_t channel = 0;
        uint32_t channelIndex = 0;
        uint32_t splitId = 0;
        uint32_t splitIndex = 0;
        uint32_t splitCount = 0;
        std::shared_ptr<const std::vector<uint8_t>> whole;
        size_t offset = 0;
        uint16_t length = 0;
        uint64_t lastSent = 0;
        unsigned timesSent = 0;
    };
    struct OpenSplit
    {
        uint32_t count = 0;
        uint32_t received = 0;
        size_t bytes = 0;
        std::vector<std::vector<uint8_t>> parts;
        std::vector<bool> have;
        WireMessage head;
    };
    struct Channel
    {
        uint32_t nextOrdered = 0;
        std::map<uint32_t, Delivered> held;
        bool anySequenced = false;
        uint32_t lastSequenced = 0;
    };

    static size_t EncodedSize(const Outgoing& message);
    static void Encode(const Outgoing& message, std::vector<uint8_t>& out);
    void AcceptMessage(const WireMessage& message, std::vector<Delivered>& delivered);
    // False (and Overrun) when holding this many more bytes goes past the bound.
    bool MayHold(size_t bytes);
    // Forgets the lead of the numbers below the oldest unacknowledged one.
    void TrimLead();
    void DeliverWhole(const WireMessage& head, std::vector<uint8_t> data, bool control, std::vector<Delivered>& delivered);
    bool FirstTimeReliable(uint32_t number);

    // Sending.
    std::deque<Outgoing> m_Queues[NUMBER_OF_PRIORITIES];
    std::map<uint32_t, Outgoing> m_InFlight;
    uint32_t m_NextNumber = 0;
    uint32_t m_NextOrdered[kOrderingChannels] = {};
    uint32_t m_NextSequenced[kOrderingChannels] = {};
    uint32_t m_NextSplitId = 0;
    std::vector<uint32_t> m_PendingAcks;
    uint64_t m_OldestPendingAck = 0;
    uint64_t m_SmoothedRtt = 0;
    uint64_t m_RttVariance = 0;
    bool m_HaveRtt = false;
    // The payload bytes of each reliable message numbered from m_LeadBase on
    // (the oldest unacknowledged one) and their sum: what the receiver may
    // have to hold if the oldest one is lost.
    std::deque<uint16_t> m_LeadLengths;
    uint32_t m_LeadBase = 0;
    size_t m_LeadBytes = 0;

    // Receiving.
    uint32_t m_ReceivedBase = 0;
    std::set<uint32_t> m_ReceivedAbove;
    Channel m_Channels[kOrderingChannels];
    std::map<uint32_t, OpenSplit> m_Splits;
    size_t m_HeldBytes = 0;   // ordered messages waiting in the channels
    size_t m_SplitBytes = 0;  // parts of the open splits
    bool m_Overrun = false;

    ConnectionStatistics m_Statistics;
};
}  // namespace RakNet
