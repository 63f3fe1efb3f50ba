// The analytic emitter shapes against their closed forms: where the points
// may lie, which way they move, how many draws each kind costs, and that the
// procedural bounds hold every point a particle can reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr size_t kCount = 400;

// kCount particles as the initial module leaves them under the identity:
// at the origin, moving along +z at speed 1 (speed 2 for the odd ones).
void Started(ParticleSystemParticles& p, bool axis = false)
{
    p.array_reserve(kCount);
    p.array_resize(kCount);
    // Only the tests that read axisOfRotation ask for it.
    if (axis)
        p.SetUsesAxisOfRotation();
    for (size_t i = 0; i < kCount; ++i)
    {
        p.position[i] = Vector3f(0, 0, 0);
        // Two speeds in one batch show whether a shape keeps each particle's own speed when it
        // turns the velocity.
        p.velocity[i] = Vector3f(0, 0, (i % 2) ? 2.0f : 1.0f);
    }
}

struct Emitted
{
    ParticleSystemParticles p;
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
};

void Emit(ShapeModule& shape, Emitted& e, const Matrix4x4f& m = Matrix4x4f::identity, bool axis = false)
{
    Started(e.p, axis);
    // The scale is fixed at 1 here, so tests that need another one call Started and Start
    // themselves.
    e.state.emitterScale = Vector3f(1, 1, 1);
    shape.Start(e.ro, e.state, e.p, m, 0);
}

// A module of the kind, seeded.
struct Shaped : ShapeModule
{
    // The default seed is the same for every module, so two modules of one kind draw the same
    // numbers and can be compared particle by particle.
    explicit Shaped(int kind, uint32_t seed = 5)
    {
        type = kind;
        ResetSeed(seed);
    }
};
}  // namespace

TEST(ShapeModule, PointsLieOnTheirShapes)
{
    const float eps = 1e-4f;
    for (int type : {ShapeModule::kEmitSphere, ShapeModule::kEmitSphereSurface, ShapeModule::kEmitHemisphere,
                     ShapeModule::kEmitHemisphereSurface})
    {
        Shaped shape(type);
        shape.radius = 2.0f;
        Emitted e;
        Emit(shape, e);
        const bool surface = type == ShapeModule::kEmitSphereSurface || type == ShapeModule::kEmitHemisphereSurface;
        // This relies on the order of the kinds: both hemisphere kinds are numbered above both
        // sphere kinds.
        const bool half = type >= ShapeModule::kEmitHemisphere;
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f q = e.p.position[i];
            const float r = Magnitude(q);
            EXPECT_LE(r, 2.0f + eps) << type;
            if (surface)
            {
                EXPECT_NEAR(2.0f, r, eps) << type;
            }
            if (half)
            {
                EXPECT_GE(q.z, 0.0f) << type << ": never below the plane";
            }
            // Moving outward from the centre at the start speed.
            const float speed = (i % 2) ? 2.0f : 1.0f;
            EXPECT_NEAR(speed, Magnitude(e.p.velocity[i]), eps);
            // The dot product equals speed times distance only if the velocity points straight
            // away from the centre: at speed 2 and r = 1.5 it must be 3. Any sideways part makes
            // it smaller. The test also holds at the centre, where both sides are 0.
            EXPECT_NEAR(speed * r, Dot(e.p.velocity[i], q), 1e-3) << type;
        }
    }

    Shaped box(ShapeModule::kEmitBox);
    // The box settings are full edge lengths centred on the emitter, so 2 allows x from -1 to 1
    // and 4 allows z from -2 to 2. The velocity keeps its start direction +z.
    box.boxX = 2.0f;
    box.boxY = 0.0f;
    box.boxZ = 4.0f;
    Emitted b;
    Emit(box, b);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_LE(std::fabs(b.p.position[i].x), 1.0f);
        EXPECT_EQ(0.0f, std::fabs(b.p.position[i].y)) << "a flat box emits on the x-z rectangle";
        EXPECT_LE(std::fabs(b.p.position[i].z), 2.0f);
        EXPECT_EQ(0.0f, b.p.velocity[i].x);
        EXPECT_GT(b.p.velocity[i].z, 0.0f);
    }

    Shaped line(ShapeModule::kEmitLine);
    // For a line the radius is half its length: x runs from -3 to 3. The velocity is turned from
    // +z to +y.
    line.radius = 3.0f;
    Emitted l;
    Emit(line, l);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_LE(std::fabs(l.p.position[i].x), 3.0f);
        EXPECT_EQ(0.0f, l.p.position[i].y);
        EXPECT_EQ(0.0f, l.p.velocity[i].x);
        EXPECT_GT(l.p.velocity[i].y, 0.0f);
    }
}

