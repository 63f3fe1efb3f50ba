// Canvas renderers: what each setter records for the next sync, refused
// indices, counts and meshes, the potential counts, and the canvas link
// through activation, re-parenting and canvas moves.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/UI/Support/CanvasTestSupport.h"
#include "Tests/UI/Support/UITestData.h"

using UI::CanvasRenderer;

namespace
{
class CanvasRendererTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_Canvas = &MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    }

    CanvasRenderer& Element(const Rectf& rect = Rectf(0, 0, 10, 10)) { return MakeElement("element", TransformOf(*m_Canvas), rect); }
    // Follows the renderer's handle into the canvas's instruction list, so the renderer must be
    // attached to a canvas. A later update may rebuild that list; take the reference anew after
    // each one.
    const UI::UIInstruction& InstructionOf(const CanvasRenderer& renderer)
    {
        return renderer.GetHandle().canvasData->instructions[renderer.GetHandle().instructionIndex];
    }
    // A mesh of `count` submeshes, each a quad of its own four vertices.
    Mesh& MakeSubmeshesMesh(int count)
    {
        Mesh& mesh = MakeQuadMesh(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255));
        std::vector<Vector3f> positions;
        for (int s = 0; s < count; ++s)
            for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
                positions.push_back(p + Vector3f(float(2 * s), 0, 0));
        // Each submesh is shifted by 2 along x and is 1 wide, so submesh 3 covers 6 to 7 and no
        // two overlap.
        mesh.Clear(true);
        mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        // The submesh count is set before the loop, as SetIndices is then called for every submesh
        // up to the last.
        mesh.SetSubMeshCount(count);
        for (int s = 0; s < count; ++s)
        {
            // Indices count from the start of the shared vertex array: submesh 2 uses 8, 9, 10,
            // 10, 11, 8.
            const uint16_t b = static_cast<uint16_t>(4 * s);
            const uint16_t indices[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
            mesh.SetIndices(indices, 6, s, kPrimitiveTriangles);
        }
        return mesh;
    }

    UI::Canvas* m_Canvas = nullptr;
};
}  // namespace

TEST_F(CanvasRendererTest, EachSetterRecordsItsChangesForTheNextSync)
{
    struct Case
    {
        const char* name;
        std::function<void(CanvasRendererTest&, CanvasRenderer&)> change;
        // The whole mask is compared, so a setter that records one bit too many fails as well as
        // one that misses a bit.
        uint16_t expected;
    };
    const Case cases[] = {
        {"SetMesh", [](CanvasRendererTest& t, CanvasRenderer& r) { r.SetMesh(&t.MakeQuadMesh(Rectf(0, 0, 5, 5), ColorRGBA32(0, 0, 0, 255))); }, 0x825},
        {"SetMaterial", [](CanvasRendererTest& t, CanvasRenderer& r) { r.SetMaterial(&t.MakeOtherMaterial(), 0); }, 0x808},
        {"SetColor (unchanged)", [](CanvasRendererTest&, CanvasRenderer& r) { r.SetColor(r.GetColor()); }, 0x840},
        {"SetShouldCull", [](CanvasRendererTest&, CanvasRenderer& r) { r.SetShouldCull(true); }, 0xa00},
        {"EnableRectClipping", [](CanvasRendererTest&, CanvasRenderer& r) { r.EnableRectClipping(Rectf(0, 0, 4, 4)); }, 0x810},
        {"Clear", [](CanvasRendererTest&, CanvasRenderer& r) { r.Clear(); }, 0xc6d},
        {"OnCanvasGroupChanged", [](CanvasRendererTest&, CanvasRenderer& r) { r.OnCanvasGroupChanged(); }, 0x880},
    };
    // Every row has 0x800, the bit that asks for a rebatch. SetColor records its bits even for an
    // equal colour. Clear joins what SetMesh, SetMaterial and SetColor record, 0x86d, and adds
    // 0x400, which gives 0xc6d.
    for (const Case& c : cases)
    {
        // Each row gets a fresh element, so no state from an earlier setter, such as culling or
        // clipping, reaches the next one.
        CanvasRenderer& renderer = Element();
        renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
        // The new element's own changes are synced away first; the mask checked below then holds
        // the bits of one setter only.
        UpdateCanvases();
        ASSERT_EQ(0, renderer.GetDirtySyncTypes()) << c.name;
        c.change(*this, renderer);
        EXPECT_EQ(c.expected, renderer.GetDirtySyncTypes()) << c.name;
        EXPECT_EQ(1u, Manager().GetDirtyRenderers(m_Canvas)->count(&renderer)) << c.name;
        UpdateCanvases();
        EXPECT_EQ(0, renderer.GetDirtySyncTypes()) << c.name;
    }
    // Clearing also makes the colour white again.
    CanvasRenderer& renderer = Element();
    // Red first, as a new renderer is white already and Clear would otherwise show nothing. No
    // update is needed: the getters read the renderer's own state.
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer.Clear();
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), renderer.GetColor());
    EXPECT_EQ(0, renderer.GetMaterialCount());
    EXPECT_EQ(nullptr, renderer.GetMeshData());
}

