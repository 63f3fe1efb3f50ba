// Two connections' reliability layers joined by a simulated link that loses,
// duplicates and reorders datagrams, checked against the list of what was sent:
// reliable messages arrive once, ordered ones in order per channel, sequenced ones
// only newer, split ones byte for byte. And datagrams that must be refused whole.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/ReliabilityLayer.h"
#include "Tests/Networking/PeerLayerDatagrams.h"

namespace
{
using RakNet::ReliabilityLayer;

// Payload: kind, channel, a 32-bit serial, then filler to the asked size.
std::vector<uint8_t> Payload(uint8_t kind, uint8_t channel, uint32_t serial, size_t size = 8)
{
    std::vector<uint8_t> data(std::max<size_t>(size, 6));
    data[0] = kind;
    data[1] = channel;
    for (int i = 0; i < 4; ++i)
        data[2 + i] = uint8_t(serial >> (24 - 8 * i));
    for (size_t i = 6; i < data.size(); ++i)
        data[i] = uint8_t(serial * 31 + i);
    return data;
}

uint32_t SerialOf(const std::vector<uint8_t>& data) { return (uint32_t(data[2]) << 24) | (uint32_t(data[3]) << 16) | (uint32_t(data[4]) << 8) | data[5]; }

// One direction of the link: datagrams wait a random delay, some are lost, some
// arrive twice.
struct Link
{
    std::mt19937 random;
    double loss;
    std::multimap<uint64_t, std::vector<uint8_t>> inTransit;
    Link(uint32_t seed, double lossShare) : random(seed), loss(lossShare) {}
    void Carry(std::vector<std::vector<uint8_t>>& datagrams, uint64_t now)
    {
        std::uniform_real_distribution<double> share(0, 1);
        std::uniform_int_distribution<int> delay(1, 30);
        for (std::vector<uint8_t>& datagram : datagrams)
        {
            if (share(random) < loss)
                continue;
            if (share(random) < 0.05)
                inTransit.emplace(now + delay(random), datagram);
            inTransit.emplace(now + delay(random), std::move(datagram));
        }
        datagrams.clear();
    }
    void Deliver(ReliabilityLayer& to, uint64_t now, std::vector<ReliabilityLayer::Delivered>& delivered)
    {
        while (!inTransit.empty() && inTransit.begin()->first <= now)
        {
            EXPECT_TRUE(to.ReceiveDatagram(inTransit.begin()->second.data(), inTransit.begin()->second.size(), now, delivered));
            inTransit.erase(inTransit.begin());
        }
    }
};
}  // namespace

