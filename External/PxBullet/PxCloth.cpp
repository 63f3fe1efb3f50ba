// Our position-based cloth: the fabric cooked from a triangle mesh and the
// cloth that a scene steps. Plain arithmetic over the layer's public types:
// nothing here touches Bullet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <queue>
#include <utility>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Upper bound on the list kept by setCollisionSpheres, which reports a longer one and cuts it. The
// error text there spells the number out, so change both together.
constexpr PxU32 kMaxCollisionSpheres = 32;
// With 60 iterations a second, a step of 20 s asks for 1200 iterations and gets 1000, each then
// 0.02 s long instead of 1/60 s.
constexpr PxU32 kMaxIterationsPerStep = 1000;
// Seconds of simulated time, added up over slow steps in a row: about 24 steps of 1/60 s.
constexpr float kSleepTime = 0.4f;

// Holds two particles at their cooked distance. The indices are used unchecked on the cloth's
// particle arrays, so they must stay below the fabric's particleCount.
struct Distance
{
    PxU32 a, b;
    float rest;
};

// Shared by its creator and the cloths made from it through a reference count. A creator may
// release its own reference straight after creating a cloth; the fabric lives on until the last
// cloth is gone.
class ClothFabric final : public PxClothFabric
{
public:
    void release() override
    {
        if (--references == 0)
            delete this;
    }
    PxU32 getNbParticles() const override { return particleCount; }
    PxU32 getNbPhases() const override { return static_cast<PxU32>(phases.size()); }
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const override
    {
        return phase < phases.size() ? phases[phase].type : PxClothFabricPhaseType::eINVALID;
    }
    PxU32 getNbPhaseConstraints(PxU32 phase) const override
    {
        return phase < phases.size() ? static_cast<PxU32>(phases[phase].constraints.size()) : 0;
    }
    // Zero when the mesh had no fixed particle; otherwise the particle count, including particles
    // that are their own anchor and so have no real tether.
    PxU32 getNbTethers() const override { return static_cast<PxU32>(tetherAnchors.size()); }

    struct Phase
    {
        PxClothFabricPhaseType::Enum type;
        std::vector<Distance> constraints;
    };
    PxU32 particleCount = 0;
    // Cloth::Step solves these in list order, each on the positions the one before left, so the
    // order affects the result.
    std::vector<Phase> phases;
    // Per particle: its tether anchor (itself when none) and the tether length.
    std::vector<PxU32> tetherAnchors;
    // Runs parallel to tetherAnchors: both are empty or both hold one entry per particle. A
    // particle that anchors itself has length 0.
    std::vector<float> tetherLengths;
    // The first reference belongs to whoever called PxClothFabricCreate.
    int references = 1;
};

PxVec3 Normalized(const PxVec3& v)
{
    const float length = v.magnitude();
    // A vector too short to have a direction becomes zero instead of being divided by almost
    // nothing. Callers rely on that: a zero gravity direction makes every edge count as
    // horizontal.
    return length > 1e-12f ? v * (1.0f / length) : PxVec3(0.0f, 0.0f, 0.0f);
}

