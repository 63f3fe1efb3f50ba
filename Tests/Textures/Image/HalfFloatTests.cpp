#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>
#include <immintrin.h>

#include "Runtime/Textures/Image/HalfFloat.h"
#include "Runtime/Textures/Image/SurfaceBlitter.h"

namespace
{
    uint32_t Bits(float f)
    {
        uint32_t b;
        memcpy(&b, &f, 4);
        return b;
    }

    float FromBits(uint32_t b)
    {
        float f;
        memcpy(&f, &b, 4);
        return f;
    }

    bool HasF16C() { return __builtin_cpu_supports("f16c"); }

    __attribute__((target("f16c"))) float HardwareWiden(uint16_t h) { return _cvtsh_ss(h); }
    // Round to nearest even, the hardware's only rounding to nearest.
    __attribute__((target("f16c"))) uint16_t HardwareNarrow(float f) { return _cvtss_sh(f, _MM_FROUND_TO_NEAREST_INT); }

    bool IsHalfNaN(uint16_t h) { return (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0; }
}

TEST(HalfFloat, WorkedExamples)
{
    struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1.0e6f, 0x7C00},
        {-70000.0f, 0xFC00},
        {1.0f, 0x3C00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},   // half-way: ties away from zero
        {-0.0f, 0x0000},
        {-std::ldexp(1.0f, -26), 0x0000},       // below 2^-25 even when negative
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -25), 0x0001},        // half the smallest denormal rounds away
        {-std::ldexp(3.0f, -25), 0x8002},       // 1.5 denormal steps, negative
        {FromBits(0x7F800001u), 0x7C00},        // a NaN without top mantissa bits becomes infinity
        {FromBits(0x7FC00000u), 0x7E00},
        {-INFINITY, 0xFC00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(half(c.value).bits(), c.half) << std::hexfloat << c.value;

    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x0400), std::ldexp(1.0f, -14));
    EXPECT_EQ(Bits(HalfToFloat(0x7C01)), 0x7F802000u) << "a NaN keeps its mantissa";
    EXPECT_EQ(Bits(HalfToFloat(0x8000)), 0x80000000u);
    EXPECT_EQ(prcore::GetValue1p0<half>().bits(), 0x3C00);
}

TEST(HalfFloat, OverflowRaisesTheProcessorsOverflowCondition)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(half(1.0e5f).bits(), 0x7C00);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(half(65504.0f).bits(), 0x7BFF);
    EXPECT_EQ(half(INFINITY).bits(), 0x7C00);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW)) << "neither the largest half nor an infinity overflows";
}

// The hardware converter is the exact reference for widening. Its one
// difference: it quiets signalling NaNs (sets the top mantissa bit).
TEST(HalfFloat, EveryHalfWidensAsTheHardwareDoes)
{
    // Every x86-64 processor the player is built for has F16C.
    ASSERT_TRUE(HasF16C()) << "this processor has no F16C conversions";
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint32_t ours = Bits(HalfToFloat(static_cast<uint16_t>(h)));
        const uint32_t hardware = Bits(HardwareWiden(static_cast<uint16_t>(h)));
        if (IsHalfNaN(static_cast<uint16_t>(h)))
            EXPECT_EQ(ours | 0x00400000u, hardware) << std::hex << h;
        else
            ASSERT_EQ(ours, hardware) << std::hex << h;
    }
}

// Narrowing differs from the hardware's round-to-nearest-even exactly where the
// rounding rules differ: at ties (away from zero here) and for results that the
// hardware gives as negative zero (always +0 here). NaNs are left out: the
// hardware quiets them.
TEST(HalfFloat, NarrowingMatchesTheHardwareAwayFromTiesAndNegativeZero)
{
    // Every x86-64 processor the player is built for has F16C.
    ASSERT_TRUE(HasF16C()) << "this processor has no F16C conversions";
    int ties = 0;
    auto check = [&](float f) {
        if (std::isnan(f))
            return;
        const uint16_t ours = half(f).bits();
        const uint16_t hardware = HardwareNarrow(f);
        if (ours == hardware)
            return;
        if (hardware == 0x8000 && ours == 0x0000)
            return;
        // A tie: both results are neighbours equally far from the value.
        const double down = HalfToFloat(hardware), up = HalfToFloat(ours);
        const bool tie = std::fabs(static_cast<double>(f) - down) == std::fabs(up - static_cast<double>(f)) &&
                         ((ours & 0x7FFF) == (hardware & 0x7FFF) + 1);
        if (tie)
            ++ties;
        else
            ADD_FAILURE() << std::hexfloat << f << " ours " << std::hex << ours << " hardware " << hardware;
    };
    // Every half, the midpoints to the next one, and a float step on either side.
    for (uint32_t h = 0; h < 65536; ++h)
    {
        if ((h & 0x7C00) == 0x7C00)
            continue;
        const double value = HalfToFloat(static_cast<uint16_t>(h));
        const double next = (h & 0x7FFF) == 0x7BFF ? std::copysign(65536.0, value) : HalfToFloat(static_cast<uint16_t>(h + 1));
        const float mid = static_cast<float>((value + next) / 2);
        check(static_cast<float>(value));
        check(mid);
        check(std::nextafter(mid, 0.0f));
        check(std::nextafter(mid, mid * 2.0f));
    }
    std::mt19937 random(47);
    for (int i = 0; i < 1000000; ++i)
        check(FromBits(random()));
    EXPECT_GT(ties, 0) << "the sweep meets ties";
}
