/*
 * Supplies small calculations shared by particle updates, centred on turning one particle into a
 * sub-emitter emission. A kill runs each death sub-emitter through RecordEmit, which takes the
 * particle's position and velocity from CalculatePositionAndVelocity and then queues a command or
 * emits at once. The particle must therefore stay in its slot until those emissions are done. The
 * seed counter, range mapping and space matrices stand apart from that path, and the counter is
 * the only state kept here between calls.
 */
#include "Runtime/Particles/ParticleSystemUtils.h"

#include "Runtime/Particles/ParticleSystem.h"

namespace
{
uint32_t s_GlobalRandomSeed = 0x1337;
}

uint32_t GetGlobalRandomSeed()
{
    return ++s_GlobalRandomSeed;
}

void ResetGlobalRandomSeed()
{
    s_GlobalRandomSeed = 0x1337;
}

Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range)
{
    // The two ends must differ, since their distance is the divisor. A range of (2, 6) gives scale
    // 0.25 and offset -0.5, so 4 maps to 0.5.
    const float scale = 1.0f / (range.y - range.x);
    return Vector2f(scale, -range.x * scale);
}

void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& roState,
                                  const ParticleSystemState& state, const ParticleSystemParticles& particles, size_t index)
{
    position = particles.position[index];
    velocity = particles.velocity[index] + particles.animatedVelocity[index];
    if (roState.moveWithTransform)
    {
        // The position takes the matrix's translation; the velocity is a direction and must not,
        // so it goes through the vector form.
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles, size_t index,
                  size_t& count)
{
    const int deathCount = state.subEmitterCount[kParticleSystemSubTypeDeath];
    for (int k = 0; k < deathCount; ++k)
    {
        // A new state for each sub-emitter keeps emission progress from carrying over between
        // deaths. With t and dt both 0.0001, the window runs from 0 to 0.0001.
        ParticleSystemEmissionState fresh;
        RecordEmit(fresh, state.subEmitterData[kParticleSystemSubTypeDeath][k], roState, state, particles, kParticleSystemSubTypeDeath, k,
                   index, 0.0001f, 0.0001f, 1.0f);
    }
    // Must follow the loop, which still reads slot index. count has to be at least 1, because
    // count - 1 would wrap at 0.
    particles.element_assign(index, count - 1);
    --count;
}

void RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& data,
                const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, const ParticleSystemParticles& particles,
                int subEmitterType, int subEmitterIndex, size_t index, float t, float dt, float length)
{
    Vector3f position, velocity;
    CalculatePositionAndVelocity(position, velocity, roState, state, particles, index);
    size_t numContinuous = 0;
    const float from = t - dt > 0.0f ? t - dt : 0.0f;
    const size_t amount = ParticleSystem::EmitFromData(emissionState, numContinuous, data.emissionData, velocity, from, t, dt, length);
    if (amount == 0)
        return;
    SubEmitterEmitCommand command;
    command.emissionState = emissionState;
    command.position = position;
    command.velocity = velocity;
    command.subEmitterType = subEmitterType;
    command.subEmitterIndex = subEmitterIndex;
    command.particlesToEmit = static_cast<uint32_t>(amount);
    command.numContinuous = static_cast<uint32_t>(numContinuous);
    command.deltaTime = dt;
    command.parentT = t;
    command.timeAlive = 0.0f;
    if (state.recordSubEmitterCommands)
    {
        if (state.subEmitterCommandCount < state.subEmitterCommandCapacity)
            state.subEmitterCommands[state.subEmitterCommandCount++] = command;
        else
            ++state.droppedSubEmitterCommands;
        // Returns even when the buffer was full, so a recording update never emits directly.
        return;
    }
    // Updates on the main thread emit at once, into the child's staging
    // storage, which reaches its main storage at the child's next merge.
    if (data.emitter != nullptr)
        ParticleSystem::Emit(*data.emitter, command, 1);
}

bool GetTransformationMatrix(Matrix4x4f& output, bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld)
{
    if (systemInWorldSpace == moduleInWorldSpace)
    {
        output.SetIdentity();
        return false;
    }
    if (systemInWorldSpace)
        output = localToWorld;
    else
        InvertMatrix4x4_General3D(localToWorld.GetPtr(), output.GetPtr());
    return true;
}

bool GetTransformationMatrices(Matrix4x4f& output, Matrix4x4f& inverse, bool systemInWorldSpace, bool moduleInWorldSpace,
                               const Matrix4x4f& localToWorld)
{
    if (systemInWorldSpace == moduleInWorldSpace)
    {
        output.SetIdentity();
        inverse.SetIdentity();
        return false;
    }
    Matrix4x4f inverted;
    InvertMatrix4x4_General3D(localToWorld.GetPtr(), inverted.GetPtr());
    // Both cases need the inverse; only which matrix leads into simulation space and which leads
    // back changes.
    if (systemInWorldSpace)
    {
        output = localToWorld;
        inverse = inverted;
    }
    else
    {
        output = inverted;
        inverse = localToWorld;
    }
    return true;
}
