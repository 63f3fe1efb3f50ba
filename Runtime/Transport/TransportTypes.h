// The codes and state words the transport's two sides share: the error byte of
// every operation and disconnection, the state word of a connection slot
// (written by whichever side the transition belongs to, read by the other),
// the state of a user host as the library and the reactor see it, and the
// relay states of a host's registration and of a relayed connection.
#pragma once

#include <cstdint>

namespace VNET
{
enum TransportError : uint8_t
{
    kErrNone = 0,
    kErrUnknownHost = 1,
    kErrUnknownConnection = 2,
    kErrUnknownChannel = 3,
    kErrOutOfResources = 4,
    kErrMalformedMessage = 5,
    kErrTimedOut = 6,
    kErrMessageTooLong = 7,
    kErrInvalidOperation = 8,
    kErrVersionMismatch = 9,
    kErrConfigMismatch = 10,
};

// What a receive call yields.
enum TransportEventType : int
{
    kEventData = 0,
    kEventConnect = 1,
    kEventDisconnect = 2,
    kEventNothing = 3,
    kEventBroadcast = 4,
};

enum UsrConnectionState : uint32_t
{
    kConnReserved = 0,
    kConnFree = 1,
    kConnDisconnectRequested = 2,
    kConnDisconnected = 3,
    kConnConnectRequested = 4,
    kConnConnectPending = 8,
    kConnConnected = 12,
    kConnAcceptPending = 20,
};

// Bits 0-1 (free, disconnect requested, disconnected): no protocol traffic.
// A reserved slot is being set up by whichever side took it, so the peer's
// datagrams wait for it too.
inline bool RefusesTraffic(uint32_t state) { return (state & 0x03) != 0 || state == kConnReserved; }
// Bit 3 or 4 (connect pending, connected, accept pending): user packets are taken.
inline bool AcceptsUserPackets(uint32_t state) { return (state & 0x18) != 0; }
// Bit 2 or 3 (connect requested or pending, connected, accept pending): pinged.
inline bool IsPingedState(uint32_t state) { return (state & 0x0C) != 0; }

enum VirtualUserHostState : int
{
    kHostPending = 0,
    kHostAdding = 1,
    kHostRemoving = 2,
    kHostRunning = 3,
};

// A host's registration at a relay server and a connection made through one.
enum RelayState : uint32_t
{
    kRelayNone = 1,
    kRelayLeaveRequested = 2,
    kRelayLeft = 3,
    kRelayConnecting = 4,
    kRelayRegistered = 8,
    kRelayConnected = 12,  // a connection runs through the relay; for the host: registered and reported
};

// Events that concern a connection as a whole (or a discovery broadcast) carry this channel.
constexpr uint8_t kConnectionEventChannel = 255;
}  // namespace VNET