TEST(ShapeModule, ConesAndCirclesAtTheirLimits)
{
    struct Case
    {
        int type;
        float angle;
        float arc;
    };
    // Angles 0 and 90 and arc 0 are the ends of the ranges, where a cone becomes a cylinder or a
    // flat disc and an arc shrinks to one direction.
    const Case cases[] = {{ShapeModule::kEmitConeBase, 0, 360},     {ShapeModule::kEmitConeBaseRim, 0, 360},
                          {ShapeModule::kEmitConeBase, 90, 360},    {ShapeModule::kEmitConeBaseRim, 90, 360},
                          {ShapeModule::kEmitConeBase, 25, 360},    {ShapeModule::kEmitConeVolume, 25, 360},
                          {ShapeModule::kEmitConeVolumeRim, 25, 360}, {ShapeModule::kEmitCircle, 0, 0},
                          {ShapeModule::kEmitCircleRim, 0, 0},       {ShapeModule::kEmitCircle, 0, 90}};
    for (const Case& c : cases)
    {
        Shaped shape(c.type);
        shape.angle = c.angle;
        shape.arc = c.arc;
        shape.radius = 1.5f;
        shape.length = 4.0f;
        Emitted e;
        Emit(shape, e);
        // Only the volume kinds use this, and they run at 25 degrees; at 90 the tangent would be
        // huge.
        const float tanA = std::tan(c.angle / 180.0f * 3.14159265f);
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f q = e.p.position[i];
            const Vector3f v = e.p.velocity[i];
            const float radial = std::sqrt(q.x * q.x + q.y * q.y);
            switch (c.type)
            {
                case ShapeModule::kEmitConeBase:
                case ShapeModule::kEmitConeBaseRim:
                    EXPECT_EQ(0.0f, q.z);
                    EXPECT_LE(radial, 1.5f + 1e-4f);
                    if (c.type == ShapeModule::kEmitConeBaseRim)
                    {
                        EXPECT_NEAR(1.5f, radial, 1e-4f);
                    }
                    if (c.angle == 0.0f)
                    {
                        EXPECT_NEAR(0.0f, std::hypot(v.x, v.y), 1e-6f) << "straight along +z";
                    }
                    // The lean limit below says nothing at 90 degrees, as sin(90) is 1 and any
                    // direction meets it, so flatness is checked on its own.
                    if (c.angle == 90.0f)
                    {
                        EXPECT_NEAR(0.0f, v.z, 1e-5f) << "in the x-y plane";
                    }
                    // The direction leans outward with the point: at most the cone's angle.
                    EXPECT_LE(std::hypot(v.x, v.y), Magnitude(v) * std::sin(c.angle / 180.0f * 3.14159265f) + 1e-4f);
                    break;
                case ShapeModule::kEmitConeVolume:
                case ShapeModule::kEmitConeVolumeRim:
                    EXPECT_GE(q.z, 0.0f);
                    // Points near the axis travel up it: the volume reaches the
                    // full length there, the mantle only length cos(angle).
                    EXPECT_LE(q.z, (c.type == ShapeModule::kEmitConeVolume ? 4.0f : 4.0f * std::cos(c.angle / 180.0f * 3.14159265f)) + 1e-4f);
                    // The cone widens from its base radius by tan(angle) per unit of height: at z
                    // = 2 and 25 degrees the limit is 1.5 + 2 × 0.466 = 2.43.
                    EXPECT_LE(radial, 1.5f + q.z * tanA + 1e-3f) << "inside the cone";
                    if (c.type == ShapeModule::kEmitConeVolumeRim)
                    {
                        EXPECT_NEAR(1.5f + q.z * tanA, radial, 1e-3f) << "on its mantle";
                    }
                    break;
                // Every kind without its own label lands here. That holds while the table has only
                // circles besides the cones; a new kind needs its own case.
                default:  // circles
                    EXPECT_EQ(0.0f, q.z);
                    EXPECT_LE(radial, 1.5f + 1e-4f);
                    // The table gives circles only the arcs 0 and 90, and the other branch assumes
                    // 90.
                    if (c.arc == 0.0f)
                    {
                        EXPECT_EQ(0.0f, q.y) << "arc 0 emits at angle 0";
                        EXPECT_GT(q.x, 0.0f);
                    }
                    else
                    {
                        EXPECT_GE(q.x, -1e-6f);
                        EXPECT_GE(q.y, -1e-6f) << "a quarter arc stays in the first quadrant";
                    }
                    if (c.type == ShapeModule::kEmitCircleRim)
                    {
                        EXPECT_NEAR(1.5f, radial, 1e-4f);
                    }
                    break;
            }
        }
    }
}

