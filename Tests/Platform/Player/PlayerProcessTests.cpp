// The real player executable on fixture bundles: where it finds the data folder,
// the console lines and exit codes of failed start-ups, frames running until a
// signal quits them with exit 0, and the log options.
#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <utility>

#include "Runtime/Terrain/Heightmap.h"
#include "Tests/Platform/Player/DemoBuilderRefusals.h"
#include "Tests/Platform/Player/DemoCorner2D.h"
#include "Tests/Platform/Player/DemoOnlineSupport.h"
#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tools/NetServers/MasterServer.h"
#include "Tests/Substance/SubstanceTestGraph.h"
#include "Tests/Terrain/Support/TerrainReference.h"
#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/SystemTileMesh.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// Bounds, not waits: each wait ends as soon as the player answers. The demo's
// frames (a lit scene, probes, cloth and a movie in software GL) take seconds
// each under AddressSanitizer on a loaded machine.
constexpr double kStartTimeout = 300.0;
constexpr double kExitTimeout = 300.0;
const char kStarted[] = "Initialize engine version: ";

// Boots the player, waits for its frames, quits it with the signal and checks
// the clean exit.
void ExpectBootAndQuit(const PlayerBundle& bundle, int signal = SIGTERM)
{
    PlayerProcess player(bundle, {"-batchmode"});
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
    ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
    player.Signal(signal);
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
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

// A script stuck in an endless loop never lets the frame end, so the quit a
// signal asks for cannot go the normal way: a second SIGTERM or SIGINT ends
// the player at once, and so does the first when the frame has not ended 5
// seconds after it; the exit code is 128 + the signal, and the log says why.
TEST(PlayerProcess, QuitSignalsEndAPlayerStuckInAScript)
{
    struct Case
    {
        const char* name;
        int signal;
        bool twice;
        const char* line;
        // Seconds from the first signal to the exit. The line tells which
        // way the player ended; a loaded machine can delay either way by
        // seconds, so the latest is only a bound against a hang.
        double soonest, latest;
    };
    const Case cases[] = {
        {"SIGTERM once", SIGTERM, false, "The frame did not end within 5 seconds of the quit signal (signal 15): quitting at once\n", 4.5, 60.0},
        {"SIGINT twice", SIGINT, true, "A second quit signal came (signal 2): quitting at once\n", 0.0, 60.0},
        {"SIGTERM twice", SIGTERM, true, "A second quit signal came (signal 15): quitting at once\n", 0.0, 60.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerBundle bundle("Stuck");
        std::string data = bundle.Path() + "/Contents/Resources/Data";
        bundle.AddDemoData(data);
        bundle.UseScriptAssembly(data, VEZOD_STUCK_SCRIPTS);
        PlayerProcess player(bundle, {"-batchmode"});
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(player.WaitForOutput("Stuck: looping for ever", kStartTimeout)) << player.Output();
        auto start = std::chrono::steady_clock::now();
        player.Signal(c.signal);
        if (c.twice)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            player.Signal(c.signal);
        }
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(player.TermSignal(), 0) << player.Output();
        EXPECT_EQ(player.ExitCode(), 128 + c.signal) << player.Output();
        EXPECT_NE(player.Output().find(c.line), std::string::npos) << player.Output();
        EXPECT_EQ(player.Output().find("Received signal"), std::string::npos) << "the frame never took it";
        EXPECT_GE(elapsed, c.soonest);
        EXPECT_LE(elapsed, c.latest);
    }
}

// Ctrl-\ (SIGQUIT) prints the managed runtime's thread dump and the player goes
// on, also when it was started with SIGQUIT ignored (as a shell's background job
// is), where the runtime hands the signal on to the disposition it found.
TEST(PlayerProcess, SIGQUITPrintsTheThreadDumpAndThePlayerGoesOn)
{
    for (bool inheritedIgnored : {false, true})
    {
        SCOPED_TRACE(inheritedIgnored ? "started with SIGQUIT ignored" : "started with SIGQUIT's default");
        PlayerBundle bundle("Dumped");
        bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
        PlayerProcess player(bundle, {"-batchmode"}, inheritedIgnored ? std::vector<int>{SIGQUIT} : std::vector<int>{});
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(player.WaitForOutput("Demo: the game's scripts are loaded", kStartTimeout)) << player.Output();
        ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
        player.Signal(SIGQUIT);
        EXPECT_TRUE(player.WaitForOutput("Full thread dump:", kStartTimeout)) << player.Output();
        // Still running a while later: it quits when asked.
        EXPECT_FALSE(player.WaitForExit(1.0)) << player.Output();
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << player.Output();
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
        EXPECT_NE(player.Output().find("Received signal 15 after"), std::string::npos) << player.Output();
    }
}

// The game's script assemblies: a missing or foreign (another game's)
// Assembly-CSharp.dll is named, and so is each class its scripts do not find
// (once, however many copies of a script the scenes hold); the player runs on
// without those scripts. Without a usable engine assembly no script can run:
// the start fails with exit code 1.
TEST(PlayerProcess, ScriptAssemblyProblemsAreNamed)
{
    const std::string engine = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/Managed/VezodEngine.dll");
    const std::string lifecycleMissing =
        "The class 'Demo.Lifecycle' of the script 'Lifecycle' was not found in the script assembly 'Assembly-CSharp.dll'.";
    // Where the player runs on, two objects hold the game assembly's script and
    // one the frame reporter of an assembly of its own: the quit signal goes
    // once a frame has run, as a signal during the start-up would meet the
    // quit watchdog on a slow machine.
    const std::string runningGame = "product Assemblies\n"
                                    "assembly Assembly-CSharp.dll\n"
                                    "assembly FrameReporter.dll\n"
                                    "object Planet\n"
                                    "object Moon\n"
                                    "object Watcher\n"
                                    "script Planet Assembly-CSharp.dll:Demo:Lifecycle\n"
                                    "script Moon Assembly-CSharp.dll:Demo:Lifecycle\n"
                                    "script Watcher FrameReporter.dll:Fixture:FrameReporter\n";
    struct Case
    {
        const char* name;
        const char* engineBytes;  // null: the demo's; "": none
        const char* gameAssembly;  // null: the demo's; "": none
        int exitCode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no game assembly", nullptr, "", 0,
         {"The script assembly \"Managed/Assembly-CSharp.dll\" is missing: the scripts in it cannot run.", lifecycleMissing}},
        {"another game's assembly", nullptr, VEZOD_LIFECYCLE_SCRIPTS, 0, {lifecycleMissing}},
        {"no engine assembly", "", nullptr, 1,
         {"Loading script assembly \"Managed/VezodEngine.dll\" failed!",
          "Failed to load the engine assembly \"Managed/VezodEngine.dll\": the game's scripts cannot run\n"}},
        {"a broken engine assembly", "truncated", nullptr, 1,
         {"Failed loading assembly Managed/VezodEngine.dll\n",
          "Failed to load the engine assembly \"Managed/VezodEngine.dll\": the game's scripts cannot run\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerBundle bundle("Assemblies");
        const std::string data = bundle.Path() + "/Contents/Resources/Data";
        bundle.AddDemoData(data, true);
        const std::string managed = data + "/Managed/";
        if (c.exitCode == 0)
        {
            const std::string description = bundle.Root() + "/game.txt";
            bundle.WriteFile(description, runningGame);
            ASSERT_EQ(system(("cp '" + std::string(VEZOD_FRAME_REPORTER_SCRIPTS) + "' '" + managed + "'").c_str()), 0);
            ASSERT_EQ(RunDemoBuilder(description, data), 0);
        }
        if (c.engineBytes != nullptr)
        {
            unlink((managed + "VezodEngine.dll").c_str());
            if (*c.engineBytes != '\0')
                bundle.WriteFile(managed + "VezodEngine.dll", engine.substr(0, engine.size() / 4));
        }
        if (c.gameAssembly != nullptr)
        {
            unlink((managed + "Assembly-CSharp.dll").c_str());
            unlink((managed + "Assembly-CSharp.dll.mdb").c_str());
            if (*c.gameAssembly != '\0')
                bundle.UseScriptAssembly(data, c.gameAssembly);
        }
        PlayerProcess player(bundle, {"-batchmode"});
        ASSERT_TRUE(player.Started());
        if (c.exitCode == 0)
        {
            ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
            player.Signal(SIGTERM);
        }
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << player.Output();
        EXPECT_EQ(player.ExitCode(), c.exitCode) << player.Output();
        const std::string output = player.Output();
        for (const std::string& line : c.lines)
        {
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
            // Once in the log; a line that ends the start-up is on the
            // terminal too, once.
            for (const std::string& text : {player.Terminal(), player.Log()})
            {
                size_t first = text.find(line);
                EXPECT_TRUE(first == std::string::npos || text.find(line, first + 1) == std::string::npos) << "once: " << line;
            }
        }
        if (c.exitCode == 1)
        {
            EXPECT_NE(player.Terminal().find(c.lines.back()), std::string::npos) << player.Terminal();
        }
    }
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
    const std::string demo = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/mainData");
    // The message names the file and why it could not be read.
    const std::vector<std::string> notLoaded = {
        "PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #0   i=0: Unknown error occurred while "
        "loading 'mainData'.\n",
        "Failed to initialize engine\n"};
    // The global managers alone, as the data-folder builder writes them without
    // the scripting host's: the initialise-on-load manager (slot 18, last in
    // the preload order) is missing.
    const std::string settingsOnlyPath = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/settings-only-mainData";
    ASSERT_EQ(system(("'" + std::string(VEZOD_BUILD_DATA) + "' --managers '" + settingsOnlyPath + "'").c_str()), 0);
    const std::string settingsOnly = ReadPlayerFile(settingsOnlyPath);
    // Bytes of no format at all, as from a random generator.
    std::string randomBytes;
    uint32_t state = 2024;
    for (int i = 0; i < 8192; ++i)
    {
        state = state * 1664525u + 1013904223u;
        randomBytes.push_back(static_cast<char>(state >> 24));
    }
    const Case cases[] = {
        {"NoData", kNoMainData, "", {"Failed to locate data folder\n"}},
        {"FolderNamedMainData", kFolderNamedMainData, "", {"Failed to locate data folder\n"}},
        {"BadMainData", kMainDataFile, "not a serialized file at all", notLoaded},
        {"EmptyMainData", kMainDataFile, "", notLoaded},
        {"TruncatedMainData", kMainDataFile, demo.substr(0, demo.size() / 3), notLoaded},
        {"HeaderOnlyMainData", kMainDataFile, demo.substr(0, 40), notLoaded},
        {"RandomMainData", kMainDataFile, randomBytes, notLoaded},
        {"NoInitializeOnLoadManager", kMainDataFile, settingsOnly,
         {"PlayerInitEngineNoGraphics settings: Could..... not preload global game manager #18   i=5: the file 'mainData' holds no "
          "readable RuntimeInitializeOnLoadManager.\n",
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
    ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kExitTimeout));
    EXPECT_TRUE(std::regex_search(player.Output(), std::regex("Initialize engine version: [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9a-f]{12}\\)\n")))
        << player.Output();
}

// Options match without regard to case; without batch mode and without a
// display (as tests run) the player says so and runs the same frames.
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
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout));
        EXPECT_EQ(player.ExitCode(), 0);
        bool fellBack = player.Output().find("No window system for the player: running in batch mode") != std::string::npos;
        EXPECT_EQ(fellBack, !c.batchMode) << player.Output();
    }
}

// Where the log goes: by default "Player.log" in the user's log folder
// ($XDG_STATE_HOME/Vezod), opened once the game's settings are loaded, so
// the terminal keeps only what came before (the managed runtime's paths);
// VEZOD_LOG_FILE names another file; "-logfile" names one that holds all of
// it, and without a value keeps the log on standard output. "-cleanedLogFile"
// gets each entry's own text beside the log.
TEST(PlayerProcess, TheLogGoesWhereTheOptionsAndTheEnvironmentSay)
{
    enum Where
    {
        kPlayerLog,
        kCustomFile,
        kOptionFile,
        kTerminal
    };
    struct Case
    {
        const char* name;
        bool customVariable;  // VEZOD_LOG_FILE set
        std::vector<std::string> options;
        Where where;
    };
    PlayerBundle bundle("LogFile");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string custom = bundle.Root() + "/custom.log", option = bundle.Root() + "/option.log";
    const std::string cleaned = bundle.Root() + "/cleaned.log";
    const Case cases[] = {
        {"the default", false, {"-cleanedLogFile", cleaned}, kPlayerLog},
        {"VEZOD_LOG_FILE", true, {}, kCustomFile},
        {"-logfile FILE, over VEZOD_LOG_FILE", true, {"-logfile", option}, kOptionFile},
        {"-logfile without a value", false, {"-logfile"}, kTerminal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::string& path : {custom, option, cleaned})
            unlink(path.c_str());
        std::vector<std::string> arguments = {"-batchmode"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.customVariable)
            setenv("VEZOD_LOG_FILE", custom.c_str(), 1);
        PlayerProcess player(bundle, arguments);
        unsetenv("VEZOD_LOG_FILE");
        const std::string logPath = c.where == kPlayerLog ? player.LogPath() : c.where == kCustomFile ? custom : option;
        const auto log = [&] { return c.where == kTerminal ? player.Terminal() : ReadPlayerFile(logPath); };
        // Wherever the line goes: a log in the wrong place fails below rather
        // than waiting for the bound.
        const auto anywhere = [&] { return player.Terminal() + ReadPlayerFile(logPath); };
        ASSERT_TRUE(player.WaitFor(anywhere, kPlayerFrameRan, kStartTimeout)) << anywhere();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << log();
        EXPECT_EQ(player.ExitCode(), 0) << player.Terminal() << log();
        for (const char* line : {kStarted, "Received signal 15 after "})
            EXPECT_NE(log().find(line), std::string::npos) << line << "\n" << log();
        if (c.where != kTerminal)
        {
            EXPECT_EQ(player.Terminal().find(kStarted), std::string::npos) << player.Terminal();
        }
        // The managed runtime starts before the settings are loaded: its
        // lines stay on the terminal unless "-logfile" redirects from the start.
        const std::string monoPath = "Mono path[0] = '";
        EXPECT_NE((c.where == kOptionFile ? log() : player.Terminal()).find(monoPath), std::string::npos) << player.Terminal() << log();
        // Only the chosen file is written.
        EXPECT_EQ(access(player.LogPath().c_str(), F_OK) == 0, c.where == kPlayerLog) << player.LogPath();
        EXPECT_EQ(access(custom.c_str(), F_OK) == 0, c.where == kCustomFile);
        EXPECT_EQ(access(option.c_str(), F_OK) == 0, c.where == kOptionFile);
        if (!c.options.empty() && c.options[0] == "-cleanedLogFile")
        {
            // An entry the stand-in's scripts cause (the demo's scene names
            // classes it lacks): in the cleaned log without its source position.
            const std::string entry = "The class 'Demo.Greeting' of the script 'Greeting' was not found in the script assembly "
                                      "'Assembly-CSharp.dll'.";
            const std::string text = ReadPlayerFile(cleaned);
            EXPECT_NE(text.find(entry + "\n\n"), std::string::npos) << text;
            EXPECT_EQ(text.find("(Filename: "), std::string::npos) << text;
            EXPECT_NE(log().find(entry), std::string::npos) << log();
        }
    }
}

// A game's preloaded native plug-in: found in the bundle's Contents/Plugins when
// the engine starts, loaded once and told about renderer 4 then, and told about
// the batch-mode device coming and going: the off-screen OpenGL device
// (renderer 0), or the do-nothing device (renderer 4) with a console line when
// no GL can be had.
TEST(PlayerProcess, PreloadedPluginOfTheGame)
{
    PlayerBundle bundle("Plugins");
    std::string description = bundle.Root() + "/game.txt";
    // Its one script says when a frame has run, so the quit signal goes after
    // the start-up.
    bundle.WriteFile(description, "product Plug-in Test\nplugin Recorder\nobject Root\n"
                                  "assembly FrameReporter.dll\nscript Root FrameReporter.dll:Fixture:FrameReporter\n");
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.MakeFolder(data);
    ASSERT_EQ(RunDemoBuilder(description, data), 0);
    // The game ships the engine assembly beside its script's.
    bundle.MakeFolder(data + "/Managed");
    ASSERT_EQ(system(("cp '" + std::string(VEZOD_DEMO_DATA_DIR) + "/Managed/VezodEngine.dll' '" + data + "/Managed/'").c_str()), 0);
    ASSERT_EQ(system(("cp '" + std::string(VEZOD_FRAME_REPORTER_SCRIPTS) + "' '" + data + "/Managed/'").c_str()), 0);
    bundle.MakeFolder(bundle.Path() + "/Contents/Plugins");
    ASSERT_EQ(system(("cp '" + std::string(VEZOD_RECORDING_PLUGIN) + "' '" + bundle.Path() + "/Contents/Plugins/libRecorder.so'").c_str()), 0);

    // Batch mode's contexts are off screen (EGL): a video driver without
    // windows changes nothing, an EGL without a driver leaves the null device.
    struct Case
    {
        const char* variable;
        std::string value;
        bool withoutGL;
        int renderer;
    };
    const Case cases[] = {
        {nullptr, "", false, 0},
        {"SDL_VIDEODRIVER", "dummy", false, 0},
        {"__EGL_VENDOR_LIBRARY_FILENAMES", bundle.Root() + "/no-such-vendor.json", true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variable ? c.variable : "plain environment");
        // The child inherits the environment; the variable is put back at once.
        const char* saved = c.variable ? getenv(c.variable) : nullptr;
        const std::string savedValue = saved ? saved : "";
        if (c.variable)
            setenv(c.variable, c.value.c_str(), 1);
        PlayerProcess player(bundle, {"-batchmode"});
        if (c.variable)
        {
            if (saved)
                setenv(c.variable, savedValue.c_str(), 1);
            else
                unsetenv(c.variable);
        }
        ASSERT_TRUE(player.WaitForOutput(kStarted, kStartTimeout)) << player.Output();
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
        std::string output = player.Output();
        const std::string expected = "RecordingPlugin: loaded\nRecordingPlugin: device 4 event 0\n";
        size_t loaded = output.find(expected);
        ASSERT_NE(loaded, std::string::npos) << output;
        EXPECT_LT(loaded, output.find(kStarted)) << "loaded before graphics start";
        EXPECT_EQ(output.find("RecordingPlugin: loaded", loaded + 1), std::string::npos);
        const std::string device = "RecordingPlugin: device " + std::to_string(c.renderer);
        size_t initialised = output.find(device + " event 0\n", output.find(kStarted));
        EXPECT_NE(initialised, std::string::npos) << output;
        EXPECT_EQ(output.find(device + " event 0\n", initialised + 1), std::string::npos) << "told once of the device";
        EXPECT_NE(output.find(device + " event 1\n", initialised), std::string::npos) << output;
        EXPECT_EQ(output.find("OpenGL:\n    Version:  OpenGL ") != std::string::npos, !c.withoutGL) << output;
        EXPECT_EQ(output.find("GfxDevice: no OpenGL context could be made\n") != std::string::npos, c.withoutGL) << output;
        EXPECT_EQ(output.find("GfxDevice: no graphics device could be created; running without one\n") != std::string::npos, c.withoutGL) << output;
    }
}

// Start-up chooses and creates the graphics device from the options: batch mode
// puts the device behind a client without a render thread, "-force-gfx-mt" gives
// it one, "-force-gfx-direct" wins over it and makes no client at all, and a
// forced renderer is announced. In every mode the device behind is the OpenGL
// device (its report is printed when it is made), not the stand-in.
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
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kStartTimeout)) << player.Output();
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
        const std::string output = player.Output();
        size_t at = 0;
        for (const std::string& line : c.lines)
        {
            at = output.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << output;
        }
        EXPECT_EQ(output.find("GfxDevice: creating device client") != std::string::npos, c.client) << output;
        EXPECT_NE(output.find("OpenGL:\n    Version:  OpenGL ", at), std::string::npos) << output;
        EXPECT_EQ(output.find("running without one"), std::string::npos) << output;
    }
}

namespace
{
// Runs the bundle's player until it ends by itself, with no signal.
std::string RunUntilItQuits(const PlayerBundle& bundle)
{
    PlayerProcess player(bundle, {"-batchmode"});
    EXPECT_TRUE(player.Started());
    EXPECT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    std::string output = player.Output();
    EXPECT_EQ(output.find("Received signal"), std::string::npos) << output;
    return output;
}

// The lines of the output that start with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

// The player's output on a bundle with the demo's data, the lifecycle
// fixture's scripts and a first scene the demo builder writes from the
// description.
std::string RunFixtureScene(const char* name, const std::string& description)
{
    PlayerBundle bundle(name);
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_LIFECYCLE_SCRIPTS);
    std::string path = bundle.Root() + "/scene.txt";
    bundle.WriteFile(path, description);
    EXPECT_EQ(RunDemoBuilder(path, data), 0);
    return RunUntilItQuits(bundle);
}
}  // namespace

// The game's start-up method, found through the initialise-on-load manager in
// the game's own script assembly beside the engine's, writes its line and
// quits through Application.Quit: the player ends by itself after that frame.
TEST(PlayerProcess, AStartUpScriptWritesALineAndQuits)
{
    PlayerBundle bundle("QuitOnLoad");
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_QUIT_ON_LOAD_SCRIPTS);
    std::string output = RunUntilItQuits(bundle);
    for (const char* line : {"Begin MonoManager ReloadAssembly\n", "/Managed/VezodEngine.dll into Vezod Child Domain\n",
                             "/Managed/Assembly-CSharp.dll into Vezod Child Domain\n", "QuitOnLoad: the start-up method ran\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("Unable to find"), std::string::npos) << "every class the engine needs is found\n" << output;
    EXPECT_EQ(output.find("couldn't be found"), std::string::npos) << output;
    // Asked before the first scene: the frame that was running is the last.
    EXPECT_EQ(LinesStartingWith(output, "QuitOnLoad: frame "), (std::vector<std::string>{"QuitOnLoad: frame 1"})) << output;
}

// The demo's scene with three script image filters on its main camera (one
// after the opaque objects, one turning HDR into LDR) run headless: each runs
// every frame in that order, the last draws a GL line and a mesh with the
// pass it set, and frame 3 is written to a PNG file. The demo's quality level
// antialiases the screen, so the camera composites on the screen: the
// after-opaque filter writes into the back buffer (a null destination).
TEST(PlayerProcess, ScriptImageEffectsRunInOrderAndAFrameIsSaved)
{
    PlayerBundle bundle("ImageEffects");
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    // As shipped: the copy shader comes from the built-in resources.
    bundle.AddDemoData(data, true);
    bundle.UseScriptAssembly(data, VEZOD_IMAGE_EFFECT_SCRIPTS);
    // Batch mode renders no camera: the player runs as it does without a
    // display, on an off-screen window (the child keeps the variables).
    const char* savedVideo = getenv("SDL_VIDEODRIVER");
    const std::string savedVideoValue = savedVideo ? savedVideo : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PlayerProcess player(bundle, DemoPictureScreen());
    if (savedVideo)
        setenv("SDL_VIDEODRIVER", savedVideoValue.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    const std::vector<std::string> lines = LinesStartingWith(output, "ImageEffects: ");
    const std::vector<std::string> expected = {"ImageEffects: filters added", "ImageEffects: opaque copy ran first in its stage, True False",
                                               "ImageEffects: to-LDR ran after 1 opaque copy",
                                               "ImageEffects: final overlay ran after 1 to-LDR, into the screen",
                                               "ImageEffects: drew a GL line and a mesh now"};
    std::string seen;
    for (const std::string& line : lines)
        seen += line + "\n";
    ASSERT_GE(lines.size(), expected.size() + 1) << seen << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lines[i]) << seen;
    int opaque = 0, toLDR = 0, final = 0;
    ASSERT_EQ(3, std::sscanf(lines.back().c_str(), "ImageEffects: runs %d %d %d", &opaque, &toLDR, &final)) << lines.back();
    EXPECT_GE(opaque, 4);
    EXPECT_EQ(opaque, toLDR);
    EXPECT_EQ(toLDR, final);
    // The player's current folder is the data folder.
    std::ifstream png(data + "/effects-frame.png", std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(0, std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8)) << "frame 3 was written as a PNG file";
}

// Scripts that make the managed collector work, as every real game soon does:
// a forced collection in Start (with the loading thread known to the runtime
// from reading the scene's scripts), 64 MB of small garbage, a log line of ten
// million characters. The player keeps running and quits normally.
TEST(PlayerProcess, ScriptsRunOnUnderCollectorPressure)
{
    PlayerBundle bundle("CollectorPressure");
    std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_COLLECTOR_PRESSURE_SCRIPTS);
    std::string output = RunUntilItQuits(bundle);
    std::vector<std::string> lines = LinesStartingWith(output, "Pressure: ");
    ASSERT_EQ(lines.size(), 7u) << output.substr(0, 4000);
    EXPECT_EQ(lines[0], "Pressure: collected in Start");
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_EQ(lines[frame], "Pressure: frame " + std::to_string(frame) + " made 16 MB of garbage");
    EXPECT_EQ(lines[5], "Pressure: logged a line of 10000000 characters");
    // The garbage was collected while the scripts ran, many times over.
    const std::string quitting = "Pressure: quitting after ";
    ASSERT_EQ(lines[6].compare(0, quitting.size(), quitting), 0) << lines[6];
    EXPECT_GE(std::atoi(lines[6].c_str() + quitting.size()), 4) << lines[6];
    EXPECT_NE(output.find(std::string(10000000, 'x')), std::string::npos) << "the long line reaches the log whole";
}

