// The sprite asset: the quad and its UVs, UVs of packed and rotated atlas
// entries worked out by hand, pivots, padding, bounds, script geometry and its
// checks in their order, the pixel bounds of a rectangle, the stored form and
// the refusal of stored meshes that would read past their arrays.
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Sprites/Sprite.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Sprites/SpriteTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::vector<ColorRGBA32> Opaque(int w, int h)
{
    return std::vector<ColorRGBA32>(size_t(w) * size_t(h), ColorRGBA32(255, 255, 255, 255));
}

class SpriteAssetTest : public SpriteTest
{
};

TEST_F(SpriteAssetTest, QuadOfAHundredByFiftyRectAndItsUVs)
{
    Texture2D& texture = MakeTexture(100, 50, Opaque(100, 50));
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100.0f, kSpriteMeshTypeFullRect);
    const SpriteRenderData& rd = sprite.GetRenderData();
    ASSERT_EQ(4u, rd.vertices.size());
    // Each row is x, y, u, v, in the order top left, top right, bottom left, bottom right. At 100
    // pixels per unit the rectangle is 1 x 0.5 units, and the central pivot puts its edges at 0.5
    // and 0.25 either side of zero.
    const float expected[4][4] = {{-0.5f, 0.25f, 0, 1}, {0.5f, 0.25f, 1, 1}, {-0.5f, -0.25f, 0, 0}, {0.5f, -0.25f, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], rd.vertices[i].position.x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], rd.vertices[i].position.y) << i;
        EXPECT_EQ(0.0f, rd.vertices[i].position.z);
        EXPECT_FLOAT_EQ(expected[i][2], rd.vertices[i].uv.x) << i;
        EXPECT_FLOAT_EQ(expected[i][3], rd.vertices[i].uv.y) << i;
    }
    // The two triangles share the diagonal from vertex 1 to vertex 2 and both wind clockwise with
    // y pointing up.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(rd.indices.begin(), rd.indices.end()));
    EXPECT_FALSE(rd.isDirty);
    EXPECT_EQ(0u, SpriteSettings::MeshType(rd.settingsRaw));
    // The padding of an untrimmed sprite is zero; the bounds are 0.2 deep.
    const Vector4f padding = sprite.GetPadding();
    EXPECT_EQ(Vector4f(0, 0, 0, 0), padding);
    const AABB bounds = sprite.GetBounds();
    // Extents are half sizes, so the depth of 0.2 shows here as 0.1.
    EXPECT_FLOAT_EQ(0.5f, bounds.GetExtent().x);
    EXPECT_FLOAT_EQ(0.25f, bounds.GetExtent().y);
    EXPECT_FLOAT_EQ(0.1f, bounds.GetExtent().z);
}

