// The remote screen end to end: vezod-nscreen-host creates the segment and
// starts the real windowed player on a virtual X server with "-nscreenid";
// the frames it mirrors are the player's own screenshots of the same frames,
// and the size, keys and mouse it sends reach the game's scripts, hostile
// values included.
#include <gtest/gtest.h>

#include <png.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"

extern char** environ;

namespace
{
constexpr double kHostTimeout = kPlayerRunTimeout;

// The host tool, its commands written to its standard input, its answers
// (and the player's console) in a file.
class NScreenHostProcess
{
public:
    NScreenHostProcess(const PlayerBundle& bundle, int id, const std::vector<std::string>& playerArguments)
        : m_OutputPath(bundle.Root() + "/host.txt")
    {
        std::vector<std::string> arguments = {VEZOD_NSCREEN_HOST, "--id", std::to_string(id), "--width", "320", "--height", "240", "--",
                                              bundle.Path() + "/Contents/MacOS/vezod-player"};
        arguments.insert(arguments.end(), playerArguments.begin(), playerArguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        int commands[2];
        if (pipe(commands) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, commands[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(commands[0]);
        m_Commands = commands[1];
    }
    ~NScreenHostProcess()
    {
        if (m_Commands >= 0)
            close(m_Commands);
        if (m_Pid > 0 && m_ExitCode < 0)
        {
            kill(m_Pid, SIGTERM);
            if (!WaitForExit(60.0))
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, nullptr, 0);
            }
        }
    }
    bool Started() const { return m_Pid > 0; }
    void Send(const std::string& command)
    {
        const std::string line = command + "\n";
        ASSERT_EQ(write(m_Commands, line.data(), line.size()), ssize_t(line.size()));
    }
    // Sends the command and waits for the host to have taken it.
    bool Command(const std::string& command)
    {
        Send(command);
        return WaitForOutput("host: done " + command, kHostTimeout);
    }
    std::string Output() const { return ReadPlayerFile(m_OutputPath); }
    bool WaitForOutput(const std::string& text, double seconds)
    {
        return PlayerWindowPoll(seconds, [&] { return Output().find(text) != std::string::npos || !Running(); }) &&
               Output().find(text) != std::string::npos;
    }
    bool WaitForExit(double seconds)
    {
        return PlayerWindowPoll(seconds, [&] { return !Running(); });
    }
    int ExitCode() const { return m_ExitCode; }

private:
    bool Running()
    {
        if (m_ExitCode >= 0 || m_Pid <= 0)
            return false;
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) != m_Pid)
            return true;
        m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    pid_t m_Pid = -1;
    int m_Commands = -1;
    int m_ExitCode = -1;
    std::string m_OutputPath;
};

struct DecodedPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Through libpng's own reader, whatever the file's colour type.
bool DecodePNG(const std::string& path, DecodedPicture& picture)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// A PNG file is complete once its last chunk (IEND) is written.
bool IsCompletePNG(const std::string& path)
{
    const std::string bytes = ReadPlayerFile(path);
    return bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

std::vector<std::string> FilesOf(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.')
                files.push_back(folder + "/" + entry->d_name);
        closedir(directory);
    }
    std::sort(files.begin(), files.end());
    return files;
}

int NScreenTestId()
{
    static int s_Next = 0;
    return 200000 + (getpid() % 100000) * 10 + s_Next++;
}

class NScreenHostTest : public ::testing::Test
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
    static std::string DisplayName() { return s_Server->DisplayName(); }

    static Display* s_Display;
    static VirtualXServer* s_Server;
};

Display* NScreenHostTest::s_Display = nullptr;
VirtualXServer* NScreenHostTest::s_Server = nullptr;
}  // namespace