// The demo as shipped: its script component goes through its events in order
// and ends the game after five frames.
TEST(PlayerProcess, TheDemoGamesScriptRunsItsLifecycleAndQuits)
{
    PlayerBundle bundle("DemoAsShipped");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    std::string output = RunUntilItQuits(bundle);
    EXPECT_NE(output.find("Demo: the game's scripts are loaded\n"), std::string::npos) << output;
    const std::vector<std::string> expected = {
        "Lifecycle: Awake",    "Lifecycle: OnEnable", "Lifecycle: Start",    "Lifecycle: Update 1",
        "Lifecycle: Update 2", "Lifecycle: Update 3", "Lifecycle: Update 4", "Lifecycle: Update 5",
        "Lifecycle: quitting", "Lifecycle: OnDisable", "Lifecycle: OnDestroy"};
    EXPECT_EQ(LinesStartingWith(output, "Lifecycle: "), expected) << output;
    // The first scene shares "mainData" with the script manager's scripts; its
    // script component binds to the loaded script and gets its stored fields.
    EXPECT_NE(output.find("Greeting: Hello from the stored data x3\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("its stored fields were not read"), std::string::npos) << output;
}

// Stored field values of each kind the builder writes reach the script through
// the tolerant reader: a stored field the script lacks is skipped, a field not
// stored keeps its default, and a component of the same script without stored
// fields (its data ends with the engine part) has every default.
TEST(PlayerProcess, ScriptFieldsStoredByTheBuilderReachTheScript)
{
    std::string output = RunFixtureScene("StoredFields", "product Stored\n"
                                                         "assembly Assembly-CSharp.dll\n"
                                                         "object Holder\n"
                                                         "object Plain\n"
                                                         "script Holder Assembly-CSharp.dll:Fixture:Stored\n"
                                                         "field Holder number int -42\n"
                                                         "field Holder ratio float 0.25\n"
                                                         "field Holder missing int 5\n"
                                                         "field Holder flag bool true\n"
                                                         "field Holder text string two words\n"
                                                         "script Plain Assembly-CSharp.dll:Fixture:Stored\n");
    std::vector<std::string> lines = LinesStartingWith(output, "S ");
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"S -1 -1 False [default] 7", "S -42 0.25 True [two words] 7"})) << output;
    EXPECT_EQ(output.find("its stored fields were not read"), std::string::npos) << output;
}

// Field, resource and GI-settings statements the builder refuses, each with its
// reason; nothing is written.
TEST(PlayerProcess, TheDemoBuilderRefusesBadStatements)
{
    PlayerBundle bundle("BadFields");
    const struct
    {
        const char* statement;
        const char* reason;
    } cases[] = {
        {"field Holder number int 5", "without a script before it"},
        {"script Holder A.dll:N:C\nfield Holder number int 12x", "is not a 32-bit integer"},
        {"script Holder A.dll:N:C\nfield Holder number int 4294967296", "is not a 32-bit integer"},
        {"script Holder A.dll:N:C\nfield Holder ratio float much", "is not a number"},
        {"script Holder A.dll:N:C\nfield Holder flag bool yes", "a bool is true or false"},
        {"script Holder A.dll:N:C\nfield Holder v vector 1", "unknown field kind"},
        {"script Holder A.dll:N:C\nfield Holder number", "field needs an object, a name, a kind and a value"},
        {"animator Nobody Controllers/Locomotion", "animator names an object not described before it"},
        {"animator Holder Controllers/Locomotion culling 0", "animator names a controller not described before it"},
        {"resource Texts/Motto", "resource needs a path, the kind text and a text"},
        {"resource Texts/Motto image pixels", "resource needs a path, the kind text and a text"},
        {"resource Texts/Motto text", "resource needs a path, the kind text and a text"},
        {"resource Texts/Motto text one\nresource texts/MOTTO text two", "resource path \"texts/MOTTO\" is described twice"},
        {"gi-settings 0.75", "gi-settings needs two numbers"},
        {"gi-settings 0.75 half", "gi-settings needs two numbers"},
        {"gi-settings 0.75 0.5 1", "gi-settings needs two numbers"},
        {"gi-settings 0.75 0.5\ngi-settings 1 1", "gi-settings is described twice"},
        {"camera Holder clear=9", "bad or unknown camera setting \"clear=9\""},
        {"camera Holder fov=wide", "bad or unknown camera setting"},
        {"camera Nobody", "camera names an object not described before it"},
        {"camera Holder\ncamera Holder", "the object has a Camera already"},
        {"camera Holder enabled=2", "bad or unknown camera setting \"enabled=2\""},
        // The terrain's drawing settings: an error of 0 pixels, a negative
        // distance, a word it does not take.
        {"terrain Holder pixel-error 0", "terrain takes \"tree <object described before it>\", \"pixel-error <e>\" (above 0)"},
        {"terrain Holder splat-distance -1", "terrain takes \"tree"},
        {"terrain Holder pixel-error", "terrain takes \"tree"},
        {"terrain Holder lod 2", "terrain takes \"tree"},
        {"object Early locals 300000", "object: \"locals\" needs an identifier of 320000 or more"},
        // The window: below the smallest the player's screen options take,
        // beyond any texture, a size missing or not a number.
        {"window 299 540", "window needs a width of 300 to 16384 and a height of 200 to 16384"},
        {"window 960 199", "window needs a width of 300 to 16384 and a height of 200 to 16384"},
        {"window 16385 540", "window needs a width of 300 to 16384"},
        {"window 960", "window needs a width of 300 to 16384"},
        {"window wide 540", "window needs a width of 300 to 16384"},
        {"object Late locals 390000\nobject Later locals 390001", "two objects would share the local identifier 390001"},
        // Billboards, lines and trails: hostile counts and indices, and
        // references to what is not described.
        {"billboard Billboards/A M 1 1 0 images 33", "\"images\" needs a count of at most 32"},
        {"billboard Billboards/A M 1 1 0 images 1 0 0 1 1 2 cut 0 triangles 0", "\"images\" needs a count of at most 32"},
        {"billboard Billboards/A M 1 1 0 images 1 0 0 1 1 0 cut 3 0 0 1 0 0 1 triangles 3 0 1 3", "indices of cut-out vertices"},
        {"billboard Billboards/A M 1 1 0 images 1 0 0 1 1 0 cut 3 0 0 1 0 0 1 triangles 2 0 1", "a multiple of 3"},
        {"billboard Billboards/A M 1 1 0 images 1 0 0 1 1 0 cut 3 0 0 1 0 0 1 triangles 3 0 1 2", "billboard names a material not described before it"},
        {"billboard Billboards/A M wide 1 0", "billboard needs a path, a material path, a width, a height and a bottom"},
        {"billboard-renderer Holder Billboards/None", "billboard-renderer names a billboard not described before it"},
        {"line-renderer Nobody M", "line-renderer names an object not described before it"},
        {"line-renderer Holder M widths 1", "line-renderer: bad or unknown setting \"widths\""},
        {"trail-renderer Holder M colors 1,2,3,4 5,6,7,8", "trail-renderer: bad or unknown setting \"colors\""},
        {"trail-renderer Holder M colors 1,2,3,4 5,6,7,8 9,9,9,9 0,0,0,0 256,0,0,0", "trail-renderer: bad or unknown setting \"colors\""},
        {"trail-renderer Holder M time -1", "trail-renderer: bad or unknown setting \"time\""},
        {"trail-renderer Holder M", "trail-renderer names a material not described before it"},
        {"text-mesh Holder text Hi\nline-renderer Holder M", "line-renderer: the object has a renderer already"},
        {"texture Textures/B Texture2D billboard-images 16", "is a Texture2D of its own size, without options"},
        // Legacy particles: ranges the wrong way round, modes outside the
        // list, sheets of no tiles, and what is not described.
        {"legacy-particles Nobody M", "legacy-particles names an object not described before it"},
        {"legacy-particles Holder M", "legacy-particles names a material not described before it"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M energy 4 3", "legacy-particles: bad or unknown setting 'energy'"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M mode 6", "legacy-particles: bad or unknown setting 'mode'"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M sheet 0 2", "legacy-particles: bad or unknown setting 'sheet'"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M mesh Meshes/None", "legacy-particles: bad or unknown setting 'mesh'"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M colors 1 1 1 1", "legacy-particles: bad or unknown setting 'colors'"},
        {"shader S Flat.shader\nmaterial M S\nlegacy-particles Holder M\nlegacy-particles Holder M", "the object has legacy particles already"},
        // Realtime-GI systems and rectangles: sizes and counts out of range,
        // rectangles of no area, what is not described, atlases too small.
        {"gi-system A atlas 30", "gi-system: \"atlas\" needs a power of two up to 4096"},
        {"gi-system A\ngi-system A", "gi-system A is described twice"},
        {"gi-quad Holder A M 0 0 0 1 0 0 0 1 0 2 2", "gi-quad names a gi-system not described before it"},
        {"gi-system A\ngi-quad Nobody A M 0 0 0 1 0 0 0 1 0 2 2", "gi-quad names an object not described before it"},
        {"gi-system A\ngi-quad Holder A M 0 0 0 1 0 0 2 0 0 2 2", "gi-quad: the edges must span a rectangle"},
        {"gi-system A\ngi-quad Holder A M 0 0 0 1 0 0 0 1 0 0 2", "gi-quad: the clusters along an edge must be 1 to 64"},
        {"gi-system A\ngi-quad Holder A M 0 0 0 1 0 0 0 1 0 2", "gi-quad needs an object, a system, a material"},
        {"gi-system A\ngi-quad Holder A M 0 0 0 1 0 0 0 1 0 2 2", "gi-quad names a material not described before it"},
        {"object Turned rotation 0 10 0\ngi-system A\nshader S Flat.shader\nmaterial M S\ngi-quad Turned A M 0 0 0 1 0 0 0 1 0 2 2",
         "gi-quad: the object must have no parent and no rotation"},
        {"gi-system A\nshader S Flat.shader\nmaterial M S\ngi-quad Holder A M 0 0 0 1 0 0 0 1 0 2 2", "gi-system needs gi-settings"},
        {"gi-settings 1 1\ngi-system A", "gi-system A has no gi-quad"},
        {"gi-settings 1 1\ngi-system A atlas 2\nshader S Flat.shader\nmaterial M S\ngi-quad Holder A M 0 0 0 1 0 0 0 1 0 4 4",
         "do not fit its atlas"},
        // Navigation: rectangles the wrong way round, settings out of the
        // components' ranges (a link's area above 31 would be shifted past
        // the area mask), links to what is not described before them.
        {"navmesh-area 1 0 0 1 0", "navmesh-area needs the rectangle's corners"},
        {"navmesh-area 0 0 1 1", "navmesh-area needs the rectangle's corners"},
        {"nav-agent Nobody", "nav-agent names an object not described before it"},
        {"nav-agent Holder priority 150", "nav-agent: bad or unknown setting 'priority'"},
        {"nav-agent Holder avoidance 5", "nav-agent: bad or unknown setting 'avoidance'"},
        {"nav-agent Holder\nnav-agent Holder", "the object has a nav-agent already"},
        {"nav-obstacle Holder size 1 0 1", "nav-obstacle: bad or unknown setting 'size'"},
        {"nav-obstacle Holder sphere", "nav-obstacle: bad or unknown setting 'sphere'"},
        {"nav-obstacle Holder move-threshold -1", "nav-obstacle: bad or unknown setting 'move-threshold'"},
        {"object A\nobject B\noffmesh-link Holder start A end B", "offmesh-link: its start must be an object described before the link's"},
        {"object A\noffmesh-link A start Holder end Nobody", "offmesh-link: its end must be an object described before the link's"},
        {"object A\nobject B\nobject L\noffmesh-link L start A end B area 40", "offmesh-link: bad or unknown setting 'area'"},
        {"object A\nobject L\noffmesh-link L start A", "offmesh-link needs its start and end objects"},
        // LOD groups: levels whose screen heights do not fall (the later one
        // could never be picked), empty levels, more levels than the masks
        // hold, objects without a renderer; a terrain's LOD-group trees need
        // such a group and spots on the terrain.
        {"lod-group Nobody level 0.5 Holder", "lod-group names an object not described before it"},
        {"lod-group Holder", "lod-group needs an object and at least one \"level <screen height> <object>...\""},
        {"lod-group Holder level 0.5 Holder", "lod-group: level object \"Holder\" is not described before it with a renderer"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.3 A level 0.5 A", "each level's screen height lies above 0 and below"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.3 A level 0.3 A", "each level's screen height lies above 0 and below"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 1 A", "each level's screen height lies above 0 and below"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0 A", "each level's screen height lies above 0 and below"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level -0.5 A", "each level's screen height lies above 0 and below"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.5 level 0.2 A", "lod-group: every level names at least one object"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.9 A level 0.8 A level 0.7 A level 0.6 A level 0.5 A level 0.4 A "
         "level 0.3 A level 0.2 A level 0.1 A",
         "lod-group: at most 8 levels"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder fade sometimes level 0.5 A", "lod-group: \"fade\" is none or cross-fade"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder size 0 level 0.5 A", "lod-group: \"size\" needs a size above 0"},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder A level 0.5 A", "lod-group: unknown setting \"A\""},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.5 A\nlod-group Holder level 0.4 A", "the object has an LOD group already"},
        {"object T\nterrain T lod-tree Holder at 0.5 0.5", "\"lod-tree <object with an LOD group described before it>\""},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.5 A\nobject T\nterrain T lod-tree Holder", "\"lod-tree\" needs at least one \"at <u> <v>\""},
        {"mesh M cube 1\nobject A\nrenderer A M\nlod-group Holder level 0.5 A\nobject T\nterrain T lod-tree Holder at 1.5 0.5", "followed by \"at <u> <v>\" (0 to 1)"},
        {"object T\nterrain T at 0.5 0.5", "followed by \"at <u> <v>\" (0 to 1)"},
    };
    // A shader beside the descriptions, for the statements that need a material.
    const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
    bundle.WriteFile(bundle.Root() + "/Flat.shader", ReadPlayerFile(golden.substr(0, golden.rfind('/')) + "/Shaders/Unlit.shader"));
    // The first case also runs the command; so do those that only the writer
    // refuses (two objects on one local identifier, a system too large for
    // its atlas).
    int commandRuns = 0;
    for (const auto& c : cases)
        commandRuns += ExpectTheDemoBuilderRefuses(bundle, std::string("object Holder\n") + c.statement + "\n", c.reason, &c == &cases[0]);
    EXPECT_GE(commandRuns, 3);
}

namespace
{
struct V3
{
    double x, y, z;
};

double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Distance(V3 a, V3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The scene's state at a frame as the sun's script (Tools/DemoGame/Scripts/
// Assets/Scripts/Scenery.cs) sets it by frame count, computed again here.
// The camera "Eye" swings on its arc: yaw 10° × sin(2π frame / 600), 14 m
// from the vertical axis through the origin, 4 m high, pitched 20° down
// (rotated about x, then about y), with its 60° field of view.
struct DemoEye
{
    V3 position;
    double yaw, pitch, tanHalf, aspect;
    int width, height;

    DemoEye(int frame, int width_, int height_)
        : yaw(10.0 * std::sin(2.0 * M_PI * frame / 600.0) * M_PI / 180.0),
          pitch(20.0 * M_PI / 180.0),
          tanHalf(std::tan(30.0 * M_PI / 180.0)),
          aspect(double(width_) / height_),
          width(width_),
          height(height_)
    {
        position = {-14.0 * std::sin(yaw), 4.0, -14.0 * std::cos(yaw)};
    }

    // A direction in the camera's frame (x right, y up, z forward) in the world.
    V3 ToWorld(V3 v) const
    {
        const V3 pitched = {v.x, v.y * std::cos(pitch) - v.z * std::sin(pitch), v.y * std::sin(pitch) + v.z * std::cos(pitch)};
        return {pitched.x * std::cos(yaw) + pitched.z * std::sin(yaw), pitched.y, -pitched.x * std::sin(yaw) + pitched.z * std::cos(yaw)};
    }
    // A world point in the camera's frame.
    V3 ToView(V3 p) const
    {
        const V3 v = {p.x - position.x, p.y - position.y, p.z - position.z};
        const V3 turned = {v.x * std::cos(yaw) - v.z * std::sin(yaw), v.y, v.x * std::sin(yaw) + v.z * std::cos(yaw)};
        return {turned.x, turned.y * std::cos(pitch) + turned.z * std::sin(pitch), turned.z * std::cos(pitch) - turned.y * std::sin(pitch)};
    }
    // The ray through a pixel's centre.
    V3 Ray(double px, double py) const
    {
        return ToWorld({((px + 0.5) / width * 2.0 - 1.0) * tanHalf * aspect, (1.0 - (py + 0.5) / height * 2.0) * tanHalf, 1.0});
    }
    double PixelX(V3 view) const { return (view.x / view.z / (tanHalf * aspect) + 1.0) * 0.5 * width; }
    double PixelY(V3 view) const { return (1.0 - view.y / view.z / tanHalf) * 0.5 * height; }
};

// The sky's colour (Tools/DemoGame/Shaders/Sky.shader) in a view direction:
// from the horizon colour to the zenith colour above and to the ground colour
// below, by the direction's height. The demo stays in gamma space.
int SkyAt(V3 direction, int channel)
{
    const double y = direction.y / std::sqrt(Dot(direction, direction));
    const double horizon[3] = {0.75, 0.8, 0.85}, zenith[3] = {0.2, 0.4, 0.8}, ground[3] = {0.15, 0.13, 0.1};
    const double c = y >= 0.0 ? horizon[channel] + (zenith[channel] - horizon[channel]) * std::min(1.0, y)
                              : horizon[channel] + (ground[channel] - horizon[channel]) * std::min(1.0, -y * 4.0);
    return static_cast<int>(std::lround(c * 255.0));
}

// The demo's camera screenshot and the player's output, from a run as
// Tools/run-player.sh starts it headless.
struct DemoShot
{
    std::string output;
    int frame = -1;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // The HUD's own picture, in a later frame, of the same size.
    int hudFrame = -1;
    std::vector<uint8_t> hudPixels;
    // The 2D effectors' corner in its picture, the fixed steps run by then and
    // the rest of its line (the bodies' poses as the demo's script read them).
    int cornerFrame = -1, cornerSteps = -1;
    std::string cornerPoses;
    std::vector<uint8_t> cornerPixels;
};

// An RGB picture the demo wrote into its data folder, of the given size.
void ReadShotFile(const std::string& path, int width, int height, std::vector<uint8_t>& pixels)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(int(image.width), width) << path;
    ASSERT_EQ(int(image.height), height) << path;
    pixels.resize(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << path;
}

// Reads the screenshot, the HUD's picture and the 2D corner's picture of a
// finished picture run, with the lines naming them.
void ReadDemoShot(const std::string& data, DemoShot& shot)
{
    std::smatch match;
    ASSERT_TRUE(std::regex_search(shot.output, match, std::regex("\nCamera: screenshot once the movie shows, frame ([0-9]+), into shot\\.png\n")))
        << shot.output;
    shot.frame = std::stoi(match[1]);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (data + "/shot.png").c_str())) << shot.output;
    image.format = PNG_FORMAT_RGB;
    shot.pixels.resize(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, shot.pixels.data(), 0, nullptr));
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    ASSERT_TRUE(std::regex_search(shot.output, match, std::regex("\nCamera: the HUD alone, frame ([0-9]+), into shot-hud\\.png ")))
        << shot.output;
    shot.hudFrame = std::stoi(match[1]);
    ReadShotFile(data + "/shot-hud.png", shot.width, shot.height, shot.hudPixels);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(std::regex_search(shot.output, match,
                                  std::regex("\nPhysics2D: the effectors' corner through its own camera after ([0-9]+) fixed steps, frame ([0-9]+), "
                                             "into shot-2d\\.png:([^\n]*)\n")))
        << shot.output;
    shot.cornerSteps = std::stoi(match[1]);
    shot.cornerFrame = std::stoi(match[2]);
    shot.cornerPoses = match[3];
    ReadShotFile(data + "/shot-2d.png", shot.width, shot.height, shot.cornerPixels);
}

// A picture run of the bundle's demo (one built for the test), read.
void TakeDemoShot(const PlayerBundle& bundle, const std::string& data, DemoShot& shot)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_DEMO_SCREENSHOT", "shot.png", 1);
    PlayerProcess player(bundle, DemoPictureScreen());
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("VEZOD_DEMO_SCREENSHOT");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    shot.output = player.Output();
    ASSERT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(shot.output);
    ReadDemoShot(data, shot);
}

// The shipped demo's shared picture run, read; its data folder into `data`.
void TakeSharedDemoShot(std::string& data, DemoShot& shot)
{
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    data = run.data;
    shot.output = run.output;
    ReadDemoShot(data, shot);
}

// Builds the demo's data folder again from a copy of its description in which
// each change's first text (which must be there) is replaced by its second.
void RebuildDemo(const PlayerBundle& bundle, const std::string& data, const std::vector<std::pair<std::string, std::string>>& changes)
{
    const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
    const std::string source = golden.substr(0, golden.rfind('/'));
    const std::string copy = bundle.Root() + "/DemoSource";
    ASSERT_EQ(system(("rm -rf '" + copy + "' && cp -R '" + source + "' '" + copy + "'").c_str()), 0);
    std::string description = ReadPlayerFile(copy + "/DemoGame.txt");
    for (const auto& change : changes)
    {
        const size_t at = description.find(change.first);
        ASSERT_NE(at, std::string::npos) << change.first;
        description.replace(at, change.first.size(), change.second);
    }
    bundle.WriteFile(copy + "/DemoGame.txt", description);
    const std::string errors = bundle.Root() + "/build-errors.txt";
    ASSERT_EQ(RunDemoBuilder(copy + "/DemoGame.txt", data, errors), 0) << ReadPlayerFile(errors);
}
}  // namespace

// Without a display the run command renders the demo off screen: its camera's
// script hears the camera callbacks in order and, once the screen shows its
// movie and the scene's scripted steps are done, takes a screenshot into the
// data folder (the player's current folder), naming the frame it shows.
TEST(PlayerProcess, TheDemoRendersItsCameraOffScreenIntoAScreenshot)
{
    std::string data;
    DemoShot shot;
    TakeSharedDemoShot(data, shot);
    if (HasFatalFailure())
        return;
    // The screenshot waits for the screen to show its movie; the frame that
    // happens in depends on the machine's pace.
    // Four callbacks, the screenshot and the HUD's picture.
    std::vector<std::string> lines = LinesStartingWith(shot.output, "Camera: ");
    ASSERT_EQ(lines.size(), 6u) << shot.output;
    const std::vector<std::string> callbacks = {"Camera: OnPreCull", "Camera: OnPreRender", "Camera: OnPostRender", "Camera: OnRenderObject"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), callbacks) << shot.output;
    const int width = shot.width, height = shot.height;
    const std::vector<uint8_t>& pixels = shot.pixels;
    // The camera clears with the demo's sky, which shows in the top left. The
    // floor fills the bottom centre, and the corner camera's own clear (0.1,
    // 0.1, 0.12) its viewport's top.
    const DemoEye eye(shot.frame, width, height);
    const auto skyAt = [&](int x, int y, int channel) { return SkyAt(eye.Ray(x, y), channel); };
    const auto expectPixel = [&](int x, int y, const int (&color)[3], bool equal) {
        const size_t at = size_t(y) * width + x;
        const int distance = std::abs(pixels[at * 3] - color[0]) + std::abs(pixels[at * 3 + 1] - color[1]) + std::abs(pixels[at * 3 + 2] - color[2]);
        if (equal)
            EXPECT_LE(distance, 4) << "pixel " << x << "," << y;
        else
            EXPECT_GT(distance, 30) << "pixel " << x << "," << y;
    };
    const auto skyPixel = [&](int x, int y, bool equal) {
        const int sky[3] = {skyAt(x, y, 0), skyAt(x, y, 1), skyAt(x, y, 2)};
        expectPixel(x, y, sky, equal);
    };
    const int cornerClear[3] = {26, 26, 31};
    skyPixel(0, 0, true);
    skyPixel(width / 10, height / 10, true);
    skyPixel(width / 2, height - 2, false);
    // The floor's material awakes before its shader in the scene's load: drawn
    // with the values it stored (the tinted checker), it is far from black.
    const int black[3] = {0, 0, 0};
    expectPixel(width / 2, height - 2, black, false);
    expectPixel(width / 4, height - 2, black, false);
    expectPixel(width * 95 / 100, height * 4 / 100, cornerClear, true);

    // The screen (a cube of side 1.5 at 0, -2, 4, drawn unlit with its movie)
    // stands at the floor's far centre: its front face, about 18 m in front of
    // the camera, covers about 17 pixels of a 240-pixel-high shot around where
    // its centre projects. The row through that centre holds a picture of the
    // moving colour bars (eight, the last one black): mostly far from black
    // (the texture before the movie plays), nowhere the sky, and more than one bar.
    const V3 front = eye.ToView({0.0, -2.0, 3.25});
    const int screenX = static_cast<int>(eye.PixelX(front)), screenY = static_cast<int>(eye.PixelY(front));
    const int halfFace = std::max(1, static_cast<int>(0.75 / front.z / eye.tanHalf * 0.5 * height) - 2);
    int darkest = 255 * 3, brightest = 0, notBlack = 0, sky = 0;
    std::ostringstream row;
    for (int x = screenX - halfFace; x <= screenX + halfFace; ++x)
    {
        const size_t at = size_t(screenY) * width + size_t(x);
        const int r = pixels[at * 3], g = pixels[at * 3 + 1], b = pixels[at * 3 + 2];
        darkest = std::min(darkest, r + g + b);
        brightest = std::max(brightest, r + g + b);
        notBlack += r + g + b > 30 ? 1 : 0;
        sky += std::abs(r - skyAt(x, screenY, 0)) + std::abs(g - skyAt(x, screenY, 1)) + std::abs(b - skyAt(x, screenY, 2)) <= 4 ? 1 : 0;
        row << " " << r << "," << g << "," << b;
    }
    const std::string described = "the screen's row at y " + std::to_string(screenY) + ":" + row.str();
    EXPECT_GE(notBlack, halfFace + 1) << described;
    EXPECT_EQ(sky, 0) << described;
    EXPECT_GT(brightest - darkest, 60) << described;
}

