/*
 * Runs the caller's side of one host: it sets up the slots, channels and queues, turns sends into
 * events for the reactor's side, and hands received events out one at a time. The two sides meet
 * in the state words, the message queues, the event buses and the atomic state-update slots. A
 * connect call reserves a free slot, fills its record and publishes it with a state store; PopData
 * later confirms the connection, or reports its end and frees the slot. m_Current carries an event
 * from one PopData call to the next, and while a multicast set is open Send and PopData refuse to
 * work.
 */
#include "Runtime/Transport/VirtualUserHost.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogRateLimit.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/Transport/PacketFormats.h"
#include "Runtime/Transport/TransportTime.h"

namespace VNET
{
namespace
{
// Handed to each slot's MessageQueue when it is created. How many messages may wait is a separate
// limit, MaxSentMessageQueueSize, which the send paths check.
constexpr size_t kOutgoingQueueNodes = 256;
// Bounds the messages a reliable channel assembles side by side (this + 1, see AssemblyFor) and,
// below, the fragments it may hold.
constexpr size_t kMaxReliableWindow = 64;
// What an honest peer can have a reliable fragmented channel hold: the rest of
// a message whose fragment was lost, and the window's worth after that one.
constexpr uint32_t kMaxHeldReliableFragments = uint32_t((kMaxFragments - 1) + (kMaxReliableWindow - 1));
// How often PopData looks for unreliable messages that can no longer complete.
constexpr uint32_t kAssemblySweepInterval = 100;
// An exclusive limit: a length of 32767 can pass, 32768 is refused by the unfragmented path of
// SendInt and by StartSendMulticast.
constexpr uint32_t kMaxCombinedLength = 32768;

// Skips 0, which marks an idle assembly on the receiving side: 254 is followed by 255, and 255 by
// 1.
uint8_t NextMessageId(uint8_t id)
{
    id = uint8_t(id + 1);
    return id == 0 ? 1 : id;
}

uint8_t RandomNonZeroId()
{
    // Bit 0 of the random word is set, so its low byte cannot be 0 either.
    return uint8_t(GetRandNotZero());
}

bool ValidPort(int port)
{
    // Port 0 passes. Callers cast to uint16_t only after this test, since the cast would turn
    // 65537 into port 1.
    return port >= 0 && port <= 0xFFFF;
}

// The caller passes its own limiter and __LINE__, so a flood of one shortage does not silence the
// others and the log names the place that ran short. The clock is in milliseconds, hence the
// division to seconds.
void LogShortage(LogRateLimiter& limiter, int mode, const std::string& message, int line)
{
    LogRateLimited(limiter, GetCurrentTimeStampDouble() / 1000.0, message, __FILE__, line, mode);
}
}  // namespace

// Only members are set here; the arrays and the Host come with Init. The random m_Session is
// stamped on outgoing events and must match in received ones, or ProcessCurrent drops them.
VirtualUserHost::VirtualUserHost(const VNETHostTopology& topology, LibraryContext& library)
    : m_Library(library), m_Topology(topology), m_Session(GetRand()),
      m_ReceivedEvents(sizeof(UserMessageEvent), topology.ReceivedPoolSize, "ReceivedEventBus"),
      m_SentEvents(sizeof(UserMessageEvent), topology.SentMessagePoolSize, "SentEventBus")
{
}

VirtualUserHost::~VirtualUserHost()
{
    // The reactor has let the host go (or never had it): its side gives back
    // what its connections and presort lists hold, then this side releases
    // the events and buffers waiting for it and those it holds itself.
    m_Host.reset();
    // The current event has already left the bus, so the loop below would not find it.
    if (m_Current != nullptr)
        DropCurrent();
    while (UserMessageEvent* event = static_cast<UserMessageEvent*>(m_ReceivedEvents.Receive()))
        ReleaseReceived(event);
    // Null when Init was never run or failed before the connections were allocated.
    if (m_Connections)
        for (uint16_t slot = 0; slot < m_Topology.ConnectionSlots; ++slot)
            CleanupConnection(slot);
    // A multicast that was started but not finished still holds its buffers.
    CleanupMulticastMessages();
}

// Checks the numbers first and allocates afterwards. A false answer can leave part of the
// structures allocated; the destructor copes with that.
bool VirtualUserHost::Init(const char* address, int port)
{
    // The extra slot is slot 0, which stands for "no connection" and carries discovery broadcasts.
    // The sum is taken in 32 bits so that it can be compared before it has to fit a 16-bit slot
    // number.
    const uint32_t slots = uint32_t(m_Topology.MaxDefaultConnections) + 1 + m_Topology.SpecialConfigsCount;
    if (slots > 0xFFFF)
    {
        ErrorString(Format("Error: topology asks for {%u} connections, at most {%d} are allowed", slots, 0xFFFF - 1).c_str());
        return false;
    }
    if (!ValidPort(port))
    {
        ErrorString(Format("Wrong port {%d}", port).c_str());
        return false;
    }
    // Allocation comes first, because the second step hands out pointers into the arrays.
    return AllocateInternalStructures() && InitInternalStructures(address, port);
}

const ConnectionConfig& VirtualUserHost::ConfigOf(uint16_t slot) const
{
    // Slots 1 to the number of special configurations are the special ones.
    if (slot >= 1 && slot <= m_Topology.SpecialConfigsCount)
        return m_Topology.SpecialConfigs[slot - 1];
    // Slot 0 and the slots after the special ones share the default. With two special
    // configurations, slots 1 and 2 use entries 0 and 1, and slot 3 is the first default one. The
    // reference points into m_Topology, and SetupConnection keeps its address.
    return m_Topology.DefaultConfig;
}

// Takes the large arrays without exceptions, so running out of memory is answered with false; what
// was already taken stays with its unique_ptr and goes with the host.
bool VirtualUserHost::AllocateInternalStructures()
{
    const uint16_t slots = m_Topology.ConnectionSlots;
    // At least one element, so a topology without channels still gets arrays to point into.
    const uint32_t channels = std::max<uint32_t>(m_Topology.TotalChannels, 1);
    m_Queues.reset(new (std::nothrow) std::unique_ptr<MessageQueue>[slots]);
    if (!m_Queues)
        return false;
    for (uint16_t i = 0; i < slots; ++i)
    {
        m_Queues[i].reset(new (std::nothrow) MessageQueue(kOutgoingQueueNodes));
        if (!m_Queues[i])
            return false;
    }
    m_Connections.reset(new (std::nothrow) UsrConnection[slots]);
    m_NetConnections.reset(new (std::nothrow) NetConnection[slots]);
    m_Channels.reset(new (std::nothrow) UsrChannel[channels]);
    m_NetChannels.reset(new (std::nothrow) NetChannel[channels]);
    if (!m_Connections || !m_NetConnections || !m_Channels || !m_NetChannels)
        return false;
    // The channels of all slots lie end to end in one array, so TotalChannels must cover the sum
    // over the slots, slot 0 included. With 3 channels in slot 0 and 2 in slot 1, the runs start
    // at 0, 3 and 5.
    uint32_t firstChannel = 0;
    for (uint16_t slot = 0; slot < slots; ++slot)
    {
        const ConnectionConfig& config = ConfigOf(slot);
        SetupConnection(slot, config, firstChannel);
        firstChannel += config.ChannelCount;
    }
    return true;
}

void VirtualUserHost::SetupConnection(uint16_t slot, const ConnectionConfig& config, uint32_t firstChannel)
{
    UsrConnection& connection = m_Connections[slot];
    connection.connectionId = slot;
    connection.config = &config;
    // The connection's channel n is element firstChannel + n, so a channel number must be checked
    // against ChannelCount before it is used: one too large would reach into the next slot's run.
    connection.channels = &m_Channels[firstChannel];
    for (uint8_t i = 0; i < config.ChannelCount; ++i)
    {
        UsrChannel& channel = m_Channels[firstChannel + i];
        channel.channelId = i;
        channel.qos = convert_qos(config.ChannelKinds[i]);
        if (channel.qos.flags & kQosFragmented)
        {
            channel.fragments.reset(new FragmentedMessageContext());
            // The first message is sent with the ID after this one, because PushFragments steps
            // the ID before it uses it.
            channel.fragments->outgoingId = RandomNonZeroId();
            channel.fragments->reliable = (channel.qos.flags & kQosReliable) != 0;
            // Only unreliable messages can be left incomplete for good, so only their channels are
            // listed for ExpireUnreliableAssemblies. Slot 0 is left out since ChannelOf accepts no
            // message for it.
            if (!channel.fragments->reliable && slot != 0)
                m_UnreliableFragmented.push_back({slot, &channel});
        }
        // Both sides get the same two atomic slots: through them a state update is exchanged
        // without passing its event through a queue.
        m_NetChannels[firstChannel + i].Bind(i, config.ChannelKinds[i], &channel.receivedStateUpdate, &channel.sendStateUpdate);
    }
}

// Connects the two halves of each slot and then creates the Host. The order matters, as the Host
// is given the relay record and the finished connection array.
bool VirtualUserHost::InitInternalStructures(const char* address, int port)
{
    const uint16_t slots = m_Topology.ConnectionSlots;
    for (uint16_t slot = 0; slot < slots; ++slot)
    {
        UsrConnection& connection = m_Connections[slot];
        connection.queue = m_Queues[slot].get();
        connection.sentEvents = &m_SentEvents;
        // Recovers the slot's offset in the shared array, so that the net channels match the user
        // channels one to one.
        uint32_t firstChannel = uint32_t(connection.channels - m_Channels.get());
        NetConnection& net = m_NetConnections[slot];
        // The net side works directly on this slot's state and reason words, queue and event bus,
        // so these objects must outlive the Host; the destructor therefore resets m_Host first.
        net.Bind(slot, connection.config, &connection.state, &connection.reason, &m_NetChannels[firstChannel], connection.queue,
                 &m_SentEvents, &m_Library.buses.sentMessages);
        net.Reset(GetCurrentTimeStamp());
    }
    m_Relay.state.store(kRelayNone, std::memory_order_relaxed);
    m_Relay.attemptsLeft = m_Topology.DefaultConfig.MaxConnectionAttempt;
    m_Host.reset(new Host(*this, m_Library, &m_Relay, address, uint16_t(port), m_Topology, m_ReceivedEvents));
    m_Host->AssignConnections(m_NetConnections.get(), slots);
    // False when the host did not open; Init passes that on to its caller.
    return m_Host->IsOpen();
}

// The bytes left in a packet for one channel header and its payload. If the two headers took 40
// bytes, a 1000-byte packet would leave 960.
uint32_t VirtualUserHost::PacketRoom(const ConnectionConfig& config)
{
    // A packet starts with the user header of the configuration's
    // acknowledgements and, through a relay, the relay prefix: a message
    // that cannot fit beside them would wait at the head of its queue for ever.
    const uint32_t header = uint32_t(UserHeaderSize(config.AckKind) + kRelayPrefixSize);
    // Answers 0 for a packet smaller than its headers, where the unsigned difference would wrap to
    // a huge room.
    return config.PacketSize > header ? config.PacketSize - header : 0;
}

// Reserves a slot for a connect call and returns its number, or 0 for none. A nonzero exceptionId
// asks for exactly that special slot; 0 asks for the first free default one. The caller must then
// either publish the slot or give it back with ReleaseSlot.
uint16_t VirtualUserHost::FindFreeSlot(uint16_t exceptionId)
{
    if (!m_Connections)
        return 0;
    if (exceptionId != 0)
    {
        if (exceptionId > m_Topology.SpecialConfigsCount)
        {
            ErrorString(Format("connection Id {%d} greater then registered amount of connection exceptions", int(exceptionId)).c_str());
            return 0;
        }
        uint32_t expected = kConnFree;
        // The exchange from free to reserved is one atomic step, so when two sides go for the same
        // slot only one gets it.
        if (!m_Connections[exceptionId].state.compare_exchange_strong(expected, kConnReserved))
        {
            ErrorString(Format(" Connection {%d} has been already in use", int(exceptionId)).c_str());
            return 0;
        }
        return exceptionId;
    }
    // Starts behind the special slots, which are handed out only by number. With two special
    // configurations the search begins at 3.
    for (uint32_t id = uint32_t(m_Topology.SpecialConfigsCount) + 1; id < m_Topology.ConnectionSlots; ++id)
    {
        // Set anew for each slot, because a failed exchange overwrites it with the state it found.
        uint32_t expected = kConnFree;
        if (m_Connections[id].state.compare_exchange_strong(expected, kConnReserved))
            return uint16_t(id);
    }
    return 0;
}

void VirtualUserHost::GetCredentialBlock(uint8_t out[LocalDiscoveryCredential::kSize]) const
{
    // The 32 reserved bytes keep their zero initial value; only the three words come from
    // SetBroadcastCredentials.
    LocalDiscoveryCredential credential;
    credential.key = m_CredentialKey.load(std::memory_order_acquire);
    credential.version = m_CredentialVersion.load(std::memory_order_acquire);
    credential.subversion = m_CredentialSubversion.load(std::memory_order_acquire);
    credential.WriteTo(out);
}

// Expects a slot this side has reserved, since it writes the record without a lock. The address is
// prepared for the family of the host's socket.
bool VirtualUserHost::FillPeerAddress(uint16_t slot, const char* address, int port)
{
    NetConnection& net = m_NetConnections[slot];
    // Cleared first, so a refused address leaves no length from an earlier use of the slot.
    net.addressLength = 0;
    if (address == nullptr || !ValidPort(port) || !m_Host)
        return false;
    const int length = PrepareUDPAddress(address, uint16_t(port), reinterpret_cast<sockaddr*>(&net.address), sizeof(net.address),
                                         m_Host->SocketFamily());
    if (length <= 0)
        return false;
    net.addressLength = uint32_t(length);
    return true;
}

void VirtualUserHost::ReleaseSlot(uint16_t slot)
{
    // The record is cleared before the state is stored: once the slot is free, someone else may
    // reserve it and write an address of its own.
    m_NetConnections[slot].addressLength = 0;
    m_Connections[slot].state.store(kConnFree, std::memory_order_seq_cst);
}

// Only requests the connection: the returned ID can be used for sending after PopData has reported
// kEventConnect for it. 0 means failure, with the reason in error.
uint16_t VirtualUserHost::Connect(const char* address, int port, int exceptionConnectionId, uint8_t& error)
{
    error = kErrNone;
    if (address == nullptr || address[0] == '\0')
    {
        error = kErrInvalidOperation;
        ErrorString(Format("Wrong ip address {} or port {%d}", port).c_str());
        return 0;
    }
    // A number outside 16 bits becomes 0 before the cast can change its meaning: 65537 would turn
    // into special slot 1, and 65536 into a request for a default slot.
    const uint16_t id = exceptionConnectionId < 0 || exceptionConnectionId > 0xFFFF ? 0 : FindFreeSlot(uint16_t(exceptionConnectionId));
    if (exceptionConnectionId < 0 || exceptionConnectionId > 0xFFFF)
        ErrorString(Format("connection Id {%d} greater then registered amount of connection exceptions", exceptionConnectionId).c_str());
    if (id == 0)
    {
        error = kErrOutOfResources;
        WarningString("No free connection");
        return 0;
    }
    if (!FillPeerAddress(id, address, port))
    {
        ReleaseSlot(id);
        error = kErrInvalidOperation;
        ErrorString(Format("Wrong ip address {%s} or port {%d}", address, port).c_str());
        return 0;
    }
    // The last step, because this store makes the slot visible as a request; the address must be
    // complete by then.
    m_Connections[id].state.store(kConnConnectRequested, std::memory_order_seq_cst);
    return id;
}

// Does what Connect does, but takes a binary socket address in place of text. The record is
// checked in full before a slot is reserved, so a bad one leaves nothing to undo.
uint16_t VirtualUserHost::ConnectSockAddr(const void* address, int length, int exceptionConnectionId, uint8_t& error)
{
    error = kErrNone;
    // The record comes from a script: its length decides how much is read,
    // so it must describe a whole address of a known family and fit the slot's field.
    sockaddr_storage record = {};
    // The length must at least cover the family field, which is read next, and must not exceed the
    // local record it is copied into.
    bool valid = address != nullptr && length >= int(sizeof(sa_family_t)) && length <= int(sizeof(sockaddr_storage));
    if (valid)
    {
        // The fields are read from this copy, which is aligned for the casts below whatever the
        // alignment of the caller's bytes.
        std::memcpy(&record, address, size_t(length));
        if (record.ss_family == AF_INET)
            valid = length >= int(sizeof(sockaddr_in));
        else if (record.ss_family == AF_INET6)
            valid = length >= int(sizeof(sockaddr_in6)) && m_Host && m_Host->SocketFamily() == AF_INET6;
        else
            valid = false;
    }
    if (!valid)
    {
        error = kErrInvalidOperation;
        WarningString("Invalid sockaddr object");
        return 0;
    }
    const uint16_t id = exceptionConnectionId < 0 || exceptionConnectionId > 0xFFFF ? 0 : FindFreeSlot(uint16_t(exceptionConnectionId));
    if (id == 0)
    {
        error = kErrOutOfResources;
        WarningString("No free connection");
        return 0;
    }
    NetConnection& net = m_NetConnections[id];
    // Clears what an earlier peer left; the mapped form below relies on its first ten address
    // bytes being zero.
    std::memset(&net.address, 0, sizeof(net.address));
    if (record.ss_family == AF_INET && m_Host && m_Host->SocketFamily() == AF_INET6)
    {
        // A dual-stack socket reaches an IPv4 peer through its mapped address.
        const sockaddr_in& v4 = reinterpret_cast<const sockaddr_in&>(record);
        sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(net.address);
        v6.sin6_family = AF_INET6;
        // Both fields are in network byte order, so the port is copied as it is.
        v6.sin6_port = v4.sin_port;
        v6.sin6_addr.s6_addr[10] = 0xFF;
        v6.sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
        net.addressLength = sizeof(sockaddr_in6);
    }
    else
    {
        const size_t size = record.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        std::memcpy(&net.address, &record, size);
        net.addressLength = uint32_t(size);
    }
    m_Connections[id].state.store(kConnConnectRequested, std::memory_order_seq_cst);
    return id;
}

// Only moves the state word to kConnDisconnectRequested. The slot stays taken until PopData
// reports kEventDisconnect and frees it.
bool VirtualUserHost::Disconnect(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId))
    {
        error = kErrUnknownConnection;
        return false;
    }
    // The reactor may be ending the connection at this moment: only a
    // connection still reported as connected is asked to disconnect.
    uint32_t expected = kConnConnected;
    // A second call finds the state already changed and gets kErrUnknownConnection, as does a call
    // for a connection that is still being made.
    if (!m_Connections[connectionId].state.compare_exchange_strong(expected, kConnDisconnectRequested))
    {
        error = kErrUnknownConnection;
        return false;
    }
    return true;
}

