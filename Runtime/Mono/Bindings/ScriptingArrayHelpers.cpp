#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"

namespace Bindings
{
size_t ScriptingArrayLength(MonoArray* array)
{
    return static_cast<size_t>(mono_array_length_safe(array));
}

MonoArray* CreateScriptingArrayFromVezodObjects(Object* const* objects, size_t count, int classID)
{
    // Made first: each wrapper is stored as soon as it exists, so none waits in
    // native memory where a collection could move it.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(classID), static_cast<int>(sizeof(void*)), count);
    for (size_t i = 0; i < count && array != nullptr; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), Scripting::ScriptingWrapperFor(objects[i]));
    return array;
}

size_t FillScriptingArrayFromInstanceIDs(MonoArray* array, const int* instanceIDs, size_t count, size_t startIndex)
{
    size_t length = ScriptingArrayLength(array);
    if (startIndex + count > length)
        ErrorString("The array is too short for the objects it was asked to hold; the rest were left out");
    size_t i = startIndex;
    for (size_t entry = 0; entry < count && i < length; ++entry, ++i)
    {
        MonoObject* wrapper = instanceIDs[entry] != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceIDs[entry]) : nullptr;
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), wrapper);
    }
    for (; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), nullptr);
    return count;
}

void StringScriptingToVector(MonoArray* array, std::vector<std::string>& result)
{
    size_t count = ScriptingArrayLength(array);
    result.resize(count);
    for (size_t i = 0; i < count; ++i)
        result[i] = MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(array, static_cast<intptr_t>(i)));
}

MonoArray* StringVectorToScripting(const std::vector<std::string>& texts)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, static_cast<intptr_t>(i),
                                                      scripting_string_new(texts[i].data(), static_cast<unsigned>(texts[i].size())));
    return array;
}

bool ScriptingClassArrayElement(MonoArray* array, size_t index, MonoObject*& element)
{
    element = Scripting::GetScriptingArrayObjectElementNoRefImpl(array, static_cast<intptr_t>(index));
    if (element != nullptr)
        return true;
    Scripting::SetPendingNullException("Element %d is null", static_cast<int>(index));
    return false;
}

MonoObject* NewScriptingClassInstance(MonoClass* klass)
{
    return scripting_object_new(klass);
}

MonoArray* NewScriptingClassArray(MonoClass* klass, size_t count)
{
    return scripting_array_new(klass, static_cast<int>(sizeof(void*)), count);
}

void SetScriptingClassArrayElement(MonoArray* array, size_t index, MonoObject* element)
{
    if (array != nullptr && index < ScriptingArrayLength(array))
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(index), element);
}
}  // namespace Bindings
