// The peer layer's value types: addresses, peer identities, received packets, and
// the priorities and reliability kinds a send names.
#pragma once

#include <cstdint>
#include <string>

namespace RakNet
{
// Milliseconds of a steady clock; the legacy messages stamp it as 64 bits.
uint64_t GetTime();

// An IPv4 address and port. binaryAddress holds the address in network order as
// the socket calls want it; on the wire it goes out with every bit inverted.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t networkOrderAddress, uint16_t hostOrderPort) : binaryAddress(networkOrderAddress), port(hostOrderPort) {}
    // "a.b.c.d" with an optional ":port" (which wins over the given port); false
    // leaves the address unassigned.
    bool SetFromString(const char* text, uint16_t defaultPort = 0);
    // A dotted IPv4 text or a host name (resolved by SocketLayer::DomainNameToIP),
    // optionally followed by ":port", which then replaces the port; without one
    // the port is kept. False, with the address unchanged, when the text names
    // no IPv4 address or carries a bad port.
    bool SetBinaryAddress(const char* text);
    // "a.b.c.d|port" with the port, as the peer layer prints addresses; the
    // address alone without it.
    std::string ToString(bool writePort = true) const;
    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const { return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port; }
};
extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

class BitStream;
// An address in a message: the IPv4 bits inverted (network order), then the port
// (most significant byte first), 48 bits.
void WriteAddress(BitStream& stream, const SystemAddress& address);
bool ReadAddress(BitStream& stream, SystemAddress& address);

// A peer's identity for its whole run, random at start-up.
struct RakNetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    uint16_t systemIndex = 0xFFFF;

    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    // The decimal form of the 64 bits.
    std::string ToString() const;
    bool FromString(const char* text);
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
};
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
    NUMBER_OF_PRIORITIES
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED
};

// One received message. data starts with its message ID; it belongs to the peer
// until DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned length = 0;
    unsigned bitSize = 0;
    unsigned char* data = nullptr;
};

struct SocketDescriptor
{
    uint16_t port = 0;
    // Empty: any local address.
    char hostAddress[32] = {};
    SocketDescriptor() = default;
    SocketDescriptor(uint16_t listenPort, const char* host);
};

enum StartupResult
{
    RAKNET_STARTED,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_PORT_ALREADY_IN_USE,
    SOCKET_FAILED_TO_BIND,
    FAILED_TO_CREATE_NETWORK_THREAD
};
}  // namespace RakNet
