// The legacy particle renderer drawn by a camera's real render loop on both GL
// devices off screen (Mesa) with the built-in sprite shader, read back and
// held against a reference rasterised here from hand-placed particles: each
// particle an opaque square of its size about its position, later squares
// covering earlier ones in the order the draw takes (the stored order, or far
// to near in the sorted mode), and, with a texture sheet, each square showing
// the one frame its remaining life picks.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

namespace
{
const int kTarget = 64;

struct Placed
{
    Vector3f position;
    float size;
    float life;  // remaining share of the start energy
    ColorRGBA32 color;
};

// Stored order: the near yellow square before the far blue one it overlaps,
// so only the sorted mode draws yellow on top.
const Placed kParticles[] = {
    {Vector3f(-14, 12, 0), 10, 1.0f, ColorRGBA32(255, 0, 0, 255)},
    {Vector3f(12, -12, 1), 14, 0.7f, ColorRGBA32(0, 255, 0, 255)},
    {Vector3f(3, 3, 2), 10, 0.4f, ColorRGBA32(255, 255, 0, 255)},
    {Vector3f(0, 0, 5), 14, 0.1f, ColorRGBA32(0, 0, 255, 255)},
    {Vector3f(-12, -12, 3), 12, 0.55f, ColorRGBA32(255, 0, 255, 255)},
};

class LegacyParticleRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        InitializeModule_ParticlesLegacy();
        m_Shader = LoadShaderFile(BuiltinShaderPath("Sprites-Default.shader"), "Sprites/Default");
        ASSERT_NE(nullptr, m_Shader);
        m_Material = &MakeTintedMaterial(*m_Shader, ColorRGBAf(1, 1, 1, 1));
        // One unit a pixel: the orthographic view spans 64 units.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kTarget / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kTarget, kTarget);
    }

    // A world-space emitter that does not emit, holding the placed particles,
    // with its renderer drawing through the material; no size limit applies
    // (the largest particle may span the whole view).
    ParticleRenderer& MakeEffect()
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        m_Emitter = static_cast<EllipsoidParticleEmitter*>(AddComponent(gameObject, kEllipsoidParticleEmitterClassID, nullptr, &error));
        EXPECT_NE(nullptr, m_Emitter) << error;
        m_Emitter->m_Emit = false;
        m_Emitter->m_UseWorldSpace = true;
        m_Emitter->GetPrivateInfo().useWorldSpace = true;
        for (const Placed& p : kParticles)
        {
            Particle particle = {};
            particle.position = p.position;
            particle.size = p.size;
            particle.startEnergy = 10.0f;
            particle.energy = 10.0f * p.life;
            particle.color = p.color;
            m_Emitter->GetParticles().push_back(particle);
            m_Emitter->GetPrivateInfo().aabb.Encapsulate(p.position);
        }
        ParticleRenderer* renderer = static_cast<ParticleRenderer*>(AddComponent(gameObject, kParticleRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->m_MaxParticleSize = 1.0f;
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        renderer->UpdateRenderer();
        return *renderer;
    }

    // A 2 x 2 sheet, a frame a texel, sampled without filtering: red, green
    // in the top row (frames 0 and 1), blue, white in the bottom row (frames
    // 2 and 3). Rows are stored bottom first.
    Vezod::Material& SheetMaterial()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        Track(texture->GetInstanceID());
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
        const ColorRGBA32 texels[4] = {kSheet[2], kSheet[3], kSheet[0], kSheet[1]};
        texture->SetPixels32(0, texels, 4);
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        Vezod::Material& material = MakeTintedMaterial(*m_Shader, ColorRGBAf(1, 1, 1, 1));
        Rizuzev::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material.SetTexture(mainTex, texture);
        return material;
    }

    static const ColorRGBA32 kSheet[4];
    Shader* m_Shader = nullptr;
    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
};
const ColorRGBA32 LegacyParticleRenderGLTest::kSheet[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                                            ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 255)};

struct Expectation
{
    bool checked;  // pixels within a pixel of a square's edge are left out
    GLRenderPixel color;
};

// The reference: squares in draw order, the last covering a pixel centre
// wins; colour gives each particle's colour.
template<class Colour>
Expectation Reference(int px, int py, const std::vector<int>& order, Colour colour)
{
    const float x = px + 0.5f - kTarget / 2, y = py + 0.5f - kTarget / 2;
    Expectation e{true, {0, 0, 0}};
    for (int index : order)
    {
        const Placed& p = kParticles[index];
        const float inside = std::max(std::fabs(x - p.position.x), std::fabs(y - p.position.y)) - p.size * 0.5f;
        if (std::fabs(inside) < 1.0f)
            e.checked = false;
        if (inside < 0.0f)
        {
            const ColorRGBA32 c = colour(index);
            e.color = GLRenderPixel{c.r, c.g, c.b};
        }
    }
    return e;
}

