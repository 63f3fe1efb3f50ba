// Several displays for real: an X server (Xorg with the dummy video driver)
// whose one screen has three monitors side by side, as a desktop with three
// screens has. SDL sees them as three displays; the player's display table,
// the managed display list and the secondary displays' windows and contexts
// are checked against what the server shows.
#include <gtest/gtest.h>

// The engine's and SDL's headers come before the X headers, whose macros
// (None, Status, Bool) would otherwise reach them.
#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SecondaryDisplays.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/ShellServicesGL.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Platform/Window/WindowTestGL.h"
#include "Tests/Platform/Window/WindowTestSupport.h"
#include "Tests/Support/VirtualXServer.h"

namespace
{
// A bound against a hang, shared with the other player tests.
constexpr double kMultipleDisplaysTimeout = kPlayerRunTimeout;

// Monitors of 1024x768, 800x600 and 640x480, left to right.
constexpr const char* kThreeMonitorsConfiguration = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
  Option "Monitor-DUMMY0" "left"
  Option "Monitor-DUMMY1" "middle"
  Option "Monitor-DUMMY2" "right"
EndSection
Section "Monitor"
  Identifier "left"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "PreferredMode" "1024x768"
EndSection
Section "Monitor"
  Identifier "middle"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "Enable" "true"
  Option "PreferredMode" "800x600"
  Option "RightOf" "left"
EndSection
Section "Monitor"
  Identifier "right"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Option "Enable" "true"
  Option "PreferredMode" "640x480"
  Option "RightOf" "middle"
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "left"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 1024
  EndSubSection
EndSection
)";

struct ThreeMonitors
{
    static constexpr const char* kFolderTemplate = "/tmp/vezod-displays-XXXXXX";
    static constexpr const char* kFileName = "three-monitors.conf";
    static constexpr const char* kText = kThreeMonitorsConfiguration;
};

using MultipleDisplaysTest = ConfiguredXorgTest<ThreeMonitors>;
}  // namespace

TEST_F(MultipleDisplaysTest, ASecondaryDisplayGetsABorderlessWindowAndContextOnItsScreen)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();

    ASSERT_TRUE(VezodDisplayManager_Initialize());
    ASSERT_EQ(VezodDisplayManager_DisplayCount(), 3);
    struct Expected
    {
        int x, width, height;
        bool main;
    };
    const Expected expected[] = {{0, 1024, 768, true}, {1024, 800, 600, false}, {1824, 640, 480, false}};
    for (int i = 0; i < 3; ++i)
    {
        const DisplayDevice* record = VezodDisplayManager_GetDisplayDeviceAt(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->x, expected[i].x) << i;
        EXPECT_EQ(record->y, 0) << i;
        EXPECT_EQ(record->systemWidth, expected[i].width) << i;
        EXPECT_EQ(record->renderingHeight, expected[i].height) << i;
        EXPECT_EQ(record->main, expected[i].main) << i;
        EXPECT_EQ(record->active, i == 0) << i;
    }
    // The engine and the scripts see the same table through the desktop shell.
    IDesktopShell* shell = GetIDesktopShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetDisplayCount(), 3);
    int width = 0, height = 0;
    EXPECT_TRUE(shell->GetDisplayRenderingSize(2, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_FALSE(shell->HasDisplay(3));
    EXPECT_FALSE(shell->GetDisplayRenderingSize(3, width, height));
    EXPECT_FALSE(shell->IsDisplayActive(1));

    std::vector<GfxDisplayGL>& displays = GetGfxDisplaysGL();
    ASSERT_EQ(displays.size(), 3u);
    // The GL device opens displays through the shell's services. The main
    // display never gets a window of its own; no display 3 exists.
    InstallSecondaryDisplayServices();
    ISecondaryDisplaysGL* services = GetSecondaryDisplaysGL();
    ASSERT_NE(services, nullptr);
    EXPECT_FALSE(services->ActivateDisplay(0));
    EXPECT_FALSE(GfxDisplayGL_Activate(displays, 3));
    ASSERT_TRUE(services->ActivateDisplay(1));
    EXPECT_FALSE(GfxDisplayGL_Activate(displays, 1));

    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
        SDL_PumpEvents();
        return (window = FindTopLevelWindow(s_Display, "Vezod Secondary Display")) != 0;
    }));
    XWindowAttributes attributes = {};
    ASSERT_TRUE(XGetWindowAttributes(s_Display, window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    EXPECT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
        SDL_PumpEvents();
        int x = -1, y = -1;
        Window child;
        XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
        return x == 1024 && y == 0;
    }));

    // Drawn into and presented, the picture fills the second screen only.
    EXPECT_FALSE(GfxDisplayGL_Setup(displays, 0));
    EXPECT_FALSE(GfxDisplayGL_Setup(displays, 2));
    ASSERT_TRUE(GfxDisplayGL_Setup(displays, 1));
    glViewport(0, 0, 800, 600);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GfxDisplayGL_Present(displays);
    EXPECT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
        SDL_PumpEvents();
        return ReadRootPixel(s_Display, 1024 + 799, 599) == 0x00FF00;
    })) << std::hex << ReadRootPixel(s_Display, 1024 + 799, 599);
    EXPECT_EQ(ReadRootPixel(s_Display, 1024, 0), 0x00FF00u);
    EXPECT_NE(ReadRootPixel(s_Display, 1023, 300), 0x00FF00u);
    EXPECT_NE(ReadRootPixel(s_Display, 1824, 300), 0x00FF00u);

    // The shell's stop closes the displays and takes the device's services away.
    CloseSecondaryDisplays();
    EXPECT_EQ(GetSecondaryDisplaysGL(), nullptr);
    EXPECT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
        SDL_PumpEvents();
        return FindTopLevelWindow(s_Display, "Vezod Secondary Display") == 0;
    }));
    EXPECT_FALSE(GfxDisplayGL_Setup(displays, 1));
    ReleaseGLForWindowTests();
}

