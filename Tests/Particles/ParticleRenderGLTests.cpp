// The particle system renderer drawn by a camera's real render loop on both
// GL devices off screen (Mesa) with the built-in sprite shader over a white
// texture, so that the particles' colours reach the pixels; read back and
// held against a reference rasterised here from the hand-placed squares: each
// particle an opaque square of its size about its position, turned clockwise
// by its rotation, later squares covering earlier ones in the order the sort
// mode gives.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

void InitializeModule_ParticleSystem();

namespace
{
const int kTarget = 64;

struct Placed
{
    Vector3f position;
    float size;
    float rotation;
    ColorRGBA32 color;
};

// Stored order: the near yellow square before the far blue one it overlaps,
// so only a depth sort draws yellow on top.
const Placed kParticles[] = {
    {Vector3f(-14, 12, 0), 10, 0.0f, ColorRGBA32(255, 0, 0, 255)},
    {Vector3f(12, -12, 1), 14, 0.5f, ColorRGBA32(0, 255, 0, 255)},
    {Vector3f(3, 3, 2), 10, 0.0f, ColorRGBA32(255, 255, 0, 255)},
    {Vector3f(0, 0, 5), 14, 0.0f, ColorRGBA32(0, 0, 255, 255)},
    {Vector3f(-12, -12, 3), 12, 0.785398f, ColorRGBA32(255, 0, 255, 255)},
};

class ParticleRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        InitializeModule_ParticleSystem();
        Shader* shader = LoadShaderFile(BuiltinShaderPath("Sprites-Default.shader"), "Sprites/Default");
        ASSERT_NE(nullptr, shader);
        m_Material = &MakeTintedMaterial(*shader, ColorRGBAf(1, 1, 1, 1));
        // One unit a pixel: the orthographic view spans 64 units.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kTarget / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kTarget, kTarget);
    }

    ParticleSystemRenderer& MakeSystem()
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(gameObject, kParticleSystemClassID, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        system->Stop();
        // World space, so positions are drawn as given.
        system->SetSimulationSpace(1);
        std::vector<ParticleSystemParticle> records;
        for (const Placed& p : kParticles)
        {
            ParticleSystemParticle r;
            std::memset(&r, 0, sizeof(r));
            r.position = p.position;
            r.size = p.size;
            r.rotation = p.rotation;
            r.color = p.color;
            r.lifetime = r.startLifetime = 100.0f;
            r.axisOfRotation = Vector3f(0, 0, 1);
            records.push_back(r);
        }
        system->SetParticlesExternal(records.data(), static_cast<int>(records.size()));
        ParticleSystemRenderer* renderer = system->GetRenderer();
        if (renderer == nullptr)
            renderer = static_cast<ParticleSystemRenderer*>(AddComponent(gameObject, kParticleSystemRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        renderer->Update(AABB(Vector3f(0, 0, 0), Vector3f(30, 30, 10)));
        renderer->UpdateRenderer();
        return *renderer;
    }

    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

struct Expectation
{
    bool checked;  // pixels within a pixel of a square's edge are left out
    GLRenderPixel color;
};

// The reference: squares in draw order, the last covering a pixel centre wins.
Expectation Reference(int px, int py, const std::vector<int>& order)
{
    const float x = px + 0.5f - kTarget / 2, y = py + 0.5f - kTarget / 2;
    Expectation e{true, {0, 0, 0}};
    for (int index : order)
    {
        const Placed& p = kParticles[index];
        // Undo the clockwise turn: rotate the offset counter-clockwise.
        const float dx = x - p.position.x, dy = y - p.position.y;
        const float c = std::cos(p.rotation), s = std::sin(p.rotation);
        const float u = dx * c - dy * s, v = dx * s + dy * c;
        const float inside = std::max(std::fabs(u), std::fabs(v)) - p.size * 0.5f;
        if (std::fabs(inside) < 1.0f)
            e.checked = false;
        if (inside < 0.0f)
            e.color = GLRenderPixel{p.color.r, p.color.g, p.color.b};
    }
    return e;
}

TEST_P(ParticleRenderGLTest, BillboardsMatchHandRasterisedSquaresInBothDrawOrders)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    struct Case
    {
        int sortMode;
        std::vector<int> order;
    };
    // Depth from the camera at z = -10: blue (5) is farthest, then the
    // magenta (3), yellow (2), green (1) and red (0) squares.
    const Case cases[] = {{kSortNone, {0, 1, 2, 3, 4}}, {kSortByDistance, {3, 4, 2, 1, 0}}};
    for (const Case& c : cases)
    {
        renderer.SetSortMode(c.sortMode);
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        ASSERT_EQ(size_t(kTarget * kTarget), pixels.size());
        EXPECT_EQ(1, renderer.GetLastDrawCalls()) << "one chunk";
        int wrong = 0, covered = 0;
        for (int py = 0; py < kTarget; ++py)
            for (int px = 0; px < kTarget; ++px)
            {
                const Expectation e = Reference(px, py, c.order);
                if (!e.checked)
                    continue;
                const GLRenderPixel& p = pixels[size_t(py) * kTarget + px];
                covered += e.color.r != 0 || e.color.g != 0 || e.color.b != 0;
                if (std::abs(p.r - e.color.r) > 1 || std::abs(p.g - e.color.g) > 1 || std::abs(p.b - e.color.b) > 1)
                {
                    if (wrong < 5)
                        ADD_FAILURE() << "sort " << c.sortMode << " pixel " << px << "," << py << ": " << p.r << " " << p.g << " " << p.b
                                      << " expected " << e.color.r << " " << e.color.g << " " << e.color.b;
                    ++wrong;
                }
            }
        EXPECT_EQ(0, wrong) << "sort mode " << c.sortMode;
        EXPECT_GT(covered, 400) << "the squares cover what the reference draws";
    }
}

TEST_P(ParticleRenderGLTest, UnknownRenderModesDrawNothing)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    for (int mode : {int(kRenderMesh), 7, -3})
    {
        renderer.SetRenderMode(mode);
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        EXPECT_EQ(0, renderer.GetLastDrawCalls()) << mode;
        int lit = 0;
        for (const GLRenderPixel& p : pixels)
            lit += p.r != 0 || p.g != 0 || p.b != 0;
        EXPECT_EQ(0, lit) << "mode " << mode << " draws no unwritten chunk";
    }
}

