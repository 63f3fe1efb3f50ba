// Lens flares: element cells against the layout table, the quads of a flare
// (placement along the flare line, size, rotation, colour and brightness),
// the manager's handles and per-camera fading, the flare layer's camera
// registration, and a lens flare drawn by a camera on the GL core device,
// read back and written to PNG.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Environment/Flare.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Environment/EffectsTestSupport.h"

using envtest::Pixel;

namespace
{
TEST(FlareCells, FollowTheLayoutTable)
{
    const float h = 1.0f / 64.0f;  // half-texel inset
    struct Case
    {
        int layout;
        uint32_t index;
        Flare::Cell cell;
    };
    const Case cases[] = {
        // One large, four small.
        {0, 0, {h, 1 - h, h, 0.5f - h}},
        {0, 1, {h, 0.5f - h, 0.5f + h, 0.75f - h}},
        {0, 4, {0.5f + h, 1 - h, 0.75f + h, 1 - h}},
        // One large, two medium, eight small: the larger cells keep their left and top edges.
        {1, 0, {0, 1 - h, 0, 0.5f - h}},
        {1, 1, {0, 0.5f - h, 0.5f, 0.75f - h}},
        {1, 2, {0, 0.5f - h, 0.75f, 1 - h}},
        {1, 3, {0.5f + h, 0.75f - h, 0.5f + h, 0.625f - h}},
        {1, 10, {0.75f + h, 1 - h, 0.875f + h, 1 - h}},
        // Grids: 2 is the whole texture, 3 a 2 x 2 grid (index 3 the bottom right).
        {2, 0, {h, 1 - h, h, 1 - h}},
        {3, 3, {0.5f + h, 1 - h, 0.5f + h, 1 - h}},
        {5, 6, {0.5f + h, 0.75f - h, 0.25f + h, 0.5f - h}},
        // Past the cells the formulas go on off the texture.
        {3, 4, {h, 0.5f - h, 1 + h, 1.5f - h}},
        // A negative layout reads as layout 0.
        {-7, 1, {h, 0.5f - h, 0.5f + h, 0.75f - h}},
    };
    for (const Case& c : cases)
    {
        const Flare::Cell cell = Flare::GetCell(c.layout, c.index, h, h);
        EXPECT_FLOAT_EQ(c.cell.x0, cell.x0) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.x1, cell.x1) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.y0, cell.y0) << c.layout << "/" << c.index;
        EXPECT_FLOAT_EQ(c.cell.y1, cell.y1) << c.layout << "/" << c.index;
    }
    // The grid divides the index as a signed number: no crash, no overflow.
    const Flare::Cell wrapped = Flare::GetCell(3, 0xFFFFFFFFu, 0, 0);
    EXPECT_FLOAT_EQ(-0.5f, wrapped.x0);
    EXPECT_FLOAT_EQ(0.0f, wrapped.y0);
}

class FlareVerticesTest : public EffectsGLTest
{
protected:
    Flare& MakeFlare(const Flare::FlareElement& element, int layout = 2)
    {
        Flare* flare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
        flare->Reset();
        flare->AwakeFromLoad(kDefaultAwakeFromLoad);
        flare->GetElements().assign(1, element);
        flare->SetTextureLayout(layout);
        flare->SetUseFog(false);
        Track(*flare);
        return *flare;
    }

    static Vector3f Corner(const FlareVertex& v) { return Vector3f(v.position[0], v.position[1], v.position[2]); }
    static Vector3f Centre(const FlareVertex* v)
    {
        return (Corner(v[0]) + Corner(v[1]) + Corner(v[2]) + Corner(v[3])) * 0.25f;
    }
};

TEST_F(FlareVerticesTest, ElementsSitAlongTheFlareLineWithTheirSize)
{
    Flare::FlareElement element;
    element.m_Zoom = false;
    element.m_Size = 10.0f;
    const Vector3f position(2.0f, 1.0f, -10.0f);
    FlareVertex v[4];
    struct Case
    {
        float along;
        Vector3f centre;
    };
    for (const Case& c : {Case{0, Vector3f(2, 1, -10)}, Case{1, Vector3f(0, 0, -10)}, Case{2, Vector3f(-2, -1, -10)}})
    {
        element.m_Position = c.along;
        Flare& flare = MakeFlare(element);
        ASSERT_EQ(4, flare.BuildVertices(position, 1.0f, ColorRGBAf(1, 1, 1, 1), 0.0f, false, false, v));
        const Vector3f centre = Centre(v);
        EXPECT_NEAR(c.centre.x, centre.x, 1e-5f) << c.along;
        EXPECT_NEAR(c.centre.y, centre.y, 1e-5f) << c.along;
        EXPECT_EQ(-10.0f, v[0].position[2]);
        // Half the extent is 1 % of the size times the depth (negative in front).
        EXPECT_NEAR(c.centre.x - (-1.0f), v[0].position[0], 1e-5f);
        EXPECT_NEAR(c.centre.y - (-1.0f), v[0].position[1], 1e-5f);
    }
    // Zoom with brightness 0 collapses the element to a point.
    element.m_Position = 0;
    element.m_Zoom = true;
    Flare& zoomed = MakeFlare(element);
    zoomed.BuildVertices(position, 0.0f, ColorRGBAf(1, 1, 1, 1), 0.0f, false, false, v);
    for (const FlareVertex& corner : v)
        EXPECT_EQ(Vector3f(2, 1, -10), Corner(corner));
    // A rotating element at the exact view centre turns as for direction (1, 0):
    // A = 0, B = 1.4 s.
    element.m_Zoom = false;
    element.m_Rotate = true;
    Flare& rotating = MakeFlare(element);
    rotating.BuildVertices(Vector3f(0, 0, -10), 1.0f, ColorRGBAf(1, 1, 1, 1), 0.0f, false, false, v);
    EXPECT_NEAR(1.4f, v[0].position[0], 1e-5f);
    EXPECT_NEAR(0.0f, v[0].position[1], 1e-5f);
    EXPECT_NEAR(0.0f, v[1].position[0], 1e-5f);
    EXPECT_NEAR(1.4f, v[1].position[1], 1e-5f);
}

