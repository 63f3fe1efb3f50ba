// The natives of VezodEngine.LODGroup: the group's fields, its LOD array in
// the managed LOD form (two floats and a Renderer array) and the global
// cross-fade animation duration.
#include <algorithm>
#include <cstring>

#include "Runtime/Bindings/Generated/ExportLODBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
// The managed LOD: two floats, then the renderer array reference.
struct ScriptingLOD
{
    float screenRelativeTransitionHeight;
    float fadeTransitionWidth;
    MonoArray* renderers;
};

float ClampUnit(float value)
{
    // NaN becomes 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
}  // namespace

void LODGroup_CUSTOM_INTERNAL_get_localReferencePoint(ReadOnlyScriptingObjectOfType<LODGroup> self, Vector3f& value)
{
    if (LODGroup* group = Bindings::Resolve(self))
        value = group->GetLocalReferencePoint();
}

void LODGroup_CUSTOM_INTERNAL_set_localReferencePoint(ReadOnlyScriptingObjectOfType<LODGroup> self, Vector3f& value)
{
    if (LODGroup* group = Bindings::Resolve(self))
        group->SetLocalReferencePoint(value);
}

float LODGroup_Get_Custom_PropSize(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    return group != nullptr ? group->GetSize() : 0.0f;
}

void LODGroup_Set_Custom_PropSize(ReadOnlyScriptingObjectOfType<LODGroup> self, float value)
{
    if (LODGroup* group = Bindings::Resolve(self))
        group->SetSize(value);
}

int LODGroup_Get_Custom_PropLodCount(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    return group != nullptr ? group->GetLODCount() : 0;
}

int LODGroup_Get_Custom_PropFadeMode(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    return group != nullptr ? group->GetFadeMode() : 0;
}

void LODGroup_Set_Custom_PropFadeMode(ReadOnlyScriptingObjectOfType<LODGroup> self, int value)
{
    LODGroup* group = Bindings::Resolve(self);
    if (group != nullptr && group->GetFadeMode() != value)
        group->SetFadeMode(value);
}

ScriptingBool LODGroup_Get_Custom_PropAnimateCrossFading(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    return Bindings::ToScripting(group != nullptr && group->GetAnimateCrossFading());
}

void LODGroup_Set_Custom_PropAnimateCrossFading(ReadOnlyScriptingObjectOfType<LODGroup> self, ScriptingBool value)
{
    LODGroup* group = Bindings::Resolve(self);
    if (group != nullptr && group->GetAnimateCrossFading() != (value != 0))
        group->SetAnimateCrossFading(value != 0);
}

ScriptingBool LODGroup_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    return Bindings::ToScripting(group != nullptr && group->GetEnabled());
}

void LODGroup_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<LODGroup> self, ScriptingBool value)
{
    if (LODGroup* group = Bindings::Resolve(self))
        group->SetEnabled(value != 0);
}

void LODGroup_CUSTOM_RecalculateBounds(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    if (LODGroup* group = Bindings::Resolve(self))
        CalculateLODGroupBoundingBox(*group);
}

MonoArray* LODGroup_CUSTOM_GetLODs(ReadOnlyScriptingObjectOfType<LODGroup> self)
{
    LODGroup* group = Bindings::Resolve(self);
    if (group == nullptr)
        return nullptr;
    ScriptingManager& scripting = GetScriptingManager();
    MonoClass* lodClass = scripting.GetCommonClasses().lod;
    MonoClass* rendererClass = scripting.ClassIDToScriptingClass(kRendererClassID);
    if (lodClass == nullptr || rendererClass == nullptr)
        return nullptr;
    const int count = group->GetLODCount();
    MonoArray* result = scripting_array_new(lodClass, sizeof(ScriptingLOD), static_cast<uintptr_t>(count));
    for (int i = 0; i < count && result != nullptr; ++i)
    {
        const LODGroup::LOD& lod = group->GetLOD(i);
        MonoArray* renderers = scripting_array_new(rendererClass, sizeof(MonoObject*), lod.renderers.size());
        for (size_t r = 0; r < lod.renderers.size() && renderers != nullptr; ++r)
        {
            const int id = lod.renderers[r].renderer.GetInstanceID();
            Renderer* renderer = id != 0 ? static_cast<Renderer*>(lod.renderers[r].renderer) : nullptr;
            Scripting::SetScriptingArrayObjectElementImpl(renderers, static_cast<intptr_t>(r), Scripting::ScriptingWrapperFor(renderer));
        }
        ScriptingLOD* element = reinterpret_cast<ScriptingLOD*>(scripting_array_element_ptr(result, i, sizeof(ScriptingLOD)));
        element->screenRelativeTransitionHeight = lod.screenRelativeHeight;
        element->fadeTransitionWidth = lod.fadeTransitionWidth;
        mono_gc_wbarrier_generic_store(&element->renderers, reinterpret_cast<MonoObject*>(renderers));
    }
    return result;
}

void LODGroup_CUSTOM_SetLODs(ReadOnlyScriptingObjectOfType<LODGroup> self, MonoArray* lods)
{
    size_t count = lods != nullptr ? scripting_array_length(lods) : 0;
    if (count > static_cast<size_t>(kMaximumLODLevels))
    {
        WarningString(Format("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping", kMaximumLODLevels).c_str());
        count = kMaximumLODLevels;
    }
    LODGroup::LODArray converted(kMemTempAlloc);
    converted.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingLOD element;
        memcpy(&element, scripting_array_element_ptr(lods, static_cast<intptr_t>(i), sizeof(ScriptingLOD)), sizeof(element));
        LODGroup::LOD& lod = converted[i];
        lod.screenRelativeHeight = ClampUnit(element.screenRelativeTransitionHeight);
        if (i > 0 && lod.screenRelativeHeight >= converted[i - 1].screenRelativeHeight)
        {
            ErrorString("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level.");
            return;
        }
        lod.fadeTransitionWidth = ClampUnit(element.fadeTransitionWidth);
        const size_t rendererCount = element.renderers != nullptr ? scripting_array_length(element.renderers) : 0;
        lod.renderers.resize_initialized(rendererCount);
        for (size_t r = 0; r < rendererCount; ++r)
        {
            MonoObject* wrapper = nullptr;
            memcpy(&wrapper, scripting_array_element_ptr(element.renderers, static_cast<intptr_t>(r), sizeof(MonoObject*)), sizeof(wrapper));
            // A null or destroyed renderer is stored as 0.
            Object* native = Bindings::CachedPtrOf(wrapper);
            lod.renderers[r].renderer = PPtr<Renderer>(native != nullptr ? native->GetInstanceID() : 0);
        }
    }
    LODGroup* group = Bindings::Resolve(self);
    if (group == nullptr)
        return;
    group->SetLODArray(converted);
    CalculateLODGroupBoundingBox(*group);
}

void LODGroup_CUSTOM_ForceLOD(ReadOnlyScriptingObjectOfType<LODGroup> self, int index)
{
    if (LODGroup* group = Bindings::Resolve(self))
        ForceLODLevel(*group, index);
}

float LODGroup_Get_Custom_PropCrossFadeAnimationDuration()
{
    LODGroupManager* manager = GetLODGroupManagerPtr();
    return manager != nullptr ? manager->GetCrossFadeAnimationDuration() : 0.0f;
}

void LODGroup_Set_Custom_PropCrossFadeAnimationDuration(float value)
{
    // NaN is refused too.
    if (!(value > 0.0f))
    {
        Scripting::SetPendingArgumentException("Duration must be positive.");
        return;
    }
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        manager->SetCrossFadeAnimationDuration(value);
}
