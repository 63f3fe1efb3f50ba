// Reads arbitrary bytes as the stored fields of a particle system (the eight
// read-only settings and all sixteen module blocks) through the component's
// own transfer on the real object model, in either byte order or through the
// tolerant reader, then runs it as the player does: it awakes (playing on
// awake), runs frames of the module's two hooks at several frame lengths,
// is simulated with a restart, emits from a script, and hands its particles
// to the render-time modules. A second system on a child object is the
// sub-emitter its references may name.
//
// Whatever the bytes, the reads stay inside them (an allocation of exactly
// their size), the storage holds at most the system's maximum of particles,
// and a system read once writes and reads back to the same bytes.
//
// Input: a header byte (bit 3 chooses the byte order, bit 4 cuts the record
// at the input's end, bit 5 reads through the tolerant reader), then bytes
// laid over the system's own stored fields, which start after the component
// base's fields; an input longer than the fields runs past them. The system's
// own record in both byte orders goes to VEZOD_FUZZ_SEED_DIR as a seed when
// it is set.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

using EngineFuzz::Check;

namespace
{
// The step keeps as many particles as the stored maximum asks, up to 2^31 - 1
// of them; a fuzz run holds 2 GB, so each input's maximum is held to this
// after its read (the storage's own bound is the step's matter, not the
// reader's).
constexpr int kFuzzMaxParticles = 1000;
// A frame runs at most 20,000 sub-steps however much time it owes (the step
// tests hold that bound), and so does a prewarm, which simulates the longest
// lifetime. At that bound with every module at work a frame costs seconds,
// minutes under the sanitizers: a stored playback speed that owes more every
// frame is held to this after the read, and a system whose lifetimes reach
// past this many seconds is read without its prewarm.
constexpr float kFuzzMaxSpeed = 10.0f;
constexpr float kFuzzMaxPrewarmLifetime = 100.0f;

struct Effect
{
    TimeManager* time = nullptr;
    Vezod::GameObject* object = nullptr;
    ParticleSystem* system = nullptr;
    ParticleSystem* child = nullptr;
    std::vector<uint8_t> defaults[2];
    size_t base = 0;
};
Effect s_Effect;

ParticleSystem& AddSystem(Vezod::GameObject& object)
{
    std::string error;
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(object, kParticleSystemClassID, nullptr, &error));
    if (system == nullptr)
        EngineFuzz::Fail("a particle system could not be added");
    system->SetRandomSeed(7);
    return *system;
}

void StartRuntime()
{
    EngineFuzz::SetName("FuzzParticleSystem");
    EngineFuzz::StartClasses(true);
    TimeManager& time = EngineFuzz::MakeTimeManager();
    time.ResetTime(true);
    time.SetCaptureFramerate(50);
    SetIsWorldPlaying(true);
    InitializeModule_ParticleSystem();

    Effect& e = s_Effect;
    e.time = &time;
    e.object = CreateGameObject("system", "Transform", nullptr);
    QueryTransform(*e.object)->SetPosition(Vector3f(0, 2, 0));
    e.system = &AddSystem(*e.object);
    Vezod::GameObject* childObject = CreateGameObject("child", "Transform", nullptr);
    QueryTransform(*childObject)->SetParent(QueryTransform(*e.object));
    e.child = &AddSystem(*childObject);
    // The record the inputs start from has every module at work: an input
    // that changes a few values then runs them all.
    ParticleSystem& system = *e.system;
    system.GetEmissionModule().GetEmissionDataRef().rate.SetScalar(50.0f);
    system.GetEmissionModule().GetEmissionDataRef().m_BurstCount = 1;
    system.GetEmissionModule().GetEmissionDataRef().burstParticleCount[0] = 5;
    system.GetInitialModule().startLifetime.SetScalar(0.3f);
    system.GetInitialModule().gravityModifier = 0.5f;
    system.GetInitialModule().inheritVelocity = 0.5f;
    system.SetSimulationSpace(1);
    for (ParticleSystemModule* module :
         std::initializer_list<ParticleSystemModule*>{&system.GetSizeModule(), &system.GetRotationModule(), &system.GetColorModule(),
                                                      &system.GetUVModule(), &system.GetVelocityModule(), &system.GetForceModule(),
                                                      &system.GetExternalForcesModule(), &system.GetClampVelocityModule(),
                                                      &system.GetSizeBySpeedModule(), &system.GetRotationBySpeedModule(),
                                                      &system.GetColorBySpeedModule(), &system.GetCollisionModule(), &system.GetSubModule()})
        module->enabled = true;
    system.GetUVModule().tilesX = 2;
    system.GetUVModule().tilesY = 3;
    CollisionModule& collision = system.GetCollisionModule();
    collision.type = CollisionModule::kPlaneCollision;
    collision.planes[0] = PPtr<Transform>(QueryTransform(*e.object));
    collision.collisionMessages = true;
    SubModule& sub = system.GetSubModule();
    sub.subEmitterBirth = PPtr<ParticleSystem>(e.child);
    sub.subEmitterCollision = PPtr<ParticleSystem>(e.child);
    sub.subEmitterDeath = PPtr<ParticleSystem>(e.child);
    system.CheckConsistency();
    // The child bursts two particles at each event and lives briefly.
    ParticleSystemEmissionData& childEmission = e.child->GetEmissionModule().GetEmissionDataRef();
    childEmission.rate.SetScalar(20.0f);
    childEmission.m_BurstCount = 1;
    childEmission.burstParticleCount[0] = 2;
    e.child->GetInitialModule().startLifetime.SetScalar(0.2f);
    e.defaults[0] = WriteStreamed<false>(*e.system);
    e.defaults[1] = WriteStreamed<true>(*e.system);
    e.base = EngineFuzz::ComponentBaseBytes(*e.system);
}