// A 64 x 32 atlas holding a 16 x 8 sprite at (8, 4), pivot at its centre,
// 16 pixels per unit: the quad runs from (-0.5, -0.25) to (0.5, 0.25) units,
// unrotated u from 8/64 to 24/64 and v from 4/32 to 12/32.
TEST_F(SpriteAssetTest, PackingRotationsMirrorOrSwapTheUVs)
{
    Texture2D& texture = MakeTexture(64, 32, Opaque(64, 32));
    const float u0 = 8.0f / 64, u1 = 24.0f / 64, v0 = 4.0f / 32, v1 = 12.0f / 32;
    struct Case
    {
        uint32_t rotation;
        float uv[4][2];   // top left, top right, bottom left, bottom right
    };
    // Code 1 swaps u0 with u1, code 2 swaps v0 with v1, and code 3 does both, which is a half
    // turn. For code 4 the top left vertex at (-0.5, 0.25) gets u = (4 + 16) / 64 = 0.3125 and v =
    // (-8 + 8) / 32 = 0; the added 16 and 8 are the pivot's pixel position in the atlas, 8 + 16 /
    // 2 and 4 + 8 / 2.
    const Case cases[] = {
        {0, {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}}},
        {1, {{u1, v1}, {u0, v1}, {u1, v0}, {u0, v0}}},
        {2, {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}},
        {3, {{u1, v0}, {u0, v0}, {u1, v1}, {u0, v1}}},
        // Axes swapped: u from the unit y, v from the unit x, both through the
        // sprite's own scale and pivot.
        {4, {{(0.25f * 16 + 16) / 64, (-0.5f * 16 + 8) / 32}, {(0.25f * 16 + 16) / 64, (0.5f * 16 + 8) / 32},
             {(-0.25f * 16 + 16) / 64, (-0.5f * 16 + 8) / 32}, {(-0.25f * 16 + 16) / 64, (0.5f * 16 + 8) / 32}}},
    };
    for (const Case& c : cases)
    {
        // A new sprite for each case, because the settings bits are only OR-ed in: on a shared
        // sprite code 1 followed by code 2 would read as 3.
        Sprite& sprite = MakeSprite(&texture, Rectf(8, 4, 16, 8), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
        SpriteRenderData& rd = sprite.GetRenderData();
        // The rotation code starts at bit 2, and bit 0 is set with it, so code 3 adds 1 + 12 = 13.
        rd.settingsRaw |= 1u | (c.rotation << 2);
        // Forced, since making the sprite already calculated its UVs and left it clean; an
        // unforced call would keep the unrotated values.
        rd.CalculateUVs(true, sprite.GetSourcePivot(), sprite.GetRect());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.uv[i][0], rd.vertices[i].uv.x, 1e-6) << "rotation " << c.rotation << " vertex " << i;
            EXPECT_NEAR(c.uv[i][1], rd.vertices[i].uv.y, 1e-6) << "rotation " << c.rotation << " vertex " << i;
        }
    }
    // Rotations past 4 leave the UVs as they were and still count as done.
    Sprite& sprite = MakeSprite(&texture, Rectf(8, 4, 16, 8), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteRenderData& rd = sprite.GetRenderData();
    // The value 7 lies outside the 0 to 1 range of this sprite's real UVs, so any recalculation
    // would show.
    for (SpriteVertex& v : rd.vertices)
        v.uv = Vector2f(7, 7);
    rd.settingsRaw |= 1u | (9u << 2);
    // Marked dirty and then calculated without force, so that the cleared flag proves the call
    // went through although no UV changed.
    rd.SetDirty();
    rd.CalculateUVs(false, sprite.GetSourcePivot(), sprite.GetRect());
    EXPECT_FALSE(rd.isDirty);
    EXPECT_EQ(7.0f, rd.vertices[0].uv.x);
}

TEST_F(SpriteAssetTest, UVsAreRecalculatedOnlyWhenDirtyOrForced)
{
    Texture2D& texture = MakeTexture(32, 32, Opaque(32, 32));
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, kSpriteMeshTypeFullRect);
    SpriteRenderData& rd = sprite.GetRenderData();
    // A marker that survives the unforced call on a clean sprite, and is replaced by the top left
    // corner's u of 0 once the reload has marked the sprite dirty.
    rd.vertices[0].uv = Vector2f(9, 9);
    rd.CalculateUVs(false, sprite.GetSourcePivot(), sprite.GetRect());
    EXPECT_EQ(9.0f, rd.vertices[0].uv.x);
    Sprite::ReloadAll();
    EXPECT_TRUE(rd.isDirty);
    rd.CalculateUVs(false, sprite.GetSourcePivot(), sprite.GetRect());
    EXPECT_EQ(0.0f, rd.vertices[0].uv.x);
    // Without a texture nothing changes and the flag stays.
    Sprite& bare = MakeSprite(nullptr, Rectf(0, 0, 10, 10), Vector2f(0.5f, 0.5f), 10.0f, kSpriteMeshTypeFullRect);
    // The flag stays set so that a later calculation is still due; until then the outer and inner
    // UVs fall back to the whole 0 to 1 range.
    EXPECT_TRUE(bare.GetRenderData().isDirty);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare.GetOuterUVs());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), bare.GetInnerUVs());
}

