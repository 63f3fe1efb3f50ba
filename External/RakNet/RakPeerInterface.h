// The peer: one UDP socket, one network thread, and the connections it serves as a
// server, a client or both. Calls return at once; outcomes arrive as packets
// through Receive, in the order the network thread produced them.
//
// Connections are set up with a challenge-response proof of the incoming
// password (the password itself never leaves the peer), then carry messages in
// the five reliability kinds over 32 ordering channels with acknowledgements,
// resends and split messages (ReliabilityLayer.h). A connection silent for the
// time-out (10 s unless set) is reported lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/PluginInterface.h"
#include "External/RakNet/RPCMessage.h"
#include "External/RakNet/RakNetTypes.h"
#include "External/RakNet/ReliabilityLayer.h"

namespace RakNet
{
// Where the peer layer's diagnostics go (refused datagrams, socket failures);
// standard error until set. Never given a password.
using LogCallback = void (*)(const char* line);
void SetLogCallback(LogCallback callback);
// One line to that callback (printf rules, at most 511 characters).
void PeerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

class RakPeerInterface;

// What a function called by name receives. input and functionName are valid
// only during the call.
struct RPCParameters
{
    const unsigned char* input = nullptr;
    unsigned numberOfBitsOfData = 0;
    SystemAddress sender;
    // The caller's time stamp in milliseconds, 0 when the call carried none.
    uint64_t remoteTimestamp = 0;
    const char* functionName = nullptr;
    RakPeerInterface* recipient = nullptr;
};
using RPCFunction = std::function<void(RPCParameters*)>;

// Out-of-band datagrams come to the application (and plug-ins) as packets with
// this ID followed by the bytes sent. Nothing vouches for their sender: the
// address is where the datagram came from and the GUID is what it claims.
constexpr size_t kMaxOutOfBandSize = 512;

class RakPeerInterface
{
public:
    RakPeerInterface();
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // maxConnections bounds all connections, incoming and outgoing; only the
    // first descriptor is used (one socket per peer). threadSleepTimer is the
    // network thread's longest wait in milliseconds; the priority is accepted
    // and left to the system.
    StartupResult Startup(unsigned maxConnections, int threadSleepTimer, const SocketDescriptor* descriptors, unsigned descriptorCount, int threadPriority = -99999);
    // Sends disconnection notices and waits up to blockDuration ms for them to be
    // acknowledged, then stops the thread, closes the socket and drops every
    // connection and undelivered packet.
    void Shutdown(unsigned blockDuration, unsigned char orderingChannel = 0, PacketPriority disconnectionPriority = LOW_PRIORITY);
    bool IsActive() const;

    // Connections accepted from now on agree keys and encrypt every datagram
    // (SecureChannel.h); a fresh server key is made on each call, and no key is
    // checked against anything known beforehand. A client follows the server's
    // choice and needs no call. Connections already made keep what they had.
    bool InitializeSecurity();
    void DisableSecurity();
    bool IsSecure(const SystemAddress& address) const;

    // False when the peer is not started, the host is no IPv4 address (or is
    // 0.0.0.0 or 255.255.255.255), the target is already connected or being
    // connected, or no connection is free.
    bool Connect(const char* host, uint16_t remotePort, const char* password, int passwordLength, unsigned socketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                 unsigned timeBetweenSendConnectionAttemptsMS = 500, uint64_t timeoutTime = 0);
    void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char orderingChannel = 0, PacketPriority disconnectionPriority = LOW_PRIORITY);

