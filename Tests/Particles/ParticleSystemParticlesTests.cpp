// The particle storage: optional arrays switched on late, swap-removal order,
// the script record's round trip, accumulators, the external layout over a
// caller's buffer and merging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Checks the particle storage directly, without a scene or a manager. Fill writes the arrays that
// are always present and uses the index as the x position, so a particle can still be recognised
// after it was moved; Record builds the script-side struct that the copy and add tests feed in.
// Optional arrays exist only after their SetUses call, and resizing, copying and the external
// layout all follow the set that is switched on at that moment. Ages are stored as percent and
// lifetimes as inverses, so most expected values are conversions between those and seconds.
void Fill(ParticleSystemParticles& p, const std::vector<float>& ages)
{
    p.array_resize(ages.size());
    for (size_t i = 0; i < ages.size(); ++i)
    {
        p.position[i] = Vector3f(static_cast<float>(i), 0.0f, 0.0f);
        p.velocity[i] = p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        p.rotation[i] = p.size[i] = 1.0f;
        p.color[i] = ColorRGBA32(1, 2, 3, 4);
        p.randomSeed[i] = static_cast<uint32_t>(i);
        p.agePercent[i] = ages[i];
        p.invStartLifetime[i] = 1.0f;
    }
}

// Zeroes the whole record first, so the fields not set here have known values. The accumulators
// 0.25 and 0.5 are exact in binary and can be compared with plain equality.
ParticleSystemParticle Record(float lifetime, float startLifetime)
{
    ParticleSystemParticle r;
    std::memset(&r, 0, sizeof(r));
    r.position = Vector3f(1, 2, 3);
    r.velocity = Vector3f(4, 5, 6);
    r.animatedVelocity = Vector3f(7, 8, 9);
    r.axisOfRotation = Vector3f(0, 0, 1);
    r.rotationalSpeed = 42.0f;
    r.size = 2.0f;
    r.lifetime = lifetime;
    r.startLifetime = startLifetime;
    r.emitAccumulator0 = 0.25f;
    r.emitAccumulator1 = 0.5f;
    return r;
}
}  // namespace

TEST(ParticleStorage, AxisOfRotationSwitchedOnLateCoversOldAndNewParticles)
{
    ParticleSystemParticles p;
    Fill(p, {1, 2, 3});
    // Three particles exist already, so the call itself has to give them an axis; the default is
    // the y axis.
    p.SetUsesAxisOfRotation();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 1, 0), p.axisOfRotation[i]);
    p.array_resize(5);
    EXPECT_EQ(5u, p.axisOfRotation.size()) << "the axis array grows with the others";
    EXPECT_EQ(5u, p.array_capacity()) << "growth is exact";
}

TEST(ParticleStorage, KillingMovesTheLastParticleIntoTheSlot)
{
    ParticleSystemParticles p;
    Fill(p, {150, 10, 20});
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    size_t count = p.array_size();
    for (size_t i = 0; i < count;)
    {
        // The index stays put after a kill, because the slot now holds a particle that was not
        // tested yet. Here slot 0 (age 150) receives the last one (age 20), count drops from 3 to
        // 2, and slot 0 is tested again.
        if (p.agePercent[i] > 100.0f)
            KillParticle(ro, state, p, i, count);
        else
            ++i;
    }
    // The kills only lower the local count; the storage gets its new size here, once the loop is
    // done.
    p.array_resize(count);
    ASSERT_EQ(2u, p.array_size());
    EXPECT_EQ(20.0f, p.agePercent[0]) << "the former particle 2 comes first";
    EXPECT_EQ(10.0f, p.agePercent[1]);
    EXPECT_EQ(Vector3f(2, 0, 0), p.position[0]);
}

TEST(ParticleStorage, ScriptRecordsRoundTrip)
{
    ParticleSystemParticles p;
    // Switched on before the copy, since fields whose array is off are not taken over: the
    // records' rotational speed of 42 is lost that way.
    p.SetUsesAxisOfRotation();
    p.SetUsesEmitAccumulator(2);
    const ParticleSystemParticle in[2] = {Record(0.5f, 2.0f), Record(1.0f, 0.0f)};
    p.array_resize(2);
    p.CopyFromArrayAOS(in, 2);
    // 0.5 s left of 2 s means 1 - 0.25 = 75 percent of the life has passed.
    EXPECT_EQ(75.0f, p.agePercent[0]);
    EXPECT_EQ(0.5f, p.invStartLifetime[0]);
    EXPECT_EQ(0.0f, p.agePercent[1]) << "a zero start lifetime gives age 0";
    EXPECT_TRUE(std::isinf(p.invStartLifetime[1])) << "and an infinite inverse, dying in its first step";

    ParticleSystemParticle out[1];
    std::memset(out, 0, sizeof(out));
    // A marker value that shows whether the copy writes a field it has no array for.
    out[0].rotationalSpeed = 99.0f;
    p.CopyToArrayAOS(out, 1);
    // Recovered from the stored pair: the start lifetime is 1 / 0.5 = 2 s, and the 25 percent left
    // of it are 0.5 s.
    EXPECT_FLOAT_EQ(0.5f, out[0].lifetime);
    EXPECT_FLOAT_EQ(2.0f, out[0].startLifetime);
    EXPECT_EQ(Vector3f(7, 8, 9), out[0].animatedVelocity);
    EXPECT_EQ(0.25f, out[0].emitAccumulator0);
    EXPECT_EQ(0.5f, out[0].emitAccumulator1);
    EXPECT_EQ(99.0f, out[0].rotationalSpeed) << "without rotational speed the record's field stays";
}

