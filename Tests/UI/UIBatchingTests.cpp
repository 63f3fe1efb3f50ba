// Cutting sorted renderables into batches and sub-batches: material runs,
// texture and clip runs, the 65,535-vertex limit, nested canvases, the
// property blocks and the geometry instructions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/UI/UIBatching.h"
#include "Runtime/UI/UIDepthSort.h"
#include "Tests/UI/Support/UITestData.h"

using UI::Batches;
using UI::RenderableUIInstruction;
using UI::TransformGeometryInstruction;
using uitest::MakeRenderable;

namespace
{
// Runs the sort and the batch preparation on plain renderables. m_Batches lives through several
// Prepare calls of one test, so reuse between builds can be checked. The tests that read m_Items
// use lists whose drawing order is the list order, so item i belongs to the i-th renderable given.
class UIBatching : public ::testing::Test
{
protected:
    // The tests look values up by UI::kUIMainTex and its siblings, so the names are set up before
    // the first of them runs.
    static void SetUpTestSuite() { UI::InitializeUIPropertyNames(); }
    void TearDown() override { m_Batches.Destroy(); }

    // Sorted as a build sorts, then prepared; the geometry instructions are kept.
    void Prepare(std::vector<RenderableUIInstruction> list, const ColorRGBAf& tint = ColorRGBAf(1, 1, 1, 1))
    {
        // MakeRenderable leaves index at 0; here each renderable gets its place in the list before
        // sorting. The list is a copy, so the caller's renderables keep their values and can be
        // prepared again.
        for (size_t i = 0; i < list.size(); ++i)
            list[i].index = static_cast<int32_t>(i);
        // Sized beforehand because the sort writes through a bare pointer.
        m_Sorted.resize(list.size());
        UI::SortForBatching(list.data(), static_cast<int>(list.size()), m_Sorted.data());
        // Assigned afresh rather than resized, so that no valid flag or mesh pointer survives from
        // an earlier Prepare.
        m_Items.assign(list.size(), TransformGeometryInstruction());
        // Only the batch list and the used count are reset. The sub-batch slots stay, with their
        // property blocks, for the next preparation to fill again.
        m_Batches.batches.clear();
        m_Batches.subBatchesUsed = 0;
        UI::PrepareBatchess(m_Batches, m_Sorted.data(), m_Items.data(), static_cast<int>(list.size()), tint);
    }
    // Counts through the sub-batches of all batches in turn, not within one batch.
    const UI::SubBatch& SubBatch(int i) { return m_Batches.subBatches[i]; }

    Batches m_Batches;
    std::vector<RenderableUIInstruction> m_Sorted;
    std::vector<TransformGeometryInstruction> m_Items;
};
}  // namespace

TEST_F(UIBatching, TwoElementsOfOneMaterialApartFromAnotherMakeTwoBatches)
{
    // None of the three overlap, so they share one depth and the material decides the order: both
    // of material 10 come first, then 20.
    Prepare({MakeRenderable(Rectf(0, 0, 50, 50), 10), MakeRenderable(Rectf(200, 0, 50, 50), 20), MakeRenderable(Rectf(400, 0, 50, 50), 10)});
    ASSERT_EQ(2u, m_Batches.batches.size());
    EXPECT_EQ(10, m_Batches.batches[0].material);
    EXPECT_EQ(1, m_Batches.batches[0].subBatchCount);
    EXPECT_EQ(20, m_Batches.batches[1].material);
    const DrawBuffersRange& first = SubBatch(0).range;
    EXPECT_EQ(0u, first.baseVertex);
    EXPECT_EQ(8u, first.vertexCount);
    EXPECT_EQ(12u, first.indexCount);
    const DrawBuffersRange& second = SubBatch(1).range;
    // The first range holds 2 * 4 vertices and 2 * 6 indices, so the second starts at vertex 8
    // and, at two bytes an index, at byte 24.
    EXPECT_EQ(8u, second.baseVertex);
    EXPECT_EQ(24u, second.firstIndexByte);
    EXPECT_EQ(6u, second.indexCount);
    // Bounds of everything placed.
    EXPECT_EQ(Vector3f(0, 0, 0), m_Batches.bounds.m_Min);
    EXPECT_EQ(Vector3f(450, 50, 0), m_Batches.bounds.m_Max);
}

