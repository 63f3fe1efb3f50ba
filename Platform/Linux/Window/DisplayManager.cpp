/*
 * Keeps one static table of connected screens with its count, and answers display queries from it
 * by index. VezodDisplayManager_Initialize fills the table from SDL and has to run first, because
 * until then the count is 0 and every index is refused. Activation goes through the screen manager
 * and the graphics device, then records the outcome in the table's active flag.
 * VezodDisplayManager_InitScripting passes the same count to managed code as a list of indexes.
 */
#include "Platform/Linux/Window/DisplayManager.h"

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SecondaryDisplays.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"

namespace
{
// Only the first s_DisplayDeviceCount records are in use. Callers get pointers into this array, so
// a second fill would change the records under them.
DisplayDevice s_DisplayDevices[kMaxDisplayDevices];
int s_DisplayDeviceCount;

bool MultipleDisplaysEnabled()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->m_EnableMultipleDisplays;
}

bool IsDisplayIndex(int index)
{
    return index >= 0 && index < s_DisplayDeviceCount;
}
}  // namespace

// The table must have room for kMaxDisplayDevices records. Returns how many were filled; records
// past that count are not touched.
int BuildDisplayTable(const std::vector<DisplayBounds>& screens, DisplayDevice* table)
{
    // A ninth screen and beyond are not recorded (rather than the count
    // wrapping round to a few, or none, at eight).
    const int count = static_cast<int>(screens.size() < static_cast<size_t>(kMaxDisplayDevices) ? screens.size() : kMaxDisplayDevices);
    for (int i = 0; i < count; ++i)
    {
        DisplayDevice& device = table[i];
        // Starts from a zeroed record so that nothing from an earlier fill survives.
        device = DisplayDevice();
        device.displayID = static_cast<uint32_t>(i);
        device.index = i;
        device.systemWidth = device.renderingWidth = screens[i].width;
        device.systemHeight = device.renderingHeight = screens[i].height;
        device.x = screens[i].x;
        device.y = screens[i].y;
        device.available = true;
        device.main = i == 0;
        device.active = i == 0;
    }
    return count;
}

extern "C"
{
    bool VezodDisplayManager_Initialize()
    {
        std::vector<DisplayBounds> screens;
        // Without SDL video there are no displays and the table stays empty. SDL reports failure
        // as a negative count, which skips the loop too.
        const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
        for (int i = 0; i < count; ++i)
        {
            SDL_Rect bounds;
            // Stops rather than skips: leaving one screen out would shift the later ones, and a
            // table index would no longer be the SDL display index.
            if (SDL_GetDisplayBounds(i, &bounds) != 0)
                break;
            screens.push_back(DisplayBounds{bounds.x, bounds.y, bounds.w, bounds.h});
        }
        if (count > kMaxDisplayDevices)
            printf_console("%d displays connected: the first %d are used\n", count, kMaxDisplayDevices);
        s_DisplayDeviceCount = BuildDisplayTable(screens, s_DisplayDevices);
        GfxDisplayGL_Init(GetGfxDisplaysGL());
        return true;
    }

    int VezodDisplayManager_DisplayCount() { return s_DisplayDeviceCount; }

    DisplayDevice* VezodDisplayManager_GetDisplayDeviceAt(int index) { return IsDisplayIndex(index) ? &s_DisplayDevices[index] : nullptr; }

    bool VezodDisplayManager_DisplayAvailable(int index)
    {
        return IsDisplayIndex(index) && MultipleDisplaysEnabled() && s_DisplayDevices[index].available;
    }

    // Also needs the build setting, so with multiple displays off this is false even for display
    // 0, whose flag is set in the table.
    bool VezodDisplayManager_DisplayActive(int index) { return IsDisplayIndex(index) && MultipleDisplaysEnabled() && s_DisplayDevices[index].active; }

    void VezodDisplayManager_DisplaySystemResolution(DisplayDevice*, int*, int*) {}
    void VezodDisplayManager_DisplayRenderingResolution(DisplayDevice*, int*, int*) {}
    void VezodDisplayManager_DisplayRenderingBuffers(DisplayDevice*, void**, void**) {}
    void VezodDisplayManager_SetRenderingResolution(DisplayDevice*, int, int) {}

    // True means that multi-display mode is on, not that this display opened; the active flag
    // tells that. The size and refresh rate are ignored.
    bool VezodDisplayManager_ActivateDisplay(int index, int, int, int)
    {
        if (!VezodDisplayManager_DisplayAvailable(index))
            return false;
        ScreenManagerLinux* screen = GetScreenManagerLinux();
        const bool enabled = screen != nullptr && screen->ActivateMultiDisplay();
        if (!enabled || index == 0)
            return enabled;
        // The device opens the display's window and context; a device that
        // cannot (or none) leaves it inactive. A render thread lets go of the
        // device meanwhile.
        bool active = false;
        if (GfxDevice* device = GetRealGfxDevice())
        {
            // Ownership is taken before the device call and given back after it; both steps test
            // the same pointer, so they stay paired.
            PlayerGfxDevice* client = GetPlayerGraphicsServices().GetGfxDevice();
            if (client != nullptr)
                client->AcquireThreadOwnership();
            active = device->ActivateDisplay(static_cast<uint32_t>(index));
            if (client != nullptr)
                client->ReleaseThreadOwnership();
        }
        // Activating an open display again answers false from the device; the
        // display stays active all the same.
        s_DisplayDevices[index].active = s_DisplayDevices[index].active || active;
        return true;
    }

    int VezodDisplayManager_SetDisplayParam(DisplayDevice*, int, int) { return 0; }

    int VezodDisplayManager_RelativeMouseAt(float, float, float* relativeX, float* relativeY)
    {
        if (relativeX != nullptr)
            *relativeX = 0.0f;
        if (relativeY != nullptr)
            *relativeY = 0.0f;
        return 0;
    }

    void VezodDisplayManager_InitScripting()
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        if (manager == nullptr || s_DisplayDeviceCount <= 0)
            return;
        const CommonScriptingClasses& classes = manager->GetCommonClasses();
        if (classes.displayRecreateDisplayList.IsNull() || classes.intPtr == nullptr)
            return;
        // Element i stands for display i; element 0 stays 0 (the main display).
        MonoArray* list = scripting_array_new(classes.intPtr, sizeof(intptr_t), static_cast<uintptr_t>(s_DisplayDeviceCount));
        if (list == nullptr)
            return;
        // With three displays the list is 0, 1, 2: the elements are indexes stored in
        // pointer-sized slots, not addresses. New managed arrays are zeroed, which is why the loop
        // can start at 1.
        for (int i = 1; i < s_DisplayDeviceCount; ++i)
            *reinterpret_cast<intptr_t*>(scripting_array_element_ptr(list, i, sizeof(intptr_t))) = i;
        ScriptingInvocation invocation(classes.displayRecreateDisplayList);
        invocation.arguments.AddArray(list);
        invocation.Invoke();
    }
}
