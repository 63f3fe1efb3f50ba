/*
 * Tests the bounds of game objects through a fake renderer whose boxes and matrices the tests set
 * by hand. The functions under test find the renderer through one global lookup callback, so the
 * fixture installs it before a test and removes it afterwards, and the last test counts on its
 * being gone. Game objects are told apart by address alone.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
class FakeRenderer : public RendererBoundsView
{
public:
    bool skinned = false;
    AABB world = AABB(Vector3f(5, 0, 0), Vector3f(1, 2, 3));
    AABB local = AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    bool dirty = false;
    int updates = 0;
    Matrix4x4f cachedWorld = Matrix4x4f::identity;
    // The matrix that UpdateTransformInfo() copies into cachedWorld. Setting it alone leaves the
    // cache out of date until that call.
    Matrix4x4f staleWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    Matrix4x4f localToWorld = Matrix4x4f::identity;

    bool IsSkinnedMeshRenderer() const override { return skinned; }
    AABB GetWorldAABB() override { return world; }
    AABB GetLocalAABB() override { return local; }
    bool IsTransformInfoDirty() const override { return dirty; }
    // Leaves the dirty flag set: the caller has to follow with ClearTransformInfoDirty(), or the
    // next query would refresh again.
    void UpdateTransformInfo() override
    {
        ++updates;
        cachedWorld = staleWorld;
    }
    void ClearTransformInfoDirty() override { dirty = false; }
    Matrix4x4f GetCachedWorldMatrix() const override { return cachedWorld; }
    Matrix4x4f GetWorldToLocalMatrix() const override { return worldToLocal; }
    Matrix4x4f GetLocalToWorldMatrix() const override { return localToWorld; }
};

// Stand-ins for game objects: the lookup only compares addresses.
int s_WithRenderer, s_WithoutRenderer;
FakeRenderer* s_Renderer = nullptr;

// The reference is made from an int, so it is good for its address and must not be used as an
// object.
Vezod::GameObject& AsGameObject(int& stand)
{
    return *reinterpret_cast<Vezod::GameObject*>(&stand);
}

RendererBoundsView* Lookup(Vezod::GameObject& gameObject)
{
    return &gameObject == &AsGameObject(s_WithRenderer) ? s_Renderer : nullptr;
}

class GameObjectBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Renderer = &renderer;
        SetRendererBoundsLookup(Lookup);
    }
    void TearDown() override
    {
        // The renderer is a member of the fixture and dies with it, so neither the lookup nor the
        // pointer may outlive the test.
        SetRendererBoundsLookup(nullptr);
        s_Renderer = nullptr;
    }
    FakeRenderer renderer;
};
}

TEST_F(GameObjectBounds, WorldBoundsOfRendererOrZero)
{
    AABB box;
    EXPECT_TRUE(CalculateWorldAABB(AsGameObject(s_WithRenderer), box));
    EXPECT_EQ(renderer.world, box);
    EXPECT_EQ(renderer.world, CalculateWorldAABB(AsGameObject(s_WithRenderer)));

    box = renderer.world;
    EXPECT_FALSE(CalculateWorldAABB(AsGameObject(s_WithoutRenderer), box));
    EXPECT_EQ(AABB::zero, box);

    // A zero extent means the renderer has no bounds.
    renderer.world = AABB(Vector3f(3, 3, 3), Vector3f(0, 0, 0));
    // The box holds other values before the failing call, which shows that it is overwritten with
    // zero. The renderer's centre (3, 3, 3) is dropped as well.
    box = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(CalculateWorldAABB(AsGameObject(s_WithRenderer), box));
    EXPECT_EQ(AABB::zero, box);
}

TEST_F(GameObjectBounds, LocalBoundsRefreshDirtyTransformInfoFirst)
{
    // The renderer sits 10 units along x under a parent-free transform that the
    // world-to-local matrix undoes, but only the refreshed cache knows that.
    renderer.staleWorld.SetTranslate(Vector3f(10, 0, 0));
    renderer.worldToLocal.SetTranslate(Vector3f(-10, 0, 0));
    renderer.dirty = true;
    AABB box;
    // After the refresh the shifts of +10 and -10 cancel and the local box comes back unchanged.
    // With the old identity cache the centre would be (-10, 1, 0).
    EXPECT_TRUE(CalculateLocalAABB(AsGameObject(s_WithRenderer), box));
    EXPECT_EQ(1, renderer.updates);
    EXPECT_FALSE(renderer.dirty);
    EXPECT_EQ(renderer.local, box);

    EXPECT_TRUE(CalculateLocalAABB(AsGameObject(s_WithRenderer), box));
    EXPECT_EQ(1, renderer.updates) << "clean info is not refreshed again";

    renderer.local.m_Extent = Vector3f(0, 0, 0);
    EXPECT_FALSE(CalculateLocalAABB(AsGameObject(s_WithRenderer), box));
    EXPECT_EQ(AABB::zero, box);
    EXPECT_FALSE(CalculateLocalAABB(AsGameObject(s_WithoutRenderer), box));
}

TEST_F(GameObjectBounds, LocalBoundsComposeTransformAndRendererMatrices)
{
    renderer.cachedWorld.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2), Vector3f(2, 2, 2));
    renderer.worldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    AABB box;
    // This overload takes the renderer itself, without the lookup. The cached matrix is applied
    // first and worldToLocal then undoes its shift; in the reverse order the centre's y would be 0
    // instead of 2. The dirty flag is false, so no refresh replaces the matrix set above.
    ASSERT_TRUE(CalculateLocalAABB(&renderer, box));
    // Scaled by 2 and turned a quarter about y: the centre (0, 1, 0) goes to (0, 2, 0).
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 2, 0), box.m_Center, 1e-5f));
    EXPECT_TRUE(CompareApproximately(Vector3f(2, 2, 2), box.m_Extent, 1e-5f));
}

TEST_F(GameObjectBounds, CornerVertices)
{
    Vector3f corners[8];
    for (Vector3f& c : corners)
        c = Vector3f(-9, -9, -9);
    EXPECT_FALSE(CalculateAABBCornerVertices(AsGameObject(s_WithoutRenderer), corners));
    EXPECT_EQ(Vector3f(-9, -9, -9), corners[0]) << "untouched without a renderer";

    renderer.localToWorld.SetTranslate(Vector3f(0, 0, 100));
    EXPECT_TRUE(CalculateAABBCornerVertices(AsGameObject(s_WithRenderer), corners));
    // The local box spans (-1, 0, -1) to (1, 2, 1) and moves 100 along z. Corner 0 is the minimum
    // and corner 7 the maximum.
    EXPECT_EQ(Vector3f(-1, 0, 99), corners[0]);
    EXPECT_EQ(Vector3f(1, 2, 101), corners[7]);

    // Skinned renderers report world bounds, already placed.
    renderer.skinned = true;
    EXPECT_TRUE(CalculateAABBCornerVertices(AsGameObject(s_WithRenderer), corners));
    // The centre (5, 0, 0) minus the extent (1, 2, 3). Applying localToWorld here too would turn z
    // = -3 into 97.
    EXPECT_EQ(Vector3f(4, -2, -3), corners[0]);
    EXPECT_EQ(Vector3f(6, 2, 3), corners[7]);

    renderer.world.m_Extent = Vector3f(0, 0, 0);
    EXPECT_FALSE(CalculateAABBCornerVertices(AsGameObject(s_WithRenderer), corners));
}

TEST(GameObjectBoundsLookup, NoLookupMeansNoRenderer)
{
    int stand = 0;
    AABB box;
    // A plain TEST runs without the fixture, so no lookup is installed for this call.
    EXPECT_FALSE(CalculateWorldAABB(*reinterpret_cast<Vezod::GameObject*>(&stand), box));
    EXPECT_EQ(AABB::zero, box);
}
