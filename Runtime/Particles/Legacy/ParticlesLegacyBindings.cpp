// The natives of VezodEngine.ParticleEmitter, VezodEngine.ParticleAnimator and
// VezodEngine.ParticleRenderer: settings, the particle exchange, emission and
// simulation on demand, the animator's five colour keys and the renderer's
// texture sheet. A gone component raises the null-reference exception on
// return and changes nothing.
#include <algorithm>
#include <cstring>

#include "Runtime/Particles/Generated/ExportParticlesLegacyBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

namespace
{
// Points at the first element inside the managed array, without a copy. T must match the array's
// element layout, because its size is the stride and whole arrays are copied through this pointer.
// Callers first make sure that the array exists and has at least one element.
template<class T>
T* LegacyArrayData(MonoArray* array)
{
    return reinterpret_cast<T*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))));
}

// A null array counts as empty, so callers for whom null is an error have to test for it before
// they ask for the length.
uint32_t LegacyArrayCount(MonoArray* array)
{
    return array != nullptr ? static_cast<uint32_t>(mono_array_length_safe(array)) : 0u;
}

// The order of the arguments matters: std::max returns its first argument when the comparison
// fails, so NaN becomes 0 just as negative values do. With the arguments swapped NaN would pass
// through.
float NonNegative(float value)
{
    return std::max(0.0f, value);
}

const CommonScriptingClasses& Classes()
{
    return GetScriptingManager().GetCommonClasses();
}
}  // namespace

// Getters and setters of plain fields: resolve, then read or store.
#define LEGACY_FIELD(Class, Name, Type, member, store)                                 \
    Type Class##_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Class> self)       \
    {                                                                                  \
        Class* object = Bindings::Resolve(self);                                       \
        return object != nullptr ? static_cast<Type>(object->member) : Type();         \
    }                                                                                  \
    void Class##_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Class> self, Type value) \
    {                                                                                  \
        if (Class* object = Bindings::Resolve(self))                                   \
            object->member = store;                                                    \
    }

// The vector counterpart of LEGACY_FIELD. Values travel through the reference in both directions
// and are stored without any clamping. When the component is gone the getter leaves value as the
// caller passed it, whereas LEGACY_FIELD returns a zero value.
#define LEGACY_VECTOR(Class, name, member)                                                        \
    void Class##_CUSTOM_INTERNAL_get_##name(ReadOnlyScriptingObjectOfType<Class> self, Vector3f& value) \
    {                                                                                             \
        if (Class* object = Bindings::Resolve(self))                                              \
            value = object->member;                                                               \
    }                                                                                             \
    void Class##_CUSTOM_INTERNAL_set_##name(ReadOnlyScriptingObjectOfType<Class> self, Vector3f& value) \
    {                                                                                             \
        if (Class* object = Bindings::Resolve(self))                                              \
            object->member = value;                                                               \
    }

// ---- ParticleEmitter

ScriptingBool ParticleEmitter_Get_Custom_PropEmit(ReadOnlyScriptingObjectOfType<ParticleEmitter> self)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    return emitter != nullptr && emitter->m_Emit;
}

// Written out instead of using LEGACY_FIELD because the change has to go through SetEmit, while
// the getter can read the field directly.
void ParticleEmitter_Set_Custom_PropEmit(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, ScriptingBool value)
{
    if (ParticleEmitter* emitter = Bindings::Resolve(self))
        emitter->SetEmit(value != 0);
}