TEST(ShapeModule, EveryKindTakesAFixedNumberOfDraws)
{
    struct Case
    {
        int type;
        bool randomDirection;
        int draws;
    };
    // A random direction costs two more draws than the plain kind: 2 becomes 4 for the cone base,
    // 3 becomes 5 for the box, and 1 becomes 3 for the cone rim. The mesh kind and the unknown
    // kind 40 draw nothing.
    const Case cases[] = {
        {ShapeModule::kEmitSphere, false, 3},        {ShapeModule::kEmitSphereSurface, false, 2}, {ShapeModule::kEmitHemisphere, false, 3},
        {ShapeModule::kEmitHemisphereSurface, false, 2}, {ShapeModule::kEmitConeBase, false, 2},  {ShapeModule::kEmitConeBase, true, 4},
        {ShapeModule::kEmitBox, false, 3},           {ShapeModule::kEmitBox, true, 5},            {ShapeModule::kEmitConeBaseRim, false, 1},
        {ShapeModule::kEmitConeBaseRim, true, 3},    {ShapeModule::kEmitConeVolume, false, 3},    {ShapeModule::kEmitConeVolumeRim, false, 2},
        {ShapeModule::kEmitCircle, false, 2},        {ShapeModule::kEmitCircleRim, true, 3},      {ShapeModule::kEmitLine, false, 1},
        {ShapeModule::kEmitMesh, false, 0},          {40, false, 0},
    };
    for (const Case& c : cases)
    {
        Shaped shape(c.type, 99);
        shape.randomDirection = c.randomDirection;
        Emitted e;
        Emit(shape, e);
        // A second generator with the module's seed is stepped as often as the module should have
        // drawn, for instance 4 × 400 = 1600 times for a cone base with random direction. If the
        // states then agree, the module took that many draws; one more or fewer would shift every
        // later random value of the same generator.
        Rand reference(99);
        for (size_t k = 0; k < c.draws * kCount; ++k)
            reference.Get();
        EXPECT_EQ(reference.w, shape.GetRandom().w) << c.type << " " << c.randomDirection;
        if (c.draws == 0)
        {
            // Particle 0 is an even one, so its untouched velocity has speed 1.
            EXPECT_EQ(Vector3f(0, 0, 1), e.p.velocity[0]) << c.type << ": the batch is left as started";
        }
    }
}

TEST(ShapeModule, EmissionMatrixScaleAndAxisOfRotation)
{
    // Turned +90 degrees about z and moved to (10, 0, 0): offsets and
    // velocities turn, the translation (already applied by the initial
    // module) is not added twice.
    Matrix4x4f m = Matrix4x4f::identity;
    // The matrix is stored by columns: elements 0 and 1 send x to +y, and elements 4 and 5 send y
    // to -x. The line's offsets along x therefore appear in y, and its velocity along +y becomes
    // one along -x.
    m[0] = 0.0f;
    m[1] = 1.0f;
    m[4] = -1.0f;
    m[5] = 0.0f;
    m.SetPosition(Vector3f(10, 0, 0));
    Shaped line(ShapeModule::kEmitLine);
    Emitted turned;
    Emit(line, turned, m, true);
    // Same kind and same seed as the turned line, so particle i has the same draw in both batches
    // and differs only by the matrix.
    Shaped same(ShapeModule::kEmitLine);
    Emitted plain;
    Emit(same, plain, Matrix4x4f::identity, true);
    for (size_t i = 0; i < kCount; ++i)
    {
        // Started puts the particles at the origin, not at the emitter's place, so a translation
        // added by the shape would show here as x = 10.
        EXPECT_NEAR(0.0f, turned.p.position[i].x, 1e-6f);
        EXPECT_NEAR(plain.p.position[i].x, turned.p.position[i].y, 1e-6f);
        EXPECT_NEAR(-plain.p.velocity[i].y, turned.p.velocity[i].x, 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(turned.p.axisOfRotation[i]), 1e-5f);
        // Direction +y: the axis is z x y = -x.
        EXPECT_NEAR(-1.0f, plain.p.axisOfRotation[i].x, 1e-5f);
    }

    Shaped sphere(ShapeModule::kEmitSphereSurface);
    Emitted zero;
    Started(zero.p);
    // Emit would set the scale back to 1, so the batch is started by hand.
    zero.state.emitterScale = Vector3f(0, 0, 0);
    sphere.Start(zero.ro, zero.state, zero.p, Matrix4x4f::identity, 0);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), zero.p.position[i]) << "a zero scale emits at the emitter";
        EXPECT_NEAR((i % 2) ? 2.0f : 1.0f, Magnitude(zero.p.velocity[i]), 1e-5f) << "but still in the shape's directions";
    }

    // Along +z the direction gives no axis; the offset does, else +y.
    Shaped box(ShapeModule::kEmitBox);
    // A box without size puts every point at the origin, so neither the direction +z nor the
    // offset can give an axis, and the last fallback is reached.
    box.boxX = box.boxY = box.boxZ = 0.0f;
    Emitted axis;
    Emit(box, axis, Matrix4x4f::identity, true);
    EXPECT_EQ(Vector3f(0, 1, 0), axis.p.axisOfRotation[0]);
}

