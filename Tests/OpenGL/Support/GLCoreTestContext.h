// GL contexts for the GL core device's tests, made on first use and kept
// until the process ends: the core and compatibility ones by our context
// layer off screen (EGL pbuffers on Mesa, no display), the ES one by SDL's
// off-screen driver (the layer makes desktop contexts only). One context of
// each kind serves the whole test binary.
#pragma once

#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"

namespace glcoretest
{
    enum ContextKind
    {
        kCoreContext = 0,      // desktop core profile (asked for 3.2)
        kCompatContext = 1,    // desktop compatibility profile
        kESContext = 2,        // OpenGL ES (asked for 2.0)
        kContextKindCount = 3
    };

    // Makes the context of that kind current; false when it cannot be made.
    bool MakeCurrent(ContextKind kind);
    // Leaves the calling thread without a current context.
    void ClearCurrent();
    // The driver's own function of that name (EGL's resolver: every test
    // context is an EGL one), for oracles that bypass the layer under test.
    void* DriverFunction(const char* name);

    // Replaces the command line for its lifetime ("-no-extensions" and the like).
    class ScopedCommandLine
    {
    public:
        explicit ScopedCommandLine(const std::vector<std::string>& options);
        ~ScopedCommandLine();
        ScopedCommandLine(const ScopedCommandLine&) = delete;
        ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

    private:
        // The command line keeps pointers: the texts live here until restored.
        std::vector<std::string> m_Options;
        std::vector<const char*> m_Argv;
        int m_SavedArgc = 0;
        const char* const* m_SavedArgv = nullptr;
    };

    // Restores the process-wide capability record when it goes.
    class ScopedCaps
    {
    public:
        ScopedCaps() : m_Saved(gGraphicsCaps) {}
        ~ScopedCaps() { gGraphicsCaps = m_Saved; }
        ScopedCaps(const ScopedCaps&) = delete;
        ScopedCaps& operator=(const ScopedCaps&) = delete;

    private:
        GraphicsCaps m_Saved;
    };
}
