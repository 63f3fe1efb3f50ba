// A 128-bit content hash. Its text form (32 lower-case hexadecimal characters, the 16
// bytes in memory order, high nibble first) appears in file and cache folder names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint32_t u32[4];
        uint64_t u64[2];
    } hashData;

    Hash128() { Reset(); }
    Hash128(const void* bytes, size_t length) { Set(bytes, length); }

    // Copies the first min(length, 16) bytes; the rest are zero.
    void Set(const void* bytes, size_t length)
    {
        Reset();
        memcpy(hashData.bytes, bytes, length < 16 ? length : 16);
    }
    void Reset() { memset(hashData.bytes, 0, 16); }
    uint32_t PackToUInt32() const { return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3]; }

    // Stored as sixteen "UInt8" fields "bytes[0]" to "bytes[15]" in byte order: 16
    // bytes without padding, the same in either byte order.
    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hashData.bytes[i], kNames[i]);
    }

    bool operator==(const Hash128& o) const { return hashData.u64[0] == o.hashData.u64[0] && hashData.u64[1] == o.hashData.u64[1]; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
};

std::string Hash128ToString(const Hash128& hash);
// The same text for a value given as four words (each word's bytes least significant first).
std::string Hash128ToString(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// Bad digits count as 0; bytes beyond the text stay 0; only the first 32 characters count.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const std::string& text);
