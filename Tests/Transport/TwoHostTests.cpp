// Two VNET hosts in one library on 127.0.0.1, on the real clock: through a
// seeded lossy forwarder (drop, duplicate, reorder) in each reactor model,
// through our relay server, and the ways a connection ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetServers/VnetRelayServer.h"
#include "Tools/VnetProbe/LossyForwarder.h"
#include "Tools/VnetProbe/HostHandle.h"

namespace
{
using VnetDriver::Event;
using VnetDriver::EventType;
using SteadyClock = std::chrono::steady_clock;

// Loss above the default 5 % thresholds makes a sender slow down until the
// connection gives up, which is the protocol's answer to a bad line; these
// tests keep the loss and raise the thresholds instead.
VNETConnectionConfig LossTolerant()
{
    VNETConnectionConfig config;
    // The heaviest loss used in these tests is a drop setting of 0.2 with 0.05 each of duplicates
    // and reordering, so thresholds of 60 leave ample room and a disconnection during the loss is
    // a real failure.
    config.NetworkDropThreshold = 60;
    config.OverflowDropThreshold = 60;
    config.RelayConnectTimeout = 100;
    return config;
}

// The rest of the profile keeps its defaults, so the tests that vary the model differ in nothing
// else.
VNETGlobalProfile ProfileOf(VNET::ReactorModel model)
{
    VNETGlobalProfile profile;
    profile.ReactorModel = model;
    return profile;
}

// Both hosts' user sides, pumped from the test's thread.
class Pair
{
public:
    Pair(VNET::ReactorModel model, const VNETHostTopology& serverTopology, const VNETHostTopology& clientTopology)
        : library(ProfileOf(model)), server(library, serverTopology), client(library, clientTopology)
    {
        // A fatal ASSERT returns from its function and cannot stand in a constructor, so a host
        // that failed to start is reported here but the test body still runs.
        EXPECT_TRUE(server.IsRunning() && client.IsRunning());
    }
    // One round: a reactor pass in the poll model, then both event queues.
    void Pump()
    {
        // The transport makes progress in the poll model only inside this call, so it comes before
        // the queues are emptied: what the pass brings in is seen in the same round.
        VnetDriver::Pump(library);
        for (Event event = server.Pop(); event.type != EventType::kNothing; event = server.Pop())
            serverEvents.push_back(event);
        for (Event event = client.Pop(); event.type != EventType::kNothing; event = client.Pop())
            clientEvents.push_back(event);
        // The other models work on their own thread. The short sleep gives it time and keeps
        // PumpUntil from spinning.
        if (!VnetDriver::Polled(library))
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Tests done before each round and returns true as soon as it holds, without pumping if it
    // holds at the start. It may have side effects, and callers use that to send, collect or pop a
    // relay event once per round. The deadline is looked at only after done has failed, so a
    // result from the last round still counts. On timeout it returns false, and the caller must
    // assert on that.
    template <typename Done>
    bool PumpUntil(Done done, int timeoutMs = 20000)
    {
        const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            if (SteadyClock::now() > deadline)
                return false;
            Pump();
        }
        return true;
    }
    // Events stay in the vectors after they are looked at, so this answers for the whole time
    // since the vector was last cleared, not for the latest round.
    static bool Has(const std::vector<Event>& events, EventType type)
    {
        for (const Event& event : events)
            if (event.type == type)
                return true;
        return false;
    }
    // Returns the first match, or null when there is none, so callers wait with Has before they
    // dereference it. The pointer goes into the vector and may dangle after the next Pump adds
    // events.
    static const Event* Find(const std::vector<Event>& events, EventType type)
    {
        for (const Event& event : events)
            if (event.type == type)
                return &event;
        return nullptr;
    }

