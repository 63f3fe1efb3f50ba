/*
 * Keeps a system's live particles as parallel arrays, where index i in each array in use is one
 * particle. Resizing, swapping and assigning go through one visitor that knows which optional
 * arrays are switched on, so these stay of one length. External placement and merging repeat the
 * visitor's list by hand and have to change with it. Flags must be set before the storage is
 * sized. The record copies convert between this form and the 84-byte script records.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Calls visit(mine, theirs) for every array this storage uses, in the storage's
// fixed order; theirs is the same array of other (other may be this storage).
template<class Other, class Visitor>
void VisitArraysInUse(ParticleSystemParticles& self, Other& other, Visitor&& visit)
{
    visit(self.position, other.position);
    visit(self.velocity, other.velocity);
    visit(self.animatedVelocity, other.animatedVelocity);
    visit(self.rotation, other.rotation);
    // An optional array that is off is passed over, so its length says nothing about the particle
    // count and it must not be indexed.
    if (self.usesRotationalSpeed)
        visit(self.rotationalSpeed, other.rotationalSpeed);
    visit(self.size, other.size);
    visit(self.color, other.color);
    visit(self.randomSeed, other.randomSeed);
    visit(self.agePercent, other.agePercent);
    visit(self.invStartLifetime, other.invStartLifetime);
    if (self.usesAxisOfRotation)
        visit(self.axisOfRotation, other.axisOfRotation);
    for (int k = 0; k < self.numEmitAccumulators; ++k)
        visit(self.emitAccumulator[k], other.emitAccumulator[k]);
}

// Exactly count elements of room: a dynamic_array left to itself doubles.
// False when the memory cannot be had (the array unchanged).
template<class T>
bool ReserveExactly(ParticleSystemParticles::Array<T>& array, size_t count)
{
    return array.capacity() >= count || array.reserve(count);
}

// False when the memory cannot be had: the array keeps its count.
template<class T>
bool ResizeExactly(ParticleSystemParticles::Array<T>& array, size_t count)
{
    // An array laid over a caller's buffer asks for owned memory even when it shrinks. The request
    // covers the present size too: an external array of 100 cut to 40 reserves 100, then drops to
    // 40.
    if ((array.capacity() < count || !array.owns_data()) && !array.reserve(std::max(count, array.size())))
        return false;
    return array.resize_uninitialized(count);
}

// The lifetime is the time remaining: 5 seconds at the start with 2 left give (5 - 2) / 5 * 100 =
// 60. The start lifetime must not be 0.
float AgePercentOf(float startLifetime, float lifetime)
{
    return (startLifetime - lifetime) / startLifetime * 100.0f;
}
}  // namespace

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false), usesRotationalSpeed(false), usesCollisionEvents(false), numEmitAccumulators(0)
{
}

ParticleSystemParticles::~ParticleSystemParticles()
{
    // dynamic_array leaves storage it does not own alone.
    collisionEvents.Clear();
}

template<class Visitor>
void ParticleSystemParticles::ForEachArrayInUse(Visitor&& visit)
{
    VisitArraysInUse(*this, *this, [&](auto& array, auto&) { visit(array); });
}

bool ParticleSystemParticles::array_reserve(size_t count)
{
    bool reserved = true;
    ForEachArrayInUse([count, &reserved](auto& array) { reserved = reserved && ReserveExactly(array, count); });
    return reserved;
}

bool ParticleSystemParticles::array_resize(size_t count)
{
    const size_t before = array_size();
    bool resized = true;
    ForEachArrayInUse([count, &resized](auto& array) { resized = resized && ResizeExactly(array, count); });
    if (resized)
        return true;
    // Back to the old count: the arrays that grew shrink, which needs no memory.
    ForEachArrayInUse([before](auto& array) {
        // Arrays after the one that failed still have the old count, so the longer ones alone are
        // cut. Growing from 10 to 20 and failing midway brings those already grown back to 10.
        if (array.size() > before)
            array.resize_uninitialized(before);
    });
    return false;
}

// Covers the stored arrays alone: the values in ParticleSystemParticlesTempData need their own
// element_swap with the same indices.
void ParticleSystemParticles::element_swap(size_t i, size_t j)
{
    ForEachArrayInUse([i, j](auto& array) { std::swap(array[i], array[j]); });
}

void ParticleSystemParticles::element_assign(size_t dst, size_t src)
{
    ForEachArrayInUse([dst, src](auto& array) { array[dst] = array[src]; });
}

bool ParticleSystemParticles::array_assign(const ParticleSystemParticles& other)
{
    if (!array_resize(other.array_size()))
        return false;
    VisitArraysInUse(*this, other, [](auto& mine, const auto& theirs) {
        if (theirs.size() != 0)
            std::memcpy(static_cast<void*>(mine.data()), theirs.data(), theirs.size() * sizeof(theirs[0]));
    });
    return true;
}

// Gives each array a run of count elements, in the visitor's order. For 10 particles positions
// start at word 0, velocities at 30, animated velocities at 60 and rotations at 90. With all
// options on, a particle takes 21 words, or 84 bytes. An array switched on after this call has no
// region in the buffer.
void ParticleSystemParticles::array_assign_external(void* buffer, size_t count)
{
    // Offsets count 4-byte words, so the layout is the same on every host.
    float* words = static_cast<float*>(buffer);
    size_t offset = 0;
    // The words given per particle must equal the element's size divided by 4. The assertion
    // checks just that the size is a multiple of 4; a wrong number would make regions overlap or
    // leave gaps.
    auto place = [&](auto& array, size_t wordsPerParticle) {
        typedef typename std::remove_reference<decltype(array[0])>::type Element;
        static_assert(sizeof(Element) % 4 == 0, "external arrays are laid out in 4-byte words");
        Element* first = reinterpret_cast<Element*>(words + offset);
        // Owned memory is released before the pointer is replaced. A null buffer with count 0
        // detaches the arrays, as the renderer does before freeing its block.
        array.clear_dealloc();
        array.assign_external(first, first + count);
        offset += wordsPerParticle * count;
    };
    place(position, 3);
    place(velocity, 3);
    place(animatedVelocity, 3);
    place(rotation, 1);
    if (usesRotationalSpeed)
        place(rotationalSpeed, 1);
    place(size, 1);
    place(color, 1);
    place(randomSeed, 1);
    place(agePercent, 1);
    place(invStartLifetime, 1);
    if (usesAxisOfRotation)
        place(axisOfRotation, 3);
    for (int k = 0; k < numEmitAccumulators; ++k)
        place(emitAccumulator[k], 1);
}

void ParticleSystemParticles::array_merge_preallocated(const ParticleSystemParticles& other, size_t at, bool withAxisOfRotation,
                                                       bool withEmitAccumulators)
{
    // Nothing is resized here: at + count must not pass the present size, or the copies run over
    // the end. An empty source leaves before its possibly null pointers reach memcpy.
    const size_t count = other.array_size();
    if (count == 0)
        return;
    auto copy = [&](auto& mine, const auto& theirs) {
        std::memcpy(static_cast<void*>(mine.data() + at), theirs.data(), count * sizeof(theirs[0]));
    };
    copy(position, other.position);
    copy(velocity, other.velocity);
    copy(animatedVelocity, other.animatedVelocity);
    copy(rotation, other.rotation);
    // Rotational speed follows this storage's flag, so other must have it too. The axis and the
    // accumulators follow the arguments instead.
    if (usesRotationalSpeed)
        copy(rotationalSpeed, other.rotationalSpeed);
    copy(size, other.size);
    copy(color, other.color);
    copy(randomSeed, other.randomSeed);
    copy(agePercent, other.agePercent);
    copy(invStartLifetime, other.invStartLifetime);
    if (withAxisOfRotation)
        copy(axisOfRotation, other.axisOfRotation);
    if (withEmitAccumulators)
    {
        for (int k = 0; k < numEmitAccumulators; ++k)
            copy(emitAccumulator[k], other.emitAccumulator[k]);
    }
}

void ParticleSystemParticles::array_lerp(ParticleSystemParticles& out, const ParticleSystemParticles& a, const ParticleSystemParticles& b,
                                         float t)
{
    // The count is a's, so b needs at least as many particles in the same order. Sizes, colours,
    // seeds, start lifetimes, axes and accumulators are not blended or written.
    const size_t count = a.array_size();
    out.array_resize(count);
    const float u = 1.0f - t;
    for (size_t i = 0; i < count; ++i)
    {
        out.position[i] = a.position[i] * u + b.position[i] * t;
        out.velocity[i] = a.velocity[i] * u + b.velocity[i] * t;
        out.animatedVelocity[i] = a.animatedVelocity[i] * u + b.animatedVelocity[i] * t;
        out.rotation[i] = a.rotation[i] * u + b.rotation[i] * t;
        if (a.usesRotationalSpeed)
            out.rotationalSpeed[i] = a.rotationalSpeed[i] * u + b.rotationalSpeed[i] * t;
        out.agePercent[i] = a.agePercent[i] * u + b.agePercent[i] * t;
    }
}

void ParticleSystemParticles::AddParticle(const ParticleSystemParticle& record)
{
    const size_t i = array_size();
    // Without the memory the record is dropped.
    if (!array_resize(i + 1))
        return;
    position[i] = record.position;
    velocity[i] = record.velocity;
    // The record's animated velocity and accumulators are not taken over: a particle added this
    // way starts with them at zero.
    animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    agePercent[i] = AgePercentOf(record.startLifetime, record.lifetime);
    invStartLifetime[i] = 1.0f / record.startLifetime;
    size[i] = record.size;
    rotation[i] = record.rotation;
    color[i] = record.color;
    randomSeed[i] = record.randomSeed;
    if (usesRotationalSpeed)
        rotationalSpeed[i] = record.rotationalSpeed;
    if (usesAxisOfRotation)
        axisOfRotation[i] = record.axisOfRotation;
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][i] = 0.0f;
}

// Overwrites the first count particles without resizing. The axis and both accumulators are
// written without a look at the flags, so the storage must have them switched on; CopyToArrayAOS
// reads them on the same terms.
void ParticleSystemParticles::CopyFromArrayAOS(const ParticleSystemParticle* records, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        position[i] = r.position;
        velocity[i] = r.velocity;
        animatedVelocity[i] = r.animatedVelocity;
        axisOfRotation[i] = r.axisOfRotation;
        rotation[i] = r.rotation;
        if (usesRotationalSpeed)
            rotationalSpeed[i] = r.rotationalSpeed;
        size[i] = r.size;
        color[i] = r.color;
        randomSeed[i] = r.randomSeed;
        agePercent[i] = r.startLifetime != 0.0f ? AgePercentOf(r.startLifetime, r.lifetime) : 0.0f;
        // A zero start lifetime gives +infinity: the particle dies in its first step.
        invStartLifetime[i] = 1.0f / r.startLifetime;
        emitAccumulator[0][i] = r.emitAccumulator0;
        emitAccumulator[1][i] = r.emitAccumulator1;
    }
}

void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* records, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemParticle& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.animatedVelocity = animatedVelocity[i];
        r.axisOfRotation = axisOfRotation[i];
        r.rotation = rotation[i];
        if (usesRotationalSpeed)
            r.rotationalSpeed = rotationalSpeed[i];
        r.size = size[i];
        r.color = color[i];
        r.randomSeed = randomSeed[i];
        // Undoes AgePercentOf: age 60 and inverse 0.2 give (1 - 0.6) / 0.2 = 2 seconds left of 1 /
        // 0.2 = 5. An infinite inverse gives 0 for both.
        r.lifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        r.startLifetime = 1.0f / invStartLifetime[i];
        r.emitAccumulator0 = emitAccumulator[0][i];
        r.emitAccumulator1 = emitAccumulator[1][i];
    }
}

// An array switched on without the memory for every particle keeps the
// storage's arrays of one length by dropping the particles it has no room for.
template<class T>
void ParticleSystemParticles::SwitchOnArray(Array<T>& array, const T& value)
{
    // The caller has set the flag already, so array_resize cuts this array with the rest. If it
    // holds 30 elements and cannot reach 100, 30 particles remain; if it is empty, none do.
    if (!ResizeExactly(array, array_size()))
        array_resize(std::min(array.size(), array_size()));
    // Old elements are filled too, so switching on an array already in use resets its values: each
    // axis goes back to (0, 1, 0).
    std::fill(array.begin(), array.end(), value);
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    SwitchOnArray(axisOfRotation, Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    SwitchOnArray(rotationalSpeed, 0.0f);
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int count)
{
    count = std::max(0, std::min(count, static_cast<int>(kMaxNumEmitAccumulators)));
    // One at a time: an accumulator switched on is one of the arrays in use.
    for (int k = numEmitAccumulators; k < count; ++k)
    {
        numEmitAccumulators = k + 1;
        SwitchOnArray(emitAccumulator[k], 0.0f);
    }
    // Lowering the count skips the loop: the arrays beyond it keep their memory but are no longer
    // visited, and are zeroed when switched on again.
    numEmitAccumulators = count;
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    if (on == usesCollisionEvents)
        return;
    usesCollisionEvents = on;
    if (!on)
        collisionEvents.Clear();
}

bool InitializeEmitAccumulator(ParticleSystemParticles::Array<float>& array, size_t count)
{
    const bool resized = ResizeExactly(array, count);
    std::fill(array.begin(), array.end(), 0.0f);
    return resized;
}

void ParticleSystemParticlesTempData::element_swap(size_t i, size_t j)
{
    std::swap(color[i], color[j]);
    std::swap(size[i], size[j]);
    // Null when texture sheets are off or the draw merges several systems.
    if (sheetIndex != nullptr)
        std::swap(sheetIndex[i], sheetIndex[j]);
}
