/*
 * Turns messages into numbered datagrams and back, so that reliable ones arrive once despite loss,
 * with ordered and sequenced channels on top. Send cuts and queues a message, and Update numbers
 * queued reliable messages, keeps them in m_InFlight and packs them with due resends and
 * acknowledgements. ReceiveDatagram parses a datagram, lets its acknowledgements erase entries of
 * m_InFlight, drops repeats, and passes the rest through AcceptMessage, which rebuilds splits, to
 * DeliverWhole, which applies the channel rules. Acknowledgements collected while receiving leave
 * with the next Update that sends, so the owner has to keep calling Update even when it has
 * nothing to send.
 */
#include "External/RakNet/ReliabilityLayer.h"

#include <algorithm>
#include <cstring>

namespace RakNet
{
namespace
{
constexpr uint8_t kFlagSplit = 0x08;
constexpr uint8_t kFlagControl = 0x10;
constexpr size_t kDatagramHeader = 3;
// The sum is the flags byte, the payload length, the message number, the channel byte, the channel
// index and the three split fields. It must stay equal to the largest header EncodedSize can
// count, 3 + 4 + 5 + 12 = 24.
constexpr size_t kLargestMessageHeader = 1 + 2 + 4 + 1 + 4 + 12;
// 1400 - 3 - 24 leaves 1373 payload bytes, so the largest part with the largest header exactly
// fills a datagram that carries no acknowledgements.
constexpr size_t kSplitPart = kMaximumDatagramSize - kDatagramHeader - kLargestMessageHeader;
// Reliable messages in flight at once, and how far new numbers may run ahead of
// the oldest unacknowledged one (half the receiver's window).
constexpr size_t kSendWindow = 8192;
constexpr uint32_t kNumberLead = kReceiveWindow / 2;
constexpr uint64_t kAckDelay = 2;
constexpr size_t kAckBatch = 64;
// A claimed count beyond what the largest message needs would size the part list
// from the wire.
constexpr uint32_t kMaximumSplitCount = uint32_t((kMaximumMessageSize + kSplitPart - 1) / kSplitPart);

// Walks the received bytes from at to end. Each read checks the remaining length first and leaves
// at and the value untouched when it fails.
struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    // Compares with the bytes left instead of forming at + count, which could point past the
    // buffer.
    bool Take(size_t count) const { return size_t(end - at) >= count; }
    bool U8(uint8_t& value)
    {
        if (!Take(1))
            return false;
        value = *at++;
        return true;
    }
    bool U16(uint16_t& value)
    {
        if (!Take(2))
            return false;
        value = uint16_t((at[0] << 8) | at[1]);
        at += 2;
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (!Take(4))
            return false;
        value = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
        at += 4;
        return true;
    }
};

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// a - b as a signed distance on the 32-bit circle of numbers.
int64_t Distance(uint32_t a, uint32_t b) { return int64_t(int32_t(a - b)); }
}  // namespace

