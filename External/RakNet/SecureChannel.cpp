/*
 * Encrypts and authenticates datagrams between two peers. Each side makes a key pair with
 * GenerateKeyPair, and Initialize combines its own private key with the peer's public key over
 * X25519 and derives one AES-256-GCM key per direction with HKDF. It must succeed before Seal or
 * Open is used, as both depend on those keys. Seal numbers each datagram with a counter that also
 * forms the nonce, and Open reads that counter back to rebuild the nonce and to refuse repeats.
 */
#include "External/RakNet/SecureChannel.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace RakNet
{
namespace
{
// Frees the key on every return path; a null key is fine for EVP_PKEY_free. It must not be copied,
// as both copies would release the same key.
struct PKey
{
    EVP_PKEY* key = nullptr;
    ~PKey() { EVP_PKEY_free(key); }
};

// Four zero bytes, then the counter in big-endian order: 258 gives 1 and 2 in the last two bytes.
// GCM breaks down if a nonce repeats under one key, so a counter value may be used only once per
// key.
void NonceOf(uint64_t counter, uint8_t nonce[12])
{
    std::memset(nonce, 0, 12);
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = uint8_t(counter >> (56 - 8 * i));
}

// Stretches the shared secret to outSize bytes with HKDF over SHA-256. Both ends must pass the
// same salt and use the same info label, or their keys differ. The label goes in without its
// terminating zero.
bool Hkdf(const uint8_t* secret, size_t secretSize, const uint8_t* salt, size_t saltSize, uint8_t* out, size_t outSize)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    static const char kInfo[] = "vezod-peer-keys";
    const bool ok = context != nullptr && EVP_PKEY_derive_init(context) > 0 && EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) > 0 &&
                    EVP_PKEY_CTX_set1_hkdf_salt(context, salt, int(saltSize)) > 0 && EVP_PKEY_CTX_set1_hkdf_key(context, secret, int(secretSize)) > 0 &&
                    EVP_PKEY_CTX_add1_hkdf_info(context, reinterpret_cast<const unsigned char*>(kInfo), int(sizeof(kInfo) - 1)) > 0 &&
                    EVP_PKEY_derive(context, out, &outSize) > 0;
    EVP_PKEY_CTX_free(context);
    return ok;
}
}  // namespace

KeyPair GenerateKeyPair()
{
    KeyPair pair;
    // Any 32 random bytes serve as an X25519 private key. On failure the pair goes back without
    // being marked valid, which Initialize checks.
    if (RAND_bytes(pair.privateKey, sizeof(pair.privateKey)) != 1)
        return pair;
    PKey key;
    key.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, pair.privateKey, sizeof(pair.privateKey));
    size_t length = kPublicKeySize;
    pair.valid = key.key != nullptr && EVP_PKEY_get_raw_public_key(key.key, pair.publicKey, &length) == 1 && length == kPublicKeySize;
    return pair;
}

bool SecureChannel::Initialize(const KeyPair& own, const uint8_t peerPublicKey[kPublicKeySize], const uint8_t serverNonce[16], const uint8_t clientNonce[16], bool isServer)
{
    if (!own.valid)
        return false;
    PKey mine, theirs;
    mine.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, own.privateKey, sizeof(own.privateKey));
    theirs.key = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey, kPublicKeySize);
    if (mine.key == nullptr || theirs.key == nullptr)
        return false;
    uint8_t shared[32];
    size_t sharedSize = sizeof(shared);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(mine.key, nullptr);
    // A low-order public key gives an all-zero secret, which OpenSSL refuses here.
    const bool agreed = context != nullptr && EVP_PKEY_derive_init(context) > 0 && EVP_PKEY_derive_set_peer(context, theirs.key) > 0 &&
                        EVP_PKEY_derive(context, shared, &sharedSize) > 0 && sharedSize == sizeof(shared);
    EVP_PKEY_CTX_free(context);
    if (!agreed)
        return false;
    uint8_t salt[32];
    // The server's nonce comes first on both sides, whichever role this side has, so that both
    // arrive at the same salt.
    std::memcpy(salt, serverNonce, 16);
    std::memcpy(salt + 16, clientNonce, 16);
    uint8_t keys[64];
    if (!Hkdf(shared, sizeof(shared), salt, sizeof(salt), keys, sizeof(keys)))
        return false;
    // The first half carries client to server, the second server to client.
    std::memcpy(isServer ? m_ReceiveKey : m_SendKey, keys, 32);
    // One side's sending key is the other's receiving key. With a key for each direction, both
    // sides can use the same counter value without repeating a nonce under one key.
    std::memcpy(isServer ? m_SendKey : m_ReceiveKey, keys + 32, 32);
    return true;
}

