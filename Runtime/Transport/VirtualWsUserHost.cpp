/*
 * Carries channel messages over WebSocket connections, one binary message each, with the channel
 * number as its first byte. Script-side calls (Send, Disconnect, PopData) and the reactor's Update
 * meet in two event buses, the free-ID ring and each connection's atomic state. Update moves bytes
 * through the socket bridges, services libwebsockets, whose callbacks do the reading, writing and
 * closing, and sorts queued script messages onto their connections. An event without a buffer is a
 * notice: its meaning comes from the connection's state when it is read, so state is stored before
 * the notice is pushed. Init comes first; without a context Update does nothing.
 */
#include "Runtime/Transport/VirtualWsUserHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libwebsockets.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/TransportTime.h"

namespace VNET
{
namespace
{
// A wheel longer than this would be a configuration no host can afford.
constexpr uint32_t kMaxWheelSlots = 1u << 20;
constexpr char kPingText[] = "ping";  // sent with its terminating zero
// Caps what one connection writes in a single callback, so a long queue cannot keep the service
// pass from the other connections. Writable asks for another callback when messages are left over.
constexpr int kMaxWritesPerCallback = 256;
// Service passes at the end of an update while the bridges keep taking bytes.
constexpr int kMaxServiceRounds = 8;

int ProtocolCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length)
{
    return VirtualWsUserHost::Callback(wsi, int(reason), user, in, length);
}

// The third field makes libwebsockets keep one WsConnection pointer per connection and pass its
// address to each callback as user. That pointer ties a library connection to its table entry; the
// zeroed entry ends the list.
lws_protocols s_Protocols[] = {
    {kWebSocketProtocolName, &ProtocolCallback, sizeof(WsConnection*), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// The wheel's slots are circular lists whose sentinel points at itself when empty. The old first
// node's prev is set before sentinel.next is overwritten, since that pointer is the way to reach
// it. The member must already be unlinked from another slot.
void LinkWheelFront(TimerLink& sentinel, TimerLink& member)
{
    member.next = sentinel.next;
    member.prev = &sentinel;
    sentinel.next->prev = &member;
    sentinel.next = &member;
}

// A listening TCP socket on the address (null: every address) and port.
int OpenListenSocket(const char* address, uint16_t port, uint16_t& boundPort)
{
    sockaddr_storage storage = {};
    socklen_t length = 0;
    int family = AF_INET6;
    sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(storage);
    if (address == nullptr || address[0] == '\0')
    {
        // With no address the IPv6 wildcard is used. IPV6_V6ONLY is switched off below, before
        // bind, so IPv4 clients reach the same socket as mapped addresses.
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        v6.sin6_port = htons(port);
        length = sizeof(v6);
    }
    else if (inet_pton(AF_INET, address, &v4.sin_addr) == 1)
    {
        family = AF_INET;
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        length = sizeof(v4);
    }
    else if (inet_pton(AF_INET6, address, &v6.sin6_addr) == 1)
    {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        length = sizeof(v6);
    }
    else
    {
        ErrorString(Format("Wrong ip address {%s} or port {%d}", address, int(port)).c_str());
        return -1;
    }
    // Non-blocking matters here: AcceptConnections calls accept4 until it fails, and on a blocking
    // socket that last call would stall the reactor.
    const int handle = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    const int on = 1;
    const int off = 0;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (family == AF_INET6)
        setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    if (bind(handle, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(handle, 64) != 0)
    {
        // Logged before close, which may itself change errno.
        printf_console("Socket: %s, error: %s(%d)\n", "Cannot listen for web socket connections", strerror(errno), errno);
        close(handle);
        return -1;
    }
    // The port is read back because a requested port of 0 lets the system choose one. The family
    // of the bound address decides which structure holds it.
    sockaddr_storage bound = {};
    socklen_t boundLength = sizeof(bound);
    getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    boundPort = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                                 : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    return handle;
}
}  // namespace

// ---------------------------------------------------------------------------
// The free-ID ring and the wheel

WsConnectionIdHolder::WsConnectionIdHolder(uint16_t capacity) : m_Ids(std::max<uint16_t>(capacity, 1))
{
    // Entry 0 of the connection table is never a connection: IDs 1 to n - 1.
    for (uint16_t id = 1; id < capacity; ++id)
        m_Ids[m_Count++] = id;
}

// Takes the ID that has been free longest, or 0 when none is left, which works as a failure value
// because 0 is never put in the ring. The lock is needed since the reactor takes IDs while PopData
// returns them on the script thread.
uint16_t WsConnectionIdHolder::Take()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Count == 0)
        return 0;
    const uint16_t id = m_Ids[m_Head];
    m_Head = (m_Head + 1) % m_Ids.size();
    --m_Count;
    return id;
}

// Puts an ID at the back, so it is reused as late as possible: with IDs 1, 2, 3, taking 1 and
// returning it leaves 2, 3, 1. ID 0 is ignored, and a full ring refuses more rather than
// overwriting an entry.
void WsConnectionIdHolder::Return(uint16_t id)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (id == 0 || m_Count >= m_Ids.size())
        return;
    m_Ids[(m_Head + m_Count) % m_Ids.size()] = id;
    ++m_Count;
}

