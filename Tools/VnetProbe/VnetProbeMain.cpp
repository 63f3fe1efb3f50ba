// vezod-vnet-probe: a VNET server host and a client host on 127.0.0.1, the
// client reaching the server through a seeded lossy forwarder (or, with
// --relay, through our relay server). The client sends numbered messages on a
// reliable, a reliable sequenced, an unreliable sequenced, a state-update and
// an unreliable channel; the probe prints what each channel delivered, the
// round-trip time and the loss both hosts measured, and ends with
// "vezod-vnet-probe: ok" when every channel kept its promise: reliable ones
// everything exactly once (the sequenced one in order), the unreliable
// sequenced one only increasing numbers, the state-update one its newest.
//
//   vezod-vnet-probe [--seed N] [--drop P] [--duplicate P] [--reorder P]
//                    [--messages N] [--relay] [--timeout SECONDS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"
#include "Tools/NetServers/VnetRelayServer.h"
#include "Tools/VnetProbe/LossyForwarder.h"
#include "Tools/VnetProbe/HostHandle.h"

namespace
{
// The message count is per channel, so the default of 200 means 1000 sends over the five channels.
struct Arguments
{
    VnetDriver::LossyForwarder::Options loss;
    int messages = 200;
    bool relay = false;
    double timeoutSeconds = 60.0;
};

// Sets the loss defaults first and lets the flags override them; when a flag is repeated, the last
// one wins. False makes main exit with 2.
bool Parse(int argc, char** argv, Arguments& arguments)
{
    arguments.loss.seed = 7;
    arguments.loss.drop = 0.1;
    arguments.loss.duplicate = 0.05;
    arguments.loss.reorder = 0.05;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        // A flag that needs a value but stands last matches no branch and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (flag == "--relay")
            arguments.relay = true;
        else if (flag == "--seed" && hasValue)
            arguments.loss.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (flag == "--drop" && hasValue)
            arguments.loss.drop = std::atof(argv[++i]);
        else if (flag == "--duplicate" && hasValue)
            arguments.loss.duplicate = std::atof(argv[++i]);
        else if (flag == "--reorder" && hasValue)
            arguments.loss.reorder = std::atof(argv[++i]);
        else if (flag == "--messages" && hasValue)
            arguments.messages = std::atoi(argv[++i]);
        else if (flag == "--timeout" && hasValue)
            arguments.timeoutSeconds = std::atof(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: vezod-vnet-probe [--seed N] [--drop P] [--duplicate P] [--reorder P] [--messages N] [--relay] "
                                 "[--timeout SECONDS]\n");
            return false;
        }
    }
    // Text that is not a number reads as 0 and is refused here together with negative counts. The
    // upper bound also limits the table of seen numbers main builds for each channel.
    return arguments.messages > 0 && arguments.messages <= 100000;
}

// The values are the channel numbers on the wire, so their order must match the list given to
// MakeTopology in main and the names below.
enum Channel : uint8_t
{
    kReliableChannel,
    kReliableSequencedChannel,
    kUnreliableSequencedChannel,
    kStateUpdateChannel,
    kUnreliableChannel,
    kChannelCount,
};
const char* const kChannelNames[kChannelCount] = {"Reliable", "ReliableSequenced", "UnreliableSequenced", "StateUpdate", "Unreliable"};

// Builds a 16-byte message whose first four bytes hold the number, the rest repeating its low
// byte. For 300 the filler is 44, as 300 - 256 = 44. The size must agree with the 16 that main
// passes to Send.
std::vector<uint8_t> Numbered(uint32_t number)
{
    std::vector<uint8_t> bytes(16, uint8_t(number));
    VNET::WriteU32(bytes.data(), number);
    return bytes;
}

// The numbers one channel delivered, in order of arrival; the checks at the end depend on that
// order.
struct Received
{
    std::vector<uint32_t> numbers;
};

using Clock = std::chrono::steady_clock;
}  // namespace

