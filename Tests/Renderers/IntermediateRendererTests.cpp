#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Renderers/RendererTestSupport.h"

namespace
{
// Holds what outlives a test body: the two camera lists and the id of the mesh. The mesh is kept
// by id, not by pointer, because one test destroys it itself.
class IntermediateRendererTest : public RendererTest
{
protected:
    void TearDown() override
    {
        // The installed lookup returns addresses inside this fixture, so it is removed before the
        // fixture goes. The camera lists are emptied next, while the mesh their renderers are
        // registered with still exists.
        SetCameraIntermediateRenderersLookup(nullptr);
        m_CameraA.Clear(0);
        m_CameraB.Clear(0);
        RendererTest::TearDown();
        // A mesh the test has already destroyed is no longer found by its id, which prevents a
        // second delete.
        if (Object* mesh = Object::IDToPointer(m_MeshID))
            DestroySingleObject(mesh);
        // Tests install a recording device from their own stack. It is gone once the body returns,
        // so the global pointer must not stay set.
        SetGfxDevice(nullptr);
    }

    // A flat square from (0, 0, 0) to (2, 2, 0), cut along its diagonal into one triangle per
    // submesh. Its box has center (1, 1, 0) and extent (1, 1, 0), which the box checks build on.
    // Only the last mesh made is remembered for teardown, so call it once per test.
    Mesh& MakeTwoSubmeshMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_MeshID = mesh->GetInstanceID();
        const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(2);
        const uint16_t a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
        mesh->SetIndices(a, 3, 0, kPrimitiveTriangles);
        mesh->SetIndices(b, 3, 1, kPrimitiveTriangles);
        return *mesh;
    }

    // Cameras stand in as addresses only: the lookup maps each to its own list.
    Camera* CameraA() { return reinterpret_cast<Camera*>(&m_CameraA); }
    Camera* CameraB() { return reinterpret_cast<Camera*>(&m_CameraB); }
    void InstallCameraLists()
    {
        // Undoes the cast of CameraA and CameraB. It holds only for those two addresses, and
        // neither may be used as a real Camera.
        SetCameraIntermediateRenderersLookup([](Camera& camera) { return reinterpret_cast<IntermediateRenderers*>(&camera); });
    }

    static Matrix4x4f Translation(float x)
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // Element 12 starts the fourth column of the column-major matrix, the x translation.
        matrix.m_Data[12] = x;
        return matrix;
    }

    IntermediateRenderers m_CameraA, m_CameraB;
    int m_MeshID = 0;
};

TEST_F(IntermediateRendererTest, MeshDrawsCleanTheirLayerAndSubmesh)
{
    struct Case
    {
        int layer, subMesh;
        int expectedLayer, expectedSubMesh;
    };
    // Layers outside 0..31 and submeshes outside the mesh's two fall back to 0. Layer 31 is the
    // last one kept, and submesh 2 is the first one past the end.
    const Case cases[] = {{3, 1, 3, 1}, {40, 3, 0, 0}, {-1, -2, 0, 0}, {31, 2, 31, 0}};
    Mesh& mesh = MakeTwoSubmeshMesh();
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer =
            AddMeshIntermediateRenderer(Translation(5), &mesh, MaterialReference(), c.layer, 1, true, c.subMesh, nullptr);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetLayer(), c.expectedLayer);
        EXPECT_EQ(renderer->GetLayerMask(), 1u << c.expectedLayer);
        EXPECT_EQ(renderer->GetSubsetIndex(0), c.expectedSubMesh);
        EXPECT_TRUE(renderer->IsVisibleInScene());
        EXPECT_EQ(renderer->GetRendererType(), kRendererIntermediate);
    }
    IntermediateRenderers& list = Scene().GetIntermediateRenderers();
    ASSERT_EQ(list.GetCount(), 4);
    // Node 1 comes from the second case, where layer 40 became 0.
    EXPECT_EQ(list.GetSceneNodes()[1].layer, 0u);
    // The world box is the mesh's through the matrix, made once.
    EXPECT_EQ(list.GetBoundingBoxes()[0].GetCenter(), Vector3f(6, 1, 0));
    EXPECT_EQ(list.GetBoundingBoxes()[0].GetExtent(), Vector3f(1, 1, 0));
}

