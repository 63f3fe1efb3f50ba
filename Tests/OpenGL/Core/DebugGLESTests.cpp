// The GL debugging aids: the debug-message callback and its log file, driver
// debug output switched on for real on Mesa, the error reporters and the
// consistency checks of the state cache against what GL reports.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/DebugGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/TemporaryFolder.h"

namespace debugtests
{
    // Reads the whole file into one string. A file that cannot be opened gives an empty string
    // rather than an error, so a missing log shows up as a failed comparison in the caller.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
}

using namespace debugtests;
using GLCoreDebug = GLCoreApiTest;

// Calls the callback directly with made-up messages, so neither the driver nor its message filters
// decide what arrives.
TEST_F(GLCoreDebug, CallbackMessagesOnTheConsoleAndInTheLogFile)
{
    TemporaryFolder folder("gl-debug-log");
    ASSERT_FALSE(folder.Path().empty());
    // Set before the path is asked for, because the expected path lies below this folder. Being
    // declared after the folder, it is also destroyed before it.
    ScopedEnvironmentVariable state("XDG_STATE_HOME", folder.Path().c_str());
    const std::string path = GetDebugLogFilePathGLES();
    // Below the player's log folder, never beside the data.
    EXPECT_EQ(path, folder.Path() + "/Vezod/vezod_gl_log.txt");

    struct Case
    {
        // Severity stands before the id here, while the callback takes the id first. Both are
        // unsigned integers, so swapping them in the call below would still compile.
        GLenum source, type, severity;
        GLuint id;
        const char* message;
        // The text shared by both outputs: the console adds the call site and a newline to it, the
        // file only the newline.
        const char* line;
    };
    const Case cases[] = {
        {GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, 1, "bad enum", "OPENGL DEBUG: OpenGL: error(high) 1: bad enum"},
        {GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM, 7, "slow", "OPENGL DEBUG: Shader Compiler: performance(medium) 7: slow"},
        {GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, 0, "hello", "OPENGL DEBUG: Application: message(notification) 0: hello"},
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_LOW, 2, "", "OPENGL DEBUG: Windows: push group(low) 2: "},
        // Values outside the GL lists and a null text must not crash the printing.
        {0x1234, 0x5678, 0x9ABC, 3, nullptr, "OPENGL DEBUG: (null): (null)((null)) 3: "},
    };
    std::string expectedFile;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Stands in for the device's record of its last call. The callback receives it as its user
        // pointer and takes the call site from there.
        DebugGLES::ApiCall call;
        call.function = "glDrawArrays";
        call.file = "Device.cpp";
        call.line = 12;
        // A fresh capture for each case, so the exact comparison below sees one message and not
        // those of earlier cases.
        LogCapture log;
        DebugMessageCallbackGLES(c.source, c.type, c.id, c.severity, -1, c.message, &call);
        EXPECT_EQ(log.Console(), std::string(c.line) + " (Device.cpp:12, glDrawArrays)\n");
        // Grows over all the cases and is compared once after the loop. A log file rewritten for
        // each message would keep only the last line and fail there.
        expectedFile += std::string(c.line) + "\n";
    }
    // The file gets the messages without the call site, appended in order.
    EXPECT_EQ(ReadFile(path), expectedFile);

    // No record of the last call: the call site is empty.
    LogCapture log;
    DebugMessageCallbackGLES(GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_MARKER, 4, GL_DEBUG_SEVERITY_LOW, -1, "m", nullptr);
    EXPECT_EQ(log.Console(), "OPENGL DEBUG: Other: marker(low) 4: m (:0, )\n");
}

// With neither variable to build a folder from, the path is empty, and the callback must still
// print to the console.
TEST_F(GLCoreDebug, WithoutALogFolderOnlyTheConsoleGetsMessages)
{
    ScopedEnvironmentVariable state("XDG_STATE_HOME", nullptr);
    ScopedEnvironmentVariable home("HOME", nullptr);
    EXPECT_EQ(GetDebugLogFilePathGLES(), "");
    LogCapture log;
    DebugMessageCallbackGLES(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1, GL_DEBUG_SEVERITY_HIGH, -1, "x", nullptr);
    EXPECT_NE(log.Console().find("OPENGL DEBUG: OpenGL: error(high) 1: x"), std::string::npos);
}

