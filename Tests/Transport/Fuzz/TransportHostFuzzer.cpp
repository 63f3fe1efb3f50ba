// Any datagrams a peer, a relay or a stranger can send a VNET host, read from
// its real socket on 127.0.0.1 and handled as the reactor does: presorting,
// connection requests, pings, disconnections, relay answers, broadcasts and
// the delivery of user packets on every channel kind, then a send pass. The
// host has an established connection, one connecting through a relay, one
// waiting for its peer's confirmation and a relay registration under way.
// Every event handed to the user side must point inside its datagram, and the
// resend window and buffer counts must stay within their bounds.
//
// Input: a byte choosing the acknowledgement width, then datagrams, each a
// length byte (the datagram holds length + 1 bytes) and its bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Transport/Host.h"

// What the fuzzer build has no engine runtime for: the console, the memory
// pools' start-up registration and labelled allocations (to the C library,
// through the serialization fuzzers' runtime).
void printf_console(const char*, ...) {}
// Does nothing, like the console stub above; it exists so that engine code naming it still links.
void RemoveErrorWithIdentifierFromConsole(int) {}
RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback, RuntimeCallback, int, void*) {}
// Passes the label, alignment and call site on to the labelled allocator and drops the bool.
// Memory from here has to be freed under the same label.
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
// The parameters mirror those of the labelled new above, which makes this its matching delete: the
// language calls it when a constructor throws inside such a new-expression.
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
// Aborting is what makes the fuzzer keep the input as a crash; a plain return would let a broken
// rule pass unnoticed. Since it never returns, callers need no path after it.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzTransportHost: %s\n", what);
    std::abort();
}

// The position in this array is the channel number, in TopologyFor as well as in WriteSeeds.
// Reordering it changes what existing inputs mean, and the seeds count on Reliable being channel
// 3.
const uint8_t kChannels[] = {VNET::Unreliable,  VNET::UnreliableFragmented, VNET::UnreliableSequenced, VNET::Reliable,   VNET::ReliableFragmented,
                             VNET::ReliableSequenced, VNET::StateUpdate,    VNET::ReliableStateUpdate, VNET::AllCost, 42};
constexpr uint16_t kSlots = 4;  // three default connections and slot 0
// Shared by the established slot and the seeds; were the two to differ, the seed packets would
// carry a session the connection does not expect.
constexpr uint16_t kPeerSession = 0x1235;