TEST_F(FlareVerticesTest, ColoursFollowLightColourFadeAndBrightness)
{
    struct Case
    {
        bool useLightColor, fade;
        float brightness;
        uint8_t expected[4];
    };
    const float g = LinearToGammaSpace(0.25f);
    const auto byte = [](float v) { return static_cast<uint8_t>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); };
    const Case cases[] = {
        // Light colour without fade keeps full colour while the flare fades.
        {true, false, 0.25f, {byte(0.5f), byte(0.25f), byte(1.0f), byte(0.5f)}},
        {true, true, 0.25f, {byte(0.5f * g), byte(0.25f * g), byte(g), byte(0.5f * g)}},
        // Without light colour it always fades, whatever the fade flag says.
        {false, false, 0.25f, {byte(g), byte(0.5f * g), byte(g), byte(g)}},
        // Brightness 2 gives 2^0.45454547 and saturates.
        {false, false, 2.0f, {255, byte(0.5f * std::pow(2.0f, 0.45454547f)), 255, 255}},
    };
    for (const Case& c : cases)
    {
        Flare::FlareElement element;
        element.m_Color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
        element.m_UseLightColor = c.useLightColor;
        element.m_Fade = c.fade;
        Flare& flare = MakeFlare(element);
        FlareVertex v[4];
        flare.BuildVertices(Vector3f(1, 1, -5), c.brightness, ColorRGBAf(0.5f, 0.5f, 1.0f, 0.5f), 0.0f, false, false, v);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.expected[k], v[0].color[k]) << c.useLightColor << c.fade << c.brightness << " channel " << k;
        EXPECT_EQ(0, std::memcmp(v[0].color, v[3].color, 4));
    }
    // Fog scales the brightness only when the flare uses fog.
    Flare::FlareElement element;
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(1, 1, 1, 1);
    Flare& foggy = MakeFlare(element);
    FlareVertex v[4];
    foggy.SetUseFog(true);
    foggy.BuildVertices(Vector3f(1, 1, -5), 1.0f, ColorRGBAf(1, 1, 1, 1), 0.75f, false, false, v);
    EXPECT_EQ(byte(LinearToGammaSpace(0.25f)), v[0].color[0]);
    foggy.SetUseFog(false);
    foggy.BuildVertices(Vector3f(1, 1, -5), 1.0f, ColorRGBAf(1, 1, 1, 1), 0.75f, false, false, v);
    EXPECT_EQ(255, v[0].color[0]);
}

class FlareManagerGLTest : public EffectsGLTest
{
protected:
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        EffectsGLTest::TearDown();
    }
};

TEST_F(FlareManagerGLTest, HandlesAreReusedWithTheirBrightnessReset)
{
    FlareManager& manager = GetFlareManager();
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    manager.AddCamera(camera);
    const int first = manager.AddFlare();
    const int second = manager.AddFlare();
    EXPECT_EQ(first + 1, second);
    manager.UpdateFlare(second, nullptr, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1, 0);
    GetRenderManager().SetCurrentCamera(&camera);
    manager.Update();
    EXPECT_EQ(1.0f, (*manager.GetBrightness(camera))[second]);
    manager.DeleteFlare(second);
    manager.DeleteFlare(first);
    EXPECT_EQ(first, manager.AddFlare());
    EXPECT_EQ(second, manager.AddFlare());
    EXPECT_EQ(0.0f, (*manager.GetBrightness(camera))[second]);
    manager.DeleteFlare(first);
    manager.DeleteFlare(second);
    // Unknown handles are ignored.
    manager.UpdateFlare(-1, nullptr, Vector3f(0, 0, 0), false, 1, ColorRGBAf(1, 1, 1, 1), 1, 1, 1);
    manager.DeleteFlare(1 << 20);
    manager.RemoveCamera(camera);
    EXPECT_EQ(nullptr, manager.GetBrightness(camera));
}

