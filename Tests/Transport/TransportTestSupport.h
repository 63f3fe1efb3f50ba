// What the host tests share: a clock the tests move by hand, an encoder of
// datagrams written straight from the wire tables (independent of the
// transport's own writers), and a raw UDP socket that plays the peer.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Transport/TransportTime.h"

namespace TransportTest
{
using Bytes = std::vector<uint8_t>;

// While alive the transport reads this clock, in milliseconds.
class FakeClock
{
public:
    explicit FakeClock(double start = 100000.0);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(double milliseconds);
    void Set(double milliseconds);
    uint32_t Now() const;
};

// Big-endian unless named LE.
void Put8(Bytes& out, uint8_t v);
void Put16(Bytes& out, uint16_t v);
void Put32(Bytes& out, uint32_t v);
void Put16LE(Bytes& out, uint16_t v);
void Put32LE(Bytes& out, uint32_t v);
void Put64LE(Bytes& out, uint64_t v);
uint16_t Get16(const Bytes& in, size_t at);
uint32_t Get32(const Bytes& in, size_t at);
uint16_t Get16LE(const Bytes& in, size_t at);
uint32_t Get32LE(const Bytes& in, size_t at);

// System header: 0, type, packet ID, sender's session, sender's slot, receiver's slot.
Bytes SystemHeader(uint8_t type, uint16_t packetId, uint16_t session, uint16_t ownSlot, uint16_t peerSlot);
Bytes ConnectRequest(uint16_t packetId, uint16_t session, uint16_t ownSlot, uint32_t version, uint32_t crc);
Bytes Ping(uint16_t packetId, uint16_t session, uint16_t ownSlot, uint16_t peerSlot, uint32_t sentTime, uint32_t lastReceived,
           uint32_t delay, uint16_t echoedSession, uint8_t overflowRate = 0, uint8_t networkRate = 0);
Bytes Disconnect(uint16_t session, uint16_t ownSlot, uint16_t peerSlot, uint8_t reason);

struct MessageShape
{
    uint8_t channel = 0;
    uint8_t qos = 0;  // decides which header fields are written
    uint16_t reliableId = 0;
    uint8_t fragmentedId = 0, fragmentIndex = 0, fragmentCount = 0;
    uint8_t sequence = 0;
    Bytes payload;
    bool combined = false;
    int lengthAdjust = 0;  // added to the length field (malformed messages)
};
Bytes Message(const MessageShape& shape);
// User packet header (6, 12 or 16 bytes by ackKind) followed by the messages.
Bytes UserPacket(uint16_t receiverSlot, uint16_t packetId, uint16_t session, uint32_t ackKind, uint16_t newestReliable,
                 uint64_t mask, const std::vector<Bytes>& messages);

// A raw UDP socket on 127.0.0.1 speaking to one host port.
class RawPeer
{
public:
    explicit RawPeer(uint16_t hostPort);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    uint16_t Port() const { return m_Port; }
    void Send(const Bytes& datagram);
    // Runs pump and waits (bounded) for the next datagram from the host.
    bool Receive(Bytes& out, const std::function<void()>& pump, int timeoutMs = 5000);
    // The next datagram already here, without waiting beyond a short grace.
    bool TryReceive(Bytes& out, int graceMs = 0);
    // Connects as the requesting side: sends a request, reads the host's
    // ping and confirms it. Fills hostSlot and hostSession.
    bool Handshake(uint32_t crc, const std::function<void()>& pump);
    // Reads datagrams until one of the given type byte (a user packet when 0xFF).
    bool ReceiveOfType(uint8_t type, Bytes& out, const std::function<void()>& pump, int timeoutMs = 5000);

    uint16_t session = 0x2469;
    uint16_t slot = 7;
    uint16_t packetId = 1000;
    uint16_t hostSlot = 0;
    uint16_t hostSession = 0;

private:
    int m_Fd = -1;
    uint16_t m_Port = 0;
    sockaddr_in m_Host = {};
};

// The type of a datagram for ReceiveOfType: the system type, or 0xFF for a user packet.
uint8_t DatagramKind(const Bytes& datagram);
}  // namespace TransportTest
