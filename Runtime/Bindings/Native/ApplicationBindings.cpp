// VezodEngine.Application and WeakListenerBindings: quitting, levels, folders,
// versions, frame rate, the log callback and the other player-wide statics.
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Bindings/Generated/ExportVezodEngineApplicationBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/UserAuthorization.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Loop/PlayerState.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/SystemInfo/RuntimePlatform.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Platform/Linux/SystemInfo/OpenURL.h"
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"

using Bindings::ToScripting;

namespace
{
// The engine version scripts read; the build settings record the one a game was built with.
const char kEngineVersion[] = "1.6.0";
// Reachable through a local network (the desktop answer).
constexpr int kReachableViaLocalAreaNetwork = 2;

bool IsLevelIndex(int index)
{
    return index >= 0 && index < PlayerGetSceneCount();
}

// Hands a log entry to Application.CallLogCallback. Managed code runs only on
// threads the runtime knows: an unattached thread (a loader or audio thread
// that never entered scripts) skips the callback instead of aborting the runtime.
void LogCallbackImplementation(const char* message, const char* stackTrace, LogType type)
{
    if (GetMonoManagerPtr() == nullptr || mono_domain_get() == nullptr || mono_vezod_thread_current() == nullptr)
        return;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().callLogCallback.IsNull())
        return;
    ScriptingInvocation invocation(manager->GetCommonClasses().callLogCallback);
    invocation.arguments.AddString(message != nullptr ? message : "");
    invocation.arguments.AddString(stackTrace != nullptr ? stackTrace : "");
    invocation.arguments.AddInt(static_cast<int>(type));
    invocation.arguments.AddBoolean(CurrentThread::IsMainThread());
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

MonoObject* WrapAsyncOperation(AsyncOperation* operation)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return Bindings::WrapAsyncOperation(operation, manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr);
}

// The persistent settings' value when the bundle names none (a data folder
// without an Info.plist).
std::string BundleValueOr(const std::string& bundleValue, std::string PlayerSettings::*setting)
{
    if (!bundleValue.empty())
        return bundleValue;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->*setting : std::string();
}

// Whether the method is one of the class's own or inherited methods. Compares
// addresses only: a pointer that names no method is never followed.
bool ClassHasMethod(MonoClass* klass, MonoMethod* candidate)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (method == candidate)
                return true;
        }
    }
    return false;
}
}  // namespace

void Application_CUSTOM_Quit() { PlayerManagers::SetShouldQuit(true); }
void Application_CUSTOM_CancelQuit() { PlayerManagers::SetShouldQuit(false); }

int Application_Get_Custom_PropLoadedLevel() { return GetSceneManager().GetLoadedBuildIndex(); }
MonoString* Application_Get_Custom_PropLoadedLevelName() { return scripting_string_new(PlayerGetLoadedSceneName()); }
MonoObject* Application_CUSTOM_LoadLevelAsync(ICallString monoLevelName, int index, ScriptingBool additive,
                                              ScriptingBool mustCompleteNextFrame)
{
    std::string name = monoLevelName.AsUTF8();
    std::string scenePath;
    std::string assetPath;
    int buildIndex = index;
    if (!GetSceneAndAssetPath(name, index, scenePath, assetPath, buildIndex))
        return nullptr;
    SceneManager::LoadingMode mode = additive != 0 ? SceneManager::kLoadSceneAdditive : SceneManager::kLoadSceneSingle;
    VezodScene* scene = nullptr;
    return WrapAsyncOperation(GetSceneManager().LoadSceneAsync(scenePath, assetPath, buildIndex, mode, mustCompleteNextFrame != 0, &scene));
}

ScriptingBool Application_CUSTOM_UnloadLevel(ICallString monoLevelName, int index)
{
    std::string name = monoLevelName.AsUTF8();
    std::string scenePath;
    std::string assetPath;
    int buildIndex = index;
    if (!GetSceneAndAssetPath(name, index, scenePath, assetPath, buildIndex))
        return 0;
    SceneManager& manager = GetSceneManager();
    VezodScene* scene = manager.FindSceneByPath(scenePath);
    return ToScripting(scene != nullptr && manager.UnloadScene(scene));
}

ScriptingBool Application_Get_Custom_PropIsLoadingLevel() { return ToScripting(GetPreloadManager().IsLoadingOrQueued()); }
int Application_Get_Custom_PropLevelCount() { return PlayerGetSceneCount(); }
// Every level of a standalone player is fully present.
float Application_CUSTOM_GetStreamProgressForLevelByName(ICallString) { return 1.0f; }
float Application_CUSTOM_GetStreamProgressForLevel(int levelIndex) { return IsLevelIndex(levelIndex) ? 1.0f : 0.0f; }
int Application_Get_Custom_PropStreamedBytes() { return 0; }
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoaded(int levelIndex) { return ToScripting(IsLevelIndex(levelIndex)); }

