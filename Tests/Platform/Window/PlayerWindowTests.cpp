// The real player in a window of a virtual X server of its own: the window at
// the size asked for, placed on the screen, showing the demo camera's clear
// colour; the stored
// resolution in the preferences; closing the window quitting with exit 0; the
// demo playing on after its checks until Esc quits it.
// And the X server's keys, typed text and clicks, sent as a user's would be,
// reaching the input manager through SDL and the window-input routing.
#include <cmath>
#include <gtest/gtest.h>

// The engine's and SDL's headers come before the X headers, whose macros
// (None, Status, Bool) would otherwise reach them.
#include <SDL2/SDL.h>

#include <GL/glew.h>

#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/KeyboardInput.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Platform/Window/WindowTestGL.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"


namespace
{
// A bound on each wait, not a wait: the checks pass as soon as the window or
// the player answers. The players' shared bound: a loaded machine takes
// minutes where a quiet one takes seconds.
constexpr double kPlayerWindowTimeout = kPlayerRunTimeout;

// A virtual X server (through Xinerama) for the suite; the tests fail where
// none can be started (Xvfb comes with the install script).
class PlayerWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The players' windows come and go while the tests look at them (SDL
        // makes and destroys helper windows while it starts): the connection's
        // error handler lets a request about a vanished window fail.
        s_Server = new VirtualXServer({"-screen", "0", "1280x1024x24", "+xinerama"});
        s_Display = ConnectToXServer(*s_Server);
    }
    static void TearDownTestSuite()
    {
        StopXServer(s_Display, s_Server);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Started()) << s_Server->Error();
        ASSERT_NE(s_Display, nullptr) << "the virtual X server on " << s_Server->DisplayName() << " refused the connection";
    }

    static std::string DisplayName() { return s_Server->DisplayName(); }

    static Window FindWindow(const char* name) { return FindTopLevelWindow(s_Display, name); }
    static unsigned long RootPixel(int x, int y) { return ReadRootPixel(s_Display, x, y); }
    // The demo camera's clear colour (0.25, 0.35, 0.55) in 8 bits, within a
    // step of rounding per channel.
    // The demo's camera clears with its sky (Tools/DemoGame/Shaders/Sky.shader):
    // the colour of a window pixel follows from its view direction, the
    // camera's 60 degree field of view pitched 20 degrees down (DemoGame.txt).
    static bool IsDemoSky(unsigned long pixel, int x, int y, int width, int height)
    {
        const double aspect = double(width) / height, t = std::tan(30.0 * M_PI / 180.0), pitch = 20.0 * M_PI / 180.0;
        const double cx = ((x + 0.5) / width * 2.0 - 1.0) * t * aspect, cy = (1.0 - (y + 0.5) / height * 2.0) * t;
        const double wy = (cy * std::cos(pitch) - std::sin(pitch)) / std::sqrt(cx * cx + cy * cy + 1.0);
        const double horizon[3] = {0.75, 0.8, 0.85}, zenith[3] = {0.2, 0.4, 0.8}, ground[3] = {0.15, 0.13, 0.1};
        const double up = std::min(1.0, std::max(0.0, wy)), down = std::min(1.0, std::max(0.0, -wy * 4.0));
        for (int channel = 0; channel < 3; ++channel)
        {
            const double c = wy >= 0.0 ? horizon[channel] + (zenith[channel] - horizon[channel]) * up
                                       : horizon[channel] + (ground[channel] - horizon[channel]) * down;
            if (std::abs(int((pixel >> (16 - 8 * channel)) & 0xFF) - int(std::lround(c * 255.0))) > 2)
                return false;
        }
        return true;
    }
    static void RequestClose(Window window) { RequestWindowClose(s_Display, window); }
    // The demo's window once the player has mapped it; 0 when it never came.
    static Window WaitForDemoWindow()
    {
        Window window = 0;
        PlayerWindowPoll(kPlayerWindowTimeout, [&] { return (window = FindWindow("Vezod Demo")) != 0; });
        return window;
    }

    static Display* s_Display;
    static VirtualXServer* s_Server;
};

