// The sending half of VNET::Host: the send pass over the slots, packing queued
// messages into user packets (combining small reliable ones), the resend
// window and its retransmission timers, pings, connection requests and
// disconnections, the timing wheel, and the host's relay registration.
#include "Runtime/Transport/Host.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace VNET
{
namespace
{
// Text for log lines. A zero length means no address has been stored, so a fixed placeholder is
// returned instead of converting unset storage.
std::string AddressText(const sockaddr_storage& address, uint32_t length)
{
    if (length == 0)
        return "xxxx:xx";
    return ConvertAddressToString(reinterpret_cast<const sockaddr*>(&address), socklen_t(length));
}
}  // namespace

void Host::UpdateSend()
{
    UpdateSend(GetCurrentTimeStamp());
}

// One send step; returns true when a timer slot expired, the relay registration had something to
// do or a connection was serviced. Timers run before the send pass because RetransmitExpired only
// copies messages into the connection's open packet, and the pass that follows is what sends that
// packet.
bool Host::UpdateSend(uint32_t now)
{
    bool worked = HandleTimers(now);
    // Handling timers or the relay takes time, so the clock is read again after either of them did
    // something; otherwise the later steps would compare their deadlines with a stale time.
    if (worked)
        now = GetCurrentTimeStamp();
    if (RelayHostUpdate(now))
    {
        worked = true;
        now = GetCurrentTimeStamp();
    }
    // SendUpdate stands on the left of the operator so that it runs even when worked is already
    // true.
    return SendUpdate(now) || worked;
}

void Host::SendUpdate()
{
    SendUpdate(GetCurrentTimeStamp());
}

// Visits the slots once, starting after m_RoundRobin and wrapping at m_SlotCount, and acts on the
// state of each. Returns true if at least one connection was serviced.
bool Host::SendUpdate(uint32_t start)
{
    if (m_SlotCount == 0)
        return false;
    // The time is read again after each serviced connection; idle slots cost
    // no clock reads.
    bool haveTime = true;
    bool worked = false;
    uint32_t now = start;
    // Returns the time in hand, or reads the clock if a connection was serviced since the last
    // reading. The first connected slot therefore uses start as it was passed in.
    auto currentTime = [&] {
        if (!haveTime)
            now = GetCurrentTimeStamp();
        haveTime = true;
        return now;
    };
    uint16_t at = m_RoundRobin;
    for (uint16_t visited = 0; visited < m_SlotCount; ++visited)
    {
        if (++at >= m_SlotCount)
            at = 0;
        NetConnection& connection = m_Slots[at];
        switch (connection.State())
        {
            case kConnConnected:
                UpdateSendConnection(connection, currentTime());
                haveTime = false;
                worked = true;
                break;
            case kConnConnectRequested:
                // An unlinked timer link means no request is waiting for an answer, so this is the
                // first attempt. DoConnect arms the connecting timer, and later attempts come from
                // HandleTimers instead of this pass.
                if (!connection.links.Linked())
                {
                    CleanupInterThreadEvents(connection);
                    DoConnect(connection);
                    haveTime = false;
                    worked = true;
                }
                break;
            case kConnDisconnectRequested:
                // The notice must go out before the close: SendDisconnect refuses any state but
                // kConnDisconnectRequested and reads the address and ids from the connection.
                SendDisconnect(connection);
                CloseConnection(connection);
                haveTime = false;
                worked = true;
                break;
            default:
                // In particular no user data leaves before the user side has taken the connect event.
                break;
        }
    }
    m_RoundRobin = at;
    return worked;
}

// Takes a buffer for a user packet from the pool, or returns null when the pool has none. The
// length starts at headerSize, which leaves a gap that SendRegularPacket fills just before
// sending; messages are appended behind it.
VnetMemoryBuffer* Host::TakePacket(const NetConnection& connection)
{
    VnetMemoryBuffer* packet = m_Library.buses.sentPackets.TakeBuffer();
    if (packet == nullptr)
        return nullptr;
    packet->capacity = std::min<uint32_t>(packet->capacity, connection.config->PacketSize);
    packet->length = connection.headerSize;
    return packet;
}

// Moves queued messages into the open packet until the queue is empty or something blocks, then
// sends at most one packet. An event that could not be placed stays in connection.pending, since
// it has already left the queue, and is tried first on the next due pass.
void Host::UpdateSendConnection(NetConnection& connection, uint32_t now)
{
    ConnectionStats& stats = connection.stats;
    if (VnetGtrThen32(stats.nextSendTime, now))
        return;
    // The deadline moves by one interval from its old value, not from now, so a late pass is
    // caught up. With a deadline of 100, an interval of 10 and now at 125, the deadline becomes
    // 110 and the next passes are due at once until it is ahead of the clock again.
    stats.nextSendTime += stats.sendInterval;
    // A packet may already be open here: RetransmitExpired opens one for its messages, and a
    // packet that held nothing worth sending is kept for the next pass.
    if (connection.packet == nullptr)
    {
        connection.packet = TakePacket(connection);
        if (connection.packet == nullptr)
        {
            printf_console("Error: Cannot allocate new packet for sending\n");
            return;
        }
    }
    for (;;)
    {
        if (connection.pending == nullptr)
        {
            connection.pending = static_cast<UserMessageEvent*>(connection.sentQueue->ConsumerPop());
            if (connection.pending == nullptr)
                break;
        }
        UserMessageEvent* event = connection.pending;
        if (event->channel >= connection.ChannelCount())
        {
            // Not a channel of this connection: nothing can be sent of it.
            connection.pending = nullptr;
            ReleaseSentEvent(connection, event);
            continue;
        }
        NetChannel& channel = connection.channels[event->channel];
        if (channel.Reliable() && connection.resend.Full())
            break;  // waits for acknowledgements; the packet may still carry what it holds
        if (!AddEventPayloadToPacket(event, connection, channel, now))
        {
            // The event was refused for bandwidth, for room or for a full window. What was packed
            // before it goes out now; an empty packet goes out only if an acknowledgement is due.
            if (connection.packet->length > connection.headerSize)
                SendRegularPacket(connection);
            else
                CheckAndSendRegularPacket(connection, now);
            return;
        }
    }
    CheckAndSendRegularPacket(connection, now);
}

// Decides whether a packet without messages is worth sending for its acknowledgement, and if so
// counts one owed acknowledgement as paid. The unsigned difference stays right when the clock
// wraps. With AckDelay 33 and the last send at 1000, the answer is no at 1033 and yes at 1034,
// provided something is owed.
bool Host::ShouldSendAckAndReduceAckCounter(NetConnection& connection, uint32_t now)
{
    if (connection.owedAcks == 0 || uint32_t(now - connection.lastAckSendTime) <= connection.config->AckDelay)
        return false;
    --connection.owedAcks;
    connection.lastAckSendTime = now;
    return true;
}

void Host::CheckAndSendRegularPacket(NetConnection& connection, uint32_t now)
{
    if (connection.packet == nullptr)
        return;
    // The payload test comes first, so a packet that goes out for its messages does not lower the
    // owed counter. Every user packet carries the acknowledgement fields anyway.
    if (connection.packet->length > connection.headerSize || ShouldSendAckAndReduceAckCounter(connection, now))
        SendRegularPacket(connection);
}

// Time to wait for an acknowledgement before a reliable message is sent again. It grows with the
// send interval, the acknowledgement delay and the measured round trip, but is capped by
// ResendTimeout. With an interval of 10, AckDelay 33 and rtt 100 the sum is 20 + 49.5 + 114 =
// 183.5, cut to 183 unless ResendTimeout is lower.
uint32_t Host::RetransmissionTimeout(const NetConnection& connection, const NetChannel& channel) const
{
    const ConnectionConfig& config = *connection.config;
    // Channels with this flag use a fixed timeout and ignore both the measured round trip and the
    // ResendTimeout cap.
    if (channel.qos.flags & kQosAllCost)
        return config.AllCostTimeout;
    const double adaptive = 2.0 * double(connection.stats.sendInterval) + 1.5 * double(config.AckDelay) +
                            1.14 * double(connection.stats.rtt.load(std::memory_order_relaxed));
    return uint32_t(std::min<double>(double(config.ResendTimeout), adaptive));
}

// Places one event in the open packet. True means the event has been dealt with, either packed or
// dropped, and the caller may go on to the next; false means it did not go in and remains
// connection.pending. The caller must have opened connection.packet.
bool Host::AddEventPayloadToPacket(UserMessageEvent* event, NetConnection& connection, NetChannel& channel, uint32_t now)
{
    const ConnectionConfig& config = *connection.config;
    if ((channel.qos.flags & kQosStateUpdate) && channel.sendStateUpdate != nullptr)
    {
        // The exchange empties the shared slot in one step, so an update is taken exactly once
        // even if the user side stores another at the same moment. An update that was left pending
        // by an earlier pass is likewise replaced here if a newer one has arrived.
        UserMessageEvent* newest = VnetAtomicExchangePointer(*channel.sendStateUpdate, static_cast<UserMessageEvent*>(nullptr));
        if (newest != nullptr)
        {
            // The placeholder in hand gives way to the newest update.
            ReleaseSentEvent(connection, event);
            connection.pending = event = newest;
        }
        else if (event->buffer == nullptr)
        {
            ReleaseSentEvent(connection, event);
            connection.pending = nullptr;
            return true;
        }
    }
    // The length counts the message header as well as the payload. A shorter one would make
    // WriteMessageHeader write beyond the message.
    if (event->buffer == nullptr || event->data == nullptr || event->length < channel.qos.headerSize)
    {
        // Nothing to send on this channel: a user side fault, not the peer's.
        if (connection.pending == event)
            connection.pending = nullptr;
        ReleaseSentEvent(connection, event);
        return true;
    }
    if (!connection.regulator.CanSend(now, event->length))
        return false;
    VnetMemoryBuffer& packet = *connection.packet;
    const uint32_t freeBytes = packet.capacity - packet.length;
    if (freeBytes < event->length)
        return false;
    if (channel.Reliable())
    {
        if (connection.resend.Full())
            return false;
        // Combining rewrites the first message's buffer in place: only a
        // buffer this event alone holds may change (a multicast buffer is
        // shared with the events of other connections).
        if (channel.kind == Reliable && event->length <= config.MaxCombinedReliableMessageSize &&
            event->buffer->refCount.load(std::memory_order_acquire) == 1)
            connection.pending = AddCombinedMessageEvent(freeBytes, event, connection, channel);
    }

    // Numbers are given out only after every check that can return false and after combining. A
    // refused event thus leaves no gap in the ids, and a combined message uses a single id. The id
    // wraps from 65535 to 0.
    if (channel.qos.flags & kQosReliable)
    {
        connection.lastSentReliableId = uint16_t(connection.lastSentReliableId + 1);
        event->reliableId = connection.lastSentReliableId;
    }
    if (channel.qos.flags & (kQosSequenced | kQosStateUpdate))
    {
        channel.outSequence = uint8_t(channel.outSequence + 1);
        event->sequence = channel.outSequence;
    }
    // The header goes into the event's buffer in front of the payload and
    // the message is copied whole; a retransmission writes it again from the
    // event's numbers.
    WriteMessageHeader(*event, channel);
    std::memcpy(packet.Data() + packet.length, event->data, event->length);
    packet.length = uint16_t(packet.length + event->length);

    // A reliable event is not released after the copy: the resend window keeps it, buffer
    // included, so that RetransmitExpired can copy it again. Other events are finished once their
    // bytes are in the packet.
    if (channel.Reliable())
    {
        // The packet that carries this message also carries acknowledgements, so the delay for a
        // separate one starts again.
        connection.lastAckSendTime = now;
        ResendWindow& window = connection.resend;
        // The window is a ring and head is its newest entry. With a size of 32, head 31 is
        // followed by 0. The Full check above must hold before this step, or an unacknowledged
        // event would be overwritten.
        window.head = uint8_t((window.head + 1) % window.size);
        window.events[window.head] = event;
        window.acknowledged[window.head] = 0;
        ++window.pending;
        event->links = TimerLink();
        m_Timer.AddRTOTimer(event->links, RetransmissionTimeout(connection, channel));
    }
    else
        ReleaseSentEvent(connection, event);
    if (connection.pending == event)
        connection.pending = nullptr;
    return true;
}

// Writes the header over the first bytes of event.data: channel id, 16-bit length, then the
// optional fields in a fixed order chosen by the channel's flags. The sum of these fields must
// match qos.headerSize, because the payload starts there. The numbers come from the event, so
// writing it again gives the same header.
void Host::WriteMessageHeader(UserMessageEvent& event, const NetChannel& channel)
{
    uint8_t* message = const_cast<uint8_t*>(event.data);
    message[0] = channel.channelId;
    // The combined flag shares the 16 bits with the length, so the length must stay clear of that
    // bit.
    WriteU16(message + 1, uint16_t(event.length | (event.combined ? kCombinedFlag : 0)));
    size_t at = kMessageHeaderSize;
    if (channel.qos.flags & kQosReliable)
    {
        WriteU16(message + at, event.reliableId);
        at += 2;
    }
    if (channel.qos.flags & kQosFragmented)
    {
        message[at++] = event.fragmentedId;
        message[at++] = event.fragmentIndex;
        message[at++] = event.fragmentCount;
    }
    if (channel.qos.flags & (kQosSequenced | kQosStateUpdate))
        message[at++] = event.sequence;
}

// Joins following messages of the same channel to event, in its own buffer, and returns the first
// popped event that was not absorbed, or null. The result looks like header, length, payload,
// length, payload; the absorbed messages lose their own headers. The caller must keep the returned
// event, since it is no longer in the queue.
UserMessageEvent* Host::AddCombinedMessageEvent(uint32_t freeBytes, UserMessageEvent* event, NetConnection& connection, NetChannel& channel)
{
    UserMessageEvent* next = static_cast<UserMessageEvent*>(connection.sentQueue->ConsumerPop());
    if (next == nullptr || next->channel != event->channel || next->buffer == nullptr)
        return next;
    const ConnectionConfig& config = *connection.config;
    const uint32_t lengthBytes = uint32_t(CombinedLengthBytes(config.MaxCombinedReliableMessageSize));
    const uint32_t headerSize = channel.qos.headerSize;
    // Room for both messages and their prefixes is required before anything is moved, as the shift
    // below is not undone. The count includes the second header, which is later dropped, so it
    // errs on the strict side.
    if (uint32_t(event->length) + next->length + 2 * lengthBytes > freeBytes)
        return next;
    // Writing past the event's own buffer is never allowed, whatever the packet size.
    uint8_t* message = const_cast<uint8_t*>(event->data);
    const uint8_t* bufferEnd = event->buffer->Data() + m_Library.buses.sentMessages.MaxPacketSize();
    auto fits = [&](uint32_t bytes) { return message + event->length + bytes <= bufferEnd; };
    if (!fits(lengthBytes))
        return next;

    // Opens a gap for the first length prefix; source and target overlap, hence memmove. With a
    // 5-byte header, a 1-byte prefix and a length of 15, the payload of 10 moves from offset 5 to
    // 6 and the length becomes 16. A following message of 12 then adds 1 + 7 bytes, giving 24.
    const uint32_t firstPayload = event->length - headerSize;
    std::memmove(message + headerSize + lengthBytes, message + headerSize, firstPayload);
    if (lengthBytes == 1)
        message[headerSize] = uint8_t(firstPayload);
    else
        WriteU16(message + headerSize, uint16_t(firstPayload));
    event->length = uint16_t(event->length + lengthBytes);

    uint32_t appended = 0;
    // Only messages the length prefix can describe are appended: a larger one
    // after a small one must not be cut to the prefix's width.
    while (next != nullptr && next->channel == event->channel && next->buffer != nullptr && next->length >= headerSize &&
           next->length <= config.MaxCombinedReliableMessageSize && appended < config.MaxCombinedReliableMessageCount)
    {
        const uint32_t payload = next->length - headerSize;
        // Two limits apply: the free part of the packet, and the end of the event's own buffer.
        // event->length never exceeds freeBytes here, so the subtraction cannot wrap and the
        // caller's copy into the packet fits.
        if (payload + lengthBytes > freeBytes - event->length || !fits(payload + lengthBytes))
            break;
        uint8_t* at = message + event->length;
        if (lengthBytes == 1)
            at[0] = uint8_t(payload);
        else
            WriteU16(at, uint16_t(payload));
        std::memcpy(at + lengthBytes, next->data + headerSize, payload);
        event->length = uint16_t(event->length + lengthBytes + payload);
        // Released only after its payload has been copied, since the release gives up the event's
        // hold on its buffer.
        ReleaseSentEvent(connection, next);
        ++appended;
        next = static_cast<UserMessageEvent*>(connection.sentQueue->ConsumerPop());
    }
    // Set even if the loop appended nothing, because the first payload already has its length
    // prefix and the receiver must read it as such.
    event->combined = 1;
    return next;
}

// Completes the headers in the space reserved by TakePacket, sends the packet and gives the buffer
// back. Returns true when there was no packet to send.
bool Host::SendRegularPacket(NetConnection& connection)
{
    VnetMemoryBuffer* packet = connection.packet;
    if (packet == nullptr)
        return true;
    connection.regulator.AddPacketOverhead(connection.headerSize);
    uint8_t* data = packet->Data();
    if (connection.relayPrefixSize != 0)
        WriteRelayPrefix(data, kRelayPrefixSize, connection.relay.ownRelayId, connection.relay.peerRelayId);
    UserPacketHeader header;
    // The packet names the receiver's id for this connection, not the local one.
    header.connectionId = connection.peerConnectionId;
    connection.packetId = uint16_t(connection.packetId + 1);
    header.packetId = connection.packetId;
    header.sessionId = connection.sessionId;
    // The newest received id and the mask travel in each user packet, so acknowledgements ride
    // along with ordinary data.
    header.newestReliableId = connection.received.Newest();
    header.receivedMask = connection.received.Mask();
    WriteUserPacketHeader(data + connection.relayPrefixSize, packet->capacity, connection.config->AckKind, header);
    ++connection.stats.packetsSent;
    const bool sent = Send(connection, *packet);
    if (!sent)
        printf_console("Error: sent failed\n");
    // The packet is released whether or not the send succeeded. Reliable messages survive a
    // failure because the resend window still holds them and their timers are running; unreliable
    // ones are lost.
    ReleasePacket(packet);
    connection.packet = nullptr;
    return sent;
}

// Sends a ping with timing and loss figures and starts a new counting period for the packet
// statistics. It uses its own buffer and leaves connection.packet alone. If the pool is empty the
// ping is skipped, and the caller's timer brings the next one.
void Host::SendPing(NetConnection& connection)
{
    VnetMemoryBuffer* buffer = m_Library.buses.sentPackets.TakeBuffer();
    if (buffer == nullptr)
    {
        printf_console("Error: Cannot allocate new packet for sending\n");
        return;
    }
    const uint32_t now = GetCurrentTimeStamp();
    ConnectionStats& stats = connection.stats;
    size_t at = 0;
    if (connection.relay.state == kRelayConnected)
        at = WriteRelayPrefix(buffer->Data(), buffer->capacity, connection.relay.ownRelayId, connection.relay.peerRelayId);
    PingPacket ping;
    connection.packetId = uint16_t(connection.packetId + 1);
    ping.header = {kPing, connection.packetId, connection.sessionId, connection.connectionId, connection.peerConnectionId};
    ping.sentTime = now;
    // Returns the peer's own timestamp together with the time it was held here. A ping stamped 500
    // by the peer that arrived at local time 2000 and is answered at 2300 gives 500 and a delay of
    // 300, so the two clocks need not agree.
    ping.lastReceivedPingTime = stats.peerPingTime;
    ping.delay = now - stats.peerPingArrival;
    // The rates are worked out before they are copied into the ping and before the counters are
    // reset below.
    stats.CalculateDropRate();
    ping.overflowDropRate = stats.overflowDropRate;
    ping.networkDropRate = stats.networkDropRate;
    ping.echoedSessionId = connection.peerSessionId;
    const size_t size = at + WritePing(buffer->Data() + at, buffer->capacity - at, ping);
    stats.packetsReceivedPrevious.store(stats.packetsReceived, std::memory_order_relaxed);
    stats.packetsReceived = 0;
    stats.packetsSentPrevious.store(stats.packetsSent, std::memory_order_relaxed);
    stats.packetsSent = 0;
    Send(connection.address, connection.addressLength, buffer->Data(), size);
    ReleasePacket(buffer);
}

// Makes one connection attempt. While the relay registration is under way the request goes to the
// relay; otherwise it goes to the peer, through the relay if that is connected.
void Host::DoConnect(NetConnection& connection)
{
    if (connection.relay.state == kRelayConnecting)
        SendConnectToRelay(connection);
    else
        SendConnectToPeer(connection);
}

// Sends one connection request and arms the timer for the next attempt, or closes the connection
// with a timeout error when the attempts are used up. Starting from 3, two calls send and the
// third closes, so the last request still gets its full waiting time.
void Host::SendConnectToPeer(NetConnection& connection)
{
    const ConnectionConfig& config = *connection.config;
    if (connection.attemptsLeft <= 1)
    {
        connection.attemptsLeft = 0;
        printf_console("Log: cannot connect after %d attempt address {%s}\n", int(config.MaxConnectionAttempt),
                       AddressText(connection.address, connection.addressLength).c_str());
        connection.SetError(kErrTimedOut);
        CloseConnection(connection);
        return;
    }
    --connection.attemptsLeft;
    // Sized for the longest form, a relay prefix followed by the relayed request.
    uint8_t datagram[kRelayPrefixSize + kRelayConnectRequestSize];
    size_t at = 0;
    const bool relayed = connection.relay.state == kRelayConnected;
    if (relayed)
        at = WriteRelayPrefix(datagram, sizeof(datagram), connection.relay.ownRelayId, connection.relay.peerRelayId);
    ConnectRequestPacket request;
    connection.packetId = uint16_t(connection.packetId + 1);
    request.header = {uint8_t(relayed ? kConnectRelayRequest : kConnectRequest), connection.packetId, connection.sessionId,
                      connection.connectionId, connection.peerConnectionId};
    request.crc = config.CRC;
    request.ownRelayId = connection.relay.ownRelayId;
    request.peerRelayId = connection.relay.peerRelayId;
    request.relayNetworkId = connection.relay.networkId;
    const size_t size = at + WriteConnectRequest(datagram + at, sizeof(datagram) - at, request);
    Send(connection.address, connection.addressLength, datagram, size);
    // Armed whatever the send returned, so a failed send is simply tried again. The linked timer
    // also keeps SendUpdate from starting a second attempt.
    m_Timer.AddConnectingTimer(connection.links, connection.connectionId, config.ConnectTimeout);
}

// Registers this connection with the relay, with the same counting and closing as
// SendConnectToPeer but a separate attempt counter and timeout. Using up relay attempts therefore
// takes nothing from those meant for the peer.
void Host::SendConnectToRelay(NetConnection& connection)
{
    const ConnectionConfig& config = *connection.config;
    if (connection.relay.attemptsLeft <= 1)
    {
        connection.relay.attemptsLeft = 0;
        printf_console("Log: cannot connect to relay server after %d attempt to address {%s}\n", int(config.MaxConnectionAttempt),
                       AddressText(connection.address, connection.addressLength).c_str());
        connection.SetError(kErrTimedOut);
        CloseConnection(connection);
        return;
    }
    --connection.relay.attemptsLeft;
    uint8_t datagram[kRelayRegisterSize];
    RelayRegisterPacket request;
    request.networkId = connection.relay.networkId;
    request.sourceId = connection.relay.sourceId;
    request.nodeId = connection.relay.nodeId;
    request.connectionId = connection.connectionId;
    SendServicePacketToRelay(connection.address, connection.addressLength, datagram, WriteRelayRegister(datagram, sizeof(datagram), request));
    m_Timer.AddConnectingTimer(connection.links, connection.connectionId, config.RelayConnectTimeout);
}

// Sends a disconnect notice from plain values, so no connection slot is needed. A null relay means
// the datagram goes out without a prefix. It is sent once, with no timer to repeat it.
void Host::SendDisconnect(const sockaddr_storage& address, uint32_t addressLength, const RelayNetworkUser* relay, uint16_t ownId,
                          uint16_t peerId, uint16_t sessionId, uint8_t reason)
{
    uint8_t datagram[kRelayPrefixSize + kDisconnectSize];
    size_t at = 0;
    if (relay != nullptr)
        at = WriteRelayPrefix(datagram, sizeof(datagram), relay->ownRelayId, relay->peerRelayId);
    DisconnectPacket packet;
    packet.header = {kDisconnect, 0, sessionId, ownId, peerId};
    packet.reason = reason;
    const size_t size = at + WriteDisconnect(datagram + at, sizeof(datagram) - at, packet);
    Send(address, addressLength, datagram, size);
}

// Sends the notice for a disconnection requested by the user side. The state is left as it is;
// closing the connection is up to the caller.
void Host::SendDisconnect(NetConnection& connection)
{
    const uint32_t state = connection.State();
    if (state != kConnDisconnectRequested)
    {
        printf_console("Log: call disconnect for connection which not in proper state; connection {%d}, state {%d}\n",
                       int(connection.connectionId), int(state));
        return;
    }
    SendDisconnect(connection.address, connection.addressLength, connection.relay.state == kRelayConnected ? &connection.relay : nullptr,
                   connection.connectionId, connection.peerConnectionId, connection.sessionId, kErrNone);
}

// Sends one datagram. Lengths of 6 or less are not sent and still count as success; a missing
// socket or address counts as failure.
bool Host::Send(const sockaddr_storage& address, uint32_t addressLength, const uint8_t* data, size_t length)
{
    if (length <= 6)
        return true;
    if (!m_Socket || addressLength == 0)
        return false;
    return m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&address), socklen_t(addressLength));
}