// One message a Tegra driver sends on every clear is dropped, and only that one.
TEST_F(GLCoreDebug, TheTegraClearMessageIsDropped)
{
    TemporaryFolder folder("gl-debug-tegra");
    ScopedEnvironmentVariable state("XDG_STATE_HOME", folder.Path().c_str());
    struct Case
    {
        bool tegra;
        const char* function;
        GLuint id;
        bool printed;
    };
    // Only the first row meets all three conditions: Tegra, glClear and id 131222. Each later row
    // changes just one of them, so a filter that ignored a condition would fail on its row. The
    // last row also needs the name comparison to cope with a null function.
    const Case cases[] = {
        {true, "glClear", 131222, false},
        {false, "glClear", 131222, true},
        {true, "glDrawArrays", 131222, true},
        {true, "glClear", 131223, true},
        {true, nullptr, 131222, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tegra << " " << (c.function ? c.function : "null") << " " << c.id);
        // The flag is global, so each case sets it for itself instead of relying on what the case
        // before left.
        gGraphicsCaps.gles.isTegra = c.tegra;
        DebugGLES::ApiCall call;
        call.function = c.function;
        LogCapture log;
        // Source, type, severity and text are the same for every case, which leaves the three
        // columns of the table to decide the outcome.
        DebugMessageCallbackGLES(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, c.id, GL_DEBUG_SEVERITY_LOW, -1, "clear", &call);
        EXPECT_EQ(!log.Console().empty(), c.printed);
    }
}

// Switched on, the layer gets the driver's own messages and inserts ours.
TEST_F(GLCoreDebug, DriverDebugOutputReachesTheCallback)
{
    // The entry point is called through this pointer at the end of the test, so a null one has to
    // stop the test here.
    ASSERT_NE(api().glDebugMessageCallback, nullptr);
    TemporaryFolder folder("gl-debug-driver");
    ScopedEnvironmentVariable state("XDG_STATE_HOME", folder.Path().c_str());
    // Off, as the player ships: Log sends nothing.
    {
        glcorecount::Scope calls;
        api().debug.Log("ignored");
        EXPECT_EQ(calls.Calls("glDebugMessageInsert"), 0);
    }
    // Both flags are set before Init, which is then expected to leave debug output enabled in GL.
    gGraphicsCaps.gles.hasKHRDebug = true;
    gGraphicsCaps.gles.debugOutputEnabled = true;
    api().debug.Init(api());
    EXPECT_EQ(api().glIsEnabled(GL_DEBUG_OUTPUT), GL_TRUE);
    // Synchronous output makes the driver call back before the GL call that caused the message
    // returns. Without it a message could arrive after the console checks below.
    EXPECT_EQ(api().glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS), GL_TRUE);
    {
        // The noise filters of Init also silence low and notification
        // messages of the "other" type, which is what Log inserts.
        LogCapture log;
        glcorecount::Scope calls;
        api().debug.Log("filtered");
        EXPECT_EQ(calls.Calls("glDebugMessageInsert"), 1);
        EXPECT_EQ(log.Console(), "");
        // Turns on every message of the application source, whatever its type or severity. It has
        // to follow Init, since a later control call overrides an earlier one for the messages it
        // covers.
        api().glDebugMessageControl(GL_DEBUG_SOURCE_APPLICATION, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        api().debug.Log("frame start");
        EXPECT_NE(log.Console().find("OPENGL DEBUG: Application: message(notification) 0: frame start"), std::string::npos) << log.Console();
        // A driver error carries the call the device recorded last.
        GLESPreApiCallChecks(&api(), "glEnable", "State.cpp", 40);
        // 0x1234 is no capability, so GL raises GL_INVALID_ENUM. This goes straight to the GL
        // entry point, and the call site expected below is the one recorded by hand just before.
        api().glEnable(0x1234);
        EXPECT_NE(log.Console().find("OPENGL DEBUG: OpenGL: error(high)"), std::string::npos) << log.Console();
        EXPECT_NE(log.Console().find("(State.cpp:40, glEnable)"), std::string::npos) << log.Console();
        // The debug message does not consume the error: GL still holds it until it is fetched.
        EXPECT_EQ(TakeGLError(), GLenum(GL_INVALID_ENUM));
    }
    EXPECT_NE(ReadFile(GetDebugLogFilePathGLES()).find("frame start"), std::string::npos);
    // Unregistered while the context is still current, so later GL calls on it no longer reach the
    // callback or its log file.
    api().glDebugMessageCallback(nullptr, nullptr);
    api().glDisable(GL_DEBUG_OUTPUT);
    api().glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
}

