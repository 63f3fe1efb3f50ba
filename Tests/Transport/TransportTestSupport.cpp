/*
 * Gives transport tests a clock moved by hand, builders for datagrams laid out byte by byte, and a
 * raw UDP peer on loopback. SystemHeader starts the connect, ping and disconnect packets, while
 * UserPacket joins blocks made by Message behind its own header. RawPeer sends such datagrams and,
 * while waiting for answers, keeps calling the caller's pump so that a host driven from the same
 * thread can make progress. Its Handshake stores the host's slot and session, which later packets
 * to that host need.
 */
#include "Tests/Transport/TransportTestSupport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace TransportTest
{
namespace
{
// One reading shared by all FakeClock objects; atomic so that another thread may read the time
// while the test moves it.
std::atomic<double> g_FakeNow{0.0};
double ReadFakeClock()
{
    return g_FakeNow.load();
}

// The per-message header fields by quality-of-service value.
struct Kind
{
    bool reliable, fragmented, sequenced;
};
// Decides which optional fields Message writes. A value without a case, such as 0, gets none, so
// the payload follows the 3-byte header directly.
Kind KindOf(uint8_t qos)
{
    switch (qos)
    {
        case 1: return {false, true, false};
        case 2: return {false, false, true};
        case 3: return {true, false, false};
        case 4: return {true, true, false};
        case 5: return {true, false, true};
        case 6: return {false, false, true};
        case 7: return {true, false, true};
        case 8: return {true, false, false};
        default: return {false, false, false};
    }
}
}  // namespace

FakeClock::FakeClock(double start)
{
    // The start value is stored before the source is installed, so no reader sees the time a
    // previous clock left behind.
    g_FakeNow.store(start);
    VNET::SetTimeStampSource(&ReadFakeClock);
}

FakeClock::~FakeClock()
{
    VNET::SetTimeStampSource(nullptr);
}

void FakeClock::Advance(double milliseconds)
{
    // Load and store are separate steps, so only one thread at a time may move the clock.
    g_FakeNow.store(g_FakeNow.load() + milliseconds);
}

void FakeClock::Set(double milliseconds)
{
    g_FakeNow.store(milliseconds);
}

uint32_t FakeClock::Now() const
{
    // Converting a double beyond the 32-bit range straight to uint32_t is undefined; going through
    // 64 bits makes it wrap, so 4294967303.9 reads as 7.
    return uint32_t(uint64_t(g_FakeNow.load()));
}

void Put8(Bytes& out, uint8_t v) { out.push_back(v); }
void Put16(Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void Put32(Bytes& out, uint32_t v) { Put16(out, uint16_t(v >> 16)), Put16(out, uint16_t(v)); }
void Put16LE(Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32LE(Bytes& out, uint32_t v) { Put16LE(out, uint16_t(v)), Put16LE(out, uint16_t(v >> 16)); }
void Put64LE(Bytes& out, uint64_t v) { Put32LE(out, uint32_t(v)), Put32LE(out, uint32_t(v >> 32)); }
// The getters use at(), so a datagram that is too short throws std::out_of_range instead of being
// read past its end.
uint16_t Get16(const Bytes& in, size_t at) { return uint16_t(in.at(at) << 8 | in.at(at + 1)); }
uint32_t Get32(const Bytes& in, size_t at) { return uint32_t(Get16(in, at)) << 16 | Get16(in, at + 2); }
uint16_t Get16LE(const Bytes& in, size_t at) { return uint16_t(in.at(at + 1) << 8 | in.at(at)); }
uint32_t Get32LE(const Bytes& in, size_t at) { return uint32_t(Get16LE(in, at + 2)) << 16 | Get16LE(in, at); }

// Yields 11 bytes: a zero word, the type at offset 2, packet ID at 3, session at 5, the sender's
// slot at 7 and the receiver's at 9. The zero word sets it apart from a user packet, which has the
// receiver's slot there.
Bytes SystemHeader(uint8_t type, uint16_t packetId, uint16_t session, uint16_t ownSlot, uint16_t peerSlot)
{
    Bytes out;
    Put16(out, 0);
    Put8(out, type);
    Put16(out, packetId);
    Put16(out, session);
    Put16(out, ownSlot);
    Put16(out, peerSlot);
    return out;
}

Bytes ConnectRequest(uint16_t packetId, uint16_t session, uint16_t ownSlot, uint32_t version, uint32_t crc)
{
    // The receiver's slot is 0 because the host has not assigned one yet.
    Bytes out = SystemHeader(1, packetId, session, ownSlot, 0);
    Put32(out, version);
    Put32LE(out, crc);
    return out;
}

Bytes Ping(uint16_t packetId, uint16_t session, uint16_t ownSlot, uint16_t peerSlot, uint32_t sentTime, uint32_t lastReceived,
           uint32_t delay, uint16_t echoedSession, uint8_t overflowRate, uint8_t networkRate)
{
    // The 11-byte header and 16 bytes of fields make the 27 bytes Handshake checks for, with
    // sentTime at offset 11. The echoed session is little-endian, unlike the session in the
    // header.
    Bytes out = SystemHeader(4, packetId, session, ownSlot, peerSlot);
    Put32(out, sentTime);
    Put32(out, lastReceived);
    Put32(out, delay);
    Put8(out, overflowRate);
    Put8(out, networkRate);
    Put16LE(out, echoedSession);
    return out;
}

Bytes Disconnect(uint16_t session, uint16_t ownSlot, uint16_t peerSlot, uint8_t reason)
{
    Bytes out = SystemHeader(3, 0, session, ownSlot, peerSlot);
    Put32LE(out, 0x00010001);
    Put8(out, reason);
    return out;
}

Bytes Message(const MessageShape& shape)
{
    const Kind kind = KindOf(shape.qos);
    Bytes fields;
    // The optional fields have a fixed order: reliable ID, fragment bytes, sequence.
    if (kind.reliable)
        Put16(fields, shape.reliableId);
    if (kind.fragmented)
        fields.insert(fields.end(), {shape.fragmentedId, shape.fragmentIndex, shape.fragmentCount});
    if (kind.sequenced)
        Put8(fields, shape.sequence);
    Bytes out;
    Put8(out, shape.channel);
    // The length counts the 3-byte header, the fields and the payload: qos 5 with 4 payload bytes
    // gives 3 + 3 + 4 = 10. lengthAdjust changes only the declared number, so a test can make it
    // disagree with the real bytes.
    const int length = int(3 + fields.size() + shape.payload.size()) + shape.lengthAdjust;
    // The top bit carries the combined flag, which leaves 15 bits for the length.
    Put16(out, uint16_t((length & 0x7FFF) | (shape.combined ? 0x8000 : 0)));
    out.insert(out.end(), fields.begin(), fields.end());
    out.insert(out.end(), shape.payload.begin(), shape.payload.end());
    return out;
}

Bytes UserPacket(uint16_t receiverSlot, uint16_t packetId, uint16_t session, uint32_t ackKind, uint16_t newestReliable, uint64_t mask,
                 const std::vector<Bytes>& messages)
{
    Bytes out;
    Put16(out, receiverSlot);
    Put16(out, packetId);
    Put16(out, session);
    // Kind 1 sends the low 32 bits of the mask big-endian; kind 2 sends all 64 as two
    // little-endian words, low word first. Any other kind writes no acknowledgement, and messages
    // start at offset 6.
    if (ackKind == 1)
    {
        Put16(out, newestReliable);
        Put32(out, uint32_t(mask));
    }
    else if (ackKind == 2)
    {
        Put16(out, newestReliable);
        Put32LE(out, uint32_t(mask));
        Put32LE(out, uint32_t(mask >> 32));
    }
    for (const Bytes& message : messages)
        out.insert(out.end(), message.begin(), message.end());
    return out;
}

uint8_t DatagramKind(const Bytes& datagram)
{
    // 0 means too short to classify, 0xFF a user packet, recognised by its non-zero first word.
    if (datagram.size() < 3)
        return 0;
    return Get16(datagram, 0) == 0 ? datagram[2] : 0xFF;
}

RawPeer::RawPeer(uint16_t hostPort)
{
    m_Host.sin_family = AF_INET;
    m_Host.sin_port = htons(hostPort);
    m_Host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
}

RawPeer::~RawPeer()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

void RawPeer::Send(const Bytes& datagram)
{
    sendto(m_Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_Host), sizeof(m_Host));
}

bool RawPeer::TryReceive(Bytes& out, int graceMs)
{
    pollfd wait = {m_Fd, POLLIN, 0};
    if (poll(&wait, 1, graceMs) <= 0)
        return false;
    // Larger than any UDP datagram, so nothing is cut off. An empty datagram still counts as
    // received and leaves out empty.
    out.resize(65536);
    const ssize_t got = recv(m_Fd, out.data(), out.size(), MSG_DONTWAIT);
    if (got < 0)
        return false;
    out.resize(size_t(got));
    return true;
}

bool RawPeer::Receive(Bytes& out, const std::function<void()>& pump, int timeoutMs)
{
    // Measured on the real steady clock, so the timeout also ends while the fake clock stands
    // still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (pump)
            pump();
        if (TryReceive(out, 1))
            return true;
    }
    return false;
}

bool RawPeer::ReceiveOfType(uint8_t type, Bytes& out, const std::function<void()>& pump, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
        if (Receive(out, pump, 50) && DatagramKind(out) == type)
            return true;
    return false;
}

bool RawPeer::Handshake(uint32_t crc, const std::function<void()>& pump)
{
    // Whatever an earlier connection left here is not the answer.
    Bytes stale;
    while (TryReceive(stale, 0))
    {
    }
    Send(ConnectRequest(++packetId, session, slot, 0x00010001, crc));
    Bytes ping;
    if (!ReceiveOfType(4, ping, pump) || ping.size() != 27)
        return false;
    // The host's own slot and session stand in its ping's header; both members keep their old
    // values if the handshake fails earlier.
    hostSlot = Get16(ping, 7);
    hostSession = Get16(ping, 5);
    // Echoes the host's send time and session back to it. True means only that this ping was sent;
    // the host still has to be pumped to process it.
    Send(Ping(++packetId, session, slot, hostSlot, 1, Get32(ping, 11), 0, hostSession));
    return true;
}
}  // namespace TransportTest
