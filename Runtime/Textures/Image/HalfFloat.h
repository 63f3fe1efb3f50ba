// IEEE binary16 conversions for the half-float pixel formats. Float to half rounds
// ties away from zero, flushes values below the smallest denormal to +0 and keeps
// NaNs whose top ten mantissa bits are set.
#pragma once

#include <cstdint>

float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);
