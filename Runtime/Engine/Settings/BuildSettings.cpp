#include "Runtime/Engine/Settings/BuildSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Engine/Settings/SettingsManagerTransfer.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BuildSettings, kObjectClassFlagsNone)

void RegisterClass_BuildSettings()
{
    RegisterInitializeClassCallback(kBuildSettingsClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_BuildSettingsRegistration(kBuildSettingsClassID, RegisterClass_BuildSettings);

namespace
{
PreloadedPluginsInitializer s_PreloadedPluginsInitializer = nullptr;

void initializedPreloadedPlugins()
{
    if (s_PreloadedPluginsInitializer != nullptr)
        s_PreloadedPluginsInitializer();
}

// Every settings object would otherwise add one more entry, and the plug-ins
// would be loaded once per entry when the list runs.
void RegisterPreloadedPluginsCallbackOnce()
{
    CallbackArray<>& list = GlobalCallbacks::Get().initializedPreloadedPlugins;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        if (list.callbacks[i] == &initializedPreloadedPlugins)
            return;
    }
    list.Register(&initializedPreloadedPlugins);
}

uint64_t LittleEndianWord(const Hash128& hash, int first)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | hash.hashData.bytes[first + i];
    return value;
}

std::string ShortSceneName(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
}  // namespace

bool Hash128LittleEndianLess::operator()(const Hash128& a, const Hash128& b) const
{
    uint64_t a0 = LittleEndianWord(a, 0), b0 = LittleEndianWord(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return LittleEndianWord(a, 8) < LittleEndianWord(b, 8);
}

void SetPreloadedPluginsInitializer(PreloadedPluginsInitializer initializer)
{
    s_PreloadedPluginsInitializer = initializer;
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NumericVersion(static_cast<int32_t>(::GetNumericVersion(m_Version)))
{
    RegisterPreloadedPluginsCallbackOnce();
}

BuildSettings::~BuildSettings() {}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    m_SceneFileNames = m_Scenes;
    if (m_Scenes.empty())
    {
        // Index 0 always exists: the first scene lives in "mainData".
        m_SceneFileNames.push_back("mainData");
        m_Scenes.push_back(std::string());
    }
    else
    {
        m_SceneFileNames[0] = "mainData";
        for (size_t i = 1; i < m_SceneFileNames.size(); ++i)
            m_SceneFileNames[i] = Format("level%d", static_cast<int>(i - 1));
    }
    m_NumericVersion = static_cast<int32_t>(::GetNumericVersion(m_Version));
}

std::string BuildSettings::GetScenePathName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_SceneFileNames.size()))
        return std::string();
    return m_SceneFileNames[index];
}

std::string BuildSettings::GetScenePathName(const std::string& name) const
{
    return GetScenePathName(GetSceneIndex(name));
}

int BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (StrICmp(ShortSceneName(m_Scenes[i]).c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int BuildSettings::GetSceneIndexChecked(const std::string& name) const
{
    int index = GetSceneIndex(name);
    if (index == -1)
        ErrorString(Format("Level %s couldn't be found because it has not been added to the build settings.\n"
                           "To add a level to the build settings use the menu File->Build Settings...",
                           name.c_str())
                        .c_str());
    return index;
}

std::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Scenes.size()))
        return std::string();
    return ShortSceneName(m_Scenes[index]);
}

Hash128 BuildSettings::GetHashOfClass(int classID) const
{
    ClassHashes::const_iterator found = m_RuntimeClassHashes.find(classID);
    return found != m_RuntimeClassHashes.end() ? found->second : Hash128();
}

Hash128 BuildSettings::GetHashOfScript(const Hash128& scriptHash) const
{
    ScriptHashes::const_iterator found = m_ScriptHashes.find(scriptHash);
    return found != m_ScriptHashes.end() ? found->second : Hash128();
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 1 has the same fields; the tolerant reader takes it as it is.
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_ReservedBuildFlag1, "reservedBuildFlag1");
    transfer.Transfer(m_ReservedBuildFlag2, "reservedBuildFlag2");
    transfer.Transfer(m_ReservedBuildFlag3, "reservedBuildFlag3");
    transfer.Transfer(m_ReservedBuildFlag4, "reservedBuildFlag4");
    transfer.Transfer(m_ReservedBuildFlag5, "reservedBuildFlag5");
    transfer.Transfer(m_IsEmbedded, "isEmbedded");
    transfer.Transfer(m_ReservedBuildFlag6, "reservedBuildFlag6");
    transfer.Transfer(m_ReservedBuildFlag7, "reservedBuildFlag7");
    transfer.Transfer(m_ReservedBuildFlag8, "reservedBuildFlag8");
    transfer.Transfer(m_ReservedBuildFlag9, "reservedBuildFlag9");
    transfer.Transfer(m_ReservedBuildFlag10, "reservedBuildFlag10");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_EnableMultipleDisplays, "enableMultipleDisplays");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

VEZOD_IMPLEMENT_SETTINGS_MANAGER_SERIALIZE(BuildSettings)

BuildSettings* GetBuildSettingsPtr()
{
    return GetManagerOfClassFromContext<BuildSettings>(ManagerContext::kBuildSettings);
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}
