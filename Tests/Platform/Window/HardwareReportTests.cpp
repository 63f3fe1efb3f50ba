// The hardware report of the real player, sent to a statistics endpoint on
// 127.0.0.1 (a Python listener that holds the form against its own reading of
// the machine, urllib's encoder and hashlib): once per machine when the
// endpoint accepts it, again after a refusal, never in batch mode or without
// an endpoint in the bundle's settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Linux/Player/HardwareInfoReporter.h"
#include "Runtime/Core/Misc/GlobalPreferences.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"

extern char** environ;

namespace
{
constexpr double kReportTimeout = kPlayerRunTimeout;
const char* const kReportSalt = "TestsHardwareStatisticsSalt-";

// The listener process, ended with the object.
class HardwareReportListener
{
public:
    HardwareReportListener(const std::string& folder, int status)
        : m_PortFile(folder + "/listener-port"), m_Log(folder + "/listener.log")
    {
        std::vector<std::string> arguments = {"python3", VEZOD_HARDWARE_REPORT_LISTENER, "--port-file", m_PortFile, "--log", m_Log,
                                              "--status", std::to_string(status), "--salt", kReportSalt, "--screen", "1280 x 1024",
                                              "--app-id", "Vezod.Vezod Demo"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&m_Pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        PlayerWindowPoll(60.0, [&] { return !ReadPlayerFile(m_PortFile).empty(); });
        m_Port = atoi(ReadPlayerFile(m_PortFile).c_str());
    }
    ~HardwareReportListener()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    int Port() const { return m_Port; }
    const std::string& LogPath() const { return m_Log; }
    std::string Log() const { return ReadPlayerFile(m_Log); }
    int RequestCount() const
    {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find("request "); at != std::string::npos; at = log.find("request ", at + 1))
            if (at == 0 || log[at - 1] == '\n')
                ++count;
        return count;
    }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
    std::string m_PortFile;
    std::string m_Log;
};

std::string InfoPlist(const std::string& host)
{
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>CFBundleIdentifier</key>\n\t<string>org.vezod.reporttests</string>\n";
    if (!host.empty())
        plist += "\t<key>VezodHardwareReportHost</key>\n\t<string>" + host + "</string>\n";
    plist += "\t<key>VezodHardwareReportSalt</key>\n\t<string>" + std::string(kReportSalt) + "</string>\n</dict>\n</plist>\n";
    return plist;
}

class HardwareReportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Server = new VirtualXServer({"-screen", "0", "1280x1024x24"});
        s_Display = ConnectToXServer(*s_Server);
    }
    static void TearDownTestSuite() { StopXServer(s_Display, s_Server); }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Started()) << s_Server->Error();
        ASSERT_NE(s_Display, nullptr);
    }

    // One start of the player, its first frame, and its quit by SIGTERM.
    void RunUntilFirstFrame(const PlayerBundle& bundle, const std::vector<std::string>& arguments)
    {
        PlayerProcess player(bundle, arguments);
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kReportTimeout)) << EndOfOutputFirst(player.Output());
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kReportTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    }
    // The same when the report is expected: the listener has received it
    // before the player is asked to quit.
    void RunUntilReported(const PlayerBundle& bundle, const HardwareReportListener& listener, int request)
    {
        PlayerProcess player(bundle, {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-logfile"});
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(player.WaitForText(listener.LogPath(), "request " + std::to_string(request) + " POST /HWStats.cgi", kReportTimeout))
            << listener.Log() << EndOfOutputFirst(player.Output());
        ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kReportTimeout)) << EndOfOutputFirst(player.Output());
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kReportTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    }

    static std::string DisplayName() { return s_Server->DisplayName(); }

    static Display* s_Display;
    static VirtualXServer* s_Server;
};

Display* HardwareReportTest::s_Display = nullptr;
VirtualXServer* HardwareReportTest::s_Server = nullptr;

const std::vector<std::string> kWindowedArguments = {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0",
                                                      "-logfile"};
}  // namespace

// The endpoint accepts the report: one form, whose every check holds, and the
// machine is marked as done, so the next start sends nothing.
TEST_F(HardwareReportTest, OneFormPerMachineWhenTheEndpointAcceptsIt)
{
    PlayerBundle bundle("Reported");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    HardwareReportListener listener(bundle.Root(), 200);
    ASSERT_GT(listener.Port(), 0) << "the listener did not start";
    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", InfoPlist("127.0.0.1:" + std::to_string(listener.Port())));

    RunUntilReported(bundle, listener, 1);
    const std::string log = listener.Log();
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    for (const char* check : {"order", "escaping", "numbers", "hash", "os", "cpu", "cpucount", "ram", "screen", "platform", "appId", "flags",
                              "content-type", "projectId"})
        EXPECT_NE(log.find(std::string("check ") + check + " ok"), std::string::npos) << check << "\n" << log;
    EXPECT_TRUE(GetGlobalBoolPreference(kStandaloneStatsDone, false));

    RunUntilFirstFrame(bundle, kWindowedArguments);
    EXPECT_EQ(listener.RequestCount(), 1) << listener.Log();
}

// A refused report is not recorded: the next start sends it again.
TEST_F(HardwareReportTest, ARefusedReportIsSentAgainAtTheNextStart)
{
    PlayerBundle bundle("Refused");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    HardwareReportListener listener(bundle.Root(), 500);
    ASSERT_GT(listener.Port(), 0) << "the listener did not start";
    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", InfoPlist("127.0.0.1:" + std::to_string(listener.Port())));

    RunUntilReported(bundle, listener, 1);
    EXPECT_FALSE(GetGlobalBoolPreference(kStandaloneStatsDone, false));
    RunUntilReported(bundle, listener, 2);
    EXPECT_EQ(listener.RequestCount(), 2) << listener.Log();
}

// Nothing goes out without an endpoint in the build's settings, nor in batch
// mode with one.
TEST_F(HardwareReportTest, NothingIsSentWithoutAnEndpointOrInBatchMode)
{
    PlayerBundle bundle("Unreported");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    HardwareReportListener listener(bundle.Root(), 200);
    ASSERT_GT(listener.Port(), 0) << "the listener did not start";

    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", InfoPlist(""));
    RunUntilFirstFrame(bundle, kWindowedArguments);
    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", InfoPlist("127.0.0.1:" + std::to_string(listener.Port())));
    RunUntilFirstFrame(bundle, {"-batchmode", "-logfile"});
    // The player waits for a report on its way before it exits, so one that
    // had been started would have reached the listener by now.
    EXPECT_EQ(listener.RequestCount(), 0) << listener.Log();
    EXPECT_FALSE(GetGlobalBoolPreference(kStandaloneStatsDone, false));
}

// The settings of the build as the reporter reads them from the bundle.
TEST(HardwareReportSettings, ReadFromTheInfoPlist)
{
    PlayerBundle bundle("Settings");
    const std::string path = bundle.Root() + "/Info.plist";
    bundle.WriteFile(path, InfoPlist("stats.example.org:8080"));
    HardwareReportSettings settings = ReadHardwareReportSettings(path);
    EXPECT_EQ(settings.host, "stats.example.org:8080");
    EXPECT_EQ(settings.salt, kReportSalt);
    bundle.WriteFile(path, "not a property list");
    settings = ReadHardwareReportSettings(path);
    EXPECT_TRUE(settings.host.empty());
    settings = ReadHardwareReportSettings(bundle.Root() + "/missing.plist");
    EXPECT_TRUE(settings.host.empty() && settings.salt.empty());
}
