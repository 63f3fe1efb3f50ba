// The sub-emitter module: the six references and the birth emission.
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
// Compacts the references that resolve to a system into the front of out, in slot order, and
// returns how many there were. Slots null, A, null, B give A, B, null, null and a result of 2, so
// an index into out is not a slot index.
int Pack(const PPtr<ParticleSystem>* const* slots, int count, ParticleSystem** out)
{
    int found = 0;
    // Clearing all entries first leaves those past the returned count readable as null.
    for (int i = 0; i < count; ++i)
        out[i] = nullptr;
    for (int i = 0; i < count; ++i)
    {
        ParticleSystem* system = *slots[i];
        if (system != nullptr)
            out[found++] = system;
    }
    return found;
}
}  // namespace

int SubModule::GetSubEmitterPtrs(ParticleSystem* out[6]) const
{
    const PPtr<ParticleSystem>* slots[] = {&subEmitterBirth,     &subEmitterBirth1, &subEmitterCollision,
                                           &subEmitterCollision1, &subEmitterDeath,  &subEmitterDeath1};
    return Pack(slots, 6, out);
}

int SubModule::GetSubEmitterPtrsBirth(ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* slots[] = {&subEmitterBirth, &subEmitterBirth1};
    return Pack(slots, 2, out);
}

int SubModule::GetSubEmitterPtrsCollision(ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* slots[] = {&subEmitterCollision, &subEmitterCollision1};
    return Pack(slots, 2, out);
}

int SubModule::GetSubEmitterPtrsDeath(ParticleSystem* out[2]) const
{
    const PPtr<ParticleSystem>* slots[] = {&subEmitterDeath, &subEmitterDeath1};
    return Pack(slots, 2, out);
}

int SubModule::GetSubEmitterTypeCount(int type) const
{
    ParticleSystem* out[2];
    switch (type)
    {
        case kParticleSystemSubTypeBirth: return GetSubEmitterPtrsBirth(out);
        case kParticleSystemSubTypeCollision: return GetSubEmitterPtrsCollision(out);
        case kParticleSystemSubTypeDeath: return GetSubEmitterPtrsDeath(out);
        default: return 0;
    }
}

// Nulls the earlier of two equal entries, so the last copy survives: A, B, A becomes null, B, A.
// Nothing is moved up to close the gap, so test each entry for null afterwards.
void SubModule::RemoveDuplicatePtrs(ParticleSystem* systems[6])
{
    for (int a = 0; a < 5; ++a)
    {
        if (systems[a] == nullptr)
            continue;
        for (int b = a + 1; b < 6; ++b)
            if (systems[b] == systems[a])
            {
                systems[a] = nullptr;
                break;
            }
    }
}

void SubModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
                       size_t from, size_t to, float dt) const
{
    const int births = state.subEmitterCount[kParticleSystemSubTypeBirth];
    // k indexes both the birth records and the accumulators, so the loop stops at whichever runs
    // out first.
    for (int k = 0; k < births && k < ParticleSystemParticles::kMaxNumEmitAccumulators && k < particles.numEmitAccumulators; ++k)
    {
        const ParticleSystemSubEmitterData& data = state.subEmitterData[kParticleSystemSubTypeBirth][k];
        ParticleSystemParticles::Array<float>& carry = particles.emitAccumulator[k];
        for (size_t i = from; i < to; ++i)
        {
            // Seconds since the sub-emitter started on this particle: at 50 percent of a 4 s life
            // (inverse 0.25) with a 0.5 s delay, 2 - 0.5 = 1.5.
            const float age = particles.agePercent[i] * 0.01f / particles.invStartLifetime[i] - data.startDelayInSec;
            // Written as a negated range test so that a NaN age is skipped as well.
            if (!(age >= 0.0f && age < data.lengthInSec))
                continue;
            ParticleSystemEmissionState emission;
            emission.emitSpacing = 0.0f;
            // The carry is kept per particle and per sub-emitter and is stored back after the
            // call, so that what one step leaves over counts in the next.
            emission.emitCarry = carry[i];
            RecordEmit(emission, data, roState, state, particles, kParticleSystemSubTypeBirth, k, i, age, dt, data.lengthInSec);
            carry[i] = emission.emitCarry;
        }
    }
}