bool Host::Send(NetConnection& connection, const VnetMemoryBuffer& buffer)
{
    return Send(connection.address, connection.addressLength, buffer.Data(), buffer.length);
}

// Service packets skip the minimum length of Send, so short ones go out too; only an empty one is
// refused.
bool Host::SendServicePacketToRelay(const sockaddr_storage& address, uint32_t addressLength, const uint8_t* data, size_t length)
{
    if (!m_Socket || addressLength == 0 || length == 0)
        return false;
    return m_Socket->Send(data, length, reinterpret_cast<const sockaddr*>(&address), socklen_t(addressLength));
}

// Copies an unacknowledged message into the open packet again, once its timer has run out. The
// event is already in the resend window and keeps its reliable id, so neither the window nor the
// numbering changes. The packet itself leaves with the connection's next due send pass.
void Host::RetransmitExpired(UserMessageEvent* event)
{
    if (event->connectionId >= m_SlotCount)
        return;
    // Returning here leaves the timer unarmed, so retransmission of this event ends when its
    // connection no longer takes traffic.
    NetConnection& connection = m_Slots[event->connectionId];
    if (RefusesTraffic(connection.State()) || event->channel >= connection.ChannelCount())
        return;
    const uint32_t retry = connection.config->MinUpdateTimeout;
    if (connection.packet == nullptr)
    {
        connection.packet = TakePacket(connection);
        if (connection.packet == nullptr)
        {
            // Tried again shortly: a reliable message is never given up for a full pool.
            printf_console("Error: no free messages for send packet\n");
            m_Timer.AddRTOTimer(event->links, retry);
            return;
        }
    }
    VnetMemoryBuffer& packet = *connection.packet;
    // With no room left the message waits for a later packet, using the short retry time instead
    // of the full retransmission timeout.
    if (event->buffer == nullptr || uint32_t(packet.capacity - packet.length) < event->length)
    {
        m_Timer.AddRTOTimer(event->links, retry);
        return;
    }
    NetChannel& channel = connection.channels[event->channel];
    WriteMessageHeader(*event, channel);
    std::memcpy(packet.Data() + packet.length, event->data, event->length);
    packet.length = uint16_t(packet.length + event->length);
    m_Timer.AddRTOTimer(event->links, RetransmissionTimeout(connection, channel));
}

