// What the object model asks of the scripting host about managed wrappers.
//
// The scripting host installs itself with SetScriptingWrapperHost. Until it does,
// there are no managed objects: handles are 0, a handle has no target, and the
// wrapper setters do nothing.
#pragma once

#include <cstdint>

class Object;
typedef struct _MonoObject MonoObject;

class IScriptingWrapperHost
{
public:
    virtual ~IScriptingWrapperHost() {}

    // A strong handle that pins the wrapper.
    virtual uint32_t GCHandleNew(MonoObject* object) = 0;
    // A weak handle that tracks resurrection.
    virtual uint32_t GCHandleWeakNew(MonoObject* object) = 0;
    virtual MonoObject* GCHandleGetTarget(uint32_t handle) = 0;
    virtual void GCHandleFree(uint32_t handle) = 0;
    // The native object the wrapper points at (null detaches it).
    virtual void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, Object* object) = 0;
    // The instance ID the wrapper holds (0: the native object is destroyed).
    virtual void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID) = 0;
};

IScriptingWrapperHost* GetScriptingWrapperHost();
void SetScriptingWrapperHost(IScriptingWrapperHost* host);

uint32_t scripting_gchandle_new(MonoObject* object);
uint32_t scripting_gchandle_weak_new(MonoObject* object);
MonoObject* scripting_gchandle_get_target(uint32_t handle);
void scripting_gchandle_free(uint32_t handle);

namespace Scripting
{
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, Object* object);
void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID);
}
