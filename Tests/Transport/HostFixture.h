// The fixture of the host tests: one VNET host on 127.0.0.1 in the poll
// model, driven on the test's thread with a clock the test moves by a
// millisecond per pass, and a raw UDP socket playing its peer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Transport/Host.h"
#include "Tests/Transport/TransportTestSupport.h"
#include "Tools/VnetProbe/HostHandle.h"

namespace TransportTest
{
using VnetDriver::Event;
using VnetDriver::EventType;

constexpr uint8_t kUserPacket = 0xFF;

inline VNETGlobalProfile PollProfile()
{
    VNETGlobalProfile profile;
    profile.ReactorModel = VNET::kPollReactor;
    return profile;
}

class HostFixture : public ::testing::Test
{
protected:
    // A host with these channels on 127.0.0.1 and a raw peer aimed at it.
    void Open(const std::vector<uint8_t>& channels, VNETConnectionConfig config = VNETConnectionConfig(), uint16_t connections = 4,
              VNETGlobalProfile profile = PollProfile(), uint16_t receivedPool = 1024)
    {
        VNETHostTopology topology = VnetDriver::MakeTopology(channels, connections, config);
        topology.ReceivedPoolSize = receivedPool;
        m_Library.reset(new VNET::NetLibraryManager(profile));
        m_Host.reset(new VnetDriver::HostHandle(*m_Library, topology));
        ASSERT_TRUE(m_Host->IsRunning());
        m_Peer.reset(new RawPeer(m_Host->Port()));
        m_Crc = m_Host->Topology().DefaultConfig.CRC;
    }
    void TearDown() override
    {
        m_Host.reset();
        m_Library.reset();
    }
    // One millisecond passes, then one reactor pass.
    void Pump()
    {
        m_Clock.Advance(1);
        VnetDriver::Pump(*m_Library);
    }
    std::function<void()> Pumper()
    {
        return [this] { Pump(); };
    }
    // Pumps until the host's user side has an event (bounded).
    Event NextEvent(int passes = 3000)
    {
        for (int i = 0; i < passes; ++i)
        {
            Event event = m_Host->Pop();
            if (event.type != EventType::kNothing)
                return event;
            Pump();
        }
        return Event();
    }
    // The raw peer connects; the host's connect event is taken. Its slot.
    uint16_t ConnectPeer(RawPeer& peer)
    {
        EXPECT_TRUE(peer.Handshake(m_Crc, Pumper()));
        const Event connected = NextEvent();
        EXPECT_EQ(connected.type, EventType::kConnect);
        EXPECT_EQ(connected.connection, peer.hostSlot);
        return connected.connection;
    }
    uint16_t ConnectPeer() { return ConnectPeer(*m_Peer); }
    // A user packet from the raw peer with these messages.
    void SendUser(const std::vector<Bytes>& messages, uint16_t newestAck = 0, uint64_t mask = 0)
    {
        const uint32_t ackKind = m_Host->Topology().DefaultConfig.AckKind;
        m_Peer->Send(UserPacket(m_Peer->hostSlot, ++m_Peer->packetId, m_Peer->session, ackKind, newestAck, mask, messages));
    }
    // Throws away what the raw peer has been sent so far.
    void DrainPeerDatagrams()
    {
        Bytes stale;
        while (m_Peer->TryReceive(stale, 0))
        {
        }
    }
    std::vector<Event> Drain(int passes = 50)
    {
        std::vector<Event> events;
        for (int i = 0; i < passes; ++i)
        {
            Pump();
            for (Event event = m_Host->Pop(); event.type != EventType::kNothing; event = m_Host->Pop())
                events.push_back(event);
        }
        return events;
    }

    FakeClock m_Clock;
    std::unique_ptr<VNET::NetLibraryManager> m_Library;
    std::unique_ptr<VnetDriver::HostHandle> m_Host;
    std::unique_ptr<RawPeer> m_Peer;
    uint32_t m_Crc = 0;
};

inline MessageShape Shape(uint8_t channel, uint8_t qos, uint16_t reliableId, uint8_t sequence, Bytes payload)
{
    MessageShape shape;
    shape.channel = channel;
    shape.qos = qos;
    shape.reliableId = reliableId;
    shape.sequence = sequence;
    shape.payload = std::move(payload);
    return shape;
}
}  // namespace TransportTest
