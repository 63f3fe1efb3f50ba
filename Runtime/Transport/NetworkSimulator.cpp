#include "Runtime/Transport/NetworkSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/MemoryPool.h"

namespace VNET
{
namespace
{
void LinkPacketFront(TimerLink& sentinel, TimerLink& member)
{
    member.next = sentinel.next;
    member.prev = &sentinel;
    sentinel.next->prev = &member;
    sentinel.next = &member;
}
}  // namespace

void SimulationPackets::Cleanup()
{
    while (!Empty())
    {
        TimerLink* link = head.next;
        Unlink(*link);
        simulator->ReleasePacket(SimulatedPacket::FromLink(link));
    }
}

NetworkSimulator::NetworkSimulator(uint32_t maxPacketSize, uint32_t poolPackets, uint32_t granularity, uint32_t maxDelay)
    : m_MaxPacketSize(maxPacketSize), m_Granularity(std::max<uint32_t>(granularity, 1)), m_MaxDelay(maxDelay)
{
    const size_t element = (sizeof(SimulatedPacket) + maxPacketSize + 15) / 16 * 16;
    const size_t bubble = (element * std::max<uint32_t>(poolPackets, 1) + 4096) / 4096 * 4096;
    m_Pool.reset(new MemoryPool(false, "SimPacketPool", int(element), int(bubble), kMemVnet, 16));
    const uint32_t now = GetCurrentTimeStamp();
    InitWheel(m_Send, now);
    InitWheel(m_Receive, now);
    InitWheel(m_Ping, now);
}

NetworkSimulator::~NetworkSimulator()
{
    for (Wheel* wheel : {&m_Send, &m_Receive, &m_Ping})
        for (SimulationPackets& slot : wheel->slots)
            slot.Cleanup();
}

void NetworkSimulator::InitWheel(Wheel& wheel, uint32_t now)
{
    wheel.slots = std::vector<SimulationPackets>(m_MaxDelay / m_Granularity + 1);
    for (SimulationPackets& slot : wheel.slots)
    {
        slot.head.next = slot.head.prev = &slot.head;
        slot.simulator = this;
    }
    wheel.current = 0;
    wheel.nextTick = now;
}

uint32_t NetworkSimulator::DrawDelay(uint32_t minimum, uint32_t average) const
{
    // u in (0, 1]: -ln(u) is finite, so no infinite delay reaches the conversion.
    const double u = (double(GetRand()) + 1.0) / 4294967296.0;
    const double spread = double(uint32_t(average - minimum));
    const double delay = double(minimum) - spread * std::log(u);
    if (delay >= double(m_MaxDelay))
        return m_MaxDelay;
    return uint32_t(delay);
}

bool NetworkSimulator::AddSendPacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length)
{
    return HandlePacket(connection, data, length, m_Send, Direction::kOutgoing);
}

bool NetworkSimulator::AddReceivePacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length)
{
    return HandlePacket(connection, data, length, m_Receive, Direction::kIncoming);
}

bool NetworkSimulator::AddPingPacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length)
{
    return HandlePacket(connection, data, length, m_Ping, Direction::kIncoming);
}

bool NetworkSimulator::HandlePacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length, Wheel& wheel,
                                    Direction direction)
{
    if (length > m_MaxPacketSize)
    {
        ErrorString(Format("packet length to big; packet length {%d}, max length {%d}", int(length), int(m_MaxPacketSize)).c_str());
        return false;
    }
    ConnectionSimulatorParams* params = connection.params;
    if (params == nullptr)
        return false;
    const bool outgoing = direction == Direction::kOutgoing;
    const float chance = float(GetRand()) * (1.0f / 4294967296.0f) * 100.0f;
    // Incoming packets drop on equality, so a loss of 0 still drops one whose draw is exactly 0.
    if (outgoing ? params->PacketLossPercentage > chance : params->PacketLossPercentage >= chance)
        return true;
    const uint32_t minimum = uint32_t(outgoing ? params->OutMinDelay : params->InMinDelay);
    const uint32_t average = uint32_t(outgoing ? params->OutAvgDelay : params->InAvgDelay);
    uint32_t delay = DrawDelay(minimum, average);
    if (delay / m_Granularity == 0)
        return false;
    const uint32_t now = GetCurrentTimeStamp();
    uint32_t& last = outgoing ? params->Working0 : params->Working1;
    if (VnetGtrThen32(last, now + delay))
        delay = last - now;
    last = now + delay;
    if (last == 0)
        last = 1;
    SimulatedPacket* packet = static_cast<SimulatedPacket*>(m_Pool->Allocate());
    if (packet == nullptr)
        return false;
    std::memset(static_cast<void*>(packet), 0, sizeof(*packet));
    if (connection.address != nullptr)
        std::memcpy(&packet->address, connection.address, std::min<size_t>(connection.addressLength, sizeof(packet->address)));
    packet->addressLength = std::min<uint32_t>(connection.addressLength, sizeof(packet->address));
    packet->length = length;
    if (length != 0)
        std::memcpy(packet->Data(), data, length);
    const uint32_t count = uint32_t(wheel.slots.size());
    const uint32_t steps = std::max<uint32_t>(delay / m_Granularity, 1);
    const uint32_t slot = steps >= count ? (wheel.current + count - 1) % count : (wheel.current + steps) % count;
    LinkPacketFront(wheel.slots[slot].head, packet->links);
    return true;
}

SimulationPackets* NetworkSimulator::Due(Wheel& wheel, uint32_t now)
{
    if (!VnetGtrThen32(now, wheel.nextTick))
        return nullptr;
    SimulationPackets* due = &wheel.slots[wheel.current];
    wheel.current = (wheel.current + 1) % uint32_t(wheel.slots.size());
    wheel.nextTick += m_Granularity;
    return due;
}

SimulationPackets* NetworkSimulator::GetSendPackets(uint32_t now)
{
    return Due(m_Send, now);
}

SimulationPackets* NetworkSimulator::GetReceivePackets(uint32_t now)
{
    return Due(m_Receive, now);
}

SimulationPackets* NetworkSimulator::GetPingPackets(uint32_t now)
{
    return Due(m_Ping, now);
}

void NetworkSimulator::ReleasePackets(SimulationPackets* list)
{
    if (list != nullptr)
        list->Cleanup();
}

void NetworkSimulator::ReleasePacket(SimulatedPacket* packet)
{
    m_Pool->Deallocate(packet);
}
}  // namespace VNET
