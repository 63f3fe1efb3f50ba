#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

#include "Runtime/Core/Math/FloatToHalf.h"
#include "Tests/Core/Math/MathTestHelpers.h"

namespace
{
const FloatToHalfConverter& Converter()
{
    g_FloatToHalf.EnsureInitialized();
    return g_FloatToHalf;
}

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The hardware conversion with rounding towards zero: the same truncation for every
// finite value a half can hold (it differs in the overflow rule only).
__attribute__((target("f16c"))) uint16_t HardwareTruncate(float f)
{
    return (uint16_t)_cvtss_sh(f, _MM_FROUND_TO_ZERO);
}

// The same truncation by plain arithmetic, for machines without F16C.
uint16_t ArithmeticTruncate(float f)
{
    uint16_t sign = std::signbit(f) ? 0x8000 : 0;
    double a = std::fabs((double)f);
    if (a < std::ldexp(1.0, -14))
        return (uint16_t)(sign | (uint16_t)std::floor(a / std::ldexp(1.0, -24)));
    int e;
    double m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    int exponent = e - 1;
    uint16_t mantissa = (uint16_t)std::floor((m * 2.0 - 1.0) * 1024.0);
    return (uint16_t)(sign | ((exponent + 15) << 10) | mantissa);
}

uint16_t Oracle(float f)
{
    return __builtin_cpu_supports("f16c") ? HardwareTruncate(f) : ArithmeticTruncate(f);
}

bool HalfCanHold(float f)
{
    return std::fabs(f) < 65536.0f;
}
}

TEST(FloatToHalf, PinnedValues)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        { 1.0f, 0x3C00 }, { 65520.0f, 0x7BFF }, { 100000.0f, 0x7C00 }, { 1e-8f, 0x0000 }, { -2.0f, 0xC000 },
        { 0.0f, 0x0000 }, { -0.0f, 0x8000 }, { 0.5f, 0x3800 }, { 65504.0f, 0x7BFF },
        { 6.1035156e-05f, 0x0400 },          // smallest normal half
        { 5.9604645e-08f, 0x0001 },          // smallest denormal half
        { std::numeric_limits<float>::infinity(), 0x7C00 },
        { -std::numeric_limits<float>::infinity(), 0xFC00 },
    };
    const FloatToHalfConverter& c = Converter();
    for (const Case& k : cases)
        EXPECT_EQ(k.half, c.Convert(k.value)) << k.value;

    // NaN keeps its top mantissa bits.
    EXPECT_EQ(0x7E00, c.Convert(FromBits(0x7FC00000u)));
}

TEST(FloatToHalf, AgreesWithTruncatingConversionOracles)
{
    const FloatToHalfConverter& c = Converter();
    // Every exponent, several mantissas, both signs.
    int compared = 0;
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
    {
        for (uint32_t mantissa : { 0u, 1u, 0x1FFFu, 0x2000u, 0x3FFFFFu, 0x400000u, 0x7FFFFFu, 0x123456u })
        {
            for (uint32_t sign : { 0u, 0x80000000u })
            {
                float f = FromBits(sign | (exponent << 23) | mantissa);
                if (!HalfCanHold(f))
                    continue;
                EXPECT_EQ(Oracle(f), c.Convert(f)) << std::hex << Bits(f);
                EXPECT_EQ(ArithmeticTruncate(f), c.Convert(f)) << std::hex << Bits(f);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 1000);
    MathTest::Random random(51);
    for (int n = 0; n < 20000; ++n)
    {
        float f = random.Range(-70000.0f, 70000.0f) * std::pow(2.0f, (float)(n % 40 - 30));
        if (HalfCanHold(f))
        {
            EXPECT_EQ(Oracle(f), c.Convert(f)) << f;
        }
    }
}

TEST(FloatToHalf, OverflowGoesToInfinityInsteadOfTheLargestHalf)
{
    const FloatToHalfConverter& c = Converter();
    for (float f : { 65536.0f, 1e10f, 3.4e38f })
    {
        EXPECT_EQ(0x7C00, c.Convert(f)) << f;
        EXPECT_EQ(0xFC00, c.Convert(-f)) << f;
    }
}

TEST(FloatToHalf, InitializationSetsTheFlagAndIsRepeatable)
{
    FloatToHalfConverter local;
    std::memset(&local, 0, sizeof(local));
    local.EnsureInitialized();
    EXPECT_EQ(1, local.m_Initialized);
    FloatToHalfConverter again = local;
    again.InitializePrecomputeTables();
    EXPECT_EQ(0, std::memcmp(&local, &again, sizeof(local)));
    EXPECT_EQ(24, local.m_Shift[0]);
    EXPECT_EQ(13, local.m_Shift[255]);
}
