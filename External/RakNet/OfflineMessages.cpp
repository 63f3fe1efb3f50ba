/*
 * Turns connectionless datagrams into OfflineMessage records and back, and computes the nonce and
 * proof of the connect exchange. ParseOfflineMessage checks the header and the exact size for the
 * kind before it reads at fixed offsets, and EncodeOfflineMessage writes the same fields in the
 * same order. PayloadSize, the parser and the encoder therefore describe one layout three times
 * and must be changed together. The nonce and proof functions keep no state: equal inputs give
 * equal bytes, which lets a receiver check a value by computing it again.
 */
#include "External/RakNet/OfflineMessages.h"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace RakNet
{
namespace
{
// Follows the kind byte in every datagram; both peers must have the same bytes, or each drops the
// other's messages as foreign.
const uint8_t kMagic[8] = {'V', 'Z', 'P', 'E', 'E', 'R', 0x00, 0x01};
const char kProofLabel[] = "vezod-peer-proof";

// Payload size after kind and magic, per kind.
size_t PayloadSize(uint8_t kind)
{
    switch (kind)
    {
    case kConnectRequest: return 8 + kNonceSize;
    // GUID, both nonces, the security flag and the server key: 8 + 32 + 1 + 32 = 73 bytes, or 82
    // with kind and magic.
    case kChallenge: return 8 + 2 * kNonceSize + 1 + 32;
    case kConnectProof: return 8 + 2 * kNonceSize + kProofSize + 32;
    case kConnectAccepted: return 8 + 4 + 2;
    case kConnectRefused: return 1 + 8;
    case kUnconnectedPing: return 8 + 1;
    case kUnconnectedPong: return 8 + 8;
    // Counts only the GUID; the plug-in's own bytes vary and are bounded in ParseOfflineMessage.
    case kOutOfBand: return 8;
    default: return 0;
    }
}
}  // namespace

// Shifting makes the byte order independent of the machine: 0x0102 is appended as six zero bytes,
// then 01 and 02.
void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Does no bounds check; eight readable bytes at the pointer are the caller's duty.
uint64_t GetU64(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}

bool IsOfflineDatagram(const uint8_t* data, size_t size)
{
    // The size test stands first, so neither the kind nor the magic is read past a short datagram.
    // The range test relies on the kinds being consecutive numbers, so a kind added after
    // kOutOfBand has to move the upper bound.
    return size >= 1 + sizeof(kMagic) && data[0] >= kConnectRequest && data[0] <= kOutOfBand && std::memcmp(data + 1, kMagic, sizeof(kMagic)) == 0;
}

bool ParseOfflineMessage(const uint8_t* data, size_t size, OfflineMessage& out)
{
    if (!IsOfflineDatagram(data, size))
        return false;
    // Only a plug-in's datagram carries bytes of its own after the fixed part.
    const size_t fixed = 1 + sizeof(kMagic) + PayloadSize(data[0]);
    // An out-of-band datagram may have 17 to 529 bytes, any other kind exactly its fixed size.
    // Every offset used below is in range because of this check.
    if (data[0] == kOutOfBand ? (size < fixed || size > fixed + kMaxOutOfBandPayload) : size != fixed)
        return false;
    // Filled apart from out and copied only at the end, so a message refused halfway leaves the
    // caller's record unchanged.
    OfflineMessage message;
    message.kind = data[0];
    const uint8_t* at = data + 1 + sizeof(kMagic);
    switch (message.kind)
    {
    case kConnectRequest:
        message.guid = GetU64(at);
        std::memcpy(message.clientNonce, at + 8, kNonceSize);
        break;
    case kChallenge:
        message.guid = GetU64(at);
        std::memcpy(message.clientNonce, at + 8, kNonceSize);
        std::memcpy(message.serverNonce, at + 8 + kNonceSize, kNonceSize);
        // The flag has just two valid forms, 0 and 1. It sits at offset 8 + 32 = 40, and the key
        // follows at 41.
        if (at[8 + 2 * kNonceSize] > 1)
            return false;
        message.secure = at[8 + 2 * kNonceSize] == 1;
        std::memcpy(message.serverKey, at + 9 + 2 * kNonceSize, 32);
        break;
    case kConnectProof:
        message.guid = GetU64(at);
        std::memcpy(message.clientNonce, at + 8, kNonceSize);
        std::memcpy(message.serverNonce, at + 8 + kNonceSize, kNonceSize);
        std::memcpy(message.proof, at + 8 + 2 * kNonceSize, kProofSize);
        std::memcpy(message.clientKey, at + 8 + 2 * kNonceSize + kProofSize, 32);
        break;
    case kConnectAccepted:
        message.guid = GetU64(at);
        // The address is copied byte for byte as SystemAddress holds it, in network order, so it
        // must not be swapped. The port is a number and is put together high byte first: 0x1F,
        // 0x90 gives 8080.
        std::memcpy(&message.address, at + 8, 4);
        message.port = uint16_t((at[12] << 8) | at[13]);
        break;
    case kConnectRefused:
        message.reason = at[0];
        message.guid = GetU64(at + 1);
        break;
    case kUnconnectedPing:
        message.time = GetU64(at);
        if (at[8] > 1)
            return false;
        message.onlyIfAccepting = at[8] == 1;
        break;
    case kUnconnectedPong:
        message.time = GetU64(at);
        message.guid = GetU64(at + 8);
        break;
    case kOutOfBand:
        message.guid = GetU64(at);
        // Takes whatever follows the GUID, possibly nothing, so a plug-in has to check the
        // payload's length itself.
        message.payload.assign(at + 8, data + size);
        break;
    default: return false;
    }
    out = message;
    return true;
}

// Unused fields of the record are not written, so only those belonging to the kind need to be set.
std::vector<uint8_t> EncodeOfflineMessage(const OfflineMessage& message)
{
    std::vector<uint8_t> out;
    out.push_back(message.kind);
    out.insert(out.end(), kMagic, kMagic + sizeof(kMagic));
    switch (message.kind)
    {
    case kConnectRequest:
        PutU64(out, message.guid);
        out.insert(out.end(), message.clientNonce, message.clientNonce + kNonceSize);
        break;
    case kChallenge:
        PutU64(out, message.guid);
        out.insert(out.end(), message.clientNonce, message.clientNonce + kNonceSize);
        out.insert(out.end(), message.serverNonce, message.serverNonce + kNonceSize);
        out.push_back(message.secure ? 1 : 0);
        out.insert(out.end(), message.serverKey, message.serverKey + 32);
        break;
    case kConnectProof:
        PutU64(out, message.guid);
        out.insert(out.end(), message.clientNonce, message.clientNonce + kNonceSize);
        out.insert(out.end(), message.serverNonce, message.serverNonce + kNonceSize);
        out.insert(out.end(), message.proof, message.proof + kProofSize);
        out.insert(out.end(), message.clientKey, message.clientKey + 32);
        break;
    case kConnectAccepted:
    {
        PutU64(out, message.guid);
        const uint8_t* address = reinterpret_cast<const uint8_t*>(&message.address);
        out.insert(out.end(), address, address + 4);
        out.push_back(uint8_t(message.port >> 8));
        out.push_back(uint8_t(message.port));
        break;
    }
    case kConnectRefused:
        out.push_back(message.reason);
        PutU64(out, message.guid);
        break;
    case kUnconnectedPing:
        PutU64(out, message.time);
        out.push_back(message.onlyIfAccepting ? 1 : 0);
        break;
    case kUnconnectedPong:
        PutU64(out, message.time);
        PutU64(out, message.guid);
        break;
    case kOutOfBand:
        PutU64(out, message.guid);
        // Bytes past 512 are left out without notice, which keeps the result within what the
        // parser accepts.
        out.insert(out.end(), message.payload.begin(), message.payload.begin() + std::min(message.payload.size(), kMaxOutOfBandPayload));
        break;
    // An unknown kind yields just the nine header bytes, which IsOfflineDatagram refuses on
    // arrival.
    default: break;
    }
    return out;
}

void RandomBytes(uint8_t* out, size_t size)
{
    if (RAND_bytes(out, int(size)) != 1)
        std::memset(out, 0, size);
}

// Binds the nonce to the client's address, port, nonce and GUID under the server's secret. The
// same client gets the same nonce until one of these changes, so the server can recompute it
// instead of storing it, and a nonce given to one address does not fit another.
void MakeServerNonce(const uint8_t secret[32], uint32_t address, uint16_t port, const uint8_t clientNonce[kNonceSize], uint64_t clientGuid, uint8_t out[kNonceSize])
{
    std::vector<uint8_t> input;
    const uint8_t* addressBytes = reinterpret_cast<const uint8_t*>(&address);
    input.insert(input.end(), addressBytes, addressBytes + 4);
    input.push_back(uint8_t(port >> 8));
    input.push_back(uint8_t(port));
    input.insert(input.end(), clientNonce, clientNonce + kNonceSize);
    PutU64(input, clientGuid);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), secret, 32, input.data(), input.size(), digest, &length);
    // Keeps the first 16 of the digest's 32 bytes, the room a nonce has on the wire.
    std::memcpy(out, digest, kNonceSize);
}

