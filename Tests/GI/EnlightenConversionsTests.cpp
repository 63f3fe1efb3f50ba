/*
 * Checks that the conversions between engine and Enlighten types keep bytes, signs, element order
 * and characters, by round trips and by comparing with hand-written values.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Tests/GI/GITestScenes.h"

namespace
{
TEST(EnlightenConversions, HashesAndGuidsShareTheirBytes)
{
    Hash128 hash = TestHash(0xab, 0xcd);
    Geo::GeoGuid guid = Hash128ToGuid(hash);
    EXPECT_EQ(memcmp(&guid, hash.hashData.bytes, 16), 0);
    EXPECT_EQ(GuidToHash128(guid), hash);
}

TEST(EnlightenConversions, InstanceIdsKeepTheirSign)
{
    // Word 2 holds the magnitude and word 3 the sign as all ones or zero: -42 gives 42 and
    // 0xFFFFFFFF. INT32_MIN is the edge case, as its magnitude 0x80000000 does not fit an int32_t.
    const struct
    {
        int32_t id;
        uint32_t w2, w3;
    } cases[] = {{-42, 42, 0xFFFFFFFFu}, {42, 42, 0}, {0, 0, 0}, {INT32_MAX, 0x7FFFFFFFu, 0}, {INT32_MIN, 0x80000000u, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        Geo::GeoGuid g = InstanceIdToGuid(c.id);
        EXPECT_EQ(g.Word(0), 0u);
        EXPECT_EQ(g.Word(1), 0u);
        EXPECT_EQ(g.Word(2), c.w2) << c.id;
        EXPECT_EQ(g.Word(3), c.w3) << c.id;
        EXPECT_EQ(GuidToInstanceId(g), c.id) << c.id;
    }
}

TEST(EnlightenConversions, MatricesVectorsAndText)
{
    Geo::Matrix m;
    // Sixteen different values, so a transposed or shifted element would show.
    float* f = &m.v[0].x;
    for (int i = 0; i < 16; ++i)
        f[i] = float(i + 1);
    Matrix4x4f e = EnlightenToVezodMatrix(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.GetPtr()[i], float(i + 1));
    Geo::v128 v = Vector3fToV128(Vector3f(1, 2, 3), 4);
    EXPECT_EQ(V128ToVector4f(v).w, 4.0f);
    EXPECT_EQ(V128ToVector3f(v).z, 3.0f);
    // Six UTF-8 bytes become three characters, of one, two and three bytes.
    Geo::GeoString<wchar_t> text = StringToWideString("h\xc3\xa9\xe2\x82\xac");
    ASSERT_EQ(text.GetLength(), 3u);
    EXPECT_EQ(text.GetCString()[1], wchar_t(0xE9));
    EXPECT_EQ(text.GetCString()[2], wchar_t(0x20AC));
}
}  // namespace
