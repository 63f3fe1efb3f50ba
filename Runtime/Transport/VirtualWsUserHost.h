// VNET::VirtualWsUserHost: a WebSocket server (sub-protocol "vornagame") that
// gives browser clients the same script calls as UDP peers. Every binary
// frame carries one message behind a channel byte; reliability and order are
// the stream's. The reactor drives it: each pass accepts new connections,
// services libwebsockets, hands queued messages to their connections and
// runs the ping and time-out wheel.
//
// libwebsockets 4.1 as Debian builds it has no external poll hooks, so the
// host listens itself and serves each accepted socket through a bridge
// (WsSocketBridge) whose other end libwebsockets reads: the reactor then knows
// every descriptor and can wait on them with its UDP sockets instead of
// spinning, and the client's stream is checked for unmasked frames, which
// libwebsockets would take. Writes happen only in the writable callback:
// messages wait on their connection until libwebsockets asks for them.
//
// Threads: Update and the callbacks run on the reactor; Send, Disconnect and
// PopData on the script thread. They meet through the two event buses, the
// entries' state words (compare-and-swap where both sides may move a
// state) and the free-ID ring (locked: IDs come back from the script thread).
#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Transport/Host.h"
#include "Runtime/Transport/MessageQueue.h"
#include "Runtime/Transport/Reactor.h"
#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTypes.h"
#include "Runtime/Transport/WsSocketBridge.h"

struct lws;
struct lws_context;
struct lws_vhost;

namespace VNET
{
constexpr char kWebSocketProtocolName[] = "vornagame";

// The IDs a WebSocket host hands out: 1 to n - 1 at first, and each ID back
// once its disconnection has been reported.
class WsConnectionIdHolder
{
public:
    explicit WsConnectionIdHolder(uint16_t capacity);
    // 0 when none is free.
    uint16_t Take();
    void Return(uint16_t id);

private:
    std::mutex m_Lock;
    std::vector<uint16_t> m_Ids;
    size_t m_Head = 0;
    size_t m_Count = 0;
};

struct WsConnection
{
    TimerLink links;  // first: the ping wheel holds entries by it
    lws* wsi = nullptr;
    uint32_t lastActivity = 0;
    uint16_t connectionId = 0;
    std::atomic<uint32_t> state{kConnFree};
    // The reactor's alone.
    UserMessageEvent* outgoingHead = nullptr;  // messages waiting for the writable callback, linked through links.next
    UserMessageEvent* outgoingTail = nullptr;
    bool pingDue = false;
    VnetMemoryBuffer* partial = nullptr;  // a message arriving in several frames or pieces
    bool discarding = false;              // the rest of a message that found no buffer
    bool protocolError = false;           // the client sent an unmasked frame: closed with 1002
    // Whole messages waiting for a receive event: while any wait, the
    // connection is not read, so the stream's own flow control holds the
    // client back instead of messages being dropped.
    std::vector<VnetMemoryBuffer*> held;
    static WsConnection* FromLink(TimerLink* link) { return reinterpret_cast<WsConnection*>(link); }
};

// The ping and time-out wheel: granularity PingTimeout / 2, DisconnectTimeout /
// granularity + 1 slots.
class WsTimer
{
public:
    WsTimer(uint32_t pingTimeout, uint32_t disconnectTimeout, uint32_t now);
    bool Valid() const { return !m_Slots.empty(); }
    void AddPingTimer(WsConnection& entry, uint32_t timeout);
    // The slot whose entries are due, or null; the caller empties it.
    TimerLink* Expire(uint32_t now);
    uint32_t Granularity() const { return m_Granularity; }
    uint32_t SlotCount() const { return uint32_t(m_Slots.size()); }

private:
    std::vector<TimerLink> m_Slots;
    uint32_t m_Granularity = 1;
    uint32_t m_Current = 0;
    uint32_t m_NextTick;
};

class VirtualWsUserHost : public WebSocketHostService
{
public:
    VirtualWsUserHost(const VNETHostTopology& topology, LibraryContext& library);
    ~VirtualWsUserHost() override;
    VirtualWsUserHost(const VirtualWsUserHost&) = delete;
    VirtualWsUserHost& operator=(const VirtualWsUserHost&) = delete;

    // Listens on the address (null: every address) and port (0: an ephemeral one).
    bool Init(const char* address, int port);
    uint16_t Port() const { return m_Port; }

    // Script thread.
    bool Send(int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error);
    bool Disconnect(int connectionId, uint8_t& error);
    int PopData(int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error);
    // The largest message one frame of this host carries.
    int MaxMessageLength() const;

    // Reactor.
    void Update() override;
    int AddDescriptors(fd_set& readable, int highest) override;
    void HandleTimers();
    void ResetPingTimer(WsConnection& entry);

    static int Callback(lws* wsi, int reason, void* user, void* in, size_t length);
    uint32_t ConnectionState(uint16_t connectionId) const { return m_Connections[connectionId].state.load(std::memory_order_acquire); }
    const WsTimer& Timer() const { return m_Timer; }

private:
    int HandleCallback(lws* wsi, int reason, WsConnection** slot, const uint8_t* in, size_t length);
    int Established(lws* wsi, WsConnection** slot);
    int Writable(lws* wsi, WsConnection* entry);
    int Receive(lws* wsi, WsConnection* entry, const uint8_t* in, size_t length);
    // The connection ended for whatever reason: its entry lets go of
    // libwebsockets, and the script hears of it.
    void ReportDisconnect(WsConnection& entry);
    void AcceptConnections();
    // True when an outbound pump took bytes from libwebsockets.
    bool PumpBridges(bool inbound);
    // Clients that sent an unmasked frame are closed with 1002.
    void CloseViolators();
    void DropOutgoing(WsConnection& entry);
    void ReleaseReceivedBuffer(VnetMemoryBuffer* buffer);
    // Hands a whole message to the script side: false when no event could be had.
    bool Deliver(WsConnection& entry, VnetMemoryBuffer* message);
    void DeliverHeld();
    // Stops reading the connection until its held messages are delivered and
    // a buffer for the next one can be had.
    void Pause(WsConnection& entry);
    UserMessageEvent* TakeReceivedEvent(bool ignoreCapacity);
    void PushControlEvent(UserMessageEvent* event, uint16_t connectionId);

    LibraryContext& m_Library;
    HostTopology m_Topology;
    uint16_t m_TableSize;
    WsConnectionIdHolder m_Ids;
    WsTimer m_Timer;
    std::unique_ptr<WsConnection[]> m_Connections;
    lws_context* m_Context = nullptr;
    lws_vhost* m_Vhost = nullptr;
    int m_ListenSocket = -1;
    uint16_t m_Port = 0;
    // Reactor: each client's socket and the socket pair end libwebsockets
    // reads, by libwebsockets connection; then, once libwebsockets let its
    // connection go, until the last of its bytes reached the client.
    std::map<lws*, std::unique_ptr<WsSocketBridge>> m_Bridges;
    std::vector<std::unique_ptr<WsSocketBridge>> m_Closing;
    std::vector<uint16_t> m_Holding;    // reactor: the connections with held messages
    InterThreadCommunicationBus m_ReceivedEvents;
    InterThreadCommunicationBus m_SentEvents;
    UserMessageEvent* m_Pending = nullptr;  // script: a message that did not fit the caller's buffer
    std::vector<uint8_t> m_PingPayload;
    bool m_Destroying = false;
};
}  // namespace VNET
