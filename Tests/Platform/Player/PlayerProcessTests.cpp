// The real player executable on fixture bundles: where it finds the data folder,
// the console lines and exit codes of failed start-ups, frames running until a
// signal quits them with exit 0, and the log options.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace
{
constexpr double kStartTimeout = 60.0;
constexpr double kExitTimeout = 60.0;
const char kStarted[] = "Initialize engine version: ";

// Boots the player, waits for its frames, quits it with the signal and checks
// the clean exit.
void ExpectBootAndQuit(const PlayerBundle& bundle, int signal = SIGTERM)
{
    PlayerProcess player(bundle, {"-batchmode"});
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
    player.Signal(signal);
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    std::smatch match;
    std::string output = player.Output();
    ASSERT_TRUE(std::regex_search(output, match, std::regex("Received signal ([0-9]+) after ([0-9]+) frames: quitting\n")))
        << output;
    EXPECT_EQ(std::stoi(match[1]), signal);
    EXPECT_GE(std::stoi(match[2]), 1);
}
}

TEST(PlayerProcess, FindsTheDataFolderInEachCandidate)
{
    struct Case
    {
        const char* where;  // relative to the bundle, or to the folder that holds it
        bool besideBundle;
    };
    const Case cases[] = {
        {"Contents/Resources/Data", false},
        {"Contents/Data", false},
        {"Data", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        PlayerBundle bundle("Candidate");
        bundle.AddDemoData((c.besideBundle ? bundle.Root() : bundle.Path()) + "/" + c.where);
        ExpectBootAndQuit(bundle);
    }
}

// With "mainData" in both bundle candidates the first wins: a broken one in the
// second candidate is never read.
TEST(PlayerProcess, FirstCandidateWins)
{
    PlayerBundle bundle("BothCandidates");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    bundle.WriteFile(bundle.Path() + "/Contents/Data/mainData", "not a serialized file");
    ExpectBootAndQuit(bundle);
}

TEST(PlayerProcess, SIGINTQuitsCleanlyToo)
{
    PlayerBundle bundle("Interrupted");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    ExpectBootAndQuit(bundle, SIGINT);
}

// Failed start-ups: one console line each, exit code 1, no crash.
TEST(PlayerProcess, StartupFailuresExitWithOne)
{
    enum MainData
    {
        kNoMainData,
        kFolderNamedMainData,
        kMainDataFile
    };
    struct Case
    {
        const char* name;
        MainData mainData;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string demo = ReadPlayerFile(VEZOD_DEMO_DATA_DIR "/mainData");
    const std::vector<std::string> notLoaded = {
        "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0\n",
        "Failed to initialize engine\n"};
    // The settings managers alone, as the data-folder builder writes them: the
    // graphics settings (slot 6, fourth in the preload order) are missing.
    const std::string settingsOnlyPath = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/settings-only-mainData";
    ASSERT_EQ(system(("'" VEZOD_BUILD_DATA "' --managers '" + settingsOnlyPath + "'").c_str()), 0);
    const std::string settingsOnly = ReadPlayerFile(settingsOnlyPath);
    const Case cases[] = {
        {"NoData", kNoMainData, "", {"Failed to locate data folder\n"}},
        {"FolderNamedMainData", kFolderNamedMainData, "", {"Failed to locate data folder\n"}},
        {"BadMainData", kMainDataFile, "not a serialized file at all", notLoaded},
        {"EmptyMainData", kMainDataFile, "", notLoaded},
        {"TruncatedMainData", kMainDataFile, demo.substr(0, demo.size() / 3), notLoaded},
        {"HeaderOnlyMainData", kMainDataFile, demo.substr(0, 40), notLoaded},
        {"NoGraphicsSettings", kMainDataFile, settingsOnly,
         {"PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #6   i=3\n",
          "Failed to initialize engine\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerBundle bundle(c.name);
        std::string data = bundle.Path() + "/Contents/Resources/Data";
        if (c.mainData == kNoMainData)
            bundle.MakeFolder(data);
        else if (c.mainData == kFolderNamedMainData)
            bundle.MakeFolder(data + "/mainData");
        else
            bundle.WriteFile(data + "/mainData", c.bytes);
        PlayerProcess player(bundle, {"-batchmode"});
        ASSERT_TRUE(player.WaitForExit(kExitTimeout));
        EXPECT_EQ(player.TermSignal(), 0) << player.Output();
        EXPECT_EQ(player.ExitCode(), 1) << player.Output();
        for (const std::string& line : c.lines)
            EXPECT_NE(player.Output().find(line), std::string::npos) << player.Output();
        EXPECT_EQ(player.Output().find(kStarted), std::string::npos);
    }
}

TEST(PlayerProcess, VersionLineNamesReleaseAndRevision)
{
    PlayerBundle bundle("Version");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    PlayerProcess player(bundle, {"-batchmode"});
    ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kExitTimeout));
    EXPECT_TRUE(std::regex_search(player.Output(), std::regex("Initialize engine version: [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9a-f]{12}\\)\n")))
        << player.Output();
}

// Options match without regard to case; without batch mode this build, which
// has no window yet, says so and runs the same frames.
TEST(PlayerProcess, BatchModeOptionIgnoresCase)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool batchMode;
    };
    const Case cases[] = {{{"-BatchMode"}, true}, {{"-BATCHMODE"}, true}, {{}, false}, {{"batchmode"}, false}};
    for (const Case& c : cases)
    {
        PlayerBundle bundle("Options");
        bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
        PlayerProcess player(bundle, c.arguments);
        ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout));
        EXPECT_EQ(player.ExitCode(), 0);
        bool fellBack = player.Output().find("No windowed player in this build: running in batch mode") != std::string::npos;
        EXPECT_EQ(fellBack, !c.batchMode) << player.Output();
    }
}

