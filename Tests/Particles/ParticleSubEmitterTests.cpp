// Sub-emitters: the module's getters, the lifetime of a tree with cycles,
// death emissions recorded in a bounded buffer and played on the main
// thread, a whole frame of a parent whose particles die into a child, and the
// child's time of an emission.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// A child that emits nothing over time and three particles at the start of
// each emission window.
void MakeBurstChild(ParticleSystem& child)
{
    ParticleSystemEmissionData& data = child.GetEmissionModule().m_EmissionData;
    data.rate.SetScalar(0.0f);
    data.m_BurstCount = 1;
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[0] = 3;
    child.GetReadOnlyState().looping = false;
    child.GetReadOnlyState().lengthInSec = 1.0f;
    child.GetShapeModule().enabled = false;
}
}  // namespace

TEST_F(ParticleTest, SubEmitterGettersPackResolvableSlots)
{
    ParticleSystem& parent = MakeIdleSystem("parent");
    ParticleSystem& child = MakeIdleSystem("child");
    SubModule& sub = parent.GetSubModule();
    sub.subEmitterBirth1 = PPtr<ParticleSystem>(&child);
    ParticleSystem* births[2];
    EXPECT_EQ(1, sub.GetSubEmitterPtrsBirth(births));
    EXPECT_EQ(&child, births[0]);
    EXPECT_EQ(nullptr, births[1]);
    EXPECT_EQ(1, sub.GetSubEmitterTypeCount(kParticleSystemSubTypeBirth));
    EXPECT_EQ(0, sub.GetSubEmitterTypeCount(kParticleSystemSubTypeDeath));
    EXPECT_EQ(0, sub.GetSubEmitterTypeCount(3));
    // A destroyed child counts as none.
    sub.subEmitterDeath = PPtr<ParticleSystem>(&child);
    ParticleSystem* all[6];
    EXPECT_EQ(2, sub.GetSubEmitterPtrs(all));
    ParticleSystem* slots[6] = {&child, nullptr, &parent, nullptr, &child, nullptr};
    SubModule::RemoveDuplicatePtrs(slots);
    EXPECT_EQ(nullptr, slots[0]);
    EXPECT_EQ(&child, slots[4]);
    EXPECT_EQ(&parent, slots[2]);
    scene.Destroy(ParticleScene::GameObjectOf(child));
    EXPECT_EQ(0, sub.GetSubEmitterPtrs(all));
}

TEST_F(ParticleTest, SubEmitterLifetimeEndsAtTheLongestAcyclicPath)
{
    ParticleSystem& a = MakeIdleSystem("a");
    ParticleSystem& b = MakeIdleSystem("b");
    ParticleSystem& c = MakeIdleSystem("c");
    a.GetInitialModule().startLifetime.SetScalar(1.0f);
    b.GetInitialModule().startLifetime.SetScalar(2.0f);
    c.GetInitialModule().startLifetime.SetScalar(4.0f);
    // a names itself and b; b names a (a cycle) and c; c names b.
    a.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&a);
    a.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&b);
    b.GetSubModule().subEmitterCollision = PPtr<ParticleSystem>(&a);
    b.GetSubModule().subEmitterDeath1 = PPtr<ParticleSystem>(&c);
    c.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&b);
    // a -> b -> c: 2 + 4 on top of the parent's 0.5.
    EXPECT_FLOAT_EQ(6.5f, a.CalculateSubEmitterMaximumLifeTime(0.5f, 0));
    // b -> a and b -> c: the longer is c's 4.
    EXPECT_FLOAT_EQ(4.0f, b.CalculateSubEmitterMaximumLifeTime(0.0f, 0));
}

TEST_F(ParticleTest, DeathEmissionsBeyondTheBufferAreDroppedAndCounted)
{
    ParticleSystem& parent = MakeIdleSystem("parent");
    ParticleSystem& child = MakeIdleSystem("child");
    MakeBurstChild(child);
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    ParticleScene::PutParticles(parent, 100, 0.01f);
    ParticleSystemState& state = parent.GetState();
    ASSERT_EQ(1, ParticleSystem::SetupSubEmitters(parent, state));
    EXPECT_TRUE(child.GetState().isSubEmitter);
    // The job path: commands recorded into a buffer of 80.
    std::vector<SubEmitterEmitCommand> buffer(80);
    state.recordSubEmitterCommands = true;
    state.subEmitterCommands = buffer.data();
    state.subEmitterCommandCapacity = 80;
    state.subEmitterCommandCount = 0;
    state.droppedSubEmitterCommands = 0;
    ParticleSystem::SimulateParticles(parent.GetReadOnlyState(), state, parent.GetParticles(), 0, 0.02f);
    EXPECT_EQ(0, parent.GetParticleCount());
    EXPECT_EQ(80, state.subEmitterCommandCount);
    EXPECT_EQ(20, state.droppedSubEmitterCommands);
    ParticleSystem::PlaybackSubEmitterCommandBuffer(parent, state);
    EXPECT_EQ(0, state.subEmitterCommandCount);
    EXPECT_EQ(240, child.GetParticleCount());
    state.subEmitterCommands = nullptr;
    state.subEmitterCommandCapacity = 0;
    state.recordSubEmitterCommands = false;
    state.ClearSubEmitterCommandBuffer();
}