TEST_F(GLCoreDebug, ErrorReportsNameTheCallAndStopAfterEleven)
{
    glcorecount::ScopedFakes fakes;
    {
        // Three known codes and one that is no GL error. A single check has to drain all four, in
        // the order queued.
        glcorecount::QueueErrors({GL_INVALID_ENUM, GL_OUT_OF_MEMORY, GL_INVALID_FRAMEBUFFER_OPERATION, 0x1234});
        LogCapture log;
        CheckOpenGLESError(&api(), "glTexImage2D", "Upload.cpp", 9);
        ASSERT_EQ(log.Errors().size(), 4u);
        EXPECT_EQ(log.Errors()[0], "glTexImage2D: GL_INVALID_ENUM: enum argument out of range");
        EXPECT_EQ(log.Errors()[1], "glTexImage2D: GL_OUT_OF_MEMORY: Not enough memory left to execute command");
        EXPECT_EQ(log.Errors()[2], "glTexImage2D: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command");
        EXPECT_EQ(log.Errors()[3], "glTexImage2D: Unknown error");
        EXPECT_EQ(log.Console().find("stop reporting"), std::string::npos);
    }
    {
        // A driver that never runs dry: eleven reports, then a note, and the rest stays queued.
        glcorecount::QueueErrors(std::vector<GLenum>(20, GL_INVALID_VALUE));
        LogCapture log;
        CheckOpenGLESError(&api(), nullptr, "Upload.cpp", 9);
        // Twenty errors were queued and eleven are reported, so some must remain for the
        // glGetError below. The null function name also drops the "name: " prefix from the
        // reports.
        ASSERT_EQ(log.Errors().size(), 11u);
        EXPECT_EQ(log.Errors()[0], "GL_INVALID_VALUE: Numeric argument out of range");
        EXPECT_NE(log.Console().find("GLES: error count exceeds 10, stop reporting errors\n"), std::string::npos);
        EXPECT_EQ(api().glGetError(), GLenum(GL_INVALID_VALUE));
        // Empties what is left of the twenty errors. Otherwise the next block, which expects no
        // reports, would find them.
        glcorecount::ClearFakes();
    }
    {
        LogCapture log;
        CheckOpenGLESError(&api(), "glClear", "x", 1);
        // Without an API object there is nothing to ask for errors, and the check has to return
        // quietly.
        CheckOpenGLESError(nullptr, "glClear", "x", 1);
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST_F(GLCoreDebug, PreCallChecksRecordTheCallAndReportNoContext)
{
    {
        LogCapture log;
        GLESPreApiCallChecks(&api(), "glDrawArrays", "Draw.cpp", 77);
        EXPECT_TRUE(log.Errors().empty());
    }
    EXPECT_STREQ(api().debug.GetLastApiCall().function, "glDrawArrays");
    EXPECT_STREQ(api().debug.GetLastApiCall().file, "Draw.cpp");
    EXPECT_EQ(api().debug.GetLastApiCall().line, 77);

    glcoretest::ClearCurrent();
    LogCapture log;
    GLESPreApiCallChecks(&api(), "glClear", "Clear.cpp", 5);
    GLESPreApiCallChecks(nullptr, nullptr, "Clear.cpp", 6);
    // The context comes back before the results are looked at, so a failed assertion below cannot
    // leave the rest of the run without one.
    ASSERT_TRUE(glcoretest::MakeCurrent(glcoretest::kCoreContext));
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "glClear: no current context");
    // With a null function name the message starts without a prefix, as in the error reports.
    EXPECT_EQ(log.Errors()[1], "no current context");
}

// Each check agrees with GL after requests through the cache and catches a
// change made behind its back.
TEST_F(GLCoreDebug, ConsistencyChecksCatchStateChangedBehindTheCache)
{
    // Real objects are needed here: each binding made through the cache must differ from the 0
    // that the raw call puts in its place.
    GLuint framebuffer = api().CreateFramebuffer();
    GLuint buffer = api().CreateBuffer(gl::kArrayBuffer, 16, nullptr, GL_STATIC_DRAW);
    GLuint program = api().CreateProgram();
    GLuint vertex = api().CreateShader(gl::kVertexShaderStage, "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n");
    api().glAttachShader(program, vertex);
    api().LinkProgram(program);
    GLuint sampler = api().CreateSampler(kTexFilterBilinear, kTexWrapClamp, 0);

    struct Case
    {
        const char* name;
        std::function<void()> throughCache;
        // Calls GL directly, so the cache keeps its old value. It must leave a state different
        // from the one throughCache asked for, such as unit 0 against unit 3, or the check would
        // have nothing to catch.
        std::function<void()> behindIt;
        std::function<bool()> check;
    };
    const DebugGLES& debug = api().debug;
    const Case cases[] = {
        {"framebuffers", [&] { api().BindFramebuffer(gl::kDrawFramebuffer, framebuffer); }, [&] { api().glBindFramebuffer(GL_FRAMEBUFFER, 0); },
         [&] { return debug.FramebufferBindings(); }},
        {"program", [&] { api().BindProgram(program, false); }, [&] { api().glUseProgram(0); }, [&] { return debug.ProgramBinding(); }},
        {"active texture", [&] { api().ActiveTextureUnit(3); }, [&] { api().glActiveTexture(GL_TEXTURE0); }, [&] { return debug.ActiveTexture(); }},
        {"cull mode", [&] { api().SetCullMode(kCullFront); }, [&] { api().glCullFace(GL_BACK); }, [&] { return debug.CullMode(); }},
        {"cull off", [&] { api().SetCullMode(kCullOff); }, [&] { api().glEnable(GL_CULL_FACE); }, [&] { return debug.CullMode(); }},
        {"buffers", [&] { api().BindArrayBuffer(buffer); }, [&] { api().glBindBuffer(GL_ARRAY_BUFFER, 0); }, [&] { return debug.BufferBindings(); }},
        {"samplers", [&] { api().BindSampler(2, sampler); }, [&] { api().glBindSampler(2, 0); }, [&] { return debug.SamplerBindings(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.throughCache();
        EXPECT_TRUE(c.check());
        c.behindIt();
        EXPECT_FALSE(c.check());
        // After a reset the cache forgets what it held and agrees again.
        context().MakeCurrent(api(), gles::GetCurrentContextHandle());
        // GL still has the state set behind the cache. The check passes because the cache no
        // longer claims another value, and the next case starts from agreement.
        EXPECT_TRUE(c.check());
    }
    EXPECT_TRUE(debug.ProgramStatus());
    // Runs after the last case has been reset; a mismatch left over from the loop would make it
    // fail.
    EXPECT_TRUE(debug.Verify());
    // Deletion states: a shader attached to a program stays flagged until the program goes.
    api().glDeleteShader(vertex);
    // False means flagged for deletion, as the attached shader now is. The program has not been
    // deleted yet, so its check returns true.
    EXPECT_FALSE(debug.ShaderDeleteStatus(vertex));
    EXPECT_TRUE(debug.ProgramDeleteStatus(program));

    // GL only flags a program that is in use and keeps it alive, so it is unbound first. Deleting
    // it then detaches the flagged shader, which goes with it.
    api().BindProgram(0, false);
    api().DeleteProgram(program);
    api().DeleteSampler(sampler);
    api().DeleteBuffer(buffer);
    api().BindFramebuffer(gl::kDrawFramebuffer, 0);
    api().DeleteFramebuffer(framebuffer);
    EXPECT_EQ(TakeGLError(), 0u);
}
