// The collision module: particles against the user's planes or the physics
// world, the response (bounce, dampen, lifetime loss, kill speed), collision
// sub-emitters and the events scripts read; and the plane cache that lets
// qualities 1 and 2 cast only a window of rays per frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
// The negated test also sends NaN to the lower end.
float ClampSetting(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}

// Stored in plane.distance to mean that a particle has no plane this step. Reset writes it and
// PerformPlaneCollisions compares for exact equality, so it must not pass through arithmetic.
constexpr float kNoCandidate = std::numeric_limits<float>::max();
// The empty key and MakeKey must hash with the same seed; otherwise the minimum cell that MakeKey
// rejects would no longer be the one behind the empty key.
constexpr uint64_t kCacheSeed = (static_cast<uint64_t>(0xdeadbeefu) << 32) | 409413374u;


// The module's settings in the form the loops need, computed once per Update.
struct ParticleSystemCollisionParameters
{
    // Share of the reflected normal part to take away. Bounce 0 gives 1 and removes it, bounce 1
    // gives 0 and keeps it, bounce 2 gives -1 and doubles it.
    float oneMinusBounce;
    float energyLoss;
    float minKillSpeedSqr;
    float particleRadius;
    float oneMinusDampen;
    // Null below quality 1; WorldCollision then traces each particle from fromIndex on and ignores
    // the budget.
    PlaneColliderCache_dense_hashmap* cache;
    IRaycast* raycaster;
    int rayBudget;
    // Start of the traced window. Update keeps it at or above fromIndex and below the particle
    // count.
    size_t firstTraced;
    float voxelSize;
};

}  // namespace

// One particle's collision plane of the step.
struct CollisionCandidate
{
    Plane plane;
    uint32_t word;  // bit 0 exact hit, bits 1-31 the collider's instance ID
    int32_t componentInstanceID;

    bool IsExactHit() const { return (word & 1u) != 0; }
    // The signed shift brings the sign back: -3 is stored as the bits of -6 and read as -3 again.
    // One bit goes to the flag, so an ID has to fit in 31 bits.
    int32_t ColliderID() const { return static_cast<int32_t>(word) >> 1; }
    // Keeps bit 0, so the exact flag chosen by Reset survives when a hit is filled in later.
    void SetColliderID(int32_t id) { word = (static_cast<uint32_t>(id) << 1) | (word & 1u); }
    void Reset(bool exact)
    {
        plane.distance = kNoCandidate;
        // The upper bits are all ones, so ColliderID gives -1 until a hit sets it.
        word = 0xFFFFFFFEu | (exact ? 1u : 0u);
        componentInstanceID = -1;
    }
};

// The per-step arrays, kept by the module between steps: at tens of
// thousands of particles each step would otherwise map and fault in fresh
// pages for them, which costs more than the ray casts. Only the system's own
// job uses them.
struct CollisionScratch
{
    dynamic_array<CollisionCandidate> candidates{kMemParticles};
    dynamic_array<BatchedRaycast> rays{kMemParticles};
    dynamic_array<BatchedRaycastResult> results{kMemParticles};
};

namespace
{
struct CollisionInfo
{
    CollisionInfo(CollisionScratch& scratch, size_t count) : candidates(scratch.candidates), rays(scratch.rays), results(scratch.results)
    {
        // The entries start with leftover content. Whoever raises one of the counts below must
        // first Reset each candidate from fromIndex on, since the response pass reads them all.
        candidates.resize_uninitialized(count);
        rays.clear();
        results.clear();
    }
    size_t raycastCount = 0;
    size_t cachedCount = 0;
    // These three counts tell Update whether there is anything to respond to.
    size_t planeCount = 0;
    dynamic_array<CollisionCandidate>& candidates;
    dynamic_array<BatchedRaycast>& rays;
    dynamic_array<BatchedRaycastResult>& results;
};

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// floor(value) as a 32-bit cell coordinate, false when it does not fit.
bool CellCoordinate(float value, int32_t& out)
{
    const float f = std::floor(value);
    // The upper bound is exclusive because 2147483648 itself does not fit, and converting such a
    // float is undefined. The negated form also turns away NaN.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return false;
    out = static_cast<int32_t>(f);
    return true;
}

// Gives each particle the first plane in list order that its sphere touches or has passed; later
// planes are not considered in this step. Positions and planes are already in the same space, see
// AllocateAndCache.
void PlaneCollision(CollisionInfo& info, const ParticleSystemState& state, const ParticleSystemParticles& particles, size_t fromIndex,
                    const ParticleSystemCollisionParameters& parameters)
{
    const size_t count = particles.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        CollisionCandidate& candidate = info.candidates[i];
        candidate.Reset(false);
        for (int p = 0; p < state.numCollisionPlanes; ++p)
        {
            const Plane& plane = state.collisionPlanes[p];
            if (Dot(plane.normal, particles.position[i]) + plane.distance <= parameters.particleRadius)
            {
                candidate.plane = plane;
                // ID 0 marks a user plane: CalculateCollisionResponse adds no collision event for
                // it.
                candidate.SetColliderID(0);
                candidate.componentInstanceID = 0;
                ++info.planeCount;
                break;
            }
        }
    }
}

