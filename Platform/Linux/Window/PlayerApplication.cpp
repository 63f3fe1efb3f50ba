/*
 * Runs the player inside SDL's event loop. The launch opens SDL, puts the screen, shell, cursor
 * and display services in place and only then starts the engine; from there a tick of the frame
 * ticker leads to at most one frame, and events are dispatched while waiting for it. The
 * delegate's active flag and the engine's pause state together decide whether the ticker runs. A
 * window close only sets the quit flag, read after a frame, while desktop quits, signals and a
 * destroyed window go straight to the shutdown sequence, which a refused cleanup stops at its
 * first step.
 */
#include "Platform/Linux/Window/PlayerApplication.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Linux/Player/PlayerMain.h"
#include "Platform/Linux/ScreenSelector/InputConfiguration.h"
#include "Platform/Linux/ScreenSelector/ScreenSelector.h"
#include "Platform/Linux/Window/Cursors.h"
#include "Platform/Linux/Window/DisplayManager.h"
#include "Platform/Linux/Window/FrameTicker.h"
#include "Platform/Linux/Window/JoystickInput.h"
#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SecondaryDisplays.h"
#include "Platform/Linux/Window/WindowDestruction.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

namespace
{
const char* const kQuitQuestion = "Do you really want to quit?";

// Declared ahead because DoQuit calls it, while its body needs s_WindowedShell, defined after the
// delegate.
void ReleaseWindowedShell();

class PlayerAppDelegate
{
public:
    void Launch(int argc, const char** argv)
    {
        SetupVezodPlayer(false, argc, argv);
        // Set only after the setup: until then Dispatch drops events and UpdateTimer does nothing.
        m_DidStart = true;
        SDL_StartTextInput();
        UpdateTimer();
    }

    // One turn of Run without the frame timer: the events waiting, then a
    // frame; a quit the frame asks for is left to the caller.
    bool RunFrameNow()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Dispatch(event);
        UpdatePlayer(false);
        return GetPlayerQuitRequested();
    }

    // Has no way out of its own: the process ends in DoQuit's exit. When the cleanup refuses a
    // quit, DoQuit returns false and the loop carries on.
    int Run()
    {
        for (;;)
        {
            if (m_Ticker.WaitForTick([this](const SDL_Event& event) { Dispatch(event); }))
                UpdatePlayer();
            // Also between ticks: a paused player gets none, and the signal
            // must be taken before the grace period ends.
            if (TakeQuitSignalAsQuitRequest())
                DoQuit(true);
            if (TakeWindowDestroyed())
            {
                printf_console("The player's window was destroyed: quitting\n");
                DoQuit(true);
            }
        }
    }

private:
    // Restarts the ticker from the current pause state and target rate.
    void UpdateTimer()
    {
        if (!m_DidStart)
            return;
        // Resumed before the check below, which would otherwise leave the ticker stopped for a
        // player that has just regained focus.
        if (m_IsActive && GetPlayerPause() != kPlayerRunning)
            SetPlayerPause(kPlayerRunning, true);
        m_TargetFrameRate = static_cast<int>(GetActualTargetFrameRate());
        m_Ticker.Stop();
        if (GetPlayerPause() != kPlayerPaused)
            m_Ticker.Start(FrameTimerInterval(static_cast<float>(m_TargetFrameRate)));
    }

    // Input is read before PlayerLoop so that the frame sees the newest values. A paused player
    // returns early, without a frame.
    void UpdatePlayer(bool quitWhenAsked = true)
    {
        Cursors::ResetCursor();
        if (GetPlayerPause() == kPlayerPaused)
            return;
        // Only a player in the running state is paused here; another pause state is left as it is.
        if (!m_IsActive && !GetPlayerRunInBackground() && GetPlayerPause() == kPlayerRunning)
        {
            // This frame still runs; the ticks stop until the player is active again.
            SetPlayerPause(kPlayerPaused, true);
            m_Ticker.Stop();
        }
        // Follows a rate changed at run time: with 60 stored and 30 now asked for, the ticker
        // restarts at 1/30 s. A player paused just above gets no new ticks, as UpdateTimer does
        // not start the ticker for it.
        if (static_cast<float>(m_TargetFrameRate) != GetActualTargetFrameRate())
            UpdateTimer();
        InputReadMouseState();
        InputReadMousePosition();
        // The mouse is read in the background too, joysticks and the keyboard's IME mode only
        // while the player is active.
        if (m_IsActive)
        {
            InputReadJoysticks();
            InputGetKeyboardIMEMode();
        }
        PlayerLoop(false, true, nullptr);
        // Handled after the frame, so a quit asked for by the close button or during the frame
        // never cuts PlayerLoop short.
        if (quitWhenAsked && GetPlayerQuitRequested())
            DoQuit(true);
    }

