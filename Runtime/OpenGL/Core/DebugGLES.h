// The GL core device's debugging aids: the GL debug-message callback with the
// record of the last API call, messages of our own in the GL debug stream,
// consistency checks of the ApiGLES state cache against what GL reports, and
// the error reporters around API calls.
//
// The player ships with GL debug output off (capability detection clears the
// switch), so Init never runs and Log sends nothing; the rest is there to be
// switched on while developing the device. Same thread as ApiGLES.
#pragma once

#include <ostream>
#include <string>

#include "Runtime/OpenGL/Core/GLESTypes.h"

class ApiGLES;

class DebugGLES
{
public:
    // The last API call; the debug callback reads it as its user parameter.
    struct ApiCall
    {
        const char* function = nullptr;   // not owned
        const char* file = nullptr;       // not owned
        long line = 0;
    };

    explicit DebugGLES(const ApiGLES& api);

    // Installs the debug callback and its message filters.
    void Init(ApiGLES& api);
    // Inserts an application message into the GL debug stream (only with debug output on).
    void Log(const char* message) const;
    void LogApiCall(const char* function, const char* file, long line) const;
    const ApiCall& GetLastApiCall() const { return m_LastCall; }

    // Each answers true when the API's cache is not valid yet, else whether GL
    // agrees with it; a cache entry holding ApiGLES::kInvalidValue agrees with anything.
    bool ProgramStatus() const;
    bool ShaderDeleteStatus(GLuint shader) const;
    bool ProgramDeleteStatus(GLuint program) const;
    bool FramebufferBindings() const;
    bool ProgramBinding() const;
    bool SamplerBindings() const;
    bool BufferBindings() const;
    bool CullMode() const;
    bool ActiveTexture() const;
    bool Verify() const { return true; }

private:
    const ApiGLES& m_Api;
    mutable ApiCall m_LastCall;
};

// The file the debug callback appends to: "vezod_gl_log.txt" in the player's
// log folder (never beside the data); empty when there is no log folder.
std::string GetDebugLogFilePathGLES();
// The debug callback (also callable directly to check its output).
void DebugMessageCallbackGLES(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                              const void* userParam);

// Drains the GL error queue and logs each error as an assertion with the
// caller's file and line; stops after eleven messages.
void CheckOpenGLESError(const ApiGLES* api, const char* function, const char* file, long line);
// Records the call and reports a missing current context.
void GLESPreApiCallChecks(const ApiGLES* api, const char* function, const char* file, long line);

namespace GLESDebug
{
    // Prints nothing (a hook for a build that wants GL enum names).
    void PrintGLEnum(std::ostream& stream, GLenum value);
}