    // To one connection, or with broadcast to every connection but target.
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast);
    bool Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast);
    // The next packet for the application. Plug-ins see each packet first and get
    // their turn on every call. Receive also runs the calls by name that arrive
    // (see HandleRPCPacket) and hands on only the rest; ReceiveIgnoreRPC hands on
    // the calls as ordinary ID_RPC packets (with or without a time stamp) for
    // the caller to run when it chooses. With nothing queued, either reads what
    // already waits at the socket in the caller's thread (unless the network
    // thread is at it), so that a polling caller gets an answer without waiting
    // for that thread; the call never blocks on the socket.
    Packet* Receive();
    Packet* ReceiveIgnoreRPC();
    void DeallocatePacket(Packet* packet);
    // A packet of length bytes for a plug-in to hand the application.
    Packet* AllocatePacket(unsigned length);
    // Queues a packet for Receive, at the front or the back; the peer owns it.
    void PushBackPacket(Packet* packet, bool pushAtHead);

    // Plug-ins are not owned; a plug-in is attached to one peer at a time.
    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);

    // Remote procedure calls by name. Functions run on the thread that receives
    // (Receive or HandleRPCPacket), with the call's sender and time stamp.
    // Names are 1 to kMaxRPCNameLength bytes; registering a name again replaces
    // its function.
    bool RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function);
    void UnregisterAsRemoteProcedureCall(const char* uniqueID);
    // Sends a call to target (or, with broadcast, to every connection but it).
    // With a proxy target assigned the message starts with proxyType, followed for
    // ID_RELAY_TO_CLIENT (134) by the proxy target's address, so that a relay
    // proxy at target can hand the rest on. A time stamp, when given, is sent
    // before the call.
    bool RPC(const char* uniqueID, const char* data, unsigned bitLength, PacketPriority priority, PacketReliability reliability, char orderingChannel,
             const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp, unsigned char proxyType = 0,
             const SystemAddress& proxyTarget = UNASSIGNED_SYSTEM_ADDRESS);
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability, char orderingChannel,
             const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp, unsigned char proxyType = 0,
             const SystemAddress& proxyTarget = UNASSIGNED_SYSTEM_ADDRESS);
    // Runs a received call (the whole packet, time stamp included) as coming from
    // sender. Empty on success; otherwise why the call could not run.
    std::string HandleRPCPacket(const char* data, int length, const SystemAddress& sender);

    // A datagram outside every connection, for plug-ins that must open a path
    // before a connection exists. At most kMaxOutOfBandSize bytes.
    bool SendOutOfBand(const SystemAddress& target, const unsigned char* data, size_t length);

    void SetMaximumIncomingConnections(unsigned count);
    unsigned GetMaximumIncomingConnections() const;
    unsigned GetMaximumNumberOfPeers() const;
    unsigned NumberOfConnections() const;
    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const;

    // Connected systems, up to *count; *count becomes how many were written.
    bool GetConnectionList(SystemAddress* addresses, unsigned short* count) const;
    bool IsConnected(const SystemAddress& address, bool includeInProgress = false, bool includeDisconnecting = false) const;
    RakNetGUID GetMyGUID() const;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const;
    // The local address and port of the socket (127.0.0.1 when bound to any).
    // Given a target, a socket bound to any reports the local address its
    // datagrams to that target leave from.
    SystemAddress GetInternalID(const SystemAddress& address = UNASSIGNED_SYSTEM_ADDRESS) const;
    // Our address as the given connected system sees it; for the unassigned
    // address, as the first system that accepted a connection of ours saw it.
    SystemAddress GetExternalID(const SystemAddress& target) const;

    // An unconnected ping; the answer comes as ID_PONG with the 64-bit time the
    // ping carried. A peer asked with onlyReplyOnAcceptingConnections stays
    // silent while it has no free incoming connection.
    bool Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections, unsigned socketIndex = 0);
    // Ping times of a connection in milliseconds; -1 before the first answer.
    int GetAveragePing(const SystemAddress& address) const;
    int GetLastPing(const SystemAddress& address) const;
    int GetLowestPing(const SystemAddress& address) const;
    // Connected pings every second (they also keep an idle connection alive, so
    // they run either way; the flag only decides whether times are refreshed).
    void SetOccasionalPing(bool doPing);
    void SetTimeoutTime(uint64_t timeMS, const SystemAddress& target);

    bool GetStatistics(const SystemAddress& address, ConnectionStatistics& out) const;

    // Drops this share (0 to 1) of outgoing datagrams, chosen by a generator
    // seeded with seed: lossy links on loopback.
    void ApplyNetworkSimulator(double packetLoss, uint32_t seed);

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// The statistics as lines of text, at most size - 1 characters; verbosity 0 gives
// the totals only.
void StatisticsToString(const ConnectionStatistics& statistics, char* buffer, size_t size, int verbosity);

namespace RakNetworkFactory
{
RakPeerInterface* GetRakPeerInterface();
void DestroyRakPeerInterface(RakPeerInterface* peer);
}  // namespace RakNetworkFactory
}  // namespace RakNet
