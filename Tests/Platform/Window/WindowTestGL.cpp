#include "Tests/Platform/Window/WindowTestGL.h"

#include <GL/glew.h>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

bool LoadGLEntryPointsForWindowTests()
{
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master.IsValid())
        return false;
    ActivateGraphicsContextGL(*GetGraphicsContextRecord(master), 0);
    glewExperimental = GL_TRUE;
    // Built for GLX: with an EGL context it answers "no GLX display" after
    // loading every entry point.
    const GLenum loaded = glewInit();
    return loaded == GLEW_OK || loaded == GLEW_ERROR_NO_GLX_DISPLAY;
}

void ReleaseGLForWindowTests()
{
    CleanupMasterContext();
    glcontext::Shutdown();
}
