// What the GL devices use of the window shell: the framebuffer that stands for
// the screen, the hook run before each present, and the displays beside the
// main window. The shell installs them when it starts; until then the screen is
// the window's own framebuffer (0), nothing runs before a present and there are
// no other displays.
#pragma once

#include <cstdint>

struct ShellServicesGL
{
    // Draws a downscaled full-screen back buffer to the screen when one is used.
    void (*preBlit)() = nullptr;
    // The other displays: presents every open one, makes one current for
    // drawing, sets one up as the target; false when there is no such display.
    void (*presentDisplays)() = nullptr;
    bool (*activateDisplay)(uint32_t displayIndex) = nullptr;
    bool (*setupDisplay)(uint32_t displayIndex) = nullptr;
};

ShellServicesGL& GetShellServicesGL();

// The framebuffer that stands for the screen: 0 for the window itself, else the
// off-screen framebuffer through which the shell renders (for example at a
// reduced resolution in full screen).
extern uint32_t gDefaultFBOGL;
