// Delivering user packets: each message of an established connection's
// datagram becomes an event for the user side, after the reliable window,
// the sequence order or the newest-only rule of its channel. Events point
// into the received datagram and hold a reference to it; nothing is copied.
#include "Runtime/Transport/Host.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Runtime/Core/Strings/Format.h"

namespace VNET
{
namespace
{
// Size of the acknowledgement block a user packet carries after its first 6 bytes. Kinds other
// than 1 and 2 count as having none. DeliverUserPacket compares this with what is left of the
// datagram before it parses the header.
size_t AckBytes(uint32_t ackKind)
{
    return ackKind == 2 ? 10 : ackKind == 1 ? 6 : 0;
}
}  // namespace

// State, sender and session are checked before the replay window, so a stray datagram changes no
// statistics and uses up no packet id. The caller keeps its own reference to the buffer; an event
// made here adds another, which goes with the event.
void Host::DeliverUserPacket(NetConnection& connection, VnetMemoryBuffer* buffer)
{
    const uint32_t state = connection.State();
    if (!AcceptsUserPackets(state) || !FromPeer(connection, *buffer))
        return;
    // Offsets 2 to 5 need no length test here, because HandleIncomingPacket drops datagrams of 5
    // bytes or fewer. The same rule keeps size - 6 below from wrapping around.
    const uint8_t* data = buffer->Data();
    const size_t size = buffer->length;
    const uint16_t packetId = ReadU16(data + 2);
    if (ReadU16(data + 4) != connection.peerSessionId)
    {
        printf_console("Warning: received user packet belongs to wrong session\n");
        return;
    }
    // User data from the peer confirms a pending accept just as a ping does. This has to come
    // before the replay check, since it starts the replay window at this packet id, and before the
    // messages, so that the connection event is queued ahead of them.
    if (state == kConnAcceptPending)
        NotifyIncommingConnection(connection, packetId);

    const ReplayProtector::Result check = connection.replay.Check(packetId);
    if (!check.accepted)
    {
        printf_console("Warning: Packet has been already received, connection {%d}\n", int(connection.connectionId));
        return;
    }
    ConnectionStats& stats = connection.stats;
    // The gap counts the packet ids skipped by this one. With a gap of 2, expected grows by 3 and
    // lost by 2, while received grows by 1.
    stats.packetsExpected += uint32_t(check.gap) + 1;
    stats.packetsLost += check.gap;
    stats.totalLost.fetch_add(check.gap, std::memory_order_relaxed);
    connection.lastReceiveTime = GetCurrentTimeStamp();
    ++stats.packetsReceived;

    const uint32_t ackKind = connection.config->AckKind;
    if (size - 6 > m_ReceiveLimit)
    {
        printf_console("Warning: received not well-formed packet, connection {%d} will be closed\n", int(connection.connectionId));
        connection.SetError(kErrMalformedMessage);
        CloseConnection(connection);
        return;
    }
    UserPacketHeader header;
    // The length is compared first, so the header is parsed only when its acknowledgement block is
    // present. With kind 2, a 15-byte datagram leaves 9 bytes where 10 are needed, and the
    // connection is closed.
    if (size - 6 < AckBytes(ackKind) || ReadUserPacketHeader(data, size, ackKind, header) != UserPacketError::kNone)
    {
        printf_console("Warning: received packet too short to hold regular acks, connection {%d} will be closed\n",
                       int(connection.connectionId));
        connection.SetError(kErrMalformedMessage);
        CloseConnection(connection);
        return;
    }
    if (ackKind != 0)
        ApplyAcknowledgements(connection, header.newestReliableId, header.receivedMask);

    // A connection past its share of the received buffers keeps nothing of
    // this datagram: its messages count as dropped for want of room, as when
    // the event pool is exhausted (the peer hears of it and slows down, and
    // reliable ones are sent again). Acknowledgements and the packet's
    // liveness above were taken all the same.
    BufferBus& pool = m_Library.buses.received;
    // Decided once for the datagram, because its messages share one buffer: they are all kept from
    // the pool or all allowed to ask it for events.
    const bool overShare = !pool.MayCharge(connection.receiveBuffersHeld.load(std::memory_order_acquire));
    uint32_t suppressed = 0;
    if (overShare && m_OverShareLog.Admit(GetCurrentTimeStampDouble() / 1000.0, suppressed))
        printf_console("%s", RateLimitedText(Format("Warning: connection {%d} holds {%u} received buffers, its share of the pool; its "
                                                    "messages are dropped until it gives some back\n",
                                                    int(connection.connectionId),
                                                    connection.receiveBuffersHeld.load(std::memory_order_relaxed)),
                                             suppressed, m_OverShareLog.Interval())
                                 .c_str());
    // The buffer is charged once, however many messages it carries, and before an event refers to
    // it.
    if (!overShare)
        pool.Charge(*buffer, connection.receiveBuffersHeld);

    const size_t headerSize = UserHeaderSize(ackKind);
    MessageReader reader(data + headerSize, size - headerSize, connection.config->ChannelKinds.data(), connection.ChannelCount());
    uint32_t accepted = 0;
    for (;;)
    {
        MessageView view;
        const MessageError error = reader.Next(view);
        if (error == MessageError::kEnd)
            break;
        // CloseConnection resets the connection, so the loop must end here. Messages handed over
        // before the bad one stay delivered and are still counted after the loop.
        if (error != MessageError::kNone)
        {
            if (error == MessageError::kNoSuchChannel)
                printf_console("Warning: Received packet contains message for non-existing channel. Possible hack attack, connection will "
                               "be closed. Connection {%d}, channel {%d}\n",
                               int(connection.connectionId), int(reader.LastChannel()));
            else if (error == MessageError::kNotWellFormed)
                printf_console("Warning: this packet is not well formed. Possible hack attack, connection will be closed. Connection {%d}\n",
                               int(connection.connectionId));
            else
                printf_console("Warning: not well formed packet received; connection. Possible hack attack, connection will be closed. "
                               "Connection {%d}\n",
                               int(connection.connectionId));
            connection.SetError(kErrMalformedMessage);
            CloseConnection(connection);
            break;
        }

        NetChannel& channel = connection.channels[view.fields.channel];
        const uint32_t flags = channel.qos.flags;
        // Passing false respects the pool's capacity. The event is taken before the reliable
        // window is consulted; the other way round, a message could be marked received and then be
        // lost for want of an event.
        UserMessageEvent* event = overShare ? nullptr : TakeReceivedEvent(false);
        stats.bytesReceived += view.length;
        if (event == nullptr)
        {
            // Counted as dropped, which the peer hears of in our next ping and
            // slows down for; a reliable one is not marked received, so it is
            // sent again.
            stats.bytesDropped += view.length;
            continue;
        }
        // FillEventIds clears the buffer and data fields, so it must run before they are set. From
        // here on the event owns one buffer reference, and each refusal below gives it back
        // through FreeAllocatedEvent.
        FillEventIds(event, connection, view.fields.channel);
        BufferBus::AddReference(*buffer);
        event->buffer = buffer;
        event->data = view.payload;
        event->length = uint16_t(view.payloadSize);
        event->combined = view.combined ? 1 : 0;
        event->fragmentedId = view.fields.fragmentedId;
        event->fragmentIndex = view.fields.fragmentIndex;
        event->fragmentCount = view.fields.fragmentCount;

        if (flags & kQosReliable)
        {
            // The window is updated in arrival order, before the channel's own ordering rule. A
            // reliable message can thus be recorded as received and still be dropped below as
            // older than the channel's latest. Refusals other than the three named are dropped
            // without a log line.
            const ReliableVerdict verdict = connection.received.Receive(view.fields.reliableId, connection.owedAcks);
            if (verdict != ReliableVerdict::kAccepted)
            {
                if (verdict == ReliableVerdict::kTooNew)
                    printf_console("Warning: receive reliable message younger than window size last was {%d} incoming is {%d}\n",
                                   int(connection.received.Newest()), int(view.fields.reliableId));
                else if (verdict == ReliableVerdict::kUnacknowledgedOld)
                    printf_console("Warning: not all old messages was acknowledged\n");
                else if (verdict == ReliableVerdict::kTooOld)
                    printf_console("Warning: receive reliable message older then window size\n");
                FreeAllocatedEvent(event);
                continue;
            }
        }
        // Tested before the sequenced flag, so a channel with both flags follows the state update
        // rule.
        if (flags & kQosStateUpdate)
        {
            if (!VnetGtrThen8(view.fields.sequence, channel.inSequence))
            {
                FreeAllocatedEvent(event);
                continue;
            }
            channel.inSequence = view.fields.sequence;
            DeliverStateUpdateEvent(event, connection, channel);
            ++accepted;
        }
        else if ((flags & kQosSequenced) && channel.ring)
        {
            // Once inserted, the event belongs to the ring, which may hold it until earlier
            // messages arrive. CleanupInternalEvents frees what is still held when the connection
            // goes.
            if (!channel.ring->Insert(view.fields.sequence, event))
            {
                FreeAllocatedEvent(event);
                continue;
            }
            // One arrival may release no event or several. If 6 and 7 are held and 5 fills the
            // hole, all three are pushed in order and accepted grows by 3; held events are not
            // counted until then.
            while (void* ready = channel.ring->PopReady())
            {
                PushReceivedEvent(static_cast<UserMessageEvent*>(ready));
                ++accepted;
            }
        }
        else if (flags & kQosSequenced)
        {
            // Without a ring nothing waits for a missing message: after 7, an arriving 9 is
            // delivered at once and a later 8 is dropped.
            if (!VnetGtrThen8(view.fields.sequence, channel.inSequence))
            {
                FreeAllocatedEvent(event);
                continue;
            }
            channel.inSequence = view.fields.sequence;
            PushReceivedEvent(event);
            ++accepted;
        }
        else
        {
            PushReceivedEvent(event);
            ++accepted;
        }
    }
    m_Library.AddIncomingMessages(accepted);
}

// Keeps just the latest value of a channel in a slot shared with the user side. The value itself
// is not queued; what is queued is a notice, an event with the channel's ids but no data, telling
// the user side to look in the slot.
void Host::DeliverStateUpdateEvent(UserMessageEvent* event, NetConnection& connection, NetChannel& channel)
{
    if (channel.receivedStateUpdate == nullptr)
    {
        PushReceivedEvent(event);
        return;
    }
    // The exchange settles ownership: whichever side gets the old pointer out must free it, so a
    // value is never both read by the user side and freed here.
    UserMessageEvent* older = VnetAtomicExchangePointer(*channel.receivedStateUpdate, event);
    if (older != nullptr)
    {
        // The user side has not looked yet and already holds a notice.
        FreeAllocatedEvent(older);
        return;
    }
    UserMessageEvent* notice = TakeReceivedEvent(true);
    if (notice == nullptr)
        return;
    FillEventIds(notice, connection, channel.channelId);
    PushReceivedEvent(notice);
}

void Host::ApplyAcknowledgements(NetConnection& connection, uint16_t newestAcknowledged, uint64_t mask)
{
    // The subtraction wraps at 16 bits: last sent 3 and acknowledged 65534 give 5. An id not sent
    // yet, such as 11 when the last was 10, gives 65535 and is refused.
    const uint16_t distance = uint16_t(connection.lastSentReliableId - newestAcknowledged);
    if (distance > 512)
    {
        printf_console("Warning: Incoming message has out of window acknowledged id; connection {%d} ack Id {%d} out Id {%d}\n",
                       int(connection.connectionId), int(newestAcknowledged), int(connection.lastSentReliableId));
        return;
    }
    ResendWindow& window = connection.resend;
    // Bit 0 stands for the newest acknowledged id and each higher bit for the id before it. With
    // last sent 100, newest 98 and mask 101 in binary, the loop starts 2 back, marks 98, skips 97
    // and marks 96, provided that many are pending.
    for (uint32_t i = distance; i < window.pending && mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1) == 0)
            continue;
        const uint8_t slot = window.SlotBack(i);
        if (window.acknowledged[slot])
            continue;
        // The payload buffer goes back at once, but the event keeps its slot until everything
        // older is acknowledged too.
        window.acknowledged[slot] = 1;
        UserMessageEvent* event = window.events[slot];
        Unlink(event->links);
        if (event->buffer != nullptr)
            ReleaseSentBuffer(event->buffer);
        event->buffer = nullptr;
    }
    // Slots leave from the oldest end only. If 96 and 98 are acknowledged but 97 is not, 96 is
    // retired and 98 waits. The buffer pointer was cleared above, so ReleaseSentEvent does not
    // release it twice.
    while (window.pending > 0 && window.acknowledged[window.Oldest()])
    {
        const uint8_t oldest = window.Oldest();
        ReleaseSentEvent(connection, window.events[oldest]);
        window.events[oldest] = nullptr;
        window.acknowledged[oldest] = 0;
        --window.pending;
    }
}
}  // namespace VNET
