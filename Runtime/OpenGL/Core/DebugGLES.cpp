/*
 * Routes GL debug messages to the console and a log file, and compares the ApiGLES state cache
 * with values read back from GL. GLESPreApiCallChecks stores the function, file and line of a
 * coming API call in m_LastCall; Init hands GL the address of that record, so
 * DebugMessageCallbackGLES can tell which call a message belongs to. CheckOpenGLESError works from
 * GL's error queue instead and needs no callback. The cache checks only return a verdict; they log
 * nothing and leave the cache unchanged.
 */
#include "Runtime/OpenGL/Core/DebugGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

namespace
{
    // A known Tegra driver message about clears that every frame would repeat.
    constexpr GLuint kTegraClearMessageId = 131222;
    // Errors reported by one CheckOpenGLESError before it gives up.
    constexpr int kMaxReportedErrors = 10;

    // Gives null for a source it does not know, as TypeText and SeverityText do for their values.
    // The callback passes all three through Printable, because a null handed to %s is undefined
    // behaviour.
    const char* SourceText(GLenum source)
    {
        switch (source)
        {
        case glconst::DEBUG_SOURCE_API: return "OpenGL";
        case glconst::DEBUG_SOURCE_WINDOW_SYSTEM: return "Windows";
        case glconst::DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
        case glconst::DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
        case glconst::DEBUG_SOURCE_APPLICATION: return "Application";
        case glconst::DEBUG_SOURCE_OTHER: return "Other";
        default: return nullptr;
        }
    }

    const char* TypeText(GLenum type)
    {
        switch (type)
        {
        case glconst::DEBUG_TYPE_ERROR: return "error";
        case glconst::DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behavior";
        case glconst::DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behavior";
        case glconst::DEBUG_TYPE_PORTABILITY: return "portability";
        case glconst::DEBUG_TYPE_PERFORMANCE: return "performance";
        case glconst::DEBUG_TYPE_OTHER: return "message";
        case glconst::DEBUG_TYPE_MARKER: return "marker";
        case glconst::DEBUG_TYPE_PUSH_GROUP: return "push group";
        case glconst::DEBUG_TYPE_POP_GROUP: return "pop group";
        default: return nullptr;
        }
    }

    const char* SeverityText(GLenum severity)
    {
        switch (severity)
        {
        case glconst::DEBUG_SEVERITY_HIGH: return "high";
        case glconst::DEBUG_SEVERITY_MEDIUM: return "medium";
        case glconst::DEBUG_SEVERITY_LOW: return "low";
        case glconst::DEBUG_SEVERITY_NOTIFICATION: return "notification";
        default: return nullptr;
        }
    }

    // A text the printf family can take; unknown values have none.
    const char* Printable(const char* text) { return text ? text : "(null)"; }

    // Never returns null, unlike the three lookups above, so CheckOpenGLESError can build a
    // std::string straight from the result.
    const char* ErrorText(GLenum error)
    {
        switch (error)
        {
        case glconst::INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case glconst::INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case glconst::INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case glconst::STACK_OVERFLOW: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case glconst::STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case glconst::OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case glconst::INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
        }
    }

    // A cache entry holding kInvalidValue agrees with anything.
    bool Agrees(GLuint cached, GLint actual) { return cached == ApiGLES::kInvalidValue || cached == static_cast<GLuint>(actual); }
}

// Keeps only a reference, so the ApiGLES object must outlive this one.
DebugGLES::DebugGLES(const ApiGLES& api) : m_Api(api) {}

void DebugGLES::Init(ApiGLES& api)
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    // The general debug-output switch belongs to KHR_debug; the older ARB extension knows only the
    // synchronous switch below, and enabling an unknown one raises a GL error.
    if (gles.hasKHRDebug)
        api.Enable(gl::kDebugOutput);
    // Synchronous output makes GL call back on the calling thread before the offending call
    // returns. Without it, m_LastCall could already describe a later call when the message
    // arrives.
    api.Enable(gl::kDebugOutputSynchronous);
    m_LastCall = ApiCall();
    // GL keeps the address of m_LastCall, so this object must stay where it is for as long as the
    // callback is installed.
    if (api.glDebugMessageCallback)
        api.glDebugMessageCallback(DebugMessageCallbackGLES, &m_LastCall);
    if (api.glDebugMessageControl == nullptr)
        return;
    // The order matters: everything is switched on first and the noisy groups off afterwards,
    // since the later call wins for messages that both match. A count of 0 with no id list selects
    // by source, type and severity alone.
    api.glDebugMessageControl(glconst::DONT_CARE, glconst::DONT_CARE, glconst::DONT_CARE, 0, nullptr, 1);
    api.glDebugMessageControl(glconst::DONT_CARE, glconst::DEBUG_TYPE_OTHER, glconst::DEBUG_SEVERITY_LOW, 0, nullptr, 0);
    // Notification severity and the push and pop group types exist only with KHR_debug.
    if (gles.hasKHRDebug)
    {
        for (GLenum type : {glconst::DEBUG_TYPE_OTHER, glconst::DEBUG_TYPE_PUSH_GROUP, glconst::DEBUG_TYPE_POP_GROUP})
            api.glDebugMessageControl(glconst::DONT_CARE, type, glconst::DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, 0);
    }
}

