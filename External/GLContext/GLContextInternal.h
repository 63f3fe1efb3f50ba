// Shared between the layer's front end and its two backends.
#pragma once

#include <string>

#include "External/GLContext/GLContextLayer.h"

namespace glcontext
{
    // Sanitizer builds keep every loaded library mapped until the process
    // ends: unloading the GL library or terminating the display unloads the
    // driver and what it pulled in (the shader compiler and its XML and
    // Unicode libraries), whose process-lifetime blocks the leak checker then
    // reports from an "<unknown module>" that no suppression can name. Other
    // builds do nothing.
    void PinLoadedLibrariesForLeakChecks();

    struct PixelFormat
    {
        Backend backend = kBackendWindow;
        int32_t profile = kProfileLegacy;
        int colorBits = 32;
        int depthBits = 0;
        int stencilBits = 0;
        int samples = 0;
        uint32_t displayMask = 0;
        bool doubleBuffer = false;
        bool fullScreen = false;
        bool pbuffer = false;
        bool software = false;
        // The EGL config matching the attributes (off-screen backend).
        void* eglConfig = nullptr;
        int eglConfigSamples = 0;
    };

    struct Context
    {
        Backend backend = kBackendWindow;
        PixelFormat format;
        int width = 0;
        int height = 0;
        int samples = 0;
        int swapInterval = 0;
        // Window backend.
        void* window = nullptr;        // SDL_Window*
        void* sdlContext = nullptr;    // SDL_GLContext
        // Off-screen backend.
        void* eglContext = nullptr;    // EGLContext
        void* eglSurface = nullptr;    // EGLSurface
    };

    // Records the failure (code and the backend's own reason) for GetErrorString on
    // this thread, and answers the code.
    Error Fail(Error error, const std::string& reason);
    // The calling thread's current context, as this layer made it current.
    Context*& CurrentContextSlot();

    namespace sdl
    {
        Error Prepare(PixelFormat& format);
        Error Create(const PixelFormat& format, Context* share, Context& context);
        void Destroy(Context& context);
        Error MakeCurrent(Context* context);
        Error SetSwapInterval(Context& context, int interval);
        Error Flush(Context& context);
        int DisplayCount();
        void* GetProcAddress(const char* name);
        void Shutdown();
    }

    namespace egl
    {
        Error Prepare(PixelFormat& format);
        Error Create(const PixelFormat& format, Context* share, Context& context);
        void Destroy(Context& context);
        Error MakeCurrent(Context* context);
        Error SetSwapInterval(Context& context, int interval);
        Error Flush(Context& context);
        void* GetProcAddress(const char* name);
        void Shutdown();
    }
}