    // Declared before the hosts because both are built on it. Members are destroyed in reverse
    // order, so the hosts go first and the library outlives them.
    VNET::NetLibraryManager library;
    VnetDriver::HostHandle server;
    VnetDriver::HostHandle client;
    std::vector<Event> serverEvents;
    std::vector<Event> clientEvents;
};

// Twelve bytes that can be rebuilt from the number alone: the filler is number * 7 cut to a byte,
// and the first four bytes are then overwritten with the number. For 150 the filler is 1050 mod
// 256 = 26. A receiver reads the number, builds the message again and compares all the bytes.
std::vector<uint8_t> Numbered(uint32_t number)
{
    std::vector<uint8_t> bytes(12, uint8_t(number * 7));
    VNET::WriteU32(bytes.data(), number);
    return bytes;
}

// The position in this list is the channel number used below: 0 to 2 are unreliable, 3 to 5
// reliable, 6 and 7 state updates, 8 AllCost. Reordering it means changing each check that names a
// channel.
const std::vector<uint8_t> kEveryKind = {VNET::Unreliable,    VNET::UnreliableFragmented, VNET::UnreliableSequenced,
                                         VNET::Reliable,      VNET::ReliableFragmented,   VNET::ReliableSequenced,
                                         VNET::StateUpdate,   VNET::ReliableStateUpdate,  VNET::AllCost};

class TwoHostModelTest : public ::testing::TestWithParam<VNET::ReactorModel>
{
};

TEST_P(TwoHostModelTest, EveryChannelKindKeepsItsPromiseThroughALossyForwarder)
{
    // Both sides must use the same configuration, since a differing one is refused at connection.
    const VNETHostTopology topology = VnetDriver::MakeTopology(kEveryKind, 2, LossTolerant());
    Pair pair(GetParam(), topology, topology);
    LogCapture quiet;  // each duplicated datagram is reported as already received
    VnetDriver::LossyForwarder::Options loss;
    loss.seed = 1234;
    loss.drop = 0.1;
    loss.duplicate = 0.05;
    loss.reorder = 0.05;
    VnetDriver::LossyForwarder forwarder(pair.server.Port(), loss);
    ASSERT_TRUE(forwarder.Valid());
    // The client is given the forwarder's port, not the server's, so the handshake goes through
    // the loss as well.
    const uint16_t slot = pair.client.Connect("127.0.0.1", forwarder.Port());
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(pair.PumpUntil([&] {
        return Pair::Has(pair.clientEvents, EventType::kConnect) && Pair::Has(pair.serverEvents, EventType::kConnect);
    }));

    constexpr uint32_t kMessages = 150;
    uint32_t sent[9] = {};
    // Each round offers one message per channel. A refused Send leaves sent unchanged, so the same
    // number is tried again next round and no number is skipped. The temporary from Numbered lives
    // until the end of the full expression, long enough for the call.
    ASSERT_TRUE(pair.PumpUntil([&] {
        bool all = true;
        for (uint8_t channel = 0; channel < 9; ++channel)
        {
            if (sent[channel] < kMessages && pair.client.Send(slot, channel, Numbered(sent[channel] + 1).data(), 12))
                ++sent[channel];
            all = all && sent[channel] == kMessages;
        }
        return all;
    }));

    std::map<uint8_t, std::vector<uint32_t>> numbers;
    // Kept between calls of collect, so each server event is examined once although the vector
    // keeps them all.
    size_t taken = 0;
    auto collect = [&] {
        for (; taken < pair.serverEvents.size(); ++taken)
        {
            const Event& event = pair.serverEvents[taken];
            if (event.type != EventType::kData)
                continue;
            EXPECT_EQ(event.bytes.size(), 12u);
            EXPECT_EQ(event.bytes, Numbered(VNET::ReadU32(event.bytes.data())));
            numbers[event.channel].push_back(VNET::ReadU32(event.bytes.data()));
        }
    };
    // Waits only for what is promised to arrive: all 150 messages on channels 3, 4, 5 and 8, and
    // the final state on channel 7, whose earlier states may be replaced by newer ones. Channels
    // 0, 1, 2 and 6 may lose messages, so waiting for a count there could run into the timeout.
    const bool complete = pair.PumpUntil([&] {
        collect();
        return numbers[3].size() >= kMessages && numbers[4].size() >= kMessages && numbers[5].size() >= kMessages &&
               numbers[8].size() >= kMessages && !numbers[7].empty() && numbers[7].back() == kMessages;
    });
    EXPECT_TRUE(complete);
    // Stragglers: the reliable channels must not deliver more afterwards.
    for (int i = 0; i < 100; ++i)
        pair.Pump();
    collect();

    // Numbers outside 1 to 150 are skipped in the tally, which keeps the index in range, but the
    // size comparison at the end still catches them: 150 good messages and one stray make 151.
    auto exactlyOnce = [&](uint8_t channel) {
        std::vector<int> seen(kMessages + 1, 0);
        for (uint32_t number : numbers[channel])
            if (number >= 1 && number <= kMessages)
                ++seen[number];
        for (uint32_t number = 1; number <= kMessages; ++number)
            if (seen[number] != 1)
                return false;
        return numbers[channel].size() == kMessages;
    };
    // Strictly increasing, with gaps allowed: 1, 2, 5 passes, while 1, 2, 2 and 1, 3, 2 fail. An
    // empty or single-entry channel passes.
    auto increasing = [&](uint8_t channel) {
        for (size_t i = 1; i < numbers[channel].size(); ++i)
            if (numbers[channel][i] <= numbers[channel][i - 1])
                return false;
        return true;
    };
    auto atMostOnce = [&](uint8_t channel) {
        std::vector<int> seen(kMessages + 1, 0);
        // The range tests come first so that short-circuiting keeps a stray number from indexing
        // past seen.
        for (uint32_t number : numbers[channel])
            if (number < 1 || number > kMessages || ++seen[number] > 1)
                return false;
        return true;
    };
    EXPECT_TRUE(atMostOnce(0));
    EXPECT_TRUE(atMostOnce(1));
    EXPECT_TRUE(increasing(2));
    EXPECT_TRUE(exactlyOnce(3));
    EXPECT_TRUE(exactlyOnce(4));
    EXPECT_TRUE(exactlyOnce(5));
    // Together with the check before it this means exactly 1 to 150 in order. Channels 3, 4 and 8
    // are not held to any order.
    EXPECT_TRUE(increasing(5));
    EXPECT_TRUE(increasing(6));
    EXPECT_TRUE(increasing(7));
    EXPECT_EQ(numbers[7].back(), kMessages);  // the newest state, reliably
    EXPECT_TRUE(exactlyOnce(8));
    // The forwarder really did drop, duplicate and reorder.
    const VnetDriver::LossyForwarder::Counts counts = forwarder.GetCounts();
    EXPECT_GT(counts.dropped, 0u);
    EXPECT_GT(counts.duplicated, 0u);
    EXPECT_GT(counts.reordered, 0u);
    EXPECT_FALSE(Pair::Has(pair.serverEvents, EventType::kDisconnect));
    EXPECT_FALSE(Pair::Has(pair.clientEvents, EventType::kDisconnect));
}

INSTANTIATE_TEST_SUITE_P(Models, TwoHostModelTest, ::testing::Values(VNET::kSelectReactor, VNET::kFixRateReactor, VNET::kPollReactor),
                         [](const ::testing::TestParamInfo<VNET::ReactorModel>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // name suffixes.
                             return std::string(info.param == VNET::kSelectReactor ? "Select"
                                                : info.param == VNET::kFixRateReactor ? "FixRate"
                                                                                      : "Poll");
                         });

// One prepared message queued to two connections shares its buffers between
// them; through loss each connection still gets every message once, intact,
// with its own reliable numbering on retransmission.
TEST(TwoHostTest, MulticastReachesEveryConnectionOnceThroughLoss)
{
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable, VNET::ReliableFragmented}, 4, LossTolerant());
    // The pump in this test only empties event queues and sleeps, so it needs a model that runs by
    // itself; with the poll model nothing would move.
    VNET::NetLibraryManager library(ProfileOf(VNET::kSelectReactor));
    VnetDriver::HostHandle server(library, topology), first(library, topology), second(library, topology);
    LogCapture quiet;
    VnetDriver::LossyForwarder::Options loss;
    loss.seed = 99;
    loss.drop = 0.2;
    loss.duplicate = 0.05;
    loss.reorder = 0.05;
    // Each client has its own forwarder, so a message lost on one line can arrive on the other and
    // has to be sent again to one connection only.
    VnetDriver::LossyForwarder toFirst(server.Port(), loss), toSecond(server.Port(), loss);
    first.Connect("127.0.0.1", toFirst.Port());
    second.Connect("127.0.0.1", toSecond.Port());
    std::vector<uint16_t> serverSide;
    std::map<int, std::vector<Event>> received;
    auto pump = [&] {
        for (Event event = server.Pop(); event.type != EventType::kNothing; event = server.Pop())
            if (event.type == EventType::kConnect)
                serverSide.push_back(event.connection);
        for (VnetDriver::HostHandle* client : {&first, &second})
            for (Event event = client->Pop(); event.type != EventType::kNothing; event = client->Pop())
                received[client->Id()].push_back(event);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    };
    // One limit for connecting, sending and receiving together. The loops below end quietly when
    // it passes, and the checks after them report what is missing.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(30);
    while (serverSide.size() < 2 && SteadyClock::now() < deadline)
        pump();
    ASSERT_EQ(serverSide.size(), 2u);

    // Small reliable messages (which the reactor would combine if it could)
    // and fragmented ones of three fragments.
    constexpr uint32_t kMessages = 40;
    // The header has no increment: i moves on only once a message has been queued. Numbers 1 to 40
    // go out small on channel 0, 41 to 80 as 1100 bytes on channel 1, which at 500 bytes a
    // fragment makes 500, 500 and 100.
    for (uint32_t i = 1; i <= 2 * kMessages && SteadyClock::now() < deadline;)
    {
        const uint8_t channel = i <= kMessages ? 0 : 1;
        std::vector<uint8_t> message = channel == 0 ? Numbered(i) : std::vector<uint8_t>(1100, uint8_t(i));
        VNET::WriteU32(message.data(), i);
        uint8_t error = 0;
        // A refusal here is not an error: the loop pumps and prepares the same number again.
        if (!library.StartSendMulticast(server.Id(), channel, message.data(), int(message.size()), error))
        {
            pump();
            continue;
        }
        bool queued = true;
        for (uint16_t connection : serverSide)
            queued = library.SendMulticast(server.Id(), connection, error) && queued;
        // Runs even if queueing failed, and before the ASSERT and the pump: while a multicast is
        // prepared, the host refuses to receive or to start another one.
        EXPECT_TRUE(library.FinishSendMulticast(server.Id(), error));
        ASSERT_TRUE(queued) << int(error);
        ++i;
        pump();
    }
    auto complete = [&](int host) {
        size_t data = 0;
        for (const Event& event : received[host])
            data += event.type == EventType::kData ? 1 : 0;
        // Using >= keeps a duplicate from stalling the wait. If a duplicate hides a missing
        // message in this count, the tally per number below still finds it.
        return data >= 2 * kMessages;
    };
    while (!(complete(first.Id()) && complete(second.Id())) && SteadyClock::now() < deadline)
        pump();
    // Gives late duplicates at least 50 ms to show up before the tally.
    for (int i = 0; i < 100; ++i)
        pump();
    for (VnetDriver::HostHandle* client : {&first, &second})
    {
        SCOPED_TRACE(client->Id());
        std::vector<int> seen(2 * kMessages + 1, 0);
        for (const Event& event : received[client->Id()])
        {
            EXPECT_NE(event.type, EventType::kDisconnect);
            if (event.type != EventType::kData)
                continue;
            // This check and the range check below are fatal because going on would read past the
            // payload or index past seen.
            ASSERT_GE(event.bytes.size(), 4u);
            const uint32_t number = VNET::ReadU32(event.bytes.data());
            ASSERT_TRUE(number >= 1 && number <= 2 * kMessages) << number;
            ++seen[number];
            std::vector<uint8_t> expected = number <= kMessages ? Numbered(number) : std::vector<uint8_t>(1100, uint8_t(number));
            VNET::WriteU32(expected.data(), number);
            EXPECT_EQ(event.bytes, expected);
            EXPECT_EQ(event.channel, number <= kMessages ? 0 : 1);
        }
        for (uint32_t number = 1; number <= 2 * kMessages; ++number)
            EXPECT_EQ(seen[number], 1) << number;
    }
    EXPECT_GT(toFirst.GetCounts().dropped + toSecond.GetCounts().dropped, 0u);
}

