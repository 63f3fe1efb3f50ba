// The script asset (class 115): names a managed script class (assembly,
// namespace, class), the execution order of its components within every update
// pass, and a hash of its serialized properties. Awaking finds the class and
// takes a reference on the class's method cache; scripts for classes that have
// none are made at run time and registered with the script manager.
#pragma once

#include <string>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class MonoScriptCache;

class MonoScript : public TextAsset
{
    VEZOD_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    const std::string& GetScriptClassName() const override { return m_ClassName; }

    // The cache's class / script type; null / -1 without a cache.
    MonoClass* GetClass() const;
    int GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // With a cache, the instance method of that name (bases searched).
    ScriptingMethodMono FindMethod(const char* name) const;

    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    // The class name alone, or "Namespace.Class".
    std::string GetScriptFullClassName() const;
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    // Takes effect for components added to their managers afterwards.
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

    // Finds or builds and retains the cache of the given class (Renew: on a
    // script that holds none; Rebuild: releasing the one held first).
    void Renew(MonoClass* klass);
    void Rebuild(MonoClass* klass);
    // Looks the class up by the stored names; a class that is gone gives the
    // missing script's cache.
    void RebuildFromAwake();
    void Release();
    void CleanupScriptCache() { Release(); }

    void InitializeAndRegisterScript(const std::string& script, const std::string& className, const std::string& nameSpace,
                                     const std::string& assemblyName, bool isEditorScript);
    void InitializeAndRegisterScript(MonoClass* klass);

    // For tools that write script assets.
    void SetNames(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);

protected:
    void ThreadedCleanup() {}

private:
    int m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
};

// A new script asset for a class that has none: produced, identified, reset,
// registered with the script manager and awoken (so it holds its cache).
MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);

// The script class identifier "assembly:namespace:class": the assembly as the
// runtime names the class's image, nested classes as "Outer+Inner".
std::string BuildScriptClassId(MonoClass* klass);
std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& klass);
void GetScriptClassIdComponents(MonoClass* klass, std::string& assembly, std::string& nameSpace, std::string& className);
// Splits at every ':' dropping empty pieces: three pieces are assembly,
// namespace, class; two are assembly and class; any other count sets only the
// assembly (and an identifier of colons alone sets nothing).
void GetScriptClassIdComponents(const std::string& identifier, std::string& assembly, std::string& nameSpace, std::string& className);
// Null for the empty identifier, else the class in the assembly file of that
// name with ".dll" appended.
MonoClass* GetClassFromScriptClassId(const std::string& identifier);

// Looks a class up by its stored names; "Outer+Inner" is found as a nested class.
MonoClass* FindScriptClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
