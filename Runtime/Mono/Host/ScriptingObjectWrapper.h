// Managed wrappers of engine objects: created on first request and connected to
// the object, which keeps them alive through a strong handle.
//
// The wrapper services a script needs beyond these (destroying objects, finding
// objects of a type, scriptable objects, thread attachment) come with the
// scripting object services; these few are what the host's own helpers use.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

class Object;

namespace Scripting
{
// The object's wrapper, made on first request; null for a null object, for an
// object whose class has no managed class and for a script behaviour (class 114),
// whose wrapper is its script instance.
MonoObject* ScriptingWrapperFor(Object* object);
// A new, unconnected wrapper of the class ID's managed class; null when none.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);
// 0 for a null wrapper.
int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper);
// The native pointer the wrapper caches; null for a null wrapper.
Object* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper);
MonoClass* ClassIDToScriptingType(int classID);
}  // namespace Scripting

// The managed object of a stored reference. 0 and objects that cannot be found
// or loaded give null. On the loading thread (kTransferOnLoadingThread) a
// missing object is preallocated instead of loaded. An object whose wrapper is
// not an instance of the declared class gives null with a warning naming the field.
MonoObject* ScriptFieldReferenceToObject(int instanceID, MonoClass* declaredClass, TransferInstructionFlags flags,
                                         const char* fieldName);
