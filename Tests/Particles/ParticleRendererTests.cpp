// The particle renderer's systems and bounds without drawing: which systems
// of the hierarchy a renderer takes in, and the bounds it merges from them
// in its own space.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace particle_renderer_tests
{
class ParticleRendererTest : public ParticleTest
{
protected:
    // A stopped system with count particles, under the parent when given,
    // with or without a renderer of its own.
    ParticleSystem& Make(const char* name, int count, ParticleSystem* parent, bool renderer, const Vector3f& position = Vector3f(0, 0, 0))
    {
        ParticleSystem& system = MakeIdleSystem(name);
        if (!renderer)
            DestroyObjectHighLevel(system.GetRenderer());
        if (parent != nullptr)
            QueryTransform(system.GetGameObject())->SetParent(QueryTransform(parent->GetGameObject()));
        QueryTransform(system.GetGameObject())->SetPosition(position);
        if (count > 0)
            ParticleScene::PutParticles(system, count, 10.0f);
        return system;
    }
};
}  // namespace particle_renderer_tests
using particle_renderer_tests::ParticleRendererTest;

TEST_F(ParticleRendererTest, DrawnSystemsAreTheRootAndItsRendererLessDescendants)
{
    // root (renderer, 0)
    //   a (10) - b (5)
    //   c (own renderer, 7) - d (3)
    //   plain game object without a system - f (4)
    ParticleSystem& root = Make("root", 0, nullptr, true);
    ParticleSystem& a = Make("a", 10, &root, false);
    ParticleSystem& b = Make("b", 5, &a, false);
    ParticleSystem& c = Make("c", 7, &root, true);
    ParticleSystem& d = Make("d", 3, &c, false);
    Vezod::GameObject& plain = *CreateGameObject("plain", "Transform", nullptr);
    QueryTransform(plain)->SetParent(QueryTransform(root.GetGameObject()));
    ParticleSystem& f = Make("f", 4, nullptr, false);
    QueryTransform(f.GetGameObject())->SetParent(QueryTransform(plain));

    uint32_t total = 0;
    ParticleSystemRenderer::CalculateTotalParticleCount(total, root, true);
    EXPECT_EQ(15u, total) << "the root, a and b";
    total = 0;
    ParticleSystemRenderer::CalculateTotalParticleCount(total, c, true);
    EXPECT_EQ(10u, total) << "c draws itself and d";

    (void)b, (void)d;
    DestroyGameObjectHierarchy(plain);

    // The same walk keeps axes of rotation (on systems that have no
    // particles yet: scripts' particles bring their own).
    ParticleSystem& root2 = Make("root 2", 0, nullptr, true);
    ParticleSystem& a2 = Make("a 2", 0, &root2, false);
    ParticleSystem& c2 = Make("c 2", 0, &root2, true);
    ParticleSystem& d2 = Make("d 2", 0, &c2, false);
    ParticleSystemRenderer::SetUsesAxisOfRotationRec(root2, true);
    EXPECT_TRUE(root2.GetParticles().usesAxisOfRotation);
    EXPECT_TRUE(a2.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(c2.GetParticles().usesAxisOfRotation);
    EXPECT_FALSE(d2.GetParticles().usesAxisOfRotation);

    // A renderer in mesh mode keeps axes on what it draws from the next step on.
    ParticleSystem& other = Make("mesh root", 0, nullptr, true);
    ParticleSystem& child = Make("mesh child", 0, &other, false);
    other.GetRenderer()->SetRenderMode(kRenderMesh);
    other.Play(false);
    scene.RunFrame(0.02f);
    EXPECT_TRUE(child.GetParticles().usesAxisOfRotation);
}

TEST_F(ParticleRendererTest, BoundsOfDescendantsComeIntoTheRootRenderersSpace)
{
    // The root at (5, 0, 0), turned 90 degrees about +y: its local +x is
    // world -z.
    ParticleSystem& root = Make("root", 0, nullptr, true, Vector3f(5, 0, 0));
    QueryTransform(root.GetGameObject())->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    root.TransformChanged();
    root.GetState().bounds = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // A world-space child whose box sits at world (20, 0, 0) ± 1.
    ParticleSystem& world = Make("world child", 0, &root, false);
    world.SetSimulationSpace(1);
    world.GetState().bounds = MinMaxAABB(Vector3f(19, -1, -1), Vector3f(21, 1, 1));
    // A local-space child at world (5, 3, 0) whose box is its local origin ± 0.5.
    ParticleSystem& local = Make("local child", 0, &root, false, Vector3f(5, 3, 0));
    local.TransformChanged();
    local.GetState().bounds = MinMaxAABB(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f));

    ParticleSystemRenderer& renderer = *root.GetRenderer();
    MinMaxAABB box;
    renderer.CombineBoundsRec(root, box, true);
    // World +x is the root's local +z: world (20, 0, 0) lies at (0, 0, 15).
    const Vector3f worldChildInRoot(0, 0, 15);
    const Vector3f localChildInRoot(0, 3, 0);
    for (const Vector3f& p : {worldChildInRoot, localChildInRoot, Vector3f(0, 0, 0)})
    {
        EXPECT_LE(box.m_Min.x, p.x + 1e-4f);
        EXPECT_LE(box.m_Min.y, p.y + 1e-4f);
        EXPECT_LE(box.m_Min.z, p.z + 1e-4f);
        EXPECT_GE(box.m_Max.x, p.x - 1e-4f);
        EXPECT_GE(box.m_Max.y, p.y - 1e-4f);
        EXPECT_GE(box.m_Max.z, p.z - 1e-4f);
    }
    ExpectVector(Vector3f(-1, -1, -1), box.m_Min, 1e-4f);
    ExpectVector(Vector3f(1, 3.5f, 16), box.m_Max, 1e-4f);

    // The particle update hands the merged box to the renderer.
    ParticleSystem::Update2(root, root.GetReadOnlyState(), root.GetState());
    ExpectVector(Vector3f(0, 1.25f, 7.5f), renderer.GetLocalAABB().GetCenter(), 1e-4f);
    ExpectVector(Vector3f(1, 2.25f, 8.5f), renderer.GetLocalAABB().GetExtent(), 1e-4f);
}