// A scene of the build settings, or one that a loaded asset bundle holds.
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoadedByName(ICallString levelName)
{
    std::string name = levelName.AsUTF8();
    BuildSettings* settings = GetBuildSettingsPtr();
    return ToScripting((settings != nullptr && settings->GetSceneIndex(name) != -1) || GetHasLateBoundSceneFromAssetBundle(name));
}

ScriptingBool Application_Get_Custom_PropIsPlaying() { return ToScripting(IsWorldPlaying()); }
ScriptingBool Application_Get_Custom_PropIsEditor() { return 0; }
ScriptingBool Application_Get_Custom_PropIsWebPlayer() { return ToScripting(systeminfo::IsPlatformWebPlayer(systeminfo::GetRuntimePlatform())); }
int Application_Get_Custom_PropPlatform() { return static_cast<int>(systeminfo::GetRuntimePlatform()); }
// Only names below the persistent data folder or the current folder are taken.
void Application_CUSTOM_CaptureScreenshot(ICallString filename, int superSize)
{
    QueueScreenshot(filename.AsUTF8(), superSize);
}

ScriptingBool Application_Get_Custom_PropRunInBackground() { return ToScripting(GetPlayerRunInBackground()); }
void Application_Set_Custom_PropRunInBackground(ScriptingBool value) { SetPlayerRunInBackground(value != 0); }
ScriptingBool Application_Get_Custom_PropIsBatchmode() { return ToScripting(IsBatchmode()); }
ScriptingBool Application_Get_Custom_PropIsHumanControllingUs() { return ToScripting(IsHumanControllingUs()); }
ScriptingBool Application_Get_Custom_PropIsRunningUnitTests() { return ToScripting(IsRunningUnitTests()); }
ScriptingBool Application_CUSTOM_HasARGV(ICallString name) { return ToScripting(HasARGV(name.AsUTF8())); }

MonoString* Application_CUSTOM_GetValueForARGV(ICallString name)
{
    std::string option = name.AsUTF8();
    if (!HasARGV(option))
        return scripting_string_new("");
    std::vector<std::string> values = GetValuesForARGV(option);
    return scripting_string_new(values.empty() ? std::string() : values[0]);
}

void Application_CUSTOM_DontDestroyOnLoad(ReadOnlyScriptingObjectOfType<Object> mono)
{
    if (Object* object = mono.GetPtr())
        DontDestroyOnLoad(*object);
}

MonoString* Application_Get_Custom_PropDataPath() { return scripting_string_new(GetAppDataPath()); }
MonoString* Application_Get_Custom_PropStreamingAssetsPath() { return scripting_string_new(GetStreamingAssetsPath()); }
MonoString* Application_Get_Custom_PropPersistentDataPath() { return scripting_string_new(GetPersistentDataPathApplicationSpecific()); }
MonoString* Application_Get_Custom_PropTemporaryCachePath() { return scripting_string_new(GetTemporaryCachePathApplicationSpecific()); }

MonoString* Application_Get_Custom_PropSrcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->srcValue : std::string());
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->absoluteURL : std::string());
}

// No host page exists: the script text is only logged.
void Application_CUSTOM_Internal_ExternalCall(ICallString script)
{
    std::string message = "External Call: " + script.AsUTF8();
    LogString(message.c_str());
}

MonoString* Application_Get_Custom_PropVezodVersion() { return scripting_string_new(kEngineVersion); }
int Application_CUSTOM_GetBuildVezodVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetNumericVersion() : 0;
}
int Application_CUSTOM_GetNumericVezodVersion(ICallString version) { return static_cast<int>(GetNumericVersion(version.AsUTF8())); }
MonoString* Application_Get_Custom_PropVersion()
{
    return scripting_string_new(BundleValueOr(GetApplicationInfo().GetVersion(), &PlayerSettings::bundleVersion));
}

MonoString* Application_Get_Custom_PropBundleIdentifier()
{
    return scripting_string_new(BundleValueOr(GetApplicationInfo().GetBundleIdentifier(), &PlayerSettings::bundleIdentifier));
}

int Application_Get_Custom_PropInstallMode() { return 0; }

int Application_Get_Custom_PropSandboxType()
{
    static const int s_Type = [] {
        struct stat info;
        bool folder = stat("/private/var/lib/", &info) == 0 && S_ISDIR(info.st_mode);
        return folder || access("/bin/bash", R_OK) == 0 ? 1 : 2;
    }();
    return s_Type;
}