// Sizes the wheel from the two timeouts. Returning early leaves it without slots, in which case
// Expire yields nothing and Init is expected to refuse the host.
WsTimer::WsTimer(uint32_t pingTimeout, uint32_t disconnectTimeout, uint32_t now) : m_NextTick(now)
{
    if (pingTimeout == 0)
        return;  // refused by the host
    // Half the ping timeout is one step; a timeout of 1 would halve to 0 and divide by zero below.
    // With PingTimeout 500 and DisconnectTimeout 2000 a step is 250 and the wheel has 2000 / 250 +
    // 1 = 9 slots. The 64-bit sum keeps the + 1 from wrapping.
    m_Granularity = pingTimeout == 1 ? 1 : pingTimeout / 2;
    const uint64_t slots = uint64_t(disconnectTimeout) / m_Granularity + 1;
    if (slots > kMaxWheelSlots)
        return;
    m_Slots.resize(size_t(slots));
    // Each sentinel stores its own address, so the vector must keep its size from here on: a
    // reallocation would leave the links pointing at old memory.
    for (TimerLink& slot : m_Slots)
        slot.next = slot.prev = &slot;
}

// Moves the connection to the slot that many steps ahead, unlinking it first so that it sits in at
// most one slot.
void WsTimer::AddPingTimer(WsConnection& entry, uint32_t timeout)
{
    // A timeout of 500 with a step of 250 gives 2 steps. Counted from the slot due next, that
    // expires between 500 and 750 after now. At least one step is taken, so a short timeout does
    // not land in the slot about to be handed out.
    const uint32_t steps = std::max<uint32_t>(timeout / m_Granularity, 1);
    // A count of steps as long as the wheel would wrap round and expire too early, so it is
    // refused and the entry's links stay as they were.
    if (steps >= m_Slots.size())
    {
        ErrorString(Format("Requested timeout for ping is to big: {%d}", int(timeout)).c_str());
        return;
    }
    Unlink(entry.links);
    LinkWheelFront(m_Slots[(m_Current + steps) % m_Slots.size()], entry.links);
}

// Hands out at most one due slot per call and moves on by one step, so the caller loops until null
// to catch up after a delay. The list comes back still linked: the caller has to empty it, or its
// entries wait a whole turn of the wheel.
TimerLink* WsTimer::Expire(uint32_t now)
{
    if (m_Slots.empty() || !VnetGtrThen32(now, m_NextTick))
        return nullptr;
    TimerLink* slot = &m_Slots[m_Current];
    m_Current = (m_Current + 1) % uint32_t(m_Slots.size());
    m_NextTick += m_Granularity;
    return slot;
}

// ---------------------------------------------------------------------------
// The host

VirtualWsUserHost::VirtualWsUserHost(const VNETHostTopology& topology, LibraryContext& library)
    : m_Library(library), m_Topology(topology), m_TableSize(std::max<uint16_t>(topology.MaxDefaultConnections, 1)),
      m_Ids(topology.MaxDefaultConnections),
      m_Timer(topology.DefaultConfig.PingTimeout, topology.DefaultConfig.DisconnectTimeout, GetCurrentTimeStamp()),
      m_ReceivedEvents(sizeof(UserMessageEvent), topology.ReceivedPoolSize, "ReceivedEventBus"),
      m_SentEvents(sizeof(UserMessageEvent), topology.SentMessagePoolSize, "SentEventBus"), m_PingPayload(LWS_PRE + sizeof(kPingText), 0)
{
    // The text starts LWS_PRE bytes in because lws_write puts the frame header in the bytes ahead
    // of the pointer it is given. One payload serves the pings of all connections.
    std::memcpy(m_PingPayload.data() + LWS_PRE, kPingText, sizeof(kPingText));
}

// Tears down in dependency order. m_Destroying is set first because lws_context_destroy still runs
// callbacks, and with the flag up they free what a connection holds without pushing notices for a
// script that no longer polls.
VirtualWsUserHost::~VirtualWsUserHost()
{
    // The reactor has stopped: everything below runs on the one thread left.
    m_Destroying = true;
    if (m_Context != nullptr)
        lws_context_destroy(m_Context);
    m_Context = nullptr;
    m_Bridges.clear();
    m_Closing.clear();
    if (m_ListenSocket >= 0)
        close(m_ListenSocket);
    // The table is null when Init failed before allocating it. Otherwise each entry gives up its
    // queued messages, its half-received message and the complete ones still waiting for an event.
    if (m_Connections)
        for (uint16_t id = 0; id < m_TableSize; ++id)
        {
            DropOutgoing(m_Connections[id]);
            if (m_Connections[id].partial != nullptr)
                ReleaseReceivedBuffer(m_Connections[id].partial);
            m_Connections[id].partial = nullptr;
            for (VnetMemoryBuffer* held : m_Connections[id].held)
                ReleaseReceivedBuffer(held);
            m_Connections[id].held.clear();
        }
    while (UserMessageEvent* event = static_cast<UserMessageEvent*>(m_SentEvents.Receive()))
    {
        if (event->buffer != nullptr)
            m_Library.buses.sentMessages.ProducerRelease(event->buffer);
        m_SentEvents.FreeItem(event);
    }
    // An event that PopData kept because the caller's buffer was too small is no longer in the
    // bus, so the loop below would miss its buffer.
    if (m_Pending != nullptr)
    {
        ReleaseReceivedBuffer(m_Pending->buffer);
        m_Pending = nullptr;
    }
    while (UserMessageEvent* event = static_cast<UserMessageEvent*>(m_ReceivedEvents.Receive()))
        if (event->buffer != nullptr)
            ReleaseReceivedBuffer(event->buffer);
}

void VirtualWsUserHost::ReleaseReceivedBuffer(VnetMemoryBuffer* buffer)
{
    if (buffer != nullptr)
        m_Library.buses.received.ProducerRelease(buffer);
}