void DebugGLES::Log(const char* message) const
{
    const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
    if (!gles.debugOutputEnabled || message == nullptr || m_Api.glDebugMessageInsert == nullptr)
        return;
    // The older extension has no notification severity, so low takes its place there.
    const GLenum severity = gles.hasKHRDebug ? glconst::DEBUG_SEVERITY_NOTIFICATION : glconst::DEBUG_SEVERITY_LOW;
    // The length of -1 tells GL that the message is null-terminated.
    m_Api.glDebugMessageInsert(glconst::DEBUG_SOURCE_APPLICATION, glconst::DEBUG_TYPE_OTHER, 0, severity, -1, message);
}

// Stores the pointers and not the text, so the strings must stay alive while the record may be
// read; literals such as __FILE__ do. The method is const and m_LastCall mutable because
// GLESPreApiCallChecks gets here through a const ApiGLES.
void DebugGLES::LogApiCall(const char* function, const char* file, long line) const
{
    m_LastCall.function = function;
    m_LastCall.file = file;
    m_LastCall.line = line;
}

// Has GL validate the current program against the present state, so the answer can change with the
// bindings while the program stays the same. With no program, or an unknown one, there is nothing
// to ask about and the check passes.
bool DebugGLES::ProgramStatus() const
{
    if (!m_Api.m_CacheValid || m_Api.m_Program == 0 || m_Api.m_Program == ApiGLES::kInvalidValue)
        return true;
    m_Api.glValidateProgram(m_Api.m_Program);
    GLint status = 0;
    m_Api.glGetProgramiv(m_Api.m_Program, glconst::VALIDATE_STATUS, &status);
    return status != 0;
}

// True while the shader is not flagged for deletion. GL keeps a deleted shader alive as long as it
// is attached to a program, and in that time the flag can still be read.
bool DebugGLES::ShaderDeleteStatus(GLuint shader) const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint status = 0;
    m_Api.glGetShaderiv(shader, glconst::DELETE_STATUS, &status);
    return status == 0;
}

// The same test for programs: one deleted while it is current lives on, flagged, until it is no
// longer in use.
bool DebugGLES::ProgramDeleteStatus(GLuint program) const
{
    if (!m_Api.m_CacheValid)
        return true;
    GLint status = 0;
    m_Api.glGetProgramiv(program, glconst::DELETE_STATUS, &status);
    return status == 0;
}

bool DebugGLES::FramebufferBindings() const
{
    if (!m_Api.m_CacheValid)
        return true;
    if (!Agrees(m_Api.m_Framebuffers[gl::kDrawFramebuffer], m_Api.QueryCap(glconst::FRAMEBUFFER_BINDING)))
        return false;
    // Without separate read and draw targets GL has a single framebuffer binding, so both cache
    // entries are compared with that one.
    const GLenum readQuery = gGraphicsCaps.gles.hasReadDrawFramebuffers ? glconst::READ_FRAMEBUFFER_BINDING : glconst::FRAMEBUFFER_BINDING;
    return Agrees(m_Api.m_Framebuffers[gl::kReadFramebuffer], m_Api.QueryCap(readQuery));
}

bool DebugGLES::ProgramBinding() const
{
    if (!m_Api.m_CacheValid)
        return true;
    return Agrees(m_Api.m_Program, m_Api.QueryCap(glconst::CURRENT_PROGRAM));
}

