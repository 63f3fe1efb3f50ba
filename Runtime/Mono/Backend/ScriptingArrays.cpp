/*
 * Creates managed arrays through the runtime and computes element addresses by hand. Element
 * access goes through scripting_array_element_ptr, which takes the data offset from the scripting
 * layout, so that layout has to be filled in before an element is touched. The reference accessors
 * reach it through Slot, which supplies the reference size as the stride. Setters pass the slot
 * address to the collector, while getters read or return it directly. New arrays belong to the
 * domain current on the calling thread.
 */
#include "Runtime/Mono/Backend/ScriptingArrays.h"

#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/MonoIncludes.h"

uintptr_t mono_array_length_safe(MonoArray* array)
{
    return array != nullptr ? mono_array_length(array) : 0;
}

uintptr_t mono_array_length_safe_wrapper(MonoArray* array)
{
    return mono_array_length_safe(array);
}

uintptr_t scripting_array_length(MonoArray* array)
{
    return mono_array_length(array);
}

uintptr_t scripting_array_length_safe(MonoArray* array)
{
    return mono_array_length_safe(array);
}

char* scripting_array_element_ptr(MonoArray* array, intptr_t index, int elementSize)
{
    // The index is pointer-sized, so the product is computed at that width. If the data offset
    // were 32, index 3 with 4-byte elements would give array + 32 + 12 = array + 44.
    return reinterpret_cast<char*>(array) + GetScriptingLayout().arrayDataOffset + index * elementSize;
}

MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank)
{
    return mono_array_class_get(elementClass, static_cast<uint32_t>(rank));
}

MonoArray* scripting_array_new(MonoClass* elementClass, int, uintptr_t count)
{
    // The unnamed size parameter can be ignored because the runtime derives the element size from
    // the class.
    return mono_array_new(mono_domain_get(), elementClass, count);
}

MonoArray* mono_array_new_2d(uintptr_t size0, uintptr_t size1, MonoClass* elementClass)
{
    uintptr_t lengths[2] = {size0, size1};
    // Null lower bounds make both dimensions start at 0; lengths lists the outermost dimension
    // first.
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* mono_array_new_3d(uintptr_t size0, uintptr_t size1, uintptr_t size2, MonoClass* elementClass)
{
    uintptr_t lengths[3] = {size0, size1, size2};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

MonoArray* scripting_array_new_2d(MonoClass* elementClass, int, uintptr_t size0, uintptr_t size1)
{
    return mono_array_new_2d(size0, size1, elementClass);
}

MonoArray* scripting_array_new_3d(MonoClass* elementClass, int, uintptr_t size0, uintptr_t size1, uintptr_t size2)
{
    return mono_array_new_3d(size0, size1, size2, elementClass);
}

int scripting_array_element_size(MonoClass* arrayClass)
{
    return mono_array_element_size(arrayClass);
}

int scripting_class_array_element_size(MonoClass* klass)
{
    return mono_class_array_element_size(klass);
}

MonoArray* scripting_cast_object_to_array(MonoObject* object)
{
    // A bare reinterpretation without a type test: the caller must already know that the object is
    // an array. Null stays null.
    return reinterpret_cast<MonoArray*>(object);
}

namespace Scripting
{
namespace
{
MonoObject** Slot(MonoArray* array, intptr_t index)
{
    return reinterpret_cast<MonoObject**>(scripting_array_element_ptr(array, index, GetScriptingLayout().referenceSize));
}
}  // namespace

void SetScriptingArrayObjectElementImpl(MonoArray* array, intptr_t index, MonoObject* object)
{
    // The barrier call performs the store itself, so no separate assignment follows.
    mono_gc_wbarrier_set_arrayref(array, Slot(array, index), object);
}

void SetScriptingArrayStringElementImpl(MonoArray* array, intptr_t index, MonoString* text)
{
    mono_gc_wbarrier_set_arrayref(array, Slot(array, index), reinterpret_cast<MonoObject*>(text));
}

void SetScriptingArrayTypeElementImpl(MonoArray* array, intptr_t index, MonoObject* type)
{
    mono_gc_wbarrier_set_arrayref(array, Slot(array, index), type);
}

MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, intptr_t index)
{
    // This is the address of the slot, not the string. Writing through it would bypass the barrier
    // that the setters use.
    return reinterpret_cast<MonoString**>(Slot(array, index));
}

MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, intptr_t index)
{
    return Slot(array, index);
}

MonoString** GetScriptingArrayStringStartImpl(MonoArray* array)
{
    // Only an address is computed; for an empty array it must not be dereferenced, since there is
    // no element 0.
    return reinterpret_cast<MonoString**>(Slot(array, 0));
}

MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array)
{
    return Slot(array, 0);
}

MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, intptr_t index)
{
    return *GetScriptingArrayStringElementImpl(array, index);
}

MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, intptr_t index)
{
    return *Slot(array, index);
}

MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, intptr_t index)
{
    return *Slot(array, index);
}
}  // namespace Scripting
