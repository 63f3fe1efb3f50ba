// The natives of VezodEngine.ParticleSystem, its renderer and its collision
// events. A missing or destroyed object raises the null-reference exception on
// return and changes nothing. The system's own calls first wait for the
// frame's particle jobs, so a script never sees a half-updated system; the
// renderer's and the collision calls touch nothing a job writes.
#include <algorithm>

#include "Runtime/Particles/Generated/ExportParticleSystemBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// The system behind the receiver once the jobs are done, or null with the
// null-reference exception pending.
ParticleSystem* SyncedSystem(const ReadOnlyScriptingObjectOfType<ParticleSystem>& self)
{
    // Resolve comes before the wait, so a call on a missing or destroyed object returns at once
    // instead of stalling the script on running jobs.
    if (Bindings::Resolve(self) == nullptr)
        return nullptr;
    // The wait takes no system as an argument, so it is not narrowed to the one being called.
    ParticleSystem::SyncJobs();
    // Resolve has already checked the wrapper and raised whatever was due, so the plain pointer is
    // enough here.
    return self.GetPtr();
}

// The records of a script array and how many it holds; null and zero for a
// null array. An array whose elements are not records of the expected size is
// refused with an argument exception: copying it as one would read or write
// past its end.
template<class Record>
Record* RecordsOf(MonoArray* array, int& count, const char* what)
{
    // Zeroed before any test, so each early return leaves a count that callers can use without
    // looking at the pointer. GetParticles relies on that.
    count = 0;
    if (array == nullptr)
        return nullptr;
    MonoClass* arrayClass = scripting_object_get_class(reinterpret_cast<MonoObject*>(array));
    // Sizes are compared in bytes against the native record, so the managed and the native struct
    // must grow together. If one gains a field alone, calls that pass such an array end here.
    if (arrayClass == nullptr || scripting_array_element_size(arrayClass) != static_cast<int>(sizeof(Record)))
    {
        // The exception is only left pending, so the code must still return by itself. A refused
        // array gives null records for a non-null array, which is how a caller tells it from a
        // missing one.
        Scripting::SetPendingArgumentException("The array is not an array of %s.", what);
        return nullptr;
    }
    count = static_cast<int>(mono_array_length_safe(array));
    // The pointer leads into the script's own array with no copy between, so whatever is written
    // through it shows up in the script. For an empty array the count is 0 and the pointer must
    // not be read.
    return reinterpret_cast<Record*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(Record))));
}
}  // namespace

// Properties of the system: wait for the jobs, then read or store.
#define PARTICLE_SYSTEM_GET(Name, Type, getter)                                        \
    Type ParticleSystem_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ParticleSystem> self) \
    {                                                                                  \
        ParticleSystem* system = SyncedSystem(self);                                   \
        return system != nullptr ? static_cast<Type>(system->getter()) : Type{};       \
    }
// The store argument is an expression pasted into the body, where it sees the parameter called
// value. Passing value != 0 turns a byte of 2 into true; passing value hands the argument on
// unchanged.
#define PARTICLE_SYSTEM_SET(Name, Type, setter, store)                                  \
    void ParticleSystem_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ParticleSystem> self, Type value) \
    {                                                                                  \
        if (ParticleSystem* system = SyncedSystem(self))                               \
            system->setter(store);                                                     \
    }
// Expands to a getter and a setter; a read-only property uses PARTICLE_SYSTEM_GET alone. The word
// value in the last argument is bound inside the setter, so renaming that parameter breaks every
// line that mentions it.
#define PARTICLE_SYSTEM_PROPERTY(Name, Type, getter, setter, store) \
    PARTICLE_SYSTEM_GET(Name, Type, getter)                         \
    PARTICLE_SYSTEM_SET(Name, Type, setter, store)

