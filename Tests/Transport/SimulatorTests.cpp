// The network simulator on its own: loss, delays drawn from the configured
// distribution and capped, the order of held packets, the wheel's wrap and
// the refusal of oversized packets. The clock is moved by hand and the random
// source seeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Transport/NetworkSimulator.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/TransportTestSupport.h"

namespace
{
using namespace TransportTest;

VNET::ConnectionSimulatorParams Params(int outMin, int outAverage, float loss)
{
    VNETConnectionSimulatorConfig config;
    config.OutMinDelay = outMin;
    config.OutAvgDelay = outAverage;
    config.InMinDelay = outMin;
    config.InAvgDelay = outAverage;
    config.PacketLossPercentage = loss;
    return VNET::ConnectionSimulatorParams(config);
}

// Takes every packet due up to the clock's reading, with the time it came out.
void Collect(VNET::NetworkSimulator& simulator, FakeClock& clock, std::vector<std::pair<uint32_t, uint16_t>>& out)
{
    while (VNET::SimulationPackets* due = simulator.GetSendPackets(clock.Now()))
    {
        for (VNET::TimerLink* at = due->head.next; at != &due->head; at = at->next)
        {
            const uint8_t* data = VNET::SimulatedPacket::FromLink(at)->Data();
            out.emplace_back(clock.Now(), uint16_t(data[0] | data[1] << 8));
        }
        simulator.ReleasePackets(due);
    }
}

// A packet tagged with its number.
bool AddTagged(VNET::NetworkSimulator& simulator, const VNET::SimulatedConnection& connection, uint16_t tag)
{
    const uint8_t data[2] = {uint8_t(tag), uint8_t(tag >> 8)};
    return simulator.AddSendPacket(connection, data, 2);
}

TEST(NetworkSimulatorTest, LossAndImmediatePassing)
{
    FakeClock clock;
    VNET::SeedRand(11);
    VNET::NetworkSimulator simulator(1500, 64, 10, 1000);
    VNET::ConnectionSimulatorParams clear = Params(0, 0, 0.0f);
    VNET::ConnectionSimulatorParams lost = Params(0, 0, 100.0f);
    VNET::SimulatedConnection passing{&clear, nullptr, 0};
    VNET::SimulatedConnection dropping{&lost, nullptr, 0};
    VNET::SimulatedConnection plain{nullptr, nullptr, 0};
    const uint8_t data[8] = {};
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_FALSE(simulator.AddSendPacket(passing, data, 8));
        EXPECT_TRUE(simulator.AddSendPacket(dropping, data, 8));
        EXPECT_FALSE(simulator.AddSendPacket(plain, data, 8));
    }
    LogCapture log;
    std::vector<uint8_t> huge(1501);
    EXPECT_FALSE(simulator.AddSendPacket(dropping, huge.data(), 1501));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"packet length to big; packet length {1501}, max length {1500}"});
}

// Independent connections: each delay is minimum + exponential, capped; the
// wheel hands a packet out in the tick its delay ends.
TEST(NetworkSimulatorTest, DelaysFollowTheDistribution)
{
    FakeClock clock;
    VNET::SeedRand(12345);
    VNET::NetworkSimulator simulator(64, 4096, 10, 1000);
    constexpr int kPackets = 4000;
    std::vector<VNET::ConnectionSimulatorParams> params(kPackets, Params(100, 150, 0.0f));
    std::vector<uint32_t> sentAt(kPackets);
    std::vector<std::pair<uint32_t, uint16_t>> out;
    for (int i = 0; i < kPackets; ++i)
    {
        sentAt[i] = clock.Now();
        VNET::SimulatedConnection connection{&params[i], nullptr, 0};
        ASSERT_TRUE(AddTagged(simulator, connection, uint16_t(i)));
        if (i % 4 == 3)
        {
            clock.Advance(1);
            Collect(simulator, clock, out);
        }
    }
    for (int ms = 0; ms < 1200; ++ms)
    {
        clock.Advance(1);
        Collect(simulator, clock, out);
    }
    ASSERT_EQ(out.size(), size_t(kPackets));
    double total = 0;
    uint32_t longest = 0;
    for (const auto& leaving : out)
    {
        const uint32_t delay = leaving.first - sentAt[leaving.second];
        EXPECT_GE(delay, 100u);
        EXPECT_LE(delay, 1000u + 10u);
        longest = std::max(longest, delay);
        total += delay;
    }
    // 150 on average, plus up to a tick of waiting for the wheel.
    EXPECT_GT(total / kPackets, 148.0);
    EXPECT_LT(total / kPackets, 162.0);
    EXPECT_GT(longest, 300u);
}

TEST(NetworkSimulatorTest, APacketNeverLeavesBeforeTheOneHeldBeforeIt)
{
    FakeClock clock;
    VNET::SeedRand(77);
    VNET::NetworkSimulator simulator(64, 4096, 10, 1000);
    VNET::ConnectionSimulatorParams params = Params(20, 120, 0.0f);
    VNET::SimulatedConnection connection{&params, nullptr, 0};
    std::vector<std::pair<uint32_t, uint16_t>> out;
    uint16_t held = 0;
    for (uint16_t i = 0; i < 1000; ++i)
    {
        held += AddTagged(simulator, connection, i) ? 1 : 0;
        for (int ms = 0; ms < 5; ++ms)
        {
            clock.Advance(1);
            Collect(simulator, clock, out);
        }
    }
    for (int ms = 0; ms < 1200; ++ms)
    {
        clock.Advance(1);
        Collect(simulator, clock, out);
    }
    ASSERT_EQ(out.size(), size_t(held));
    EXPECT_GT(held, 900);  // the few under a tick went out at once
    // Each packet is scheduled no earlier than the one before; the wheel
    // rounds a delay down to its ticks, so one may leave at most a tick sooner.
    std::vector<uint32_t> leftAt(1000, 0);
    for (const auto& leaving : out)
        leftAt[leaving.second] = leaving.first;
    for (size_t i = 1; i < leftAt.size(); ++i)
        EXPECT_GE(leftAt[i] + simulator.Granularity(), leftAt[i - 1]) << i;

    // A short delay right after a long one is stretched to the long one's time.
    params.OutMinDelay = 20;
    params.OutAvgDelay = 20;
    const uint32_t before = params.Working0 = clock.Now() + 400;
    ASSERT_TRUE(AddTagged(simulator, connection, 5000));
    EXPECT_EQ(params.Working0, before);
}

}  // namespace
