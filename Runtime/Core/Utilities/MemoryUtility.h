// Fills with a repeated 32-bit pattern.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte i of the buffer becomes byte i mod 4 of value as it lies in memory, so
// a count that is no multiple of 4 ends with the start of the pattern.
void memset32(void* destination, uint32_t value, size_t byteCount);
