// Halos: the manager's handles and order, the strip of 21 vertices per halo
// against the fan table, the fade between one and two radii, culling, the
// 3120-halo cap, the component's registration, and halos drawn by a camera
// on the GL core device, read back and written to PNG.
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Environment/Halo.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Environment/EffectsTestSupport.h"

using envtest::Pixel;

namespace
{
// Every vertex of one halo: rim offset in radii (kind 1) or the raised
// centre (kind 0), and the texture coordinate.
struct HaloTableRow
{
    int kind;
    float dx, dy, u, v;
};
const HaloTableRow kHaloFanTable[21] = {
    {0, 0, 0, 0.5f, 0.5f}, {0, 0, 0, 0.5f, 0.5f}, {1, -1, 0, 0, 0.5f},   {0, 0, 0, 0.5f, 0.5f}, {1, -1, -1, 0, 0},     {0, 0, 0, 0.5f, 0.5f},
    {1, 0, -1, 0.5f, 0},   {0, 0, 0, 0.5f, 0.5f}, {1, 1, -1, 1, 0},      {0, 0, 0, 0.5f, 0.5f}, {1, 1, 0, 1, 0.5f},    {0, 0, 0, 0.5f, 0.5f},
    {1, 1, 1, 1, 1},       {0, 0, 0, 0.5f, 0.5f}, {1, 0, 1, 0.5f, 1},    {0, 0, 0, 0.5f, 0.5f}, {1, -1, 1, 0, 1},      {0, 0, 0, 0.5f, 0.5f},
    {1, -1, 0, 0, 0.5f},   {0, 0, 0, 0.5f, 0.5f}, {0, 0, 0, 0.5f, 0.5f}};

// A camera at the origin looking down -z: world and camera space agree.
const Matrix4x4f kIdentityView = Matrix4x4f::identity;

class HaloManagerTest : public ::testing::Test
{
protected:
    HaloManager manager;
};

TEST_F(HaloManagerTest, HandlesRiseKeepOrderAndAreNeverReusedAfterTheListEmpties)
{
    EXPECT_EQ(1, manager.AddHalo());
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_EQ(3, manager.AddHalo());
    manager.DeleteHalo(2, nullptr);
    ASSERT_EQ(2u, manager.GetHalos().size());
    EXPECT_EQ(1, manager.GetHalos()[0].handle);
    EXPECT_EQ(3, manager.GetHalos()[1].handle);
    EXPECT_EQ(4, manager.AddHalo());
    // Unknown handles change nothing.
    manager.UpdateHalo(99, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 7.0f, 2, nullptr);
    manager.DeleteHalo(99, nullptr);
    EXPECT_EQ(3u, manager.GetHalos().size());
    // Deleting the last halo must not hand its number to the next one: its
    // old owner would move that halo.
    manager.DeleteHalo(4, nullptr);
    manager.DeleteHalo(3, nullptr);
    manager.DeleteHalo(1, nullptr);
    EXPECT_TRUE(manager.GetHalos().empty());
    EXPECT_EQ(5, manager.AddHalo());
    const HaloManager::Halo& fresh = manager.GetHalos()[0];
    EXPECT_EQ(Vector3f(0, 0, 0), fresh.position);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), fresh.color);
    EXPECT_EQ(1.0f, fresh.size);
    EXPECT_EQ(1u, fresh.layers);
}

