#include "Runtime/Networking/Sockets/Sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CRC32.h"

namespace
{
void LogSocketError(const char* message, int code, int identifier)
{
    char text[512];
    snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", message, strerror(code), code);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kError, 0, identifier);
}

timeval MillisecondsToTimeval(int ms)
{
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

InterfaceListGetter g_InterfaceGetter = nullptr;
InterfaceListFreer g_InterfaceFreer = nullptr;
}  // namespace

// ---------------------------------------------------------------------------------------
// Socket

Socket::Socket(int family, int type, int protocol)
    : m_SocketHandle(socket(family, type, protocol))
{
    if (!CheckError(m_SocketHandle, "unable to create socket"))
        SetIgnoreSIGPIPE(true);
}

Socket::Socket(int handle)
    : m_SocketHandle(handle)
{
    SetIgnoreSIGPIPE(true);
}

Socket::~Socket()
{
    if (m_SocketHandle != -1)
        Close(m_SocketHandle);
    m_SocketHandle = -1;
}

bool Socket::CheckError(long result, const char* message, int ignoreErrno, int identifier)
{
    if (result >= 0)
    {
        errno = 0;
        return false;
    }
    const int code = errno;
    if (ignoreErrno != 0 && code == ignoreErrno)
        return false;
    if (message != nullptr)
        LogSocketError(message, code, identifier);
    return true;
}

bool Socket::SetBlocking(int handle, bool blocking)
{
    return fcntl(handle, F_SETFL, blocking ? 0 : O_NONBLOCK) != -1;
}

bool Socket::SetBlocking(bool blocking)
{
    if (SetBlocking(m_SocketHandle, blocking))
        return true;
    ErrorString("failed to set blocking mode");
    return false;
}

bool Socket::SetIgnoreSIGPIPE(bool ignore)
{
    m_NoSigPipe = ignore;
    return true;
}

bool Socket::SetReuseAddress(bool reuse)
{
    // Address reuse only: on Linux SO_REUSEPORT would spread datagrams between the
    // sockets sharing a port instead of letting a restarted listener take it over.
    return !CheckError(SetSocketOption(SOL_SOCKET, SO_REUSEADDR, reuse), "set reusable addr failed");
}

int Socket::SetSocketOption(int level, int option, const void* value, socklen_t length)
{
    return setsockopt(m_SocketHandle, level, option, value, length);
}

int Socket::SetSocketOption(int level, int option, bool value)
{
    const int v = value ? 1 : 0;
    return setsockopt(m_SocketHandle, level, option, &v, sizeof(v));
}

int Socket::SendFlags(int flags) const
{
    return flags | m_ExtraFlags | (m_NoSigPipe ? MSG_NOSIGNAL : 0);
}

int Socket::Send(const void* data, size_t length, const SendUserData* userData)
{
    long result;
    if (userData != nullptr)
        result = sendto(m_SocketHandle, data, length, SendFlags(userData->flags), userData->dstAddr, userData->dstLen);
    else
        result = send(m_SocketHandle, data, length, SendFlags(0));
    if (result >= 0)
        errno = 0;
    return static_cast<int>(result);
}

int Socket::Recv(void* buffer, size_t size, RecvUserData* userData)
{
    long result;
    if (userData != nullptr)
        result = recvfrom(m_SocketHandle, buffer, size, userData->flags | m_ExtraFlags, userData->srcAddr, &userData->srcLen);
    else
        result = recv(m_SocketHandle, buffer, size, m_ExtraFlags);
    if (result >= 0)
        errno = 0;
    return static_cast<int>(result);
}

static bool WaitForHandle(int handle, int milliseconds, bool forWrite)
{
    if (handle < 0 || handle >= FD_SETSIZE)
        return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(handle, &set);
    timeval tv = MillisecondsToTimeval(milliseconds);
    const int ready = select(handle + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
    return ready == 1;
}

bool Socket::WaitForAvailableSendBuffer(int milliseconds) { return WaitForHandle(m_SocketHandle, milliseconds, true); }
bool Socket::WaitForAvailableRecvData(int milliseconds) { return WaitForHandle(m_SocketHandle, milliseconds, false); }

bool Socket::WouldBlockError()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS;
}

int Socket::GetError() { return errno; }

int Socket::SetError(int code)
{
    errno = code;
    return code;
}

int Socket::Close(int handle) { return close(handle); }

int Socket::PollAsyncConnection(int handle, int milliseconds)
{
    if (handle < 0 || handle >= FD_SETSIZE)
    {
        errno = EBADF;
        return -1;
    }
    fd_set writeSet, errorSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    FD_SET(handle, &writeSet);
    FD_SET(handle, &errorSet);
    timeval tv = MillisecondsToTimeval(milliseconds);
    if (milliseconds == 0)
        tv.tv_usec = 10;
    const int ready = select(handle + 1, nullptr, &writeSet, &errorSet, &tv);
    if (ready == 0)
    {
        errno = EINPROGRESS;
        return -1;
    }
    if (ready != 1)
        return -1;
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return -1;
    errno = error;
    return error == 0 ? 0 : -1;
}

int Socket::Connect(const sockaddr* address, socklen_t length, int timeoutMs, bool quiet, bool logFailure)
{
    const int identifier = static_cast<int>(ComputeIdentifier(address));
    const int handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (CheckError(handle, quiet ? nullptr : "failed to create socket", 0, identifier))
        return -1;
    bool failed = false;
    if (!SetBlocking(handle, false))
    {
        if (!quiet)
            ErrorString("unable to set blocking mode");
        failed = true;
    }
    const char* connectMessage = (logFailure && !quiet) ? "connect failed" : nullptr;
    if (!failed)
        failed = CheckError(connect(handle, address, length), connectMessage, EINPROGRESS, identifier);
    if (!failed && timeoutMs != -1)
        failed = CheckError(PollAsyncConnection(handle, timeoutMs), connectMessage, 0, identifier);
    if (!failed)
    {
        RemoveErrorWithIdentifierFromConsole(identifier);
        return handle;
    }
    if (logFailure && !quiet)
        DebugStringToFile("connect failed", 0, __FILE__, __LINE__, kError, 0, identifier);
    Close(handle);
    return -1;
}

int Socket::Connect(const char* ipv4, uint16_t port, int timeoutMs, bool quiet, bool logFailure)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr(ipv4);
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof(address), timeoutMs, quiet, logFailure);
}

