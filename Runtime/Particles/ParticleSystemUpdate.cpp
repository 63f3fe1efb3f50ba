// The time stepping of one particle system: preparation (Update0, main
// thread), simulation (Update1, the system's job), finishing (Update2, main
// thread); sub-steps, emission, the module order, the initialisation of new
// particles, the catch-up of large time jumps, the procedural mode and the
// bounds.
//
// The float operations keep the order written here: stored effects and the
// tests' golden figures depend on it.
//
// Module calls of one sub-step, in order: 1 initial Update (always), 2
// rotation, 3 velocity, 4 force, 5 external forces, 6 velocity limit, 7
// rotation by speed, 8 SimulateParticles (always), 9 sub-emitters, 10
// collision. The velocity limit runs after every module that adds to either
// velocity, so the limit holds for the step's total.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
// Longest step, in seconds, when the step length follows the frame; longer frames are split.
constexpr float kMaxSubStep = 0.03f;
// An update whose step is below this does nothing, and catch-up steps below it fall back to the
// normal step.
constexpr float kMinStep = 0.00001f;
// Added to the particle's seed when the start speed is drawn. StartModules and UpdateProcedural
// both use it, so a given seed draws the same random value in either mode; a change in one place
// would make the two disagree.
constexpr uint32_t kStartSpeedCurveID = 0x96AA4DE3u;
// Upper limit of one system's command buffer per update. CalculateMaximumSubEmitterEmitCount stops
// its walk at the same figure.
constexpr int kMaxSubEmitterCommands = 1024;

// Falls back to 0.02 without a time manager, the same value the emission estimate in Update0 uses,
// so both plan with equal steps.
float StepFixedDeltaTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

int StepFrameCount()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Null when the system has no game object; Update0 then keeps the scale and matrix it already has.
const Transform* TransformOf(const ParticleSystem& system)
{
    const Vezod::GameObject* owner = system.GetGameObjectPtr();
    return owner != nullptr ? QueryTransform(*owner) : nullptr;
}

// The emission matrix: identity in local space, the emitter's transform in world space.
const Matrix4x4f& EmissionMatrix(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state)
{
    return roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
}

// An ordered (min, max): a negative scalar gives FindMinMax a reversed pair.
Vector2f Sorted(const Vector2f& range)
{
    return range.x <= range.y ? range : Vector2f(range.y, range.x);
}

// Moves the particles in [from, to) by one step. The animated velocity is added for the move
// without being folded into velocity, so what the modules wrote there does not build up in the
// particle's own velocity.
void Integrate(ParticleSystemParticles& particles, size_t from, size_t to, float dt)
{
    for (size_t i = from; i < to; ++i)
        particles.position[i] += (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
    if (particles.usesRotationalSpeed)
    {
        for (size_t i = from; i < to; ++i)
            particles.rotation[i] += particles.rotationalSpeed[i] * dt;
    }
}
}  // namespace

// Runs the three phases back to back on the calling thread. Recording is switched off first, so
// Update0 allocates no command buffer.
void ParticleSystem::Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool procedural, int rayBudget)
{
    system.m_State->recordSubEmitterCommands = false;
    Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, fixedTimeStep);
    Update1(system, system.m_Particles, dt, fixedTimeStep, procedural, rayBudget);
    Update2(system, *system.m_ReadOnlyState, *system.m_State);
}

// Prepares what the simulation reads: scale, matrices, emitter velocity, storage options, the
// sub-emitter tables and the module caches. The temporary memory taken here lasts until Update2
// clears it, so each Update0 needs its Update2.
void ParticleSystem::Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, float dt,
                             bool fixedTimeStep)
{
    const Transform* transform = TransformOf(system);
    if (transform != nullptr)
        state.emitterScale = transform->GetWorldScaleLossy();
    system.RefreshRendererSettings();
    // Runs on the first update after the flag was set: it brings the matrices up to date and loads
    // the start delay, which Update1Incremental then counts down.
    if (state.firstUpdatePending)
    {
        const int frame = StepFrameCount();
        // Refreshes once per frame. A second refresh in the same frame would copy the current
        // matrix over the previous one, and the emitter velocity taken from their difference would
        // become zero.
        if (frame != state.lastTransformFrame)
        {
            state.previousLocalToWorld = state.localToWorld;
            if (transform != nullptr)
                transform->GetLocalToWorldMatrixNoScale(state.localToWorld);
            // The inverse is derived right after localToWorld changes, since particles are
            // converted with worldToLocal and the two must belong together.
            InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
            state.lastTransformFrame = frame;
        }
        state.remainingStartDelay = roState.startDelay;
        state.firstUpdatePending = false;
    }
    // The velocity is distance over time, so a tiny dt is left out of the division: 0.5 units in
    // 0.02 seconds give 25 units per second. A system that moves with its transform gets zero,
    // because its particles already travel with the emitter.
    if (state.playing && dt > 0.0001f)
    {
        if (roState.moveWithTransform)
            state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        else
            state.emitterVelocity = (state.localToWorld.GetPosition() - state.previousLocalToWorld.GetPosition()) / dt;
        // The step has used the motion: an emitter that is not moved again
        // stands still from the next step on (the transform refresh only
        // runs when it moves).
        state.previousLocalToWorld = state.localToWorld;
    }
    // Update1 refills newParticleBudget later, so this merge draws on what the previous update
    // left of it.
    system.MergeStagingParticles();
    // Mesh particles turn about their own axes, on this system and on the
    // renderer-less systems below it that the renderer draws with it.
    if (state.renderMode == kRenderMesh)
        ParticleSystemRenderer::SetUsesAxisOfRotationRec(system, true);
    // Either rotation module needs the rotational speed array. Integrate and StartModules test
    // usesRotationalSpeed and skip the rotation without it.
    if (system.m_RotationModule->enabled || system.m_RotationBySpeedModule->enabled)
        system.SetUsesRotationalSpeed();
    if (system.m_SubModule->enabled)
    {
        // Birth sub-emitters emit along a particle's life, so the storage needs an accumulator for
        // each of them.
        const int births = system.m_SubModule->GetSubEmitterCount(kParticleSystemSubTypeBirth);
        if (births > 0)
            system.SetUsesEmitAccumulator(births);
    }
    // k children of the frame, at most m emissions each per frame.
    const int subEmitters = SetupSubEmitters(system, state);
    // The estimate walks sub-steps and costs time, so it is made only when the frame has children.
    const int maxEmitPerCommand = subEmitters > 0 ? CalculateMaximumSubEmitterEmitCount(system, state, dt, fixedTimeStep) : 0;
    if (state.recordSubEmitterCommands)
    {
        // The product is taken in 64 bits and then limited: 3 children with 500 emissions each
        // would need 1500 commands and get 1024. A capacity of 0 allocates nothing and leaves the
        // pointer null.
        const int capacity = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(subEmitters) * maxEmitPerCommand, kMaxSubEmitterCommands));
        state.subEmitterCommandCount = 0;
        state.subEmitterCommandCapacity = capacity;
        state.subEmitterCommands = capacity > 0 ? static_cast<SubEmitterEmitCommand*>(VEZOD_MALLOC_ALIGNED(
                                                      kMemTempAlloc, sizeof(SubEmitterEmitCommand) * capacity, 16))
                                                : nullptr;
    }
    // The caches are filled before Update1, where the modules use them, and released in Update2.
    if (system.m_CollisionModule->enabled)
        system.m_CollisionModule->AllocateAndCache(roState, state);
    if (system.m_ExternalForcesModule->enabled)
        ExternalForcesModule::AllocateAndCache(roState, state);
}