// A reload of every texture, or a new master texture limit, may change texture
// sizes: each sprite takes its UVs again; an unchanged limit or one set without
// reloading leaves them.
TEST_F(SpriteAssetTest, TextureReloadsAndNewTextureLimitsMakeSpritesRecalculateTheirUVs)
{
    Texture2D& texture = MakeTexture(32, 32, Opaque(32, 32));
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, kSpriteMeshTypeFullRect);
    SpriteRenderData& rd = sprite.GetRenderData();
    const int limit = Texture::GetMasterTextureLimit();
    struct Case
    {
        const char* what;
        // A plain function pointer, to which only lambdas without captures convert; that is why
        // the starting limit is passed in as an argument.
        void (*change)(int limit);
        bool dirty;
    };
    // The order of the rows matters, as each starts from the limit the previous one left. The
    // fourth row brings back the starting limit, and only because of that is the fifth row's call
    // an unchanged limit that dirties nothing.
    const Case cases[] = {
        {"every texture reloaded", [](int) { Texture::ReloadAll(); }, true},
        {"only uploaded again", [](int) { Texture::ReloadAll(false, true); }, true},
        {"a new limit, reloading", [](int l) { Texture::SetMasterTextureLimit(l + 1, true); }, true},
        {"the old limit back, reloading", [](int l) { Texture::SetMasterTextureLimit(l, true); }, true},
        {"the same limit again", [](int l) { Texture::SetMasterTextureLimit(l, true); }, false},
        {"a new limit without reloading", [](int l) { Texture::SetMasterTextureLimit(l + 2, false); }, false},
    };
    for (const Case& c : cases)
    {
        // Brings the sprite back to clean before each change; otherwise a flag left by the
        // previous row would pass for the effect of this one.
        rd.CalculateUVs(false, sprite.GetSourcePivot(), sprite.GetRect());
        ASSERT_FALSE(rd.isDirty) << c.what;
        c.change(limit);
        EXPECT_EQ(c.dirty, rd.isDirty) << c.what;
    }
    // The last row leaves the limit two above its starting value. The limit is static and outlives
    // this test, so it is put back here.
    Texture::SetMasterTextureLimit(limit, false);
}

TEST_F(SpriteAssetTest, PivotOffsetsAndNineSliceUVs)
{
    Texture2D& texture = MakeTexture(64, 64, Opaque(64, 64));
    Sprite& sprite = MakeSprite(&texture, Rectf(16, 8, 32, 16), Vector2f(0.25f, 1.0f), 100.0f, kSpriteMeshTypeFullRect, 1, Vector4f(2, 3, 4, 5));
    // The pivot (0.25, 1.0) of a 32 x 16 rectangle is pixel (8, 16) from its bottom left corner.
    // The offset is measured from the centre (16, 8), which gives (-8, 8).
    EXPECT_EQ(Vector2f(-8, 8), sprite.GetOffset());
    EXPECT_EQ(Vector2f(8, 16), sprite.GetPivot());
    EXPECT_NEAR(0.25f, sprite.GetSourcePivot().x, 1e-6);
    EXPECT_NEAR(1.0f, sprite.GetSourcePivot().y, 1e-6);
    const Vector4f outer = sprite.GetOuterUVs();
    EXPECT_FLOAT_EQ(16.0f / 64, outer.x);
    EXPECT_FLOAT_EQ(8.0f / 64, outer.y);
    EXPECT_FLOAT_EQ(48.0f / 64, outer.z);
    EXPECT_FLOAT_EQ(24.0f / 64, outer.w);
    // The border is left 2, bottom 3, right 4, top 5, and each side moves inwards from the outer
    // edges: 16 + 2 = 18, 8 + 3 = 11, 48 - 4 = 44 and 24 - 5 = 19.
    const Vector4f inner = sprite.GetInnerUVs();
    EXPECT_FLOAT_EQ(18.0f / 64, inner.x);
    EXPECT_FLOAT_EQ(11.0f / 64, inner.y);
    EXPECT_FLOAT_EQ(44.0f / 64, inner.z);
    EXPECT_FLOAT_EQ(19.0f / 64, inner.w);
    // The bounds follow the rectangle around the pivot: 0.32 x 0.16 units with
    // the pivot a quarter from the left and at the top.
    const AABB bounds = sprite.GetBounds();
    // Horizontally the sprite runs from -0.08 to 0.24 and vertically from -0.16 to 0, so the
    // midpoints are 0.08 and -0.08.
    EXPECT_NEAR(0.08f, bounds.GetCenter().x, 1e-6);
    EXPECT_NEAR(-0.08f, bounds.GetCenter().y, 1e-6);
}

