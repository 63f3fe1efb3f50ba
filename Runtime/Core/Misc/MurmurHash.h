// The Murmur family of non-cryptographic hashes. Lengths are signed 32-bit byte
// counts and enter the results as such; seeds come from the callers.
#pragma once

#include <cstdint>

uint32_t MurmurHash1(const void* key, int length, uint32_t seed);
uint32_t MurmurHash1Aligned(const void* key, int length, uint32_t seed);
uint32_t MurmurHash2(const void* key, int length, uint32_t seed);
// The incremental-friendly form that mixes the length in at the end.
uint32_t MurmurHash2A(const void* key, int length, uint32_t seed);
uint32_t MurmurHashNeutral2(const void* key, int length, uint32_t seed);
uint32_t MurmurHashAligned2(const void* key, int length, uint32_t seed);
uint64_t MurmurHash64A(const void* key, int length, uint64_t seed);
uint64_t MurmurHash64B(const void* key, int length, uint64_t seed);
// Write 4, 16 and 16 bytes.
void MurmurHash3_x86_32(const void* key, int length, uint32_t seed, void* out);
void MurmurHash3_x86_128(const void* key, int length, uint32_t seed, void* out);
void MurmurHash3_x64_128(const void* key, int length, uint32_t seed, void* out);