// Fills candidates from planes found by earlier rays instead of casting new ones. A miss leaves
// the particle without a candidate, so it passes through this step untouched.
void ReadCache(CollisionInfo& info, const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               const ParticleSystemParticles& particles, size_t from, size_t to, float dt, const ParticleSystemCollisionParameters& parameters)
{
    for (size_t i = from; i < to; ++i)
    {
        CollisionCandidate& candidate = info.candidates[i];
        candidate.Reset(false);
        Vector3f pos = particles.position[i];
        Vector3f prev = pos - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        if (roState.moveWithTransform)
        {
            // Cache keys are made from world positions, matching the ray that WorldCollision hands
            // to Replace. The plane that comes back needs no conversion, as it was stored in
            // particle space.
            pos = state.localToWorld.MultiplyPoint3(pos);
            prev = state.localToWorld.MultiplyPoint3(prev);
        }
        Plane plane;
        int collider;
        int component;
        if (parameters.cache->Find(prev, pos - prev, plane, collider, component, parameters.voxelSize))
        {
            candidate.plane = plane;
            candidate.SetColliderID(collider);
            candidate.componentInstanceID = component;
        }
    }
}

// Without a cache, traces all particles from fromIndex on. With one, traces only the window that
// starts at firstTraced and answers the rest from the cache.
void WorldCollision(CollisionInfo& info, const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                    const ParticleSystemParticles& particles, size_t fromIndex, float dt, uint32_t layerMask,
                    const ParticleSystemCollisionParameters& parameters)
{
    const size_t count = particles.array_size();
    const bool cached = parameters.cache != nullptr;
    size_t windowStart = fromIndex;
    size_t windowEnd = count;
    if (cached)
    {
        windowStart = parameters.firstTraced;
        // A negative budget counts as 0. With 100 particles, a start at 90 and a budget of 30 the
        // window is 90 to 100, so 10 rays are cast and 90 particles use the cache.
        windowEnd = std::min(count, parameters.firstTraced + static_cast<size_t>(std::max(0, parameters.rayBudget)));
        windowEnd = std::max(windowEnd, windowStart);
    }
    info.raycastCount = windowEnd - windowStart;
    info.cachedCount = (windowStart - fromIndex) + (count - windowEnd);

    dynamic_array<BatchedRaycast>& rays = info.rays;
    rays.reserve(windowEnd - windowStart);
    // For a positive voxel size this is four voxels, so a cached ray does not depend on how far
    // the particle moved this step.
    const float cacheRayLength = std::max(4.0f * parameters.voxelSize, parameters.voxelSize);
    for (size_t i = windowStart; i < windowEnd; ++i)
    {
        // An uncached ray ends at the particle, so a hit is a collision of this step. A cached ray
        // can reach further, so its plane still has to pass the time test in
        // PerformPlaneCollisions.
        info.candidates[i].Reset(!cached);
        const Vector3f pos = particles.position[i];
        const Vector3f from = pos - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        Vector3f to = pos;
        if (cached)
        {
            const Vector3f step = pos - from;
            const float length = Magnitude(step);
            // Stretches or shortens the step to the cache length: a step of 0.1 with voxels of 0.5
            // is scaled by 20 to 2. A particle at rest has no direction, and the test avoids
            // dividing by 0.
            to = length > 0.0f ? from + step * (cacheRayLength / length) : from;
        }
        BatchedRaycast ray;
        // Rays that are not finite are left out below, so a ray's index may differ from its
        // particle's; the tag leads back to the candidate.
        ray.tag = static_cast<uint32_t>(i);
        ray.from = roState.moveWithTransform ? state.localToWorld.MultiplyPoint3(from) : from;
        ray.to = roState.moveWithTransform ? state.localToWorld.MultiplyPoint3(to) : to;
        // One bad particle must not cost the batch its query: it simply finds nothing.
        if (Finite(ray.from) && Finite(ray.to))
            rays.push_back(ray);
    }
    dynamic_array<BatchedRaycastResult>& results = info.results;
    results.resize_uninitialized(rays.size());
    const uint32_t hits = rays.empty() ? 0 : parameters.raycaster->BatchIntersect(rays, results, layerMask, cached, 0);
    for (uint32_t h = 0; h < hits && h < results.size(); ++h)
    {
        BatchedRaycastResult& result = results[h];
        // The index comes from the physics side and is checked before it is used.
        if (result.rayIndex >= rays.size())
            continue;
        const BatchedRaycast& ray = rays[result.rayIndex];
        Vector3f point = result.point;
        Vector3f normal = result.normal;
        if (roState.moveWithTransform)
        {
            // The response works in the particles' own space, so the hit is brought there before
            // the plane is built.
            point = state.worldToLocal.MultiplyPoint3(point);
            normal = state.worldToLocal.MultiplyVector3(normal);
        }
        CollisionCandidate& candidate = info.candidates[ray.tag];
        // The distance is chosen so that the plane equation is 0 at the hit: normal (0, 1, 0) and
        // a point at height 2 give -2.
        candidate.plane = Plane(normal, -Dot(point, normal));
        candidate.SetColliderID(result.colliderID);
        candidate.componentInstanceID = result.bodyID;
        if (cached)
            parameters.cache->Replace(ray.from, ray.to - ray.from, candidate.plane, result.colliderID, result.bodyID, parameters.voxelSize);
    }
    if (cached)
    {
        // Runs after the window has been traced, so the other particles can already use the planes
        // stored in this step.
        ReadCache(info, roState, state, particles, fromIndex, windowStart, dt, parameters);
        ReadCache(info, roState, state, particles, windowEnd, count, dt, parameters);
    }
}

