/*
 * Gives each test a fresh ApiGLES and GfxContextGLES on a real GL context. SetUp installs the
 * counting resolver before Start, so that the entry points Init loads go through it. Restart
 * resets the global caps, builds both objects and drains pending GL errors.
 */
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Tests/Support/LogCapture.h"

void GLCoreApiTest::SetUp()
{
    glcorecount::Install();
    glcorecount::ClearFakes();
    ASSERT_TRUE(Start(glcoretest::kCoreContext, kGfxLevelCore45)) << "no GL core context";
}

void GLCoreApiTest::TearDown()
{
    Stop();
    glcorecount::ClearFakes();
}

void GLCoreApiTest::Stop()
{
    // The contexts' vertex arrays are deleted through the API, so it goes last.
    m_Context.reset();
    m_Api.reset();
}

bool GLCoreApiTest::Start(glcoretest::ContextKind kind, GfxDeviceLevelGL level)
{
    // The old objects go while their own context is still current, before MakeCurrent can switch
    // to another.
    Stop();
    if (!glcoretest::MakeCurrent(kind))
        return false;
    Restart(level);
    return true;
}

void GLCoreApiTest::Restart(GfxDeviceLevelGL level)
{
    Stop();
    gGraphicsCaps = GraphicsCaps();
    m_Api.reset(new ApiGLES());
    m_Context.reset(new GfxContextGLES());
    {
        LogCapture capture;
        m_Api->Init(*m_Context, level);
        m_Report = capture.Console();
    }
    m_Context->MakeCurrent(*m_Api, gles::GetCurrentContextHandle());
    TakeGLError();
}

GLenum GLCoreApiTest::TakeGLError()
{
    GLenum first = 0;
    // The cap ends the loop even if GL never returns 0.
    for (int i = 0; i < 16 && m_Api->glGetError; ++i)
    {
        const GLenum error = m_Api->glGetError();
        if (error == 0)
            break;
        if (first == 0)
            first = error;
    }
    return first;
}
