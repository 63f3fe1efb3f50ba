// The GL core device's hooks into the platform's GL contexts. The contexts
// themselves are made, shared and made current by the context layer; the
// device presents through it (swapping the window, or finishing the frame of
// an off-screen surface), since a present that did nothing would never show a frame.
#pragma once

namespace ContextGLES
{
    bool Create(int level);
    bool IsValid();
    void Destroy();
    // Sets *reloadResources to false (contexts here never lose their objects); true.
    bool HandleInvalidState(bool* reloadResources);
    bool Acquire();
    void Release();
    // Presents the main context.
    void Present();
}