TEST_F(ParticleTest, ParentParticlesDieIntoTheirChildWithinAFrame)
{
    ParticleSystem& parent = MakeIdleSystem("parent");
    ParticleSystem& child = MakeIdleSystem("child");
    MakeBurstChild(child);
    parent.GetEmissionModule().enabled = false;
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    parent.GetInitialModule().gravityModifier = 0.0f;
    ParticleScene::PutParticles(parent, 5, 0.01f);
    parent.Play(false);
    scene.RunFrame(0.02f);
    EXPECT_EQ(0, parent.GetParticleCount());
    ASSERT_EQ(15, child.GetParticleCount());
    EXPECT_TRUE(child.IsPlaying());
    // The children start where their parents died: particle i died at (i, ~0, 0).
    const ParticleSystemParticles& particles = child.GetParticles();
    for (size_t i = 0; i < particles.array_size(); ++i)
        EXPECT_NEAR(std::round(particles.position[i].x), particles.position[i].x, 0.2f);
    EXPECT_EQ(0, parent.GetState().droppedSubEmitterCommands);
}

TEST_F(ParticleTest, SystemsThatEmitIntoThemselvesOrEachOtherStop)
{
    // Birth sub-emitters with a burst at time 0: every new particle emits at
    // once, and its emission emits again. Room for many particles, so only
    // the chain's own bound stops it.
    ParticleSystem& self = MakeIdleSystem("self");
    ParticleSystem& a = MakeIdleSystem("a");
    ParticleSystem& b = MakeIdleSystem("b");
    for (ParticleSystem* system : {&self, &a, &b})
    {
        MakeBurstChild(*system);
        system->GetSubModule().enabled = true;
        system->SetMaxNumParticles(1000000);
    }
    self.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&self);
    a.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&b);
    b.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&a);
    a.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&b);
    b.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&a);
    // Main-thread updates emit directly into the children's staging
    // particles; frames record and play back within the bounded buffer.
    for (ParticleSystem* system : {&self, &a})
    {
        ParticleScene::PutParticles(*system, 4, 0.5f);
        system->Play(false);
        ParticleSystem::Update(*system, 0.02f, false, false, 0);
    }
    const int before = self.GetParticleCount();
    for (int frame = 0; frame < 3; ++frame)
        scene.RunFrame(0.02f);
    EXPECT_GT(self.GetParticleCount(), before) << "the system feeds itself";
    EXPECT_GT(a.GetParticleCount() + b.GetParticleCount(), 4);
    // At most the buffer's 1024 commands of 3 particles per frame.
    EXPECT_LE(self.GetParticleCount(), before + 3 * 1024 * 3);
}

// A command's time is the child's cycle time of the emission: a looping child
// takes it modulo its cycle, one that does not loop as it is (its time never
// passes its duration). The child's start size rises from 0 to 1 over its
// cycle and shows the time.
TEST_F(ParticleTest, ALoopingChildTakesTheCommandsTimeModuloItsCycle)
{
    struct Case
    {
        bool looping;
        float parentT;
        float size;
    };
    const Case cases[] = {{true, 5.0f, 0.5f}, {true, 1.0f, 0.5f}, {true, 3.5f, 0.75f}, {false, 1.0f, 0.5f}, {false, 1.5f, 0.75f}};
    for (const Case& c : cases)
    {
        ParticleSystem& child = MakeIdleSystem("child", 2.0f);
        child.SetLoop(c.looping);
        child.GetShapeModule().enabled = false;
        MinMaxCurve& size = child.GetInitialModule().startSize;
        size.SetState(kMMCCurve);
        KeyframeFloat keys[] = {KeyframeFloat(0.0f, 0.0f), KeyframeFloat(1.0f, 1.0f)};
        for (KeyframeFloat& key : keys)
            key.inSlope = key.outSlope = 1.0f;
        size.GetMaxCurve().Assign(keys, 2);
        size.SetScalar(1.0f);
        size.RebuildOptimized();
        SubEmitterEmitCommand command = {};
        command.velocity = Vector3f(0, 1, 0);
        command.particlesToEmit = 1;
        command.parentT = c.parentT;
        ParticleSystem::Emit(child, command, 0);
        ASSERT_EQ(1, child.GetParticleCount());
        EXPECT_NEAR(c.size, child.GetParticles().size[0], 1e-5f) << c.looping << " " << c.parentT;
        scene.Destroy(ParticleScene::GameObjectOf(child));
    }
}