// Simulates one system for dt. It chooses a step, adds the scaled time to accumulatedDt, lets
// Update1Incremental spend it in steps, and ends with the bounds. Time that does not fill a step
// stays in accumulatedDt for the next update.
void ParticleSystem::Update1(ParticleSystem& system, ParticleSystemParticles& particles, float dt, bool fixedTimeStep, bool procedural,
                             int rayBudget)
{
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    ParticleSystemState& state = *system.m_State;
    // The figures are reset before the early return, so an update that does nothing reports zero
    // steps and zero work.
    system.m_LastSubStepCount = 0;
    system.m_LastLargestSubStep = 0.0f;
    system.m_LastParticleWork = 0;
    state.rayBudget = rayBudget;
    // Refilled once per update; new and merged particles both draw on it until the next Update1.
    state.newParticleBudget = kMaxNewParticlesPerUpdate;
    // A negative speed counts as 0, so time stands still instead of running backwards.
    const float d = std::max(0.0f, roState.speed) * dt;
    float step;
    // A fixed step is used as it is: 0.05 seconds at a step of 0.02 give two steps and carry 0.01
    // over. Otherwise the frame is split evenly: 0.1 / 0.03 rounds up to 4 parts of 0.025.
    if (fixedTimeStep)
        step = StepFixedDeltaTime();
    else if (d <= kMaxSubStep)
        step = d;
    else
        step = d / std::ceil(d / kMaxSubStep);
    // The negated test also stops a NaN or infinite step.
    if (!(step >= kMinStep) || !std::isfinite(d))
        return;
    // A paused system skips the simulation, but its bounds are still brought up to date below.
    if (state.playing)
    {
        const float f = state.accumulatedDt;
        state.accumulatedDt = f + d;
        // This emission type is handled once for the whole update, over the full time d.
        // Update1Incremental leaves it out of its per-step emission, so it is not emitted twice.
        if (system.m_EmissionModule.m_EmissionData.m_Type == 1 && !state.stopEmitting)
        {
            // The cycle time at the end of this update, counting time carried over. It wraps for a
            // looping system and stops at the length for others: 4.9 + 0.3 with a length of 5
            // gives 0.2 or 5.
            float to = f + d + state.cycleTime;
            to = roState.looping ? std::fmod(to, roState.lengthInSec) : std::min(to, roState.lengthInSec);
            if (system.m_EmissionModule.GetEnabled())
            {
                uint32_t continuous = 0;
                const uint32_t amount = EmissionModule::Emit(state.emissionState, continuous, system.m_EmissionModule.m_EmissionData,
                                                             state.emitterVelocity, state.cycleTime, to, d, roState.lengthInSec);
                if (amount > 0)
                {
                    const size_t from = system.AddNewParticles(particles, amount);
                    StartModules(system, roState, state, state.emissionState, state.emitterVelocity, EmissionMatrix(roState, state),
                                 particles, from, d, to, continuous, 0.0f);
                }
            }
        }
        // Index 0 means that all particles are simulated. In procedural mode the call merely ages
        // and records emissions, and UpdateProcedural then builds the particles from those
        // records.
        Update1Incremental(system, roState, state, particles, 0, step, procedural);
        if (procedural)
            UpdateProcedural(system, roState, state, particles);
    }
    UpdateBounds(system, particles, state);
}

