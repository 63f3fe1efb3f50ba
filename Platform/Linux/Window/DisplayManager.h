// The display table: one record per connected screen, built once when the
// engine starts, and the plain-function interface through which the display
// bindings and the cameras query and activate displays. Display 0 is the
// player's own window and always active. Main thread only. No SDL header here.
#pragma once

#include <cstdint>
#include <vector>

struct DisplayDevice
{
    uint32_t displayID;  // the SDL display index
    int index;
    int systemWidth, systemHeight;
    int renderingWidth, renderingHeight;
    int x, y;
    bool available;
    bool active;
    bool main;
};

constexpr int kMaxDisplayDevices = 8;

struct DisplayBounds
{
    int x, y, width, height;
};

// Fills the table from the screens' bounds in display order (the first is the
// main one); at most 8 are recorded, the rest are ignored.
int BuildDisplayTable(const std::vector<DisplayBounds>& screens, DisplayDevice* table);

extern "C"
{
    bool VezodDisplayManager_Initialize();
    int VezodDisplayManager_DisplayCount();
    DisplayDevice* VezodDisplayManager_GetDisplayDeviceAt(int index);
    bool VezodDisplayManager_DisplayAvailable(int index);
    bool VezodDisplayManager_DisplayActive(int index);
    // These four do nothing on this platform: outputs stay as they are.
    void VezodDisplayManager_DisplaySystemResolution(DisplayDevice* display, int* width, int* height);
    void VezodDisplayManager_DisplayRenderingResolution(DisplayDevice* display, int* width, int* height);
    void VezodDisplayManager_DisplayRenderingBuffers(DisplayDevice* display, void** color, void** depth);
    void VezodDisplayManager_SetRenderingResolution(DisplayDevice* display, int width, int height);
    bool VezodDisplayManager_ActivateDisplay(int index, int width, int height, int refreshRate);
    int VezodDisplayManager_SetDisplayParam(DisplayDevice* display, int parameter, int value);
    // Both outputs 0; the answer is display 0.
    int VezodDisplayManager_RelativeMouseAt(float x, float y, float* relativeX, float* relativeY);
    // Hands the managed side the display list (after graphics start).
    void VezodDisplayManager_InitScripting();
}
