/*
 * Speaks the client side of the WebSocket protocol over a plain blocking TCP socket. Connect must
 * succeed first; after it, received bytes flow one way: Fill appends them to m_Input, ParseFrame
 * cuts whole frames off its front, and Poll answers pings and queues the other frames in m_Frames,
 * from which ReadFrame takes them. Both the end of the stream and a close frame set m_Closed,
 * which stops further reading. The waiting calls run the caller's pump in their loops, so a server
 * driven from the same thread can make progress.
 */
#include "Tests/Transport/WebSocketTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace TransportTest
{
namespace
{
using SteadyClock = std::chrono::steady_clock;
// Fixed, so that equal payloads encode to equal bytes.
const uint8_t kMask[4] = {0x37, 0xFA, 0x21, 0x3D};
}  // namespace

WebSocketTestClient::~WebSocketTestClient()
{
    Close();
}

// Drops the socket without sending a close frame. The -1 makes a second call, such as the
// destructor's, do nothing; m_Closed is left alone, as it records only what came from the server's
// side.
void WebSocketTestClient::Close()
{
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
}

bool WebSocketTestClient::Connect(uint16_t port, const std::function<void()>& pump, const std::string& protocol, int timeoutMs)
{
    m_Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    const int on = 1;
    // Small writes leave at once instead of being held back to be merged, which matters when a
    // frame is sent in pieces.
    setsockopt(m_Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::string request = "GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!protocol.empty())
        request += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
    request += "\r\n";
    if (!SendRaw(std::vector<uint8_t>(request.begin(), request.end())))
        return false;
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (SteadyClock::now() < deadline)
    {
        if (pump)
            pump();
        Fill(1);
        const std::string text(m_Input.begin(), m_Input.end());
        const size_t end = text.find("\r\n\r\n");
        if (end != std::string::npos)
        {
            m_Response = text.substr(0, end + 4);
            // Frames may arrive in the same read as the answer; what follows the blank line stays
            // in m_Input for the next Poll.
            m_Input.erase(m_Input.begin(), m_Input.begin() + long(end + 4));
            return m_Response.compare(0, 12, "HTTP/1.1 101") == 0;
        }
        if (m_Closed)
            return false;
    }
    return false;
}

std::vector<uint8_t> WebSocketTestClient::EncodeFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool fin, bool masked)
{
    std::vector<uint8_t> out;
    out.push_back(uint8_t((fin ? 0x80 : 0) | (opcode & 0x0F)));
    const size_t size = payload.size();
    const uint8_t maskBit = masked ? 0x80 : 0;
    if (size < 126)
        out.push_back(uint8_t(maskBit | size));
    else if (size <= 0xFFFF)
    {
        // 126 announces a 16-bit length, high byte first: 300 bytes give 0x01 0x2C.
        out.push_back(maskBit | 126);
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(size));
    }
    else
    {
        out.push_back(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint64_t(size) >> shift));
    }
    if (!masked)
    {
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
    out.insert(out.end(), kMask, kMask + 4);
    // The mask index starts again at 0 in each frame, so payload[4] meets kMask[0] again.
    for (size_t i = 0; i < size; ++i)
        out.push_back(uint8_t(payload[i] ^ kMask[i % 4]));
    return out;
}

bool WebSocketTestClient::SendFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool fin)
{
    return SendRaw(EncodeFrame(opcode, payload, fin));
}

bool WebSocketTestClient::SendRaw(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return, where SIGPIPE would end the test process.
        const ssize_t n = send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Does at most one read. False means that no bytes were added, be it for time-out or closure;
// m_Closed tells the two apart.
bool WebSocketTestClient::Fill(int waitMs)
{
    if (m_Fd < 0 || m_Closed)
        return false;
    pollfd wait = {m_Fd, POLLIN, 0};
    if (poll(&wait, 1, waitMs) <= 0)
        return false;
    uint8_t chunk[65536];
    const ssize_t got = recv(m_Fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
    {
        m_Closed = true;
        return false;
    }
    if (got > 0)
        m_Input.insert(m_Input.end(), chunk, chunk + got);
    return got > 0;
}

// Removes nothing from m_Input until a whole frame is there, so a false return can simply be tried
// again after more bytes arrive.
bool WebSocketTestClient::ParseFrame(Frame& frame)
{
    if (m_Input.size() < 2)
        return false;
    size_t at = 2;
    uint64_t size = m_Input[1] & 0x7F;
    const bool masked = (m_Input[1] & 0x80) != 0;
    if (size == 126)
    {
        if (m_Input.size() < 4)
            return false;
        size = uint64_t(m_Input[2]) << 8 | m_Input[3];
        at = 4;
    }
    else if (size == 127)
    {
        if (m_Input.size() < 10)
            return false;
        size = 0;
        for (int i = 0; i < 8; ++i)
            size = size << 8 | m_Input[2 + i];
        at = 10;
    }
    uint8_t mask[4] = {};
    if (masked)
    {
        if (m_Input.size() < at + 4)
            return false;
        std::memcpy(mask, &m_Input[at], 4);
        at += 4;
    }
    if (m_Input.size() < at + size)
        return false;
    frame.fin = (m_Input[0] & 0x80) != 0;
    frame.opcode = m_Input[0] & 0x0F;
    frame.payload.assign(m_Input.begin() + long(at), m_Input.begin() + long(at + size));
    if (masked)
        for (size_t i = 0; i < frame.payload.size(); ++i)
            frame.payload[i] ^= mask[i % 4];
    m_Input.erase(m_Input.begin(), m_Input.begin() + long(at + size));
    return true;
}

void WebSocketTestClient::Poll()
{
    while (Fill(0))
    {
    }
    Frame frame;
    while (ParseFrame(frame))
    {
        if (frame.opcode == 0x9)
        {
            ++pingsSeen;
            if (onPing)
                onPing();
            // onPing has already run, so it can still change answerPings for this very ping. The
            // pong must carry the ping's payload back.
            if (answerPings)
                SendFrame(0xA, frame.payload);
            continue;
        }
        if (frame.opcode == 0x8)
        {
            m_Closed = true;
            closeFrameSeen = true;
            closePayload = frame.payload;
        }
        m_Frames.push_back(frame);
    }
}

bool WebSocketTestClient::ReadFrame(Frame& frame, const std::function<void()>& pump, int timeoutMs)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        Poll();
        // A close frame stays at the front of the queue and is not handed out; frames queued
        // before it still are.
        if (!m_Frames.empty() && m_Frames.front().opcode != 0x8)
        {
            frame = m_Frames.front();
            m_Frames.erase(m_Frames.begin());
            return true;
        }
        if (m_Closed || SteadyClock::now() > deadline)
            return false;
        if (pump)
            pump();
        Fill(1);
    }
}

bool WebSocketTestClient::WaitForClose(const std::function<void()>& pump, int timeoutMs)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_Closed && SteadyClock::now() < deadline)
    {
        if (pump)
            pump();
        Poll();
        // Waits up to a millisecond for input, which keeps the loop from spinning; data frames met
        // meanwhile stay queued for ReadFrame.
        Fill(1);
    }
    return m_Closed;
}
}  // namespace TransportTest