namespace
{
// The demo's screenshot against a reference computed here from the demo's
// description (Tools/DemoGame/DemoGame.txt), its lit shader
// (Tools/DemoGame/Shaders/Lit.shader) and the scene's state at the frame the
// screenshot shows, in the demo's gamma colour space. The stage and the
// painted cube are lit per pixel: texture × tint × (sun colour × N·L ×
// shadow + the trilight ambient through its nine-coefficient probe), blended
// towards the scene's fog colour on the forward path; the lamps add nothing
// beyond their ranges (their attenuation reaches zero there). A refracting
// pane shows the picture behind it shifted and tinted. Samples are pixels
// outside every lamp's range whose whole 5 × 5 neighbourhood lies on the
// same surface: on the stage away from its edge and the corner camera, well
// inside one checker square, seen past no other object, and either with rays
// towards the sun that pass well clear of every object or deep in the shadow
// of a cube; on the painted cube's top face (sunlit, where the flag neither
// hides nor shades it); pixels of the pane whose shifted position lies
// between four such samples; and sky pixels.
// The scene's squared exponential fog (density 0.02, colour (0.55, 0.6,
// 0.7)) by the depth along the view: fogged forward passes blend towards the
// fog colour by exp(-(density × depth)²). The sky is never fogged.
double DemoFog(double value, int channel, double depth)
{
    const double fogColor[3] = {0.55, 0.6, 0.7}, fogDensity = 0.02;
    const double f = std::exp(-(fogDensity * depth) * (fogDensity * depth));
    return fogColor[channel] + (value - fogColor[channel]) * f;
}

// The GUI panel's window (36, 2, 120 x 66 pixels from the top left, drawn
// over the sky) and a margin: no sample of the scene.
bool InTheGUIPanel(int x, int y)
{
    return x >= 34 && x < 158 && y < 70;
}

// The networked cube's camera's viewport (0.5, 0.8, 0.15, 0.2) at the top of
// the shot, left of the corner camera, and a margin.
bool InTheNetworkedCubesView(int x, int y, int width, int height)
{
    return x >= width * 0.49 && x < width * 0.66 && y < height * 0.22;
}

// The legacy smoke camera's viewport (0, 0, 0.05, 0.2) in the bottom left
// corner of a 320 x 240 shot, and a margin.
bool InTheSmokeView(int x, int y)
{
    return x < 19 && y > 189;
}

void ExpectTheSunlitReference(const DemoShot& shot, const char* renderingPath)
{
    const int width = shot.width, height = shot.height;
    const std::vector<uint8_t>& pixels = shot.pixels;
    ASSERT_GT(width, 0);
    // The scene's steps all came before the screenshot, shadows back on last.
    const std::vector<std::string> steps = LinesStartingWith(shot.output, "Scene: ");
    ASSERT_EQ(steps.size(), 4u) << shot.output;
    EXPECT_EQ(steps[0], "Scene: the eye (rendering " + std::string(renderingPath) +
                            ") swings on its arc and the sun's colour warms by frame count, from frame 1");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(steps[1], match, std::regex("Scene: the painted cube recoloured by a property block at frame ([0-9]+)"))) << steps[1];
    const int painted = std::stoi(match[1]);
    ASSERT_TRUE(std::regex_match(steps[2], match, std::regex("Scene: shadows off at frame ([0-9]+) \\(quality level Fast\\)"))) << steps[2];
    const int off = std::stoi(match[1]);
    ASSERT_TRUE(std::regex_match(steps[3], match, std::regex("Scene: shadows on at frame ([0-9]+) \\(quality level Fantastic\\)"))) << steps[3];
    const int on = std::stoi(match[1]);
    EXPECT_LT(painted, off);
    EXPECT_LT(off, on);
    EXPECT_LE(on, shot.frame);

    const DemoEye eye(shot.frame, width, height);
    // The sun "Daylight", rotated (50, -30, 0): about z, then x, then y. Its
    // direction towards the light is minus its forward axis. Its colour
    // warms from (1, 0.95, 0.85) to (1, 0.8, 0.6) over the first 30 frames, by
    // (1 - cos(π frame / 30)) / 2, at intensity 1.1.
    const double sunX = 50.0 * M_PI / 180.0, sunY = -30.0 * M_PI / 180.0;
    const V3 towardsSun = {-std::cos(sunX) * std::sin(sunY), std::sin(sunX), -std::cos(sunX) * std::cos(sunY)};
    const double warmth = 0.5 - 0.5 * std::cos(M_PI * std::min(shot.frame, 30) / 30.0);
    const double morning[3] = {1.0, 0.95, 0.85}, warm[3] = {1.0, 0.8, 0.6};
    double sunColor[3];
    for (int c = 0; c < 3; ++c)
        sunColor[c] = (morning[c] + (warm[c] - morning[c]) * warmth) * 1.1;
    const double shadowStrength = 0.7;
    // Every box that draws or may cast: the two lit cubes, the movie screen,
    // the glass pane (side 1.5 cubes; a 3 m pane), the painted cube (side 3,
    // hanging 4 m over the stage) and the room the flag may have swung
    // through. The flag is a flat 2 m square at (-2, 3, -6) let go at rest,
    // fixed on its +z edge (x -3 to -1 at y 3, z -5); one fixed step of 0.02 s
    // runs per frame, so by the shot's frame no part of it has dropped
    // further than twice a free fall, g t², below that edge (nor further than
    // its length), nor come further than that drop past the edge. The lit
    // cubes cast the sun's shadows.
    struct Box
    {
        V3 lo, hi;
    };
    const double flagTime = 0.02 * shot.frame;
    const double flagDrop = std::min(2.1, 9.81 * flagTime * flagTime);
    const Box boxes[] = {{{-3.75, -5.25, 1.25}, {-2.25, -3.75, 2.75}},
                         {{3.25, -5.25, -1.75}, {4.75, -3.75, -0.25}},
                         {{-0.75, -2.75, 3.25}, {0.75, -1.25, 4.75}},
                         {{-1.0, -5.0, 0.95}, {2.0, -2.0, 1.05}},
                         {{-7.5, -1.48, -5.5}, {-4.5, 1.52, -2.5}},
                         {{-3.1, 3.0 - flagDrop - 0.1, -7.1}, {-0.9, 3.1, -5.0 + flagDrop + 0.1}},
                         // The animated cube (side 1.2, turning about y) anywhere on its square.
                         {{0.95, -1.3, 13.15}, {5.05, 2.3, 14.85}}};
    const Box* const casters[] = {&boxes[0], &boxes[1], &boxes[4]};
    const Box& paintedCube = boxes[4];
    const Box& flag = boxes[5];
    const auto rayMeetsBox = [&](V3 from, V3 direction, const Box& box, double grow) {
        double near = 0.0, far = 1e9;
        const double o[3] = {from.x, from.y, from.z}, d[3] = {direction.x, direction.y, direction.z};
        const double lo[3] = {box.lo.x - grow, box.lo.y - grow, box.lo.z - grow}, hi[3] = {box.hi.x + grow, box.hi.y + grow, box.hi.z + grow};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (std::fabs(d[axis]) < 1e-12)
            {
                if (o[axis] < lo[axis] || o[axis] > hi[axis])
                    return false;
                continue;
            }
            double a = (lo[axis] - o[axis]) / d[axis], b = (hi[axis] - o[axis]) / d[axis];
            if (a > b)
                std::swap(a, b);
            near = std::max(near, a);
            far = std::min(far, b);
        }
        return near <= far;
    };
    // The lamps and their ranges: the point lamps and the spot lamp.
    const struct
    {
        V3 position;
        double range;
    } lamps[] = {{{-1, -3, -4}, 5}, {{0, -3, 6}, 8}, {{6, -3, -4}, 8}, {{4, 1, -1}, 9}, {{-5, -3.2, 3}, 5}};
    // The stage: a plane of side 16 at (-1.5, -4.98, 1.5) facing up, its
    // checker repeated 4 × 4 times (squares of 1 m, four texels each).
    const double stageY = -4.98, stageCentreX = -1.5, stageCentreZ = 1.5, stageSide = 16.0, repeat = 4.0;
    // The generated checker's texels as stored (8 bits a channel), dark where
    // the square's column and row add up to an even number; the painted
    // cube's material holds no texture, so it draws with the built-in white
    // texture its shader names as the default.
    const auto texel = [](double value) { return std::lround(value * 255.0) / 255.0; };
    const double dark[3] = {texel(0.2), texel(0.3), texel(0.8)}, light[3] = {texel(1.0), texel(0.9), texel(0.2)};
    const double white[3] = {1.0, 1.0, 1.0};
    const double stageTint[3] = {0.95, 0.9, 0.85};
    // The property block's colour on the painted cube, from its frame on.
    const double paint[3] = {1.0, 0.55, 0.35};
    // The trilight ambient as the probe holds it: the equator colour, plus the
    // sky's and the ground's differences from it as lights from straight up and
    // down, each projected with the clamped-cosine bands (1, 2/3, 1/4) and the
    // 16π/17 scale, read back at the normal.
    const auto probe = [](V3 d, V3 n) {
        const double c0 = 0.28209479, c1 = 0.48860251, c2 = 1.09254843, c6 = 0.31539157, c8 = 0.54627421;
        const double band1 = c1 * c1 * (d.x * n.x + d.y * n.y + d.z * n.z);
        const double band2 = c2 * c2 * (d.x * d.y * n.x * n.y + d.y * d.z * n.y * n.z + d.x * d.z * n.x * n.z) +
                             c6 * c6 * (3 * d.z * d.z - 1) * (3 * n.z * n.z - 1) + c8 * c8 * (d.x * d.x - d.y * d.y) * (n.x * n.x - n.y * n.y);
        return 16.0 * M_PI / 17.0 * (c0 * c0 + 2.0 / 3.0 * band1 + 0.25 * band2);
    };
    const V3 up = {0, 1, 0}, down = {0, -1, 0};
    const double sky[3] = {0.45, 0.5, 0.6}, equator[3] = {0.3, 0.3, 0.3}, ground[3] = {0.1, 0.08, 0.06};

    // What a pixel's ray meets first among the sampled surfaces: the painted
    // cube's top face, or the stage and which kind of square it lands in
    // (0 dark, 1 light). In the sun's shadow where the ray towards the sun
    // meets a caster 0.75 m inside its faces (the soft shadow's penumbra
    // reaches about a metre into it on the stage, whose rows the camera sees
    // foreshortened). Off the stage where it lands near the stage's edge,
    // where the camera sees it past a box, or where the ray towards the sun
    // passes within a metre of one and is not in shadow; near an edge of a
    // square where the texture's filtering mixes the two colours.
    constexpr int kOffStage = -1, kNearSquareEdge = -2, kTopFace = 2;
    struct Hit
    {
        int surface;
        V3 point;
        bool shadowed;
    };
    const auto surfaceHit = [&](double px, double py) -> Hit {
        const V3 d = eye.Ray(px, py);
        if (d.y >= 0.0)
            return {kOffStage, {}, false};
        const double top = (paintedCube.hi.y - eye.position.y) / d.y;
        const V3 onTop = {eye.position.x + d.x * top, paintedCube.hi.y, eye.position.z + d.z * top};
        if (onTop.x > paintedCube.lo.x && onTop.x < paintedCube.hi.x && onTop.z > paintedCube.lo.z && onTop.z < paintedCube.hi.z)
        {
            // Not where the flag may hide the top or shade it.
            if (rayMeetsBox(eye.position, d, flag, 0.1) || rayMeetsBox(onTop, towardsSun, flag, 0.2))
                return {kOffStage, {}, false};
            return {kTopFace, onTop, false};
        }
        const double t = (stageY - eye.position.y) / d.y;
        const V3 p = {eye.position.x + d.x * t, stageY, eye.position.z + d.z * t};
        const double u = (p.x - stageCentreX) / stageSide + 0.5, v = (p.z - stageCentreZ) / stageSide + 0.5;
        if (u < 0.02 || u > 0.98 || v < 0.02 || v > 0.98)
            return {kOffStage, {}, false};
        bool shadowed = false;
        for (const Box* caster : casters)
            shadowed = shadowed || rayMeetsBox(p, towardsSun, *caster, -0.75);
        for (const Box& box : boxes)
        {
            if (rayMeetsBox(eye.position, d, box, 0.1) || (!shadowed && rayMeetsBox(p, towardsSun, box, 1.0)))
                return {kOffStage, {}, false};
        }
        const double su = u * repeat * 4.0, sv = v * repeat * 4.0;
        const double fu = su - std::floor(su), fv = sv - std::floor(sv);
        if (fu < 0.15 || fu > 0.85 || fv < 0.15 || fv > 0.85)
            return {kNearSquareEdge, p, shadowed};
        const int column = static_cast<int>(std::floor(su)) % 4, row = static_cast<int>(std::floor(sv)) % 4;
        return {(column + row) % 2 == 0 ? 0 : 1, p, shadowed};
    };

    // The blue lamp's halo: a camera-facing square of half-side 0.5 × range
    // around the lamp, its centre drawn a third of that nearer; no sample
    // within what it covers on screen.
    const V3 haloView = eye.ToView({6.0, -3.0, -4.0});
    const double haloSize = 0.5 * 8.0, haloNear = haloView.z - haloSize / 3.0;
    const double haloLeft = std::min(eye.PixelX({haloView.x - haloSize, 0, haloView.z}), eye.PixelX({haloView.x, 0, haloNear})) - 3.0;
    const double haloTop = std::min(eye.PixelY({0, haloView.y + haloSize, haloView.z}), eye.PixelY({0, haloView.y, haloNear})) - 3.0;
    const double haloBottom = std::max(eye.PixelY({0, haloView.y - haloSize, haloView.z}), eye.PixelY({0, haloView.y, haloNear})) + 3.0;

    // The lit shader's forward passes are fogged; its deferred pass is not.
    const bool fogged = std::string(renderingPath) == "Forward";
    const auto fog = DemoFog;
    // The refracting pane "RefractingPane": a square of side 1 at (-4.3,
    // -1.2, -8.4), rotated (-90, -35, 0), facing the camera. It shows the
    // picture drawn before it (its grab) at its pixel shifted by its
    // view-space normal's x and y times 0.06 (of the view's width and height),
    // tinted (0.85, 0.95, 0.9), and is fogged at its own depth in either path.
    const double turn = -35.0 * M_PI / 180.0;
    const V3 paneCentre = {-4.3, -1.2, -8.4}, paneAcross = {std::cos(turn), 0.0, -std::sin(turn)}, paneUp = {0.0, 1.0, 0.0};
    const V3 paneNormal = {-std::sin(turn), 0.0, -std::cos(turn)};
    const double paneTint[3] = {0.85, 0.95, 0.9}, refraction = 0.06;
    const V3 viewCentre = eye.ToView(paneCentre);
    const V3 viewTip = eye.ToView({paneCentre.x + paneNormal.x, paneCentre.y + paneNormal.y, paneCentre.z + paneNormal.z});
    const double shiftX = (viewTip.x - viewCentre.x) * refraction * width, shiftY = -(viewTip.y - viewCentre.y) * refraction * height;
    // Where a pixel's ray meets the pane's plane, in the pane's own
    // coordinates (-0.5 to 0.5 across and up), and the depth there.
    const auto onPane = [&](int px, int py, double& across, double& up, double& depth) {
        const V3 d = eye.Ray(px, py);
        const V3 toCentre = {paneCentre.x - eye.position.x, paneCentre.y - eye.position.y, paneCentre.z - eye.position.z};
        const double t = Dot(toCentre, paneNormal) / Dot(d, paneNormal);
        const V3 q = {eye.position.x + d.x * t - paneCentre.x, eye.position.y + d.y * t - paneCentre.y, eye.position.z + d.z * t - paneCentre.z};
        across = Dot(q, paneAcross);
        up = Dot(q, paneUp);
        depth = eye.ToView({q.x + paneCentre.x, q.y + paneCentre.y, q.z + paneCentre.z}).z;
        return t > 0.0;
    };

    // The reference colour of a pixel of the picture without the pane, or
    // false where the pixel is not a sample.
    const auto referenceAt = [&](int px, int py, int (&expected)[3], Hit& hit) {
        // The corner camera's viewport (0.68, 0.68, 0.3, 0.3) and a margin.
        if (px > width * 0.66 && py < height * 0.34)
            return false;
        // The title camera's viewport (0.475, 0.025, 0.5, 0.125) and a margin.
        if (px > width * 0.46 && py > height * 0.83)
            return false;
        if (InTheSmokeView(px, py))
            return false;
        // The billboard camera's viewport (0.625, 0.1875, 0.375, 0.375) and a margin.
        if (px > width * 0.61 && py > height * 0.42 && py < height * 0.83)
            return false;
        // The networked cube's camera's viewport (0.5, 0.8, 0.15, 0.2) and a margin.
        if (InTheNetworkedCubesView(px, py, width, height))
            return false;
        if (InTheGUIPanel(px, py))
            return false;
        if (px >= haloLeft && py >= haloTop && py <= haloBottom)
            return false;
        hit = surfaceHit(px, py);
        if (hit.surface < 0)
            return false;
        for (const auto& lamp : lamps)
            if (Distance(hit.point, lamp.position) < lamp.range + 0.05)
                return false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const Hit near = surfaceHit(px + dx, py + dy);
                if (near.surface == kOffStage || (near.surface == kTopFace) != (hit.surface == kTopFace) || near.shadowed != hit.shadowed)
                    return false;
            }
        const double nDotL = std::max(0.0, Dot(up, towardsSun));
        const double shadow = hit.shadowed ? 1.0 - shadowStrength : 1.0;
        const double* albedo = hit.surface == kTopFace ? white : hit.surface == 0 ? dark : light;
        const double* tint = hit.surface == kTopFace ? paint : stageTint;
        const double depth = eye.ToView(hit.point).z;
        for (int c = 0; c < 3; ++c)
        {
            const double ambient = std::max(0.0, equator[c] + (sky[c] - equator[c]) * probe(up, up) + (ground[c] - equator[c]) * probe(down, up));
            const double lit = albedo[c] * tint[c] * (sunColor[c] * nDotL * shadow + ambient);
            const double shown = fogged ? fog(lit, c, depth) : lit;
            expected[c] = static_cast<int>(std::lround(std::max(0.0, std::min(1.0, shown)) * 255.0));
        }
        return true;
    };

    int squares[2] = {0, 0}, sunlit = 0, shadowed = 0, topFace = 0, refracted = 0, failed = 0;
    std::ostringstream failures;
    const auto compare = [&](int px, int py, const int (&expected)[3], const char* what, const V3& point) {
        const size_t at = (size_t(py) * width + px) * 3;
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(pixels[at + c] - expected[c]) > 2)
            {
                if (++failed > 40)
                    return;
                failures << " (" << px << "," << py << ") " << what << " at " << point.x << "," << point.z << ": " << int(pixels[at]) << ","
                         << int(pixels[at + 1]) << "," << int(pixels[at + 2]) << " for " << expected[0] << "," << expected[1] << "," << expected[2]
                         << "\n";
                return;
            }
        }
    };
    for (int py = 3; py < height - 3; ++py)
        for (int px = 3; px < width - 3; ++px)
        {
            if (InTheSmokeView(px, py))
                continue;
            double across, upward, depth;
            if (onPane(px, py, across, upward, depth) && std::fabs(across) < 0.6 && std::fabs(upward) < 0.6)
            {
                // Well inside the pane: the grabbed picture, filtered
                // bilinearly, at the shifted position, where the four pixels
                // around it are samples of the reference.
                if (std::fabs(across) > 0.42 || std::fabs(upward) > 0.42)
                    continue;
                const double sx = px + shiftX, sy = py + shiftY;
                const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
                const double fx = sx - x0, fy = sy - y0;
                double behind[3] = {0.0, 0.0, 0.0};
                Hit hit;
                bool sampled = true;
                for (int corner = 0; sampled && corner < 4; ++corner)
                {
                    int colour[3];
                    const int cx = corner & 1, cy = corner >> 1;
                    sampled = referenceAt(x0 + cx, y0 + cy, colour, hit);
                    const double weight = (cx ? fx : 1.0 - fx) * (cy ? fy : 1.0 - fy);
                    for (int c = 0; c < 3; ++c)
                        behind[c] += weight * colour[c] / 255.0;
                }
                if (!sampled)
                    continue;
                int expected[3];
                for (int c = 0; c < 3; ++c)
                    expected[c] = static_cast<int>(std::lround(std::max(0.0, std::min(1.0, fog(behind[c] * paneTint[c], c, depth))) * 255.0));
                ++refracted;
                compare(px, py, expected, "through the pane", hit.point);
                continue;
            }
            int expected[3];
            Hit hit;
            if (!referenceAt(px, py, expected, hit))
                continue;
            if (hit.surface == kTopFace)
                ++topFace;
            else
            {
                ++squares[hit.surface];
                ++(hit.shadowed ? shadowed : sunlit);
            }
            compare(px, py, expected, hit.surface == kTopFace ? "top face" : hit.shadowed ? "shadowed" : "sunlit", hit.point);
        }
    // The sky in the top left (no object draws there; the GUI panel's
    // window reaches into it).
    int skySamples = 0;
    for (int py = 2; py < height / 4; py += 4)
        for (int px = 2; px < width / 2; px += 4)
        {
            if (InTheGUIPanel(px, py))
                continue;
            const V3 d = eye.Ray(px, py);
            const size_t at = (size_t(py) * width + px) * 3;
            for (int c = 0; c < 3; ++c)
            {
                const int expected = SkyAt(d, c);
                if (std::abs(pixels[at + c] - expected) > 2)
                {
                    if (++failed > 40)
                        break;
                    failures << " sky (" << px << "," << py << "): " << int(pixels[at]) << "," << int(pixels[at + 1]) << "," << int(pixels[at + 2])
                             << " channel " << c << " for " << expected << "\n";
                    break;
                }
            }
            ++skySamples;
        }
    EXPECT_GT(skySamples, 100);
    // The flag draws: just below the middle of its fixed edge (x -3 to -1 at
    // y 3, z -5), where the cloth lies in every phase of its swing, the
    // picture is the flag's red (0.8, 0.15, 0.1) lit, not the sky's blue.
    {
        const V3 edge = eye.ToView({-2.0, 3.0, -5.0});
        const int flagX = static_cast<int>(eye.PixelX(edge)), flagY = static_cast<int>(eye.PixelY(edge)) + 3;
        ASSERT_TRUE(flagX >= 0 && flagX < width && flagY >= 0 && flagY < height) << flagX << "," << flagY;
        const size_t at = (size_t(flagY) * width + flagX) * 3;
        EXPECT_GT(int(pixels[at]), int(pixels[at + 2]) + 40)
            << "the flag at (" << flagX << "," << flagY << "): " << int(pixels[at]) << "," << int(pixels[at + 1]) << "," << int(pixels[at + 2]);
    }
    // Both kinds of square are sampled, in the sun and in its shadow, and the
    // painted cube's top, each many times.
    EXPECT_GE(squares[0], 5) << "dark squares sampled";
    EXPECT_GE(squares[1], 5) << "light squares sampled";
    EXPECT_GE(sunlit, 100) << "sunlit stage pixels sampled";
    EXPECT_GE(shadowed, 30) << "stage pixels in the sun's shadow sampled";
    EXPECT_GE(topFace, 50) << "pixels of the painted cube's top sampled";
    // The pane shifts the picture by whole squares' fractions: its pixels
    // show the stage beside and below them.
    EXPECT_GT(std::fabs(shiftX), 4.0);
    EXPECT_GE(refracted, 30) << "pixels seen through the refracting pane sampled";
    EXPECT_EQ(failed, 0) << "pixels far from the reference at frame " << shot.frame << " (the first 40):\n" << failures.str();
    std::cout << "frame " << shot.frame << ": sampled " << squares[0] << " dark and " << squares[1] << " light stage pixels, " << sunlit
              << " sunlit and " << shadowed << " in the sun's shadow, " << topFace << " of the painted cube's top and " << refracted
              << " through the refracting pane\n";
}
// The demo's title against FreeType rendering the same face, size and flags
// (FreeTypeCoverage), in white blended over the title camera's clear colour.
// The title camera's viewport is 160 x 30 pixels, 152 in from the left and 6
// up from the bottom, one text pixel a pixel; the text starts 4 pixels in
// from its top left corner.
void ExpectTheTitleMatchesFreeType(const DemoShot& shot)
{
    const int width = shot.width, height = shot.height;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    const int viewLeft = 152, viewTop = height - 6 - 30;
    // Coverage of the title's rows, from the viewport's clear colour read
    // well right of the text.
    const std::vector<int> coverage = FreeTypeCoverage("Vezod Demo", 160, 30, 4, 4);

    const auto pixel = [&](int x, int y, int channel) { return int(shot.pixels[(size_t(y) * width + x) * 3 + channel]); };
    const int clearX = viewLeft + 150, clearY = viewTop + 15;
    int failed = 0, inked = 0;
    std::ostringstream failures;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const int a = coverage[size_t(y) * 160 + x];
            inked += a > 128 ? 1 : 0;
            for (int c = 0; c < 3; ++c)
            {
                const int background = pixel(clearX, clearY, c);
                const int expected = static_cast<int>(std::lround(background + (255 - background) * a / 255.0));
                const int got = pixel(viewLeft + x, viewTop + y, c);
                if (std::abs(got - expected) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << viewLeft + x << "," << viewTop + y << ") channel " << c << ": " << got << " for " << expected << " (coverage "
                                 << a << ")\n";
                    break;
                }
            }
        }
    EXPECT_GT(inked, 100) << "the title's glyphs cover pixels";
    EXPECT_EQ(failed, 0) << "title pixels far from FreeType's rendering (the first 40):\n" << failures.str();
}

