// VezodEngine.LensFlare, VezodEngine.Projector and VezodEngine.Skybox: field
// access, through the lens flare's setters so that its entry in the flare
// manager follows, and straight into the projector's fields (no clamps: the
// next consistency check repairs them). A null or destroyed receiver raises
// the null-object exception in every call.
#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Environment/Flare.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Projector.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Shading/Material.h"


// ---- LensFlare ----

#define LENS_FLARE_OR_RETURN(...)                       \
    LensFlare* lensFlare = Bindings::Resolve(self);     \
    if (lensFlare == nullptr)                           \
        return __VA_ARGS__;

// ScriptingWrapperFor turns the native flare into the managed object a script holds. With a null
// receiver the function returns a null reference, and the exception Resolve raised is still
// pending.
MonoObject* LensFlare_Get_Custom_PropFlare(ReadOnlyScriptingObjectOfType<LensFlare> self)
{
    // The macro declares the local lensFlare that the next line uses and leaves the function when
    // there is none. Its argument becomes the return value; an empty argument, as in the setters,
    // leaves the bare return a void function needs.
    LENS_FLARE_OR_RETURN(nullptr)
    return Scripting::ScriptingWrapperFor(lensFlare->GetFlare());
}

// The value comes in as a bare MonoObject, so its signature promises no type. It goes from wrapper
// to instance ID to PPtr<Object>, with ID 0 standing for a null reference, and is checked before
// it reaches the flare's setter.
void LensFlare_Set_Custom_PropFlare(ReadOnlyScriptingObjectOfType<LensFlare> self, MonoObject* value)
{
    LENS_FLARE_OR_RETURN()
    Object* object = PPtr<Object>(value != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(value) : 0);
    // The class check has to come before the static_cast, which checks nothing itself. An object
    // of another class is handled like null: SetFlare gets a null pointer and no error is raised.
    lensFlare->SetFlare(object != nullptr && object->IsDerivedFrom(kFlareClassID) ? static_cast<Flare*>(object) : nullptr);
}

float LensFlare_Get_Custom_PropBrightness(ReadOnlyScriptingObjectOfType<LensFlare> self)
{
    LENS_FLARE_OR_RETURN(0.0f)
    return lensFlare->GetBrightness();
}

void LensFlare_Set_Custom_PropBrightness(ReadOnlyScriptingObjectOfType<LensFlare> self, float value)
{
    LENS_FLARE_OR_RETURN()
    lensFlare->SetBrightness(value);
}

float LensFlare_Get_Custom_PropFadeSpeed(ReadOnlyScriptingObjectOfType<LensFlare> self)
{
    LENS_FLARE_OR_RETURN(0.0f)
    return lensFlare->GetFadeSpeed();
}

void LensFlare_Set_Custom_PropFadeSpeed(ReadOnlyScriptingObjectOfType<LensFlare> self, float value)
{
    LENS_FLARE_OR_RETURN()
    lensFlare->SetFadeSpeed(value);
}

// The colour goes back through the reference, so on a null receiver value keeps whatever the
// caller had put there.
void LensFlare_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<LensFlare> self, ColorRGBAf& value)
{
    LENS_FLARE_OR_RETURN()
    value = lensFlare->GetColor();
}

void LensFlare_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<LensFlare> self, ColorRGBAf& value)
{
    LENS_FLARE_OR_RETURN()
    lensFlare->SetColor(value);
}

// ---- Projector ----

#define PROJECTOR_OR_RETURN(...)                        \
    Projector* projector = Bindings::Resolve(self);     \
    if (projector == nullptr)                           \
        return __VA_ARGS__;

// Writes a getter and setter pair for one field. fromField and toField are pasted in front of a
// parenthesised argument, so a function, a function-like macro and a static_cast<T> all work
// there. On a null receiver the getter returns Type(), which is 0 for the types used below.
#define PROJECTOR_FIELD(Name, Type, get, set, fromField, toField)                                   \
    Type Projector_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Projector> self)             \
    {                                                                                                \
        PROJECTOR_OR_RETURN(Type())                                                                  \
        return fromField(projector->get());                                                          \
    }                                                                                                \
    void Projector_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Projector> self, Type value) \
    {                                                                                                \
        PROJECTOR_OR_RETURN()                                                                        \
        projector->set(toField(value));                                                              \
    }

#define PROJECTOR_AS_IS(x) (x)
// Any nonzero script value counts as true: 2 becomes true, not a copy of its bits.
#define PROJECTOR_AS_BOOL(x) ((x) != 0)

// This first line expands to Projector_Get_Custom_PropNearClipPlane and
// Projector_Set_Custom_PropNearClipPlane, so Name must match the exported binding. IgnoreLayers at
// the end is a bit mask crossing as a signed int: -1 is stored as 0xFFFFFFFF, all 32 layers, and
// reads back as -1.
PROJECTOR_FIELD(NearClipPlane, float, GetNearClipPlane, SetNearClipPlane, PROJECTOR_AS_IS, PROJECTOR_AS_IS)
PROJECTOR_FIELD(FarClipPlane, float, GetFarClipPlane, SetFarClipPlane, PROJECTOR_AS_IS, PROJECTOR_AS_IS)
PROJECTOR_FIELD(FieldOfView, float, GetFieldOfView, SetFieldOfView, PROJECTOR_AS_IS, PROJECTOR_AS_IS)
PROJECTOR_FIELD(AspectRatio, float, GetAspectRatio, SetAspectRatio, PROJECTOR_AS_IS, PROJECTOR_AS_IS)
PROJECTOR_FIELD(Orthographic, ScriptingBool, GetOrthographic, SetOrthographic, Bindings::ToScripting, PROJECTOR_AS_BOOL)
PROJECTOR_FIELD(OrthographicSize, float, GetOrthographicSize, SetOrthographicSize, PROJECTOR_AS_IS, PROJECTOR_AS_IS)
PROJECTOR_FIELD(IgnoreLayers, int, GetIgnoreLayers, SetIgnoreLayers, static_cast<int>, static_cast<uint32_t>)

MonoObject* Projector_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Projector> self)
{
    PROJECTOR_OR_RETURN(nullptr)
    return Scripting::ScriptingWrapperFor(projector->GetMaterial());
}

// The projector gets the material's instance ID, not a pointer. The argument is therefore not
// resolved here, and a null one raises no exception but stores ID 0.
void Projector_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Projector> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    PROJECTOR_OR_RETURN()
    MonoObject* wrapper = value.GetScriptingObject();
    projector->SetMaterialInstanceID(wrapper != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(wrapper) : 0);
}

// ---- Skybox ----

MonoObject* Skybox_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Skybox> self)
{
    Skybox* skybox = Bindings::Resolve(self);
    return skybox != nullptr ? Scripting::ScriptingWrapperFor(skybox->GetMaterial()) : nullptr;
}

// Here the material is passed as a pointer, unlike the projector's instance ID. GetPtr raises
// nothing for a null argument, so a script can clear the skybox material with null.
void Skybox_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Skybox> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    if (Skybox* skybox = Bindings::Resolve(self))
        skybox->SetMaterial(value.GetPtr());
}
