#include "Runtime/Core/Utilities/Timebase.h"

#include <atomic>
#include <ctime>

namespace
{
// Written once; concurrent first uses store the same values, so relaxed
// atomics suffice and the reads stay race-free.
std::atomic<uint32_t> s_Numerator{0};
std::atomic<uint32_t> s_Denominator{0};
std::atomic<bool> s_TimebaseRead{false};

void ReadTimebase(uint32_t& numerator, uint32_t& denominator)
{
    if (!s_TimebaseRead.load(std::memory_order_acquire))
    {
        // The monotonic clock counts nanoseconds: one tick per nanosecond.
        s_Numerator.store(1, std::memory_order_relaxed);
        s_Denominator.store(1, std::memory_order_relaxed);
        s_TimebaseRead.store(true, std::memory_order_release);
    }
    numerator = s_Numerator.load(std::memory_order_relaxed);
    denominator = s_Denominator.load(std::memory_order_relaxed);
}

// value * multiplier / divisor without the 64-bit product overflowing: the
// remainder times the multiplier fits, since both are below 2^32.
uint64_t MultiplyDivide(uint64_t value, uint32_t multiplier, uint32_t divisor)
{
    uint64_t quotient = value / divisor;
    uint64_t remainder = value % divisor;
    return quotient * multiplier + remainder * multiplier / divisor;
}
}

uint64_t GetAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t nanoseconds = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return ProfileTimeToAbsoluteTime(nanoseconds);
}

uint64_t GetProfileTime(uint64_t absoluteTime)
{
    uint32_t numerator, denominator;
    ReadTimebase(numerator, denominator);
    if (numerator == denominator)
        return absoluteTime;
    return MultiplyDivide(absoluteTime, numerator, denominator);
}

uint64_t ProfileTimeToAbsoluteTime(uint64_t nanoseconds)
{
    uint32_t numerator, denominator;
    ReadTimebase(numerator, denominator);
    if (numerator == denominator)
        return nanoseconds;
    return MultiplyDivide(nanoseconds, denominator, numerator);
}

uint64_t DivideAbsoluteTime(uint64_t absoluteTime, int32_t divisor)
{
    if (divisor == 0)
        return 0;
    // A negative divisor is taken as its unsigned 64-bit value, as C's mixed
    // signed and unsigned division does: the result is then 0 for real times.
    uint64_t nanoseconds = GetProfileTime(absoluteTime) / static_cast<uint64_t>(static_cast<int64_t>(divisor));
    return ProfileTimeToAbsoluteTime(nanoseconds);
}

uint64_t SubtractAbsoluteTimeClamp(uint64_t a, uint64_t b)
{
    return b > a ? 0 : a - b;
}

void GetAbsoluteTimebase(uint32_t& numerator, uint32_t& denominator)
{
    ReadTimebase(numerator, denominator);
}

void SetAbsoluteTimebase(uint32_t numerator, uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return;
    s_Numerator.store(numerator, std::memory_order_relaxed);
    s_Denominator.store(denominator, std::memory_order_relaxed);
    s_TimebaseRead.store(true, std::memory_order_release);
}