Display* PlayerWindowTest::s_Display = nullptr;
VirtualXServer* PlayerWindowTest::s_Server = nullptr;

// The demo's data (with its own scripts when asked) in a bundle whose
// preferences folder starts empty, as on a first run; the folder's path.
std::string AddDemoWithFreshPreferences(const PlayerBundle& bundle, bool demoScripts = false)
{
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", demoScripts);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    return config;
}
}  // namespace

// The window at the size asked for on the command line, or without screen
// options on a first run (no preferences of an earlier one) at the shipped
// demo's own, one a person sees on a desktop; either is kept in the
// preferences for the next run.
TEST_F(PlayerWindowTest, OpensTheWindowAtTheRequestedSizeAndQuitsWhenItIsClosed)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int width, height;
    };
    const Case cases[] = {
        {"Windowed", {"-screen-width", "800", "-screen-height", "600", "-screen-fullscreen", "0", "-logfile"}, 800, 600},
        {"FirstRun", {"-logfile"}, 960, 540},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerBundle bundle(c.name);
        const std::string config = AddDemoWithFreshPreferences(bundle);
        WindowedPlayerEnv environment(DisplayName(), config);

        PlayerProcess player(bundle, c.arguments);
        ASSERT_TRUE(player.Started());
        Window window = WaitForDemoWindow();
        ASSERT_NE(window, 0u) << player.Output();

        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(s_Display, window, &attributes));
        EXPECT_EQ(attributes.width, c.width);
        EXPECT_EQ(attributes.height, c.height);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
        // Centred across the 1280-pixel screen, 50 pixels below its top.
        EXPECT_EQ(x, (1280 - c.width) / 2);
        EXPECT_EQ(y, 50);

        // The demo's camera clears the whole window with its sky, which shows
        // above the floor and the cubes; outside the window the root stays black.
        EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout,
                                     [&] { return IsDemoSky(RootPixel(x + 100, y + 100), 100, 100, c.width, c.height); }))
            << std::hex << RootPixel(x + 100, y + 100);
        EXPECT_TRUE(IsDemoSky(RootPixel(x + 5, y + 5), 5, 5, c.width, c.height)) << std::hex << RootPixel(x + 5, y + 5);
        EXPECT_EQ(RootPixel(x - 1, y + 300), 0u);

        RequestClose(window);
        ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << player.Output();
        EXPECT_EQ(player.ExitCode(), 0) << player.Output();

        const std::string stored = ReadAllFilesBelow(config);
        EXPECT_NE(stored.find("Screenmanager Resolution Width=" + std::to_string(c.width)), std::string::npos) << stored;
        EXPECT_NE(stored.find("Screenmanager Resolution Height=" + std::to_string(c.height)), std::string::npos) << stored;
        EXPECT_NE(stored.find("Screenmanager Is Fullscreen mode=0"), std::string::npos) << stored;
    }
}

