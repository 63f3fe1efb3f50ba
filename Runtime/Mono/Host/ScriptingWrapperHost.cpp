#include "Runtime/Mono/Host/ScriptingWrapperHost.h"

#include <cstring>

#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace
{
class MonoScriptingWrapperHost : public IScriptingWrapperHost
{
public:
    // Wrappers are pinned: native objects keep their raw address for the
    // wrapper's whole life, and the collector moves unpinned objects.
    uint32_t GCHandleNew(MonoObject* object) override { return object != nullptr ? mono_gchandle_new(object, 1) : 0; }
    uint32_t GCHandleWeakNew(MonoObject* object) override { return object != nullptr ? mono_gchandle_new_weakref(object, 1) : 0; }
    MonoObject* GCHandleGetTarget(uint32_t handle) override { return handle != 0 ? mono_gchandle_get_target(handle) : nullptr; }
    void GCHandleFree(uint32_t handle) override
    {
        if (handle != 0)
            mono_gchandle_free(handle);
    }

    // Plain words, not references: no write barrier.
    void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, Object* object) override
    {
        int offset = GetScriptingLayout().wrapperCachedPtrOffset;
        if (wrapper != nullptr && offset >= 0)
            memcpy(reinterpret_cast<char*>(wrapper) + offset, &object, sizeof(object));
    }
    void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID) override
    {
        int offset = GetScriptingLayout().wrapperInstanceIDOffset;
        if (wrapper != nullptr && offset >= 0)
            memcpy(reinterpret_cast<char*>(wrapper) + offset, &instanceID, sizeof(instanceID));
    }
};

MonoScriptingWrapperHost s_Host;
}  // namespace

void InstallScriptingWrapperHost()
{
    SetScriptingWrapperHost(&s_Host);
}

void UninstallScriptingWrapperHost()
{
    if (GetScriptingWrapperHost() == &s_Host)
        SetScriptingWrapperHost(nullptr);
}
