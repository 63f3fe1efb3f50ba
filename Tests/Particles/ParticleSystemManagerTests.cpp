// The frame update of all systems: the list and its swap-removal, the begin
// and end phases and SyncJobs, the ray budgets, and the jobs giving the same
// result with any number of workers.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Drives whole frames through the scene's BeginFrame and EndFrame and looks at the global manager
// in between, because that gap is where jobs may still be pending. BeginFrame leaves needSync set
// when there is an update to finish, and the first sync, from EndFrame or from a script-like call,
// clears it. Systems reach the manager's list by being played, so a test sets up particles and
// modules first and plays last. The ray budget tests share a helper whose particles live 1000 s,
// so the particle count, and with it the demand for rays, stays fixed while they run.
class ParticleManagerTest : public ParticleTest
{
protected:
    static dynamic_array<ParticleSystem*>& List() { return gParticleSystemManager->activeSystems; }

    ParticleSystem& MakeWorldCollider(const char* name, int particles, int quality)
    {
        ParticleSystem& system = MakeIdleSystem(name);
        ParticleScene::PutParticles(system, particles, 1000.0f);
        system.GetCollisionModule().enabled = true;
        system.GetCollisionModule().type = CollisionModule::kWorldCollision;
        system.GetCollisionModule().quality = quality;
        system.Play();
        return system;
    }
};
}  // namespace

TEST_F(ParticleManagerTest, EmptyListStillSetsAndClearsTheSyncFlag)
{
    // The module's start-up filled the hooks the player loop calls and the
    // interface rendering and loading sync through.
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemEndUpdateAll);
    ASSERT_NE(nullptr, GetIParticleSystem());
    ASSERT_EQ(0u, List().size());
    scene.BeginFrame(0.02f);
    EXPECT_TRUE(gParticleSystemManager->needSync);
    EXPECT_FALSE(gParticleSystemManager->jobFence.HoldsWork());
    EXPECT_FALSE(gParticleSystemManager->collisionJobFence.HoldsWork());
    scene.EndFrame();
    EXPECT_FALSE(gParticleSystemManager->needSync);
}

TEST_F(ParticleManagerTest, TinyDeltaTimesSkipTheFrame)
{
    ParticleSystem& system = MakeIdleSystem("tiny");
    ParticleScene::PutParticles(system, 2, 10.0f);
    system.Play();
    // The delta is too small to count as a frame, so the begin phase returns with nothing to sync,
    // and EndFrame must cope with a begin that did no work.
    scene.BeginFrame(0.00005f);
    EXPECT_FALSE(gParticleSystemManager->needSync);
    scene.EndFrame();
    EXPECT_EQ(0.0f, system.GetSecPosition()) << "neither prepared nor simulated";
    EXPECT_EQ(0.0f, system.GetParticles().position[0].y);
}

TEST_F(ParticleManagerTest, InactiveNeighboursAreBothDroppedAndTheMovedSystemsStillRun)
{
    std::vector<ParticleSystem*> systems;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        systems.push_back(&MakeIdleSystem(name));
        systems.back()->Play();
    }
    // With the list a b c d e, removing b puts e into slot 1, and removing c puts d into slot 2. A
    // forward walk that stepped on after each removal would pass over both moved systems, so their
    // time would stay at 0 instead of 0.1.
    ASSERT_EQ(5u, List().size());
    // b and c go inactive without telling the system (as a parent's deactivation can).
    for (int i : {1, 2})
        ParticleScene::GameObjectOf(*systems[i]).SetSelfActiveInternal(false);
    scene.RunFrame(0.1f);
    ASSERT_EQ(3u, List().size());
    for (int i : {0, 3, 4})
    {
        EXPECT_GE(systems[i]->GetManagerIndex(), 0);
        EXPECT_NEAR(0.1f, systems[i]->GetSecPosition(), 1e-5) << systems[i]->GetName() << " was prepared and ran";
    }
    for (int i : {1, 2})
    {
        // An index of -1 marks a system that is out of the list; a stale slot number here would
        // later point at some other system's entry.
        EXPECT_EQ(-1, systems[i]->GetManagerIndex());
        ParticleScene::GameObjectOf(*systems[i]).SetSelfActiveInternal(true);
    }
    // The rule behind swap-removal: each listed system stores its own slot. It is checked over
    // whatever the list holds now, after the objects were made active again.
    for (size_t i = 0; i < List().size(); ++i)
        EXPECT_EQ(static_cast<int>(i), List()[i]->GetManagerIndex());
}

