// A UDP forwarder on 127.0.0.1 that stands between a client and a server
// and mistreats their datagrams on purpose, from a seeded random source:
// it drops, duplicates and reorders them (a held datagram leaves after the
// next one of the same direction). Datagrams from anyone but the server go to
// the server; the server's go to the last client seen. It runs on a thread of
// its own with a bounded wait per loop.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace VnetDriver
{
class LossyForwarder
{
public:
    struct Options
    {
        uint32_t seed = 1;
        double drop = 0.0;       // probability per datagram
        double duplicate = 0.0;  // probability per datagram kept
        double reorder = 0.0;    // probability that a datagram is held back
    };
    struct Counts
    {
        uint64_t received = 0;
        uint64_t forwarded = 0;
        uint64_t dropped = 0;
        uint64_t duplicated = 0;
        uint64_t reordered = 0;
    };

    LossyForwarder(uint16_t serverPort, const Options& options);
    ~LossyForwarder();
    LossyForwarder(const LossyForwarder&) = delete;
    LossyForwarder& operator=(const LossyForwarder&) = delete;

    bool Valid() const { return m_Socket >= 0; }
    uint16_t Port() const { return m_Port; }
    // Every datagram is dropped while set: the two sides fall silent for each other.
    void SetBlackHole(bool on) { m_BlackHole.store(on); }
    void SetOptions(const Options& options);
    Counts GetCounts();

private:
    void Loop();
    void Forward(const uint8_t* data, size_t size, const sockaddr_in& from);
    void SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes);

    int m_Socket = -1;
    uint16_t m_Port = 0;
    sockaddr_in m_Server = {};
    sockaddr_in m_Client = {};
    bool m_HaveClient = false;
    std::mutex m_Mutex;  // options, counts and the random source
    Options m_Options;
    std::mt19937 m_Random;
    Counts m_Counts;
    // A datagram held back per direction: to the server, to the client.
    std::vector<uint8_t> m_Held[2];
    bool m_Holding[2] = {false, false};
    std::atomic<bool> m_BlackHole{false};
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};
}  // namespace VnetDriver
