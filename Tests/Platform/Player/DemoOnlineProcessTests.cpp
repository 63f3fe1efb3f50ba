// The demo's online parts as Tools/run-player.sh runs them, with the loopback
// services (DemoOnlineSupport.h). The demo's cloud service posts its session
// events to the collector, and Game Center talks to the game service.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "Tests/Platform/Player/DemoOnlineSupport.h"
#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace demoonlinetest
{
// The folders below one, or none when it cannot be read.
std::vector<std::string> SubFolders(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_type == DT_DIR && std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The folders of the name anywhere below the folder.
std::vector<std::string> FindFolders(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& sub : SubFolders(folder))
    {
        const std::string path = folder + "/" + sub;
        if (sub == name)
            found.push_back(path);
        for (const std::string& deeper : FindFolders(path, name))
            found.push_back(deeper);
    }
    return found;
}

// The frame a "Demo: online: Game Center ..." line names, or -1.
int FrameOf(const std::string& output, const std::string& start)
{
    const size_t at = output.find("Demo: online: Game Center " + start);
    if (at == std::string::npos)
        return -1;
    const size_t end = output.find('\n', at);
    std::smatch match;
    const std::string line = output.substr(at, end - at);
    return std::regex_search(line, match, std::regex(", frame ([0-9]+)$")) ? std::atoi(match[1].str().c_str()) : -1;
}

TEST(DemoOnlineProcess, TheDemoPostsItsSessionEventsAndTalksToTheGameService)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty()) << "the loopback services did not start";
    OnlineDemoBundle demo("DemoOnline");
    ASSERT_TRUE(demo.failure.empty()) << demo.failure;
    const std::string& dataHome = demo.dataHome;
    std::unique_ptr<PlayerProcess> started = demo.Start(services, {"-batchmode"});
    PlayerProcess& player = *started;
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(output);
    // The online parts ask nothing whose answer the engine logs as a
    // failure (a board the service lacks: the service tests ask for one), and
    // the refused answer the demo provokes says it is expected.
    EXPECT_EQ(UnexplainedFaultLines(output), std::vector<std::string>()) << output;

    // The cloud service: two blocks, as the collector received them.
    EXPECT_NE(output.find("Demo: online: queued 3 session events for " + services.Url() + "/collect: True\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Demo: online: the collector answered 2 posts with status 200: True, 3 events, every block id the hash of its "
                          "body: True; the archive folders are removed\n"),
              std::string::npos)
        << output;
    const std::string received = services.Get("/received");
    for (const char* body : {"{\\\"header\\\":{\\\"demo\\\":\\\"vezod\\\"},\\\"events\\\":[{\\\"step\\\":1},{\\\"step\\\":2}]}",
                             "{\\\"header\\\":{\\\"demo\\\":\\\"vezod\\\"},\\\"events\\\":[{\\\"step\\\":3}]}"})
        EXPECT_NE(received.find(std::string("\"body\": \"") + body + "\""), std::string::npos) << body << "\n" << received;
    // Posted blocks leave no archive folder behind: the service's folder of
    // archives, wherever the player keeps its persistent data, is empty.
    const std::vector<std::string> archives = FindFolders(dataHome, "ArchivedEvents");
    ASSERT_EQ(archives.size(), 1u) << dataHome;
    EXPECT_NE(archives[0].find("/Vezod/vezod-demo/Analytics/ArchivedEvents"), std::string::npos) << archives[0];
    EXPECT_EQ(SubFolders(archives[0]), std::vector<std::string>()) << archives[0];

    // The players' photos, decoded from the game service's PNG files; Cy's is
    // not a PNG and gives the empty image.
    EXPECT_NE(output.find("Demo: online: Game Center photos: Ada 8 x 6, Bo 5 x 4, Cy 76 x 76\n"), std::string::npos) << output;

    // Game Center: each answer on a frame of its own, in the order asked; the
    // three asked at once come one a frame at the most (an answer the service
    // has not sent yet, on a loaded machine, leaves a frame without one).
    const char* const answers[] = {"signed in True as Ada (G:1)",
                                   "friends True: Bo, Cy",
                                   "achievement first_steps at 50%: True",
                                   "achievement first_steps at 40%: False, as expected below the 50% reported",
                                   "score 1200 on high_scores: True",
                                   "today's top three on high_scores: True"};
    int previous = -1;
    std::vector<int> frames;
    for (const char* answer : answers)
    {
        const int frame = FrameOf(output, answer);
        ASSERT_GE(frame, 0) << answer << "\n" << output;
        EXPECT_GT(frame, previous) << answer;
        previous = frame;
        frames.push_back(frame);
    }
    // Then the high-score board: the friends' two scores and the player's.
    EXPECT_GT(FrameOf(output, "leaderboard high_scores: True (1 G:1 1200, 2 G:2 900, 3 G:3 450)"), frames[5]) << output;
    // Without pictures the window shows at once.
    EXPECT_NE(output.find("\nDemo: online: the high_scores leaderboard window shows over the screen until its close button is clicked, frame "),
              std::string::npos)
        << output;
}