bool ParseDataDatagram(const uint8_t* data, size_t size, DataDatagram& out)
{
    out.acks.clear();
    out.messages.clear();
    Reader reader {data, data + size};
    uint8_t kind = 0;
    uint16_t ackCount = 0;
    // The room for all acknowledgements is checked before the list is sized, so a count of 65535
    // in a short datagram allocates nothing, and the reads in the loop below cannot fail.
    if (!reader.U8(kind) || kind != kDataDatagram || !reader.U16(ackCount) || !reader.Take(size_t(ackCount) * 4))
        return false;
    out.acks.resize(ackCount);
    for (uint32_t& ack : out.acks)
        reader.U32(ack);
    // Messages carry no count: the datagram is well formed only if the last payload ends exactly
    // at its end.
    while (reader.at != reader.end)
    {
        WireMessage message;
        uint8_t flags = 0;
        if (!reader.U8(flags) || !reader.U16(message.length))
            return false;
        message.reliability = flags & 0x07;
        message.split = (flags & kFlagSplit) != 0;
        message.control = (flags & kFlagControl) != 0;
        // The three top flag bits must be zero. An empty payload is refused as well, matching
        // Send, which accepts no empty message.
        if ((flags & 0xE0) != 0 || message.reliability > RELIABLE_SEQUENCED || message.length == 0)
            return false;
        if (IsReliable(message.reliability) && !reader.U32(message.number))
            return false;
        // The channel is bounded here because DeliverWhole uses it directly as an index into
        // m_Channels.
        if (HasChannel(message.reliability) && (!reader.U8(message.channel) || message.channel >= kOrderingChannels || !reader.U32(message.channelIndex)))
            return false;
        if (message.split)
        {
            // Only reliable messages are split: a lost part of an unreliable one
            // would hold the rest forever.
            if (!IsReliable(message.reliability) || !reader.U32(message.splitId) || !reader.U32(message.splitIndex) || !reader.U32(message.splitCount))
                return false;
            // AcceptMessage relies on these limits: it sizes its part lists by splitCount and
            // indexes them by splitIndex.
            if (message.splitCount < 2 || message.splitCount > kMaximumSplitCount || message.splitIndex >= message.splitCount)
                return false;
        }
        if (!reader.Take(message.length))
            return false;
        // The payload is not copied but points into data, so the parsed messages are usable only
        // while the caller's buffer lives.
        message.payload = reader.at;
        reader.at += message.length;
        out.messages.push_back(message);
    }
    return true;
}

// Checks everything before it draws a channel index, because an index used up by a refused message
// would leave a gap that the receiver of an ordered channel waits on. The bytes are copied, so the
// caller may reuse its buffer at once.
bool ReliabilityLayer::Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability, unsigned channel, bool control)
{
    if (data == nullptr || length == 0 || length > kMaximumMessageSize || channel >= kOrderingChannels || unsigned(priority) >= NUMBER_OF_PRIORITIES ||
        unsigned(reliability) > RELIABLE_SEQUENCED)
        return false;
    const bool split = length > kSplitPart;
    // A split message must arrive whole, so its parts are always resent.
    if (split && reliability == UNRELIABLE)
        reliability = RELIABLE;
    if (split && reliability == UNRELIABLE_SEQUENCED)
        reliability = RELIABLE_SEQUENCED;
    Outgoing head;
    head.reliability = uint8_t(reliability);
    head.control = control;
    if (HasChannel(head.reliability))
    {
        head.channel = uint8_t(channel);
        // Ordered and sequenced messages count separately even on the same channel, just as the
        // receiver tracks nextOrdered and lastSequenced apart. A split message draws one index,
        // shared by all its parts.
        head.channelIndex = reliability == RELIABLE_ORDERED ? m_NextOrdered[channel]++ : m_NextSequenced[channel]++;
    }
    // The parts of a split share this one buffer and differ only in offset and length. It is freed
    // when the last part has been acknowledged.
    head.whole = std::make_shared<const std::vector<uint8_t>>(data, data + length);
    std::deque<Outgoing>& queue = m_Queues[priority];
    if (!split)
    {
        head.length = uint16_t(length);
        queue.push_back(std::move(head));
        return true;
    }
    head.split = true;
    head.splitId = m_NextSplitId++;
    // Rounds up: 3000 bytes give (3000 + 1372) / 1373 = 3 parts, of 1373, 1373 and 254 bytes.
    head.splitCount = uint32_t((length + kSplitPart - 1) / kSplitPart);
    for (uint32_t part = 0; part < head.splitCount; ++part)
    {
        Outgoing piece = head;
        piece.splitIndex = part;
        piece.offset = size_t(part) * kSplitPart;
        piece.length = uint16_t(std::min(kSplitPart, length - piece.offset));
        queue.push_back(std::move(piece));
    }
    return true;
}

bool ReliabilityLayer::HasQueued() const
{
    for (const std::deque<Outgoing>& queue : m_Queues)
        if (!queue.empty())
            return true;
    return false;
}