// Lays out the kind byte, the counter in 8 bytes, the ciphertext and a 16-byte tag. GCM keeps the
// length of the plain text, so the tag starts at 9 + size.
std::vector<uint8_t> SecureChannel::Seal(const uint8_t* plain, size_t size)
{
    const uint64_t counter = m_SendCounter++;
    std::vector<uint8_t> out(kSecureOverhead + size);
    out[0] = kSecureDatagram;
    for (int i = 0; i < 8; ++i)
        out[1 + i] = uint8_t(counter >> (56 - 8 * i));
    uint8_t nonce[12];
    NonceOf(counter, nonce);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, m_SendKey, nonce);
    // The kind byte and the counter are authenticated as they travel.
    EVP_EncryptUpdate(context, nullptr, &length, out.data(), 9);
    EVP_EncryptUpdate(context, out.data() + 9, &length, plain, int(size));
    // Adds no bytes in GCM, but it completes the tag, which can be read only afterwards.
    EVP_EncryptFinal_ex(context, out.data() + 9 + size, &length);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 9 + size);
    EVP_CIPHER_CTX_free(context);
    return out;
}

bool SecureChannel::Open(const uint8_t* data, size_t size, std::vector<uint8_t>& plain)
{
    // The length is tested first, so data[0] is not read from an empty buffer. A datagram with no
    // ciphertext is refused too.
    if (size <= kSecureOverhead || data[0] != kSecureDatagram)
        return false;
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter = (counter << 8) | data[1 + i];
    // Replays: the highest counter seen and a window of 64 below it.
    if (m_AnyReceived && counter <= m_Highest && (m_Highest - counter >= 64 || counter == m_Highest || (m_SeenBelowHighest >> (m_Highest - counter - 1)) & 1))
        return false;
    const size_t cipherSize = size - kSecureOverhead;
    std::vector<uint8_t> out(cipherSize);
    uint8_t nonce[12];
    NonceOf(counter, nonce);
    uint8_t tag[16];
    std::memcpy(tag, data + 9 + cipherSize, 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    // The first 9 bytes go in as additional data, just as in Seal, so a changed kind byte or
    // counter fails as well. The final call compares the tag, which must therefore be set before
    // it.
    bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, m_ReceiveKey, nonce) == 1 && EVP_DecryptUpdate(context, nullptr, &length, data, 9) == 1 &&
              EVP_DecryptUpdate(context, out.data(), &length, data + 9, int(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 && EVP_DecryptFinal_ex(context, out.data() + length, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return false;
    // The window moves only after the tag has matched. Otherwise a corrupted datagram with a high
    // counter would push it ahead, and genuine ones would then be refused as old.
    if (!m_AnyReceived || counter > m_Highest)
    {
        // Bit n of m_SeenBelowHighest stands for the counter n + 1 below the highest. Going from
        // 10 to 13 shifts by 3 and sets bit 2, which marks 10 as seen. Shifting a 64-bit value by
        // 64 or more is undefined, so those distances are handled apart.
        const uint64_t shift = m_AnyReceived ? counter - m_Highest : 64;
        m_SeenBelowHighest = shift >= 64 ? 0 : m_SeenBelowHighest << shift;
        if (m_AnyReceived && shift < 64)
            m_SeenBelowHighest |= uint64_t(1) << (shift - 1);
        else if (m_AnyReceived && shift == 64)
            m_SeenBelowHighest = uint64_t(1) << 63;
        m_Highest = counter;
        m_AnyReceived = true;
    }
    else
        m_SeenBelowHighest |= uint64_t(1) << (m_Highest - counter - 1);
    // Handed over only now, so the caller's plain stays untouched when a datagram is refused.
    plain = std::move(out);
    return true;
}
}  // namespace RakNet