// Applies one collision to particle i: position, velocity, sub-emitters, age and event. Killing is
// left to the caller, which tests the age and speed this leaves behind.
void CalculateCollisionResponse(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
                                size_t i, const ParticleSystemCollisionParameters& parameters, const Vector3f& hit, const Vector3f& n, int colliderID,
                                int componentID)
{
    // Taken before the velocity is overwritten, because the event reports the speed at impact.
    const Vector3f velocityBefore = particles.velocity[i] + particles.animatedVelocity[i];
    const Vector3f o = particles.position[i] - hit;
    // Mirrors the offset from the hit, dampens it, then adjusts the part along the normal. With
    // dampen and bounce 0.5 and normal (0, 1, 0), the offset (1, -1, 0) becomes (0.5, 0.5, 0) and
    // then (0.5, 0.25, 0).
    const Vector3f r = (o + n * (-2.0f * Dot(o, n))) * parameters.oneMinusDampen;
    particles.position[i] = r - n * (Dot(r, n) * parameters.oneMinusBounce) + hit;
    const Vector3f rv = (velocityBefore + n * (-2.0f * Dot(velocityBefore, n))) * parameters.oneMinusDampen;
    // The animated part is added again wherever the total is needed, so it is subtracted here; the
    // sum then equals the reflected velocity.
    particles.velocity[i] = rv - n * (Dot(rv, n) * parameters.oneMinusBounce) - particles.animatedVelocity[i];
    for (int k = 0; k < state.subEmitterCount[kParticleSystemSubTypeCollision]; ++k)
    {
        ParticleSystemEmissionState fresh;
        // Called after the bounce but before the age is raised, so the state passed on has the new
        // position and velocity and the old age.
        RecordEmit(fresh, state.subEmitterData[kParticleSystemSubTypeCollision][k], roState, state, particles,
                   kParticleSystemSubTypeCollision, k, i, 0.0001f, 0.0001f, 1.0f);
    }
    // The loss is a fraction of the whole lifetime and the age a percentage: 0.25 adds 25.
    particles.agePercent[i] += parameters.energyLoss * 100.0f;
    if (particles.usesCollisionEvents && colliderID != 0)
    {
        ParticleCollisionEvent event;
        event.intersection = hit;
        event.normal = n;
        event.velocity = velocityBefore;
        // Events carry world coordinates, so a system simulated in local space converts all three
        // vectors.
        if (roState.moveWithTransform)
        {
            event.intersection = state.localToWorld.MultiplyPoint3(hit);
            event.normal = state.localToWorld.MultiplyVector3(n);
            event.velocity = state.localToWorld.MultiplyVector3(velocityBefore);
        }
        event.colliderInstanceID = colliderID;
        event.componentInstanceID = componentID;
        particles.collisionEvents.AddEvent(event);
    }
}