MonoString* Application_Get_Custom_PropProductName()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->productName : std::string());
}

MonoString* Application_Get_Custom_PropCompanyName()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->companyName : std::string());
}

MonoString* Application_Get_Custom_PropCloudProjectId()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return scripting_string_new(settings != nullptr ? settings->cloudProjectId : std::string());
}

ScriptingBool Application_Get_Custom_PropWebSecurityEnabled() { return 0; }
MonoString* Application_Get_Custom_PropWebSecurityHostUrl() { return scripting_string_new(""); }

// The platform opener takes http, https and mailto only and runs no shell.
void Application_CUSTOM_OpenURL(ICallString url)
{
    OpenURL(url.AsUTF8());
}

// Ends the process on request, for crash-reporting checks.
void Application_CUSTOM_CommitSuicide(int mode)
{
    if (mode == 0)
    {
        printf_console("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        std::raise(SIGSEGV);
    }
    else if (mode == 1)
    {
        ErrorString("Intentionally caused fatal error");
    }
    else if (mode == 2)
    {
        std::abort();
    }
}

int Application_Get_Custom_PropTargetFrameRate() { return GetTargetFrameRateFromScripting(); }
void Application_Set_Custom_PropTargetFrameRate(int value) { SetTargetFrameRate(value); }
int Application_Get_Custom_PropSystemLanguage() { return systeminfo::GetSystemLanguage(); }

void Application_CUSTOM_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded)
{
    RegisterLogCallback(defined != 0 ? &LogCallbackImplementation : nullptr, threaded != 0);
}

int Application_Get_Custom_PropStackTraceLogType() { return static_cast<int>(GetStackTraceLogType()); }
void Application_Set_Custom_PropStackTraceLogType(int value) { SetStackTraceLogType(static_cast<StackTraceLogType>(value)); }
int Application_Get_Custom_PropBackgroundLoadingPriority() { return static_cast<int>(GetPreloadManager().GetThreadPriority()); }
void Application_Set_Custom_PropBackgroundLoadingPriority(int value) { GetPreloadManager().SetThreadPriority(static_cast<ThreadPriority>(value)); }
int Application_Get_Custom_PropInternetReachability() { return kReachableViaLocalAreaNetwork; }

MonoObject* Application_CUSTOM_RequestUserAuthorization(int mode)
{
    return WrapAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(static_cast<uint32_t>(mode)));
}

ScriptingBool Application_CUSTOM_HasUserAuthorization(int mode)
{
    return ToScripting(GetUserAuthorizationManager().HasUserAuthorization(static_cast<uint32_t>(mode)));
}

void Application_CUSTOM_ReplyToUserAuthorizationRequest(ScriptingBool reply, ScriptingBool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0, remember != 0);
}

int Application_CUSTOM_GetUserAuthorizationRequestMode_Internal()
{
    return static_cast<int>(GetUserAuthorizationManager().GetRequestedModes());
}

ScriptingBool Application_Get_Custom_PropSubmitAnalytics()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return ToScripting(settings != nullptr && settings->GetSubmitAnalytics());
}

// The handle comes from the script: its target must be an array of pointer-sized
// method handles, and each one must be a method of the target's class before it
// is invoked. One that throws is logged and the next still runs.
void WeakListenerBindings_CUSTOM_InvokeCallbacks(MonoObject* inst, void* gchandle, MonoArray* parameters)
{
    if (inst == nullptr)
        return;
    uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gchandle));
    MonoObject* target = handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
    if (target == nullptr)
        return;
    MonoClass* arrayClass = mono_object_get_class(target);
    if (mono_class_get_rank(arrayClass) != 1 || mono_class_get_element_class(arrayClass) != mono_get_intptr_class())
    {
        ErrorString("WeakListenerBindings.InvokeCallbacks: the handle does not hold an array of method handles");
        return;
    }
    MonoArray* methods = reinterpret_cast<MonoArray*>(target);
    MonoClass* instanceClass = mono_object_get_class(inst);
    for (uintptr_t i = 0; i < mono_array_length(methods); ++i)
    {
        MonoMethod* method = mono_array_get(methods, MonoMethod*, i);
        if (method == nullptr || !ClassHasMethod(instanceClass, method))
        {
            ErrorString("WeakListenerBindings.InvokeCallbacks: a listener is not a method of its target");
            continue;
        }
        MonoObject* exception = nullptr;
        mono_runtime_invoke_array(method, inst, parameters, &exception);
        if (exception != nullptr)
            Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "Error Invoking VezodEvent");
    }
}