// ---------------------------------------------------------------------------------------
// UdpSocket

UdpSocket::UdpSocket()
    : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
    , m_IsOpen(false)
    , m_Family(AF_INET)
{
}

UdpSocket::UdpSocket(int handle)
    : Socket(handle)
    , m_IsOpen(handle != -1)
    , m_Family(0)
{
    if (!Socket::SetBlocking(false))
    {
        printf_console("Error: cannot set socket in non block mode\n");
        m_IsOpen = false;
    }
}

UdpSocket::~UdpSocket()
{
    m_IsOpen = false;
}

bool UdpSocket::Open(const char* ipv4, uint16_t port)
{
    m_IsOpen = false;
    if (m_SocketHandle == -1)
    {
        ErrorString("Socket doesn't exist");
        return false;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ipv4 != nullptr)
    {
        address.sin_addr.s_addr = inet_addr(ipv4);
        if (address.sin_addr.s_addr == INADDR_NONE)
        {
            char text[256];
            snprintf(text, sizeof(text), "Wrong ip address {%s}", ipv4);
            ErrorString(text);
            return false;
        }
    }
    if (!Socket::SetBlocking(false))
    {
        ErrorString("Cannot switch socket to unblock mode");
        return false;
    }
    if (bind(m_SocketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    m_IsOpen = true;
    return true;
}

bool UdpSocket::Send(const void* data, size_t length, const sockaddr* dst, socklen_t dstLen)
{
    m_SendData.dstAddr = dst;
    m_SendData.dstLen = dstLen;
    // Linux delivers an empty datagram, but callers count on an empty send failing,
    // as it does elsewhere: refuse it before the system call, with errno 0.
    if (length == 0)
    {
        LogSocketError("Cannot send", 0, 0);
        return false;
    }
    const long result = sendto(m_SocketHandle, data, length, SendFlags(m_SendData.flags), dst, dstLen);
    if (result > 0)
        return true;
    if (result < 0 && WouldBlockError())
        return false;
    LogSocketError("Cannot send", result == 0 ? 0 : errno, 0);
    return false;
}

int UdpSocket::Recv(void* buffer, size_t size, sockaddr* src, socklen_t* srcLen)
{
    m_RecvData.srcAddr = src;
    m_RecvData.srcLen = srcLen != nullptr ? *srcLen : 0;
    const long result = recvfrom(m_SocketHandle, buffer, size, m_RecvData.flags | m_ExtraFlags, src,
                                 src != nullptr ? &m_RecvData.srcLen : nullptr);
    if (srcLen != nullptr)
        *srcLen = m_RecvData.srcLen;
    if (result > 0)
        return static_cast<int>(result);
    if (result < 0 && WouldBlockError())
        return 0;
    LogSocketError("Cannot receive", result == 0 ? 0 : errno, 0);
    return 0;
}

bool UdpSocket::SetBroadcast()
{
    return SetSocketOption(SOL_SOCKET, SO_BROADCAST, true) == 0;
}

// ---------------------------------------------------------------------------------------
// MulticastSocket

MulticastSocket::MulticastSocket()
    : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
{
    SetReuseAddress(true);
}

bool MulticastSocket::Initialize(const char* groupIPv4, uint16_t port, bool blocking)
{
    if (!SetBlocking(blocking))
        return false;
    sockaddr_in& group = reinterpret_cast<sockaddr_in&>(m_GroupAddress);
    memset(&m_GroupAddress, 0, sizeof(m_GroupAddress));
    group.sin_family = AF_INET;
    group.sin_port = htons(port);
    group.sin_addr.s_addr = inet_addr(groupIPv4);
    return true;
}

bool MulticastSocket::Join()
{
    const sockaddr_in& group = reinterpret_cast<const sockaddr_in&>(m_GroupAddress);
    if (!m_Bound)
    {
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_port = group.sin_port;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (CheckError(bind(m_SocketHandle, reinterpret_cast<const sockaddr*>(&any), sizeof(any)), "bind failed"))
            return false;
        m_Bound = true;
    }
    ip_mreq membership {};
    membership.imr_multiaddr = group.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)),
                       "unable to join multicast group");
}

