// Local addresses from an injected interface list, the private ranges, the checksum
// and the echo reply check, and the ping: to 127.0.0.1 answered by the kernel, and the
// one-second time-out through a silent loopback socket.
#include <chrono>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "External/RakNet/RakNetTypes.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Tests/Networking/InterfaceListFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The Internet checksum written from the RFC's definition: the one's-complement sum
// of big-endian 16-bit words, a trailing byte padded with zero.
uint16_t OnesComplementSumBigEndian(const uint8_t* bytes, size_t length)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < length; i += 2)
        sum += (uint32_t(bytes[i]) << 8) | (i + 1 < length ? bytes[i + 1] : 0);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}
}  // namespace

TEST(LocalAddressTests, GetIPsSkipsLoopbackDownAndForeignEntries)
{
    ScopedInterfaceList interfaces({
        {"lo", kUp | IFF_LOOPBACK, "127.0.0.1", "255.0.0.0"},
        {"eth0", kUp, "192.168.1.20", "255.255.255.0"},
        {"eth1", 0, "10.0.0.9", "255.0.0.0"},
        {"eth2", kUp, "fe80::1", nullptr, AF_INET6},
        {"gre0", kUp, nullptr, nullptr},
    });
    LocalIPList list;
    memset(list, 0x55, sizeof(list));
    ASSERT_EQ(GetIPs(list), 1);
    EXPECT_STREQ(list[0], "192.168.1.20");
    for (int i = 1; i < kMaxLocalIPs; ++i)
        EXPECT_STREQ(list[i], "");
    EXPECT_FALSE(CheckForPublicAddress());
}

TEST(LocalAddressTests, GetIPsStopsAtTen)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i)
        texts.push_back("8.8.8." + std::to_string(i + 1));
    ScopedInterfaceList interfaces({
        {"a", kUp, texts[0].c_str(), nullptr}, {"b", kUp, texts[1].c_str(), nullptr},
        {"c", kUp, texts[2].c_str(), nullptr}, {"d", kUp, "127.0.0.1", nullptr},
        {"e", kUp, texts[3].c_str(), nullptr}, {"f", kUp, texts[4].c_str(), nullptr},
        {"g", kUp, texts[5].c_str(), nullptr}, {"h", kUp, texts[6].c_str(), nullptr},
        {"i", kUp, texts[7].c_str(), nullptr}, {"j", kUp, texts[8].c_str(), nullptr},
        {"k", kUp, texts[9].c_str(), nullptr}, {"l", kUp, texts[10].c_str(), nullptr},
        {"m", kUp, texts[11].c_str(), nullptr},
    });
    LocalIPList list;
    ASSERT_EQ(GetIPs(list), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list[i], texts[i]);
}