// Smoothed round trip plus four times its variation, held between 20 and 2000. With a round trip
// of 100 and a variation of 50 it is 100 + 200 + 5 = 305. Until a first sample exists there is
// nothing to go by, and 200 is used.
uint64_t ReliabilityLayer::ResendTimeout() const
{
    if (!m_HaveRtt)
        return 200;
    return std::clamp<uint64_t>(m_SmoothedRtt + 4 * m_RttVariance + 5, 20, 2000);
}

// Must agree byte for byte with what Encode appends, since Update decides by it whether a message
// still fits.
size_t ReliabilityLayer::EncodedSize(const Outgoing& message)
{
    return 3 + (IsReliable(message.reliability) ? 4 : 0) + (HasChannel(message.reliability) ? 5 : 0) + (message.split ? 12 : 0) + message.length;
}

// Writes the fields in the order ParseDataDatagram reads them, and an optional field is present
// under the same condition on both sides. A change here needs the same change there.
void ReliabilityLayer::Encode(const Outgoing& message, std::vector<uint8_t>& out)
{
    out.push_back(uint8_t(message.reliability | (message.split ? kFlagSplit : 0) | (message.control ? kFlagControl : 0)));
    PutU16(out, message.length);
    if (IsReliable(message.reliability))
        PutU32(out, message.number);
    if (HasChannel(message.reliability))
    {
        out.push_back(message.channel);
        PutU32(out, message.channelIndex);
    }
    if (message.split)
    {
        PutU32(out, message.splitId);
        PutU32(out, message.splitIndex);
        PutU32(out, message.splitCount);
    }
    const uint8_t* payload = message.whole->data() + message.offset;
    out.insert(out.end(), payload, payload + message.length);
}

