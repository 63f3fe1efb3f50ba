/*
 * Checks value arrays from layout and allocation through copying, masking, blending and layering,
 * then the CRC identifiers and the damping steps. Expected numbers come from a second source where
 * one exists: rotations are worked out again in double precision with glm, and IDs with zlib's
 * crc32. Most value tests build on a fixture that owns one slot of each kind and frees its arrays,
 * masks and weights before their layout. Tests that create records themselves must destroy them,
 * because the test allocator reports blocks still live when it goes away.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/AnimationRuntime/Dynamics/Damp.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace valuearraytests
{
using namespace kinetra;
using kinetratest::TestAllocator;
using math::float4;

float4 F4(float x, float y, float z, float w)
{
    return math::float4Make(x, y, z, w);
}

// glm's constructor takes w first, while float4 stores it last.
glm::dquat ToGlm(const float4& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. The expected value must therefore have the right sign too.
void ExpectQuatNear(const float4& q, const glm::dquat& expected, double tolerance = 2e-6)
{
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

// A value layout of one slot of each blendable kind (float, int, position,
// quaternion, scale) and a bool, with arrays and masks made for it.
struct OneOfEach
{
    // Declared first so that it is destroyed last: its destructor checks for live blocks after
    // ~OneOfEach has released everything.
    TestAllocator alloc;
    ValueArrayConstant* constant = nullptr;
    // Holds pointers, so the references handed out by Array() stay valid when the vector grows.
    // The same goes for masks.
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    ValueArrayWeight* weight = nullptr;

    OneOfEach()
    {
        const uint32_t types[] = {kFloatType, kInt32Type, kPositionType, kQuaternionType, kScaleType, kBoolType};
        constant = CreateValueArrayConstant(types, 6, alloc);
        weight = CreateValueArrayWeight(constant, alloc);
    }
    ~OneOfEach()
    {
        for (ValueArray* a : arrays)
            DestroyValueArray(a, alloc);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, alloc);
        DestroyValueArrayWeight(weight, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
    ValueArray& Array()
    {
        arrays.push_back(CreateValueArray(constant, alloc));
        return *arrays.back();
    }
    // A new mask with every flag set to value, so that a test only has to write the exceptions.
    ValueArrayMask& Mask(bool value)
    {
        masks.push_back(CreateValueArrayMask(constant, alloc));
        SetValueMask(*masks.back(), value);
        return *masks.back();
    }
};

TEST(ValueArray, ConstantNumbersSlotsPerStorageKindAndArraysAndMasksFollowIt)
{
    TestAllocator alloc;
    const uint32_t types[] = {kFloatType, kBoolType, kTriggerType, kFloatType, kQuaternionType, kBoolType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, alloc);
    ASSERT_NE(constant, nullptr);
    // Slots are counted per storage kind. The floats at positions 0 and 3 get 0 and 1; bool,
    // trigger and bool share one count and get 0, 1 and 2; the quaternion starts its own count at
    // 0.
    const uint32_t expectedIndex[] = {0, 0, 1, 1, 0, 2};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(constant->m_ValueArray[i].m_Index, expectedIndex[i]) << i;

    ValueArray* values = CreateValueArray(constant, alloc);
    EXPECT_EQ(values->m_FloatCount, 2u);
    EXPECT_EQ(values->m_BoolCount, 3u);
    ASSERT_EQ(values->m_QuaternionCount, 1u);
    // New rotations start as the identity, not as all zeros.
    EXPECT_EQ(values->m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].x, 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_QuaternionValues.Get()) % 16, 0u);
    EXPECT_EQ(values->m_IntCount + values->m_PositionCount + values->m_ScaleCount, 0u);
    // The counts are unsigned, so a sum of 0 means that none of the three kinds has a slot. Such
    // kinds have a null pointer instead of an empty block.
    EXPECT_TRUE(values->m_IntValues.IsNull() && values->m_PositionValues.IsNull() && values->m_ScaleValues.IsNull());

    ValueArrayMask* mask = CreateValueArrayMask(constant, alloc);
    EXPECT_EQ(mask->m_FloatCount, 2u);
    EXPECT_EQ(mask->m_QuaternionCount, 1u);
    // The layout has three bool slots but the mask has no flags for them, which is why masked
    // operations leave bools out.
    EXPECT_EQ(mask->m_BoolCount, 0u);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());

    // Unknown codes (2, 5, the fresh 10) take no slot.
    const uint32_t odd[] = {2, kScaleType, 5, kLastType, kScaleType};
    ValueArrayConstant* oddConstant = CreateValueArrayConstant(odd, 5, alloc);
    ValueArray* oddValues = CreateValueArray(oddConstant, alloc);
    EXPECT_EQ(oddValues->m_ScaleCount, 2u);
    // The second scale sits at position 4 but has index 1: the unknown codes in between did not
    // advance the count. Its value starts at 1, not 0.
    EXPECT_EQ(oddConstant->m_ValueArray[4].m_Index, 1u);
    EXPECT_EQ(oddValues->m_ScaleValues[1].x, 1.0f);

    DestroyValueArray(oddValues, alloc);
    DestroyValueArrayConstant(oddConstant, alloc);
    DestroyValueArrayMask(mask, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(constant, alloc);
    // Destroying null is allowed and does nothing.
    DestroyValueArray(nullptr, alloc);
    DestroyValueArrayConstant(nullptr, alloc);
}

TEST(ValueArray, CreateUndoesItsAllocationsWhenTheAllocatorRunsOut)
{
    TestAllocator alloc;
    const uint32_t types[] = {kFloatType, kInt32Type, kPositionType, kQuaternionType, kScaleType, kBoolType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 6, alloc);
    // The layout's own blocks are already live, so the loop compares with this count and not with
    // zero.
    const size_t before = alloc.LiveBlocks();
    // Each budget makes a different allocation fail. With budget 3 the first three requests
    // succeed and the fourth returns null, and those three blocks must be given back before
    // CreateValueArray returns null.
    for (long budget = 0; budget < 7; ++budget)
    {
        alloc.SetBudget(budget);
        EXPECT_EQ(CreateValueArray(constant, alloc), nullptr) << budget;
        EXPECT_EQ(alloc.LiveBlocks(), before) << budget;
    }
    // Lifts the limit again.
    alloc.SetBudget(-1);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(ValueArray, CopiesTakeTheShorterCountAndSkipUnmappedAndMismatchedSlots)
{
    TestAllocator alloc;
    ValueArrayConstant* three = CreateValueArrayConstant(kFloatType, 3, alloc);
    ValueArrayConstant* five = CreateValueArrayConstant(kFloatType, 5, alloc);
    ValueArray* a = CreateValueArray(three, alloc);
    ValueArray* b = CreateValueArray(five, alloc);
    for (int i = 0; i < 3; ++i)
        a->m_FloatValues[i] = float(i + 1);
    for (int i = 0; i < 5; ++i)
        b->m_FloatValues[i] = -1.0f;
    ValueArrayCopy(*a, *b);
    // Only the three slots that both arrays have are copied; the last two keep their -1.
    const float expected[] = {1, 2, 3, -1, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b->m_FloatValues[i], expected[i]) << i;

    // Source: float 10, int 20, float 30. Destination: int, float, float.
    const uint32_t sourceTypes[] = {kFloatType, kInt32Type, kFloatType};
    const uint32_t destinationTypes[] = {kInt32Type, kFloatType, kFloatType};
    ValueArrayConstant* sc = CreateValueArrayConstant(sourceTypes, 3, alloc);
    ValueArrayConstant* dc = CreateValueArrayConstant(destinationTypes, 3, alloc);
    ValueArray* s = CreateValueArray(sc, alloc);
    ValueArray* d = CreateValueArray(dc, alloc);
    s->m_FloatValues[0] = 10.0f;
    s->m_IntValues[0] = 20;
    s->m_FloatValues[1] = 30.0f;
    d->m_IntValues[0] = 7;
    d->m_FloatValues[0] = 8.0f;
    d->m_FloatValues[1] = 9.0f;
    // Destination int <- source float (type mismatch, skipped); float <- -1
    // (skipped); float <- source float 30.
    const int32_t map[] = {0, -1, 2};
    // The map has one entry per destination value and names source values by their position in the
    // layout, not by storage index. Entry 2 says source position 2, which is m_FloatValues[1] and
    // holds 30.
    ValueArrayCopy(*sc, *s, *dc, *d, map);
    EXPECT_EQ(d->m_IntValues[0], 7);
    EXPECT_EQ(d->m_FloatValues[0], 8.0f);
    EXPECT_EQ(d->m_FloatValues[1], 30.0f);

    // The reverse map runs over the source: source int 20 -> destination int.
    const int32_t reverse[] = {-1, 0, 1};
    ValueArrayReverseCopy(*sc, *s, *dc, *d, reverse);
    // Here the map has one entry per source value and names destination positions. Float 10 has -1
    // and is skipped, int 20 goes to position 0, and float 30 goes to position 1, which is the
    // destination's float slot 0.
    EXPECT_EQ(d->m_IntValues[0], 20);
    EXPECT_EQ(d->m_FloatValues[0], 30.0f);

    // Arrays are released before the layouts they were made from.
    for (ValueArray* v : {a, b, s, d})
        DestroyValueArray(v, alloc);
    for (ValueArrayConstant* c : {three, five, sc, dc})
        DestroyValueArrayConstant(c, alloc);
}

TEST(ValueArray, MaskedCopiesLeaveBoolsAlone)
{
    OneOfEach f;
    ValueArray& source = f.Array();
    ValueArray& destination = f.Array();
    source.m_FloatValues[0] = 3.0f;
    source.m_IntValues[0] = 4;
    // Set to true so that a copied bool would show against the destination's false.
    source.m_BoolValues[0] = true;
    ValueArrayMask& mask = f.Mask(false);
    mask.m_FloatValues[0] = true;
    ValueArrayCopy(source, destination, mask);
    EXPECT_EQ(destination.m_FloatValues[0], 3.0f);
    EXPECT_EQ(destination.m_IntValues[0], 0);
    EXPECT_FALSE(destination.m_BoolValues[0]);
    // Copies the slots whose flag is off, so the int arrives now. The bool is still left out,
    // since the mask has no flag that could be on or off for it.
    ValueArrayCopyInverseMask(source, destination, mask);
    EXPECT_EQ(destination.m_IntValues[0], 4);
    EXPECT_FALSE(destination.m_BoolValues[0]);
}

TEST(ValueArray, MaskOperationsCombineFlagwise)
{
    OneOfEach f;
    ValueArrayMask& a = f.Mask(false);
    ValueArrayMask& b = f.Mask(false);
    a.m_FloatValues[0] = true;
    a.m_IntValues[0] = true;
    b.m_IntValues[0] = true;
    b.m_ScaleValues[0] = true;
    ValueArrayMask& orMask = f.Mask(false);
    // OrValueMask and AndValueMask write into their first argument, so a is copied first and stays
    // as it was. With a = {float, int} and b = {int, scale}, OR gives float, int and scale, and
    // AND gives only int.
    CopyValueMask(orMask, a);
    OrValueMask(orMask, b);
    ValueArrayMask& andMask = f.Mask(false);
    CopyValueMask(andMask, a);
    AndValueMask(andMask, b);
    EXPECT_TRUE(orMask.m_FloatValues[0] && orMask.m_IntValues[0] && orMask.m_ScaleValues[0]);
    EXPECT_FALSE(orMask.m_PositionValues[0]);
    EXPECT_TRUE(andMask.m_IntValues[0]);
    EXPECT_FALSE(andMask.m_FloatValues[0] || andMask.m_ScaleValues[0]);
    // Works in place: the int flag goes off and the flags that were off come on.
    InvertValueMask(andMask);
    EXPECT_FALSE(andMask.m_IntValues[0]);
    EXPECT_TRUE(andMask.m_PositionValues[0] && andMask.m_QuaternionValues[0]);
}

struct BlendInput
{
    float weight;
    float value;
    int32_t integer;
    float4 rotation;
};

// The blend of floats, ints and rotations, computed the plain way in double.
struct BlendOracle
{
    double value = 0, weight = 0;
    int32_t integer = 0;
    double intWeight = -1;
    glm::dquat rotation = glm::dquat(0, 0, 0, 0);
    bool any = false;

    void Add(const BlendInput& in)
    {
        value += double(in.weight) * in.value;
        weight += in.weight;
        // The strict comparison keeps the earliest of equal weights: 7 and 9, both at 0.3, give 7.
        // The first input is taken whatever its weight, so a lone input at weight 0 still supplies
        // the int.
        if (!any || in.weight > intWeight)
        {
            intWeight = in.weight;
            integer = in.integer;
        }
        glm::dquat q = ToGlm(in.rotation) * double(in.weight);
        // Compares the running sum with the input before weighting. Since q and -q are the same
        // rotation, an input on the far side is negated so that the two add up. For q and then -q,
        // both at 0.5, the dot is -0.5, the second is flipped, and the sum is q instead of zero.
        const double dot = rotation.x * in.rotation.x + rotation.y * in.rotation.y + rotation.z * in.rotation.z + rotation.w * in.rotation.w;
        // signbit also counts -0.0 as negative, which a plain "less than 0" would not.
        if (std::signbit(dot))
            q = -q;
        rotation = glm::dquat(rotation.w + q.w, rotation.x + q.x, rotation.y + q.y, rotation.z + q.z);
        any = true;
    }
};

TEST(ValueArray, BlendMatchesAPlainWeightedSumAndKeepsTheHeaviestInt)
{
    // A turn of 45 degrees about y; r below is 120 degrees about the (1, 1, 1) axis.
    const float4 q = F4(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    const float4 minusQ = F4(-q.x, -q.y, -q.z, -q.w);
    const float4 r = F4(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        std::vector<BlendInput> inputs;
        // Written by hand and checked beside the oracle's answer, so the tie rule does not rest on
        // the oracle alone.
        int32_t expectedInt;
    };
    const Case cases[] = {
        {"q and -q join in one hemisphere", {{0.5f, 1.0f, 1, q}, {0.5f, 3.0f, 2, minusQ}}, 1},
        {"equal int weights keep the earliest", {{0.3f, 2.0f, 7, q}, {0.3f, 4.0f, 9, r}}, 7},
        {"a heavier int wins", {{0.3f, 2.0f, 7, q}, {0.4f, 4.0f, 9, r}}, 9},
        {"the first input beats nothing even at weight 0", {{0.0f, 2.0f, 5, q}}, 5},
        {"three rotations", {{0.2f, 1.0f, 1, q}, {0.3f, 2.0f, 2, r}, {0.5f, -1.0f, 3, minusQ}}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OneOfEach f;
        ValueArray& values = f.Array();
        ValueArrayMask& mask = f.Mask(true);
        // The mask starts all true so that the clearing shows. BlendBegin has to run before the
        // first BlendNode.
        ValueArrayBlendBegin(mask);
        EXPECT_FALSE(mask.m_FloatValues[0]);
        BlendOracle oracle;
        for (const BlendInput& in : c.inputs)
        {
            ValueArray& input = f.Array();
            input.m_FloatValues[0] = in.value;
            input.m_IntValues[0] = in.integer;
            input.m_QuaternionValues[0] = in.rotation;
            ValueArrayBlendNode(values, *f.weight, mask, input, f.Mask(true), in.weight);
            oracle.Add(in);
        }
        // With null defaults the missing weight is not filled in, nor is the sum divided by the
        // weight. Inputs 2 and 4 at 0.3 each give 1.8, not 3.
        ValueArrayBlendEnd(values, mask, *f.weight, nullptr);
        EXPECT_NEAR(values.m_FloatValues[0], oracle.value, 1e-6);
        EXPECT_NEAR(f.weight->m_FloatValues[0], oracle.weight, 1e-6);
        EXPECT_EQ(values.m_IntValues[0], c.expectedInt);
        EXPECT_EQ(values.m_IntValues[0], oracle.integer);
        // Unlike the floats, the rotation is normalised at the end, so it is compared with the
        // normalised sum.
        ExpectQuatNear(values.m_QuaternionValues[0], glm::normalize(oracle.rotation));
    }
}

TEST(ValueArray, BlendEndFillsMissingWeightFromDefaultsOnlyBelowOne)
{
    struct Case
    {
        float weight, accumulated, defaultValue, expected;
    };
    // At weight 0.25 the default fills the rest: 2 + 0.75 * 4 = 5. At 1 nothing is missing. At 1.5
    // the fill must be skipped, or it would subtract: 2 - 0.5 * 4 = 0.
    const Case cases[] = {{0.25f, 2.0f, 4.0f, 5.0f}, {1.0f, 2.0f, 4.0f, 2.0f}, {1.5f, 2.0f, 4.0f, 2.0f}};
    for (const Case& c : cases)
    {
        OneOfEach f;
        ValueArray& values = f.Array();
        ValueArray& defaults = f.Array();
        // All true because this test skips BlendBegin and BlendNode and writes the accumulated
        // value and weight by hand; the slots have to count as written.
        ValueArrayMask& mask = f.Mask(true);
        values.m_FloatValues[0] = c.accumulated;
        f.weight->m_FloatValues[0] = c.weight;
        defaults.m_FloatValues[0] = c.defaultValue;
        ValueArrayBlendEnd(values, mask, *f.weight, &defaults);
        EXPECT_FLOAT_EQ(values.m_FloatValues[0], c.expected) << c.weight;
    }

    // A rotation slot with only zero weight and no default normalises to the
    // identity rather than to NaNs.
    OneOfEach f;
    ValueArray& values = f.Array();
    ValueArrayMask& mask = f.Mask(false);
    ValueArray& input = f.Array();
    ValueArrayBlendBegin(mask);
    // The input's mask is on, so the slot takes part in the blend even though its weight is 0.
    ValueArrayBlendNode(values, *f.weight, mask, input, f.Mask(true), 0.0f);
    ValueArrayBlendEnd(values, mask, *f.weight, nullptr);
    EXPECT_EQ(values.m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(values.m_QuaternionValues[0].x, 0.0f);
}

TEST(ValueArray, LayerStepFollowsTheOverrideAndAdditiveRules)
{
    const float4 base = F4(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 in = F4(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // A quaternion whose length is not 1, so an unwanted normalisation shows.
    const float4 unnormalised = F4(0.0f, 0.6f, 0.0f, 0.7f);
    struct Case
    {
        float w;
        bool additive;
        float4 input;
        int32_t expectedInt;
    };
    // The int switches to the input only above one half: 0.5 keeps the base's 1 and 0.51 takes 2.
    // Additive layers choose in the same way and do not add ints, or 0.75 would give more than 2.
    const Case cases[] = {{0.5f, false, in, 1}, {0.51f, false, in, 2}, {0.25f, true, in, 1}, {1.0f, false, unnormalised, 2},
                          {0.75f, true, unnormalised, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " additive " << c.additive);
        OneOfEach f;
        ValueArray& baseValues = f.Array();
        ValueArray& input = f.Array();
        ValueArray& out = f.Array();
        // A true flag means that no layer has written the slot yet, so the step starts from the
        // base values.
        ValueArrayMask& outMask = f.Mask(true);
        baseValues.m_FloatValues[0] = 2.0f;
        baseValues.m_IntValues[0] = 1;
        baseValues.m_PositionValues[0] = F4(1.0f, 2.0f, 3.0f, 0.0f);
        baseValues.m_QuaternionValues[0] = base;
        input.m_FloatValues[0] = 6.0f;
        input.m_IntValues[0] = 2;
        input.m_PositionValues[0] = F4(3.0f, 2.0f, 1.0f, 0.0f);
        input.m_QuaternionValues[0] = c.input;
        ValueArrayAdd(baseValues, input, f.Mask(true), c.w, c.additive, out, outMask);

        const double w = c.w;
        // Override at 0.5 gives 0.5 * 2 + 0.5 * 6 = 4, and additive at 0.25 gives 2 + 0.25 * 6 =
        // 3.5. At full weight an override is the input itself.
        const double expectedFloat = c.additive ? 2.0 + w * 6.0 : (w < 1 ? (1 - w) * 2.0 + w * 6.0 : 6.0);
        EXPECT_NEAR(out.m_FloatValues[0], expectedFloat, 1e-6);
        EXPECT_NEAR(out.m_PositionValues[0].x, c.additive ? 1.0 + w * 3.0 : (w < 1 ? 1.0 + w * 2.0 : 3.0), 1e-6);
        EXPECT_EQ(out.m_IntValues[0], c.expectedInt);
        const glm::dquat b = ToGlm(base), v = ToGlm(c.input);
        if (c.additive)
        {
            // An additive weight scales only x, y and z and then normalises. For the input at
            // 0.25, y drops from 0.7071 to about 0.1768 while w stays 0.7071. The result
            // multiplies the base on the right; the order matters for rotations.
            const glm::dquat scaled = glm::normalize(glm::dquat(v.w, w * v.x, w * v.y, w * v.z));
            ExpectQuatNear(out.m_QuaternionValues[0], b * scaled);
        }
        else if (w < 1)
        {
            // A component-wise mix followed by normalising, not a slerp. No sign flip is needed
            // because the base and this input already have a positive dot product.
            const glm::dquat mixed(b.w + w * (v.w - b.w), b.x + w * (v.x - b.x), b.y + w * (v.y - b.y), b.z + w * (v.z - b.z));
            ExpectQuatNear(out.m_QuaternionValues[0], glm::normalize(mixed));
        }
        else
        {
            // Compares bytes, not nearness: at full weight the input must pass through untouched,
            // even though its length is about 0.92.
            EXPECT_EQ(std::memcmp(&out.m_QuaternionValues[0], &c.input, sizeof(float4)), 0) << "copied unchanged";
        }
        // The step clears the flag of each slot it writes, which tells the next layer to build on
        // out instead of the base.
        EXPECT_FALSE(outMask.m_FloatValues[0] || outMask.m_QuaternionValues[0] || outMask.m_IntValues[0]);
    }
}

TEST(ValueArray, SecondLayerBuildsOnWhatTheFirstWrote)
{
    OneOfEach f;
    ValueArray& base = f.Array();
    ValueArray& first = f.Array();
    ValueArray& second = f.Array();
    ValueArray& out = f.Array();
    ValueArrayMask& outMask = f.Mask(true);
    base.m_FloatValues[0] = 100.0f;
    first.m_FloatValues[0] = 1.0f;
    second.m_FloatValues[0] = 3.0f;
    ValueArrayAdd(base, first, f.Mask(true), 1.0f, false, out, outMask);
    // The first layer left 1 in out and cleared the flag, so this one mixes 1 and 3 to 2. Starting
    // from the base again would give 51.5.
    ValueArrayAdd(base, second, f.Mask(true), 0.5f, false, out, outMask);
    EXPECT_FLOAT_EQ(out.m_FloatValues[0], 2.0f);
}

TEST(ValueArray, ReferenceSubtractionAndLoopCorrectionMatchDoubleRotations)
{
    OneOfEach f;
    const float4 a = F4(0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f);
    const float4 b = F4(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    const float4 v = F4(0.5f, -0.5f, 0.5f, 0.5f);
    ValueArray& reference = f.Array();
    ValueArray& values = f.Array();
    reference.m_QuaternionValues[0] = a;
    reference.m_FloatValues[0] = 1.5f;
    reference.m_IntValues[0] = 3;
    values.m_QuaternionValues[0] = v;
    values.m_FloatValues[0] = 4.0f;
    values.m_IntValues[0] = 9;
    // Overwrites values in place. Floats subtract, 4 - 1.5 = 2.5; rotations are multiplied on the
    // left by the inverse of the reference; ints stay as they are, so 9 remains.
    ValueArraySub(reference, values, f.Mask(true));
    ExpectQuatNear(values.m_QuaternionValues[0], glm::normalize(glm::conjugate(ToGlm(a)) * ToGlm(v)));
    EXPECT_FLOAT_EQ(values.m_FloatValues[0], 2.5f);
    EXPECT_EQ(values.m_IntValues[0], 9);

    ValueArray& start = f.Array();
    ValueArray& stop = f.Array();
    ValueArray& looped = f.Array();
    start.m_QuaternionValues[0] = a;
    stop.m_QuaternionValues[0] = b;
    start.m_PositionValues[0] = F4(1.0f, 0.0f, 0.0f, 0.0f);
    stop.m_PositionValues[0] = F4(3.0f, 0.0f, 0.0f, 0.0f);
    looped.m_QuaternionValues[0] = v;
    const double t = 0.3;
    // Adds the share t of the gap between stop and start, so the correction grows along the clip.
    // For the position that is 0.3 * (1 - 3) = -0.6, on a slot that starts at 0.
    ValueArrayLoop(start, stop, looped, float(t), f.Mask(true));
    // The turn that leads from stop to start: b * d equals a. Its x, y and z are then scaled by t,
    // and the result is applied on the right of the looped value.
    const glm::dquat d = glm::conjugate(ToGlm(b)) * ToGlm(a);
    const glm::dquat weighted = glm::normalize(glm::dquat(d.w, t * d.x, t * d.y, t * d.z));
    ExpectQuatNear(looped.m_QuaternionValues[0], glm::normalize(ToGlm(v) * weighted));
    EXPECT_NEAR(looped.m_PositionValues[0].x, t * -2.0, 1e-6);
}

TEST(ValueArray, FindValueIndexReturnsTheFirstMatch)
{
    TestAllocator alloc;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 3, alloc);
    constant->m_ValueArray[0].m_ID = 5;
    constant->m_ValueArray[1].m_ID = 9;
    // The same ID as entry 1, so a search that did not stop at the first match would return 2.
    constant->m_ValueArray[2].m_ID = 9;
    EXPECT_EQ(FindValueIndex(constant, 9), 1);
    EXPECT_EQ(FindValueIndex(constant, 5), 0);
    EXPECT_EQ(FindValueIndex(constant, 6), -1);
    // A null layout is treated as having no values and gives -1, like an unknown ID.
    EXPECT_EQ(FindValueIndex(nullptr, 5), -1);
    // Copies only the first two of the three entries, with their IDs.
    ValueArrayConstant* copy = CreateValueArrayConstantCopy(constant, 2, alloc);
    ASSERT_EQ(copy->m_Count, 2u);
    EXPECT_EQ(copy->m_ValueArray[1].m_ID, 9u);
    DestroyValueArrayConstant(copy, alloc);
    DestroyValueArrayConstant(constant, alloc);
}

// Gives the tests a CRC that does not come from the code under test. The length comes from strlen,
// so the text ends at its first zero byte.
uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

TEST(Identifiers, IdsAreTheStandardCrcAndEveryKeywordHasItsOwn)
{
    EXPECT_EQ(processCRC32(""), 0u);
    // The last name has bytes above 127, where treating char as signed would give a different CRC.
    for (const char* name : {"Speed", "Base Layer.Run", "a", "\xff\xfe"})
        EXPECT_EQ(processCRC32(name), ZlibCrc(name)) << name;
    // Uses the number 12 rather than an enumerator name, which ties "Result" to its place in the
    // table.
    EXPECT_EQ(CRCKey(eString(12)), ZlibCrc("Result"));
    EXPECT_EQ(CRCKey(eGravityWeight), ZlibCrc("GravityWeight"));
    EXPECT_EQ(CRCKey(eScaleZ), ZlibCrc("ScaleZ"));
    const ReserveKeyword* table = ReserveKeywordTable();
    // Checks every row against its own keyword text, so a changed keyword needs no edit here.
    for (int i = 0; i < eLastString; ++i)
        EXPECT_EQ(table[i].m_ID, ZlibCrc(table[i].m_Keyword)) << i;
    EXPECT_STREQ(table[eT].m_Keyword, "T");
    EXPECT_STREQ(table[eDynamicCurve].m_Keyword, "DynamicCurve");
}

TEST(Identifiers, ThreadsArrivingFirstTogetherSeeOneFullTable)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<uint32_t> seen(8);
    // Each thread announces itself and then waits until all eight are ready, so the CRCKey calls
    // come as close together as possible. i is captured by value because the loop goes on changing
    // it.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < 8)
                std::this_thread::yield();
            seen[i] = CRCKey(eQuaternionW);
        });
    // The results may be read only after all threads are joined.
    for (std::thread& t : threads)
        t.join();
    for (uint32_t id : seen)
        EXPECT_EQ(id, ZlibCrc("QuaternionW"));
}

TEST(Damping, StepsAFractionOfTheWayAndSnapsWithoutADampTime)
{
    struct Case
    {
        float dampTime, deltaTime, expected;
    };
    // With a step as long as the damp time the value goes halfway, from 0 to 5 of 10, and a
    // negative step counts the same. A damp time of zero, below zero or NaN jumps to the target. A
    // step of zero does not move, and a huge step lands on the target.
    const Case cases[] = {{0.5f, 0.5f, 5.0f}, {0.5f, -0.5f, 5.0f}, {0.0f, 0.5f, 10.0f}, {-1.0f, 0.1f, 10.0f}, {NAN, 0.1f, 10.0f},
                          {1.0f, 0.0f, 0.0f}, {0.5f, 1e30f, 10.0f}};
    for (const Case& c : cases)
    {
        // A new damper for each case, since Evaluate moves on from the stored value and the
        // expected numbers assume a start at 0.
        dynamics::ScalDamp scalar;
        scalar.m_DampTime = c.dampTime;
        scalar.Evaluate(10.0f, c.deltaTime);
        EXPECT_FLOAT_EQ(scalar.m_Value, c.expected) << c.dampTime << " " << c.deltaTime;
        dynamics::VectorDamp vector;
        vector.m_DampTime = c.dampTime;
        // The components have different signs and sizes to show that each is damped by the same
        // fraction: when 10 gives 5, -10 gives -5 and 20 gives 10.
        vector.Evaluate(F4(10.0f, -10.0f, 0.0f, 20.0f), c.deltaTime);
        EXPECT_FLOAT_EQ(vector.m_Value.x, c.expected);
        EXPECT_FLOAT_EQ(vector.m_Value.y, -c.expected);
        EXPECT_FLOAT_EQ(vector.m_Value.w, 2.0f * c.expected);
    }
}
}  // namespace valuearraytests
