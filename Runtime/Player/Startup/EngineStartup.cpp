/*
 * Brings the player up in stages, from the process runtime to the first scene. RuntimeInitialize
 * prepares memory and files; the no-graphics stage then sets up paths, classes, modules and
 * settings, and the graphics stage starts the device, checks the GPU and loads the global
 * managers. After that the screen gets its mode and the first scene loads. The web entry points
 * share the same engine halves but take their folder from the caller and load no settings. Flags
 * for the runtime and the graphics turn a repeated start or clean-up into a no-op.
 */
#include "Runtime/Player/Startup/PlayerStartup.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatExceptions.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Services/PlayerLoadingServices.h"
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Raised by RuntimeInitialize and lowered by RuntimeCleanup, so a second call of either does
// nothing.
bool s_RuntimeInitialized;
// True from the end of a successful graphics start until CleanupEngineGraphics; a start whose
// device fails leaves it false.
bool s_EngineGraphicsInitialized;
// Stays 0 unless the engine is started through the web entry points.
int gPluginVersion;

// The data folder of the process: found once, freed by the player's static clean-up.
std::string* s_DataFolder;

// Nothing to prepare, since SelectDataFolder creates the string on first use; the registration
// takes a pair of functions.
void StaticInitializePlayer(void*)
{
}

void StaticCleanupPlayer(void*)
{
    delete s_DataFolder;
    // Null makes SelectDataFolder search again if the runtime is started once more in the same
    // process.
    s_DataFolder = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_PlayerInitialization(&StaticInitializePlayer, &StaticCleanupPlayer, 0);

const char* const kMainData = "mainData";

std::string LowerCaseAscii(const std::string& text)
{
    std::string result = text;
    // The step through unsigned char keeps bytes above 127 from turning negative: where char is
    // signed, 0xC3 would otherwise be passed as -61.
    for (char& c : result)
        c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
    return result;
}

// The application folders find the data folder the way start-up does; the player has no
// company or product names for them.
class PlayerApplicationFolderHost : public IApplicationFolderHost
{
public:
    std::string GetCompanyName() override { return std::string(); }
    std::string GetProductName() override { return std::string(); }
    // The leading :: picks the free function; without it the method would call itself without end.
    std::string SelectDataFolder() override { return ::SelectDataFolder(); }
};
PlayerApplicationFolderHost s_ApplicationFolderHost;
}  // namespace

// ---------------------------------------------------------------------------
// Process runtime

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    CurrentThread::SetMainThread();
    s_RuntimeInitialized = true;
    // Memory comes first because the file system and the registered initialisers build on it.
    GetMemoryManager().StaticInitialize();
    FileSystem::Start();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SetApplicationFolderHost(&s_ApplicationFolderHost);
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    // Undoes RuntimeInitialize roughly backwards. The folder host is removed before the registered
    // clean-ups free the data folder it hands out, and the memory manager goes last because the
    // steps before it still release memory.
    SetApplicationFolderHost(nullptr);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    FileSystem::Shutdown();
    File::CleanupClass();
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().StaticDestroy();
}

bool IsRuntimeInitialized()
{
    return s_RuntimeInitialized;
}

// ---------------------------------------------------------------------------
// Data folder and built-in resources

std::string SelectDataFolder()
{
    // The string is created before the search, so the search runs once even if it fails: an empty
    // result is remembered and returned until the static clean-up. The first candidate holding a
    // mainData file wins; if the second and third both have one, the second is taken.
    if (s_DataFolder == nullptr)
    {
        s_DataFolder = new std::string();
        for (const std::string& candidate : GetDataFolderCandidates(GetApplicationPath()))
        {
            if (IsFileCreated(AppendPathName(candidate, kMainData)))
            {
                *s_DataFolder = candidate;
                break;
            }
        }
    }
    return *s_DataFolder;
}

std::string GetApplicationNativeLibsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents/Frameworks/MonoEmbedRuntime/osx");
}

void AddPathRemapsForBuiltinResources(const std::string& contentsPath)
{
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetPathRemap("library/vezod default resources", AppendPathName(contentsPath, "Resources/vezod default resources"));
    // Resolved against the current directory, which is the data folder by now.
    const std::string extra = "Resources/vezod_builtin_extra";
    // The key is the lower-cased path and the value keeps its case:
    // "resources/vezod_builtin_extra" leads to "Resources/vezod_builtin_extra", which matters on a
    // case-sensitive file system.
    persistent.SetPathRemap(LowerCaseAscii(extra), extra);
}