bool MulticastSocket::Disband()
{
    ip_mreq membership {};
    membership.imr_multiaddr = reinterpret_cast<const sockaddr_in&>(m_GroupAddress).sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership)),
                       "unable to disband multicast group");
}

bool MulticastSocket::SetTTL(unsigned char ttl)
{
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)), "failed to set TTL");
}

bool MulticastSocket::SetLoop(bool loop)
{
    return !CheckError(SetSocketOption(IPPROTO_IP, IP_MULTICAST_LOOP, loop), "failed to set loop mode");
}

bool MulticastSocket::SetBroadcast(bool broadcast)
{
    return !CheckError(SetSocketOption(SOL_SOCKET, SO_BROADCAST, broadcast), "failed to set broadcast mode");
}

int MulticastSocket::Send(const void* data, size_t length)
{
    SendUserData target;
    target.dstAddr = reinterpret_cast<const sockaddr*>(&m_GroupAddress);
    target.dstLen = sizeof(sockaddr_in);
    return Socket::Send(data, length, &target);
}

int MulticastSocket::Recv(void* buffer, size_t size, RecvUserData* userData)
{
    return Socket::Recv(buffer, size, userData);
}

// ---------------------------------------------------------------------------------------
// ServerSocket

ServerSocket::ServerSocket(int family, int type, int protocol)
    : Socket(family, type, protocol)
{
    SetReuseAddress(true);
}

bool ServerSocket::StartListening(const sockaddr* address, socklen_t length, bool blocking)
{
    if (m_IsListening)
    {
        ErrorString("already listening");
        return false;
    }
    if (!SetBlocking(blocking))
        return false;
    if (CheckError(bind(m_SocketHandle, address, length), "bind failed"))
        return false;
    if (CheckError(listen(m_SocketHandle, 5), "listen failed"))
        return false;
    m_IsListening = true;
    return true;
}

bool ServerSocket::StartListening(uint16_t port, bool blocking)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return StartListening(reinterpret_cast<const sockaddr*>(&address), sizeof(address), blocking);
}

bool ServerSocket::StartListening(const char* ipv4, uint16_t port, bool blocking)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr(ipv4);
    return StartListening(reinterpret_cast<const sockaddr*>(&address), sizeof(address), blocking);
}

