// The native halves of the managed AnimationCurve's and Gradient's life: each
// managed object owns one native value, made by its constructor (Init) and
// freed by its finalizer (Cleanup), whose address it keeps in its first field.
// Script fields of these classes are read into and written from that value.
//
// Only the life-cycle calls live here; the classes' other calls belong to the
// animation and gradient binding units.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
MonoClassField* PointerField(MonoObject* self)
{
    return self != nullptr ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

template<class T>
T* GetNative(MonoObject* self, MonoClassField* field)
{
    T* native = nullptr;
    memcpy(&native, reinterpret_cast<char*>(self) + mono_field_get_offset(field), sizeof(native));
    return native;
}

template<class T>
void SetNative(MonoObject* self, MonoClassField* field, T* native)
{
    memcpy(reinterpret_cast<char*>(self) + mono_field_get_offset(field), &native, sizeof(native));
}

template<class T>
void CleanupNative(MonoObject* self)
{
    MonoClassField* field = PointerField(self);
    if (field == nullptr)
        return;
    T* native = GetNative<T>(self, field);
    SetNative<T>(self, field, nullptr);
    delete native;
}

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(Keyframe) == 16, "the managed Keyframe is four floats: time, value, in and out slope");

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    MonoClassField* field = PointerField(self);
    if (field == nullptr)
        return;
    AnimationCurveTpl<float>* curve = new AnimationCurveTpl<float>();
    SetNative(self, field, curve);
    if (keys == nullptr)
        return;
    uintptr_t count = mono_array_length(keys);
    AnimationCurveTpl<float>::KeyframeContainer& container = curve->GetKeys();
    container.resize_uninitialized(count);
    if (count > 0)
        memcpy(container.data(), scripting_array_element_ptr(keys, 0, sizeof(Keyframe)), count * sizeof(Keyframe));
    curve->InvalidateCache();
    std::sort(container.begin(), container.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve->InvalidateCache();
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<AnimationCurveTpl<float>>(self);
}

void Gradient_CUSTOM_Init(MonoObject* self)
{
    if (MonoClassField* field = PointerField(self))
        SetNative(self, field, new GradientNEW());
}

void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GradientNEW>(self);
}

void ExportNativeValueClassBindings()
{
    RegisterInternalCall("VezodEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&Gradient_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&AnimationCurve_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&AnimationCurve_CUSTOM_Cleanup));
}

MonoBindingsRegistration s_Registration(kExportGradientBindings, ExportNativeValueClassBindings);
}  // namespace
