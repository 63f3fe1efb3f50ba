// The registry of the game's scripts: the script assets (class 115) that the
// runtime knows, looked up by class name or managed class.
#pragma once

#include <set>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/Object.h"

// A reference to a script asset, stored like every persistent reference
// ("PPtr<MonoScript>"). It resolves only to an object of the script class.
class MonoScriptPPtr
{
public:
    MonoScriptPPtr() : m_InstanceID(0) {}
    explicit MonoScriptPPtr(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    // May load the script from its file; null when it resolves to nothing.
    Object* Resolve() const;
    bool operator<(const MonoScriptPPtr& other) const { return m_InstanceID < other.m_InstanceID; }
    bool operator==(const MonoScriptPPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }

private:
    int m_InstanceID;
};


class MonoScriptManager
{
public:
    typedef std::set<MonoScriptPPtr, std::less<MonoScriptPPtr>, LabelAllocator<MonoScriptPPtr, kMemScriptManagerId> > Scripts;

    // Inserts unless present (null stores instance ID 0).
    void RegisterRuntimeScript(Object* script);
    // Walk in ascending instance-ID order; references that resolve to nothing are
    // erased on the way, and the first match wins.
    Object* FindRuntimeScript(const std::string& className);
    Object* FindRuntimeScript(const std::string& className, const std::string& nameSpace, const std::string& assemblyName);
    Object* FindRuntimeScript(MonoClass* klass);
    std::set<Object*> GetAllRuntimeScripts();

    Scripts& GetScripts() { return m_Scripts; }

private:
    template<class Predicate>
    Object* FindFirst(Predicate predicate);

    Scripts m_Scripts;
};
