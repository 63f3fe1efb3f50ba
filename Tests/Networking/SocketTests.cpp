// The socket layer against direct POSIX calls on 127.0.0.1: datagrams both ways, the
// silent would-block paths, TCP listening and connecting, and the address helpers.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Networking/Sockets/Sockets.h"
#include "Tests/Networking/InterfaceListFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The port goes in host order and is stored in network order, like the address itself. Passing 0
// leaves the choice of port to bind.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A plain POSIX datagram socket bound to an ephemeral loopback port.
struct PosixUdp
{
    // Both members are initialised in this order before the constructor body runs, so bind already
    // has an open handle and a loopback address with port 0.
    int handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(0);
    PosixUdp()
    {
        bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        // Replaces the port 0 in address with the one the kernel picked. Without this, Port()
        // would return 0 and address could not serve as a destination for sends.
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    }
    ~PosixUdp() { close(handle); }
    uint16_t Port() const { return ntohs(address.sin_port); }
};

// Asks the kernel directly, which makes it an independent check on GetSocketPort and GetPort. The
// address starts zeroed, so a failed getsockname yields 0.
uint16_t BoundPort(int handle)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// A loopback port that refuses connections: bound once, then released.
uint16_t ClosedTcpPort()
{
    // The socket is bound but never listens, and it is closed before the port number is returned,
    // so a later connect finds no listener and gets ECONNREFUSED.
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const uint16_t port = BoundPort(handle);
    close(handle);
    return port;
}

// The IEEE CRC-32 bit by bit, independent of the table-driven one.
uint32_t BitwiseCrc32(const uint8_t* bytes, size_t length)
{
    // The register starts as all ones and is inverted at the end, so an empty input gives
    // ~0xFFFFFFFF = 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= bytes[i];
        // Bits are taken lowest first. 0u - 1 is 0xFFFFFFFF and 0u - 0 is 0, so the polynomial is
        // mixed in only when the bit shifted out is 1, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
}  // namespace

TEST(UdpSocketTests, AdoptedHandleExchangesDatagramsWithAPosixPeer)
{
    // Starts at a value that is no real family, so the check below proves that the call filled it
    // in.
    int family = -1;
    const int handle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(family, AF_INET);
    UdpSocket udp(handle);
    // The constructor is given only the handle, so the family reported by CreateUdpSocket is
    // passed on separately.
    udp.SetFamily(family);
    EXPECT_TRUE(udp.IsOpen());
    EXPECT_EQ(GetSocketPort(handle), BoundPort(handle));

    PosixUdp peer;
    const sockaddr_in ours = Loopback(static_cast<uint16_t>(GetSocketPort(handle)));
    const char hello[] = "hello";
    // Sends 5 of the array's 6 bytes, leaving out the terminating null, which is why the lengths
    // below are 5.
    ASSERT_EQ(sendto(peer.handle, hello, 5, 0, reinterpret_cast<const sockaddr*>(&ours), sizeof(ours)), 5);
    // Recv on an empty queue returns 0 instead of waiting, so the datagram's arrival has to be
    // awaited first.
    ASSERT_TRUE(udp.WaitForAvailableRecvData(5000));

    char buffer[32] = {};
    sockaddr_storage from {};
    // Goes in as the room available and comes back as the size of the sender's address, here that
    // of an IPv4 sockaddr_in.
    socklen_t fromLength = sizeof(from);
    ASSERT_EQ(udp.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &fromLength), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(fromLength, sizeof(sockaddr_in));
    EXPECT_EQ(ConvertAddressToString(reinterpret_cast<sockaddr*>(&from), fromLength),
              "127.0.0.1:" + std::to_string(peer.Port()));

    ASSERT_TRUE(udp.Send("back", 4, reinterpret_cast<const sockaddr*>(&peer.address), sizeof(peer.address)));
    char reply[8] = {};
    ASSERT_EQ(recv(peer.handle, reply, sizeof(reply), 0), 4);
    EXPECT_EQ(std::string(reply, 4), "back");
}

