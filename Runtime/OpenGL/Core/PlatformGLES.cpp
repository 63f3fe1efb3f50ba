/*
 * Looks up GL entry points by name, and reads, compares and switches the GL context of the calling
 * thread. That context may belong to the context layer or to SDL directly. Queries ask the layer
 * first and SDL second, so a current layer context hides an SDL one. A lookup goes to the
 * installed resolver when there is one, else to the driver. The resolver pointer is the only state
 * kept here; the rest is read live from the layer and SDL.
 */
#include "Runtime/OpenGL/Core/PlatformGLES.h"

#include <SDL2/SDL.h>

#include <atomic>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

namespace
{
    std::atomic<gles::ProcAddressResolver> gResolver{nullptr};

    // A context SDL made and made current without the context layer. SDL
    // answers only while its video is up; asking it otherwise would only set an error.
    bool SDLOwnsCurrentContext() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr; }
}

namespace gles
{
    void* GetDriverProcAddress(const char* name)
    {
        if (name == nullptr || name[0] == '\0')
            return nullptr;
        if (gl::GetCurrentContext() == nullptr && SDLOwnsCurrentContext())
            return SDL_GL_GetProcAddress(name);
        return glcontext::GetProcAddress(name);
    }

    void* GetProcAddress(const char* name)
    {
        // The acquire load pairs with the release store in SetProcAddressResolver, so a thread
        // that sees a new resolver also sees what was written before its installation. One load
        // serves both the test and the call: with two, a reset in between could lead to calling
        // null.
        ProcAddressResolver resolver = gResolver.load(std::memory_order_acquire);
        return resolver ? resolver(name) : GetDriverProcAddress(name);
    }

    void* GetProcAddress_core(const char* name) { return GetProcAddress(name); }

    void SetProcAddressResolver(ProcAddressResolver resolver) { gResolver.store(resolver, std::memory_order_release); }

    void* GetCurrentContextHandle()
    {
        if (glcontext::Context* context = gl::GetCurrentContext())
            return context;
        return SDLOwnsCurrentContext() ? SDL_GL_GetCurrentContext() : nullptr;
    }

    ContextBinding GetCurrentContextBinding()
    {
        ContextBinding binding;
        if (glcontext::Context* context = gl::GetCurrentContext())
            binding.layerContext = context;
        else if (SDLOwnsCurrentContext())
        {
            binding.sdlContext = SDL_GL_GetCurrentContext();
            binding.sdlWindow = SDL_GL_GetCurrentWindow();
        }
        return binding;
    }

    bool IsBindingCurrent(const ContextBinding& binding)
    {
        const ContextBinding current = GetCurrentContextBinding();
        return current.layerContext == binding.layerContext && current.sdlContext == binding.sdlContext;
    }

    bool MakeBindingCurrent(const ContextBinding& binding)
    {
        if (IsBindingCurrent(binding))
            return true;
        // SDL and the layer each keep their own current context: the one not
        // asked for lets go first.
        if (binding.layerContext != nullptr)
        {
            if (SDLOwnsCurrentContext())
                SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
            return glcontext::SetCurrentContext(static_cast<glcontext::Context*>(binding.layerContext)) == glcontext::kNoError;
        }
        // The layer lets go before SDL is asked, because GetCurrentContextBinding prefers the
        // layer: a context left current there would hide the SDL one.
        if (gl::GetCurrentContext() != nullptr && glcontext::SetCurrentContext(nullptr) != glcontext::kNoError)
            return false;
        if (binding.sdlContext == nullptr)
        {
            if (SDLOwnsCurrentContext())
                SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
            return true;
        }
        // SDL_GL_MakeCurrent answers 0 on success.
        return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(binding.sdlWindow), static_cast<SDL_GLContext>(binding.sdlContext)) == 0;
    }
}
