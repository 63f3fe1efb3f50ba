#include "Runtime/Objects/ComponentScriptingInterface.h"

static IComponentScriptingHost* s_ComponentScriptingHost = nullptr;

IComponentScriptingHost* GetComponentScriptingHost()
{
    return s_ComponentScriptingHost;
}

void SetComponentScriptingHost(IComponentScriptingHost* host)
{
    s_ComponentScriptingHost = host;
}

static IScriptBehaviourHost* s_ScriptBehaviourHost = nullptr;

IScriptBehaviourHost* GetScriptBehaviourHost()
{
    return s_ScriptBehaviourHost;
}

void SetScriptBehaviourHost(IScriptBehaviourHost* host)
{
    s_ScriptBehaviourHost = host;
}
