/*
 * Connects native engine objects with their managed wrappers, in both directions. A wrapper is
 * created on first request, given the object's address and instance ID, and then cached on the
 * object, so later requests return the same one. The reverse getters read those two fields
 * straight from the managed object's memory at offsets taken from the scripting layout.
 * ScriptFieldReferenceToObject builds on this to turn a serialized instance ID into a wrapper that
 * fits the field's declared class.
 */
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace Scripting
{
MonoObject* ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // This first look takes no lock; it is repeated under the creation lock before a new wrapper
    // is connected.
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    // A script component is never given a wrapper by class ID here: it has the one already cached,
    // or null is returned.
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
    // The wrapper gets its pointer and ID before it is cached, so whoever finds it in the cache
    // under the lock finds it already connected.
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
    // A negative offset is treated as a field without a known place, and gives the same 0 as a
    // null wrapper.
    int offset = GetScriptingLayout().wrapperInstanceIDOffset;
    if (wrapper == nullptr || offset < 0)
        return 0;
    // The offset is a plain byte count into the object, so the value is copied out bytewise and
    // not read through a cast pointer.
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

MonoObject* ScriptFieldReferenceToObject(int instanceID, MonoClass* declaredClass, TransferInstructionFlags flags, const char* fieldName)
{
    // ID 0 is the empty reference and gives null without a lookup or a warning.
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    if (HasFlag(flags, kTransferOnLoadingThread))
    {
        // The main thread integrates loaded objects meanwhile: the map is read
        // under the creation lock, and a missing object is only preallocated.
        {
            AutoLockObjectCreation lock;
            object = Object::IDToPointer(instanceID);
        }
        // The lock is already released here, as its scope covers the map lookup alone.
        if (object == nullptr)
        {
            if (IPersistentManager* manager = GetPersistentManagerInterface())
                object = manager->PreallocateObjectThreaded(instanceID);
        }
    }
    else
        object = InstanceIDToObject(instanceID);
    if (object == nullptr)
        return nullptr;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    // The class test also accepts derived classes, so a field declared as a base class keeps a
    // reference to a subclass. A missing wrapper gives null silently, and a null declaredClass
    // turns the check off.
    if (wrapper == nullptr || declaredClass == nullptr || mono_object_isinst(wrapper, declaredClass) != nullptr)
        return wrapper;
    // A reference of another class in the data would put an object of the wrong
    // type into a typed field, which managed code trusts.
    std::string message = Format("The object referenced by the script field '%s' is a %s, not a %s; the field is set to null.",
                                 fieldName != nullptr ? fieldName : "", mono_class_get_name(mono_object_get_class(wrapper)),
                                 mono_class_get_name(declaredClass));
    // The instance ID ties the warning to the referenced object, not to the script that holds the
    // field.
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kWarning, instanceID);
    return nullptr;
}
