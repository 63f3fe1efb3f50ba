// The user side of the VNET transport beside its anchors, in the same run:
// - BM_VnetFragmented64000/<configuration> / BM_PlainUdpFragments64000/<packet
//   bytes>: ten 64,000-byte messages on a reliable fragmented channel from one
//   host to another on loopback, each received whole by the other's script
//   side, against a plain UDP loop sending the same 128 fragments of every
//   message, packed as the transport packs them into packets of the
//   configuration's size (1500 for configuration 0, 16,000 for 1, 3 and 4,
//   61,000 for 2), and copying them into place. Configuration 0 is the default one (1500-byte
//   packets, a send pass every 10 ms); 1 the throughput settings a script has
//   (16,000-byte packets, 1 ms passes, acknowledgements after 1 ms and a
//   64-message window); 2 those with 61,000-byte packets; 3 those with a
//   reactor that never waits, a send every pass and acknowledgements due at
//   once; 4 configuration 3 on an unreliable fragmented channel (a lost
//   fragment loses its message, which the run reports as an error).
// - BM_WebSocketEcho10000/1 / BM_WebSocketEcho10000/0: 10,000 messages from a
//   libwebsockets client echoed back, through the transport's WebSocket host
//   (its reactor thread, the script side on this thread) against a plain
//   libwebsockets server echoing in its own callback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libwebsockets.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/VirtualWsUserHost.h"
#include "Tools/VnetProbe/HostHandle.h"