// Stops at the pool's configured size and answers null, which the senders report as a shortage.
UserMessageEvent* VirtualUserHost::TakeSentEvent()
{
    if (m_SentEvents.Outstanding() >= m_SentEvents.Capacity())
        return nullptr;
    return static_cast<UserMessageEvent*>(m_SentEvents.TakeItem(true));
}

UserMessageEvent* VirtualUserHost::NewSentEvent(uint16_t connectionId, uint8_t channelId)
{
    UserMessageEvent* event = TakeSentEvent();
    if (event == nullptr)
        return nullptr;
    // Events are reused, so old fields must go. The cleared buffer pointer also has a meaning:
    // PushStateUpdate queues an event without a buffer as a placeholder.
    std::memset(static_cast<void*>(event), 0, sizeof(*event));
    event->sessionTag = m_Session;
    event->hostId = uint32_t(GetId());
    event->connectionId = connectionId;
    event->channel = channelId;
    return event;
}

// Checks the arguments and leaves the sending to SendInt. True means queued, not delivered.
bool VirtualUserHost::Send(int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error)
{
    error = kErrNone;
    if (data == nullptr)
    {
        error = kErrInvalidOperation;
        ErrorString("Data buffer is not initialized");
        return false;
    }
    if (!ValidConnection(connectionId))
    {
        error = kErrUnknownConnection;
        return false;
    }
    const ConnectionConfig& config = *m_Connections[connectionId].config;
    if (channelId < 0 || channelId >= int(config.ChannelCount))
    {
        error = kErrUnknownChannel;
        ErrorString(Format("Wrong channelId {%d} for connectionId {%d}", channelId, connectionId).c_str());
        return false;
    }
    // An open multicast set blocks single sends until FinishSendMulticast has been called.
    if (m_MulticastCount != 0)
    {
        error = kErrInvalidOperation;
        ErrorString("Broadcast or group sending have not finished yet");
        return false;
    }
    if (length < 0 || length > kMaxSendLength)
    {
        error = kErrMessageTooLong;
        return false;
    }
    if (!SendInt(uint16_t(connectionId), uint8_t(channelId), data, uint32_t(length), error))
        return false;
    // Counted after SendInt has succeeded, so refused messages do not enter the count.
    m_Library.AddOutgoingMessage();
    return true;
}

