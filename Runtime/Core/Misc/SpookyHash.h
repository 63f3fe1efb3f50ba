// SpookyHash V2: the 128-bit content hash of realtime-GI inputs, probes, lights,
// skyboxes and cloud data blocks. One-shot and incremental forms give the same result.
#pragma once

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // hash1 and hash2 are the seeds on input and the hash on output.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    static uint64_t Hash64(const void* message, size_t length, uint64_t seed);
    static uint32_t Hash32(const void* message, size_t length, uint32_t seed);
    // The short path, used below 192 bytes.
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    void Init(uint64_t seed1, uint64_t seed2);
    void Update(const void* message, size_t length);
    void Final(uint64_t* hash1, uint64_t* hash2) const;

    static constexpr size_t kNumVars = 12;
    static constexpr size_t kBlockSize = kNumVars * 8;
    static constexpr size_t kBufferSize = 2 * kBlockSize;

    // The 12-word mixing round over one 96-byte block.
    static void Mix(const uint64_t* data, uint64_t* s);

private:
    uint64_t m_Data[2 * kNumVars];  // pending input, 192 bytes
    uint64_t m_State[kNumVars];
    size_t m_Length;
    uint8_t m_Remainder;
};