int ServerSocket::GetPort()
{
    sockaddr_in address {};
    socklen_t length = sizeof(address);
    if (getsockname(m_SocketHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

int ServerSocket::Accept() { return Accept(nullptr, nullptr); }

int ServerSocket::Accept(sockaddr* address, socklen_t* length)
{
    const int handle = accept(m_SocketHandle, address, length);
    // EAGAIN and EWOULDBLOCK share one value on Linux, so ignoring one ignores both.
    CheckError(handle, "accept failed", EWOULDBLOCK);
    return handle;
}

// ---------------------------------------------------------------------------------------
// Address helpers

// The datagram addresses of host and port text, or null (printed when report is set).
static addrinfo* LookUpDatagramAddress(const char* host, const char* portText, int flags, int family, bool report)
{
    addrinfo hints {};
    hints.ai_flags = flags;
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    const int lookup = getaddrinfo(host, portText, &hints, &results);
    if (lookup == 0)
        return results;
    if (report)
        printf_console("getaddrinfo: %s\n", gai_strerror(lookup));
    return nullptr;
}

int CreateUdpSocket(const char* host, uint16_t port, int* familyOut)
{
    char portText[8];
    snprintf(portText, sizeof(portText), "%hu", port);
    addrinfo* results = LookUpDatagramAddress(host, portText, AI_PASSIVE, AF_UNSPEC, true);
    if (results == nullptr)
        return -1;
    for (addrinfo* entry = results; entry != nullptr; entry = entry->ai_next)
    {
        int handle = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (handle == -1)
            continue;
        if (entry->ai_family == AF_INET6)
        {
            const int off = 0;
            if (setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0)
            {
                printf_console("Cannot switch socket in dual mode");
                close(handle);
                continue;
            }
        }
        if (bind(handle, entry->ai_addr, entry->ai_addrlen) != 0)
        {
            printf_console("Socket: bind failed, error: Only one usage of each socket address (protocol/network address/port) is normally permitted.");
            close(handle);
            handle = -1;
        }
        if (familyOut != nullptr)
            *familyOut = entry->ai_family;
        freeaddrinfo(results);
        return handle;
    }
    freeaddrinfo(results);
    printf_console("Error: cannot bind socket\n");
    return -1;
}

static int NumericLookup(const char* host, const char* portText, int family, sockaddr* out, size_t outSize, bool report)
{
    addrinfo* results = LookUpDatagramAddress(host, portText, AI_NUMERICHOST, family, report);
    if (results == nullptr)
        return -1;
    const size_t length = results->ai_addrlen;
    if (length > outSize)
    {
        // A caller's buffer too small for the family is a programmer's mistake; refuse
        // rather than write past it.
        freeaddrinfo(results);
        printf_console("invalid address {%s} or port {%s}\n", host, portText);
        return -1;
    }
    memset(out, 0, outSize);
    memcpy(out, results->ai_addr, length);
    freeaddrinfo(results);
    return static_cast<int>(length);
}

int PrepareUDPAddress(const char* host, uint16_t port, sockaddr* out, size_t outSize, int family)
{
    if (host == nullptr)
        return -1;
    char portText[8];
    snprintf(portText, sizeof(portText), "%hu", port);
    if (family == AF_INET6)
    {
        const int length = NumericLookup(host, portText, AF_INET6, out, outSize, false);
        if (length != -1)
            return length;
        char mapped[46];
        snprintf(mapped, sizeof(mapped), "::FFFF:%s", host);
        return NumericLookup(mapped, portText, AF_INET6, out, outSize, true);
    }
    if (family == AF_INET)
        return NumericLookup(host, portText, AF_INET, out, outSize, true);
    printf_console("invalid address {%s} or port {%d}\n", host, port);
    return -1;
}

std::string ConvertAddressToString(const sockaddr* address, socklen_t length)
{
    char host[1024];
    char service[20];
    const int result = getnameinfo(address, length, host, sizeof(host), service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV);
    if (result != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(result));
        return "xxxx:xx";
    }
    return std::string(host) + ":" + service;
}

void ExtractAddress(const sockaddr* address, socklen_t length, char* host, size_t hostSize, int* portOut)
{
    char service[20];
    const int result = getnameinfo(address, length, host, static_cast<socklen_t>(hostSize), service, sizeof(service),
                                   NI_NUMERICHOST | NI_NUMERICSERV);
    if (result != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(result));
        if (portOut != nullptr)
            *portOut = -1;
        return;
    }
    if (portOut != nullptr)
        *portOut = atoi(service);
}

void SetInterfaceListSource(InterfaceListGetter getter, InterfaceListFreer freer)
{
    g_InterfaceGetter = getter;
    g_InterfaceFreer = freer;
}

int GetInterfaceList(ifaddrs** list)
{
    return g_InterfaceGetter != nullptr ? g_InterfaceGetter(list) : getifaddrs(list);
}

void FreeInterfaceList(ifaddrs* list)
{
    if (list == nullptr)
        return;
    if (g_InterfaceGetter != nullptr)
    {
        if (g_InterfaceFreer != nullptr)
            g_InterfaceFreer(list);
        return;
    }
    freeifaddrs(list);
}

int GetHostBroadcastAddresses(uint32_t* out, int maxCount)
{
    ifaddrs* list = nullptr;
    if (GetInterfaceList(&list) != 0)
        return -1;
    std::vector<uint32_t> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // Tunnels and some virtual interfaces come without an address or a mask.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & (IFF_LOOPBACK | IFF_POINTOPOINT)) != 0)
            continue;
        if (entry->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        found.push_back(address | ~mask);
    }
    FreeInterfaceList(list);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    const int count = std::min<int>(static_cast<int>(found.size()), std::max(maxCount, 0));
    std::copy(found.begin(), found.begin() + count, out);
    return count;
}

int GetSocketPort(int handle)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0xFFFF;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

std::string GetSocketErrorMsg(int code)
{
    return strerror(code);
}

uint32_t ComputeIdentifier(const sockaddr* address)
{
    if (address == nullptr)
        return 0;
    const sockaddr_in* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    uint32_t crc = CRCBegin();
    crc = CRCFeed(crc, &ipv4->sin_addr.s_addr, 4);
    crc = CRCFeed(crc, &ipv4->sin_port, 2);
    return CRCDone(crc);
}
