// The resolution dialog of the real player on an X server with many display
// modes (Xorg's dummy driver), driven as a user would with xdotool: a
// resolution picked, an axis re-bound, Play!; the preferences then hold the
// choices and the game opens at that size. The stored binding works in later
// starts without the dialog, Alt held at start brings the dialog back, and
// closing it or its Quit buttons end the process with exit code 1.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/ScreenSelector/InputConfiguration.h"
#include "Platform/Linux/ScreenSelector/ScreenSelector.h"
#include "Platform/Linux/ScreenSelector/ScreenSelectorLayout.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"

namespace
{
using namespace ScreenSelectorLayout;

constexpr double kDialogTimeout = kPlayerRunTimeout;
const char* const kDialogTitle = "Dialog Game Configuration";
const char* const kGameTitle = "Dialog Game";
// Clicks sent while the window system still moves the focus to a new window
// can be lost; the dialog says when that is behind it.
const char* const kDialogWaits = "The configuration dialog waits for the player's choice";

// One monitor offering the common modes up to 1280 x 1024.
constexpr const char* kDialogServerConfiguration = R"(
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "PreferredMode" "1280x1024"
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024" "1024x768" "800x600" "640x480"
  EndSubSection
EndSection
)";

// A game of the global managers and no scene (its resolution dialog shown at
// every start until told otherwise), whose scripts report the first frame's
// screen size and the "Horizontal" axis.
void MakeDialogGame(const PlayerBundle& bundle)
{
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.MakeFolder(data);
    ASSERT_EQ(system(("cp -R '" + std::string(VEZOD_DEMO_DATA_DIR) + "/Managed' '" + data + "/'").c_str()), 0);
    bundle.UseScriptAssembly(data, VEZOD_BINDING_PROBE_SCRIPTS);
    ASSERT_EQ(RunBuildTool({VEZOD_BUILD_DATA, "--managers", "--company", "Tests", "--product", kGameTitle, "--windowed", "--screen", "640x480",
                            "--assembly", "Assembly-CSharp.dll", "--initialize-on-load", "Assembly-CSharp.dll:Demo:DemoStartup:OnLoad:before",
                            "--initialize-on-load", "Assembly-CSharp.dll:Demo:DemoStartup:AfterLoad", data + "/mainData"}),
              0);
}

struct DialogServer
{
    static constexpr const char* kFolderTemplate = "/tmp/vezod-dialog-XXXXXX";
    static constexpr const char* kFileName = "dialog.conf";
    static constexpr const char* kText = kDialogServerConfiguration;
};

