#include "Runtime/Mono/Manager/MonoScriptManager.h"

#include "Runtime/Objects/ClassIDs.h"

namespace
{
IRuntimeScriptQueries* s_Queries = nullptr;
}

IRuntimeScriptQueries* GetRuntimeScriptQueries()
{
    return s_Queries;
}

void SetRuntimeScriptQueries(IRuntimeScriptQueries* queries)
{
    s_Queries = queries;
}

Object* MonoScriptPPtr::Resolve() const
{
    Object* object = InstanceIDToObject(m_InstanceID);
    return object != nullptr && object->IsDerivedFrom(kMonoScriptClassID) ? object : nullptr;
}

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
    IRuntimeScriptQueries* queries = s_Queries;
    return FindFirst([&](Object& script) { return queries != nullptr && queries->GetScriptClassName(script) == className; });
}

Object* MonoScriptManager::FindRuntimeScript(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    IRuntimeScriptQueries* queries = s_Queries;
    return FindFirst([&](Object& script) {
        return queries != nullptr && queries->GetScriptClassName(script) == className && queries->GetNameSpace(script) == nameSpace &&
               queries->GetAssemblyName(script) == assemblyName;
    });
}

Object* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    IRuntimeScriptQueries* queries = s_Queries;
    return FindFirst([&](Object& script) { return queries != nullptr && queries->GetClass(script) == klass; });
}

std::set<Object*> MonoScriptManager::GetAllRuntimeScripts()
{
    std::set<Object*> scripts;
    FindFirst([&](Object& script) {
        scripts.insert(&script);
        return false;
    });
    return scripts;
}
