/*
 * Turns GL errors and driver messages into readable log text along two separate paths.
 * CheckErrorGL polls glGetError and logs at the position its caller passes in. initDebugOutputGL,
 * which needs a current context with its entry points loaded, registers a callback; from then on
 * the driver calls it, and DebugOutputGL prints the message with names looked up by the small
 * switch functions. No state is kept here between calls.
 */
#include "Runtime/OpenGL/Legacy/GLDebugGL.h"

#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/GraphicsCapsGL.h"

namespace
{
    const char* SourceName(GLenum source)
    {
        switch (source)
        {
        case GL_DEBUG_SOURCE_API_ARB: return "OpenGL";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB: return "Windows";
        case GL_DEBUG_SOURCE_SHADER_COMPILER_ARB: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY_ARB: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION_ARB: return "Application";
        case GL_DEBUG_SOURCE_OTHER_ARB: return "Other";
        default: return "Unknown";
        }
    }

    const char* TypeName(GLenum type)
    {
        switch (type)
        {
        case GL_DEBUG_TYPE_ERROR_ARB: return "error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB: return "deprecated behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_ARB: return "undefined behavior";
        case GL_DEBUG_TYPE_PORTABILITY_ARB: return "portability";
        case GL_DEBUG_TYPE_PERFORMANCE_ARB: return "performance";
        case GL_DEBUG_TYPE_OTHER_ARB: return "message";
        case GL_DEBUG_TYPE_MARKER: return "marker";
        case GL_DEBUG_TYPE_PUSH_GROUP: return "push group";
        case GL_DEBUG_TYPE_POP_GROUP: return "pop group";
        default: return "unknown";
        }
    }

    const char* SeverityName(GLenum severity)
    {
        switch (severity)
        {
        case GL_DEBUG_SEVERITY_HIGH_ARB: return "high";
        case GL_DEBUG_SEVERITY_MEDIUM_ARB: return "medium";
        case GL_DEBUG_SEVERITY_LOW_ARB: return "low";
        case GL_DEBUG_SEVERITY_NOTIFICATION: return "notification";
        default: return "unknown";
        }
    }

    // The driver calls back with the GLAPIENTRY calling convention, which the declaration of
    // DebugOutputGL does not carry; this function has the type GL expects and passes everything
    // on.
    void GLAPIENTRY DebugOutputCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                                        const void* userData)
    {
        DebugOutputGL(source, type, id, severity, length, message, userData);
    }
}

const char* GetGLErrorText(uint32_t error, char* unknownBuffer, int bufferSize)
{
    switch (error)
    {
    case GL_INVALID_ENUM: return "invalid enum";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_STACK_OVERFLOW: return "stack overflow";
    case GL_STACK_UNDERFLOW: return "stack underflow";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    default:
        // Only this branch writes to the caller's buffer and returns it, so the buffer must live
        // as long as the text is used; the code 0x1234 gives "unknown error 0x1234".
        snprintf(unknownBuffer, static_cast<size_t>(bufferSize), "unknown error 0x%x", error);
        return unknownBuffer;
    }
}

void CheckErrorGL(const char* prefix, const char* file, int line)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    // Large enough for the longest text: 16 characters of "unknown error 0x", up to 8 hex digits
    // and the terminator make 25.
    char unknown[32];
    const char* text = GetGLErrorText(error, unknown, sizeof(unknown));
    const std::string message = prefix ? std::string(prefix) + ": " + text : std::string(text);
    DebugStringToFile(message.c_str(), 0, file, line, kAssert);
}

void initDebugOutputGL()
{
    if (!QueryExtensionGL("GL_ARB_debug_output"))
        return;
    // Synchronous output makes the driver report inside the GL call that caused the message, so a
    // stack trace in the callback shows the caller.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
    // Drivers with the later debug extension keep the output of contexts not
    // made for debugging switched off until asked.
    if (QueryExtensionGL("GL_KHR_debug"))
        glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallbackARB(DebugOutputCallback, nullptr);
}

void DebugOutputGL(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int, const char* message, const void*)
{
    // The ID is printed signed, so one from 0x80000000 up shows as a negative number.
    printf_console("GLDebug: %s: %s(%s) %d: %s\n", SourceName(source), TypeName(type), SeverityName(severity), static_cast<int>(id),
                   message ? message : "");
}
