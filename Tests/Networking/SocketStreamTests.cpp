// The byte streams over a loopback TCP pair: buffered copies and pumping, the peer's close with bytes still buffered, and the
// threaded stream's two pumps with a receive buffer smaller than the transfer.
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Networking/Sockets/SocketStream.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Two ends of one loopback TCP connection: ours (for the stream) and the peer's.
struct TcpPair
{
    int ours = -1;
    int peer = -1;
    TcpPair()
    {
        ServerSocket server(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (!server.StartListening("127.0.0.1", 0, true))
            return;
        peer = Socket::Connect("127.0.0.1", static_cast<uint16_t>(server.GetPort()), 5000, false, true);
        ours = server.Accept();
        // Connect leaves the handle non-blocking; the peer's helpers read and write plainly.
        Socket::SetBlocking(peer, true);
    }
    ~TcpPair()
    {
        if (peer != -1)
            close(peer);
    }
    void ClosePeer()
    {
        close(peer);
        peer = -1;
    }
};

std::vector<char> Pattern(size_t size, unsigned seed)
{
    std::vector<char> bytes(size);
    std::mt19937 random(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Reads exactly count bytes from a plain blocking socket.
std::vector<char> ReadPlain(int handle, size_t count)
{
    std::vector<char> bytes(count);
    size_t received = 0;
    while (received < count)
    {
        const long result = recv(handle, bytes.data() + received, count - received, 0);
        if (result <= 0)
            break;
        received += static_cast<size_t>(result);
    }
    bytes.resize(received);
    return bytes;
}

void WritePlain(int handle, const std::vector<char>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const long result = send(handle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return;
        sent += static_cast<size_t>(result);
    }
}
}  // namespace

TEST(BufferedSocketStreamTests, SendCopiesTheContiguousPieceOnly)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    BufferedSocketStream stream(pair.ours, 1 << 20, 1 << 20);
    const std::vector<char> bytes = Pattern(3000, 1);
    EXPECT_EQ(stream.Send(bytes.data(), 3000), 1024);
    EXPECT_EQ(stream.Send(bytes.data() + 1024, 3000 - 1024), 1024);
    EXPECT_EQ(stream.Send(bytes.data() + 2048, 3000 - 2048), 952);
    EXPECT_TRUE(stream.CanSendNonblocking((1 << 20) - 3000));
    EXPECT_FALSE(stream.CanSendNonblocking((1 << 20) - 2999));

    // Poll with no budget touches nothing; with one, the bytes reach the peer.
    EXPECT_TRUE(stream.Poll(0));
    EXPECT_EQ(stream.GetSendBuffer().GetQueuedBytes(), 3000u);
    for (int i = 0; i < 1000 && stream.GetSendBuffer().GetQueuedBytes() > 0; ++i)
        ASSERT_TRUE(stream.Poll(10));
    EXPECT_EQ(ReadPlain(pair.peer, 3000), bytes);

    EXPECT_TRUE(stream.Shutdown());
    EXPECT_EQ(stream.Send(bytes.data(), 10), -1);
    EXPECT_EQ(stream.Recv(nullptr, 10), 0);
    EXPECT_FALSE(stream.Poll(10));
}

TEST(BufferedSocketStreamTests, PeerCloseKeepsBufferedBytesReadable)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    BufferedSocketStream stream(pair.ours, 4096, 4096);
    const std::vector<char> bytes = Pattern(100, 2);
    WritePlain(pair.peer, bytes);
    pair.ClosePeer();
    for (int i = 0; i < 1000 && !stream.IsArtificiallyConnected(); ++i)
        stream.Poll(10);
    ASSERT_TRUE(stream.IsArtificiallyConnected());
    EXPECT_TRUE(stream.IsConnected());
    EXPECT_FALSE(stream.SendAll("x", 1, 0));

    std::vector<char> received(200);
    ASSERT_EQ(stream.Recv(received.data(), received.size()), 100);
    received.resize(100);
    EXPECT_EQ(received, bytes);
    char byte;
    EXPECT_EQ(stream.Recv(&byte, 1), 0);
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_FALSE(stream.IsArtificiallyConnected());
}