// A window that another client destroys (as "xdotool windowclose" does) is a
// quit request, not an X error that ends the process: the scripts hear the
// quit (OnDestroy runs) and the player exits with 0.
TEST_F(PlayerWindowTest, AWindowDestroyedFromOutsideQuitsThePlayer)
{
    PlayerBundle bundle("Destroyed");
    const std::string config = AddDemoWithFreshPreferences(bundle);
    WindowedPlayerEnv environment(DisplayName(), config);

    PlayerProcess player(bundle, {"-screen-width", "640", "-screen-height", "480", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = WaitForDemoWindow();
    ASSERT_NE(window, 0u) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("Demo: the game's scripts are loaded", kPlayerWindowTimeout)) << player.Output();
    XDestroyWindow(s_Display, window);
    XSync(s_Display, False);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    EXPECT_NE(player.Output().find("The player's window was destroyed: quitting"), std::string::npos) << player.Output();
    EXPECT_NE(player.Output().find("Lifecycle: OnDestroy"), std::string::npos) << player.Output();
    EXPECT_EQ(player.Output().find("X Error"), std::string::npos) << player.Output();
}

// In a window the demo plays on once its checks are done (it quits by itself
// only headless): its picture goes on changing with the eye's arc until Esc,
// typed into the window, quits it through the demo's script with exit 0.
TEST_F(PlayerWindowTest, TheDemoPlaysOnAfterItsChecksUntilEscQuitsIt)
{
    PlayerBundle bundle("PlaysOn");
    // With the demo's own scripts, not the stand-in that never quits.
    const std::string config = AddDemoWithFreshPreferences(bundle, true);
    WindowedPlayerEnv environment(DisplayName(), config);

    PlayerProcess player(bundle, {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = WaitForDemoWindow();
    ASSERT_NE(window, 0u) << player.Output();
    // The checks take a few hundred frames and the movie's first pictures.
    const double kChecksTimeout = 300.0;
    ASSERT_TRUE(player.WaitForOutput("Demo: the checks are done; the demo plays on until its window is closed or Esc is pressed", kChecksTimeout))
        << player.Output();
    EXPECT_EQ(player.Output().find("Lifecycle: quitting"), std::string::npos) << player.Output();

    // A row across the window's middle, from one frame and then a later one.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
    const auto row = [&] {
        std::vector<unsigned long> pixels;
        for (int i = 0; i < 320; i += 8)
            pixels.push_back(RootPixel(x + i, y + 150));
        return pixels;
    };
    const std::vector<unsigned long> first = row();
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return row() != first; })) << "the picture stood still after the checks";
    EXPECT_FALSE(player.WaitForExit(0.0)) << player.Output();

    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    ScopedEnvironmentVariable xdotoolDisplay("DISPLAY", DisplayName());
    ASSERT_EQ(system("xdotool key --clearmodifiers Escape"), 0);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    EXPECT_NE(player.Output().find("Lifecycle: Esc pressed: quitting"), std::string::npos) << player.Output();
    EXPECT_NE(player.Output().find("Lifecycle: OnDestroy"), std::string::npos) << player.Output();
}

// The demo's panel (a window at (36, 2) of the screen) holds a text field at
// (8, 42), 44 x 20, of the window. A click gives it the keyboard; what the X
// server types reaches it, as do Backspace, Home, Shift with the arrows and
// the clipboard: another program's text is pasted with Ctrl+V, and the
// field's selection copied with Ctrl+C is what another program reads.
TEST_F(PlayerWindowTest, TheDemoPanelsTextFieldTakesWhatIsTyped)
{
    PlayerBundle bundle("PanelTyping");
    const std::string config = AddDemoWithFreshPreferences(bundle, true);
    WindowedPlayerEnv environment(DisplayName(), config);

    PlayerProcess player(bundle, {"-screen-width", "320", "-screen-height", "240", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = WaitForDemoWindow();
    ASSERT_NE(window, 0u) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("Demo: the panel's first GUI event", kPlayerWindowTimeout)) << player.Output();

    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    ScopedEnvironmentVariable xdotoolDisplay("DISPLAY", DisplayName());
    const std::string field = std::to_string(x + 36 + 8 + 30) + " " + std::to_string(y + 2 + 42 + 10);
    ASSERT_EQ(system(("xdotool mousemove --sync " + field + " click 1").c_str()), 0);
    const auto reads = [&](const std::string& text) {
        return player.WaitForOutput("Demo: the panel's text field reads \"" + text + "\"\n", kPlayerWindowTimeout);
    };
    ASSERT_EQ(system("xdotool type --delay 40 'hello'"), 0);
    ASSERT_TRUE(reads("hello")) << player.Output();
    ASSERT_EQ(system("xdotool key --delay 40 BackSpace Home x"), 0);
    ASSERT_TRUE(reads("xhell")) << player.Output();
    // Served until the player's copy below takes the clipboard over (the
    // check here reads it once too).
    ASSERT_EQ(system("printf ' world' | xclip -selection clipboard -loops 10 &"), 0);
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return system("xclip -selection clipboard -o 2>/dev/null | grep -q world") == 0; }));
    ASSERT_EQ(system("xdotool key --delay 40 End ctrl+v"), 0);
    ASSERT_TRUE(reads("xhell world")) << player.Output();
    // Shift with Left selects "world"; copying it hands it to the X server.
    ASSERT_EQ(system("xdotool key --delay 40 shift+Left shift+Left shift+Left shift+Left shift+Left ctrl+c"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        return system("test \"$(xclip -selection clipboard -o 2>/dev/null)\" = world") == 0;
    }));
    ASSERT_EQ(system("xdotool key --delay 40 BackSpace"), 0);
    ASSERT_TRUE(reads("xhell ")) << player.Output();

    RequestClose(window);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
}