bool DebugGLES::SamplerBindings() const
{
    if (!m_Api.m_CacheValid || !gGraphicsCaps.gles.hasSamplerObjects)
        return true;
    const GLint active = m_Api.QueryCap(glconst::ACTIVE_TEXTURE);
    // Bounded by the cache size as well as the driver's limit, so m_SamplerBindings is not read
    // past its end.
    const int units = std::max(0, std::min(gGraphicsCaps.maxTexImageUnits, ApiGLES::kMaxTextureUnits));
    bool agrees = true;
    for (int unit = 0; unit < units && agrees; ++unit)
    {
        // GL reports the sampler of the active unit only, so the loop has to step through the
        // units. The loop ends through its condition and not by a return, so that the unit that
        // was active before is restored after a mismatch too.
        m_Api.glActiveTexture(glconst::TEXTURE0 + static_cast<GLenum>(unit));
        agrees = Agrees(m_Api.m_SamplerBindings[unit], m_Api.QueryCap(glconst::SAMPLER_BINDING));
    }
    m_Api.glActiveTexture(static_cast<GLenum>(active));
    return agrees;
}

bool DebugGLES::BufferBindings() const
{
    if (!m_Api.m_CacheValid)
        return true;
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    // The targets this device uses, from its own capabilities (a later device
    // may have others).
    const bool supported[gl::kBufferTargetSingleCount] = {true,
                                                          true,
                                                          gles.hasCopyBuffer,
                                                          gles.hasCopyBuffer,
                                                          false,
                                                          false,
                                                          caps.supportsComputeShaders,
                                                          gles.hasDrawIndirect,
                                                          gles.hasIndirectParameters,
                                                          gles.hasQueryBufferObject};
    for (int target = 0; target < gl::kBufferTargetSingleCount; ++target)
    {
        // The table is indexed by gl::BufferTarget, so its order must follow that enum. Querying a
        // binding the context does not have would raise a GL error, which is why such targets are
        // passed over.
        if (!supported[target])
            continue;
        const GLint bound = m_Api.QueryCap(GetBufferTargetBindingQueryGLES(static_cast<gl::BufferTarget>(target)));
        if (!Agrees(m_Api.m_Buffers[target], bound))
            return false;
    }
    // Compares count indexed binding points with the cache entries from slot on: a count of 3
    // reads slot, slot + 1 and slot + 2, and a count of 0 or less reads nothing and agrees. With
    // firstFromPlainQuery, point 0 is read by the query that takes no index.
    auto indexed = [&](GLenum query, int slot, int count, bool firstFromPlainQuery) {
        for (int i = 0; i < count; ++i)
        {
            GLint bound = 0;
            if (i == 0 && firstFromPlainQuery)
                m_Api.glGetIntegerv(query, &bound);
            else
                m_Api.glGetIntegeri_v(query, static_cast<GLuint>(i), &bound);
            if (!Agrees(m_Api.m_Buffers[slot + i], bound))
                return false;
        }
        return true;
    };
    // Each count is the smaller of the driver's limit and the room in the cache, so neither GL nor
    // m_Buffers is asked for a point beyond its end. A missing feature gives 0, and its group then
    // agrees.
    const int uniforms = gles.hasUniformBuffer ? std::min(gles.maxUniformBufferBindings, ApiGLES::kMaxUniformBufferBindings) : 0;
    const int feedback = std::min(gles.maxTransformFeedbackBuffers, ApiGLES::kMaxTransformFeedbackBindings);
    const int counters = caps.supportsComputeShaders ? std::min(gles.maxAtomicCounterBufferBindings, ApiGLES::kMaxAtomicCounterBindings) : 0;
    const int storage = caps.supportsComputeShaders ? std::min(gles.maxShaderStorageBufferBindings, ApiGLES::kMaxShaderStorageBindings) : 0;
    return indexed(glconst::UNIFORM_BUFFER_BINDING, ApiGLES::kUniformBufferSlot, uniforms, false) &&
           indexed(glconst::TRANSFORM_FEEDBACK_BUFFER_BINDING, ApiGLES::kTransformFeedbackSlot, feedback, true) &&
           indexed(glconst::ATOMIC_COUNTER_BUFFER_BINDING, ApiGLES::kAtomicCounterSlot, counters, false) &&
           indexed(glconst::SHADER_STORAGE_BUFFER_BINDING, ApiGLES::kShaderStorageSlot, storage, false);
}