TEST_F(HaloManagerTest, EachHaloIsTheTwentyOneVertexFanOfTheTable)
{
    const Vector3f centre(1.5f, -2.0f, -20.0f);
    const float s = 3.0f;
    manager.UpdateHalo(manager.AddHalo(), centre, ColorRGBA32(10, 20, 30, 40), s, 1, nullptr);
    manager.UpdateHalo(manager.AddHalo(), centre + Vector3f(5, 0, 0), ColorRGBA32(50, 60, 70, 80), s, 1, nullptr);
    std::vector<HaloVertex> vertices(2 * 21);
    ASSERT_EQ(42, manager.WriteVertices(kIdentityView, ~0u, false, false, vertices.data()));
    for (int halo = 0; halo < 2; ++halo)
        for (int i = 0; i < 21; ++i)
        {
            const HaloVertex& v = vertices[halo * 21 + i];
            const HaloTableRow& row = kHaloFanTable[i];
            const Vector3f c = centre + Vector3f(5.0f * halo, 0, 0);
            EXPECT_FLOAT_EQ(c.x + row.dx * s, v.position[0]) << halo << " " << i;
            EXPECT_FLOAT_EQ(c.y + row.dy * s, v.position[1]) << halo << " " << i;
            EXPECT_FLOAT_EQ(row.kind == 0 ? c.z + 0.333f * s : c.z, v.position[2]) << halo << " " << i;
            EXPECT_EQ(row.u, v.uv[0]) << i;
            EXPECT_EQ(row.v, v.uv[1]) << i;
            const uint8_t expected[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
            EXPECT_EQ(0, std::memcmp(expected[halo], v.color, 4)) << i;
        }
    // Swapped vertex colours are packed blue first.
    ASSERT_EQ(42, manager.WriteVertices(kIdentityView, ~0u, false, true, vertices.data()));
    const uint8_t swapped[4] = {30, 20, 10, 40};
    EXPECT_EQ(0, std::memcmp(swapped, vertices[0].color, 4));
}

TEST_F(HaloManagerTest, FadeCullingAndLinearColours)
{
    struct Case
    {
        float z;         // camera-space depth of the centre (radius 2)
        uint32_t layers;
        int vertices;
        uint8_t red;     // of 200
    };
    const Case cases[] = {
        {-4.0f, 1, 21, 200},   // two radii: unchanged
        {-3.0f, 1, 21, 100},   // m = 129: 200 * 129 / 256
        {-2.0f, 1, 21, 0},     // one radius: multiplier 1/256
        {-1.9f, 1, 0, 0},      // closer than one radius
        {5.0f, 1, 0, 0},       // behind the camera
        {-10.0f, 1u << 4, 0, 0},  // on a layer the camera does not render
    };
    for (const Case& c : cases)
    {
        HaloManager local;
        local.UpdateHalo(local.AddHalo(), Vector3f(0, 0, c.z), ColorRGBA32(200, 200, 200, 255), 2.0f, c.layers, nullptr);
        HaloVertex vertices[21];
        const int written = local.WriteVertices(kIdentityView, ~(1u << 4), false, false, vertices);
        ASSERT_EQ(c.vertices, written) << c.z;
        if (written > 0)
        {
            EXPECT_EQ(c.red, vertices[0].color[0]) << c.z;
        }
    }
    // A linear target takes the linearised colour, alpha requantised.
    HaloManager linear;
    linear.UpdateHalo(linear.AddHalo(), Vector3f(0, 0, -10), ColorRGBA32(128, 255, 0, 77), 1.0f, 1, nullptr);
    HaloVertex v[21];
    ASSERT_EQ(21, linear.WriteVertices(kIdentityView, ~0u, true, false, v));
    EXPECT_EQ(static_cast<uint8_t>(GammaToLinearSpace(128 / 255.0f) * 255.0f + 0.5f), v[0].color[0]);
    EXPECT_EQ(255, v[0].color[1]);
    EXPECT_EQ(0, v[0].color[2]);
    EXPECT_EQ(77, v[0].color[3]);
}

TEST_F(HaloManagerTest, OnlyTheFirst3120HalosAreWritten)
{
    for (int i = 0; i < HaloManager::kMaxHalos + 5; ++i)
        manager.UpdateHalo(manager.AddHalo(), Vector3f(0, 0, -10), ColorRGBA32(1, 1, 1, 1), 1.0f, 1, nullptr);
    std::vector<HaloVertex> vertices(size_t(HaloManager::kMaxHalos) * 21);
    EXPECT_EQ(65520, manager.WriteVertices(kIdentityView, ~0u, false, false, vertices.data()));
}

class HaloGLTest : public EffectsGLTest
{
};

TEST_F(HaloGLTest, OutsideTheRenderManagersLifeLightsGetNoHalo)
{
    ASSERT_NE(nullptr, GetHaloManager());
    CleanupHaloManager();
    EXPECT_EQ(nullptr, GetHaloManager());
    // A light asking now (awake before the render manager, or at shutdown)
    // gets no handle, and its updates and deletions are ignored.
    ILightHalos* halos = GetLightHalos();
    ASSERT_NE(nullptr, halos);
    EXPECT_EQ(0, halos->AddHalo());
    halos->UpdateHalo(1, Vector3f(0, 0, 0), ColorRGBA32(1, 1, 1, 1), 1.0f, 1, nullptr);
    halos->DeleteHalo(1, nullptr);
    InitializeHaloManager();
    ASSERT_NE(nullptr, GetHaloManager());
    int registered = 0;
    for (const auto& entry : GetRenderManager().GetRenderables())
        registered += entry.second == GetHaloManager() && entry.first == 3000 ? 1 : 0;
    EXPECT_EQ(1, registered);
}

TEST_F(HaloGLTest, ComponentsRegisterWithTheManagerOfTheRenderManager)
{
    ASSERT_NE(nullptr, GetHaloManager());
    Vezod::GameObject& object = MakeGameObject("Transform", "Halo", nullptr);
    object.SetLayer(3);
    QueryTransform(object)->SetPosition(Vector3f(1, 2, 3));
    Halo& halo = *static_cast<Halo*>(object.QueryComponentImplementation(kHaloClassID));
    ASSERT_NE(0, halo.GetHandle());
    halo.SetSize(4.0f);
    halo.AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<HaloManager::Halo>& halos = GetHaloManager()->GetHalos();
    ASSERT_FALSE(halos.empty());
    const HaloManager::Halo& entry = halos.back();
    EXPECT_EQ(halo.GetHandle(), entry.handle);
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), entry.color);
    EXPECT_EQ(4.0f, entry.size);
    EXPECT_EQ(1u << 3, entry.layers);
    // Moving the object moves the halo.
    QueryTransform(object)->SetPosition(Vector3f(-1, 0, 0));
    EXPECT_EQ(Vector3f(-1, 0, 0), GetHaloManager()->GetHalos().back().position);
    const size_t before = halos.size();
    object.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(0, halo.GetHandle());
    EXPECT_EQ(before - 1, GetHaloManager()->GetHalos().size());
}