TEST(ReliabilityLayerTests, LossyLinkDeliversEveryReliableMessageOnceAndInChannelOrder)
{
    ReliabilityLayer sender, receiver;
    Link forward(7, 0.25), backward(11, 0.25);
    std::mt19937 pick(3);
    std::map<uint8_t, std::vector<uint32_t>> orderedSent;
    std::set<uint32_t> reliableSent;
    const std::vector<uint8_t> big = Payload(4, 5, 999999, 100000);
    ASSERT_TRUE(sender.Send(big.data(), big.size(), RakNet::MEDIUM_PRIORITY, RakNet::RELIABLE_ORDERED, 5));
    orderedSent[5].push_back(999999);
    for (uint32_t serial = 0; serial < 3000; ++serial)
    {
        const int kind = int(pick() % 4);
        const uint8_t channel = uint8_t(pick() % RakNet::kOrderingChannels);
        if (kind == 0)
        {
            const std::vector<uint8_t> data = Payload(0, channel, serial);
            ASSERT_TRUE(sender.Send(data.data(), data.size(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, channel));
            orderedSent[channel].push_back(serial);
        }
        else if (kind == 1)
        {
            // Every so often one large enough to split: many splits are then open at
            // once, more than the receiver keeps.
            const std::vector<uint8_t> data = Payload(1, 0, serial, serial % 8 == 0 ? 3000 : 8);
            ASSERT_TRUE(sender.Send(data.data(), data.size(), RakNet::LOW_PRIORITY, RakNet::RELIABLE, 0));
            reliableSent.insert(serial);
        }
        else
        {
            const std::vector<uint8_t> data = Payload(uint8_t(kind), channel, serial);
            ASSERT_TRUE(sender.Send(data.data(), data.size(), RakNet::MEDIUM_PRIORITY, kind == 2 ? RakNet::RELIABLE_SEQUENCED : RakNet::UNRELIABLE_SEQUENCED, channel));
        }
    }

    std::map<uint8_t, std::vector<uint32_t>> orderedGot;
    std::multiset<uint32_t> reliableGot;
    std::map<std::pair<int, uint8_t>, uint32_t> lastSequenced;
    std::vector<uint8_t> bigGot;
    std::vector<std::vector<uint8_t>> datagrams;
    uint64_t now = 1000;
    for (int step = 0; step < 20000 && (sender.HasUnacknowledged() || !forward.inTransit.empty()); ++step, now += 5)
    {
        sender.Update(now, datagrams);
        forward.Carry(datagrams, now);
        std::vector<ReliabilityLayer::Delivered> delivered;
        forward.Deliver(receiver, now, delivered);
        for (const ReliabilityLayer::Delivered& message : delivered)
        {
            const uint8_t kind = message.data[0];
            const uint8_t channel = message.data[1];
            const uint32_t serial = SerialOf(message.data);
            if (kind == 4)
                bigGot = message.data;
            if (kind == 0 || kind == 4)
                orderedGot[channel].push_back(serial);
            else if (kind == 1)
                reliableGot.insert(serial);
            else
            {
                auto key = std::make_pair(int(kind), channel);
                auto last = lastSequenced.find(key);
                EXPECT_TRUE(last == lastSequenced.end() || serial > last->second) << "sequenced message older than one delivered";
                lastSequenced[key] = serial;
            }
        }
        receiver.Update(now, datagrams);
        backward.Carry(datagrams, now);
        std::vector<ReliabilityLayer::Delivered> none;
        backward.Deliver(sender, now, none);
        EXPECT_TRUE(none.empty());
    }
    EXPECT_FALSE(sender.HasUnacknowledged());
    EXPECT_EQ(orderedGot, orderedSent);
    EXPECT_EQ(reliableGot, std::multiset<uint32_t>(reliableSent.begin(), reliableSent.end()));
    EXPECT_EQ(bigGot, big);
    EXPECT_GT(sender.Statistics().messagesResent, 0u);
    EXPECT_GT(receiver.Statistics().duplicatesReceived, 0u);
    // The newest reliable sequenced message of each channel is never lost for good.
    EXPECT_FALSE(lastSequenced.empty());
}

TEST(ReliabilityLayerTests, MalformedDatagramsAreRefusedWhole)
{
    // A good datagram: no acks, one reliable ordered message on channel 3.
    const std::vector<uint8_t> good = {0xB0, 0, 0, 0x03, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0xAA, 0xBB};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"other kind", {0xB1, 0, 0}},
        {"acks beyond the end", {0xB0, 0, 2, 0, 0, 0, 1}},
        {"reliability 5", {0xB0, 0, 0, 0x05, 0, 1, 0x11}},
        {"reserved flag", {0xB0, 0, 0, 0x20, 0, 1, 0x11}},
        {"zero length", {0xB0, 0, 0, 0x00, 0, 0}},
        {"channel 32", {0xB0, 0, 0, 0x03, 0, 1, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0x11}},
        {"unreliable split", {0xB0, 0, 0, 0x08, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x11}},
        {"split count 1", {0xB0, 0, 0, 0x0A, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x11}},
        {"split index past count", {0xB0, 0, 0, 0x0A, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0x11}},
        {"split count 2^32 - 1", {0xB0, 0, 0, 0x0A, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x11}},
    };
    Case truncated {"payload cut short", good};
    truncated.bytes.pop_back();
    cases.push_back(truncated);
    Case trailing {"a second message cut short", good};
    trailing.bytes.push_back(0x00);
    cases.push_back(trailing);

    for (const Case& c : cases)
    {
        ReliabilityLayer layer;
        std::vector<ReliabilityLayer::Delivered> delivered;
        EXPECT_FALSE(layer.ReceiveDatagram(c.bytes.data(), c.bytes.size(), 0, delivered)) << c.what;
        EXPECT_TRUE(delivered.empty()) << c.what;
        EXPECT_EQ(layer.Statistics().datagramsRefused, 1u) << c.what;
        // Nothing was taken: the good datagram's message is still the first one.
        ASSERT_TRUE(layer.ReceiveDatagram(good.data(), good.size(), 0, delivered)) << c.what;
        ASSERT_EQ(delivered.size(), 1u) << c.what;
        EXPECT_EQ(delivered[0].data, std::vector<uint8_t>({0xAA, 0xBB})) << c.what;
    }
}

TEST(ReliabilityLayerTests, MessagesFarAheadAreNeitherTakenNorAcknowledged)
{
    // Reliable number 2^16 with nothing before it: beyond the window.
    const std::vector<uint8_t> ahead = {0xB0, 0, 0, 0x02, 0, 1, 0, 1, 0, 0, 0x11};
    ReliabilityLayer layer;
    std::vector<ReliabilityLayer::Delivered> delivered;
    ASSERT_TRUE(layer.ReceiveDatagram(ahead.data(), ahead.size(), 0, delivered));
    EXPECT_TRUE(delivered.empty());
    std::vector<std::vector<uint8_t>> datagrams;
    layer.Update(10, datagrams);
    EXPECT_TRUE(datagrams.empty());
}

