/*
 * Finds the machine's local IPv4 addresses, tells private from public ones, resolves service host
 * names and measures one ICMP round trip. Address queries go to the system on each call; only the
 * probe address, the endpoint names and the ping socket opener are kept, in globals without a
 * lock. A ping runs in PingImpl, which opens a socket, sends the request, waits for the reply and
 * publishes the result through the mutex-guarded Ping that the script's side polls.
 */
#include "Runtime/Networking/NetworkUtility.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "External/RakNet/RakNetTypes.h"
#include "External/RakNet/SocketLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace
{
// A documentation-range address: routing towards it names the interface of the default
// route, and nothing is ever sent to it.
std::string g_LocalAddressProbe = "198.51.100.1";
// Null selects OpenDefaultPingSocket, a choice made anew in every PingImpl call.
PingSocketOpener g_PingSocketOpener = nullptr;

// A steady clock, so setting the system time during a ping changes neither the measured time nor
// the deadline.
int64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct PrivateRange
{
    // Host order makes plain integer comparison follow the dotted notation, which network order
    // would not do on a little-endian machine.
    uint32_t first, last;  // host order, both included
};

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return (a << 24) | (b << 16) | (c << 8) | d; }

const PrivateRange kPrivateRanges[] = {
    {Ip(10, 0, 0, 1), Ip(10, 255, 255, 254)},
    {Ip(169, 254, 0, 1), Ip(169, 254, 255, 254)},
    {Ip(172, 16, 0, 1), Ip(172, 31, 255, 254)},
    {Ip(192, 168, 0, 1), Ip(192, 168, 255, 254)},
    {Ip(127, 0, 0, 1), Ip(127, 0, 0, 1)},
};
}  // namespace

int GetIPs(LocalIPList& out)
{
    // Clears the whole table, so slots beyond the returned count read as empty texts.
    memset(out, 0, sizeof(out));
    ifaddrs* list = nullptr;
    if (GetInterfaceList(&list) != 0)
    {
        perror("Error getting interface addresses");
        list = nullptr;
    }
    int count = 0;
    for (const ifaddrs* entry = list; entry != nullptr && count < kMaxLocalIPs; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, out[count], kLocalIPLength) == nullptr)
        {
            printf_console("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            continue;
        }
        // The text is already in the slot by now, so it is wiped and count stays put; the next
        // interface reuses the slot and the listed addresses remain contiguous.
        if (strcmp(out[count], "127.0.0.1") == 0)
        {
            memset(out[count], 0, kLocalIPLength);
            continue;
        }
        ++count;
    }
    FreeInterfaceList(list);
    return count;
}

// Null is stored as an empty text because a std::string cannot be assigned from a null pointer.
void SetLocalAddressProbe(const char* ipv4) { g_LocalAddressProbe = ipv4 != nullptr ? ipv4 : ""; }
const char* GetLocalAddressProbe() { return g_LocalAddressProbe.c_str(); }

static std::string LocalIPFallback(int handle)
{
    LocalIPList list;
    const int count = GetIPs(list);
    close(handle);
    return count > 0 ? std::string(list[0]) : std::string("0.0.0.0");
}

std::string GetLocalIP()
{
    const int handle = socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0)
    {
        perror("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    sockaddr_in probe {};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    probe.sin_addr.s_addr = inet_addr(g_LocalAddressProbe.c_str());
    if (connect(handle, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) != 0)
    {
        perror("GetLocalIP: Error during connect");
        return LocalIPFallback(handle);
    }
    sockaddr_in local {};
    socklen_t length = sizeof(local);
    // Connecting made the system bind the socket to a local address, which is read back here;
    // before the connect it would still be unspecified.
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        perror("GetLocalIP: Error using getsockname");
        return LocalIPFallback(handle);
    }
    close(handle);
    return InAddrToIP(local);
}

std::string GetHostName()
{
    char name[128];
    if (gethostname(name, sizeof(name)) != 0)
    {
        printf_console("Failed to get host name - returning IP\n");
        return GetLocalIP();
    }
    // POSIX leaves open whether a truncated name is terminated, so the last byte is forced to
    // zero.
    name[sizeof(name) - 1] = '\0';
    return name;
}

