// The build settings: what the built game is made of, as the data recorded it.
//
// The scene list in build order (scene 0 is stored in "mainData", scene n in
// "level<n-1>"), the native plug-ins to load before the first scene, a few
// global switches, the engine version that wrote the data, the graphics
// interfaces to try, and per-class and per-script layout hashes that asset
// bundles are checked against. Loaded from "mainData" with the other global
// managers and never changed afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/GameManager.h"

// The order of the script-hash map: the first eight bytes read as an unsigned
// little-endian number, then the last eight likewise. Stored maps are written
// in this order, so it must not depend on the host's byte order.
struct Hash128LittleEndianLess
{
    bool operator()(const Hash128& a, const Hash128& b) const;
};

// The stored fields with their defaults; the data-folder builder and tests fill
// them before writing.
struct BuildSettingsFields
{
    typedef std::map<int32_t, Hash128> ClassHashes;
    typedef std::map<Hash128, Hash128, Hash128LittleEndianLess> ScriptHashes;

    std::vector<std::string> m_Scenes;
    std::vector<std::string> m_PreloadedPlugins;
    ClassHashes m_RuntimeClassHashes;
    ScriptHashes m_ScriptHashes;
    std::string m_AuthToken;
    std::string m_Version = "1.6.0";
    dynamic_array<int32_t> m_GraphicsAPIs;

    // The sixteen stored switches, in stored order.
    bool m_ReservedBuildFlag1 = true;
    bool m_ReservedBuildFlag2 = true;
    bool m_ReservedBuildFlag3 = false;
    bool m_ReservedBuildFlag4 = false;
    bool m_ReservedBuildFlag5 = false;
    bool m_IsEmbedded = false;
    bool m_ReservedBuildFlag6 = true;
    bool m_ReservedBuildFlag7 = true;
    bool m_ReservedBuildFlag8 = true;
    bool m_ReservedBuildFlag9 = true;
    bool m_ReservedBuildFlag10 = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_EnableMultipleDisplays = true;
    bool m_HasClusterRendering = false;
};

class BuildSettings : public GlobalGameManager, public BuildSettingsFields
{
    VEZOD_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Derives the scene file names and the numeric version.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The data file of a scene; empty for an index outside the list.
    std::string GetScenePathName(int index) const;
    // The data file of the scene of that short name; empty when there is none.
    std::string GetScenePathName(const std::string& name) const;
    // The first scene whose short name (last path component without its
    // extension) equals the name, ignoring ASCII case; -1 when none does. The
    // name is compared as given, so a path or an extension never matches.
    int GetSceneIndex(const std::string& name) const;
    // The same, logging an error when the scene is not in the build.
    int GetSceneIndexChecked(const std::string& name) const;
    // The short name of a scene as stored (case kept); empty when out of range.
    std::string GetSceneName(int index) const;
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }

    // All-zero when the class or script was not recorded.
    Hash128 GetHashOfClass(int classID) const;
    Hash128 GetHashOfScript(const Hash128& scriptHash) const;

    const std::vector<std::string>& GetScenes() const { return m_Scenes; }
    const std::vector<std::string>& GetSceneFileNames() const { return m_SceneFileNames; }
    const std::vector<std::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const std::string& GetVersion() const { return m_Version; }
    int32_t GetNumericVersion() const { return m_NumericVersion; }
    const std::string& GetAuthToken() const { return m_AuthToken; }
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    const ClassHashes& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    const ScriptHashes& GetScriptHashes() const { return m_ScriptHashes; }

    typedef BuildSettingsFields StoredFields;
    StoredFields GetStoredFields() const { return *this; }
    void SetStoredFields(StoredFields&& fields) { static_cast<BuildSettingsFields&>(*this) = std::move(fields); }

private:
    std::vector<std::string> m_SceneFileNames;
    int32_t m_NumericVersion;
};

// The manager in context slot 10. GetBuildSettings must only be called once the
// global managers are loaded.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// What loads the preloaded plug-ins when the engine runs the
// initializedPreloadedPlugins callbacks: the native plug-in loader installs it
// when it starts. Until then the callback does nothing.
typedef void (*PreloadedPluginsInitializer)();
void SetPreloadedPluginsInitializer(PreloadedPluginsInitializer initializer);