// Checks the configuration, then creates the table, the libwebsockets context and the listening
// socket. On failure it returns at once and leaves what was already created to the destructor.
bool VirtualWsUserHost::Init(const char* address, int port)
{
    const ConnectionConfig& config = m_Topology.DefaultConfig;
    if (config.PingTimeout == 0)
    {
        ErrorString("Error: web socket host needs a PingTimeout above 0");
        return false;
    }
    if (!m_Timer.Valid())
    {
        ErrorString(Format("Error: web socket host timeouts give too long a ping wheel: PingTimeout {%d}, DisconnectTimeout {%d}",
                           int(config.PingTimeout), int(config.DisconnectTimeout))
                        .c_str());
        return false;
    }
    // Checked before the narrowing cast further down: 65536 would turn into 0 and quietly open a
    // port of the system's choosing.
    if (port < 0 || port > 0xFFFF)
    {
        ErrorString(Format("Wrong ip address {%s} or port {%d}", address != nullptr ? address : "", port).c_str());
        return false;
    }
    m_Connections.reset(new (std::nothrow) WsConnection[m_TableSize]);
    if (!m_Connections)
        return false;
    for (uint16_t id = 0; id < m_TableSize; ++id)
        m_Connections[id].connectionId = id;
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    // libwebsockets does not listen itself. Clients are accepted by AcceptConnections, which puts
    // a bridge between the client's socket and the library and has the library adopt its end.
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
    info.protocols = s_Protocols;
    // Callback is static and finds its host through this pointer.
    info.user = this;
    m_Context = lws_create_context(&info);
    m_Vhost = m_Context != nullptr ? lws_get_vhost_by_name(m_Context, "default") : nullptr;
    if (m_Context == nullptr || m_Vhost == nullptr)
    {
        ErrorString("libwebsocket init failed");
        return false;
    }
    m_ListenSocket = OpenListenSocket(address, uint16_t(port), m_Port);
    return m_ListenSocket >= 0;
}

// With a 2000-byte buffer and an LWS_PRE of 16, the longest message is 1983 bytes. The sum is
// signed, so a buffer too small for the padding gives a negative limit and Send refuses every
// length.
int VirtualWsUserHost::MaxMessageLength() const
{
    // The frame's padding and channel byte share the buffer with the message.
    return int(m_Library.buses.sentMessages.MaxPacketSize()) - int(LWS_PRE) - 1;
}

// --- Script thread

bool VirtualWsUserHost::Send(int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error)
{
    // True means the message was queued for the reactor, not that it was sent: the connection's
    // state is not looked at here, and Update drops messages for a connection that is not in
    // kConnConnected by then.
    error = kErrNone;
    if (connectionId <= 0 || connectionId >= int(m_TableSize))
    {
        error = kErrUnknownConnection;
        return false;
    }
    if (channelId < 0 || channelId > 0xFF)
    {
        error = kErrUnknownChannel;
        return false;
    }
    if (data == nullptr)
    {
        error = kErrInvalidOperation;
        ErrorString("Data buffer is not initialized");
        return false;
    }
    if (length <= 0 || length > MaxMessageLength())
    {
        error = kErrMessageTooLong;
        ErrorString(Format("Web socket message of {%d} bytes does not fit a frame of this host, at most {%d}", length, MaxMessageLength())
                        .c_str());
        return false;
    }
    UserMessageEvent* event = static_cast<UserMessageEvent*>(m_SentEvents.TakeItem());
    if (event == nullptr)
    {
        error = kErrOutOfResources;
        return false;
    }
    VnetMemoryBuffer* buffer = m_Library.buses.sentMessages.TakeBuffer();
    // Nothing has been handed over yet, so the event taken above must go back or the pool would
    // lose one item with each refusal.
    if (buffer == nullptr)
    {
        m_SentEvents.FreeItem(event);
        error = kErrOutOfResources;
        return false;
    }
    // The buffer holds LWS_PRE bytes of padding, the channel byte, then the message. The event
    // points at the channel byte and counts it: 10 bytes on channel 2 become an event of 11 bytes
    // starting with 2, while buffer->length also counts the padding.
    uint8_t* frame = buffer->Data() + LWS_PRE;
    frame[0] = uint8_t(channelId);
    std::memcpy(frame + 1, data, size_t(length));
    buffer->length = uint16_t(LWS_PRE + 1 + length);
    std::memset(static_cast<void*>(event), 0, sizeof(*event));
    event->buffer = buffer;
    event->data = frame;
    event->length = uint16_t(length + 1);
    event->hostId = uint32_t(kWebSocketHostId);
    event->connectionId = uint16_t(connectionId);
    event->channel = uint8_t(channelId);
    if (!m_SentEvents.HandOver(event))
    {
        m_Library.buses.sentMessages.ProducerRelease(buffer);
        m_SentEvents.FreeItem(event);
        error = kErrOutOfResources;
        return false;
    }
    return true;
}

