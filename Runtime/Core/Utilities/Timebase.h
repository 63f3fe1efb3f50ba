// Conversions between the system's absolute time and nanoseconds, used by
// profiling and timing code. Absolute time counts ticks of the monotonic
// clock; one tick is numerator / denominator nanoseconds.
#pragma once

#include <cstdint>

// The monotonic clock now, in absolute-time ticks.
uint64_t GetAbsoluteTime();

uint64_t GetProfileTime(uint64_t absoluteTime);
uint64_t ProfileTimeToAbsoluteTime(uint64_t nanoseconds);
// Divides a duration; 0 for a divisor of 0.
uint64_t DivideAbsoluteTime(uint64_t absoluteTime, int32_t divisor);
// a - b, or 0 when b is later than a.
uint64_t SubtractAbsoluteTimeClamp(uint64_t a, uint64_t b);

// The tick ratio, read from the system on the first conversion. Setting it
// replaces the system's (a ratio with a zero part is ignored).
void GetAbsoluteTimebase(uint32_t& numerator, uint32_t& denominator);
void SetAbsoluteTimebase(uint32_t numerator, uint32_t denominator);