// Turns candidates into collisions, applies the response and removes the particles it kills. The
// two modes differ in how the hit is found: world planes are met somewhere along the step, user
// planes by the sphere's distance at its end.
void PerformPlaneCollisions(bool world, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                            ParticleSystemParticles& particles, const ParticleSystemCollisionParameters& parameters, CollisionInfo& info, size_t fromIndex,
                            float dt)
{
    size_t count = particles.array_size();
    // Lifts a world hit a hair off the surface; against user planes the centre stays one radius
    // away.
    const float offset = world ? 0.00001f : parameters.particleRadius;
    for (size_t i = fromIndex; i < count;)
    {
        const CollisionCandidate& candidate = info.candidates[i];
        if (candidate.plane.distance == kNoCandidate)
        {
            ++i;
            continue;
        }
        // Copied out, because the entry may be overwritten by the last candidate further down.
        const Vector3f n = candidate.plane.normal;
        const float d = candidate.plane.distance;
        const Vector3f pos = particles.position[i];
        const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
        bool collides = false;
        Vector3f hit;
        if (world)
        {
            const Vector3f s = v * dt;
            const float vn = Dot(n, s);
            // Unless the ray was exact, only motion against the normal counts; this also keeps a
            // cached plane from catching a particle that is leaving it.
            if (candidate.IsExactHit() || vn < 0.0f)
            {
                // Fraction of the step at which the path meets the plane. For the plane at height
                // 0, a start at height 1 and a step of -4, t is 0.25. A t above 1 means the plane
                // lies beyond this step's motion.
                const float t = -(d + Dot(n, pos - s)) / vn;
                collides = candidate.IsExactHit() || (t >= 0.0f && t <= 1.0f);
                hit = (pos - s) + s * t + n * offset;
            }
        }
        else
        {
            const float dist = d + Dot(n, pos);
            const float vn = Dot(n, v);
            // A particle moving parallel to the plane has vn 0 and no meeting point, so it is
            // skipped rather than divided by 0.
            if (dist <= offset && vn != 0.0f)
            {
                collides = true;
                // Moves along the velocity to where the sphere just touches. With radius 0.5,
                // distance 0.2 and a speed of -3 along the normal the factor is -0.1, which goes
                // back to the distance 0.5.
                hit = pos + v * (-(dist - offset) / vn);
            }
        }
        if (!collides)
        {
            ++i;
            continue;
        }
        CalculateCollisionResponse(roState, state, particles, i, parameters, hit, n, candidate.ColliderID(), candidate.componentInstanceID);
        const Vector3f after = particles.velocity[i] + particles.animatedVelocity[i];
        // The negated age test also kills a NaN age.
        if (!(particles.agePercent[i] <= 100.0f) || SqrMagnitude(after) < parameters.minKillSpeedSqr)
        {
            // Candidates have to follow the particles: the last one takes slot i. This comes
            // before KillParticle, which is given count as well, and i is not advanced so that the
            // moved particle gets its turn.
            info.candidates[i] = info.candidates[count - 1];
            KillParticle(roState, state, particles, i, count);
            continue;
        }
        ++i;
    }
    particles.array_resize(count);
}
}  // namespace

