/*
 * Checks that a mesh renderer follows the mesh held by the mesh filter beside it on the same game
 * object. The tests hand a mesh to the filter through SetSharedMesh, then read the outcome from
 * the renderer: its cached mesh, local box, scene node and static batch state. Meshes come from
 * MakeMesh, whose quads sit at known x positions, so expected boxes can be worked out by hand.
 * Tests that need a scene handle run UpdatePass first, because the renderer's node is read after
 * that pass. The last test reads the same boxes through the game object bounds functions.
 */
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Renderers/RendererTestSupport.h"

namespace
{
class MeshRendererTest : public RendererTest
{
protected:
    void TearDown() override
    {
        // The base fixture tears down first, so meshes the test has left alive still exist while
        // it does.
        RendererTest::TearDown();
        // A test may have destroyed a mesh itself, as the deletion test does; its ID then resolves
        // to null and is skipped rather than destroyed twice.
        for (int id : m_Meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    // A mesh of one quad per submesh; submesh i lies at x = 10 * i.
    Mesh& MakeMesh(int subMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        // Submesh s owns vertices 4 * s to 4 * s + 3. For s = 2 these are vertices 8 to 11,
        // spanning x = 20 to 21.
        for (int s = 0; s < subMeshes; ++s)
            for (Vector3f corner : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)})
                positions.push_back(corner + Vector3f(10.0f * s, 0, 0));
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        // The submesh count is set before the loop below, which addresses submeshes by index.
        mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshes));
        for (int s = 0; s < subMeshes; ++s)
        {
            // The quad splits into two triangles that share the diagonal from corner 0 to corner
            // 2. Submesh 1 has b = 4 and gets 4, 5, 6 and 4, 6, 7. Indices are 16-bit, so the
            // largest, 4 * s + 3, must stay within 65535.
            const uint16_t b = static_cast<uint16_t>(4 * s);
            const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
            mesh->SetIndices(quad, 6, s, kPrimitiveTriangles);
        }
        return *mesh;
    }

    // The game object must already have a mesh renderer, since the queried pointer is dereferenced
    // directly.
    MeshRenderer& RendererOf(Vezod::GameObject& gameObject)
    {
        return *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
    }
    MeshFilter& FilterOf(Vezod::GameObject& gameObject)
    {
        return *static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID));
    }

    static AABB LocalBox(MeshRenderer& renderer)
    {
        AABB box;
        renderer.GetLocalAABB(box);
        return box;
    }

    // Instance IDs rather than pointers, so that teardown can tell whether a mesh still exists.
    std::vector<int> m_Meshes;
};

// The filter gets its mesh before the renderer exists, and SetSharedMesh is not called again, so
// the renderer has to pick the mesh up when it is added.
TEST_F(MeshRendererTest, ARendererAddedAfterTheFilterDrawsTheFiltersMesh)
{
    Mesh& mesh = MakeMesh(1);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", nullptr);
    FilterOf(gameObject).SetSharedMesh(&mesh);
    std::string error;
    ASSERT_NE(AddComponent(gameObject, kMeshRendererClassID, nullptr, &error), nullptr) << error;
    MeshRenderer& renderer = RendererOf(gameObject);
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
    EXPECT_EQ(renderer.GetMesh(), static_cast<RenderableMesh*>(&mesh));
    EXPECT_EQ(renderer.GetMeshIDSmall(), mesh.GetMeshID());
    UpdatePass();
    ASSERT_TRUE(renderer.IsInScene());
    // The object has not been moved or scaled, so the world centre equals the mesh's own, (0.5,
    // 0.5, 0).
    EXPECT_EQ(Scene().GetBoundingBox(renderer.GetSceneHandle()).GetCenter(), mesh.GetBounds().GetCenter());
}