TEST_F(CanvasRendererTest, MaterialIndicesAndCountsOutsideTheListAreRefused)
{
    CanvasRenderer& renderer = Element();
    UpdateCanvases();
    // The capture starts after the set-up, so the five errors counted below belong to the five
    // calls that follow.
    LogCapture log;
    renderer.SetMaterial(&MakeOtherMaterial(), 3);
    renderer.SetMaterial(&MakeOtherMaterial(), -1);
    renderer.SetMaterialCount(-1);
    // The lowest int, written as a subtraction because the literal 2147483648 does not fit an int.
    // It tests the count check at the far end of the range.
    renderer.SetPopMaterialCount(-2147483647 - 1);
    // Index 0 is refused as well, since the pop material count is still 0: the list has to be
    // sized before it is filled.
    renderer.SetPopMaterial(&UIMaterial(), 0);
    ASSERT_EQ(5u, log.Errors().size());
    for (const std::string& error : log.Errors())
        EXPECT_NE(std::string::npos, error.find("Failed setting material. Index is out of bounds.")) << error;
    // The one material is the one the element was made with; neither the refused counts nor the
    // refused indices have touched it.
    EXPECT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(0, renderer.GetPopMaterialCount());
    EXPECT_EQ(&UIMaterial(), renderer.GetMaterial(0));
    EXPECT_EQ(nullptr, renderer.GetMaterial(3));
    EXPECT_EQ(nullptr, renderer.GetMaterial(-1));
    EXPECT_EQ(0, renderer.GetDirtySyncTypes()) << "a refused call changes nothing";
}

TEST_F(CanvasRendererTest, PotentialCountsTakeTheFirstFiveSubmeshesTwiceWithAPopAndNoneWhenCulled)
{
    CanvasRenderer& quad = Element();
    CanvasRenderer& many = Element();
    many.SetMaterialCount(7);
    for (int m = 0; m < 7; ++m)
        many.SetMaterial(&UIMaterial(), m);
    many.SetMesh(&MakeSubmeshesMesh(7));
    UpdateCanvases();
    // A reference to the canvas's live data, so the totals read below follow each update.
    const UI::CanvasData& data = m_Canvas->GetCanvasData();
    // Seven submeshes are given and five are taken: 5 * 4 vertices and 5 * 6 indices. The canvas
    // totals add the plain quad's 4 and 6.
    EXPECT_EQ(20, many.GetPotentialVertexCount());
    EXPECT_EQ(30, many.GetPotentialIndexCount());
    EXPECT_EQ(4u + 20u, data.vertexTotal);
    EXPECT_EQ(6u + 30u, data.indexTotal);
    EXPECT_EQ(5, InstructionOf(many).usedCount);

    many.SetHasPopInstruction(true);
    many.SetPopMaterialCount(1);
    many.SetPopMaterial(&UIMaterial(), 0);
    UpdateCanvases();
    // The pop instruction draws the same geometry a second time, which doubles 20 to 40 and 30 to
    // 60.
    EXPECT_EQ(40, many.GetPotentialVertexCount());
    EXPECT_EQ(60, many.GetPotentialIndexCount());
    EXPECT_EQ(4u + 40u, data.vertexTotal);

    // Culling takes the renderer's whole share out of the total, pop included, and leaves the
    // quad's 4.
    many.SetShouldCull(true);
    UpdateCanvases();
    EXPECT_EQ(0, many.GetPotentialVertexCount());
    EXPECT_EQ(4u, data.vertexTotal);
    EXPECT_EQ(4, quad.GetPotentialVertexCount());
}