TEST(TwoHostTest, ThroughTheRelayServer)
{
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable, VNET::Unreliable}, 2, LossTolerant());
    VnetRelayServer relay(0, std::chrono::milliseconds(30000));
    ASSERT_TRUE(relay.Valid());
    std::atomic<bool> stop{false};
    std::thread relayThread([&] {
        while (!stop.load())
            relay.Poll(5);
    });
    {
        // The inner scope destroys both hosts while the relay thread is still serving them; only
        // then is the relay stopped.
        Pair pair(VNET::kSelectReactor, topology, topology);
        pair.server.RegisterAtRelay(relay.Port(), 0xC0FFEE, 1, 1);
        // The server's registration must be confirmed before the client asks for it through the
        // relay. Relay events have a queue of their own, so Pair::Pump does not take them and the
        // condition pops one each round.
        ASSERT_TRUE(pair.PumpUntil([&] { return pair.server.PopRelay() == EventType::kConnect; }, 10000));
        const uint16_t slot = pair.client.ConnectThroughRelay(relay.Port(), 0xC0FFEE, 2, 2);
        ASSERT_NE(slot, 0);
        ASSERT_TRUE(pair.PumpUntil([&] {
            return Pair::Has(pair.clientEvents, EventType::kConnect) && Pair::Has(pair.serverEvents, EventType::kConnect);
        }));
        // Each side numbers its own slots, so the server has to send on the ID from its own
        // connect event, not on the client's slot.
        const uint16_t serverSlot = Pair::Find(pair.serverEvents, EventType::kConnect)->connection;
        EXPECT_EQ(pair.client.Connection(slot).relay.state, VNET::kRelayConnected);
        EXPECT_EQ(pair.server.Connection(serverSlot).relay.state, VNET::kRelayConnected);
        EXPECT_EQ(pair.client.Connection(slot).relay.peerRelayId, pair.server.Relay().ownRelayId);

        // All 100 messages are queued without pumping in between, so each side's send queue must
        // have room for 50.
        for (uint32_t i = 1; i <= 50; ++i)
        {
            ASSERT_TRUE(pair.client.Send(slot, 0, Numbered(i).data(), 12));
            ASSERT_TRUE(pair.server.Send(serverSlot, 0, Numbered(1000 + i).data(), 12));
        }
        auto count = [](const std::vector<Event>& events) {
            size_t n = 0;
            for (const Event& event : events)
                n += event.type == EventType::kData ? 1 : 0;
            return n;
        };
        // The exact comparison lets a surplus message seen before both sides are done fail the
        // wait by timeout.
        ASSERT_TRUE(pair.PumpUntil([&] { return count(pair.serverEvents) == 50 && count(pair.clientEvents) == 50; }));
        ASSERT_TRUE(pair.client.Disconnect(slot));
        ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.serverEvents, EventType::kDisconnect); }));
        // Error 0 marks an orderly end, in contrast to the kErrTimedOut of a dead line.
        EXPECT_EQ(Pair::Find(pair.serverEvents, EventType::kDisconnect)->error, 0);
        pair.server.LeaveRelay();
        ASSERT_TRUE(pair.PumpUntil([&] { return pair.server.PopRelay() == EventType::kDisconnect; }));
    }
    // The relay is single-threaded: its counts are read once its thread is done,
    // after it has read what is still on its way.
    stop.store(true);
    // Joining also makes the relay thread's writes visible here, and after it this thread may call
    // Poll itself.
    relayThread.join();
    relay.Poll(100);
    EXPECT_GT(relay.Forwarded(), 0u);
    EXPECT_EQ(relay.Registrations(), 0u);  // the host left, and its network's peers with it
}