// Puts the newest state in the channel's atomic slot and queues an empty placeholder that leads
// the reactor to it. If A, B and C are sent before the reactor looks, A and B are released and C
// goes out behind one placeholder. The event and its buffer belong to this method on both
// outcomes, so callers must not release them after a false answer.
bool VirtualUserHost::PushStateUpdate(UsrConnection& connection, UsrChannel& channel, UserMessageEvent* event)
{
    BufferBus& buffers = m_Library.buses.sentMessages;
    if (UserMessageEvent* older = VnetAtomicExchangePointer(channel.sendStateUpdate, event))
    {
        // Not sent yet: the newer update takes its place, and a placeholder
        // for the slot is already queued.
        buffers.ProducerRelease(older->buffer);
        m_SentEvents.FreeItem(older);
        return true;
    }
    // An update can thus take two events from the pool, one for the data and one for its place in
    // the queue.
    UserMessageEvent* placeholder = NewSentEvent(connection.connectionId, channel.channelId);
    if (placeholder == nullptr || !connection.queue->ProducerPushBack(placeholder))
    {
        if (placeholder != nullptr)
            m_SentEvents.FreeItem(placeholder);
        // Without a placeholder the reactor would never look at the slot, and
        // every later update would replace this one unseen: take it back,
        // unless the reactor has already taken it (a placeholder of an earlier
        // update led it there).
        if (UserMessageEvent* mine = VnetAtomicExchangePointer(channel.sendStateUpdate, static_cast<UserMessageEvent*>(nullptr)))
        {
            buffers.ProducerRelease(mine->buffer);
            m_SentEvents.FreeItem(mine);
            LogShortage(m_ShortageLogs.noSentEvent, kLog,
                        Format("No free outgoing events for connectionId {%d}, channelId {%d}", int(connection.connectionId),
                               int(channel.channelId)),
                        __LINE__);
            return false;
        }
    }
    // Also reached when no placeholder could be queued but the reactor had already taken the
    // update: nothing is left to undo, so the send counts as done.
    return true;
}

// Copies the data into pool buffers and queues one event for each buffer. Each failure on the way
// gives back what was taken so far, so a false answer leaves no buffer or event behind.
bool VirtualUserHost::SendInt(uint16_t connectionId, uint8_t channelId, const uint8_t* data, uint32_t length, uint8_t& error)
{
    UsrConnection& connection = m_Connections[connectionId];
    const ConnectionConfig& config = *connection.config;
    UsrChannel& channel = connection.channels[channelId];
    const uint32_t flags = channel.qos.flags;
    // Each buffer starts with this many bytes for the channel header. They are not written here,
    // but they count towards the length.
    const uint32_t header = channel.qos.headerSize;
    MessageQueue& queue = *connection.queue;
    if (connection.state.load(std::memory_order_acquire) != kConnConnected)
    {
        error = kErrUnknownConnection;
        WarningString(Format("Attempt to send to not connected connection {%d}", int(connectionId)).c_str());
        return false;
    }
    // Signed, so that a queue filled beyond the limit gives a negative number and is refused,
    // where an unsigned difference would wrap to a large one.
    const int64_t free = int64_t(config.MaxSentMessageQueueSize) - int64_t(queue.Count());
    if (free <= 0)
    {
        error = kErrOutOfResources;
        LogShortage(m_ShortageLogs.queueFull, kLog, "no free events for message", __LINE__);
        return false;
    }
    const uint32_t room = PacketRoom(config);
    BufferBus& buffers = m_Library.buses.sentMessages;
    if ((flags & kQosFragmented) == 0)
    {
        // The whole message has to go into one packet: with room for 960 bytes and a 4-byte
        // channel header, 956 bytes pass and 957 are refused.
        if (length + header > room || length >= kMaxCombinedLength)
        {
            error = kErrMessageTooLong;
            LogString(Format("Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message length: {%d} ",
                             int(channelId), int(connectionId), int(config.PacketSize), int(length))
                          .c_str());
            return false;
        }
        VnetMemoryBuffer* buffer = buffers.TakeBuffer();
        if (buffer == nullptr)
        {
            error = kErrOutOfResources;
            LogShortage(m_ShortageLogs.noMessageBuffer, kError, Format("No memory to allocate message with len {%d} ", int(length)), __LINE__);
            return false;
        }
        UserMessageEvent* event = NewSentEvent(connectionId, channelId);
        if (event == nullptr)
        {
            LogShortage(m_ShortageLogs.noSentEvent, kLog, Format("No free outgoing events for connectionId {%d}, channelId {%d}", int(connectionId), int(channelId)),
                        __LINE__);
            // The event was to carry the buffer; without one nothing else would release it.
            buffers.ProducerRelease(buffer);
            error = kErrOutOfResources;
            return false;
        }
        std::memcpy(buffer->Data() + header, data, length);
        buffer->length = uint16_t(length + header);
        event->buffer = buffer;
        event->data = buffer->Data();
        event->length = buffer->length;
        // A state update leaves the ordinary path here, because its data goes to the channel's
        // slot and not into the queue.
        if (flags & kQosStateUpdate)
        {
            if (!PushStateUpdate(connection, channel, event))
            {
                error = kErrOutOfResources;
                return false;
            }
            return true;
        }
        if (!queue.ProducerPushBack(event))
        {
            // The queue did not take the event, so both the buffer and the event are still ours to
            // return.
            buffers.ProducerRelease(buffer);
            m_SentEvents.FreeItem(event);
            error = kErrOutOfResources;
            return false;
        }
        return true;
    }

    const uint32_t fragmentSize = config.FragmentSize;
    // A full fragment with its channel header must fit one packet, or no fragment of a longer
    // message could be sent.
    if (fragmentSize == 0 || fragmentSize + header > room)
    {
        error = kErrMessageTooLong;
        LogString(Format("Channel {%d} for connection {%d}: fragment size {%d} does not fit a packet of {%d} bytes", int(channelId),
                         int(connectionId), int(fragmentSize), int(config.PacketSize))
                      .c_str());
        return false;
    }
    // Rounds up: 2500 bytes in fragments of 1000 make 3. An empty message still needs one fragment
    // to reach the peer.
    const uint32_t count = std::max<uint32_t>((length + fragmentSize - 1) / fragmentSize, 1);
    // Compares before subtracting, so an exhausted pool gives 0 and not a wrapped number.
    const uint32_t left = m_SentEvents.Capacity() > m_SentEvents.Outstanding() ? m_SentEvents.Capacity() - m_SentEvents.Outstanding() : 0;
    // The message goes whole or not at all, so queue space and events for all its fragments are
    // checked before the first buffer is taken.
    if (int64_t(count) > free || count > kMaxFragments || left < count)
    {
        error = kErrOutOfResources;
        LogShortage(m_ShortageLogs.noEventsForLong, kLog, "no free events for long message", __LINE__);
        return false;
    }
    VnetMemoryBuffer* parts[kMaxFragments] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        parts[i] = buffers.TakeBuffer();
        if (parts[i] == nullptr)
        {
            // Gives back the buffers before i; entry i itself is null.
            for (uint32_t j = 0; j < i; ++j)
                buffers.ProducerRelease(parts[j]);
            error = kErrMessageTooLong;
            LogShortage(m_ShortageLogs.noMemoryForLong, kLog, "no free memory for long message", __LINE__);
            return false;
        }
        const uint32_t offset = i * fragmentSize;
        // The last slice is shorter: with 2500 bytes and fragments of 1000 the offsets are 0, 1000
        // and 2000 and the slices 1000, 1000 and 500.
        const uint32_t slice = std::min(length - offset, fragmentSize);
        std::memcpy(parts[i]->Data() + header, data + offset, slice);
        parts[i]->length = uint16_t(slice + header);
    }
    // The check above does not reserve the events, so taking them can still fail. On false the
    // references are still held here and have to be released.
    if (!PushFragments(connection, channel, parts, count))
    {
        for (uint32_t i = 0; i < count; ++i)
            buffers.ProducerRelease(parts[i]);
        error = kErrOutOfResources;
        LogShortage(m_ShortageLogs.noEventsForLong, kLog, "no free events for long message", __LINE__);
        return false;
    }
    // The queue holds the fragments' references now.
    return true;
}