TEST_F(PlayerWindowTest, AltEnterTogglesFullScreenAndTheModeIsStored)
{
    PlayerBundle bundle("FullScreen");
    const std::string config = AddDemoWithFreshPreferences(bundle);
    WindowedPlayerEnv environment(DisplayName(), config);

    PlayerProcess player(bundle, {"-screen-width", "640", "-screen-height", "480", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = WaitForDemoWindow();
    ASSERT_NE(window, 0u) << player.Output();
    XWindowAttributes attributes = {};
    // The sky in the window's top left (the 640 x 480 window is centred across
    // the 1280-pixel screen, 50 pixels below its top).
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return IsDemoSky(RootPixel(420, 150), 100, 100, 640, 480); }))
        << std::hex << RootPixel(420, 150);
    // Keys go to the window with the input focus, as a desktop's would.
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    const std::string key = "xdotool key --clearmodifiers alt+Return";
    ScopedEnvironmentVariable xdotoolDisplay("DISPLAY", DisplayName());
    ASSERT_EQ(system(key.c_str()), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        return XGetWindowAttributes(s_Display, window, &attributes) && attributes.width == 1280 && attributes.height == 1024;
    })) << attributes.width << "x" << attributes.height << "\n" << player.Output();

    // The new mode's first picture (white) is scaled over the whole screen;
    // later frames show the camera's clear.
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        const unsigned long pixel = RootPixel(1279, 0);
        return pixel == 0xFFFFFF || IsDemoSky(pixel, 1279, 0, 1280, 1024);
    })) << std::hex << RootPixel(1279, 0);

    RequestClose(window);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    const std::string stored = ReadAllFilesBelow(config);
    EXPECT_NE(stored.find("Screenmanager Is Fullscreen mode=1"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Screenmanager Resolution Width=640"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Screenmanager Resolution Height=480"), std::string::npos) << stored;
}

TEST_F(PlayerWindowTest, KeysTextAndClicksOfTheXServerReachTheInputManager)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    InitCocoaScancodeToSDL(&SDLKeyboardLayoutLookup);
    ScopedManager<InputManager> input;
    SetManagerPtrInContext(ManagerContext::kInputManager, input.Get());
    GetGUIEventManager().ClearEvents();
    SDL_Window* probe = SDL_CreateWindow("Input Probe", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(probe, nullptr) << SDL_GetError();
    SDL_StartTextInput();
    auto pump = [] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            DidSendEvent(event);
    };
    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return (window = FindWindow("Input Probe")) != 0;
    }));
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    pump();

    ASSERT_EQ(system("xdotool type --delay 30 'hi'"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return input->GetInputString() == "hi";
    })) << input->GetInputString();

    ASSERT_EQ(system("xdotool keydown shift"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return input->GetKey(StringToKey("left shift"));
    }));
    ASSERT_EQ(system("xdotool keyup shift"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return !input->GetKey(StringToKey("left shift"));
    }));

    GetGUIEventManager().ClearEvents();
    InputReadMouseState();
    ASSERT_EQ(system("xdotool mousemove --sync 100 60 mousemove --sync 140 80"), 0);
    ASSERT_EQ(system("xdotool mousedown 1"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return input->GetKey(StringToKey("mouse 0"));
    }));
    ASSERT_EQ(system("xdotool mouseup 1"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return !input->GetKey(StringToKey("mouse 0"));
    }));
    InputReadMouseState();
    // Moved right and down: the delta is positive across, negative upwards.
    EXPECT_GT(input->GetMouseDelta().x, 0.0f);
    EXPECT_LT(input->GetMouseDelta().y, 0.0f);
    bool sawClick = false;
    GUIEventManager& queue = GetGUIEventManager();
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        const InputEvent& event = queue.GetEventAtIndex(i);
        if (event.type == InputEvent::kMouseDown)
        {
            sawClick = true;
            EXPECT_EQ(event.button, 0);
            EXPECT_EQ(event.mousePosition.x, 140.0f);
            EXPECT_EQ(event.mousePosition.y, 80.0f);
        }
    }
    EXPECT_TRUE(sawClick);

    SDL_StopTextInput();
    SDL_DestroyWindow(probe);
    ResetInput();
    GetGUIEventManager().ClearEvents();
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
}