// The user side of the host, as small as the reactor side allows.
class Owner : public VNET::HostOwner
{
public:
    // Wires up the storage, then sets the slots and the relay by hand, then opens the host, and
    // queues messages last. The host takes the relay's address and this object, so what it may
    // look at has to be filled in before it is built.
    Owner(VNET::LibraryContext& library, const VNETHostTopology& topology, uint16_t sinkPort)
        : m_Library(library), m_Topology(topology), m_Received(sizeof(VNET::UserMessageEvent), 8, "ReceivedEventBus"),
          m_Sent(sizeof(VNET::UserMessageEvent), 64, "SentEventBus")
    {
        // Taken from the member and not from the parameter, because the connections are bound to
        // its address and live on after the constructor.
        const VNET::ConnectionConfig& config = m_Topology.DefaultConfig;
        for (uint16_t i = 0; i < kSlots; ++i)
        {
            // Channels are kept flat, 16 to a slot: slot 1, channel 3 is entry 1 * 16 + 3 = 19.
            // The channel count must therefore stay at 16 or below.
            m_Queues[i].reset(new VNET::MessageQueue(4));
            for (uint8_t c = 0; c < config.ChannelCount; ++c)
                m_Net[i * 16 + c].Bind(c, config.ChannelKinds[c], &m_StateIn[i * 16 + c], &m_StateOut[i * 16 + c]);
            m_Connections[i].Bind(i, &config, &m_State[i], &m_Error[i], &m_Net[i * 16], m_Queues[i].get(), &m_Sent, &library.buses.sentMessages);
            // The reset comes before slots 1 and 2 get their states below, so it cannot undo them.
            m_Connections[i].Reset(VNET::GetCurrentTimeStamp());
        }
        // One loopback address serves as peer and as relay. The sink sends from it, so its
        // datagrams come from the address stored in slot 1, slot 2 and the relay registration.
        sockaddr_in sink = {};
        sink.sin_family = AF_INET;
        sink.sin_port = htons(sinkPort);
        sink.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Slot 1: established with the peer at the sink.
        VNET::NetConnection& established = m_Connections[1];
        std::memcpy(&established.address, &sink, sizeof(sink));
        established.addressLength = sizeof(sink);
        established.peerConnectionId = 7;
        established.peerSessionId = kPeerSession;
        // The user-packet seeds continue from this number with 1001 and 1002.
        established.replay.InitPacketId(1000);
        m_State[1].store(VNET::kConnConnected);
        // Slot 2: connecting through the relay at the sink.
        VNET::NetConnection& relayed = m_Connections[2];
        std::memcpy(&relayed.address, &sink, sizeof(sink));
        relayed.addressLength = sizeof(sink);
        relayed.relay.state = VNET::kRelayConnecting;
        relayed.relay.attemptsLeft = 10;
        m_State[2].store(VNET::kConnConnectRequested);
        // The host's registration at the same relay.
        std::memcpy(&m_Relay.address, &sink, sizeof(sink));
        m_Relay.addressLength = sizeof(sink);
        // The relay-drop seed names this same network.
        m_Relay.networkId = 0x55;
        m_Relay.attemptsLeft = 10;
        m_Relay.state.store(VNET::kRelayConnecting);

        // Port 0 lets the system choose a free port, which the caller reads back through Port().
        // Until the Host constructor has returned, GetHost() still gives null.
        m_Host.reset(new VNET::Host(*this, library, &m_Relay, "127.0.0.1", 0, m_Topology, m_Received));
        if (!m_Host->IsOpen())
            Fail("the host has no socket");
        m_Host->AssignConnections(m_Connections, kSlots);
        // A few messages queued on the established connection: the send pass
        // packs them with whatever acknowledgements the input brought.
        for (uint8_t c = 0; c < config.ChannelCount; ++c)
            Queue(1, c);
    }
    // The library's buses outlive this object, so buffers still held here have to go back or later
    // inputs would start with fewer. Events are taken first, then the host goes so that nothing
    // can refill the state slots, and last the state messages no event led to are released.
    ~Owner() override
    {
        TakeEvents();
        m_Host.reset();
        for (uint16_t i = 0; i < kSlots * 16; ++i)
            if (VNET::UserMessageEvent* held = m_StateIn[i].exchange(nullptr))
                Release(held);
    }

    VNET::Host& Reactor() { return *m_Host; }
    // What the user side does with every event: check it, give it back.
    void TakeEvents()
    {
        while (VNET::UserMessageEvent* event = static_cast<VNET::UserMessageEvent*>(m_Received.Receive()))
        {
            Check(event);
            // An event without a buffer on a user channel is a notice that the newest state
            // message waits in its slot. The exchange empties the slot, so a second notice finds
            // null and nothing is released twice. The range tests guard the index: connection 1,
            // channel 6 is entry 22.
            if (event->buffer == nullptr && event->channel != VNET::kConnectionEventChannel && event->connectionId < kSlots &&
                event->channel < 16)
                if (VNET::UserMessageEvent* newest = m_StateIn[event->connectionId * 16 + event->channel].exchange(nullptr))
                {
                    Check(newest);
                    Release(newest);
                }
            Release(event);
        }
    }
    // Covers every slot, free ones included, since a stray datagram could touch a connection it
    // has no claim to.
    void CheckBounds() const
    {
        for (uint16_t i = 0; i < kSlots; ++i)
        {
            const VNET::ResendWindow& window = m_Connections[i].resend;
            if (window.pending > window.size || (window.size != 32 && window.size != 64))
                Fail("the resend window left its bounds");
        }
        if (m_Library.buses.received.Outstanding() > m_Library.buses.received.Capacity())
            Fail("more receive buffers out than the bus holds");
    }