TEST(LocalAddressTests, TheLastListedAddressDecides)
{
    struct Case
    {
        const char* first;
        const char* second;
        bool isPublic;
    };
    const Case cases[] = {
        {"8.8.4.20", "10.0.0.5", false},
        {"10.0.0.5", "8.8.4.20", true},
        {"192.168.0.3", "172.32.0.1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        ScopedInterfaceList interfaces({{"a", kUp, c.first, nullptr}, {"b", kUp, c.second, nullptr}});
        EXPECT_EQ(CheckForPublicAddress(), c.isPublic);
    }
    ScopedInterfaceList none({});
    EXPECT_FALSE(CheckForPublicAddress());
}

TEST(LocalAddressTests, UnreadableListGivesNoAddresses)
{
    ScopedInterfaceList failing({}, true);
    LocalIPList list;
    EXPECT_EQ(GetIPs(list), 0);
    EXPECT_FALSE(CheckForPublicAddress());
}

TEST(LocalAddressTests, LocalIPAndHostName)
{
    // Whatever route the machine has, the answer is a dotted IPv4 text.
    in_addr parsed;
    EXPECT_EQ(inet_pton(AF_INET, GetLocalIP().c_str(), &parsed), 1);

    // A probe the system refuses to route to (broadcast without permission) falls back
    // to the interface list, and to 0.0.0.0 when only loopback is listed.
    const std::string probe = GetLocalAddressProbe();
    SetLocalAddressProbe("255.255.255.255");
    {
        ScopedInterfaceList interfaces({{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", nullptr},
                                        {"eth0", kUp, "192.168.1.20", nullptr}});
        EXPECT_EQ(GetLocalIP(), "192.168.1.20");
    }
    {
        ScopedInterfaceList onlyLoopback({{"lo", kUp | IFF_LOOPBACK, "127.0.0.1", nullptr}});
        EXPECT_EQ(GetLocalIP(), "0.0.0.0");
    }
    SetLocalAddressProbe(probe.c_str());

    char expected[128] = {};
    ASSERT_EQ(gethostname(expected, sizeof(expected) - 1), 0);
    EXPECT_EQ(GetHostName(), expected);

    sockaddr_in address {};
    address.sin_addr.s_addr = inet_addr("10.1.2.3");
    EXPECT_EQ(InAddrToIP(address), "10.1.2.3");
    EXPECT_TRUE(NetworkInitialize());
}

TEST(PrivateRangeTests, RangesIncludeTheirEndsButNotNetworkOrBroadcast)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"172.32.0.1", true},     {"192.168.0.0", true},     {"10.255.255.255", true},
        {"10.0.0.0", true},       {"172.16.0.1", false},     {"169.254.10.10", false},
        {"10.0.0.1", false},      {"10.255.255.254", false}, {"172.31.255.254", false},
        {"172.15.255.254", true}, {"192.168.255.254", false}, {"192.168.255.255", true},
        {"127.0.0.1", false},     {"127.0.0.2", true},       {"8.8.8.8", true},
        {"169.254.0.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareToPrivateRange(inet_addr(c.address)), c.isPublic) << c.address;
}

TEST(ResolveAddressTests, OnlyAnUnsetAddressIsResolvedAndItsPortStays)
{
    struct Case
    {
        const char* address;
        uint16_t port;
        const char* hostName;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {
        // Set already (by a script or a redirect): kept, whatever the name says.
        {"10.0.0.1", 5, "localhost", "10.0.0.1", false},
        {"0.0.0.0", 23466, "localhost", "127.0.0.1", false},
        // No host name (the default of every endpoint): the error, and still unset.
        {"0.0.0.0", 23466, "", "0.0.0.0", true},
    };
    for (const Case& test : cases)
    {
        RakNet::SystemAddress address;
        address.SetFromString(test.address, test.port);
        LogCapture log;
        ResolveAddress(address, test.hostName, "Cannot resolve the test endpoint.");
        EXPECT_EQ(address.ToString(false), test.expected) << test.address << " " << test.hostName;
        EXPECT_EQ(address.port, test.port);
        EXPECT_EQ(log.Contains("Cannot resolve the test endpoint."), test.logged) << test.address << " " << test.hostName;
    }
    EXPECT_EQ(DNSLookup("localhost"), "127.0.0.1");
    EXPECT_EQ(DNSLookup(""), "");
    for (int endpoint = 0; endpoint < kNetworkEndpointCount; ++endpoint)
        EXPECT_EQ(GetNetworkEndpointHostName(NetworkEndpoint(endpoint)), "") << "no outside server is named by default";
}

TEST(ChecksumTests, KnownValuesAndTheEchoRequest)
{
    const uint8_t two[] = {0x08, 0x00};
    uint16_t word;
    memcpy(&word, two, 2);
    EXPECT_EQ(makeChecksum(&word, 2), 0xFFF7);

    // Odd lengths add the last byte unshifted, as it sits in the low half of a
    // little-endian word.
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    uint16_t oddWords[2] = {};
    memcpy(oddWords, odd, 3);
    EXPECT_EQ(makeChecksum(oddWords, 3), static_cast<uint16_t>(~(0x0201 + 0x03)));

    // Carries fold back in: 0xFFFF + 0xFFFF + 0x0002 is 0x20000, folded to 0x0002.
    const uint16_t carries[] = {0xFFFF, 0xFFFF, 0x0002};
    EXPECT_EQ(makeChecksum(carries, 6), static_cast<uint16_t>(~0x0002));

    uint8_t request[kPingPacketSize];
    BuildEchoRequest(request);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[4] | request[5] | request[6] | request[7], 0);
    for (int i = 8; i < kPingPacketSize - 1; ++i)
        ASSERT_EQ(request[i], 'X') << i;
    // A correct checksum makes the whole message sum to all ones.
    EXPECT_EQ(OnesComplementSumBigEndian(request, sizeof(request)), 0xFFFF);
}

TEST(ChecksumTests, EchoReplyCheck)
{
    uint8_t reply[84] = {};
    uint8_t* icmp = reply + 20;
    reply[0] = 0x45;  // IPv4, 20-byte header
    struct Case
    {
        uint8_t type, code, id, sequence;
        size_t length;
        bool raw;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 84, true, true},
        {8, 0, 0, 0, 84, true, false},   // our own request, seen on loopback
        {3, 3, 0, 0, 84, true, false},   // unreachable
        {0, 0, 7, 0, 84, true, false},   // someone else's identifier
        {0, 0, 0, 1, 84, true, false},
        {0, 0, 0, 0, 27, true, false},   // truncated
        {0, 0, 0, 0, 19, true, false},
        {0, 0, 7, 0, 64, false, true},   // datagram socket: the system set the identifier
        {0, 0, 0, 0, 7, false, false},
    };
    for (const Case& c : cases)
    {
        uint8_t* at = c.raw ? icmp : reply;
        uint8_t copy[84];
        memcpy(copy, reply, sizeof(copy));
        at = copy + (at - reply);
        at[0] = c.type;
        at[1] = c.code;
        at[5] = c.id;
        at[7] = c.sequence;
        EXPECT_EQ(IsEchoReply(copy, c.length, c.raw), c.accepted)
            << int(c.type) << " id " << int(c.id) << " length " << c.length;
    }
    uint8_t badHeader[40] = {0x43};  // header length below 20 bytes
    EXPECT_FALSE(IsEchoReply(badHeader, sizeof(badHeader), true));
}