// The first argument is glued into the function name, here
// ParticleSystem_Get_Custom_PropStartDelay and its Set twin, so changing it renames the function.
// Nothing is range-checked at this level: a negative MaxParticles reaches the setter as it came.
// With no system, a getter returns the zero of its type.
PARTICLE_SYSTEM_PROPERTY(StartDelay, float, GetStartDelay, SetStartDelay, value)
PARTICLE_SYSTEM_GET(IsPlaying, ScriptingBool, IsPlaying)
PARTICLE_SYSTEM_GET(IsStopped, ScriptingBool, IsStopped)
PARTICLE_SYSTEM_GET(IsPaused, ScriptingBool, IsPaused)
// A managed bool arrives as one byte: any non-zero value is true.
PARTICLE_SYSTEM_PROPERTY(Loop, ScriptingBool, GetLoop, SetLoop, value != 0)
PARTICLE_SYSTEM_PROPERTY(PlayOnAwake, ScriptingBool, GetPlayOnAwake, SetPlayOnAwake, value != 0)
PARTICLE_SYSTEM_PROPERTY(Time, float, GetSecPosition, SetSecPosition, value)
PARTICLE_SYSTEM_GET(Duration, float, GetLengthInSec)
PARTICLE_SYSTEM_PROPERTY(PlaybackSpeed, float, GetPlaybackSpeed, SetPlaybackSpeed, value)
PARTICLE_SYSTEM_GET(ParticleCount, int, GetParticleCount)
PARTICLE_SYSTEM_PROPERTY(EnableEmission, ScriptingBool, GetEnableEmission, SetEnableEmission, value != 0)
PARTICLE_SYSTEM_PROPERTY(EmissionRate, float, GetEmissionRate, SetEmissionRate, value)
PARTICLE_SYSTEM_PROPERTY(StartSpeed, float, GetStartSpeed, SetStartSpeed, value)
PARTICLE_SYSTEM_PROPERTY(StartSize, float, GetStartSize, SetStartSize, value)
PARTICLE_SYSTEM_PROPERTY(StartRotation, float, GetStartRotation, SetStartRotation, value)
PARTICLE_SYSTEM_PROPERTY(StartLifetime, float, GetStartLifeTime, SetStartLifeTime, value)
PARTICLE_SYSTEM_PROPERTY(GravityModifier, float, GetGravityModifier, SetGravityModifier, value)
PARTICLE_SYSTEM_PROPERTY(MaxParticles, int, GetMaxNumParticles, SetMaxNumParticles, value)
PARTICLE_SYSTEM_PROPERTY(SimulationSpace, int, GetSimulationSpace, SetSimulationSpace, value)
PARTICLE_SYSTEM_PROPERTY(RandomSeed, uint32_t, GetRandomSeed, SetRandomSeed, value)

void ParticleSystem_CUSTOM_INTERNAL_get_startColor(ReadOnlyScriptingObjectOfType<ParticleSystem> self, ColorRGBAf& value)
{
    // The colour goes back through the reference, not as a return value. With no system the
    // caller's variable keeps what it held.
    if (ParticleSystem* system = SyncedSystem(self))
        value = system->GetStartColor();
}

void ParticleSystem_CUSTOM_INTERNAL_set_startColor(ReadOnlyScriptingObjectOfType<ParticleSystem> self, ColorRGBAf& value)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->SetStartColor(value);
}

// A negative size, or one past the array, takes the whole array.
void ParticleSystem_CUSTOM_SetParticles(ReadOnlyScriptingObjectOfType<ParticleSystem> self, MonoArray* particles, int size)
{
    ParticleSystem* system = SyncedSystem(self);
    if (system == nullptr)
        return;
    int length = 0;
    ParticleSystemParticle* records = RecordsOf<ParticleSystemParticle>(particles, length, "ParticleSystem.Particle");
    // Null records have two causes. A null array goes on and hands the system zero records; a
    // refused array stops here, with its exception pending and the system's particles untouched.
    if (particles != nullptr && records == nullptr)
        return;
    // With an array of 10, a size of 4 gives 4, while -1 and 25 both give 10. A null array has
    // length 0, so any size ends up as 0.
    const int count = size < 0 || size > length ? length : size;
    system->SetParticlesExternal(records, count);
}

