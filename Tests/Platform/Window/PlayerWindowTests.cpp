// The real player in a window of a virtual X server of its own: the window at
// the size asked for, placed on the screen, cleared white; the stored
// resolution in the preferences; closing the window quitting with exit 0.
// And the X server's keys, typed text and clicks, sent as a user's would be,
// reaching the input manager through SDL and the window-input routing.
#include <gtest/gtest.h>

// The engine's and SDL's headers come before the X headers, whose macros
// (None, Status, Bool) would otherwise reach them.
#include <SDL2/SDL.h>

#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Input/GUIEventManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Support/VirtualXServer.h"


namespace
{
constexpr double kPlayerWindowTimeout = 60.0;

// Sets an environment variable for the test's lifetime and puts the old value back.
class PlayerWindowEnv
{
public:
    PlayerWindowEnv(const char* name, const std::string& value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_HadValue = old != nullptr;
        if (m_HadValue)
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~PlayerWindowEnv()
    {
        if (m_HadValue)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::string m_Old;
    bool m_HadValue = false;
};

template<class Test>
bool PlayerWindowPoll(double seconds, Test test)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (test())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test();
}

// A virtual X server (through Xinerama) for the suite; the tests fail where
// none can be started (Xvfb comes with the install script).
class PlayerWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The players' windows come and go while the tests look at them (SDL
        // makes and destroys helper windows while it starts), so a window from a
        // tree query can be gone by the next request. Xlib's default handler
        // ends the process on that; here it is a failed request like any other.
        s_PreviousErrorHandler = XSetErrorHandler(&IgnoreRequestsOnVanishedWindows);
        s_Server = new VirtualXServer({"-screen", "0", "1280x1024x24", "+xinerama"});
        const std::string display = s_Server->DisplayName();
        if (s_Server->Started() && !PlayerWindowPoll(20.0, [&] { return (s_Display = XOpenDisplay(display.c_str())) != nullptr; }))
            s_Display = nullptr;
    }
    static void TearDownTestSuite()
    {
        if (s_Display != nullptr)
            XCloseDisplay(s_Display);
        s_Display = nullptr;
        delete s_Server;
        s_Server = nullptr;
        XSetErrorHandler(s_PreviousErrorHandler);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Started()) << s_Server->Error();
        ASSERT_NE(s_Display, nullptr) << "the virtual X server on " << s_Server->DisplayName() << " refused the connection";
    }

    static std::string DisplayName() { return s_Server->DisplayName(); }

    // The mapped top-level window of that name, or 0.
    static Window FindWindow(const char* name)
    {
        Window root = DefaultRootWindow(s_Display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(s_Display, root, &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            char* title = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(s_Display, children[i], &title) && title != nullptr)
            {
                if (std::string(title) == name && XGetWindowAttributes(s_Display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
                XFree(title);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    static unsigned long RootPixel(int x, int y)
    {
        XImage* image = XGetImage(s_Display, DefaultRootWindow(s_Display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // What the window manager's close button sends.
    static void RequestClose(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(s_Display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(s_Display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(s_Display, window, False, NoEventMask, &event);
        XFlush(s_Display);
    }

    static int IgnoreRequestsOnVanishedWindows(Display*, XErrorEvent*) { return 0; }

    static Display* s_Display;
    static VirtualXServer* s_Server;
    static XErrorHandler s_PreviousErrorHandler;
};

Display* PlayerWindowTest::s_Display = nullptr;
VirtualXServer* PlayerWindowTest::s_Server = nullptr;
XErrorHandler PlayerWindowTest::s_PreviousErrorHandler = nullptr;

std::string PlayerWindowReadPreferences(const std::string& folder)
{
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            all += ReadPlayerFile(entry.path().string());
    return all;
}
}  // namespace

TEST_F(PlayerWindowTest, OpensTheWindowAtTheRequestedSizeAndQuitsWhenItIsClosed)
{
    PlayerBundle bundle("Windowed");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    PlayerWindowEnv display("DISPLAY", DisplayName());
    PlayerWindowEnv preferences("XDG_CONFIG_HOME", config);
    PlayerWindowEnv noQuestion("VEZOD_NO_QUIT_CONFIRMATION", "1");
    PlayerWindowEnv noVideoOverride("SDL_VIDEODRIVER", "x11");

    PlayerProcess player(bundle, {"-screen-width", "800", "-screen-height", "600", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return (window = FindWindow("Vezod Demo")) != 0; })) << player.Output();

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(s_Display, window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
    // Centred across the 1280-pixel screen, 50 pixels below its top.
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 50);

    // The first picture of the new mode is white; outside it the root stays black.
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return RootPixel(x + 400, y + 300) == 0xFFFFFF; })) << std::hex << RootPixel(x + 400, y + 300);
    EXPECT_EQ(RootPixel(x + 799, y + 599), 0xFFFFFFu);
    EXPECT_EQ(RootPixel(x - 1, y + 300), 0u);

    RequestClose(window);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();

    const std::string stored = PlayerWindowReadPreferences(config);
    EXPECT_NE(stored.find("Screenmanager Resolution Width=800"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Screenmanager Resolution Height=600"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Screenmanager Is Fullscreen mode=0"), std::string::npos) << stored;
}

TEST_F(PlayerWindowTest, AltEnterTogglesFullScreenAndTheModeIsStored)
{
    PlayerBundle bundle("FullScreen");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    PlayerWindowEnv display("DISPLAY", DisplayName());
    PlayerWindowEnv preferences("XDG_CONFIG_HOME", config);
    PlayerWindowEnv noQuestion("VEZOD_NO_QUIT_CONFIRMATION", "1");
    PlayerWindowEnv noVideoOverride("SDL_VIDEODRIVER", "x11");

    PlayerProcess player(bundle, {"-screen-width", "640", "-screen-height", "480", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return (window = FindWindow("Vezod Demo")) != 0; })) << player.Output();
    XWindowAttributes attributes = {};
    ASSERT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] { return RootPixel(640, 300) == 0xFFFFFF; }));
    // Keys go to the window with the input focus, as a desktop's would.
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    const std::string key = "xdotool key --clearmodifiers alt+Return";
    PlayerWindowEnv xdotoolDisplay("DISPLAY", DisplayName());
    ASSERT_EQ(system(key.c_str()), 0);
    EXPECT_TRUE(PlayerWindowPoll(kPlayerWindowTimeout, [&] {
        return XGetWindowAttributes(s_Display, window, &attributes) && attributes.width == 1280 && attributes.height == 1024;
    })) << attributes.width << "x" << attributes.height << "\n" << player.Output();

    RequestClose(window);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    const std::string stored = PlayerWindowReadPreferences(config);
    EXPECT_NE(stored.find("Screenmanager Is Fullscreen mode=1"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Screenmanager Resolution Width=1280"), std::string::npos) << stored;
}

TEST_F(PlayerWindowTest, KeysTextAndClicksOfTheXServerReachTheInputManager)
{
    PlayerWindowEnv display("DISPLAY", DisplayName());
    PlayerWindowEnv driver("SDL_VIDEODRIVER", "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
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
    ASSERT_TRUE(PlayerWindowPoll(10.0, [&] {
        pump();
        return (window = FindWindow("Input Probe")) != 0;
    }));
    XSetInputFocus(s_Display, window, RevertToParent, CurrentTime);
    XSync(s_Display, False);
    pump();

    ASSERT_EQ(system("xdotool type --delay 30 'hi'"), 0);
    EXPECT_TRUE(PlayerWindowPoll(10.0, [&] {
        pump();
        return input->GetInputString() == "hi";
    })) << input->GetInputString();

    ASSERT_EQ(system("xdotool keydown shift"), 0);
    EXPECT_TRUE(PlayerWindowPoll(10.0, [&] {
        pump();
        return input->GetKey(StringToKey("left shift"));
    }));
    ASSERT_EQ(system("xdotool keyup shift"), 0);
    EXPECT_TRUE(PlayerWindowPoll(10.0, [&] {
        pump();
        return !input->GetKey(StringToKey("left shift"));
    }));

    GetGUIEventManager().ClearEvents();
    InputReadMouseState();
    ASSERT_EQ(system("xdotool mousemove --sync 100 60 mousemove --sync 140 80"), 0);
    ASSERT_EQ(system("xdotool mousedown 1"), 0);
    EXPECT_TRUE(PlayerWindowPoll(10.0, [&] {
        pump();
        return input->GetKey(StringToKey("mouse 0"));
    }));
    ASSERT_EQ(system("xdotool mouseup 1"), 0);
    EXPECT_TRUE(PlayerWindowPoll(10.0, [&] {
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
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ResetInput();
    GetGUIEventManager().ClearEvents();
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
}

TEST_F(PlayerWindowTest, TheScreenManagerListsTheVirtualScreensModes)
{
    PlayerWindowEnv display("DISPLAY", DisplayName());
    PlayerWindowEnv driver("SDL_VIDEODRIVER", "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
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
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(PlayerWindowTest, WithoutADisplayThePlayerRunsInBatchMode)
{
    PlayerBundle bundle("Headless");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    PlayerWindowEnv display("DISPLAY", ":1999");
    PlayerWindowEnv noVideoOverride("SDL_VIDEODRIVER", "x11");
    PlayerProcess player(bundle, {"-logfile"});
    ASSERT_TRUE(player.WaitForOutput("running in batch mode", kPlayerWindowTimeout)) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("Initialize engine version: ", kPlayerWindowTimeout)) << player.Output();
    player.Signal(SIGTERM);
    ASSERT_TRUE(player.WaitForExit(kPlayerWindowTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
}
