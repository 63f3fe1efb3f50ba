#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/Player/PlayerMain.h"
#include "Platform/Linux/Player/QuitSignals.h"
#include "Runtime/Core/Misc/CommandLine.h"

namespace
{
// SetupArgv keeps the vector it is given: the arguments must outlive the test.
class CommandLine
{
public:
    explicit CommandLine(const std::vector<std::string>& arguments) : m_Storage(arguments)
    {
        m_Storage.insert(m_Storage.begin(), "vezod-player");
        for (const std::string& argument : m_Storage)
            m_Argv.push_back(argument.c_str());
        SetupArgv(static_cast<int>(m_Argv.size()), m_Argv.data());
    }
    ~CommandLine() { SetupArgv(0, nullptr); }

private:
    std::vector<std::string> m_Storage;
    std::vector<const char*> m_Argv;
};

std::map<std::string, int> StoredScreenOptions(const std::vector<std::string>& arguments)
{
    CommandLine line(arguments);
    std::map<std::string, int> stored;
    StoreScreenOptionsInPreferences([&stored](const char* key, int value) { stored[key] = value; });
    return stored;
}
}

TEST(PlayerMain, ScreenOptionsAndTheirThresholds)
{
    const char* width = "Screenmanager Resolution Width";
    const char* height = "Screenmanager Resolution Height";
    const char* fullScreen = "Screenmanager Is Fullscreen mode";
    const char* quality = "VezodGraphicsQuality";
    struct Case
    {
        std::vector<std::string> arguments;
        std::map<std::string, int> stored;
    };
    const Case cases[] = {
        {{"-screen-width", "299"}, {}},
        {{"-screen-width", "300"}, {{width, 300}}},
        {{"-Screen-Width", "1024", "-SCREEN-HEIGHT", "768"}, {{width, 1024}, {height, 768}}},
        {{"-screen-height", "199"}, {}},
        {{"-screen-height", "200"}, {{height, 200}}},
        {{"-screen-quality", "0"}, {}},
        {{"-screen-quality", "2"}, {{quality, 2}}},
        {{"-screen-fullscreen"}, {}},
        {{"-screen-fullscreen", "0"}, {{fullScreen, 0}}},
        {{"-screen-fullscreen", "1"}, {{fullScreen, 1}}},
        // A value is what follows up to the next option.
        {{"-screen-width", "-batchmode", "800"}, {}},
        {{"-screen-width", "800", "600"}, {{width, 800}}},
    };
    for (const Case& c : cases)
    {
        std::string text;
        for (const std::string& argument : c.arguments)
            text += argument + " ";
        EXPECT_EQ(StoredScreenOptions(c.arguments), c.stored) << text;
    }
}

TEST(PlayerMain, BatchModeOptionIgnoresCase)
{
    const std::vector<std::string> spellings[] = {{"-batchmode"}, {"-BatchMode"}, {"-BATCHMODE"}};
    for (const std::vector<std::string>& arguments : spellings)
    {
        CommandLine line(arguments);
        EXPECT_TRUE(IsBatchmode()) << arguments[0];
    }
    CommandLine none({"batchmode", "--batchmode"});
    EXPECT_FALSE(IsBatchmode());
}

TEST(PlayerMain, WhenTheResolutionDialogShows)
{
    struct Case
    {
        int mode;
        bool optionKey, pressAlt, showOption;
        bool shown;
    };
    const Case cases[] = {
        {0, true, false, true, false},   // mode 0 never shows it, even with the Alt key held
        {1, false, false, false, true},  // mode 1: the registered default of "press Alt" is false
        {1, false, true, false, false},
        {1, true, true, false, true},
        {2, false, true, false, false},
        {2, false, true, true, true},
        {2, true, true, false, true},
        {2, false, false, false, true},
        {1, false, true, true, false},   // the option only counts in mode 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldShowScreenSelector(c.mode, c.optionKey, c.pressAlt, c.showOption), c.shown)
            << c.mode << c.optionKey << c.pressAlt << c.showOption;
}

// In a child process (the handlers and the watchdog are the process's own): a
// signal is taken once, after the frame; one right after it is the same
// request delivered twice; a second one later, even after the first was
// taken, ends the process at once with 128 + the signal.
bool TakeThenSecondSignal()
{
    InstallQuitSignals();
    if (TakeQuitSignal() != 0)
        return false;
    raise(SIGTERM);
    raise(SIGTERM);
    if (TakeQuitSignal() != SIGTERM || TakeQuitSignal() != 0)
        return false;
    usleep(200000);
    raise(SIGINT);
    // The watchdog ends the process; this sleep never finishes.
    sleep(30);
    return false;
}

TEST(PlayerMainDeathTest, QuitSignalsAreTakenOnceAndASecondOneEndsAtOnce)
{
    std::string style = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(_exit(TakeThenSecondSignal() ? 0 : 1), ::testing::ExitedWithCode(128 + SIGINT),
                "A second quit signal came \\(signal 2\\): quitting at once");
    ::testing::FLAGS_gtest_death_test_style = style;
}