void ReliabilityLayer::Update(uint64_t now, std::vector<std::vector<uint8_t>>& datagrams, bool forceAcks)
{
    // Holds pointers, which stay valid because inserting into a std::map does not move its entries
    // and Update erases none of them.
    std::vector<const Outgoing*> toSend;
    // Unreliable messages are moved here from their queues and are gone after this call, as
    // nothing keeps them for a resend. Pointers to them are taken only once the vector has stopped
    // growing.
    std::vector<Outgoing> unreliable;
    // Resends first: they hold back every later message of their channel.
    const uint64_t timeout = ResendTimeout();
    for (auto& entry : m_InFlight)
    {
        Outgoing& message = entry.second;
        // The wait doubles with each sending up to eightfold: a timeout of 200 gives 200, 400,
        // 800, then 1600 from there on. timesSent is at least 1 for anything in flight, so the
        // subtraction does not wrap.
        const uint64_t wait = timeout << std::min(message.timesSent - 1, 3u);
        if (now >= message.lastSent + wait)
        {
            // The number stays the same on a resend, which is how the receiver recognises a second
            // copy.
            message.lastSent = now;
            ++message.timesSent;
            ++m_Statistics.messagesResent;
            toSend.push_back(&message);
        }
    }
    // Acknowledgements erase from m_InFlight without touching the lead, so it has to be brought up
    // to date before the limits below are tested.
    TrimLead();
    // Queues are emptied in index order. A reliable message that may not go yet stops only its own
    // queue: whatever stands behind it waits too, while later queues still get their turn.
    for (std::deque<Outgoing>& queue : m_Queues)
    {
        while (!queue.empty())
        {
            Outgoing& next = queue.front();
            if (IsReliable(next.reliability))
            {
                if (m_InFlight.size() >= kSendWindow || (!m_InFlight.empty() && m_NextNumber - m_InFlight.begin()->first >= kNumberLead))
                    break;
                // The receiver holds everything after a lost message until it
                // comes again: what it may have to hold stays bounded.
                if (!m_InFlight.empty() && m_LeadBytes + next.length > kSendLeadBytes)
                    break;
                m_LeadLengths.push_back(next.length);
                m_LeadBytes += next.length;
                // The number is given on leaving, not in Send, so a message waiting in a late
                // queue leaves no gap that would hold back the receiver's window.
                next.number = m_NextNumber++;
                next.lastSent = now;
                next.timesSent = 1;
                auto placed = m_InFlight.emplace(next.number, std::move(next));
                // Points at the entry in the map, because the one in the queue has been moved from
                // and is popped below.
                toSend.push_back(&placed.first->second);
            }
            else
                unreliable.push_back(std::move(next));
            queue.pop_front();
            ++m_Statistics.messagesSent;
        }
    }
    for (const Outgoing& message : unreliable)
        toSend.push_back(&message);

    // Acknowledgements alone wait a little for a message to ride on: an answer
    // that follows at once then carries them, one datagram instead of two.
    if (!forceAcks && toSend.empty() && !m_PendingAcks.empty() && now < m_OldestPendingAck + kAckDelay && m_PendingAcks.size() < kAckBatch)
        return;
    size_t nextAck = 0;
    size_t nextMessage = 0;
    // Pending acknowledgements fill a datagram first, up to 349 of them, and messages take the
    // room left. A message that does not fit starts the next datagram, so their order is kept.
    while (nextAck < m_PendingAcks.size() || nextMessage < toSend.size())
    {
        std::vector<uint8_t> datagram;
        datagram.reserve(kMaximumDatagramSize);
        datagram.push_back(kDataDatagram);
        const size_t ackRoom = (kMaximumDatagramSize - kDatagramHeader) / 4;
        const size_t acks = std::min(m_PendingAcks.size() - nextAck, ackRoom);
        PutU16(datagram, uint16_t(acks));
        for (size_t i = 0; i < acks; ++i)
            PutU32(datagram, m_PendingAcks[nextAck++]);
        // Every message fits into a datagram without acknowledgements, so each round of the outer
        // loop takes at least one item and the loop ends.
        while (nextMessage < toSend.size() && datagram.size() + EncodedSize(*toSend[nextMessage]) <= kMaximumDatagramSize)
            Encode(*toSend[nextMessage++], datagram);
        m_Statistics.bytesSent += datagram.size();
        ++m_Statistics.datagramsSent;
        datagrams.push_back(std::move(datagram));
    }
    // An acknowledgement is sent once and then forgotten. If its datagram is lost, the peer
    // resends the message and ReceiveDatagram acknowledges the repeat.
    m_PendingAcks.clear();
    m_Statistics.messagesWaitingForAck = m_InFlight.size();
    size_t queued = 0;
    for (const std::deque<Outgoing>& queue : m_Queues)
        queued += queue.size();
    m_Statistics.messagesQueued = queued;
}

// Drops lengths from the front until m_LeadBase reaches the oldest number in flight. With 5, 6 and
// 7 sent, an acknowledgement of 6 alone frees nothing, as 5 is still open; once 5 is acknowledged
// too, both lengths go.
void ReliabilityLayer::TrimLead()
{
    const uint32_t oldest = m_InFlight.empty() ? m_NextNumber : m_InFlight.begin()->first;
    while (m_LeadBase != oldest && !m_LeadLengths.empty())
    {
        m_LeadBytes -= m_LeadLengths.front();
        m_LeadLengths.pop_front();
        ++m_LeadBase;
    }
}

// Ordered messages and split parts share one limit. The caller drops what is refused, and since
// its number is already acknowledged it will not come again, so m_Overrun stays set for the owner
// to see.
bool ReliabilityLayer::MayHold(size_t bytes)
{
    if (m_HeldBytes + m_SplitBytes + bytes <= kMaximumHeldBytes)
        return true;
    m_Overrun = true;
    return false;
}