// Queues one event for each buffer, all under one message ID. False means that nothing was queued
// and the caller keeps the buffer references; true means that the references are no longer the
// caller's, even if only some fragments got into the queue.
bool VirtualUserHost::PushFragments(UsrConnection& connection, UsrChannel& channel, VnetMemoryBuffer* const* buffers, uint32_t count)
{
    // Every event is taken before any is queued, so a refusal leaves the queue as it was.
    UserMessageEvent* events[kMaxFragments];
    for (uint32_t i = 0; i < count; ++i)
    {
        events[i] = NewSentEvent(connection.connectionId, channel.channelId);
        if (events[i] == nullptr)
        {
            for (uint32_t j = 0; j < i; ++j)
                m_SentEvents.FreeItem(events[j]);
            return false;
        }
    }
    FragmentedMessageContext& context = *channel.fragments;
    // Stepped only after all events are in hand, so a refused message uses up no ID. The peer
    // sorts fragments into messages by this number.
    context.outgoingId = NextMessageId(context.outgoingId);
    for (uint32_t i = 0; i < count; ++i)
    {
        UserMessageEvent* event = events[i];
        event->buffer = buffers[i];
        event->data = buffers[i]->Data();
        event->length = buffers[i]->length;
        event->fragmentedId = context.outgoingId;
        // Fits a byte because both callers limit the count first, SendInt to kMaxFragments and
        // StartSendMulticast to kMaxMulticastBuffers.
        event->fragmentCount = uint8_t(count);
        event->fragmentIndex = uint8_t(i);
        if (!connection.queue->ProducerPushBack(event))
        {
            // Only a node allocation can fail here; the fragments already
            // queued are sent and the peer drops the incomplete message.
            for (uint32_t j = i; j < count; ++j)
            {
                // Everything from fragment i on is returned here. With 5 fragments and a failure
                // at the third, fragments 0 and 1 stay queued while 2, 3 and 4 lose their events
                // and buffers; buffer i itself is released after the loop.
                if (j > i)
                    m_Library.buses.sentMessages.ProducerRelease(buffers[j]);
                m_SentEvents.FreeItem(events[j]);
            }
            m_Library.buses.sentMessages.ProducerRelease(buffers[i]);
            // True although the message is incomplete: a false answer would make the caller
            // release the same buffers a second time.
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Receiving

void VirtualUserHost::ReleaseReceived(UserMessageEvent* event)
{
    // The pointer is null for the notice of a state update and for a fragment whose buffer has
    // moved into an assembly.
    if (event->buffer != nullptr)
        m_Library.buses.received.ConsumerRelease(event->buffer);
    // Cleared before the event goes back, as it may be reused from then on.
    event->buffer = nullptr;
    m_ReceivedEvents.ReturnItem(event);
}

// Needs a current event. References to it must not be used afterwards, so callers copy the
// connection and channel numbers out first.
void VirtualUserHost::DropCurrent()
{
    ReleaseReceived(m_Current);
    m_Current = nullptr;
}

UsrChannel* VirtualUserHost::ChannelOf(const UserMessageEvent& event)
{
    // The numbers index arrays and are therefore checked here; slot 0 has no user channels to
    // deliver to.
    if (event.connectionId == 0 || event.connectionId >= m_Topology.ConnectionSlots)
        return nullptr;
    UsrConnection& connection = m_Connections[event.connectionId];
    if (event.channel >= connection.config->ChannelCount)
        return nullptr;
    return &connection.channels[event.channel];
}

// Returns the next thing the caller should know about, or kEventNothing. It goes on with a held
// event first and then reads the bus, skipping events that yield nothing, such as a fragment that
// does not complete its message.
int VirtualUserHost::PopData(int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error)
{
    if (error != kErrNone)
    {
        WarningString("Before call Receive function, error should be set to OK");
        error = kErrNone;
    }
    receivedSize = 0;
    if (m_MulticastCount != 0)
    {
        error = kErrInvalidOperation;
        ErrorString("Previous multicast sending has not finished yet");
        return kEventNothing;
    }
    // Without a usable buffer the room counts as 0, so a message with content is answered with its
    // size and kErrMessageTooLong and stays for the next call.
    if (buffer == nullptr || bufferSize < 0)
        bufferSize = 0;
    int result = kEventNothing;
    // An event is still held when its message did not fit, when it carries more combined messages,
    // or when it was a broadcast. The false tells ProcessCurrent that it has been seen before.
    if (m_Current != nullptr &&
        ProcessCurrent(result, connectionId, channelId, buffer, bufferSize, receivedSize, error, false) == Step::kReturn)
        return result;
    for (;;)
    {
        // Overwriting m_Current loses nothing: ProcessCurrent has dropped the event whenever it
        // answers kNext.
        m_Current = static_cast<UserMessageEvent*>(m_ReceivedEvents.Receive());
        if (m_Current == nullptr)
        {
            // Done when the bus is empty, so fragments that have already arrived are added before
            // their message can be judged too old.
            if (!m_UnreliableFragmented.empty())
                ExpireUnreliableAssemblies(GetCurrentTimeStamp());
            return kEventNothing;
        }
        if (ProcessCurrent(result, connectionId, channelId, buffer, bufferSize, receivedSize, error, true) == Step::kReturn)
            return result;
    }
}

// Decides what one event means. kNext says the event is used up and m_Current is null; kReturn
// says result is set, and m_Current may still hold something for the next call. fresh is true on
// an event's first visit and keeps one-time steps from being repeated.
VirtualUserHost::Step VirtualUserHost::ProcessCurrent(int& result, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize,
                                                      int& receivedSize, uint8_t& error, bool fresh)
{
    UserMessageEvent* event = m_Current;
    // An event stamped for another session is not meant for this host object.
    if (event->sessionTag != m_Session)
    {
        DropCurrent();
        return Step::kNext;
    }
    if (event->connectionId == 0)
    {
        // A discovery broadcast: reported once, then readable until the next call.
        if (!fresh)
        {
            DropCurrent();
            return Step::kNext;
        }
        // The event stays in m_Current so that GetBroadcastConnectionInfo and
        // GetBroadcastConnectionMessage can read it until the next PopData.
        result = kEventBroadcast;
        return Step::kReturn;
    }
    if (event->connectionId >= m_Topology.ConnectionSlots)
    {
        DropCurrent();
        return Step::kNext;
    }
    UsrConnection& connection = m_Connections[event->connectionId];
    if (event->channel == kConnectionEventChannel)
    {
        // The notice only says that something changed; the state word tells what. A notice that no
        // longer matches its state is dropped without a report.
        const uint32_t state = connection.state.load(std::memory_order_acquire);
        const uint16_t id = event->connectionId;
        DropCurrent();
        if (state == kConnDisconnected)
        {
            // Received leftovers go before the slot is freed, or its next connection would be
            // handed data of the old one.
            CleanupConnection(id);
            connectionId = id;
            channelId = 0;
            // Takes the reason and clears it in one step, so the slot's next connection starts
            // without it.
            error = connection.reason.exchange(kErrNone, std::memory_order_acq_rel);
            // Must come last: from here on the slot can be reserved for another connection.
            connection.state.store(kConnFree, std::memory_order_seq_cst);
            result = kEventDisconnect;
            return Step::kReturn;
        }
        if (state == kConnConnectPending)
        {
            connectionId = id;
            channelId = 0;
            // The connection counts as connected only once the caller hears of it; until then
            // SendInt refuses it.
            connection.state.store(kConnConnected, std::memory_order_seq_cst);
            result = kEventConnect;
            return Step::kReturn;
        }
        return Step::kNext;
    }
    UsrChannel* channel = ChannelOf(*event);
    if (channel == nullptr)
    {
        DropCurrent();
        return Step::kNext;
    }
    if (fresh && event->buffer == nullptr)
    {
        // The notice of a state update: the newest one waits in the channel's slot.
        UserMessageEvent* newest = VnetAtomicExchangePointer(channel->receivedStateUpdate, static_cast<UserMessageEvent*>(nullptr));
        // The notice itself is done with. The slot can be empty when an earlier call already took
        // the newest update in place of the one it was holding.
        DropCurrent();
        if (newest == nullptr)
            return Step::kNext;
        m_Current = event = newest;
    }
    else if (!fresh && (channel->qos.flags & kQosStateUpdate))
    {
        // A newer state replaces one that did not fit the caller's buffer.
        if (UserMessageEvent* newer = VnetAtomicExchangePointer(channel->receivedStateUpdate, static_cast<UserMessageEvent*>(nullptr)))
        {
            // Reached on a retry only: the caller gets the current state and not the one that was
            // too large before.
            DropCurrent();
            m_Current = event = newer;
        }
    }
    if (event->combined)
        return GetArrayEncodedMessage(result, connectionId, channelId, buffer, bufferSize, receivedSize, error);
    if (channel->qos.flags & kQosFragmented)
    {
        // A fragment is added on its first visit only. On a retry its buffer already belongs to
        // the assembly, and the complete message is waiting to be copied.
        if (fresh && !ChannelAddReceivedFragment(*channel, *event))
        {
            DropCurrent();
            return Step::kNext;
        }
        result = GetFragmentedMessage(*channel, connectionId, channelId, buffer, bufferSize, receivedSize, error);
        // kEventNothing means the message was refused and dropped, so the loop in PopData can go
        // on.
        return result == kEventNothing ? Step::kNext : Step::kReturn;
    }
    result = CopyOut(*event, connectionId, channelId, buffer, bufferSize, receivedSize, error);
    return Step::kReturn;
}

int VirtualUserHost::CopyOut(UserMessageEvent& event, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                             uint8_t& error)
{
    // Set before the size test, so a caller whose buffer is too small learns how much room to
    // bring.
    receivedSize = event.length;
    if (int(event.length) > bufferSize)
    {
        // Never cut: the caller learns the size and the message stays.
        error = kErrMessageTooLong;
        return kEventData;
    }
    if (event.length != 0)
        std::memcpy(buffer, event.data, event.length);
    // Read before DropCurrent, because event is the very object that goes back to the bus.
    connectionId = event.connectionId;
    channelId = event.channel;
    DropCurrent();
    return kEventData;
}

// Delivers one message of an event that packs several, each behind its own length. With one-byte
// lengths, the 7 bytes 3 a b c 2 d e give abc on the first call and de on the second. The event
// itself keeps the position between calls. For a state-update channel only the last message
// counts.
VirtualUserHost::Step VirtualUserHost::GetArrayEncodedMessage(int& result, int& connectionId, int& channelId, uint8_t* buffer,
                                                               int bufferSize, int& receivedSize, uint8_t& error)
{
    UserMessageEvent& event = *m_Current;
    UsrConnection& connection = m_Connections[event.connectionId];
    // Lengths take one or two bytes, depending on the connection's configured maximum, so both
    // peers must agree on that value.
    const uint32_t width = uint32_t(CombinedLengthBytes(connection.config->MaxCombinedReliableMessageSize));
    const bool stateUpdate = (connection.channels[event.channel].qos.flags & kQosStateUpdate) != 0;
    const uint8_t* at = event.data;
    uint32_t left = event.length;
    auto itemLength = [&](const uint8_t* p) { return width == 1 ? uint32_t(p[0]) : uint32_t(ReadU16(p)); };
    // Every length is the peer's: it must lie within what is left of the event.
    if (left < width || left < itemLength(at) + width)
    {
        DropCurrent();
        return Step::kNext;
    }
    uint32_t length = itemLength(at);
    // Skips to the newest state. For 3 a b c 2 d e, 7 is more than 3 + 1, so it moves on by 4; the
    // 3 bytes then left equal 2 + 1 and it stops at de.
    while (stateUpdate && left > length + width)
    {
        at += length + width;
        left -= length + width;
        if (left < width || left < itemLength(at) + width)
        {
            DropCurrent();
            return Step::kNext;
        }
        length = itemLength(at);
    }
    // Stored before the buffer size is tested, so a retry resumes at the same message and does not
    // walk the list again.
    event.data = at;
    event.length = uint16_t(left);
    receivedSize = int(length);
    result = kEventData;
    if (int(length) > bufferSize)
    {
        error = kErrMessageTooLong;
        return Step::kReturn;
    }
    if (length != 0)
        std::memcpy(buffer, at + width, length);
    connectionId = event.connectionId;
    channelId = event.channel;
    event.data = at + length + width;
    // Cannot wrap, as the tests above have shown that left covers both the length field and the
    // message.
    event.length = uint16_t(left - length - width);
    if (event.length == 0)
        DropCurrent();
    return Step::kReturn;
}

// Releases the assembly's buffers and makes it idle, ready for another ID. The channel's held
// count goes down with each buffer, since ChannelAddReceivedFragment uses it as a limit. An idle
// assembly has count 0 and passes through unchanged.
void VirtualUserHost::ClearAssembly(FragmentedMessageContext& context, FragmentAssembly& assembly)
{
    for (uint32_t i = 0; i < assembly.count; ++i)
    {
        FragmentAssembly::Entry& entry = assembly.entries[i];
        if (entry.buffer != nullptr)
        {
            m_Library.buses.received.ConsumerRelease(entry.buffer);
            --context.held;
        }
        entry = FragmentAssembly::Entry();
    }
    // A cleared message must not remain marked as ready to copy.
    if (context.complete == &assembly)
        context.complete = nullptr;
    assembly.id = 0;
    assembly.received = 0;
    assembly.count = 0;
}

void VirtualUserHost::ClearFragments(FragmentedMessageContext& context)
{
    // The assemblies themselves stay allocated and serve the next connection in this slot.
    for (std::unique_ptr<FragmentAssembly>& assembly : context.assemblies)
        ClearAssembly(context, *assembly);
    context.complete = nullptr;
}

// Finds the place for a message of a reliable channel: its own assembly if one exists, else an
// idle one, else a new one, else the oldest after clearing it. An assembly with ID 0 is claimed by
// the caller, which writes the ID and the count.
FragmentAssembly* VirtualUserHost::AssemblyFor(FragmentedMessageContext& context, uint8_t id)
{
    FragmentAssembly* free = nullptr;
    FragmentAssembly* oldest = nullptr;
    for (std::unique_ptr<FragmentAssembly>& assembly : context.assemblies)
    {
        if (assembly->id == id)
            return assembly.get();
        // Order follows the wrap-around: 3 counts as later than 250, so with both in progress 250
        // is the oldest.
        if (assembly->id == 0)
            free = free != nullptr ? free : assembly.get();
        else if (oldest == nullptr || VnetGtrThen8(oldest->id, assembly->id))
            oldest = assembly.get();
    }
    if (free != nullptr)
        return free;
    // Each message in progress spans at least one reliable ID, so no more
    // than a window's worth can be; a peer that opens more loses its oldest.
    if (context.assemblies.size() < kMaxReliableWindow + 1)
    {
        // Held by pointer, so growing the list does not move an assembly that context.complete or
        // a caller points to.
        context.assemblies.emplace_back(new FragmentAssembly());
        return context.assemblies.back().get();
    }
    // No assembly is idle here and the list is full, so an oldest one was found.
    ClearAssembly(context, *oldest);
    return oldest;
}

// Frees room in a channel that holds too many fragments. The assembly being filled is spared,
// since the caller is about to write to it; false means there was no other to give up.
bool VirtualUserHost::GiveUpOldestAssembly(FragmentedMessageContext& context, const FragmentAssembly* keep, uint16_t connectionId,
                                           uint8_t channelId)
{
    FragmentAssembly* oldest = nullptr;
    for (std::unique_ptr<FragmentAssembly>& assembly : context.assemblies)
        if (assembly->id != 0 && assembly.get() != keep && (oldest == nullptr || VnetGtrThen8(oldest->id, assembly->id)))
            oldest = assembly.get();
    if (oldest == nullptr)
        return false;
    LogShortage(m_ShortageLogs.fragmentsGivenUp, kWarning,
                Format("Connection {%d} channel {%d} holds more fragments than a peer can have in flight; message {%d} with {%d} of its "
                       "{%d} fragments is given up",
                       int(connectionId), int(channelId), int(oldest->id), int(oldest->received), int(oldest->count)),
                __LINE__);
    ClearAssembly(context, *oldest);
    return true;
}

// Files one fragment and answers true only when it completes its message. In the other cases the
// caller drops the event: a refused fragment loses its buffer with it, while a filed one has
// already passed its buffer to the assembly.
bool VirtualUserHost::ChannelAddReceivedFragment(UsrChannel& channel, UserMessageEvent& event)
{
    FragmentedMessageContext& context = *channel.fragments;
    const uint8_t id = event.fragmentedId;
    const uint32_t count = event.fragmentCount;
    const uint32_t index = event.fragmentIndex;
    // The fields are the peer's: an ID of 0 would look like an idle
    // assembly, and an index past the table or the message's own count has no entry.
    if (id == 0 || count == 0 || count > kMaxFragments || index >= count)
    {
        printf_console("Warning: fragment {%d} of {%d} of message {%d} is out of range, connection {%d}\n", int(index), int(count),
                       int(id), int(event.connectionId));
        return false;
    }
    FragmentAssembly* assembly = nullptr;
    if (context.reliable)
        assembly = AssemblyFor(context, id);
    else
    {
        // An unreliable channel assembles one message at a time in a single entry, created with
        // the first fragment.
        if (context.assemblies.empty())
            context.assemblies.emplace_back(new FragmentAssembly());
        assembly = context.assemblies[0].get();
        if (assembly->id != 0 && assembly->id != id)
        {
            // If message 5 is in progress, a fragment of message 4 is dropped, while one of
            // message 6 ends message 5. The comparison also holds across the step from 255 to 1.
            if (VnetGtrThen8(assembly->id, id))
                return false;  // a fragment of an older message
            ClearAssembly(context, *assembly);  // a newer message: the incomplete older one goes
        }
    }
    if (assembly->id == 0)
    {
        assembly->id = id;
        assembly->count = uint8_t(count);
    }
    // The equal count also keeps the index valid, since index was tested against the fragment's
    // own count.
    if (count != assembly->count || assembly->entries[index].buffer != nullptr)
        return false;  // a duplicate, or a fragment that disagrees on the count
    // An honest peer's fragments behind a lost one are bounded by its reliable
    // window: the rest of the message that lost it and a window's worth of
    // later ones. A channel holding more is not being sent to honestly, and
    // its oldest messages go before it takes what other channels and
    // connections need.
    while (context.reliable && context.held >= kMaxHeldReliableFragments)
        if (!GiveUpOldestAssembly(context, assembly, event.connectionId, event.channel))
            return false;
    // GetFragmentedMessage reads the data later, so the entry keeps the buffer's reference along
    // with the pointer.
    assembly->entries[index] = {event.buffer, event.data, event.length};
    // ExpireUnreliableAssemblies measures the silence from here, so each new fragment gives the
    // message a full timeout again.
    assembly->lastArrival = GetCurrentTimeStamp();
    ++context.held;
    event.buffer = nullptr;  // the assembly holds the reference now
    if (++assembly->received != assembly->count)
        return false;
    // Read straight after this by GetFragmentedMessage. No other fragment can come between,
    // because PopData finishes the held event before it receives the next.
    context.complete = assembly;
    return true;
}

void VirtualUserHost::ExpireUnreliableAssemblies(uint32_t now)
{
    // Limits the sweep to one in each interval however often the host is polled.
    if (VnetGtrThen32(m_NextAssemblySweep, now))
        return;
    m_NextAssemblySweep = now + kAssemblySweepInterval;
    for (const UnreliableFragmentedChannel& entry : m_UnreliableFragmented)
    {
        FragmentedMessageContext& context = *entry.channel->fragments;
        // No fragment has ever arrived on this channel.
        if (context.assemblies.empty())
            continue;
        FragmentAssembly& assembly = *context.assemblies[0];
        // Nothing is in progress, or the message is complete and waits for the caller.
        if (assembly.id == 0 || assembly.received == assembly.count)
            continue;
        // Unreliable fragments are sent once, one after the other: a message
        // whose fragments stopped coming for as long as a connection may stay
        // silent can no longer complete, and must not keep its buffers until
        // its peer happens to send a newer one.
        const uint32_t timeout = m_Connections[entry.slot].config->DisconnectTimeout;
        // With the last fragment at 1000 and a timeout of 2000, the message is cleared at 3001 at
        // the earliest.
        if (VnetGtrThen32(now, assembly.lastArrival + timeout))
            ClearAssembly(context, assembly);
    }
}

// Joins a completed message into the caller's buffer. The event in m_Current only supplies the
// connection and channel numbers; the data comes from the assembly.
int VirtualUserHost::GetFragmentedMessage(UsrChannel& channel, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize,
                                          int& receivedSize, uint8_t& error)
{
    FragmentedMessageContext& context = *channel.fragments;
    UserMessageEvent& event = *m_Current;
    FragmentAssembly* assembly = context.complete;
    if (assembly == nullptr)
    {
        DropCurrent();
        return kEventNothing;
    }
    const ConnectionConfig& config = *m_Connections[event.connectionId].config;
    // Summed in 32 bits and held against the most a message may carry, so
    // that neither a wrapped sum nor an oversized fragment reaches a copy.
    uint32_t total = 0;
    for (uint32_t i = 0; i < assembly->count; ++i)
        total += assembly->entries[i].length;
    // With 32 fragments of 1000 bytes as the limits, 32000 bytes would pass and 32001 would be
    // given up.
    if (total > kMaxFragments * uint32_t(config.FragmentSize))
    {
        printf_console("Warning: fragmented message of {%u} bytes is longer than allowed, connection {%d}\n", total,
                       int(event.connectionId));
        ClearAssembly(context, *assembly);
        DropCurrent();
        return kEventNothing;
    }
    receivedSize = int(total);
    if (int(total) > bufferSize)
    {
        // Both the event and context.complete stay, so a later call with enough room gets the
        // whole message.
        error = kErrMessageTooLong;
        return kEventData;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < assembly->count; ++i)
    {
        // Goes by index and not by arrival, so fragments that came out of order are put right.
        const FragmentAssembly::Entry& entry = assembly->entries[i];
        if (entry.length != 0)
            std::memcpy(buffer + at, entry.data, entry.length);
        at += entry.length;
    }
    // The copy is done, so the buffers can go; clearing also resets context.complete for the
    // channel's next message.
    ClearAssembly(context, *assembly);
    connectionId = event.connectionId;
    channelId = event.channel;
    DropCurrent();
    return kEventData;
}

// Empties the slot's receiving side between two connections. It runs while the slot is not yet
// free, or from the destructor after the Host is gone.
void VirtualUserHost::CleanupConnection(uint16_t slot)
{
    UsrConnection& connection = m_Connections[slot];
    for (uint8_t i = 0; i < connection.config->ChannelCount; ++i)
    {
        UsrChannel& channel = connection.channels[i];
        // The exchange leaves null behind, so the update is released once even if the other side
        // is storing a newer one at that moment.
        if (UserMessageEvent* held = VnetAtomicExchangePointer(channel.receivedStateUpdate, static_cast<UserMessageEvent*>(nullptr)))
            ReleaseReceived(held);
        if (channel.fragments)
        {
            ClearFragments(*channel.fragments);
            // The next connection starts from an ID unrelated to that of the last one.
            channel.fragments->outgoingId = RandomNonZeroId();
        }
    }
}

// ---------------------------------------------------------------------------
// Multicast

void VirtualUserHost::CleanupMulticastMessages()
{
    // Gives up only the set's own references; messages already queued have added theirs and keep
    // the buffers alive. It also works on a set that is only partly filled.
    for (uint32_t i = 0; i < m_MulticastCount; ++i)
    {
        m_Library.buses.sentMessages.ProducerRelease(m_Multicast[i]);
        m_Multicast[i] = nullptr;
    }
    m_MulticastCount = 0;
    m_MulticastChannel = 0;
}

// Copies the message into buffers once, so that SendMulticast can queue the same bytes for many
// connections. Header size and fragmentation follow the default configuration, which is why
// SendMulticast accepts only default slots.
bool VirtualUserHost::StartSendMulticast(int channelId, const uint8_t* data, int length, uint8_t& error)
{
    if (m_MulticastCount != 0)
    {
        error = kErrInvalidOperation;
        ErrorString("Previous multicast sending has not finished yet");
        return false;
    }
    const ConnectionConfig& config = m_Topology.DefaultConfig;
    if (channelId < 0 || channelId >= int(config.ChannelCount))
    {
        error = kErrUnknownChannel;
        ErrorString("Channel not exist");
        return false;
    }
    if (data == nullptr)
    {
        error = kErrInvalidOperation;
        ErrorString("Data buffer is not initialized");
        return false;
    }
    const QosRow& row = QosRowOf(config.ChannelKinds[channelId]);
    const uint32_t header = row.headerSize;
    const uint32_t room = PacketRoom(config);
    const bool fragmented = (row.flags & kQosFragmented) != 0;
    const uint32_t fragmentSize = config.FragmentSize;
    uint32_t count = 1;
    // The negative case is tested first, as the cast would make it a huge length.
    bool tooLong = length < 0 || uint32_t(length) >= kMaxCombinedLength;
    if (!tooLong && fragmented)
    {
        tooLong = uint32_t(length) > config.PacketSize || fragmentSize == 0 || fragmentSize + header > room;
        // Rounds up as SendInt does: 2500 bytes in fragments of 1000 need 3 buffers, and an empty
        // message needs one.
        if (!tooLong)
            count = std::max<uint32_t>((uint32_t(length) + fragmentSize - 1) / fragmentSize, 1);
        // The set holds 32 buffers.
        tooLong = tooLong || count > kMaxMulticastBuffers;
    }
    else if (!tooLong)
        tooLong = uint32_t(length) + header > room;
    if (tooLong)
    {
        error = kErrMessageTooLong;
        ErrorString("Multicast message is tool long");
        return false;
    }
    BufferBus& buffers = m_Library.buses.sentMessages;
    // An unfragmented message is a single slice of its full length, so the loop below serves both
    // kinds.
    const uint32_t slice = fragmented ? fragmentSize : uint32_t(length);
    for (uint32_t i = 0; i < count; ++i)
    {
        VnetMemoryBuffer* buffer = buffers.TakeBuffer();
        if (buffer == nullptr)
        {
            // m_MulticastCount rises with each buffer stored, so this releases exactly those taken
            // so far and leaves no set open.
            CleanupMulticastMessages();
            error = kErrOutOfResources;
            if (fragmented)
                LogShortage(m_ShortageLogs.noMemoryForLong, kWarning, "no free memory for long message", __LINE__);
            else
                LogShortage(m_ShortageLogs.noMessageBuffer, kWarning, Format("No memory to allocate message with len {%d} ", length), __LINE__);
            return false;
        }
        const uint32_t offset = i * slice;
        const uint32_t size = std::min(uint32_t(length) - offset, slice);
        std::memcpy(buffer->Data() + header, data + offset, size);
        buffer->length = uint16_t(size + header);
        // From the first buffer on, the nonzero count marks a multicast as in progress.
        m_Multicast[m_MulticastCount++] = buffer;
    }
    m_MulticastChannel = uint8_t(channelId);
    return true;
}

// Queues the prepared set for one connection and can be repeated for others until
// FinishSendMulticast. A failure concerns this connection only; the set stays as it was.
bool VirtualUserHost::SendMulticast(int connectionId, uint8_t& error)
{
    // Also refuses negative numbers and slot 0. With two special configurations, 3 is the lowest
    // number accepted.
    if (connectionId <= int(m_Topology.SpecialConfigsCount))
    {
        error = kErrUnknownConnection;
        WarningString("Only default connection can be used for multicast or broadcast sending");
        return false;
    }
    if (connectionId >= int(m_Topology.ConnectionSlots))
    {
        error = kErrUnknownConnection;
        WarningString("Connection Id is too large");
        return false;
    }
    if (m_MulticastCount == 0)
    {
        error = kErrInvalidOperation;
        ErrorString("No multicast/brodacst messages were initialized");
        return false;
    }
    UsrConnection& connection = m_Connections[connectionId];
    if (connection.state.load(std::memory_order_acquire) != kConnConnected)
    {
        error = kErrUnknownConnection;
        WarningString("Attempt to send to not connected connection");
        return false;
    }
    // The channel number was checked against the default configuration, which this slot uses too.
    UsrChannel& channel = connection.channels[m_MulticastChannel];
    const ConnectionConfig& config = *connection.config;
    const int64_t free = int64_t(config.MaxSentMessageQueueSize) - int64_t(connection.queue->Count());
    if (channel.qos.flags & kQosFragmented)
    {
        const uint32_t count = m_MulticastCount;
        const uint32_t left = m_SentEvents.Capacity() > m_SentEvents.Outstanding() ? m_SentEvents.Capacity() - m_SentEvents.Outstanding() : 0;
        if (int64_t(count) > free || left < count)
        {
            error = kErrOutOfResources;
            LogShortage(m_ShortageLogs.noEventsForLong, kLog, "no free events for long message", __LINE__);
            return false;
        }
        // The references are added before the push, because the reactor can send and release a
        // buffer as soon as it is queued.
        for (uint32_t i = 0; i < count; ++i)
            BufferBus::AddReference(*m_Multicast[i]);
        if (!PushFragments(connection, channel, m_Multicast, count))
        {
            // Nothing was queued, so the references just added are taken back; those of the set
            // remain.
            for (uint32_t i = 0; i < count; ++i)
                m_Library.buses.sentMessages.ProducerRelease(m_Multicast[i]);
            error = kErrOutOfResources;
            LogShortage(m_ShortageLogs.noEventsForLong, kLog, "no free events for long message", __LINE__);
            return false;
        }
        return true;
    }
    // With a full queue no event is taken, so nothing has to be returned.
    UserMessageEvent* event = free > 0 ? NewSentEvent(uint16_t(connectionId), m_MulticastChannel) : nullptr;
    if (event == nullptr)
    {
        error = kErrOutOfResources;
        LogShortage(m_ShortageLogs.queueFull, kLog, "no free events for message", __LINE__);
        return false;
    }
    VnetMemoryBuffer* buffer = m_Multicast[0];
    // The queued event's own reference, apart from the set's, so that either can end first.
    BufferBus::AddReference(*buffer);
    event->buffer = buffer;
    event->data = buffer->Data();
    event->length = buffer->length;
    if (channel.qos.flags & kQosStateUpdate)
    {
        // On failure PushStateUpdate has already released the event and the added reference.
        if (!PushStateUpdate(connection, channel, event))
        {
            error = kErrOutOfResources;
            return false;
        }
        return true;
    }
    if (!connection.queue->ProducerPushBack(event))
    {
        m_Library.buses.sentMessages.ProducerRelease(buffer);
        m_SentEvents.FreeItem(event);
        error = kErrOutOfResources;
        return false;
    }
    return true;
}

// Closes the set, after which Send and PopData work again. Messages already queued are not
// affected.
bool VirtualUserHost::FinishSendMulticast(uint8_t& error)
{
    if (m_MulticastCount == 0)
    {
        error = kErrInvalidOperation;
        ErrorString("No Multicast operation was invoked");
        return false;
    }
    error = kErrNone;
    CleanupMulticastMessages();
    return true;
}

// ---------------------------------------------------------------------------
// Statistics

namespace
{
// Treats count as the packets of one ping period: 30 packets with a ping timeout of 500 ms give 60
// a second. The product is taken in double, as count * 1000 could pass 32 bits.
uint32_t PerSecond(uint32_t count, uint32_t pingTimeout)
{
    if (pingTimeout == 0)
        return 0;
    return uint32_t(double(count) * 1000.0 / double(pingTimeout));
}
}  // namespace

// The state is tested as well as the number, because a slot that is not connected may still hold
// figures of an earlier peer. The other statistics calls do the same.
uint32_t VirtualUserHost::GetCurrentRtt(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return 0;
    }
    return m_NetConnections[connectionId].stats.rtt.load(std::memory_order_relaxed);
}

uint32_t VirtualUserHost::GetNetworkLostPacketNum(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return 0;
    }
    return m_NetConnections[connectionId].stats.totalLost.load(std::memory_order_relaxed);
}

uint32_t VirtualUserHost::GetPacketSentRate(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return 0;
    }
    const NetConnection& net = m_NetConnections[connectionId];
    return PerSecond(net.stats.packetsSentPrevious.load(std::memory_order_relaxed), net.config->PingTimeout);
}