TEST_F(ParticleManagerTest, RayBudgetIsSharedAndLeftoversGoToTheFirstThatCanUseThem)
{
    scene.SetRaycastBudget(300);
    ParticleSystem& a = MakeWorldCollider("a", 100, 1);
    ParticleSystem& b = MakeWorldCollider("b", 10, 1);
    ParticleSystem& c = MakeWorldCollider("c", 1000, 1);
    ParticleSystem& unlimited = MakeWorldCollider("quality0", 50, 0);
    // Called directly rather than through a frame, so that nothing is simulated and the budgets
    // follow from the particle counts alone.
    ParticleSystem::AssignRayBudgets();
    EXPECT_EQ(100, a.GetRayBudget());
    EXPECT_EQ(10, b.GetRayBudget());
    // An even split of 300 over the three quality 1 systems is 100 each. a uses all of it, b needs
    // 10 and leaves 90, and c takes 100 + 90 = 190 of the 1000 it could use. The quality 0
    // system's 50 rays are not charged to the 300.
    EXPECT_EQ(190, c.GetRayBudget());
    EXPECT_EQ(50, unlimited.GetRayBudget()) << "quality 0 casts for every particle";
    EXPECT_TRUE(ParticleSystem::SystemWillRayCast(c));
}

TEST_F(ParticleManagerTest, QualityTwoCastsOneFrameInFive)
{
    // Far more than the 20 rays needed, so a budget of 0 can only come from the frame cadence and
    // not from a shortage.
    scene.SetRaycastBudget(1000);
    ParticleSystem& system = MakeWorldCollider("slow", 20, 2);
    std::vector<int> budgets;
    for (int frame = 0; frame < 11; ++frame)
    {
        scene.RunFrame(0.02f);
        budgets.push_back(system.GetRayBudget());
    }
    // Frames 4 and 9 cast, each for all 20 particles. Eleven frames cover two full periods and the
    // first frame after them.
    const std::vector<int> expected = {0, 0, 0, 0, 20, 0, 0, 0, 0, 20, 0};
    EXPECT_EQ(expected, budgets);
}

TEST_F(ParticleManagerTest, SyncJobsFinishesOnceAFrame)
{
    ParticleSystem& system = MakeIdleSystem("sync");
    ParticleScene::PutParticles(system, 5, 10.0f);
    system.Play();
    scene.BeginFrame(0.1f);
    GetIParticleSystem()->SyncJobs();
    EXPECT_FALSE(gParticleSystemManager->needSync);
    EXPECT_NEAR(0.1f, system.GetSecPosition(), 1e-5) << "a script call between the hooks sees the finished step";
    // A staging particle arriving now is merged by the next finishing only.
    ParticleSystemParticles& staging = system.GetStagingParticles();
    staging.array_resize(1);
    staging.agePercent[0] = 0.0f;
    // needSync is already clear, so this call returns before the merge and the staged particle
    // stays where it is.
    ParticleSystem::SyncJobs();
    EXPECT_EQ(1u, staging.array_size()) << "the second sync of the frame does nothing";
    scene.EndFrame();
    EXPECT_EQ(1u, staging.array_size());
    // Only the age of this particle was written, so it is taken out before a later update could
    // merge it.
    staging.array_resize(0);
}