// The HUD's picture, every pixel from the HUD script's description: its
// camera's clear colour (0.1, 0.12, 0.2); the GUITexture's 8 x 8 texels
// (a checker of (230, 60, 40) and (40, 160, 230), texel (7, 7) white, from
// the bottom left) drawn 64 x 64 with its lower left corner 32 and 24 pixels
// in from the screen's (one texel 8 x 8 pixels, the neutral tint leaving them
// as they are); the GUIText "Lives 3" in white, its top left corner at 0.55 and
// 0.3 of the screen from the bottom left; the canvas's "Score 120" in (1, 0.9,
// 0.3), its top left corner 120 pixels left of the screen's centre and 90 up.
// The texts are FreeType's coverage of the default font at 16 pixels
// (FreeTypeCoverage) blended over the clear colour.
void ExpectTheHud(const DemoShot& shot)
{
    const int width = shot.width, height = shot.height;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    ASSERT_EQ(shot.hudPixels.size(), size_t(width) * height * 3);
    const int clear[3] = {int(std::lround(0.1 * 255)), int(std::lround(0.12 * 255)), int(std::lround(0.2 * 255))};
    std::vector<int> expected(size_t(width) * height * 3);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = clear[i % 3];
    const auto set = [&](int x, int y, const int rgb[3]) {
        for (int c = 0; c < 3; ++c)
            expected[(size_t(y) * width + x) * 3 + c] = rgb[c];
    };
    // The picture: rows from the top of the screen.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const int tx = x / 8, ty = y / 8;
            const bool white = tx == 7 && ty == 7;
            const int red[3] = {230, 60, 40}, blue[3] = {40, 160, 230}, all[3] = {255, 255, 255};
            set(32 + x, height - 24 - 1 - y, white ? all : ((tx + ty) % 2 == 0 ? red : blue));
        }
    // A text's coverage blended in its colour, the box's top left at (left, top).
    int inked = 0;
    const auto text = [&](const char* line, int left, int top, const int colour[3]) {
        const int boxWidth = 100, boxHeight = 24;
        const std::vector<int> coverage = FreeTypeCoverage(line, boxWidth, boxHeight, 0, 0);
        for (int y = 0; y < boxHeight; ++y)
            for (int x = 0; x < boxWidth; ++x)
            {
                const int a = coverage[size_t(y) * boxWidth + x];
                if (a == 0)
                    continue;
                inked += a > 128 ? 1 : 0;
                int rgb[3];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = int(std::lround(clear[c] + (colour[c] - clear[c]) * a / 255.0));
                set(left + x, top + y, rgb);
            }
    };
    const int white[3] = {255, 255, 255}, gold[3] = {255, 230, 77};
    text("Lives 3", int(std::floor(0.55 * width + 0.5)), height - int(std::floor(0.3 * height + 0.5)), white);
    text("Score 120", width / 2 - 120, height / 2 - 90, gold);

    int failed = 0;
    std::ostringstream failures;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const size_t index = (size_t(y) * width + x) * 3 + c;
                if (std::abs(int(shot.hudPixels[index]) - expected[index]) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") channel " << c << ": " << int(shot.hudPixels[index]) << " for " << expected[index] << "\n";
                    break;
                }
            }
    EXPECT_GT(inked, 150) << "the two texts' glyphs cover pixels";
    EXPECT_EQ(failed, 0) << "HUD pixels far from the reference at frame " << shot.hudFrame << " (the first 40):\n" << failures.str();
}

// The 2D effectors' corner in its own picture against a direct Box2D run of
// the same bodies for as many fixed steps as the picture's line names
// (DemoCorner2D.cpp): through the corner's orthographic camera, centred on
// (202.5, 1) and 20 pixels a unit, each body's square shows in its flat colour
// at the pose the run gives, on the camera's clear colour (0.1, 0.1, 0.12).
// The tolerance of one pixel applies at edges only: a pixel whose centre lies
// within one pixel of a square's edge may show either side's colour (a pose a
// twentieth of a unit away, or the rasteriser's rule for centres on an edge);
// every other pixel must show exactly the colour the run puts there.
void ExpectTheEffectorsCorner(const DemoShot& shot)
{
    const int width = shot.width, height = shot.height;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    ASSERT_EQ(shot.cornerPixels.size(), size_t(width) * height * 3);
    // The picture waits for the corner's 150th step; whatever frame the
    // scene's screenshot came in, the picture shows the step it names.
    EXPECT_GE(shot.cornerSteps, 150);
    EXPECT_GT(shot.cornerFrame, shot.frame);
    const std::vector<democorner::Body>& bodies = democorner::Bodies();
    const std::vector<democorner::Pose> poses = democorner::Run(shot.cornerSteps);
    ASSERT_EQ(poses.size(), bodies.size());

    // The poses the demo's script read from the transforms, beside the run's:
    // within a fifth of a pixel and half a degree.
    std::ostringstream poseText;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const std::regex pattern(std::string(" ") + bodies[i].name + " at \\((-?[0-9.]+), (-?[0-9.]+)\\) turned (-?[0-9.]+)");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(shot.cornerPoses, match, pattern)) << shot.cornerPoses;
        const double x = std::stod(match[1]), y = std::stod(match[2]), degrees = std::stod(match[3]);
        const double runDegrees = poses[i].angle * 180.0 / M_PI;
        const double turn = std::remainder(degrees - runDegrees, 360.0);
        EXPECT_NEAR(x, poses[i].x, 0.01) << bodies[i].name;
        EXPECT_NEAR(y, poses[i].y, 0.01) << bodies[i].name;
        EXPECT_NEAR(turn, 0.0, 0.5) << bodies[i].name << " turned " << degrees << " for " << runDegrees;
        poseText << " " << bodies[i].name << " (" << poses[i].x << ", " << poses[i].y << ", " << runDegrees << " degrees)";
    }

    const double unitPixels = 20.0, left = 202.5 - 8.0, top = 1.0 + 6.0;
    const int clear[3] = {26, 26, 31};
    // In pixels, how far a pixel's centre lies inside (positive) or outside a
    // body's square at the run's pose.
    const auto inside = [&](size_t body, int x, int y) {
        const double wx = left + (x + 0.5) / unitPixels, wy = top - (y + 0.5) / unitPixels;
        const double c = std::cos(poses[body].angle), s = std::sin(poses[body].angle);
        const double dx = wx - poses[body].x, dy = wy - poses[body].y;
        const double lx = c * dx + s * dy, ly = -s * dx + c * dy;
        return (bodies[body].quadSide / 2.0 - std::max(std::fabs(lx), std::fabs(ly))) * unitPixels;
    };
    const auto same = [](const uint8_t* got, const int (&colour)[3]) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(got[c]) - colour[c]) > 1)
                return false;
        return true;
    };
    std::vector<int> held(bodies.size(), 0);
    int failed = 0, edges = 0;
    std::ostringstream failures;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* got = &shot.cornerPixels[(size_t(y) * width + x) * 3];
            // The colours this pixel may show: a square's alone deep inside
            // it, the clear colour far from every square, and near an edge
            // the mean of four samples of either (the screen is multisampled).
            std::vector<const int(*)[3]> allowed;
            int deepIn = -1;
            bool nearEdge = false;
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                const double depth = inside(i, x, y);
                if (depth > 1.0)
                    deepIn = int(i);
                else if (depth >= -1.0)
                {
                    nearEdge = true;
                    allowed.push_back(&bodies[i].colour);
                }
            }
            if (deepIn >= 0)
            {
                allowed = {&bodies[deepIn].colour};
                ++held[deepIn];
            }
            else if (nearEdge)
            {
                allowed.push_back(&clear);
                ++edges;
            }
            else
                allowed = {&clear};
            bool matched = false;
            for (const int(*colour)[3] : allowed)
                matched = matched || same(got, *colour);
            matched = matched || (nearEdge && deepIn < 0 && IsMeanOfSamplesOf(got, allowed, 1));
            if (!matched && ++failed <= 40)
                failures << " (" << x << "," << y << "): " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << "\n";
        }
    EXPECT_EQ(failed, 0) << "corner pixels off the direct run at step " << shot.cornerSteps << ":" << poseText.str() << " (the first 40):\n"
                         << failures.str();
    int heldAll = 0;
    for (int count : held)
        heldAll += count;
    std::cout << "step " << shot.cornerSteps << " (frame " << shot.cornerFrame << "): the 2D corner's squares at" << poseText.str() << ", " << heldAll
              << " square pixels held to the direct run, " << edges << " on edges\n";
}

// The animated cube in the screenshot, from the demo's description: its
// looping 1 s clip runs in straight lines round the square (4.2, 0.5, 14),
// (3, 1.7, 14), (1.8, 0.5, 14), (3, -0.7, 14), a quarter of a second per
// side (a metre in ten frames, so a cube left unanimated is found), and the
// shot's frame n is clip time 0.02 n. Pixels well inside the disc that the
// cube's inscribed sphere (radius 0.6) projects to show its unlit colour
// (0.95, 0.35, 0.6); where it will be half a loop later, across the square,
// the sky shows.
void ExpectTheAnimatedCube(const DemoShot& shot, const char* renderingPath)
{
    const int width = shot.width, height = shot.height;
    const std::vector<uint8_t>& pixels = shot.pixels;
    ASSERT_GT(width, 0);
    const DemoEye eye(shot.frame, width, height);
    const V3 corners[] = {{4.2, 0.5, 14.0}, {3.0, 1.7, 14.0}, {1.8, 0.5, 14.0}, {3.0, -0.7, 14.0}};
    const auto centreAt = [&](double time) {
        const double t = std::fmod(time, 1.0) * 4.0;
        const int side = std::min(3, static_cast<int>(std::floor(t)));
        const double s = t - side;
        const V3 a = corners[side], b = corners[(side + 1) % 4];
        return V3{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
    };
    // The unlit shader is fogged on the forward path; a deferred camera
    // draws it among the forward leftovers, with fog off.
    const bool fogged = std::string(renderingPath) == "Forward";
    const double cube[3] = {0.95, 0.35, 0.6};
    const double time = 0.02 * shot.frame;
    for (const bool there : {true, false})
    {
        const V3 view = eye.ToView(centreAt(there ? time : time + 0.5));
        const double x = eye.PixelX(view), y = eye.PixelY(view);
        const double radius = 0.6 / view.z / eye.tanHalf * 0.5 * height - 1.0;
        int samples = 0, wrong = 0;
        std::ostringstream seen;
        for (int py = static_cast<int>(y - radius) - 1; py <= static_cast<int>(y + radius) + 1; ++py)
            for (int px = static_cast<int>(x - radius) - 1; px <= static_cast<int>(x + radius) + 1; ++px)
            {
                if (px < 0 || py < 0 || px >= width || py >= height || std::hypot(px + 0.5 - x, py + 0.5 - y) > radius)
                    continue;
                ++samples;
                const size_t at = (size_t(py) * width + px) * 3;
                for (int c = 0; c < 3; ++c)
                {
                    const int expected = there ? static_cast<int>(std::lround((fogged ? DemoFog(cube[c], c, view.z) : cube[c]) * 255.0))
                                               : SkyAt(eye.Ray(px, py), c);
                    if (std::abs(pixels[at + c] - expected) > 2)
                    {
                        ++wrong;
                        seen << " (" << px << "," << py << ") " << int(pixels[at]) << "," << int(pixels[at + 1]) << "," << int(pixels[at + 2]);
                        break;
                    }
                }
            }
        const std::string where = std::string(there ? "the cube" : "half a loop later, the sky") + " around " + std::to_string(x) + "," +
                                  std::to_string(y) + " at frame " + std::to_string(shot.frame);
        EXPECT_GE(samples, 12) << where;
        EXPECT_EQ(wrong, 0) << where << ":" << seen.str();
    }
}

// The turning cube in the screenshot, from the demo's description: a cube of
// side 1 at (4, 2.4, 16) that its script stretches into a bar 4 m long along
// z, whose Animator plays a script playable turning it about y by its time,
// 90 degrees a second; the shot's frame n is playable time 0.02 n. Its
// outline is the convex hull of its eight corners turned so far and
// projected: pixels more than 1.5 pixels inside it show the cube's unlit
// colour (0.35, 0.8, 0.4), fogged on the forward path, and pixels more than
// 1.5 outside it (within 4 of it) the sky. Some of those pixels lie on the
// other side of the outline of the bar turned 30 degrees more or less, so
// that a bar turned by another time fails.
void ExpectTheTurningCube(const DemoShot& shot, const char* renderingPath)
{
    const int width = shot.width, height = shot.height;
    const std::vector<uint8_t>& pixels = shot.pixels;
    ASSERT_GT(width, 0);
    const DemoEye eye(shot.frame, width, height);
    const V3 centre = {4.0, 2.4, 16.0};
    struct P2
    {
        double x, y;
    };
    // The outline's corners, counter-clockwise on the screen (y down).
    const auto outline = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        std::vector<P2> points;
        for (int corner = 0; corner < 8; ++corner)
        {
            const double x = corner & 1 ? 0.5 : -0.5, y = corner & 2 ? 0.5 : -0.5, z = corner & 4 ? 2.0 : -2.0;
            const V3 world = {centre.x + x * std::cos(a) + z * std::sin(a), centre.y + y, centre.z - x * std::sin(a) + z * std::cos(a)};
            const V3 view = eye.ToView(world);
            points.push_back({eye.PixelX(view), eye.PixelY(view)});
        }
        std::sort(points.begin(), points.end(), [](P2 l, P2 r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
        const auto cross = [](P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
        std::vector<P2> hull(16);
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
        {
            while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        hull.resize(k - 1);
        return hull;
    };
    // How far inside the outline a point is (negative outside: then at most
    // as far from it as the outline really is).
    const auto inside = [](const std::vector<P2>& hull, P2 p) {
        double nearest = 1e9;
        for (size_t i = 0; i < hull.size(); ++i)
        {
            const P2 a = hull[i], b = hull[(i + 1) % hull.size()];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            nearest = std::min(nearest, ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length);
        }
        return nearest;
    };
    const double turned = 90.0 * 0.02 * shot.frame;
    const std::vector<P2> hull = outline(turned), earlier = outline(turned - 30.0), later = outline(turned + 30.0);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const P2& p : hull)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const bool fogged = std::string(renderingPath) == "Forward";
    const double cube[3] = {0.35, 0.8, 0.4};
    const double depth = eye.ToView(centre).z;
    int cubePixels = 0, skyPixels = 0, telling = 0, wrong = 0;
    std::ostringstream seen;
    for (int py = int(top) - 5; py <= int(bottom) + 5; ++py)
        for (int px = int(left) - 5; px <= int(right) + 5; ++px)
        {
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            const P2 p = {px + 0.5, py + 0.5};
            const double in = inside(hull, p);
            if (std::fabs(in) <= 1.5 || in < -4.0)
                continue;
            const bool onCube = in > 0.0;
            (onCube ? cubePixels : skyPixels)++;
            for (const std::vector<P2>* other : {&earlier, &later})
            {
                const double there = inside(*other, p);
                if ((there > 0.0) != onCube && std::fabs(there) > 1.5)
                {
                    ++telling;
                    break;
                }
            }
            const size_t at = (size_t(py) * width + px) * 3;
            for (int c = 0; c < 3; ++c)
            {
                const int expected = onCube ? int(std::lround((fogged ? DemoFog(cube[c], c, depth) : cube[c]) * 255.0)) : SkyAt(eye.Ray(px, py), c);
                if (std::abs(pixels[at + c] - expected) > 3)
                {
                    if (++wrong <= 20)
                        seen << " (" << px << "," << py << ") " << (onCube ? "cube" : "sky") << " " << int(pixels[at]) << "," << int(pixels[at + 1]) << ","
                             << int(pixels[at + 2]);
                    break;
                }
            }
        }
    EXPECT_GE(cubePixels, 25) << "frame " << shot.frame;
    EXPECT_GE(skyPixels, 100) << "frame " << shot.frame;
    EXPECT_GE(telling, 10) << "frame " << shot.frame << ": too few pixels tell the turn";
    EXPECT_EQ(wrong, 0) << "the turning cube at frame " << shot.frame << ", turned " << turned << " degrees:" << seen.str();
    std::cout << "frame " << shot.frame << ": the turning cube, turned " << turned << " degrees: " << cubePixels << " cube and " << skyPixels
              << " sky pixels held to the reference, " << telling << " of them telling the turn\n";
}

// The demo's GUI panel (Tools/DemoGame/Scripts/Assets/Scripts/Panel.cs), drawn
// with the built-in skin after the cameras: a window at (36, 2), 120 x 66
// pixels from the screen's top left, holding a label at (8, 20), 44 x 20, a
// toggle (on) at (56, 20), 56 x 20, an empty text field at (8, 42), 44 x 20,
// and a button "Go" at (56, 42), 56 x 20, of the window. Every skin background is 16 x 16 texels, a flat fill inside a
// 2-texel edge, and its style's border is 4 pixels: the border columns and
// rows show the texels one to one and the middle stretches only fill, so a
// background shows its edge colour in its outer two pixels and its fill
// everywhere else (the label has none: the window's fill shows). The label's
// text is held to FreeType's rendering (FreeTypeCoverage) in the skin's text
// grey (0.9: 230) over the window's fill, from the label style's padded
// rectangle: padding 2 left and 3 top, upper left, so the text's corner is at
// (46, 25) of the screen. Where the other texts can be (the title and the
// button's text, centred; the toggle's from its left padding), pixels are
// skipped and must hold ink.
void ExpectTheGUIPanel(const DemoShot& shot)
{
    const int width = shot.width;
    ASSERT_GT(width, 0);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(shot.output, match, std::regex("\nDemo: the panel's first GUI event, (Layout|Repaint), draws with the skin GameSkin: button "
                                                                 "border 4 4 4 4 over button, window over window, label without a "
                                                                 "background True\n")))
        << shot.output;
    // The skin's stored settings and custom styles, and the backgrounds of the
    // scrollbar buttons and the scroll view, as the script reads them.
    EXPECT_NE(shot.output.find("\nDemo: the skin's scroll view draws over box, its scrollbar buttons over button (15 x 15), custom styles 2 "
                               "(UpperCenter caption, box panel); selection 0.30 0.45 0.75 1.00, caret 0.90 0.90 0.90 1.00, word and line "
                               "clicks True True\n"),
              std::string::npos)
        << shot.output;
    struct Background
    {
        int left, top, right, bottom;
        int fill[3], edge[3];
    };
    // Window, toggle on, button and the text field without the keyboard, as
    // the builder fills their textures.
    const Background backgrounds[] = {{36, 2, 156, 68, {41, 46, 56}, {140, 148, 168}},
                                      {92, 22, 148, 42, {64, 115, 89}, {140, 190, 160}},
                                      {44, 44, 88, 64, {26, 26, 31}, {95, 100, 115}},
                                      {92, 44, 148, 64, {77, 87, 107}, {140, 150, 175}}};
    // Boxes text may cover (left, top, right, bottom), generous about the
    // glyphs of the 16-pixel default font: the title "Panel", the toggle's
    // "On" and the button's "Go" (the label's is held to FreeType below).
    const int textBoxes[][4] = {{68, 3, 124, 22}, {98, 23, 126, 42}, {104, 45, 136, 64}};
    const char* const kTextNames[] = {"title", "toggle", "button"};
    // The label's rectangle on screen, and FreeType's coverage of its text.
    const int labelLeft = 36 + 8, labelTop = 2 + 20, labelWidth = 44, labelHeight = 20;
    const std::vector<int> labelCoverage = FreeTypeCoverage("Label", labelWidth, labelHeight, 2, 3);
    const int kLabelText = 230;
    int labelInked = 0, labelFailed = 0;
    std::ostringstream labelFailures;
    const auto inBox = [](int x, int y, const int (&box)[4]) { return x >= box[0] && x < box[2] && y >= box[1] && y < box[3]; };
    int checked = 0, failed = 0;
    int inked[3] = {0, 0, 0};
    std::ostringstream failures;
    for (int y = 2; y < 68; ++y)
        for (int x = 36; x < 156; ++x)
        {
            // The innermost background holding the pixel gives its colour.
            const Background* under = nullptr;
            for (const Background& background : backgrounds)
                if (x >= background.left && x < background.right && y >= background.top && y < background.bottom)
                    under = &background;
            const bool edge = x < under->left + 2 || x >= under->right - 2 || y < under->top + 2 || y >= under->bottom - 2;
            const int* expected = edge ? under->edge : under->fill;
            const size_t at = (size_t(y) * width + x) * 3;
            if (x >= labelLeft && x < labelLeft + labelWidth && y >= labelTop && y < labelTop + labelHeight)
            {
                const int a = labelCoverage[size_t(y - labelTop) * labelWidth + (x - labelLeft)];
                labelInked += a > 128 ? 1 : 0;
                for (int c = 0; c < 3; ++c)
                {
                    const int want = static_cast<int>(std::lround(expected[c] + (kLabelText - expected[c]) * a / 255.0));
                    if (std::abs(shot.pixels[at + c] - want) > 1)
                    {
                        if (++labelFailed <= 40)
                            labelFailures << " (" << x << "," << y << ") channel " << c << ": " << int(shot.pixels[at + c]) << " for " << want
                                          << " (coverage " << a << ")\n";
                        break;
                    }
                }
                continue;
            }
            int box = -1;
            for (int index = 0; index < 3; ++index)
                if (inBox(x, y, textBoxes[index]))
                    box = index;
            if (box >= 0)
            {
                // The skin's text is a light grey (230) over dark fills.
                if (shot.pixels[at] + shot.pixels[at + 1] + shot.pixels[at + 2] > expected[0] + expected[1] + expected[2] + 150)
                    ++inked[box];
                continue;
            }
            ++checked;
            for (int c = 0; c < 3; ++c)
                if (std::abs(shot.pixels[at + c] - expected[c]) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(shot.pixels[at]) << "," << int(shot.pixels[at + 1]) << ","
                                 << int(shot.pixels[at + 2]) << " for " << expected[0] << "," << expected[1] << "," << expected[2] << "\n";
                    break;
                }
        }
    EXPECT_GT(checked, 4000);
    EXPECT_EQ(failed, 0) << "panel pixels off the skin's backgrounds (the first 40):\n" << failures.str();
    for (int index = 0; index < 3; ++index)
        EXPECT_GT(inked[index], 10) << "the panel's " << kTextNames[index] << " is drawn";
    EXPECT_GT(labelInked, 40) << "the label's glyphs cover pixels";
    EXPECT_EQ(labelFailed, 0) << "label pixels far from FreeType's rendering (the first 40):\n" << labelFailures.str();
}

// The demo's sprite badge, from the demo's description: the builder's 64 x
// 64 warning picture (a yellow triangle, point up, with a black exclamation
// mark; clear elsewhere) as a quad sprite of 100 pixels per unit, under its
// own orthographic camera (an 80 x 75 pixel viewport 220 in from the left and
// 165 up from the bottom, 0.375 units half high: 0.01 units a pixel) with the
// badge half a pixel below the camera's centre. Its texels land one a pixel
// on columns 228 to 291 and rows 6 to 69 from the top (texel row 0, the
// picture's bottom, on row 69); every other pixel of the viewport shows the
// camera's clear colour, and so do the texels the picture leaves clear.
void ExpectTheSpriteBadge(const DemoShot& shot)
{
    const int width = shot.width;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(shot.height, 240);
    ASSERT_NE(shot.output.find("\nDemo: sprite 64 x 64 at 100 pixels per unit, 4 vertices, 6 indices\n"), std::string::npos) << shot.output;
    // The picture as the builder draws it, in its single-precision arithmetic
    // (the triangle's edges fall where that rounding puts them).
    const auto texel = [](int x, int y, int (&rgb)[3]) {
        const float u = (x + 0.5f) / 64, v = (y + 0.5f) / 64;
        if (!(v >= 0.08f && v <= 0.92f && std::fabs(u - 0.5f) <= (0.92f - v) * 0.55f))
            return false;
        const bool stroke = std::fabs(u - 0.5f) <= 0.05f && v >= 0.35f && v <= 0.72f;
        const bool dot = std::fabs(u - 0.5f) <= 0.05f && v >= 0.18f && v <= 0.27f;
        const int yellow[3] = {255, 204, 0};
        for (int c = 0; c < 3; ++c)
            rgb[c] = stroke || dot ? 0 : yellow[c];
        return true;
    };
    const double background[3] = {0.2, 0.22, 0.32};
    const int viewLeft = 220, viewRight = 300, viewTop = 0, viewBottom = 75, spriteLeft = 228, spriteBottomRow = 69;
    int yellow = 0, black = 0, clear = 0, failed = 0;
    std::ostringstream failures;
    for (int y = viewTop; y < viewBottom; ++y)
        for (int x = viewLeft; x < viewRight; ++x)
        {
            const int tx = x - spriteLeft, ty = spriteBottomRow - y;
            int expected[3];
            if (tx >= 0 && tx < 64 && ty >= 0 && ty < 64 && texel(tx, ty, expected))
                ++(expected[1] > 0 ? yellow : black);
            else
            {
                ++clear;
                for (int c = 0; c < 3; ++c)
                    expected[c] = static_cast<int>(std::lround(background[c] * 255.0));
            }
            const size_t at = (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(shot.pixels[at + c] - expected[c]) > 2)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(shot.pixels[at]) << "," << int(shot.pixels[at + 1]) << ","
                                 << int(shot.pixels[at + 2]) << " for " << expected[0] << "," << expected[1] << "," << expected[2] << "\n";
                    break;
                }
        }
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(black, 40);
    EXPECT_GT(clear, 2000);
    EXPECT_EQ(failed, 0) << "sprite badge pixels off the reference (the first 40):\n" << failures.str();
}

// The demo's smoke column made deterministic: every random range of its
// description closed (a point emitter, one size, one life), so that each
// particle's place, size and colour follow from its birth frame alone.
const char kSmokeLine[] =
    "legacy-particles Smoke Materials/Smoke ellipsoid 0.3 0.05 0.3 size 0.25 0.35 energy 3.5 4 emission 40 40 world-velocity 0 0.5 0 "
    "rnd-velocity 0.1 0.06 0.1 colors";
const char kFixedSmokeLine[] =
    "legacy-particles Smoke Materials/Smoke ellipsoid 0 0 0 size 0.3 0.3 energy 4 4 emission 40 40 world-velocity 0 0.5 0 "
    "rnd-velocity 0 0 0 colors";

// The fixed smoke at the screenshot, worked out from its description in
// single precision as the effect steps it, one frame of 0.02 s a frame: 40
// births a second (the unspent fraction carried over), each particle rising
// from the emitter at (600, 0) with 0.5 m/s damped by 0.9 a second and moved
// after every damping, 0.3 m wide and growing by a quarter a second, coloured
// 255/256 of the way between the animator's keys by its remaining life, drawn
// oldest first (every particle has the same depth, so the sorted draw keeps
// that order) as a square facing the camera, showing the sheet's first frame
// (warm white, its life still past three quarters). The smoke camera sees 2 m
// high from (600, 0.5) in a 16 x 48 pixel viewport in the bottom left corner
// (columns 0 to 15, rows 192 to 239), 24 pixels a metre, over its clear
// colour. A particle may start up to one frame's travel (1 cm, a quarter
// pixel) above the emitter, so a square whose edge lies within a pixel of a
// pixel's centre may or may not cover it: the pixel must show one of the
// particles that may be on top there.
void ExpectTheFixedSmoke(const DemoShot& shot)
{
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    const float dt = 0.02f;
    struct Puff
    {
        float y, size;
        int color[3];
    };
    // The animator's keys as bytes, from birth to death, then the table it
    // walks (death first).
    const float keys[5][3] = {{0.95f, 0.95f, 0.95f}, {0.85f, 0.85f, 0.88f}, {0.72f, 0.72f, 0.76f}, {0.58f, 0.58f, 0.62f}, {0.45f, 0.45f, 0.5f}};
    int table[5][3];
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c)
            table[4 - k][c] = static_cast<int>(keys[k][c] * 255.0f + 0.5f);
    const float damping = std::pow(0.9f, dt), growth = std::pow(1.25f, dt);
    std::vector<Puff> puffs;
    float fraction = 0.0f;
    const float perFrame = 40.0f * dt;
    for (int frame = 1; frame <= shot.frame; ++frame)
    {
        const float births = perFrame + fraction;
        const int count = static_cast<int>(births);
        fraction = births - static_cast<float>(count);
        const int steps = shot.frame - frame + 1;
        for (int b = 0; b < count; ++b)
        {
            Puff puff;
            float velocity = 0.5f, y = 0.0f, size = 0.3f;
            float energy = dt + 4.0f + 0.001f;
            for (int step = 0; step < steps; ++step)
            {
                energy -= dt;
                velocity *= damping;
                y += velocity * dt;
                size *= growth;
            }
            const float n = std::min(4.0f - 0.00001f, energy * 4.0f / 4.0f);
            const int i = static_cast<int>(n);
            const int w = static_cast<int>((n - i) * 255.0f + 0.5f);
            puff.y = y;
            puff.size = size;
            for (int c = 0; c < 3; ++c)
                puff.color[c] = table[i][c] + static_cast<int>(std::floor((table[i + 1][c] - table[i][c]) * w / 256.0f));
            puffs.push_back(puff);
        }
    }
    ASSERT_GE(puffs.size(), 5u) << "frame " << shot.frame;
    const double texel[3] = {1.0, 0.95, 0.85};
    const double background[3] = {0.12, 0.1, 0.1};
    int smoke = 0, clear = 0, failed = 0;
    std::ostringstream failures;
    for (int y = 192; y < 240; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The pixel centre in the world, metres from the camera's centre.
            const double wx = (x + 0.5 - 8.0) / 24.0, wy = 0.5 + (24.0 - (y - 192 + 0.5)) / 24.0;
            // The particles that may show here: walking back from the last
            // drawn, those whose edge lies within a pixel of the centre may or
            // may not cover it, and the first that surely covers it hides the
            // rest; past them all, the clear colour may show.
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            bool particle = false, bare = true;
            for (size_t k = puffs.size(); k-- > 0;)
            {
                const Puff& puff = puffs[k];
                const double inside = (std::max(std::fabs(wx), std::fabs(wy - puff.y)) - puff.size * 0.5) * 24.0;
                if (inside > 1.0)
                    continue;
                particle = true;
                for (int c = 0; c < 3; ++c)
                {
                    const int shown = static_cast<int>(std::lround(texel[c] * puff.color[c]));
                    low[c] = std::min(low[c], shown);
                    high[c] = std::max(high[c], shown);
                }
                if (inside < -1.0)
                {
                    bare = false;
                    break;
                }
            }
            if (particle && bare)
                continue;
            if (!particle)
                for (int c = 0; c < 3; ++c)
                    low[c] = high[c] = static_cast<int>(std::lround(background[c] * 255.0));
            ++(particle ? smoke : clear);
            const size_t at = (size_t(y) * shot.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                if (shot.pixels[at + c] < low[c] - 2 || shot.pixels[at + c] > high[c] + 2)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") " << int(shot.pixels[at]) << "," << int(shot.pixels[at + 1]) << ","
                                 << int(shot.pixels[at + 2]) << " for " << low[0] << "-" << high[0] << "," << low[1] << "-" << high[1] << ","
                                 << low[2] << "-" << high[2] << "\n";
                    break;
                }
        }
    EXPECT_GT(smoke, 20);
    EXPECT_GT(clear, 300);
    EXPECT_EQ(failed, 0) << "smoke pixels off the reference at frame " << shot.frame << " (the first 40):\n" << failures.str();
}

