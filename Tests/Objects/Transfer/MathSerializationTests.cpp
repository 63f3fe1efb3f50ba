// The stored forms of gradients, curves and the math value types, against
// hand-made bytes in both byte orders: written by the data-folder builder,
// read by both streamed readers and by the tolerant reader.
#include "Runtime/Objects/Transfer/MathSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Zeros(size_t count)
{
    return Bytes(count, 0);
}

// The bytes of a value written with the byte order of a file.
Bytes Word32(uint32_t value, bool big)
{
    Bytes bytes = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    if (big)
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    return bytes;
}
Bytes Word16(uint16_t value, bool big)
{
    return big ? Bytes{uint8_t(value >> 8), uint8_t(value)} : Bytes{uint8_t(value), uint8_t(value >> 8)};
}
Bytes Float(float value, bool big)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return Word32(bits, big);
}
Bytes Floats(std::initializer_list<float> values, bool big)
{
    Bytes all;
    for (float value : values)
    {
        Bytes one = Float(value, big);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

template<class T>
Bytes Write(T& value, bool big)
{
    Bytes bytes;
    WriteValueData(value, big, kNoTransferInstructionFlags, bytes);
    return bytes;
}

// Reads the value from exactly the given bytes with the streamed reader of the
// byte order; false when the reader did not end exactly at the end.
template<class T>
bool ReadStreamed(const Bytes& bytes, bool big, T& value)
{
    ReadResult result = big ? ReadFromBytes<true>(bytes, value) : ReadFromBytes<false>(bytes, value);
    return !result.outOfBounds && result.endPosition == bytes.size();
}

// Reads the value by the stored type tree, as for a file whose layout differs.
template<class T>
bool ReadTolerantly(const Bytes& bytes, bool big, const TypeTree& tree, T& value)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(data);
    SafeBinaryRead reader;
    TransferInstructionFlags flags = big ? kTransferSwapBytes : kNoTransferInstructionFlags;
    reader.Init(tree.Root(), 0, data.size(), flags, kMemTempAlloc).InitRead(cacher, 0, data.size());
    reader.Transfer(value, "Base");
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        if (strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}

// ---------------------------------------------------------------------------
// Gradients

// Colour keys red at 0, green at 0.5 and blue at 1; alpha 1 at 0 and 0.5 at 1.
GradientNEW MakeGradient()
{
    GradientNEW gradient;
    GradientNEW::ColorKey colors[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    GradientNEW::AlphaKey alphas[2] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    gradient.SetKeys(colors, 3, alphas, 2);
    return gradient;
}

// The colour bytes are r, g, b, a in both byte orders; times are 16-bit words
// of the file's order; then the two counts and two bytes of padding.
Bytes GradientBytes(bool big, uint8_t alphaCount = 2)
{
    return Concat({{0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00},
                   Zeros(20),
                   Word16(0, big), Word16(32768, big), Word16(65535, big), Zeros(10),
                   Word16(0, big), Word16(65535, big), Zeros(12),
                   {0x03, alphaCount, 0x00, 0x00}});
}

bool SameGradient(const GradientNEW& a, const GradientNEW& b)
{
    if (a.GetNumColorKeys() != b.GetNumColorKeys() || a.GetNumAlphaKeys() != b.GetNumAlphaKeys())
        return false;
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        ColorRGBA32 ka = a.GetKey(i), kb = b.GetKey(i);
        if (memcmp(&ka, &kb, 4) != 0 || a.GetColorTime(i) != b.GetColorTime(i) || a.GetAlphaTime(i) != b.GetAlphaTime(i))
            return false;
    }
    return true;
}

TEST(GradientSerialization, TheStoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        GradientNEW gradient = MakeGradient();
        Bytes expected = GradientBytes(big);
        ASSERT_EQ(68u, expected.size());
        EXPECT_EQ(expected, Write(gradient, big)) << (big ? "big-endian" : "little-endian");

        GradientNEW streamed;
        ASSERT_TRUE(ReadStreamed(expected, big, streamed));
        EXPECT_TRUE(SameGradient(gradient, streamed)) << big;
        EXPECT_EQ(gradient.Evaluate(0.25f).g, streamed.Evaluate(0.25f).g);

        TypeTree tree;
        GenerateValueTypeTree(gradient, "Base", tree);
        GradientNEW tolerant;
        ASSERT_TRUE(ReadTolerantly(expected, big, tree, tolerant));
        EXPECT_TRUE(SameGradient(gradient, tolerant)) << big;
    }
}

TEST(GradientSerialization, TheTypeTreeNamesEveryFieldWithItsFlags)
{
    GradientNEW gradient;
    TypeTree tree;
    GenerateValueTypeTree(gradient, "m_Gradient", tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GradientNEW", root.Type());
    int fields = 0;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
    {
        ++fields;
        EXPECT_EQ(1u, child.GetNode()->m_MetaFlag & 0x1) << child.Name();
    }
    EXPECT_EQ(26, fields);
    TypeTreeIterator key = Child(root, "key7");
    ASSERT_FALSE(key.IsNull());
    EXPECT_STREQ("ColorRGBA", key.Type());
    EXPECT_EQ(2, key.GetNode()->m_Version);
    TypeTreeIterator rgba = key.Children();
    ASSERT_FALSE(rgba.IsNull());
    EXPECT_STREQ("rgba", rgba.Name());
    EXPECT_STREQ("unsigned int", rgba.Type());
    EXPECT_EQ(4, rgba.GetNode()->m_ByteSize);
    EXPECT_STREQ("UInt16", Child(root, "atime3").Type());
    EXPECT_STREQ("UInt8", Child(root, "m_NumColorKeys").Type());
    EXPECT_EQ(0u, Child(root, "m_NumColorKeys").GetNode()->m_MetaFlag & kMetaAlignAfter);
    EXPECT_NE(0u, Child(root, "m_NumAlphaKeys").GetNode()->m_MetaFlag & kMetaAlignAfter);
}

// Counts below two are repaired as the validators do; counts above eight are
// held to eight, so nothing reads past the keys.
TEST(GradientSerialization, StoredCountsAreRepairedAfterReading)
{
    struct Case
    {
        uint8_t storedAlphaCount;
        int alphaKeys;
        uint16_t alphaTime1;
    };
    const Case cases[] = {{0, 2, 65535}, {1, 2, 65535}, {200, 8, 65535}};
    for (const Case& c : cases)
    {
        for (bool big : {false, true})
        {
            GradientNEW read;
            ASSERT_TRUE(ReadStreamed(GradientBytes(big, c.storedAlphaCount), big, read));
            EXPECT_EQ(c.alphaKeys, read.GetNumAlphaKeys()) << int(c.storedAlphaCount);
            EXPECT_EQ(0, read.GetAlphaTime(0));
            EXPECT_EQ(c.alphaTime1, read.GetAlphaTime(1));
            read.Evaluate(0.75f);
        }
    }
    // With no alpha keys stored, both repaired keys hold entry 0's alpha.
    GradientNEW read;
    ASSERT_TRUE(ReadStreamed(GradientBytes(false, 0), false, read));
    EXPECT_EQ(0xFF, read.GetKey(1).a);
    EXPECT_EQ(0xFF, read.Evaluate(1.0f).a);
}

// ---------------------------------------------------------------------------
// Animation curves

// Keys (0, 0) leaving with slope 1 and (2, 4) arriving with slope 3; ping-pong
// before the first key, repeat after the last.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    KeyframeFloat first(0.0f, 0.0f);
    first.outSlope = 1.0f;
    KeyframeFloat second(2.0f, 4.0f);
    second.inSlope = 3.0f;
    curve.AddKey(first);
    curve.AddKey(second);
    curve.SetPreInfinity(4);
    curve.SetPostInfinity(2);
    return curve;
}

Bytes CurveBytes(bool big)
{
    return Concat({Word32(2, big), Floats({0, 0, 0, 1}, big), Floats({2, 4, 3, 0}, big), Word32(0, big), Word32(1, big)});
}

TEST(AnimationCurveSerialization, TheStoredFormInBothByteOrdersInvalidatesTheCaches)
{
    for (bool big : {false, true})
    {
        AnimationCurve curve = MakeCurve();
        Bytes expected = CurveBytes(big);
        EXPECT_EQ(expected, Write(curve, big)) << big;

        TypeTree tree;
        GenerateValueTypeTree(curve, "Base", tree);
        for (bool tolerant : {false, true})
        {
            // A curve whose caches hold a segment of other keys.
            AnimationCurve read;
            read.AddKey(KeyframeFloat(0.0f, 100.0f));
            read.AddKey(KeyframeFloat(10.0f, 200.0f));
            read.Evaluate(5.0f);
            read.EvaluateClamp(5.0f);
            ASSERT_EQ(0, read.GetEvaluationCache().index);
            ASSERT_TRUE(tolerant ? ReadTolerantly(expected, big, tree, read) : ReadStreamed(expected, big, read));
            for (const AnimationCurve::Cache* cache : {&read.GetEvaluationCache(), &read.GetClampCache()})
            {
                EXPECT_EQ(0, cache->index);
                EXPECT_EQ(std::numeric_limits<float>::infinity(), cache->time) << "cache kept across the read";
            }
            ASSERT_EQ(2, read.GetKeyCount());
            EXPECT_EQ(3.0f, read.GetKey(1).inSlope);
            EXPECT_EQ(4, read.GetPreInfinity());
            EXPECT_EQ(2, read.GetPostInfinity());
            EXPECT_EQ(curve.Evaluate(1.0f), read.Evaluate(1.0f));
            EXPECT_EQ(curve.Evaluate(2.5f), read.Evaluate(2.5f)) << "repeat after the last key";
        }
    }
}

TEST(AnimationCurveSerialization, TheTypeTreeOfEachValueType)
{
    AnimationCurve floats;
    AnimationCurveVec3 positions;
    AnimationCurveQuat rotations;
    TypeTree trees[3];
    GenerateValueTypeTree(floats, "m_Curve", trees[0]);
    GenerateValueTypeTree(positions, "m_Curve", trees[1]);
    GenerateValueTypeTree(rotations, "m_Curve", trees[2]);
    const char* valueTypes[3] = {"float", "Vector3f", "Quaternionf"};
    for (int i = 0; i < 3; ++i)
    {
        TypeTreeIterator root = trees[i].Root();
        EXPECT_STREQ("AnimationCurve", root.Type());
        EXPECT_EQ(2, root.GetNode()->m_Version);
        TypeTreeIterator keys = Child(root, "m_Curve");
        ASSERT_FALSE(keys.IsNull());
        EXPECT_STREQ("vector", keys.Type());
        EXPECT_EQ(1u, keys.GetNode()->m_MetaFlag);
        // The array and its elements add no flag of their own; nodes inherit
        // their field's flags.
        TypeTreeIterator array = keys.Children();
        EXPECT_EQ(1u, array.GetNode()->m_MetaFlag);
        TypeTreeIterator element = array.Children().Next();
        EXPECT_STREQ("Keyframe", element.Type());
        EXPECT_EQ(1u, element.GetNode()->m_MetaFlag);
        EXPECT_STREQ("float", Child(element, "time").Type());
        for (const char* name : {"value", "inSlope", "outSlope"})
            EXPECT_STREQ(valueTypes[i], Child(element, name).Type()) << name;
        EXPECT_STREQ("int", Child(root, "m_PreInfinity").Type());
        EXPECT_EQ(1u, Child(root, "m_PostInfinity").GetNode()->m_MetaFlag);
    }
    EXPECT_EQ(static_cast<uint32_t>(kMetaMathValueType) | 1u, Child(Child(trees[1].Root(), "m_Curve").Children().Children().Next(), "value").GetNode()->m_MetaFlag);
}

// A vector curve's keys are 40 bytes each, every float in the file's order.
TEST(AnimationCurveSerialization, AVectorCurveRoundTripsInBothByteOrders)
{
    AnimationCurveVec3 curve;
    KeyframeTpl<Vector3f> key(1.5f, Vector3f(1, 2, 3));
    key.outSlope = Vector3f(0, std::numeric_limits<float>::infinity(), 0);
    curve.AddKey(key);
    curve.AddKey(KeyframeTpl<Vector3f>(3.0f, Vector3f(4, 5, 6)));
    for (bool big : {false, true})
    {
        Bytes expected = Concat({Word32(2, big), Floats({1.5f, 1, 2, 3, 0, 0, 0, 0, std::numeric_limits<float>::infinity(), 0}, big),
                                 Floats({3, 4, 5, 6, 0, 0, 0, 0, 0, 0}, big), Word32(2, big), Word32(2, big)});
        EXPECT_EQ(expected, Write(curve, big));
        AnimationCurveVec3 read;
        ASSERT_TRUE(ReadStreamed(expected, big, read));
        // The stepped component holds, the others are interpolated.
        Vector3f middle = read.Evaluate(2.25f);
        EXPECT_EQ(2.0f, middle.y);
        EXPECT_EQ(curve.Evaluate(2.25f).x, middle.x);
    }
}

// Keys from a file need not be sorted, finite or few: reading and evaluating
// them stays inside the keys.
TEST(AnimationCurveSerialization, BadKeysNeitherCrashNorReadOutsideTheKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes unsorted = Concat({Word32(3, false), Floats({5, 1, 0, 0}, false), Floats({nan, 2, 0, 0}, false), Floats({-1, 3, 0, 0}, false),
                             Word32(0, false), Word32(7, false)});
    AnimationCurve read;
    ASSERT_TRUE(ReadStreamed(unsorted, false, read));
    for (float t : {-10.0f, -1.0f, 0.0f, 2.5f, 5.0f, 9.0f, nan})
    {
        read.Evaluate(t);
        read.EvaluateClamp(t);
        float out;
        read.EvaluateWithoutCache(t, out);
    }
    LogCapture log;
    Bytes hostile = Concat({Word32(0x40000000, false), Floats({1, 2, 3, 4}, false)});
    AnimationCurve none;
    EXPECT_FALSE(ReadStreamed(hostile, false, none));
    EXPECT_EQ(0, none.GetKeyCount());
}

// ---------------------------------------------------------------------------
// The math value types

struct ValueForm
{
    const char* typeName;
    int version;
    bool valueTypeFlag;
    Bytes little;
    Bytes big;
};

// Writes the value in both orders against the fixtures, reads each back with
// both readers, and checks the root of its type tree.
template<class T>
void ExpectStoredForm(T value, const ValueForm& form)
{
    SCOPED_TRACE(form.typeName);
    for (bool big : {false, true})
    {
        const Bytes& expected = big ? form.big : form.little;
        EXPECT_EQ(expected, Write(value, big)) << big;
        T streamed;
        memset(static_cast<void*>(&streamed), 0, sizeof(T));
        ASSERT_TRUE(ReadStreamed(expected, big, streamed));
        EXPECT_EQ(0, memcmp(&streamed, &value, sizeof(T))) << big;

        TypeTree tree;
        GenerateValueTypeTree(value, "Base", tree);
        T tolerant;
        memset(static_cast<void*>(&tolerant), 0, sizeof(T));
        ASSERT_TRUE(ReadTolerantly(expected, big, tree, tolerant));
        EXPECT_EQ(0, memcmp(&tolerant, &value, sizeof(T))) << big;

        EXPECT_STREQ(form.typeName, tree.Root().Type());
        EXPECT_EQ(form.version, tree.Root().GetNode()->m_Version);
        EXPECT_EQ(form.valueTypeFlag, (tree.Root().GetNode()->m_MetaFlag & kMetaMathValueType) != 0);
        EXPECT_EQ(static_cast<int>(sizeof(T)), tree.Root().GetNode()->m_ByteSize);
    }
}

TEST(MathValueSerialization, EachTypesStoredFormInBothByteOrders)
{
    ExpectStoredForm(Vector2f(1, -2), {"Vector2f", 1, true, Floats({1, -2}, false), Floats({1, -2}, true)});
    ExpectStoredForm(Vector3f(1, 2, 3), {"Vector3f", 1, true, Floats({1, 2, 3}, false), Floats({1, 2, 3}, true)});
    ExpectStoredForm(Vector4f(1, 2, 3, 4), {"Vector4f", 1, true, Floats({1, 2, 3, 4}, false), Floats({1, 2, 3, 4}, true)});
    ExpectStoredForm(Quaternionf(0.5f, 0, 0, 1), {"Quaternionf", 1, true, Floats({0.5f, 0, 0, 1}, false), Floats({0.5f, 0, 0, 1}, true)});
    ExpectStoredForm(ColorRGBAf(0.25f, 0.5f, 1, 0), {"ColorRGBA", 1, true, Floats({0.25f, 0.5f, 1, 0}, false), Floats({0.25f, 0.5f, 1, 0}, true)});
    ExpectStoredForm(Rectf(1, 2, 30, 40), {"Rectf", 2, false, Floats({1, 2, 30, 40}, false), Floats({1, 2, 30, 40}, true)});
    ExpectStoredForm(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), {"AABB", 1, false, Floats({1, 2, 3, 4, 5, 6}, false), Floats({1, 2, 3, 4, 5, 6}, true)});
    // The 32-bit colour's bytes are r, g, b, a in every file.
    ExpectStoredForm(ColorRGBA32(1, 2, 3, 4), {"ColorRGBA", 2, false, {1, 2, 3, 4}, {1, 2, 3, 4}});

    // Rows first: e00 e01 e02 e03 are the first row, the columns' first elements.
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    ExpectStoredForm(matrix, {"Matrix4x4f", 1, false, Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}, false),
                              Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}, true)});
}

