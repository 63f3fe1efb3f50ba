// The 32-bit key of input-axis names: FNV-1a over the bytes taken as signed values,
// followed by an avalanche.
#pragma once

#include <cstdint>

uint32_t FNVHash(const char* text);