TEST_F(CanvasRendererTest, MeshesTheGeometryJobCannotReadAreRefusedAndThePreviousOneKept)
{
    CanvasRenderer& renderer = Element();
    // The payload of the quad the element was made with. The refused mesh must leave this same
    // pointer in place, not merely an equal mesh.
    SharedMeshData* kept = renderer.GetMeshData();
    ASSERT_NE(nullptr, kept);
    Mesh& floatColours = MakeQuadMesh(Rectf(0, 0, 1, 1), ColorRGBA32(255, 255, 255, 255));
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1)};
    // Setting colours as floats gives the mesh's colour channel a format the canvas does not read.
    // Everything else about the quad stays drawable.
    floatColours.SetColors(colors, 4);
    floatColours.SetName("float colours");
    LogCapture log;
    renderer.SetMesh(&floatColours);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("cannot draw the mesh 'float colours': its")) << log.Errors()[0];
    EXPECT_NE(std::string::npos, log.Errors()[0].find("The mesh is not used.")) << log.Errors()[0];
    EXPECT_EQ(kept, renderer.GetMeshData());
}

// Calls the check directly on hand-made mesh data, so it needs no canvas and no fixture.
TEST(CanvasMeshCheck, ChannelsOutsideTheReadLayoutsAndIndicesOutsideTheirRangesAreNamed)
{
    const uint32_t kPositionColourUV = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    struct Case
    {
        const char* name;
        uint32_t channels;
        ShaderChannel channel;
        ChannelFormatDimension format;
        std::vector<uint16_t> indices;
        const char* expected;  // a part of the reason, or "" when drawable
    };
    const Case cases[] = {
        {"default layouts", kPositionColourUV, kShaderChannelVertex, {kChannelFormatFloat, 3}, {0, 1, 2, 2, 3, 0}, ""},
        {"four-component positions", kPositionColourUV, kShaderChannelVertex, {kChannelFormatFloat, 4}, {0, 1, 2}, ""},
        {"two-component positions", kPositionColourUV, kShaderChannelVertex, {kChannelFormatFloat, 2}, {0, 1, 2}, "vertex channel has 2"},
        {"half positions", kPositionColourUV, kShaderChannelVertex, {kChannelFormatFloat16, 4}, {0, 1, 2}, "format 1"},
        {"float colours", kPositionColourUV, kShaderChannelColor, {kChannelFormatFloat, 4}, {0, 1, 2}, "color channel"},
        {"one uv component", kPositionColourUV, kShaderChannelTexCoord0, {kChannelFormatFloat, 1}, {0, 1, 2}, "channel has 1"},
        {"three tangent components", kPositionColourUV | kShaderChannelMaskTangent, kShaderChannelTangent, {kChannelFormatFloat, 3}, {0, 1, 2},
         "channel has 3"},
        {"an index past the vertices", kPositionColourUV, kShaderChannelVertex, {kChannelFormatFloat, 3}, {0, 1, 4}, "uses vertex 4"},
    };
    for (const Case& c : cases)
    {
        // Each row starts from the default layout and replaces one channel, so the reason can only
        // come from that channel or from the row's indices.
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[c.channel] = c.format;
        // There are four vertices, so 3 is the last valid index and the 4 in the last row is the
        // first one past the end. The caller owns the data and has to release it.
        SharedMeshData* data = uitest::MakeMeshDataWithLayout(c.channels, layout, 4, c.indices);
        const std::string reason = UI::CheckCanvasMeshData(*data);
        // Drawable rows need a branch of their own: searching for an empty string succeeds in any
        // text, so a wrongly given reason would pass the check below.
        if (c.expected[0] == '\0')
            EXPECT_EQ("", reason) << c.name;
        else
            EXPECT_NE(std::string::npos, reason.find(c.expected)) << c.name << ": " << reason;
        data->Release();
    }
    // A submesh whose range leaves the index buffer, or names vertices the mesh lacks.
    SharedMeshData* data = uitest::MakeMeshDataWithLayout(kPositionColourUV, VertexLayouts::kVertexChannelsDefault, 4, {0, 1, 2});
    // One index more than the buffer's three.
    data->m_SubMeshes[0].indexCount = 4;
    EXPECT_NE(std::string::npos, UI::CheckCanvasMeshData(*data).find("outside its index buffer"));
    // The index count is put right again, so that the next reason comes from the vertex range
    // alone.
    data->m_SubMeshes[0].indexCount = 3;
    data->m_SubMeshes[0].vertexCount = 5;
    EXPECT_NE(std::string::npos, UI::CheckCanvasMeshData(*data).find("names vertices 0 to 5 of 4"));
    data->Release();
}