PlaneColliderCache_dense_hashmap::PlaneColliderCache_dense_hashmap() : m_Map(32)
{
    // A dense_hash_map needs its empty key before the first insert, and that key may not be used
    // for data. It is the hash of the cell with three minimum coordinates, which MakeKey refuses.
    uint64_t emptyKey = 0;
    const int32_t cell[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    emptyKey = MurmurHash64A(cell, sizeof(cell), kCacheSeed);
    m_Map.set_empty_key(emptyKey);
}

// Combines the cell of the start point with the main direction of the step. Find and Replace both
// go through here, so they agree on the key; false means the ray cannot be cached.
bool PlaneColliderCache_dense_hashmap::MakeKey(const Vector3f& from, const Vector3f& step, float voxelSize, uint64_t& key)
{
    int32_t cell[3];
    // Cells are four times as tall as they are wide. With voxels of 0.5 the point (1.2, 3, -0.3)
    // gives 2.4, 1.5 and -0.6, hence the cell (2, 1, -1).
    if (!CellCoordinate(from.x / voxelSize, cell[0]) || !CellCoordinate(from.y / (4.0f * voxelSize), cell[1]) ||
        !CellCoordinate(from.z / voxelSize, cell[2]) || !Finite(step))
        return false;
    // The minimum cell gives the table's empty key, which may never be stored.
    if (cell[0] == std::numeric_limits<int32_t>::min() && cell[1] == std::numeric_limits<int32_t>::min() &&
        cell[2] == std::numeric_limits<int32_t>::min())
        return false;
    const uint64_t h = MurmurHash64A(cell, sizeof(cell), kCacheSeed);
    const float ax = std::fabs(step.x), ay = std::fabs(step.y), az = std::fabs(step.z);
    // The axis with the largest part and its sign select one of six codes: the step (0.1, -3, 0.2)
    // gives 3. On a tie x goes before y and y before z, and a zero step gives 1.
    uint32_t code;
    if (ax >= ay && ax >= az)
        code = step.x > 0.0f ? 0u : 1u;
    else if (ay >= az)
        code = step.y > 0.0f ? 2u : 3u;
    else
        code = step.z > 0.0f ? 4u : 5u;
    // The code changes only the lowest three bits, so the six directions of one cell get six
    // different keys.
    key = h ^ code;
    return true;
}

bool PlaneColliderCache_dense_hashmap::Replace(const Vector3f& from, const Vector3f& step, const Plane& plane, int colliderInstanceID,
                                               int componentInstanceID, float voxelSize)
{
    uint64_t key;
    if (!MakeKey(from, step, voxelSize, key) || !Finite(plane.normal) || !std::isfinite(plane.distance))
        return false;
    // A full table is emptied as a whole, but only for a new key; refreshing a known cell costs no
    // other entry.
    if (m_Map.size() >= kMaxEntries && m_Map.find(key) == m_Map.end())
        m_Map.clear();
    PlaneData& data = m_Map[key];
    data.plane = plane;
    data.colliderInstanceID = colliderInstanceID;
    data.componentInstanceID = componentInstanceID;
    return true;
}

bool PlaneColliderCache_dense_hashmap::Find(const Vector3f& from, const Vector3f& step, Plane& plane, int& colliderInstanceID,
                                            int& componentInstanceID, float voxelSize) const
{
    uint64_t key;
    if (!MakeKey(from, step, voxelSize, key))
        return false;
    const auto found = m_Map.find(key);
    if (found == m_Map.end())
        return false;
    // The outputs are written only on a hit, so after false the caller must not read them.
    plane = found->second.plane;
    colliderInstanceID = found->second.colliderInstanceID;
    componentInstanceID = found->second.componentInstanceID;
    return true;
}

CollisionModule::CollisionModule()
    : type(kPlaneCollision),
      dampen(0.0f),
      bounce(1.0f),
      energyLossOnCollision(0.0f),
      minKillSpeed(0.0f),
      particleRadius(0.01f),
      quality(0),
      voxelSize(0.5f),
      collisionMessages(false),
      m_PlaneCache(VEZOD_NEW(PlaneColliderCache_dense_hashmap, kMemParticles)()),
      m_Scratch(VEZOD_NEW(CollisionScratch, kMemParticles)())
{
    collidesWith.m_Bits = 0xFFFFFFFFu;
}

CollisionModule::~CollisionModule()
{
    // The module owns both allocations, and they are released under the label they were made with.
    VEZOD_DELETE(m_PlaneCache, kMemParticles);
    VEZOD_DELETE(m_Scratch, kMemParticles);
}

void CollisionModule::CheckConsistency()
{
    // Bounce may go up to 2, unlike the other two settings, so a particle can leave faster than it
    // came.
    dampen = ClampSetting(dampen, 0.0f, 1.0f);
    bounce = ClampSetting(bounce, 0.0f, 2.0f);
    energyLossOnCollision = ClampSetting(energyLossOnCollision, 0.0f, 1.0f);
    if (!(particleRadius >= 0.01f))
        particleRadius = 0.01f;
}

void CollisionModule::AllocateAndCache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const
{
    // Releases the planes of an earlier call first, and leaves the count at 0 if no transform is
    // found below.
    FreeCache(state);
    const Matrix4x4f& m = roState.moveWithTransform ? state.worldToLocal : Matrix4x4f::identity;
    Transform* transforms[kMaxNumPlanes];
    int count = 0;
    for (const PPtr<Transform>& reference : planes)
    {
        Transform* transform = reference;
        // References that do not resolve are skipped and the rest packed, so a plane's index may
        // differ from its index in the module's list.
        if (transform != nullptr)
            transforms[count++] = transform;
    }
    if (count == 0)
        return;
    // The state owns this array from here on; FreeCache releases it under the same label.
    state.collisionPlanes = static_cast<Plane*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Plane) * count, 16));
    for (int k = 0; k < count; ++k)
    {
        // The plane faces along the transform's up axis, brought into the space in which the
        // particles are simulated.
        const Vector3f n = m.MultiplyVector3(RotateVectorByQuat(transforms[k]->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f)));
        const Vector3f p = m.MultiplyPoint3(transforms[k]->GetPosition());
        float invLength;
        const Vector3f unit = NormalizeRobust(n, invLength);
        // The distance uses the unscaled normal, so it gets the same inverse length: n (0, 2, 0)
        // and a height of 3 give -6 times 0.5, that is -3.
        state.collisionPlanes[k] = Plane(unit, -Dot(n, p) * invLength);
    }
    state.numCollisionPlanes = count;
}