TEST(UdpSocketTests, EmptySendFailsAndEmptyReceiveStaysSilent)
{
    LogCapture log;
    UdpSocket udp(CreateUdpSocket("127.0.0.1", 0, nullptr));
    PosixUdp peer;
    // UDP itself permits empty datagrams, but Send treats a zero length as a failure and logs it.
    EXPECT_FALSE(udp.Send("", 0, reinterpret_cast<const sockaddr*>(&peer.address), sizeof(peer.address)));
    ASSERT_EQ(log.Errors().size(), 1u);
    // No system error lies behind this failure, so the message carries error number 0 and the text
    // strerror gives for it.
    EXPECT_EQ(log.Errors()[0], std::string("Socket: Cannot send, error: ") + strerror(0) + "(0)");
    // Nothing must have left: the peer's queue stays empty.
    char byte;
    // An empty datagram in the queue would make recv return 0, so -1 tells "nothing arrived" apart
    // from "an empty one arrived". MSG_DONTWAIT keeps the check from hanging.
    EXPECT_EQ(recv(peer.handle, &byte, 1, MSG_DONTWAIT), -1);

    log.Clear();
    char buffer[16];
    sockaddr_storage from {};
    socklen_t fromLength = sizeof(from);
    // Would-block is reported as 0 rather than -1, and without a log entry.
    EXPECT_EQ(udp.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &fromLength), 0);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(fromLength, sizeof(from));  // as recvfrom left it: untouched on EAGAIN
    EXPECT_FALSE(udp.WaitForAvailableRecvData(0));
}

TEST(UdpSocketTests, OpenBindsAndRefusesBadTexts)
{
    LogCapture log;
    UdpSocket created;
    EXPECT_FALSE(created.IsOpen());
    EXPECT_EQ(created.GetFamily(), AF_INET);
    // A refused text must not spoil the object: the same socket is opened successfully right
    // afterwards.
    EXPECT_FALSE(created.Open("not.an.ip.address", 0));
    EXPECT_TRUE(log.Contains("Wrong ip address {not.an.ip.address}"));
    ASSERT_TRUE(created.Open("127.0.0.1", 0));
    EXPECT_TRUE(created.IsOpen());
    EXPECT_NE(GetSocketPort(created.GetHandle()), 0);

    // A second socket on the same port: the bind fails silently.
    log.Clear();
    UdpSocket second;
    EXPECT_FALSE(second.Open("127.0.0.1", static_cast<uint16_t>(GetSocketPort(created.GetHandle()))));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(log.Errors().empty());
}

TEST(SocketAddressTests, PrepareUDPAddressCases)
{
    struct Case
    {
        const char* host;
        uint16_t port;
        int family;
        // Expected return value: the size of the address written, or -1 on failure.
        int length;
        const char* text;      // what ConvertAddressToString gives back
        const char* console;   // expected console text, or null
    };
    // An IPv4 literal requested as AF_INET6 comes back in mapped form, family 0 is refused, and a
    // host name fails because only numeric addresses resolve. The text form joins an IPv6 host and
    // its port without brackets, so ::1 with port 8080 reads ::1:8080.
    const Case cases[] = {
        {"127.0.0.1", 80, AF_INET6, sizeof(sockaddr_in6), "::ffff:127.0.0.1:80", nullptr},
        {"::1", 8080, AF_INET6, sizeof(sockaddr_in6), "::1:8080", nullptr},
        {"10.0.0.1", 7777, AF_INET, sizeof(sockaddr_in), "10.0.0.1:7777", nullptr},
        {"127.0.0.1", 80, 0, -1, nullptr, "invalid address {127.0.0.1} or port {80}\n"},
        {"host.example", 80, AF_INET, -1, nullptr, "getaddrinfo: "},
        {nullptr, 80, AF_INET, -1, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host != nullptr ? c.host : "(null)");
        LogCapture log;
        sockaddr_storage address;
        // Filled with a non-zero pattern so that the zero-tail check below can only pass if
        // PrepareUDPAddress cleared those bytes itself.
        memset(&address, 0xAB, sizeof(address));
        const int length = PrepareUDPAddress(c.host, c.port, reinterpret_cast<sockaddr*>(&address), sizeof(address), c.family);
        EXPECT_EQ(length, c.length);
        // A null console text means the output is not checked for that case, not that it must be
        // empty.
        if (c.console != nullptr)
        {
            EXPECT_NE(log.Console().find(c.console), std::string::npos) << log.Console();
        }
        // The failing cases stop here. Their length of -1 would otherwise turn into a huge size_t
        // in the loop below, and the null host would reach strchr.
        if (c.text == nullptr)
            continue;
        EXPECT_EQ(ConvertAddressToString(reinterpret_cast<sockaddr*>(&address), length), c.text);
        // The rest of the output is zeroed.
        for (size_t i = length; i < sizeof(address); ++i)
            ASSERT_EQ(reinterpret_cast<uint8_t*>(&address)[i], 0) << i;
        if (c.family == AF_INET6 && strchr(c.host, ':') == nullptr)
        {
            in6_addr expected;
            ASSERT_EQ(inet_pton(AF_INET6, (std::string("::ffff:") + c.host).c_str(), &expected), 1);
            const sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(address);
            EXPECT_EQ(memcmp(&v6.sin6_addr, &expected, sizeof(expected)), 0);
            EXPECT_EQ(ntohs(v6.sin6_port), c.port);
        }
    }
}