TEST_F(SpriteAssetTest, TightRequestsBelowThirtyTwoPixelsOrWithoutPixelsKeepTheQuad)
{
    Texture2D& texture = MakeTexture(64, 64, Opaque(64, 64));
    // Only the width is one pixel short; the height of 64 is ample, so a single short side is
    // enough to keep the quad.
    Sprite& narrow = MakeSprite(&texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, narrow.GetRenderData().vertices.size());
    // The settings keep the requested type, 1 for tight, even though the mesh made is the plain
    // quad.
    EXPECT_EQ(1u, SpriteSettings::MeshType(narrow.GetRenderData().settingsRaw));
    EXPECT_TRUE(narrow.CanAccessFromScript());
    Texture2D& gpuOnly = MakeTexture(64, 64, Opaque(64, 64));
    gpuOnly.Apply(false, true);   // no longer readable: the pixels leave memory
    // At 32 x 32 the size no longer rules out a tight mesh, which leaves the missing pixels as the
    // reason for the quad.
    Sprite& square = MakeSprite(&gpuOnly, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, square.GetRenderData().vertices.size());
    EXPECT_EQ(1u, SpriteSettings::MeshType(square.GetRenderData().settingsRaw));
}

TEST_F(SpriteAssetTest, OverrideGeometryChecksInOrderAndChangesNothingOnFailure)
{
    Texture2D& texture = MakeTexture(64, 64, Opaque(64, 64));
    Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 32.0f, kSpriteMeshTypeTight);
    // Read from the sprite rather than assumed to be 4, because this tight request is on readable
    // pixels and large enough to escape both quad fallbacks.
    const size_t quadVertices = sprite.GetRenderData().vertices.size();
    std::vector<Vector2f> many(65536, Vector2f(1, 1));
    const std::vector<uint16_t> seven(7, 0);
    const std::vector<Vector2f> four{{0, 0}, {64, 0}, {0, 32}, {64, 32}};
    const std::vector<uint16_t> pastTheEnd{0, 1, 9};
    const std::vector<Vector2f> outside{{0, 0}, {64.5f, 0}, {0, 32}};
    // Every ordered comparison with NaN is false, so a test for x below 0 or above the width would
    // let this point through; the check has to ask whether the point is inside and refuse when it
    // is not.
    const std::vector<Vector2f> notANumber{{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0, 32}};
    const std::vector<uint16_t> triangle{0, 1, 2};
    struct Case
    {
        const char* name;
        const std::vector<Vector2f>* vertices;
        uint32_t vertexCount;
        const std::vector<uint16_t>* indices;
        const char* message;
    };
    const Case cases[] = {
        // The size check comes first, even with 7 indices.
        {"65536 vertices", &many, 65536, &seven, "Vertex array is too large. A sprite mesh may not have more than 65535 vertices."},
        // 65535 passes the size check and fails the next one.
        {"7 indices", &many, 65535, &seven, "Invalid triangle index count. The number of supplied triangle indices must be a multiple of 3."},
        {"index 9 of 4", &four, 4, &pastTheEnd,
         "Invalid triangle index array. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4."},
        {"outside", &outside, 3, &triangle, "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (64.000000, 32.000000)."},
        {"NaN", &notANumber, 3, &triangle, "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (64.000000, 32.000000)."},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that each row counts its own errors; the single error
        // expected also shows that checking stops at the first failure.
        LogCapture log;
        EXPECT_FALSE(sprite.OverrideGeometry(c.vertices->data(), c.vertexCount, c.indices->data(), static_cast<uint32_t>(c.indices->size()))) << c.name;
        ASSERT_EQ(1u, log.Errors().size()) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_EQ(quadVertices, sprite.GetRenderData().vertices.size()) << c.name;
    }
    // Points on the edge pass; positions become units around the pivot and
    // the UVs are computed at once.
    const std::vector<Vector2f> edge{{0, 0}, {64, 0}, {64, 32}};
    ASSERT_TRUE(sprite.OverrideGeometry(edge.data(), 3, triangle.data(), 3));
    const SpriteRenderData& rd = sprite.GetRenderData();
    ASSERT_EQ(3u, rd.vertices.size());
    // Vertex 1 is pixel (64, 0) and the pivot is pixel (32, 16), so at 32 pixels per unit the
    // position is (64 - 32) / 32 = 1 and (0 - 16) / 32 = -0.5.
    EXPECT_FLOAT_EQ(1.0f, rd.vertices[1].position.x);
    EXPECT_FLOAT_EQ(-0.5f, rd.vertices[1].position.y);
    EXPECT_FLOAT_EQ(1.0f, rd.vertices[1].uv.x);
    EXPECT_FLOAT_EQ(0.0f, rd.vertices[1].uv.y);
    EXPECT_EQ(3u, rd.indices.size());
}