// The demo's billboards, zigzag line and trail, from the demo's description
// and the camera script (BillboardCorner.cs), under their own orthographic
// camera: a 120 x 90 pixel viewport 200 in from the left and 105 down from
// the top, 2.25 units half high (0.05 units a pixel), centred on (0, 110)
// and looking along +z at the objects in the plane z = 0, cleared to (0.1,
// 0.1, 0.15). Every pixel of the viewport whose neighbourhood (a pixel
// round its centre, sampled every half pixel) shows one thing in one smooth
// colour in the reference is held to it within 3; the others straddle an
// edge and are skipped.
//   Billboards: a cut-out from (0, 0) to (1, 1) across and up is placed
// across the view by its asset's width about the object and up by its height
// from the object plus its bottom. The camera's angle about y is 3 pi / 2
// (its tangent is +x), so a billboard of n images turned by yaw y shows
// image round((270 - y) n / 360) mod n of its asset. The images are those of
// the builder's "billboard-images" picture: each a top half of one colour, a
// bottom half whose left quarter has another and whose right quarter is
// clear (cut away by the shader's alpha test); the house's images are stored
// turned a quarter, and must come out upright like the square's.
//   Strips: each point's pair lies across the line by half its width, the
// side taken from the direction to the next point (the last keeps the one
// before), drawn as a triangle strip, each triangle blended over what is
// drawn by its vertex colours' alpha. The zigzag has 7 points in its
// object's space at (-1.6, 109), 0.4 apart across and 0.3 up and down
// (turns under a right angle, so no pair flips side), 0.4 wide, its colours
// blended from white to blue and rounded to bytes. The trail's head is moved round a circle of
// radius 0.8 about (1.6, 109), 15 degrees a frame, and the trail records it
// every frame (each step is 0.21 long, above its minimum of 0.1); points live
// 0.19 s, so at the shot's frame F (one frame of 0.02 s each) it holds the
// head's places of frames F down to F - 9: 10 points, 0.6 wide at the head
// closing to nothing, coloured through its five keys by point index: at
// t = i / 9, q = trunc(t 262143), key s = q / 65536, fraction f = (q / 256)
// mod 256, each channel g(s) + floor((g(s + 1) - g(s)) f / 256).
void ExpectTheBillboardsLineAndTrail(const DemoShot& shot)
{
    const int width = shot.width;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(shot.height, 240);
    // The first frames' trail points (before the head circled every frame)
    // are gone from frame 11 on; the scene's steps end later.
    ASSERT_GE(shot.frame, 11);
    const int viewLeft = 200, viewTop = 105, viewWidth = 120, viewHeight = 90;
    const double unit = 0.05, centreX = 0.0, centreY = 110.0;
    struct Rgba
    {
        double c[4];
    };
    const Rgba background = {{std::round(0.1 * 255), std::round(0.1 * 255), std::round(0.15 * 255), 255}};

    // The builder's picture: top and bottom-left colours of images 0 to 7.
    const int tops[8][3] = {{230, 60, 50}, {60, 180, 70}, {70, 110, 230}, {240, 200, 40}, {200, 80, 220}, {40, 200, 200}, {250, 140, 30}, {255, 0, 255}};
    const int bottoms[8][3] = {{120, 20, 20}, {20, 90, 30}, {20, 40, 120}, {130, 100, 10}, {100, 30, 110}, {10, 100, 100}, {130, 60, 10}, {255, 0, 255}};
    struct Asset
    {
        double width, height, bottom;
        int firstImage, images;
        bool house;
    };
    const Asset square = {0.8, 0.8, 0.0, 0, 4, false}, house = {0.9, 1.1, -0.1, 4, 3, true};
    struct Billboard
    {
        const Asset* asset;
        double x, y, yaw;
    };
    const Billboard billboards[] = {{&square, -2.5, 110.4, 0},   {&house, -1.5, 110.4, 0},   {&square, -0.5, 110.4, 90},
                                    {&house, 0.5, 110.4, 150},   {&square, 1.5, 110.4, 270}, {&house, 2.5, 110.4, 270}};
    // The house's cut-out (0, 0), (1, 0), (1, 0.6), (0.5, 1), (0, 0.6): a
    // square with a roof.
    const auto inCutout = [](const Asset& asset, double across, double up) {
        if (across < 0 || across > 1 || up < 0 || up > 1)
            return false;
        return !asset.house || up <= 0.6 || up - 0.6 <= 0.8 * std::min(across, 1 - across);
    };

    // The strips' triangles in drawing order.
    struct Vertex
    {
        double x, y;
        Rgba colour;
    };
    struct Triangle
    {
        Vertex v[3];
    };
    std::vector<Triangle> triangles;
    const auto addStrip = [&](const std::vector<V3>& points, double startWidth, double endWidth, const std::vector<Rgba>& colours) {
        const size_t n = points.size();
        std::vector<Vertex> vertices;
        double dx = 0, dy = 0;
        for (size_t i = 0; i < n; ++i)
        {
            if (i + 1 < n)
            {
                dx = points[i].x - points[i + 1].x;
                dy = points[i].y - points[i + 1].y;
            }
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            const double half = ((1 - t) * startWidth + t * endWidth) * 0.5, length = std::hypot(dx, dy);
            const double sx = length > 0 ? dy / length * half : 0, sy = length > 0 ? -dx / length * half : 0;
            vertices.push_back({points[i].x - sx, points[i].y - sy, colours[i]});
            vertices.push_back({points[i].x + sx, points[i].y + sy, colours[i]});
        }
        for (size_t k = 0; k + 2 < vertices.size(); ++k)
            triangles.push_back({{vertices[k], vertices[k + 1], vertices[k + 2]}});
    };
    // The zigzag, white to blue.
    std::vector<V3> zigzag;
    std::vector<Rgba> zigzagColours;
    for (int i = 0; i < 7; ++i)
    {
        zigzag.push_back({-1.6 + (-1.2 + 0.4 * i), 109.0 + (i % 2 == 0 ? -0.15 : 0.15), 0});
        const float t = static_cast<float>(i) / 6.0f;
        Rgba colour;
        const int start[4] = {255, 255, 255, 255}, end[4] = {0, 0, 255, 255};
        for (int c = 0; c < 4; ++c)
        {
            const float v = start[c] / 255.0f * (1 - t) + end[c] / 255.0f * t;
            colour.c[c] = v <= 0 ? 0 : v >= 1 ? 255 : std::trunc(v * 255.0f + 0.5f);
        }
        zigzagColours.push_back(colour);
    }
    addStrip(zigzag, 0.4, 0.4, zigzagColours);
    const size_t lineTriangles = triangles.size();
    // The trail, newest first.
    const int keys[5][4] = {{255, 240, 80, 255}, {255, 170, 40, 255}, {240, 90, 40, 220}, {200, 40, 120, 160}, {120, 40, 200, 0}};
    std::vector<V3> trail;
    std::vector<Rgba> trailColours;
    for (int i = 0; i < 10; ++i)
    {
        const double angle = 15.0 * (shot.frame - i) * M_PI / 180.0;
        trail.push_back({1.6 + 0.8 * std::cos(angle), 109.0 + 0.8 * std::sin(angle), 0});
        const float t = static_cast<float>(i) / 9.0f;
        const int q = static_cast<int>(t * 262143.0f), key = q / 65536, f = (q / 256) % 256;
        Rgba colour;
        for (int c = 0; c < 4; ++c)
            colour.c[c] = keys[key][c] + std::floor((keys[key + 1][c] - keys[key][c]) * f / 256.0);
        trailColours.push_back(colour);
    }
    addStrip(trail, 0.6, 0.0, trailColours);

    enum What
    {
        kBackground,
        kBillboardTop,
        kBillboardBottom,
        kLine,
        kTrail
    };
    // The reference colour at a world point, and what shows there.
    const auto shade = [&](double x, double y, What& what) {
        Rgba colour = background;
        what = kBackground;
        for (const Billboard& billboard : billboards)
        {
            const Asset& asset = *billboard.asset;
            const double across = (x - billboard.x) / asset.width + 0.5, up = (y - billboard.y - asset.bottom) / asset.height;
            if (!inCutout(asset, across, up) || (up < 0.5 && across >= 0.5))
                continue;
            const int image = asset.firstImage + ((static_cast<int>(std::floor((270.0 - billboard.yaw) * asset.images / 360.0 + 0.5)) % asset.images) +
                                                  asset.images) % asset.images;
            const int* texel = up >= 0.5 ? tops[image] : bottoms[image];
            colour = {{double(texel[0]), double(texel[1]), double(texel[2]), 255}};
            what = up >= 0.5 ? kBillboardTop : kBillboardBottom;
        }
        for (size_t k = 0; k < triangles.size(); ++k)
        {
            const Vertex* v = triangles[k].v;
            const double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
            if (std::fabs(area) < 1e-12)
                continue;
            const double w0 = ((v[1].x - x) * (v[2].y - y) - (v[2].x - x) * (v[1].y - y)) / area;
            const double w1 = ((v[2].x - x) * (v[0].y - y) - (v[0].x - x) * (v[2].y - y)) / area;
            const double w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            double source[4];
            for (int c = 0; c < 4; ++c)
                source[c] = w0 * v[0].colour.c[c] + w1 * v[1].colour.c[c] + w2 * v[2].colour.c[c];
            const double alpha = source[3] / 255.0;
            for (int c = 0; c < 3; ++c)
                colour.c[c] = source[c] * alpha + colour.c[c] * (1 - alpha);
            what = k < lineTriangles ? kLine : kTrail;
        }
        return colour;
    };

    int counts[5] = {0, 0, 0, 0, 0}, skipped = 0, failed = 0;
    std::ostringstream failures;
    for (int py = viewTop; py < viewTop + viewHeight; ++py)
        for (int px = viewLeft; px < viewLeft + viewWidth; ++px)
        {
            // The centre first, then a grid over a pixel round it.
            Rgba centre = {};
            What what = kBackground;
            bool smooth = true;
            for (int sample = 0; sample < 26 && smooth; ++sample)
            {
                const double dx = sample == 0 ? 0 : ((sample - 1) % 5 - 2) * 0.5, dy = sample == 0 ? 0 : ((sample - 1) / 5 - 2) * 0.5;
                const double sx = px + 0.5 + dx, sy = py + 0.5 + dy;
                What seen;
                const Rgba at = shade(centreX + (sx - (viewLeft + viewWidth / 2)) * unit, centreY + ((viewTop + viewHeight / 2) - sy) * unit, seen);
                if (sample == 0)
                {
                    centre = at;
                    what = seen;
                }
                // Where the strip narrows to nothing its colours come close
                // to the clear colour: the edge shows by what is there.
                smooth = seen == what;
                for (int c = 0; c < 3; ++c)
                    smooth = smooth && std::fabs(at.c[c] - centre.c[c]) <= 12;
            }
            if (!smooth)
            {
                ++skipped;
                continue;
            }
            ++counts[what];
            const size_t index = (size_t(py) * width + px) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::fabs(shot.pixels[index + c] - std::round(centre.c[c])) > 3)
                {
                    if (++failed <= 40)
                        failures << " (" << px << "," << py << ") " << int(shot.pixels[index]) << "," << int(shot.pixels[index + 1]) << ","
                                 << int(shot.pixels[index + 2]) << " for " << std::round(centre.c[0]) << "," << std::round(centre.c[1]) << ","
                                 << std::round(centre.c[2]) << " (" << what << ")\n";
                    break;
                }
        }
    EXPECT_GT(counts[kBackground], 5000);
    EXPECT_GT(counts[kBillboardTop], 300);
    EXPECT_GT(counts[kBillboardBottom], 150);
    EXPECT_GT(counts[kLine], 80);
    EXPECT_GT(counts[kTrail], 30);
    EXPECT_EQ(failed, 0) << "billboard, line and trail pixels off the reference at frame " << shot.frame << " (the first 40):\n" << failures.str();
    std::cout << "frame " << shot.frame << ": billboards, line and trail: " << counts[kBackground] << " clear, " << counts[kBillboardTop] << " + "
              << counts[kBillboardBottom] << " billboard, " << counts[kLine] << " line and " << counts[kTrail] << " trail pixels held to the reference, "
              << skipped << " on edges\n";
}

const char kForwardEyeLine[] = "camera Eye clear=1:background=0.25,0.35,0.55,1:fov=60:near=0.3:far=200:path=1";
const char kDeferredEyeLine[] = "camera Eye clear=1:background=0.25,0.35,0.55,1:fov=60:near=0.3:far=200:path=3";

// One picture run, for the two tests that read it, of the demo with its
// camera "Eye" on the deferred shading path and its smoke fixed: the smoke's
// own camera draws after the eye, forward, in a corner the sunlit reference
// leaves out, so each test's checks hold of the same picture. Its failure
// (empty when the run went well) is the first reader's; the next reads it.
struct SharedShot
{
    DemoShot shot;
    std::string failure;
};
const SharedShot& SharedDeferredFixedSmokeShot()
{
    static PlayerBundle bundle("DemoDeferredFixedSmoke");
    static const SharedShot run = [] {
        SharedShot taken;
        const std::string data = bundle.Path() + "/Contents/Resources/Data";
        bundle.AddDemoData(data, true);
        RebuildDemo(bundle, data, {{kForwardEyeLine, kDeferredEyeLine}, {kSmokeLine, kFixedSmokeLine}});
        if (!::testing::Test::HasFatalFailure())
            TakeDemoShot(bundle, data, taken.shot);
        if (::testing::Test::HasFatalFailure())
            taken.failure = "the picture run of the deferred demo with its smoke fixed failed (the first test that read it says why)";
        return taken;
    }();
    return run;
}

// The demo's screenshot, with its camera "Eye" on the forward path (the
// shipped demo, from the shared run) or the deferred one, against the
// reference.
void ExpectTheDemoShotMatchesTheReference(bool deferred)
{
    const char* pathName = deferred ? "DeferredShading" : "Forward";
    DemoShot shot;
    if (!deferred)
    {
        std::string data;
        TakeSharedDemoShot(data, shot);
    }
    else
    {
        const SharedShot& run = SharedDeferredFixedSmokeShot();
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        shot = run.shot;
    }
    if (::testing::Test::HasFatalFailure())
        return;
    ExpectTheSunlitReference(shot, pathName);
    ExpectTheTitleMatchesFreeType(shot);
    ExpectTheAnimatedCube(shot, pathName);
    ExpectTheTurningCube(shot, pathName);
    ExpectTheGUIPanel(shot);
    ExpectTheSpriteBadge(shot);
    ExpectTheBillboardsLineAndTrail(shot);
    ExpectTheHud(shot);
    ExpectTheEffectorsCorner(shot);
}
}  // namespace

// The run command's headless screenshot against the reference.
TEST(PlayerProcess, TheDemoScreenshotMatchesTheSunlitReference)
{
    ExpectTheDemoShotMatchesTheReference(false);
}

// The demo's legacy smoke made deterministic (its random ranges closed) and
// drawn in its viewport in the screenshot's bottom left corner as the
// hand-placed squares of its particles (in the deferred demo's run).
TEST(PlayerProcess, TheFixedLegacySmokeMatchesItsHandPlacedSquares)
{
    const SharedShot& run = SharedDeferredFixedSmokeShot();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    ExpectTheFixedSmoke(run.shot);
}

// The same demo with its camera "Eye" on the deferred shading path (3): the
// lit shader's deferred pass fills the G-buffer and the built-in deferred
// shaders light it, the sun with its shadows; the picture matches the same
// reference.
TEST(PlayerProcess, TheDeferredDemoScreenshotMatchesTheSunlitReference)
{
    ExpectTheDemoShotMatchesTheReference(true);
}

namespace
{
// The demo's terrain (Tools/DemoGame/DemoGame.txt: 64 x 8 x 64 m of the
// terrain builder's formula with its corner at (700, 0, 0), drawn with a
// screen-space error of 1 pixel) as its own camera "TerrainEye" sees it in
// the extra screenshot, against the same heights drawn by plain GL as their
// full grid (Tests/Terrain/Support/TerrainReference.h) from the same camera:
// at (690, 16, -12), turned 12 degrees down about x and then 44 degrees about
// y, 60 degrees of field of view on the shot's aspect, near 0.3 and far 200 m.
// Only the terrain is on the camera's layers and it clears with (0.35, 0.45,
// 0.6). The level of detail moves the silhouette by about a pixel at most:
// pixels whose whole 5 x 5 neighbourhood the grid covers show the terrain,
// never the clear colour, and pixels whose neighbourhood it leaves empty (the
// grid raised by the grass's reach too) show exactly the clear colour. The picture queue turns the GUI panel off.
// The far trees' imposter atlas as the project's imposter tool draws it off
// screen: its base level (rows bottom first, as texture coordinates run) and
// the levels below it, each the average of four texels of the one above,
// as the device makes them; read with bilinear filtering on the nearest
// level, clamped, as the atlas is.
struct ImposterAtlas
{
    struct Level
    {
        int width = 0, height = 0;
        std::vector<double> texels;  // RGBA, 0 to 255
    };
    std::vector<Level> levels;

    bool Read(const std::string& path)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
            return false;
        Level base;
        base.width = int(image.width);
        base.height = int(image.height);
        base.texels.resize(rgba.size());
        for (int y = 0; y < base.height; ++y)
            for (int i = 0; i < base.width * 4; ++i)
                base.texels[size_t(y) * base.width * 4 + i] = rgba[size_t(base.height - 1 - y) * base.width * 4 + i];
        levels.push_back(base);
        while (levels.back().width > 1 || levels.back().height > 1)
        {
            const Level& above = levels.back();
            Level next;
            next.width = std::max(1, above.width / 2);
            next.height = std::max(1, above.height / 2);
            next.texels.resize(size_t(next.width) * next.height * 4);
            for (int y = 0; y < next.height; ++y)
                for (int x = 0; x < next.width; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        double sum = 0;
                        for (int k = 0; k < 4; ++k)
                        {
                            const int sx = std::min(above.width - 1, 2 * x + k % 2), sy = std::min(above.height - 1, 2 * y + k / 2);
                            sum += above.texels[(size_t(sy) * above.width + sx) * 4 + c];
                        }
                        next.texels[(size_t(y) * next.width + x) * 4 + c] = sum / 4.0;
                    }
            levels.push_back(next);
        }
        return true;
    }

    std::array<double, 4> Sample(int level, double u, double v) const
    {
        const Level& l = levels[size_t(std::min(std::max(level, 0), int(levels.size()) - 1))];
        const double x = u * l.width - 0.5, y = v * l.height - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        std::array<double, 4> result = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
        {
            const int sx = std::min(std::max(x0 + k % 2, 0), l.width - 1), sy = std::min(std::max(y0 + k / 2, 0), l.height - 1);
            const double weight = (k % 2 ? fx : 1 - fx) * (k / 2 ? fy : 1 - fy);
            for (int c = 0; c < 4; ++c)
                result[size_t(c)] += weight * l.texels[(size_t(sy) * l.width + sx) * 4 + c];
        }
        return result;
    }
};