template<class Colour>
int CountWrongPixels(const std::vector<GLRenderPixel>& pixels, const std::vector<int>& order, Colour colour, const char* what, int& covered)
{
    int wrong = 0;
    covered = 0;
    for (int py = 0; py < kTarget; ++py)
        for (int px = 0; px < kTarget; ++px)
        {
            const Expectation e = Reference(px, py, order, colour);
            if (!e.checked)
                continue;
            const GLRenderPixel& p = pixels[size_t(py) * kTarget + px];
            covered += e.color.r != 0 || e.color.g != 0 || e.color.b != 0;
            if (std::abs(p.r - e.color.r) > 1 || std::abs(p.g - e.color.g) > 1 || std::abs(p.b - e.color.b) > 1)
            {
                if (wrong < 5)
                    ADD_FAILURE() << what << " pixel " << px << "," << py << ": " << p.r << " " << p.g << " " << p.b << " expected "
                                  << e.color.r << " " << e.color.g << " " << e.color.b;
                ++wrong;
            }
        }
    return wrong;
}

TEST_P(LegacyParticleRenderGLTest, BillboardsAndSortedBillboardsMatchHandRasterisedSquares)
{
    ParticleRenderer& renderer = MakeEffect();
    struct Case
    {
        int mode;
        std::vector<int> order;
    };
    // Depth from the camera at z = -10: blue (5) is farthest, then the
    // magenta (3), yellow (2), green (1) and red (0) squares.
    const Case cases[] = {{kParticleBillboard, {0, 1, 2, 3, 4}}, {kParticleSortedBillboard, {3, 4, 2, 1, 0}}};
    for (const Case& c : cases)
    {
        renderer.m_StretchParticles = c.mode;
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        ASSERT_EQ(size_t(kTarget * kTarget), pixels.size());
        int covered = 0;
        const int wrong = CountWrongPixels(pixels, c.order, [](int index) { return kParticles[index].color; }, c.mode == 0 ? "billboards" : "sorted",
                                           covered);
        EXPECT_EQ(0, wrong) << "mode " << c.mode;
        EXPECT_GT(covered, 400) << "the squares cover what the reference draws";
    }
    // The sorted draw leaves the emitter's particles far to near.
    const ParticleArray& particles = m_Emitter->GetParticles();
    ASSERT_EQ(5u, particles.size());
    for (size_t i = 1; i < particles.size(); ++i)
        EXPECT_GE(particles[i - 1].position.z, particles[i].position.z) << i;
}

// A 2 x 2 sheet over one cycle: a particle at remaining life r shows frame
// floor((1 - r) x 4) mod 4, whose texel fills its whole square.
TEST_P(LegacyParticleRenderGLTest, EachParticleShowsTheSheetFrameOfItsLife)
{
    ParticleRenderer& renderer = MakeEffect();
    // White particles, so the sheet's texels reach the pixels as they are.
    for (Particle& particle : m_Emitter->GetParticles())
        particle.color = ColorRGBA32(255, 255, 255, 255);
    renderer.SetMaterial(MaterialReference(SheetMaterial().GetInstanceID()), 0);
    renderer.SetUVAnimationXTile(2);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(4, renderer.GetNumUVFrames());
    const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
    ASSERT_EQ(size_t(kTarget * kTarget), pixels.size());
    const auto frameColour = [](int index) {
        const int frame = static_cast<int>((1.0f - kParticles[index].life) * 4.0f) % 4;
        return kSheet[frame];
    };
    int covered = 0;
    EXPECT_EQ(0, CountWrongPixels(pixels, {0, 1, 2, 3, 4}, frameColour, "sheet", covered));
    EXPECT_GT(covered, 400);
}

// Render modes outside the list draw nothing.
TEST_P(LegacyParticleRenderGLTest, UnknownRenderModesDrawNothing)
{
    ParticleRenderer& renderer = MakeEffect();
    for (int mode : {6, -1, 40})
    {
        renderer.m_StretchParticles = mode;
        const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
        int lit = 0;
        for (const GLRenderPixel& p : pixels)
            lit += p.r != 0 || p.g != 0 || p.b != 0;
        EXPECT_EQ(0, lit) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, LegacyParticleRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