TEST_F(UIBatching, OverlappingSameStateSharesASubBatchAndTexturesSplitIt)
{
    Prepare({MakeRenderable(Rectf(0, 0, 100, 100), 1, 7), MakeRenderable(Rectf(50, 50, 100, 100), 1, 7)});
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(1, m_Batches.batches[0].subBatchCount);
    // Another texture lifts the second element to the next depth, but batches are cut by material,
    // so it stays in the same batch as a second sub-batch.
    Prepare({MakeRenderable(Rectf(0, 0, 100, 100), 1, 7), MakeRenderable(Rectf(50, 50, 100, 100), 1, 8)});
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(2, m_Batches.batches[0].subBatchCount);
    EXPECT_EQ(TextureID(8), SubBatch(1).properties->FindTexture(UI::kUIMainTex));
}

// One renderable after another of the same material: each state a sub-batch
// shares splits it when it differs, what it does not share never does.
TEST_F(UIBatching, EachSharedStateSplitsASubBatchAndNothingElseDoes)
{
    struct Case
    {
        const char* what;
        // Applied to the second renderable alone. Lambdas without captures convert to this plain
        // function pointer.
        void (*change)(RenderableUIInstruction&);
        int subBatches;
    };
    // The tilted case gets a depth of its own in the sort and still joins the first sub-batch:
    // depth settles the order, while the cut compares state.
    const Case cases[] = {
        {"the same state", [](RenderableUIInstruction&) {}, 1},
        {"another texture", [](RenderableUIInstruction& r) { r.texture = TextureID(8); }, 2},
        {"an alpha texture", [](RenderableUIInstruction& r) { r.alphaTexture = true; }, 2},
        {"clipping", [](RenderableUIInstruction& r) { r.clipping = true; }, 2},
        {"tilted", [](RenderableUIInstruction& r) { r.flat = false; }, 1},
        {"another mesh range", [](RenderableUIInstruction& r) { r.submesh.firstVertex = 4; }, 1},
    };
    for (const Case& c : cases)
    {
        // The two overlap, so the changed one is drawn after the other.
        RenderableUIInstruction a = MakeRenderable(Rectf(0, 0, 100, 100), 1, 7), b = MakeRenderable(Rectf(50, 50, 100, 100), 1, 7);
        c.change(b);
        Prepare({a, b});
        ASSERT_EQ(1u, m_Batches.batches.size()) << c.what;
        EXPECT_EQ(c.subBatches, m_Batches.batches[0].subBatchCount) << c.what;
    }
}

TEST_F(UIBatching, SubBatchesHoldAtMost65535Vertices)
{
    // Three apart elements of 30,000 vertices each, one state: one batch, the
    // third in a second sub-batch whose indices count from its own first vertex.
    Prepare({MakeRenderable(Rectf(0, 0, 10, 10), 1, 0, 30000, 60), MakeRenderable(Rectf(200, 0, 10, 10), 1, 0, 30000, 60),
             MakeRenderable(Rectf(400, 0, 10, 10), 1, 0, 30000, 60)});
    // 30,000 + 30,000 = 60,000 fits below the limit; the third would bring the total to 90,000.
    ASSERT_EQ(1u, m_Batches.batches.size());
    ASSERT_EQ(2, m_Batches.batches[0].subBatchCount);
    EXPECT_EQ(60000u, SubBatch(0).range.vertexCount);
    EXPECT_EQ(60000u, SubBatch(1).range.baseVertex);
    EXPECT_EQ(30000u, SubBatch(1).range.vertexCount);
    EXPECT_EQ(0u, m_Items[0].subBatchBaseVertex);
    // The base of the sub-batch the item landed in, from which its indices count; without it they
    // would pass what 16 bits can hold.
    EXPECT_EQ(60000u, m_Items[2].subBatchBaseVertex);
    // One renderable of more than 65,535 vertices cannot be indexed at all: it is
    // passed over rather than looping.
    Prepare({MakeRenderable(Rectf(0, 0, 10, 10), 1, 0, 70000, 6), MakeRenderable(Rectf(200, 0, 10, 10), 1)});
    // The sub-batch below holds 4 vertices, so the 70,000 of the renderable passed over are not
    // counted anywhere.
    EXPECT_FALSE(m_Items[0].valid);
    EXPECT_TRUE(m_Items[1].valid);
    EXPECT_EQ(4u, SubBatch(0).range.vertexCount);
}