TEST_F(ParticleRendererTest, SheetFramesOfCombinedSystemsKeepEachSystemsRange)
{
    // A draw of two systems' particles, the first without a sheet module and
    // the second and third with one: the frames of one system's range are
    // made once and left alone by the next system's.
    ParticleSystem& plain = Make("plain", 2, nullptr, true);
    ParticleSystem& sheetA = Make("sheet a", 2, nullptr, true);
    ParticleSystem& sheetB = Make("sheet b", 2, nullptr, true);
    for (ParticleSystem* s : {&sheetA, &sheetB})
    {
        UVModule& uv = s->GetUVModule();
        uv.enabled = true;
        uv.frameOverTime.SetScalar(s == &sheetA ? 0.25f : 0.5f);
    }
    ParticleSystemParticles combined;
    combined.array_reserve(6);
    combined.array_resize(6);
    std::vector<ColorRGBA32> colors(6);
    std::vector<float> sizes(6);
    ParticleSystemParticlesTempData temp;
    temp.color = colors.data();
    temp.size = sizes.data();
    temp.particleCount = 6;
    ParticleSystem* order[3] = {&plain, &sheetA, &sheetB};
    for (int k = 0; k < 3; ++k)
    {
        combined.array_merge_preallocated(order[k]->GetParticles(), size_t(k) * 2, false, false);
        ParticleSystem::UpdateModulesNonIncremental(*order[k], combined, temp, size_t(k) * 2, size_t(k) * 2 + 2);
    }
    ASSERT_NE(nullptr, temp.sheetIndex) << "made on first use";
    EXPECT_EQ((std::vector<float>{0, 0, 0.25f, 0.25f, 0.5f, 0.5f}), std::vector<float>(temp.sheetIndex, temp.sheetIndex + 6));
    VEZOD_FREE(kMemTempAlloc, temp.sheetIndex);
}