    // Answers false, with none of the steps below done, when PlayerCleanup refuses. The order
    // matters: the GL contexts go before RuntimeCleanup, the shell stays set until the engine's
    // shutdown has used it, and SDL closes last because windows and contexts depend on it.
    bool DoQuit(bool exitProcess)
    {
        if (!PlayerCleanup(false))
            return false;
        PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
        CloseSecondaryDisplays();
        graphics.DestroyMainContextGL();
        if (graphics.IsMasterGraphicsContextValid())
            graphics.CleanupMasterContext();
        RuntimeCleanup();
        ReleaseWindowedShell();
        if (!exitProcess)
            return true;
        SDL_Quit();
        fflush(stdout);
        fflush(stderr);
        exit(0);
    }

    void DidBecomeActive()
    {
        // Must come before UpdateTimer, which resumes the player only when this flag is set.
        m_IsActive = true;
        UpdateTimer();
        SetPlayerFocus(true);
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetAllowCursorLock(true);
    }

    // Leaves the ticker alone: the next UpdatePlayer sees the cleared flag and pauses the player
    // unless it may run in the background.
    void DidResignActive()
    {
        m_IsActive = false;
        SetPlayerFocus(false);
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetAllowCursorLock(false);
    }

    // The window's close button asks first; the quit itself follows the frame.
    void WindowShouldClose()
    {
        // The message box blocks this thread, so the axes are cleared before it opens and not left
        // at their old values while no frames run.
        PlayerManagers::ResetInputAxes();
        if (IsQuitConfirmationDisabled() || AskToQuit())
            PlayerManagers::SetShouldQuit(true);
    }