namespace
{
int g_SilentPeer = -1;

// In place of the ICMP socket: a datagram socket connected to a bound loopback socket
// that never answers.
PingSocket OpenSilentSocket(uint32_t)
{
    PingSocket result;
    result.handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    getsockname(g_SilentPeer, reinterpret_cast<sockaddr*>(&address), &length);
    connect(result.handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return result;
}

PingSocket OpenNothing(uint32_t) { return PingSocket(); }

bool CanOpenIcmpSocket()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW})
    {
        const int handle = socket(AF_INET, type, IPPROTO_ICMP);
        if (handle >= 0)
        {
            close(handle);
            return true;
        }
    }
    return false;
}
}  // namespace

TEST(PingTests, LoopbackIsAnsweredByTheKernelWhenAllowed)
{
    const bool allowed = CanOpenIcmpSocket();
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();  // the worker's reference
    std::thread worker(PingImpl, ping);
    worker.join();
    if (allowed)
    {
        EXPECT_TRUE(ping->GetIsDone());
        EXPECT_GE(ping->GetTime(), 0);
        EXPECT_LT(ping->GetTime(), kPingTimeoutMs);
    }
    else
    {
        // Without either socket kind the ping never starts: -1, not done.
        EXPECT_FALSE(ping->GetIsDone());
        EXPECT_EQ(ping->GetTime(), -1);
    }
    EXPECT_EQ(ping->GetReferenceCount(), 1);
    ping->Release();
}

TEST(PingTests, SilentTargetTimesOutAfterOneSecond)
{
    g_SilentPeer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(g_SilentPeer, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    SetPingSocketOpener(&OpenSilentSocket);

    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();  // the worker's
    ping->Retain();  // the test's, to read the result after the script let go
    const auto start = std::chrono::steady_clock::now();
    std::thread worker(PingImpl, ping);
    ping->Release();  // the script's object goes away while the worker runs
    worker.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    SetPingSocketOpener(nullptr);

    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(kPingTimeoutMs - 50));
    EXPECT_EQ(ping->GetReferenceCount(), 1);
    // The request went out whole.
    uint8_t received[kPingPacketSize + 1];
    EXPECT_EQ(recv(g_SilentPeer, received, sizeof(received), MSG_DONTWAIT), kPingPacketSize);
    ping->Release();
    close(g_SilentPeer);
}

TEST(PingTests, NoTargetOrNoSocketLeavesThePingUndone)
{
    {
        LogCapture log;
        Ping* ping = new Ping("");
        ping->Retain();
        PingImpl(ping);
        EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
        EXPECT_FALSE(ping->GetIsDone());
        EXPECT_EQ(ping->GetTime(), -1);
        EXPECT_EQ(ping->GetReferenceCount(), 1);
        ping->Release();
    }
    SetPingSocketOpener(&OpenNothing);
    Ping* ping = new Ping("127.0.0.1");
    ping->Retain();
    PingImpl(ping);
    SetPingSocketOpener(nullptr);
    EXPECT_FALSE(ping->GetIsDone());
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_EQ(ping->GetIP(), "127.0.0.1");
    ping->Release();
}