// Both sides must pass the values in the same roles, the server's nonce, GUID and key staying the
// server's on either end; swapping two of them gives a different proof and the password seems
// wrong.
void MakeProof(const std::string& password, const uint8_t serverNonce[kNonceSize], const uint8_t clientNonce[kNonceSize], uint64_t clientGuid, uint64_t serverGuid,
               const uint8_t serverKey[32], const uint8_t clientKey[32], uint8_t out[kProofSize])
{
    // The label's closing zero is left out. All fields after it have fixed lengths, so no
    // separators are needed to keep two different inputs from giving the same bytes.
    std::vector<uint8_t> input(kProofLabel, kProofLabel + sizeof(kProofLabel) - 1);
    input.insert(input.end(), serverNonce, serverNonce + kNonceSize);
    input.insert(input.end(), clientNonce, clientNonce + kNonceSize);
    PutU64(input, clientGuid);
    PutU64(input, serverGuid);
    input.insert(input.end(), serverKey, serverKey + 32);
    input.insert(input.end(), clientKey, clientKey + 32);
    // HMAC takes an empty key as any other; a peer without password proves the empty one.
    static const uint8_t kEmpty = 0;
    const void* key = password.empty() ? static_cast<const void*>(&kEmpty) : password.data();
    unsigned length = 0;
    // Writes straight into out, which fits because an SHA-256 digest is exactly kProofSize bytes.
    HMAC(EVP_sha256(), key, int(password.size()), input.data(), input.size(), out, &length);
}

bool SameProof(const uint8_t* a, const uint8_t* b, size_t size) { return CRYPTO_memcmp(a, b, size) == 0; }
}  // namespace RakNet