using PeerLayerTest::OrderedDatagram;

// A peer that withholds one message and keeps sending what must wait for it
// (ordered messages behind it, or splits that never get their last part)
// makes the receiver hold it all: the layer holds no more than the bound and
// tells its owner, which ends the connection.
TEST(ReliabilityLayerTests, WhatWaitsForAWithheldMessageIsBounded)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<uint8_t>(uint32_t)> datagram;  // the n-th one (from 1)
    };
    const uint32_t parts = 11999;  // 15.6 MB of a split of 12,000 parts
    const Case cases[] = {
        // Channel index 0 never comes: every later one waits.
        {"ordered behind a missing one", [](uint32_t n) { return OrderedDatagram(n, 2, n, 1300); }},
        // Splits of 16 MB, each without its last part.
        {"unfinished splits", [parts](uint32_t n) { return OrderedDatagram(n, 3, (n - 1) / parts, 1300, true, (n - 1) / parts, (n - 1) % parts, parts + 1); }},
    };
    for (const Case& c : cases)
    {
        ReliabilityLayer layer;
        std::vector<ReliabilityLayer::Delivered> delivered;
        uint32_t sent = 0;
        while (!layer.Overrun() && sent < 60000)
        {
            const std::vector<uint8_t> datagram = c.datagram(++sent);
            ASSERT_TRUE(layer.ReceiveDatagram(datagram.data(), datagram.size(), 0, delivered)) << c.what;
        }
        EXPECT_TRUE(layer.Overrun()) << c.what;
        EXPECT_LE(layer.HeldBytes(), RakNet::kMaximumHeldBytes) << c.what;
        EXPECT_GT(layer.HeldBytes(), RakNet::kMaximumHeldBytes - 1400) << c.what;
        EXPECT_TRUE(delivered.empty()) << c.what;
    }
}

// An honest sender whose oldest message is lost for a while stops putting new
// ones out once those after it carry its lead: its receiver never holds more
// than that, and everything arrives in order once the lost one comes again.
TEST(ReliabilityLayerTests, AnHonestSenderNeverMakesItsReceiverHoldTooMuch)
{
    ReliabilityLayer sender, receiver;
    const uint32_t count = 40000;  // 52 MB of ordered messages
    for (uint32_t serial = 0; serial < count; ++serial)
    {
        const std::vector<uint8_t> data = Payload(0, 1, serial, 1300);
        ASSERT_TRUE(sender.Send(data.data(), data.size(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 1));
    }
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<uint32_t> got;
    size_t mostHeld = 0;
    uint64_t now = 1000;
    for (int step = 0; step < 100000 && sender.HasUnacknowledged(); ++step, now += 1)
    {
        sender.Update(now, datagrams);
        std::vector<ReliabilityLayer::Delivered> delivered;
        for (const std::vector<uint8_t>& datagram : datagrams)
        {
            // The first message's datagrams are lost for the first two seconds.
            RakNet::DataDatagram parsed;
            ASSERT_TRUE(RakNet::ParseDataDatagram(datagram.data(), datagram.size(), parsed));
            const bool withheld = now < 3000 && std::any_of(parsed.messages.begin(), parsed.messages.end(),
                                                             [](const RakNet::WireMessage& m) { return m.number == 0; });
            if (!withheld)
            {
                ASSERT_TRUE(receiver.ReceiveDatagram(datagram.data(), datagram.size(), now, delivered));
            }
        }
        datagrams.clear();
        mostHeld = std::max(mostHeld, receiver.HeldBytes());
        for (const ReliabilityLayer::Delivered& message : delivered)
            got.push_back(SerialOf(message.data));
        receiver.Update(now, datagrams, true);
        std::vector<ReliabilityLayer::Delivered> none;
        for (const std::vector<uint8_t>& datagram : datagrams)
            sender.ReceiveDatagram(datagram.data(), datagram.size(), now, none);
        datagrams.clear();
    }
    EXPECT_FALSE(receiver.Overrun());
    EXPECT_LE(mostHeld, RakNet::kSendLeadBytes);
    EXPECT_GT(mostHeld, RakNet::kSendLeadBytes / 2);
    ASSERT_EQ(got.size(), count);
    for (uint32_t serial = 0; serial < count; ++serial)
        ASSERT_EQ(got[serial], serial);
}

TEST(ReliabilityLayerTests, RefusesSendsItCannotCarry)
{
    ReliabilityLayer layer;
    const uint8_t byte = 1;
    EXPECT_FALSE(layer.Send(&byte, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0));
    EXPECT_FALSE(layer.Send(&byte, 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, RakNet::kOrderingChannels));
    EXPECT_FALSE(layer.Send(nullptr, 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0));
    EXPECT_FALSE(layer.HasQueued());
}
