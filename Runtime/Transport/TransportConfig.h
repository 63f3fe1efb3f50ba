// Configuration of the VNET transport: the script-visible records a script fills
// (connection profile and configuration, host topology, global profile) and the
// frozen copies a host runs with, which derive the configuration CRC both peers
// compare, the largest timeout and the host-wide thresholds.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Transport/PacketFormats.h"

struct VNETConnectionProfile
{
    uint16_t PacketSize = 1500;
    uint16_t FragmentSize = 500;
    uint32_t ResendTimeout = 1200;
    uint32_t DisconnectTimeout = 2000;
    uint32_t ConnectTimeout = 2000;
    uint32_t MinUpdateTimeout = 10;
    uint32_t PingTimeout = 500;
    uint32_t ReducedPingTimeout = 100;
    uint32_t RelayConnectTimeout = 5000;
    uint32_t RelayKeepAliveTimeout = 5000;
    uint32_t AllCostTimeout = 20;
    uint32_t AckKind = 0;  // 0 none, 1 short (32 messages), 2 long (64); derived from the channels
    uint8_t IsAcksLong = 0;
    uint8_t NetworkDropThreshold = 5;
    uint8_t OverflowDropThreshold = 5;
    uint8_t MaxConnectionAttempt = 10;
    uint32_t AckDelay = 33;
    uint16_t MaxCombinedReliableMessageSize = 100;
    uint16_t MaxCombinedReliableMessageCount = 10;
    uint16_t MaxSentMessageQueueSize = 1024;

    // Refuses sizes that cannot hold the largest user packet header.
    bool SetPacketSize(uint16_t size);
};

class VNETConnectionConfig : public VNETConnectionProfile
{
public:
    VNETConnectionConfig() = default;
    VNETConnectionConfig(const VNETConnectionConfig& other);
    VNETConnectionConfig& operator=(const VNETConnectionConfig& other);

    // Returns the new channel's number, or 0 (logged) when 255 channels exist.
    uint8_t AddChannel(uint8_t qos);
    // Returns the channel's quality-of-service value, or 0 (logged) out of range.
    uint8_t GetChannel(uint8_t index) const;
    uint8_t GetChannelSize() const { return uint8_t(m_Channels.size()); }
    void SetAcks(bool isAcksLong);
    const std::vector<uint8_t>& Channels() const { return m_Channels; }

private:
    bool HasReliableChannel() const;
    std::vector<uint8_t> m_Channels;
};

struct VNETHostProfile
{
    explicit VNETHostProfile(uint16_t maxDefaultConnections = 0) : MaxDefaultConnections(maxDefaultConnections) {}
    uint16_t MaxDefaultConnections;
    uint16_t ReceivedPoolSize = 1024;
    uint16_t SentMessagePoolSize = 1024;
    float MessagePoolSizeGrowthFactor = 0.75f;
};

class VNETHostTopology : public VNETHostProfile
{
public:
    VNETHostTopology(const VNETConnectionConfig& defaultConfig, uint16_t maxDefaultConnections)
        : VNETHostProfile(maxDefaultConnections), DefaultConfig(defaultConfig) {}
    // Appends a copy; returns the new number of special configurations, or the
    // old one (logged) when 65535 are already there.
    uint16_t AddSpecialConnectionConfig(const VNETConnectionConfig& config);

    VNETConnectionConfig DefaultConfig;
    std::vector<VNETConnectionConfig> SpecialConfigs;
};

struct VNETGlobalProfile
{
    uint32_t ThreadAwakeTimeout = 10;
    uint8_t ReactorModel = 0;  // 0 select, 1 fixed rate, 2 poll; 3 or more acts as 0
    uint16_t ReactorMaximumReceivedMessages = 1024;
    uint16_t ReactorMaximumSentMessages = 1024;
    uint16_t MaxPacketSize = 2000;
};

struct VNETConnectionSimulatorConfig
{
    int32_t OutMinDelay = 0;
    int32_t OutAvgDelay = 0;
    int32_t InMinDelay = 0;
    int32_t InAvgDelay = 0;
    float PacketLossPercentage = 0.0f;
};

namespace VNET
{
enum ReactorModel : uint8_t
{
    kSelectReactor = 0,
    kFixRateReactor = 1,
    kPollReactor = 2,
};

// The QOSTYPES row of a value; unknown values are logged and act as Unreliable.
const QosRow& convert_qos(uint8_t qos);

struct ConnectionConfig : VNETConnectionProfile
{
    ConnectionConfig() = default;
    explicit ConnectionConfig(const VNETConnectionConfig& config);
    void InitCRC32();
    void CalculateMaxTimeout();

    std::vector<uint8_t> ChannelKinds;
    uint8_t ChannelCount = 0;
    uint32_t CRC = 0;  // the CRC-32 with its bytes reversed, as stored
    uint32_t MaxTimeout = 0;
};

// The standard CRC-32 of a configuration's covered fields, before byte reversal.
uint32_t ConfigurationCRC32(const std::vector<uint8_t>& channels, const VNETConnectionProfile& profile);

struct HostTopology
{
    explicit HostTopology(const VNETHostTopology& topology);
    void CalculateThresholdValues();
    // A host's receive buffers are the global packet buffers: a topology whose
    // packets could be larger is refused (logged) so a datagram always fits.
    bool FitsPacketBuffers(uint16_t maxPacketSize) const;
    const ConnectionConfig& Config(uint16_t index) const { return index == 0 ? DefaultConfig : SpecialConfigs[index - 1]; }

    uint16_t MaxDefaultConnections;
    uint16_t ReceivedPoolSize;
    uint16_t SentMessagePoolSize;
    float MessagePoolSizeGrowthFactor;
    ConnectionConfig DefaultConfig;
    uint16_t SpecialConfigsCount;
    std::vector<ConnectionConfig> SpecialConfigs;
    uint32_t MaxTimeout = 0;
    uint16_t MaxPacketSize = 0;
    uint16_t ConnectionSlots = 0;
    uint32_t TotalChannels = 0;
    uint16_t MinUpdateTimeout = 0;
};

struct GlobalConfig : VNETGlobalProfile
{
    GlobalConfig() = default;
    explicit GlobalConfig(const VNETGlobalProfile& profile) : VNETGlobalProfile(profile) {}
};

struct ConnectionSimulatorParams
{
    ConnectionSimulatorParams() = default;
    explicit ConnectionSimulatorParams(const VNETConnectionSimulatorConfig& config)
        : OutMinDelay(config.OutMinDelay), OutAvgDelay(config.OutAvgDelay), InMinDelay(config.InMinDelay),
          InAvgDelay(config.InAvgDelay), PacketLossPercentage(config.PacketLossPercentage) {}
    int32_t OutMinDelay = 0;
    int32_t OutAvgDelay = 0;
    int32_t InMinDelay = 0;
    int32_t InAvgDelay = 0;
    float PacketLossPercentage = 0.0f;
    uint32_t Working0 = 0;
    uint32_t Working1 = 0;
};
}  // namespace VNET