    // Slot 3 is the one slot on offer, and 0 means none is left. The exchange succeeds only while
    // the slot is free, so a second request gets 0 unless the slot has been freed in between.
    uint16_t FindFreeSlot(uint16_t) override
    {
        uint32_t expected = VNET::kConnFree;
        return m_State[3].compare_exchange_strong(expected, VNET::kConnReserved) ? 3 : 0;
    }
    void GetCredentialBlock(uint8_t out[VNET::LocalDiscoveryCredential::kSize]) const override { m_Credential.WriteTo(out); }
    // The same 77 is stamped on queued messages in Queue and expected of each event in Check;
    // change all three together.
    uint32_t GetSessionTag() const override { return 77; }
    int32_t GetId() const override { return 0; }
    int GetIntState() const override { return VNET::kHostRunning; }
    VNET::Host* GetHost() override { return m_Host.get(); }

private:
    void Check(const VNET::UserMessageEvent* event) const
    {
        if (event->sessionTag != 77)
            Fail("an event of another host");
        if (event->buffer == nullptr)
            return;
        const uint8_t* begin = event->buffer->Data();
        const uint8_t* end = begin + event->buffer->length;
        // The pointer is compared with both ends first, so end - data cannot be negative when it
        // is cast to size_t. With a 20-byte datagram and data at offset 12, a length of 8 passes
        // and 9 fails.
        if (event->data < begin || event->data > end || event->length > size_t(end - event->data))
            Fail("an event points outside its datagram");
        // The test above relies on the buffer's own length, so that length is held against the
        // real capacity here.
        if (event->buffer->length > event->buffer->capacity)
            Fail("a datagram longer than its buffer");
    }
    // The buffer goes back to the library's bus and the event to this owner's. The pointer is
    // cleared in between, so the recycled event does not carry a stale buffer. Neither may be used
    // afterwards.
    void Release(VNET::UserMessageEvent* event)
    {
        if (event->buffer != nullptr)
            m_Library.buses.received.ConsumerRelease(event->buffer);
        event->buffer = nullptr;
        m_Received.ReturnItem(event);
    }
    void Queue(uint16_t slot, uint8_t channel)
    {
        const VNET::QosRow& row = VNET::QosRowOf(m_Topology.DefaultConfig.ChannelKinds[channel]);
        VNET::VnetMemoryBuffer* buffer = m_Library.buses.sentMessages.TakeBuffer();
        VNET::UserMessageEvent* event = static_cast<VNET::UserMessageEvent*>(m_Sent.TakeItem());
        if (buffer == nullptr || event == nullptr)
            Fail("no buffer for a queued message");
        // Clears whatever the item held before, so fields not set below are zero.
        std::memset(static_cast<void*>(event), 0, sizeof(*event));
        // The length counts the channel kind's header as well as 4 payload bytes, and data starts
        // at the header.
        buffer->length = uint16_t(row.headerSize + 4);
        event->buffer = buffer;
        event->data = buffer->Data();
        event->length = buffer->length;
        event->connectionId = slot;
        event->channel = channel;
        event->sessionTag = 77;
        // From here the event belongs to the slot's queue.
        m_Queues[slot]->ProducerPushBack(event);
    }

