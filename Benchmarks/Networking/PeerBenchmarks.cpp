// The peer layer beside plain UDP on loopback, in the same run. Ratios:
// BM_PeerReliableRoundTrip / BM_PlainUdpEchoRoundTrip (one 64-byte message there
// and back, echoed by a thread on the other side; both sides of either wait by
// polling and yielding, as the peer's callers do), and
// BM_PeerOrderedReliable10000 / BM_PlainUdpLoop10000 (10,000 64-byte payloads from
// one endpoint to another, all received; the plain loop packs them into
// datagrams as the peer layer does, 18 behind each 3-byte datagram header with
// a 12-byte message header each).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "External/RakNet/RakPeerInterface.h"

namespace
{
using namespace RakNet;

// A UDP socket on loopback at a port the system picks. After construction the address field holds
// the real port, so the other side can send to it directly. The socket is closed with the object,
// so a thread using it must be joined first.
struct PlainSocket
{
    int handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    PlainSocket()
    {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0 here, which asks the system for a free one;
        // getsockname then writes the chosen port back into the same field.
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        // A blocking receive gives up after one second and returns -1, so a missing datagram
        // cannot hang the loop that uses it. Receives with MSG_DONTWAIT are not affected.
        timeval wait {1, 0};
        setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~PlainSocket() { close(handle); }
};

void BM_PlainUdpEchoRoundTrip(benchmark::State& state)
{
    PlainSocket client, server;
    std::atomic<bool> stop {false};
    // The thread works on the server socket and the stop flag by reference, so it has to end
    // before either leaves scope.
    std::thread echo([&] {
        char buffer[256];
        while (!stop.load())
        {
            sockaddr_in from {};
            socklen_t length = sizeof(from);
            // Returns -1 at once when nothing is waiting, which leads to the yield. The sender's
            // address is filled in with each datagram and is where the echo goes.
            const ssize_t got = recvfrom(server.handle, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0)
                sendto(server.handle, buffer, size_t(got), 0, reinterpret_cast<sockaddr*>(&from), length);
            else
                std::this_thread::yield();
        }
    });
    char message[64] = {};
    char reply[256];
    for (auto _ : state)
    {
        sendto(client.handle, message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&server.address), sizeof(server.address));
        while (recv(client.handle, reply, sizeof(reply), MSG_DONTWAIT) <= 0)
            std::this_thread::yield();
    }
    // Stop and join come before the end of the function, where the sockets close.
    stop.store(true);
    echo.join();
}
// Real time, because half of each round trip is work of the other thread, which the CPU time of
// this one would leave out.
BENCHMARK(BM_PlainUdpEchoRoundTrip)->UseRealTime();

// Two peers in one process, connected by the constructor. It can end without a connection, so
// users check ready before they send.
struct ConnectedPair
{
    RakPeerInterface server, client;
    SystemAddress serverAddress;
    bool ready = false;
    ConnectedPair()
    {
        SocketDescriptor any(0, "127.0.0.1");
        server.Startup(2, 1, &any, 1);
        server.SetMaximumIncomingConnections(1);
        client.Startup(1, 1, &any, 1);
        // Asked after Startup, since port 0 was requested and the real port is known only once the
        // socket is bound.
        serverAddress = server.GetInternalID();
        client.Connect("127.0.0.1", serverAddress.port, nullptr, 0, 0, 12, 100);
        bool accepted = false, incoming = false;
        const uint64_t deadline = GetTime() + 5000;
        // Each side learns of the connection through its own message, so both must be seen. The
        // flags keep their value once set, and the two messages may come in either order within
        // five seconds.
        while (!(accepted && incoming) && GetTime() < deadline)
        {
            if (Packet* packet = client.Receive())
            {
                accepted = accepted || packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
                // A received packet goes back to the peer that handed it out, after its last use.
                client.DeallocatePacket(packet);
            }
            if (Packet* packet = server.Receive())
            {
                incoming = incoming || packet->data[0] == ID_NEW_INCOMING_CONNECTION;
                server.DeallocatePacket(packet);
            }
            std::this_thread::yield();
        }
        ready = accepted && incoming;
    }
};

void BM_PeerReliableRoundTrip(benchmark::State& state)
{
    ConnectedPair pair;
    if (!pair.ready)
        return state.SkipWithError("the peers did not connect");
    std::atomic<bool> stop {false};
    std::thread echo([&] {
        while (!stop.load())
        {
            Packet* packet = pair.server.Receive();
            if (packet == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            // Messages below ID_USER_PACKET_ENUM are the peer layer's own and are not echoed. The
            // packet is freed after the Send, which reads from its data.
            if (packet->data[0] >= ID_USER_PACKET_ENUM)
                pair.server.Send(reinterpret_cast<const char*>(packet->data), int(packet->length), HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false);
            pair.server.DeallocatePacket(packet);
        }
    });
    // The first byte marks the message as a user message; without it both receiving loops would
    // pass over it.
    char message[64] = {char(ID_USER_PACKET_ENUM)};
    for (auto _ : state)
    {
        pair.client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false);
        // Five seconds for each round trip. The clock is looked at only when no packet is waiting.
        const uint64_t deadline = GetTime() + 5000;
        for (;;)
        {
            Packet* packet = pair.client.Receive();
            if (packet != nullptr)
            {
                const bool answer = packet->data[0] >= ID_USER_PACKET_ENUM;
                pair.client.DeallocatePacket(packet);
                if (answer)
                    break;
            }
            else if (GetTime() > deadline)
            {
                // The early return needs the same stop and join as the normal end: destroying a
                // std::thread that is still joinable terminates the program, and this one uses the
                // pair.
                stop.store(true);
                echo.join();
                return state.SkipWithError("no answer");
            }
            else
                std::this_thread::yield();
        }
    }
    stop.store(true);
    echo.join();
}
BENCHMARK(BM_PeerReliableRoundTrip)->UseRealTime();

constexpr int kBurst = 10000;

void BM_PlainUdpLoop10000(benchmark::State& state)
{
    // The peer layer's datagram of at most 1,400 bytes: a 3-byte header, then
    // each reliable ordered message behind its 12-byte header.
    constexpr size_t kDatagram = 1400, kDatagramHeader = 3, kMessageHeader = 12, kPayload = 64;
    // (1400 - 3) / (12 + 64) = 1397 / 76 = 18, so a full datagram has 3 + 18 * 76 = 1371 bytes.
    // The 10,000 messages make 555 full datagrams and a last one of 10 messages, 763 bytes long.
    constexpr size_t kPerDatagram = (kDatagram - kDatagramHeader) / (kMessageHeader + kPayload);
    PlainSocket from, to;
    uint8_t datagram[kDatagram] = {};
    uint8_t buffer[kDatagram + 1];
    for (auto _ : state)
    {
        int expected = 0;
        // The inner loop advances i, one step per message packed, so there is no step here.
        for (int i = 0; i < kBurst;)
        {
            size_t at = kDatagramHeader;
            for (size_t n = 0; n < kPerDatagram && i < kBurst; ++n, ++i)
            {
                // The payload's length sits in the third byte of the message header. The reading
                // loop uses it to step to the next message, so writer and reader must agree on
                // this offset.
                datagram[at + 2] = uint8_t(kPayload);
                std::memcpy(datagram + at + kMessageHeader, &i, sizeof(i));
                at += kMessageHeader + kPayload;
            }
            sendto(from.handle, datagram, at, 0, reinterpret_cast<sockaddr*>(&to.address), sizeof(to.address));
            // Each datagram is taken out right after it is sent, so the burst never piles up in
            // the receive buffer.
            const ssize_t got = recv(to.handle, buffer, sizeof(buffer), 0);
            // A message is read only if its header and payload fit into what arrived. In a full
            // datagram the last one starts at 1295 and ends at 1371, exactly the length, and the
            // loop stops there. A failed receive skips the loop.
            for (size_t read = kDatagramHeader; got > 0 && read + kMessageHeader + kPayload <= size_t(got); read += kMessageHeader + buffer[read + 2])
            {
                int serial = -1;
                std::memcpy(&serial, buffer + read + kMessageHeader, sizeof(serial));
                if (serial != expected++)
                    return state.SkipWithError("a message came out of place");
            }
        }
        // Reached when the tail of the burst is lost. A gap earlier shows up above instead:
        // without the first datagram, the next begins with serial 18 while 0 is expected.
        if (expected != kBurst)
            return state.SkipWithError("messages missing");
    }
}
BENCHMARK(BM_PlainUdpLoop10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerOrderedReliable10000(benchmark::State& state)
{
    ConnectedPair pair;
    if (!pair.ready)
        return state.SkipWithError("the peers did not connect");
    char message[64] = {char(ID_USER_PACKET_ENUM)};
    for (auto _ : state)
    {
        // The whole burst is handed to the client before the first Receive. Byte 0 keeps the
        // message type, so the serial goes into bytes 1 to 4, and the receiver reads it from
        // there.
        for (int i = 0; i < kBurst; ++i)
        {
            std::memcpy(message + 1, &i, sizeof(i));
            pair.client.Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.serverAddress, false);
        }
        int expected = 0;
        // Ten seconds for receiving one burst, counted from the moment the last message was handed
        // over.
        const uint64_t deadline = GetTime() + 10000;
        while (expected < kBurst)
        {
            Packet* packet = pair.server.Receive();
            if (packet == nullptr)
            {
                if (GetTime() > deadline)
                    return state.SkipWithError("messages missing");
                std::this_thread::yield();
                continue;
            }
            if (packet->data[0] >= ID_USER_PACKET_ENUM)
            {
                int serial = -1;
                std::memcpy(&serial, packet->data + 1, sizeof(serial));
                if (serial != expected)
                {
                    // The packet goes back on this way out too, before the pair is destroyed.
                    pair.server.DeallocatePacket(packet);
                    return state.SkipWithError("out of order");
                }
                ++expected;
            }
            pair.server.DeallocatePacket(packet);
        }
    }
}
BENCHMARK(BM_PeerOrderedReliable10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
