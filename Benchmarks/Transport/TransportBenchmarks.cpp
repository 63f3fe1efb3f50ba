// The VNET transport beside its anchors, in the same run. Ratios:
// - BM_VnetReliable100000/<configuration> / BM_PlainUdpLoop100000/<packet
//   bytes>: 100,000 64-byte messages on a reliable channel from one host to
//   another on loopback, every one received by the other's user side, against
//   a plain UDP send and receive loop of the same payloads packed as the
//   transport packs them: as many behind a 16-byte packet header, each with a
//   5-byte message header, as a packet of the configuration's size holds.
//   Configuration 0 is the default one (1500-byte packets, a send pass every
//   10 ms) beside the 1500-byte anchor; 1 is tuned for throughput through the
//   settings a script has (16,000-byte packets, 1 ms passes, up to 250
//   messages combined under one reliable ID) beside the 16,000-byte anchor.
// - BM_ReactorPassSixteenIdleHosts / BM_SelectSixteenSockets: one pass of the
//   select model over 16 hosts with nothing to do against select on the same
//   16 sockets alone.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Transport/Reactor.h"
#include "Runtime/Transport/VirtualUserHost.h"
#include "Tools/VnetProbe/HostHandle.h"

namespace
{
constexpr int kMessages = 100000;

struct PlainSocket
{
    int handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    PlainSocket()
    {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        timeval wait{1, 0};
        setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~PlainSocket() { close(handle); }
};

// The payloads go in datagrams of packetBytes as the transport fills its
// packets, and the receiver takes each message out by its length, as the
// transport's reader does; every serial is checked.
void BM_PlainUdpLoop100000(benchmark::State& state)
{
    constexpr size_t kPacketHeader = 16, kMessageHeader = 5, kPayload = 64;
    const size_t packetBytes = size_t(state.range(0));
    const size_t perDatagram = (packetBytes - kPacketHeader) / (kMessageHeader + kPayload);
    PlainSocket from, to;
    std::vector<uint8_t> datagram(packetBytes);
    std::vector<uint8_t> buffer(packetBytes + 1);
    for (auto _ : state)
    {
        int expected = 0;
        for (int i = 0; i < kMessages;)
        {
            size_t at = kPacketHeader;
            for (size_t n = 0; n < perDatagram && i < kMessages; ++n, ++i)
            {
                datagram[at] = 0;
                datagram[at + 1] = uint8_t(kMessageHeader + kPayload);
                std::memcpy(datagram.data() + at + kMessageHeader, &i, sizeof(i));
                at += kMessageHeader + kPayload;
            }
            sendto(from.handle, datagram.data(), at, 0, reinterpret_cast<sockaddr*>(&to.address), sizeof(to.address));
            const ssize_t got = recv(to.handle, buffer.data(), buffer.size(), 0);
            for (size_t read = kPacketHeader; got > 0 && read + kMessageHeader + kPayload <= size_t(got); read += buffer[read + 1])
            {
                int serial = -1;
                std::memcpy(&serial, buffer.data() + read + kMessageHeader, sizeof(serial));
                if (serial != expected++)
                    return state.SkipWithError("a message came out of place");
            }
        }
        if (expected != kMessages)
            return state.SkipWithError("messages missing");
    }
}
BENCHMARK(BM_PlainUdpLoop100000)->Arg(1500)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Settings
{
    VNETGlobalProfile global;
    VNETConnectionConfig config;
};

Settings SettingsFor(int64_t which)
{
    Settings settings;
    if (which == 1)
    {
        settings.global.ThreadAwakeTimeout = 1;
        settings.global.MaxPacketSize = 16384;
        settings.config.SetPacketSize(16000);
        settings.config.MinUpdateTimeout = 1;
        settings.config.MaxCombinedReliableMessageCount = 250;
        settings.config.SetAcks(true);
    }
    return settings;
}

void BM_VnetReliable100000(benchmark::State& state)
{
    const Settings settings = SettingsFor(state.range(0));
    VNET::NetLibraryManager library(settings.global);
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 1, settings.config);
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

    char message[64] = {};
    std::vector<uint8_t> seen(kMessages);
    for (auto _ : state)
    {
        std::fill(seen.begin(), seen.end(), 0);
        int sent = 0, received = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (received < kMessages)
        {
            // Sends wait whenever the message buffers are all out.
            while (sent < kMessages)
            {
                std::memcpy(message, &sent, sizeof(sent));
                if (!client.Send(slot, 0, message, sizeof(message)))
                    break;
                ++sent;
            }
            for (VnetDriver::Event event = server.Pop(); event.type != VnetDriver::EventType::kNothing; event = server.Pop())
            {
                int serial = -1;
                if (event.type == VnetDriver::EventType::kData && event.bytes.size() == sizeof(message))
                    std::memcpy(&serial, event.bytes.data(), sizeof(serial));
                if (serial < 0 || serial >= kMessages || seen[serial]++ != 0)
                    return state.SkipWithError("a message came twice or damaged");
                ++received;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return state.SkipWithError("messages missing");
            std::this_thread::yield();
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(kMessages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VnetReliable100000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr int kIdleHosts = 16;

// Sixteen hosts serviced by a select-model reactor run pass by pass on this
// thread, with no wait: each pass selects, finds nothing and lets every host
// run its send step.
struct IdleHosts
{
    IdleHosts() : library(VNET::GlobalConfig(Profile()))
    {
        const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable, VNET::Unreliable}, 2);
        reactor.reset(new VNET::Reactor(library));
        for (int i = 0; i < kIdleHosts; ++i)
        {
            hosts.emplace_back(new VNET::VirtualUserHost(topology, library));
            hosts.back()->Init("127.0.0.1", 0);
            hosts.back()->SetIntState(VNET::kHostAdding);
            reactor->AddOrder(hosts.back().get());
        }
        reactor->Run();
        while (reactor->GetOrderResult() != nullptr)
        {
        }
    }
    ~IdleHosts()
    {
        for (auto& host : hosts)
        {
            host->SetIntState(VNET::kHostRemoving);
            reactor->AddOrder(host.get());
        }
        reactor->Run();
        for (auto& host : hosts)
            host->SetIntState(VNET::kHostPending);
    }
    // No wait in select.
    static VNETGlobalProfile Profile()
    {
        VNETGlobalProfile profile;
        profile.ThreadAwakeTimeout = 0;
        profile.ReactorModel = VNET::kSelectReactor;
        return profile;
    }
    VNET::LibraryContext library;
    std::unique_ptr<VNET::Reactor> reactor;
    std::vector<std::unique_ptr<VNET::VirtualUserHost>> hosts;
};

void BM_ReactorPassSixteenIdleHosts(benchmark::State& state)
{
    IdleHosts idle;
    if (idle.reactor->ServicedHostCount() != kIdleHosts)
        return state.SkipWithError("the hosts were not taken");
    for (auto _ : state)
        idle.reactor->Run();
}
BENCHMARK(BM_ReactorPassSixteenIdleHosts)->UseRealTime();

void BM_SelectSixteenSockets(benchmark::State& state)
{
    IdleHosts idle;
    for (auto _ : state)
    {
        fd_set readable;
        FD_ZERO(&readable);
        int highest = -1;
        for (auto& host : idle.hosts)
        {
            const int handle = host->GetHost()->SocketHandle();
            FD_SET(handle, &readable);
            highest = std::max(highest, handle);
        }
        timeval none = {0, 0};
        benchmark::DoNotOptimize(select(highest + 1, &readable, nullptr, nullptr, &none));
    }
}
BENCHMARK(BM_SelectSixteenSockets)->UseRealTime();
}  // namespace