// m_ReceivedBase is the lowest number not yet received, and m_ReceivedAbove holds those that
// arrived beyond it. From base 5, receiving 7 stores it, 5 moves the base to 6, and 6 moves it to
// 8 and empties the set. The caller has already refused numbers beyond the window, which bounds
// the set.
bool ReliabilityLayer::FirstTimeReliable(uint32_t number)
{
    const int64_t ahead = Distance(number, m_ReceivedBase);
    if (ahead < 0 || m_ReceivedAbove.count(number) != 0)
        return false;
    m_ReceivedAbove.insert(number);
    while (!m_ReceivedAbove.empty() && *m_ReceivedAbove.begin() == m_ReceivedBase)
    {
        m_ReceivedAbove.erase(m_ReceivedAbove.begin());
        ++m_ReceivedBase;
    }
    return true;
}

// Parses the whole datagram before acting on it, so a malformed one changes nothing but the count
// of refusals.
bool ReliabilityLayer::ReceiveDatagram(const uint8_t* data, size_t size, uint64_t now, std::vector<Delivered>& delivered)
{
    DataDatagram datagram;
    if (!ParseDataDatagram(data, size, datagram))
    {
        ++m_Statistics.datagramsRefused;
        return false;
    }
    ++m_Statistics.datagramsReceived;
    m_Statistics.bytesReceived += size;
    for (uint32_t ack : datagram.acks)
    {
        // An unknown number is normal: a message received twice is acknowledged twice, and the
        // first acknowledgement has already removed it.
        auto found = m_InFlight.find(ack);
        if (found == m_InFlight.end())
            continue;
        // Only a message sent once times the round trip: a resent one's answer
        // may be to either copy.
        if (found->second.timesSent == 1 && now >= found->second.lastSent)
        {
            const uint64_t sample = now - found->second.lastSent;
            if (!m_HaveRtt)
            {
                // The first sample stands as the average, with half of it as the variation: a
                // sample of 100 gives 100 and 50.
                m_SmoothedRtt = sample;
                m_RttVariance = sample / 2;
                m_HaveRtt = true;
            }
            else
            {
                // Measured against the old average, so it must come before that is updated. After
                // 100 and 50, a sample of 140 deviates by 40, giving (150 + 40) / 4 = 47 and (700
                // + 140) / 8 = 105. The larger value comes first because the types are unsigned.
                const uint64_t deviation = sample > m_SmoothedRtt ? sample - m_SmoothedRtt : m_SmoothedRtt - sample;
                m_RttVariance = (3 * m_RttVariance + deviation) / 4;
                m_SmoothedRtt = (7 * m_SmoothedRtt + sample) / 8;
            }
        }
        m_InFlight.erase(found);
    }
    for (const WireMessage& message : datagram.messages)
    {
        if (IsReliable(message.reliability))
        {
            // Too far ahead: neither taken nor acknowledged, so the sender tries
            // again once the gap before it has closed.
            if (Distance(message.number, m_ReceivedBase) >= int64_t(kReceiveWindow))
                continue;
            // The same for a part that would open one split too many: taken and
            // dropped, it would be lost for good.
            if (message.split && m_Splits.size() >= kMaximumOpenSplits && m_Splits.count(message.splitId) == 0 && Distance(message.number, m_ReceivedBase) >= 0 &&
                m_ReceivedAbove.count(message.number) == 0)
                continue;
            // The time is taken only when the list was empty, so the delay in Update counts from
            // the oldest waiting acknowledgement.
            if (m_PendingAcks.empty())
                m_OldestPendingAck = now;
            // Comes before the test for repeats on purpose: a repeat often means that the earlier
            // acknowledgement was lost, and without a new one the sender would go on resending.
            m_PendingAcks.push_back(message.number);
            if (!FirstTimeReliable(message.number))
            {
                ++m_Statistics.duplicatesReceived;
                continue;
            }
        }
        AcceptMessage(message, delivered);
    }
    return true;
}

