// The math unit's exact algorithms (powers of two, gamma, half floats, the
// quaternion helpers) and the gizmo, layer-mask and value-structure calls as
// scripts see them, with the scripts' own double-precision references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportMathBindings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Splits the comma-separated text a probe returns. Empty text gives an empty vector and a trailing
// comma adds no field, but an empty or non-numeric field makes std::stod throw, which fails the
// calling test.
std::vector<double> MathFields(const std::string& text)
{
    std::vector<double> values;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, ','))
        values.push_back(std::stod(field));
    return values;
}

// Needed where a float comparison is too weak: -0.0f == 0.0f holds, so only the bit pattern shows
// whether the sign survived.
uint32_t MathBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
}  // namespace

class MathBindings : public ::testing::Test
{
protected:
    // Runs once, before the first TEST_F of this fixture. The MathBindingsPure tests call the
    // native functions directly and do without it.
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST(MathBindingsPure, PowersOfTwoSmearTheUnsignedBitsAndTiesGoUp)
{
    // The next column equals value - 1 with every bit below its top bit set, plus 1, in unsigned
    // arithmetic: 17 gives 16, then 31, then 32. Zero and the negatives wrap round to 0. For
    // closest, 6 and 24 lie half-way and go up, while 23 still goes down to 16. Zero counts as a
    // power of two because it has no bit to clear.
    const struct
    {
        int value;
        int next;
        int closest;
        bool isPower;
    } cases[] = {
        {0, 0, 0, true},     {1, 1, 1, true},   {2, 2, 2, true},     {3, 4, 4, false},   {5, 8, 4, false},
        {6, 8, 8, false},    {17, 32, 16, false}, {23, 32, 16, false}, {24, 32, 32, false}, {1024, 1024, 1024, true},
        {-1, 0, 0, false},   {-8, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.next, Mathf_CUSTOM_NextPowerOfTwo(c.value)) << c.value;
        EXPECT_EQ(c.closest, Mathf_CUSTOM_ClosestPowerOfTwo(c.value)) << c.value;
        EXPECT_EQ(c.isPower, Mathf_CUSTOM_IsPowerOfTwo(c.value) != 0) << c.value;
    }
}

TEST(MathBindingsPure, GammaCurvesTakeTheirBranchesAtTheDocumentedEdges)
{
    EXPECT_FLOAT_EQ(1.0f, Mathf_CUSTOM_GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(1.0f, Mathf_CUSTOM_LinearToGammaSpace(1.0f));
    // Negative input is clamped to 0, so the power curve never sees a negative base.
    EXPECT_EQ(0.0f, Mathf_CUSTOM_LinearToGammaSpace(-1.0f));
    // Both edge values belong to the linear segment, so the expected results are a plain division
    // and multiplication by 12.92.
    EXPECT_FLOAT_EQ(0.04045f / 12.92f, Mathf_CUSTOM_GammaToLinearSpace(0.04045f));
    EXPECT_FLOAT_EQ(0.0031308f * 12.92f, Mathf_CUSTOM_LinearToGammaSpace(0.0031308f));
    // Above 1 the curve is a bare 2.2 power, about 4.59 here; continuing the curve used below 1
    // would give about 4.95.
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.2f), Mathf_CUSTOM_GammaToLinearSpace(2.0f));
    // Mid-range values map back within the curves' rounding.
    for (float v : {0.1f, 0.5f, 0.9f})
        EXPECT_NEAR(v, Mathf_CUSTOM_LinearToGammaSpace(Mathf_CUSTOM_GammaToLinearSpace(v)), 2e-4f) << v;
}

TEST(MathBindingsPure, HalfFloatsTruncateAndDecodeEveryClass)
{
    // 65504 is the largest finite half. 65520 would round to infinity under round-to-nearest, but
    // truncation keeps 0x7BFF; 65536 is the first value to overflow. 2^-24 is the smallest
    // subnormal.
    const struct
    {
        float value;
        unsigned short half;
    } encode[] = {
        {1.0f, 0x3C00},      {-2.0f, 0xC000},          {65504.0f, 0x7BFF},      {65520.0f, 0x7BFF},
        {65536.0f, 0x7C00},  {std::ldexp(1.0f, -24), 0x0001}, {0.0f, 0x0000}, {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const auto& c : encode)
        EXPECT_EQ(c.half, Mathf_CUSTOM_FloatToHalf(c.value)) << c.value;
    // 1 + 2^-11 is exactly half-way between two halves: truncation keeps the lower.
    EXPECT_EQ(0x3C00, Mathf_CUSTOM_FloatToHalf(1.0f + std::ldexp(1.0f, -11)));

    // Every half is exactly representable as a float, hence the exact comparison. 0x3555 has
    // exponent field 13 and mantissa 341: 2^-2 * (1 + 341/1024) = 0.333251953125. 0x03FF is the
    // largest subnormal.
    const struct
    {
        unsigned short half;
        float value;
    } decode[] = {
        {0x3C00, 1.0f},
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03FF, std::ldexp(1023.0f, -24)},
        {0x7BFF, 65504.0f},
        {0x3555, 0.333251953125f},
    };
    for (const auto& c : decode)
        EXPECT_EQ(c.value, Mathf_CUSTOM_HalfToFloat(c.half)) << std::hex << c.half;
    EXPECT_EQ(0x80000000u, MathBits(Mathf_CUSTOM_HalfToFloat(0x8000))) << "negative zero keeps its sign";
    EXPECT_TRUE(std::isnan(Mathf_CUSTOM_HalfToFloat(0x7E00)));
}