int ParticleSystem_CUSTOM_GetParticles(ReadOnlyScriptingObjectOfType<ParticleSystem> self, MonoArray* particles)
{
    ParticleSystem* system = SyncedSystem(self);
    if (system == nullptr)
        return 0;
    int length = 0;
    // No test of the pointer is needed: a null or refused array leaves length at 0, which makes
    // the count below 0 as well.
    ParticleSystemParticle* records = RecordsOf<ParticleSystemParticle>(particles, length, "ParticleSystem.Particle");
    // The smaller of the two bounds the copy. With 300 particles and an array of 100, 100 are
    // asked for; with 50 particles, 50 are, and this function does not clear the other records.
    // Scripts should therefore go by the returned count, not by the array's length.
    const int count = std::min(system->GetParticleCount(), length);
    if (count <= 0)
        return 0;
    system->GetParticlesExternal(records, count);
    return count;
}

void ParticleSystem_CUSTOM_Internal_Simulate(ReadOnlyScriptingObjectOfType<ParticleSystem> self, float t, ScriptingBool restart)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->Simulate(t, restart != 0);
}

void ParticleSystem_CUSTOM_Internal_Play(ReadOnlyScriptingObjectOfType<ParticleSystem> self)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->Play(true);
}

void ParticleSystem_CUSTOM_Internal_Stop(ReadOnlyScriptingObjectOfType<ParticleSystem> self)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->Stop();
}

void ParticleSystem_CUSTOM_Internal_Pause(ReadOnlyScriptingObjectOfType<ParticleSystem> self)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->Pause();
}

void ParticleSystem_CUSTOM_Internal_Clear(ReadOnlyScriptingObjectOfType<ParticleSystem> self)
{
    if (ParticleSystem* system = SyncedSystem(self))
        system->Clear(true);
}

ScriptingBool ParticleSystem_CUSTOM_Internal_IsAlive(ReadOnlyScriptingObjectOfType<ParticleSystem> self)
{
    ParticleSystem* system = SyncedSystem(self);
    // The test short-circuits, so a missing system answers false and IsAlive is not called on it.
    return system != nullptr && system->IsAlive();
}

void ParticleSystem_CUSTOM_INTERNAL_CALL_Emit(ReadOnlyScriptingObjectOfType<ParticleSystem> self, int count)
{
    // The count is handed on as given, zero and negative values included; this layer does not
    // filter them.
    if (ParticleSystem* system = SyncedSystem(self))
        system->Emit(count);
}

void ParticleSystem_CUSTOM_Internal_Emit(ReadOnlyScriptingObjectOfType<ParticleSystem> self, ParticleSystemParticle& particle)
{
    // Unlike the call that takes a count, this one passes a single complete record filled in by
    // the script.
    if (ParticleSystem* system = SyncedSystem(self))
        system->EmitParticleExternal(particle);
}

// ---- ParticleSystemRenderer: its own fields, which no particle job writes.

#define PARTICLE_RENDERER_PROPERTY(Name, Type, field, setter)                                         \
    Type ParticleSystemRenderer_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> self) \
    {                                                                                                 \
        ParticleSystemRenderer* renderer = Bindings::Resolve(self);                                   \
        return renderer != nullptr ? static_cast<Type>(renderer->GetData().field) : Type{};           \
    }                                                                                                 \
    void ParticleSystemRenderer_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> self, Type value) \
    {                                                                                                 \
        if (ParticleSystemRenderer* renderer = Bindings::Resolve(self))                               \
            renderer->setter(value);                                                                  \
    }