TEST_F(CanvasRendererTest, AMeshWrittenAfterSetMeshLeavesTheTakenPayloadAlone)
{
    CanvasRenderer& renderer = Element(Rectf(0, 0, 10, 10));
    Mesh& mesh = MakeQuadMesh(Rectf(0, 0, 10, 10), ColorRGBA32(255, 255, 255, 255));
    renderer.SetMesh(&mesh);
    // The renderer now holds the mesh's payload at the time of the call. The mesh has to write
    // into another one from here on, or the canvas would see counts change beneath it.
    SharedMeshData* taken = renderer.GetMeshData();
    const uint32_t vertexCount = taken->m_VertexData.GetVertexCount();
    // The script grows the mesh to 64 vertices and draws them all.
    std::vector<Vector3f> positions(64, Vector3f(1, 2, 0));
    std::vector<uint16_t> indices;
    // 63 triangles that reach up to vertex 63. Drawn against the old four vertices, nearly all of
    // them would read past the end.
    for (uint16_t i = 0; i < 63; ++i)
        indices.insert(indices.end(), {i, uint16_t(i + 1), 0});
    mesh.SetVertices(positions.data(), 64);
    mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    EXPECT_EQ(taken, renderer.GetMeshData());
    EXPECT_EQ(vertexCount, taken->m_VertexData.GetVertexCount());
    EXPECT_EQ(6u, taken->m_SubMeshes[0].indexCount);
    UpdateCanvases();
    // The update must go on using the payload it took: 4 vertices here and 6 indices in the draw,
    // not 64 and 189.
    EXPECT_EQ(4, renderer.GetPotentialVertexCount());
    Manager().RenderOverlays();
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ(6u, Device().draws[0].indices.size());
    // The test device counts indices that point outside the bound vertices, so a mix of old
    // vertices and new indices would show up here.
    EXPECT_EQ(0, Device().draws[0].outOfBoundsReads);
}

TEST_F(CanvasRendererTest, AnInactiveRendererKeepsItsChangesUntilItIsActiveExceptAClear)
{
    CanvasRenderer& first = Element();
    CanvasRenderer& second = Element();
    UpdateCanvases();
    second.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    second.SetColor(ColorRGBAf(0, 1, 0, 1));
    UpdateCanvases();
    EXPECT_EQ(0x840, second.GetDirtySyncTypes()) << "nothing synced while inactive";
    // The canvas's instruction still has the old white, although the renderer itself already holds
    // green.
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), InstructionOf(second).color);
    // Back on, the kept changes go with its next one.
    second.GetGameObject().Activate();
    // SetShouldCull and EnableRectClipping give the active renderer new changes. The sync that
    // follows carries the green set earlier along with them.
    second.SetShouldCull(false);
    second.EnableRectClipping(Rectf(0, 0, 5, 5));
    UpdateCanvases();
    EXPECT_EQ(0, second.GetDirtySyncTypes());
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), InstructionOf(second).color);
    EXPECT_TRUE(InstructionOf(second).clipping);

    // A clear is synced at once, also on an inactive game object.
    first.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    // The exception to the rule above: the instruction loses its mesh in the next update instead
    // of waiting for the renderer to be activated.
    first.Clear();
    UpdateCanvases();
    EXPECT_EQ(0, first.GetDirtySyncTypes());
    EXPECT_EQ(nullptr, InstructionOf(first).meshData);
    EXPECT_EQ(0, InstructionOf(first).usedCount);
    EXPECT_EQ(1u, DrawOverlays().size()) << "only the second element draws";
}