TEST_F(IntermediateRendererTest, DeletingTheMeshBeforeDrawingMakesTheDrawANoOp)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Mesh& mesh = MakeTwoSubmeshMesh();
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(Translation(0), &mesh, MaterialReference(), 0, 1, true, 0, nullptr);
    // The renderer is registered with the mesh as a user; once the mesh is destroyed, the renderer
    // reports a null mesh.
    ASSERT_FALSE(mesh.GetIntermediateUsers().IsEmpty());
    DestroySingleObject(&mesh);
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_FALSE(renderer->AllowsBatching());
    ChannelAssigns channels;
    // Counted after the mesh is gone, so that calls made by its destruction are not blamed on the
    // draw.
    const size_t callsBefore = device.calls.size();
    renderer->Render(0, channels);
    EXPECT_EQ(device.calls.size(), callsBefore);
    // Clearing afterwards touches nothing of the mesh.
    Scene().ClearIntermediateRenderers();
    EXPECT_EQ(Scene().GetIntermediateObjectCount(), 0);
}

TEST_F(IntermediateRendererTest, ClearingTheListDestroysTheRenderersFromIndexOn)
{
    Mesh& mesh = MakeTwoSubmeshMesh();
    for (int i = 0; i < 5; ++i)
        AddMeshIntermediateRenderer(Translation(float(i)), &mesh, MaterialReference(), i, 0, false, 0, nullptr);
    IntermediateRenderers& list = Scene().GetIntermediateRenderers();
    const BaseRenderer* first = list.GetSceneNodes()[0].renderer;
    const BaseRenderer* second = list.GetSceneNodes()[1].renderer;
    list.Clear(2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetSceneNodes()[0].renderer, first);
    EXPECT_EQ(list.GetSceneNodes()[1].renderer, second);
    // The boxes shrink in step with the nodes: renderer 1 is the mesh center x of 1 moved by 1.
    EXPECT_EQ(list.GetBoundingBoxes()[1].GetCenter().x, 2.0f);
    // Destroyed renderers leave the mesh's users.
    EXPECT_FALSE(mesh.GetIntermediateUsers().IsEmpty());
    list.Clear(0);
    EXPECT_TRUE(mesh.GetIntermediateUsers().IsEmpty());
}

TEST_F(IntermediateRendererTest, CameraDrawsStayWithTheirCameraAndSceneDrawsGoToAllThenAway)
{
    InstallCameraLists();
    Mesh& mesh = MakeTwoSubmeshMesh();
    AddMeshIntermediateRenderer(Translation(0), &mesh, MaterialReference(), 0, 0, false, 0, CameraA());
    AddMeshIntermediateRenderer(Translation(0), &mesh, MaterialReference(), 0, 0, false, 0, nullptr);
    EXPECT_EQ(m_CameraA.GetCount(), 1);
    EXPECT_EQ(m_CameraB.GetCount(), 0);
    EXPECT_EQ(Scene().GetIntermediateObjectCount(), 1);
    // The frame ends: the scene's list is cleared after presenting.
    Scene().ClearIntermediateRenderers();
    EXPECT_EQ(Scene().GetIntermediateObjectCount(), 0);
    EXPECT_EQ(m_CameraA.GetCount(), 1);
}

TEST_F(IntermediateRendererTest, ACanvasBatchDrawsEachSubBatchWithItsOwnBlock)
{
    RecordingGfxDevice::Options options;
    options.captureGeometry = false;
    RecordingGfxDevice device(options);
    SetGfxDevice(&device);
    MaterialPropertyBlock block;
    block.AddPropertyFloat(Rizuzev::FastPropertyName(1), 0.5f);
    AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    CanvasBatchIntermediateRenderer* canvas = AddCanvasIntermediateRenderer(nullptr, nullptr, 24, nullptr, Translation(0), 7, bounds,
                                                                            MaterialReference(), 5, 0, false, nullptr);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetDistanceSortPriority(), 7);
    DrawBuffersRange range;
    range.indexCount = 3;
    canvas->AddSubBatch(range, &block);
    canvas->AddSubBatch(range, nullptr);
    canvas->AddSubBatch(range, &block);
    // Drops what was recorded during setup, leaving the calls of Render alone.
    device.calls.clear();
    ChannelAssigns channels;
    canvas->Render(0, channels);
    std::vector<std::string> kinds;
    for (const std::string& call : device.calls)
        kinds.push_back(call.substr(0, call.find(' ')));
    // The sub-batch without a block draws with no property call before it. The third sets its
    // block again, although it is the same one the first used.
    EXPECT_EQ(kinds, (std::vector<std::string>{"SetMaterialProperties", "DrawBuffers", "DrawBuffers", "SetMaterialProperties", "DrawBuffers"}));
}

TEST_F(IntermediateRendererTest, RenderModeSortBiasTable)
{
    const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 1000.0f}, {2, -1000.0f}, {3, 0.0f}, {-1, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(GetRenderModeSortBias(c.first), c.second) << c.first;
}
}  // namespace
