// The message IDs the peer layer delivers in byte 0 of a packet. The numbers are
// part of the legacy protocol: scripts and the engine's messages rely on them, and
// the engine's own IDs start at ID_USER_PACKET_ENUM.
#pragma once

namespace RakNet
{
enum DefaultMessageIDTypes : unsigned char
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    // A plug-in's datagram outside every connection (RakPeerInterface::SendOutOfBand).
    ID_OUT_OF_BAND_INTERNAL = 40,
    // NAT punch-through between a client, the facilitator and a server
    // (NatPunchthroughClient.h): a client's request for a server's GUID, and the
    // facilitator's arrangement sent to both sides.
    ID_NAT_PUNCHTHROUGH_REQUEST = 64,
    ID_NAT_PUNCH_ARRANGED = 65,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    // A lightweight database (LightweightDatabaseClient.h): the client's query,
    // row update and row removal, and the server's answers.
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    // NAT type detection against a detection server (NatTypeDetectionClient.h):
    // the request, a probe seen by the client, the server asking the client for a
    // probe of its own, and the result (the kind in the second byte).
    ID_NAT_TYPE_DETECTION_REQUEST = 104,
    ID_NAT_TYPE_PROBE_SEEN = 105,
    ID_NAT_TYPE_SEND_PROBE = 106,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 127
};
}  // namespace RakNet
