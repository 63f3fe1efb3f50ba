// Helpers of the tests that look at windows on a virtual X server: scoped
// environment variables, bounded polling, and what the X server shows.
// Included only by files that compile alone (the X headers' macros).
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/VirtualXServer.h"

// SDL's video on the X server of that display name, for the test's lifetime.
class ScopedX11Video
{
public:
    explicit ScopedX11Video(const std::string& display) : m_Display("DISPLAY", display), m_Driver("SDL_VIDEODRIVER", "x11")
    {
        m_Started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~ScopedX11Video()
    {
        if (m_Started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ScopedX11Video(const ScopedX11Video&) = delete;
    ScopedX11Video& operator=(const ScopedX11Video&) = delete;
    bool Started() const { return m_Started; }

private:
    ScopedEnvironmentVariable m_Display;
    ScopedEnvironmentVariable m_Driver;
    bool m_Started = false;
};

// What a windowed player a test starts runs with: the X server of that display
// name, its preferences in the given folder, no quit question, SDL's X11 driver.
class WindowedPlayerEnv
{
public:
    WindowedPlayerEnv(const std::string& display, const std::string& preferences)
        : m_Display("DISPLAY", display), m_Preferences("XDG_CONFIG_HOME", preferences), m_NoQuestion("VEZOD_NO_QUIT_CONFIRMATION", "1"),
          m_Driver("SDL_VIDEODRIVER", "x11")
    {
    }

private:
    ScopedEnvironmentVariable m_Display;
    ScopedEnvironmentVariable m_Preferences;
    ScopedEnvironmentVariable m_NoQuestion;
    ScopedEnvironmentVariable m_Driver;
};

template<class Test>
inline bool PlayerWindowPoll(double seconds, Test test)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A short interval: the tests wait through this for the player's start,
    // its windows and each command's answer, so every wait's slack adds up.
    while (std::chrono::steady_clock::now() < end)
    {
        if (test())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return test();
}

inline int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The mapped top-level window of that name, or 0. Windows that go away while
// the tree is read (another client's) are skipped: Xlib's own handler would
// end the process at the first such error.
inline Window FindTopLevelWindow(Display* display, const char* name)
{
    struct ErrorsIgnored
    {
        explicit ErrorsIgnored(Display* display) : m_Display(display), m_Previous(XSetErrorHandler(&IgnoreXErrors)) {}
        ~ErrorsIgnored()
        {
            XSync(m_Display, False);
            XSetErrorHandler(m_Previous);
        }
        Display* m_Display;
        XErrorHandler m_Previous;
    } ignored(display);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title != nullptr)
        {
            if (std::string(title) == name && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

inline unsigned long ReadRootPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// What the window manager's close button sends.
inline void RequestWindowClose(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// A connection to the server once it accepts one (waiting at most 60 s); null
// when it did not start or refused. A suite keeps one open throughout: a
// server whose last client leaves resets and refuses connections meanwhile.
// The tests look at other clients' windows (the players' and their dialogs'),
// which can go away between finding one and the next request about it: a
// player that makes its window again, or quits. Xlib's default handler ends
// the whole test process on that error; with this one such a request fails
// like any other (the test then sees the request's failed answer), and every other error
// goes to the handler that was there before.
inline XErrorHandler& XErrorHandlerBeforeTests()
{
    static XErrorHandler previous = nullptr;
    return previous;
}
inline int IgnoreRequestsOnVanishedWindows(Display* display, XErrorEvent* event)
{
    // A vanished or unmapped window: its handle is gone, or no longer drawable.
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch)
        return 0;
    XErrorHandler previous = XErrorHandlerBeforeTests();
    return previous != nullptr ? previous(display, event) : 0;
}

inline Display* ConnectToXServer(const VirtualXServer& server)
{
    Display* display = nullptr;
    const std::string name = server.DisplayName();
    if (server.Started() && !PlayerWindowPoll(60.0, [&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }))
        display = nullptr;
    const XErrorHandler previous = XSetErrorHandler(&IgnoreRequestsOnVanishedWindows);
    if (previous != &IgnoreRequestsOnVanishedWindows)
        XErrorHandlerBeforeTests() = previous;
    return display;
}

// An X.Org server of a suite's own on the configuration text, which goes to
// name in a new folder made from folderTemplate (a mkdtemp template) with an
// empty configuration folder beside it, which keeps the machine's own out, and
// the server's log. Null, with folder left empty, when no folder could be made.
inline VirtualXServer* StartConfiguredXorg(const char* folderTemplate, const std::string& name, const char* configuration,
                                           std::string& folder)
{
    std::string made = folderTemplate;
    if (mkdtemp(&made[0]) == nullptr)
        return nullptr;
    folder = made;
    std::ofstream(folder + "/" + name) << configuration;
    mkdir((folder + "/conf.d").c_str(), 0700);
    return new VirtualXServer("Xorg", {"-config", folder + "/" + name, "-configdir", folder + "/conf.d", "-logfile", folder + "/Xorg.log",
                                       "-noreset", "-novtswitch", "-sharevts", "-keeptty"});
}

// Removes what StartConfiguredXorg made (once its server has stopped).
inline void RemoveConfiguredXorgFolder(std::string& folder)
{
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
    folder.clear();
}

// Closes the connection, then stops the server.
inline void StopXServer(Display*& display, VirtualXServer*& server)
{
    if (display != nullptr)
        XCloseDisplay(display);
    display = nullptr;
    delete server;
    server = nullptr;
}

// A test suite on an X.Org server of its own (StartConfiguredXorg), started
// once for the suite and checked before each test. Configuration names the
// server's folder template (kFolderTemplate), configuration file (kFileName)
// and text (kText).
template <class Configuration>
class ConfiguredXorgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Server = StartConfiguredXorg(Configuration::kFolderTemplate, Configuration::kFileName, Configuration::kText, s_Folder);
        if (s_Server != nullptr)
            s_Display = ConnectToXServer(*s_Server);
    }
    static void TearDownTestSuite()
    {
        StopXServer(s_Display, s_Server);
        RemoveConfiguredXorgFolder(s_Folder);
    }
    void SetUp() override
    {
        ASSERT_NE(s_Server, nullptr) << "no folder for the X server's configuration";
        ASSERT_TRUE(s_Server->Started()) << s_Server->Error();
        ASSERT_NE(s_Display, nullptr) << "the X server on " << s_Server->DisplayName() << " refused the connection";
    }

    static std::string DisplayName() { return s_Server->DisplayName(); }

    static inline Display* s_Display = nullptr;
    static inline VirtualXServer* s_Server = nullptr;
    static inline std::string s_Folder;
};
