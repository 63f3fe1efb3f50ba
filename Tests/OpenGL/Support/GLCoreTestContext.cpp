/*
 * Gives tests a current GL context of the kind they ask for, the driver's own entry points, and a
 * command line replaced for a scope. MakeCurrent takes its entry from Get, which fills the shared
 * gContexts table on first request through the context layer or SDL. It then detaches whichever
 * library is not wanted before attaching the other. The table has no locking and its contexts are
 * not destroyed here.
 */
#include "Tests/OpenGL/Support/GLCoreTestContext.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Misc/CommandLine.h"

namespace glcoretest
{
    namespace
    {
        struct TestContext
        {
            glcontext::Context* layerContext = nullptr;   // core and compatibility
            SDL_Window* window = nullptr;                 // ES
            SDL_GLContext sdlContext = nullptr;
            // Set before the attempt, so a kind that failed is not tried again and prints its
            // error once.
            bool tried = false;
        };
        TestContext gContexts[kContextKindCount];

        bool MakeLayerContext(TestContext& entry, bool core)
        {
            // Off screen, unless the binary's legacy device chose already (it chooses the same).
            glcontext::SetBackend(glcontext::kBackendOffscreen);
            // Keys are followed by their values, except kAttrPBuffer, which stands alone; kAttrEnd
            // closes the list.
            const int32_t attributes[] = {glcontext::kAttrColorSize, 32, glcontext::kAttrDepthSize, 24, glcontext::kAttrStencilSize, 8,
                                          glcontext::kAttrPBuffer, glcontext::kAttrOpenGLProfile,
                                          core ? glcontext::kProfileCore32 : glcontext::kProfileLegacy, glcontext::kAttrEnd};
            glcontext::PixelFormat* format = nullptr;
            glcontext::Error error = glcontext::ChoosePixelFormat(attributes, &format);
            if (error == glcontext::kNoError)
            {
                // The format is needed only for this call, so it is released whether or not the
                // context was made.
                error = glcontext::CreateContext(format, nullptr, 64, 64, &entry.layerContext);
                glcontext::DestroyPixelFormat(format);
            }
            if (error != glcontext::kNoError)
                fprintf(stderr, "GL test contexts: %s context failed: %s\n", core ? "core" : "compatibility", glcontext::GetErrorString(error));
            return error == glcontext::kNoError;
        }

        bool MakeSDLESContext(TestContext& entry)
        {
            // If something else already started SDL video, its driver is kept and the environment
            // is left alone.
            if (!SDL_WasInit(SDL_INIT_VIDEO))
            {
                // Off screen unless the caller chose a driver.
                setenv("SDL_VIDEODRIVER", "offscreen", 0);
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                {
                    fprintf(stderr, "GL test contexts: SDL video failed: %s\n", SDL_GetError());
                    return false;
                }
            }
            // SDL keeps these attributes globally and applies them at window and context creation,
            // so earlier requests are cleared and the new ones set before the window exists.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            // A null window leaves sdlContext null too, so either failure ends in the one message
            // below.
            entry.window = SDL_CreateWindow("glcore-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (entry.window)
                entry.sdlContext = SDL_GL_CreateContext(entry.window);
            // Creating a context makes it current: leave the thread as it was.
            if (entry.sdlContext)
                SDL_GL_MakeCurrent(entry.window, nullptr);
            else
                fprintf(stderr, "GL test contexts: ES context failed: %s\n", SDL_GetError());
            return entry.sdlContext != nullptr;
        }

        // Returns the entry even when creation failed; callers must test its context pointer.
        TestContext& Get(ContextKind kind)
        {
            TestContext& entry = gContexts[kind];
            if (entry.tried)
                return entry;
            entry.tried = true;
            if (kind == kESContext)
                MakeSDLESContext(entry);
            else
                MakeLayerContext(entry, kind == kCoreContext);
            return entry;
        }

        // SDL and the layer each track their own current context: the one not
        // asked for lets go first.
        void ReleaseSDL()
        {
            if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext())
                SDL_GL_MakeCurrent(gContexts[kESContext].window, nullptr);
        }
    }

    bool MakeCurrent(ContextKind kind)
    {
        TestContext& entry = Get(kind);
        if (kind == kESContext)
        {
            // Checked before anything is released, so an unavailable kind does not detach the
            // other library's context.
            if (!entry.sdlContext)
                return false;
            glcontext::SetCurrentContext(nullptr);
            return SDL_GL_MakeCurrent(entry.window, entry.sdlContext) == 0;
        }
        if (!entry.layerContext)
            return false;
        ReleaseSDL();
        return glcontext::SetCurrentContext(entry.layerContext) == glcontext::kNoError;
    }

    void ClearCurrent()
    {
        ReleaseSDL();
        glcontext::SetCurrentContext(nullptr);
    }

    // EGL may return a non-null pointer for a function the context does not support, so the result
    // alone proves no support.
    void* DriverFunction(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    // The pointers are taken from the member copy, not the argument, which may be gone sooner. One
    // option gives an argc of 2, as the program name comes first.
    ScopedCommandLine::ScopedCommandLine(const std::vector<std::string>& options)
        : m_Options(options), m_SavedArgc(GetArgc()), m_SavedArgv(GetArgv())
    {
        m_Argv.push_back("glcore-test");
        for (const std::string& option : m_Options)
            m_Argv.push_back(option.c_str());
        SetupArgv(static_cast<int>(m_Argv.size()), m_Argv.data());
    }

    // Restores what was in force at construction, so nested scopes must end in reverse order.
    ScopedCommandLine::~ScopedCommandLine() { SetupArgv(m_SavedArgc, m_SavedArgv); }
}