TEST_F(MultipleDisplaysTest, ThePlayerHandsScriptsTheDisplayListAndOpensOnTheMainDisplay)
{
    PlayerBundle bundle("ThreeDisplays");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_DISPLAY_LIST_SCRIPTS);
    const std::string config = bundle.Root() + "/config";
    bundle.MakeFolder(config);
    WindowedPlayerEnv environment(DisplayName(), config);

    PlayerProcess player(bundle, {"-screen-width", "800", "-screen-height", "600", "-screen-fullscreen", "0", "-logfile"});
    ASSERT_TRUE(player.Started());
    Window window = 0;
    ASSERT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] { return (window = FindTopLevelWindow(s_Display, "Vezod Demo")) != 0; }))
        << player.Output();
    // Centred across the first monitor, not across the whole desktop.
    EXPECT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
        int x = -1, y = -1;
        Window child;
        XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child);
        return x == 112 && y == 50;
    }));
    RequestWindowClose(s_Display, window);
    ASSERT_TRUE(player.WaitForExit(kMultipleDisplaysTimeout)) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0) << player.Output();
    EXPECT_NE(player.Output().find("Displays: 0 1 2\n"), std::string::npos) << player.Output();
}

TEST_F(MultipleDisplaysTest, TheFirstActivationPutsThePlayerInFullScreenOnItsDisplayOnce)
{
    ScopedX11Video video(DisplayName());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    ASSERT_TRUE(LoadGLEntryPointsForWindowTests());
    ASSERT_TRUE(VezodDisplayManager_Initialize());
    ScopedManager<BuildSettings> settings;
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings.Get());
    {
        ScreenManagerLinux screen;
        ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));

        // Multiple displays off: no display but the main one is there.
        settings->m_EnableMultipleDisplays = false;
        EXPECT_FALSE(VezodDisplayManager_DisplayAvailable(1));
        EXPECT_FALSE(VezodDisplayManager_DisplayActive(0));
        EXPECT_FALSE(VezodDisplayManager_ActivateDisplay(1, 0, 0, 0));
        EXPECT_FALSE(screen.IsFullScreen());

        settings->m_EnableMultipleDisplays = true;
        EXPECT_TRUE(VezodDisplayManager_DisplayAvailable(2));
        EXPECT_FALSE(VezodDisplayManager_ActivateDisplay(3, 0, 0, 0));
        // Display 0 needs no window: the player goes full screen at its desktop size.
        EXPECT_TRUE(VezodDisplayManager_ActivateDisplay(0, 0, 0, 0));
        EXPECT_TRUE(screen.IsMultiDisplayEnabled());
        EXPECT_TRUE(screen.IsFullScreen());
        EXPECT_EQ(screen.GetWidth(), 1024);
        EXPECT_EQ(screen.GetHeight(), 768);
        Window window = 0;
        ASSERT_TRUE(PlayerWindowPoll(kMultipleDisplaysTimeout, [&] {
            SDL_PumpEvents();
            XWindowAttributes attributes = {};
            window = FindTopLevelWindow(s_Display, "Vezod Player");
            int x = -1, y = -1;
            Window child;
            return window != 0 && XGetWindowAttributes(s_Display, window, &attributes) && attributes.width == 1024 && attributes.height == 768 &&
                   XTranslateCoordinates(s_Display, window, DefaultRootWindow(s_Display), 0, 0, &x, &y, &child) && x == 0 && y == 0;
        }));

        // Only the first activation switches: a player back in a window stays there.
        ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, false, 0));
        EXPECT_TRUE(VezodDisplayManager_ActivateDisplay(1, 0, 0, 0));
        EXPECT_FALSE(screen.IsFullScreen());
        // Without a GL device nothing opens the display's window: it stays inactive.
        EXPECT_FALSE(VezodDisplayManager_DisplayActive(1));
        DestroyMainContextGL();
    }
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    ReleaseGLForWindowTests();
}