TEST_F(PlayerWindowTest, TheScreenManagerListsTheVirtualScreensModes)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    {
        ScreenManagerLinux screen;
        EXPECT_EQ(screen.GetSystemResolution().width, 1280);
        EXPECT_EQ(screen.GetSystemResolution().height, 1024);
        // A virtual screen reports a single mode (or none): the desktop is listed, nothing ends.
        const std::vector<Resolution> list = screen.GetResolutions(0, true);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().width, 1280);
        EXPECT_EQ(list.back().height, 1024);
        // Before a window exists the mouse is not scaled.
        EXPECT_EQ(screen.GetMouseScale().x, 1.0f);
        EXPECT_EQ(GetScreenManagerLinux(), &screen);
    }
    EXPECT_EQ(GetScreenManagerLinux(), nullptr);
}

TEST_F(PlayerWindowTest, WithoutADisplayThePlayerRunsInBatchMode)
{
    PlayerBundle bundle("Headless");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    ScopedEnvironmentVariable display("DISPLAY", ":1999");
    ScopedEnvironmentVariable noVideoOverride("SDL_VIDEODRIVER", "x11");
    PlayerProcess player(bundle, {"-logfile"});
    ASSERT_TRUE(player.WaitForOutput("running in batch mode", kPlayerWindowTimeout)) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("Initialize engine version: ", kPlayerWindowTimeout)) << player.Output();
    ASSERT_TRUE(player.WaitForOutput(kPlayerFrameRan, kPlayerWindowTimeout)) << player.Output();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
}

TEST_F(PlayerWindowTest, AKeyDownOnlyInTheKeyMapMakesTheKeyMapTheSource)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    InitCocoaScancodeToSDL(&SDLKeyboardLayoutLookup);
    ScopedManager<InputManager> input;
    SetManagerPtrInContext(ManagerContext::kInputManager, input.Get());
    SDL_Window* probe = SDL_CreateWindow("Key Map Probe", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(probe, nullptr) << SDL_GetError();
    // SDL's key map follows the server; the events themselves are dropped, so
    // no keyboard value reports the key.
    auto pump = [] {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    };
    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return (window = FindWindow("Key Map Probe")) != 0;
    }));
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return SDL_GetKeyboardFocus() == probe;
    }));

    // A modifier down only in the key map does not switch the source.
    ASSERT_EQ(system("xdotool keydown shift"), 0);
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LSHIFT] != 0;
    }));
    InputReadKeyboardState();
    EXPECT_FALSE(InputIsHIDKeyboardUnreliable());
    EXPECT_FALSE(input->GetKey(StringToKey("left shift")));
    ASSERT_EQ(system("xdotool keyup shift"), 0);

    ASSERT_EQ(system("xdotool keydown a"), 0);
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_A] != 0;
    }));
    InputReadKeyboardState();
    EXPECT_TRUE(InputIsHIDKeyboardUnreliable());
    EXPECT_TRUE(input->GetKey('a'));
    // From then on the key map gives every key, releases too.
    ASSERT_EQ(system("xdotool keyup a"), 0);
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        pump();
        return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_A] == 0;
    }));
    InputReadKeyboardState();
    EXPECT_FALSE(input->GetKey('a'));
    // Until the next reset.
    ResetInput();
    EXPECT_FALSE(InputIsHIDKeyboardUnreliable());

    SDL_DestroyWindow(probe);
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
}