// Arrays of 32-bit colours keep every colour's bytes in order in both byte
// orders, through the bulk paths too.
TEST(MathValueSerialization, ArraysOfColoursKeepTheirByteOrder)
{
    std::vector<ColorRGBA32> colors = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
    for (bool big : {false, true})
    {
        Bytes expected = Concat({Word32(2, big), {1, 2, 3, 4, 5, 6, 7, 8}});
        EXPECT_EQ(expected, Write(colors, big)) << big;
        std::vector<ColorRGBA32> read;
        ASSERT_TRUE(ReadStreamed(expected, big, read));
        ASSERT_EQ(2u, read.size());
        EXPECT_EQ(0, memcmp(read.data(), colors.data(), 8)) << big;
    }
}

// Arrays of matrices are stored row by row like a single one, in both byte
// orders and through the array paths of the streamed reader and writer.
TEST(MathValueSerialization, ArraysOfMatricesAreStoredRowByRow)
{
    std::vector<Matrix4x4f> matrices(2);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            matrices[m][i] = static_cast<float>(16 * m + i);
    for (bool big : {false, true})
    {
        Bytes expected = Concat({Word32(2, big), Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}, big),
                                 Floats({16, 20, 24, 28, 17, 21, 25, 29, 18, 22, 26, 30, 19, 23, 27, 31}, big)});
        EXPECT_EQ(expected, Write(matrices, big)) << big;
        std::vector<Matrix4x4f> read;
        ASSERT_TRUE(ReadStreamed(expected, big, read));
        ASSERT_EQ(2u, read.size());
        EXPECT_EQ(0, memcmp(read.data(), matrices.data(), sizeof(Matrix4x4f) * 2)) << big;
        dynamic_array<Matrix4x4f> block(kMemTempAlloc);
        ASSERT_TRUE(ReadStreamed(expected, big, block));
        ASSERT_EQ(2u, block.size());
        EXPECT_EQ(0, memcmp(block.data(), matrices.data(), sizeof(Matrix4x4f) * 2)) << big;
    }
}
}  // namespace