std::string InAddrToIP(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) == nullptr)
        return "0.0.0.0";
    return text;
}

bool CompareToPrivateRange(uint32_t address)
{
    const uint32_t host = ntohl(address);
    for (const PrivateRange& range : kPrivateRanges)
        if (host >= range.first && host <= range.last)
            return false;
    return true;
}

bool CheckForPublicAddress()
{
    LocalIPList list;
    const int count = GetIPs(list);
    bool isPublic = false;
    for (int i = 0; i < count; ++i)
        isPublic = CompareToPrivateRange(inet_addr(list[i]));
    return isPublic;
}

namespace
{
std::string g_EndpointHostNames[kNetworkEndpointCount];
}

void SetNetworkEndpointHostName(NetworkEndpoint endpoint, const std::string& hostName)
{
    // The bounds test also rejects kNetworkEndpointCount, which is a valid enumerator but one past
    // the array; such a call is ignored.
    if (endpoint >= 0 && endpoint < kNetworkEndpointCount)
        g_EndpointHostNames[endpoint] = hostName;
}

std::string GetNetworkEndpointHostName(NetworkEndpoint endpoint)
{
    return endpoint >= 0 && endpoint < kNetworkEndpointCount ? g_EndpointHostNames[endpoint] : std::string();
}

void ResolveAddress(RakNet::SystemAddress& address, const std::string& hostName, const char* errorMessage)
{
    if (address.binaryAddress != 0)
        return;
    const std::string ip = DNSLookup(hostName);
    // Parsing goes into a copy, so a text that is no address cannot disturb the caller's value.
    RakNet::SystemAddress resolved = address;
    if (ip.empty() || !resolved.SetBinaryAddress(ip.c_str()))
    {
        ErrorString(errorMessage);
        return;
    }
    // Only the IPv4 part: a port the caller set stays.
    address.binaryAddress = resolved.binaryAddress;
}

std::string DNSLookup(const std::string& hostName) { return RakNet::SocketLayer::DomainNameToIP(hostName.c_str()); }

bool NetworkInitialize() { return true; }
void NetworkCleanup() {}

// ---------------------------------------------------------------------------------------
// Ping

Ping::Ping(const std::string& ip)
    : m_Time(-1)
    , m_IsDone(false)
    , m_IP(ip)
    , m_RefCount(1)
{
}

void Ping::Retain()
{
    AutoLock lock(m_Mutex);
    m_RefCount.fetch_add(1);
}

void Ping::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference;
    // the creator's own counts too, since the count starts at 1. No lock is taken because the
    // mutex dies with the object and could not be unlocked afterwards. Callers must not use the
    // ping after releasing their reference.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

std::string Ping::GetIP()
{
    // Returns a copy made under the lock, so the caller's text stays valid after its reference is
    // gone.
    AutoLock lock(m_Mutex);
    return m_IP;
}

int Ping::GetTime()
{
    AutoLock lock(m_Mutex);
    return m_Time;
}

bool Ping::GetIsDone()
{
    AutoLock lock(m_Mutex);
    return m_IsDone;
}

void Ping::SetTime(int milliseconds)
{
    AutoLock lock(m_Mutex);
    m_Time = milliseconds;
}

void Ping::SetIsDone(bool done)
{
    AutoLock lock(m_Mutex);
    m_IsDone = done;
}

void SetPingSocketOpener(PingSocketOpener opener) { g_PingSocketOpener = opener; }