TEST(MathBindingsPure, QuaternionHelpersFollowTheirExactRules)
{
    Vector3f zero(0.0f, 0.0f, 0.0f);
    Quaternionf q;
    Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(90.0f, zero, q);
    EXPECT_EQ(Quaternionf::identity(), q) << "an axis without length gives the identity";
    Vector3f up2(0.0f, 2.0f, 0.0f);
    // The axis has length 2 and must be normalized first: the sine of the half angle is 1, so y is
    // 1 and not 2.
    Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(180.0f, up2, q);
    EXPECT_FLOAT_EQ(1.0f, q.y);
    EXPECT_NEAR(0.0f, q.w, 1e-7f);
    EXPECT_EQ(0.0f, q.x);

    // The inverse is the conjugate and keeps a non-unit length.
    Quaternionf longer(1.0f, 2.0f, 3.0f, 4.0f), inverse;
    // A true inverse would also divide by the squared length, 30 here.
    Quaternion_CUSTOM_INTERNAL_CALL_Inverse(longer, inverse);
    EXPECT_EQ(Quaternionf(-1.0f, -2.0f, -3.0f, 4.0f), inverse);

    Quaternionf identity = Quaternionf::identity();
    Vector3f axis;
    // Starts at a value the call must overwrite, so an unwritten angle cannot pass for 0.
    float angle = -1.0f;
    Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(identity, axis, &angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), axis);
    // A quaternion with no length reads as the identity, not as NaNs.
    Quaternionf empty(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f euler;
    Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(empty, euler);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), euler);

    // Lerp takes the shorter arc: b and -b give the same result.
    Quaternionf a = Quaternionf::identity(), b(0.0f, 0.70710677f, 0.0f, 0.70710677f), negated(-b.x, -b.y, -b.z, -b.w), r1, r2;
    Quaternion_CUSTOM_INTERNAL_CALL_Lerp(a, b, 0.5f, r1);
    Quaternion_CUSTOM_INTERNAL_CALL_Lerp(a, negated, 0.5f, r2);
    EXPECT_EQ(r1, r2);
    Quaternion_CUSTOM_INTERNAL_CALL_Lerp(a, b, 7.0f, r1);
    Quaternion_CUSTOM_INTERNAL_CALL_Lerp(a, b, 1.0f, r2);
    EXPECT_EQ(r2, r1) << "Lerp clamps t";
    Quaternion_CUSTOM_INTERNAL_CALL_LerpUnclamped(a, b, 7.0f, r1);
    EXPECT_NE(r2, r1) << "LerpUnclamped does not";
}

TEST(MathBindingsPure, LookRotationFallsBackAndLogsForAZeroForward)
{
    Vector3f zero(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    // Seeded with a non-identity value, so the check below proves that the fallback was written.
    Quaternionf q(1.0f, 1.0f, 1.0f, 1.0f);
    {
        LogCapture capture;
        Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(zero, up, q);
        EXPECT_TRUE(capture.Contains("Look rotation viewing vector is zero"));
        EXPECT_TRUE(capture.Errors().empty()) << "an ordinary log entry, not an error";
    }
    EXPECT_EQ(Quaternionf::identity(), q);
    // Forward parallel to up: the rotation still turns z onto forward.
    Vector3f forward(0.0f, 3.0f, 0.0f);
    // The cross product of these two is zero, so up cannot supply a sideways axis.
    Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(forward, up, q);
    Vector3f turned = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(1.0f, turned.y, 1e-5f);
}

TEST_F(MathBindings, ScriptResultsMatchDoublePrecisionReferences)
{
    std::vector<double> errors = MathFields(CallProbe("MathAgainstReference"));
    ASSERT_EQ(4u, errors.size());
    EXPECT_LT(errors[0], 1e-6) << "AngleAxis";
    EXPECT_LT(errors[1], 1e-5) << "LookRotation";
    EXPECT_LT(errors[2], 1e-6) << "Lerp";
    // 2^-10 is the step between neighbouring halves in [1, 2), the bound on what truncation loses
    // there.
    EXPECT_LT(errors[3], std::ldexp(1.0, -10)) << "half floats";
}

TEST_F(MathBindings, BoundsMatricesGizmosAndLayersThroughTheAssembly)
{
    LogCapture capture;
    EXPECT_EQ("True,False,4,True,5,(2.0, 1.0, 0.0)|False,False,True,-0.5,1|(0.0, 0.0, 1.0),(1.0, 0.0, 0.0),(0.000, 1.000, 0.000)|2,True|"
              "0,-1,Default,0|0,(1.0, 0.0, 0.0)",
              CallProbe("MathStructures"));
    // Exactly one error for the whole probe: the bad layer index is logged, and the script still
    // returns its full string.
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Layer index out of bounds", capture.Errors()[0]);
}
