// The live particles of one particle system as a structure of arrays, the
// 84-byte record scripts exchange particles in, and the per-draw scratch arrays
// the render-time modules fill.
//
// Every array in use holds exactly array_size() elements. Modules run tight
// loops over index ranges of one or two arrays; removal is swap-remove, so the
// order of particles is not stable. A storage is used by one thread at a time:
// its system's job between the frame hooks, the main thread otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

// One collision recorded for scripts, in world space.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t componentInstanceID;
};

// The record scripts read: the event without its body's instance ID.
struct MonoParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
};
static_assert(sizeof(MonoParticleCollisionEvent) == 40, "the script record is 40 bytes");

namespace Vezod
{
class Component;
}

// The order of the thread array: by the hit body's instance ID (signed).
bool SortCollisionEventsByGameObject(const ParticleCollisionEvent& a, const ParticleCollisionEvent& b);

// The events of one system: the array the collision step writes and the one
// scripts read; the end hook swaps them. Not per particle.
struct CollisionEvents
{
    CollisionEvents() : collisionEvents{dynamic_array<ParticleCollisionEvent, 4>(kMemParticles), dynamic_array<ParticleCollisionEvent, 4>(kMemParticles)} {}

    // Frees both arrays.
    void Clear()
    {
        collisionEvents[0].clear_dealloc();
        collisionEvents[1].clear_dealloc();
    }
    dynamic_array<ParticleCollisionEvent, 4>& GetCollisionEventThreadArray() { return collisionEvents[currentCollisionEventThreadArray]; }
    dynamic_array<ParticleCollisionEvent, 4>& GetCollisionEventScriptArray() { return collisionEvents[currentCollisionEventThreadArray ^ 1]; }
    const dynamic_array<ParticleCollisionEvent, 4>& GetCollisionEventScriptArray() const { return collisionEvents[currentCollisionEventThreadArray ^ 1]; }
    // The written array becomes the script array; the new write array starts empty.
    void SwapCollisionEventArrays()
    {
        currentCollisionEventThreadArray ^= 1;
        GetCollisionEventThreadArray().clear_dealloc();
    }
    bool AddEvent(const ParticleCollisionEvent& event)
    {
        GetCollisionEventThreadArray().push_back(event);
        return true;
    }
    int GetCollisionEventCount() const { return static_cast<int>(GetCollisionEventScriptArray().size()); }
    // By the hit body's instance ID, so each body's events lie together.
    void SortCollisionEventThreadArray();
    // "OnParticleCollision" once per hit body of the script array: to the
    // system's game object with the body's, then to the body's with the
    // system's. Bodies no longer in memory are skipped.
    void SendCollisionEvents(Vezod::Component& system) const;
    // The first run of the script array's events whose body belongs to the
    // game object, as 40-byte script records; at most capacity of them.
    int GetCollisionEvents(int gameObjectInstanceID, MonoParticleCollisionEvent* out, int capacity) const;

    dynamic_array<ParticleCollisionEvent, 4> collisionEvents[2];
    int currentCollisionEventThreadArray = 0;
};

// The script record, exchanged byte for byte with managed code.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float rotationalSpeed;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;       // remaining, seconds
    float startLifetime;  // seconds
    float emitAccumulator0;
    float emitAccumulator1;
};
static_assert(sizeof(ParticleSystemParticle) == 84, "the script record is 84 bytes without padding");
static_assert(offsetof(ParticleSystemParticle, color) == 60 && offsetof(ParticleSystemParticle, lifetime) == 68,
              "the script record's layout is fixed");

class ParticleSystemParticles
{
public:
    template<class T>
    using Array = dynamic_array<T, 4>;

    static constexpr int kMaxNumEmitAccumulators = 2;

    ParticleSystemParticles();
    ~ParticleSystemParticles();
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t array_size() const { return position.size(); }
    size_t array_capacity() const { return position.capacity(); }
    // Exact growth of every array in use; never shrinks; the count is unchanged.
    // False when the memory cannot be had (the arrays keep their particles).
    bool array_reserve(size_t count);
    // Every array in use gets count elements (new ones uninitialised). False
    // when the memory cannot be had: then every array keeps its old count, so
    // the arrays are never of different lengths.
    bool array_resize(size_t count);
    void element_swap(size_t i, size_t j);
    void element_assign(size_t dst, size_t src);
    // Copies the arrays this storage uses from other (flags are not copied).
    // False, the storage unchanged, when the memory cannot be had.
    bool array_assign(const ParticleSystemParticles& other);
    // Lays every array in use over consecutive regions of buffer (count × 84
    // bytes always suffice); the storage neither frees the buffer nor writes
    // past it: growing copies the arrays into owned memory first.
    void array_assign_external(void* buffer, size_t count);
    // Copies other's particles to at, at + 1, ...; the caller has resized.
    void array_merge_preallocated(const ParticleSystemParticles& other, size_t at, bool withAxisOfRotation, bool withEmitAccumulators);
    static void array_lerp(ParticleSystemParticles& out, const ParticleSystemParticles& a, const ParticleSystemParticles& b, float t);

    void AddParticle(const ParticleSystemParticle& record);
    void CopyFromArrayAOS(const ParticleSystemParticle* records, size_t count);
    void CopyToArrayAOS(ParticleSystemParticle* records, size_t count) const;

    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUsesEmitAccumulator(int count);
    void SetUsesCollisionEvents(bool on);
    bool GetUsesCollisionEvents() const { return usesCollisionEvents; }
    static constexpr size_t GetParticleSize() { return sizeof(ParticleSystemParticle); }

    Array<Vector3f> position;
    Array<Vector3f> velocity;
    Array<Vector3f> animatedVelocity;
    Array<Vector3f> axisOfRotation;
    Array<float> rotation;
    Array<float> rotationalSpeed;
    Array<float> size;
    Array<ColorRGBA32> color;
    Array<uint32_t> randomSeed;
    Array<float> agePercent;
    Array<float> invStartLifetime;
    Array<float> emitAccumulator[kMaxNumEmitAccumulators];
    CollisionEvents collisionEvents;
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool usesCollisionEvents;
    int32_t numEmitAccumulators;

private:
    template<class Visitor>
    void ForEachArrayInUse(Visitor&& visit);
    template<class T>
    void SwitchOnArray(Array<T>& array, const T& value);
};

// Sets the array's size to count (growing to exactly count) and zeroes it.
// False when the memory cannot be had (the array keeps its count, zeroed).
bool InitializeEmitAccumulator(ParticleSystemParticles::Array<float>& array, size_t count);

// Per-draw scratch arrays: start colours and sizes scaled by the render-time
// modules, and texture-sheet frames when that module is on.
struct ParticleSystemParticlesTempData
{
    ColorRGBA32* color = nullptr;
    float* size = nullptr;
    float* sheetIndex = nullptr;
    int32_t particleCount = 0;

    void element_swap(size_t i, size_t j);
};
