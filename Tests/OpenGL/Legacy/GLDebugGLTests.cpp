// The GL error check and the driver's debug output.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/OpenGL/Legacy/GLDebugGL.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace gldebugtests
{
    // Provokes GL errors with an invalid capability and checks what reaches the log or the console
    // through LogCapture. CheckErrorGL takes its input from GL's error flags, while DebugOutputGL
    // is fed by the driver or called directly. The error flags outlive a test, so the fixture
    // drains them before a test body runs; otherwise an old error would be reported in place of
    // the one just provoked.
    class GLDebugTest : public GLDeviceTest
    {
    protected:
        void SetUp() override
        {
            GLDeviceTest::SetUp();
            // GL can hold several error flags and glGetError clears one per call, so a single call
            // might leave some behind.
            while (glGetError() != GL_NO_ERROR)
            {
            }
        }
    };

    TEST_F(GLDebugTest, CheckErrorLogsThePrefixTheTextAndThePosition)
    {
        LogCapture log;
        glEnable(0x7FFF);  // no such capability: GL_INVALID_ENUM
        CheckErrorGL("Binding", "DeviceFile.cpp", 12);
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(log.Errors(), std::vector<std::string>{"Binding: invalid enum"});
        EXPECT_EQ(log.Entries()[0].type, LogType_Assert);
        EXPECT_NE(log.Console().find("(Filename: DeviceFile.cpp Line: 12)"), std::string::npos);
        log.Clear();
        // The first call consumed the error flag, so the same check logs nothing now.
        CheckErrorGL("Binding", "DeviceFile.cpp", 13);
        EXPECT_TRUE(log.Errors().empty());
    }

    TEST_F(GLDebugTest, OneErrorIsReadPerCall)
    {
        LogCapture log;
        glEnable(0x7FFF);                                               // GL_INVALID_ENUM
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 0x7FFF);  // a second error
        // A null prefix drops the separator too: "invalid enum" rather than ": invalid enum".
        CheckErrorGL(nullptr, "a.cpp", 1);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"invalid enum"});
        // Mesa keeps only the first error; whatever the driver kept comes next.
        log.Clear();
        CheckErrorGL(nullptr, "a.cpp", 2);
        EXPECT_LE(log.Errors().size(), 1u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    TEST(GLErrorTextTest, NamesEveryErrorCode)
    {
        // Holds the longest text below: "invalid framebuffer operation" takes 29 characters and a
        // terminator.
        char buffer[32];
        const std::pair<uint32_t, const char*> cases[] = {
            {GL_INVALID_ENUM, "invalid enum"},
            {GL_INVALID_VALUE, "invalid value"},
            {GL_INVALID_OPERATION, "invalid operation"},
            {GL_STACK_OVERFLOW, "stack overflow"},
            {GL_STACK_UNDERFLOW, "stack underflow"},
            {GL_OUT_OF_MEMORY, "out of memory"},
            {GL_INVALID_FRAMEBUFFER_OPERATION, "invalid framebuffer operation"},
            {0x1234, "unknown error 0x1234"},
        };
        for (const auto& c : cases)
            EXPECT_STREQ(GetGLErrorText(c.first, buffer, sizeof(buffer)), c.second);
    }

    TEST_F(GLDebugTest, DriverMessagesArePrintedWithTheirNames)
    {
        LogCapture log;
        // The callback is installed synchronous: the message arrives before the call returns.
        glDebugMessageInsertARB(GL_DEBUG_SOURCE_APPLICATION_ARB, GL_DEBUG_TYPE_PERFORMANCE_ARB, 7, GL_DEBUG_SEVERITY_MEDIUM_ARB, -1, "slow path taken");
        EXPECT_NE(log.Console().find("GLDebug: Application: performance(medium) 7: slow path taken\n"), std::string::npos) << log.Console();
        log.Clear();
        // Called directly, because glDebugMessageInsertARB accepts neither the API nor the shader
        // compiler as a source. The length passed is 0 and the text must still appear whole.
        DebugOutputGL(GL_DEBUG_SOURCE_API_ARB, GL_DEBUG_TYPE_ERROR_ARB, 3, GL_DEBUG_SEVERITY_HIGH_ARB, 0, "bad", nullptr);
        DebugOutputGL(GL_DEBUG_SOURCE_SHADER_COMPILER_ARB, GL_DEBUG_TYPE_MARKER, 4, GL_DEBUG_SEVERITY_NOTIFICATION, 0, "mark", nullptr);
        EXPECT_NE(log.Console().find("GLDebug: OpenGL: error(high) 3: bad\n"), std::string::npos);
        EXPECT_NE(log.Console().find("GLDebug: Shader Compiler: marker(notification) 4: mark\n"), std::string::npos);
    }

    TEST_F(GLDebugTest, ARealDriverErrorReachesTheConsole)
    {
        LogCapture log;
        glEnable(0x7FFF);
        // The id and the text belong to the driver, so the match stops after the severity.
        EXPECT_NE(log.Console().find("GLDebug: OpenGL: error(high)"), std::string::npos) << log.Console();
        // The failed glEnable raised an error flag besides the message; it is cleared for whatever
        // runs next.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
}
