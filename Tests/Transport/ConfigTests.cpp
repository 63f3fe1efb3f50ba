// Connection configurations, topologies and their frozen copies: the refusals
// scripts can meet, the acknowledgement width the channels imply, the CRC both
// peers compare and the thresholds a host is sized by.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Transport/TransportConfig.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A bitwise CRC-32, independent of the engine's table-driven one.
uint32_t BitwiseCrc32(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes)
    {
        crc ^= byte;
        // Takes the bits lowest first. 0u - (crc & 1u) is 0 or all ones, so the polynomial is
        // applied only when the bit shifted out was 1: from crc = 1 one step gives 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Proves the helper on the well-known check value of CRC-32 first, as the next test relies on it
// for the expected CRC.
TEST(TransportConfigTest, StandardCrcOfTheCheckString)
{
    const std::vector<uint8_t> check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(BitwiseCrc32(check), 0xCBF43926u);
}

TEST(TransportConfigTest, FrozenDefaultConfigHasTheDocumentedCrcAndMaxTimeout)
{
    VNETConnectionConfig config;
    config.AddChannel(VNET::Reliable);
    config.AddChannel(VNET::Unreliable);
    const VNET::ConnectionConfig frozen(config);

    // Channels, then packet and fragment size and the nine timeouts big-endian,
    // then AckKind's low byte and IsAcksLong.
    const std::vector<uint8_t> bytes = {
        3, 0,                                     // channels
        0x05, 0xDC, 0x01, 0xF4,                   // 1500, 500
        0, 0, 0x04, 0xB0, 0, 0, 0x07, 0xD0,       // 1200, 2000
        0, 0, 0x07, 0xD0, 0, 0, 0, 0x0A,          // 2000, 10
        0, 0, 0x01, 0xF4, 0, 0, 0, 0x64,          // 500, 100
        0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88,       // 5000, 5000
        0, 0, 0, 0x14,                            // 20
        1, 0};
    // The stored CRC has its four bytes in reverse order to the plain CRC-32: a plain 0xCBF43926
    // would be stored as 0x2639F4CB.
    EXPECT_EQ(frozen.CRC, __builtin_bswap32(BitwiseCrc32(bytes)));
    // The longest timeout, 5000, plus MinUpdateTimeout, 10.
    EXPECT_EQ(frozen.MaxTimeout, 5010u);
    EXPECT_EQ(frozen.ChannelCount, 2);

    // Braces, because parentheses here would declare a function. Without channels the timeouts
    // still count, so MaxTimeout is unchanged.
    const VNET::ConnectionConfig empty{VNETConnectionConfig()};
    EXPECT_EQ(empty.ChannelCount, 0);
    EXPECT_EQ(empty.AckKind, 0u);
    EXPECT_EQ(empty.MaxTimeout, 5010u);
}

TEST(TransportConfigTest, CrcCoversChannelsAndTimeoutsButNotThresholds)
{
    VNETConnectionConfig base;
    base.AddChannel(VNET::Reliable);
    base.AddChannel(VNET::StateUpdate);
    const uint32_t crc = VNET::ConnectionConfig(base).CRC;

    struct Change
    {
        const char* what;
        void (*apply)(VNETConnectionConfig&);
        bool changesCrc;
    };
    // A value must differ from the default, or a false entry proves nothing: AllCostTimeout goes
    // from 20 to 21 and FragmentSize from 500 to 501.
    const Change changes[] = {
        {"AckDelay", [](VNETConnectionConfig& c) { c.AckDelay = 50; }, false},
        {"MaxConnectionAttempt", [](VNETConnectionConfig& c) { c.MaxConnectionAttempt = 3; }, false},
        {"NetworkDropThreshold", [](VNETConnectionConfig& c) { c.NetworkDropThreshold = 50; }, false},
        {"OverflowDropThreshold", [](VNETConnectionConfig& c) { c.OverflowDropThreshold = 50; }, false},
        {"MaxCombinedReliableMessageCount", [](VNETConnectionConfig& c) { c.MaxCombinedReliableMessageCount = 2; }, false},
        {"MaxSentMessageQueueSize", [](VNETConnectionConfig& c) { c.MaxSentMessageQueueSize = 8; }, false},
        {"AllCostTimeout", [](VNETConnectionConfig& c) { c.AllCostTimeout = 21; }, true},
        {"FragmentSize", [](VNETConnectionConfig& c) { c.FragmentSize = 501; }, true},
        {"long acks", [](VNETConnectionConfig& c) { c.SetAcks(true); }, true},
    };
    for (const Change& change : changes)
    {
        // A new copy of base for each change, so that changes do not add up.
        VNETConnectionConfig config = base;
        change.apply(config);
        EXPECT_EQ(VNET::ConnectionConfig(config).CRC != crc, change.changesCrc) << change.what;
    }

    // The same two channels in the other order: the CRC depends on their order too.
    VNETConnectionConfig swapped;
    swapped.AddChannel(VNET::StateUpdate);
    swapped.AddChannel(VNET::Reliable);
    EXPECT_NE(VNET::ConnectionConfig(swapped).CRC, crc);
}

TEST(TransportConfigTest, AckKindFollowsReliableChannelsAndNeverDropsFromLong)
{
    VNETConnectionConfig config;
    config.AddChannel(VNET::Unreliable);
    EXPECT_EQ(config.AckKind, 0u);
    // The reliable channel raises the kind to 1, and the unreliable one added after it does not
    // lower it.
    config.AddChannel(VNET::Reliable);
    config.AddChannel(VNET::Unreliable);
    EXPECT_EQ(config.AckKind, 1u);
    config.SetAcks(true);
    EXPECT_EQ(config.AckKind, 2u);
    // Clearing long acknowledgements resets the flag but keeps the kind at 2.
    config.SetAcks(false);
    EXPECT_EQ(config.AckKind, 2u);
    EXPECT_EQ(config.IsAcksLong, 0);

    // A copy applies its own IsAcksLong again.
    VNETConnectionConfig longAcks;
    longAcks.IsAcksLong = 1;
    longAcks.AddChannel(VNET::AllCost);
    EXPECT_EQ(longAcks.AckKind, 2u);
    VNETConnectionConfig onlyFlag;
    onlyFlag.AddChannel(VNET::ReliableSequenced);
    // Set after the channel, by writing the field, so nothing has used the flag until the copy is
    // made.
    onlyFlag.IsAcksLong = 1;
    const VNETConnectionConfig copy(onlyFlag);
    EXPECT_EQ(copy.AckKind, 2u);
}

TEST(TransportConfigTest, RefusalsAreLoggedAndLeaveTheRecordUnchanged)
{
    LogCapture log;
    VNETConnectionProfile profile;
    // 17 and 18 lie on both sides of the limit; the refused value leaves the default 1500.
    EXPECT_FALSE(profile.SetPacketSize(17));
    EXPECT_TRUE(log.Contains("Packet size {17} is too small, min MTU {18}"));
    EXPECT_EQ(profile.PacketSize, 1500);
    EXPECT_TRUE(profile.SetPacketSize(18));
    EXPECT_EQ(profile.PacketSize, 18);

    log.Clear();
    VNETConnectionConfig config;
    // Ids run from 0, so these take 0 to 253 and the next channel gets 254, the last one possible.
    for (int i = 0; i < 254; ++i)
        config.AddChannel(VNET::Unreliable);
    EXPECT_EQ(config.AddChannel(VNET::Reliable), 254);
    EXPECT_TRUE(log.Errors().empty());
    // A refused channel returns 0, which is also the first channel's id; the log line and the
    // unchanged size of 255 show the refusal.
    EXPECT_EQ(config.AddChannel(VNET::Reliable), 0);
    EXPECT_TRUE(log.Contains("exceeded channel limit, maximum allowed channels is 255"));
    EXPECT_EQ(config.GetChannelSize(), 255);

    EXPECT_EQ(config.GetChannel(254), VNET::Reliable);
    VNETConnectionConfig small;
    // StateUpdate is not 0, so the 0 returned for the missing channel 1 cannot be its neighbour's
    // type.
    small.AddChannel(VNET::StateUpdate);
    EXPECT_EQ(small.GetChannel(1), 0);
    EXPECT_TRUE(log.Contains("Channel num out of range max channel {0} requested channel {1}"));
}

TEST(TransportConfigTest, UnknownQosIsStoredAndActsAsUnreliable)
{
    LogCapture log;
    VNETConnectionConfig config;
    EXPECT_EQ(config.AddChannel(42), 0);
    EXPECT_EQ(config.GetChannel(0), 42);
    EXPECT_EQ(config.AckKind, 0u);
    const VNET::QosRow& row = VNET::convert_qos(42);
    // Compares addresses: the fallback must be the first row itself, not one with equal contents.
    EXPECT_EQ(&row, &VNET::QOSTYPES[0]);
    EXPECT_TRUE(log.Contains("Error: wrong qos type: {42} Unreliable will use instead"));
    EXPECT_EQ(VNET::convert_qos(VNET::AllCost).flags, 0x11u);
    EXPECT_EQ(VNET::convert_qos(VNET::ReliableFragmented).headerSize, 8u);
}

TEST(TransportConfigTest, TopologyThresholds)
{
    VNETConnectionConfig defaults;
    for (int i = 0; i < 3; ++i)
        defaults.AddChannel(VNET::Reliable);
    VNETConnectionConfig special;
    special.AddChannel(VNET::Unreliable);
    special.AddChannel(VNET::Unreliable);
    special.PacketSize = 1800;
    special.MinUpdateTimeout = 4;
    special.DisconnectTimeout = 9000;

    // Ten default connections and one special make 11, and there is one slot more: 12. Eleven
    // slots with 3 default channels and one with 2 give 35 channels.
    VNETHostTopology topology(defaults, 10);
    EXPECT_EQ(topology.AddSpecialConnectionConfig(special), 1);
    const VNET::HostTopology frozen(topology);
    EXPECT_EQ(frozen.ConnectionSlots, 12);
    EXPECT_EQ(frozen.TotalChannels, 35u);
    // Limits are taken across both configurations: the larger packet size, 1800, the smaller
    // update timeout, 4, and 9000 + 4 for MaxTimeout.
    EXPECT_EQ(frozen.MaxPacketSize, 1800);
    EXPECT_EQ(frozen.MinUpdateTimeout, 4);
    EXPECT_EQ(frozen.MaxTimeout, 9004u);
    EXPECT_EQ(frozen.Config(1).ChannelCount, 2);

    // The receive buffers are the global packet buffers: larger packets are refused.
    LogCapture log;
    EXPECT_TRUE(frozen.FitsPacketBuffers(2000));
    EXPECT_FALSE(frozen.FitsPacketBuffers(1799));
    EXPECT_TRUE(log.Contains("exceeds the global max packet size"));
}
}  // namespace