    VNET::LibraryContext& m_Library;
    VNET::HostTopology m_Topology;
    VNET::InterThreadCommunicationBus m_Received;
    VNET::InterThreadCommunicationBus m_Sent;
    std::atomic<uint32_t> m_State[kSlots] = {{VNET::kConnFree}, {VNET::kConnFree}, {VNET::kConnFree}, {VNET::kConnFree}};
    std::atomic<uint8_t> m_Error[kSlots] = {};
    std::unique_ptr<VNET::MessageQueue> m_Queues[kSlots];
    std::atomic<VNET::UserMessageEvent*> m_StateIn[kSlots * 16] = {};
    std::atomic<VNET::UserMessageEvent*> m_StateOut[kSlots * 16] = {};
    VNET::NetChannel m_Net[kSlots * 16];
    VNET::NetConnection m_Connections[kSlots];
    VNET::RelayNetworkHost m_Relay;
    VNET::LocalDiscoveryCredential m_Credential;
    // Declared last, so the members it was given references and pointers to are built before it
    // and destroyed after it.
    std::unique_ptr<VNET::Host> m_Host;
};

// Plays the peer and the relay at once. Its port stays the same for the whole process.
struct Sink
{
    Sink()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The address asks for port 0, so the system picks one and getsockname is needed to learn
        // which.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("no sink socket");
        port = ntohs(address.sin_port);
    }
    void SendTo(uint16_t hostPort, const uint8_t* data, size_t size) const
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(hostPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // Reads away what the host answered.
    void Drain() const
    {
        // MSG_DONTWAIT makes recv fail once nothing is waiting, which ends the loop. Without
        // draining, answers from earlier inputs would pile up in the socket, which is shared by
        // all runs.
        uint8_t buffer[4096];
        while (recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
        {
        }
    }
    int fd = -1;
    uint16_t port = 0;
};

// Bit 0 sets the acknowledgement switch and bit 1 the combined message size, but a multiple of 3
// overrides both. So 1 gives acks on and size 100, 2 gives acks off and size 300, and 3 gives the
// plain two-channel set.
VNETHostTopology TopologyFor(uint8_t choice)
{
    VNETConnectionConfig config;
    config.SetAcks((choice & 1) != 0);
    config.MaxCombinedReliableMessageSize = (choice & 2) ? 300 : 100;
    for (uint8_t qos : kChannels)
        config.AddChannel(qos);
    if (choice % 3 == 0)
    {
        VNETConnectionConfig plain;  // no reliable channel: no acknowledgements
        plain.AddChannel(VNET::Unreliable);
        plain.AddChannel(VNET::StateUpdate);
        config = plain;
    }
    return VNETHostTopology(config, kSlots - 1);
}
}  // namespace

namespace
{
// Seeds: each a topology choice and datagrams the host takes, so the search
// starts past the session and packet-ID checks.
void Append(std::vector<uint8_t>& input, const uint8_t* datagram, size_t size)
{
    // Stores the size less one, as the input format asks, so a datagram here must have 1 to 256
    // bytes: 256 is written as 255.
    input.push_back(uint8_t(size - 1));
    input.insert(input.end(), datagram, datagram + size);
}

void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& input)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(input.data(), 1, input.size(), file);
        std::fclose(file);
    }
}

