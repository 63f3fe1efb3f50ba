#include "Platform/Linux/Player/PlayerMain.h"

#include "Platform/Linux/Player/HardwareInfoReporter.h"
#include "Platform/Linux/Player/QuitSignals.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

int s_ArgC;
const char** s_ArgV;
bool g_ForceGLRefDevice;
bool g_PopUpWindow;
const char* const kWindowTitleAppend = " Configuration";

namespace
{
WindowedApplicationMain s_WindowedMain;

[[noreturn]] void FailStartup(const char* message)
{
    // Whoever started the player sees why it stopped, wherever the log goes.
    WriteToConsoleAndStandardError(message);
    // The engine is half started: job workers and the managed runtime's
    // threads run on, and the process's exit handlers would tear down the
    // runtime under them (a worker going back to sleep then crashed). Every
    // stream is flushed and the process ends at once.
    fflush(nullptr);
    _exit(1);
}

// The engine's last steps, then the process ends; nothing returns from here.
[[noreturn]] void ExitToShell()
{
    fflush(stdout);
    fflush(stderr);
    exit(0);
}

int RunBatchMode(int argc, const char** argv)
{
    SetupVezodPlayer(true, argc, argv);
    for (;;)
    {
        PlayerLoop(true, true, nullptr);
        TakeQuitSignalAsQuitRequest();
        // A quit that a script refuses keeps the frames running.
        if (GetPlayerQuitRequested() && PlayerCleanup(false))
            break;
    }
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    graphics.DestroyMainContextGL();
    if (graphics.IsMasterGraphicsContextValid())
        graphics.CleanupMasterContext();
    RuntimeCleanup();
    ExitToShell();
}
}  // namespace

void SetWindowedApplicationMain(WindowedApplicationMain main)
{
    s_WindowedMain = main;
}

bool TakeQuitSignalAsQuitRequest()
{
    int signal = TakeQuitSignal();
    if (signal == 0)
        return false;
    TimeManager* time = GetTimeManagerPtr();
    printf_console("Received signal %d after %d frames: quitting\n", signal, time != nullptr ? time->GetFrameCount() : 0);
    SetPlayerQuitRequested(true);
    return true;
}

int PlayerMain(int argc, const char** argv)
{
    // Before anything else starts threads (they inherit the signal mask the
    // watchdog is started with) and before the managed runtime takes SIGQUIT.
    InstallQuitSignals();
    // The console opens the log file ("Player.log" in the user's log folder, or
    // VEZOD_LOG_FILE) at the first print once the game's player settings are
    // loaded and allow it; until then it prints to standard output. Registered
    // by the player, not where the settings live: the tools and tests that host
    // the engine in their own process keep their standard output.
    RegisterPlayerLogSettingQuery(&GetPlayerLogSetting);
    SetupFileLimits();
    RuntimeInitialize();
    s_ArgC = argc;
    s_ArgV = argv;
    SetupArgv(argc, argv);
    // The device choice creates the OpenGL device (off screen in batch mode).
    InstallGLPlayerDevice();
    GetPlayerGraphicsServices().ParseGfxDeviceArgs();
    if (HasARGV("force-gl-ref"))
        g_ForceGLRefDevice = true;
    if (HasARGV("popupwindow"))
        g_PopUpWindow = true;
    bool batchMode = IsBatchmode();
    InitializeConsoleFromCommandLine();
    InstallHardwareInfoReporter();

    if (batchMode)
        return RunBatchMode(argc, argv);
    if (s_WindowedMain != nullptr)
    {
        int result = s_WindowedMain(argc, argv);
        if (result != kNoWindowSystem)
        {
            RuntimeCleanup();
            return result;
        }
    }
    // No window to be had: the same frames run without one.
    printf_console("No window system for the player: running in batch mode\n");
    SetIsBatchmode(true);
    return RunBatchMode(argc, argv);
}

