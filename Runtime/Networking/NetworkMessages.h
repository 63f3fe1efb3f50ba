// The engine's own messages of the legacy networking, as they travel inside the
// peer's packets: the welcome a joining client receives, join requests, the relay
// proxy's forms, and the dispatch rule for packets that carry a timestamp. Readers
// take the stream positioned after the message's ID byte and refuse (false, the
// output untouched) whatever cannot be what a sound peer wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/RakNetTypes.h"

enum NetworkMessageID : unsigned char
{
    ID_VIEW_STATE = 127,
    ID_VIEW_STATE_FULL = 128,
    ID_PLAYER_WELCOME = 129,
    ID_RPC_BUFFER_REMOVE = 130,
    ID_JOIN_REQUEST = 131,
    ID_RELAY_JOIN_REQUEST = 132,
    ID_RELAY_TO_SERVER = 133,
    ID_RELAY_TO_CLIENT = 134,
    ID_RELAYED = 135,
    ID_RELAY_SERVER_INIT = 136
};

constexpr int32_t kNetworkProtocolVersion = 1;
constexpr uint32_t kViewIDBatchSize = 50;

// The byte a packet is dispatched on: its first, or its tenth when it starts with
// the timestamp prefix and is long enough to hold a message after it; -1 for an
// empty packet.
int GetDispatchID(const unsigned char* data, unsigned length);
// Where the message's own fields start: after the byte it is dispatched on (so
// after the timestamp prefix when the dispatch skipped it); 0 for an empty
// packet.
unsigned GetPayloadOffset(const unsigned char* data, unsigned length);

// How many view-ID batches a welcome carries for a minimum of allocatable IDs; a
// minimum below 1 counts as 1, so the count is never below 1.
uint32_t WelcomeBatchCount(int minimumAllocatableViewIDs, uint32_t batchSize);

struct PlayerWelcome
{
    int32_t version = kNetworkProtocolVersion;
    int32_t serverPlayerID = 0;
    int32_t newPlayerID = 0;
    uint32_t batchSize = kViewIDBatchSize;
    std::vector<uint32_t> batches;
};
// Whole message, ID byte included.
void WritePlayerWelcome(RakNet::BitStream& stream, const PlayerWelcome& welcome);
// Refuses a batch size of 0 and a batch count beyond the bits that remain.
bool ReadPlayerWelcome(RakNet::BitStream& stream, PlayerWelcome& welcome);

void WriteJoinRequest(RakNet::BitStream& stream);
bool ReadJoinRequest(RakNet::BitStream& stream, int32_t& version);

// An address as the peer writes it: the IPv4 bits inverted, then the port.
void WriteSystemAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address);
bool ReadSystemAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address);

struct RelayJoinRequest
{
    RakNet::SystemAddress server;
    // Carried as the proxy must read it; never logged.
    std::string password;
    bool useNat = false;
    int32_t version = kNetworkProtocolVersion;
};
void WriteRelayJoinRequest(RakNet::BitStream& stream, const RelayJoinRequest& request);
bool ReadRelayJoinRequest(RakNet::BitStream& stream, RelayJoinRequest& request);

struct RelayServerInitReply
{
    int32_t version = 0;
    uint16_t port = 0;
};
void WriteRelayServerInitRequest(RakNet::BitStream& stream);
bool ReadRelayServerInitReply(RakNet::BitStream& stream, RelayServerInitReply& reply);

// Where the inner message of an ID_RELAYED packet starts (after the ID and the
// relayed sender's address) and the byte it is dispatched on; false for a packet
// too short to hold it.
bool GetRelayedInnerID(const unsigned char* data, unsigned length, int& innerID);