// Spends accumulatedDt in steps. Within a step the cycle time advances first, then the existing
// particles are simulated, then new ones are emitted. In that order a new particle does not also
// receive the full step; StartModules gives it its own share.
void ParticleSystem::Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                        ParticleSystemParticles& particles, size_t fromIndex, float dt, bool procedural)
{
    if (state.remainingStartDelay > 0.0f)
    {
        // The delay is paid out of the accumulated time, and only the excess is simulated. A delay
        // of 0.5 with 0.2 accumulated leaves 0.3 and no time; with 0.4 accumulated next, the delay
        // ends and 0.1 seconds remain to simulate.
        const float v = state.remainingStartDelay - state.accumulatedDt;
        state.accumulatedDt = v > 0.0f ? 0.0f : -v;
        state.remainingStartDelay = std::max(0.0f, v);
    }
    float s = dt;
    int steps = 0;
    // Each particle's sub-step costs one, plus the emissions its sub-emitters may ask for.
    const uint64_t subEmitters = static_cast<uint64_t>(state.subEmitterCount[0]) + static_cast<uint64_t>(state.subEmitterCount[1]) +
                                 static_cast<uint64_t>(state.subEmitterCount[2]);
    const uint64_t workPerParticle = 1 + subEmitters * kSubEmitterParticleWork;
    uint64_t work = 0;
    // A rest smaller than the step stays in accumulatedDt and is used by the next update.
    while (state.accumulatedDt >= s)
    {
        // Catch-up after long pauses takes larger steps, capped by the cycle.
        if (state.accumulatedDt > 1000.0f)
            s = std::min(roState.lengthInSec, 10.0f);
        else if (state.accumulatedDt > 100.0f)
            s = std::min(roState.lengthInSec, 1.0f);
        else
            s = dt;
        // A cycle length of zero or NaN would give a step that makes no progress; the normal step
        // has already passed this test in Update1.
        if (!(s >= kMinStep))
            s = dt;
        if (++steps > kMaxSubStepsPerUpdate)
        {
            // Time owed beyond the bound is dropped: a hostile speed or a
            // tiny duration must not stall the frame.
            state.accumulatedDt = 0.0f;
            break;
        }
        // Many particles with sub-emitters over many steps (a long prewarm,
        // a catch-up) stall the frame within the step bound: past the work
        // bound the time owed is dropped too, and the system says so once.
        const size_t simulated = particles.array_size() - std::min(fromIndex, particles.array_size());
        // A procedural step only ages its records, so it costs no particle work.
        const uint64_t stepWork = procedural ? 0 : static_cast<uint64_t>(simulated) * workPerParticle;
        // The first step runs whatever it costs. Without that exception a system whose single step
        // exceeds the bound would stand still for good.
        if (steps > 1 && work + stepWork > kMaxParticleWorkPerUpdate)
        {
            state.accumulatedDt = 0.0f;
            if (!state.workBoundReported)
            {
                // The flag limits the message to one report, as the condition can return in each
                // following update.
                state.workBoundReported = true;
                DebugStringToFile(
                    Format("Particle System '%s' owes more particle work than one update may do; the time beyond it is dropped.",
                           system.GetName())
                        .c_str(),
                    0, __FILE__, __LINE__, kError, system.GetInstanceID());
            }
            break;
        }
        work += stepWork;
        // Recorded after both bounds have been tested, so these figures describe the steps that
        // really ran.
        system.m_LastParticleWork = work;
        system.m_LastSubStepCount = steps;
        system.m_LastLargestSubStep = std::max(system.m_LastLargestSubStep, s);

        // Tick moves cycleTime, so its value is taken before and after. The pair bounds the
        // stretch of the cycle that this step emits for.
        const float from = state.cycleTime;
        state.Tick(roState, s);
        const float to = state.cycleTime;
        // Counts the steps still owed after this one, as accumulatedDt has not been reduced yet:
        // 0.1 owed at a step of 0.025 gives 3. StartModules uses it to put new particles where the
        // emitter was at that earlier moment, not where it is at the end of the frame.
        const float frameOffset = std::max(0.0f, state.accumulatedDt / s - 1.0f);
        // A cycle that does not loop ends here. stopEmitting is set before the emission test
        // below, so the step that reaches the end emits nothing from this loop.
        if (!roState.looping && state.cycleTime >= roState.lengthInSec)
        {
            state.restartPending = true;
            state.stopEmitting = true;
        }
        // Existing records are aged before this step's emission is recorded, so a new record
        // starts at age 0.
        if (procedural)
        {
            for (ParticleSystemEmitReplay& replay : state.emitReplay)
                replay.age += s;
        }
        else
            UpdateModulesIncremental(system, roState, state, particles, fromIndex, s);
        if (system.m_EmissionModule.m_EmissionData.m_Type != 1 && !state.stopEmitting)
        {
            size_t continuous = 0;
            const size_t amount = EmitFromModules(system, roState, state.emissionState, continuous, state.emitterVelocity, from, to, s);
            if (procedural)
                StartParticlesProcedural(system, to, s, continuous, amount);
            else if (amount > 0)
            {
                // Fewer particles than asked for may be added. StartModules works from the first
                // new index to the end of the storage, so it needs no count.
                const size_t first = system.AddNewParticles(particles, amount);
                StartModules(system, roState, state, state.emissionState, state.emitterVelocity, EmissionMatrix(roState, state), particles,
                             first, s, to, continuous, frameOffset);
            }
        }
        // Reduced after the emission, because frameOffset above is worked out from the value that
        // still includes this step.
        state.accumulatedDt -= s;
        // Particles staged during the step join the main storage now and are simulated from the
        // next step on.
        system.MergeStagingParticles();
        // The external-forces module reads the current bounds between sub-steps.
        if (!procedural && state.accumulatedDt >= s && system.m_ExternalForcesModule->enabled)
            UpdateBounds(system, particles, state);
    }
}

