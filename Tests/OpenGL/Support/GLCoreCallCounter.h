// A counting GL shim for the GL core device's tests: a resolver in front of
// the driver's hands ApiGLES::Load a wrapper for every entry point, which
// counts the call and forwards it to the driver. Tests read how many calls
// reached GL, which shows the calls the state cache drops.
//
// The shim can also fake a few driver answers (strings, integer limits, the
// extension list, queued errors) for drivers and GPUs this machine does not
// have; everything not faked is the driver's own answer.
#pragma once

#include <string>
#include <vector>

#include "Runtime/OpenGL/Core/GLESTypes.h"

namespace glcorecount
{
    // Installs the resolver (idempotent). Entry points loaded before stay unwrapped.
    void Install();

    // Calls of the entry point looked up under that name since the last Reset.
    long Count(const std::string& name);
    long Total();
    void Reset();
    // The mode of the last glDrawArrays, glDrawElements or their instanced and
    // base-vertex forms.
    GLenum LastDrawMode();

    // Counts from construction on.
    class Scope
    {
    public:
        Scope() { Reset(); }
        long Calls(const std::string& name) const { return Count(name); }
        long Calls() const { return Total(); }
    };

    void FakeString(GLenum name, const std::string& value);
    void FakeInteger(GLenum pname, GLint value);
    // Both the indexed list and the space-separated GL_EXTENSIONS string.
    void FakeExtensions(const std::vector<std::string>& names);
    // glGetError answers these, in order, before asking the driver.
    void QueueErrors(const std::vector<GLenum>& errors);
    void ClearFakes();

    // Fakes for one test.
    class ScopedFakes
    {
    public:
        ScopedFakes() { ClearFakes(); }
        ~ScopedFakes() { ClearFakes(); }
        ScopedFakes(const ScopedFakes&) = delete;
        ScopedFakes& operator=(const ScopedFakes&) = delete;
    };
}
