/*
 * Holds the framebuffer name and the two interface slots that link the GL devices to the shell.
 */
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

uint32_t gDefaultFBOGL = 0;

VEZOD_INTERFACE_SLOT(IScreenPreBlitGL, s_ScreenPreBlit, GetScreenPreBlitGL, SetScreenPreBlitGL);
VEZOD_INTERFACE_SLOT(ISecondaryDisplaysGL, s_SecondaryDisplays, GetSecondaryDisplaysGL, SetSecondaryDisplaysGL);