// The rotation t of the way from a to b, along the shorter arc.
PxQuat Slerp(const PxQuat& a, PxQuat b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. Flipping one when the cosine is
    // negative avoids going the long way round.
    if (cosine < 0.0f)
    {
        b = PxQuat(-b.x, -b.y, -b.z, -b.w);
        cosine = -cosine;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal rotations keep the plain linear weights, because the sine below would approach
    // zero. The limit corresponds to a turn of about 3.6 degrees.
    if (cosine < 0.9995f)
    {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    PxQuat q(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
    // Linear weights give a quaternion slightly shorter than one, so it is scaled back to unit
    // length.
    const float length = std::sqrt(q.magnitudeSquared());
    return PxQuat(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Steps through the data in bytes by its stride, so elements may be interleaved with other fields.
// The index is not checked here; callers stay below the count.
template<class T>
const T& Element(const PxBoundedData& data, PxU32 index)
{
    return *reinterpret_cast<const T*>(static_cast<const uint8_t*>(data.data) + static_cast<size_t>(index) * data.stride);
}

// A window onto the cloth's own arrays, not a copy: writes take effect at once, and unlocking only
// lets the next lock succeed.
class ParticleData final : public PxClothParticleData
{
public:
    void unlock() override { locked = false; }
    bool locked = false;
};

// Particles are kept in the cloth's local frame, m_Pose, and their velocity is not stored: it is
// the difference between current and previous position. Both arrays get the fabric's particle
// count in the constructor and keep that size, which the per-particle loops and the constraint
// indices depend on.
class Cloth final : public PxCloth
{
public:
    // The particles array must hold the fabric's particleCount entries. Previous positions start
    // equal to the current ones, so the cloth begins at rest.
    Cloth(const PxTransform& pose, ClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
        : m_Fabric(&fabric), m_Pose(pose), m_Target(pose), m_Flags(flags)
    {
        // Matched by the release in the destructor.
        ++fabric.references;
        m_Current.assign(particles, particles + fabric.particleCount);
        m_Previous = m_Current;
        m_Stretch[PxClothFabricPhaseType::eVERTICAL] = PxClothStretchConfig();
        m_Stretch[PxClothFabricPhaseType::eHORIZONTAL] = PxClothStretchConfig();
        m_Stretch[PxClothFabricPhaseType::eBENDING] = PxClothStretchConfig();
        m_Stretch[PxClothFabricPhaseType::eSHEARING] = PxClothStretchConfig();
    }
    ~Cloth() override { m_Fabric->release(); }

    void release() override
    {
        // The cloth leaves its scene before it is deleted, so the scene is not left to step a dead
        // object.
        if (m_Scene != nullptr)
            m_Scene->removeActor(*this);
        delete this;
    }
    PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
    PxScene* getScene() const override { return m_Scene; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override { m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~flag); }
    PxActorFlags getActorFlags() const override { return m_ActorFlags; }

    PxClothFabric* getFabric() const override { return m_Fabric; }
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Current.size()); }
    PxClothParticleData* lockParticleData(PxU32) override { return Lock(); }
    // Locking changes the lock flag in m_Data, hence the cast; the view handed out is the same
    // writable one as from the other overload.
    PxClothParticleData* lockParticleData() const override { return const_cast<Cloth*>(this)->Lock(); }
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous) override
    {
        if (current == nullptr)
            return;
        // All new positions are checked before the first is copied, so a rejected call leaves the
        // cloth as it was. Without previous positions the cloth stops; with them, their difference
        // from the current ones becomes its velocity.
        for (size_t i = 0; i < m_Current.size(); ++i)
        {
            if (!current[i].pos.isFinite())
                return PXB_INVALID_PARAMETER("PxCloth::setParticles: a particle is not finite");
        }
        std::copy(current, current + m_Current.size(), m_Current.begin());
        if (previous != nullptr)
            std::copy(previous, previous + m_Previous.size(), m_Previous.begin());
        else
            m_Previous = m_Current;
    }
    void setGlobalPose(const PxTransform& pose) override
    {
        if (!pose.isValid())
            return PXB_INVALID_PARAMETER("PxCloth::setGlobalPose: pose is not valid.");
        // A teleport: pose and target move together and the remembered frame velocity is cleared,
        // so the next step feels neither a shift nor a turn. Use setTargetPose for motion the
        // cloth should react to.
        m_Pose = m_Target = pose;
        m_FrameVelocity = PxVec3(0.0f, 0.0f, 0.0f);
    }
    PxTransform getGlobalPose() const override { return m_Pose; }
    void setTargetPose(const PxTransform& pose) override
    {
        if (!pose.isValid())
            return PXB_INVALID_PARAMETER("PxCloth::setTargetPose: pose is not valid.");
        // Nothing moves yet. The next Step takes the whole way from m_Pose to here as the frame's
        // motion during its dt.
        m_Target = pose;
    }
    void clearInterpolation() override
    {
        // Drops a target not yet stepped to: the cloth stays at its present pose.
        m_Target = m_Pose;
        m_FrameVelocity = PxVec3(0.0f, 0.0f, 0.0f);
    }
    void setExternalAcceleration(PxVec3 acceleration) override
    {
        if (acceleration.isFinite())
            m_External = acceleration;
    }
    PxVec3 getExternalAcceleration() const override { return m_External; }
    void setDampingCoefficient(const PxVec3& damping) override
    {
        if (damping.isFinite())
            m_Damping = PxVec3(Clamp01(damping.x), Clamp01(damping.y), Clamp01(damping.z));
    }
    PxVec3 getDampingCoefficient() const override { return m_Damping; }
    // Kept unclamped. Step uses it as given for linear acceleration but limits it to 0..1 for
    // rotation.
    void setInertiaScale(PxReal scale) override { m_InertiaScale = std::isfinite(scale) ? scale : m_InertiaScale; }
    PxReal getInertiaScale() const override { return m_InertiaScale; }
    void setFrictionCoefficient(PxReal friction) override { m_Friction = Clamp01(friction); }
    PxReal getFrictionCoefficient() const override { return m_Friction; }
    // Never negative, so the divisor 1 + scale in Step is at least 1.
    void setCollisionMassScale(PxReal scale) override { m_CollisionMassScale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f; }
    PxReal getCollisionMassScale() const override { return m_CollisionMassScale; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override { m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<PxU32>(flag)); }
    PxU32 getClothFlags() const override { return m_Flags; }
    void setSolverFrequency(PxReal frequency) override
    {
        // A bad value keeps the former frequency; Step derives its iteration count from this.
        if (std::isfinite(frequency) && frequency > 0.0f)
            m_Frequency = frequency;
    }
    PxReal getSolverFrequency() const override { return m_Frequency; }
    // At threshold 0 the cloth does not fall asleep by itself, because Step asks for a speed
    // strictly below it.
    void setSleepLinearVelocity(PxReal threshold) override { m_SleepVelocity = std::isfinite(threshold) ? std::max(0.0f, threshold) : 0.0f; }
    PxReal getSleepLinearVelocity() const override { return m_SleepVelocity; }
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        if (type > PxClothFabricPhaseType::eINVALID && type <= PxClothFabricPhaseType::eSHEARING)
            m_Stretch[type] = config;
    }
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return type > PxClothFabricPhaseType::eINVALID && type <= PxClothFabricPhaseType::eSHEARING ? m_Stretch[type] : PxClothStretchConfig();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override { m_Tether = config; }
    PxClothTetherConfig getTetherConfig() const override { return m_Tether; }
    // The array must hold one entry per particle, since Step reads it by particle index. Null
    // removes the constraints.
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override
    {
        if (constraints == nullptr)
            m_Motion.clear();
        else
            m_Motion.assign(constraints, constraints + m_Current.size());
    }
    // The buffer must have room for getNbMotionConstraints entries. False means nothing was
    // written.
    bool getMotionConstraints(PxClothParticleMotionConstraint* buffer) const override
    {
        if (m_Motion.empty() || buffer == nullptr)
            return false;
        std::copy(m_Motion.begin(), m_Motion.end(), buffer);
        return true;
    }
    PxU32 getNbMotionConstraints() const override { return static_cast<PxU32>(m_Motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override
    {
        if (constraints == nullptr)
            m_Separation.clear();
        else
            m_Separation.assign(constraints, constraints + m_Current.size());
    }
    PxU32 getNbSeparationConstraints() const override { return static_cast<PxU32>(m_Separation.size()); }
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override
    {
        if (count > kMaxCollisionSpheres)
        {
            PXB_INVALID_PARAMETER("PxCloth::setCollisionSpheres: at most 32 spheres, %u given", count);
            count = kMaxCollisionSpheres;
        }
        // The spheres move to their new places over the next step, from
        // where they were (a new count starts where it is set).
        std::vector<PxClothCollisionSphere> start = m_Spheres;
        // A null pointer gives an empty list whatever the count says.
        m_Spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
        // Collide pairs both lists by index, so they must have equal length. Going from two
        // spheres to three therefore starts all three at their new places, with no motion in
        // between.
        m_StartSpheres = start.size() == m_Spheres.size() ? start : m_Spheres;
        // Capsules naming spheres that are gone fall away.
        m_Capsules.erase(std::remove_if(m_Capsules.begin(), m_Capsules.end(),
                                        [&](const std::pair<PxU32, PxU32>& c) { return c.first >= m_Spheres.size() || c.second >= m_Spheres.size(); }),
                         m_Capsules.end());
    }
    PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(m_Spheres.size()); }
    // Joins two spheres already set, by index, so setCollisionSpheres has to come first. The
    // capsule follows its spheres when they move and tapers if their radii differ.
    void addCollisionCapsule(PxU32 first, PxU32 second) override
    {
        if (first >= m_Spheres.size() || second >= m_Spheres.size() || first == second)
            return PXB_INVALID_PARAMETER("PxCloth::addCollisionCapsule: sphere index out of range");
        m_Capsules.emplace_back(first, second);
    }
    // Later capsules move down by one index.
    void removeCollisionCapsule(PxU32 index) override
    {
        if (index < m_Capsules.size())
            m_Capsules.erase(m_Capsules.begin() + index);
    }
    PxU32 getNbCollisionCapsules() const override { return static_cast<PxU32>(m_Capsules.size()); }
    void setVirtualParticles(PxU32 count, const PxU32* indices, PxU32 weightCount, const PxVec3* weights) override
    {
        m_Virtual.clear();
        // The weights are replaced before the loop, because the fourth index of each virtual
        // particle is checked against the new list.
        m_Weights.assign(weights, weights + (weights != nullptr ? weightCount : 0));
        for (PxU32 i = 0; i < count && indices != nullptr; ++i)
        {
            // Four numbers per virtual particle: three corner particles, then an index into the
            // weights. An index out of range ends the call, and the entries before it stay.
            const PxU32* v = indices + 4 * i;
            if (v[0] >= m_Current.size() || v[1] >= m_Current.size() || v[2] >= m_Current.size() || v[3] >= m_Weights.size())
                return PXB_INVALID_PARAMETER("PxCloth::setVirtualParticles: index out of range");
            m_Virtual.push_back({v[0], v[1], v[2], v[3]});
        }
    }
    PxU32 getNbVirtualParticles() const override { return static_cast<PxU32>(m_Virtual.size()); }
    bool isSleeping() const override { return m_Sleeping; }
    void putToSleep() override
    {
        m_Sleeping = true;
        // Removes the remaining velocity, so a cloth woken later starts from rest.
        m_Previous = m_Current;
    }
    // This is the only place that clears m_Sleeping; setting a pose, particles or spheres leaves a
    // sleeping cloth asleep. The slow time restarts too, so the cloth has to be slow for the full
    // kSleepTime again.
    void wakeUp() override
    {
        m_Sleeping = false;
        m_SlowTime = 0.0f;
    }
    // World-space box around the current particles, scaled about its centre. The inflation is a
    // factor, not a margin: a box 2 wide with inflation 1.5 becomes 3 wide, and 1 leaves it tight.
    PxBounds3 getWorldBounds(float inflation) const override
    {
        PxBounds3 bounds;
        if (m_Current.empty())
        {
            bounds.minimum = bounds.maximum = m_Pose.p;
            return bounds;
        }
        // Starts inside out, so the first particle sets both ends on each axis.
        bounds.minimum = PxVec3(std::numeric_limits<float>::max());
        bounds.maximum = PxVec3(-std::numeric_limits<float>::max());
        for (const PxClothParticle& particle : m_Current)
        {
            const PxVec3 p = m_Pose.transform(particle.pos);
            for (int axis = 0; axis < 3; ++axis)
            {
                bounds.minimum[axis] = std::min(bounds.minimum[axis], p[axis]);
                bounds.maximum[axis] = std::max(bounds.maximum[axis], p[axis]);
            }
        }
        const PxVec3 centre = (bounds.minimum + bounds.maximum) * 0.5f;
        const PxVec3 half = (bounds.maximum - bounds.minimum) * (0.5f * inflation);
        bounds.minimum = centre - half;
        bounds.maximum = centre + half;
        return bounds;
    }
    PxU32 getLastIterationCount() const override { return m_LastIterations; }

    void Step(float dt, const PxVec3& gravity);

    // Not owned. Set through bt::SetClothScene and used by release to leave the scene.
    PxScene* m_Scene = nullptr;

private:
    // Three particle indices and an index into m_Weights, whose x, y and z weigh the corners in
    // that order.
    struct VirtualParticle
    {
        PxU32 a, b, c, weight;
    };

    // Anything not finite becomes 0, so even positive infinity does not become 1.
    static float Clamp01(float v) { return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f; }
    // One lock at a time: a second call gets null until unlock. The pointers lead straight to the
    // particle arrays, which do not change size after construction.
    ParticleData* Lock()
    {
        if (m_Data.locked)
            return nullptr;
        m_Data.locked = true;
        m_Data.particles = m_Current.data();
        m_Data.previousParticles = m_Previous.data();
        return &m_Data;
    }
    void Collide(PxU32 iteration, PxU32 iterations);
    // Moves the particle out of the sphere at c with radius r; friction takes
    // part of its sideways motion away. True when it was inside.
    bool PushOut(PxClothParticle& particle, PxClothParticle& previous, const PxVec3& c, float r);
    // The same against a sphere that moved from (c0, r0) to (c1, r1) while
    // the particle moved from its previous place: with swept contact a path
    // that meets the sphere on the way puts the particle on its surface
    // where they met.
    bool Contact(PxClothParticle& particle, PxClothParticle& previous, const PxVec3& c0, float r0, const PxVec3& c1, float r1);

    ClothFabric* m_Fabric;
    // m_Pose is where the frame is now, m_Target where the next step brings it; they are equal
    // when no motion is pending.
    PxTransform m_Pose, m_Target;
    // The frame's velocity in the last simulated step. Step subtracts it from the new one to find
    // the acceleration.
    PxVec3 m_FrameVelocity;
    PxU32 m_Flags;
    PxActorFlags m_ActorFlags = 0;
    // m_Previous holds where each particle was when the current iteration began. Moving an entry
    // changes the particle's velocity, which is how friction works.
    std::vector<PxClothParticle> m_Current, m_Previous;
    ParticleData m_Data;
    PxVec3 m_External;
    PxVec3 m_Damping;
    PxReal m_InertiaScale = 1.0f;
    PxReal m_Friction = 0.0f;
    PxReal m_CollisionMassScale = 0.0f;
    PxReal m_Frequency = 60.0f;
    PxReal m_SleepVelocity = 0.0f;
    // Indexed by the phase type itself. The setter and getter refuse eINVALID and anything beyond
    // eSHEARING, which keeps the index within the array.
    PxClothStretchConfig m_Stretch[5];
    PxClothTetherConfig m_Tether;
    std::vector<PxClothParticleMotionConstraint> m_Motion;
    std::vector<PxClothParticleSeparationConstraint> m_Separation;
    std::vector<PxClothCollisionSphere> m_Spheres, m_StartSpheres;
    // The spheres where an iteration starts and ends.
    std::vector<PxClothCollisionSphere> m_From, m_To;
    std::vector<std::pair<PxU32, PxU32>> m_Capsules;
    // Per particle: it collided in the last iteration (the collision mass
    // scale weighs it more in the next one's distance constraints).
    std::vector<uint8_t> m_Colliding;
    std::vector<VirtualParticle> m_Virtual;
    std::vector<PxVec3> m_Weights;
    bool m_Sleeping = false;
    float m_SlowTime = 0.0f;
    PxU32 m_LastIterations = 0;
};

bool Cloth::PushOut(PxClothParticle& particle, PxClothParticle& previous, const PxVec3& c, float r)
{
    const PxVec3 d = particle.pos - c;
    const float length = d.magnitude();
    // Fixed particles are not moved. A particle exactly on the surface is not a hit, and a radius
    // of zero or less never gives one.
    if (length >= r || particle.invWeight == 0.0f)
        return false;
    // At the very centre there is no way out to prefer, so the cloth's local y axis is taken.
    const PxVec3 normal = length > 1e-9f ? d * (1.0f / length) : PxVec3(0.0f, 1.0f, 0.0f);
    particle.pos = c + normal * r;
    if (m_Friction > 0.0f)
    {
        // Part of the step's sideways travel is taken back.
        const PxVec3 travel = particle.pos - previous.pos;
        const PxVec3 sideways = travel - normal * travel.dot(normal);
        // Friction moves the previous position, not the current one, so it takes effect as lower
        // velocity in the next iteration. With sideways travel 0.02 and friction 0.25, previous
        // moves 0.005 along and 0.015 remains.
        previous.pos += sideways * m_Friction;
    }
    return true;
}

bool Cloth::Contact(PxClothParticle& particle, PxClothParticle& previous, const PxVec3& c0, float r0, const PxVec3& c1, float r1)
{
    if (particle.invWeight == 0.0f)
        return false;
    // The path is tested only when the particle ends outside the sphere. One that ends inside is
    // handled by the plain push at the bottom.
    if ((m_Flags & PxClothFlag::eSWEPT_CONTACT) != 0 && (particle.pos - c1).magnitude() >= r1)
    {
        // The particle's path in the moving sphere's frame: from outside, the
        // first point within the radius.
        const PxVec3 from = previous.pos - c0, to = particle.pos - c1, along = to - from;
        // The larger radius serves for the whole path when the sphere grows or shrinks.
        const float r = std::max(r0, r1);
        // Terms of a·t² + 2b·t + c = 0, whose roots are where the path crosses the radius; b is
        // half the usual linear term.
        const float a = along.magnitudeSquared(), b = from.dot(along), c = from.magnitudeSquared() - r * r;
        // In order: starts outside, really moves relative to the sphere, moves nearer, and crosses
        // the surface rather than missing or grazing it.
        if (c > 0.0f && a > 1e-12f && b < 0.0f && b * b - a * c > 0.0f)
        {
            // The smaller root is the entry point. From 2 left of the centre, moving 4 right,
            // radius 1: a = 16, b = -8, c = 3, so t = (8 - 4) / 16 = 0.25, which is 1 left of the
            // centre.
            const float t = (-b - std::sqrt(b * b - a * c)) / a;
            if (t <= 1.0f)
            {
                // Onto the surface where they met, then out as any contact.
                particle.pos = c1 + Normalized(from + along * t) * (r1 * 0.999f);
                // The factor 0.999 put the particle just inside the surface, so PushOut sees a
                // contact: it moves it out, applies friction and answers true.
                return PushOut(particle, previous, c1, r1);
            }
        }
    }
    return PushOut(particle, previous, c1, r1);
}

void Cloth::Collide(PxU32 iteration, PxU32 iterations)
{
    if (m_Spheres.empty())
        return;
    // The spheres over this iteration: from where the last step left them to
    // where they are now set, in equal parts.
    m_From.resize(m_Spheres.size());
    m_To.resize(m_Spheres.size());
    // With 4 iterations, the second runs from 0.25 to 0.5. Each starts where the one before ended,
    // and the last ends at exactly 1, the places set.
    const float t0 = float(iteration) / float(iterations), t1 = float(iteration + 1) / float(iterations);
    for (size_t s = 0; s < m_Spheres.size(); ++s)
    {
        const PxClothCollisionSphere& a = m_StartSpheres[s];
        const PxClothCollisionSphere& b = m_Spheres[s];
        m_From[s].pos = a.pos + (b.pos - a.pos) * t0;
        m_From[s].radius = a.radius + (b.radius - a.radius) * t0;
        m_To[s].pos = a.pos + (b.pos - a.pos) * t1;
        m_To[s].radius = a.radius + (b.radius - a.radius) * t1;
    }
    // Cleared for this iteration; the distance constraints of the next one read the result.
    m_Colliding.assign(m_Current.size(), 0);
    for (size_t i = 0; i < m_Current.size(); ++i)
    {
        bool hit = false;
        // Contact stands left of the || so that it runs for every sphere. The other way round, the
        // first hit would skip the rest.
        for (size_t s = 0; s < m_To.size(); ++s)
            hit = Contact(m_Current[i], m_Previous[i], m_From[s].pos, m_From[s].radius, m_To[s].pos, m_To[s].radius) || hit;
        for (const std::pair<PxU32, PxU32>& capsule : m_Capsules)
        {
            // The capsule's nearest sphere to the particle, where it was and is.
            auto nearest = [&](const std::vector<PxClothCollisionSphere>& spheres, const PxVec3& point, PxVec3& centre, float& radius) {
                const PxClothCollisionSphere& a = spheres[capsule.first];
                const PxClothCollisionSphere& b = spheres[capsule.second];
                const PxVec3 axis = b.pos - a.pos;
                const float lengthSquared = axis.magnitudeSquared();
                // Position of the point along the axis, 0 at the first sphere and 1 at the second.
                // Spheres at the same place have no axis, so the first is used.
                float t = lengthSquared > 1e-12f ? (point - a.pos).dot(axis) / lengthSquared : 0.0f;
                // Beyond either end the end sphere itself is nearest, which gives the capsule its
                // round caps.
                t = std::min(1.0f, std::max(0.0f, t));
                centre = a.pos + axis * t;
                // The radius changes evenly along the axis: between radii 1 and 2 it is 1.5
                // halfway.
                radius = a.radius + (b.radius - a.radius) * t;
            };
            PxVec3 c0, c1;
            float r0 = 0.0f, r1 = 0.0f;
            // The start pairs the previous position with the spheres' start, the end the current
            // one with their end. The two centres may lie at different places along the capsule.
            nearest(m_From, m_Previous[i].pos, c0, r0);
            nearest(m_To, m_Current[i].pos, c1, r1);
            hit = Contact(m_Current[i], m_Previous[i], c0, r0, c1, r1) || hit;
        }
        m_Colliding[i] = hit ? 1 : 0;
    }
    // Virtual particles: a triangle's weighted point inside a sphere pushes its
    // three corners out together.
    for (const VirtualParticle& v : m_Virtual)
    {
        const PxVec3& w = m_Weights[v.weight];
        PxClothParticle* corners[3] = {&m_Current[v.a], &m_Current[v.b], &m_Current[v.c]};
        // Taken once, before the spheres are tried, so pushes from several spheres add up.
        const PxVec3 point = corners[0]->pos * w.x + corners[1]->pos * w.y + corners[2]->pos * w.z;
        for (const PxClothCollisionSphere& sphere : m_To)
        {
            const PxVec3 d = point - sphere.pos;
            const float length = d.magnitude();
            // Unlike in PushOut, a point at the very centre is left alone.
            if (length >= sphere.radius || length < 1e-9f)
                continue;
            // Has the length of the missing distance: radius 1 and a point 0.8 from the centre
            // give a push of 0.2.
            const PxVec3 push = d * ((sphere.radius - length) / length);
            for (PxClothParticle* corner : corners)
            {
                // A fixed corner stays, so the weighted point then moves out by less than the full
                // push.
                if (corner->invWeight > 0.0f)
                    corner->pos += push;
            }
        }
    }
}

// Advances the cloth by dt. The frame's motion is first turned into an acceleration and a rotation
// of the particles; then each iteration moves the particles and corrects them in a fixed order:
// distances, tethers, motion limits, separation, collision. Later corrections work on what earlier
// ones left, so reordering them changes which wins. Gravity comes in world space.
void Cloth::Step(float dt, const PxVec3& gravity)
{
    // Written as a negation so that a NaN dt returns here too.
    if (!(dt > 0.0f) || m_Current.empty())
        return;
    const PxTransform start = m_Pose;
    const PxTransform target = m_Target;
    if (m_Sleeping)
    {
        // A sleeping cloth moves with its frame only.
        m_Pose = target;
        return;
    }
    // Rounded to the nearest whole number: at 60 a second, dt = 1/30 gives 2 iterations and dt =
    // 0.02 gives 1.2, so 1.
    const double wanted = std::floor(static_cast<double>(m_Frequency) * dt + 0.5);
    // Limited while still a double, so a huge value cannot overflow the conversion. At least one
    // iteration runs, which keeps h finite.
    const PxU32 iterations = static_cast<PxU32>(std::min<double>(kMaxIterationsPerStep, std::max(1.0, wanted)));
    m_LastIterations = iterations;
    const float h = dt / static_cast<float>(iterations);

    // The frame's acceleration over the step, felt in the cloth's frame scaled
    // by the inertia scale; the particles otherwise ride with the frame.
    const PxVec3 frameVelocity = (target.p - start.p) * (1.0f / dt);
    // Only a change of velocity is felt: a frame moving 1 unit every step of equal length gives
    // zero from the second such step on.
    const PxVec3 frameAcceleration = (frameVelocity - m_FrameVelocity) * (1.0f / dt);
    m_FrameVelocity = frameVelocity;
    PxVec3 acceleration = m_External;
    if ((m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) == 0)
        acceleration += gravity;
    // Subtracted because the cloth lags behind an accelerating frame. The sum is turned into the
    // target's frame, where the particles are from here on.
    acceleration = target.q.rotateInv(acceleration - frameAcceleration * m_InertiaScale);
    // The frame's turn over the step: free particles keep that share of their
    // world orientation that the inertia scale gives (1 all of it, 0 none, so
    // they turn with the frame); fixed particles always turn with it.
    const PxQuat back = target.q.getConjugate() * start.q;
    const float share = Clamp01(m_InertiaScale);
    // Keeping a share s of the world orientation is keeping the motion of a
    // frame that turns (1 - s) as fast: the Euler and Coriolis accelerations
    // of the turn come scaled by s, the centrifugal one by s². The rest of the
    // centrifugal share, (s - s²) ω²r outward, is added in each iteration.
    PxVec3 spin(0.0f, 0.0f, 0.0f);
    float centrifugal = 0.0f;
    // w is the cosine of half the turn, so near ±1 the frame has not turned and there is no axis
    // to compute.
    if (std::fabs(back.w) < 1.0f - 1e-7f)
    {
        // The limit to 1 guards acos against rounding, which could otherwise give NaN.
        const float half = std::acos(std::min(1.0f, std::fabs(back.w)));
        // Turn rate in radians per second along its axis. The sign does not matter, because the
        // centrifugal term uses spin twice in each product.
        spin = Normalized(PxVec3(back.x, back.y, back.z)) * (2.0f * half / dt);
        // Zero at share 0 and share 1, largest at one half: 0.5 - 0.25 = 0.25.
        centrifugal = share - share * share;
    }
    if (share > 0.0f && std::fabs(back.w) < 1.0f - 1e-7f)
    {
        // The part of the turn to undo: the whole of it at share 1, half the angle at 0.5.
        const PxQuat kept = Slerp(PxQuat(0.0f, 0.0f, 0.0f, 1.0f), back, share);
        for (size_t i = 0; i < m_Current.size(); ++i)
        {
            if (m_Current[i].invWeight == 0.0f)
                continue;
            // Both positions turn together, so the rotation alters the direction of the velocity
            // but adds none.
            m_Current[i].pos = kept.rotate(m_Current[i].pos);
            m_Previous[i].pos = kept.rotate(m_Previous[i].pos);
        }
    }
    m_Pose = target;

    // Damping is the fraction lost per 1/60 s whatever the iteration length. With 0.2, an
    // iteration of 1/60 s keeps 0.8; two of 1/120 s keep about 0.894 each, again 0.8 together.
    const PxVec3 keep(std::pow(1.0f - m_Damping.x, h * 60.0f), std::pow(1.0f - m_Damping.y, h * 60.0f), std::pow(1.0f - m_Damping.z, h * 60.0f));
    // The collision mass scale: a particle that collided in the last
    // iteration weighs 1 + scale times as much in the distance constraints.
    const float heavier = 1.0f / (1.0f + m_CollisionMassScale);
    // Collide returns early when there are no spheres and leaves the flags unsized, yet the
    // weights below read them.
    if (m_Colliding.size() != m_Current.size())
        m_Colliding.assign(m_Current.size(), 0);
    float fastest = 0.0f;
    for (PxU32 iteration = 0; iteration < iterations; ++iteration)
    {
        for (size_t i = 0; i < m_Current.size(); ++i)
        {
            PxClothParticle& p = m_Current[i];
            if (p.invWeight == 0.0f)
            {
                // Keeps a fixed particle's velocity at zero, even if its position was set from
                // outside, and out of the speed measured for sleeping.
                m_Previous[i] = p;
                continue;
            }
            // Distance travelled per iteration, not per second, which is why only the acceleration
            // below is multiplied by h squared.
            const PxVec3 velocity = (p.pos - m_Previous[i].pos).multiply(keep);
            m_Previous[i].pos = p.pos;
            PxVec3 felt = acceleration;
            // The bracket keeps only the part of the position square to the spin axis. For spin
            // (0, 0, 2) and position (3, 0, 5) it is (12, 0, 20) - (0, 0, 20) = (12, 0, 0),
            // outward.
            if (centrifugal > 0.0f)
                felt += (p.pos * spin.magnitudeSquared() - spin * spin.dot(p.pos)) * centrifugal;
            p.pos += velocity + felt * (h * h);
        }
        // Inverse weights, so heavier means smaller. At scale 3 a colliding particle counts a
        // quarter: against an equal free one it takes 0.25 / 1.25, a fifth of the correction.
        auto weight = [&](PxU32 i) { return m_Colliding[i] != 0 ? m_Current[i].invWeight * heavier : m_Current[i].invWeight; };
        for (const ClothFabric::Phase& phase : m_Fabric->phases)
        {
            // Applied anew in each iteration, so below 1 the same value acts stiffer at a higher
            // solver frequency.
            const float stiffness = Clamp01(m_Stretch[phase.type].stiffness * m_Stretch[phase.type].stiffnessMultiplier);
            if (stiffness == 0.0f)
                continue;
            for (const Distance& c : phase.constraints)
            {
                PxClothParticle& a = m_Current[c.a];
                PxClothParticle& b = m_Current[c.b];
                const float wa = weight(c.a), wb = weight(c.b);
                const float w = wa + wb;
                // Both ends fixed: nothing can move, and the division below would be by zero.
                if (w == 0.0f)
                    continue;
                const PxVec3 d = b.pos - a.pos;
                const float length = d.magnitude();
                if (length < 1e-9f)
                    continue;
                // Shared by inverse weight. Ends 2 apart with rest 1, equal weights of 1 and
                // stiffness 1 give 2 · 1 / (2 · 2) = 0.5, so each moves 0.5 towards the other.
                const PxVec3 correction = d * (stiffness * (length - c.rest) / (length * w));
                a.pos += correction * wa;
                b.pos += correction * -wb;
            }
        }
        if (m_Tether.stiffness > 0.0f && !m_Fabric->tetherAnchors.empty())
        {
            for (size_t i = 0; i < m_Current.size(); ++i)
            {
                const PxU32 anchor = m_Fabric->tetherAnchors[i];
                if (anchor == i || m_Current[i].invWeight == 0.0f)
                    continue;
                // Only the tethered particle is moved, never its anchor, and only when too far
                // away: a slack tether does nothing.
                const PxVec3 d = m_Current[i].pos - m_Current[anchor].pos;
                const float length = d.magnitude();
                // A tether of length 2 with stretch limit 1.1 acts beyond 2.2. At 2.5 and
                // stiffness 1 the particle comes back by 0.3.
                const float limit = m_Fabric->tetherLengths[i] * m_Tether.stretchLimit;
                if (length > limit && length > 1e-9f)
                    m_Current[i].pos += d * (-(length - limit) / length * std::min(1.0f, m_Tether.stiffness));
            }
        }
        if (!m_Motion.empty())
        {
            for (size_t i = 0; i < m_Current.size(); ++i)
            {
                const PxVec3 d = m_Current[i].pos - m_Motion[i].pos;
                // Radius 0 holds the particle at the centre, and a negative radius counts as 0.
                // The weight is not looked at, so fixed particles are held to this as well.
                const float radius = std::max(0.0f, m_Motion[i].radius);
                const float length = d.magnitude();
                if (length > radius)
                    m_Current[i].pos = m_Motion[i].pos + (length > 1e-9f ? d * (radius / length) : PxVec3(0.0f, 0.0f, 0.0f));
            }
        }
        if (!m_Separation.empty())
        {
            // The reverse of the motion limit: the particle is kept out of its sphere. Going
            // through PushOut, it also meets friction, and fixed particles are skipped.
            for (size_t i = 0; i < m_Current.size(); ++i)
                PushOut(m_Current[i], m_Previous[i], m_Separation[i].pos, m_Separation[i].radius);
        }
        // Last, so that no other constraint pulls a particle back into a sphere within the same
        // iteration.
        Collide(iteration, iterations);
        if (iteration + 1 == iterations)
        {
            // The speed after all corrections of the final iteration; dividing by h makes it
            // comparable with the threshold whatever the iteration count.
            for (size_t i = 0; i < m_Current.size(); ++i)
                fastest = std::max(fastest, (m_Current[i].pos - m_Previous[i].pos).magnitude() / h);
        }
    }
    // The spheres have reached the places last set.
    m_StartSpheres = m_Spheres;
    // Sleep once every particle has stayed slow for a while.
    if (fastest < m_SleepVelocity)
    {
        m_SlowTime += dt;
        if (m_SlowTime >= kSleepTime)
            putToSleep();
    }
    else
    {
        // One fast particle is enough to start the count again.
        m_SlowTime = 0.0f;
    }
}

// The nearest fixed particle of every particle: along the mesh's edges
// (Dijkstra from all fixed particles) or, without geodesics, in a line.
void CookTethers(ClothFabric& fabric, const std::vector<PxVec3>& points, const std::vector<float>& weights,
                 const std::vector<std::vector<std::pair<PxU32, float>>>& neighbours, bool geodesic)
{
    const PxU32 n = fabric.particleCount;
    std::vector<PxU32> fixed;
    for (PxU32 i = 0; i < n; ++i)
        if (weights[i] == 0.0f)
            fixed.push_back(i);
    // The tether arrays stay empty, which Step tests before it uses them.
    if (fixed.empty())
        return;
    fabric.tetherAnchors.assign(n, 0);
    fabric.tetherLengths.assign(n, 0.0f);
    // Each particle starts as its own anchor, meaning no tether. The search below also needs this:
    // the fixed particles pass their own index on.
    for (PxU32 i = 0; i < n; ++i)
        fabric.tetherAnchors[i] = i;
    if (!geodesic)
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            if (weights[i] == 0.0f)
                continue;
            float best = std::numeric_limits<float>::max();
            for (PxU32 f : fixed)
            {
                const float d = (points[i] - points[f]).magnitude();
                // On a tie the fixed particle with the lowest index stays.
                if (d < best)
                {
                    best = d;
                    fabric.tetherAnchors[i] = f;
                    fabric.tetherLengths[i] = d;
                }
            }
        }
        return;
    }
    std::vector<float> distance(n, std::numeric_limits<float>::max());
    typedef std::pair<float, PxU32> Entry;
    // Ordered by std::greater so that the nearest entry comes out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (PxU32 f : fixed)
    {
        // All fixed particles start at distance 0, so a single search finds the nearest one for
        // every particle it reaches.
        distance[f] = 0.0f;
        queue.push({0.0f, f});
    }
    while (!queue.empty())
    {
        const Entry top = queue.top();
        queue.pop();
        // An entry is not removed when a shorter way is found, so a particle can be queued more
        // than once; the outdated entries are dropped here.
        if (top.first > distance[top.second])
            continue;
        for (const std::pair<PxU32, float>& edge : neighbours[top.second])
        {
            const float d = top.first + edge.second;
            if (d < distance[edge.first])
            {
                distance[edge.first] = d;
                // The anchor is inherited along the path. With particle 0 fixed and edges 0-1 and
                // 1-2 of length 1 each, particle 2 ends with anchor 0 and length 2.
                fabric.tetherAnchors[edge.first] = fabric.tetherAnchors[top.second];
                queue.push({d, edge.first});
            }
        }
    }
    for (PxU32 i = 0; i < n; ++i)
    {
        // Fixed particles, and those in a piece of mesh without any fixed one, stay without a
        // tether.
        if (weights[i] == 0.0f || distance[i] == std::numeric_limits<float>::max())
        {
            fabric.tetherAnchors[i] = i;
            continue;
        }
        fabric.tetherLengths[i] = distance[i];
    }
}
}  // namespace