void SetupVezodPlayer(bool batchMode, int argc, const char** argv)
{
    std::string applicationFolder = GetApplicationFolder();
    if (!applicationFolder.empty() && chdir(applicationFolder.c_str()) != 0)
        printf_console("Could not change the current directory to %s\n", applicationFolder.c_str());

    std::string dataFolder = SelectDataFolder();
    if (dataFolder.empty())
        FailStartup("Failed to locate data folder\n");

    std::vector<std::string> assemblyFolders(1, AppendPathName(dataFolder, "Managed"));
    InitializeScriptingRuntime(assemblyFolders, AppendPathName(GetApplicationPath(), "Contents/Data/Managed/etc"), argc, argv);

    if (!PlayerInitEngineNoGraphics(dataFolder, AppendPathName(GetApplicationPath(), "Contents")))
        FailStartup("Failed to initialize engine\n");
    if (!batchMode)
        DisplayScreenSelectorIfNecessary();
    if (!PlayerInitEngineGraphics(batchMode))
        FailStartup("Failed to initialize engine graphics\n");
    // Loaded with the global managers: without it no script of the game runs,
    // and a game without its scripts is not the game.
    if (DidEngineAssemblyFail())
        FailStartup("Failed to load the engine assembly \"Managed/VezodEngine.dll\": the game's scripts cannot run\n");
    if (IWindowedShell* shell = GetIWindowedShell())
        shell->InitDisplaysScripting();

    if (batchMode)
        SwitchToBatchmode();
    else
    {
        StoreScreenOptionsInPreferences(&PlayerManagers::SetPreferenceInt);
        if (!SwitchToStandaloneDefaultSettings())
            FailStartup("Vezod could not switch resolutions\n");
    }
    GetScreenManager().SetAllowCursorLock(true);
    PlayerLoadFirstScene();
    PlayerInitState();
}

void StoreScreenOptionsInPreferences(const std::function<void(const char* key, int value)>& setInt)
{
    struct ScreenOption
    {
        const char* option;
        const char* key;
        int minimum;  // the smallest value stored
    };
    static const ScreenOption kOptions[] = {
        {"screen-fullscreen", "Screenmanager Is Fullscreen mode", INT32_MIN},
        {"screen-width", "Screenmanager Resolution Width", 300},
        {"screen-height", "Screenmanager Resolution Height", 200},
        {"screen-quality", "VezodGraphicsQuality", 1},
    };
    for (const ScreenOption& option : kOptions)
    {
        std::string value = GetFirstValueForARGV(option.option);
        if (value.empty())
            continue;
        int number = static_cast<int>(StringToInt(value));
        if (number >= option.minimum)
            setInt(option.key, number);
    }
}

bool ShouldShowScreenSelector(int mode, bool optionKeyHeld, bool pressAltToDisplay, bool showSelectorOption)
{
    if (mode == 0)
        return false;
    return optionKeyHeld || !pressAltToDisplay || (mode == 2 && showSelectorOption);
}

bool DisplayScreenSelectorIfNecessary()
{
    int mode = PlayerManagers::GetDisplayResolutionDialog();
    if (mode == 0)
        return true;
    std::string title = PlayerManagers::GetProductName() + kWindowTitleAppend;
    PlayerManagers::RegisterScreenPreferenceDefaults(mode != 1);
    IWindowedShell* shell = GetIWindowedShell();
    if (shell != nullptr)
        shell->LoadUserConfiguredInput();
    bool optionKeyHeld = shell != nullptr && shell->IsOptionKeyHeld();
    if (!ShouldShowScreenSelector(mode, optionKeyHeld, PlayerManagers::GetPressAltToDisplay(), HasARGV("show-screen-selector")))
        return true;
    if (shell != nullptr)
        shell->ShowScreenSelector(title.c_str());
    else
        fprintf(stderr, "Couldn't load Screen selector nib!\n");
    return true;
}
