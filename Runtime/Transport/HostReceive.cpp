// The receiving half of VNET::Host: reading datagrams, presorting system
// packets, connection requests, pings, disconnections, relay answers and
// discovery broadcasts, and closing connections.
#include "Runtime/Transport/Host.h"

#include <netinet/in.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace VNET
{
namespace
{
// These bound what one receive pass can set aside. When a list is full, further packets of its
// kind are dropped until the next pass, after the handlers have emptied it.
constexpr size_t kRequestListCapacity = 50;
constexpr size_t kDisconnectionListCapacity = 50;
constexpr size_t kPingListCapacity = 200;
}  // namespace

// Compares family, port and address field by field, since padding and unused bytes of
// sockaddr_storage may differ between equal addresses. An address of length 0 is unset and matches
// nothing, not even another unset one.
bool SameSocketAddress(const sockaddr_storage& a, uint32_t aLength, const sockaddr_storage& b, uint32_t bLength)
{
    if (aLength == 0 || bLength == 0 || a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
    {
        const sockaddr_in& x = reinterpret_cast<const sockaddr_in&>(a);
        const sockaddr_in& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6)
    {
        const sockaddr_in6& x = reinterpret_cast<const sockaddr_in6&>(a);
        const sockaddr_in6& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0;
    }
    return false;
}

// The constructor reports no failure directly: if the topology is refused or the socket cannot be
// created, m_Socket stays empty and IsOpen returns false.
Host::Host(HostOwner& owner, LibraryContext& library, RelayNetworkHost* relay, const char* bindAddress, uint16_t port,
           const HostTopology& topology, InterThreadCommunicationBus& receivedEvents)
    : m_Owner(owner), m_Library(library), m_ReceivedEvents(receivedEvents), m_Topology(topology),
      m_ReceiveLimit(topology.MaxPacketSize),
      m_Timer(std::max<uint32_t>(topology.MinUpdateTimeout, 1), topology.MaxTimeout, GetCurrentTimeStamp()),
      m_SpareBuffer(std::max<size_t>(library.config.MaxPacketSize, kMaxSystemPacketSize)), m_Requests(kRequestListCapacity),
      m_Disconnections(kDisconnectionListCapacity), m_Pings(kPingListCapacity), m_MinUpdateTimeout(topology.MinUpdateTimeout),
      m_Relay(relay), m_RelayConnectTimeout(topology.DefaultConfig.RelayConnectTimeout),
      m_RelayKeepAliveTimeout(topology.DefaultConfig.RelayKeepAliveTimeout)
{
    // Datagrams are read into the library's buffers of MaxPacketSize bytes: a
    // topology whose packets could be larger gets no socket, so the host
    // cannot be added.
    if (!topology.FitsPacketBuffers(library.config.MaxPacketSize))
        return;
    const int handle = CreateUdpSocket(bindAddress, port, &m_Family);
    if (handle != -1)
    {
        m_Socket.reset(new UdpSocket(handle));
        m_Socket->SetFamily(m_Family);
    }
}

Host::~Host()
{
    // Must be set before the cleanup below, because the release functions use it to choose which
    // side of each bus a buffer or event goes back through.
    m_OnUserThread = true;
    for (uint16_t i = 0; i < m_SlotCount; ++i)
    {
        CleanupInternalEvents(m_Slots[i]);
        CleanupInterThreadEvents(m_Slots[i]);
    }
    // Presorted datagrams still hold buffer references.
    for (PresortList* list : {&m_Requests, &m_Disconnections, &m_Pings})
    {
        for (size_t i = 0; i < list->count; ++i)
            ReleaseReceivedBuffer(list->entries[i].buffer);
        list->count = 0;
    }
    CloseSocket();
}

bool Host::IsOpen() const
{
    return m_Socket && m_Socket->IsOpen();
}

void Host::CloseSocket()
{
    m_Socket.reset();
}

int Host::SocketHandle() const
{
    return m_Socket ? m_Socket->GetHandle() : -1;
}

// Asks the socket itself for its port rather than repeating the constructor's argument; 0 means
// there is no socket.
uint16_t Host::Port() const
{
    return m_Socket ? uint16_t(GetSocketPort(m_Socket->GetHandle())) : 0;
}

// The host keeps the pointer and does not own the array, so the slots must outlive it: the
// destructor still cleans them. Slot 0 is never a real connection, since id 0 marks system packets
// on the wire.
void Host::AssignConnections(NetConnection* slots, uint16_t count)
{
    m_Slots = slots;
    m_SlotCount = count;
    for (uint16_t i = 0; i < count; ++i)
        slots[i].packet = nullptr;
}

// Sending runs on each call, even if the wait ends without data or there is no socket.
void Host::Update(uint32_t& budget)
{
    if (m_Socket && m_Socket->WaitForAvailableRecvData(int(m_Library.config.ThreadAwakeTimeout)))
        UpdateReceive(budget);
    UpdateSend();
}

// User packets are delivered inside Receive, while system packets wait for the three handlers.
// Disconnections are handled before pings, so a ping set aside for a connection that has just
// closed is dropped by the state test in HandlePingMessages.
void Host::UpdateReceive(uint32_t& budget)
{
    Receive(budget);
    HandleConnectionMessages();
    HandleDisconnectionMessages();
    HandlePingMessages();
}

// Reads until the budget is spent or the socket yields nothing. The budget is the caller's own
// counter, so what is used here is gone for whatever it is passed to next.
void Host::Receive(uint32_t& budget)
{
    if (!m_Socket)
        return;
    while (budget > 0)
    {
        // With the pool empty, the datagram is read into the spare buffer and thrown away, which
        // keeps the socket's queue moving. It still costs budget, so the loop ends even if no
        // buffer comes back.
        VnetMemoryBuffer* buffer = m_Library.buses.received.TakeBuffer();
        if (buffer == nullptr)
        {
            PrintConsoleRateLimited(m_NoBufferLog, GetCurrentTimeStampDouble() / 1000.0,
                                    "Error: insufficient buffers number for received messages\n");
            sockaddr_storage from;
            socklen_t fromLength = sizeof(from);
            if (m_Socket->Recv(m_SpareBuffer.data(), m_SpareBuffer.size(), reinterpret_cast<sockaddr*>(&from), &fromLength) <= 0)
                return;
            --budget;
            continue;
        }
        // The buffer holds MaxPacketSize bytes, at least the receive limit
        // (larger topologies are refused when a host is added): a datagram
        // longer than the limit is read whole and refused by its size, not cut.
        socklen_t fromLength = sizeof(buffer->address);
        const int got = m_Socket->Recv(buffer->Data(), buffer->capacity, reinterpret_cast<sockaddr*>(&buffer->address), &fromLength);
        if (got <= 0)
        {
            ReleaseReceivedBuffer(buffer);
            return;
        }
        --budget;
        buffer->length = uint16_t(got);
        buffer->addressLength = fromLength;
        HandleIncomingPacket(buffer);
        // Drops this loop's own reference. An event or presort entry that keeps the datagram has
        // added its own by now, so the buffer lives on just as long as one of them needs it.
        ReleaseReceivedBuffer(buffer);
    }
}

void Host::HandleIncomingPacket(VnetMemoryBuffer* buffer)
{
    // Six bytes cover the three 16-bit fields at offsets 0, 2 and 4 that user packets are read by.
    if (buffer->length <= 5)
    {
        printf_console("Warning: Received packet has size less than Packet header, possible hack attack\n");
        return;
    }
    // The first field is the receiver's slot id for user packets; 0 there means a system packet
    // whose type is at offset 2.
    if (ReadU16(buffer->Data()) == 0)
    {
        PresortSystemPacket(buffer);
        return;
    }
    if (NetConnection* connection = GetConnectionFromUserPacket(buffer))
        DeliverUserPacket(*connection, buffer);
}

// Checks only that the id lies within the slot array. Whether the slot is in use and belongs to
// the sender is left to DeliverUserPacket.
NetConnection* Host::GetConnectionFromUserPacket(const VnetMemoryBuffer* buffer)
{
    const uint16_t id = ReadU16(buffer->Data());
    if (id >= m_SlotCount)
    {
        printf_console("Warning: wrong connectionId in received user packet\n");
        return nullptr;
    }
    return &m_Slots[id];
}

// While no address is recorded there is nothing to compare with, so the datagram passes and the
// session checks of the callers decide.
bool Host::FromPeer(const NetConnection& connection, const VnetMemoryBuffer& buffer)
{
    return connection.addressLength == 0 ||
           SameSocketAddress(connection.address, connection.addressLength, buffer.address, buffer.addressLength);
}

bool Host::FromRelayServer(const VnetMemoryBuffer& buffer) const
{
    const uint8_t* data = buffer.Data();
    // A connection's relay answer comes from the address that connection
    // talks to (its relay server); the host's own answers and drops from the
    // host's relay server.
    if (data[2] == kRelayConnect)
    {
        const uint16_t connectionId = ReadU16(data + 4);
        if (connectionId != 0)
        {
            if (connectionId >= m_SlotCount)
                return true;  // refused with its own message
            const NetConnection& connection = m_Slots[connectionId];
            // Unlike FromPeer, this refuses a connection that has no address yet.
            return SameSocketAddress(connection.address, connection.addressLength, buffer.address, buffer.addressLength);
        }
    }
    if (m_Relay == nullptr)
        return false;
    // The user side fills the record in before it asks for a registration;
    // until then (and after one ended) the address is not the reactor's to read.
    const uint32_t state = m_Relay->state.load(std::memory_order_acquire);
    if (state == kRelayNone || state == kRelayLeft)
        return false;
    return SameSocketAddress(m_Relay->address, m_Relay->addressLength, buffer.address, buffer.addressLength);
}

// Broadcasts and relay messages are handled on the spot. Requests, disconnections and pings are
// only checked and listed here, to be processed once the socket has been read.
void Host::PresortSystemPacket(VnetMemoryBuffer* buffer)
{
    const uint8_t* data = buffer->Data();
    const size_t size = buffer->length;
    const uint8_t type = data[2];
    if (type == kBroadcastDiscovery)
    {
        HandleBroadcastPacket(buffer);
        return;
    }
    // A relay answer or relay drop may be shorter than the common 12-byte header, but then its
    // size must match exactly.
    if (size < 12 && !(type == kRelayConnect && size == kRelayAnswerSize) && !(type == kRelayDisconnect && size == kRelayDropSize))
    {
        printf_console("Warning: received system packet has size less than system message header, possible hack attack\n");
        return;
    }
    if (type == kRelayConnect || type == kRelayDisconnect)
    {
        if (!FromRelayServer(*buffer))
            return;
        if (type == kRelayConnect)
            HandleConnectionRelayMessage(buffer);
        else
            HandleDisconnectionRelayMessage(buffer);
        return;
    }
    // Relies on the order of the type values: kConnectRequest must stay the lowest and kPing the
    // highest of those handled below.
    if (type < kConnectRequest || type > kPing)
    {
        printf_console("Warning: received unknown type of system request\n");
        return;
    }

    SystemHeader header;
    ReadSystemHeader(data, size, header);
    NetConnection* connection = nullptr;
    if (header.peerConnectionId >= m_SlotCount)
    {
        printf_console("Warning: received system packet has wrong connection id\n");
        return;
    }
    // Id 0 means the sender names no slot of ours, and connection stays null. Pings and
    // disconnections need a slot and are dropped in that case; connection requests do not.
    if (header.peerConnectionId != 0)
    {
        connection = &m_Slots[header.peerConnectionId];
        if (RefusesTraffic(connection->State()))
            return;
        // A connection's traffic comes from its peer (or the relay it runs
        // through): another sender naming the slot and its session is not it.
        if (!FromPeer(*connection, *buffer))
            return;
        // A peerSessionId of 0 means the peer's session is not known yet, as on the side that sent
        // the request; HandlePingMessage learns it from the first ping.
        if (connection->peerSessionId != 0 && header.sessionId != connection->peerSessionId)
        {
            printf_console("Warning: received system packet belongs to wrong session\n");
            return;
        }
    }

    PresortList* list = nullptr;
    switch (type)
    {
        case kPing:
            if (connection != nullptr)
                PresortPingPacket(*connection, buffer, header.packetId);
            return;
        case kDisconnect:
            // The reason byte lies at offset 15: a shorter datagram carries none.
            if (connection == nullptr || size < kDisconnectSize)
                return;
            list = &m_Disconnections;
            break;
        default:
            // Requests are read at fixed offsets up to 19 (31 through a relay).
            if (size < (type == kConnectRelayRequest ? kRelayConnectRequestSize : kConnectRequestSize))
                return;
            list = &m_Requests;
            // The slot for a request is chosen later, in HandleConnectionMessage, so none is
            // stored with the entry.
            connection = nullptr;
            break;
    }
    if (list->Full())
        return;
    // The entry needs a reference of its own, because Receive drops the original one as soon as
    // this returns.
    BufferBus::AddReference(*buffer);
    list->entries[list->count++] = {connection, buffer, 0};
}

// The replay check and the liveness stamp are made on arrival, not when the list is processed. A
// ping that is then malformed, or finds the list full, has still used its packet id and kept the
// connection alive.
void Host::PresortPingPacket(NetConnection& connection, VnetMemoryBuffer* buffer, uint16_t packetId)
{
    const ReplayProtector::Result check = connection.replay.Check(packetId);
    if (!check.accepted)
    {
        printf_console("Warning: Packet has been already received, connection {%d}\n", int(connection.connectionId));
        return;
    }
    // Every packet that arrives was expected, and the skipped ones with it.
    connection.stats.packetsExpected += uint32_t(check.gap) + 1;
    connection.stats.packetsLost += check.gap;
    const uint32_t now = GetCurrentTimeStamp();
    connection.lastReceiveTime = now;
    if (buffer->length != kPingSize)
    {
        printf_console("Warning: malformed ping received\n");
        return;
    }
    if (m_Pings.Full())
        return;
    BufferBus::AddReference(*buffer);
    // The arrival time is stored with the entry so that the wait in the list does not count
    // towards the round trip time.
    m_Pings.entries[m_Pings.count++] = {&connection, buffer, now};
}

// Finds the slot an earlier copy of the request was given. Address, session and the peer's own
// slot id must all match, so a new session from the same address gets a new slot. The scan starts
// at 1, as slot 0 is never used.
NetConnection* Host::FindSlotOfPeer(const VnetMemoryBuffer& buffer, const ConnectRequestPacket& request)
{
    for (uint16_t id = 1; id < m_SlotCount; ++id)
    {
        NetConnection& connection = m_Slots[id];
        const uint32_t state = connection.State();
        if ((state == kConnAcceptPending || state == kConnConnectPending || state == kConnConnected) &&
            connection.peerSessionId == request.header.sessionId && connection.peerConnectionId == request.header.connectionId &&
            SameSocketAddress(connection.address, connection.addressLength, buffer.address, buffer.addressLength))
            return &connection;
    }
    return nullptr;
}

void Host::HandleConnectionMessages()
{
    for (size_t i = 0; i < m_Requests.count; ++i)
    {
        VnetMemoryBuffer* buffer = m_Requests.entries[i].buffer;
        HandleConnectionMessage(buffer);
        ReleaseReceivedBuffer(buffer);
    }
    m_Requests.count = 0;
}

// Answers a connection request in one of three ways: a ping from the slot already held, a
// disconnect with a reason, or a newly filled slot. The user side hears nothing yet; its event
// comes from NotifyIncommingConnection, when the peer's first ping or user packet confirms the
// connection.
void Host::HandleConnectionMessage(VnetMemoryBuffer* buffer)
{
    ConnectRequestPacket request;
    if (!ReadConnectRequest(buffer->Data(), buffer->length, request))
        return;
    // A request repeated because our answer was lost (same address, session
    // and slot on the peer's side) is answered from the slot it already holds,
    // so retransmissions do not use up slots.
    if (NetConnection* holding = FindSlotOfPeer(*buffer, request))
    {
        SendPing(*holding);
        return;
    }
    // Here 0 means no free slot, which works because slot 0 is never given out. The requester gets
    // no answer in that case.
    const uint16_t slot = m_Owner.FindFreeSlot(0);
    if (slot == 0 || slot >= m_SlotCount)
    {
        printf_console("Warning: no free slot for incoming connection\n");
        return;
    }
    NetConnection& connection = m_Slots[slot];
    const bool relayed = request.header.type == kConnectRelayRequest;
    uint8_t reason = kErrNone;
    if (request.libraryVersion != kLibraryVersion)
        reason = kErrVersionMismatch;
    else if (request.crc != connection.config->CRC)
        reason = kErrConfigMismatch;
    if (reason != kErrNone)
    {
        // Puts the chosen slot back among the free ones, since a refused request must not occupy
        // it.
        connection.SetState(kConnFree);
        RelayNetworkUser prefix;
        // The ids swap places: what the request calls its peer is this side, and its own id is the
        // peer from here.
        prefix.ownRelayId = request.peerRelayId;
        prefix.peerRelayId = request.ownRelayId;
        SendDisconnect(buffer->address, buffer->addressLength, relayed ? &prefix : nullptr, 0, request.header.connectionId, 0, reason);
        return;
    }

    // Clears sends left in the queue by the slot's previous connection, which would otherwise go
    // to the new peer.
    CleanupInterThreadEvents(connection);
    connection.lastReceiveTime = GetCurrentTimeStamp();
    std::memcpy(&connection.address, &buffer->address, sizeof(connection.address));
    connection.addressLength = buffer->addressLength;
    if (relayed)
    {
        connection.relay.ownRelayId = request.peerRelayId;
        connection.relay.peerRelayId = request.ownRelayId;
        connection.relay.networkId = request.relayNetworkId;
        connection.relay.state = kRelayConnected;
    }
    connection.peerConnectionId = request.header.connectionId;
    connection.peerSessionId = request.header.sessionId;
    // The ping is sent once address, relay ids and peer ids are filled in, since they describe
    // where and to whom it goes.
    SendPing(connection);
    // A link can sit in one timer list at a time, so a connection that is already linked is not
    // added again.
    if (!connection.links.Linked())
        m_Timer.AddPingTimer(connection.links, connection.connectionId, connection.config->MinUpdateTimeout);
    connection.SetState(kConnAcceptPending);
}

void Host::HandleDisconnectionMessages()
{
    for (size_t i = 0; i < m_Disconnections.count; ++i)
    {
        NetConnection& connection = *m_Disconnections.entries[i].connection;
        VnetMemoryBuffer* buffer = m_Disconnections.entries[i].buffer;
        DisconnectPacket packet;
        // The packet is parsed into a local before the buffer is released; nothing below may touch
        // the buffer.
        const bool valid = ReadDisconnect(buffer->Data(), buffer->length, packet);
        ReleaseReceivedBuffer(buffer);
        // A slot closed by an earlier entry of this pass is no longer this peer's.
        if (!valid || RefusesTraffic(connection.State()))
            continue;
        // kErrNone is an ordinary goodbye and sets no error. The listed reasons are passed on as
        // the connection's error, and another value counts as a malformed message. All of them end
        // in CloseConnection, with the error set before the event is pushed.
        switch (packet.reason)
        {
            case kErrNone:
                break;
            case kErrOutOfResources:
                printf_console("Log: Connected peer has not got free resources\n");
                connection.SetError(kErrOutOfResources);
                break;
            case kErrVersionMismatch:
                printf_console("Log: Library version mismatch\n");
                connection.SetError(kErrVersionMismatch);
                break;
            case kErrConfigMismatch:
                printf_console("Log: Channel configuration mismatch\n");
                connection.SetError(kErrConfigMismatch);
                break;
            default:
                printf_console("Error: Hack attack in disconnect packet\n");
                connection.SetError(kErrMalformedMessage);
                break;
        }
        CloseConnection(connection);
    }
    m_Disconnections.count = 0;
}

void Host::HandlePingMessages()
{
    for (size_t i = 0; i < m_Pings.count; ++i)
    {
        const PresortEntry entry = m_Pings.entries[i];
        // The state is tested again because the connection may have been closed since the ping was
        // listed. The buffer is released either way.
        if (!RefusesTraffic(entry.connection->State()))
            HandlePingMessage(*entry.connection, entry.buffer, entry.arrival);
        ReleaseReceivedBuffer(entry.buffer);
    }
    m_Pings.count = 0;
}

// Accepts a ping only if it echoes our session id. It completes the handshake on both sides, then
// updates round trip time, clock offset and sending rate from the peer's report.
void Host::HandlePingMessage(NetConnection& connection, VnetMemoryBuffer* buffer, uint32_t arrival)
{
    PingPacket ping;
    if (!ReadPing(buffer->Data(), buffer->length, ping) || ping.echoedSessionId != connection.sessionId)
        return;
    const ConnectionConfig& config = *connection.config;
    const uint32_t state = connection.State();
    if (state == kConnConnectRequested || state == kConnAcceptPending)
    {
        // The handshake timer is dropped so that the connection can be queued again below at
        // ReducedPingTimeout.
        Unlink(connection.links);
        // The side that sent the request learns the peer's slot and session here; the accepting
        // side already has them from the request. They must be known before SendPing answers.
        if (connection.peerConnectionId == 0)
        {
            connection.peerConnectionId = ping.header.connectionId;
            connection.peerSessionId = ping.header.sessionId;
        }
        SendPing(connection);
        m_Timer.AddPingTimer(connection.links, connection.connectionId, config.ReducedPingTimeout);
        NotifyIncommingConnection(connection, ping.header.packetId);
    }

    ConnectionStats& stats = connection.stats;
    stats.peerPingTime = ping.sentTime;
    stats.peerPingArrival = arrival;
    if (ping.lastReceivedPingTime != 0)
    {
        // Time since our ping was sent, less the time the peer held it. Sent at 1000, held for 30
        // and answered at 1110 gives 80. The 32-bit signed difference stays right when the clock
        // wraps, and a negative result counts as 0.
        const int64_t raw = int64_t(int32_t(arrival - ping.lastReceivedPingTime)) - int64_t(ping.delay);
        const uint32_t sample = raw > 0 ? uint32_t(std::min<int64_t>(raw, 0x7FFFFFFF)) : 0;
        // One eighth of the new sample is blended in: 100 with a sample of 180 becomes 110.
        const uint32_t smoothed = uint32_t(0.875f * float(stats.rtt.load(std::memory_order_relaxed)) + 0.125f * float(sample));
        stats.rtt.store(smoothed, std::memory_order_relaxed);
        // The offset is taken from the shortest round trip so far, where assuming half the trip
        // each way errs least. With arrival 1110, sample 80 and peer time 500, it is 1110 - 40 -
        // 500 = 570, the amount to add to the peer's clock.
        if (sample <= stats.minRtt)
        {
            stats.minRtt = sample;
            stats.clockOffset.store(arrival - sample / 2 - ping.sentTime, std::memory_order_relaxed);
            stats.clockMeasured.store(true, std::memory_order_relaxed);
        }
    }

    stats.peerOverflowDropRate = ping.overflowDropRate;
    stats.peerNetworkDropRate = ping.networkDropRate;
    if (ping.overflowDropRate > config.OverflowDropThreshold || ping.networkDropRate > config.NetworkDropThreshold)
    {
        // Slows sending by an eighth, 100 becoming 112. Small intervals would be stuck by
        // truncation, as 4 times 1.125 gives 4 again, so those are doubled instead.
        const uint32_t slower = uint32_t(float(stats.sendInterval) * 1.125f);
        stats.sendInterval = slower == stats.sendInterval ? stats.sendInterval * 2 : slower;
    }
    else
        stats.sendInterval = std::max<uint32_t>(uint32_t(float(stats.sendInterval) * 0.875f), config.MinUpdateTimeout);
    // An interval that has grown past the disconnect timeout means the drop reports did not ease
    // off in time, and the connection is closed as timed out.
    if (stats.sendInterval > config.DisconnectTimeout)
    {
        connection.SetError(kErrTimedOut);
        ErrorString("aissp: not update stats");
        CloseConnection(connection);
    }
}

// Must run once per connection, because it adds the relay prefix to the header sizes rather than
// setting them. Both callers test for a handshake state, and the move to kConnConnectPending here
// takes the connection out of it.
void Host::NotifyIncommingConnection(NetConnection& connection, uint16_t packetId)
{
    if (connection.relay.state == kRelayConnected)
    {
        connection.headerSize = uint16_t(connection.headerSize + kRelayPrefixSize);
        connection.relayPrefixSize = uint16_t(connection.relayPrefixSize + kRelayPrefixSize);
    }
    connection.replay.InitPacketId(packetId);
    // Set before the event is pushed, so the user side does not find the old state when it handles
    // the event.
    connection.SetState(kConnConnectPending);
    PushConnectionEvent(connection);
}

void Host::HandleBroadcastPacket(VnetMemoryBuffer* buffer)
{
    if (buffer->length <= 48)
        return;
    uint8_t expected[LocalDiscoveryCredential::kSize];
    m_Owner.GetCredentialBlock(expected);
    const uint8_t* data = buffer->Data();
    // Datagrams whose credential block differs from this host's belong to another application's
    // discovery and never reach the user side.
    if (std::memcmp(data + 5, expected, sizeof(expected)) != 0)
    {
        printf_console("incoming broadcast packet has wrong credentials");
        return;
    }
    // The sender's host port replaces the discovery socket's port.
    const uint16_t port = htons(ReadU16(data + 3));
    if (buffer->address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(buffer->address).sin_port = port;
    else if (buffer->address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(buffer->address).sin6_port = port;
    UserMessageEvent* event = TakeReceivedEvent(false);
    if (event == nullptr)
        return;
    BufferBus::AddReference(*buffer);
    event->buffer = buffer;
    event->data = data + kBroadcastHeaderSize;
    event->length = uint16_t(buffer->length - kBroadcastHeaderSize);
    event->sessionTag = m_Owner.GetSessionTag();
    event->hostId = uint32_t(m_Owner.GetId());
    // Connection id 0 names no connection, so the event stands for the host as a whole.
    event->connectionId = 0;
    event->channel = kConnectionEventChannel;
    PushReceivedEvent(event);
}

// An answer with connection id 0 concerns the host's own registration; another id concerns that
// connection's route through the relay.
void Host::HandleConnectionRelayMessage(VnetMemoryBuffer* buffer)
{
    RelayAnswerPacket answer;
    if (!ReadRelayAnswer(buffer->Data(), buffer->length, answer))
    {
        printf_console("Log: malformed connection packet from relay come in\n");
        return;
    }
    if (answer.connectionId == 0)
    {
        // An answer counts only while a registration is under way, so a late or repeated one
        // cannot revive a relay state that has ended.
        if (m_Relay == nullptr || m_Relay->state.load(std::memory_order_acquire) != kRelayConnecting)
            return;
        if (answer.error != 0)
        {
            printf_console("Error: host connection request failed with error code {%d}\n", int(answer.error));
            m_Relay->state.store(kRelayLeft, std::memory_order_seq_cst);
        }
        else if (answer.firstRelayId == answer.secondRelayId)
        {
            // The id is written before the state, so a reader that sees kRelayRegistered also sees
            // the id.
            m_Relay->ownRelayId = answer.firstRelayId;
            m_Relay->state.store(kRelayRegistered, std::memory_order_seq_cst);
        }
        else
        {
            printf_console("Error: host connection request failed host nodeid assignment\n");
            m_Relay->state.store(kRelayLeft, std::memory_order_seq_cst);
        }
        return;
    }
    if (answer.connectionId >= m_SlotCount)
    {
        printf_console("Log: malformed connection packet from relay come in, connection id is not in the allowed range\n");
        return;
    }
    NetConnection& connection = m_Slots[answer.connectionId];
    if (RefusesTraffic(connection.State()))
        return;
    if (answer.error != 0)
    {
        printf_console("Error: relay connection request for connection {%d} failed with error code {%d}\n", int(answer.connectionId),
                       int(answer.error));
        CloseConnection(connection);
        return;
    }
    // A repeated answer changes nothing.
    if (connection.relay.state == kRelayConnected)
        return;
    if (connection.relay.state == kRelayConnecting)
    {
        // The second id is ours and the first is the peer's, which is taken only if it was not
        // known already. The header sizes do not grow here but in NotifyIncommingConnection, once
        // the peer has been heard from.
        connection.relay.ownRelayId = answer.secondRelayId;
        if (connection.relay.peerRelayId == 0)
            connection.relay.peerRelayId = answer.firstRelayId;
        connection.relay.state = kRelayConnected;
        return;
    }
    printf_console("Error: receive relay packet for connection {%d} which in the wrong state {%d}\n", int(answer.connectionId),
                   int(connection.relay.state));
}

void Host::HandleDisconnectionRelayMessage(VnetMemoryBuffer* buffer)
{
    uint64_t networkId = 0;
    if (!ReadRelayDrop(buffer->Data(), buffer->length, networkId))
    {
        printf_console("Log: malformed disconnection packet from relay come in\n");
        return;
    }
    const uint32_t state = m_Relay != nullptr ? m_Relay->state.load(std::memory_order_acquire) : kRelayNone;
    if ((state & kRelayRegistered) == 0)
    {
        printf_console("Log: host has been already disconnected\n");
        return;
    }
    // Only a drop for the host's own network ends the registration. From then on FromRelayServer
    // turns away further drops.
    if (networkId == m_Relay->networkId)
        m_Relay->state.store(kRelayLeft, std::memory_order_seq_cst);
    else
        printf_console("Log: disconnection packet for network {%" PRIX64 "} doesn't match host network {%" PRIX64 "}\n", networkId,
                       m_Relay->networkId);
}

// With ignoreCapacity false, the pool may refuse for being full, which suits user messages and
// broadcasts. Connection events and state update notices pass true. A null result is still
// possible and must be checked.
UserMessageEvent* Host::TakeReceivedEvent(bool ignoreCapacity)
{
    return static_cast<UserMessageEvent*>(m_ReceivedEvents.TakeItem(ignoreCapacity));
}

// Events are reused from a pool, so old values are cleared here. The buffer pointer is overwritten
// without a release; call this only on an event that holds no buffer.
void Host::FillEventIds(UserMessageEvent* event, const NetConnection& connection, uint8_t channel)
{
    event->links = TimerLink();
    event->buffer = nullptr;
    event->data = nullptr;
    event->length = 0;
    event->fragmentedId = event->fragmentCount = event->fragmentIndex = 0;
    event->combined = 0;
    event->sequence = 0;
    event->reliableId = 0;
    event->sessionTag = m_Owner.GetSessionTag();
    event->hostId = uint32_t(m_Owner.GetId());
    event->connectionId = connection.connectionId;
    event->channel = channel;
}

// A successful hand-over gives the event to the user side, and it must not be touched afterwards.
// If it is refused, the event and its buffer reference are freed here.
void Host::PushReceivedEvent(UserMessageEvent* event)
{
    if (!m_ReceivedEvents.HandOver(event))
        FreeAllocatedEvent(event);
}

// The event carries ids but not what happened, and the same kind serves for connecting and
// disconnecting. Callers therefore set the connection's state first.
void Host::PushConnectionEvent(NetConnection& connection)
{
    UserMessageEvent* event = TakeReceivedEvent(true);
    if (event == nullptr)
        return;
    FillEventIds(event, connection, kConnectionEventChannel);
    PushReceivedEvent(event);
}

// Each bus has a producer and a consumer side, one per thread. The reactor produces received
// buffers and the user thread consumes them; releasing through the wrong side would put two
// threads on the same end.
void Host::ReleaseReceivedBuffer(VnetMemoryBuffer* buffer)
{
    if (m_OnUserThread)
        m_Library.buses.received.ConsumerRelease(buffer);
    else
        m_Library.buses.received.ProducerRelease(buffer);
}

// The roles are reversed here, since the user thread fills the messages to be sent and the reactor
// consumes them.
void Host::ReleaseSentBuffer(VnetMemoryBuffer* buffer)
{
    if (m_OnUserThread)
        m_Library.buses.sentMessages.ProducerRelease(buffer);
    else
        m_Library.buses.sentMessages.ConsumerRelease(buffer);
}

void Host::ReleasePacket(VnetMemoryBuffer* packet)
{
    if (m_OnUserThread)
        m_Library.buses.sentPackets.ConsumerRelease(packet);
    else
        m_Library.buses.sentPackets.ProducerRelease(packet);
}

// For received events only; those on the sending side go through ReleaseSentEvent, which returns
// them to the connection's own bus with the thread roles reversed.
void Host::FreeAllocatedEvent(UserMessageEvent* event)
{
    if (event->buffer != nullptr)
        ReleaseReceivedBuffer(event->buffer);
    event->buffer = nullptr;
    if (m_OnUserThread)
        m_ReceivedEvents.ReturnItem(event);
    else
        m_ReceivedEvents.FreeItem(event);
}

void Host::ReleaseSentEvent(NetConnection& connection, UserMessageEvent* event)
{
    if (event->buffer != nullptr)
        ReleaseSentBuffer(event->buffer);
    event->buffer = nullptr;
    Unlink(event->links);
    if (m_OnUserThread)
        connection.sentEventBus->FreeItem(event);
    else
        connection.sentEventBus->ReturnItem(event);
}

// Gives back what the reactor holds for a connection: the packet being built, the pending event,
// the resend window, waiting state updates and events held in the rings.
void Host::CleanupInternalEvents(NetConnection& connection)
{
    if (connection.packet != nullptr)
    {
        ReleasePacket(connection.packet);
        connection.packet = nullptr;
    }
    if (connection.pending != nullptr)
    {
        ReleaseSentEvent(connection, connection.pending);
        connection.pending = nullptr;
    }
    Unlink(connection.links);
    ResendWindow& window = connection.resend;
    // Marks each remaining entry as acknowledged, so that the loop after it can empty the window
    // completely. Entries acknowledged earlier are skipped, their buffers having been released
    // then.
    for (uint32_t i = 0; i < window.pending; ++i)
    {
        const uint8_t slot = window.SlotBack(i);
        if (window.acknowledged[slot])
            continue;
        window.acknowledged[slot] = 1;
        UserMessageEvent* event = window.events[slot];
        Unlink(event->links);
        if (event->buffer != nullptr)
            ReleaseSentBuffer(event->buffer);
        event->buffer = nullptr;
    }
    while (window.pending > 0 && window.acknowledged[window.Oldest()])
    {
        const uint8_t oldest = window.Oldest();
        ReleaseSentEvent(connection, window.events[oldest]);
        window.events[oldest] = nullptr;
        window.acknowledged[oldest] = 0;
        --window.pending;
    }
    for (uint8_t i = 0; i < connection.ChannelCount(); ++i)
    {
        NetChannel& channel = connection.channels[i];
        // The slot is emptied by an exchange because the user side may be placing a newer update
        // in it at the same moment.
        if (channel.sendStateUpdate != nullptr)
            if (UserMessageEvent* event = VnetAtomicExchangePointer(*channel.sendStateUpdate, static_cast<UserMessageEvent*>(nullptr)))
                ReleaseSentEvent(connection, event);
        // Ring entries are received events and go back to the received pool. The ring must be
        // emptied before Init resets the channel.
        if (channel.ring)
            while (void* held = channel.ring->TakeAny())
                FreeAllocatedEvent(static_cast<UserMessageEvent*>(held));
        channel.Init();
    }
}

void Host::CleanupInterThreadEvents(NetConnection& connection)
{
    if (connection.sentQueue == nullptr)
        return;
    while (void* item = connection.sentQueue->ConsumerPop())
        ReleaseSentEvent(connection, static_cast<UserMessageEvent*>(item));
}

// Events and buffers go back before Reset, which runs last because the cleanup still needs the
// connection's pointers to find them.
void Host::CleanupConnection(NetConnection& connection)
{
    CleanupInternalEvents(connection);
    CleanupInterThreadEvents(connection);
    connection.Reset(GetCurrentTimeStamp());
}

// Closes from this side and tells the user side, without sending anything to the peer. The slot is
// left as kConnDisconnected, not free. Callers must stop working on the connection's messages
// afterwards, as its channels and windows have been reset.
void Host::CloseConnection(NetConnection& connection)
{
    CleanupConnection(connection);
    connection.SetState(kConnDisconnected);
    PushConnectionEvent(connection);
}
}  // namespace VNET