void ExpectTheTerrainShot(const std::string& data, const std::string& output, int width, int height)
{
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("\nSnapshot: terrain screenshot, frame ([0-9]+), into shot-terrain\\.png\n")))
        << output;
    std::vector<uint8_t> pixels;
    ReadShotFile(data + "/shot-terrain.png", width, height, pixels);
    if (::testing::Test::HasFatalFailure())
        return;

    Heightmap heightmap;
    TerrainBuild::SetFormulaHeights(heightmap, 65, TerrainBuild::kDemoTerrainSize, &TerrainBuild::DemoHeight);
    const float origin[3] = {700.0f, 0.0f, 0.0f};
    const std::vector<terrainref::Grid> grids = {terrainref::MakeFullGrid(heightmap, origin)};
    DemoEye eye(0, width, height);
    eye.position = {690.0, 16.0, -12.0};
    eye.pitch = 12.0 * M_PI / 180.0;
    eye.yaw = 44.0 * M_PI / 180.0;
    // Clip = projection x view, column major: rows of the camera's axes scaled
    // by the frustum, depth from near to far onto -1 ... 1.
    const double nearPlane = 0.3, farPlane = 200.0;
    const V3 axes[3] = {eye.ToWorld({1, 0, 0}), eye.ToWorld({0, 1, 0}), eye.ToWorld({0, 0, 1})};
    double rows[4][4];
    for (int i = 0; i < 3; ++i)
        rows[i][0] = axes[i].x, rows[i][1] = axes[i].y, rows[i][2] = axes[i].z, rows[i][3] = -Dot(axes[i], eye.position);
    const double a = (farPlane + nearPlane) / (farPlane - nearPlane), b = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
    float worldToClip[16];
    for (int column = 0; column < 4; ++column)
    {
        const double forward = rows[2][column];
        worldToClip[column * 4 + 0] = float(rows[0][column] / (eye.tanHalf * eye.aspect));
        worldToClip[column * 4 + 1] = float(rows[1][column] / eye.tanHalf);
        worldToClip[column * 4 + 2] = float(a * forward + (column == 3 ? b : 0.0));
        worldToClip[column * 4 + 3] = float(forward);
    }
    terrainref::Renderer reference;
    std::string error;
    ASSERT_TRUE(reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), width, height, error)) << error;
    const float clear[4] = {0, 0, 0, 0};
    // The grass (waving blades of up to 35 cm, a little more where the noise
    // passes 1) stands on the grass layer: the same grid raised by 0.5 m
    // bounds where its blades can reach above the ground's silhouette.
    const float raisedOrigin[3] = {700.0f, 0.5f, 0.0f};
    reference.Draw({terrainref::MakeFullGrid(heightmap, raisedOrigin)}, worldToClip, clear);
    const std::vector<float> raisedDepth = reference.Depth();
    reference.Draw(grids, worldToClip, clear);
    // The reference's rows run bottom first; the shot's top first.
    const auto covered = [&](int x, int y) { return reference.Depth()[size_t(height - 1 - y) * size_t(width) + size_t(x)] < 1.0f; };
    const auto grassReach = [&](int x, int y) { return raisedDepth[size_t(height - 1 - y) * size_t(width) + size_t(x)] < 1.0f; };

    const int background[3] = {89, 115, 153};
    int insideSamples = 0, outsideSamples = 0, lit = 0;
    std::vector<std::string> holes, strays;
    std::vector<std::array<int, 2>> strayAt;
    std::vector<int> colours;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x)
        {
            int around = 0, grassAround = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    around += covered(x + dx, y + dy) ? 1 : 0;
                    grassAround += grassReach(x + dx, y + dy) ? 1 : 0;
                }
            const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const int distance = std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]);
            const std::string where = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(p[0]) + "," +
                                      std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
            if (around == 25)
            {
                ++insideSamples;
                if (distance <= 12)
                    holes.push_back(where);
                lit += p[0] + p[1] + p[2] > 60 ? 1 : 0;
                colours.push_back((p[0] << 16) | (p[1] << 8) | p[2]);
            }
            else if (around == 0 && grassAround == 0)
            {
                ++outsideSamples;
                if (distance > 3)
                {
                    strays.push_back(where);
                    strayAt.push_back({x, y});
                }
            }
        }
    const auto firstOf = [](const std::vector<std::string>& list) {
        std::string text;
        for (size_t i = 0; i < list.size() && i < 8; ++i)
            text += " " + list[i];
        return text;
    };
    // The reference puts the terrain across much of the picture and leaves
    // the sky above it: both kinds of sample are there to hold.
    ASSERT_GT(insideSamples, width * height / 8);
    ASSERT_GT(outsideSamples, width * height / 20);
    EXPECT_TRUE(holes.empty()) << holes.size() << " of " << insideSamples << " terrain pixels show the clear colour:" << firstOf(holes);
    // Lit and textured: hardly a dark pixel, and the layers' checkers and the
    // light give many colours.
    EXPECT_GE(lit, insideSamples * 99 / 100);
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 200);

    // The eight trunks (the 1 m cube on its pivot, scaled four times by the
    // demo builder, unlit bark 0.35, 0.25, 0.15) on the builder's ring,
    // standing on the ground: the near ones inside the terrain's silhouette,
    // so the samples above hold with them (a far billboard may rise above it:
    // the sky check leaves its quad to the check below). Those nearer
    // than the billboard start (50 m plus 5 m of cross-fade, horizontally
    // from the camera) draw as meshes, the farther ones as billboards of the
    // bark trunk's picture in the imposter atlas (held below): the point just
    // below the top of each mesh shows the bark.
    // A screen smaller than the demo's own (the player keeps the last
    // resolution in its preferences) may leave a trunk under two pixels: only
    // trunks whose top spans two pixels or more are sampled.
    const auto project = [&](double x, double y, double z, double& px, double& py) {
        const double world[4] = {x, y, z, 1.0};
        double clip[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                clip[row] += worldToClip[column * 4 + row] * world[column];
        if (clip[3] <= 0.0)
            return false;
        px = (clip[0] / clip[3] + 1.0) * 0.5 * width;
        py = (1.0 - clip[1] / clip[3]) * 0.5 * height;
        return true;
    };
    int meshTrees = 0;
    for (int i = 0; i < 8; ++i)
    {
        const double angle = i * 0.25 * M_PI;
        const double u = 0.5 + 0.35 * std::cos(angle), v = 0.5 + 0.35 * std::sin(angle);
        const double ground = heightmap.GetInterpolatedHeight(float(u), float(v));
        const double wx = 700.0 + 64.0 * u, wz = 64.0 * v;
        const double dx = wx - eye.position.x, dz = wz - eye.position.z;
        const bool near = dx * dx + dz * dz < 55.0 * 55.0;
        if (!near)
            continue;
        const double wy = ground + 0.45;
        double fx = 0, fy = 0, sx = 0, sy = 0;
        if (!project(wx, wy, wz, fx, fy) || !project(wx + 0.5, wy, wz - 0.5, sx, sy) || std::hypot(sx - fx, sy - fy) < 1.0)
            continue;
        const int x = int(fx), y = int(fy);
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
        const bool bark = std::abs(p[0] - 89) <= 2 && std::abs(p[1] - 64) <= 2 && std::abs(p[2] - 38) <= 2;
        meshTrees += near ? 1 : 0;
        EXPECT_TRUE(bark) << "mesh tree " << i << " at pixel " << x << "," << y << " (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                              << "), " << std::sqrt(dx * dx + dz * dz) << " m away";
    }
    if (width >= 320)
    {
        EXPECT_GE(meshTrees, 3);
    }

    // The far trees' billboards against their quads worked out by hand: the
    // quad stands at the tree's root along the imposter camera's axes (the
    // terrain camera's own right and up, no roll), A w = 0.95 w wide and
    // from -V h to (H - V) h high (the 1 m trunk about its pivot: V = 0.5,
    // H = 1), across the whole of the prototype's atlas area: u from the
    // area's left to its right, v from 0 at the bottom to 1 at the top. The
    // atlas is the imposter tool's for the same prototypes (the 1 m trunk
    // with the demo's bark, whose far image its billboard shader lights,
    // then the LOD-group prototype, whose area stays empty) and the terrain
    // camera's turn; its area follows the layout rule worked again here:
    // shares of 0.95 x 256 + 1 and 256 + 1 texels, the power of two nearest
    // their sum (512) wide, each area a texel in from its share's edges.
    // Every pixel whose ray meets the quad more than a pixel inside its
    // edges, nearer than the ground (and the grass's reach over it) all round,
    // shows the texel its quad coordinate lands on, on the mip level its
    // footprint picks (bilinear on the nearest level, a bias of -1), tinted
    // by the tree's white: within 3 per channel where the atlas is smooth
    // there (the level either side and half a pixel round give the same),
    // where it is opaque enough to pass the cut-off; the pixels round the
    // quad, more than a pixel outside every tree's quad, show none of the
    // trunk's colours.
    const std::string tool = VEZOD_IMPOSTERS_TOOL;
    const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
    const std::string shaders = golden.substr(0, golden.rfind('/')) + "/Shaders/";
    const std::string atlasFolder = data + "/imposters";
    const std::string toolLog = atlasFolder + "/tool.txt";
    ASSERT_EQ(system(("mkdir -p '" + atlasFolder + "'").c_str()), 0);
    const std::string command = "SDL_VIDEODRIVER=offscreen '" + tool + "' --out '" + atlasFolder + "' --trees cube:1,lod --shaders '" + shaders +
                                "Bark.shader' '" + shaders + "TreeBillboard.shader' 12,44 > '" + toolLog + "' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << ReadPlayerFile(toolLog);
    ASSERT_NE(ReadPlayerFile(toolLog).find("vezod-imposters: ok"), std::string::npos) << ReadPlayerFile(toolLog);
    ImposterAtlas atlas;
    ASSERT_TRUE(atlas.Read(atlasFolder + "/imposters-12_44.png"));
    const double shares[2] = {0.95 * 256.0 + 1.0, 256.0 + 1.0};
    ASSERT_EQ(atlas.levels[0].width, 512);
    ASSERT_EQ(atlas.levels[0].height, 256);
    const double areaLeft = 1.0 / 512.0, areaWidth = (0.95 * 256.0) / (shares[0] + shares[1]) - 2.0 / 512.0;
    // The trunk's colours in its area (every opaque texel of the base level).
    std::vector<std::array<int, 3>> trunkColours;
    for (int y = 0; y < 256; ++y)
        for (int x = int(std::ceil(areaLeft * 512)); x < int((areaLeft + areaWidth) * 512); ++x)
        {
            const double* t = &atlas.levels[0].texels[(size_t(y) * 512 + x) * 4];
            const std::array<int, 3> colour = {int(t[0]), int(t[1]), int(t[2])};
            if (t[3] == 255 && std::find(trunkColours.begin(), trunkColours.end(), colour) == trunkColours.end() && trunkColours.size() < 64)
                trunkColours.push_back(colour);
        }
    ASSERT_GE(trunkColours.size(), 3u) << "the lit trunk shows three faces";
    const V3 forward = axes[2];
    const auto step = [](V3 p, V3 d, double t) { return V3{p.x + d.x * t, p.y + d.y * t, p.z + d.z * t}; };
    const auto from = [](V3 p, V3 o) { return V3{p.x - o.x, p.y - o.y, p.z - o.z}; };
    const double fromDepthA = a, fromDepthB = b;
    const auto depthAt = [&](const V3& point) {
        const double z = Dot(from(point, eye.position), forward);
        return ((fromDepthA * z + fromDepthB) / z) * 0.5 + 0.5;
    };
    struct Quad
    {
        V3 root;
        double halfWidth, low, high;
        int x0, y0, x1, y1;
    };
    std::vector<Quad> quads;
    for (int i = 0; i < 8; ++i)
    {
        const double angle = i * 0.25 * M_PI;
        const double u = 0.5 + 0.35 * std::cos(angle), v = 0.5 + 0.35 * std::sin(angle);
        const V3 root = {700.0 + 64.0 * u, heightmap.GetInterpolatedHeight(float(u), float(v)), 64.0 * v};
        const double dx = root.x - eye.position.x, dz = root.z - eye.position.z;
        if (dx * dx + dz * dz < 55.0 * 55.0)
            continue;
        const double ws = 4.0, hs = 4.0 * (1.0 + 0.1 * i);
        Quad quad = {root, 0.5 * 0.95 * ws, -0.5 * hs, 0.5 * hs, width, height, -1, -1};
        for (int corner = 0; corner < 4; ++corner)
        {
            const V3 p = step(step(root, axes[0], corner % 2 == 0 ? -quad.halfWidth : quad.halfWidth), axes[1], corner < 2 ? quad.low : quad.high);
            double px = 0, py = 0;
            ASSERT_TRUE(project(p.x, p.y, p.z, px, py));
            quad.x0 = std::min(quad.x0, int(std::floor(px)) - 3);
            quad.y0 = std::min(quad.y0, int(std::floor(py)) - 3);
            quad.x1 = std::max(quad.x1, int(std::ceil(px)) + 3);
            quad.y1 = std::max(quad.y1, int(std::ceil(py)) + 3);
        }
        quads.push_back(quad);
    }
    // Where the pixel's ray meets the quad's plane, in metres along its axes,
    // with a pixel's size there.
    const auto meet = [&](const Quad& quad, double x, double y, double& across, double& up, double& pixel, double& depth) {
        const double nx = x / width * 2.0 - 1.0, ny = 1.0 - y / height * 2.0;
        const V3 ray = step(step(forward, axes[0], nx * eye.tanHalf * eye.aspect), axes[1], ny * eye.tanHalf);
        const double t = Dot(from(quad.root, eye.position), forward) / Dot(ray, forward);
        const V3 hit = step(eye.position, ray, t);
        across = Dot(from(hit, quad.root), axes[0]);
        up = Dot(from(hit, quad.root), axes[1]);
        pixel = Dot(from(hit, eye.position), forward) * 2.0 * eye.tanHalf / height;
        depth = depthAt(hit);
    };
    // The signed distance in pixels inside the quad (negative outside).
    const auto inside = [&](const Quad& quad, int x, int y, double& depth) {
        double across = 0, up = 0, pixel = 1, d = 0;
        meet(quad, x + 0.5, y + 0.5, across, up, pixel, d);
        depth = d;
        return std::min({quad.halfWidth - std::fabs(across), up - quad.low, quad.high - up}) / pixel;
    };
    // The atlas's colour where the ray through (x, y) meets the quad, on a
    // level of the footprint's (the nearest, or the one of the level below
    // or above it with a step of -1 or +1).
    const auto atlasAt = [&](const Quad& quad, double x, double y, int levelStep, int& level) {
        double across = 0, up = 0, pixel = 1, depth = 0;
        meet(quad, x, y, across, up, pixel, depth);
        const double u = areaLeft + (across + quad.halfWidth) / (2.0 * quad.halfWidth) * areaWidth, v = (up - quad.low) / (quad.high - quad.low);
        const double texelsAcross = pixel / (2.0 * quad.halfWidth) * areaWidth * 512.0, texelsUp = pixel / (quad.high - quad.low) * 256.0;
        const double lambda = std::log2(std::max(texelsAcross, texelsUp)) - 1.0;
        level = std::max(0, levelStep == 0 ? int(std::floor(lambda + 0.5)) : levelStep < 0 ? int(std::floor(lambda)) : int(std::ceil(lambda)));
        return atlas.Sample(level, u, v);
    };
    const auto nearTrunkColour = [&](const uint8_t* p) {
        for (const std::array<int, 3>& c : trunkColours)
            if (std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])}) <= 6)
                return true;
        return false;
    };
    int barkPixels = 0, clearPixels = 0, checkedQuads = 0, roughPixels = 0;
    std::vector<std::string> wrongBark, wrongClear;
    for (const Quad& quad : quads)
    {
        int inQuad = 0;
        for (int y = std::max(1, quad.y0); y <= std::min(height - 2, quad.y1); ++y)
            for (int x = std::max(1, quad.x0); x <= std::min(width - 2, quad.x1); ++x)
            {
                double depth = 0;
                const double in = inside(quad, x, y, depth);
                const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
                const std::string where = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(p[0]) + "," +
                                          std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
                if (in > 1.0)
                {
                    bool inFront = true;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            inFront = inFront && depth < raisedDepth[size_t(height - 1 - (y + dy)) * size_t(width) + size_t(x + dx)];
                    if (!inFront)
                        continue;
                    int level = 0;
                    const std::array<double, 4> expected = atlasAt(quad, x + 0.5, y + 0.5, 0, level);
                    bool smooth = true;
                    for (int k = 0; k < 6 && smooth; ++k)
                    {
                        int ignored = 0;
                        const std::array<double, 4> other =
                            k < 2 ? atlasAt(quad, x + 0.5, y + 0.5, k == 0 ? -1 : 1, ignored)
                                  : atlasAt(quad, x + 0.5 + (k == 2 ? -0.5 : k == 3 ? 0.5 : 0.0), y + 0.5 + (k == 4 ? -0.5 : k == 5 ? 0.5 : 0.0), 0, ignored);
                        for (int c = 0; c < 4; ++c)
                            smooth = smooth && std::fabs(other[size_t(c)] - expected[size_t(c)]) <= 6.0;
                    }
                    // Cut away below 0.3 of alpha: the ground shows there.
                    if (!smooth || expected[3] < 0.45 * 255.0)
                    {
                        ++roughPixels;
                        continue;
                    }
                    ++inQuad;
                    ++barkPixels;
                    const int off = std::max({std::abs(p[0] - int(std::lround(expected[0]))), std::abs(p[1] - int(std::lround(expected[1]))),
                                              std::abs(p[2] - int(std::lround(expected[2])))});
                    if (off > 3)
                        wrongBark.push_back(where + " for " + std::to_string(std::lround(expected[0])) + "," + std::to_string(std::lround(expected[1])) +
                                            "," + std::to_string(std::lround(expected[2])) + " on level " + std::to_string(level));
                }
                else if (in < -1.0)
                {
                    bool nearAnother = false;
                    for (const Quad& other : quads)
                    {
                        double ignored = 0;
                        nearAnother = nearAnother || (&other != &quad && inside(other, x, y, ignored) > -1.0);
                    }
                    if (nearAnother)
                        continue;
                    ++clearPixels;
                    if (nearTrunkColour(p))
                        wrongClear.push_back(where);
                }
            }
        // Where the trunk's faces meet the atlas is not smooth: a few pixels
        // of each billboard are left out.
        checkedQuads += inQuad >= 5 ? 1 : 0;
    }
    // The LOD-group trees (the demo's second prototype: a group of world size
    // 1 holding a 1 m cube standing on the pivot, unlit 0.2, 0.55, 0.25, down
    // to 12% of the screen's height, then a billboard 1 m wide and high from
    // the root, image 0 of the billboard picture, down to 1%), four times
    // their size at three spots. The level each shows comes from the LOD
    // rule: the group's world size (4) times the quality level's LOD bias
    // over the distance from the camera to the tree's root times 2 tan 30
    // degrees, against the levels' screen heights in turn. The demo ends on
    // the quality level "Fantastic", whose LOD bias is 2.
    ASSERT_NE(output.find("(quality level Fantastic)"), std::string::npos) << output;
    const double lodBias = 2.0, lodSize = 4.0, lodHeights[2] = {0.12, 0.01};
    const double lodSpots[3][2] = {{0.25, 0.12}, {0.7, 0.95}, {0.95, 0.75}};
    struct LODTree
    {
        V3 root;
        int level;
        int x0, y0, x1, y1;
    };
    std::vector<LODTree> lodTrees;
    // The billboard's across axis: the camera's z axis crossed with world up,
    // level (the camera does not roll, so its own right axis).
    const V3 tangent = axes[0];
    for (const auto& spot : lodSpots)
    {
        LODTree tree;
        tree.root = {700.0 + 64.0 * spot[0], heightmap.GetInterpolatedHeight(float(spot[0]), float(spot[1])), 64.0 * spot[1]};
        const V3 away = from(tree.root, eye.position);
        const double relative = lodSize * lodBias / (std::sqrt(Dot(away, away)) * 2.0 * eye.tanHalf);
        tree.level = relative > lodHeights[0] ? 0 : relative > lodHeights[1] ? 1 : 2;
        tree.x0 = width, tree.y0 = height, tree.x1 = -1, tree.y1 = -1;
        for (int corner = 0; corner < 8; ++corner)
        {
            const V3 p = {tree.root.x + (corner & 1 ? 2.0 : -2.0), tree.root.y + (corner & 2 ? 4.0 : 0.0), tree.root.z + (corner & 4 ? 2.0 : -2.0)};
            double px = 0, py = 0;
            ASSERT_TRUE(project(p.x, p.y, p.z, px, py));
            tree.x0 = std::min(tree.x0, int(std::floor(px)) - 3);
            tree.y0 = std::min(tree.y0, int(std::floor(py)) - 3);
            tree.x1 = std::max(tree.x1, int(std::ceil(px)) + 3);
            tree.y1 = std::max(tree.y1, int(std::ceil(py)) + 3);
        }
        lodTrees.push_back(tree);
    }
    // The demo puts its near tree above the first height and the far ones
    // below it.
    ASSERT_EQ(lodTrees[0].level, 0);
    ASSERT_EQ(lodTrees[1].level, 1);
    ASSERT_EQ(lodTrees[2].level, 1);
    const auto rayThrough = [&](double x, double y) {
        const double nx = x / width * 2.0 - 1.0, ny = 1.0 - y / height * 2.0;
        return step(step(forward, axes[0], nx * eye.tanHalf * eye.aspect), axes[1], ny * eye.tanHalf);
    };
    // What a tree's level shows along the ray through (x, y): 0 nothing, 1
    // the cube or the billboard's upper half, 2 the billboard's dark lower
    // left quarter, 3 its clear lower right quarter; with the depth of the
    // point met.
    const auto lodShows = [&](const LODTree& tree, double x, double y, double& depth) {
        const V3 ray = rayThrough(x, y);
        if (tree.level == 0)
        {
            // The ray against the box's three slabs.
            const double low[3] = {tree.root.x - 2.0, tree.root.y, tree.root.z - 2.0}, high[3] = {tree.root.x + 2.0, tree.root.y + 4.0, tree.root.z + 2.0};
            const double origin[3] = {eye.position.x, eye.position.y, eye.position.z}, direction[3] = {ray.x, ray.y, ray.z};
            double enter = 0.0, leave = 1e9;
            for (int k = 0; k < 3; ++k)
            {
                const double a = (low[k] - origin[k]) / direction[k], b = (high[k] - origin[k]) / direction[k];
                enter = std::max(enter, std::min(a, b));
                leave = std::min(leave, std::max(a, b));
            }
            depth = depthAt(step(eye.position, ray, enter));
            return enter < leave ? 1 : 0;
        }
        // The billboard stands upright along the tangent through the root.
        const V3 normal = {tangent.z, 0.0, -tangent.x};
        const V3 hit = step(eye.position, ray, Dot(from(tree.root, eye.position), normal) / Dot(ray, normal));
        depth = depthAt(hit);
        const double across = Dot(from(hit, tree.root), tangent) / lodSize + 0.5, up = (hit.y - tree.root.y) / lodSize;
        if (across < 0.0 || across > 1.0 || up < 0.0 || up > 1.0)
            return 0;
        return up >= 0.5 ? 1 : across < 0.5 ? 2 : 3;
    };
    // The same all over the pixel's centre and the points a pixel round it,
    // or -1 where an edge passes near.
    const auto lodRegion = [&](const LODTree& tree, int x, int y, double& depth) {
        const int centre = lodShows(tree, x + 0.5, y + 0.5, depth);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                double ignored = 0;
                if (lodShows(tree, x + 0.5 + dx, y + 0.5 + dy, ignored) != centre)
                    return -1;
            }
        return centre;
    };
    const int crown[3] = {51, 140, 64}, billboardTop[3] = {230, 60, 50}, billboardBottom[3] = {120, 20, 20};
    const auto offFrom = [](const uint8_t* p, const int* c) { return std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])}); };
    int lodPixels[2] = {0, 0}, lodRound = 0;
    std::vector<std::string> wrongLOD;
    for (const LODTree& tree : lodTrees)
        for (int y = std::max(1, tree.y0); y <= std::min(height - 2, tree.y1); ++y)
            for (int x = std::max(1, tree.x0); x <= std::min(width - 2, tree.x1); ++x)
            {
                double depth = 0;
                const int shows = lodRegion(tree, x, y, depth);
                const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
                const std::string where = "tree at " + std::to_string(int(tree.root.x)) + "," + std::to_string(int(tree.root.z)) + " level " +
                                          std::to_string(tree.level) + ": " + std::to_string(x) + "," + std::to_string(y) + " (" +
                                          std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ") shows " +
                                          std::to_string(shows);
                if (shows == 1 || shows == 2)
                {
                    bool inFront = true;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            inFront = inFront && depth < raisedDepth[size_t(height - 1 - (y + dy)) * size_t(width) + size_t(x + dx)];
                    if (!inFront)
                        continue;
                    ++lodPixels[tree.level];
                    const int* expected = tree.level == 0 ? crown : shows == 1 ? billboardTop : billboardBottom;
                    if (offFrom(p, expected) > 2)
                        wrongLOD.push_back(where);
                }
                else if (shows == 0 || shows == 3)
                {
                    // Round the tree and through the billboard's clear
                    // quarter: none of its level's colours.
                    ++lodRound;
                    if (tree.level == 0 ? offFrom(p, crown) <= 3 : (offFrom(p, billboardTop) <= 6 || offFrom(p, billboardBottom) <= 6))
                        wrongLOD.push_back(where);
                }
            }
    std::cout << "terrain picture: LOD-group trees: " << lodPixels[0] << " cube pixels and " << lodPixels[1] << " billboard pixels held to their levels, "
              << lodRound << " round them\n";
    if (width >= 320)
    {
        EXPECT_GE(lodPixels[0], 100) << "the near LOD-group tree's cube";
        EXPECT_GE(lodPixels[1], 12) << "the far LOD-group trees' billboards";
    }
    EXPECT_TRUE(wrongLOD.empty()) << wrongLOD.size() << " LOD-group tree pixels off their level:" << firstOf(wrongLOD);
    const auto onLODTree = [&](int x, int y) {
        for (const LODTree& tree : lodTrees)
        {
            double depth = 0;
            if (lodRegion(tree, x, y, depth) != 0)
                return true;
        }
        return false;
    };

    // The far billboards may rise above the ground's silhouette: the sky
    // round them holds, the pixels on their quads were held to the bark.
    std::vector<std::string> skyStrays;
    for (size_t k = 0; k < strays.size(); ++k)
    {
        bool onQuad = false;
        for (const Quad& quad : quads)
        {
            double ignored = 0;
            onQuad = onQuad || inside(quad, strayAt[k][0], strayAt[k][1], ignored) > -1.0;
        }
        if (!onQuad && !onLODTree(strayAt[k][0], strayAt[k][1]))
            skyStrays.push_back(strays[k]);
    }
    EXPECT_TRUE(skyStrays.empty()) << skyStrays.size() << " of " << outsideSamples << " pixels off the terrain are not the clear colour:" << firstOf(skyStrays);
    std::cout << "terrain picture: " << quads.size() << " far trees, " << barkPixels << " billboard pixels held to the atlas (" << roughPixels
              << " where it is not smooth left out) and " << clearPixels << " round them held to their quads\n";
    if (width >= 320)
    {
        EXPECT_GE(checkedQuads, 4) << "the far trees' billboards show five pixels or more each held to the atlas";
    }
    EXPECT_TRUE(wrongBark.empty()) << wrongBark.size() << " of " << barkPixels << " billboard pixels off the atlas:" << firstOf(wrongBark);
    EXPECT_TRUE(wrongClear.empty()) << wrongClear.size() << " of " << clearPixels << " pixels round the billboards show bark:" << firstOf(wrongClear);
}
}  // namespace

// The demo's terrain camera takes a picture of its own, after the scene's
// screenshot, with every other camera and the GUI off; it holds against the
// full grid drawn by plain GL.
TEST(PlayerProcess, TheDemoTerrainShotMatchesTheFullGridDrawnByPlainGL)
{
    std::string data;
    DemoShot shot;
    TakeSharedDemoShot(data, shot);
    if (HasFatalFailure())
        return;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(shot.output, match, std::regex("\nSnapshot: terrain screenshot, frame ([0-9]+), into")));
    EXPECT_GT(std::stoi(match[1]), shot.frame);
    ExpectTheTerrainShot(data, shot.output, shot.width, shot.height);
}

