// A counting GL shim for the OpenGL tests: the test binary defines the GL 1.1
// entry points the legacy device calls, which then count and forward to the
// driver's (the binary's own definitions take the calls of the engine code
// linked into it); the newer entry points GLEW loaded are wrapped the same way
// once the device exists. Tests read how many calls reached GL, which shows
// the calls the device's state shadow drops.
#pragma once

#include <string>

namespace glcount
{
    // Calls of the named entry point (e.g. "glEnable", "glBlendFuncSeparateEXT")
    // since the last Reset; every counted entry point with "*".
    long Count(const std::string& name);
    long Total();
    void Reset();
    // Wraps GLEW's loaded entry points; again after GLEW reloaded them.
    void InstallLoadedEntryPointCounters();

    // Counts from construction to Calls().
    class Scope
    {
    public:
        Scope() { Reset(); }
        long Calls(const std::string& name) const { return Count(name); }
        long Calls() const { return Total(); }
    };
}
