// Contexts over SDL2 windows. SDL binds a context to the window it is made
// current with, and takes its pixel format from global attributes set before
// the window is created, so every context gets a window of its own (hidden
// until the window shell shows it), and sharing works through SDL's "share
// with the current context" attribute.
#include <SDL2/SDL.h>

#include <mutex>

#include "External/GLContext/GLContextInternal.h"

namespace glcontext
{
    namespace sdl
    {
        namespace
        {
            std::mutex s_Lock;
            bool s_VideoStartedHere = false;
            bool s_LibraryLoaded = false;

            std::string SDLReason(const char* what)
            {
                return std::string(what) + ": " + SDL_GetError();
            }

            void SetColorAttributes(int colorBits)
            {
                // 16 bits ask for 5-6-5; anything else gets at least 8 bits a
                // channel, and 32 bits an alpha channel as well.
                const bool lowColor = colorBits > 8 && colorBits <= 16;
                SDL_GL_SetAttribute(SDL_GL_RED_SIZE, lowColor ? 5 : 8);
                SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, lowColor ? 6 : 8);
                SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, lowColor ? 5 : 8);
                SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, colorBits >= 32 ? 8 : 0);
            }

            void SetAttributes(const PixelFormat& format, int samples, bool share)
            {
                SDL_GL_ResetAttributes();
                SetColorAttributes(format.colorBits);
                SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
                SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
                SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
                if (format.software)
                    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 0);
                if (format.profile == kProfileCore32)
                {
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
                }
                SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
            }

            int DisplayIndex(uint32_t mask)
            {
                for (int i = 0; i < 32; ++i)
                    if (mask & (1u << i))
                        return i;
                return 0;
            }

            // Makes the context current on its window, or clears the current one.
            bool Bind(Context* context)
            {
                if (!context)
                    return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
                return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(context->window), static_cast<SDL_GLContext>(context->sdlContext)) == 0;
            }
        }

        Error Prepare(PixelFormat& format)
        {
            (void)format;
            std::lock_guard<std::mutex> lock(s_Lock);
            if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            {
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                    return Fail(kBadDisplay, SDLReason("SDL video"));
                s_VideoStartedHere = true;
            }
            // The dummy video driver, for one, has no GL at all.
            if (!s_LibraryLoaded)
            {
                if (SDL_GL_LoadLibrary(nullptr) != 0)
                    return Fail(kBadPixelFormat, SDLReason("OpenGL library"));
                s_LibraryLoaded = true;
            }
            return kNoError;
        }

        Error Create(const PixelFormat& format, Context* share, Context& context)
        {
            Context* const previous = CurrentContextSlot();
            if (share && !Bind(share))
                return Fail(kBadContext, SDLReason("share context"));
            const int display = DisplayIndex(format.displayMask);
            uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
            if (format.fullScreen)
                flags |= SDL_WINDOW_FULLSCREEN;
            // Drivers without a multisampled visual refuse the window: fewer
            // samples are tried down to none, and the caller reads back what it got.
            SDL_Window* window = nullptr;
            for (int samples = format.samples;; samples = samples > 2 ? samples / 2 : 0)
            {
                SetAttributes(format, samples, share != nullptr);
                window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED_DISPLAY(display), SDL_WINDOWPOS_UNDEFINED_DISPLAY(display), context.width,
                                          context.height, flags);
                if (window || samples == 0)
                    break;
            }
            if (!window)
            {
                const Error error = Fail(kBadDrawable, SDLReason("window"));
                Bind(previous);
                return error;
            }
            SDL_GLContext made = SDL_GL_CreateContext(window);
            if (!made)
            {
                const Error error = Fail(kBadContext, SDLReason("context"));
                SDL_DestroyWindow(window);
                Bind(previous);
                return error;
            }
            // SDL made the new context current; read what the drawable has.
            int sampleCount = 0;
            if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &sampleCount) != 0)
                sampleCount = 0;
            context.window = window;
            context.sdlContext = made;
            context.samples = sampleCount;
            Bind(previous);
            return kNoError;
        }

        void Destroy(Context& context)
        {
            if (context.sdlContext)
                SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context.sdlContext));
            if (context.window)
                SDL_DestroyWindow(static_cast<SDL_Window*>(context.window));
            context.sdlContext = nullptr;
            context.window = nullptr;
        }

        Error MakeCurrent(Context* context)
        {
            if (!Bind(context))
                return Fail(kBadContext, SDLReason("make current"));
            return kNoError;
        }

        Error SetSwapInterval(Context& context, int interval)
        {
            // SDL sets the interval of the current context only.
            Context* const previous = CurrentContextSlot();
            if (!Bind(&context))
                return Fail(kBadContext, SDLReason("make current"));
            const bool ok = SDL_GL_SetSwapInterval(interval) == 0;
            const Error error = ok ? kNoError : Fail(kBadValue, SDLReason("swap interval"));
            Bind(previous);
            return error;
        }

        Error Flush(Context& context)
        {
            SDL_GL_SwapWindow(static_cast<SDL_Window*>(context.window));
            return kNoError;
        }

        void* GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

        int DisplayCount()
        {
            if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
                return 0;
            const int count = SDL_GetNumVideoDisplays();
            return count > 0 ? count : 0;
        }

        void Shutdown()
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            PinLoadedLibrariesForLeakChecks();
            if (s_LibraryLoaded)
                SDL_GL_UnloadLibrary();
            s_LibraryLoaded = false;
            if (s_VideoStartedHere)
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            s_VideoStartedHere = false;
        }
    }
}
