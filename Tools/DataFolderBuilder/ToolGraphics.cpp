/*
 * Brings up an off-screen OpenGL core device for command-line tools: video, display and screen
 * managers come first, then the choice of a single graphics API and direct threading, then the
 * device itself, and last the render buffers that rely on it.
 */
#include "Tools/DataFolderBuilder/ToolGraphics.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"

namespace
{
const int32_t s_Core = kGfxRendererOpenGLCore;
struct GLCoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_Core;
        *count = 1;
        return true;
    }
};
GLCoreOnlyList s_GLCoreOnlyList;
}  // namespace

bool StartOffscreenGLCoreForTools(const char* failureMessage)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    VezodDisplayManager_Initialize();
    InitScreenManager();
    GetScreenManager().SwitchToBatchmode();
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    SetGraphicsAPIList(&s_GLCoreOnlyList);
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    // The renderer is compared as well as the result, so a device of another kind also counts as a
    // failure and the render buffer manager is not started.
    if (!InitializeGfxDevice() || GetGfxDevice()->GetRenderer() != kGfxRendererOpenGLCore)
    {
        fprintf(stderr, "%s\n", failureMessage);
        return false;
    }
    RenderBufferManager::InitRenderBufferManager();
    return true;
}