// The last macro argument is an expression over the setter's parameter, which is why it can name
// value. Sizes, energies, emission rates and the random angular velocity are clamped to 0 or more,
// signed quantities are stored as given, and flags are reduced to true or false. Each minimum and
// maximum is stored by itself, without being compared with its partner.
LEGACY_FIELD(ParticleEmitter, MinSize, float, m_MinSize, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, MaxSize, float, m_MaxSize, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, MinEnergy, float, m_MinEnergy, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, MaxEnergy, float, m_MaxEnergy, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, MinEmission, float, m_MinEmission, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, MaxEmission, float, m_MaxEmission, NonNegative(value))
LEGACY_FIELD(ParticleEmitter, EmitterVelocityScale, float, m_EmitterVelocityScale, value)
LEGACY_VECTOR(ParticleEmitter, worldVelocity, m_WorldVelocity)
LEGACY_VECTOR(ParticleEmitter, localVelocity, m_LocalVelocity)
LEGACY_VECTOR(ParticleEmitter, rndVelocity, m_RndVelocity)
LEGACY_FIELD(ParticleEmitter, UseWorldSpace, ScriptingBool, m_UseWorldSpace, value != 0)
LEGACY_FIELD(ParticleEmitter, RndRotation, ScriptingBool, m_RndRotation, value != 0)
LEGACY_FIELD(ParticleEmitter, AngularVelocity, float, m_AngularVelocity, value)
LEGACY_FIELD(ParticleEmitter, RndAngularVelocity, float, m_RndAngularVelocity, NonNegative(value))

MonoArray* ParticleEmitter_Get_Custom_PropParticles(ReadOnlyScriptingObjectOfType<ParticleEmitter> self)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    if (emitter == nullptr)
        return nullptr;
    // The count is read once and used for both the allocation and the copy, so the two agree. The
    // script receives a new array; changing its elements has no effect on the emitter until the
    // array is assigned back.
    const uint32_t count = emitter->GetParticleCount();
    MonoArray* array = scripting_array_new(Classes().particle, sizeof(SimpleParticle), count);
    // An empty emitter yields an empty array, not null, and the copy is skipped because there is
    // no first element to point at.
    if (array != nullptr && count != 0)
        emitter->ReadParticles(LegacyArrayData<SimpleParticle>(array), 0, static_cast<int>(count));
    return array;
}

void ParticleEmitter_Set_Custom_PropParticles(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, MonoArray* value)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    if (emitter == nullptr)
        return;
    // Null and an empty array are treated alike: both reach WriteParticles as a null pointer with
    // a count of 0. No exception is raised for null here, unlike in the colour and texture tile
    // setters below.
    const uint32_t count = LegacyArrayCount(value);
    emitter->WriteParticles(count != 0 ? LegacyArrayData<SimpleParticle>(value) : nullptr, count);
}

int ParticleEmitter_Get_Custom_PropParticleCount(ReadOnlyScriptingObjectOfType<ParticleEmitter> self)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    return emitter != nullptr ? static_cast<int>(emitter->GetParticleCount()) : 0;
}

void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(ReadOnlyScriptingObjectOfType<ParticleEmitter> self)
{
    if (ParticleEmitter* emitter = Bindings::Resolve(self))
        emitter->ClearParticles();
}

void ParticleEmitter_CUSTOM_Emit2(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, int count)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    if (emitter == nullptr)
        return;
    // The reset comes before the emission and is made even when the count turns out to be 0. For
    // scale, -1 converted to unsigned would be 4294967295 particles.
    emitter->ResetEmitterPos();
    // A negative count is none: passed on unsigned it would ask for billions.
    emitter->Emit(count > 0 ? static_cast<uint32_t>(count) : 0u, 0.0f);
}

void ParticleEmitter_CUSTOM_Emit3(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, MonoInternalEmitParticleArguments& args)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    if (emitter == nullptr)
        return;
    // Emits one particle whose values all come from the script. The colour arrives as four floats
    // and is converted to bytes, the form in which particles keep it. Unlike Emit2 this makes no
    // call to ResetEmitterPos, as the position is given explicitly.
    const ColorRGBAf color(args.color[0], args.color[1], args.color[2], args.color[3]);
    emitter->Emit(Vector3f(args.position), Vector3f(args.velocity), args.size, args.energy, LegacyColorToBytes(color), args.rotation,
                  args.angularVelocity);
}

void ParticleEmitter_CUSTOM_Simulate(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, float deltaTime)
{
    // The time step is handed on exactly as the script gave it; this function applies no limit of
    // its own.
    if (ParticleEmitter* emitter = Bindings::Resolve(self))
        emitter->UpdateParticleSystem(deltaTime);
}