// The edges of the 65,535-vertex limit, one material and texture throughout:
// how many sub-batches, and which renderables are drawn.
TEST_F(UIBatching, VertexLimitEdges)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> vertices;   // of apart renderables, in drawing order
        int subBatches;
        // Parallel to vertices: whether the renderable at the same place is expected to be valid
        // after preparation.
        std::vector<bool> drawn;
    };
    // The first two cases sit on either side of the limit: 30,000 + 35,535 = 65,535 and 30,000 +
    // 35,536 = 65,536. In the cases with an oversized renderable in the middle, passing it over
    // must not close the open sub-batch, so the two small ones end up together with 8 vertices.
    const Case cases[] = {
        {"exactly 65,535 share one", {30000, 35535}, 1, {true, true}},
        {"one more opens a second", {30000, 35536}, 2, {true, true}},
        {"a single renderable of 65,535", {65535}, 1, {true}},
        {"65,535 after others opens a second", {30000, 65535}, 2, {true, true}},
        {"an oversized one between two keeps them together", {4, 70000, 4}, 1, {true, false, true}},
        // 4 + 0xFFFFFFFF wraps to 3 in 32 bits: it must still count as over.
        {"a count that would wrap the total", {4, 0xFFFFFFFFu, 4}, 1, {true, false, true}},
        {"an oversized one first", {0xFFFFFFFFu, 65535}, 1, {false, true}},
    };
    for (const Case& c : cases)
    {
        // Placed 200 units apart and 10 wide, the renderables do not overlap, and with equal
        // material and texture the index keeps them in list order.
        std::vector<RenderableUIInstruction> list;
        for (size_t i = 0; i < c.vertices.size(); ++i)
            list.push_back(MakeRenderable(Rectf(200.0f * float(i), 0, 10, 10), 1, 0, c.vertices[i], 6));
        Prepare(list);
        ASSERT_EQ(1u, m_Batches.batches.size()) << c.what;
        EXPECT_EQ(c.subBatches, m_Batches.batches[0].subBatchCount) << c.what;
        uint32_t placed = 0;
        for (size_t i = 0; i < c.drawn.size(); ++i)
        {
            EXPECT_EQ(c.drawn[i], m_Items[i].valid) << c.what << ", renderable " << i;
            if (c.drawn[i])
                placed += c.vertices[i];
        }
        // Comparing the totals shows that no drawn vertex is lost or counted twice across the
        // sub-batches.
        uint32_t inSubBatches = 0;
        for (int b = 0; b < m_Batches.batches[0].subBatchCount; ++b)
        {
            EXPECT_LE(SubBatch(b).range.vertexCount, 65535u) << c.what;
            inSubBatches += SubBatch(b).range.vertexCount;
        }
        EXPECT_EQ(placed, inSubBatches) << c.what;
    }
}

TEST_F(UIBatching, ClipRectanglesSplitBeyondOneMillionth)
{
    struct Case
    {
        const char* what;
        bool clipping;
        // The second renderable's clip rectangle; the first one's stays at (10, 20, 30, 40).
        Rectf second;
        int subBatches;
    };
    // Near 10, floats lie about 9.5e-7 apart, so 10.0000005f is stored one step above 10 and still
    // differs by less than 1e-6. The NaN height must split, since a NaN difference is not within
    // any tolerance.
    const Case cases[] = {
        {"equal", true, Rectf(10, 20, 30, 40), 1},
        {"within 1e-6", true, Rectf(10.0000005f, 20, 30, 40), 1},
        {"beyond in width", true, Rectf(10, 20, 30.0001f, 40), 2},
        {"NaN", true, Rectf(10, 20, 30, std::numeric_limits<float>::quiet_NaN()), 2},
        {"clipping off compares nothing", false, Rectf(99, 99, 1, 1), 1},
    };
    for (const Case& c : cases)
    {
        RenderableUIInstruction a = MakeRenderable(Rectf(0, 0, 10, 10), 1), b = MakeRenderable(Rectf(300, 0, 10, 10), 1);
        // Both get the same flag, so a split can come from the rectangles alone.
        a.clipping = b.clipping = c.clipping;
        a.clipRect = Rectf(10, 20, 30, 40);
        b.clipRect = c.second;
        Prepare({a, b});
        ASSERT_EQ(1u, m_Batches.batches.size()) << c.what;
        EXPECT_EQ(c.subBatches, m_Batches.batches[0].subBatchCount) << c.what;
    }
}