TEST_F(MeshRendererTest, ChangingTheMeshOfAStaticallyBatchedRendererDropsItsSubsetIndices)
{
    Mesh& first = MakeMesh(1);
    Mesh& second = MakeMesh(3);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    FilterOf(gameObject).SetSharedMesh(&first);
    MeshRenderer& renderer = RendererOf(gameObject);
    // Mapping material 0 to submesh 0 is what turns the renderer into a statically batched one.
    renderer.SetSubsetIndex(0, 0);
    ASSERT_TRUE(renderer.IsStaticBatched());
    EXPECT_EQ(renderer.GetStaticBatchIndex(), static_cast<uint32_t>(first.GetInstanceID()));
    FilterOf(gameObject).SetSharedMesh(&second);
    EXPECT_FALSE(renderer.IsStaticBatched());
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0u);
    // The second mesh spans x = 0 to 21, centre 10.5. A subset index left over from the first mesh
    // would limit the box to submesh 0, centre 0.5.
    EXPECT_EQ(LocalBox(renderer).GetCenter(), second.GetBounds().GetCenter());
}

TEST_F(MeshRendererTest, StaticallyBatchedBoundsCoverTheMappedSubmeshesOnly)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> subsets;
        float minX, maxX;   // 0 and 0: the zero box
    };
    // Submesh s covers x = 10 * s to 10 * s + 1, so {2, 5} runs from 20 to 51. The mesh has
    // submeshes 0 to 5, which makes 6 the first value out of range.
    const Case cases[] = {
        {"submeshes 2 and 5", {2, 5}, 20, 51},
        {"one material", {5}, 50, 51},
        {"a stored value past the submeshes adds nothing", {2, 9}, 20, 21},
        {"no value names a submesh", {6, 0xFFFFFFFFu}, 0, 0},
    };
    Mesh& mesh = MakeMesh(6);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    FilterOf(gameObject).SetSharedMesh(&mesh);
    MeshRenderer& renderer = RendererOf(gameObject);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One empty material reference per subset keeps the two arrays the same length.
        dynamic_array<MaterialReference> materials(c.subsets.size(), MaterialReference(), kMemTempAlloc);
        dynamic_array<uint32_t> subsets(kMemTempAlloc);
        subsets.assign(c.subsets.begin(), c.subsets.end());
        renderer.SetMaterialArray(materials, subsets);
        renderer.BoundsChanged();
        const AABB box = LocalBox(renderer);
        EXPECT_FLOAT_EQ(box.GetMin().x, c.minX);
        EXPECT_FLOAT_EQ(box.GetMax().x, c.maxX);
        // The checks above look at x alone; for the zero box the extent must vanish in y and z
        // too.
        if (c.maxX == 0)
        {
            EXPECT_EQ(box.GetExtent(), Vector3f(0, 0, 0));
        }
    }
}