// The third argument names a field read straight from GetData(), the fourth a setter that writes
// go through. RenderMode crosses as a plain int and is not checked against the known modes here;
// GenerateParticleGeometry returns false for a mode it has no loop for.
PARTICLE_RENDERER_PROPERTY(RenderMode, int, m_RenderMode, SetRenderMode)
PARTICLE_RENDERER_PROPERTY(LengthScale, float, m_LengthScale, SetLengthScale)
PARTICLE_RENDERER_PROPERTY(VelocityScale, float, m_VelocityScale, SetVelocityScale)
PARTICLE_RENDERER_PROPERTY(CameraVelocityScale, float, m_CameraVelocityScale, SetCameraVelocityScale)
PARTICLE_RENDERER_PROPERTY(MaxParticleSize, float, m_MaxParticleSize, SetMaxParticleSize)

MonoObject* ParticleSystemRenderer_Get_Custom_PropMesh(ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> self)
{
    ParticleSystemRenderer* renderer = Bindings::Resolve(self);
    // The mesh crosses by instance ID, not by pointer: the wrapper is looked up from the ID, and
    // the setter below goes the other way, from wrapper to ID to PPtr.
    return renderer != nullptr ? Scripting::GetScriptingWrapperForInstanceID(renderer->GetMesh().GetInstanceID()) : nullptr;
}

void ParticleSystemRenderer_Set_Custom_PropMesh(ReadOnlyScriptingObjectOfType<ParticleSystemRenderer> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    // Only the renderer goes through Resolve. The mesh argument does not, so this function itself
    // raises no null-reference exception for it.
    if (ParticleSystemRenderer* renderer = Bindings::Resolve(self))
        renderer->SetMesh(PPtr<Mesh>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

// ---- Collision events

// Only a collider already in memory is answered: a script holding an event
// cannot fetch other objects by guessed IDs, nor make the player load them.
MonoObject* ParticleCollisionEvent_CUSTOM_InstanceIDToCollider(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    // The class is checked because an ID can belong to any kind of object. A loaded object that is
    // not a collider gives the same null as an unknown ID, without an exception.
    if (object == nullptr || !object->IsDerivedFrom(kColliderClassID))
        return nullptr;
    return Scripting::ScriptingWrapperFor(object);
}

int ParticleSystemExtensionsImpl_CUSTOM_GetSafeCollisionEventSize(ReadOnlyScriptingObjectOfType<ParticleSystem> ps)
{
    // Resolve is used here instead of SyncedSystem, so there is no wait. That holds as long as no
    // job writes collision events; if one ever does, both collision calls need the wait.
    ParticleSystem* system = Bindings::Resolve(ps);
    return system != nullptr ? system->GetSafeCollisionEventSize() : 0;
}

int ParticleSystemExtensionsImpl_CUSTOM_GetCollisionEvents(ReadOnlyScriptingObjectOfType<ParticleSystem> ps,
                                                           ReadOnlyScriptingObjectOfType<Vezod::GameObject> go, MonoArray* collisionEvents)
{
    ParticleSystem* system = Bindings::Resolve(ps);
    if (system == nullptr)
        return 0;
    // The system is resolved first, so when both arguments are missing the game object is not
    // looked at.
    Vezod::GameObject* gameObject = Bindings::Resolve(go);
    if (gameObject == nullptr)
        return 0;
    int capacity = 0;
    MonoParticleCollisionEvent* records = RecordsOf<MonoParticleCollisionEvent>(collisionEvents, capacity, "ParticleCollisionEvent");
    // A null or empty array returns 0 quietly, while one with the wrong element size returns 0
    // with the argument exception pending.
    if (records == nullptr || capacity == 0)
        return 0;
    // The events are picked by the game object's instance ID and go straight into the script's
    // array, with capacity passed along as the limit.
    return system->GetParticles().collisionEvents.GetCollisionEvents(gameObject->GetInstanceID(), records, capacity);
}
