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
