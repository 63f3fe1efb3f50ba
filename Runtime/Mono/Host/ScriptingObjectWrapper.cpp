#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"

#include <cstring>

#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace Scripting
{
MonoObject* ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    if (object->GetClassID() == kMonoBehaviourClassID)
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    AutoLockObjectCreation lock;
    // Another thread may have connected one meanwhile; the new one is left to
    // the collector.
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    SetCachedPtrOnScriptingWrapper(wrapper, object);
    SetInstanceIDOnScriptingWrapper(wrapper, object->GetInstanceID());
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->InstantiateScriptingWrapperForClassID(classID) : nullptr;
}

int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper)
{
    int offset = GetScriptingLayout().wrapperInstanceIDOffset;
    if (wrapper == nullptr || offset < 0)
        return 0;
    int instanceID;
    memcpy(&instanceID, reinterpret_cast<const char*>(wrapper) + offset, sizeof(instanceID));
    return instanceID;
}

Object* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
    int offset = GetScriptingLayout().wrapperCachedPtrOffset;
    if (wrapper == nullptr || offset < 0)
        return nullptr;
    Object* object;
    memcpy(&object, reinterpret_cast<const char*>(wrapper) + offset, sizeof(object));
    return object;
}

MonoClass* ClassIDToScriptingType(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}
}  // namespace Scripting
