/*
 * Passes managed-wrapper calls on to the installed scripting host and gives a neutral answer when
 * there is none. The host pointer is the only state, and each function tests it on every call, so
 * installing or removing a host takes effect at once.
 */
#include "Runtime/Objects/ScriptingWrapperInterface.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IScriptingWrapperHost, s_ScriptingWrapperHost, GetScriptingWrapperHost, SetScriptingWrapperHost);

uint32_t scripting_gchandle_new(MonoObject* object)
{
    return s_ScriptingWrapperHost != nullptr ? s_ScriptingWrapperHost->GCHandleNew(object) : 0;
}

uint32_t scripting_gchandle_weak_new(MonoObject* object)
{
    return s_ScriptingWrapperHost != nullptr ? s_ScriptingWrapperHost->GCHandleWeakNew(object) : 0;
}

MonoObject* scripting_gchandle_get_target(uint32_t handle)
{
    return s_ScriptingWrapperHost != nullptr ? s_ScriptingWrapperHost->GCHandleGetTarget(handle) : nullptr;
}

void scripting_gchandle_free(uint32_t handle)
{
    // Only the host is tested, not the handle: a 0 handed out before a host was installed reaches
    // GCHandleFree unchanged.
    if (s_ScriptingWrapperHost != nullptr)
        s_ScriptingWrapperHost->GCHandleFree(handle);
}

namespace Scripting
{
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, Object* object)
{
    if (s_ScriptingWrapperHost != nullptr)
        s_ScriptingWrapperHost->SetCachedPtrOnScriptingWrapper(wrapper, object);
}

void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID)
{
    if (s_ScriptingWrapperHost != nullptr)
        s_ScriptingWrapperHost->SetInstanceIDOnScriptingWrapper(wrapper, instanceID);
}
}