// Only asks for the end: the reactor closes the connection and the script later gets
// kEventDisconnect from PopData. Messages that have not been written by the time the reactor acts
// are dropped, not flushed. A connection whose kEventConnect has not been popped is refused.
bool VirtualWsUserHost::Disconnect(int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (connectionId <= 0 || connectionId >= int(m_TableSize))
    {
        error = kErrUnknownConnection;
        return false;
    }
    WsConnection& entry = m_Connections[connectionId];
    if (entry.state.load(std::memory_order_acquire) != kConnConnected)
    {
        error = kErrInvalidOperation;
        return false;
    }
    // Taken before the state changes, so running out of events leaves the connection as it was.
    UserMessageEvent* event = static_cast<UserMessageEvent*>(m_SentEvents.TakeItem());
    if (event == nullptr)
    {
        error = kErrOutOfResources;
        return false;
    }
    uint32_t expected = kConnConnected;
    if (!entry.state.compare_exchange_strong(expected, kConnDisconnectRequested))
    {
        // The reactor ended it meanwhile: its disconnection is on its way.
        m_SentEvents.FreeItem(event);
        error = kErrInvalidOperation;
        return false;
    }
    // The cleared event keeps a null buffer, which is how Update tells a disconnect request from a
    // message.
    std::memset(static_cast<void*>(event), 0, sizeof(*event));
    event->hostId = uint32_t(kWebSocketHostId);
    event->connectionId = uint16_t(connectionId);
    if (!m_SentEvents.HandOver(event))
    {
        m_SentEvents.FreeItem(event);
        entry.state.store(kConnConnected, std::memory_order_seq_cst);
        error = kErrOutOfResources;
        return false;
    }
    return true;
}

// Returns one event per call, skipping notices that no longer match their connection's state. The
// result is kEventNothing once the bus is empty.
int VirtualWsUserHost::PopData(int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error)
{
    error = kErrNone;
    receivedSize = 0;
    // A null buffer counts as size 0, so it can be used to ask for the size of a waiting message
    // that has any payload.
    if (buffer == nullptr || bufferSize < 0)
        bufferSize = 0;
    for (;;)
    {
        UserMessageEvent* event = m_Pending;
        if (event == nullptr)
        {
            event = static_cast<UserMessageEvent*>(m_ReceivedEvents.Receive());
            if (event == nullptr)
                return kEventNothing;
            if (event->buffer == nullptr)
            {
                // A connection's notice.
                const uint16_t id = event->connectionId;
                // The ID was copied out first because the item may be reused by the reactor once
                // it is returned.
                m_ReceivedEvents.ReturnItem(event);
                if (id == 0 || id >= m_TableSize)
                    continue;
                WsConnection& entry = m_Connections[id];
                uint32_t state = kConnDisconnected;
                // The end is tested before the start. If a connection opened and closed between
                // two polls, its first notice already finds kConnDisconnected, and the script
                // hears of a disconnection without a connection.
                if (entry.state.compare_exchange_strong(state, kConnFree))
                {
                    // Its ID may serve a new connection once the script has heard of the end.
                    m_Ids.Return(id);
                    connectionId = id;
                    channelId = 0;
                    return kEventDisconnect;
                }
                // Reset because the failed exchange above wrote the actual state into this
                // variable.
                state = kConnConnectPending;
                if (entry.state.compare_exchange_strong(state, kConnConnected))
                {
                    connectionId = id;
                    channelId = 0;
                    return kEventConnect;
                }
                continue;
            }
        }
        receivedSize = event->length;
        // For a 40-byte message and a 16-byte buffer the call gives receivedSize 40 and
        // kErrMessageTooLong. The next call starts from m_Pending, so the same message comes out
        // once the buffer is large enough and later events wait behind it.
        if (int(event->length) > bufferSize)
        {
            // Never cut: the caller learns the size and the message stays.
            m_Pending = event;
            error = kErrMessageTooLong;
            return kEventData;
        }
        // The copy has to come before the release below, as event->data points into the buffer. A
        // message with no payload is valid and is delivered with size 0.
        if (event->length != 0)
            std::memcpy(buffer, event->data, event->length);
        connectionId = event->connectionId;
        channelId = event->channel;
        m_Library.buses.received.ConsumerRelease(event->buffer);
        event->buffer = nullptr;
        m_ReceivedEvents.ReturnItem(event);
        m_Pending = nullptr;
        return kEventData;
    }
}

// --- Reactor

int VirtualWsUserHost::AddDescriptors(fd_set& readable, int highest)
{
    // An fd_set has room for descriptors below FD_SETSIZE, and FD_SET on a higher one would write
    // outside it. A bridge left out does not wake the reactor but is still pumped on each Update.
    if (m_ListenSocket >= 0 && m_ListenSocket < FD_SETSIZE)
    {
        FD_SET(m_ListenSocket, &readable);
        highest = std::max(highest, m_ListenSocket);
    }
    auto add = [&](const WsSocketBridge& bridge) {
        // Both ends are watched: the client's socket for bytes coming in, and our end for what
        // libwebsockets wrote to go out.
        for (int handle : {bridge.ClientSocket(), bridge.OurEnd()})
            if (handle >= 0 && handle < FD_SETSIZE)
            {
                FD_SET(handle, &readable);
                highest = std::max(highest, handle);
            }
    };
    for (const auto& bridge : m_Bridges)
        add(*bridge.second);
    for (const std::unique_ptr<WsSocketBridge>& bridge : m_Closing)
        add(*bridge);
    return highest;
}

