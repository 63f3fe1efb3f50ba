// The particle animator: colour keys at life fractions worked out by hand,
// damping and growth independent of the frame rate, deaths by swap-removal,
// the transfer's damping clamp and the autodestruct states.
#include <cmath>

#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"

namespace
{
class ParticleAnimatorTest : public LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        emitter = &MakeEmitter<EllipsoidParticleEmitter>("animated");
        emitter->m_Emit = false;
        animator = &AddPartner<ParticleAnimator>(*emitter);
        info.useWorldSpace = true;
        info.aabb.Init();
    }

    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    PrivateParticleInfo info;
};

// The blend of the keys: a weight of w/256 of the way from the key at the
// index (counted from death) to the next, floored per channel.
int Blend(int a, int b, float n)
{
    const int i = static_cast<int>(n);
    (void)i;
    const int w = static_cast<int>((n - std::floor(n)) * 255.0f + 0.5f);
    return a + static_cast<int>(std::floor((b - a) * w / 256.0));
}
}  // namespace

// Keys white with alphas 10, 180, 255, 180, 10 (birth to death): half the
// life left shows key 2; 90 % left lies between keys 0 and 1; a start energy
// of 0 shows the birth side.
TEST_F(ParticleAnimatorTest, ColourKeysFollowTheRemainingLife)
{
    struct Case
    {
        float energyAfter, startEnergy;
        int alpha;
    };
    const Case cases[] = {
        {2.0f, 4.0f, 255},                          // n = 2: key 2 exactly
        {3.6f, 4.0f, Blend(180, 10, 3.6f)},         // keys 1 and 0
        {0.4f, 4.0f, Blend(10, 180, 0.4f)},         // keys 4 and 3
        {1.0f, 4.0f, 180},                          // n = 1: key 3
        {4.0f, 4.0f, Blend(180, 10, 4.0f - 0.00001f)},  // full life: 255/256 of the way to key 0
        {0.5f, 0.0f, Blend(180, 10, 4.0f - 0.00001f)},  // no start energy: the birth side
    };
    ParticleArray particles(kMemParticles);
    for (const Case& c : cases)
    {
        Particle p = MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), c.energyAfter + 0.5f);
        p.startEnergy = c.startEnergy;
        particles.push_back(p);
    }
    animator->UpdateParticles(particles, info, 0.5f);
    ASSERT_EQ(6u, particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
    {
        EXPECT_EQ(cases[i].alpha, particles[i].color.a) << i;
        EXPECT_EQ(255, particles[i].color.r) << i;
    }
    // Without colour animation the colours stay as they were.
    animator->m_DoesAnimateColor = false;
    particles[0].color = ColorRGBA32(1, 2, 3, 4);
    animator->UpdateParticles(particles, info, 0.1f);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), particles[0].color);
}

// Damping 0.5 halves the speed every second at any frame rate; growth 1 over
// 0.5 s multiplies the size by the square root of 2, growth -1 zeroes it.
TEST_F(ParticleAnimatorTest, DampingAndGrowthIgnoreTheFrameRate)
{
    animator->m_Damping = 0.5f;
    for (int frames : {10, 4, 1})
    {
        ParticleArray particles(kMemParticles);
        particles.push_back(MakeParticle(Vector3f(0, 0, 0), Vector3f(8, 0, 0), 100.0f));
        for (int i = 0; i < frames; ++i)
            animator->UpdateParticles(particles, info, 1.0f / frames);
        EXPECT_NEAR(4.0f, particles[0].velocity.x, 1e-4f) << frames << " frames";
    }
    animator->m_Damping = 1.0f;
    struct Case
    {
        float grow, dt, factor;
    };
    const Case cases[] = {{1.0f, 0.5f, std::sqrt(2.0f)}, {-1.0f, 0.5f, 0.0f}, {0.0f, 3.0f, 1.0f}};
    for (const Case& c : cases)
    {
        animator->m_SizeGrow = c.grow;
        ParticleArray particles(kMemParticles);
        particles.push_back(MakeParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f, 2.0f));
        animator->UpdateParticles(particles, info, c.dt);
        EXPECT_NEAR(2.0f * c.factor, particles[0].size, 1e-5f) << c.grow;
    }
}

