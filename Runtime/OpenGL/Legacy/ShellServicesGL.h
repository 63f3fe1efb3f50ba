// What the GL devices use of the window shell: the framebuffer that stands for
// the screen, the step run before each present, and the displays beside the
// main window. The shell sets them when it starts (the windowed screen manager
// the first, the secondary displays the second) and clears them when it goes;
// until then the screen is the window's own framebuffer (0), nothing runs
// before a present and there are no other displays.
#pragma once

#include <cstdint>

class IScreenPreBlitGL
{
public:
    virtual ~IScreenPreBlitGL() {}
    // Draws a downscaled full-screen back buffer to the screen when one is used.
    virtual void PreBlit() = 0;
};
IScreenPreBlitGL* GetScreenPreBlitGL();
void SetScreenPreBlitGL(IScreenPreBlitGL* preBlit);

class ISecondaryDisplaysGL
{
public:
    virtual ~ISecondaryDisplaysGL() {}
    // The other displays: presents every open one, makes one current for
    // drawing, sets one up as the target; false when there is no such display.
    virtual void PresentDisplays() = 0;
    virtual bool ActivateDisplay(uint32_t displayIndex) = 0;
    virtual bool SetupDisplay(uint32_t displayIndex) = 0;
};
ISecondaryDisplaysGL* GetSecondaryDisplaysGL();
void SetSecondaryDisplaysGL(ISecondaryDisplaysGL* displays);

// The framebuffer that stands for the screen: 0 for the window itself, else the
// off-screen framebuffer through which the shell renders (for example at a
// reduced resolution in full screen).
extern uint32_t gDefaultFBOGL;
