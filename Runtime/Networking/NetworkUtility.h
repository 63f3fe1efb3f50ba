// Helpers the legacy networking services share: local addresses, the public-address
// test, and the ICMP echo that scripts start.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Networking/PingReply.h"

struct sockaddr_in;
namespace RakNet
{
struct SystemAddress;
}

enum { kMaxLocalIPs = 10, kLocalIPLength = 16 };
typedef char LocalIPList[kMaxLocalIPs][kLocalIPLength];

// The up IPv4 interface addresses as dotted texts, 127.0.0.1 left out: the count.
int GetIPs(LocalIPList& out);
std::string GetLocalIP();
std::string GetHostName();
std::string InAddrToIP(const sockaddr_in& address);
// True when the address (network order) is public, false in a private range or 127.0.0.1.
bool CompareToPrivateRange(uint32_t address);
// The last listed local address decides.
bool CheckForPublicAddress();
// The outside address that GetLocalIP's UDP probe connects to (nothing is sent): the
// system then names the local interface that routes there.
void SetLocalAddressProbe(const char* ipv4);
const char* GetLocalAddressProbe();

// The outside services' host names. They are settings with no default: a player
// contacts no outside server unless a script or the game's configuration names
// one (its address, set directly, is kept as it is).
enum NetworkEndpoint
{
    kNatFacilitatorEndpoint,
    kRelayProxyEndpoint,
    kConnectionTesterEndpoint,
    kMasterServerEndpoint,
    kNetworkEndpointCount
};
void SetNetworkEndpointHostName(NetworkEndpoint endpoint, const std::string& hostName);
std::string GetNetworkEndpointHostName(NetworkEndpoint endpoint);

// Resolves hostName into an address whose IPv4 part is still 0, keeping its port;
// an address already set is left alone. No result logs errorMessage as an error
// and leaves the address 0, so the next use resolves again.
void ResolveAddress(RakNet::SystemAddress& address, const std::string& hostName, const char* errorMessage);
// The dotted IPv4 text of a host name, or the empty text for none.
std::string DNSLookup(const std::string& hostName);

bool NetworkInitialize();
void NetworkCleanup();

// One ICMP echo, shared by the script's object and the ping worker through a count.
class Ping
{
public:
    explicit Ping(const std::string& ip);
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    void Retain();
    void Release();

    std::string GetIP();
    int GetTime();
    bool GetIsDone();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);
    int GetReferenceCount() const { return m_RefCount.load(); }

private:
    ~Ping() = default;

    int m_Time;
    bool m_IsDone;
    std::string m_IP;
    std::atomic<int> m_RefCount;
    Mutex m_Mutex;
};

enum { kPingTimeoutMs = 1000 };

// The socket the echo goes through, connected to the target; raw sockets receive the
// IP header before the ICMP message. The default tries an ICMP datagram socket, then a
// raw one. Tests put a silent loopback socket here to see the time-out.
struct PingSocket
{
    int handle = -1;
    bool raw = false;
};
typedef PingSocket (*PingSocketOpener)(uint32_t targetAddress);
void SetPingSocketOpener(PingSocketOpener opener);
PingSocket OpenDefaultPingSocket(uint32_t targetAddress);

// The ping worker's body; consumes one reference of the ping.
void PingImpl(Ping* ping);
