#include "Tests/OpenGL/Support/GLCoreTestContext.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Misc/CommandLine.h"

namespace glcoretest
{
    namespace
    {
        struct TestContext
        {
            SDL_Window* window = nullptr;
            SDL_GLContext context = nullptr;
            bool tried = false;
        };
        TestContext gContexts[kContextKindCount];

        bool InitVideo()
        {
            if (SDL_WasInit(SDL_INIT_VIDEO))
                return true;
            // Off screen unless the caller chose a driver.
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            {
                fprintf(stderr, "GL test contexts: SDL video failed: %s\n", SDL_GetError());
                return false;
            }
            return true;
        }

        TestContext& Get(ContextKind kind)
        {
            TestContext& entry = gContexts[kind];
            if (entry.tried || !InitVideo())
                return entry;
            entry.tried = true;
            SDL_GL_ResetAttributes();
            if (kind == kCoreContext)
            {
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
            }
            else if (kind == kESContext)
            {
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            }
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            entry.window = SDL_CreateWindow("glcore-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (entry.window)
                entry.context = SDL_GL_CreateContext(entry.window);
            if (!entry.context)
                fprintf(stderr, "GL test contexts: context %d failed: %s\n", static_cast<int>(kind), SDL_GetError());
            return entry;
        }
    }

    bool MakeCurrent(ContextKind kind)
    {
        TestContext& entry = Get(kind);
        return entry.context && SDL_GL_MakeCurrent(entry.window, entry.context) == 0;
    }

    void ClearCurrent()
    {
        for (TestContext& entry : gContexts)
        {
            if (entry.window)
            {
                SDL_GL_MakeCurrent(entry.window, nullptr);
                return;
            }
        }
    }

    void* GetWindow(ContextKind kind) { return Get(kind).window; }

    ScopedCommandLine::ScopedCommandLine(const std::vector<std::string>& options)
        : m_Options(options), m_SavedArgc(GetArgc()), m_SavedArgv(GetArgv())
    {
        m_Argv.push_back("glcore-test");
        for (const std::string& option : m_Options)
            m_Argv.push_back(option.c_str());
        SetupArgv(static_cast<int>(m_Argv.size()), m_Argv.data());
    }

    ScopedCommandLine::~ScopedCommandLine() { SetupArgv(m_SavedArgc, m_SavedArgv); }
}