TEST_F(ParticleManagerTest, DestroyingOrMovingASystemBetweenTheHooksIsSafe)
{
    ParticleSystem& moved = MakeIdleSystem("moved");
    ParticleScene::PutParticles(moved, 200, 10.0f);
    moved.Play();
    ParticleSystem& doomed = MakeIdleSystem("doomed");
    ParticleScene::PutParticles(doomed, 200, 10.0f);
    doomed.Play();
    scene.BeginFrame(0.1f);
    // As a LateUpdate script would: move one emitter, destroy the other.
    QueryTransform(ParticleScene::GameObjectOf(moved))->SetPosition(Vector3f(3, 0, 0));
    EXPECT_FALSE(gParticleSystemManager->needSync) << "the move synced the jobs first";
    // The move has already finished the jobs, so the doomed system goes away with no job using its
    // particles. EndFrame then has to work with a list that is one shorter than at BeginFrame.
    scene.Destroy(ParticleScene::GameObjectOf(doomed));
    scene.EndFrame();
    EXPECT_EQ(1u, List().size());
    EXPECT_EQ(&moved, List()[0]);
    // The next frame the script swaps the emitter's mesh: the mesh's messages
    // reach the system while its job runs.
    scene.BeginFrame(0.1f);
    MessageData none;
    ParticleScene::GameObjectOf(moved).SendMessageAny(kDidModifyMesh, none);
    EXPECT_FALSE(gParticleSystemManager->needSync) << "the mesh change synced the jobs first";
    // This second message arrives with nothing left to sync, which must be harmless too.
    ParticleScene::GameObjectOf(moved).SendMessageAny(kDidDeleteMesh, none);
    scene.EndFrame();
    // Two frames of 0.1 s: syncing early neither lost a step nor ran one twice.
    EXPECT_NEAR(0.2f, moved.GetSecPosition(), 1e-5);
}

TEST_F(ParticleManagerTest, AnyNumberOfWorkersGivesTheSameResult)
{
    std::vector<uint64_t> hashes;
    // With -1 the test creates no queue at all, and that run's hash is the reference for the
    // others; 0 is a queue without worker threads.
    for (int workers : {-1, 0, 1, 4})
    {
        if (workers >= 0)
            CreateJobQueue(workers);
        {
            std::vector<ParticleSystem*> systems;
            for (int i = 0; i < 12; ++i)
            {
                ParticleSystem& system = MakeIdleSystem("worker");
                // Counts run from 50 to 490 and the shortest lifetimes from 0.2 to 0.75 s. The 20
                // frames add up to 0.84 s, so particles die at different times across the systems,
                // and the order of swap-removal becomes part of what is compared.
                ParticleScene::PutParticles(system, 50 + 40 * i, 0.2f + 0.05f * i, 0.003f);
                system.Play();
                if (i % 4 == 0)
                    system.GetCollisionModule().enabled = true;
                systems.push_back(&system);
            }
            for (int frame = 0; frame < 20; ++frame)
                scene.RunFrame(frame % 5 == 4 ? 0.13f : 0.02f);
            uint64_t hash = 0;
            // Multiplying by 31 makes the result depend on the order of the systems, so two
            // systems trading results would show.
            for (ParticleSystem* system : systems)
                hash = hash * 31 + HashParticles(*system);
            hashes.push_back(hash);
            // The systems go before their queue does, and the next run starts without them in the
            // list.
            for (ParticleSystem* system : systems)
                scene.Destroy(ParticleScene::GameObjectOf(*system));
        }
        if (workers >= 0)
            DestroyJobQueue();
    }
    for (size_t i = 1; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[0], hashes[i]) << "run " << i;
}

TEST_F(ParticleManagerTest, CleanupAfterLoadRunsACompleteUpdate)
{
    ParticleSystem& system = MakeIdleSystem("load");
    ParticleScene::PutParticles(system, 1, 10.0f);
    system.Play();
    scene.BeginFrame(0.05f);
    scene.EndFrame();
    const float after = system.GetSecPosition();
    // One call does both the begin and the end phase: needSync is clear on return, and the system
    // has moved on by the frame's 0.05 s once more.
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();  // what the loader calls after a scene
    EXPECT_FALSE(gParticleSystemManager->needSync);
    EXPECT_NEAR(after + 0.05f, system.GetSecPosition(), 1e-5);
}
