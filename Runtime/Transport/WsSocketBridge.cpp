#include "Runtime/Transport/WsSocketBridge.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace VNET
{
bool WsClientFrameGuard::Accept(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    static const char kRequestEnd[] = "\r\n\r\n";
    size_t at = 0;
    while (at < size)
    {
        switch (m_State)
        {
            case State::kViolated:
                return false;
            case State::kHandshake:
            {
                const char c = char(data[at]);
                m_LineEnd = c == kRequestEnd[m_LineEnd] ? m_LineEnd + 1 : c == '\r' ? 1 : 0;
                out.push_back(data[at++]);
                if (m_LineEnd == 4)
                    m_State = State::kHeader;
                break;
            }
            case State::kHeader:
            {
                m_Header[m_HeaderHave++] = data[at++];
                if (m_HeaderHave == 1)
                    break;  // held until the mask bit shows
                if (m_HeaderHave == 2)
                {
                    if ((m_Header[1] & 0x80) == 0)
                    {
                        m_State = State::kViolated;
                        return false;
                    }
                    out.push_back(m_Header[0]);
                }
                out.push_back(m_Header[m_HeaderHave - 1]);
                const uint32_t length7 = m_Header[1] & 0x7F;
                const uint32_t extended = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
                if (m_HeaderHave < 2 + extended + 4)
                    break;
                uint64_t payload = length7;
                if (extended != 0)
                {
                    payload = 0;
                    for (uint32_t i = 0; i < extended; ++i)
                        payload = (payload << 8) | m_Header[2 + i];
                }
                m_HeaderHave = 0;
                m_PayloadLeft = payload;
                if (payload != 0)
                    m_State = State::kPayload;
                break;
            }
            case State::kPayload:
            {
                const size_t take = size_t(std::min<uint64_t>(m_PayloadLeft, size - at));
                out.insert(out.end(), data + at, data + at + take);
                at += take;
                m_PayloadLeft -= take;
                if (m_PayloadLeft == 0)
                    m_State = State::kHeader;
                break;
            }
        }
    }
    return m_State != State::kViolated;
}

WsSocketBridge::WsSocketBridge(int clientSocket) : m_Client(clientSocket)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
    {
        CloseClient();
        return;
    }
    m_Ours = ends[0];
    m_Theirs = ends[1];
    // A stream socket pair queues far less than loopback TCP, and what
    // libwebsockets cannot hand over waits in the host's event pool: as much
    // room as the system allows, both ways.
    for (int handle : {m_Ours, m_Theirs})
    {
        const int bytes = 4 << 20;
        setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
        setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    }
}

WsSocketBridge::~WsSocketBridge()
{
    CloseClient();
    if (m_Ours >= 0)
        close(m_Ours);
    if (m_Theirs >= 0)
        close(m_Theirs);
}

void WsSocketBridge::CloseClient()
{
    if (m_Client >= 0)
        close(m_Client);
    m_Client = -1;
}

void WsSocketBridge::Close()
{
    CloseClient();
    if (m_Ours >= 0)
        close(m_Ours);
    m_Ours = -1;
}

namespace
{
enum class Io
{
    kDone,     // all written, or bytes read
    kBlocked,  // the socket takes or has nothing now
    kEnded,    // the other end is gone (or sent its end)
};

// Writes what the socket takes of pending.
Io Flush(int handle, std::vector<uint8_t>& pending)
{
    while (!pending.empty())
    {
        const ssize_t written = send(handle, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? Io::kBlocked : Io::kEnded;
        pending.erase(pending.begin(), pending.begin() + written);
    }
    return Io::kDone;
}

// Reads what came into chunk (got bytes) without waiting.
Io Take(int handle, uint8_t* chunk, size_t size, size_t& got)
{
    for (;;)
    {
        const ssize_t read = recv(handle, chunk, size, MSG_DONTWAIT);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Io::kBlocked;
        if (read <= 0)
            return Io::kEnded;
        got = size_t(read);
        return Io::kDone;
    }
}
}  // namespace

void WsSocketBridge::PumpInbound()
{
    if (m_Client < 0 || m_Ours < 0)
        return;
    for (;;)
    {
        const Io written = Flush(m_Ours, m_Inbound);
        if (written == Io::kEnded)
            m_Inbound.clear();  // libwebsockets' end is gone
        if (written != Io::kDone || m_ClientEnded || m_Guard.Violated())
            return;
        uint8_t chunk[kChunk];
        size_t got = 0;
        const Io read = Take(m_Client, chunk, sizeof(chunk), got);
        if (read == Io::kBlocked)
            return;
        if (read == Io::kEnded)
        {
            // The client stopped sending: libwebsockets hears the end of the
            // stream and closes its side, which ends the bridge.
            m_ClientEnded = true;
            shutdown(m_Ours, SHUT_WR);
            return;
        }
        m_Guard.Accept(chunk, got, m_Inbound);
        if (m_Inbound.empty())
            return;
    }
}

bool WsSocketBridge::PumpOutbound()
{
    bool drained = false;
    if (m_Client < 0)
        return drained;
    for (;;)
    {
        const Io written = Flush(m_Client, m_Outbound);
        if (written == Io::kEnded)
        {
            // The client is gone: what is left has nowhere to go, and
            // libwebsockets hears the end of the stream.
            m_Outbound.clear();
            shutdown(m_Ours, SHUT_WR);
            CloseClient();
            return drained;
        }
        if (written == Io::kBlocked)
            return drained;
        if (m_LibraryEnded || m_Ours < 0)
        {
            // Everything libwebsockets wrote went out: the client's
            // connection ends with the stream's own end.
            shutdown(m_Client, SHUT_WR);
            CloseClient();
            return drained;
        }
        uint8_t chunk[kChunk];
        size_t got = 0;
        const Io read = Take(m_Ours, chunk, sizeof(chunk), got);
        if (read == Io::kBlocked)
            return drained;
        if (read == Io::kEnded)
            m_LibraryEnded = true;
        else
        {
            m_Outbound.assign(chunk, chunk + got);
            drained = true;
        }
    }
}
}  // namespace VNET
