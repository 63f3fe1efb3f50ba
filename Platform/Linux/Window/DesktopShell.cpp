// The desktop shell's devices for the engine and the scripts: the display
// table, the joysticks, the input reset and the clipboard, registered when the
// process starts, in batch mode as in a window.
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Platform/Linux/Window/JoystickInput.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

namespace
{
// Forwards each call to the display table, the joystick list or the window input and keeps no
// state of its own. Calls that need a display record look it up by index first, so an index
// outside the table ends here; the others pass the index on and leave the check to the function
// they call.
class DesktopShell : public IDesktopShell
{
public:
    // The object registers itself, so defining the one static instance below is enough; having
    // static storage, it lives until the process exits.
    DesktopShell() { SetIDesktopShell(this); }

    int GetDisplayCount() override { return VezodDisplayManager_DisplayCount(); }
    // Goes by the table alone, so a connected screen counts even when the build settings turn
    // multiple displays off; IsDisplayActive is false in that case.
    bool HasDisplay(int index) override { return VezodDisplayManager_GetDisplayDeviceAt(index) != nullptr; }
    bool IsDisplayActive(int index) override { return VezodDisplayManager_DisplayActive(index); }
    // On false neither output has been written, so the caller must test the answer before using
    // the sizes.
    bool GetDisplayRenderingSize(int index, int& width, int& height) override
    {
        const DisplayDevice* display = VezodDisplayManager_GetDisplayDeviceAt(index);
        if (display == nullptr)
            return false;
        width = display->renderingWidth;
        height = display->renderingHeight;
        return true;
    }
    void GetDisplaySystemResolution(int index, int* width, int* height) override
    {
        if (DisplayDevice* display = VezodDisplayManager_GetDisplayDeviceAt(index))
            VezodDisplayManager_DisplaySystemResolution(display, width, height);
    }
    void GetDisplayRenderingResolution(int index, int* width, int* height) override
    {
        if (DisplayDevice* display = VezodDisplayManager_GetDisplayDeviceAt(index))
            VezodDisplayManager_DisplayRenderingResolution(display, width, height);
    }
    void GetDisplayRenderingBuffers(int index, void** color, void** depth) override
    {
        if (DisplayDevice* display = VezodDisplayManager_GetDisplayDeviceAt(index))
            VezodDisplayManager_DisplayRenderingBuffers(display, color, depth);
    }
    void SetDisplayRenderingResolution(int index, int width, int height) override
    {
        if (DisplayDevice* display = VezodDisplayManager_GetDisplayDeviceAt(index))
            VezodDisplayManager_SetRenderingResolution(display, width, height);
    }
    bool ActivateDisplay(int index, int width, int height, int refreshRate) override
    {
        return VezodDisplayManager_ActivateDisplay(index, width, height, refreshRate);
    }
    int RelativeMouseAt(float x, float y, float* relativeX, float* relativeY) override
    {
        return VezodDisplayManager_RelativeMouseAt(x, y, relativeX, relativeY);
    }
    // The leading :: is needed: inside the class the bare name finds this member first, not the
    // free function of the same name.
    void GetJoystickNames(std::vector<std::string>& names) override { ::GetJoystickNames(names); }
    void ResetInputAxes() override { ResetInput(); }
    std::string GetCopyBuffer() override { return ::GetCopyBuffer(); }
    void SetCopyBuffer(const std::string& text) override { ::SetCopyBuffer(text); }
};

// Made by static initialisation, before anything can ask for the shell.
DesktopShell s_DesktopShell;
}  // namespace