// One full step for the particles from fromIndex on. SimulateParticles can remove particles, so
// the stage after it reads the storage size again instead of reusing the earlier count.
void ParticleSystem::UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                              ParticleSystemState& state, ParticleSystemParticles& particles, size_t fromIndex, float dt)
{
    UpdateModulesPreSimulationIncremental(system, roState, state, particles, fromIndex, particles.array_size(), dt);
    SimulateParticles(roState, state, particles, fromIndex, dt);
    UpdateModulesPostSimulationIncremental(system, roState, state, particles, fromIndex, dt);
}

// Sets up the velocities and rotation speeds that the integration then uses. It takes a half-open
// range so that StartModules can run it for one new particle at a time with that particle's own
// partial step.
void ParticleSystem::UpdateModulesPreSimulationIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                                           ParticleSystemState& state, ParticleSystemParticles& particles,
                                                           size_t fromIndex, size_t toIndex, float dt)
{
    system.m_InitialModule.Update(roState, state, particles, fromIndex, toIndex, dt);
    if (system.m_RotationModule->enabled)
        system.m_RotationModule->Update(roState, state, particles, fromIndex, toIndex);
    if (system.m_VelocityModule->enabled)
        system.m_VelocityModule->Update(roState, state, particles, fromIndex, toIndex);
    if (system.m_ForceModule->enabled)
        system.m_ForceModule->Update(roState, state, particles, fromIndex, toIndex, dt);
    if (system.m_ExternalForcesModule->enabled)
        system.m_ExternalForcesModule->Update(roState, state, particles, fromIndex, toIndex, dt);
    if (system.m_ClampVelocityModule->enabled)
        system.m_ClampVelocityModule->Update(roState, state, particles, fromIndex, toIndex, dt);
    if (system.m_RotationBySpeedModule->enabled)
        system.m_RotationBySpeedModule->Update(roState, state, particles, fromIndex, toIndex);
}

// Runs after the integration, so both modules see the new positions, and particles that died of
// age in this step are already gone.
void ParticleSystem::UpdateModulesPostSimulationIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                                            ParticleSystemState& state, ParticleSystemParticles& particles,
                                                            size_t fromIndex, float dt)
{
    if (system.m_SubModule->enabled)
        system.m_SubModule->Update(roState, state, particles, fromIndex, particles.array_size(), dt);
    if (system.m_CollisionModule->enabled)
        system.m_CollisionModule->Update(roState, state, particles, fromIndex, dt);
}

// Ages the particles, removes the dead and moves the rest. Age is a percentage: with a lifetime of
// 4 seconds and a step of 0.02, each step adds 100 x 0.02 x 0.25 = 0.5, which reaches 100 after
// 200 steps.
void ParticleSystem::SimulateParticles(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                       ParticleSystemParticles& particles, size_t fromIndex, float dt)
{
    // The count and the two arrays stay in locals: the kill is an opaque call,
    // and a count or pointer whose address it saw would be reloaded every turn.
    size_t count = particles.array_size();
    float* age = particles.agePercent.data();
    const float* inverseLifetime = particles.invStartLifetime.data();
    const float ageStep = 100.0f * dt;
    for (size_t i = fromIndex; i < count;)
    {
        age[i] += ageStep * inverseLifetime[i];
        // The negated test kills NaN ages too: such a particle could never die.
        if (!(age[i] <= 100.0f))
        {
            size_t remaining = count;
            // The index does not advance after a kill, so slot i is looked at again under the
            // reduced count. The count travels through a local copy whose address the call may
            // take.
            KillParticle(roState, state, particles, i, remaining);
            count = remaining;
        }
        else
            ++i;
    }
    // The storage is cut to the survivors before they are moved, so no dead particle is
    // integrated.
    particles.array_resize(count);
    Integrate(particles, fromIndex, count, dt);
}