void CollisionModule::FreeCache(ParticleSystemState& state)
{
    if (state.collisionPlanes != nullptr)
        VEZOD_FREE(kMemTempAlloc, state.collisionPlanes);
    // Cleared so that a second call finds nothing to free and PlaneCollision sees no planes.
    state.collisionPlanes = nullptr;
    state.numCollisionPlanes = 0;
}

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
                             size_t fromIndex, float dt)
{
    const size_t count = particles.array_size();
    if (fromIndex >= count)
        return;
    // Has to come before the responses, which read this flag to decide whether to record an event.
    particles.SetUsesCollisionEvents(collisionMessages);
    ParticleSystemCollisionParameters parameters;
    parameters.oneMinusBounce = 1.0f - bounce;
    parameters.energyLoss = energyLossOnCollision;
    parameters.minKillSpeedSqr = minKillSpeed * minKillSpeed;
    parameters.particleRadius = particleRadius;
    parameters.oneMinusDampen = 1.0f - dampen;
    parameters.cache = quality >= 1 ? m_PlaneCache : nullptr;
    parameters.raycaster = GetRaycastInterface();
    parameters.rayBudget = state.rayBudget;
    size_t first = static_cast<size_t>(std::max(0, state.raycastCursor));
    // A cursor that is out of range, because it ran past the end or the system shrank, starts over
    // at fromIndex.
    if (first < fromIndex || first >= count)
        first = fromIndex;
    parameters.firstTraced = first;
    parameters.voxelSize = voxelSize;

    CollisionInfo info(*m_Scratch, count);
    const bool world = type == kWorldCollision;
    if (!world)
        PlaneCollision(info, state, particles, fromIndex, parameters);
    else if (parameters.raycaster != nullptr)
        WorldCollision(info, roState, state, particles, fromIndex, dt, collidesWith.m_Bits, parameters);
    // Advances by the full budget even if the window was cut short. From 90 with a budget of 30 it
    // becomes 120, which the next call with 100 particles resets to fromIndex. The cap keeps the
    // value within 32 bits.
    state.raycastCursor = static_cast<int32_t>(std::min<size_t>(first + static_cast<size_t>(std::max(0, parameters.rayBudget)), INT32_MAX));
    // Leaves the unused rays in the state: 10 cast out of 30 leave 20. Uncached tracing can exceed
    // the budget, and the result is then 0 rather than negative.
    state.rayBudget = info.raycastCount < static_cast<size_t>(std::max(0, parameters.rayBudget))
                          ? parameters.rayBudget - static_cast<int>(info.raycastCount)
                          : 0;
    // All three counts stay 0 when world collision has no raycaster. The candidates were not
    // filled in that case, so the pass must not run.
    if (info.raycastCount + info.cachedCount + info.planeCount != 0)
    {
        PerformPlaneCollisions(world, roState, state, particles, parameters, info, fromIndex, dt);
        if (particles.usesCollisionEvents)
            particles.collisionEvents.SortCollisionEventThreadArray();
    }
    // A system that shrank gives its scratch back.
    if (info.candidates.capacity() > 4 * std::max<size_t>(count, 1024))
    {
        // With 5000 particles, room for more than 20000 is released. The floor of 1024 means a
        // capacity up to 4096 is kept however few particles remain, which spares small systems
        // repeated allocation.
        info.candidates.clear_dealloc();
        info.rays.clear_dealloc();
        info.results.clear_dealloc();
    }
}
