// Encryption of one connection's data datagrams once the server runs with
// security: X25519 key agreement during the connect exchange, keys drawn from the
// shared secret and both nonces with HKDF-SHA256, and AES-256-GCM per datagram
// with a 64-bit counter as the nonce, so a changed, cut or replayed datagram is
// refused. The server's key is made at start-up and nothing vouches for it: the
// link is private against listeners, not against a peer that places itself in the
// middle during the connect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RakNet
{
constexpr uint8_t kSecureDatagram = 0xB1;
constexpr size_t kPublicKeySize = 32;
constexpr size_t kSecureOverhead = 1 + 8 + 16;

struct KeyPair
{
    uint8_t privateKey[32] = {};
    uint8_t publicKey[kPublicKeySize] = {};
    bool valid = false;
};
KeyPair GenerateKeyPair();

class SecureChannel
{
public:
    // False when the peer's key is unusable (the agreement gives no secret).
    bool Initialize(const KeyPair& own, const uint8_t peerPublicKey[kPublicKeySize], const uint8_t serverNonce[16], const uint8_t clientNonce[16], bool isServer);
    std::vector<uint8_t> Seal(const uint8_t* plain, size_t size);
    // False, and nothing taken, for a datagram that does not open or was seen.
    bool Open(const uint8_t* data, size_t size, std::vector<uint8_t>& plain);

private:
    uint8_t m_SendKey[32] = {};
    uint8_t m_ReceiveKey[32] = {};
    uint64_t m_SendCounter = 0;
    uint64_t m_Highest = 0;
    uint64_t m_SeenBelowHighest = 0;
    bool m_AnyReceived = false;
};
}  // namespace RakNet