// Gives the particles from fromIndex on their starting values, then carries each one through the
// part of the step that it has already lived. The particles must already be in the storage, as
// AddNewParticles leaves them.
void ParticleSystem::StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                  const ParticleSystemEmissionState& emissionState, const Vector3f& emitterVelocity,
                                  const Matrix4x4f& emissionMatrix, ParticleSystemParticles& particles, size_t fromIndex, float dt, float t,
                                  size_t numContinuous, float frameOffset)
{
    // The order counts: the initial module writes the base values, the shape module works on them,
    // and the start speed then scales the velocity that both have left.
    system.m_InitialModule.Start(roState, state, particles, emissionMatrix, fromIndex, t);
    if (system.m_ShapeModule.GetEnabled())
        system.m_ShapeModule.Start(roState, state, particles, emissionMatrix, fromIndex);
    size_t count = particles.array_size();
    const MinMaxCurve& startSpeed = system.m_InitialModule.startSpeed;
    const float inherit = system.m_InitialModule.inheritVelocity;
    const float normalizedTime = t / roState.lengthInSec;
    for (size_t i = fromIndex; i < count; ++i)
    {
        particles.velocity[i] *= Evaluate(startSpeed, normalizedTime, Random01(particles.randomSeed[i] + kStartSpeedCurveID));
        // Added after the scaling, so the inherited share of the emitter's motion is not
        // multiplied by the start speed.
        particles.velocity[i] += emitterVelocity * inherit;
    }
    for (size_t i = fromIndex; i < count;)
    {
        const size_t k = i - fromIndex;
        float q = 0.0f;
        // The first numContinuous particles are spread over the step; the rest, from bursts, get
        // 0. With a carry of 0.5 and a spacing of 0.25, particles 0 to 3 get 0.125, 0.375, 0.625
        // and 0.875 of the step.
        if (k < numContinuous)
            q = std::min(1.0f, std::max(0.0f, (emissionState.emitCarry + static_cast<float>(k)) * emissionState.emitSpacing));
        const float partial = q * dt;
        // Run for this particle alone, because partial differs from one particle to the next.
        UpdateModulesPreSimulationIncremental(system, roState, state, particles, i, i + 1, partial);
        // Moves the particle back to where the emitter was when it was emitted. At 10 units per
        // second, q 0.5, frameOffset 1 and dt 0.02 that is 10 x 1.5 x 0.02 = 0.3 units.
        particles.position[i] -= emitterVelocity * ((q + frameOffset) * dt);
        particles.agePercent[i] += partial * 100.0f * particles.invStartLifetime[i];
        // A lifetime shorter than the partial step ends the particle at once. The index stays
        // where it is, since the slot has to be looked at again under the smaller count.
        if (!(particles.agePercent[i] <= 100.0f) && count != 0)
        {
            KillParticle(roState, state, particles, i, count);
            continue;
        }
        // The same integration as in Integrate, over the partial step and for one particle.
        particles.position[i] += (particles.velocity[i] + particles.animatedVelocity[i]) * partial;
        if (particles.usesRotationalSpeed)
            particles.rotation[i] += particles.rotationalSpeed[i] * partial;
        // Lets birth sub-emitters act for the time that the particle has already lived.
        if (system.m_SubModule->enabled)
            system.m_SubModule->Update(roState, state, particles, i, i + 1, partial);
        ++i;
    }
    // Kills in the loop lower only the local count; the storage is cut to it here.
    particles.array_resize(count);
}

// Adds and starts particles in one call, using the emission state and emitter velocity the system
// holds at that moment. The emission must therefore have been computed just before.
void ParticleSystem::StartParticles(ParticleSystem& system, ParticleSystemParticles& particles, float t, float dt, size_t numContinuous,
                                    size_t amount, float frameOffset)
{
    const size_t from = system.AddNewParticles(particles, amount);
    StartModules(system, *system.m_ReadOnlyState, *system.m_State, system.m_State->emissionState, system.m_State->emitterVelocity,
                 EmissionMatrix(*system.m_ReadOnlyState, *system.m_State), particles, from, dt, t, numContinuous, frameOffset);
}

// Makes room for up to amount particles and returns the index of the first new one; giving them
// values is left to the caller. With 990 particles, a limit of 1000 and 50 wanted, the size
// becomes 1000 and the result is 990.
size_t ParticleSystem::AddNewParticles(ParticleSystemParticles& particles, size_t amount) const
{
    ParticleSystemState& state = *m_State;
    const size_t before = particles.array_size();
    const size_t limit = static_cast<size_t>(std::max(0, m_InitialModule.maxNumParticles));
    // The staging storage is filled by other systems' updates: only the main
    // storage's own growth counts against this update's budget (the staging
    // particles count when they are merged).
    const bool main = &particles == &m_Particles;
    size_t wanted = std::min<size_t>(amount, kMaxNewParticlesPerUpdate);
    if (main)
        wanted = std::min<size_t>(wanted, state.newParticleBudget);
    // The limit may have been lowered below the current size: with 120 particles and a limit of
    // 100, the storage shrinks to 100 and nothing is added.
    size_t after = std::min(limit, before + std::min(wanted, limit));
    // Once memory has run out, growth stops at the room already reserved, so the failed request is
    // not repeated with each emission.
    if (state.storageFull)
        after = std::min(after, std::max(before, particles.array_capacity()));
    if (after != before && !GrowStorage(particles, after))
        after = before;
    // Only real growth is charged. It cannot exceed the budget, because the wanted number was
    // limited to it above.
    if (main && after > before)
        state.newParticleBudget -= static_cast<uint32_t>(after - before);
    // The smaller value is right in both cases: the old size when particles were added, and the
    // new size when the storage shrank, which leaves an empty range for the caller.
    return std::min(before, after);
}

// Resizes to count and reports whether that worked. Room is reserved in blocks of 64: a count of
// 65 reserves 128, while 64 reserves exactly 64.
bool ParticleSystem::GrowStorage(ParticleSystemParticles& particles, size_t count) const
{
    // Shrinking needs no memory; growing past the room rounds it up, and
    // takes exactly what it needs when the rounded room cannot be had.
    if (count > particles.array_capacity() && !particles.array_reserve((count + 63) / 64 * 64))
        particles.array_reserve(count);
    // The result of the second, exact reservation is not looked at; a failure shows here, when the
    // storage cannot be resized.
    if (particles.array_resize(count))
        return true;
    ParticleSystemState& state = *m_State;
    // The first failure sets the flag and writes the message; later ones just return false.
    if (!state.storageFull)
    {
        state.storageFull = true;
        DebugStringToFile(Format("Particle System '%s' could not get the memory for %zu particles; it keeps its %zu particles and grows no "
                                 "further.",
                                 GetName(), count, particles.array_size())
                              .c_str(),
                          0, __FILE__, __LINE__, kError, GetInstanceID());
    }
    return false;
}