void Frame(float dt)
{
    TimeManager& time = *s_Effect.time;
    time.Update();
    time.SetDeltaTimeHack(dt);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll();
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll();
}

void CheckStorage(const ParticleSystem& system, const char* what)
{
    const ParticleSystemParticles& particles = system.GetParticles();
    Check(particles.array_size() <= particles.array_capacity(), what);
    Check(particles.array_size() <= static_cast<size_t>(std::max(0, system.GetInitialModule().maxNumParticles)), what);
}

// The render-time modules over every particle, as the renderer calls them.
void RenderModules(ParticleSystem& system)
{
    const ParticleSystemParticles& particles = system.GetParticles();
    const size_t count = particles.array_size();
    if (count == 0)
        return;
    std::vector<ColorRGBA32> colors(count);
    std::vector<float> sizes(count);
    ParticleSystemParticlesTempData temp;
    temp.color = colors.data();
    temp.size = sizes.data();
    temp.particleCount = static_cast<int32_t>(count);
    ParticleSystem::UpdateModulesNonIncremental(system, particles, temp, 0, count);
    if (temp.sheetIndex != nullptr)
        VEZOD_FREE(kMemTempAlloc, temp.sheetIndex);
}

void RunEffect()
{
    Effect& e = s_Effect;
    ParticleSystem& system = *e.system;
    InitialModule& initial = system.GetInitialModule();
    initial.maxNumParticles = std::min(initial.maxNumParticles, kFuzzMaxParticles);
    ParticleSystemReadOnlyState& roState = system.GetReadOnlyState();
    if (!(roState.speed <= kFuzzMaxSpeed))
        roState.speed = kFuzzMaxSpeed;
    const Vector2f lifetimes = initial.startLifetime.FindMinMax();
    if (!(std::max(lifetimes.x, lifetimes.y) <= kFuzzMaxPrewarmLifetime))
        roState.prewarm = false;
    e.child->GetInitialModule().maxNumParticles = std::min(e.child->GetInitialModule().maxNumParticles, kFuzzMaxParticles);
    system.AwakeFromLoad(kDidLoadFromDisk);
    system.Play();
    for (float dt : {0.02f, 0.1f, 0.5f, 0.02f})
    {
        Frame(dt);
        CheckStorage(system, "the system holds more particles than its maximum after a frame");
        CheckStorage(*e.child, "the sub-emitter holds more particles than its maximum after a frame");
    }
    RenderModules(system);
    system.Simulate(1.0f, true);
    CheckStorage(system, "the system holds more particles than its maximum after a simulation");
    system.Emit(3);
    CheckStorage(system, "the system holds more particles than its maximum after an emission");
    std::vector<ParticleSystemParticle> out(static_cast<size_t>(system.GetParticleCount()));
    if (!out.empty())
    {
        system.GetParticlesExternal(out.data(), static_cast<int>(out.size()));
        system.SetParticlesExternal(out.data(), static_cast<int>(out.size()));
    }
    Frame(0.05f);
    RenderModules(system);
    CheckStorage(system, "the system holds more particles than its maximum after its particles came back");
}

void Reset()
{
    Effect& e = s_Effect;
    for (ParticleSystem* system : {e.system, e.child})
    {
        system->Stop();
        system->Clear(false);
    }
    // Frames with nothing left take the systems off the manager's list.
    Frame(0.02f);
}

template<bool kSwap>
void ReadOne(const uint8_t* data, size_t size, bool cut, bool tolerant)
{
    ParticleSystem& system = *s_Effect.system;
    const std::vector<uint8_t>& defaults = s_Effect.defaults[kSwap ? 1 : 0];
    const std::vector<uint8_t> record = EngineFuzz::Overlay(defaults, s_Effect.base, data, size, cut);
    if (tolerant)
        EngineFuzz::ReadTolerant(system, record, kSwap);
    else if (!ReadStreamed<kSwap>(system, record).outOfBounds)
        EngineFuzz::CheckWritesBackWhole<kSwap>(system);
    RunEffect();
    Reset();
    // The next input starts from the system as made.
    Check(!ReadStreamed<kSwap>(system, defaults).outOfBounds, "the system's own record reads out of bounds");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(swap), static_cast<uint8_t>(swap << 3), s_Effect.defaults[swap],
                                  s_Effect.base);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const bool cut = (header & 16) != 0, tolerant = (header & 32) != 0;
    if ((header & 8) != 0)
        ReadOne<true>(data + 1, size - 1, cut, tolerant);
    else
        ReadOne<false>(data + 1, size - 1, cut, tolerant);
    return 0;
}
