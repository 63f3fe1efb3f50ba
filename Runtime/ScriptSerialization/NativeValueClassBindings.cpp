// The native half of the managed Gradient: each managed object owns one
// native gradient, made by its constructor (Init) and freed by its finalizer
// (Cleanup), whose address it keeps in its first field. Script fields of the
// class are read into and written from that value.
//
// The managed AnimationCurve, which script fields hold the same way, is the
// animation binding unit's (its Init and Cleanup among them). RectOffset and
// GUIStyle are the immediate-mode GUI's.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Looks the field up by name on the object's own class at each call. Null means either no object
// or no such field, so callers cover both with one test.
MonoClassField* PointerField(MonoObject* self)
{
    return self != nullptr ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

// Copies the pointer out of the managed object: the offset counts from the object's start, so it
// is added to self in bytes. Neither argument is checked, so callers pass only a field that
// PointerField found.
template<class T>
T* GetNative(MonoObject* self, MonoClassField* field)
{
    T* native = nullptr;
    memcpy(&native, reinterpret_cast<char*>(self) + mono_field_get_offset(field), sizeof(native));
    return native;
}

// Stores the address alone; freeing a value held before is left to the caller, as in
// CleanupNative.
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
    // Clears the field before the delete, so the managed object does not keep a freed address. A
    // repeated cleanup then deletes null, which does nothing, and a later GradientOf raises its
    // exception.
    SetNative<T>(self, field, nullptr);
    delete native;
}

// Without the field no gradient is made, as nothing could hold its address for Cleanup to free.
void Gradient_CUSTOM_Init(MonoObject* self)
{
    if (MonoClassField* field = PointerField(self))
        SetNative(self, field, new GradientNEW());
}

void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GradientNEW>(self);
}

// The receiver's gradient, or null after the "GetRef" exception (pending).
GradientNEW* GradientOf(MonoObject* self)
{
    MonoClassField* field = PointerField(self);
    GradientNEW* gradient = field != nullptr ? GetNative<GradientNEW>(self, field) : nullptr;
    if (gradient == nullptr)
        Scripting::SetPendingNullException("GetRef");
    return gradient;
}

// The colour comes back through value, which stays untouched when the receiver has no gradient and
// the exception is pending.
void Gradient_CUSTOM_Evaluate(MonoObject* self, float time, ColorRGBAf& value)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return;
    // NaN goes to 0 as well.
    const float t = time > 0.0f ? std::min(time, 1.0f) : 0.0f;
    // The time is within 0 to 1 here: 1.5 was cut to 1 and -0.2 raised to 0.
    const ColorRGBA32 c = gradient->Evaluate(t);
    value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Copied byte for byte to and from the elements of managed arrays, so the order and size of the
// members must match the managed struct.
struct ScriptingGradientColorKey
{
    ColorRGBAf color;
    float time;
};
// Four 4-byte channels and a 4-byte time: 16 + 4 = 20. Any padding would shift the elements after
// the first.
static_assert(sizeof(ScriptingGradientColorKey) == 20, "the managed colour key is a colour and a time");
struct ScriptingGradientAlphaKey
{
    float alpha;
    float time;
};

// Makes a new array at each call, so changing its elements does not alter the gradient until the
// array is set back.
MonoArray* Gradient_Get_Custom_PropColorKeys(MonoObject* self)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return nullptr;
    const int count = gradient->GetNumColorKeys();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().gradientColorKey,
                                           sizeof(ScriptingGradientColorKey), static_cast<uintptr_t>(count));
    // The null test covers a failed allocation: nothing is copied and null is returned.
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        const ColorRGBA32 key = gradient->GetKey(i);
        ScriptingGradientColorKey out;
        // Alpha is fixed at 1 because the alpha byte of this key belongs to the alpha key of the
        // same index.
        out.color = ColorRGBAf(key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f);
        // Scales the whole-number time to a fraction: 65535 gives 1.0 and 13107 gives 0.2.
        out.time = gradient->GetColorTime(i) / 65535.0f;
        memcpy(scripting_array_element_ptr(array, i, sizeof(out)), &out, sizeof(out));
    }
    return array;
}

MonoArray* Gradient_Get_Custom_PropAlphaKeys(MonoObject* self)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return nullptr;
    const int count = gradient->GetNumAlphaKeys();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().gradientAlphaKey,
                                           sizeof(ScriptingGradientAlphaKey), static_cast<uintptr_t>(count));
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        ScriptingGradientAlphaKey out;
        // Entry i serves both lists: its red, green and blue are colour key i, its alpha is alpha
        // key i. Their times are held apart.
        out.alpha = gradient->GetKey(i).a / 255.0f;
        out.time = gradient->GetAlphaTime(i) / 65535.0f;
        memcpy(scripting_array_element_ptr(array, i, sizeof(out)), &out, sizeof(out));
    }
    return array;
}