PingSocket OpenDefaultPingSocket(uint32_t targetAddress)
{
    // The unprivileged ICMP datagram socket is allowed only to the groups the system
    // lists; a raw socket needs the raw-network capability.
    PingSocket result;
    result.handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (result.handle < 0)
    {
        result.handle = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        // Set together with the fallback, because the reply check needs to know that the IP header
        // comes first on this kind of socket.
        result.raw = true;
    }
    if (result.handle < 0)
    {
        perror("Ping: Error creating socket");
        return PingSocket();
    }
    timeval timeout {};
    // Whole seconds only: 1000 ms gives 1, but a constant below 1000 would give 0, which
    // SO_RCVTIMEO takes as no time-out at all.
    timeout.tv_sec = kPingTimeoutMs / 1000;
    if (setsockopt(result.handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        // Reported before the close, which could overwrite errno.
        perror("Ping: Error setting socket options");
        close(result.handle);
        return PingSocket();
    }
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = targetAddress;
    // Fixes the peer, so PingImpl can use send without an address and the socket receives only
    // what comes from the target.
    if (connect(result.handle, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        perror("Ping: Error during connect");
        close(result.handle);
        return PingSocket();
    }
    return result;
}

static void CloseCheckingError(int handle)
{
    if (close(handle) != 0)
        perror("Ping: Error closing socket");
}

// Waits for the echo reply until the time-out: -1 for a failure or the time-out, -2
// for an empty datagram, else the round trip in milliseconds. A raw socket also sees
// our own request on loopback and every other ICMP message, so only a matching reply
// ends the wait.
static int AwaitEchoReply(const PingSocket& socketInfo, int64_t start)
{
    uint8_t reply[kPingReplyBufferSize];
    const int64_t deadline = start + kPingTimeoutMs;
    for (;;)
    {
        // Recomputed on each pass from the fixed deadline, so unrelated messages cannot prolong
        // the wait. With a start at 5000 the deadline is 6000, and a foreign message at 5300
        // leaves 700 ms for the next poll. Once nothing remains, poll is skipped and the case
        // counts as a time-out.
        const int64_t remaining = deadline - MonotonicMilliseconds();
        pollfd waiting {socketInfo.handle, POLLIN, 0};
        const int ready = remaining > 0 ? poll(&waiting, 1, static_cast<int>(remaining)) : 0;
        if (ready <= 0)
        {
            if (ready == 0)
                errno = EAGAIN;  // what the receive time-out reports
            perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            return -1;
        }
        // Does not block even if the datagram poll announced is gone by now, so the deadline
        // holds; that case ends as a receive error.
        const long received = recv(socketInfo.handle, reply, sizeof(reply), MSG_DONTWAIT);
        if (received < 0)
        {
            perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            return -1;
        }
        if (received == 0)
            return -2;
        if (IsEchoReply(reply, static_cast<size_t>(received), socketInfo.raw))
            return static_cast<int>(MonotonicMilliseconds() - start);
    }
}

// Every way out releases the caller's reference exactly once and, if a socket was opened, closes
// it first. A new return path has to do the same.
void PingImpl(Ping* ping)
{
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const std::string ip = ping->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        ping->Release();
        return;
    }
    const PingSocketOpener opener = g_PingSocketOpener != nullptr ? g_PingSocketOpener : OpenDefaultPingSocket;
    const PingSocket socketInfo = opener(inet_addr(ip.c_str()));
    if (socketInfo.handle < 0)
    {
        ping->Release();
        return;
    }
    uint8_t request[kPingPacketSize];
    BuildEchoRequest(request);
    // Taken after the request is built and before it is sent, so only the sending and the wait
    // count towards the result.
    const int64_t start = MonotonicMilliseconds();
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that could
    // end the process. A partly sent packet counts as a failure too.
    if (send(socketInfo.handle, request, sizeof(request), MSG_NOSIGNAL) != static_cast<long>(sizeof(request)))
    {
        perror("Ping: Error sending ICMP packet");
        close(socketInfo.handle);
        ping->Release();
        return;
    }
    const int measured = AwaitEchoReply(socketInfo, start);
    if (measured == -2)
    {
        printf_console("Ping: Nothing to receive");
        close(socketInfo.handle);
        ping->Release();
        return;
    }
    CloseCheckingError(socketInfo.handle);
    // The time goes in before the done flag: each setter locks separately, so a poller that sees
    // done must already find the final time. A time-out arrives here as -1 and is published as
    // done as well.
    ping->SetTime(measured);
    ping->SetIsDone(true);
    ping->Release();
}