TEST(SocketAddressTests, ExtractAddressAndIdentifiers)
{
    sockaddr_in address = Loopback(7777);
    // inet_addr already returns network order, so no htonl is applied here.
    address.sin_addr.s_addr = inet_addr("10.0.0.1");
    char host[64];
    int port = 0;
    ExtractAddress(reinterpret_cast<sockaddr*>(&address), sizeof(address), host, sizeof(host), &port);
    EXPECT_STREQ(host, "10.0.0.1");
    EXPECT_EQ(port, 7777);

    LogCapture log;
    sockaddr_in bad = address;
    // getnameinfo cannot handle this family. The failure shows up as port -1 and as the fixed text
    // "xxxx:xx", with the reason on the console.
    bad.sin_family = 12345;
    ExtractAddress(reinterpret_cast<sockaddr*>(&bad), sizeof(bad), host, sizeof(host), &port);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(ConvertAddressToString(reinterpret_cast<sockaddr*>(&bad), sizeof(bad)), "xxxx:xx");
    EXPECT_NE(log.Console().find("getnameinfo: "), std::string::npos);

    uint8_t bytes[6];
    memcpy(bytes, &address.sin_addr.s_addr, 4);
    memcpy(bytes + 4, &address.sin_port, 2);
    EXPECT_EQ(ComputeIdentifier(reinterpret_cast<sockaddr*>(&address)), BitwiseCrc32(bytes, 6));
    EXPECT_EQ(ComputeIdentifier(nullptr), 0u);
    // Failure is reported here as 0xFFFF, whereas ServerSocket::GetPort reports it as -1.
    EXPECT_EQ(GetSocketPort(-1), 0xFFFF);
    EXPECT_EQ(GetSocketErrorMsg(ECONNREFUSED), strerror(ECONNREFUSED));
}

TEST(SocketAddressTests, DualStackSocketReceivesIPv4AsMapped)
{
    int family = -1;
    const int handle = CreateUdpSocket("::", 0, &family);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(family, AF_INET6);
    int v6only = -1;
    socklen_t length = sizeof(v6only);
    // With IPV6_V6ONLY on, the IPv4 datagram sent below would never reach this socket.
    ASSERT_EQ(getsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &length), 0);
    EXPECT_EQ(v6only, 0);
    UdpSocket udp(handle);

    PosixUdp peer;
    const sockaddr_in target = Loopback(static_cast<uint16_t>(GetSocketPort(handle)));
    ASSERT_EQ(sendto(peer.handle, "v4", 2, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)), 2);
    ASSERT_TRUE(udp.WaitForAvailableRecvData(5000));
    char buffer[8];
    sockaddr_storage from {};
    socklen_t fromLength = sizeof(from);
    ASSERT_EQ(udp.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&from), &fromLength), 2);
    // The same IPv4 sender reads differently here than through an AF_INET socket, so address texts
    // from the two kinds of socket do not compare equal.
    EXPECT_EQ(ConvertAddressToString(reinterpret_cast<sockaddr*>(&from), fromLength),
              "::ffff:127.0.0.1:" + std::to_string(peer.Port()));
}

TEST(SocketAddressTests, CreateUdpSocketReportsATakenPort)
{
    // Must stay alive for the whole test, since its open handle is what keeps the port occupied.
    PosixUdp taken;
    LogCapture log;
    int family = -1;
    EXPECT_EQ(CreateUdpSocket("127.0.0.1", taken.Port(), &family), -1);
    EXPECT_NE(log.Console().find("Socket: bind failed"), std::string::npos);
    // The family is filled in even though the bind failed, so a valid family does not imply a
    // valid handle.
    EXPECT_EQ(family, AF_INET);
}