TEST_P(ParticleRenderGLTest, ChunksOf5333AndTheStoredSettingsChecked)
{
    ParticleSystemRenderer& renderer = MakeSystem();
    ParticleSystem& system = *static_cast<ParticleSystem*>(renderer.GetGameObject().QueryComponentImplementation(kParticleSystemClassID));
    struct Case
    {
        int count;
        int drawCalls;
    };
    const Case cases[] = {{5333, 1}, {5334, 2}, {12000, 3}};
    for (const Case& c : cases)
    {
        // One small square a particle over the middle of the view.
        std::vector<ParticleSystemParticle> records(size_t(c.count));
        for (int i = 0; i < c.count; ++i)
        {
            ParticleSystemParticle& r = records[size_t(i)];
            std::memset(&r, 0, sizeof(r));
            r.position = Vector3f(float(i % 40) - 20.0f, float(i / 40 % 40) - 20.0f, 0.0f);
            r.size = 0.5f;
            r.color = ColorRGBA32(255, 255, 255, 255);
            r.lifetime = r.startLifetime = 100.0f;
        }
        system.SetParticlesExternal(records.data(), c.count);
        ASSERT_EQ(c.count, system.GetParticleCount());
        Render(*m_Camera, *m_Target);
        EXPECT_EQ(c.drawCalls, renderer.GetLastDrawCalls()) << c.count << " particles";
    }

    struct Setting
    {
        float maxSize, normal, expectedMaxSize, expectedNormal;
    };
    const Setting settings[] = {{-1.0f, 1.7f, 0.0f, 1.0f}, {std::nanf(""), -0.2f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.3f, 0.5f}};
    for (const Setting& s : settings)
    {
        renderer.SetMaxParticleSize(s.maxSize);
        renderer.SetNormalDirection(s.normal);
        renderer.CheckConsistency();
        EXPECT_EQ(s.expectedMaxSize, renderer.GetData().m_MaxParticleSize);
        EXPECT_EQ(s.expectedNormal, renderer.GetData().m_NormalDirection);
    }
    renderer.Reset();
    EXPECT_EQ(0.5f, renderer.GetData().m_MaxParticleSize);
    EXPECT_EQ(2.0f, renderer.GetData().m_LengthScale);
    EXPECT_EQ(1.0f, renderer.GetData().m_NormalDirection);
    EXPECT_TRUE(renderer.AllowsBatching());
    renderer.SetRenderMode(kRenderMesh);
    EXPECT_FALSE(renderer.AllowsBatching());
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ParticleRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