void WriteSeeds(const char* folder)
{
    const uint8_t choice = 1;  // short acknowledgements, every channel kind
    // Built from the same choice byte the seeds begin with, so its CRC is the one the host will
    // have when it replays them.
    const VNET::HostTopology frozen(TopologyFor(choice));
    uint8_t datagram[512];

    std::vector<uint8_t> user = {choice};
    VNET::UserPacketHeader header;
    header.connectionId = 1;
    header.packetId = 1001;
    header.sessionId = kPeerSession;
    size_t at = VNET::WriteUserPacketHeader(datagram, sizeof(datagram), 1, header);
    const uint8_t payload[4] = {1, 2, 3, 4};
    VNET::MessageFields fields;
    // Packs one message for each of the first nine channels into a single packet, with reliable
    // IDs 1 to 9; the last channel kind is left out.
    for (uint8_t channel = 0; channel < 9; ++channel)
    {
        fields.channel = channel;
        fields.reliableId = uint16_t(channel + 1);
        fields.sequence = 1;
        fields.fragmentCount = 1;
        at += VNET::WriteMessage(datagram + at, sizeof(datagram) - at, kChannels[channel], fields, payload, sizeof(payload),
                                 channel == 3);
    }
    Append(user, datagram, at);
    // A second packet that is header alone: the next packet ID, acknowledging reliable ID 1.
    header.packetId = 1002;
    header.newestReliableId = 1;
    header.receivedMask = 1;
    Append(user, datagram, VNET::WriteUserPacketHeader(datagram, sizeof(datagram), 1, header));
    WriteSeed(folder, "seed-user-packets", user);

    // Seven datagrams, within the eight a run accepts. The disconnect comes after the ping, so the
    // ping is sent while slot 1 is still connected.
    std::vector<uint8_t> system = {choice};
    VNET::PingPacket ping;
    ping.header = {VNET::kPing, 1003, kPeerSession, 7, 1};
    ping.echoedSessionId = 0;
    Append(system, datagram, VNET::WritePing(datagram, sizeof(datagram), ping));
    VNET::ConnectRequestPacket request;
    request.header = {VNET::kConnectRequest, 5, 0x4443, 9, 0};
    request.crc = frozen.DefaultConfig.CRC;
    Append(system, datagram, VNET::WriteConnectRequest(datagram, sizeof(datagram), request));
    Append(system, datagram, VNET::WriteRelayAnswer(datagram, sizeof(datagram), {0, 2, 11, 22}));
    Append(system, datagram, VNET::WriteRelayAnswer(datagram, sizeof(datagram), {0, 0, 5, 5}));
    Append(system, datagram, VNET::WriteRelayDrop(datagram, sizeof(datagram), 0x55));
    VNET::DisconnectPacket disconnect;
    disconnect.header = {VNET::kDisconnect, 0, kPeerSession, 7, 1};
    Append(system, datagram, VNET::WriteDisconnect(datagram, sizeof(datagram), disconnect));
    std::vector<uint8_t> broadcast(60, 0);
    // The first two bytes stay zero and the packet type follows them.
    broadcast[2] = VNET::kBroadcastDiscovery;
    Append(system, broadcast.data(), broadcast.size());
    WriteSeed(folder, "seed-system-packets", system);
}
}  // namespace

// The fuzzing engine calls this once before any input; without the environment variable no seeds
// are written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Sink sink;
    // Kept across runs, unlike the Owner, which is built anew so that connection state does not
    // carry over from one input to the next.
    static VNET::LibraryContext library{VNET::GlobalConfig(VNETGlobalProfile())};
    if (size < 1)
        return 0;
    Owner owner(library, TopologyFor(input[0]), sink.port);
    const uint16_t hostPort = owner.Reactor().Port();
    size_t at = 1;
    int datagrams = 0;
    while (at < size && datagrams < 8)
    {
        // A length byte that promises too much is cut to what remains: with size 5, at 1 and a
        // length byte of 9, min(10, 3) gives 3. The loop condition keeps the subtraction from
        // wrapping.
        const size_t length = std::min<size_t>(size_t(input[at]) + 1, size - at - 1);
        ++at;
        // Happens when the length byte is the input's last byte.
        if (length == 0)
            break;
        sink.SendTo(hostPort, input + at, length);
        at += length;
        ++datagrams;
    }
    // Loopback hands the datagrams over at once; the wait is only a bound.
    pollfd wait = {owner.Reactor().SocketHandle(), POLLIN, 0};
    // With nothing sent, the poll would just burn its full 100 ms.
    if (datagrams > 0)
        poll(&wait, 1, 100);
    uint32_t budget = 64;
    owner.Reactor().UpdateReceive(budget);
    // Checked before TakeEvents returns any buffers, so the count still includes those held by
    // waiting events.
    owner.CheckBounds();
    owner.Reactor().UpdateSend();
    owner.CheckBounds();
    owner.TakeEvents();
    sink.Drain();
    return 0;
}
