// Small functions shared by the step and the modules: the process-wide seed
// counter, speed ranges mapped onto [0, 1], one particle's world position and
// velocity, killing a particle (with its death sub-emitters), recording or
// running one sub-emitter emission, and the matrices between a module's space
// and the simulation space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class ParticleSystemParticles;
struct ParticleSystemEmissionState;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemSubEmitterData;

// The counter after adding 1 (the first call in a process returns 0x1338). Main
// thread only: systems load and play there. Never stored, so the order in
// which unseeded systems load decides their streams.
uint32_t GetGlobalRandomSeed();
void ResetGlobalRandomSeed();

// (scale, offset) with v × scale + offset mapping [min, max] onto [0, 1].
Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range);

void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& roState,
                                  const ParticleSystemState& state, const ParticleSystemParticles& particles, size_t index);

// Emits the death sub-emitters of particle index, then moves the last particle
// into its slot and lowers count; the caller examines index again and resizes
// once at the end.
void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles, size_t index,
                  size_t& count);

// One sub-emitter emission for particle index over [max(0, t - dt), t]:
// recorded in the state's command buffer while recordSubEmitterCommands is set
// (dropped when it is full), else emitted at once.
void RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& data,
                const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, const ParticleSystemParticles& particles,
                int subEmitterType, int subEmitterIndex, size_t index, float t, float dt, float length);

// True when the module's vectors need the returned transform into simulation space.
bool GetTransformationMatrix(Matrix4x4f& output, bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld);
bool GetTransformationMatrices(Matrix4x4f& output, Matrix4x4f& inverse, bool systemInWorldSpace, bool moduleInWorldSpace,
                               const Matrix4x4f& localToWorld);