TEST_F(MeshRendererTest, DeletingTheMeshStopsDrawingAndANewMeshResumes)
{
    Mesh& mesh = MakeMesh(1);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    FilterOf(gameObject).SetSharedMesh(&mesh);
    MeshRenderer& renderer = RendererOf(gameObject);
    // The filter is not told to let go of the mesh; destroying it must clear the renderer's cached
    // pointer.
    DestroySingleObject(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    // A transform change while there is no mesh must still leave a usable, zero-sized box.
    renderer.TransformChanged();
    EXPECT_EQ(LocalBox(renderer).GetExtent(), Vector3f(0, 0, 0));
    Mesh& replacement = MakeMesh(2);
    FilterOf(gameObject).SetSharedMesh(&replacement);
    EXPECT_EQ(renderer.GetCachedMesh(), &replacement);
}

TEST_F(MeshRendererTest, MeshEditsMoveTheRenderersBounds)
{
    Mesh& mesh = MakeMesh(1);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    FilterOf(gameObject).SetSharedMesh(&mesh);
    MeshRenderer& renderer = RendererOf(gameObject);
    UpdatePass();
    // The handle is kept across the edit, so the checks below follow the same scene node.
    const int handle = renderer.GetSceneHandle();
    const Vector3f moved[4] = {{100, 0, 0}, {101, 0, 0}, {101, 1, 0}, {100, 1, 0}};
    mesh.SetVertices(moved, 4);
    EXPECT_TRUE(Scene().GetNode(handle).dirtyBounds);
    // Marking the node dirty does not compute the new box. The mesh bounds are recalculated first,
    // then the scene reads them: (100 + 101) / 2 = 100.5.
    mesh.RecalculateBounds();
    Scene().RecalculateDirtyBounds();
    EXPECT_FLOAT_EQ(Scene().GetBoundingBox(handle).GetCenter().x, 100.5f);
}

TEST_F(MeshRendererTest, ReadingTheFiltersMeshMakesOnePrivateCopy)
{
    Mesh& mesh = MakeMesh(1);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    MeshFilter& filter = FilterOf(gameObject);
    filter.SetSharedMesh(&mesh);
    Mesh* copy = filter.GetInstantiatedMesh();
    ASSERT_NE(copy, nullptr);
    // The filter made this copy, not MakeMesh, so it is added to the teardown list by hand.
    m_Meshes.push_back(copy->GetInstanceID());
    EXPECT_NE(copy, &mesh);
    EXPECT_EQ(filter.GetInstantiatedMesh(), copy);
    EXPECT_EQ(RendererOf(gameObject).GetCachedMesh(), copy);
}

TEST_F(MeshRendererTest, AMeshThatDoesNotResolveDrawsNothing)
{
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    // The reference is not null, yet no object has this ID, so the renderer must treat it like a
    // missing mesh.
    FilterOf(gameObject).SetSharedMesh(PPtr<Mesh>(424242));
    MeshRenderer& renderer = RendererOf(gameObject);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(LocalBox(renderer).GetExtent(), Vector3f(0, 0, 0));
}
}  // namespace

// Colliders fitted on creation, LOD groups and obstacles take a game object's
// bounds from its renderer: the renderers make themselves findable for that.
TEST_F(MeshRendererTest, TheGameObjectBoundsFunctionsReadTheRenderersBoxes)
{
    Mesh& mesh = MakeMesh(1);
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    FilterOf(gameObject).SetSharedMesh(&mesh);
    Transform& transform = *static_cast<Transform*>(gameObject.QueryComponentTransform());
    transform.SetPosition(Vector3f(5, 0, 0));
    transform.SetLocalScale(Vector3f(2, 2, 2));

    AABB world;
    ASSERT_TRUE(CalculateWorldAABB(gameObject, world));
    // Scale 2 and offset 5 turn the unit quad into x = 5 to 7 and y = 0 to 2. Extents are half
    // sizes, hence (1, 1, 0).
    EXPECT_EQ(world.GetCenter(), Vector3f(6, 1, 0));
    EXPECT_EQ(world.GetExtent(), Vector3f(1, 1, 0));
    AABB local;
    ASSERT_TRUE(CalculateLocalAABB(gameObject, local));
    EXPECT_EQ(local.GetCenter(), Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(local.GetExtent(), Vector3f(0.5f, 0.5f, 0));
    // The corners come back in world space: local ones would have x = 0 or 1.
    Vector3f corners[8];
    ASSERT_TRUE(CalculateAABBCornerVertices(gameObject, corners));
    for (const Vector3f& corner : corners)
        EXPECT_TRUE(corner.x == 5 || corner.x == 7) << corner.x;

    // Without a renderer, or with a mesh of no extent, there are no bounds.
    Vezod::GameObject& bare = MakeGameObject(nullptr);
    EXPECT_FALSE(CalculateWorldAABB(bare, world));
    // The box still held the result for the first object, so a failing call must overwrite it with
    // zero.
    EXPECT_EQ(world.GetExtent(), Vector3f::zero);
    FilterOf(gameObject).SetSharedMesh(nullptr);
    EXPECT_FALSE(CalculateWorldAABB(gameObject, world));
}