TEST_F(PlayerWindowTest, TheCopyBufferIsTheClipboardsText)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    SDL_Window* probe = SDL_CreateWindow("Clipboard Probe", 0, 0, 100, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(probe, nullptr) << SDL_GetError();

    SetCopyBuffer("copied \xC3\xA9");
    EXPECT_EQ(GetCopyBuffer(), "copied \xC3\xA9");
    // Another program's text, through the X server.
    ScopedEnvironmentVariable xclipDisplay("DISPLAY", DisplayName());
    ASSERT_EQ(system("printf 'from another program' | xclip -selection clipboard -loops 1 &"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return GetCopyBuffer() == "from another program"; })) << GetCopyBuffer();
    // A clipboard holding only a picture gives no text.
    ASSERT_EQ(system("printf '\\211PNG' | xclip -selection clipboard -t image/png -loops 3 &"), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return system("xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -q image/png") == 0; }));
    EXPECT_EQ(GetCopyBuffer(), "");
    // Taking the clipboard back ends the other program.
    SetCopyBuffer("");

    SDL_DestroyWindow(probe);
}

TEST_F(PlayerWindowTest, FullScreenAtASmallerSizeIsScaledOverTheDisplay)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    ASSERT_TRUE(LoadGLEntryPointsForWindowTests());
    {
        ScreenManagerLinux screen;
        ASSERT_TRUE(screen.SetResolutionImmediate(640, 512, true, 0));
        EXPECT_EQ(screen.GetWidth(), 640);
        EXPECT_EQ(screen.GetHeight(), 512);
        ASSERT_NE(screen.GetDownscaledFramebuffer(), 0u);
        EXPECT_EQ(gDefaultFBOGL, screen.GetDownscaledFramebuffer());
        // The mouse moves in the picture's pixels.
        EXPECT_EQ(screen.GetMouseScale().x, 0.5f);

        // Red on the picture's left half, blue on its right half, presented
        // (again, until the server has mapped the window).
        auto present = [] {
            SDL_PumpEvents();
            glBindFramebuffer(GL_FRAMEBUFFER, gDefaultFBOGL);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 320, 512);
            glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(320, 0, 320, 512);
            glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            PresentContextGL(GetMainGraphicsContext());
            glDisable(GL_SCISSOR_TEST);
            glFinish();
        };
        // Scaled to the 1280x1024 screen: each half covers half of it.
        EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
            present();
            return RootPixel(600, 1000) == 0xFF0000;
        })) << std::hex << RootPixel(600, 1000);
        EXPECT_EQ(RootPixel(680, 10), 0x0000FFu);
        EXPECT_EQ(RootPixel(1279, 1023), 0x0000FFu);
        EXPECT_EQ(gDefaultFBOGL, screen.GetDownscaledFramebuffer());

        // At the display's own size, and in a window, nothing is scaled.
        ASSERT_TRUE(screen.SetResolutionImmediate(1280, 1024, true, 0));
        EXPECT_EQ(screen.GetDownscaledFramebuffer(), 0u);
        ASSERT_TRUE(screen.SetResolutionImmediate(640, 512, true, 0));
        ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
        EXPECT_EQ(screen.GetDownscaledFramebuffer(), 0u);
        EXPECT_EQ(gDefaultFBOGL, 0u);
        DestroyMainContextGL();
    }
    ReleaseGLForWindowTests();
}
