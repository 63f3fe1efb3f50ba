/*
 * Keeps a set of script references by instance ID and finds scripts by name, by full identity or
 * by managed class. Every search goes through FindFirst, which resolves each reference, drops the
 * dead ones and hands live scripts to a predicate. Lookups can therefore shrink the set.
 */
#include "Runtime/Mono/Manager/MonoScriptManager.h"

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
// Resolve answers only objects of the script class.
MonoScript& AsScript(Object& script)
{
    return static_cast<MonoScript&>(script);
}
}  // namespace

Object* MonoScriptPPtr::Resolve() const
{
    Object* object = InstanceIDToObject(m_InstanceID);
    return object != nullptr && object->IsDerivedFrom(kMonoScriptClassID) ? object : nullptr;
}

// Only the instance ID is stored, so the registry does not own the script.
void MonoScriptManager::RegisterRuntimeScript(Object* script)
{
    m_Scripts.insert(MonoScriptPPtr(script != nullptr ? script->GetInstanceID() : 0));
}

template<class Predicate>
Object* MonoScriptManager::FindFirst(Predicate predicate)
{
    for (Scripts::iterator it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        Object* script = it->Resolve();
        if (script == nullptr)
        {
            // erase returns the next iterator, so the loop must not advance again.
            it = m_Scripts.erase(it);
            continue;
        }
        if (predicate(*script))
            return script;
        ++it;
    }
    return nullptr;
}

Object* MonoScriptManager::FindRuntimeScript(const std::string& className)
{
    return FindFirst([&](Object& script) { return AsScript(script).GetScriptClassName() == className; });
}

Object* MonoScriptManager::FindRuntimeScript(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    return FindFirst([&](Object& script) {
        MonoScript& monoScript = AsScript(script);
        return monoScript.GetScriptClassName() == className && monoScript.GetNameSpace() == nameSpace &&
               monoScript.GetAssemblyName() == assemblyName;
    });
}

Object* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    // Without this test, null would match a script whose GetClass() is null.
    if (klass == nullptr)
        return nullptr;
    return FindFirst([&](Object& script) { return AsScript(script).GetClass() == klass; });
}

// The predicate stays false, so the walk covers the whole set. The result is ordered by address,
// not by instance ID.
std::set<Object*> MonoScriptManager::GetAllRuntimeScripts()
{
    std::set<Object*> scripts;
    FindFirst([&](Object& script) {
        scripts.insert(&script);
        return false;
    });
    return scripts;
}