// Connects the two hosts, sends, waits for delivery, then judges each channel. Returns 0 when all
// checks hold, 1 when the run fails and 2 for bad arguments.
int main(int argc, char** argv)
{
    Arguments arguments;
    if (!Parse(argc, argv, arguments))
        return 2;

    // Loss above the default 5 % thresholds would make both sides slow down
    // until the connection gives up; the probe's loss is its own choice.
    VNETConnectionConfig config;
    config.NetworkDropThreshold = 90;
    config.OverflowDropThreshold = 90;
    config.RelayConnectTimeout = 200;
    const VNETHostTopology topology =
        VnetDriver::MakeTopology({VNET::Reliable, VNET::ReliableSequenced, VNET::UnreliableSequenced, VNET::StateUpdate, VNET::Unreliable}, 4,
                                 config);

    VNET::NetLibraryManager library;
    std::unique_ptr<VnetDriver::HostHandle> server(new VnetDriver::HostHandle(library, topology));
    std::unique_ptr<VnetDriver::HostHandle> client(new VnetDriver::HostHandle(library, topology));
    if (!server->IsRunning() || !client->IsRunning())
    {
        std::fprintf(stderr, "vezod-vnet-probe: the hosts could not start\n");
        return 1;
    }

    // One deadline covers connecting, sending and waiting for delivery together, so a slow connect
    // leaves less time for the rest. The default of 60.0 seconds becomes 60000 ms.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(int64_t(arguments.timeoutSeconds * 1000));
    std::unique_ptr<VnetDriver::LossyForwarder> forwarder;
    std::unique_ptr<VnetRelayServer> relay;
    std::atomic<bool> relayStop{false};
    std::thread relayThread;
    uint16_t slot = 0;
    if (arguments.relay)
    {
        relay.reset(new VnetRelayServer(0, std::chrono::milliseconds(30000)));
        if (!relay->Valid())
        {
            std::fprintf(stderr, "vezod-vnet-probe: the relay server could not start\n");
            return 1;
        }
        // The relay needs its own thread, because the main thread waits below for the registration
        // that the relay has to answer.
        relayThread = std::thread([&] {
            while (!relayStop.load())
                relay->Poll(5);
        });
        // The server registers network 0x1234 and the client asks for the same number further
        // down; that is how the relay can match them. The two hosts use different source and node
        // IDs.
        server->RegisterAtRelay(relay->Port(), 0x1234, 1, 1);
        uint8_t error = 0;
        // The client may ask for the network only after it is registered, so the connect event is
        // awaited first.
        while (library.PopRelayHostData(server->Id(), error) != VNET::kEventConnect && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("relay: registered with relay ID %d\n", int(server->Relay().ownRelayId));
        slot = client->ConnectThroughRelay(relay->Port(), 0x1234, 2, 2);
    }
    else
    {
        // The client is given the forwarder's port instead of the server's, so that its packets
        // pass through the simulated loss.
        forwarder.reset(new VnetDriver::LossyForwarder(server->Port(), arguments.loss));
        slot = client->Connect("127.0.0.1", forwarder->Port());
    }

    const Clock::time_point start = Clock::now();
    bool clientConnected = false;
    // 0 stands for not connected yet, since slot 0 is not a connection.
    uint16_t serverSide = 0;
    std::map<int, Received> received;
    std::vector<uint8_t> newestState;
    int disconnects = 0;
    // Advances the library and then empties both hosts' event queues, so the waiting loops below
    // must keep calling it. Only data arriving at the server is recorded, as the client is the
    // sender.
    auto pump = [&] {
        VnetDriver::Pump(library);
        for (VnetDriver::Event event = client->Pop(); event.type != VnetDriver::EventType::kNothing; event = client->Pop())
        {
            if (event.type == VnetDriver::EventType::kConnect)
                clientConnected = true;
            else if (event.type == VnetDriver::EventType::kDisconnect)
                ++disconnects;
        }
        for (VnetDriver::Event event = server->Pop(); event.type != VnetDriver::EventType::kNothing; event = server->Pop())
        {
            if (event.type == VnetDriver::EventType::kConnect)
                serverSide = event.connection;
            else if (event.type == VnetDriver::EventType::kDisconnect)
                ++disconnects;
            else if (event.type == VnetDriver::EventType::kData && event.bytes.size() >= 4)
            {
                // The size check above makes sure that the four bytes of the number are there to
                // read.
                received[event.channel].numbers.push_back(VNET::ReadU32(event.bytes.data()));
                if (event.channel == kStateUpdateChannel)
                    newestState = event.bytes;
            }
        }
    };
    // Both ends must report the connection: the server's slot number is needed for the statistics
    // at the end.
    while ((!clientConnected || serverSide == 0) && Clock::now() < deadline)
    {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!clientConnected || serverSide == 0)
    {
        std::fprintf(stderr, "vezod-vnet-probe: no connection\n");
        return 1;
    }
    std::printf("connected in %lld ms\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());

    // Sends pace themselves: a channel's message waits while the client's
    // queue or pools are full, which the reactor empties as it sends.
    int sent[kChannelCount] = {};
    // Each round offers one message per channel. A refused Send leaves the count alone, so the
    // same number is tried again in the next round and the channel's order is kept.
    while (Clock::now() < deadline)
    {
        bool progress = false;
        for (int channel = 0; channel < kChannelCount; ++channel)
            if (sent[channel] < arguments.messages &&
                client->Send(slot, uint8_t(channel), Numbered(uint32_t(sent[channel] + 1)).data(), 16))
            {
                ++sent[channel];
                progress = true;
            }
        pump();
        bool done = true;
        for (int channel = 0; channel < kChannelCount; ++channel)
            done = done && sent[channel] == arguments.messages;
        if (done)
            break;
        // Sleeps only when no channel could send; as long as one moves on, the loop runs at full
        // speed.
        if (!progress)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Until both reliable channels have everything, and the state update its newest.
    auto complete = [&] {
        // At least as many, not exactly: a duplicate may end the wait early, but the check of each
        // number below would show it. The state update is judged by its newest number, because
        // older ones may be replaced before they are sent.
        return received[kReliableChannel].numbers.size() >= size_t(arguments.messages) &&
               received[kReliableSequencedChannel].numbers.size() >= size_t(arguments.messages) && newestState.size() >= 4 &&
               VNET::ReadU32(newestState.data()) == uint32_t(arguments.messages);
    };
    while (!complete() && Clock::now() < deadline)
    {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stragglers of the unreliable channels: a little more time, bounded.
    for (int i = 0; i < 50; ++i)
    {
        // Adds at least 100 ms in all, 50 rounds of 2 ms. Late duplicates on the reliable channels
        // get the chance to show up here too.
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // A connection that broke during the run fails the probe, whatever was delivered before.
    bool ok = disconnects == 0;
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        const std::vector<uint32_t>& numbers = received[channel].numbers;
        bool once = true, increasing = true;
        // Indexed by the number itself, hence one element more than there are messages.
        std::vector<int> seen(size_t(arguments.messages) + 1, 0);
        for (size_t i = 0; i < numbers.size(); ++i)
        {
            // The range tests come first and stop the expression, so a number outside the table is
            // not used as an index. For 1, 2, 2 the count of 2 reaches 2 and once becomes false.
            if (numbers[i] == 0 || numbers[i] > uint32_t(arguments.messages) || ++seen[numbers[i]] > 1)
                once = false;
            // Strictly increasing: 1, 3, 5 passes, while 1, 3, 3 and 1, 3, 2 do not.
            if (i > 0 && numbers[i] <= numbers[i - 1])
                increasing = false;
        }
        bool kept = true;
        switch (channel)
        {
            case kReliableChannel:
                // No repeats, none out of range and the full count together mean that every number
                // arrived exactly once.
                kept = once && numbers.size() == size_t(arguments.messages);
                break;
            case kReliableSequencedChannel:
                // The same, with the order of arrival checked as well.
                kept = once && increasing && numbers.size() == size_t(arguments.messages);
                break;
            case kUnreliableSequencedChannel:
            case kStateUpdateChannel:
                // Gaps are allowed here, so 1, 4, 9 passes.
                kept = increasing;
                break;
            // The plain unreliable channel may lose, repeat or reorder, so there is nothing to
            // check.
            default:
                break;
        }
        ok = ok && kept;
        std::printf("channel %s: sent %d, delivered %zu%s%s\n", kChannelNames[channel], sent[channel], numbers.size(),
                    channel == kReliableSequencedChannel || channel == kUnreliableSequencedChannel || channel == kStateUpdateChannel
                        ? (increasing ? ", in order" : ", OUT OF ORDER")
                        : "",
                    kept ? "" : " (FAILED)");
    }
    if (!newestState.empty())
        std::printf("state update: newest %u\n", VNET::ReadU32(newestState.data()));
    // The statistics are asked for by host and slot, so they are read before the hosts are torn
    // down.
    uint8_t error = 0;
    std::printf("rtt: client %d ms, server %d ms\n", library.GetCurrentRtt(client->Id(), slot, error),
                library.GetCurrentRtt(server->Id(), serverSide, error));
    std::printf("lost packets: client %d, server %d\n", library.GetNetworkLostPacketNum(client->Id(), slot, error),
                library.GetNetworkLostPacketNum(server->Id(), serverSide, error));
    // There is no forwarder in a relay run.
    if (forwarder)
    {
        const VnetDriver::LossyForwarder::Counts counts = forwarder->GetCounts();
        std::printf("forwarder (seed %u): received %llu, forwarded %llu, dropped %llu, duplicated %llu, reordered %llu\n", arguments.loss.seed,
                    (unsigned long long)counts.received, (unsigned long long)counts.forwarded, (unsigned long long)counts.dropped,
                    (unsigned long long)counts.duplicated, (unsigned long long)counts.reordered);
    }
    // The hosts go first, while the relay thread still serves them. Then the thread is stopped and
    // joined, so nothing changes the relay's counters when they are printed.
    client.reset();
    server.reset();
    relayStop.store(true);
    if (relayThread.joinable())
        relayThread.join();
    if (relay)
        std::printf("relay: forwarded %llu, refused %llu\n", (unsigned long long)relay->Forwarded(), (unsigned long long)relay->Refused());
    std::printf("vezod-vnet-probe: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