void Host::HandleTimers()
{
    HandleTimers(GetCurrentTimeStamp());
}

// Works through the timer slots that are due and returns true if there was one. A popped link is
// no longer armed, so each handler must add the timer again if it is to continue. Links are popped
// one by one, which lets handlers re-arm timers or close connections while a slot is being
// emptied.
bool Host::HandleTimers(uint32_t now)
{
    bool expired = false;
    while (Slot* slot = m_Timer.Expire(now))
    {
        expired = true;
        while (TimerLink* link = slot->PopFront(kConnectingTimer))
        {
            NetConnection& connection = *NetConnection::FromLink(link);
            // The connection may have been accepted or closed since the timer was armed; then the
            // timer just lapses.
            if (connection.State() == kConnConnectRequested)
                DoConnect(connection);
        }
        while (TimerLink* link = slot->PopFront(kPingTimer))
        {
            NetConnection& connection = *NetConnection::FromLink(link);
            const uint32_t state = connection.State();
            if (!IsPingedState(state))
                continue;
            const ConnectionConfig& config = *connection.config;
            const uint32_t rtt = connection.stats.rtt.load(std::memory_order_relaxed);
            // The connection stays up while something was received within DisconnectTimeout and
            // the round trip is no longer than that. With a limit of 2000 and the last packet at
            // 10000, it is dropped once now passes 12000, or earlier if rtt goes above 2000.
            if (!VnetGtrThen32(now, connection.lastReceiveTime + config.DisconnectTimeout) && rtt <= config.DisconnectTimeout)
            {
                SendPing(connection);
                uint32_t timeout = config.PingTimeout;
                if (state == kConnAcceptPending || connection.stats.IsPingTimeoutReduced())
                    timeout = config.ReducedPingTimeout;
                m_Timer.AddPingTimer(connection.links, connection.connectionId, timeout);
                continue;
            }
            printf_console("Log: connection {%d} has been disconnected by timeout; address {%s}\n", int(connection.connectionId),
                           AddressText(connection.address, connection.addressLength).c_str());
            connection.SetError(kErrTimedOut);
            ErrorString(Format("aissp: time {%d} lastRecTime {%d} DisTme {%d}, rtt {%d} ", int(now), int(connection.lastReceiveTime),
                               int(config.DisconnectTimeout), int(rtt))
                            .c_str());
            CloseConnection(connection);
        }
        // The cast from link to event relies on links being at the very start of UserMessageEvent;
        // moving that member would break it.
        while (TimerLink* link = slot->PopFront(kRetransmissionTimer))
            RetransmitExpired(reinterpret_cast<UserMessageEvent*>(link));
    }
    return expired;
}

