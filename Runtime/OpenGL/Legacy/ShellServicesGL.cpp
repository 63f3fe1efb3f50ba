#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"

uint32_t gDefaultFBOGL = 0;

namespace
{
IScreenPreBlitGL* s_ScreenPreBlit = nullptr;
ISecondaryDisplaysGL* s_SecondaryDisplays = nullptr;
}  // namespace

IScreenPreBlitGL* GetScreenPreBlitGL()
{
    return s_ScreenPreBlit;
}

void SetScreenPreBlitGL(IScreenPreBlitGL* preBlit)
{
    s_ScreenPreBlit = preBlit;
}

ISecondaryDisplaysGL* GetSecondaryDisplaysGL()
{
    return s_SecondaryDisplays;
}

void SetSecondaryDisplaysGL(ISecondaryDisplaysGL* displays)
{
    s_SecondaryDisplays = displays;
}