// A build that asks for the GL core device (17) gets it: the demo, built
// again from its description with "graphics-apis 17", runs headless on GL core
// to its scripted end and renders its camera's screenshot. The run is the one
// the leaderboard window's test reads on this device (the loopback services
// beside it, as the run command starts them).
TEST(PlayerProcess, ADemoBuiltForGLCoreRunsOnTheGLCoreDevice)
{
    const DemoPictureRun& run = SharedGLCoreOnlineDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const std::string& output = run.output;
    EXPECT_EQ(output.find("NULL exception"), std::string::npos) << output;
    EXPECT_NE(output.find("(Core Profile)"), std::string::npos) << output;
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(output);
    EXPECT_EQ(LinesStartingWith(output, "Camera: screenshot once the movie shows").size(), 1u) << output;
    EXPECT_TRUE(std::ifstream(run.data + "/shot.png").good()) << output;
    // The terrain's extra screenshot holds on this device as well.
    ExpectTheTerrainShot(run.data, output, 320, 240);
}

// The demo's procedural cube, alone in a picture of its own taken after the
// scene's screenshot: its material generated on the substance thread at load
// and again with the tint its script sets, drawn flat through its own
// orthographic camera, so that its face fills the height (x 40 to 280) and
// each of its 16 x 16 texels covers 15 x 15 pixels, bottom row first. Every
// texel's centre shows the CPU reference of the same graph, seed and tint;
// the rest is the camera's clear colour, with no other camera and no GUI.
TEST(PlayerProcess, TheDemoShowsItsProceduralCubeAloneInASecondScreenshot)
{
    std::string data;
    DemoShot shot;
    TakeSharedDemoShot(data, shot);
    if (HasFatalFailure())
        return;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(shot.output, match,
                                  std::regex("\nProcedural: screenshot of the cube through its own camera, frame ([0-9]+), into shot-procedural\\.png\n")))
        << shot.output;
    EXPECT_GT(std::stoi(match[1]), shot.frame);
    std::vector<uint8_t> pixels;
    ReadShotFile(data + "/shot-procedural.png", 320, 240, pixels);
    if (HasFatalFailure())
        return;
    const auto at = [&](int x, int y) { return &pixels[(size_t(y) * 320 + x) * 3]; };
    const float tint[4] = {0.2f, 0.6f, 0.9f, 1.0f};
    const std::vector<uint8_t> reference = substancetest::ReferenceDiffuse(16, 16, 7, tint);
    int mismatches = 0;
    std::ostringstream described;
    for (int ty = 0; ty < 16; ++ty)
        for (int tx = 0; tx < 16; ++tx)
        {
            const uint8_t* expected = &reference[(size_t(ty) * 16 + tx) * 4];
            // The centre and two inner corners of the texel's square.
            for (const std::array<int, 2>& offset : {std::array<int, 2>{7, 7}, std::array<int, 2>{1, 1}, std::array<int, 2>{13, 13}})
            {
                const uint8_t* got = at(40 + 15 * tx + offset[0], 15 * (15 - ty) + offset[1]);
                int distance = 0;
                for (int c = 0; c < 3; ++c)
                    distance = std::max(distance, std::abs(int(got[c]) - int(expected[c])));
                if (distance > 1 && mismatches++ < 8)
                    described << " texel " << tx << "," << ty << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " for "
                              << int(expected[0]) << " " << int(expected[1]) << " " << int(expected[2]);
            }
        }
    EXPECT_EQ(mismatches, 0) << described.str();
    // The camera's clear colour (0.1) left and right of the face, top to bottom.
    for (int y = 0; y < 240; y += 6)
        for (int x : {0, 20, 39, 280, 300, 319})
        {
            const uint8_t* got = at(x, y);
            EXPECT_TRUE(got[0] == 26 && got[1] == 26 && got[2] == 26) << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
        }
}

// The direct run of the 2D corner that the corner's picture is held to, against
// the demo's golden log: the coin's script logs where the coin is before the
// physics of every 25th fixed step (so after 24, 49, ... steps), rounded to two
// decimals, and the run puts it there too.
TEST(PlayerProcess, TheDirectRunOfThe2DCornerMovesTheCoinAsTheGoldenLogSays)
{
    std::ifstream in(VEZOD_DEMO_GOLDEN_LOG);
    ASSERT_TRUE(in.good());
    int rays = 0;
    for (std::string line; std::getline(in, line);)
    {
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "Demo: ray from (%lf, %lf)", &x, &y) != 2)
            continue;
        ++rays;
        const int steps = 25 * rays - 1;
        const democorner::Pose coin = democorner::Run(steps)[0];
        EXPECT_NEAR(coin.x, x, 0.005 + 1e-9) << line << " after " << steps << " steps";
        EXPECT_NEAR(coin.y, y, 0.005 + 1e-9) << line << " after " << steps << " steps";
    }
    // One a half second for the first three seconds.
    EXPECT_EQ(rays, 6);
}

// Each effector of the 2D corner leaves its mark on the picture: at the step
// the picture comes in (the 151st of a run whose screenshot came before the
// 150th) every body's square lies inside the camera's view (x 194.5 to
// 210.5, y -5 to 7), and without any one of the effectors (the platform then
// solid both ways) some body ends more than two pixels (a tenth of a unit)
// from where the whole corner puts it, so a fault in any of them fails the
// picture's comparison.
TEST(PlayerProcess, EachEffectorOfThe2DCornerMovesABodyItsPictureShows)
{
    const int steps = 151;
    const std::vector<democorner::Pose> whole = democorner::Run(steps);
    for (size_t i = 0; i < whole.size(); ++i)
    {
        const double reach = democorner::Bodies()[i].quadSide / std::sqrt(2.0);
        EXPECT_GT(whole[i].x - reach, 194.5) << democorner::Bodies()[i].name;
        EXPECT_LT(whole[i].x + reach, 210.5) << democorner::Bodies()[i].name;
        EXPECT_GT(whole[i].y - reach, -5.0) << democorner::Bodies()[i].name;
        EXPECT_LT(whole[i].y + reach, 7.0) << democorner::Bodies()[i].name;
    }
    const struct
    {
        democorner::Without without;
        const char* name;
    } cases[] = {{democorner::Without::Conveyor, "conveyor"},
                 {democorner::Without::OneWay, "one-way platform"},
                 {democorner::Without::Fan, "fan"},
                 {democorner::Without::Magnet, "magnet"}};
    for (const auto& c : cases)
    {
        const std::vector<democorner::Pose> poses = democorner::Run(steps, c.without);
        double farthest = 0;
        for (size_t i = 0; i < poses.size(); ++i)
            farthest = std::max(farthest, std::hypot(poses[i].x - whole[i].x, poses[i].y - whole[i].y));
        EXPECT_GT(farthest, 0.1) << "without the " << c.name;
    }
}

namespace
{
// The demo's fountain (its description in DemoGame.txt and Fountain.cs),
// worked out by hand. Particles leave the emitter at (500, 0) at 5 m/s, 70
// degrees up from +x, one every 0.05 s of the fountain's time, and live
// 1.25 s; gravity is 9.81 m/s^2 down. The demo steps its particles once a
// frame by 0.02 s (the crate's script sets the capture frame rate to the
// fixed step's 50 a second). The stepping is not the closed form: each step
// adds gravity to the velocity and then moves by the new velocity, and a
// particle born within a step first moves for the part of the step it lived.
// So a particle of age a = n dt + r (r < dt) stands at
//   p = v0 a + g (r a + dt^2 n (n + 1) / 2),
// which is v0 a + g a^2 / 2 + g (r^2 + n dt^2) / 2: some 5 cm (6 pixels) lower
// than the closed form at the top of the arc. Its velocity is v0 + g a. At
// normalized age f = a / 1.25 it is drawn 0.1 (1 - 0.7 f) wide, in its start
// colour (0.3, 0.7, 1) times its colour over lifetime, from white to (1, 0.5,
// 0), as a square turned by the default start rotation of 1 radian (its sides
// along (cos 1, -sin 1) and (sin 1, cos 1)).
struct FountainParticle
{
    int hundredths = 0;
    double x = 0.0, y = 0.0, vy = 0.0, speed = 0.0, size = 0.0;
    double colour[3] = {0.0, 0.0, 0.0};
    // Whether the formula still holds: it has not met the velocity limit
    // (5.5 m/s) nor come near the floor (its top at y = -0.5).
    bool freeFlight = false;
};

FountainParticle FountainParticleAged(int hundredths)
{
    const double pi = std::acos(-1.0);
    const double dt = 0.02, g = 9.81, a = hundredths * 0.01;
    const int n = hundredths / 2;
    const double r = (hundredths % 2) * 0.01;
    const double vx0 = 5.0 * std::cos(70.0 * pi / 180.0), vy0 = 5.0 * std::sin(70.0 * pi / 180.0);
    FountainParticle p;
    p.hundredths = hundredths;
    p.x = 500.0 + vx0 * a;
    p.y = vy0 * a - g * (r * a + dt * dt * n * (n + 1) / 2.0);
    p.vy = vy0 - g * a;
    p.speed = std::hypot(vx0, p.vy);
    const double f = a / 1.25;
    p.size = 0.1 * (1.0 - 0.7 * f);
    const double start[3] = {0.3 * 255.0, 0.7 * 255.0, 1.0 * 255.0}, overLife[3] = {1.0, 1.0 - 0.5 * f, 1.0 - f};
    for (int c = 0; c < 3; ++c)
        p.colour[c] = start[c] * overLife[c];
    // 0.1 m/s under the limit, and 0.2 m above the floor: more than a step's
    // travel, so no collision ray of the last step reached it.
    p.freeFlight = p.speed < 5.4 && p.y > -0.3;
    return p;
}

// Where a pixel centre lies against a particle's square: its distance
// outside the square's edge in pixels (negative inside).
double OutsideFountainSquare(const FountainParticle& p, double wx, double wy, double pixelsPerMetre)
{
    const double qx = wx - p.x, qy = wy - p.y;
    const double u = qx * std::cos(1.0) - qy * std::sin(1.0), v = qx * std::sin(1.0) + qy * std::cos(1.0);
    return (std::max(std::fabs(u), std::fabs(v)) - p.size * 0.5) * pixelsPerMetre;
}
}  // namespace

// The demo's fountain alone in a picture of its own, taken after the scene's
// screenshot through the fountain's orthographic camera: centred on (501.15,
// 0.3), 1 m half high, so 120 pixels a metre, cleared to 0.1 grey, seeing
// only the fountain's layer.
//   Outside the floor band (the box right of x = 501 and below y = 0.05),
// every particle still in free flight is held to its hand-computed square:
// the particles still rising and those falling above the band. A pixel whose
// centre lies more than 2 pixels inside a square shows its colour within 4
// (the start colour's 8 bits lose half a unit, the gradient's 1/256 steps and
// its truncation up to two, the colour product's truncation one more); one
// more than 2 pixels outside every square shows the clear colour. The margin
// holds the cone's random start, within 0.01 m (1.2 pixels) of the emitter.
// Nothing else is drawn there. A particle's pixels are centred within that
// start (and half a pixel) of its reference, and spread along its sides
// within 0.75 pixel of its size (less the reach of a pixel's samples: the
// screen is multisampled), which the margin alone would not hold.
//   The floor band (the particles below the emitter: slowed by the limit,
// bounced by the floor, and the spray of the dying ones) is checked through
// the counts the fountain's script logs on the picture's frame: the particles
// alive, rising above the emitter and in the band follow from the particles'
// ages; the band's pixels are the clear colour, the spray's white or the
// colours of the band's particles (or, where they meet, the mean of four
// samples of those), each of which shows (a particle's colour
// gives its age: ages 0.05 s apart differ by 10 in blue), none larger than
// its square, and the spray's white covers no more than its squares (0.05 m
// wide) can. The spray's count is 4 for each of the 10 or 11 deaths of its
// 0.5 s life. Nothing is drawn below the floor.
TEST(PlayerProcess, TheDemoShowsItsFountainAloneInAPictureOfItsOwn)
{
    std::string data;
    DemoShot shot;
    TakeSharedDemoShot(data, shot);
    if (HasFatalFailure())
        return;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(shot.output, match,
                                  std::regex("\nFountain: the fountain through its own camera, frame ([0-9]+), into shot-fountain\\.png\n")))
        << shot.output;
    const int frame = std::stoi(match[1]);
    ASSERT_TRUE(std::regex_search(shot.output, match,
                                  std::regex("\nFountain: frame ([0-9]+), the fountain's time ([0-9.]+) s: ([0-9]+) particles, ([0-9]+) rising, "
                                             "([0-9]+) in the floor band, ([0-9]+) spray particles\n")))
        << shot.output;
    EXPECT_EQ(std::stoi(match[1]), frame);
    const double time = std::stod(match[2]);
    const int alive = std::stoi(match[3]), rising = std::stoi(match[4]), band = std::stoi(match[5]), spray = std::stoi(match[6]);
    std::vector<uint8_t> pixels;
    ReadShotFile(data + "/shot-fountain.png", 320, 240, pixels);
    if (HasFatalFailure())
        return;

    // The picture comes once the spray is at its steady state (the fountain
    // plays from the first frame). Its time is a whole number of steps (its
    // cycle of 5 s wraps, a whole number of emission intervals), and 0.01 s
    // past a multiple of the emission interval: the particles are 0.01, 0.06,
    // ... 1.21 s old.
    EXPECT_GE(frame, 100);
    const double steps = time / 0.02;
    ASSERT_NEAR(steps, std::round(steps), 0.05) << time;
    const int phase = static_cast<int>(std::lround(time / 0.01)) % 5;
    ASSERT_EQ(phase, 1) << "the script takes the picture 0.01 s after a birth, so that none is born or dies on the frame";
    std::vector<FountainParticle> particles;
    for (int h = phase; h < 125; h += 5)
        particles.push_back(FountainParticleAged(h));
    EXPECT_EQ(alive, int(particles.size()));
    // Rising above the emitter, and in the band (below it): the particles past
    // free flight are all near the floor; one within 1 cm of the emitter's
    // height may be on either side.
    int expectRising = 0, above = 0, nearEmitter = 0;
    for (const FountainParticle& p : particles)
    {
        if (!p.freeFlight)
            continue;
        expectRising += p.vy > 0.0 && p.y > 0.0 ? 1 : 0;
        above += p.y >= 0.01 ? 1 : 0;
        nearEmitter += std::fabs(p.y) < 0.01 ? 1 : 0;
    }
    EXPECT_EQ(rising, expectRising);
    EXPECT_GE(band, alive - above - nearEmitter);
    EXPECT_LE(band, alive - above);
    EXPECT_GE(spray, 40);
    EXPECT_LE(spray, 44);
    EXPECT_EQ(spray % 4, 0);

    const double ppm = 120.0, margin = 2.0;
    const int clear = static_cast<int>(std::lround(0.1 * 255.0));
    const auto worldX = [&](int px) { return 501.15 + (px + 0.5 - 160.0) / ppm; };
    const auto worldY = [&](int py) { return 0.3 - (py + 0.5 - 120.0) / ppm; };
    const auto inBand = [](double wx, double wy) { return wx >= 501.0 && wy < 0.05; };
    // The band's particles are the oldest ones; a particle's age by its colour.
    std::vector<const FountainParticle*> bandParticles;
    for (size_t k = particles.size() - std::min<size_t>(particles.size(), size_t(std::max(band, 0))); k < particles.size(); ++k)
        bandParticles.push_back(&particles[k]);
    const auto colourDistance = [](const uint8_t* got, const double (&want)[3]) {
        double d = 0.0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::fabs(got[c] - want[c]));
        return d;
    };
    std::vector<int> corePixels(particles.size(), 0), bandPixels(particles.size(), 0);
    // Where squares meet in the band, a pixel is the mean of four samples
    // (the screen is multisampled) of the clear colour, the spray's white and
    // the colours of the particles that may be there.
    const int clearColour[3] = {clear, clear, clear}, white[3] = {255, 255, 255};
    struct Colour
    {
        int rgb[3];
    };
    std::vector<Colour> particleColours(particles.size());
    for (size_t k = 0; k < particles.size(); ++k)
        for (int c = 0; c < 3; ++c)
            particleColours[k].rgb[c] = int(std::lround(particles[k].colour[c]));
    std::vector<const int(*)[3]> bandColours = {&clearColour, &white};
    for (size_t k = 0; k < particles.size(); ++k)
        if (particles[k].freeFlight || std::find(bandParticles.begin(), bandParticles.end(), &particles[k]) != bandParticles.end())
            bandColours.push_back(&particleColours[k].rgb);
    int clearPixels = 0, whitePixels = 0, failed = 0;
    std::ostringstream failures;
    const auto fail = [&](int px, int py, const uint8_t* got, const std::string& what) {
        if (++failed <= 40)
            failures << " (" << px << "," << py << ") " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << ": " << what << "\n";
    };
    for (int py = 0; py < 240; ++py)
        for (int px = 0; px < 320; ++px)
        {
            const uint8_t* got = &pixels[(size_t(py) * 320 + px) * 3];
            const double wx = worldX(px), wy = worldY(py);
            const bool isClear = got[0] == clear && got[1] == clear && got[2] == clear;
            if (inBand(wx, wy))
            {
                // Below the floor's top by more than a band particle's half
                // diagonal (0.046 m wide at most), nothing.
                if (wy < -0.5 - 0.035)
                {
                    if (!isClear)
                        fail(px, py, got, "below the floor");
                    continue;
                }
                if (isClear)
                    continue;
                if (got[0] >= 251 && got[1] >= 251 && got[2] >= 251)
                {
                    ++whitePixels;
                    continue;
                }
                // The nearest particle by colour: each band pixel is one of the
                // band's own, or of a particle in free flight reaching in.
                size_t best = particles.size();
                double bestDistance = 1e9;
                for (size_t k = 0; k < particles.size(); ++k)
                {
                    const double d = colourDistance(got, particles[k].colour);
                    if (d < bestDistance)
                    {
                        bestDistance = d;
                        best = k;
                    }
                }
                const bool bandOne = std::find(bandParticles.begin(), bandParticles.end(), &particles[best]) != bandParticles.end();
                const bool reaching = particles[best].freeFlight && OutsideFountainSquare(particles[best], wx, wy, ppm) <= margin;
                if (bestDistance <= 4.0 && (bandOne || reaching))
                    ++bandPixels[best];
                else if (!IsMeanOfSamplesOf(got, bandColours, 4))
                    fail(px, py, got, "not a colour of the floor band");
                continue;
            }
            // Outside the band: the squares of the particles in free flight.
            int core = -1, cores = 0;
            bool edge = false;
            for (size_t k = 0; k < particles.size(); ++k)
            {
                if (!particles[k].freeFlight)
                    continue;
                const double outside = OutsideFountainSquare(particles[k], wx, wy, ppm);
                if (outside < -margin)
                {
                    core = int(k);
                    ++cores;
                }
                else if (outside <= margin)
                    edge = true;
            }
            if (edge || cores > 1)
                continue;
            if (cores == 0)
            {
                if (isClear)
                    ++clearPixels;
                else
                    fail(px, py, got, "the clear colour");
                continue;
            }
            const FountainParticle& p = particles[size_t(core)];
            if (colourDistance(got, p.colour) > 4.0)
                fail(px, py, got,
                     "the particle " + std::to_string(p.hundredths) + " hundredths of a second old, " + std::to_string(std::lround(p.colour[0])) +
                         "," + std::to_string(std::lround(p.colour[1])) + "," + std::to_string(std::lround(p.colour[2])));
            else
                ++corePixels[size_t(core)];
        }
    EXPECT_EQ(failed, 0) << "fountain pixels off the reference at frame " << frame << ", time " << time << " (the first 40):\n" << failures.str();

    // Each particle in free flight outside the band shows its core; each of
    // the band's particles shows, no larger than its square; the spray's white
    // no more than its squares.
    int checkedRising = 0;
    for (size_t k = 0; k < particles.size(); ++k)
    {
        const FountainParticle& p = particles[k];
        const double side = p.size * ppm;
        const bool inTheBand = std::find(bandParticles.begin(), bandParticles.end(), &p) != bandParticles.end();
        const double reach = p.size * 0.71;
        if (p.freeFlight && !inTheBand && (p.x + reach < 501.0 || p.y - reach >= 0.05))
        {
            // A square turned by 1 radian, its core 2 pixels in from each side.
            EXPECT_GE(corePixels[k], int((side - 2 * margin) * (side - 2 * margin) * 0.6)) << "particle " << p.hundredths;
            checkedRising += p.vy > 0.0 ? 1 : 0;
            // Its pixels, wherever the cone's start put it: their centre
            // lies within the start's 1.2 pixels (and half a pixel of
            // sampling) of the reference, and their spread along the square's
            // sides is its size less under three quarters of a pixel (the
            // pixel centres inside reach that close to its edges) and less
            // the reach of a pixel's samples at each end (a pixel shows the
            // colour alone when its four samples lie inside), which the
            // margins above do not hold closely.
            // The farthest of a pixel's samples from its centre along a side
            // of a square turned by 1 radian.
            double sampleReach = 0.0;
            for (const auto& position : kScreenSamplePositions)
                for (const double angle : {1.0, 1.0 + M_PI / 2})
                    sampleReach = std::max(sampleReach, std::fabs((position[0] - 0.5) * std::cos(angle) + (position[1] - 0.5) * std::sin(angle)));
            double sumX = 0.0, sumY = 0.0, lowU = 1e9, highU = -1e9, lowV = 1e9, highV = -1e9;
            int count = 0;
            const int cx = static_cast<int>(160.0 + (p.x - 501.15) * ppm), cy = static_cast<int>(120.0 - (p.y - 0.3) * ppm);
            const int window = static_cast<int>(side) + 4;
            for (int py = std::max(0, cy - window); py <= std::min(239, cy + window); ++py)
                for (int px = std::max(0, cx - window); px <= std::min(319, cx + window); ++px)
                {
                    const double wx = worldX(px), wy = worldY(py);
                    if (OutsideFountainSquare(p, wx, wy, ppm) > margin || colourDistance(&pixels[(size_t(py) * 320 + px) * 3], p.colour) > 4.0)
                        continue;
                    const double qx = (wx - p.x) * ppm, qy = (wy - p.y) * ppm;
                    const double u = qx * std::cos(1.0) - qy * std::sin(1.0), v = qx * std::sin(1.0) + qy * std::cos(1.0);
                    sumX += qx;
                    sumY += qy;
                    lowU = std::min(lowU, u);
                    highU = std::max(highU, u);
                    lowV = std::min(lowV, v);
                    highV = std::max(highV, v);
                    ++count;
                }
            ASSERT_GT(count, 0) << "particle " << p.hundredths;
            EXPECT_LE(std::hypot(sumX / count, sumY / count), 1.7) << "particle " << p.hundredths;
            for (const double spread : {highU - lowU, highV - lowV})
            {
                EXPECT_GE(spread, side - 0.75 - 2 * sampleReach) << "particle " << p.hundredths;
                EXPECT_LE(spread, side + 0.05) << "particle " << p.hundredths;
            }
        }
        if (inTheBand)
        {
            EXPECT_GT(bandPixels[k], 0) << "the band's particle " << p.hundredths << " hundredths of a second old";
            EXPECT_LE(bandPixels[k], int((side + 2) * (side + 2))) << "particle " << p.hundredths;
        }
    }
    EXPECT_EQ(checkedRising, expectRising);
    const double spraySide = 0.05 * ppm;
    EXPECT_GT(whitePixels, 0);
    EXPECT_LE(whitePixels, int(spray * (spraySide + 2) * (spraySide + 2)));
    EXPECT_GT(clearPixels, 45000);
    std::cout << "frame " << frame << ", fountain time " << time << ": " << alive << " particles (" << checkedRising << " rising held to the reference, "
              << band << " in the band), " << spray << " spray particles, " << whitePixels << " spray pixels, " << clearPixels << " clear\n";
}

namespace
{
// The agents' (x, z) in one frame of vezod-crowd-sim's run of the demo's
// navigation yard (Tools/DemoGame/Navigation.crowd), by agent.
std::vector<std::array<double, 2>> CrowdSimPositions(int frame)
{
    const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
    const std::string scene = golden.substr(0, golden.rfind('/')) + "/Navigation.crowd";
    std::vector<std::array<double, 2>> positions;
    FILE* run = popen(("'" + std::string(VEZOD_CROWD_SIM) + "' '" + scene + "'").c_str(), "r");
    if (run == nullptr)
        return positions;
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), run)) > 0;)
        output.append(buffer, n);
    pclose(run);
    const std::string head = "frame " + std::to_string(frame) + " time ";
    const size_t at = output.find(head);
    if (at == std::string::npos)
        return positions;
    std::istringstream lines(output.substr(output.find('\n', at) + 1));
    std::smatch match;
    const std::regex agent("^  agent ([0-9]+) pos \\(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\\)");
    for (std::string line; std::getline(lines, line) && std::regex_search(line, match, agent);)
        positions.push_back({std::stod(match[2]), std::stod(match[3])});
    return positions;
}
}  // namespace

