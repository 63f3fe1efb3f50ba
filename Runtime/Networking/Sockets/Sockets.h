// A thin object layer over BSD sockets with one error-checking and logging
// convention, and the address helpers the message transport shares.
//
// Every failing system call is logged as "Socket: %s, error: %s(%d)"; would-block and
// in-progress conditions are never logged, since a non-blocking socket meets them on
// every idle poll. Ports are in host order in every argument and result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

struct ifaddrs;

struct SendUserData
{
    int flags = 0;  // OR-ed with the socket's extra flags
    const sockaddr* dstAddr = nullptr;
    socklen_t dstLen = 0;
};

struct RecvUserData
{
    int flags = 0;
    sockaddr* srcAddr = nullptr;
    socklen_t srcLen = 0;  // in: buffer size; out: length of the address received
};

class Socket
{
public:
    Socket(int family, int type, int protocol);
    explicit Socket(int handle);
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int GetHandle() const { return m_SocketHandle; }
    int GetExtraFlags() const { return m_ExtraFlags; }
    void SetExtraFlags(int flags) { m_ExtraFlags = flags; }

    bool SetBlocking(bool blocking);
    static bool SetBlocking(int handle, bool blocking);
    // Linux has no per-socket SIGPIPE switch: the flag adds MSG_NOSIGNAL to every send.
    bool SetIgnoreSIGPIPE(bool ignore);
    bool SetReuseAddress(bool reuse);
    int SetSocketOption(int level, int option, const void* value, socklen_t length);
    int SetSocketOption(int level, int option, bool value);

    int Send(const void* data, size_t length, const SendUserData* userData = nullptr);
    int Recv(void* buffer, size_t size, RecvUserData* userData = nullptr);
    bool WaitForAvailableSendBuffer(int milliseconds);
    bool WaitForAvailableRecvData(int milliseconds);

    static bool CheckError(long result, const char* message, int ignoreErrno = 0, int identifier = 0);
    static bool WouldBlockError();
    static int GetError();
    static int SetError(int code);
    static int Close(int handle);
    static int PollAsyncConnection(int handle, int milliseconds);
    // Opens a TCP connection: the handle, or -1. A timeout of -1 returns at once with the
    // connection possibly still in progress.
    static int Connect(const sockaddr* address, socklen_t length, int timeoutMs, bool quiet, bool logFailure);
    static int Connect(const char* ipv4, uint16_t port, int timeoutMs, bool quiet, bool logFailure);

protected:
    int SendFlags(int flags) const;

    int m_SocketHandle;
    int m_ExtraFlags = 0;
    bool m_NoSigPipe = false;
};

class UdpSocket : public Socket
{
public:
    UdpSocket();
    explicit UdpSocket(int handle);
    ~UdpSocket() override;

    bool IsOpen() const { return m_IsOpen; }
    int GetFamily() const { return m_Family; }
    void SetFamily(int family) { m_Family = family; }

    bool Open(const char* ipv4, uint16_t port);
    bool Send(const void* data, size_t length, const sockaddr* dst, socklen_t dstLen);
    // The byte count received; 0 for nothing pending or a failure.
    int Recv(void* buffer, size_t size, sockaddr* src, socklen_t* srcLen);
    bool SetBroadcast();

private:
    bool m_IsOpen;
    SendUserData m_SendData;
    RecvUserData m_RecvData;
    int m_Family;
};

class MulticastSocket : public Socket
{
public:
    MulticastSocket();

    bool Initialize(const char* groupIPv4, uint16_t port, bool blocking);
    bool Join();
    bool Disband();
    bool SetTTL(unsigned char ttl);
    bool SetLoop(bool loop);
    bool SetBroadcast(bool broadcast);
    int Send(const void* data, size_t length);
    int Recv(void* buffer, size_t size, RecvUserData* userData = nullptr);

private:
    bool m_Bound = false;
    sockaddr_storage m_GroupAddress {};
};

class ServerSocket : public Socket
{
public:
    ServerSocket(int family, int type, int protocol);

    bool IsListening() const { return m_IsListening; }
    bool StartListening(const sockaddr* address, socklen_t length, bool blocking);
    bool StartListening(uint16_t port, bool blocking);
    bool StartListening(const char* ipv4, uint16_t port, bool blocking);
    int GetPort();
    int Accept();
    int Accept(sockaddr* address, socklen_t* length);

private:
    bool m_IsListening = false;
};

// A bound datagram socket for host and port (dual stack for an IPv6 result), or -1.
// The family of the address bound to goes to familyOut.
int CreateUdpSocket(const char* host, uint16_t port, int* familyOut);
// A numeric host and port as a socket address of the family (AF_INET or AF_INET6; an
// IPv4 text under AF_INET6 becomes its IPv4-mapped form): the length, or -1.
int PrepareUDPAddress(const char* host, uint16_t port, sockaddr* out, size_t outSize, int family);
std::string ConvertAddressToString(const sockaddr* address, socklen_t length);
void ExtractAddress(const sockaddr* address, socklen_t length, char* host, size_t hostSize, int* portOut);
// Broadcast addresses (network order) of the up, non-loopback, non-point-to-point IPv4
// interfaces, distinct and ascending: the count written, or -1.
int GetHostBroadcastAddresses(uint32_t* out, int maxCount);
int GetSocketPort(int handle);
std::string GetSocketErrorMsg(int code);
uint32_t ComputeIdentifier(const sockaddr* address);

// The interface list that GetHostBroadcastAddresses and the network utilities read.
// Tests replace it; null restores getifaddrs and freeifaddrs.
typedef int (*InterfaceListGetter)(ifaddrs** list);
typedef void (*InterfaceListFreer)(ifaddrs* list);
void SetInterfaceListSource(InterfaceListGetter getter, InterfaceListFreer freer);
int GetInterfaceList(ifaddrs** list);
void FreeInterfaceList(ifaddrs* list);