uint32_t VirtualUserHost::GetPacketReceivedRate(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return 0;
    }
    const NetConnection& net = m_NetConnections[connectionId];
    return PerSecond(net.stats.packetsReceivedPrevious.load(std::memory_order_relaxed), net.config->PingTimeout);
}

uint32_t VirtualUserHost::GetRemotePacketReceivedRate(int connectionId, uint8_t& error)
{
    // Computed from the packets sent, as the sent rate is.
    return GetPacketSentRate(connectionId, error);
}

uint32_t VirtualUserHost::GetRemoteDelayTimeMS(int connectionId, int remoteTime, uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return 0;
    }
    const ConnectionStats& stats = m_NetConnections[connectionId].stats;
    // Without a measured offset the remote stamp cannot be placed on the local clock, so the call
    // reports an error and no guess.
    if (!stats.clockMeasured.load(std::memory_order_relaxed))
    {
        error = kErrInvalidOperation;
        return 0;
    }
    const uint32_t now = GetCurrentTimeStamp();
    // Translates the peer's stamp to local time: 5000 with an offset of 200 becomes 5200, and at
    // local time 5260 the delay is 60. The sum may wrap, which also lets an offset stand for a
    // clock that is behind.
    const uint32_t local = uint32_t(remoteTime) + stats.clockOffset.load(std::memory_order_relaxed);
    // A stamp that seems to lie ahead of now gives 0, where the difference would be a huge delay.
    return VnetGtrThen32(now, local) ? now - local : 0;
}

