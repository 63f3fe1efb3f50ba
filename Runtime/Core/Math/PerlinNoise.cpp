#include "Runtime/Core/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
// The reference permutation of improved noise, stored twice so that p[i + 1] and
// p[p[i] + j] never need wrapping.
const uint8_t kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142,
    8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117,
    35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71,
    134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41,
    55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89,
    18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226,
    250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182,
    189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43,
    172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97,
    228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239,
    107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254,
    138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180 };

struct PermutationTable
{
    int p[512];
    constexpr PermutationTable() : p()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kPermutation[i & 255];
    }
};

constexpr PermutationTable s_Table;

float Fade(float s)
{
    return s * s * s * (s * (s * 6.0f - 15.0f) + 10.0f);
}

float LerpNoise(float f, float a, float b)
{
    return a + (b - a) * f;
}

float Grad(int hash, float u, float v)
{
    int k = hash & 15;
    float a = k < 8 ? u : v;
    float b = k < 4 ? v : (k == 12 || k == 14 ? u : 0.0f);
    return ((k & 1) ? -a : a) + ((k & 2) ? -b : b);
}

// Truncation to a 32-bit integer. Values beyond its range (and NaN) take the value
// the x86 conversion produces, instead of undefined behaviour.
int TruncateToInt(float v)
{
    return v < 2147483648.0f ? (int)v : INT32_MIN;
}
}

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    int X = TruncateToInt(x) & 255;
    int Y = TruncateToInt(y) & 255;
    // std::trunc agrees with the integer truncation wherever that is defined and
    // gives fraction 0 for floats too large to have one.
    x -= std::trunc(x);
    y -= std::trunc(y);

    const int* p = s_Table.p;
    int h00 = p[p[p[X] + Y]];
    int h10 = p[p[p[X + 1] + Y]];
    int h01 = p[p[p[X] + Y + 1]];
    int h11 = p[p[p[X + 1] + Y + 1]];

    float g00 = Grad(h00, x, y);
    float g10 = Grad(h10, x - 1.0f, y);
    float g01 = Grad(h01, x, y - 1.0f);
    float g11 = Grad(h11, x - 1.0f, y - 1.0f);

    float fx = Fade(x < 1.0f ? x : 1.0f);
    float fy = Fade(y < 1.0f ? y : 1.0f);
    return LerpNoise(fy, LerpNoise(fx, g00, g10), LerpNoise(fx, g01, g11));
}