// ---------------------------------------------------------------------------
// Engine start without graphics

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsPath)
{
    GiveDebuggerChanceToAttachIfRequired();
    // Checked before the persistent manager and the current directory are touched, so a missing
    // file ends the start with neither set up.
    if (!IsFileCreated(AppendPathName(dataFolder, kMainData)))
    {
        printf_console("No mainData file was found, quitting player!\n");
        return false;
    }
    InitPathNamePersistentManager();
    // From here on mainData and the extra resources are named by relative paths, so the directory
    // must be set before the settings load below.
    File::SetCurrentDirectory(dataFolder);
    AddPathRemapsForBuiltinResources(contentsPath);

    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // An empty text means success; otherwise it says what went wrong and the start ends here.
    std::string error = PlayerLoadSettingsAndInput(kMainData);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    return true;
}

// Sets up everything that needs no device, in dependency order: classes are registered before they
// are initialised, and modules run before the screen, the displays and the input. No step reports
// a failure, so the answer is true whenever it returns.
bool InitializeEngineNoGraphics()
{
    // Names the calling thread as the main one again, which matters when RuntimeInitialize ran on
    // a different thread.
    CurrentThread::SetMainThread();
    InstallPlayerLoadingServices();
    InitializeBatchDelete();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InitializeAsyncReadManager();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    GetPlayerGraphicsServices().InitRenderBufferManager();
    // Modules fill the frame hooks and the module interface registry here.
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    modules.GetInitializeModuleList().Invoke();
    InitScreenManager();
    // Asked for after the modules have run, because they fill the interface registry; it may still
    // be null, and displays and input are then skipped.
    IWindowedShell* shell = GetIWindowedShell();
    if (shell != nullptr)
        shell->InitializeDisplays();
    InitFloatExceptions();
    if (shell != nullptr)
        shell->InitInput();
    // Runs the class callbacks last, once modules, screen and input are in place; the
    // post-initialise callbacks wait for the graphics start.
    Object::CallInitializeClass();
    return true;
}

// ---------------------------------------------------------------------------
// Engine start with graphics

namespace
{
// The graphics half and the GPU check, shared by the player and the embedding host.
bool InitializeGraphicsAndCheckGPU(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // An empty text means the GPU is supported. On a refusal the device is already running and the
    // graphics flag is set, so CleanupEngineGraphics can still take it down.
    std::string unsupported = GetPlayerGraphicsServices().CheckGPUSupported();
    if (!unsupported.empty())
    {
        printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    return true;
}
}

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeGraphicsAndCheckGPU(batchMode))
        return false;
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    if (IHardwareReport* report = GetIHardwareReport())
        report->ReportHardwareInfo();
    // The global managers load after the graphics are up, and the shader properties are updated
    // once they are there. As with the settings, an empty text means success.
    std::string error = PlayerLoadGlobalManagers(kMainData, 0xFFFFFFFFu);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    graphics.UpdateGlobalShaderProperties(-1.0f);
    return true;
}

bool InitializeEngineGraphics(bool batchMode)
{
    // A repeated call succeeds without starting anything, and its batchMode argument is ignored.
    if (s_EngineGraphicsInitialized)
        return true;
    printf_console("Initialize engine version: %s\n", GetEngineVersionText());
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    // The mode is set before the device is created, so the services know it when they choose how
    // to start one.
    graphics.SetGraphicsBatchMode(batchMode);
    if (!graphics.InitializeGfxDevice())
        return false;
    CreateJobSystem();
    graphics.InitShaderSystem();
    Object::CallPostInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    BuiltinResourceManager::InitializeAllResources();
    graphics.LoadDefaultShaders();
    graphics.WarmupPreloadedShaders();
    // Raised before the callbacks run, so one that calls IsEngineGraphicsInitialized gets true.
    s_EngineGraphicsInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

bool CleanupEngineGraphics()
{
    // Graphics that never started count as cleaned up, which lets CleanupEngine call this
    // unconditionally.
    if (!s_EngineGraphicsInitialized)
        return true;
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    // Shaders and built-in resources are released while the device still exists; the device goes
    // after them.
    graphics.CleanupShaders();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        resources->DestroyAllResources();
    graphics.DestroyGfxDevice();
    s_EngineGraphicsInitialized = false;
    return true;
}

// ---------------------------------------------------------------------------
// Start-of-play screen

namespace
{
// The quality level from the preferences, before the screen is set up.
void AwakeQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->AwakeFromLoad(kDefaultAwakeFromLoad);
}
}