void VirtualUserHost::GetConnectionInfo(int connectionId, char* address, int addressSize, int& port, uint64_t& network, uint16_t& node,
                                        uint8_t& error)
{
    error = kErrNone;
    if (!ValidConnection(connectionId) || State(uint16_t(connectionId)) != kConnConnected)
    {
        error = kErrUnknownConnection;
        return;
    }
    const NetConnection& net = m_NetConnections[connectionId];
    char text[256] = {};
    ExtractAddress(reinterpret_cast<const sockaddr*>(&net.address), socklen_t(net.addressLength), text, sizeof(text), &port);
    if (address != nullptr && addressSize > 0)
    {
        std::strncpy(address, text, size_t(addressSize) - 1);
        // strncpy adds no terminator when the text is cut, so it is written here in each case.
        address[addressSize - 1] = '\0';
    }
    network = net.relay.networkId;
    node = net.relay.relaySlotId;
}

uint32_t VirtualUserHost::GetOutGoingMessages() const
{
    // Counts events and not messages: a fragmented message has one for each fragment, and a
    // waiting state update can have a placeholder besides its own.
    return m_SentEvents.Outstanding();
}

// ---------------------------------------------------------------------------
// Discovery

void VirtualUserHost::SetBroadcastCredentials(int key, int version, int subversion)
{
    // Each value is stored with release and read with acquire in GetCredentialBlock. The casts
    // keep the bits, so -1 becomes 0xFFFFFFFF.
    m_CredentialKey.store(uint32_t(key), std::memory_order_release);
    m_CredentialVersion.store(uint32_t(version), std::memory_order_release);
    m_CredentialSubversion.store(uint32_t(subversion), std::memory_order_release);
}