ScriptingBool ParticleEmitter_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<ParticleEmitter> self)
{
    ParticleEmitter* emitter = Bindings::Resolve(self);
    return emitter != nullptr && emitter->m_Enabled;
}

// Goes through SetEnabled rather than writing m_Enabled, so that the component handles the change
// of state itself.
void ParticleEmitter_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<ParticleEmitter> self, ScriptingBool value)
{
    if (ParticleEmitter* emitter = Bindings::Resolve(self))
        emitter->SetEnabled(value != 0);
}

// ---- ParticleAnimator

LEGACY_FIELD(ParticleAnimator, DoesAnimateColor, ScriptingBool, m_DoesAnimateColor, value != 0)
LEGACY_VECTOR(ParticleAnimator, worldRotationAxis, m_WorldRotationAxis)
LEGACY_VECTOR(ParticleAnimator, localRotationAxis, m_LocalRotationAxis)
LEGACY_FIELD(ParticleAnimator, SizeGrow, float, m_SizeGrow, value)
LEGACY_VECTOR(ParticleAnimator, rndForce, m_RndForce)
LEGACY_VECTOR(ParticleAnimator, force, m_Force)
// Stored as given: a negative damping makes every velocity NaN, as scripts
// have always been allowed to ask.
LEGACY_FIELD(ParticleAnimator, Damping, float, m_Damping, value)

ScriptingBool ParticleAnimator_Get_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<ParticleAnimator> self)
{
    ParticleAnimator* animator = Bindings::Resolve(self);
    // The animator keeps a state, not a plain flag, so every state other than kAutodestructOff
    // reads as true. The setter hands over only a yes or no and leaves the choice of state to
    // SetAutodestruct.
    return animator != nullptr && animator->GetAutodestruct() != ParticleAnimator::kAutodestructOff;
}

void ParticleAnimator_Set_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<ParticleAnimator> self, ScriptingBool value)
{
    if (ParticleAnimator* animator = Bindings::Resolve(self))
        animator->SetAutodestruct(value != 0);
}

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(ReadOnlyScriptingObjectOfType<ParticleAnimator> self)
{
    ParticleAnimator* animator = Bindings::Resolve(self);
    if (animator == nullptr)
        return nullptr;
    // The keys are first collected in a local array, and the managed array is then filled by one
    // block copy. The 5 here, in the allocation and in the setter's length check must stay equal.
    ColorRGBAf colors[5];
    animator->GetColorAnimation(colors);
    MonoArray* array = scripting_array_new(Classes().color, sizeof(ColorRGBAf), 5);
    if (array != nullptr)
        memcpy(LegacyArrayData<ColorRGBAf>(array), colors, sizeof(colors));
    return array;
}

