// vezod-particle-dump [frames] [workers]: runs a small set of particle systems
// natively (no window, no data folder) and prints, per frame, each listed
// system's particle count, oldest age, bounds, cycle time and loops, the
// sub-steps of its last update (and the largest, which shows catch-up steps),
// its ray budget and countdown, and the job schedule the begin hook made
// (list order, with the priority each system's job ran at).
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/ParticleDump/ParticleScene.h"

namespace
{
void PrintFrame(int frame, float dt)
{
    std::printf("frame %d dt %.4f systems %d\n", frame, dt, static_cast<int>(gParticleSystemManager->activeSystems.size()));
    int order = 0;
    for (ParticleSystem* system : gParticleSystemManager->activeSystems)
    {
        const ParticleSystemParticles& p = system->GetParticles();
        float oldest = 0.0f;
        for (size_t i = 0; i < p.array_size(); ++i)
            oldest = p.agePercent[i] > oldest ? p.agePercent[i] : oldest;
        const MinMaxAABB& b = system->GetState().bounds;
        const int priority = system->GetCollisionModule().enabled ? 1 : 0;
        std::printf("  [%d] %s priority %d count %d oldest %.2f%% cycle %.4f loops %d substeps %d largest %.4f rays %d countdown %d "
                    "bounds (%.3f %.3f %.3f)-(%.3f %.3f %.3f)\n",
                    order++, system->GetName(), priority, system->GetParticleCount(), oldest, system->GetSecPosition(),
                    system->GetState().numLoops, system->GetLastSubStepCount(), system->GetLastLargestSubStep(), system->GetRayBudget(),
                    ParticleSystemManagerAccess::GetRaycastCountdown(*system), b.m_Min.x, b.m_Min.y, b.m_Min.z, b.m_Max.x, b.m_Max.y,
                    b.m_Max.z);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 12;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 2;
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    CreateJobQueue(workers);
    {
        ParticleScene scene;
        scene.SetRaycastBudget(300);
        ParticleSystem& looping = scene.MakeSystem("looping");
        looping.GetReadOnlyState().lengthInSec = 0.5f;
        ParticleScene::PutParticles(looping, 40, 2.0f, 0.05f);
        looping.Play();
        ParticleSystem& delayed = scene.MakeSystem("delayed", Vector3f(5.0f, 0.0f, 0.0f));
        delayed.SetStartDelay(0.25f);
        ParticleScene::PutParticles(delayed, 10, 1.0f);
        delayed.Play();
        ParticleSystem& world = scene.MakeSystem("world-quality1");
        world.GetCollisionModule().enabled = true;
        world.GetCollisionModule().type = CollisionModule::kWorldCollision;
        world.GetCollisionModule().quality = 1;
        ParticleScene::PutParticles(world, 500, 3.0f);
        world.Play();
        ParticleSystem& slow = scene.MakeSystem("world-quality2");
        slow.GetCollisionModule().enabled = true;
        slow.GetCollisionModule().type = CollisionModule::kWorldCollision;
        slow.GetCollisionModule().quality = 2;
        ParticleScene::PutParticles(slow, 20, 3.0f);
        slow.Play();
        ParticleSystem& burst = scene.MakeSystem("emitted");
        burst.Emit(25);
        for (int frame = 0; frame < frames; ++frame)
        {
            // Frame 6 is a long stall: the looping system catches up in larger steps.
            const float dt = frame == 6 ? 0.5f : 0.1f;
            scene.BeginFrame(dt);
            scene.EndFrame();
            PrintFrame(frame, dt);
        }
        std::printf("catch-up: 250 s owed at duration 0.5\n");
        looping.GetState().accumulatedDt = 250.0f;
        looping.GetState().playing = true;
        ParticleSystem::Update1(looping, looping.GetParticles(), 0.02f, true, false, 0);
        std::printf("  substeps %d largest %.3f remaining %.4f\n", looping.GetLastSubStepCount(), looping.GetLastLargestSubStep(),
                    looping.GetState().accumulatedDt);
    }
    DestroyJobQueue();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return 0;
}