TEST(ParticleStorage, AddParticleIgnoresTheAnimatedVelocityAndZeroesAccumulators)
{
    ParticleSystemParticles p;
    p.SetUsesEmitAccumulator(1);
    p.SetUsesRotationalSpeed();
    // Unlike the array copy, which keeps both, adding drops the record's animated velocity (7, 8,
    // 9) and its accumulator of 0.25, so the particle starts with zeroes there.
    p.AddParticle(Record(1.0f, 4.0f));
    ASSERT_EQ(1u, p.array_size());
    EXPECT_EQ(Vector3f(0, 0, 0), p.animatedVelocity[0]);
    EXPECT_EQ(75.0f, p.agePercent[0]);
    EXPECT_EQ(42.0f, p.rotationalSpeed[0]);
    EXPECT_EQ(0.0f, p.emitAccumulator[0][0]);
}

TEST(ParticleStorage, RaisingTheAccumulatorCountZeroFillsOnlyTheNewOne)
{
    ParticleSystemParticles p;
    Fill(p, {1, 2});
    p.SetUsesEmitAccumulator(1);
    p.emitAccumulator[0][0] = 3.0f;
    p.emitAccumulator[0][1] = 4.0f;
    // Going from one accumulator to two must not reset the first, whose non-zero values would show
    // it.
    p.SetUsesEmitAccumulator(2);
    EXPECT_EQ(3.0f, p.emitAccumulator[0][0]);
    EXPECT_EQ(4.0f, p.emitAccumulator[0][1]);
    EXPECT_EQ(0.0f, p.emitAccumulator[1][0]);
    EXPECT_EQ(0.0f, p.emitAccumulator[1][1]);
}

TEST(ParticleStorage, ExternalLayoutAndGrowthLeaveTheBufferAlone)
{
    const size_t n = 4;
    // The particle size is in bytes, so dividing by 4 gives floats. The fill of -1 makes a stray
    // write visible.
    std::vector<float> buffer(n * ParticleSystemParticles::GetParticleSize() / 4, -1.0f);
    std::vector<float> before = buffer;
    ParticleSystemParticles p;
    p.array_assign_external(buffer.data(), n);
    // The arrays lie one after another, n entries each. Position, velocity and animated velocity
    // take 3 floats a particle and rotation 1, so size starts at 10 n, which is float 40 here.
    EXPECT_EQ(reinterpret_cast<float*>(p.size.data()), buffer.data() + 10 * n);
    EXPECT_EQ(p.invStartLifetime.data(), buffer.data() + 14 * n);
    EXPECT_EQ(n, p.array_size());

    // One particle more than the buffer holds, which forces the storage to move to memory of its
    // own.
    p.array_resize(n + 1);
    for (size_t i = 0; i <= n; ++i)
        p.size[i] = 7.0f;
    EXPECT_NE(reinterpret_cast<float*>(p.size.data()), buffer.data() + 10 * n) << "growth copies into owned memory";
    EXPECT_EQ(before, buffer) << "and never writes the caller's buffer";
}

TEST(ParticleStorage, ExternalLayoutWithOptionalArraysOrdersThemAsDocumented)
{
    const size_t n = 3;
    std::vector<float> buffer(n * 21, 0.0f);
    ParticleSystemParticles p;
    // The optional arrays have to be chosen before the buffer is assigned, because they decide the
    // offsets.
    p.SetUsesRotationalSpeed();
    p.SetUsesAxisOfRotation();
    p.SetUsesEmitAccumulator(2);
    p.array_assign_external(buffer.data(), n);
    EXPECT_EQ(p.rotationalSpeed.data(), buffer.data() + 10 * n);
    // Rotational speed sits in front of size and shifts it from 10 n to 11 n. The axis follows the
    // fixed arrays at 16 n with 3 floats, then the accumulators at 19 n and 20 n, which ends at 21
    // floats or 84 bytes.
    EXPECT_EQ(p.size.data(), buffer.data() + 11 * n);
    EXPECT_EQ(reinterpret_cast<float*>(p.axisOfRotation.data()), buffer.data() + 16 * n);
    EXPECT_EQ(p.emitAccumulator[1].data(), buffer.data() + 20 * n) << "84 bytes a particle suffice";
}

TEST(ParticleStorage, MergeCopiesAfterTheGivenIndexAndAnEmptySourceChangesNothing)
{
    ParticleSystemParticles target, empty, source;
    Fill(target, {1, 2});
    target.array_merge_preallocated(empty, 1, false, false);
    EXPECT_EQ(2.0f, target.agePercent[1]);
    Fill(source, {30, 40});
    // The merge does not grow its target, so the caller makes room first: 2 particles plus 2 from
    // the source, written from index 2 on.
    target.array_resize(4);
    target.array_merge_preallocated(source, 2, false, false);
    EXPECT_EQ(1.0f, target.agePercent[0]);
    EXPECT_EQ(30.0f, target.agePercent[2]);
    EXPECT_EQ(40.0f, target.agePercent[3]);
}

TEST(ParticleStorage, LerpBlendsTheMovingArrays)
{
    ParticleSystemParticles a, b, out;
    Fill(a, {0, 10});
    Fill(b, {100, 30});
    b.position[1] = Vector3f(3, 0, 0);
    // The output starts empty and is sized by the call. Halfway, the ages give (0 + 100) / 2 = 50
    // and (10 + 30) / 2 = 20, and x goes from 1 and 3 to 2.
    ParticleSystemParticles::array_lerp(out, a, b, 0.5f);
    ASSERT_EQ(2u, out.array_size());
    EXPECT_EQ(50.0f, out.agePercent[0]);
    EXPECT_EQ(20.0f, out.agePercent[1]);
    EXPECT_EQ(Vector3f(2, 0, 0), out.position[1]);
}