void VirtualWsUserHost::AcceptConnections()
{
    for (;;)
    {
        const int handle = accept4(m_ListenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Any failure ends the loop, normally because no client is left waiting.
        if (handle < 0)
            return;
        std::unique_ptr<WsSocketBridge> bridge(new (std::nothrow) WsSocketBridge(handle));
        if (!bridge)
        {
            close(handle);
            continue;
        }
        if (!bridge->Valid())
            continue;
        lws* wsi = lws_adopt_socket_vhost(m_Vhost, bridge->LibraryEnd());
        if (wsi == nullptr)
            continue;
        bridge->Handed();
        // Keyed by the library's connection so that its LWS_CALLBACK_WSI_DESTROY can find the
        // bridge again.
        m_Bridges[wsi] = std::move(bridge);
    }
}

bool VirtualWsUserHost::PumpBridges(bool inbound)
{
    // True when at least one bridge moved outgoing bytes. PumpOutbound stands on the left of the
    // || so that it runs for every bridge; the other way round, the first success would skip the
    // rest.
    bool drained = false;
    const auto pump = [&](WsSocketBridge& bridge) {
        if (inbound)
            bridge.PumpInbound();
        else
            drained = bridge.PumpOutbound() || drained;
    };
    for (const auto& bridge : m_Bridges)
        pump(*bridge.second);
    // Bridges whose library connection is gone are pumped until they are finished. The index stays
    // put after an erase because the next element has moved into its place.
    for (size_t i = 0; i < m_Closing.size();)
    {
        pump(*m_Closing[i]);
        if (m_Closing[i]->Finished())
            m_Closing.erase(m_Closing.begin() + long(i));
        else
            ++i;
    }
    return drained;
}

// The WebSocket standard requires client frames to be masked. The close is not done here:
// libwebsockets ends a connection when a callback returns nonzero, so the entry is marked and
// Writable does it.
void VirtualWsUserHost::CloseViolators()
{
    for (const auto& bridge : m_Bridges)
    {
        if (!bridge.second->Violated() || bridge.second->violationHandled)
            continue;
        // The violation stays set on the bridge, so this flag keeps it from being logged and
        // handled again on each pass.
        bridge.second->violationHandled = true;
        WsConnection** slot = static_cast<WsConnection**>(lws_wsi_user(bridge.first));
        WsConnection* entry = slot != nullptr ? *slot : nullptr;
        if (entry == nullptr)
        {
            // Not established here: libwebsockets closes what it never took.
            shutdown(bridge.second->OurEnd(), SHUT_WR);
            continue;
        }
        ErrorString(Format("Web socket frame from connection {%d} is not masked, connection closed", int(entry->connectionId)).c_str());
        entry->protocolError = true;
        lws_callback_on_writable(bridge.first);
    }
}

void VirtualWsUserHost::Update()
{
    if (m_Context == nullptr)
        return;
    AcceptConnections();
    PumpBridges(true);
    // Runs before the service pass, so older messages go to the script ahead of anything read now,
    // and connections that have caught up are read again in this same pass.
    DeliverHeld();
    // A negative timeout makes this pass return without waiting; the reactor does its waiting on
    // the descriptors collected by AddDescriptors.
    lws_service(m_Context, -1);
    CloseViolators();
    // Messages and disconnect requests from the script, at most a pool's worth a pass.
    const uint32_t limit = m_Topology.SentMessagePoolSize;
    for (uint32_t taken = 0; taken < limit; ++taken)
    {
        UserMessageEvent* event = static_cast<UserMessageEvent*>(m_SentEvents.Receive());
        if (event == nullptr)
            break;
        WsConnection* entry = event->connectionId < m_TableSize ? &m_Connections[event->connectionId] : nullptr;
        const uint32_t state = entry != nullptr ? entry->state.load(std::memory_order_acquire) : kConnFree;
        if (event->buffer == nullptr)
        {
            // The state is checked again because the connection may have ended since the request.
            // Writable does the closing.
            if (state == kConnDisconnectRequested && entry->wsi != nullptr)
                lws_callback_on_writable(entry->wsi);
            m_SentEvents.ReturnItem(event);
            continue;
        }
        if (state == kConnConnected && entry->wsi != nullptr)
        {
            // The event moves to the connection's own queue, linked through links.next, and
            // belongs to it until Writable sends it or DropOutgoing discards it. As the new tail
            // it must not keep an old link.
            event->links.next = nullptr;
            if (entry->outgoingTail != nullptr)
                entry->outgoingTail->links.next = &event->links;
            else
                entry->outgoingHead = event;
            entry->outgoingTail = event;
            lws_callback_on_writable(entry->wsi);
            continue;
        }
        // Not (or no longer) established: the message is dropped.
        m_Library.buses.sentMessages.ConsumerRelease(event->buffer);
        event->buffer = nullptr;
        m_SentEvents.ReturnItem(event);
    }
    HandleTimers();
    // The writable callbacks asked for above run now rather than a pass later;
    // while the bridges take what libwebsockets wrote, it may write more (the
    // reactor waits only for readable sockets, not for room to write).
    for (int round = 0; round < kMaxServiceRounds; ++round)
    {
        lws_service(m_Context, -1);
        if (!PumpBridges(false))
            break;
    }
}

// Empties each due slot: a connection silent for too long is closed, the others are marked for a
// ping and put back in the wheel.
void VirtualWsUserHost::HandleTimers()
{
    const uint32_t now = GetCurrentTimeStamp();
    while (TimerLink* slot = m_Timer.Expire(now))
    {
        while (slot->next != slot)
        {
            TimerLink* link = slot->next;
            // Unlinked first, since the loop ends when the slot is empty. A connection being
            // closed is not put back.
            Unlink(*link);
            WsConnection& entry = *WsConnection::FromLink(link);
            if (entry.wsi == nullptr)
                continue;
            // Silent for DisconnectTimeout or more: checked every granularity,
            // so the end comes within one wheel step of it.
            if (!VnetGtrThen32(entry.lastActivity + m_Topology.DefaultConfig.DisconnectTimeout, now))
            {
                // With DisconnectTimeout 2000 and activity last seen at 1000, a check at 2900
                // sends a ping and one at 3000 closes. The second exchange covers a connection
                // whose kEventConnect the script has not popped yet.
                uint32_t state = kConnConnected;
                if (!entry.state.compare_exchange_strong(state, kConnDisconnectRequested))
                {
                    state = kConnConnectPending;
                    entry.state.compare_exchange_strong(state, kConnDisconnectRequested);
                }
                lws_callback_on_writable(entry.wsi);
                continue;
            }
            // lastActivity is left alone here: sending a ping does not count as a sign of life,
            // only data or a pong from the peer does.
            entry.pingDue = true;
            lws_callback_on_writable(entry.wsi);
            m_Timer.AddPingTimer(entry, m_Topology.DefaultConfig.PingTimeout);
        }
    }
}

// Restarts both clocks. A connection that keeps receiving is moved ahead in the wheel each time
// and so is not pinged.
void VirtualWsUserHost::ResetPingTimer(WsConnection& entry)
{
    entry.lastActivity = GetCurrentTimeStamp();
    m_Timer.AddPingTimer(entry, m_Topology.DefaultConfig.PingTimeout);
}

// Cleared because pooled items come back with old contents, and a leftover buffer pointer would
// make a notice look like a message.
UserMessageEvent* VirtualWsUserHost::TakeReceivedEvent(bool ignoreCapacity)
{
    UserMessageEvent* event = static_cast<UserMessageEvent*>(m_ReceivedEvents.TakeItem(ignoreCapacity));
    if (event != nullptr)
        std::memset(static_cast<void*>(event), 0, sizeof(*event));
    return event;
}

void VirtualWsUserHost::PushControlEvent(UserMessageEvent* event, uint16_t connectionId)
{
    event->hostId = uint32_t(kWebSocketHostId);
    event->connectionId = connectionId;
    if (!m_ReceivedEvents.HandOver(event))
        m_ReceivedEvents.FreeItem(event);
}

// Sent items normally go back through the bus's consumer side, as this runs on the reactor. During
// destruction the producer-side calls are used instead.
void VirtualWsUserHost::DropOutgoing(WsConnection& entry)
{
    while (UserMessageEvent* event = entry.outgoingHead)
    {
        // The cast from the link to its event relies on links being the first member of
        // UserMessageEvent.
        entry.outgoingHead = event->links.next != nullptr ? reinterpret_cast<UserMessageEvent*>(event->links.next) : nullptr;
        if (m_Destroying)
        {
            m_Library.buses.sentMessages.ProducerRelease(event->buffer);
            m_SentEvents.FreeItem(event);
        }
        else
        {
            m_Library.buses.sentMessages.ConsumerRelease(event->buffer);
            event->buffer = nullptr;
            m_SentEvents.ReturnItem(event);
        }
    }
    entry.outgoingTail = nullptr;
}

// Ends a connection on this side, whatever the cause, and tells the script. Callers in Writable
// and Receive then return -1 to have libwebsockets close its side. It clears the per-connection
// pointer, so the closing callbacks that follow find no entry and the end is reported once.
void VirtualWsUserHost::ReportDisconnect(WsConnection& entry)
{
    Unlink(entry.links);
    DropOutgoing(entry);
    if (entry.partial != nullptr)
        ReleaseReceivedBuffer(entry.partial);
    entry.partial = nullptr;
    entry.discarding = false;
    entry.pingDue = false;
    // Messages that arrived before the end still reach the script, ahead of
    // its disconnection, when events can be had now; the rest are dropped.
    size_t delivered = 0;
    while (!m_Destroying && delivered < entry.held.size() && Deliver(entry, entry.held[delivered]))
        ++delivered;
    for (size_t i = delivered; i < entry.held.size(); ++i)
        ReleaseReceivedBuffer(entry.held[i]);
    entry.held.clear();
    // Pause lists a connection at most once, so the search can stop at the first match. A stale
    // entry would make DeliverHeld work on a slot that is free or reused.
    for (size_t i = 0; i < m_Holding.size(); ++i)
        if (m_Holding[i] == entry.connectionId)
        {
            m_Holding.erase(m_Holding.begin() + long(i));
            break;
        }
    if (entry.wsi != nullptr)
    {
        // Later callbacks of that libwebsockets connection find no slot.
        if (WsConnection** slot = static_cast<WsConnection**>(lws_wsi_user(entry.wsi)))
            *slot = nullptr;
    }
    entry.wsi = nullptr;
    if (m_Destroying)
    {
        entry.state.store(kConnFree, std::memory_order_seq_cst);
        return;
    }
    // A connection's end is never lost for want of a pooled event: the slot
    // would stay taken for good.
    UserMessageEvent* event = TakeReceivedEvent(true);
    // With no event the script cannot be told, so PopData would never return this ID. The slot is
    // freed and the ID returned here instead.
    if (event == nullptr)
    {
        ErrorString("No free events for disconnection events");
        entry.state.store(kConnFree, std::memory_order_seq_cst);
        m_Ids.Return(entry.connectionId);
        return;
    }
    // Stored before the notice is pushed: PopData returns kEventDisconnect only if it finds this
    // state, and would otherwise discard the notice and leave the ID taken.
    entry.state.store(kConnDisconnected, std::memory_order_seq_cst);
    PushControlEvent(event, entry.connectionId);
}

int VirtualWsUserHost::Callback(lws* wsi, int reason, void* user, void* in, size_t length)
{
    lws_context* context = lws_get_context(wsi);
    VirtualWsUserHost* host = context != nullptr ? static_cast<VirtualWsUserHost*>(lws_context_user(context)) : nullptr;
    if (host == nullptr)
        return 0;
    return host->HandleCallback(wsi, reason, static_cast<WsConnection**>(user), static_cast<const uint8_t*>(in), length);
}

// Returning nonzero makes libwebsockets close the connection. A null entry means the connection
// got no slot or has already been reported as ended.
int VirtualWsUserHost::HandleCallback(lws* wsi, int reason, WsConnection** slot, const uint8_t* in, size_t length)
{
    WsConnection* entry = slot != nullptr ? *slot : nullptr;
    switch (reason)
    {
        case LWS_CALLBACK_ESTABLISHED:
            return slot != nullptr ? Established(wsi, slot) : -1;
        case LWS_CALLBACK_CLOSED:
            if (entry != nullptr)
                ReportDisconnect(*entry);
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            return Writable(wsi, entry);
        case LWS_CALLBACK_RECEIVE:
            return Receive(wsi, entry, in, length);
        case LWS_CALLBACK_RECEIVE_PONG:
            if (entry != nullptr)
                ResetPingTimer(*entry);
            return 0;
        case LWS_CALLBACK_WSI_DESTROY:
        {
            // Its last bytes may still be on their way to the client.
            auto bridge = m_Bridges.find(wsi);
            if (bridge != m_Bridges.end())
            {
                // During destruction nothing will pump the bridge any more, so it is simply
                // erased.
                if (!m_Destroying)
                    m_Closing.push_back(std::move(bridge->second));
                m_Bridges.erase(bridge);
            }
        }
            // Covers connections destroyed without a closed callback; after one, the entry is
            // already null and nothing is reported twice.
            if (entry != nullptr)
                ReportDisconnect(*entry);
            return 0;
        case LWS_CALLBACK_HTTP:
            // Nothing is served over plain HTTP: only upgrades are taken.
            return -1;
        default:
            return 0;
    }
}

int VirtualWsUserHost::Established(lws* wsi, WsConnection** slot)
{
    *slot = nullptr;
    if (m_Destroying)
        return -1;
    const uint16_t id = m_Ids.Take();
    // The notice's event is secured together with the ID, so a connection the script could not be
    // told about is not taken in.
    UserMessageEvent* event = id != 0 ? TakeReceivedEvent(false) : nullptr;
    if (event == nullptr)
    {
        // No slot: the writable callback closes it.
        if (id != 0)
            m_Ids.Return(id);
        lws_callback_on_writable(wsi);
        return 0;
    }
    WsConnection& entry = m_Connections[id];
    entry.wsi = wsi;
    entry.outgoingHead = entry.outgoingTail = nullptr;
    entry.partial = nullptr;
    entry.discarding = false;
    entry.pingDue = false;
    entry.protocolError = false;
    entry.held.clear();
    entry.partial = m_Library.buses.received.TakeBuffer();
    // Stored before PushControlEvent, because PopData turns the notice into kEventConnect only
    // when it finds this state.
    entry.state.store(kConnConnectPending, std::memory_order_seq_cst);
    *slot = &entry;
    PushControlEvent(event, id);
    ResetPingTimer(entry);
    // Without a buffer the connection starts out unread; DeliverHeld looks for one on each pass
    // and then resumes reading.
    if (entry.partial == nullptr)
        Pause(entry);
    return 0;
}

// Does one connection's outgoing work in order of urgency: closing first, then a due ping, then
// queued messages. A null entry is a connection that Established refused, or one already reported,
// and is closed.
int VirtualWsUserHost::Writable(lws* wsi, WsConnection* entry)
{
    if (entry == nullptr)
        return -1;
    if (entry->protocolError)
    {
        // libwebsockets sends the close frame with this status as it closes.
        lws_close_reason(wsi, LWS_CLOSE_STATUS_PROTOCOL_ERR, nullptr, 0);
        ReportDisconnect(*entry);
        return -1;
    }
    if (entry->state.load(std::memory_order_acquire) == kConnDisconnectRequested)
    {
        ReportDisconnect(*entry);
        return -1;
    }
    if (entry->pingDue)
    {
        entry->pingDue = false;
        if (lws_write(wsi, m_PingPayload.data() + LWS_PRE, sizeof(kPingText), LWS_WRITE_PING) < 0)
        {
            ReportDisconnect(*entry);
            return -1;
        }
    }
    // Queued messages go out while the socket takes them: one a callback
    // would hold a busy connection to a couple of messages a reactor pass.
    for (int written = 0; written < kMaxWritesPerCallback && entry->outgoingHead != nullptr && !lws_send_pipe_choked(wsi); ++written)
    {
        UserMessageEvent* event = entry->outgoingHead;
        entry->outgoingHead = event->links.next != nullptr ? reinterpret_cast<UserMessageEvent*>(event->links.next) : nullptr;
        // Without this reset, the next message would be linked behind an event that has gone back
        // to the pool.
        if (entry->outgoingHead == nullptr)
            entry->outgoingTail = nullptr;
        // The cast is needed because lws_write takes a writable pointer: it fills in the frame
        // header in the padding Send left ahead of the data.
        const int result = lws_write(wsi, const_cast<uint8_t*>(event->data), event->length, LWS_WRITE_BINARY);
        // The buffer can go straight back, as libwebsockets keeps its own copy of any part the
        // socket did not take.
        m_Library.buses.sentMessages.ConsumerRelease(event->buffer);
        event->buffer = nullptr;
        m_SentEvents.ReturnItem(event);
        if (result < 0)
        {
            ReportDisconnect(*entry);
            return -1;
        }
    }
    if (entry->pingDue || entry->outgoingHead != nullptr)
        lws_callback_on_writable(wsi);
    return 0;
}

// Gathers the pieces of a message in entry->partial and, at the last one, delivers it or queues it
// in held. Input for a connection that is already being closed is ignored.
int VirtualWsUserHost::Receive(lws* wsi, WsConnection* entry, const uint8_t* in, size_t length)
{
    if (entry == nullptr)
        return 0;
    const uint32_t state = entry->state.load(std::memory_order_acquire);
    if (state != kConnConnectPending && state != kConnConnected)
        return 0;
    // libwebsockets may hand over one frame in several pieces, and a message may span several
    // frames, so both the last frame and its last byte must have arrived.
    const bool complete = lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0;
    BufferBus& buffers = m_Library.buses.received;
    // The buffer is normally taken right after the previous message. It is missing here after an
    // empty message, or if bytes still come in while the pool is exhausted.
    if (entry->partial == nullptr && !entry->discarding)
    {
        entry->partial = buffers.TakeBuffer();
        if (entry->partial == nullptr)
        {
            ErrorString("No free events for incoming message");
            entry->discarding = true;
        }
    }
    if (entry->discarding)
    {
        // A message begun without a buffer is skipped up to its end; stopping earlier would take
        // its remaining pieces for a new message with a wrong channel byte.
        if (complete)
            entry->discarding = false;
        return 0;
    }
    VnetMemoryBuffer& partial = *entry->partial;
    // A message may arrive in frames and pieces; it must fit one buffer of
    // the library's buses, and a peer that sends more is closed.
    if (length > partial.capacity - partial.length)
    {
        // With a capacity of 1000 and 900 bytes already gathered, a piece of 100 still fits and
        // one of 101 ends the connection.
        ErrorString(Format("Web socket message of connection {%d} is longer than {%d} bytes, connection closed", int(entry->connectionId),
                           int(partial.capacity))
                        .c_str());
        ReportDisconnect(*entry);
        return -1;
    }
    if (length != 0)
        std::memcpy(partial.Data() + partial.length, in, length);
    partial.length = uint16_t(partial.length + length);
    ResetPingTimer(*entry);
    if (!complete)
        return 0;
    VnetMemoryBuffer* message = entry->partial;
    entry->partial = nullptr;
    if (message->length == 0)
    {
        // Every message carries at least its channel byte.
        ErrorString(Format("Empty web socket frame from connection {%d} dropped", int(entry->connectionId)).c_str());
        ReleaseReceivedBuffer(message);
        return 0;
    }
    // Once anything is held, new messages must queue behind it even if an event is free now, or
    // they would overtake the older ones.
    const bool waiting = !entry->held.empty();
    if (waiting || !Deliver(*entry, message))
        entry->held.push_back(message);
    // The next message's buffer is taken now: without one, or with the
    // script side behind, the connection is not read until it catches up.
    entry->partial = buffers.TakeBuffer();
    if (!entry->held.empty() || entry->partial == nullptr)
        Pause(*entry);
    return 0;
}

// Stops reading from a connection until DeliverHeld has emptied its backlog and found it a buffer.
// Repeated calls do nothing, which keeps each ID in m_Holding once.
void VirtualWsUserHost::Pause(WsConnection& entry)
{
    for (uint16_t id : m_Holding)
        if (id == entry.connectionId)
            return;
    m_Holding.push_back(entry.connectionId);
    lws_rx_flow_control(entry.wsi, 0);
}

// False means no event was free and the message still belongs to the caller. True means the caller
// must let go of it, even when the hand-over failed and the buffer was released here.
bool VirtualWsUserHost::Deliver(WsConnection& entry, VnetMemoryBuffer* message)
{
    UserMessageEvent* event = TakeReceivedEvent(false);
    if (event == nullptr)
        return false;
    event->buffer = message;
    // The first byte is the channel and not part of what the script sees: 11 bytes starting with 2
    // become 10 bytes on channel 2. Receive has already dropped empty messages, so the subtraction
    // cannot wrap.
    event->data = message->Data() + 1;
    event->length = uint16_t(message->length - 1);
    event->channel = message->Data()[0];
    event->hostId = uint32_t(kWebSocketHostId);
    event->connectionId = entry.connectionId;
    if (!m_ReceivedEvents.HandOver(event))
    {
        ReleaseReceivedBuffer(message);
        m_ReceivedEvents.FreeItem(event);
    }
    return true;
}

// Retries each paused connection in turn and lets it read again once its backlog is gone and it
// has a buffer for the next message.
void VirtualWsUserHost::DeliverHeld()
{
    for (size_t i = 0; i < m_Holding.size();)
    {
        WsConnection& entry = m_Connections[m_Holding[i]];
        size_t delivered = 0;
        // Stops at the first message that finds no event, so the rest keep their order for the
        // next pass.
        while (delivered < entry.held.size() && Deliver(entry, entry.held[delivered]))
            ++delivered;
        entry.held.erase(entry.held.begin(), entry.held.begin() + long(delivered));
        // A new buffer is taken only once the backlog is empty, so a connection that is still
        // behind does not draw more from the shared pool.
        if (entry.partial == nullptr && entry.held.empty())
            entry.partial = m_Library.buses.received.TakeBuffer();
        if (!entry.held.empty() || entry.partial == nullptr)
        {
            ++i;
            continue;
        }
        if (entry.wsi != nullptr)
            lws_rx_flow_control(entry.wsi, 1);
        m_Holding.erase(m_Holding.begin() + long(i));
    }
}
}  // namespace VNET