// Copies payloads out of the received buffer. A whole message goes straight on, while a part waits
// in m_Splits until its last sibling arrives, in whatever order they come.
void ReliabilityLayer::AcceptMessage(const WireMessage& message, std::vector<Delivered>& delivered)
{
    if (!message.split)
    {
        DeliverWhole(message, std::vector<uint8_t>(message.payload, message.payload + message.length), message.control, delivered);
        return;
    }
    auto found = m_Splits.find(message.splitId);
    if (found == m_Splits.end())
    {
        if (m_Splits.size() >= kMaximumOpenSplits)
            return;
        OpenSplit open;
        open.count = message.splitCount;
        // Whichever part comes first supplies the reliability, channel and index for the whole
        // message. Its payload pointer outlives the datagram it points into, so only the header
        // fields may be used later.
        open.head = message;
        open.parts.resize(message.splitCount);
        open.have.resize(message.splitCount, false);
        found = m_Splits.emplace(message.splitId, std::move(open)).first;
    }
    OpenSplit& open = found->second;
    // The order matters: equal counts ensure that splitIndex lies within have, and MayHold comes
    // last because it marks the connection as overrun, which a repeated or mismatched part must
    // not do.
    if (open.count != message.splitCount || open.have[message.splitIndex] || open.bytes + message.length > kMaximumMessageSize ||
        !MayHold(message.length))
        return;
    open.have[message.splitIndex] = true;
    open.parts[message.splitIndex].assign(message.payload, message.payload + message.length);
    open.bytes += message.length;
    m_SplitBytes += message.length;
    if (++open.received < open.count)
        return;
    // Released before delivery, since DeliverWhole may count the same bytes again as a held
    // ordered message.
    m_SplitBytes -= open.bytes;
    std::vector<uint8_t> whole;
    whole.reserve(open.bytes);
    for (const std::vector<uint8_t>& part : open.parts)
        whole.insert(whole.end(), part.begin(), part.end());
    // Copied because erasing the entry destroys open and its head.
    const WireMessage head = open.head;
    m_Splits.erase(found);
    DeliverWhole(head, std::move(whole), head.control, delivered);
}

// Messages without a channel are delivered at once, sequenced ones if they are newer than the
// last, and ordered ones strictly by index. With nextOrdered at 4, messages 6 and 5 are held, and
// the arrival of 4 delivers 4, 5 and 6.
void ReliabilityLayer::DeliverWhole(const WireMessage& head, std::vector<uint8_t> data, bool control, std::vector<Delivered>& delivered)
{
    ++m_Statistics.messagesReceived;
    Delivered message {std::move(data), control};
    if (head.reliability == UNRELIABLE || head.reliability == RELIABLE)
    {
        delivered.push_back(std::move(message));
        return;
    }
    Channel& channel = m_Channels[head.channel];
    if (head.reliability != RELIABLE_ORDERED)
    {
        // Sequenced: only news; anything older than the last delivered is dropped.
        if (channel.anySequenced && Distance(head.channelIndex, channel.lastSequenced) <= 0)
            return;
        // Needed because lastSequenced starts at 0: without the flag, the first message, with
        // index 0, would look old.
        channel.anySequenced = true;
        channel.lastSequenced = head.channelIndex;
        delivered.push_back(std::move(message));
        return;
    }
    const int64_t ahead = Distance(head.channelIndex, channel.nextOrdered);
    if (ahead < 0 || ahead >= int64_t(kReceiveWindow))
        return;
    if (ahead > 0)
    {
        // Read before the move below empties the data.
        const size_t size = message.data.size();
        // An index already held is ruled out first, so that a repeat neither counts against the
        // limit nor sets m_Overrun.
        if (channel.held.count(head.channelIndex) == 0 && MayHold(size))
        {
            channel.held.emplace(head.channelIndex, std::move(message));
            m_HeldBytes += size;
        }
        return;
    }
    delivered.push_back(std::move(message));
    ++channel.nextOrdered;
    // Looks up the next index afresh each time and stops at the first gap.
    for (auto next = channel.held.find(channel.nextOrdered); next != channel.held.end(); next = channel.held.find(channel.nextOrdered))
    {
        m_HeldBytes -= next->second.data.size();
        delivered.push_back(std::move(next->second));
        channel.held.erase(next);
        ++channel.nextOrdered;
    }
}
}  // namespace RakNet
