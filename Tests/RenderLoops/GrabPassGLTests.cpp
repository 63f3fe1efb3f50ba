// Grab passes on both GL devices off screen: two overlapping boxes in the
// transparent queue, each grabbing the screen and then adding its own colour
// to what it grabbed. An unnamed grab copies the screen anew for every draw,
// so the nearer box shows the farther one through it; a named grab is taken
// once per name and frame, so the nearer box shows the screen as it was
// before the farther one was drawn. Grab textures go back to the pool after
// the render loop (the next frame grabs afresh), and are only forgotten once
// the pool itself was emptied.
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/LogCapture.h"

namespace grabpasstest
{
const int kSize = 64;

// A transparent shader: a grab pass (named when the name is not empty), then
// a pass drawing the grabbed pixel plus the material's colour.
std::string GrabShaderText(const std::string& textureName)
{
    const std::string sampler = textureName.empty() ? "_GrabTexture" : textureName;
    const std::string grab = textureName.empty() ? "GrabPass { }" : "GrabPass { \"" + textureName + "\" }";
    return "Shader \"Test/Grab\" { SubShader { Tags { \"Queue\" = \"Transparent\" } " + grab +
           " Pass { ZWrite Off Program \"vp\" {"
           " SubProgram \"opengl \" { Bind \"vertex\" Vertex SetTexture 0 [" +
           sampler +
           "] 2D 0 \"!!GLSL\n#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform sampler2D " +
           sampler +
           ";\nuniform vec4 _ScreenParams;\nuniform vec4 _Color;\n"
           "void main() { gl_FragColor = vec4(texture2D(" +
           sampler +
           ", gl_FragCoord.xy / _ScreenParams.xy).rgb + _Color.rgb, 1.0); }\n#endif\n\" }"
           " SubProgram \"glcore \" { Bind \"vertex\" Vertex SetTexture 0 [" +
           sampler +
           "] 2D 0 \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\n"
           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nuniform sampler2D " +
           sampler +
           ";\nuniform vec4 _ScreenParams;\nuniform vec4 _Color;\nout vec4 color;\n"
           "void main() { color = vec4(texture(" +
           sampler +
           ", gl_FragCoord.xy / _ScreenParams.xy).rgb + _Color.rgb, 1.0); }\n#endif\n\" } }"
           " Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } SubProgram \"glcore \" { \"!!GL4x\" } } } } }";
}

class GrabPassGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        MakeCubeMesh(1.0f);
        m_Target = &MakeTarget(kSize, kSize);
    }

    void TearDown() override
    {
        Rizuzev::ClearGrabPassFrameState();
        GLRenderFixture::TearDown();
    }

    // The farther box adds red, the nearer one green; they overlap in the
    // middle of the view, over a clear of the background colour.
    Camera& MakeScene(Shader& shader)
    {
        m_Boxes.push_back(&MakeCube(Vector3f(-0.3f, 0.0f, 4.0f), MakeTintedMaterial(shader, ColorRGBAf(0.25f, 0.0f, 0.0f, 1.0f))));
        m_Boxes.push_back(&MakeCube(Vector3f(0.3f, 0.0f, 3.0f), MakeTintedMaterial(shader, ColorRGBAf(0.0f, 0.25f, 0.0f, 1.0f))));
        Camera& camera = MakeCamera(Vector3f(0, 0, 0));
        camera.SetClearFlags(2);
        camera.SetRenderingPath(kRenderPathForward);
        return camera;
    }

    GLRenderPixel At(const Camera& camera, const std::vector<GLRenderPixel>& pixels, const Vector3f& world) const
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        return pixels[size_t(p.y * kSize) * kSize + size_t(p.x * kSize)];
    }

    static void ExpectPixel(const GLRenderPixel& pixel, int r, int g, int b, const std::string& what)
    {
        EXPECT_NEAR(r, pixel.r, 2) << what;
        EXPECT_NEAR(g, pixel.g, 2) << what;
        EXPECT_NEAR(b, pixel.b, 2) << what;
    }

    RenderTexture* m_Target = nullptr;
    std::vector<MeshRenderer*> m_Boxes;
};