TEST_F(SpriteAssetTest, PixelBoundsAcceptOnePixelOfOverhangOnly)
{
    struct Case
    {
        Rectf rect;
        bool outside;
        int minX, maxX, maxY;
    };
    // The minimum is rounded down and the maximum up, then limited to the texture: 10.5 to 30.5
    // gives 10 to 31, and a right edge of 65 is accepted but reported as 64. The allowance of one
    // pixel holds at the far edges only. A left edge of -0.5 already counts as outside, and its
    // minimum comes back as -1, not raised to 0.
    const Case cases[] = {
        {Rectf(0, 0, 65, 65), false, 0, 64, 64},
        {Rectf(0, 0, 66, 10), true, 0, 64, 10},
        {Rectf(-0.5f, 0, 10, 10), true, -1, 10, 10},
        {Rectf(10.5f, 0, 20, 20), false, 10, 31, 20},
    };
    for (const Case& c : cases)
    {
        int minX, minY, maxX, maxY;
        // The bounds are written even when the rectangle is reported as outside, so they are
        // compared in both cases.
        EXPECT_EQ(c.outside, GetSpriteMeshRectPixelBounds(64, 64, c.rect, minX, minY, maxX, maxY)) << c.rect.x << "," << c.rect.width;
        EXPECT_EQ(c.minX, minX);
        EXPECT_EQ(c.maxX, maxX);
        EXPECT_EQ(c.maxY, maxY);
    }
}