void Host::RelayHostUpdate()
{
    RelayHostUpdate(GetCurrentTimeStamp());
}

// Drives the host's own registration with the relay, apart from those of single connections.
// Returns true when a step was taken, which tells UpdateSend to read the clock again.
bool Host::RelayHostUpdate(uint32_t now)
{
    if (m_Relay == nullptr)
        return false;
    RelayNetworkHost& relay = *m_Relay;
    const uint32_t state = relay.state.load(std::memory_order_acquire);
    if (state == kRelayNone || state == kRelayLeft)
        return false;
    uint8_t datagram[kRelayRegisterSize];
    switch (state)
    {
        case kRelayConnecting:
        {
            // Counted from the last send, so lastSendTime spaces the registration attempts here
            // and the keep-alives once registered.
            if (uint32_t(now - relay.lastSendTime) <= m_RelayConnectTimeout)
                return false;
            // Giving up is final for this function: kRelayLeft makes later calls return at the
            // top.
            if (relay.attemptsLeft <= 1)
            {
                relay.attemptsLeft = 0;
                relay.state.store(kRelayLeft, std::memory_order_seq_cst);
                return false;
            }
            --relay.attemptsLeft;
            relay.lastSendTime = now;
            RelayRegisterPacket request;
            request.networkId = relay.networkId;
            request.sourceId = relay.sourceId;
            request.nodeId = relay.nodeId;
            // The host registers with connection id 0, whereas SendConnectToRelay passes the id of
            // its connection.
            request.connectionId = 0;
            SendServicePacketToRelay(relay.address, relay.addressLength, datagram, WriteRelayRegister(datagram, sizeof(datagram), request));
            return true;
        }
        case kRelayRegistered:
        case kRelayConnected:
            if (uint32_t(now - relay.lastSendTime) <= m_RelayKeepAliveTimeout)
                return false;
            relay.lastSendTime = now;
            SendServicePacketToRelay(relay.address, relay.addressLength, datagram,
                                     WriteRelayIdPacket(datagram, sizeof(datagram), kRelayKeepAlive, relay.ownRelayId));
            return true;
        case kRelayLeaveRequested:
            // Without a relay id there is no registration to name in a notice, so none is sent.
            // The state moves to kRelayLeft either way, without waiting for a reply.
            if (relay.ownRelayId != 0)
                SendServicePacketToRelay(relay.address, relay.addressLength, datagram,
                                         WriteRelayIdPacket(datagram, sizeof(datagram), kRelayDisconnect, relay.ownRelayId));
            relay.state.store(kRelayLeft, std::memory_order_seq_cst);
            return true;
        default:
            return false;
    }
}
}  // namespace VNET