// Particles whose energy runs out die by swap-removal: the moved particle is
// processed in the same pass and three draws are made per survivor only.
TEST_F(ParticleAnimatorTest, DeathsSwapTheLastParticleIn)
{
    ParticleArray particles(kMemParticles);
    const float energies[] = {0.05f, 2.0f, 0.05f, 0.05f, 3.0f};
    for (int i = 0; i < 5; ++i)
        particles.push_back(MakeParticle(Vector3f(float(i), 0, 0), Vector3f(0, 1, 0), energies[i]));
    Rand copy = GetParticleAnimRand();
    animator->UpdateParticles(particles, info, 0.1f);
    ASSERT_EQ(2u, particles.size());
    EXPECT_EQ(4.0f, particles[0].position.x);  // the last one moved into slot 0
    EXPECT_EQ(1.0f, particles[1].position.x);
    for (const Particle& p : particles)
        EXPECT_NEAR(0.1f, p.position.y, 1e-6f);  // every survivor moved once
    for (int i = 0; i < 6; ++i)
        copy.Get();
    EXPECT_EQ(copy.Get(), GetParticleAnimRand().Get());
    // All dying in one frame empties the store.
    animator->UpdateParticles(particles, info, 10.0f);
    EXPECT_TRUE(particles.empty());
}

// Stored damping is clamped to [0, 1] by every transfer; a script's value is not.
TEST_F(ParticleAnimatorTest, StoredDampingIsClamped)
{
    animator->m_Damping = 1.5f;
    std::vector<uint8_t> bytes = WriteStreamed(*animator);
    EXPECT_EQ(1.0f, animator->m_Damping);
    ParticleAnimator& copy = AddPartner<ParticleAnimator>(MakeEmitter<EllipsoidParticleEmitter>("copy"));
    copy.m_Damping = 0.25f;
    ReadStreamed(copy, bytes);
    EXPECT_EQ(1.0f, copy.m_Damping);
    copy.m_Damping = -1.0f;  // the script setter's path
    EXPECT_EQ(-1.0f, copy.m_Damping);
}

// Autodestruct: armed (1) until live particles are seen (2); a one-shot effect
// whose burst died is not restarted in the frame that destroys it; an effect
// that never emitted does nothing.
TEST_F(ParticleAnimatorTest, AutodestructWaitsForTheEffectToEnd)
{
    emitter->m_Emit = true;
    emitter->m_OneShot = true;
    emitter->m_MinEmission = emitter->m_MaxEmission = 5.0f;
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 0.05f;
    animator->SetAutodestruct(true);
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestruct());
    emitter->UpdateParticleSystem(0.01f);
    EXPECT_EQ(5u, emitter->GetParticleCount());
    EXPECT_EQ(ParticleAnimator::kAutodestructSeenParticles, animator->GetAutodestruct());
    emitter->UpdateParticleSystem(0.5f);
    EXPECT_EQ(0u, emitter->GetParticleCount());
    EXPECT_TRUE(animator->WillAutoDestructIfNoParticles(emitter->GetPrivateInfo()));
    emitter->UpdateParticleSystem(0.01f);
    EXPECT_EQ(0u, emitter->GetParticleCount());  // no new burst
    // The script setter re-arms.
    animator->SetAutodestruct(true);
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestruct());

    EllipsoidParticleEmitter& idle = MakeEmitter<EllipsoidParticleEmitter>("idle");
    idle.m_Emit = false;
    ParticleAnimator& idleAnimator = AddPartner<ParticleAnimator>(idle);
    idleAnimator.SetAutodestruct(true);
    idle.UpdateParticleSystem(0.1f);
    EXPECT_FALSE(idleAnimator.WillAutoDestructIfNoParticles(idle.GetPrivateInfo()));
    SetIsWorldPlaying(false);
    EXPECT_FALSE(animator->WillAutoDestructIfNoParticles(emitter->GetPrivateInfo()));
    SetIsWorldPlaying(true);
}
