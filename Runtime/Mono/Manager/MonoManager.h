// The scripting host's global manager (class 116, context slot 5): loads the
// engine assembly and the game's script assemblies from the data folder's
// "Managed" folder into the root domain, rebuilds what the engine caches about
// managed classes, and answers every lookup of a managed class by name.
//
// Assembly index 0 is the engine assembly ("VezodEngine.dll"), index 1 a second
// engine slot the player never loads, 2 and up the game's script assemblies in
// the order the build wrote them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/DynamicBitset.h"

// The runtime vtable of each engine class ID's managed class (null when none);
// the manager's table's first element after every rebuild.
extern MonoVTable** gClassIDToVTable;

struct DomainReloadingData
{
    uint64_t startTime = 0;
};

class MonoManager : public ScriptingManager
{
    VEZOD_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum AssemblyIndex
    {
        kEngineAssembly = 0,
        kEditorAssembly = 1,
        kScriptAssemblies = 2
    };
    enum AssemblyLoadFailure
    {
        kEverythingLoaded = 0,
        kFailedLoadingScriptAssemblies = 1,
        kFailedLoadingEngineOrEditorAssemblies = 2
    };

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The two halves of a reload.
    int ReloadAssembly();
    // What the last reload answered (kEverythingLoaded before the first); the
    // player does not start when the engine assembly failed.
    int GetLastReloadResult() const { return m_LastReloadResult; }
    // True the first time since the last reload that a script names this class
    // and finds it missing: each missing class is reported once, however many
    // copies of its script the scenes hold.
    bool NoteMissingScriptClass(const std::string& assemblyAndClass) { return m_MissingScriptClasses.insert(assemblyAndClass).second; }
    int BeginReloadAssembly(DomainReloadingData& data);
    int EndReloadAssembly(const DomainReloadingData& data, const dynamic_bitset& mask);
    // True when any requested assembly failed.
    bool LoadAssemblies(const dynamic_bitset& mask);
    dynamic_bitset GetSystemAssemblyMask(bool load) const;
    dynamic_bitset GetAvailableDllAssemblyMask() const;

    std::string GetAssemblyPath(int index) const;
    // The name, but only while its image is loaded; else "".
    std::string GetAssemblyName(int index) const;
    MonoAssembly* GetAssembly(int index) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    std::string GetAssemblyIdentifierFromImage(MonoImage* image) const;
    bool IsThisFileAnAssemblyThatCouldChange(const std::string& path) const;

    void RebuildClassIDToScriptingClass() override;
    virtual void RebuildCommonMonoClasses();
    void CleanupClassIDMaps();

    // A new wrapper of the class ID's managed class (no constructor runs); null
    // when the class has none. The ID must be below the table's size.
    MonoObject* InstantiateScriptingWrapperForClassID(int classID);

    // Class lookups by name; only GetBuiltinMonoClass reports (when a class is
    // missing and optional is false).
    MonoClass* GetMonoClass(const char* name, const char* nameSpace = "") const;
    MonoClass* GetMonoClassCaseInsensitive(const char* name, const char* nameSpace = "") const;
    std::vector<MonoClass*> GetMonoClassesCaseInsensitive(const char* name) const;
    MonoClass* GetMonoClassWithAssemblyName(const char* className, const char* nameSpace, const char* assemblyName) const;
    MonoClass* GetBuiltinMonoClass(const char* name, bool optional = false) const;
    MonoClass* GetBuiltinMonoClass(const char* name, const char* nameSpace, bool optional = false) const;

    MonoImage* GetEngineImage() const { return m_ScriptImages.empty() ? nullptr : m_ScriptImages[kEngineAssembly]; }
    MonoImage* GetImage(int index) const;
    int GetImageCount() const { return static_cast<int>(m_ScriptImages.size()); }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    static std::string GetGeneratedLogicGraphsDllName();

private:
    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    int m_LastReloadResult = kEverythingLoaded;
    std::set<std::string> m_MissingScriptClasses;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Appends to the domain-unload callbacks (at most 32); the player never runs them.
void RegisterUnloadDomainCallback(void (*callback)());

// Static methods by name, any parameter count.
MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace, const char* methodName);
// Corlib, then the loaded images.
MonoMethod* FindStaticMonoMethod(const char* nameSpace, const char* className, const char* methodName);
// The namespaces "VezodEngine", "VezodEditor" and "VezodEditorInternal" in turn.
MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName);
