/*
 * Checks the engine's two-dimensional Perlin noise against a small three-dimensional
 * double-precision version evaluated in the plane z = 0. That version is first pinned to a known
 * number, so a mismatch in the comparison points at the engine rather than at the table or the
 * formula here. The remaining tests cover what the comparison cannot: exact zeros on the lattice,
 * mirroring for negative input, and huge, NaN and periodic input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Math/PerlinNoise.h"
#include "Tests/Core/Math/MathTestHelpers.h"

namespace
{
// Ken Perlin's reference improved noise (2002) in three dimensions and double
// precision, transcribed independently of the engine's two-dimensional form.
class ReferenceNoise
{
public:
    ReferenceNoise()
    {
        static const int kPermutation[256] = {
            151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
            142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219,
            203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
            74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230,
            220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209,
            76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198,
            173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
            207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44,
            154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79,
            113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12,
            191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
            184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29,
            24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180 };
        // The table is stored twice so that sums of a hash and a coordinate need no second wrap.
        // The largest index is 255 + 255 + 1 = 511, the last entry.
        for (int i = 0; i < 256; ++i)
            p[256 + i] = p[i] = kPermutation[i];
    }

    double Noise(double x, double y, double z) const
    {
        // The lattice cell must be taken before the next lines reduce x, y and z to their
        // fractions. Masking with 255 also wraps negative cells: -1 becomes 255.
        int X = (int)std::floor(x) & 255, Y = (int)std::floor(y) & 255, Z = (int)std::floor(z) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        z -= std::floor(z);
        double u = Fade(x), v = Fade(y), w = Fade(z);
        int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
        int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
        return Lerp(w,
                    Lerp(v, Lerp(u, Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z)),
                         Lerp(u, Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z))),
                    Lerp(v, Lerp(u, Grad(p[AA + 1], x, y, z - 1), Grad(p[BA + 1], x - 1, y, z - 1)),
                         Lerp(u, Grad(p[AB + 1], x, y - 1, z - 1), Grad(p[BB + 1], x - 1, y - 1, z - 1))));
    }

private:
    static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double Lerp(double t, double a, double b) { return a + t * (b - a); }
    static double Grad(int hash, double x, double y, double z)
    {
        // The low four bits choose two of the three offsets and their signs. Hash 0 gives x + y;
        // hash 13 gives -y + z.
        int h = hash & 15;
        double u = h < 8 ? x : y, v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
        return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
    }

    int p[512];
};
}

TEST(PerlinNoise, ReferenceTranscriptionGivesThePublishedValue)
{
    // The value the published reference prints for (3.14, 42, 7).
    EXPECT_NEAR(0.13691995878400012, ReferenceNoise().Noise(3.14, 42, 7), 1e-15);
}

TEST(PerlinNoise, MatchesTheReferenceInThePlaneZEqualsZero)
{
    ReferenceNoise reference;
    MathTest::Random random(61);
    for (int n = 0; n < 5000; ++n)
    {
        // The range passes 256, so the wrap of the lattice is compared too. It stays non-negative
        // because the engine mirrors negative input while the reference carries on with floor.
        float x = random.Range(0, 300), y = random.Range(0, 300);
        EXPECT_NEAR(reference.Noise(x, y, 0.0), PerlinNoise::Noise(x, y), 2e-6) << x << ", " << y;
    }
}

TEST(PerlinNoise, ZeroAtIntegersAndMirroredAcrossTheAxes)
{
    // The last x reached is 256, the first lattice point after the wrap. At an integer point the
    // offsets and the fade weights are 0, so the result can be compared exactly.
    for (int x = -3; x <= 260; x += 7)
        for (int y = -5; y <= 5; ++y)
            EXPECT_EQ(0.0f, PerlinNoise::Noise((float)x, (float)y)) << x << ", " << y;

    MathTest::Random random(62);
    for (int n = 0; n < 200; ++n)
    {
        float x = random.Range(0, 50), y = random.Range(0, 50);
        float v = PerlinNoise::Noise(x, y);
        EXPECT_EQ(v, PerlinNoise::Noise(-x, y));
        EXPECT_EQ(v, PerlinNoise::Noise(x, -y));
        EXPECT_EQ(v, PerlinNoise::Noise(-x, -y));
        EXPECT_LE(std::fabs(v), 1.0f);
    }
}

TEST(PerlinNoise, OutOfRangeInputStaysDefined)
{
    // Beyond the 32-bit range every float is an integer: the fraction is 0 and the
    // lattice index wraps to 0, as for the input 0.
    EXPECT_EQ(PerlinNoise::Noise(0.0f, 0.5f), PerlinNoise::Noise(1e20f, 0.5f));
    // 1e38 is still a finite float, so this exercises the range handling and not infinity.
    EXPECT_EQ(PerlinNoise::Noise(0.25f, 0.0f), PerlinNoise::Noise(0.25f, 1e38f));
    EXPECT_TRUE(std::isnan(PerlinNoise::Noise(std::numeric_limits<float>::quiet_NaN(), 0.5f)));
    // The lattice repeats every 256 units.
    EXPECT_EQ(PerlinNoise::Noise(3.25f, 7.5f), PerlinNoise::Noise(259.25f, 7.5f));
}