void ParticleAnimator_Set_Custom_PropColorAnimation(ReadOnlyScriptingObjectOfType<ParticleAnimator> self, MonoArray* value)
{
    // The array is checked before the component, in this order.
    if (value == nullptr)
    {
        // Null has to be caught first: LegacyArrayCount reports 0 for it, so it would otherwise
        // raise the message about the length instead.
        Scripting::SetPendingNullException("(null)");
        return;
    }
    // SetColorAnimation receives a bare pointer with no length, so this is the place that
    // guarantees five readable elements. Longer arrays are refused as well, not cut short.
    if (LegacyArrayCount(value) != 5)
    {
        Scripting::SetPendingMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    if (ParticleAnimator* animator = Bindings::Resolve(self))
        animator->SetColorAnimation(LegacyArrayData<ColorRGBAf>(value));
}

// ---- ParticleRenderer

LEGACY_FIELD(ParticleRenderer, ParticleRenderMode, int, m_StretchParticles, value)
LEGACY_FIELD(ParticleRenderer, LengthScale, float, m_LengthScale, value)
LEGACY_FIELD(ParticleRenderer, VelocityScale, float, m_VelocityScale, value)
LEGACY_FIELD(ParticleRenderer, CameraVelocityScale, float, m_CameraVelocityScale, value)
LEGACY_FIELD(ParticleRenderer, MaxParticleSize, float, m_MaxParticleSize, value)

int ParticleRenderer_Get_Custom_PropUvAnimationXTile(ReadOnlyScriptingObjectOfType<ParticleRenderer> self)
{
    ParticleRenderer* renderer = Bindings::Resolve(self);
    return renderer != nullptr ? renderer->GetUVAnimation().xTile : 0;
}

// Calls the setter instead of storing the field because the frame rectangles depend on the count
// and have to be rebuilt with it. The setter raises values below 1 to 1, so a script may read back
// something other than what it wrote. A changed count also discards rectangles assigned through
// the UvTiles property.
void ParticleRenderer_Set_Custom_PropUvAnimationXTile(ReadOnlyScriptingObjectOfType<ParticleRenderer> self, int value)
{
    if (ParticleRenderer* renderer = Bindings::Resolve(self))
        renderer->SetUVAnimationXTile(value);
}

int ParticleRenderer_Get_Custom_PropUvAnimationYTile(ReadOnlyScriptingObjectOfType<ParticleRenderer> self)
{
    ParticleRenderer* renderer = Bindings::Resolve(self);
    return renderer != nullptr ? renderer->GetUVAnimation().yTile : 0;
}

// Follows the same path as the x count: raised to at least 1, with the rectangles rebuilt only if
// the value differs.
void ParticleRenderer_Set_Custom_PropUvAnimationYTile(ReadOnlyScriptingObjectOfType<ParticleRenderer> self, int value)
{
    if (ParticleRenderer* renderer = Bindings::Resolve(self))
        renderer->SetUVAnimationYTile(value);
}

float ParticleRenderer_Get_Custom_PropUvAnimationCycles(ReadOnlyScriptingObjectOfType<ParticleRenderer> self)
{
    ParticleRenderer* renderer = Bindings::Resolve(self);
    return renderer != nullptr ? renderer->GetUVAnimation().cycles : 0.0f;
}

// SetUVAnimationCycles turns negative values into 0. The rectangles stay as they are, because the
// cycles only affect which frame is picked while drawing.
void ParticleRenderer_Set_Custom_PropUvAnimationCycles(ReadOnlyScriptingObjectOfType<ParticleRenderer> self, float value)
{
    if (ParticleRenderer* renderer = Bindings::Resolve(self))
        renderer->SetUVAnimationCycles(value);
}

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(ReadOnlyScriptingObjectOfType<ParticleRenderer> self)
{
    ParticleRenderer* renderer = Bindings::Resolve(self);
    if (renderer == nullptr)
        return nullptr;
    // No rectangles exist for a 1 x 1 sheet or for one over the frame limit; the script then gets
    // an empty array, not one rectangle covering the texture.
    const int count = renderer->GetUVFrames() != nullptr ? renderer->GetNumUVFrames() : 0;
    MonoArray* array = scripting_array_new(Classes().rect, sizeof(Rectf), static_cast<uintptr_t>(count));
    // A plain block copy, which relies on the renderer's rectangles having the same layout as the
    // managed ones. The script gets its own copy and cannot change the renderer's frames through
    // it.
    if (array != nullptr && count > 0)
        memcpy(LegacyArrayData<Rectf>(array), renderer->GetUVFrames(), sizeof(Rectf) * size_t(count));
    return array;
}

void ParticleRenderer_Set_Custom_PropUvTiles(ReadOnlyScriptingObjectOfType<ParticleRenderer> self, MonoArray* value)
{
    // Null raises an exception even if the component is gone as well, since it is tested before
    // the component is resolved.
    if (value == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    if (ParticleRenderer* renderer = Bindings::Resolve(self))
    {
        const uint32_t count = LegacyArrayCount(value);
        // An empty array is valid and removes all frames, so the whole texture is drawn.
        // SetUVFrames copies the elements, so the managed array need not outlive the call. The
        // tile counts are not updated: after four rectangles are assigned to a 1 x 1 sheet, both
        // counts still read 1.
        renderer->SetUVFrames(count != 0 ? LegacyArrayData<Rectf>(value) : nullptr, static_cast<int>(count));
    }
}