// The host mirrors the demo: among the frames it received is, pixel for
// pixel, the screenshot the demo's own script took of its screen.
TEST_F(NScreenHostTest, TheMirroredFrameIsThePlayersScreenshotOfIt)
{
    PlayerBundle bundle("Mirrored");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    // The demo's script takes its screenshot into the file this names.
    ScopedEnvironmentVariable screenshot("VEZOD_DEMO_SCREENSHOT", "shot.png");
    const std::string log = bundle.Root() + "/player.txt";
    NScreenHostProcess host(bundle, NScreenTestId(),
                            {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-logfile", log});
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(host.WaitForOutput("host: player started", kHostTimeout)) << host.Output();

    // The player's current folder is its data folder.
    const std::string shot = bundle.Path() + "/Contents/Resources/Data/shot.png";
    ASSERT_TRUE(PlayerWindowPoll(kHostTimeout, [&] { return IsCompletePNG(shot); })) << EndOfOutputFirst(ReadPlayerFile(log));
    EXPECT_NE(ReadPlayerFile(log).find("Camera: screenshot once the movie shows"), std::string::npos);
    const std::string frames = bundle.Root() + "/frames";
    host.Send("dump " + frames);
    ASSERT_TRUE(host.WaitForOutput("host: dumped", kHostTimeout)) << host.Output();

    DecodedPicture expected;
    ASSERT_TRUE(DecodePNG(shot, expected));
    ASSERT_EQ(expected.width, 320);
    ASSERT_EQ(expected.height, 240);
    const std::vector<std::string> files = FilesOf(frames);
    ASSERT_FALSE(files.empty()) << host.Output();
    int matches = 0;
    size_t closest = expected.rgb.size();
    for (const std::string& file : files)
    {
        DecodedPicture frame;
        ASSERT_TRUE(DecodePNG(file, frame)) << file;
        if (frame.width != expected.width || frame.height != expected.height)
            continue;
        size_t differing = 0;
        for (size_t i = 0; i < frame.rgb.size(); ++i)
            differing += frame.rgb[i] != expected.rgb[i] ? 1 : 0;
        closest = std::min(closest, differing);
        matches += differing == 0 ? 1 : 0;
    }
    EXPECT_GE(matches, 1) << files.size() << " frames, the closest differs in " << closest << " bytes";

    host.Send("quit");
    ASSERT_TRUE(host.WaitForExit(kHostTimeout)) << host.Output();
    EXPECT_EQ(host.ExitCode(), 0) << host.Output() << EndOfOutputFirst(ReadPlayerFile(log));
}

// What the host sends reaches the game's scripts: a new size (the window
// follows), keys, the mouse; and hostile values (a count of 1,000, button 99,
// key 9,999, a size of 100,000) are held to what the player takes while it
// plays on.
TEST_F(NScreenHostTest, TheHostsInputReachesTheScriptsAndHostileValuesAreHeld)
{
    PlayerBundle bundle("Driven");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data, true);
    bundle.UseScriptAssembly(data, VEZOD_BRIDGE_PROBE_SCRIPTS);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    const std::string log = bundle.Root() + "/player.txt";
    NScreenHostProcess host(bundle, NScreenTestId(),
                            {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-logfile", log});
    ASSERT_TRUE(host.Started());
    const auto playerSays = [&](const std::string& text) {
        return PlayerWindowPoll(kHostTimeout, [&] { return ReadPlayerFile(log).find(text) != std::string::npos; });
    };
    ASSERT_TRUE(playerSays("Bridge: screen 320x240")) << EndOfOutputFirst(ReadPlayerFile(log));

    ASSERT_TRUE(host.Command("size 400 300"));
    ASSERT_TRUE(playerSays("Bridge: screen 400x300")) << EndOfOutputFirst(ReadPlayerFile(log));
    Window window = 0;
    XWindowAttributes attributes = {};
    EXPECT_TRUE(PlayerWindowPoll(kHostTimeout, [&] {
        return (window = FindTopLevelWindow(s_Display, "Vezod Demo")) != 0 && XGetWindowAttributes(s_Display, window, &attributes) &&
               attributes.width == 400 && attributes.height == 300;
    })) << attributes.width << "x" << attributes.height;

    ASSERT_TRUE(host.Command("keys 97:4 97:5"));
    // Down and up in one exchange: both this frame, and not held after it.
    EXPECT_TRUE(playerSays("Bridge: a down True up True")) << EndOfOutputFirst(ReadPlayerFile(log));
    EXPECT_TRUE(playerSays("Bridge: a held False")) << EndOfOutputFirst(ReadPlayerFile(log));
    ASSERT_TRUE(host.Command("mouse 100 50"));
    EXPECT_TRUE(playerSays("Bridge: mouse 100 50")) << EndOfOutputFirst(ReadPlayerFile(log));
    ASSERT_TRUE(host.Command("button 0 down"));
    EXPECT_TRUE(playerSays("Bridge: left button down")) << EndOfOutputFirst(ReadPlayerFile(log));
    ASSERT_TRUE(host.Command("button 0 up"));
    EXPECT_TRUE(playerSays("Bridge: left button up")) << EndOfOutputFirst(ReadPlayerFile(log));

    // Hostile values, unchecked by the host; the player holds them.
    ASSERT_TRUE(host.Command("raw key 1 9999 4"));
    ASSERT_TRUE(host.Command("raw count 1000"));
    ASSERT_TRUE(host.Command("raw button 99 0"));
    ASSERT_TRUE(host.Command("raw size 100000 100000"));
    EXPECT_TRUE(playerSays("Bridge: screen 1280x1024")) << EndOfOutputFirst(ReadPlayerFile(log));
    // Still playing: the next keys arrive.
    ASSERT_TRUE(host.Command("keys 98:4"));
    EXPECT_TRUE(playerSays("Bridge: b down True up False")) << EndOfOutputFirst(ReadPlayerFile(log));

    host.Send("quit");
    ASSERT_TRUE(host.WaitForExit(kHostTimeout)) << host.Output();
    EXPECT_EQ(host.ExitCode(), 0) << host.Output() << EndOfOutputFirst(ReadPlayerFile(log));
}