bool SwitchToStandaloneDefaultSettings()
{
    AwakeQualitySettings();
    // Without player settings (a data folder that holds none) the screen keeps
    // the settings' own defaults: 1024 x 768 in a window.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Width and height fall back separately: the preferences first, then the player settings, then
    // the fixed number. With a stored width of 1280, no stored height and settings of 1920 x 1080,
    // a window opens at 1280 x 1080.
    int width = PlayerPrefs::GetInt(kPrefsScreenWidth, settings != nullptr ? settings->defaultScreenWidth : 1024);
    int height = PlayerPrefs::GetInt(kPrefsScreenHeight, settings != nullptr ? settings->defaultScreenHeight : 768);
    int fullScreen = PlayerPrefs::GetInt(kPrefsScreenFullscreen, settings != nullptr && settings->defaultIsFullScreen ? 1 : 0);
    ScreenManager& screen = GetScreenManager();
    if (fullScreen != 0)
    {
        // The display's own resolution, unless the preferences hold a chosen
        // size (a stored width alone is not one).
        bool native = settings != nullptr && settings->defaultIsNativeResolution;
        // With both 1280 and 720 stored, the answer is false and that size is kept. With the width
        // or the height alone, or neither, the settings' native flag decides, and if it is set the
        // display's resolution replaces both numbers.
        bool useNative = PlayerPrefs::HasKey(kPrefsScreenWidth) ? !PlayerPrefs::HasKey(kPrefsScreenHeight) && native : native;
        if (useNative)
        {
            Resolution current = screen.GetCurrentResolution();
            width = current.width;
            height = current.height;
        }
    }
    bool result = screen.SetResolutionImmediate(width, height, fullScreen != 0, 0);
    // A quality change made while graphics started (a headset device turns
    // vsync off) asked for the screen's mode again before it had one: the
    // request names the placeholder mode, which the next frame would otherwise
    // put in place of this one. It asks for this mode instead.
    if (screen.GetRequestedFullscreen() != -1)
        screen.RequestResolution(screen.GetWidth(), screen.GetHeight(), screen.IsFullScreen(), 0);
    screen.SetShowCursor(true);
    // Reports how the immediate switch went; the request made after it does not change the answer.
    return result;
}

bool SwitchToBatchmode()
{
    AwakeQualitySettings();
    return GetScreenManager().SwitchToBatchmode();
}

// ---------------------------------------------------------------------------
// First scene

void PlayerLoadFirstScene()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The managers load first, so they are present when the initialise-on-load scripts run.
    LoadManagers(&queue);
    IScriptingRuntimeHost* scripting = GetScriptingRuntimeHost();
    if (scripting != nullptr)
        scripting->ExecuteInitializeOnLoad(1);
    PlayerStartFirstScene();
    if (scripting != nullptr)
        scripting->ExecuteInitializeOnLoad(0);
}

// Resets the scene manager's record to build index 0 with empty names before loading, so nothing
// of an earlier scene is left in it. Game objects that already exist are not destroyed.
void PlayerStartFirstScene()
{
    SceneManager& scenes = GetSceneManager();
    scenes.UnloadAllScenesWithoutDestroyingGameObjects();
    scenes.SetLoadedBuildIndex(0);
    scenes.SetLoadedFromAssetBundle(false);
    scenes.SetLoadedSceneName(std::string());
    scenes.SetLateBoundSceneName(std::string());
    // The clock is reset before the load is started, without which the scene would begin with the
    // time already passed.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    // The first scene is read from mainData itself, with index 0 matching the build index set
    // above.
    scenes.LoadScene(kMainData, "sharedassets0.assets", 0, SceneManager::kLoadSceneMainData);
}

// Sends the current pause state to all objects and then sets the focus. Without a screen manager
// the player counts as focused.
void PlayerInitState()
{
    MessageData data;
    data.SetBool(gPlayerPause == kPlayerPaused);
    SendMessageToEveryone(kPlayerPause, data);
    ScreenManager* screen = GetScreenManagerPtr();
    SetPlayerFocus(screen == nullptr || screen->GetIsFocused());
}

int GetPluginVersion()
{
    return gPluginVersion;
}

// The one folder serves as both data folder and contents folder, so the default resources are
// looked for in its Resources subfolder. Unlike PlayerInitEngineNoGraphics it neither checks for
// mainData nor loads settings.
bool PlayerInitEngineWebNoGraphics(const std::string& folder, int pluginVersion)
{
    gPluginVersion = pluginVersion;
    InitPathNamePersistentManager();
    File::SetCurrentDirectory(folder);
    AddPathRemapsForBuiltinResources(folder);
    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    return true;
}

// Starts the device outside batch mode and checks the GPU, but loads no global managers and
// reports no hardware.
bool PlayerInitEngineWebGraphics()
{
    return InitializeGraphicsAndCheckGPU(false);
}

bool PlayerInitEngineWeb(const std::string& folder, int pluginVersion)
{
    // The graphics half is skipped when the first half fails.
    return PlayerInitEngineWebNoGraphics(folder, pluginVersion) && PlayerInitEngineWebGraphics();
}
