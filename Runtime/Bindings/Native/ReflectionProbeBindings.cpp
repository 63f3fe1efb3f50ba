// VezodEngine.ReflectionProbe: the probe's fields (most read and written as
// they are, four through the probe's setters), its world box, its baked and
// custom textures and the texture in use, script-driven renders and the GPU
// blend of two cube maps. A null or destroyed receiver raises the null-object
// exception in every instance call.

#include "Runtime/Bindings/Generated/ExportReflectionProbeBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Camera/CubemapProcessing.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace reflectionProbeBindings
{
// Turns a stored texture reference into what a script sees: null for ID 0, for an ID that leads to
// no object and for an object that is not a texture.
MonoObject* WrapperOfTexture(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    // The conversion from PPtr to pointer is where the ID is looked up, and it can give null.
    Object* object = reference;
    // The reference was followed as a plain Object, so the class has to be tested before the
    // object is handed out as a texture.
    return object != nullptr && object->IsDerivedFrom(kTextureClassID) ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// Builds the reference from the wrapper's instance ID, without asking for the native texture.
PPtr<Texture> TextureOf(const ReadOnlyScriptingObjectOfType<Texture>& value)
{
    return PPtr<Texture>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject()));
}
}  // namespace reflectionProbeBindings

using namespace reflectionProbeBindings;

// Declares probe in the function that uses it and leaves with the given value if the receiver
// fails; void functions pass nothing. It relies on a parameter called self and expands to several
// statements, so it belongs at the top of a function body and not under an if without braces.
#define PROBE_OR_RETURN(...)                                     \
    ReflectionProbe* probe = Bindings::Resolve(self);            \
    if (probe == nullptr)                                        \
        return __VA_ARGS__;

// Plain fields: read and written with no other effect.
#define PROBE_FIELD(Name, Type, field, fromField, toField)                                        \
    Type ReflectionProbe_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ReflectionProbe> self) \
    {                                                                                              \
        PROBE_OR_RETURN(Type())                                                                    \
        return fromField(probe->field);                                                            \
    }                                                                                              \
    void ReflectionProbe_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, Type value) \
    {                                                                                              \
        PROBE_OR_RETURN()                                                                          \
        probe->field = toField(value);                                                             \
    }

#define AS_IS(x) (x)
// Any non-zero value from a script counts as true.
#define AS_BOOL(x) ((x) != 0)
// The cast checks no range, so the integer is stored as the script gave it.
#define AS_TYPE(x) static_cast<ReflectionProbe::ProbeType>(x)

// Each line defines a getter and a setter; the last two arguments convert on the way out and on
// the way in. A failed receiver reads as Type(), which is zero for these types. The culling mask
// shows why both conversions exist: -1 is stored as 0xFFFFFFFF and reads back as -1.
PROBE_FIELD(Type, int, m_Type, static_cast<int>, AS_TYPE)
PROBE_FIELD(Hdr, ScriptingBool, m_HDR, static_cast<ScriptingBool>, AS_BOOL)
PROBE_FIELD(NearClipPlane, float, m_NearClip, AS_IS, AS_IS)
PROBE_FIELD(FarClipPlane, float, m_FarClip, AS_IS, AS_IS)
PROBE_FIELD(ShadowDistance, float, m_ShadowDistance, AS_IS, AS_IS)
PROBE_FIELD(CullingMask, int, m_CullingMask.m_Bits, static_cast<int>, static_cast<uint32_t>)
PROBE_FIELD(ClearFlags, int, m_ClearFlags, static_cast<int>, static_cast<uint32_t>)
PROBE_FIELD(Intensity, float, m_IntensityMultiplier, AS_IS, AS_IS)
PROBE_FIELD(BoxProjection, ScriptingBool, m_BoxProjection, static_cast<ScriptingBool>, AS_BOOL)
PROBE_FIELD(Importance, int, m_Importance, AS_IS, AS_IS)

float ReflectionProbe_Get_Custom_PropBlendDistance(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    PROBE_OR_RETURN(0.0f)
    return probe->m_BlendDistance;
}

void ReflectionProbe_Set_Custom_PropBlendDistance(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, float value)
{
    // An equal value is not stored again. Nothing else depends on whether the value changed.
    PROBE_OR_RETURN()
    if (probe->m_BlendDistance != value)
        probe->m_BlendDistance = value;
}

void ReflectionProbe_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, Vector3f& value)
{
    // On a failed receiver the caller's vector keeps its old contents, as in the other getters
    // that answer through a reference.
    PROBE_OR_RETURN()
    value = probe->m_BoxSize;
}

void ReflectionProbe_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, Vector3f& value)
{
    PROBE_OR_RETURN()
    probe->m_BoxSize = value;
}

void ReflectionProbe_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, Vector3f& value)
{
    // This is the stored offset itself, whereas the bounds getter below gives the finished world
    // box.
    PROBE_OR_RETURN()
    value = probe->m_BoxOffset;
}

void ReflectionProbe_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, Vector3f& value)
{
    PROBE_OR_RETURN()
    probe->m_BoxOffset = value;
}

void ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, ColorRGBAf& value)
{
    PROBE_OR_RETURN()
    value = probe->m_BackGroundColor;
}

void ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, ColorRGBAf& value)
{
    // A direct store of all the components, without a range check or a call on the probe.
    PROBE_OR_RETURN()
    probe->m_BackGroundColor = value;
}

void ReflectionProbe_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, AABB& value)
{
    // The box is asked of the probe and not read from a field, and there is no setter beside it:
    // scripts change it through values such as size and center.
    PROBE_OR_RETURN()
    value = probe->GetGlobalAABB();
}

// ---- Fields set through the probe ----

int ReflectionProbe_Get_Custom_PropResolution(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    // Reading takes the field directly; only writing needs the probe's own method.
    PROBE_OR_RETURN(0)
    return probe->m_Resolution;
}

void ReflectionProbe_Set_Custom_PropResolution(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, int value)
{
    // The number is passed on unchecked, so any limit on it is up to SetResolution.
    PROBE_OR_RETURN()
    probe->SetResolution(value);
}

int ReflectionProbe_Get_Custom_PropMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    PROBE_OR_RETURN(0)
    return probe->m_Mode;
}

void ReflectionProbe_Set_Custom_PropMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, int value)
{
    // The script's integer becomes the enum without a range check. The refresh and time slicing
    // modes below are handled in the same way.
    PROBE_OR_RETURN()
    probe->SetMode(static_cast<ReflectionProbe::Mode>(value));
}

int ReflectionProbe_Get_Custom_PropRefreshMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    PROBE_OR_RETURN(0)
    return probe->m_RefreshMode;
}

void ReflectionProbe_Set_Custom_PropRefreshMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, int value)
{
    PROBE_OR_RETURN()
    probe->SetRefreshMode(static_cast<ReflectionProbe::RefreshMode>(value));
}

int ReflectionProbe_Get_Custom_PropTimeSlicingMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    PROBE_OR_RETURN(0)
    return probe->m_TimeSlicingMode;
}

void ReflectionProbe_Set_Custom_PropTimeSlicingMode(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, int value)
{
    PROBE_OR_RETURN()
    probe->SetTimeSlicingMode(static_cast<ReflectionProbe::TimeSlicingMode>(value));
}

// ---- Textures ----

MonoObject* ReflectionProbe_Get_Custom_PropBakedTexture(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    // Only the ID is taken from the reference here; following it and checking the class is left to
    // WrapperOfTexture.
    PROBE_OR_RETURN(nullptr)
    return WrapperOfTexture(probe->m_BakedTexture.GetInstanceID());
}

void ReflectionProbe_Set_Custom_PropBakedTexture(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, ReadOnlyScriptingObjectOfType<Texture> value)
{
    // The probe receives a reference made from an ID, so this binding does not need the native
    // texture itself.
    PROBE_OR_RETURN()
    probe->SetBakedTexture(TextureOf(value));
}

MonoObject* ReflectionProbe_Get_Custom_PropCustomBakedTexture(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    PROBE_OR_RETURN(nullptr)
    return WrapperOfTexture(probe->m_CustomBakedTexture.GetInstanceID());
}

void ReflectionProbe_Set_Custom_PropCustomBakedTexture(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, ReadOnlyScriptingObjectOfType<Texture> value)
{
    PROBE_OR_RETURN()
    probe->SetCustomBakedTexture(TextureOf(value));
}

MonoObject* ReflectionProbe_Get_Custom_PropTexture(ReadOnlyScriptingObjectOfType<ReflectionProbe> self)
{
    // GetTexture settles which texture is in use, and its result goes through the same checks as
    // the baked and custom ones.
    PROBE_OR_RETURN(nullptr)
    return WrapperOfTexture(probe->GetTexture());
}

// ---- Renders ----

int ReflectionProbe_CUSTOM_RenderProbe(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, ReadOnlyScriptingObjectOfType<RenderTexture> targetTexture)
{
    // A failed receiver returns 0 before the target is looked at.
    PROBE_OR_RETURN(0)
    const int target = Scripting::GetInstanceIDFromScriptingWrapper(targetTexture.GetScriptingObject());
    // The render uses the time slicing mode the probe has at this moment, so a script must set
    // that mode before it calls. The returned number is the one to hand to IsFinishedRendering.
    return probe->ScheduleRender(probe->m_TimeSlicingMode, PPtr<RenderTexture>(target), false);
}

ScriptingBool ReflectionProbe_CUSTOM_IsFinishedRendering(ReadOnlyScriptingObjectOfType<ReflectionProbe> self, int renderId)
{
    // A failed receiver answers false, the same value as a render still under way; the pending
    // exception tells them apart.
    PROBE_OR_RETURN(false)
    return probe->IsFinishedRendering(renderId);
}

ScriptingBool ReflectionProbe_CUSTOM_BlendCubemap(ReadOnlyScriptingObjectOfType<Texture> src, ReadOnlyScriptingObjectOfType<Texture> dst, float blend,
                                                  ReadOnlyScriptingObjectOfType<RenderTexture> target)
{
    // A static call, so there is no receiver to check. The pointers go on as GetPtr gives them,
    // null included, and the result is that of CubemapGPUBlend.
    return CubemapGPUBlend(src.GetPtr(), dst.GetPtr(), blend, target.GetPtr());
}