TEST_F(CanvasRendererTest, ReparentingMovesTheInstructionToTheNewCanvas)
{
    UI::Canvas& other = MakeCanvas("other", UI::Canvas::ScreenOverlay, nullptr, 1);
    CanvasRenderer& renderer = Element();
    UpdateCanvases();
    ASSERT_EQ(m_Canvas, renderer.GetCanvas());
    TransformOf(renderer).SetParent(&TransformOf(other), Transform::kKeepLocalValues);
    // The link moves within SetParent itself, before any update. The instruction lists follow only
    // at the next UpdateCanvases(), which is what the rebuild flags ask for.
    EXPECT_EQ(&other, renderer.GetCanvas());
    EXPECT_NE(0, m_Canvas->GetCanvasData().flags & UI::kCanvasDataRebuild) << "the old canvas rebuilds";
    EXPECT_NE(0, other.GetCanvasData().flags & UI::kCanvasDataRebuild) << "and the new one";
    UpdateCanvases();
    EXPECT_TRUE(m_Canvas->GetCanvasData().instructions.empty());
    ASSERT_EQ(1u, other.GetCanvasData().instructions.size());
    // The handle must point into the new canvas's data; left on the old one, it would index a list
    // that is now empty.
    EXPECT_EQ(&other.GetCanvasData(), renderer.GetHandle().canvasData);
}

TEST_F(CanvasRendererTest, MovingTheCanvasKeepsTheBatchesUnlessItIsPixelPerfect)
{
    UI::Canvas& world = MakeCanvas("world", UI::Canvas::World);
    CanvasRenderer& renderer = MakeElement("element", TransformOf(world), Rectf(0, 0, 1, 1));
    UpdateCanvases();
    // The canvas moves and the element does not move relative to it, so batches built in the
    // canvas's space remain valid.
    TransformOf(world).SetPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(0x13, renderer.GetDirtySyncTypes()) << "transform, rectangle and clip without a rebatch";

    CanvasRenderer& overlay = Element();
    m_Canvas->SetPixelPerfect(true);
    // Syncs the switch to pixel perfect first, so that the mask below comes from the scale change
    // alone. It is the 0x13 of the world canvas plus the rebatch bit 0x800.
    UpdateCanvases();
    m_Canvas->SetScaleFactor(2);
    EXPECT_EQ(0x813, overlay.GetDirtySyncTypes()) << "a pixel-perfect canvas's elements rebatch";
    UpdateCanvases();
}

TEST_F(CanvasRendererTest, ARendererOutlivingItsCanvasForgetsIt)
{
    CanvasRenderer& renderer = Element();
    // With a pop instruction the renderer holds two handles into the canvas's data, and both have
    // to be detached when the canvas goes.
    renderer.SetHasPopInstruction(true);
    UpdateCanvases();
    ASSERT_TRUE(renderer.IsAttached());
    DestroyObjectHighLevel(m_Canvas, true);
    // The fixture's pointer is cleared because the canvas is gone; Element() cannot be used in
    // this test from here on.
    m_Canvas = nullptr;
    EXPECT_EQ(nullptr, renderer.GetCanvas());
    EXPECT_FALSE(renderer.IsAttached());
    EXPECT_FALSE(renderer.GetPopHandle().IsAttached());
    // Everything a script may still do touches no freed canvas.
    renderer.SetColor(ColorRGBAf(0, 0, 1, 1));
    renderer.SetMesh(&MakeQuadMesh(Rectf(0, 0, 2, 2), ColorRGBA32(255, 255, 255, 255)));
    renderer.UpdatePotentialMeshCounts();
    TransformOf(renderer).SetPosition(Vector3f(1, 1, 0));
    UpdateCanvases();
    // A new canvas above it takes it.
    UI::Canvas& again = MakeCanvas("again", UI::Canvas::ScreenOverlay);
    TransformOf(renderer).SetParent(&TransformOf(again), Transform::kKeepLocalValues);
    UpdateCanvases();
    EXPECT_EQ(&again, renderer.GetCanvas());
    ASSERT_TRUE(renderer.IsAttached());
    // The blue was set while the renderer had no canvas. It was kept on the renderer and reaches
    // the instruction made for it on the new canvas.
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), InstructionOf(renderer).color);
}
