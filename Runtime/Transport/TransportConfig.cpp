/*
 * Turns the records a script fills into the values a host runs with. The script-side records check
 * packet sizes, channel numbers and counts as they are entered, and log what they refuse. The
 * ConnectionConfig and HostTopology constructors then copy those records and derive the CRC, the
 * largest timeout and the host-wide limits from the copies. Later edits to a script's record
 * therefore don't reach an existing copy.
 */
#include "Runtime/Transport/TransportConfig.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"

bool VNETConnectionProfile::SetPacketSize(uint16_t size)
{
    // A size equal to the header limit passes; a refused one leaves the earlier PacketSize in
    // place.
    if (size < VNET::kMaxHeaderSize)
    {
        ErrorString(Format("Packet size {%d} is too small, min MTU {%d}", int(size), int(VNET::kMaxHeaderSize)).c_str());
        return false;
    }
    PacketSize = size;
    return true;
}

VNETConnectionConfig::VNETConnectionConfig(const VNETConnectionConfig& other)
    : VNETConnectionProfile(other), m_Channels(other.m_Channels)
{
    // Must follow the copy of the channels, because SetAcks searches them for a reliable one. It
    // can raise the copied AckKind to 2 but does not lower it.
    SetAcks(IsAcksLong != 0);
}

VNETConnectionConfig& VNETConnectionConfig::operator=(const VNETConnectionConfig& other)
{
    VNETConnectionProfile::operator=(other);
    m_Channels = other.m_Channels;
    SetAcks(IsAcksLong != 0);
    return *this;
}

bool VNETConnectionConfig::HasReliableChannel() const
{
    for (uint8_t qos : m_Channels)
        if (VNET::QosRowOf(qos).flags & VNET::kQosReliable)
            return true;
    return false;
}

uint8_t VNETConnectionConfig::AddChannel(uint8_t qos)
{
    // Keeps the count within uint8_t: channel numbers run from 0 to 254.
    if (m_Channels.size() >= 255)
    {
        ErrorString("exceeded channel limit, maximum allowed channels is 255");
        return 0;
    }
    m_Channels.push_back(qos);
    // An unreliable channel leaves AckKind alone, so a default-constructed configuration stays at
    // 0 until its first reliable channel.
    if (VNET::QosRowOf(qos).flags & VNET::kQosReliable)
        AckKind = IsAcksLong ? 2 : 1;
    return uint8_t(m_Channels.size() - 1);
}

uint8_t VNETConnectionConfig::GetChannel(uint8_t index) const
{
    if (index >= m_Channels.size())
    {
        ErrorString(Format("Channel num out of range max channel {%d} requested channel {%d}", int(m_Channels.size()) - 1, int(index)).c_str());
        return 0;
    }
    return m_Channels[index];
}

void VNETConnectionConfig::SetAcks(bool isAcksLong)
{
    // The flag is stored even without a reliable channel; AddChannel reads it when one is added
    // later.
    IsAcksLong = isAcksLong ? 1 : 0;
    // Turning long acknowledgements off again keeps an AckKind already at 2.
    if (isAcksLong && HasReliableChannel())
        AckKind = 2;
}

uint16_t VNETHostTopology::AddSpecialConnectionConfig(const VNETConnectionConfig& config)
{
    if (SpecialConfigs.size() >= 65535)
    {
        ErrorString("exceeded special config limit, maximum allowed channels is 65535");
        return uint16_t(SpecialConfigs.size());
    }
    SpecialConfigs.push_back(config);
    // The new count is also the index HostTopology::Config takes for this entry, since 0 there
    // selects the default configuration.
    return uint16_t(SpecialConfigs.size());
}