    bool AskToQuit()
    {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        };
        ScreenManagerLinux* screen = GetScreenManagerLinux();
        SDL_MessageBoxData box = {};
        box.flags = SDL_MESSAGEBOX_WARNING;
        box.window = screen != nullptr ? screen->GetWindow() : nullptr;
        box.title = kQuitQuestion;
        box.message = "";
        box.numbuttons = 2;
        box.buttons = buttons;
        int chosen = 0;
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
        {
            // No dialog can be shown: the close goes through.
            printf_console("The quit question could not be shown (%s): quitting\n", SDL_GetError());
            return true;
        }
        // Only the Quit button has the id 1; any other result keeps the player running.
        return chosen == 1;
    }

    void ToggleFullscreen()
    {
        if (!m_DidStart)
            return;
        ScreenManager& screen = GetScreenManager();
        screen.SetIsFullScreenImmediate(!screen.IsFullScreen());
    }

    void DispatchWindowEvent(const SDL_WindowEvent& window)
    {
        ScreenManagerLinux* screen = GetScreenManagerLinux();
        // Events of any other SDL window stop here, so closing one of those does not start the
        // main window's quit question.
        if (screen == nullptr || window.windowID != screen->GetWindowID())
            return;
        switch (window.event)
        {
        case SDL_WINDOWEVENT_CLOSE: WindowShouldClose(); break;
        // SDL sends this for the player's own size changes as well; OnWindowResized ignores a size
        // that is already current, so they do not cause another switch.
        case SDL_WINDOWEVENT_SIZE_CHANGED: screen->OnWindowResized(window.data1, window.data2); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: DidBecomeActive(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: DidResignActive(); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: screen->SetDisplayIndex(window.data1); break;
        default: break;
        }
    }

    void Dispatch(const SDL_Event& event)
    {
        if (!m_DidStart)
            return;
        switch (event.type)
        {
        case SDL_QUIT:
            // The desktop's quit asks nothing; a script may still refuse it.
            DoQuit(true);
            return;
        case SDL_WINDOWEVENT: DispatchWindowEvent(event.window); return;
        case SDL_SYSWMEVENT: NoteWindowDestroyedEvent(event); return;
        case SDL_KEYDOWN:
            // Auto-repeats are left out, otherwise holding Alt+Enter would flip the mode again and
            // again. The press that toggles returns early and never reaches the player's input.
            if (event.key.repeat == 0 && (event.key.keysym.mod & KMOD_ALT) != 0 &&
                (event.key.keysym.scancode == SDL_SCANCODE_RETURN || event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
            {
                ToggleFullscreen();
                return;
            }
            break;
        default: break;
        }
        // Joystick handling gets the event first; what it does not take goes on to the general
        // input routing.
        if (!DidSendJoystickEvent(event))
            DidSendEvent(event);
    }

    bool m_DidStart = false;
    // True from the start, so frames are not held back before the first focus event.
    bool m_IsActive = true;
    // The rate the ticker was last set for, cut to an integer; UpdatePlayer compares it with the
    // current one.
    int m_TargetFrameRate = 0;
    FrameTicker m_Ticker;
};

PlayerAppDelegate s_AppDelegate;

void WindowedInputInit()
{
    InitHIDScancodeToSDL();
    InitCocoaScancodeToSDL(&SDLKeyboardLayoutLookup);
    InputInitJoysticks();
    // A resolution switch resets the input; the shutdown below removes the callback again by
    // registering null.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RegisterDidSwitchResolutions(&ResetInput);
}

void InitializeDisplayTable()
{
    VezodDisplayManager_Initialize();
}

void WindowedInputShutdown()
{
    InputShutdownJoysticks();
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RegisterDidSwitchResolutions(nullptr);
}

// What the engine's start-up, loop and shutdown ask of the open window system.
class WindowedShell : public IWindowedShell
{
public:
    void InitInput() override { WindowedInputInit(); }
    void ShutdownInput() override { WindowedInputShutdown(); }
    // The leading :: is needed: without it the method would call itself without end. The same
    // holds for the other forwards to functions of the same name.
    void ResetInput() override { ::ResetInput(); }
    void ResetInputAfterPause() override { ::ResetInput(); }
    void InitializeDisplays() override { InitializeDisplayTable(); }
    void InitDisplaysScripting() override { VezodDisplayManager_InitScripting(); }
    void ShowScreenSelector(const char* title) override { ::ShowScreenSelector(title); }
    void LoadUserConfiguredInput() override { ::LoadUserConfiguredInput(); }
    bool IsOptionKeyHeld() override { return IsAltKeyHeld(); }
    void CleanupCursors() override
    {
        // The hooks go first, so that they cannot reach cursors already cleaned up.
        Cursors::UninstallCursorHooks();
        Cursors::CleanupCursors();
    }
};

WindowedShell s_WindowedShell;

// At the end of the quit: the engine's shutdown still asks the shell to stop input
// and cursors. A shell set by someone else stays.
void ReleaseWindowedShell()
{
    if (GetIWindowedShell() == &s_WindowedShell)
        SetIWindowedShell(nullptr);
}
}  // namespace

float FrameTimerInterval(float targetFrameRate)
{
    // The cut also guards the division: 59.9 gives 59 and about 0.01695 s, while 0.5 gives 0, is
    // raised to 1 and yields one second.
    int rate = static_cast<int>(targetFrameRate);
    if (rate < 1)
        rate = 1;
    return static_cast<float>(1.0 / rate);
}

bool IsQuitConfirmationDisabled()
{
    if (HasARGV("no-quit-confirmation"))
        return true;
    const char* value = getenv("VEZOD_NO_QUIT_CONFIRMATION");
    // An empty value counts as unset. Anything else but "0" turns the question off, even "false".
    return value != nullptr && value[0] != '\0' && strcmp(value, "0") != 0;
}

int LaunchWindowedPlayer(int argc, const char** argv)
{
    // The window's close asks first; the last window closing must not quit by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // By default SDL drops joystick events while none of the program's windows has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SIGINT and SIGTERM are the player's own (QuitSignals.h), taken after
    // each frame in a window as in batch mode.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallWindowDestructionHandler();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0)
    {
        printf_console("The window system could not be opened: %s\n", SDL_GetError());
        return kNoWindowSystem;
    }
    // Without a display SDL falls back to drivers that show nothing; they are
    // used only when asked for by name (SDL_VIDEODRIVER), as tests do.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER unset or empty, a "dummy" driver means no window system; with
    // SDL_VIDEODRIVER=dummy the same driver is accepted.
    if (driver != nullptr && (asked == nullptr || asked[0] == '\0') && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0))
    {
        SDL_Quit();
        return kNoWindowSystem;
    }
    SDL_DisableScreenSaver();
    // These services must be in place before Launch, since the engine's start-up already asks for
    // them.
    SetScreenManagerFactory(&CreateScreenManagerLinux);
    SetIWindowedShell(&s_WindowedShell);
    InstallSecondaryDisplayServices();
    Cursors::InstallCursorHooks();
    s_AppDelegate.Launch(argc, argv);
    return 0;
}

bool RunWindowedPlayerFrame()
{
    return s_AppDelegate.RunFrameNow();
}

int PlayerApplicationMain(int argc, const char** argv)
{
    int launched = LaunchWindowedPlayer(argc, argv);
    if (launched != 0)
        return launched;
    return s_AppDelegate.Run();
}

void RegisterWindowedPlayer()
{
    SetWindowedApplicationMain(&PlayerApplicationMain);
}
