// The native halves of the life of the managed AnimationCurve, Gradient,
// RectOffset and GUIStyle: each managed object owns one native value, made by
// its constructor (Init) and freed by its finalizer (Cleanup), whose address it
// keeps in its first field. Script fields of these classes are read into and
// written from that value.
//
// Only the life-cycle calls (and the style's font, which its managed side
// takes after a read) live here; the classes' other calls belong to the
// animation, gradient and immediate-mode GUI binding units.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ScriptSerialization/GUIStyleData.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"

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
    if (count == 0)
        return;
    // Sorted by the curve, which leaves out (with a warning) keys whose time a
    // script set to something that is not a finite number.
    const Keyframe* first = reinterpret_cast<const Keyframe*>(scripting_array_element_ptr(keys, 0, sizeof(Keyframe)));
    curve->Assign(first, static_cast<int>(count < static_cast<uintptr_t>(INT32_MAX) ? count : INT32_MAX));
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

void RectOffset_CUSTOM_Init(MonoObject* self)
{
    if (MonoClassField* field = PointerField(self))
        SetNative(self, field, new RectOffset());
}

void RectOffset_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<RectOffset>(self);
}

void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    if (MonoClassField* field = PointerField(self))
        SetNative(self, field, new GUIStyle());
}

void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GUIStyle>(self);
}

// The managed object of the style's font reference; null for none and for an
// object that is gone.
MonoObject* GUIStyle_CUSTOM_GetFontInternal(MonoObject* self)
{
    MonoClassField* field = PointerField(self);
    GUIStyle* style = field != nullptr ? GetNative<GUIStyle>(self, field) : nullptr;
    if (style == nullptr || style->m_Font.GetInstanceID() == 0)
        return nullptr;
    return ScriptFieldReferenceToObject(style->m_Font.GetInstanceID(), GetScriptingManager().GetCommonClasses().engineObject,
                                        kNoTransferInstructionFlags, "m_Font");
}

void ExportNativeValueClassBindings()
{
    RegisterInternalCall("VezodEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&Gradient_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&AnimationCurve_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&AnimationCurve_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.RectOffset::Init", reinterpret_cast<const void*>(&RectOffset_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&RectOffset_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.GUIStyle::Init", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.GUIStyle::GetFontInternal", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_GetFontInternal));
}

MonoBindingsRegistration s_Registration(kExportGradientBindings, ExportNativeValueClassBindings);
}  // namespace