// Where only the farther box is, both kinds show background plus red. Where
// the boxes overlap, the unnamed grab (taken again for the nearer box) shows
// the red through the green; the named one (taken once, before either box)
// shows only the background under the green. A second frame over another
// background grabs afresh. Each render takes one grab texture from the pool
// (an unnamed grab gives its texture back before taking the next) and gives
// it back when the render loop ends.
TEST_P(GrabPassGLTest, NamedGrabsAreTakenOncePerFrameAndUnnamedOnesEveryTime)
{
    const struct
    {
        const char* name;
        bool seesFartherBox;
    } cases[] = {{"", true}, {"_SharedGrab", false}};
    for (const auto& c : cases)
    {
        const std::string what = c.name[0] == '\0' ? "unnamed grab" : "named grab";
        Shader* shader = LoadShader(GrabShaderText(c.name));
        ASSERT_NE(nullptr, shader) << what;
        ASSERT_EQ(2, shader->GetRizuzevShader()->GetSubShader(0).GetPassCount()) << what;
        Camera& camera = MakeScene(*shader);
        RenderBufferManager& pool = GetRenderBufferManager();
        for (const ColorRGBAf& background : {ColorRGBAf(0, 0, 0.5f, 1), ColorRGBAf(0, 0, 1, 1)})
        {
            camera.SetBackgroundColor(background);
            const int freeBefore = pool.GetFreeCount() + pool.GetTakenCount();
            const std::vector<GLRenderPixel> pixels = Render(camera, *m_Target);
            const int blue = static_cast<int>(background.b * 255.0f + 0.5f);
            ExpectPixel(At(camera, pixels, Vector3f(-0.6f, 0.0f, 3.5f)), 64, 0, blue, what + ", the farther box alone");
            ExpectPixel(At(camera, pixels, Vector3f(0.0f, 0.0f, 2.5f)), c.seesFartherBox ? 64 : 0, 64, blue, what + ", the boxes' overlap");
            EXPECT_EQ(0, pool.GetTakenCount()) << what;
            EXPECT_LE(pool.GetFreeCount() + pool.GetTakenCount() - freeBefore, 1) << what;
        }
        // The next case draws boxes of its own in the same places.
        camera.SetEnabled(false);
        for (MeshRenderer* box : m_Boxes)
            box->SetEnabled(false);
        m_Boxes.clear();
    }
}

// Once every temporary texture was destroyed, the grab state only forgets its
// textures: the clear after the render loop gives nothing back to the pool.
TEST_P(GrabPassGLTest, AfterThePoolWasEmptiedTheGrabTexturesAreOnlyForgotten)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* unnamed = pool.GetTempBuffer(16, 16, kDepthFormat24, kRTFormatDefault, 0, kRTReadWriteDefault, 1);
    RenderTexture* named = pool.GetTempBuffer(16, 16, kDepthFormat24, kRTFormatDefault, 0, kRTReadWriteDefault, 1);
    ASSERT_NE(nullptr, unnamed);
    ASSERT_NE(nullptr, named);
    Rizuzev::FastPropertyName name;
    name.Init("_ForgottenGrab");
    Rizuzev::s_GrabState.unnamed = unnamed;
    Rizuzev::s_GrabState.named.push_back(std::make_pair(name, named));
    pool.Cleanup();
    Rizuzev::Pass::DidClearAllTempRenderTextures();
    EXPECT_EQ(nullptr, Rizuzev::s_GrabState.unnamed);
    EXPECT_EQ(0u, Rizuzev::s_GrabState.named.size());
    LogCapture log;
    Rizuzev::ClearGrabPassFrameState();
    EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Errors().empty() ? "" : log.Errors()[0]);
    EXPECT_EQ(0, pool.GetTakenCount());
    EXPECT_EQ(0, pool.GetFreeCount());
}
}  // namespace grabpasstest

using grabpasstest::GrabPassGLTest;
INSTANTIATE_TEST_SUITE_P(BothDevices, GrabPassGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