bool DebugGLES::CullMode() const
{
    if (!m_Api.m_CacheValid)
        return true;
    // The cache folds GL's enable switch and its face setting into one value. With culling
    // disabled only kCullOff matches, whatever face GL still remembers.
    if (!m_Api.glIsEnabled(glconst::CULL_FACE))
        return m_Api.m_CullMode == kCullOff;
    const GLint mode = m_Api.QueryCap(glconst::CULL_FACE_MODE);
    if (mode == static_cast<GLint>(glconst::FRONT))
        return m_Api.m_CullMode == kCullFront;
    if (mode == static_cast<GLint>(glconst::BACK))
        return m_Api.m_CullMode == kCullBack;
    // Reached when GL culls both faces at once, which none of the modes compared above stands for.
    return false;
}

bool DebugGLES::ActiveTexture() const
{
    if (!m_Api.m_CacheValid)
        return true;
    // GL reports an enum where the cache holds an index: unit 3 has to read back as TEXTURE0 + 3.
    return m_Api.QueryCap(glconst::ACTIVE_TEXTURE) == static_cast<GLint>(glconst::TEXTURE0 + static_cast<GLenum>(m_Api.m_ActiveTextureUnit));
}

std::string GetDebugLogFilePathGLES()
{
    const std::string folder = GetUserLogFolder();
    return folder.empty() ? std::string() : folder + "/vezod_gl_log.txt";
}

void DebugMessageCallbackGLES(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei, const GLchar* message, const void* userParam)
{
    const DebugGLES::ApiCall* call = static_cast<const DebugGLES::ApiCall*>(userParam);
    const char* function = call ? call->function : nullptr;
    // Every condition must hold, so the message still shows on other GPUs and for calls other than
    // glClear. Without a recorded function name nothing is filtered, and strcmp is not reached.
    if (id == kTegraClearMessageId && gGraphicsCaps.gles.isTegra && function && strcmp(function, "glClear") == 0)
        return;
    const char* sourceText = Printable(SourceText(source));
    const char* typeText = Printable(TypeText(type));
    const char* severityText = Printable(SeverityText(severity));
    const char* text = message ? message : "";
    // The place of the call goes to the console only; the line written to the file leaves it out.
    printf_console("OPENGL DEBUG: %s: %s(%s) %d: %s (%s:%ld, %s)\n", sourceText, typeText, severityText, static_cast<int>(id), text,
                   call && call->file ? call->file : "", call ? call->line : 0L, function ? function : "");

    const std::string path = GetDebugLogFilePathGLES();
    if (path.empty())
        return;
    // Opened and closed again for each message, so the text has left the process's own buffers
    // should a later GL call crash.
    FILE* file = fopen(path.c_str(), "a+");
    if (file == nullptr)
        file = fopen(path.c_str(), "w+");
    if (file == nullptr)
        return;
    fprintf(file, "OPENGL DEBUG: %s: %s(%s) %d: %s\n", sourceText, typeText, severityText, static_cast<int>(id), text);
    fclose(file);
}

void CheckOpenGLESError(const ApiGLES* api, const char* function, const char* file, long line)
{
    if (api == nullptr || api->glGetError == nullptr)
        return;
    int reported = 0;
    // GL can hold several error flags at once and glGetError clears one per call, hence the loop
    // until NO_ERROR.
    for (GLenum error = api->glGetError(); error != glconst::NO_ERROR; error = api->glGetError())
    {
        std::string message = function ? std::string(function) + ": " + ErrorText(error) : std::string(ErrorText(error));
        DebugStringToFile(message.c_str(), 0, file, static_cast<int>(line), kAssert);
        // The count rises after logging: the tenth error gives 10 > 10, false; the eleventh is
        // logged as well, and 11 > 10 then ends the loop.
        if (++reported > kMaxReportedErrors)
        {
            // The rest stays queued: a driver in a bad state may never run dry.
            printf_console("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            return;
        }
    }
}

void GLESPreApiCallChecks(const ApiGLES* api, const char* function, const char* file, long line)
{
    // Recorded ahead of the context check, so the callback has the call's place either way. A null
    // api skips only the record; a missing context is still reported.
    if (api)
        api->debug.LogApiCall(function, file, line);
    if (gles::GetCurrentContextHandle() != nullptr)
        return;
    const std::string message = function ? std::string(function) + ": no current context" : std::string("no current context");
    DebugStringToFile(message.c_str(), 0, file, static_cast<int>(line), kAssert);
}

namespace GLESDebug
{
    void PrintGLEnum(std::ostream&, GLenum) {}
}