TEST_F(SpriteAssetTest, StoredFormRoundTripsAndRecomputesUVs)
{
    Texture2D& texture = MakeTexture(64, 64, Opaque(64, 64));
    Sprite& source = MakeSprite(&texture, Rectf(4, 8, 40, 20), Vector2f(0.25f, 0.75f), 20.0f, kSpriteMeshTypeFullRect, 3, Vector4f(1, 2, 3, 4));
    // Sets bit 0 and rotation code 2, adding 1 + 8 = 9. The source's own UVs are not recalculated
    // at this point and stay unrotated until the forced calculation further down.
    source.GetRenderData().settingsRaw |= 1u | (2u << 2);
    const StoredObject stored = StoreObject(source);
    Sprite& copy = MakeEmptySprite();
    ASSERT_TRUE(ReadStreamed(copy, stored.bytes));
    // Awakening follows the read, because the rectangle, settings and positions have to be loaded
    // before anything can be worked out from them.
    copy.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(source.GetRect(), copy.GetRect());
    EXPECT_EQ(source.GetOffset(), copy.GetOffset());
    EXPECT_EQ(source.GetBorder(), copy.GetBorder());
    EXPECT_EQ(3u, copy.GetExtrude());
    // Bound by reference, so the forced calculation on the source below is visible through a when
    // the UVs are compared.
    const SpriteRenderData& a = source.GetRenderData();
    const SpriteRenderData& b = copy.GetRenderData();
    EXPECT_EQ(a.settingsRaw, b.settingsRaw);
    EXPECT_EQ(a.textureRect, b.textureRect);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // Only positions are stored; the copy's UVs come from its own calculation
    // with the loaded rotation bits.
    source.GetRenderData().CalculateUVs(true, source.GetSourcePivot(), source.GetRect());
    for (size_t i = 0; i < a.vertices.size(); ++i)
    {
        EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
        EXPECT_FLOAT_EQ(a.vertices[i].uv.x, b.vertices[i].uv.x);
        EXPECT_FLOAT_EQ(a.vertices[i].uv.y, b.vertices[i].uv.y);
    }
    // Field by field through the tolerant reader too.
    Sprite& tolerant = MakeEmptySprite();
    // This reader takes the whole stored object rather than its bytes alone. The sprite is not
    // awakened afterwards, so the comparisons show what the read itself delivered.
    ASSERT_TRUE(ReadTolerantly(tolerant, stored));
    EXPECT_EQ(a.indices.size(), tolerant.GetRenderData().indices.size());
    EXPECT_EQ(a.uvTransform, tolerant.GetRenderData().uvTransform);
}

TEST_F(SpriteAssetTest, StoredMeshesThatCannotBeDrawnAreRefusedWithOneError)
{
    Texture2D& texture = MakeTexture(16, 16, Opaque(16, 16));
    struct Case
    {
        const char* name;
        void (*spoil)(Sprite&);
        const char* reason;
    };
    // A quad has six indices and four vertices, so the first row spoils the last index with a
    // value that fits 16 bits but names no vertex. The other two rows initialise the sprite again
    // with one bad value each and keep the rest valid, so that each refusal has one cause.
    const Case cases[] = {
        {"index past the vertices", [](Sprite& s) { s.GetRenderData().indices[5] = 60000; }, "indices past its vertices"},
        {"pixels per unit 0", [](Sprite& s) { s.Initialize(s.GetRenderData().texture, s.GetRect(), Vector2f(0.5f, 0.5f), 0.0f, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0)); },
         "pixels per unit"},
        {"zero-width rect", [](Sprite& s) { s.Initialize(s.GetRenderData().texture, Rectf(0, 0, 0, 8), Vector2f(0.5f, 0.5f), 10.0f, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0)); },
         "an empty rectangle"},
    };
    for (const Case& c : cases)
    {
        Sprite& source = MakeSprite(&texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
        c.spoil(source);
        const StoredObject stored = StoreObject(source);
        Sprite& copy = MakeEmptySprite();
        // Opened after the source was made and spoiled, so only errors from loading the copy are
        // counted.
        LogCapture log;
        // The read itself succeeds even for a spoiled mesh; the refusal shows as one logged error
        // and an empty mesh, not as a failed read.
        ASSERT_TRUE(ReadStreamed(copy, stored.bytes)) << c.name;
        copy.AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(1u, log.Errors().size()) << c.name;
        EXPECT_TRUE(log.Contains(c.reason)) << c.name;
        EXPECT_TRUE(copy.GetRenderData().vertices.empty()) << c.name;
        EXPECT_TRUE(copy.GetRenderData().indices.empty()) << c.name;
        // A refused sprite can still be asked for its bounds, and values such as 0 pixels per unit
        // must not reach them as infinities or NaN.
        EXPECT_TRUE(copy.GetBounds().IsFinite()) << c.name;
    }
}
}  // namespace
