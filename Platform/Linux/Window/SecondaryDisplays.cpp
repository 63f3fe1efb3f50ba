/*
 * Opens, targets, presents and closes one window with its own GL context for each extra display,
 * and hands these operations to the GL device through a small service object. The records sit in
 * one shared array indexed like the display table, and a non-null window marks a record as open.
 * Activation fills a record, setup makes its context current for drawing, and presenting flushes
 * the open ones. Activation and presenting switch the thread's current context on the way and then
 * go back to the main one, while a successful setup leaves the display's context current.
 */
#include "Platform/Linux/Window/SecondaryDisplays.h"

#include <SDL2/SDL.h>

#include "External/GLContext/GLContextLayer.h"
#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

namespace
{
const char* const kSecondaryDisplayTitle = "Vezod Secondary Display";

bool IsOpen(const std::vector<GfxDisplayGL>& displays, int index)
{
    // The range is tested before the element is read: with two records, index 2 is refused without
    // touching the array, and so is a negative index.
    return index >= 0 && index < static_cast<int>(displays.size()) && displays[index].window != nullptr;
}

void MakeMainContextCurrent()
{
    const GraphicsContextHandle main = GetMainGraphicsContext();
    // With no valid main context this does nothing, and whichever context was set last stays
    // current.
    if (main.IsValid())
        glcontext::SetCurrentContext(GetGraphicsContextRecord(main)->m_CGLContext);
}

void PresentDisplays()
{
    GfxDisplayGL_Present(GetGfxDisplaysGL());
}

bool ActivateDisplay(uint32_t index)
{
    return GfxDisplayGL_Activate(GetGfxDisplaysGL(), static_cast<int>(index));
}

bool SetupDisplay(uint32_t index)
{
    return GfxDisplayGL_Setup(GetGfxDisplaysGL(), static_cast<int>(index));
}
}  // namespace

std::vector<GfxDisplayGL>& GetGfxDisplaysGL()
{
    static std::vector<GfxDisplayGL> displays;
    return displays;
}

bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays)
{
    // Replaces every record without destroying its context, so displays still open have to go
    // through GfxDisplayGL_Exit first.
    displays.assign(static_cast<size_t>(VezodDisplayManager_DisplayCount()), GfxDisplayGL());
    return true;
}

bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>& displays, int index)
{
    const DisplayDevice* record = VezodDisplayManager_GetDisplayDeviceAt(index);
    if (record == nullptr || record->main || !record->available)
        return false;
    // Growing may move the records, so it has to come before the reference below is taken. Index 2
    // on an empty array makes three records, with 0 and 1 left closed.
    if (static_cast<int>(displays.size()) <= index)
        displays.resize(static_cast<size_t>(index) + 1);
    GfxDisplayGL& entry = displays[index];
    if (entry.window != nullptr)
        return false;

    // The selected display is changed only while this context and window are made; both the
    // failure path and the normal end put it back.
    const uint32_t selectedDisplay = GetDisplayID();
    entry.displayIndex = index;
    entry.width = record->renderingWidth;
    entry.height = record->renderingHeight;
    entry.displayID = record->displayID;
    SetDisplayID(entry.displayID);
    int samples = 0;
    entry.context = MakeNewContextGL(GetRequestedDeviceLevel(), entry.width, entry.height, 0, true, false, false, kDepthFormat24, &samples);
    SDL_Window* window = entry.context.m_CGLContext != nullptr ? static_cast<SDL_Window*>(glcontext::GetWindow(entry.context.m_CGLContext)) : nullptr;
    if (window == nullptr)
    {
        // A context without a window must be destroyed here, because GfxDisplayGL_Exit skips
        // records whose window is null.
        if (entry.context.m_CGLContext != nullptr)
            glcontext::DestroyContext(entry.context.m_CGLContext);
        entry = GfxDisplayGL();
        SetDisplayID(selectedDisplay);
        ErrorString("The window of a secondary display could not be made");
        return false;
    }
    entry.window = window;
    // Borderless and above other windows, covering the display's screen.
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
    SDL_SetWindowTitle(window, kSecondaryDisplayTitle);
    SDL_SetWindowPosition(window, record->x, record->y);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);

    // The result is kept before the main context returns, so the return value tells whether the
    // new display's own context could be made current.
    const bool current = glcontext::SetCurrentContext(entry.context.m_CGLContext) == glcontext::kNoError;
    SetDisplayID(selectedDisplay);
    MakeMainContextCurrent();
    return current;
}

bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, int index)
{
    if (!IsOpen(displays, index))
        return false;
    const GfxDisplayGL& entry = displays[index];
    if (glcontext::SetCurrentContext(entry.context.m_CGLContext) != glcontext::kNoError)
        return false;
    if (GfxDevice* device = GetRealGfxDevice())
        device->SetViewport(RectInt(0, 0, entry.width, entry.height));
    return true;
}

void GfxDisplayGL_Present(std::vector<GfxDisplayGL>& displays)
{
    bool presented = false;
    for (GfxDisplayGL& entry : displays)
    {
        if (entry.window == nullptr)
            continue;
        if (glcontext::SetCurrentContext(entry.context.m_CGLContext) == glcontext::kNoError)
            glcontext::FlushDrawable(entry.context.m_CGLContext);
        // Set even when the switch failed, so the main context is restored after any attempt; with
        // no display open the current context is left alone.
        presented = true;
    }
    if (presented)
        MakeMainContextCurrent();
}

void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays)
{
    for (GfxDisplayGL& entry : displays)
    {
        if (entry.window == nullptr)
            continue;
        // The context layer destroys the window with its context.
        const glcontext::Error error = glcontext::DestroyContext(entry.context.m_CGLContext);
        if (error != glcontext::kNoError)
            printf_console("GfxChannel destroying a secondary display's context failed: %s!\n", glcontext::GetErrorString(error));
        // The cleared record makes a second exit skip it and lets the display be activated again.
        entry = GfxDisplayGL();
    }
}

int GfxDisplayGL_Capture(std::vector<GfxDisplayGL>&)
{
    return 0;
}

namespace
{
// The displays beside the main window, for the GL device.
class SecondaryDisplays : public ISecondaryDisplaysGL
{
public:
    // The leading :: picks the free function; without it the method would call itself without end.
    void PresentDisplays() override { ::PresentDisplays(); }
    bool ActivateDisplay(uint32_t index) override { return ::ActivateDisplay(index); }
    bool SetupDisplay(uint32_t index) override { return ::SetupDisplay(index); }
};
SecondaryDisplays s_SecondaryDisplays;
}  // namespace

void InstallSecondaryDisplayServices()
{
    SetSecondaryDisplaysGL(&s_SecondaryDisplays);
}

void CloseSecondaryDisplays()
{
    GfxDisplayGL_Exit(GetGfxDisplaysGL());
    // Services that someone else installed in the meantime are left in place.
    if (GetSecondaryDisplaysGL() == &s_SecondaryDisplays)
        SetSecondaryDisplaysGL(nullptr);
}