// Returns how many particles the module emits between the two cycle times. numContinuous says how
// many of them, counted from the first, are spread over the step. A disabled module gives 0 for
// both and leaves the emission state as it was.
size_t ParticleSystem::EmitFromModules(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                       ParticleSystemEmissionState& emissionState, size_t& numContinuous, const Vector3f& velocity,
                                       float fromT, float toT, float dt)
{
    numContinuous = 0;
    if (!system.m_EmissionModule.GetEnabled())
        return 0;
    uint32_t continuous = 0;
    const uint32_t amount =
        EmissionModule::Emit(emissionState, continuous, system.m_EmissionModule.m_EmissionData, velocity, fromT, toT, dt, roState.lengthInSec);
    numContinuous = continuous;
    return amount;
}

// Works from settings and a length that are passed in, so no system is read and no enabled flag is
// tested. The settings are copied first, and the emission works on that copy.
size_t ParticleSystem::EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous, const ParticleSystemEmissionData& data,
                                    const Vector3f& velocity, float fromT, float toT, float dt, float length)
{
    const ParticleSystemEmissionData copy = data;
    uint32_t continuous = 0;
    const uint32_t amount = EmissionModule::Emit(emissionState, continuous, copy, velocity, fromT, toT, dt, length);
    numContinuous = continuous;
    return amount;
}

// Procedural counterpart of StartParticles: it stores a record of the emission instead of
// particles, and UpdateProcedural makes the particles from it in each update.
void ParticleSystem::StartParticlesProcedural(ParticleSystem& system, float t, float dt, size_t numContinuous, size_t amount)
{
    ParticleSystemState& state = *system.m_State;
    uint64_t total = 0;
    for (const ParticleSystemEmitReplay& replay : state.emitReplay)
        total += replay.count;
    const uint64_t limit = static_cast<uint64_t>(std::max(0, system.m_InitialModule.maxNumParticles));
    // The replays are made again in every update: their particles count
    // against the update's budget too.
    const uint64_t capped = std::min<uint64_t>(std::min<uint64_t>(limit, kMaxNewParticlesPerUpdate), total + amount);
    if (capped <= total)
        return;
    ParticleSystemEmitReplay replay;
    replay.time = t;
    replay.age = 0.0f;
    // Carry and spacing are copied because the next emission changes the state they come from. The
    // spacing is turned from a fraction of the step into seconds: 0.25 at a step of 0.02 gives
    // 0.005.
    replay.carry = state.emissionState.emitCarry;
    replay.spacingStep = state.emissionState.emitSpacing * dt;
    replay.count = static_cast<uint32_t>(capped - total);
    replay.continuousCount = static_cast<uint32_t>(numContinuous);
    replay.reserved = 0;
    state.emitReplay.push_back(replay);
}

// Builds the particles anew from the emission records, computing each position directly from its
// age instead of stepping to it. The cost of a long time jump therefore does not grow with the
// number of steps it covers.
void ParticleSystem::UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& particles)
{
    // Nothing is carried over from the last update, so the storage starts empty.
    particles.array_resize(0);
    const Vector3f gravity = system.m_InitialModule.GetGravity(roState, state);
    const MinMaxCurve& startSpeed = system.m_InitialModule.startSpeed;
    for (size_t r = 0; r < state.emitReplay.size();)
    {
        // A copy, not a reference, since the slot may be overwritten below.
        const ParticleSystemEmitReplay replay = state.emitReplay[r];
        const size_t first = particles.array_size();
        system.m_InitialModule.GenerateProcedural(roState, state, particles, replay);
        const size_t count = particles.array_size();
        if (system.m_ShapeModule.GetEnabled())
            system.m_ShapeModule.Start(roState, state, particles, EmissionMatrix(roState, state), first);
        // A record that yields no particles is dropped: the last record takes its place and the
        // index stays, so that the moved one is handled next. The order of the records may change.
        if (count == first)
        {
            state.emitReplay[r] = state.emitReplay.back();
            state.emitReplay.pop_back();
            continue;
        }
        for (size_t i = first; i < count; ++i)
        {
            const size_t k = i - first;
            // The curve is read at the time of emission, not at the current time, so a particle
            // keeps its start speed from one update to the next.
            particles.velocity[i] *= Evaluate(startSpeed, replay.time / roState.lengthInSec, Random01(particles.randomSeed[i] + kStartSpeedCurveID));
            // The record's age, plus the share of the emission step for continuous particles. It
            // is the same spread that StartModules gives them, here in seconds.
            const float alive = replay.age + (k < replay.continuousCount ? (replay.carry + static_cast<float>(k)) * replay.spacingStep : 0.0f);
            // Motion under constant gravity. On one axis with speed 3, gravity -10 and 0.5
            // seconds: 1.5 - 1.25 = 0.25. The position is computed before the velocity changes,
            // because the formula needs the starting velocity.
            particles.position[i] += particles.velocity[i] * alive + gravity * (0.5f * alive * alive);
            particles.velocity[i] += gravity * alive;
        }
        ++r;
    }
    // These modules run once over all rebuilt particles, each adding its effect for the particle's
    // whole age. They are the only three that DetermineSupportsProcedural lets through among those
    // that change motion.
    if (system.m_RotationModule->enabled)
        system.m_RotationModule->UpdateProcedural(state, particles);
    if (system.m_VelocityModule->enabled)
        system.m_VelocityModule->UpdateProcedural(roState, state, particles);
    if (system.m_ForceModule->enabled)
        system.m_ForceModule->UpdateProcedural(roState, state, particles);
}

