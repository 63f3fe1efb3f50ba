// A line and a trail drawn by a camera's real render loop on both GL devices
// off screen (Mesa) with the built-in sprite shader over a white texture, so
// that the strips' vertex colours reach the pixels; read back and held
// against a reference computed here from the strip formulas: each strip a
// band of its width about its points, coloured by the blend of its end
// colours (the line) or by its five keys (the trail's default fade), blended
// over black.
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

namespace
{
const int kStripTarget = 64;

// The trail hears its transform move only through a handler registered
// before the environment builds its tables.
const bool s_TrailHandlers = (cameratest::AddCameraTestHandlerRegistration(&TrailRenderer::InitializeClass), true);

class LineRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        Shader* shader = LoadShaderFile(BuiltinShaderPath("Sprites-Default.shader"), "Sprites/Default");
        ASSERT_NE(nullptr, shader);
        m_Material = &MakeTintedMaterial(*shader, ColorRGBAf(1, 1, 1, 1));
        // One unit a pixel: the orthographic view spans 64 units.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kStripTarget / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kStripTarget, kStripTarget);
    }

    template<class T>
    T& Add(ClassIDType classID, const Vector3f& position)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        T* renderer = static_cast<T*>(AddComponent(gameObject, classID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        QueryTransform(gameObject)->SetPosition(position);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        return *renderer;
    }

    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

struct Expectation
{
    bool checked;   // pixels on a strip's edge are left out
    GLRenderPixel color;
};

TEST_P(LineRenderGLTest, ALineAndATrailMatchTheirHandComputedStrips)
{
    // The line: 6 units wide along y = -10 from x = -20 to 20, red to blue.
    LineRenderer& line = Add<LineRenderer>(kLineRendererClassID, Vector3f(0, 0, 0));
    line.SetWidth(6, 6);
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    line.SetPosition(0, Vector3f(-20, -10, 0));
    line.SetPosition(1, Vector3f(20, -10, 0));
    // The trail: its object moved along y = 10 from x = -20 to 20; its
    // points newest first are (20, 10), (0, 10), (-20, 10), so its default
    // keys keep it opaque white over the newer half and fade it out over the
    // older half.
    TrailRenderer& trail = Add<TrailRenderer>(kTrailRendererClassID, Vector3f(-20, 10, 0));
    trail.SetStartWidth(6);
    trail.SetEndWidth(6);
    Transform& mover = *QueryTransform(trail.GetGameObject());
    for (float x : {-20.0f, 0.0f, 20.0f})
    {
        mover.SetPosition(Vector3f(x, 10, 0));
        trail.UpdateRenderer();
    }
    ASSERT_EQ(3u, trail.GetPointCount());

    const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
    ASSERT_EQ(size_t(kStripTarget * kStripTarget), pixels.size());
    auto reference = [](int px, int py) -> Expectation {
        const float x = px + 0.5f - kStripTarget / 2, y = py + 0.5f - kStripTarget / 2;
        for (float centre : {-10.0f, 10.0f})
        {
            const float across = std::fabs(y - centre);
            if (across > 2.5f && across < 3.5f)
                return Expectation{false, {0, 0, 0}};
            if (across <= 2.5f && std::fabs(std::fabs(x) - 20) < 1.0f)
                return Expectation{false, {0, 0, 0}};
            if (across > 2.5f || std::fabs(x) > 20)
                continue;
            const float t = (x + 20) / 40;
            if (centre < 0)
                return Expectation{true, {int(std::lround(255 * (1 - t))), 0, int(std::lround(255 * t))}};
            // Key 3 is white, key 4 clear: alpha runs from 255 at x = 0 to 0
            // at x = -20 (255 / 256 of the way, a byte's rounding).
            const int alpha = x >= 0 ? 255 : int(std::lround(255 * (x + 20) / 20));
            return Expectation{true, {alpha, alpha, alpha}};
        }
        return Expectation{true, {0, 0, 0}};
    };
    int wrong = 0, inside = 0;
    for (int py = 0; py < kStripTarget; ++py)
        for (int px = 0; px < kStripTarget; ++px)
        {
            const Expectation e = reference(px, py);
            if (!e.checked)
                continue;
            const GLRenderPixel& p = pixels[size_t(py) * kStripTarget + px];
            inside += e.color.r != 0 || e.color.b != 0;
            if (std::abs(p.r - e.color.r) > 4 || std::abs(p.g - e.color.g) > 4 || std::abs(p.b - e.color.b) > 4)
            {
                if (wrong < 5)
                    ADD_FAILURE() << "pixel " << px << "," << py << ": " << p.r << " " << p.g << " " << p.b << " expected " << e.color.r << " "
                                  << e.color.g << " " << e.color.b;
                ++wrong;
            }
        }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(inside, 300) << "the strips cover what the reference draws";
}

std::string LineRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return GLRendererName(info);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, LineRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), LineRendererName);
}  // namespace