TEST_F(FlareManagerGLTest, BrightnessFadesInAndOutAtHalfSpeedPerCamera)
{
    FlareManager& manager = GetFlareManager();
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    camera.SetFar(100.0f);
    Camera& other = MakeCamera(Vector3f(0, 0, 0));
    manager.AddCamera(camera);
    manager.AddCamera(other);
    const int handle = manager.AddFlare();
    // Outside play mode every update counts as one second.
    const float speed = 0.5f;
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), speed, 1, 0);
    GetRenderManager().SetCurrentCamera(&camera);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        manager.Update();
        seen.push_back((*manager.GetBrightness(camera))[handle]);
    }
    // Beyond the far plane: hidden, fading out at half the speed.
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, 150), false, 1.0f, ColorRGBAf(1, 1, 1, 1), speed, 1, 0);
    for (int i = 0; i < 2; ++i)
    {
        manager.Update();
        seen.push_back((*manager.GetBrightness(camera))[handle]);
    }
    // Just left of the view: outside.
    const Vector3f left = camera.ViewportToWorldPoint(Vector3f(-0.01f, 0.5f, 10.0f));
    manager.UpdateFlare(handle, nullptr, left, false, 1.0f, ColorRGBAf(1, 1, 1, 1), speed, 1, 0);
    manager.Update();
    seen.push_back((*manager.GetBrightness(camera))[handle]);
    EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f}), seen);
    // The other camera was never rendered: it has not started fading in.
    EXPECT_EQ(0.0f, (*manager.GetBrightness(other))[handle]);
    // A directional flare ignores the far plane.
    manager.UpdateFlare(handle, nullptr, Vector3f(0, 0, -1), true, 1.0f, ColorRGBAf(1, 1, 1, 1), speed, 1, 0);
    manager.Update();
    EXPECT_EQ(0.75f, (*manager.GetBrightness(camera))[handle]);
    manager.DeleteFlare(handle);
    manager.RemoveCamera(camera);
    manager.RemoveCamera(other);
}

TEST_F(FlareManagerGLTest, AFlareLayerRegistersOnlyTheCameraOfItsObject)
{
    FlareManager& manager = GetFlareManager();
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    std::string error;
    Vezod::Component* layer = AddComponent(camera.GetGameObject(), kFlareLayerClassID, nullptr, &error);
    ASSERT_NE(nullptr, layer) << error;
    EXPECT_NE(nullptr, manager.GetBrightness(camera));
    static_cast<Behaviour*>(layer)->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetBrightness(camera));
    // Made directly on an object without a camera: nothing to register, no crash.
    Vezod::GameObject& bare = MakeGameObject("Transform", nullptr);
    FlareLayer* orphan = static_cast<FlareLayer*>(Object::Produce(kFlareLayerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    orphan->Reset();
    bare.AddComponentInternal(orphan);
    orphan->AddToManager();
    orphan->RemoveFromManager();
}

TEST_F(FlareManagerGLTest, ALensFlareDrawsItsElementsForACameraWithAFlareLayer)
{
    RenderTexture* target = nullptr;
    Camera& camera = MakeTargetCamera(Vector3f(0, 0, 0), 64, target);
    std::string error;
    ASSERT_NE(nullptr, AddComponent(camera.GetGameObject(), kFlareLayerClassID, nullptr, &error)) << error;

    Flare* flare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
    flare->Reset();
    flare->AwakeFromLoad(kDefaultAwakeFromLoad);
    Track(*flare);
    Flare::FlareElement element;
    element.m_Size = 20.0f;
    element.m_Zoom = false;
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    flare->GetElements().assign(1, element);
    flare->SetTextureLayout(2);
    flare->SetUseFog(false);
    flare->SetTexture(&MakeSolidTexture(ColorRGBA32(255, 255, 255, 255)));

    Vezod::GameObject& source = MakeGameObject("Transform", nullptr);
    QueryTransform(source)->SetPosition(Vector3f(0, 0, 10));
    LensFlare* lens = static_cast<LensFlare*>(AddComponent(source, kLensFlareClassID, nullptr, &error));
    ASSERT_NE(nullptr, lens) << error;
    lens->SetFlare(flare);
    ASSERT_GE(lens->GetHandle(), 0);
    EXPECT_EQ(flare->GetInstanceID(), GetFlareManager().GetEntries()[lens->GetHandle()].flare);

    const std::vector<Pixel> pixels = RenderAndRead(*target, "lensflare");
    // The element's quad spans two units around the flare at depth 10.
    EXPECT_TRUE(envtest::Near(Pixel{255, 128, 64, 255}, pixels[32 * 64 + 32], 2)) << pixels[32 * 64 + 32];
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, pixels[32 * 64 + 1])) << pixels[32 * 64 + 1];
    // Without the flare layer the camera draws no flares.
    Vezod::Component* layer = camera.GetGameObject().QueryComponentExactTypeImplementation(kFlareLayerClassID);
    static_cast<Behaviour*>(layer)->SetEnabled(false);
    EXPECT_TRUE(envtest::Near(Pixel{0, 0, 0, 255}, RenderAndRead(*target, "lensflare-off")[32 * 64 + 32]));
}
}  // namespace