// The leaderboard window as the demo's last picture shows it over the screen,
// held pixel by pixel inside its panel against a reference drawn here: the
// panel and close button as flat rectangles in their colours, and the title
// and rows as FreeType's coverage of the default font (16 pixels) blended in
// the text colours over the panel, each text's top left corner at its
// rectangle's. The places: a 16-pixel margin round the panel on the 320 x 240
// screen; 10 pixels in, the title's line and the 20 x 20 close button at the
// right, 8 down; the rows 40 down and 22 apart, the rank, the player's alias
// 34 pixels on, and the value at 62% of the inner width.
// On both devices: the shipped demo's legacy GL one, and the GL core one of a
// demo built for it (the run shared with the device's own test).
void ExpectTheLeaderboardWindow(const DemoPictureRun& run, bool core)
{
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    const std::string& output = run.output;
    EXPECT_EQ(output.find("(Core Profile)") != std::string::npos, core) << output;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("\nDemo: online: the high_scores leaderboard window over the screen: True, frame ([0-9]+), "
                                                            "into shot-leaderboard\\.png\n")))
        << output;
    // The window's picture is the last: no other picture shows the window.
    EXPECT_EQ(output.find(", into shot-", match.position(0) + match.length(0)), std::string::npos) << output;
    EXPECT_EQ(output.find("leaderboard window shows over the screen until"), std::string::npos) << output;

    RgbPicture shot;
    ASSERT_TRUE(ReadRgbPng(run.data + "/shot-leaderboard.png", shot));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    const int panel[3] = {38, 42, 54}, close[3] = {190, 60, 60}, titleText[3] = {255, 255, 255}, rowText[3] = {210, 214, 222};
    const int panelLeft = 16, panelTop = 16, panelRight = 304, panelBottom = 224;
    const int closeLeft = 274, closeTop = 24, closeSide = 20;
    std::vector<int> expected(size_t(shot.width) * shot.height * 3, -1);
    const auto set = [&](int x, int y, const int (&rgb)[3]) {
        for (int c = 0; c < 3; ++c)
            expected[(size_t(y) * shot.width + x) * 3 + c] = rgb[c];
    };
    for (int y = panelTop; y < panelBottom; ++y)
        for (int x = panelLeft; x < panelRight; ++x)
            set(x, y, x >= closeLeft && x < closeLeft + closeSide && y >= closeTop && y < closeTop + closeSide ? close : panel);
    struct Text
    {
        const char* text;
        int left, top, width;
        const int* colour;
    };
    const int rowsTop = panelTop + 40, rankLeft = 26, nameLeft = 26 + 34, valueLeft = 192;
    const Text texts[] = {{"High Scores, all time", 26, 24, 238, titleText},
                          {"1", rankLeft, rowsTop, 34, rowText},
                          {"Ada", nameLeft, rowsTop, 132, rowText},
                          {"1200", valueLeft, rowsTop, 102, rowText},
                          {"2", rankLeft, rowsTop + 22, 34, rowText},
                          {"Bo", nameLeft, rowsTop + 22, 132, rowText},
                          {"900", valueLeft, rowsTop + 22, 102, rowText},
                          {"3", rankLeft, rowsTop + 44, 34, rowText},
                          {"Cy", nameLeft, rowsTop + 44, 132, rowText},
                          {"450", valueLeft, rowsTop + 44, 102, rowText}};
    int inked = 0;
    for (const Text& text : texts)
    {
        const int height = 20;
        const std::vector<int> coverage = FreeTypeCoverage(text.text, text.width, height, 0, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < text.width; ++x)
            {
                const int a = coverage[size_t(y) * text.width + x];
                if (a == 0)
                    continue;
                inked += a > 128 ? 1 : 0;
                const size_t at = (size_t(text.top + y) * shot.width + text.left + x) * 3;
                for (int c = 0; c < 3; ++c)
                    expected[at + c] = int(std::lround(panel[c] + (text.colour[c] - panel[c]) * a / 255.0));
            }
    }
    EXPECT_GT(inked, 300) << "the texts' glyphs cover pixels";
    int failed = 0, checked = 0;
    std::ostringstream failures;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const size_t at = (size_t(y) * shot.width + x) * 3;
            if (expected[at] < 0)
                continue;
            ++checked;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(shot.At(x, y)[c]) - expected[at + c]) > 1)
                {
                    if (++failed <= 40)
                        failures << " (" << x << "," << y << ") channel " << c << ": " << int(shot.At(x, y)[c]) << " for " << expected[at + c] << "\n";
                    break;
                }
        }
    EXPECT_EQ(checked, (panelRight - panelLeft) * (panelBottom - panelTop));
    EXPECT_EQ(failed, 0) << "window pixels far from the reference (the first 40):\n" << failures.str();
}

