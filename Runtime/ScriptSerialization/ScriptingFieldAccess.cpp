/*
 * Does the managed-memory work behind the script field commands, mostly as thin calls into the
 * scripting backend. References move through one load and one store function, and
 * GetOrCreateObjectStoredInField builds on both to fill null fields. Value wrappers are resolved
 * to native objects by finding the field that holds the pointer, without relying on a field name.
 * The state kept between calls is a mutex-guarded set of classes already reported, so a repeated
 * failure does not flood the log.
 */
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"

#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManagerInterface.h"

int ScriptingObjectHeaderSize()
{
    return GetScriptingLayout().objectHeaderSize;
}

MonoObject* LoadScriptingReference(const void* address)
{
    MonoObject* value;
    memcpy(&value, address, sizeof(value));
    return value;
}

void StoreScriptingReference(void* address, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(address, value);
}

MonoObject* NewScriptingObjectConstructed(MonoClass* klass)
{
    MonoObject* object = klass != nullptr ? scripting_object_new(klass) : nullptr;
    // scripting_object_new runs no constructor; that happens here, so the object must exist first.
    // A null class or a failed allocation passes through as null.
    if (object != nullptr)
        Scripting::RuntimeObjectInitLogException(object);
    return object;
}

MonoObject* NewScriptingObjectUnconstructed(MonoClass* klass)
{
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

GeneralMonoObject GetOrCreateObjectStoredInField(const GeneralMonoObject& holder, int offset, MonoClass* fieldClass, bool store)
{
    if (holder.data == nullptr)
        return {true, nullptr, nullptr};
    char* address = ScriptingFieldAddress(holder, offset);
    MonoObject* object = LoadScriptingReference(address);
    if (object == nullptr)
    {
        // With store false the new object is not linked to the holder: the caller gets default
        // values to work on while the field itself stays null. If no object can be made, the
        // result has null data but still names fieldClass, unlike the result for a missing holder.
        object = NewScriptingObjectConstructed(fieldClass);
        if (store && object != nullptr)
            StoreScriptingReference(address, object);
    }
    return {true, object, fieldClass};
}

namespace
{
Mutex s_ReportMutex;

// True the first time a key is reported.
bool FirstReport(const void* key)
{
    static std::set<const void*>* reported = new std::set<const void*>();
    AutoLock lock(s_ReportMutex);
    return reported->insert(key).second;
}

// The offset of the first instance field of the class or of its nearest base
// that declares one: the native-pointer field of the value wrappers.
int FirstInstanceFieldOffset(MonoClass* klass)
{
    // A class that declares only static fields, or none, is passed over for its base. If the whole
    // chain has no instance field, the result is -1.
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            // 0x10 is the static attribute bit; a static field has no place inside the object.
            if ((mono_field_get_flags(field) & 0x10) == 0)
                return static_cast<int>(mono_field_get_offset(field));
        }
    }
    return -1;
}
}  // namespace

void* NativeObjectOfScriptingWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(wrapper);
    int offset = FirstInstanceFieldOffset(klass);
    void* native = nullptr;
    if (offset >= 0)
        memcpy(&native, reinterpret_cast<char*>(wrapper) + offset, sizeof(native));
    // The class is entered in the set only when the pointer is null, as the left side is tested
    // first. Later wrappers of that class still return null, but silently.
    if (native == nullptr && FirstReport(klass))
    {
        std::string message = Format("A managed %s holds no native object; script fields of this class are not transferred.",
                                     mono_class_get_name(klass));
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
    }
    return native;
}

int InstanceIDOfScriptingReference(MonoObject* wrapper)
{
    return Scripting::GetInstanceIDFromScriptingWrapper(wrapper);
}

MonoObject* NewScriptingStringFromText(const char* text)
{
    return reinterpret_cast<MonoObject*>(scripting_string_new(text));
}

void ScriptingStringToNative(MonoObject* text, ScriptingTempString& output)
{
    output.clear();
    if (text == nullptr)
        return;
    std::string utf8 = scripting_cpp_string_for(reinterpret_cast<MonoString*>(text));
    // Assigning from c_str() cuts at the first zero byte: a text of 'ab', a zero and 'cd' is
    // stored as 'ab'.
    output.assign(utf8.c_str());
}

MonoArray* NewScriptingArray(MonoClass* elementClass, int count)
{
    // The count must not be negative: -1, which ArrayInfo uses for a missing array, would turn
    // into the largest uintptr_t.
    return scripting_array_new(elementClass, 0, static_cast<uintptr_t>(count));
}

int ScriptingArrayLength(MonoArray* array)
{
    return static_cast<int>(scripting_array_length(array));
}

char* ScriptingArrayElementAddress(MonoArray* array, int index, int elementSize)
{
    return scripting_array_element_ptr(array, index, elementSize);
}

MonoObject* LoadScriptingArrayElement(MonoArray* array, int index)
{
    return Scripting::GetScriptingArrayObjectElementNoRefImpl(array, index);
}

void StoreScriptingArrayElement(MonoArray* array, int index, MonoObject* value)
{
    Scripting::SetScriptingArrayObjectElementImpl(array, index, value);
}

bool ScriptingClassIsValueType(MonoClass* klass)
{
    return scripting_class_is_valuetype(klass);
}

int ScriptingClassArrayElementSize(MonoClass* klass)
{
    return scripting_class_array_element_size(klass);
}

void InvokeSerializationCallback(ScriptingMethodMono method, void* target)
{
    ScriptingInvocationNoArgs invocation(method);
    // For a struct the target is raw data without a header; the cast merely passes the address on.
    invocation.object = static_cast<MonoObject*>(target);
    invocation.Invoke();
}

void InvokeGUIStyleAfterDeserialize(MonoObject* style)
{
    if (style == nullptr)
        return;
    MonoClass* styleClass = GetScriptingManager().GetCommonClasses().guiStyle;
    // The method is looked up on the engine's common GUIStyle class, not on the class of the given
    // object.
    ScriptingMethodMono method =
        Scripting::GetMethodWithSearchOptions(styleClass, "InternalOnAfterDeserialize", ScriptingMethodFiltering::kInstanceOnly);
    if (!method.IsNull())
        InvokeSerializationCallback(method, style);
}

void ReportResourceImageScriptField(const char* fieldName)
{
    std::string message = Format("The script field '%s' cannot take its elements from a resource image; it is not read.",
                                 fieldName != nullptr ? fieldName : "");
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
}

void ReportMissingNestedObject(const char* fieldName)
{
    std::string message = Format("No object could be made for the script field '%s'; its fields are not transferred.",
                                 fieldName != nullptr ? fieldName : "");
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
}
