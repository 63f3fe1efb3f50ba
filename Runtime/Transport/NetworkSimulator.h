// VNET::NetworkSimulator: latency and loss imposed on a host's traffic for
// development. Each outgoing packet, incoming packet and incoming ping is
// dropped, passed on at once, or held in a timing wheel until its delay has
// passed; delays follow a shifted exponential distribution with the
// configured minimum and average, capped at the maximum, and a held packet
// never leaves before the one held before it in the same direction.
//
// The player refuses every request for simulation, so nothing in it creates
// one; tests drive it directly.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Transport/TransportConfig.h"
#include "Runtime/Transport/TransportTime.h"

class MemoryPool;

namespace VNET
{
struct SimulatedPacket
{
    TimerLink links;  // first: the wheel's lists hold packets by it
    sockaddr_storage address;
    uint32_t addressLength;
    uint32_t length;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    static SimulatedPacket* FromLink(TimerLink* link) { return reinterpret_cast<SimulatedPacket*>(link); }
};

class NetworkSimulator;

// One slot of a wheel: the packets that fall due together.
struct SimulationPackets
{
    SimulationPackets() { head.next = head.prev = &head; }
    bool Empty() const { return head.next == &head; }
    // Returns every packet to the simulator's pool.
    void Cleanup();
    TimerLink head;
    NetworkSimulator* simulator = nullptr;
};

// The peer a packet belongs to, as the simulator needs it.
struct SimulatedConnection
{
    ConnectionSimulatorParams* params = nullptr;  // null: not simulated
    const sockaddr_storage* address = nullptr;
    uint32_t addressLength = 0;
};

class NetworkSimulator
{
public:
    NetworkSimulator(uint32_t maxPacketSize, uint32_t poolPackets, uint32_t granularity, uint32_t maxDelay);
    ~NetworkSimulator();
    NetworkSimulator(const NetworkSimulator&) = delete;
    NetworkSimulator& operator=(const NetworkSimulator&) = delete;

    // True when the simulator took the packet (dropped or held); false when
    // the caller is to send or handle it now.
    bool AddSendPacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length);
    bool AddReceivePacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length);
    bool AddPingPacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length);

    // The packets of one wheel now due, or null; hand the list back with ReleasePackets.
    SimulationPackets* GetSendPackets(uint32_t now);
    SimulationPackets* GetReceivePackets(uint32_t now);
    SimulationPackets* GetPingPackets(uint32_t now);
    void ReleasePackets(SimulationPackets* list);

    uint32_t SlotCount() const { return uint32_t(m_Send.slots.size()); }
    uint32_t Granularity() const { return m_Granularity; }
    void ReleasePacket(SimulatedPacket* packet);

private:
    struct Wheel
    {
        std::vector<SimulationPackets> slots;
        uint32_t current = 0;
        uint32_t nextTick = 0;
    };
    enum class Direction
    {
        kOutgoing,
        kIncoming,
    };

    bool HandlePacket(const SimulatedConnection& connection, const uint8_t* data, uint32_t length, Wheel& wheel, Direction direction);
    // The delay of one packet in milliseconds, capped at the maximum.
    uint32_t DrawDelay(uint32_t minimum, uint32_t average) const;
    SimulationPackets* Due(Wheel& wheel, uint32_t now);
    void InitWheel(Wheel& wheel, uint32_t now);

    std::unique_ptr<MemoryPool> m_Pool;
    Wheel m_Send;
    Wheel m_Receive;
    Wheel m_Ping;
    uint32_t m_MaxPacketSize;
    uint32_t m_Granularity;
    uint32_t m_MaxDelay;
};
}  // namespace VNET