// Valid from the moment PopData has returned kEventBroadcast until its next call, which drops the
// event.
void VirtualUserHost::GetBroadcastConnectionInfo(char* address, int addressSize, int& port, uint8_t& error)
{
    if (m_Current == nullptr || m_Current->connectionId != 0 || m_Current->buffer == nullptr)
    {
        error = kErrInvalidOperation;
        ErrorString("No diecovery message received");
        return;
    }
    // The sender's address is kept with the datagram's buffer, not in the event.
    const VnetMemoryBuffer& datagram = *m_Current->buffer;
    char text[256] = {};
    ExtractAddress(reinterpret_cast<const sockaddr*>(&datagram.address), socklen_t(datagram.addressLength), text, sizeof(text), &port);
    if (address != nullptr && addressSize > 0)
    {
        std::strncpy(address, text, size_t(addressSize) - 1);
        address[addressSize - 1] = '\0';
    }
}

int VirtualUserHost::GetBroadcastConnectionMessage(uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error)
{
    if (m_Current == nullptr || m_Current->connectionId != 0 || m_Current->buffer == nullptr)
    {
        error = kErrInvalidOperation;
        ErrorString("No diecovery message received");
        return 0;
    }
    receivedSize = m_Current->length;
    if (receivedSize > bufferSize || (receivedSize > 0 && buffer == nullptr))
    {
        // The needed size is returned with the error. The event is kept, so the call can be
        // repeated with a larger buffer.
        error = kErrMessageTooLong;
        return receivedSize;
    }
    if (receivedSize > 0)
        std::memcpy(buffer, m_Current->data, size_t(receivedSize));
    return receivedSize;
}