class ScreenSelectorWindowTest : public ConfiguredXorgTest<DialogServer>
{
protected:
    // The window of that title once it shows, and its origin on the screen.
    static Window WaitForWindow(const char* title, int& x, int& y)
    {
        Window window = 0;
        if (!PlayerWindowPoll(kDialogTimeout, [&] { return (window = FindTopLevelWindow(s_Display, title)) != 0; }))
            return 0;
        Window child;
        XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
        return window;
    }
    static bool WaitUntilGone(const char* title)
    {
        return PlayerWindowPoll(kDialogTimeout, [&] { return FindTopLevelWindow(s_Display, title) == 0; });
    }
    // Until the windows of the player before are gone. The server takes them
    // down only after that player's exit, and it hands the next client the
    // same identifiers: a window found by its title meanwhile would be the
    // old one, and a close sent to it would reach nobody.
    static bool NoWindowsLeftBehind()
    {
        return WaitUntilGone(kDialogTitle) && WaitUntilGone(kKeyConfigTitle) && WaitUntilGone(kGameTitle);
    }
    // xdotool's --sync waits for the pointer to move and only gives up after
    // seconds when it already is there (the same row clicked twice), so the
    // move is asked for only when it changes something.
    static void Click(int x, int y)
    {
        Window root = 0, child = 0;
        int px = -1, py = -1, wx = 0, wy = 0;
        unsigned int mask = 0;
        const bool there = XQueryPointer(s_Display, DefaultRootWindow(s_Display), &root, &child, &px, &py, &wx, &wy, &mask) && px == x && py == y;
        if (!there)
        {
            ASSERT_EQ(system(("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)).c_str()), 0);
        }
        ASSERT_EQ(system("xdotool click 1"), 0);
    }
    static void Focus(Window window)
    {
        XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
        XSync(s_Display, False);
    }

    // The dialog's list: the display's modes, one per size, ordered by width,
    // then height (SDL on the same X server).
    static std::vector<std::pair<int, int>> Resolutions()
    {
        ScopedX11Video video(DisplayName());
        std::set<std::pair<int, int>> sizes;
        for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                sizes.insert(std::make_pair(mode.w, mode.h));
        }
        return std::vector<std::pair<int, int>>(sizes.begin(), sizes.end());
    }
    // The row of a size in that list, or -1.
    static int ResolutionRow(int width, int height)
    {
        const std::vector<std::pair<int, int>> sizes = Resolutions();
        const auto found = std::find(sizes.begin(), sizes.end(), std::make_pair(width, height));
        return found != sizes.end() ? static_cast<int>(found - sizes.begin()) : -1;
    }

    // The dialog as the X server shows it, as a PNG file of the build folder.
    static void WriteDialogPicture(int x, int y, const std::string& path)
    {
        XImage* image = XGetImage(s_Display, DefaultRootWindow(s_Display), x, y, kWindowWidth, kWindowHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::vector<uint8_t> rgb(size_t(kWindowWidth) * kWindowHeight * 3);
        for (int row = 0; row < kWindowHeight; ++row)
            for (int column = 0; column < kWindowWidth; ++column)
            {
                const unsigned long pixel = XGetPixel(image, column, row);
                uint8_t* out = &rgb[(size_t(row) * kWindowWidth + column) * 3];
                out[0] = uint8_t(pixel >> 16), out[1] = uint8_t(pixel >> 8), out[2] = uint8_t(pixel);
            }
        XDestroyImage(image);
        png_image png = {};
        png.version = PNG_IMAGE_VERSION;
        png.width = kWindowWidth;
        png.height = kWindowHeight;
        png.format = PNG_FORMAT_RGB;
        EXPECT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
    }
};
}  // namespace

TEST_F(ScreenSelectorWindowTest, PickAResolutionRebindAnAxisAndPlay)
{
    PlayerBundle bundle("Dialog");
    MakeDialogGame(bundle);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    const int row = ResolutionRow(800, 600);
    ASSERT_GE(row, 0) << "the X server offers no 800 x 600";
    ASSERT_LT(row, VisibleRows(kResolutionList)) << "800 x 600 is not among the first rows";

    {
        ASSERT_TRUE(NoWindowsLeftBehind());
        PlayerProcess player(bundle, {"-logfile"});
        ASSERT_TRUE(player.Started());
        int x = 0, y = 0;
        ASSERT_NE(WaitForWindow(kDialogTitle, x, y), Window(0)) << EndOfOutputFirst(player.Output());
        ASSERT_TRUE(player.WaitForOutput(kDialogWaits, kDialogTimeout)) << EndOfOutputFirst(player.Output());
        WriteDialogPicture(x, y, VEZOD_SCREEN_SELECTOR_PICTURE);

        const DialogRect resolution = RowRect(kResolutionList, 0, row);
        Click(x + resolution.CenterX(), y + resolution.CenterY());
        // The primary key of Horizontal's negative side.
        const DialogRect cell = InputCellRect(0, 1, kInputColumnPrimary);
        Click(x + cell.CenterX(), y + cell.CenterY());
        int kx = 0, ky = 0;
        const Window keyWindow = WaitForWindow(kKeyConfigTitle, kx, ky);
        ASSERT_NE(keyWindow, Window(0)) << EndOfOutputFirst(player.Output());
        // The key goes down once the small window has the focus and stays
        // down until the window goes, as a player's press lasts over the
        // capture's passes: a press and release sent at once could both come
        // before the window took the focus, or within one pass.
        ASSERT_TRUE(PlayerWindowPoll(kDialogTimeout, [&] {
            Focus(keyWindow);
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(s_Display, &focused, &revert);
            return focused == keyWindow;
        })) << EndOfOutputFirst(player.Output());
        ASSERT_EQ(system("xdotool keydown j"), 0);
        const bool gone = WaitUntilGone(kKeyConfigTitle);
        ASSERT_EQ(system("xdotool keyup j"), 0);
        ASSERT_TRUE(gone) << EndOfOutputFirst(player.Output());
        // Shown only while Alt is held from now on.
        Click(x + kOnlyWithAltBox.x + kCheckBoxSize / 2, y + kOnlyWithAltBox.CenterY());
        Click(x + kPlayButton.CenterX(), y + kPlayButton.CenterY());

        int gx = 0, gy = 0;
        Window game = WaitForWindow(kGameTitle, gx, gy);
        ASSERT_NE(game, Window(0)) << EndOfOutputFirst(player.Output());
        XWindowAttributes attributes = {};
        EXPECT_TRUE(PlayerWindowPoll(kDialogTimeout, [&] {
            return XGetWindowAttributes(s_Display, game, &attributes) && attributes.width == 800 && attributes.height == 600;
        })) << attributes.width << "x" << attributes.height;
        EXPECT_TRUE(player.WaitForOutput("Demo: a frame has run at 800x600", kDialogTimeout)) << EndOfOutputFirst(player.Output());
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kDialogTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    }
    const std::string stored = ReadAllFilesBelow(config);
    for (const char* entry : {"i Screenmanager Resolution Width=800", "i Screenmanager Resolution Height=600",
                              "i Screenmanager Is Fullscreen mode=0", "i VezodGraphicsQuality=5", "i Screenmanager Press alt to display=1",
                              "s __Input Key NegHorizontal=j", "s __Input Key PosHorizontal=right", "s __Input Key Alt PosHorizontal=d",
                              "s __Input Key Alt NegHorizontal=a"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << "\n" << stored;

    // Without Alt the dialog stays away; the stored binding is the game's.
    {
        ASSERT_TRUE(NoWindowsLeftBehind());
        PlayerProcess player(bundle, {"-logfile"});
        ASSERT_TRUE(player.WaitForOutput("Demo: a frame has run at 800x600", kDialogTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(FindTopLevelWindow(s_Display, kDialogTitle), Window(0));
        int gx = 0, gy = 0;
        const Window game = WaitForWindow(kGameTitle, gx, gy);
        ASSERT_NE(game, Window(0));
        Focus(game);
        ASSERT_EQ(system("xdotool keydown j"), 0);
        EXPECT_TRUE(player.WaitForOutput("Probe: Horizontal -1", kDialogTimeout)) << EndOfOutputFirst(player.Output());
        ASSERT_EQ(system("xdotool keyup j"), 0);
        player.Signal(SIGTERM);
        ASSERT_TRUE(player.WaitForExit(kDialogTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    }

    // Alt held as the player starts brings the dialog back.
    ASSERT_EQ(system("xdotool keydown alt"), 0);
    {
        ASSERT_TRUE(NoWindowsLeftBehind());
        PlayerProcess player(bundle, {"-logfile"});
        int x = 0, y = 0;
        const Window dialog = WaitForWindow(kDialogTitle, x, y);
        EXPECT_EQ(system("xdotool keyup alt"), 0);
        ASSERT_NE(dialog, Window(0)) << EndOfOutputFirst(player.Output());
        ASSERT_TRUE(player.WaitForOutput(kDialogWaits, kDialogTimeout)) << EndOfOutputFirst(player.Output());
        Click(x + kQuitButton.CenterX(), y + kQuitButton.CenterY());
        ASSERT_TRUE(player.WaitForExit(kDialogTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 1) << EndOfOutputFirst(player.Output());
    }
    // Released whatever happened above, for the tests after this one.
    if (system("xdotool keyup alt") != 0)
        ADD_FAILURE() << "xdotool keyup alt";
}

// Closing the dialog, Quit, and Save and Quit end the process with exit code
// 1; only Save and Quit stores the choice.
TEST_F(ScreenSelectorWindowTest, EndingTheDialogWithoutPlay)
{
    enum Ending
    {
        kClose,
        kQuit,
        kSaveAndQuit
    };
    struct Case
    {
        const char* name;
        Ending ending;
        bool saved;
    };
    const Case cases[] = {{"close button", kClose, false}, {"Quit", kQuit, false}, {"Save and Quit", kSaveAndQuit, true}};
    const int row = ResolutionRow(800, 600);
    ASSERT_GE(row, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerBundle bundle("Ending");
        MakeDialogGame(bundle);
        const std::string config = bundle.Root() + "/config";
        bundle.MakeFolder(config);
        WindowedPlayerEnv environment(DisplayName(), config);
        ASSERT_TRUE(NoWindowsLeftBehind());
        PlayerProcess player(bundle, {"-logfile"});
        int x = 0, y = 0;
        const Window dialog = WaitForWindow(kDialogTitle, x, y);
        ASSERT_NE(dialog, Window(0)) << EndOfOutputFirst(player.Output());
        ASSERT_TRUE(player.WaitForOutput(kDialogWaits, kDialogTimeout)) << EndOfOutputFirst(player.Output());
        const DialogRect resolution = RowRect(kResolutionList, 0, row);
        Click(x + resolution.CenterX(), y + resolution.CenterY());
        if (c.ending == kClose)
            RequestWindowClose(s_Display, dialog);
        else
        {
            const DialogRect& button = c.ending == kQuit ? kQuitButton : kSaveAndQuitButton;
            Click(x + button.CenterX(), y + button.CenterY());
        }
        ASSERT_TRUE(player.WaitForExit(kDialogTimeout)) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(player.ExitCode(), 1) << EndOfOutputFirst(player.Output());
        EXPECT_EQ(FindTopLevelWindow(s_Display, kGameTitle), Window(0)) << "the game never started";
        const std::string stored = ReadAllFilesBelow(config);
        EXPECT_EQ(stored.find("Screenmanager Resolution Width=800") != std::string::npos, c.saved) << stored;
    }
}

// The list answers the keyboard: Down moves the selection to the next size and
// Return plays at it.
TEST_F(ScreenSelectorWindowTest, DownAndReturnInTheListPlayAtTheNextSize)
{
    const std::vector<std::pair<int, int>> sizes = Resolutions();
    const int row = ResolutionRow(640, 480);
    ASSERT_GE(row, 0) << "the X server offers no 640 x 480";
    ASSERT_LT(row + 1, static_cast<int>(sizes.size()));
    ASSERT_LT(row, VisibleRows(kResolutionList));
    const std::pair<int, int> next = sizes[size_t(row) + 1];
    const std::string size = std::to_string(next.first) + "x" + std::to_string(next.second);

    PlayerBundle bundle("Keys");
    MakeDialogGame(bundle);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);
    ASSERT_TRUE(NoWindowsLeftBehind());
    PlayerProcess player(bundle, {"-logfile"});
    int x = 0, y = 0;
    const Window dialog = WaitForWindow(kDialogTitle, x, y);
    ASSERT_NE(dialog, Window(0)) << EndOfOutputFirst(player.Output());
    ASSERT_TRUE(player.WaitForOutput(kDialogWaits, kDialogTimeout)) << EndOfOutputFirst(player.Output());
    const DialogRect resolution = RowRect(kResolutionList, 0, row);
    Click(x + resolution.CenterX(), y + resolution.CenterY());
    Focus(dialog);
    ASSERT_EQ(system("xdotool key Down Return"), 0);
    ASSERT_TRUE(player.WaitForOutput("Demo: a frame has run at " + size, kDialogTimeout)) << EndOfOutputFirst(player.Output());
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kDialogTimeout)) << EndOfOutputFirst(player.Output());
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    const std::string stored = ReadAllFilesBelow(config);
    EXPECT_NE(stored.find("i Screenmanager Resolution Width=" + std::to_string(next.first)), std::string::npos) << stored;
    EXPECT_NE(stored.find("i Screenmanager Resolution Height=" + std::to_string(next.second)), std::string::npos) << stored;
}