TEST_F(UIBatching, PropertyBlocksCarryTextureSampleAddAndTheClipRectangle)
{
    RenderableUIInstruction alpha = MakeRenderable(Rectf(0, 0, 10, 10), 1, 3);
    alpha.alphaTexture = true;
    alpha.clipRect = Rectf(1, 2, 30, 40);   // clipping off: still set
    RenderableUIInstruction clipped = MakeRenderable(Rectf(300, 0, 10, 10), 2, 4);
    clipped.clipping = true;
    clipped.clipRect = Rectf(-5, 10, 20, 5);
    Prepare({alpha, clipped});
    // Different materials make two batches of one sub-batch each, so SubBatch(0) is the alpha one
    // and SubBatch(1) the clipped one.
    ASSERT_EQ(2, m_Batches.subBatchesUsed);
    const MaterialPropertyBlock& a = *SubBatch(0).properties;
    EXPECT_EQ(TextureID(3), a.FindTexture(UI::kUIMainTex));
    ASSERT_NE(nullptr, a.FindVector(UI::kUITextureSampleAdd));
    // An alpha texture adds 1 to red, green and blue and nothing to alpha; the ordinary texture
    // further down adds zero throughout.
    EXPECT_EQ(Vector4f(1, 1, 1, 0), Vector4f(a.FindVector(UI::kUITextureSampleAdd)));
    EXPECT_EQ(0.0f, *a.FindFloat(UI::kUIUseClipRect));
    // The rectangle is passed on as minimum and maximum corners instead of a size: 1 + 30 = 31 and
    // 2 + 40 = 42.
    EXPECT_EQ(Vector4f(1, 2, 31, 42), Vector4f(a.FindVector(UI::kUIClipRect)));
    const MaterialPropertyBlock& b = *SubBatch(1).properties;
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Vector4f(b.FindVector(UI::kUITextureSampleAdd)));
    EXPECT_EQ(1.0f, *b.FindFloat(UI::kUIUseClipRect));
    EXPECT_EQ(Vector4f(-5, 10, 15, 15), Vector4f(b.FindVector(UI::kUIClipRect)));

    // The next build reuses the slots and their blocks.
    const MaterialPropertyBlock* first = SubBatch(0).properties;
    Prepare({clipped});
    EXPECT_EQ(1, m_Batches.subBatchesUsed);
    // One slot is in use now, but the second stays allocated.
    EXPECT_EQ(2u, m_Batches.subBatches.size());
    EXPECT_EQ(first, SubBatch(0).properties);
    // Slot 0 held 0 here in the build before, so this shows the reused block was written anew.
    EXPECT_EQ(1.0f, *SubBatch(0).properties->FindFloat(UI::kUIUseClipRect));
}

TEST_F(UIBatching, NestedCanvasesAreBatchesOfTheirOwn)
{
    RenderableUIInstruction nested = MakeRenderable(Rectf(20, 0, 10, 10), 1);
    nested.nestedCanvas = true;
    // The elements on both sides share material 1, yet they must not merge across the nested
    // canvas, which has to be drawn between them.
    Prepare({MakeRenderable(Rectf(0, 0, 10, 10), 1), nested, MakeRenderable(Rectf(40, 0, 10, 10), 1)});
    ASSERT_EQ(3u, m_Batches.batches.size());
    EXPECT_FALSE(m_Batches.batches[0].nestedCanvas);
    EXPECT_TRUE(m_Batches.batches[1].nestedCanvas);
    EXPECT_EQ(0, m_Batches.batches[1].subBatchCount);
    // A nested canvas leaves no geometry to transform here, so its item keeps no mesh.
    EXPECT_FALSE(m_Items[1].valid);
    EXPECT_EQ(nullptr, m_Items[1].meshData);
    EXPECT_FALSE(m_Batches.batches[2].nestedCanvas);
}

