/*
 * Reports success from the context hooks without touching any context; only Present reaches the
 * context layer, and it does nothing while there is no valid main context.
 */
#include "Runtime/OpenGL/Core/ContextGLES.h"

#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

namespace ContextGLES
{
    bool Create(int) { return true; }
    bool IsValid() { return true; }
    void Destroy() {}

    bool HandleInvalidState(bool* reloadResources)
    {
        if (reloadResources)
            *reloadResources = false;
        return true;
    }

    bool Acquire() { return true; }
    void Release() {}

    void Present()
    {
        const GraphicsContextHandle main = GetMainGraphicsContext();
        if (main.IsValid())
            PresentContextGL(main);
    }
}