// Reads and checks the mesh, gathers its edges, sorts them into the four phases and cooks the
// tethers. Null is returned, with an error reported, for a bad description; otherwise the caller
// holds one reference to the result.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool useGeodesicTether)
{
    const PxU32 n = desc.points.count;
    if (n == 0 || desc.points.data == nullptr || desc.points.stride < sizeof(PxVec3) || desc.triangles.count == 0 ||
        desc.triangles.data == nullptr || (desc.invMasses.data != nullptr && desc.invMasses.count != n))
    {
        PXB_INVALID_PARAMETER("PxClothFabricCreate: the mesh description is not valid");
        return nullptr;
    }
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    // Room for three indices of 2 or 4 bytes. A larger stride is accepted and the rest skipped.
    if (desc.triangles.stride < (sixteen ? 6u : 12u))
    {
        PXB_INVALID_PARAMETER("PxClothFabricCreate: the triangle stride is too small");
        return nullptr;
    }
    std::vector<PxVec3> points(n);
    // Without inverse masses every particle counts as free, so the fabric gets no tethers.
    std::vector<float> weights(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        points[i] = Element<PxVec3>(desc.points, i);
        if (desc.invMasses.data != nullptr)
            weights[i] = Element<float>(desc.invMasses, i);
        if (!points[i].isFinite())
        {
            PXB_INVALID_PARAMETER("PxClothFabricCreate: a point is not finite");
            return nullptr;
        }
    }
    std::vector<PxU32> triangles;
    triangles.reserve(desc.triangles.count * 3);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const uint8_t* base = static_cast<const uint8_t*>(desc.triangles.data) + static_cast<size_t>(t) * desc.triangles.stride;
        for (int k = 0; k < 3; ++k)
        {
            PxU32 index;
            if (sixteen)
            {
                uint16_t v;
                // Copied byte by byte because the stride need not keep the indices aligned.
                std::memcpy(&v, base + 2 * k, 2);
                index = v;
            }
            else
            {
                std::memcpy(&index, base + 4 * k, 4);
            }
            // Checked once here; the lookups into points, weights and neighbours below rely on it.
            if (index >= n)
            {
                PXB_INVALID_PARAMETER("PxClothFabricCreate: triangle index %u out of range", index);
                return nullptr;
            }
            triangles.push_back(index);
        }
    }

    // Allocated after the last check that can fail, so the early returns have nothing to free.
    ClothFabric* fabric = new ClothFabric();
    fabric->particleCount = n;
    ClothFabric::Phase vertical{PxClothFabricPhaseType::eVERTICAL, {}};
    ClothFabric::Phase horizontal{PxClothFabricPhaseType::eHORIZONTAL, {}};
    ClothFabric::Phase bending{PxClothFabricPhaseType::eBENDING, {}};
    ClothFabric::Phase shearing{PxClothFabricPhaseType::eSHEARING, {}};
    const PxVec3 down = Normalized(gravityDir);
    // Each edge once, with the far corners of the triangles beside it.
    std::map<std::pair<PxU32, PxU32>, std::vector<PxU32>> edges;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            PxU32 a = triangles[t + k], b = triangles[t + (k + 1) % 3];
            const PxU32 far = triangles[t + (k + 2) % 3];
            // A triangle that names a corner twice has no edge there.
            if (a == b)
                continue;
            // Smaller index first, so both triangles beside an edge find the same map entry.
            if (a > b)
                std::swap(a, b);
            edges[{a, b}].push_back(far);
        }
    }
    // An edge that is the longest of both triangles beside it is the diagonal
    // of the quad they make: it and the quad's other diagonal (the far
    // corners) resist shearing. Other edges stretch, vertically or
    // horizontally by their direction against gravity, and their far corners
    // resist bending.
    auto longest = [&](PxU32 a, PxU32 b, PxU32 far) {
        // The small tolerance lets sides equal but for rounding count as longest.
        const float edge = (points[b] - points[a]).magnitude();
        return edge >= (points[far] - points[a]).magnitude() * (1.0f - 1e-4f) && edge >= (points[far] - points[b]).magnitude() * (1.0f - 1e-4f);
    };
    std::vector<std::vector<std::pair<PxU32, float>>> neighbours(n);
    for (const auto& edge : edges)
    {
        const PxU32 a = edge.first.first, b = edge.first.second;
        const PxVec3 d = points[b] - points[a];
        const float rest = d.magnitude();
        // Entered for both ends, diagonals included, so geodesic tethers may run across a quad.
        neighbours[a].push_back({b, rest});
        neighbours[b].push_back({a, rest});
        const std::vector<PxU32>& far = edge.second;
        // In a unit square cut in two, the cut is 1.41 long against sides of 1 and is the longest
        // in both triangles. The test for different far corners excludes a triangle given twice.
        const bool diagonal = far.size() == 2 && far[0] != far[1] && longest(a, b, far[0]) && longest(a, b, far[1]);
        if (diagonal)
        {
            shearing.constraints.push_back({a, b, rest});
            shearing.constraints.push_back({far[0], far[1], (points[far[1]] - points[far[0]]).magnitude()});
            continue;
        }
        // Cosine of the angle between edge and gravity, with up and down alike. From 0.7071,
        // within 45 degrees of gravity, the edge is vertical.
        const float along = rest > 1e-9f ? std::fabs(d.dot(down)) / rest : 0.0f;
        (along >= 0.70710677f ? vertical : horizontal).constraints.push_back({a, b, rest});
        // A border edge has one far corner and gets no bending constraint. Where more than two
        // triangles share an edge, neighbours in the list are paired.
        for (size_t i = 0; i + 1 < far.size(); ++i)
        {
            if (far[i] != far[i + 1])
                bending.constraints.push_back({far[i], far[i + 1], (points[far[i + 1]] - points[far[i]]).magnitude()});
        }
    }
    // All four phases are added even when empty, so a cooked fabric has the same number and order
    // of phases for any mesh.
    fabric->phases.push_back(std::move(vertical));
    fabric->phases.push_back(std::move(horizontal));
    fabric->phases.push_back(std::move(bending));
    fabric->phases.push_back(std::move(shearing));
    CookTethers(*fabric, points, weights, neighbours, useGeodesicTether);
    return fabric;
}

// The fabric must come from PxClothFabricCreate, as the cast is unchecked, and the particles must
// match its count. The cloth is not yet in a scene; the caller ends it with release.
PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
{
    if (particles == nullptr || !globalPose.isValid())
    {
        PXB_INVALID_PARAMETER("PxPhysics::createCloth: no particles or an invalid pose");
        return nullptr;
    }
    return new Cloth(globalPose, static_cast<ClothFabric&>(fabric), particles, flags);
}

void PxStepCloth(PxCloth& cloth, PxReal dt, const PxVec3& gravity)
{
    static_cast<Cloth&>(cloth).Step(dt, gravity);
}

namespace bt
{
// Only records the scene. It must agree with the scene's own list, because release calls
// removeActor on whatever is stored here.
void SetClothScene(PxCloth& cloth, PxScene* scene)
{
    static_cast<Cloth&>(cloth).m_Scene = scene;
}
}  // namespace bt
}  // namespace physx