TEST(BufferedSocketStreamTests, PollLeavesTheSocketAloneWithoutABudget)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    BufferedSocketStream stream(pair.ours, 4096, 4096);
    WritePlain(pair.peer, Pattern(50, 3));
    ASSERT_TRUE(stream.WaitForAvailableRecvData(5000));
    EXPECT_TRUE(stream.Poll(0));
    EXPECT_TRUE(stream.GetRecvBuffer().IsEmpty());
    char peek[64];
    EXPECT_EQ(recv(pair.ours, peek, sizeof(peek), MSG_PEEK | MSG_DONTWAIT), 50);
    // RecvAll pumps through Poll until everything arrived.
    std::vector<char> all(50);
    EXPECT_TRUE(stream.RecvAll(all.data(), all.size(), 0));
    EXPECT_EQ(all, Pattern(50, 3));
}

TEST(SocketStreamTests, DirectSendAllAndRecvAll)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    SocketStream stream(pair.ours, true);
    EXPECT_TRUE(stream.IsBlocking());
    const std::vector<char> bytes = Pattern(20000, 4);
    std::thread reader([&] { EXPECT_EQ(ReadPlain(pair.peer, bytes.size()), bytes); });
    EXPECT_TRUE(stream.SendAll(bytes.data(), bytes.size(), 5000));
    reader.join();
    WritePlain(pair.peer, bytes);
    std::vector<char> back(bytes.size());
    EXPECT_TRUE(stream.RecvAll(back.data(), back.size(), 5000));
    EXPECT_EQ(back, bytes);
    pair.ClosePeer();
    char byte;
    EXPECT_FALSE(stream.RecvAll(&byte, 1, 5000));
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(stream.Send("", 0), 0);
}

TEST(ThreadedSocketStreamTests, PumpsBothWaysThroughSmallBuffers)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    const std::vector<char> outgoing = Pattern(64 * 1024, 5);
    const std::vector<char> incoming = Pattern(64 * 1024, 6);
    ThreadedSocketStream stream(pair.ours, 2048, 1024);
    std::thread peerReader([&] { EXPECT_EQ(ReadPlain(pair.peer, outgoing.size()), outgoing); });
    std::thread peerWriter([&] { WritePlain(pair.peer, incoming); });

    // The caller's side: copy in what fits, copy out what arrived; the stream's own
    // threads do the socket work. The receive buffer is a sixty-fourth of the
    // transfer, so the reader must wait for us to drain and resume.
    std::vector<char> received;
    size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((sent < outgoing.size() || received.size() < incoming.size()) && std::chrono::steady_clock::now() < deadline)
    {
        if (sent < outgoing.size())
        {
            const int count = stream.Send(outgoing.data() + sent, outgoing.size() - sent);
            ASSERT_GE(count, 0);
            sent += static_cast<size_t>(count);
        }
        char piece[512];
        const int count = stream.Recv(piece, sizeof(piece));
        if (count > 0)
            received.insert(received.end(), piece, piece + count);
        else if (count == 0)
            break;
        else
            stream.WaitForAvailableRecvData(1);  // a short yield without a fixed sleep
    }
    peerReader.join();
    peerWriter.join();
    EXPECT_EQ(sent, outgoing.size());
    EXPECT_EQ(received, incoming);
    EXPECT_TRUE(stream.Poll(0));
}

TEST(ThreadedSocketStreamTests, DestructionWakesTheWaitingWriter)
{
    TcpPair pair;
    ASSERT_NE(pair.ours, -1);
    const auto start = std::chrono::steady_clock::now();
    {
        ThreadedSocketStream stream(pair.ours, 1024, 1024);
        // Nothing to send: the writer waits on its semaphore. Let it get there.
        stream.WaitForAvailableRecvData(20);
    }
    // Without the wake-up the destructor would wait on the writer for good.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    char byte;
    EXPECT_EQ(recv(pair.peer, &byte, 1, 0), 0);  // our side shut the connection down
}