// ---------------------------------------------------------------------------
// Relay

void VirtualUserHost::ConnectAsNetworkHost(const char* address, int port, uint64_t network, uint64_t source, uint16_t node,
                                           uint8_t& error)
{
    error = kErrNone;
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    // A registration can begin only from kRelayNone. After one has ended, PopRelayHostData must
    // first report the disconnect, since that is what restores this state.
    if (state != kRelayNone)
    {
        WarningString(Format("Network host has been already existed state={%d}", int(state)).c_str());
        error = kErrOutOfResources;
        return;
    }
    // Stays negative when a precondition fails, so a bad argument and an address that cannot be
    // prepared share one error path.
    int length = -1;
    if (address != nullptr && ValidPort(port) && m_Host)
        length = PrepareUDPAddress(address, uint16_t(port), reinterpret_cast<sockaddr*>(&m_Relay.address), sizeof(m_Relay.address),
                                   m_Host->SocketFamily());
    if (length <= 0)
    {
        m_Relay.addressLength = 0;
        error = kErrInvalidOperation;
        return;
    }
    const ConnectionConfig& config = m_Topology.DefaultConfig;
    m_Relay.addressLength = uint32_t(length);
    m_Relay.networkId = network;
    m_Relay.sourceId = source;
    m_Relay.nodeId = node;
    m_Relay.ownRelayId = 0;
    // The reactor sends once more than the interval has passed: the first
    // request is due at once.
    m_Relay.lastSendTime = GetCurrentTimeStamp() - config.RelayConnectTimeout - 1;
    m_Relay.attemptsLeft = config.MaxConnectionAttempt;
    // The record is filled before this store, as the reactor may use it as soon as it sees the
    // state.
    m_Relay.state.store(kRelayConnecting, std::memory_order_seq_cst);
}

void VirtualUserHost::DisconnectNetworkHost(uint8_t& error)
{
    error = kErrNone;
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state != kRelayConnected)
    {
        WarningString(Format("Host in the wrong state {%d}", int(state)).c_str());
        error = kErrInvalidOperation;
    }
    m_Relay.state.store(kRelayLeaveRequested, std::memory_order_seq_cst);
}

// Reports the changes of the relay registration to the caller, one a call. Moving kRelayRegistered
// on to kRelayConnected makes sure a registration is reported once.
int VirtualUserHost::PopRelayHostData(uint8_t& error)
{
    error = kErrNone;
    uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    // If the reactor changes the state in between, the exchange fails and loads the new value into
    // state, so the test below can still report a disconnect in the same call.
    if (state == kRelayRegistered && m_Relay.state.compare_exchange_strong(state, kRelayConnected))
        return kEventConnect;
    if (state == kRelayLeft)
    {
        // The reactor no longer reads the record once it has ended it.
        m_Relay.networkId = ~uint64_t(0);
        m_Relay.sourceId = ~uint64_t(0);
        m_Relay.nodeId = 0;
        m_Relay.ownRelayId = 0;
        m_Relay.addressLength = 0;
        m_Relay.attemptsLeft = m_Topology.DefaultConfig.MaxConnectionAttempt;
        // The last step, because ConnectAsNetworkHost may begin a new registration from here on.
        m_Relay.state.store(kRelayNone, std::memory_order_seq_cst);
        return kEventDisconnect;
    }
    return kEventNothing;
}

// Starts a connection through a relay. It follows Connect up to the address, then adds the relay
// identity and the send limit before the slot is published.
uint16_t VirtualUserHost::ConnectToNetworkPeer(const char* address, int port, int exceptionConnectionId, int relaySlotId,
                                               uint64_t network, uint64_t source, uint16_t node, int bandwidth, float bucketFactor,
                                               uint8_t& error)
{
    error = kErrNone;
    const uint16_t id = exceptionConnectionId < 0 || exceptionConnectionId > 0xFFFF ? 0 : FindFreeSlot(uint16_t(exceptionConnectionId));
    if (id == 0)
    {
        WarningString("No free connection");
        error = kErrOutOfResources;
        return 0;
    }
    if (!FillPeerAddress(id, address, port))
    {
        ReleaseSlot(id);
        ErrorString(Format("Wrong ip address {%s} or port {%d}", address != nullptr ? address : "", port).c_str());
        error = kErrInvalidOperation;
        return 0;
    }
    NetConnection& net = m_NetConnections[id];
    // A bandwidth of 0 or less sets a rate of 0, which the regulator treats as unlimited.
    net.regulator.Set(GetCurrentTimeStamp(), bandwidth > 0 ? uint32_t(bandwidth) : 0, bucketFactor);
    net.relay.networkId = network;
    net.relay.sourceId = source;
    net.relay.nodeId = node;
    net.relay.relaySlotId = uint16_t(relaySlotId);
    net.relay.attemptsLeft = m_Connections[id].config->MaxConnectionAttempt;
    net.relay.state = kRelayConnecting;
    // Stored after the relay fields and the regulator, so the reactor finds them complete when it
    // picks up the request.
    m_Connections[id].state.store(kConnConnectRequested, std::memory_order_seq_cst);
    return id;
}
}  // namespace VNET