TEST(PlayerProcess, LogFileOption)
{
    PlayerBundle bundle("LogFile");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    std::string logPath = bundle.Root() + "/player-log.txt";
    {
        PlayerProcess player(bundle, {"-batchmode", "-logfile", logPath});
        ASSERT_TRUE(player.WaitForText(logPath, kStarted, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout));
        EXPECT_EQ(player.ExitCode(), 0);
        EXPECT_NE(ReadPlayerFile(logPath).find(kStarted), std::string::npos);
        EXPECT_NE(ReadPlayerFile(logPath).find("Received signal 15"), std::string::npos);
        EXPECT_EQ(player.Output().find(kStarted), std::string::npos) << player.Output();
    }
    {
        // Without a value the log stays on standard output.
        PlayerProcess player(bundle, {"-batchmode", "-logfile"});
        ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout));
        EXPECT_EQ(player.ExitCode(), 0);
    }
}

// A game's preloaded native plug-in: found in the bundle's Contents/Plugins when
// the engine starts, loaded once, told about renderer 4 once, and told about the
// batch-mode device coming and going.
TEST(PlayerProcess, PreloadedPluginOfTheGame)
{
    PlayerBundle bundle("Plugins");
    std::string description = bundle.Root() + "/game.txt";
    bundle.WriteFile(description, "product Plug-in Test\nplugin Recorder\nobject Root\n");
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.MakeFolder(data);
    ASSERT_EQ(system(("'" VEZOD_BUILD_DEMO "' '" + description + "' '" + data + "'").c_str()), 0);
    bundle.MakeFolder(bundle.Path() + "/Contents/Plugins");
    ASSERT_EQ(system(("cp '" VEZOD_RECORDING_PLUGIN "' '" + bundle.Path() + "/Contents/Plugins/libRecorder.so'").c_str()), 0);

    PlayerProcess player(bundle, {"-batchmode"});
    ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    std::string output = player.Output();
    const std::string expected = "RecordingPlugin: loaded\nRecordingPlugin: device 4 event 0\n";
    size_t loaded = output.find(expected);
    ASSERT_NE(loaded, std::string::npos) << output;
    EXPECT_LT(loaded, output.find(kStarted)) << "loaded before graphics start";
    EXPECT_NE(output.find("RecordingPlugin: device 4 event 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("RecordingPlugin: loaded", loaded + 1), std::string::npos);
}

// Start-up chooses and creates the graphics device from the options: batch mode
// puts the device behind a client without a render thread, "-force-gfx-mt" gives
// it one, "-force-gfx-direct" wins over it and makes no client at all, and a
// forced renderer is announced.
TEST(PlayerProcess, GraphicsDeviceChoiceFollowsTheOptions)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // in this order
        bool client;
    };
    const Case cases[] = {
        {{"-batchmode"}, {"GfxDevice: creating device client; threaded=0\n"}, true},
        {{"-batchmode", "-force-gfx-mt"}, {"GfxDevice: creating device client; threaded=1\n"}, true},
        {{"-batchmode", "-force-gfx-mt", "-force-gfx-direct"}, {}, false},
        {{"-batchmode", "-force-opengl"}, {"Forcing GfxDevice: OpenGL\n", "GfxDevice: creating device client; threaded=0\n"}, true},
    };
    PlayerBundle bundle("DeviceChoice");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        PlayerProcess player(bundle, c.arguments);
        ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        EXPECT_EQ(player.ExitCode(), 0) << player.Output();
        const std::string output = player.Output();
        size_t at = 0;
        for (const std::string& line : c.lines)
        {
            at = output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << output;
        }
        EXPECT_EQ(output.find("GfxDevice: creating device client") != std::string::npos, c.client) << output;
    }
}