TEST(TwoHostTest, ConfigurationMismatchIsRefused)
{
    VNETConnectionConfig other;
    // One differing field is enough: the other side keeps the default packet size of 1500.
    other.PacketSize = 1400;
    Pair pair(VNET::kSelectReactor, VnetDriver::MakeTopology({VNET::Reliable}, 2), VnetDriver::MakeTopology({VNET::Reliable}, 2, other));
    LogCapture log;
    const uint16_t slot = pair.client.Connect("127.0.0.1", pair.server.Port());
    ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.clientEvents, EventType::kDisconnect); }));
    const Event* refused = Pair::Find(pair.clientEvents, EventType::kDisconnect);
    EXPECT_EQ(refused->connection, slot);
    EXPECT_EQ(refused->error, VNET::kErrConfigMismatch);
    EXPECT_NE(log.Console().find("Log: Channel configuration mismatch\n"), std::string::npos);
    // The refusal happens before the server's user side hears of the peer, and it leaves the first
    // slot, number 1, free.
    EXPECT_FALSE(Pair::Has(pair.serverEvents, EventType::kConnect));
    EXPECT_EQ(pair.server.State(1), VNET::kConnFree);
}

TEST(TwoHostTest, ConnectionsEndAndSlotsAreReused)
{
    VNETConnectionConfig config = LossTolerant();
    // Short, so that the dead line at the end is noticed well within the 10 s wait.
    config.DisconnectTimeout = 600;
    config.PingTimeout = 200;
    const VNETHostTopology topology = VnetDriver::MakeTopology({VNET::Reliable}, 1, config);
    // With a single connection per host, the second Connect can succeed only if the first one's
    // slots were really released.
    Pair pair(VNET::kSelectReactor, topology, topology);
    VnetDriver::LossyForwarder forwarder(pair.server.Port(), VnetDriver::LossyForwarder::Options());

    // A disconnection reaches the peer, and both slots are free again.
    uint16_t slot = pair.client.Connect("127.0.0.1", forwarder.Port());
    // Both connect events must have been taken first, because a slot that is still connecting or
    // not yet reported refuses Disconnect.
    ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.serverEvents, EventType::kConnect) && Pair::Has(pair.clientEvents, EventType::kConnect); }));
    ASSERT_TRUE(pair.client.Disconnect(slot));
    ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.serverEvents, EventType::kDisconnect) && Pair::Has(pair.clientEvents, EventType::kDisconnect); }));
    EXPECT_EQ(pair.server.State(1), VNET::kConnFree);
    EXPECT_EQ(pair.client.State(slot), VNET::kConnFree);

    // The single server slot takes the next connection; then the line goes
    // dead and both sides give up with kErrTimedOut.
    pair.serverEvents.clear();
    // Without clearing both vectors, the waits below would find the first connection's events and
    // pass at once.
    pair.clientEvents.clear();
    slot = pair.client.Connect("127.0.0.1", forwarder.Port());
    ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.serverEvents, EventType::kConnect) && Pair::Has(pair.clientEvents, EventType::kConnect); }));
    EXPECT_EQ(Pair::Find(pair.serverEvents, EventType::kConnect)->connection, 1);
    LogCapture log;
    // Neither side is told anything, so each has to find out from silence on its own.
    forwarder.SetBlackHole(true);
    ASSERT_TRUE(pair.PumpUntil([&] { return Pair::Has(pair.serverEvents, EventType::kDisconnect) && Pair::Has(pair.clientEvents, EventType::kDisconnect); }, 10000));
    EXPECT_EQ(Pair::Find(pair.serverEvents, EventType::kDisconnect)->error, VNET::kErrTimedOut);
    EXPECT_EQ(Pair::Find(pair.clientEvents, EventType::kDisconnect)->error, VNET::kErrTimedOut);
}
}  // namespace