TEST_F(HaloGLTest, HalosDrawAroundTheirCentresForLayersTheCameraRenders)
{
    SetHaloFalloff(MakeSolidTexture(ColorRGBA32(255, 255, 255, 255)));
    RenderTexture* target = nullptr;
    Camera& camera = MakeTargetCamera(Vector3f(0, 0, 0), 64, target);
    camera.SetCullingMask(~(1u << 4));
    Vezod::GameObject& shown = MakeGameObject("Transform", "Halo", nullptr);
    QueryTransform(shown)->SetPosition(Vector3f(0, 0, 10));
    Halo& halo = *static_cast<Halo*>(shown.QueryComponentImplementation(kHaloClassID));
    halo.SetColor(ColorRGBA32(200, 100, 50, 255));
    halo.SetSize(2.0f);
    halo.AwakeFromLoad(kDefaultAwakeFromLoad);
    // On a layer the camera leaves out, right in the middle of the view.
    Vezod::GameObject& hidden = MakeGameObject("Transform", "Halo", nullptr);
    hidden.SetLayer(4);
    QueryTransform(hidden)->SetPosition(Vector3f(0, 0, 5));
    static_cast<Halo*>(hidden.QueryComponentImplementation(kHaloClassID))->AwakeFromLoad(kDefaultAwakeFromLoad);

    const std::vector<Pixel> pixels = RenderAndRead(*target, "halos");
    const Pixel centre = pixels[32 * 64 + 32];
    EXPECT_TRUE(envtest::Near(Pixel{200, 100, 50, 255}, centre, 2)) << centre;
    // The fan's square ends one radius out: 2 / (10 tan 30°) of the half-height.
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, pixels[32 * 64 + 2])) << pixels[32 * 64 + 2];
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, pixels[2 * 64 + 32])) << pixels[2 * 64 + 32];
}
}  // namespace