namespace VNET
{
const QosRow& convert_qos(uint8_t qos)
{
    // This only logs; the row for an unknown value is the one QosRowOf picks.
    if (qos >= kQosTypeCount)
        ErrorString(Format("Error: wrong qos type: {%d} Unreliable will use instead", int(qos)).c_str());
    return QosRowOf(qos);
}

namespace
{
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Most significant byte first, whatever the machine's byte order: 1500 in 2 bytes gives 0x05,
    // 0xDC.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}
}  // namespace

uint32_t ConfigurationCRC32(const std::vector<uint8_t>& channels, const VNETConnectionProfile& p)
{
    // Field order and widths are part of the result, so changing either changes the CRC that peers
    // compare. Two channels give 44 bytes: 2 + 4 for the sizes + 36 for nine timeouts + 2 for the
    // acknowledgement fields. Fields left out, such as AckDelay, may differ between peers without
    // affecting it.
    std::vector<uint8_t> bytes(channels);
    AppendBigEndian(bytes, p.PacketSize, 2);
    AppendBigEndian(bytes, p.FragmentSize, 2);
    const uint32_t timeouts[] = {p.ResendTimeout, p.DisconnectTimeout, p.ConnectTimeout, p.MinUpdateTimeout, p.PingTimeout,
                                 p.ReducedPingTimeout, p.RelayConnectTimeout, p.RelayKeepAliveTimeout, p.AllCostTimeout};
    for (uint32_t timeout : timeouts)
        AppendBigEndian(bytes, timeout, 4);
    bytes.push_back(uint8_t(p.AckKind));
    bytes.push_back(p.IsAcksLong);
    return CRCDone(CRCFeed(CRCBegin(), bytes.data(), bytes.size()));
}

ConnectionConfig::ConnectionConfig(const VNETConnectionConfig& config)
    : VNETConnectionProfile(config), ChannelKinds(config.Channels()), ChannelCount(config.GetChannelSize())
{
    InitCRC32();
    CalculateMaxTimeout();
}

void ConnectionConfig::InitCRC32()
{
    // 0x12345678 is stored as 0x78563412.
    CRC = __builtin_bswap32(ConfigurationCRC32(ChannelKinds, *this));
}

void ConnectionConfig::CalculateMaxTimeout()
{
    // The update interval is added to the largest timeout, not compared with it: the default
    // profile gives 5000 + 10 = 5010.
    MaxTimeout = std::max({ResendTimeout, DisconnectTimeout, ConnectTimeout, PingTimeout, ReducedPingTimeout,
                           RelayConnectTimeout, RelayKeepAliveTimeout, AllCostTimeout}) +
                 MinUpdateTimeout;
}

HostTopology::HostTopology(const VNETHostTopology& topology)
    : MaxDefaultConnections(topology.MaxDefaultConnections), ReceivedPoolSize(topology.ReceivedPoolSize),
      SentMessagePoolSize(topology.SentMessagePoolSize), MessagePoolSizeGrowthFactor(topology.MessagePoolSizeGrowthFactor),
      DefaultConfig(topology.DefaultConfig), SpecialConfigsCount(uint16_t(topology.SpecialConfigs.size()))
{
    SpecialConfigs.reserve(topology.SpecialConfigs.size());
    for (const VNETConnectionConfig& config : topology.SpecialConfigs)
        SpecialConfigs.emplace_back(config);
    // Runs last because it loops over the special configurations copied above.
    CalculateThresholdValues();
}

void HostTopology::CalculateThresholdValues()
{
    MaxTimeout = DefaultConfig.MaxTimeout;
    MaxPacketSize = DefaultConfig.PacketSize;
    MinUpdateTimeout = uint16_t(DefaultConfig.MinUpdateTimeout);
    // With 10 default connections and 2 special configurations this is 10 + 1 + 2 = 13 slots. If
    // the default has 3 channels and the special ones 1 and 2, TotalChannels becomes 3 * 11 + 1 +
    // 2 = 36.
    ConnectionSlots = uint16_t(MaxDefaultConnections + 1 + SpecialConfigsCount);
    TotalChannels = uint32_t(DefaultConfig.ChannelCount) * (uint32_t(MaxDefaultConnections) + 1);
    for (const ConnectionConfig& config : SpecialConfigs)
    {
        TotalChannels += config.ChannelCount;
        MaxTimeout = std::max(MaxTimeout, config.MaxTimeout);
        MaxPacketSize = std::max(MaxPacketSize, config.PacketSize);
        // The shortest update interval wins, while timeout and packet size take the largest.
        MinUpdateTimeout = std::min(MinUpdateTimeout, uint16_t(config.MinUpdateTimeout));
    }
}

bool HostTopology::FitsPacketBuffers(uint16_t maxPacketSize) const
{
    // Equal sizes fit; MaxPacketSize already covers the special configurations.
    if (MaxPacketSize > maxPacketSize)
    {
        ErrorString(Format("Error: topology packet size {%d} exceeds the global max packet size {%d}", int(MaxPacketSize), int(maxPacketSize)).c_str());
        return false;
    }
    return true;
}
}  // namespace VNET