// True when the particles can be computed from the emission records alone. A module that changes
// motion and has no branch in UpdateProcedural must be turned down here, or its effect would be
// lost in procedural mode.
bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    // World-space particles depend on where the emitter was when they were emitted, and the
    // records do not keep that.
    if (!roState.moveWithTransform)
        return false;
    const int lifetimeState = system.m_InitialModule.startLifetime.minMaxState;
    if (lifetimeState != kMMCScalar && lifetimeState != kMMCCurve)
        return false;
    // Update1 puts this type's particles straight into the storage, which UpdateProcedural
    // empties, so they would be lost.
    if (system.m_EmissionModule.m_EmissionData.m_Type == 1)
        return false;
    // These modules act on the simulated state step by step, and UpdateProcedural does not run
    // them.
    if (system.m_ExternalForcesModule->enabled || system.m_ClampVelocityModule->enabled || system.m_RotationBySpeedModule->enabled ||
        system.m_CollisionModule->enabled || system.m_SubModule->enabled)
        return false;
    const RotationModule& rotation = *system.m_RotationModule;
    // The curves matter only while the module is enabled; the same holds for velocity and force
    // below.
    if (rotation.enabled && !CurvesSupportProcedural(rotation.curve.editCurves, rotation.curve.minMaxState))
        return false;
    const VelocityModule& velocity = *system.m_VelocityModule;
    if (velocity.enabled && !(CurvesSupportProcedural(velocity.x.editCurves, velocity.x.minMaxState) &&
                              CurvesSupportProcedural(velocity.y.editCurves, velocity.y.minMaxState) &&
                              CurvesSupportProcedural(velocity.z.editCurves, velocity.z.minMaxState)))
        return false;
    const ForceModule& force = *system.m_ForceModule;
    // A force drawn anew each frame cannot be worked out from a particle's age, so it rules the
    // mode out whatever the curves are.
    if (force.enabled && (force.randomizePerFrame || !(CurvesSupportProcedural(force.x.editCurves, force.x.minMaxState) &&
                                                       CurvesSupportProcedural(force.y.editCurves, force.y.minMaxState) &&
                                                       CurvesSupportProcedural(force.z.editCurves, force.z.minMaxState))))
        return false;
    return true;
}

// Computes the box around the particles in the space they are simulated in. It measures positions
// where they have to be known and otherwise predicts the reach from the settings, then widens the
// box by the particle size.
void ParticleSystem::UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& particles, ParticleSystemState& state)
{
    const size_t count = particles.array_size();
    // No particles give a point at the origin, without a margin.
    if (count == 0)
    {
        state.bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const InitialModule& initial = system.m_InitialModule;
    MinMaxAABB bounds;
    // Stretched particles depend on their velocities, and a system that is not procedural, or no
    // longer is, may have particles that the settings do not predict. In these cases the real
    // positions are measured.
    if (state.renderMode == kRenderStretched || !state.supportsProcedural || state.proceduralInvalidated)
    {
        for (size_t i = 0; i < count; ++i)
            bounds.Encapsulate(particles.position[i]);
        // Stretched quads reach back to their tails.
        if (state.renderMode == kRenderStretched)
            for (size_t i = 0; i < count; ++i)
            {
                const float speed2 = SqrMagnitude(particles.velocity[i] + particles.animatedVelocity[i]);
                // Particles that hardly move have no tail, and the test also keeps the division
                // below away from zero.
                if (!(speed2 > 0.00001f))
                    continue;
                // For size 0.5, length scale 2, speed 4 and velocity scale 0.1 the factor is 0.25
                // + 0.1 = 0.35, so with no animated velocity the tail lies 1.4 units behind the
                // particle.
                const float k = state.stretchLengthScale * particles.size[i] / std::sqrt(speed2) + state.stretchVelocityScale;
                bounds.Encapsulate(particles.position[i] - particles.velocity[i] * k);
            }
    }
    else
    {
        // The longest lifetime and both ends of the speed range give the reach along z from the
        // origin. Speeds from 2 to 5 with a lifetime of 3 cover 0 to 15. A negative speed extends
        // the box to the other side.
        const float lifetime = Sorted(initial.startLifetime.FindMinMax()).y;
        const Vector2f speed = Sorted(initial.startSpeed.FindMinMax());
        bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speed.x * lifetime));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, speed.y * lifetime));
        if (system.m_ShapeModule.GetEnabled())
            system.m_ShapeModule.CalculateProceduralBounds(bounds, state.emitterScale, Vector2f(speed.x * lifetime, speed.y * lifetime));
        // The fall over the longest lifetime moves just the side it points to. Gravity of -10 on y
        // with a lifetime of 2 lowers the minimum by 20 and leaves the maximum, as young particles
        // have not fallen yet.
        const Vector3f g = initial.GetGravity(*system.m_ReadOnlyState, state) * (0.5f * lifetime * lifetime);
        bounds.m_Max += Vector3f(std::max(0.0f, g.x), std::max(0.0f, g.y), std::max(0.0f, g.z));
        bounds.m_Min += Vector3f(std::min(0.0f, g.x), std::min(0.0f, g.y), std::min(0.0f, g.z));
        if (system.m_VelocityModule->enabled)
        {
            // The module's reach is measured in a box of its own around the origin and added side
            // by side, because its displacement comes on top of the position reached without it.
            MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            system.m_VelocityModule->CalculateProceduralBounds(box, state.localToWorld, lifetime);
            bounds.m_Min += box.m_Min;
            bounds.m_Max += box.m_Max;
        }
        if (system.m_ForceModule->enabled)
        {
            MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            system.m_ForceModule->CalculateProceduralBounds(box, state.localToWorld, lifetime);
            bounds.m_Min += box.m_Min;
            bounds.m_Max += box.m_Max;
        }
    }
    // The margin starts from the largest start size, and the size modules scale it by the largest
    // value of their curves: size 2 gives 1.42, and a curve that peaks at 0.5 makes that 0.71.
    float margin = Sorted(initial.startSize.FindMinMax()).y * 0.71f;
    if (system.m_SizeModule->enabled)
        margin *= Sorted(system.m_SizeModule->curve.FindMinMax()).y;
    if (system.m_SizeBySpeedModule->enabled)
        margin *= Sorted(system.m_SizeBySpeedModule->curve.FindMinMax()).y;
    // The margin does not fall below state.maxSize, even when the curves shrink the particles.
    margin = std::max(margin, state.maxSize);
    bounds.Expand(margin);
    state.bounds = bounds;
}