// The demo's navigation yard, alone in a picture of its own taken after the
// scene's screenshot: its camera looks straight down on the yard from above
// (-400, 20, 0), orthographic, 5.5 units half high, so 240 / 11 pixels a
// metre, x to the right and z up. Both agents (cubes of 0.8 m drawn flat in
// their own colours) are where vezod-crowd-sim puts them for the same scene
// and frame: the centre of each one's pixels within a pixel of the simulated
// position's, and the positions their script logged within a millimetre of
// it. The boulder and the flags are where the description puts them, on the
// platforms' grey, and the gap between the platforms shows the clear colour.
TEST(PlayerProcess, TheDemoShowsItsNavigationYardWhereTheCrowdSimulationPutsTheAgents)
{
    std::string data;
    DemoShot shot;
    TakeSharedDemoShot(data, shot);
    if (HasFatalFailure())
        return;
    std::smatch match;
    const std::string number = "\\(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\\)";
    ASSERT_TRUE(std::regex_search(shot.output, match,
                                  std::regex("\nNavigation: screenshot of the yard from above, frame ([0-9]+), agents at " + number + " " + number +
                                             ", into shot-navigation\\.png\n")))
        << shot.output;
    const int frame = std::stoi(match[1]);
    EXPECT_GE(frame, 60);
    EXPECT_GT(frame, shot.frame);
    const double logged[2][2] = {{std::stod(match[2]), std::stod(match[3])}, {std::stod(match[4]), std::stod(match[5])}};
    const std::vector<std::array<double, 2>> simulated = CrowdSimPositions(frame);
    ASSERT_EQ(simulated.size(), 2u) << "vezod-crowd-sim has no frame " << frame;
    std::vector<uint8_t> pixels;
    ReadShotFile(data + "/shot-navigation.png", 320, 240, pixels);
    if (HasFatalFailure())
        return;
    const double scale = 240.0 / 11.0;
    const auto column = [&](double x) { return 160.0 + (x + 400.0) * scale; };
    const auto row = [&](double z) { return 120.0 - z * scale; };
    const auto near = [&](int x, int y, const int (&color)[3], int tolerance) {
        const uint8_t* got = &pixels[(size_t(y) * 320 + x) * 3];
        return std::abs(got[0] - color[0]) <= tolerance && std::abs(got[1] - color[1]) <= tolerance && std::abs(got[2] - color[2]) <= tolerance;
    };
    // The flat colours of the description's materials.
    const int agentColors[2][3] = {{230, 38, 26}, {26, 77, 242}};
    for (int agent = 0; agent < 2; ++agent)
    {
        SCOPED_TRACE("agent " + std::to_string(agent + 1));
        EXPECT_NEAR(logged[agent][0], simulated[agent][0], 0.0015);
        EXPECT_NEAR(logged[agent][1], simulated[agent][1], 0.0015);
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (near(x, y, agentColors[agent], 3))
                {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
        // The cube's top face: 0.8 m a side, so about 305 pixels however it
        // is turned (less where the other agent or the boulder covers it).
        EXPECT_GT(count, 150);
        EXPECT_LT(count, 340);
        if (count == 0)
            continue;
        EXPECT_NEAR(sumX / count, column(simulated[agent][0]), 1.0) << "simulated x " << simulated[agent][0];
        EXPECT_NEAR(sumY / count, row(simulated[agent][1]), 1.0) << "simulated z " << simulated[agent][1];
    }
    // The boulder (0.8 m, at -403.5, -0.5), the flags (0.4 m, at -405.5 and
    // -394.5 on z 0; the west one may be under an agent, the east one is
    // free by the picture's frame), the platforms' grey and the gap's clear colour.
    const int boulder[3] = {115, 77, 38}, flag[3] = {242, 217, 26}, platform[3] = {140, 140, 128}, clear[3] = {20, 26, 20};
    EXPECT_TRUE(near(int(column(-403.5)), int(row(-0.5)), boulder, 3));
    EXPECT_TRUE(near(int(column(-394.5)), int(row(0.0)), flag, 3));
    for (const std::array<double, 2>& place : {std::array<double, 2>{-406.5, 2.5}, std::array<double, 2>{-393.5, -2.5}, std::array<double, 2>{-396.0, 2.0}})
        EXPECT_TRUE(near(int(column(place[0])), int(row(place[1])), platform, 3)) << place[0] << "," << place[1];
    for (const std::array<double, 2>& place : {std::array<double, 2>{-400.0, 2.5}, std::array<double, 2>{-400.0, -2.5}, std::array<double, 2>{-400.0, 0.5}})
        EXPECT_TRUE(near(int(column(place[0])), int(row(place[1])), clear, 3)) << place[0] << "," << place[1];
}

// The demo's carving crate, at rest on the floor's path from (1, -5, -6) to
// (7, -5, -6): the corners its script logged once the path goes round it are
// the ones the system's own search and string pulling give on the floor's
// tiles as the navigation bake makes them, carved by the same crate (a box of
// half size 0.5 at (4, -4.5, -6), the bake's agent height and radius) and
// converted into the system's tile layout.
TEST(PlayerProcess, TheCarvingCratesPathGoesRoundItAsTheSystemsSearchOnTheCarvedTiles)
{
    PlayerBundle bundle("DemoCarving");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    const std::string output = RunUntilItQuits(bundle);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("\nDemo: in frame [0-9]+ the path \\(True, PathComplete\\) has 4 corners:([^\n]*)\n")))
        << output;
    std::vector<float> logged;
    const std::string corners = match[1];
    const std::regex point("\\(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\\)");
    for (std::sregex_iterator it(corners.begin(), corners.end(), point), end; it != end; ++it)
        for (int k = 1; k <= 3; ++k)
            logged.push_back(std::stof((*it)[k]));
    ASSERT_EQ(logged.size(), 12u) << corners;

    const NavBuild::BakeSettings settings;
    NavBuild::BakeGeometry floor;
    floor.AddQuad(-10, -10, 10, 10, -5, -5, -5, -5);
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(floor, settings);
    ASSERT_TRUE(bake.error.empty()) << bake.error;
    NavMeshCarveData crate = {};
    crate.shape = kObstacleShapeBox;
    crate.position = Vector3f(4.0f, -4.5f, -6.0f);
    crate.extents = Vector3f(0.5f, 0.5f, 0.5f);
    crate.axisX = Vector3f::xAxis;
    crate.axisY = Vector3f::yAxis;
    crate.axisZ = Vector3f::zAxis;
    crate.bounds = MinMaxAABB(crate.position - crate.extents, crate.position + crate.extents);
    // The navigation kit allocates through the engine's memory, as the
    // player's navigation module has it.
    InstallNavMeshMemoryHooks();
    std::vector<std::vector<unsigned char>> tiles;
    int carved = 0;
    for (const NavBuild::BakedTile& tile : bake.tiles)
    {
        std::vector<unsigned char> blob = NavBuild::WriteTileBlob(tile.tile);
        unsigned char* out = nullptr;
        int outSize = 0;
        const int status = CarveNavMeshTile(&out, &outSize, blob.data(), static_cast<int>(blob.size()), 1, &crate, settings.agentHeight,
                                            settings.agentRadius, bake.tileSize);
        ASSERT_NE(status, kCarveStatusFailed) << tile.tile.x << "," << tile.tile.y;
        if (status == kCarveStatusCarved && out != nullptr)
        {
            blob.assign(out, out + outSize);
            Nav::dtFree(out);
            ++carved;
        }
        tiles.push_back(blob);
    }
    // The widened footprint (x 3 to 5, z -7 to -5) lies in one tile.
    EXPECT_EQ(carved, 1);
    ClearNavMeshMemoryHooks();
    NavBuild::SystemTileMesh system(tiles, bake.tileSize, settings);
    ASSERT_TRUE(system.Ok());
    const float start[3] = {1, -5, -6}, end[3] = {7, -5, -6}, extents[3] = {0.5f, 2.0f, 0.5f};
    float from[3], to[3];
    const unsigned int startRef = system.FindNearest(start, extents, from), endRef = system.FindNearest(end, extents, to);
    ASSERT_NE(startRef, 0u);
    ASSERT_NE(endRef, 0u);
    std::vector<unsigned int> corridor;
    ASSERT_TRUE(system.FindPath(startRef, endRef, from, to, corridor));
    std::vector<float> expected;
    ASSERT_TRUE(system.StraightPath(from, to, corridor, expected));
    ASSERT_EQ(expected.size(), logged.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(logged[i], expected[i], 0.006) << "corner " << i / 3 << " coordinate " << i % 3;
}

// The demo run as the run command starts it without a display: it shows
// failure paths on purpose (a log entry of each type, exceptions it catches, a
// load of the wrong kind), and every line of the run that reads like a fault
// says on the same line that it is expected, so that a person trying the
// player does not take the demo's demonstrations for breakage.
TEST(PlayerProcess, EveryLineOfTheDemosRunThatReadsLikeAFaultSaysItIsExpected)
{
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_NE(run.output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(run.output);
    EXPECT_EQ(UnexplainedFaultLines(run.output), std::vector<std::string>()) << run.output;
}

// The demo's scripts make and move objects, send messages, invoke, run
// coroutines, draw seeded random numbers, keep a preference and log at every
// level, hearing each entry's type back through the log callback; the log of a
// whole run equals the golden one line for line.
TEST(PlayerProcess, TheDemoGamesLogMatchesItsGoldenLog)
{
    PlayerBundle bundle("DemoGolden");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    std::string output = RunUntilItQuits(bundle);
    std::vector<std::string> actual;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.rfind("Demo:", 0) != 0 && line.rfind("Lifecycle", 0) != 0 && line.rfind("Showcase", 0) != 0)
            continue;
        actual.push_back(line.substr(0, line.find(" (Filename: ")));
    }
    std::vector<std::string> golden;
    std::ifstream in(VEZOD_DEMO_GOLDEN_LOG);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line[0] != '#')
            golden.push_back(line);
    }
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(actual, golden) << output;

    // The terrain's rays meet the ground its builder's formula describes, on
    // the terrain (corner at (700, 0, 0)) at grid points of its samples.
    std::vector<std::string> grounds = LinesStartingWith(output, "Demo: ground at ");
    ASSERT_EQ(grounds.size(), 3u) << output;
    for (const std::string& line : grounds)
    {
        double x = 0, z = 0, h = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Demo: ground at (%lf, %lf) is %lf m", &x, &z, &h), 3) << line;
        const double lx = x - 700.0, lz = z;
        EXPECT_NEAR(h, 3.0 + 2.0 * std::sin(0.1 * lx) * std::cos(0.15 * lz) + 0.02 * lx, 0.01) << line;
    }

    // Apart from the game's own lines (its deliberate warning, error and
    // assertion among them) the engine says nothing of the demo's data: no
    // manager made from code for one the builder left out, and no log entry
    // (the default spot-light cookie is in the shipped built-in resources).
    EXPECT_EQ(output.find("creating from code"), std::string::npos) << output;
    std::vector<std::string> engineEntries;
    std::istringstream entries(output);
    for (std::string line; std::getline(entries, line);)
    {
        if (line.rfind("Demo:", 0) == 0 || line.rfind("Lifecycle", 0) == 0 || line.rfind("Showcase", 0) == 0)
            continue;
        if (line.find(" (Filename: ") != std::string::npos)
            engineEntries.push_back(line.substr(0, line.find(" (Filename: ")));
    }
    EXPECT_EQ(engineEntries, std::vector<std::string>{}) << output;
}

// The networked cube between two players as the run command starts them:
// the master server of Tools/NetServers on 127.0.0.1, the demo as the server
// that registers there, and a second headless player that finds it in the host
// list, joins, mirrors the cube that the server slides up and paints it on
// both through a remote call. Each player's screenshot shows the cube in its
// own camera's view at the top of the shot (an orthographic camera, so where
// the cube is does not depend on the frame): inside the cube's face both
// pictures agree within 1 and show the paint as the unlit shader draws it in
// the scene's fog; below the face, where the cube started, both show the
// camera's clear colour.
TEST(PlayerProcess, TheNetworkedCubeLooksAlikeOnBothPlayers)
{
    MasterServer master(0);
    ASSERT_TRUE(master.Valid());
    std::atomic<bool> stop {false};
    std::atomic<unsigned> listed {0};
    std::thread poller([&] {
        while (!stop)
        {
            master.Poll();
            if (const DataStructures::Table* hosts = master.Find("VezodDemo"))
                listed = std::max(listed.load(), hosts->GetRowCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    PlayerBundle serverBundle("NetCubeServer");
    PlayerBundle clientBundle("NetCubeClient");
    const std::string serverData = serverBundle.Path() + "/Contents/Resources/Data";
    const std::string clientData = clientBundle.Path() + "/Contents/Resources/Data";
    serverBundle.AddDemoData(serverData, true);
    clientBundle.AddDemoData(clientData, true);
    const std::string address = "127.0.0.1:" + std::to_string(master.Port());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_DEMO_SCREENSHOT", "shot.png", 1);
    setenv("VEZOD_DEMO_MASTER_SERVER", address.c_str(), 1);
    PlayerProcess server(serverBundle, DemoPictureScreen());
    setenv("VEZOD_DEMO_NET_ROLE", "client", 1);
    PlayerProcess client(clientBundle, DemoPictureScreen());
    for (const char* name : {"SDL_VIDEODRIVER", "VEZOD_DEMO_SCREENSHOT", "VEZOD_DEMO_MASTER_SERVER", "VEZOD_DEMO_NET_ROLE"})
        unsetenv(name);
    const bool serverEnded = server.WaitForExit(kExitTimeout);
    const bool clientEnded = client.WaitForExit(kExitTimeout);
    stop = true;
    poller.join();
    ASSERT_TRUE(serverEnded) << server.Output();
    ASSERT_TRUE(clientEnded) << client.Output();
    const std::string serverOutput = server.Output(), clientOutput = client.Output();
    ASSERT_EQ(server.ExitCode(), 0) << EndOfOutputFirst(serverOutput);
    ASSERT_EQ(client.ExitCode(), 0) << EndOfOutputFirst(clientOutput);
    EXPECT_EQ(listed, 1u);

    // The events of both sides, the host list as the second player read it.
    const auto has = [](const std::string& output, const std::string& line) { return output.find("\nDemo: " + line + "\n") != std::string::npos; };
    for (const char* line : {"the master server at %s lists the networked cube's host", "player 1 joined the networked cube's server",
                             "the networked cube is painted (1.00, 0.25, 0.50) by player 1"})
    {
        char text[256];
        std::snprintf(text, sizeof(text), line, address.c_str());
        EXPECT_TRUE(has(serverOutput, text)) << text << "\n" << serverOutput;
    }
    EXPECT_TRUE(std::regex_search(clientOutput, std::regex("\nDemo: the host list holds 1 host: \"Vezod Demo\" \\(VezodDemo\\), 1 of 5 players, at "
                                                           "[0-9.]+(, [0-9.]+)* port [0-9]+, 'the networked cube'\n")))
        << clientOutput;
    for (const char* line : {"joined the networked cube's server as player 1", "the networked cube mirrors the server's at (1200.00, 0.30, 0.00)",
                             "the networked cube is painted (1.00, 0.25, 0.50) by player 1"})
        EXPECT_TRUE(has(clientOutput, line)) << line << "\n" << clientOutput;
    EXPECT_NE(clientOutput.find("Demo: the networked cube looks alike on both players; the server's ping: "), std::string::npos) << clientOutput;

    // The two pictures.
    struct Shot
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
    } shots[2];
    const std::string* folders[2] = {&serverData, &clientData};
    for (int i = 0; i < 2; ++i)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (*folders[i] + "/shot.png").c_str())) << (i == 0 ? serverOutput : clientOutput);
        image.format = PNG_FORMAT_RGB;
        shots[i].pixels.resize(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, shots[i].pixels.data(), 0, nullptr));
        shots[i].width = static_cast<int>(image.width);
        shots[i].height = static_cast<int>(image.height);
    }
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    const int width = shots[0].width, height = shots[0].height;
    // The camera's viewport (0.5, 0.8, 0.15, 0.2), orthographic with half a
    // height of 1 m, 5 m in front of the cube's centre: the cube (side 1, at
    // x 1200 and y 0.3 once mirrored) shows its front face 4.5 m away.
    const double viewLeft = 0.5 * width, viewWidth = 0.15 * width, viewHeight = 0.2 * height;
    const double perMetre = viewHeight / 2.0;
    const auto column = [&](double x) { return viewLeft + viewWidth / 2.0 + x * perMetre; };
    const auto row = [&](double y) { return viewHeight / 2.0 - y * perMetre; };
    const double paint[3] = {1.0, 0.25, 0.5}, clear[3] = {0.1, 0.12, 0.1};
    int face = 0, below = 0;
    std::ostringstream failures;
    for (int py = 0; py < int(viewHeight); ++py)
        for (int px = int(viewLeft); px < int(viewLeft + viewWidth); ++px)
        {
            const bool onFace = px >= column(-0.5) + 2 && px <= column(0.5) - 2 && py >= row(0.8) + 2 && py <= row(-0.2) - 2;
            const bool underFace = px >= column(-0.5) + 2 && px <= column(0.5) - 2 && py >= row(-0.2) + 3 && py <= row(-0.9) - 2;
            if (!onFace && !underFace)
                continue;
            ++(onFace ? face : below);
            const size_t at = (size_t(py) * width + px) * 3;
            for (int c = 0; c < 3; ++c)
            {
                const int expected = onFace ? int(std::lround(DemoFog(paint[c], c, 4.5) * 255.0)) : int(std::lround(clear[c] * 255.0));
                const int a = shots[0].pixels[at + c], b = shots[1].pixels[at + c];
                if (std::abs(a - b) > 1 || std::abs(a - expected) > 2 || std::abs(b - expected) > 2)
                    failures << " (" << px << "," << py << ") channel " << c << ": " << a << " and " << b << " for " << expected << "\n";
            }
        }
    EXPECT_GE(face, 200);
    EXPECT_GE(below, 100);
    EXPECT_EQ(failures.str(), "");
}

// A fixture scene whose scripts log their events, coroutines, invokes, queries
// and messages frame by frame; the log is held against the order the player
// loop gives them.
// When scripts hear their events, by how they are stored and changed: a
// behaviour stored disabled gets Awake at load and no OnEnable or Start, then
// OnEnable and Start once enabled; one on an inactive object gets nothing until
// the object becomes active, then Awake, OnEnable and Start; one disabled
// before its first frame loses its pending Start, and gets it when enabled again.
// A software cursor drawn by the GUI's cursor host over the frame: off screen,
// with the scene's camera clearing to black, the screenshot shows the 8 x 8
// cursor texture one texel a pixel with its hot spot (3 in, 2 down) at the
// mouse position the script logged: the texture's top left corner at the
// mouse less the hot spot's x, plus its y (the mouse's y counts upwards),
// both truncated. Texels off the screen are skipped; at least the column of
// the hot spot shows, and every other pixel stays black.
TEST(PlayerProcess, ASoftwareCursorIsDrawnAtItsHotSpot)
{
    PlayerBundle bundle("SoftwareCursor");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_LIFECYCLE_SCRIPTS);
    const std::string path = bundle.Root() + "/scene.txt";
    bundle.WriteFile(path, "product SoftwareCursor\n"
                           "assembly Assembly-CSharp.dll\n"
                           "object Eye\n"
                           "camera Eye clear=2:background=0,0,0,1\n"
                           "script Eye Assembly-CSharp.dll:Fixture:SoftwareCursorShot\n");
    ASSERT_EQ(RunDemoBuilder(path, data), 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PlayerProcess player(bundle, {});
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kExitTimeout)) << player.Output();
    const std::string output = player.Output();
    ASSERT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("\nCursor: the mouse at (-?[0-9.]+) (-?[0-9.]+) of ([0-9]+) x ([0-9]+)\n"))) << output;
    const double mouseX = std::stod(match[1]), mouseY = std::stod(match[2]);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (data + "/cursor.png").c_str())) << output;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    ASSERT_EQ(width, std::stoi(match[3]));
    ASSERT_EQ(height, std::stoi(match[4]));

    // The texture's top left corner, in pixels from the shot's top left.
    const int left = static_cast<int>(mouseX - 3.0);
    const int top = height - static_cast<int>(mouseY + 2.0);
    int shown = 0, failed = 0, hotColumn = 0;
    std::ostringstream failures;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int column = x - left, row = y - top;
            int expected[3] = {0, 0, 0};
            if (column >= 0 && column < 8 && row >= 0 && row < 8)
            {
                // Rows of the texture count from its bottom.
                expected[0] = 30 * column;
                expected[1] = 30 * (7 - row);
                expected[2] = 200;
                ++shown;
                hotColumn += column == 3 ? 1 : 0;
            }
            const size_t at = (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(pixels[at + c] - expected[c]) > 1)
                {
                    if (++failed <= 20)
                        failures << " (" << x << "," << y << ") " << int(pixels[at]) << "," << int(pixels[at + 1]) << "," << int(pixels[at + 2])
                                 << " for " << expected[0] << "," << expected[1] << "," << expected[2] << "\n";
                    break;
                }
        }
    EXPECT_GT(hotColumn, 0) << "the hot spot's column shows, the mouse at " << mouseX << "," << mouseY;
    EXPECT_GT(shown, 0);
    EXPECT_EQ(failed, 0) << "the mouse at " << mouseX << "," << mouseY << " (the first 20):\n" << failures.str();
}

TEST(PlayerProcess, BehavioursDisabledOrInactiveAtLoadHearTheirEventsWhenTheyChange)
{
    std::string output = RunFixtureScene("Phases", "product Phases\n"
                                                   "assembly Assembly-CSharp.dll\n"
                                                   "object Early\n"
                                                   "object Hidden parent Early inactive\n"
                                                   "object Sleeper\n"
                                                   "script Early Assembly-CSharp.dll:Fixture:Phases\n"
                                                   "script Early Assembly-CSharp.dll:Fixture:Switcher\n"
                                                   "script Hidden Assembly-CSharp.dll:Fixture:Phases\n"
                                                   "script Sleeper Assembly-CSharp.dll:Fixture:Phases disabled\n");
    auto of = [&](const std::string& object) {
        std::vector<std::string> lines;
        for (const std::string& line : LinesStartingWith(output, "P " + object + " "))
            lines.push_back(line.substr(3 + object.size()));
        return lines;
    };
    // Before its first frame: heard, then disabled (its Start never comes),
    // enabled in frame 2 and started in the same frame's pass.
    EXPECT_EQ(of("Early"), (std::vector<std::string>{"Awake in frame 0", "OnEnable in frame 0", "OnDisable in frame 0", "OnEnable in frame 2",
                                                     "Start in frame 2", "OnDisable in frame 6"}))
        << output;
    EXPECT_EQ(of("Sleeper"), (std::vector<std::string>{"Awake in frame 0", "OnEnable in frame 3", "Start in frame 3", "OnDisable in frame 6"}))
        << output;
    EXPECT_EQ(of("Hidden"), (std::vector<std::string>{"Awake in frame 4", "OnEnable in frame 4", "Start in frame 4", "OnDisable in frame 6"}))
        << output;
}

TEST(PlayerProcess, ScriptEventsCoroutinesAndMessagesComeInFrameOrder)
{
    std::string output = RunFixtureScene("Lifecycle", "product Lifecycle\n"
                                                      "assembly Assembly-CSharp.dll\n"
                                                      "object Root\n"
                                                      "object Child parent Root\n"
                                                      "object Doomed\n"
                                                      "object Thrower\n"
                                                      "script Root Assembly-CSharp.dll:Fixture:Driver\n"
                                                      "script Root Assembly-CSharp.dll:Fixture:Receiver\n"
                                                      "script Child Assembly-CSharp.dll:Fixture:Receiver\n"
                                                      "script Doomed Assembly-CSharp.dll:Fixture:Doomed\n"
                                                      "script Thrower Assembly-CSharp.dll:Fixture:Thrower\n");

    // Frame by frame: Awake and OnEnable while the scene loads (every script of
    // the scene already has its instance), Start in the first delayed-call pass
    // with the coroutine's code up to its first yield inside it; a null yield
    // resumes after the next frame's Update, never in the same frame; the end
    // of the frame comes after LateUpdate; a yielded coroutine resumes its
    // waiter when it finishes; a destroyed game object's scripts get OnDestroy
    // in the pass after Update and take no more messages.
    const std::vector<std::string> expected = {
        "F Awake",
        "F GetComponent Transform: Transform",
        "F GetComponent Component: Transform",
        "F GetComponent Behaviour: Driver",
        "F GetComponent Receiver: Receiver",
        "F GetComponent IReceiver: Receiver",
        "F GetComponent Camera: null",
        "F GetComponent(null): Type cannot be null.",
        "F OnEnable",
        "F Start",
        "F Routine begins in frame 0",
        "F IsInvoking True",
        "F InvokeRepeating refused: Invoke repeat rate has to be larger than 0.00001F)",
        "F Update 1",
        "F LateUpdate 1",
        "F Update 2",
        "F Ping 2 on Root",
        "F Greet on Root",
        "F Greet on Child",
        "F Routine after null in frame 2",
        "F Shared ends in frame 2",
        "F The first waiter resumes in frame 2",
        "F LateUpdate 2",
        "F Routine at the end of frame 2",
        "F Inner begins in frame 2",
        "F Update 3",
        "F Destroying Child",
        "F Inner after null in frame 3",
        "F Routine after Inner in frame 3",
        "F Receiver OnDestroy on Child",
        "F LateUpdate 3",
        "F Update 4",
        "F SendMessage to the destroyed child refused",
        "F Greet on Root",
        "F LateUpdate 4",
    };
    std::vector<std::string> lines = LinesStartingWith(output, "F ");
    ASSERT_GE(lines.size(), expected.size()) << output;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected) << output;
    // The frame it quits in depends on when the fixed step came; it ends with
    // the last frame's LateUpdate, then OnDisable and OnDestroy at shutdown.
    ASSERT_GE(lines.size(), expected.size() + 3) << output;
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"F OnDisable", "F OnDestroy"})) << output;
    EXPECT_EQ(0u, lines[lines.size() - 3].find("F LateUpdate ")) << output;

    std::vector<std::string> timed = LinesStartingWith(output, "X ");
    for (const char* line : {"X FixedUpdate", "X Invoked", "X Routine after a fixed step", "X quitting"})
        EXPECT_NE(timed.end(), std::find(timed.begin(), timed.end(), line)) << line << "\n" << output;
    EXPECT_EQ(1, std::count(timed.begin(), timed.end(), "X Invoked")) << "an Invoke runs once";

    // A script that destroys its game object in Awake is never enabled and gets
    // OnDestroy; one that throws in Awake is disabled, with the exception logged.
    EXPECT_EQ(LinesStartingWith(output, "D "), (std::vector<std::string>{"D Awake", "D OnDestroy"})) << output;
    EXPECT_EQ(LinesStartingWith(output, "T "), (std::vector<std::string>{"T Awake"})) << output;
    EXPECT_NE(output.find("InvalidOperationException: thrown in Awake\n"), std::string::npos) << output;
    // The second coroutine waiting for the same one is refused with the error
    // and never resumes.
    EXPECT_EQ(output.find("The second waiter resumes"), std::string::npos) << output;
    EXPECT_NE(output.find("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!"),
              std::string::npos)
        << output;
}
