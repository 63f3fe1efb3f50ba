// Sub-emitter playback: the per-frame table of a parent's children with
// copies of their emission settings, the command buffer's capacity, playing
// recorded emissions on the main thread, emitting one command into a child,
// and the longest life of a whole sub-emitter tree.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
const TimeManager* Time()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

// An ordered (min, max): a negative scalar gives FindMinMax a reversed pair.
float LargestLifetime(const ParticleSystem& system)
{
    const Vector2f range = system.GetInitialModule().startLifetime.FindMinMax();
    return std::max(range.x, range.y);
}

// Walks the children depth first, adding each child's longest lifetime to the time already spent.
// With lifetime 2, a child of 3 and a grandchild of 1, the totals are 5 and 6 and the result is 6.
// A system without usable children gives 0, not lifetime.
float SubEmitterMaximumLifeTime(const ParticleSystem& system, float lifetime, std::vector<const ParticleSystem*>& path)
{
    ParticleSystem* children[6];
    const_cast<ParticleSystem&>(system).GetSubModule().GetSubEmitterPtrs(children);
    // The path holds just the ancestors of the current call. The matching pop_back lets two
    // branches of the tree both count the same child.
    path.push_back(&system);
    float result = 0.0f;
    for (ParticleSystem* child : children)
    {
        // A system already on the path (itself, or systems naming each other)
        // ends the walk there: the longest acyclic path counts.
        if (child == nullptr || std::find(path.begin(), path.end(), child) != path.end())
            continue;
        const float total = LargestLifetime(*child) + lifetime;
        result = std::max(result, std::max(total, SubEmitterMaximumLifeTime(*child, total, path)));
    }
    path.pop_back();
    return result;
}
}  // namespace

// Fills one table per event type and returns the number of children over the three types. The
// records copy the emission settings, so changes made to a child afterwards do not reach the table
// of this frame.
int ParticleSystem::SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state)
{
    if (!system.m_SubModule->enabled)
        return 0;
    int total = 0;
    for (int type = 0; type < 3; ++type)
    {
        ParticleSystem* children[2];
        int count = 0;
        if (type == kParticleSystemSubTypeBirth)
            count = system.m_SubModule->GetSubEmitterPtrsBirth(children);
        else if (type == kParticleSystemSubTypeCollision)
            count = system.m_SubModule->GetSubEmitterPtrsCollision(children);
        else
            count = system.m_SubModule->GetSubEmitterPtrsDeath(children);
        if (count == 0)
            continue;
        // This is raw memory, so each record is constructed in place before its fields are set.
        // The state then holds the array together with its count.
        ParticleSystemSubEmitterData* records = static_cast<ParticleSystemSubEmitterData*>(
            VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ParticleSystemSubEmitterData) * count, 16));
        for (int k = 0; k < count; ++k)
        {
            ParticleSystem& child = *children[k];
            ParticleSystemSubEmitterData* record = new (&records[k]) ParticleSystemSubEmitterData();
            record->emissionData = child.m_EmissionModule.m_EmissionData;
            record->lifetime = child.m_InitialModule.startLifetime.GetScalar();
            record->startDelayInSec = child.m_ReadOnlyState->startDelay;
            // A looping child gets the largest float as its length, so no elapsed time reaches the
            // end of its emission.
            record->lengthInSec = child.m_ReadOnlyState->looping ? std::numeric_limits<float>::max() : child.m_ReadOnlyState->lengthInSec;
            record->emitter = &child;
            // With stopEmitting set, the child's own update adds no particles from its emission
            // module; they come from the parent's commands. proceduralInvalidated makes
            // UpdateBounds measure real positions instead of predicting them.
            child.m_State->stopEmitting = true;
            child.m_State->proceduralInvalidated = true;
            child.m_State->isSubEmitter = true;
        }
        state.subEmitterData[type] = records;
        state.subEmitterCount[type] = count;
        total += count;
    }
    return total;
}

// Estimates how many emissions one child may be asked for in a frame, by walking the sub-steps and
// adding the live particle count at each. Ten live particles, nothing emitted and two steps give a
// total of 20 and a result of 10 + 20 + 5 = 35.
int ParticleSystem::CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state, float dt, bool fixedTimeStep)
{
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    float h;
    if (fixedTimeStep)
        h = Time() != nullptr ? Time()->GetFixedDeltaTime() : 0.02f;
    else
        h = dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
    uint64_t n = system.m_Particles.array_size();
    uint64_t total = 0;
    float remaining = dt;
    float from = state.cycleTime;
    // A zero or non-finite step would never end the walk; the per-frame cap
    // of the command buffer bounds the result anyway.
    if (!(h > 0.0f) || !std::isfinite(dt))
        return static_cast<int>(std::min<uint64_t>(n + 5, 1024));
    int guard = 0;
    while (remaining >= h && ++guard <= kMaxSubStepsPerUpdate)
    {
        remaining -= h;
        const float elapsed = dt - remaining + from;
        float to;
        float step;
        // At the wrap of a looping cycle the end time falls below the start time, so their
        // difference would be negative; the step length is passed on instead.
        if (roState.looping)
        {
            to = std::fmod(elapsed, roState.lengthInSec);
            step = h;
        }
        else
        {
            to = std::min(roState.lengthInSec, elapsed);
            step = to - from;
        }
        if (system.m_EmissionModule.GetEnabled())
        {
            // The count runs on a scratch emission state, which leaves the system's own
            // emissionState untouched for the real emission in Update1.
            ParticleSystemEmissionState scratch;
            uint32_t continuous = 0;
            n += EmissionModule::Emit(scratch, continuous, system.m_EmissionModule.m_EmissionData, state.emitterVelocity, from, to, step,
                                      roState.lengthInSec);
        }
        total += n;
        from = to;
        if (n + total > 1024)
            break;
    }
    // The upper limit keeps the 64-bit sum within the range of the int that is returned.
    return static_cast<int>(std::min<uint64_t>(n + total + 5, 1u << 20));
}