namespace
{
constexpr int kLargeMessages = 10;
constexpr int kLargeSize = 64000;
constexpr int kFragment = 500;

struct Socket
{
    int handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    Socket()
    {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        timeval wait{1, 0};
        setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~Socket() { close(handle); }
};

std::vector<uint8_t> LargeMessage(int number)
{
    std::vector<uint8_t> message(kLargeSize);
    for (int i = 0; i < kLargeSize; ++i)
        message[size_t(i)] = uint8_t(i * 13 + number);
    return message;
}

// The fragments go behind the 16-byte packet header, each behind the 8-byte
// message header the transport puts in front of it, as many to a datagram as
// a packet of the given size holds; each is received into place by its index.
void BM_PlainUdpFragments64000(benchmark::State& state)
{
    constexpr size_t kPacketHeader = 16, kMessageHeader = 8;
    const size_t packetBytes = size_t(state.range(0));
    const int perDatagram = int((packetBytes - kPacketHeader) / (kMessageHeader + kFragment));
    const int fragments = kLargeSize / kFragment;
    Socket from, to;
    std::vector<uint8_t> datagram(packetBytes);
    std::vector<uint8_t> assembled(kLargeSize);
    std::vector<uint8_t> received(packetBytes + 1);
    for (auto _ : state)
        for (int m = 0; m < kLargeMessages; ++m)
        {
            const std::vector<uint8_t> message = LargeMessage(m);
            for (int i = 0; i < fragments;)
            {
                size_t at = kPacketHeader;
                for (int n = 0; n < perDatagram && i < fragments; ++n, ++i)
                {
                    datagram[at + kMessageHeader - 1] = uint8_t(i);
                    std::memcpy(datagram.data() + at + kMessageHeader, message.data() + i * kFragment, kFragment);
                    at += kMessageHeader + kFragment;
                }
                sendto(from.handle, datagram.data(), at, 0, reinterpret_cast<sockaddr*>(&to.address), sizeof(to.address));
                const ssize_t got = recv(to.handle, received.data(), received.size(), 0);
                for (size_t read = kPacketHeader; got > 0 && read + kMessageHeader + kFragment <= size_t(got); read += kMessageHeader + kFragment)
                    std::memcpy(assembled.data() + received[read + kMessageHeader - 1] * kFragment, received.data() + read + kMessageHeader,
                                kFragment);
            }
            if (assembled != message)
                return state.SkipWithError("a message came damaged");
        }
}
BENCHMARK(BM_PlainUdpFragments64000)->Arg(1500)->Arg(16000)->Arg(61000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VnetFragmented64000(benchmark::State& state)
{
    VNETGlobalProfile global;
    VNETConnectionConfig config;
    if (state.range(0) >= 1)
    {
        global.ThreadAwakeTimeout = 1;
        global.MaxPacketSize = 16384;
        config.SetPacketSize(16000);
        config.MinUpdateTimeout = 1;
        config.AckDelay = 1;
        config.SetAcks(true);
    }
    if (state.range(0) >= 3)
    {
        // The reactor never waits and every pass sends and acknowledges: the
        // most a script can ask for, at the cost of a reactor spinning a core.
        // What is left is the protocol's own floor: a window of 64 reliable
        // messages, acknowledged at most once per millisecond of the
        // transport's clock, carries 64 fragments a millisecond.
        global.ThreadAwakeTimeout = 0;
        config.MinUpdateTimeout = 0;
        config.AckDelay = 0;
    }
    if (state.range(0) == 2)
    {
        // Packets as large as loopback carries whole: a fifth of a message each.
        global.MaxPacketSize = 62000;
        global.ReactorMaximumReceivedMessages = 600;
        global.ReactorMaximumSentMessages = 600;
        config.SetPacketSize(61000);
    }
    VNET::NetLibraryManager library(global);
    // Configuration 4 sends on an unreliable fragmented channel, which
    // promises what the plain loop does: no window, no acknowledgements.
    const uint8_t channel = state.range(0) == 4 ? VNET::UnreliableFragmented : VNET::ReliableFragmented;
    const VNETHostTopology topology = VnetDriver::MakeTopology({channel}, 1, config);
    VnetDriver::HostHandle server(library, topology), client(library, topology);
    if (!server.IsRunning() || !client.IsRunning())
        return state.SkipWithError("the hosts did not start");
    const uint16_t slot = client.Connect("127.0.0.1", server.Port());
    bool clientUp = false, serverUp = false;
    const auto connectDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(clientUp && serverUp) && std::chrono::steady_clock::now() < connectDeadline)
    {
        clientUp = clientUp || client.Pop().type == VnetDriver::EventType::kConnect;
        serverUp = serverUp || server.Pop().type == VnetDriver::EventType::kConnect;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!(clientUp && serverUp))
        return state.SkipWithError("the hosts did not connect");
    std::vector<std::vector<uint8_t>> messages;
    for (int m = 0; m < kLargeMessages; ++m)
        messages.push_back(LargeMessage(m));
    std::vector<uint8_t> buffer(kLargeSize);
    for (auto _ : state)
    {
        int sent = 0, received = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (received < kLargeMessages)
        {
            uint8_t error = 0;
            // At most four messages on their way: 512 fragments, within the
            // connection's queue of 1024 events.
            while (sent < kLargeMessages && sent - received < 4 &&
                   library.Send(client.Id(), slot, 0, messages[size_t(sent)].data(), kLargeSize, error))
                ++sent;
            int connection = 0, channel = 0, size = 0;
            while (library.PopDataFromHost(server.Id(), connection, channel, buffer.data(), kLargeSize, size, error) == VNET::kEventData)
            {
                if (size != kLargeSize || buffer != messages[size_t(received)])
                    return state.SkipWithError("a message came damaged or out of place");
                ++received;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return state.SkipWithError("messages missing");
            std::this_thread::yield();
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(kLargeMessages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VnetFragmented64000)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- WebSocket echo

constexpr int kWsMessages = 10000;
constexpr int kWsSize = 64;

struct EchoClient
{
    int sent = 0;
    int echoed = 0;
    bool closed = false;
};

int ClientCallback(lws* wsi, lws_callback_reasons reason, void*, void*, size_t)
{
    EchoClient* client = static_cast<EchoClient*>(lws_context_user(lws_get_context(wsi)));
    switch (reason)
    {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (client->sent < kWsMessages)
            {
                uint8_t frame[LWS_PRE + kWsSize] = {};
                frame[LWS_PRE] = 1;  // the channel byte
                std::memcpy(frame + LWS_PRE + 1, &client->sent, sizeof(client->sent));
                lws_write(wsi, frame + LWS_PRE, kWsSize, LWS_WRITE_BINARY);
                ++client->sent;
                lws_callback_on_writable(wsi);
            }
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0)
                ++client->echoed;
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_CLOSED:
            client->closed = true;
            break;
        default:
            break;
    }
    return 0;
}

lws_protocols s_ClientProtocols[] = {{"vornagame", &ClientCallback, 0, 0, 0, nullptr, 0}, {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

lws_context* ConnectClient(EchoClient& client, int port)
{
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = s_ClientProtocols;
    info.user = &client;
    lws_context* context = lws_create_context(&info);
    if (context == nullptr)
        return nullptr;
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = port;
    connect.path = "/";
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "vornagame";
    lws_client_connect_via_info(&connect);
    return context;
}

// The anchor: a plain libwebsockets server writing every message back from
// its own callback, with a per-connection queue as writes need.
struct EchoSession
{
    std::vector<std::vector<uint8_t>> pending;
};

int ServerCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length)
{
    EchoSession** session = static_cast<EchoSession**>(user);
    switch (reason)
    {
        case LWS_CALLBACK_ESTABLISHED:
            *session = new EchoSession();
            break;
        case LWS_CALLBACK_RECEIVE:
        {
            std::vector<uint8_t> frame(LWS_PRE + length);
            std::memcpy(frame.data() + LWS_PRE, in, length);
            (*session)->pending.push_back(std::move(frame));
            lws_callback_on_writable(wsi);
            break;
        }
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (!(*session)->pending.empty())
            {
                std::vector<uint8_t>& frame = (*session)->pending.front();
                lws_write(wsi, frame.data() + LWS_PRE, frame.size() - LWS_PRE, LWS_WRITE_BINARY);
                (*session)->pending.erase((*session)->pending.begin());
                if (!(*session)->pending.empty())
                    lws_callback_on_writable(wsi);
            }
            break;
        case LWS_CALLBACK_CLOSED:
            delete *session;
            *session = nullptr;
            break;
        default:
            break;
    }
    return 0;
}

lws_protocols s_ServerProtocols[] = {{"vornagame", &ServerCallback, sizeof(EchoSession*), 0, 0, nullptr, 0},
                                     {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

void BM_WebSocketEcho10000(benchmark::State& state)
{
    lws_set_log_level(LLL_ERR, nullptr);
    const bool throughTransport = state.range(0) == 1;
    std::unique_ptr<VNET::NetLibraryManager> library;
    lws_context* server = nullptr;
    int port = 0;
    if (throughTransport)
    {
        library.reset(new VNET::NetLibraryManager());
        const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 4);
        if (library->AddWsHost(&topology, "127.0.0.1", 0) != VNET::kWebSocketHostId)
            return state.SkipWithError("no WebSocket host");
        port = library->GetWsHost()->Port();
    }
    else
    {
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof(info));
        info.port = 0;
        info.iface = "127.0.0.1";
        info.protocols = s_ServerProtocols;
        server = lws_create_context(&info);
        lws_vhost* vhost = server != nullptr ? lws_get_vhost_by_name(server, "default") : nullptr;
        if (vhost == nullptr)
            return state.SkipWithError("no libwebsockets server");
        port = lws_get_vhost_listen_port(vhost);
    }
    std::vector<uint8_t> buffer(256);
    for (auto _ : state)
    {
        EchoClient client;
        lws_context* context = ConnectClient(client, port);
        if (context == nullptr)
            return state.SkipWithError("no client");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (client.echoed < kWsMessages && !client.closed && std::chrono::steady_clock::now() < deadline)
        {
            lws_service(context, -1);
            if (server != nullptr)
                lws_service(server, -1);
            if (library)
            {
                int host = 0, connection = 0, channel = 0, received = 0;
                uint8_t error = 0;
                for (;;)
                {
                    const int type = library->PopData(host, connection, channel, buffer.data(), int(buffer.size()), received, error);
                    if (type == VNET::kEventNothing)
                        break;
                    if (type == VNET::kEventData)
                        library->Send(host, connection, channel, buffer.data(), received, error);
                }
            }
        }
        lws_context_destroy(context);
        if (client.echoed < kWsMessages)
        {
            std::fprintf(stderr, "sent %d echoed %d closed %d\n", client.sent, client.echoed, int(client.closed));
            return state.SkipWithError("echoes missing");
        }
    }
    if (server != nullptr)
        lws_context_destroy(server);
    state.counters["messages_per_s"] = benchmark::Counter(double(kWsMessages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WebSocketEcho10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
