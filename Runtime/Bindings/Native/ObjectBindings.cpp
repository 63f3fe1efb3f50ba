// VezodEngine.Object: cloning, destruction, the search for live objects, name,
// hide flags, text form and instance-ID existence.
#include "Runtime/Bindings/Generated/ExportVezodEngineObjectBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Loop/PlayerState.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/PPtr.h"

using Bindings::Resolve;

MonoObject* Object_CUSTOM_Internal_CloneSingle(ReadOnlyScriptingObjectOfType<Object> data)
{
    // CloneObject takes a reference, so the original must be resolved and tested before it is
    // dereferenced.
    Object* original = Resolve(data);
    return original != nullptr ? Scripting::ScriptingWrapperFor(CloneObject(*original)) : nullptr;
}

MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ReadOnlyScriptingObjectOfType<Object> data, Vector3f& pos, Quaternionf& rot)
{
    Object* original = Resolve(data);
    // As the plain clone, but position and rotation go to InstantiateObject together with the
    // original.
    return original != nullptr ? Scripting::ScriptingWrapperFor(InstantiateObject(*original, pos, rot)) : nullptr;
}

// A destroyed wrapper still carries its old instance ID, which names nothing now.
void Object_CUSTOM_Destroy(ReadOnlyScriptingObjectOfType<Object> obj, float t)
{
    // The target is named by instance ID and not by native pointer, so this call works from the
    // wrapper alone. The delay is passed on unchecked.
    Scripting::DestroyObjectFromScripting(PPtr<Object>(Scripting::GetInstanceIDFromScriptingWrapper(obj.GetScriptingObject())), t);
}

// A second name for Destroy, with the same delay and the same handling of dead wrappers.
void Object_CUSTOM_DestroyObject(ReadOnlyScriptingObjectOfType<Object> obj, float t)
{
    Object_CUSTOM_Destroy(obj, t);
}

void Object_CUSTOM_DestroyImmediate(ReadOnlyScriptingObjectOfType<Object> obj, ScriptingBool)
{
    // GetPtr is used without Resolve, so an object that is already gone is skipped. The unnamed
    // flag has no effect.
    if (Object* native = obj.GetPtr())
        Scripting::DestroyObjectFromScriptingImmediate(native);
}

MonoArray* Object_CUSTOM_FindObjectsOfType(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindActiveSceneObjects);
}

MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoObject* type)
{
    // The same filter as in FindObjectsOfType, so both calls run the same search.
    return Scripting::FindObjectsOfType(type, Scripting::kFindActiveSceneObjects);
}

MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    // Here the filter is the one for assets.
    return Scripting::FindObjectsOfType(type, Scripting::kFindAssets);
}

MonoString* Object_Get_Custom_PropName(ReadOnlyScriptingObjectOfType<Object> self)
{
    Object* object = Resolve(self);
    return object != nullptr ? scripting_string_new(object->GetName()) : nullptr;
}

void Object_Set_Custom_PropName(ReadOnlyScriptingObjectOfType<Object> self, ICallString value)
{
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer
    // given to SetName is valid only during the call.
    if (Object* object = Resolve(self))
        object->SetName(value.AsUTF8().c_str());
}

void Object_CUSTOM_DontDestroyOnLoad(ReadOnlyScriptingObjectOfType<Object> target)
{
    if (Object* object = target.GetPtr())
        DontDestroyOnLoad(*object);
}

int Object_Get_Custom_PropHideFlags(ReadOnlyScriptingObjectOfType<Object> self)
{
    Object* object = Resolve(self);
    return object != nullptr ? object->GetHideFlags() : 0;
}

void Object_Set_Custom_PropHideFlags(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    if (Object* object = Resolve(self))
        object->SetHideFlags(value);
}

MonoString* Object_CUSTOM_ToString(ReadOnlyScriptingObjectOfType<Object> self)
{
    // The pointer is not checked here: a null one goes on to VezodObjectToString, which decides
    // its text.
    return scripting_string_new(VezodObjectToString(self.GetPtr()));
}

ScriptingBool Object_CUSTOM_DoesObjectWithInstanceIDExist(int instanceID)
{
    // ID 0 stands for no object and is answered before any lock is taken.
    if (instanceID == 0)
        return 0;
    {
        // The lock covers only the lookup in memory. The inner block ends before IsObjectAvailable
        // runs, so that call is made without it.
        AutoLockObjectCreation lock;
        if (Object::IDToPointer(instanceID) != nullptr)
            return 1;
    }
    // An ID that has no object in memory may still be available, so the lookup's failure alone is
    // not a "no".
    return Bindings::ToScripting(IsObjectAvailable(instanceID));
}
