// Datagrams between peers that are not (yet) connected: the connect exchange with
// its password proof, refusals, and unconnected pings. Each starts with its kind
// byte and the 8-byte magic, so stray traffic at the port is told apart at once.
//
// The password never travels: the server answers a request with a nonce made from
// its own secret and the request (so it keeps no state for strangers), and the
// client proves the password with an HMAC-SHA256 over both nonces, both
// identities and both keys, which the server checks by recomputing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
enum OfflineKind : uint8_t
{
    kConnectRequest = 0xA1,
    kChallenge = 0xA2,
    kConnectProof = 0xA3,
    kConnectAccepted = 0xA4,
    kConnectRefused = 0xA5,
    kUnconnectedPing = 0xA6,
    kUnconnectedPong = 0xA7,
    // A plug-in's datagram: the sender's GUID and up to kMaxOutOfBandPayload bytes.
    kOutOfBand = 0xA8
};

constexpr size_t kMaxOutOfBandPayload = 512;

constexpr size_t kNonceSize = 16;
constexpr size_t kProofSize = 32;

struct OfflineMessage
{
    uint8_t kind = 0;
    uint64_t guid = 0;
    uint8_t clientNonce[kNonceSize] = {};
    uint8_t serverNonce[kNonceSize] = {};
    uint8_t proof[kProofSize] = {};
    // The challenge's security flag and server key, the proof's client key (all
    // zero without security).
    bool secure = false;
    uint8_t serverKey[32] = {};
    uint8_t clientKey[32] = {};
    uint8_t reason = 0;
    uint64_t time = 0;
    bool onlyIfAccepting = false;
    uint32_t address = 0;
    uint16_t port = 0;
    std::vector<uint8_t> payload;
};

bool IsOfflineDatagram(const uint8_t* data, size_t size);
// False, with nothing taken, for a datagram of the wrong size or an unknown kind.
bool ParseOfflineMessage(const uint8_t* data, size_t size, OfflineMessage& out);
std::vector<uint8_t> EncodeOfflineMessage(const OfflineMessage& message);

// Big-endian 64-bit numbers, as every form here and the connected pings carry them.
void PutU64(std::vector<uint8_t>& out, uint64_t value);
uint64_t GetU64(const uint8_t* at);

void RandomBytes(uint8_t* out, size_t size);
void MakeServerNonce(const uint8_t secret[32], uint32_t address, uint16_t port, const uint8_t clientNonce[kNonceSize], uint64_t clientGuid, uint8_t out[kNonceSize]);
// The proof also covers both public keys, so a key swapped on the way breaks it
// unless the one who swaps knows the password.
void MakeProof(const std::string& password, const uint8_t serverNonce[kNonceSize], const uint8_t clientNonce[kNonceSize], uint64_t clientGuid, uint64_t serverGuid,
               const uint8_t serverKey[32], const uint8_t clientKey[32], uint8_t out[kProofSize]);
// Constant-time comparison, so the answer's timing tells nothing of the proof.
bool SameProof(const uint8_t* a, const uint8_t* b, size_t size);
}  // namespace RakNet
