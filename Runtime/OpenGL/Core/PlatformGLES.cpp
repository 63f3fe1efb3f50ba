#include "Runtime/OpenGL/Core/PlatformGLES.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <atomic>

namespace
{
    std::atomic<gles::ProcAddressResolver> gResolver{nullptr};

    // SDL answers only for a context it made; asking it while SDL video is
    // down would only set an error.
    bool SDLOwnsCurrentContext() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr; }
}

namespace gles
{
    void* GetDriverProcAddress(const char* name)
    {
        if (name == nullptr || name[0] == '\0')
            return nullptr;
        if (SDLOwnsCurrentContext())
            return SDL_GL_GetProcAddress(name);
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }

    void* GetProcAddress(const char* name)
    {
        ProcAddressResolver resolver = gResolver.load(std::memory_order_acquire);
        return resolver ? resolver(name) : GetDriverProcAddress(name);
    }

    void* GetProcAddress_core(const char* name) { return GetProcAddress(name); }

    void SetProcAddressResolver(ProcAddressResolver resolver) { gResolver.store(resolver, std::memory_order_release); }

    void* GetCurrentContextHandle()
    {
        if (SDLOwnsCurrentContext())
            return SDL_GL_GetCurrentContext();
        EGLContext context = eglGetCurrentContext();
        return context == EGL_NO_CONTEXT ? nullptr : context;
    }
}