TEST(DemoOnlineProcess, TheLeaderboardWindowShowsTheBoardsRowsOverTheScreen)
{
    {
        SCOPED_TRACE("the legacy GL device");
        OnlineDemoBundle demo("DemoOnlineWindow");
        ExpectTheLeaderboardWindow(RunOnlineDemoPictures(demo), false);
    }
    {
        SCOPED_TRACE("the GL core device");
        ExpectTheLeaderboardWindow(SharedGLCoreOnlineDemoPictureRun(), true);
    }
}

// Quit in the first frames, as a person quits the run command at once: Game
// Center's worker is still loading the friends' photos then, each of its
// handlers waiting for the main thread to finish a photo's texture, while the
// quit takes the objects, the job queue and the scripting runtime apart. The
// player ends as asked, by either signal.
TEST(DemoOnlineProcess, QuittingWhileTheFriendsPhotosLoadEndsCleanly)
{
    struct Case
    {
        const char* name;
        int signal;
        const char* after;  // the line the signal waits for
    };
    const Case cases[] = {
        {"SIGTERM once signed in", SIGTERM, "Demo: online: Game Center signed in True"},
        {"SIGINT after the first update", SIGINT, "Lifecycle: Update 1\n"},
    };
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty()) << "the loopback services did not start";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnlineDemoBundle demo("DemoOnlineEarlyQuit");
        ASSERT_TRUE(demo.failure.empty()) << demo.failure;
        std::unique_ptr<PlayerProcess> started = demo.Start(services, DemoPictureScreen(), {{"SDL_VIDEODRIVER", "offscreen"}});
        PlayerProcess& player = *started;
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(player.WaitForOutput(c.after, kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
        player.Signal(c.signal);
        ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << "the quit hangs\n" << EndOfOutputFirst(player.Output());
        const std::string output = player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
        EXPECT_NE(output.find("Received signal " + std::to_string(c.signal) + " after "), std::string::npos) << EndOfOutputFirst(output);
        EXPECT_NE(output.find("Lifecycle: OnDestroy\n"), std::string::npos) << EndOfOutputFirst(output);
    }
}
}  // namespace demoonlinetest
