// Managed wrappers of engine objects: created on first request and connected to
// the object, which keeps them alive through a strong handle.
//
// The wrapper services a script needs beyond these (destroying objects, finding
// objects of a type, scriptable objects, thread attachment) come with the
// scripting object services; these few are what the host's own helpers use.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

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