TEST(ServerSocketTests, ListenAcceptAndConnect)
{
    LogCapture log;
    ServerSocket server(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The last argument selects blocking mode; with true, the Accept below that has no client
    // would hang.
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_TRUE(server.IsListening());
    const int port = server.GetPort();
    EXPECT_EQ(port, BoundPort(server.GetHandle()));
    // A second call is refused instead of moving the listener, so the port read above stays valid
    // for the connect below.
    EXPECT_FALSE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_TRUE(log.Contains("already listening"));

    // No pending connection on a non-blocking listener: -1 and no log.
    log.Clear();
    EXPECT_EQ(server.Accept(), -1);
    EXPECT_TRUE(log.Entries().empty());

    // This can finish before Accept is called, because the kernel completes the handshake for
    // connections queued on the listener.
    const int client = Socket::Connect("127.0.0.1", static_cast<uint16_t>(port), 5000, false, true);
    ASSERT_NE(client, -1);
    EXPECT_TRUE(log.Errors().empty());
    // A listening socket becomes readable when a connection is pending. The listener is
    // non-blocking, so accepting without this wait could return -1.
    ASSERT_TRUE(server.WaitForAvailableRecvData(5000));
    sockaddr_in from {};
    socklen_t fromLength = sizeof(from);
    const int accepted = server.Accept(reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_NE(accepted, -1);
    // The peer address seen by the accepting side is the client's own local port, not the
    // server's.
    EXPECT_EQ(ntohs(from.sin_port), BoundPort(client));

    Socket stream(accepted);
    ASSERT_EQ(send(client, "ping", 4, 0), 4);
    ASSERT_TRUE(stream.WaitForAvailableRecvData(5000));
    char buffer[8] = {};
    EXPECT_EQ(stream.Recv(buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_TRUE(stream.WaitForAvailableSendBuffer(1000));
    EXPECT_EQ(stream.Send("pong", 4), 4);
    EXPECT_EQ(recv(client, buffer, sizeof(buffer), 0), 4);
    close(client);
}

TEST(ServerSocketTests, FailedSocketsReportThroughTheSamePaths)
{
    LogCapture log;
    // A family of -1 makes socket creation fail. The object still exists, with handle -1, and its
    // later calls report failure through their return values.
    ServerSocket broken(-1, SOCK_STREAM, 0);
    EXPECT_EQ(broken.GetHandle(), -1);
    EXPECT_TRUE(log.Contains("Socket: unable to create socket, error: "));
    EXPECT_EQ(broken.GetPort(), -1);
    EXPECT_FALSE(broken.StartListening(static_cast<uint16_t>(0), true));
}

TEST(SocketConnectTests, RefusedConnectLogsUnderTheAddressIdentifier)
{
    const uint16_t port = ClosedTcpPort();
    struct Case
    {
        bool quiet, logFailure;
        size_t errors;
    };
    // Failure is logged only when quiet is off and logFailure is on, and then as two entries: the
    // socket error first, "connect failed" last. The return value is -1 in all three cases.
    const Case cases[] = {{false, true, 2}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Socket::Connect("127.0.0.1", port, 5000, c.quiet, c.logFailure), -1);
        EXPECT_EQ(log.Errors().size(), c.errors);
        if (c.errors != 0)
        {
            EXPECT_TRUE(log.Contains(std::string("Socket: connect failed, error: ") + strerror(ECONNREFUSED)));
            EXPECT_EQ(log.Errors().back(), "connect failed");
        }
    }
}

TEST(SocketConnectTests, PollAsyncConnection)
{
    // A listener whose backlog is never drained still completes the handshake, so the
    // poll sees the connection established.
    ServerSocket server(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, false));
    // A timeout of -1 returns the handle without waiting for the outcome, which is left to
    // PollAsyncConnection.
    const int pending = Socket::Connect("127.0.0.1", static_cast<uint16_t>(server.GetPort()), -1, true, false);
    ASSERT_NE(pending, -1);
    EXPECT_EQ(Socket::PollAsyncConnection(pending, 5000), 0);
    close(pending);

    // A refused connection reports its error through errno.
    const int refused = Socket::Connect("127.0.0.1", ClosedTcpPort(), -1, true, false);
    ASSERT_NE(refused, -1);
    int result = -1;
    // The condition does all the work. A result of -1 covers both "still pending" and "failed",
    // and errno separates them: EINPROGRESS polls again, up to 50 times, and anything else ends
    // the loop. The assignment must come first so that errno belongs to that poll.
    for (int i = 0; i < 50 && (result = Socket::PollAsyncConnection(refused, 100)) == -1 && errno == EINPROGRESS; ++i)
    {
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    close(refused);
    EXPECT_EQ(Socket::PollAsyncConnection(-1, 0), -1);
}

TEST(SocketOptionTests, BlockingReuseAndBroadcastAgainstGetters)
{
    UdpSocket udp;
    ASSERT_TRUE(udp.SetBlocking(false));
    EXPECT_NE(fcntl(udp.GetHandle(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(udp.SetBlocking(true));
    EXPECT_EQ(fcntl(udp.GetHandle(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(udp.SetReuseAddress(true));
    int value = 0;
    // getsockopt reads this as the buffer size and writes back the size used, which stays that of
    // an int and so can serve the second query.
    socklen_t length = sizeof(value);
    getsockopt(udp.GetHandle(), SOL_SOCKET, SO_REUSEADDR, &value, &length);
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(udp.SetBroadcast());
    getsockopt(udp.GetHandle(), SOL_SOCKET, SO_BROADCAST, &value, &length);
    EXPECT_EQ(value, 1);
    // SetError returns the code it stores, and WouldBlockError takes no argument: it judges the
    // stored error.
    EXPECT_EQ(Socket::SetError(EAGAIN), EAGAIN);
    EXPECT_TRUE(Socket::WouldBlockError());
    Socket::SetError(ENOTCONN);
    EXPECT_FALSE(Socket::WouldBlockError());
    // A result of 0 counts as success. ENOTCONN was stored just before, so the 0 read next is not
    // a leftover from an earlier call.
    EXPECT_FALSE(Socket::CheckError(0, "never logged"));
    EXPECT_EQ(Socket::GetError(), 0);

    MulticastSocket multicast;
    EXPECT_TRUE(multicast.SetTTL(1));
    EXPECT_TRUE(multicast.SetLoop(true));
    EXPECT_TRUE(multicast.SetBroadcast(true));
    // The option is read back as a single byte, so the length passed must be 1.
    unsigned char ttl = 0;
    socklen_t ttlLength = sizeof(ttl);
    getsockopt(multicast.GetHandle(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &ttlLength);
    EXPECT_EQ(ttl, 1);
}

TEST(BroadcastAddressTests, InjectedInterfaceList)
{
    ScopedInterfaceList interfaces({
        {"eth0", kUp | IFF_BROADCAST, "192.168.1.20", "255.255.255.0"},
        {"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"},
        {"tun0", kUp | IFF_POINTOPOINT, "10.8.0.1", "255.255.255.0"},
        {"eth1", 0, "172.16.3.4", "255.255.0.0"},  // down
        {"eth2", kUp, "fe80::1", "ffff:ffff:ffff:ffff::", AF_INET6},
        {"gre0", kUp, nullptr, nullptr},
        {"ipip0", kUp, "10.1.0.1", nullptr},
        {"wlan0", kUp, "10.0.0.5", "255.0.0.0"},  // no broadcast flag: still counted
        {"eth3", kUp, "192.168.1.77", "255.255.255.0"},  // same broadcast as eth0
    });
    uint32_t out[16] = {};
    ASSERT_EQ(GetHostBroadcastAddresses(out, 16), 2);
    // Ascending by the stored (network-order) value.
    const uint32_t first = inet_addr("10.255.255.255");
    const uint32_t second = inet_addr("192.168.1.255");
    EXPECT_EQ(out[0], std::min(first, second));
    EXPECT_EQ(out[1], std::max(first, second));
    // With room for one, the result is the number written rather than the number found, and the
    // smallest value is the one kept.
    EXPECT_EQ(GetHostBroadcastAddresses(out, 1), 1);
    EXPECT_EQ(out[0], std::min(first, second));
    // One release for each of the two calls above, including the one cut short by its capacity.
    EXPECT_EQ(interfaces.FreeCount(), 2);
}

TEST(BroadcastAddressTests, UnreadableListAndTheSystemList)
{
    uint32_t out[16];
    {
        // The second argument makes reading the list fail, which must give -1 and not 0, the
        // answer for a host without broadcast addresses. The inner scope removes the injected list
        // before the system's own is queried.
        ScopedInterfaceList failing({}, true);
        EXPECT_EQ(GetHostBroadcastAddresses(out, 16), -1);
    }
    // The system's own list: loopback never contributes.
    const int count = GetHostBroadcastAddresses(out, 16);
    // Zero is acceptable, for example on a machine with only a loopback interface; the loop then
    // checks nothing.
    ASSERT_GE(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(out[i], inet_addr("127.255.255.255"));
}
