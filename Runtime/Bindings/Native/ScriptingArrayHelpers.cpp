/*
 * Moves data between native code and managed Mono arrays, lists and strings. Creating helpers
 * allocate the managed array up front and fill it slot by slot through the Scripting element
 * setters. ScriptingArrayLength supplies the bound wherever an existing array is read or written.
 * The blend list filler works on a managed List by its private fields: it reuses or replaces the
 * backing array, writes the records, then updates size and version. Problems reach the caller as a
 * logged error, a pending managed exception or a null result.
 */
#include "Runtime/Bindings/Native/ScriptingArrayHelpers.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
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

// Slots before startIndex are left alone, entries go in from startIndex on, and slots after the
// last entry are set to null. With length 5, startIndex 1 and count 2, slots 1 and 2 are filled, 3
// and 4 become null and 0 keeps its value.
size_t FillScriptingArrayFromInstanceIDs(MonoArray* array, const int* instanceIDs, size_t count, size_t startIndex)
{
    size_t length = ScriptingArrayLength(array);
    if (startIndex + count > length)
        ErrorString("The array is too short for the objects it was asked to hold; the rest were left out");
    size_t i = startIndex;
    // Both bounds are needed: with length 5, startIndex 1 and count 6, the error above is logged
    // and only entries 0 to 3 are stored, in slots 1 to 4.
    for (size_t entry = 0; entry < count && i < length; ++entry, ++i)
    {
        // ID 0 stands for no object and is stored as null without a lookup.
        MonoObject* wrapper = instanceIDs[entry] != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceIDs[entry]) : nullptr;
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), wrapper);
    }
    // An array reused from an earlier call would otherwise keep its old references after the new
    // entries, and so keep those objects alive.
    for (; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i), nullptr);
    return count;
}

void StringScriptingToVector(MonoArray* array, std::vector<std::string>& result)
{
    size_t count = ScriptingArrayLength(array);
    // The vector ends up exactly as long as the array, whatever it held before; each string is
    // then overwritten.
    result.resize(count);
    for (size_t i = 0; i < count; ++i)
        result[i] = MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(array, static_cast<intptr_t>(i)));
}

MonoArray* StringVectorToScripting(const std::vector<std::string>& texts)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), texts.size());
    // The length is passed with the characters, so the text does not depend on a terminator.
    for (size_t i = 0; i < texts.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, static_cast<intptr_t>(i),
                                                      scripting_string_new(texts[i].data(), static_cast<unsigned>(texts[i].size())));
    return array;
}

// Returns true only for a non-null element. On false a managed exception is already pending, so
// the caller should stop and return rather than raise another.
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

// Slots are pointer-sized, so klass has to be a reference type; a value type would need its own
// element size.
MonoArray* NewScriptingClassArray(MonoClass* klass, size_t count)
{
    return scripting_array_new(klass, static_cast<int>(sizeof(void*)), count);
}

void SetScriptingClassArrayElement(MonoArray* array, size_t index, MonoObject* element)
{
    // A null array or an index past the end is ignored silently. As index is unsigned, a negative
    // number converted by the caller becomes huge and is rejected here too.
    if (array != nullptr && index < ScriptingArrayLength(array))
        Scripting::SetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(index), element);
}
namespace
{
// The managed blend record: the probe's wrapper, then its weight.
struct ScriptingReflectionProbeBlendInfo
{
    // This struct is laid directly over the array's element memory, so field order and size must
    // match the managed type. With 8-byte pointers an element takes 16 bytes: 8 for the reference,
    // 4 for the weight and 4 of padding.
    MonoObject* probe;
    float weight;
};

// Converts one blend record into element index of a managed item array of
// blend records: the probe's wrapper (null for no probe), stored through the
// write barrier, and the weight.
void ReflectionProbeBlendInfoToScripting(const ReflectionProbeBlendInfo& blend, MonoArray* items, size_t index)
{
    // The wrapper may allocate (and move objects): the element's address is
    // taken after it exists.
    MonoObject* probe = blend.probe != nullptr ? Scripting::ScriptingWrapperFor(blend.probe) : nullptr;
    auto* element = reinterpret_cast<ScriptingReflectionProbeBlendInfo*>(scripting_array_element_ptr(
        items, static_cast<intptr_t>(index), static_cast<int>(sizeof(ScriptingReflectionProbeBlendInfo))));
    // A plain assignment could hide the new reference from a generational collector. The weight
    // holds no reference and needs no barrier.
    mono_gc_wbarrier_generic_store(&element->probe, probe);
    element->weight = blend.weight;
}

// Mono's offset for an instance field is counted from the start of the object, header included, so
// it is added to the object pointer itself.
int BlendListIntField(MonoObject* object, MonoClassField* field)
{
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), sizeof(value));
    return value;
}

// The raw copy bypasses the write barrier, which is fine for an int but must not be used for a
// field that holds a reference.
void SetBlendListIntField(MonoObject* object, MonoClassField* field, int value)
{
    std::memcpy(reinterpret_cast<char*>(object) + mono_field_get_offset(field), &value, sizeof(value));
}

}  // namespace

// Fills a List<ReflectionProbeBlendInfo> from index 0: its item array is kept
// when it is long enough, else replaced by one of exactly the result's length;
// items past the count stay as they were.
void FillReflectionProbeBlendList(MonoObject* list, const ReflectionProbeBlendInfo* blends, size_t count)
{
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoClassField* sizeField = mono_class_get_field_from_name(listClass, "_size");
    MonoClassField* versionField = mono_class_get_field_from_name(listClass, "_version");
    MonoClass* elementClass = GetScriptingManager().GetCommonClasses().reflectionProbeBlendInfo;
    // Checked before anything is written, so a refused list is left unchanged.
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr || elementClass == nullptr)
    {
        Scripting::SetPendingArgumentException("The result must be a List<ReflectionProbeBlendInfo>");
        return;
    }
    const int elementSize = static_cast<int>(sizeof(ScriptingReflectionProbeBlendInfo));
    MonoArray* items = nullptr;
    mono_field_get_value(list, itemsField, &items);
    // For a count of 3, an item array of 8 is kept and one of 2 is replaced by an array of 3. Old
    // items need not be copied over, because the loop below writes every slot of a new array.
    if (items == nullptr || Bindings::ScriptingArrayLength(items) < count)
    {
        items = scripting_array_new(elementClass, elementSize, count);
        if (items == nullptr)
            return;
        // A reference field takes the object itself, through the write barrier.
        mono_field_set_value(list, itemsField, items);
    }
    for (size_t i = 0; i < count; ++i)
        ReflectionProbeBlendInfoToScripting(blends[i], items, i);
    SetBlendListIntField(list, sizeField, static_cast<int>(count));
    // List enumerators compare this number with the one they started from, so raising it makes a
    // running foreach fail instead of reading changed items.
    SetBlendListIntField(list, versionField, BlendListIntField(list, versionField) + 1);
}
}  // namespace Bindings