TEST(ShapeModule, SeedsRepeatAndSettingsAreClamped)
{
    Shaped a(ShapeModule::kEmitSphere, 1234);
    Emitted first;
    Emit(a, first);
    // The first batch has used 3 × 400 draws. Without the reset the second would continue from
    // there and give other points.
    a.ResetSeed(1234);
    Emitted second;
    Emit(a, second);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(first.p.position[i], second.p.position[i]);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeModule s;
    // Each setting starts outside its range, and CheckConsistency must bring it to the nearest
    // allowed value: kind 40 to the line, angle 100 to 90, negative length and arc to 0. The NaN
    // box size becomes 0.
    s.type = 40;
    s.placementMode = -3;
    s.angle = 100.0f;
    s.radius = 0.0f;
    s.length = -1.0f;
    s.boxX = nan;
    s.arc = -5.0f;
    s.CheckConsistency();
    EXPECT_EQ(ShapeModule::kEmitLine, s.type);
    EXPECT_EQ(0, s.placementMode);
    EXPECT_EQ(90.0f, s.angle);
    EXPECT_EQ(0.01f, s.radius) << "a sphere of radius 0 emits with radius 0.01";
    EXPECT_EQ(0.0f, s.length);
    EXPECT_EQ(0.0f, s.boxX);
    EXPECT_EQ(0.0f, s.arc);
    // NaN compares false with everything, so it can slip through a simple range check; here it
    // must end at the lower limit of each setting. The arc now tests its upper limit, as the first
    // round tested the lower one.
    s.radius = nan;
    s.angle = nan;
    s.arc = 400.0f;
    s.CheckConsistency();
    EXPECT_EQ(0.01f, s.radius);
    EXPECT_EQ(0.0f, s.angle);
    EXPECT_EQ(360.0f, s.arc);
}

TEST(ShapeModule, ProceduralBoundsHoldEveryReachablePoint)
{
    // Speeds 1 and 2 over a lifetime of 1.5: distances 1.5 to 3.
    const Vector2f distances(1.5f, 3.0f);
    // A different scale on each axis makes bounds that mix up two axes fail.
    const Vector3f scale(1.0f, 2.0f, 0.5f);
    for (int type = 0; type < ShapeModule::kEmitCount; ++type)
    {
        // The mesh kind leaves the batch as started, so there are no shape points to hold.
        if (type == ShapeModule::kEmitMesh)
            continue;
        for (bool randomDirection : {false, true})
        {
            Shaped shape(type);
            shape.randomDirection = randomDirection;
            shape.radius = 1.2f;
            shape.length = 2.0f;
            shape.boxX = 3.0f;
            Emitted e;
            Started(e.p);
            e.state.emitterScale = scale;
            shape.Start(e.ro, e.state, e.p, Matrix4x4f::identity, 0);
            MinMaxAABB bounds;
            shape.CalculateProceduralBounds(bounds, scale, distances);
            for (size_t i = 0; i < kCount; ++i)
            {
                // The speed is divided out because the distances already contain it: 1 × 1.5 and 2
                // × 1.5.
                const Vector3f dir = Normalize(e.p.velocity[i]);
                // Distance 0 is the point of emission, which the bounds must hold although the
                // given distances begin at 1.5. Each direction is tried with both the shortest and
                // the longest way.
                for (float d : {0.0f, 1.5f, 3.0f})
                {
                    const Vector3f q = e.p.position[i] + dir * d;
                    for (int k = 0; k < 3; ++k)
                    {
                        EXPECT_GE(q[k], bounds.m_Min[k] - 1e-4f) << type << " " << randomDirection << " axis " << k;
                        EXPECT_LE(q[k], bounds.m_Max[k] + 1e-4f) << type << " " << randomDirection << " axis " << k;
                    }
                }
            }
        }
    }
}