// Returns the number of keys copied, or -1 after logging an error. An empty array is valid and
// gives 0. The caller's buffer must have room for kMaxNumKeys entries.
int ConvertColorKeyArray(MonoArray* keys, GradientNEW::ColorKey* out)
{
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input ColorKey array");
        return -1;
    }
    const uintptr_t count = scripting_array_length(keys);
    // Tested before the copy, since callers pass buffers of exactly kMaxNumKeys entries and one
    // more key would write past the end.
    if (count > GradientNEW::kMaxNumKeys)
    {
        // The count is capped at INT32_MAX for the message, so the cast to int cannot turn it
        // negative.
        ErrorString(Format("Max number of color keys is %d (given %d)", int(GradientNEW::kMaxNumKeys),
                           static_cast<int>(std::min<uintptr_t>(count, INT32_MAX))).c_str());
        return -1;
    }
    for (uintptr_t i = 0; i < count; ++i)
    {
        ScriptingGradientColorKey key;
        memcpy(&key, scripting_array_element_ptr(keys, static_cast<intptr_t>(i), sizeof(key)), sizeof(key));
        out[i] = GradientNEW::ColorKey(key.color, key.time);
    }
    return static_cast<int>(count);
}

// Keeps the same contract as ConvertColorKeyArray: -1 for a null or overlong array, otherwise the
// count, with 0 allowed.
int ConvertAlphaKeyArray(MonoArray* keys, GradientNEW::AlphaKey* out)
{
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input AlphaKey array");
        return -1;
    }
    const uintptr_t count = scripting_array_length(keys);
    if (count > GradientNEW::kMaxNumKeys)
    {
        ErrorString(Format("Max number of alpha keys is %d (given %d)", int(GradientNEW::kMaxNumKeys),
                           static_cast<int>(std::min<uintptr_t>(count, INT32_MAX))).c_str());
        return -1;
    }
    for (uintptr_t i = 0; i < count; ++i)
    {
        ScriptingGradientAlphaKey key;
        memcpy(&key, scripting_array_element_ptr(keys, static_cast<intptr_t>(i), sizeof(key)), sizeof(key));
        out[i] = GradientNEW::AlphaKey(key.alpha, key.time);
    }
    return static_cast<int>(count);
}

void Gradient_Set_Custom_PropColorKeys(MonoObject* self, MonoArray* value)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return;
    GradientNEW::ColorKey keys[GradientNEW::kMaxNumKeys];
    const int count = ConvertColorKeyArray(value, keys);
    // Only -1 stops here; an empty array still reaches SetColorKeys with a count of 0. A rejected
    // array leaves the old keys in place and raises no exception, just the logged error.
    if (count >= 0)
        gradient->SetColorKeys(keys, count);
}

void Gradient_Set_Custom_PropAlphaKeys(MonoObject* self, MonoArray* value)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return;
    GradientNEW::AlphaKey keys[GradientNEW::kMaxNumKeys];
    const int count = ConvertAlphaKeyArray(value, keys);
    if (count >= 0)
        gradient->SetAlphaKeys(keys, count);
}

// Converts both arrays before touching the gradient, so a rejected alpha array cannot leave new
// colours beside old alphas.
void Gradient_CUSTOM_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientNEW* gradient = GradientOf(self);
    if (gradient == nullptr)
        return;
    GradientNEW::ColorKey colors[GradientNEW::kMaxNumKeys];
    const int colorCount = ConvertColorKeyArray(colorKeys, colors);
    if (colorCount < 0)
        return;
    GradientNEW::AlphaKey alphas[GradientNEW::kMaxNumKeys];
    const int alphaCount = ConvertAlphaKeyArray(alphaKeys, alphas);
    if (alphaCount < 0)
        return;
    gradient->SetKeys(colors, colorCount, alphas, alphaCount);
}

// Each name must match the managed class and method, with get_ and set_ for property accessors.
// The casts drop the function types, so the compiler cannot notice a signature that differs from
// the managed declaration.
void ExportNativeValueClassBindings()
{
    RegisterInternalCall("VezodEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&Gradient_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.Gradient::Evaluate", reinterpret_cast<const void*>(&Gradient_CUSTOM_Evaluate));
    RegisterInternalCall("VezodEngine.Gradient::get_colorKeys", reinterpret_cast<const void*>(&Gradient_Get_Custom_PropColorKeys));
    RegisterInternalCall("VezodEngine.Gradient::set_colorKeys", reinterpret_cast<const void*>(&Gradient_Set_Custom_PropColorKeys));
    RegisterInternalCall("VezodEngine.Gradient::get_alphaKeys", reinterpret_cast<const void*>(&Gradient_Get_Custom_PropAlphaKeys));
    RegisterInternalCall("VezodEngine.Gradient::set_alphaKeys", reinterpret_cast<const void*>(&Gradient_Set_Custom_PropAlphaKeys));
    RegisterInternalCall("VezodEngine.Gradient::SetKeys", reinterpret_cast<const void*>(&Gradient_CUSTOM_SetKeys));
}

// Hands the export function over when this unit's statics are built; nothing else here calls it.
MonoBindingsRegistration s_Registration(kExportGradientBindings, ExportNativeValueClassBindings);
}  // namespace
