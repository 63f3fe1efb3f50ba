// The managed blend lists of the renderers' and terrains'
// GetClosestReflectionProbes.
#include "Runtime/Environment/ReflectionProbeBlendLists.h"

#include <cstring>

#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"

namespace
{
// The managed blend record: the probe's wrapper, then its weight.
struct ScriptingReflectionProbeBlendInfo
{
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
    mono_gc_wbarrier_generic_store(&element->probe, probe);
    element->weight = blend.weight;
}

int BlendListIntField(MonoObject* object, MonoClassField* field)
{
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), sizeof(value));
    return value;
}

void SetBlendListIntField(MonoObject* object, MonoClassField* field, int value)
{
    std::memcpy(reinterpret_cast<char*>(object) + mono_field_get_offset(field), &value, sizeof(value));
}

}  // namespace

namespace Bindings
{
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
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr || elementClass == nullptr)
    {
        Scripting::SetPendingArgumentException("The result must be a List<ReflectionProbeBlendInfo>");
        return;
    }
    const int elementSize = static_cast<int>(sizeof(ScriptingReflectionProbeBlendInfo));
    MonoArray* items = nullptr;
    mono_field_get_value(list, itemsField, &items);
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
    SetBlendListIntField(list, versionField, BlendListIntField(list, versionField) + 1);
}
}  // namespace Bindings
