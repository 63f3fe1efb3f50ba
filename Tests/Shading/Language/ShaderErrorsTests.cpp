// The shader message list: one record per distinct message, errors before
// warnings, then file, line, platform and message order; what is cleared before
// a parse; the printed form with its positions and log modes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Copies the messages in the list's own iteration order, so that a test can compare the whole
    // order with one expected vector.
    std::vector<std::string> MessagesInOrder(const ShaderErrors& errors)
    {
        std::vector<std::string> messages;
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
            messages.push_back(error.message);
        return messages;
    }
}

// A record's identity covers its line and kind as well as its text, so a parser may report the
// same fault repeatedly without growing the list.
TEST(ShaderErrors, IdenticalRecordsAreKeptOnce)
{
    ShaderErrors errors;
    errors.AddShaderError("Parse error: syntax error", 3, false, false);
    errors.AddShaderError("Parse error: syntax error", 3, false, false);
    EXPECT_EQ(errors.GetErrors().size(), 1u);
    // A different line or kind is another record.
    errors.AddShaderError("Parse error: syntax error", 4, false, false);
    // Text and line equal the first record's, and the warning flag alone differs; that makes the
    // third entry.
    errors.AddShaderError("Parse error: syntax error", 3, true, false);
    EXPECT_EQ(errors.GetErrors().size(), 3u);
}

// The records go in out of order, so the result can come from the list's sorting alone, not from
// the order of the calls.
TEST(ShaderErrors, ErrorsComeFirstThenLineThenMessage)
{
    ShaderErrors errors;
    errors.AddShaderError("w at 1", 1, true, false);
    errors.AddShaderError("e at 20", 20, false, false);
    errors.AddShaderError("b at 5", 5, false, false);
    errors.AddShaderError("a at 5", 5, false, false);
    errors.AddShaderError("e at -1", -1, false, false);
    const std::vector<std::string> expected = {"e at -1", "a at 5", "b at 5", "e at 20", "w at 1"};
    EXPECT_EQ(MessagesInOrder(errors), expected);
}

// Warnings alone, however many, do not make HasErrors true; one error record does.
TEST(ShaderErrors, OnlyAnErrorEntryCountsAsErrors)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    for (int line = 1; line <= 5; ++line)
        errors.AddShaderError("deprecated", line, true, false);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("Shader program had errors", 9, false, false);
    EXPECT_TRUE(errors.HasErrors());
}

// The last argument of AddShaderError marks a record as coming from compiling a program. Clearing
// goes by that mark and not by kind, so the text's error and its warning both go.
TEST(ShaderErrors, ClearingKeepsProgramErrorsOnly)
{
    ShaderErrors errors;
    errors.AddShaderError("from the text", 2, false, false);
    errors.AddShaderError("text warning", 2, true, false);
    errors.AddShaderError("from compiling", 0, false, true);
    errors.ClearNonProgramErrors();
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "from compiling");
    // The kept record still counts as an error, so a clear before a new parse does not by itself
    // make HasErrors false.
    EXPECT_TRUE(errors.HasErrors());
}

TEST(ShaderErrors, PrintsKindShaderMessageAndPositiveLinesOnly)
{
    ShaderErrors errors;
    errors.AddShaderError("late", 12, false, false);
    errors.AddShaderError("whole shader", 0, false, false);
    errors.AddShaderError("no position", -1, true, false);
    // The capture has to exist before LogErrors runs, or the entries would not be collected.
    LogCapture log;
    errors.LogErrors("Custom/Thing", "", nullptr, 0);
    ASSERT_EQ(log.Entries().size(), 3u);
    // "at line N" is added for positive lines only, so neither 0 nor -1 shows up in the text.
    EXPECT_EQ(log.Entries()[0].message, "Shader error in 'Custom/Thing': whole shader");
    EXPECT_EQ(log.Entries()[1].message, "Shader error in 'Custom/Thing': late at line 12");
    EXPECT_EQ(log.Entries()[2].message, "Shader warning in 'Custom/Thing': no position");
    EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    EXPECT_EQ(log.Entries()[2].type, LogType_Warning);
}

namespace
{
    struct ConsoleCall
    {
        // A string rather than the callback's pointer, so the name can still be compared after the
        // callback has returned.
        std::string file;
        int line, mode, instanceID, identifier;
    };
    // At namespace scope because the callback is a plain function with no user pointer through
    // which a test could pass its own list.
    std::vector<ConsoleCall> s_ConsoleCalls;

    void RecordConsoleCall(const char*, int, const char* file, int line, int mode, int instanceID, int identifier, LogEntryCallback)
    {
        s_ConsoleCalls.push_back({file, line, mode, instanceID, identifier});
    }
}

// Looks at the values handed to the console callback, which the printed text does not show: file,
// line, mode and the two IDs.
TEST(ShaderErrors, PrintsWithTheShaderModesTheFileAndTheShaderObject)
{
    ShaderErrors errors;
    errors.AddShaderError("an error", 3, false, false);
    errors.AddShaderError("a warning", 0, true, false);
    LogCapture log;
    // The list outlives a test run, so records of an earlier run in the same process have to go
    // first.
    s_ConsoleCalls.clear();
    RegisterLogToConsole(RecordConsoleCall);
    errors.LogErrors("S", "Assets/S.shader", nullptr, 77);
    // Unregistered before the first assertion: a failing ASSERT returns from the test at once and
    // would otherwise leave the callback installed for later tests.
    RegisterLogToConsole(nullptr);
    // Records of the text carry no file of their own: the given one is logged.
    ASSERT_EQ(s_ConsoleCalls.size(), 2u);
    const struct
    {
        // The modes share 0x40004 and differ in one bit: 0x40 for the error, 0x80 for the warning.
        // The line is passed on even when it is 0.
        int line, mode;
    } expected[] = {{3, 0x40044}, {0, 0x40084}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(s_ConsoleCalls[i].file, "Assets/S.shader") << i;
        EXPECT_EQ(s_ConsoleCalls[i].line, expected[i].line) << i;
        EXPECT_EQ(s_ConsoleCalls[i].mode, expected[i].mode) << i;
        // The one ID given to LogErrors, 77, arrives both as the instance ID and as the
        // identifier.
        EXPECT_EQ(s_ConsoleCalls[i].instanceID, 77) << i;
        EXPECT_EQ(s_ConsoleCalls[i].identifier, 77) << i;
    }
}