float ParticleSystem::CalculateSubEmitterMaximumLifeTime(float lifetime, int unused) const
{
    (void)unused;
    // The path belongs to this one call, so separate queries share nothing.
    std::vector<const ParticleSystem*> path;
    return SubEmitterMaximumLifeTime(*this, lifetime, path);
}

// Replays the commands in the order they were recorded. The child pointers are looked up again
// here, and a command is matched to them by event type and index; one whose type or index no
// longer fits is dropped.
void ParticleSystem::PlaybackSubEmitterCommandBuffer(ParticleSystem& system, ParticleSystemState& state)
{
    ParticleSystem* children[3][2];
    int counts[3];
    counts[0] = system.m_SubModule->GetSubEmitterPtrsBirth(children[0]);
    counts[1] = system.m_SubModule->GetSubEmitterPtrsCollision(children[1]);
    counts[2] = system.m_SubModule->GetSubEmitterPtrsDeath(children[2]);
    for (int c = 0; c < state.subEmitterCommandCount; ++c)
    {
        SubEmitterEmitCommand& command = state.subEmitterCommands[c];
        const int type = command.subEmitterType;
        if (type < 0 || type > 2 || command.subEmitterIndex < 0 || command.subEmitterIndex >= counts[type])
            continue;
        ParticleSystem* child = children[type][command.subEmitterIndex];
        if (child != nullptr)
            Emit(*child, command, 0);
    }
    // Resetting the count keeps a second playback from emitting the same commands again.
    state.subEmitterCommandCount = 0;
}

// Turns one command into particles of the child: build an emission matrix, add and start the
// particles, then simulate them through the time that has passed since the emission. Mode 0 fills
// the child's main storage, another mode its staging storage, which MergeStagingParticles empties
// later.
void ParticleSystem::Emit(ParticleSystem& child, SubEmitterEmitCommand& command, int mode)
{
    if (command.particlesToEmit < 1)
        return;
    const float speed = Magnitude(command.velocity);
    // Below the threshold the direction is zero, which avoids a division by a speed near zero. If
    // LookRotationToMatrix returns false, the matrix keeps the identity rotation.
    const Vector3f d = speed > 0.00001f ? command.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float a = std::fabs(d.z);
    // The up vector leans away from the direction so that the two are not parallel: direction (0,
    // 0, 1) gives up (0, 1, 0), and direction (1, 0, 0) gives (0, 0, 1).
    const Vector3f up = Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - a) + Vector3f(0.0f, 1.0f, 0.0f) * a;
    Matrix3x3f rotation;
    Matrix4x4f emission = Matrix4x4f::identity;
    if (LookRotationToMatrix(d, up, &rotation))
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                emission.Get(row, column) = rotation.Get(row, column);
    }
    emission.SetPosition(command.position);
    ParticleSystemReadOnlyState& roState = *child.m_ReadOnlyState;
    ParticleSystemState& state = *child.m_State;
    Vector3f velocity = command.velocity;
    // Such a child keeps its particles in its own space, so the world-space matrix and velocity of
    // the command are both converted before use.
    if (roState.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, emission, local);
        emission = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    float t = command.parentT;
    // A looping child reads its curves within one cycle: a parent time of 7 with a length of 5
    // becomes 2.
    if (roState.looping)
        t = std::fmod(t, roState.lengthInSec);
    ParticleSystemParticles& particles = mode == 0 ? child.m_Particles : child.m_StagingParticles;
    const size_t before = particles.array_size();
    const size_t from = child.AddNewParticles(particles, command.particlesToEmit);
    StartModules(child, roState, state, command.emissionState, velocity, emission, particles, from, command.deltaTime, t,
                 command.numContinuous, 0.0f);
    // A child that had no particles may not be under the manager's updates yet, so it is marked as
    // playing and registered. stopEmitting stays set so that playing does not start its own
    // emission.
    if (before == 0 && child.HasActiveGameObject())
    {
        state.playing = true;
        state.stopEmitting = true;
        child.AddToManager();
    }
    const TimeManager* time = Time();
    const float fixed = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    if (fixed > 0.0001f)
    {
        int guard = 0;
        // Catches up in fixed steps and touches only the particles added here. With timeAlive 0.05
        // and a fixed step of 0.02 it runs twice and leaves 0.01 in the command. Without a usable
        // fixed step the loop is not entered, since it could not make progress.
        while (command.timeAlive >= fixed && ++guard <= kMaxSubStepsPerUpdate)
        {
            command.timeAlive -= fixed;
            UpdateModulesIncremental(child, roState, state, particles, from, fixed);
        }
    }
}
