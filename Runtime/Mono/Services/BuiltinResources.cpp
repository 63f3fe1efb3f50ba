/*
 * Finds a builtin resource by managed type and path and returns its managed wrapper, or null when
 * a step yields nothing. The entry point without a manager argument fetches the current one and
 * delegates. The requested type serves twice, first as the class ID to search under, then as a
 * filter on the wrapper found.
 */
#include "Runtime/Mono/Services/BuiltinResources.h"

#include <string>

#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"

MonoObject* GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, MonoObject* systemType, ICallString name)
{
    // Raised before anything is held: the raise does not return here.
    if (name.IsNull() || name.Length() == 0)
        Scripting::RaiseArgumentException("Invalid path");
    MonoClass* klass = systemType != nullptr ? scripting_class_from_systemtypeinstance(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    int classID = Scripting::GetClassIDFromScriptingClass(klass);
    // Tested before the cast below, so a negative ID never reaches the manager as a ClassIDType.
    if (classID < 0)
        return nullptr;
    std::string path = name.AsUTF8();
    Object* resource = manager.GetResource(static_cast<ClassIDType>(classID), path.c_str());
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(resource);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    // Accepts the exact class or a derived one: a Texture request may return a Texture2D wrapper,
    // not the reverse. The 0 leaves interfaces out of the test.
    return wrapperClass == klass || mono_class_is_subclass_of(wrapperClass, klass, 0) ? wrapper : nullptr;
}

MonoObject* GetScriptingBuiltinResource(MonoObject* systemType, ICallString name)
{
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    if (manager == nullptr)
    {
        // Repeats the delegate's path check, so a bad path raises even without a manager instead
        // of quietly giving null.
        if (name.IsNull() || name.Length() == 0)
            Scripting::RaiseArgumentException("Invalid path");
        return nullptr;
    }
    return GetScriptingBuiltinResourceFromManager(*manager, systemType, name);
}