TEST_F(UIBatching, ColourMultiplierIsTheQuantisedTintTimesColourAndInheritedAlpha)
{
    RenderableUIInstruction r = MakeRenderable(Rectf(0, 0, 10, 10), 1);
    // Set on the source instruction before Prepare, since the preparation reads colour and
    // inherited alpha from there.
    uitest::SourceOf(r).color = ColorRGBAf(0.5f, 1, 0.25f, 0.8f);
    uitest::SourceOf(r).inheritedAlpha = 0.5f;
    // 0.3 x 255 + 0.5 = 77: the tint's alpha is the byte the canvas alpha became.
    Prepare({r}, ColorRGBAf(1, 1, 2, 0.3f));
    const ColorRGBAf& m = m_Items[0].colorMultiplier;
    EXPECT_FLOAT_EQ(0.5f, m.r);
    EXPECT_FLOAT_EQ(1.0f, m.g);
    EXPECT_FLOAT_EQ(0.25f, m.b) << "the tint is clamped to 1";
    // 77 / 255 * 0.8 * 0.5 is about 0.1208, while an unquantised 0.3 would give 0.12, far enough
    // apart for the comparison to tell.
    EXPECT_FLOAT_EQ(77.0f / 255.0f * 0.8f * 0.5f, m.a);
}

TEST_F(UIBatching, BoundsGatherWhatIsDrawnAsEncapsulateGrowsThem)
{
    // The union of the world bounds of the renderables placed in sub-batches:
    // not a nested canvas, nor one too large to index. A NaN coordinate is
    // replaced by the next box's, as MinMaxAABB::Encapsulate does (min(a, b)
    // is a < b ? a : b).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Moves a renderable to other bounds and brings what MakeRenderable derived from the rectangle
    // back in line: the overlap boxes, and flat, which holds while both z values are within 0.001
    // of zero.
    const auto withBounds = [](RenderableUIInstruction r, const Vector3f& min, const Vector3f& max) {
        uitest::SourceOf(r).worldBounds = MinMaxAABB(min, max);
        UI::MakeOverlapBoxes(uitest::SourceOf(r).worldBounds, r.boxA, r.boxB);
        r.flat = std::fabs(min.z) <= 0.001f && std::fabs(max.z) <= 0.001f;
        return r;
    };
    // Larger than all the other boxes, so the expected bounds would be plainly wrong if it were
    // gathered.
    RenderableUIInstruction nested = MakeRenderable(Rectf(-1000, -1000, 2000, 2000), 10);
    nested.nestedCanvas = true;
    struct Case
    {
        const char* what;
        std::vector<RenderableUIInstruction> list;
        Vector3f min, max;
    };
    // In the first case x runs from 0 to 110, y from -20 to 50 and z from 0 to 5; neither the
    // nested canvas at -1000 nor the oversized element at -500 widens it. In the second, the
    // minimum x goes from 0 to NaN, as 0 < NaN is false, and then to 20, as NaN < 20 is false too.
    // The result therefore depends on the drawing order, and the first element's 0 is lost.
    const std::vector<Case> cases = {
        {"tilted, nested and oversized",
         {MakeRenderable(Rectf(0, 0, 50, 50), 10), withBounds(MakeRenderable(Rectf(0, 0, 1, 1), 10), Vector3f(100, -20, 0), Vector3f(110, -10, 5)),
          nested, MakeRenderable(Rectf(-500, 0, 10, 10), 10, 0, 70000, 6)},
         Vector3f(0, -20, 0),
         Vector3f(110, 50, 5)},
        {"a NaN coordinate",
         {MakeRenderable(Rectf(0, 0, 10, 10), 10), withBounds(MakeRenderable(Rectf(0, 0, 1, 1), 10), Vector3f(nan, 5, 0), Vector3f(15, 15, 0)),
          MakeRenderable(Rectf(20, 0, 10, 10), 10)},
         Vector3f(20, 0, 0),
         Vector3f(30, 15, 0)},
    };
    for (const Case& c : cases)
    {
        Prepare(c.list);
        EXPECT_EQ(c.min, m_Batches.bounds.m_Min) << c.what;
        EXPECT_EQ(c.max, m_Batches.bounds.m_Max) << c.what;
    }
}