// Works out the colour and size used for drawing, in temporary arrays. The stored particles stay
// as they are, so each draw starts from the starting values and the factors do not pile up from
// frame to frame.
void ParticleSystem::UpdateModulesNonIncremental(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                                 ParticleSystemParticlesTempData& tempData, size_t fromIndex, size_t toIndex)
{
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        tempData.color[i] = particles.color[i];
        tempData.size[i] = particles.size[i];
    }
    // Colour over life comes before colour by speed, and size follows the same order; the second
    // module of each pair works on the result of the first.
    if (system.m_ColorModule->enabled)
        system.m_ColorModule->Update(particles, tempData.color, fromIndex, toIndex);
    if (system.m_ColorBySpeedModule->enabled)
        system.m_ColorBySpeedModule->Update(particles, tempData.color, fromIndex, toIndex);
    if (system.m_SizeModule->enabled)
        system.m_SizeModule->Update(particles, tempData.size, fromIndex, toIndex);
    if (system.m_SizeBySpeedModule->enabled)
        system.m_SizeBySpeedModule->Update(particles, tempData.size, fromIndex, toIndex);
    // Devices that read vertex colours as b, g, r, a get them in that order.
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        for (size_t i = fromIndex; i < toIndex; ++i)
            std::swap(tempData.color[i].r, tempData.color[i].b);
    // The sheet array is made on first use for the whole draw (its owner
    // frees it): the ranges of systems before this one, which had no sheet,
    // read frame 0. Ranges filled earlier are left alone.
    if (system.m_UVModule->enabled)
    {
        if (tempData.sheetIndex == nullptr)
        {
            // A negative particle count is taken as 0, and at least one float is allocated, so a
            // null result means that the memory was refused.
            const size_t count = static_cast<size_t>(std::max<int32_t>(tempData.particleCount, 0));
            tempData.sheetIndex = static_cast<float*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(count, 1) * sizeof(float), 16));
            // Without the memory the draw has no sheet: every particle shows frame 0.
            if (tempData.sheetIndex == nullptr)
                return;
            std::fill(tempData.sheetIndex, tempData.sheetIndex + std::min(fromIndex, count), 0.0f);
        }
        system.m_UVModule->Update(particles, tempData.sheetIndex, fromIndex, toIndex);
    }
    else if (tempData.sheetIndex != nullptr)
        std::fill(tempData.sheetIndex + fromIndex, tempData.sheetIndex + toIndex, 0.0f);
}

// Finishes the update on the main thread. The commands are played before the buffer is cleared,
// and the caches are released once the simulation no longer needs them. Both FreeCache calls run
// even if the module is disabled.
void ParticleSystem::Update2(ParticleSystem& system, const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    if (state.subEmitterCommandCount > 0)
        PlaybackSubEmitterCommandBuffer(system, state);
    state.ClearSubEmitterCommandBuffer();
    CollisionModule::FreeCache(state);
    ExternalForcesModule::FreeCache(state);
    system.MergeStagingParticles();
    // A system without a renderer has nothing to hand over here.
    if (ParticleSystemRenderer* renderer = system.GetRenderer())
    {
        // This system's bounds and those of the renderer-less systems below
        // it that the renderer draws with it, in the renderer's space.
        MinMaxAABB bounds;
        renderer->CombineBoundsRec(system, bounds, true);
        renderer->Update(AABB(bounds));
    }
}

// Moves the staged particles into the main storage, as far as the budget and the memory allow.
// Those that do not fit are dropped: the staging storage is empty afterwards.
void ParticleSystem::MergeStagingParticles()
{
    const size_t incoming = m_StagingParticles.array_size();
    if (incoming == 0)
        return;
    const size_t at = m_Particles.array_size();
    // Merged particles are new particles of this system: they take their
    // share of the update's budget, and a storage that is full keeps its room.
    ParticleSystemState& state = *m_State;
    // With 50 particles staged and a budget of 30, 30 are merged. The limit also keeps the
    // unsigned subtraction below from wrapping.
    size_t merged = std::min<size_t>(incoming, state.newParticleBudget);
    // The capacity is compared before subtracting, as the difference of two unsigned values would
    // wrap to a huge number if the size were larger.
    if (state.storageFull)
        merged = std::min(merged, m_Particles.array_capacity() > at ? m_Particles.array_capacity() - at : 0);
    // The main storage is grown before the copy, because the merge expects its room to exist. If
    // that fails, nothing is merged and the budget stays as it was.
    if (merged != 0 && !GrowStorage(m_Particles, at + merged))
        merged = 0;
    state.newParticleBudget -= static_cast<uint32_t>(merged);
    if (merged != 0)
    {
        // The merge copies every staged particle: copy those that fit.
        m_StagingParticles.array_resize(merged);
        m_Particles.array_merge_preallocated(m_StagingParticles, at, m_Particles.usesAxisOfRotation, m_Particles.numEmitAccumulators > 0);
    }
    m_StagingParticles.array_resize(0);
}
