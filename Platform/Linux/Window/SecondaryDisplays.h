// The windows and GL contexts of the displays beside the player's own: each
// activated display gets a borderless window covering its screen, above other
// windows, with a context of its own that shares the master's objects. The GL
// device reaches them through its shell services (activate, set up as the
// target, present); the player closes them before its main context goes.
// The functions run wherever the device runs them (the render thread when
// rendering is threaded). No SDL or GL header here.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

struct SDL_Window;

struct GfxDisplayGL
{
    int displayIndex = 0;
    int width = 0, height = 0;
    SDL_Window* window = nullptr;  // null: not open
    uint32_t displayID = 0;
    GraphicsContextGL context;
};

// The records of the player's displays (sized to the display table).
std::vector<GfxDisplayGL>& GetGfxDisplaysGL();

// Sizes the array to the display count, every entry closed; true.
bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays);
// Opens the display's window and context: false for the main display, one not
// available, one already open, or when no context could be made current.
bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>& displays, int index);
// Makes an open display's context current and the device's viewport its size;
// false for an index beyond the array or a display not open.
bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, int index);
// Presents every open display, then makes the main context current again.
void GfxDisplayGL_Present(std::vector<GfxDisplayGL>& displays);
// Destroys every open display's context and window.
void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays);
// Screen capture of other displays: none (0).
int GfxDisplayGL_Capture(std::vector<GfxDisplayGL>& displays);

// The GL device's shell services for other displays, over GetGfxDisplaysGL:
// set when the windowed shell starts.
void InstallSecondaryDisplayServices();
// The shell's last step with the other displays when it stops: closes every
// open one (GfxDisplayGL_Exit) and clears the device's services for them.
void CloseSecondaryDisplays();
