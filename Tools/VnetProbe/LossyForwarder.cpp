/*
 * Passes datagrams between one server and the latest client through a single loopback socket,
 * losing, doubling or delaying some of them. The constructor binds the socket and starts a thread
 * on Loop, which waits for datagrams and gives them to Forward; the sender's address decides the
 * direction. The mutex also covers the held datagrams and the client address, while the stop and
 * black hole flags are atomics read without it.
 */
#include "Tools/VnetProbe/LossyForwarder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VnetDriver
{
namespace
{
bool Same(const sockaddr_in& a, const sockaddr_in& b)
{
    // Both sides are in network byte order, so they compare without conversion.
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}
}  // namespace

LossyForwarder::LossyForwarder(uint16_t serverPort, const Options& options) : m_Options(options), m_Random(options.seed)
{
    m_Server.sin_family = AF_INET;
    m_Server.sin_port = htons(serverPort);
    m_Server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_Socket < 0)
        return;
    // The port stays 0, so the system picks a free one and getsockname reads it back.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(m_Socket);
        // Makes Valid return false; no thread has been started yet.
        m_Socket = -1;
        return;
    }
    m_Port = ntohs(address.sin_port);
    // Started last, because Loop uses the socket at once.
    m_Thread = std::thread([this] { Loop(); });
}

LossyForwarder::~LossyForwarder()
{
    m_Stop.store(true);
    // The thread has to end before the socket closes, as it may still be polling it. The poll's 5
    // ms timeout lets it notice the stop flag without traffic.
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Socket >= 0)
        close(m_Socket);
}

void LossyForwarder::SetOptions(const Options& options)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The seed has no effect here: the random source is seeded only in the constructor.
    m_Options = options;
}

LossyForwarder::Counts LossyForwarder::GetCounts()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Counts;
}

void LossyForwarder::SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes)
{
    sendto(m_Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void LossyForwarder::Loop()
{
    std::vector<uint8_t> buffer(65536);
    while (!m_Stop.load())
    {
        pollfd wait = {m_Socket, POLLIN, 0};
        if (poll(&wait, 1, 5) <= 0)
        {
            // Nothing came after a held datagram: let it go rather than keep it forever.
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Direction 0 leads to the server, 1 to the client, which needs a known address.
            for (int direction = 0; direction < 2; ++direction)
                if (m_Holding[direction] && (direction == 0 || m_HaveClient))
                {
                    SendTo(direction == 0 ? m_Server : m_Client, m_Held[direction]);
                    m_Holding[direction] = false;
                    ++m_Counts.forwarded;
                }
            continue;
        }
        // The limit returns to the outer loop after 256 datagrams, so steady traffic cannot hide
        // the stop flag.
        for (int budget = 0; budget < 256; ++budget)
        {
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            const ssize_t got = recvfrom(m_Socket, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            // An empty datagram gives 0 and is still forwarded; a negative result means the queue
            // is drained or the read failed.
            if (got < 0)
                break;
            Forward(buffer.data(), size_t(got), from);
        }
    }
}

void LossyForwarder::Forward(const uint8_t* data, size_t size, const sockaddr_in& from)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Counts.received;
    // What the server sends before any client has been seen is counted as received and goes
    // nowhere.
    const bool toClient = Same(from, m_Server);
    if (!toClient)
    {
        m_Client = from;
        m_HaveClient = true;
    }
    else if (!m_HaveClient)
        return;
    const int direction = toClient ? 1 : 0;
    const sockaddr_in& to = toClient ? m_Client : m_Server;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // The draw lies in [0, 1), so a drop of 0 loses nothing and a drop of 1 loses everything.
    if (m_BlackHole.load() || chance(m_Random) < m_Options.drop)
    {
        ++m_Counts.dropped;
        return;
    }
    std::vector<uint8_t> bytes(data, data + size);
    const int copies = chance(m_Random) < m_Options.duplicate ? 2 : 1;
    if (copies == 2)
        ++m_Counts.duplicated;
    // One datagram at most is held per direction. While one is held, the next is not drawn for
    // reordering but goes straight out and releases it.
    if (!m_Holding[direction] && chance(m_Random) < m_Options.reorder)
    {
        m_Held[direction] = bytes;
        m_Holding[direction] = true;
        ++m_Counts.reordered;
        if (copies == 2)
        {
            // One copy leaves now and the other stays held, so both still arrive.
            SendTo(to, bytes);
            ++m_Counts.forwarded;
        }
        return;
    }
    for (int i = 0; i < copies; ++i)
    {
        SendTo(to, bytes);
        ++m_Counts.forwarded;
    }
    // Sent after the newer one, which makes the swap: with A held, B arrives and the receiver gets
    // B, then A.
    if (m_Holding[direction])
    {
        SendTo(to, m_Held[direction]);
        m_Holding[direction] = false;
        ++m_Counts.forwarded;
    }
}
}  // namespace VnetDriver
