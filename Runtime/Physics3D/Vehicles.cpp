/*
 * Keeps the list of wheeled vehicles in the physics scene and steps them. Vehicles sit in a dense
 * array, with a parallel array for their wheel results, so removal moves the last one into the gap
 * and its index changes. The index is also stamped into the filter data of the vehicle's shapes
 * and wheels, which lets a suspension ray skip its own vehicle; index changes mark the vehicle
 * dirty, and UpdateVehicles restamps it before any ray is cast. Each update then gathers the
 * scene's query shapes, casts the rays against them and runs the PhysX vehicle update.
 * CreateVehicleSceneResources must run before the first update, as without the friction table no
 * vehicle is stepped.
 */
#include "Runtime/Physics3D/Vehicles.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
constexpr unsigned kInitialVehicleRoom = 256;
constexpr unsigned kInitialRayCapacity = 128;
constexpr unsigned kSpareRays = 32;
constexpr physx::PxU32 kHitNone = 0;
constexpr physx::PxU32 kHitBlock = 2;

// Entry i of gVehicleWheelQueryResults belongs to vehicle i, so every add, move and removal must
// touch both arrays; PhysX receives them side by side.
std::vector<physx::PxVehicleWheels*> gVehicles;
std::vector<physx::PxVehicleWheelQueryResult> gVehicleWheelQueryResults;
// The list gives the order of work and the bitset says whether an entry still counts. A list entry
// whose bit is clear is stale and gets skipped, so removal needs no search through the list.
std::vector<unsigned> gDirtyVehicles;
std::vector<bool> gDirtyVehiclesBitset;
// Sum of the wheel counts with each vehicle rounded up to a multiple of four: vehicles with 4 and
// 6 wheels make 4 + 8 = 12.
unsigned gNumVehicleWheels = 0;

// The suspension rays' buffers: one result per wheel, regrown with spare room
// when the rounded wheel total outgrows them.
struct VehicleSceneQueryData
{
    unsigned capacity = 0;
    std::vector<physx::PxRaycastHit> hits;
    // The scene's query shapes of this update with their world poses and
    // bounds, gathered once for all rays.
    struct Candidate
    {
        physx::PxShape* shape;
        physx::PxTransform pose;
        physx::PxBounds3 bounds;
    };
    std::vector<Candidate> candidates;
};
VehicleSceneQueryData* gVehicleSceneQueryData = nullptr;
physx::PxVehicleDrivableSurfaceToTireFrictionPairs* gVehicleFrictionPairs = nullptr;

// Replaces the whole block, gathered candidates included, so it must not run while rays are being
// cast with the old one as their context.
void MakeRayBuffers(unsigned capacity)
{
    delete gVehicleSceneQueryData;
    gVehicleSceneQueryData = new VehicleSceneQueryData();
    gVehicleSceneQueryData->capacity = capacity;
    gVehicleSceneQueryData->hits.resize(capacity);
}

void FlagDirty(unsigned index)
{
    if (index >= gDirtyVehiclesBitset.size())
        gDirtyVehiclesBitset.resize(index + 1, false);
    // A set bit means the index is already queued, so repeated calls between two updates add one
    // entry.
    if (gDirtyVehiclesBitset[index])
        return;
    gDirtyVehicles.push_back(index);
    gDirtyVehiclesBitset[index] = true;
}

physx::PxU32 Stamped(physx::PxU32 word2, unsigned index)
{
    // The lower half of word2 keeps its flags and the upper half takes index + 1, leaving zero to
    // mean "no vehicle". Index 2 with word2 0x10 gives 0x00030010. The highest index under the
    // 65535 limit is 65534, whose stamp 0xFFFF just fits.
    return (word2 & 0xFFFFu) | ((index + 1) << 16);
}

// Writes the same stamp on the actor's shapes and on each wheel's ray data.
// VehicleWheelRaycastPreFilter compares the two, so stamping one side alone would let the rays hit
// their own vehicle.
void StampVehicle(unsigned index)
{
    physx::PxVehicleWheels* vehicle = gVehicles[index];
    if (physx::PxRigidDynamic* actor = vehicle->getRigidDynamicActor())
    {
        physx::PxShape* buffer[8];
        const physx::PxU32 count = actor->getNbShapes();
        // Shapes are fetched in pages of eight, so a body may have any number of them without an
        // allocation.
        for (physx::PxU32 start = 0; start < count; start += 8)
        {
            const physx::PxU32 got = actor->getShapes(buffer, 8, start);
            for (physx::PxU32 i = 0; i < got; ++i)
            {
                physx::PxFilterData data = buffer[i]->getQueryFilterData();
                data.word2 = Stamped(data.word2, index);
                buffer[i]->setQueryFilterData(data);
            }
        }
    }
    physx::PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    for (physx::PxU32 wheel = 0; wheel < vehicle->getNbWheels(); ++wheel)
    {
        physx::PxFilterData data = sim.getSceneQueryFilterData(wheel);
        data.word2 = Stamped(data.word2, index);
        sim.setSceneQueryFilterData(wheel, data);
    }
}

bool ShapeGeometryRay(const physx::PxShape& shape, const physx::PxTransform& pose, const physx::PxVec3& origin,
                      const physx::PxVec3& direction, float distance, physx::PxRaycastHit& hit)
{
    const physx::PxGeometryHolder geometry = shape.getGeometry();
    if (geometry.getType() == physx::PxGeometryType::eINVALID)
        return false;
    // Asks for a single hit; the shape pointer is not set here, CastSuspensionRay adds it.
    return physx::PxGeometryQuery::raycast(origin, direction, geometry.any(), pose, distance, 0, 1, &hit) == 1;
}
// Visits the scene-query shapes of static and dynamic actors with their world poses. Callers must
// have checked gPhysicsScene, and the visitor must not add or remove actors or shapes, since the
// pages are addressed by start index and would shift.
template<class Visit>
void ForEachQueryShape(Visit visit)
{
    const physx::PxActorTypeSelectionFlags types = physx::PxActorTypeSelectionFlag::eRIGID_STATIC | physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    const physx::PxU32 actorCount = gPhysicsScene->getNbActors(types);
    physx::PxActor* actors[32];
    for (physx::PxU32 start = 0; start < actorCount; start += 32)
    {
        const physx::PxU32 got = gPhysicsScene->getActors(types, actors, 32, start);
        for (physx::PxU32 a = 0; a < got; ++a)
        {
            physx::PxRigidActor* actor = actors[a]->is<physx::PxRigidActor>();
            if (actor == nullptr)
                continue;
            const physx::PxTransform actorPose = actor->getGlobalPose();
            physx::PxShape* shapes[8];
            const physx::PxU32 shapeCount = actor->getNbShapes();
            for (physx::PxU32 s = 0; s < shapeCount; s += 8)
            {
                const physx::PxU32 gotShapes = actor->getShapes(shapes, 8, s);
                for (physx::PxU32 i = 0; i < gotShapes; ++i)
                {
                    // A shape's local pose is relative to its actor, so the actor's pose is
                    // applied on the left to get the world pose.
                    if ((shapes[i]->getFlags() & physx::PxShapeFlag::eSCENE_QUERY_SHAPE) != 0)
                        visit(*shapes[i], actorPose * shapes[i]->getLocalPose());
                }
            }
        }
    }
}

// Cheap rejection that compares the box around the segment with the shape's bounds. It may let a
// diagonal ray through that misses, but does not drop one that reaches the bounds; touching counts
// as overlap. A ray from y = 1 down to 0.5 skips a shape whose top is at 0.4.
bool SegmentMayTouch(const physx::PxBounds3& bounds, const physx::PxVec3& origin, const physx::PxVec3& end)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::min(origin[axis], end[axis]), high = std::max(origin[axis], end[axis]);
        if (high < bounds.minimum[axis] || low > bounds.maximum[axis])
            return false;
    }
    return true;
}

void GatherCandidates(VehicleSceneQueryData& data)
{
    data.candidates.clear();
    ForEachQueryShape([&](physx::PxShape& shape, const physx::PxTransform& pose) {
        physx::PxBounds3 bounds;
        const ColliderBounds box = GetShapeWorldBounds(shape);
        // Centre and half extents become corners: centre 2 with extent 0.5 spans 1.5 to 2.5.
        bounds.minimum = physx::PxVec3(box.center.x - box.extents.x, box.center.y - box.extents.y, box.center.z - box.extents.z);
        bounds.maximum = physx::PxVec3(box.center.x + box.extents.x, box.center.y + box.extents.y, box.center.z + box.extents.z);
        data.candidates.push_back({&shape, pose, bounds});
    });
}
}  // namespace

// Registers a vehicle and returns its index, or kNoVehicle with nothing changed when the list is
// full. The results array is kept by pointer, not copied, so it must outlive the registration: the
// vehicle update and ResetWheelQueriesTouchingCollider both write through it.
unsigned AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned resultCount, physx::PxWheelQueryResult* results)
{
    if (gVehicles.size() >= kMaxVehicleCount)
    {
        ErrorString("Could not create wheel collider: a scene holds at most 65535 vehicles.");
        return kNoVehicle;
    }
    gNumVehicleWheels = (gNumVehicleWheels + vehicle->getNbWheels() + 3) & ~3u;
    const unsigned index = static_cast<unsigned>(gVehicles.size());
    gVehicles.push_back(vehicle);
    physx::PxVehicleWheelQueryResult entry;
    entry.wheelQueryResults = results;
    entry.nbWheelQueryResults = resultCount;
    gVehicleWheelQueryResults.push_back(entry);
    FlagDirty(index);
    return index;
}

// Requests a new stamp at the next update, for instance when shapes with unstamped filter data
// were added; an index outside the list is ignored.
void InvalidateVehicle(unsigned index)
{
    if (index < gVehicles.size())
        FlagDirty(index);
}

// Takes the vehicle out of the list without freeing it. The pointer must match the index, so a
// stale index cannot remove another vehicle.
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index)
{
    if (index >= gVehicles.size() || gVehicles[index] != vehicle)
        return;
    // The total is a multiple of four, so rounding the difference down takes away the same amount
    // AddVehicle added: 12 - 6 = 6, rounded to 4, removes 8 for a six-wheeled vehicle.
    gNumVehicleWheels = (gNumVehicleWheels - vehicle->getNbWheels()) & ~3u;
    const unsigned last = static_cast<unsigned>(gVehicles.size()) - 1;
    if (index < last)
    {
        // The last vehicle fills the gap. Its stamp still holds the old index, so it is flagged
        // dirty, and its body is told the new index; otherwise a later removal through that body
        // would fail the pointer check.
        gVehicles[index] = gVehicles[last];
        FlagDirty(index);
        if (physx::PxRigidDynamic* actor = gVehicles[index]->getRigidDynamicActor())
        {
            if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
                body->SetVehicleIndex(static_cast<int>(index));
        }
        gVehicleWheelQueryResults[index] = gVehicleWheelQueryResults[last];
    }
    // The old last slot no longer exists, so its pending stamp is cancelled. If a new vehicle
    // takes the slot before the update, FlagDirty queues it again and the leftover duplicate is
    // skipped once the bit is cleared.
    if (last < gDirtyVehiclesBitset.size())
        gDirtyVehiclesBitset[last] = false;
    gVehicles.pop_back();
    gVehicleWheelQueryResults.pop_back();
}

void UpdateVehicles(float dt)
{
    // Stamps come first, because the rays cast below rely on them to recognise their own vehicle.
    for (unsigned index : gDirtyVehicles)
    {
        if (index >= gDirtyVehiclesBitset.size() || !gDirtyVehiclesBitset[index])
            continue;
        gDirtyVehiclesBitset[index] = false;
        if (index < gVehicles.size())
            StampVehicle(index);
    }
    gDirtyVehicles.clear();
    std::fill(gDirtyVehiclesBitset.begin(), gDirtyVehiclesBitset.end(), false);

    // Growth adds 32 spare rays so that a few new vehicles do not reallocate each time: a total of
    // 132 over a capacity of 128 gives 164. It happens before the casts, which hand this block to
    // PhysX as context.
    if (gVehicleSceneQueryData == nullptr || gVehicleSceneQueryData->capacity < gNumVehicleWheels)
        MakeRayBuffers(gNumVehicleWheels + kSpareRays);

    if (gVehicles.empty() || gPhysicsScene == nullptr || gVehicleFrictionPairs == nullptr)
        return;
    CastAllSuspensionRays();
    physx::PxVehicleUpdates(dt, gPhysicsScene->getGravity(), *gVehicleFrictionPairs, static_cast<physx::PxU32>(gVehicles.size()),
                            gVehicles.data(), gVehicleWheelQueryResults.data());
}

void CastAllSuspensionRays()
{
    if (gVehicleSceneQueryData == nullptr || gPhysicsScene == nullptr)
        return;
    // Gathered once per update and shared by all rays, which avoids walking the scene for each
    // wheel.
    GatherCandidates(*gVehicleSceneQueryData);
    physx::PxVehicleSuspensionRaycasts(&CastSuspensionRay, gVehicleSceneQueryData, static_cast<physx::PxU32>(gVehicles.size()),
                                       gVehicles.data());
    // Candidates hold raw shape pointers that may be released after this update, so none are kept.
    gVehicleSceneQueryData->candidates.clear();
}

// Decides whether a wheel's ray may rest on a shape; kHitBlock means yes. The cheap word tests
// come before those that need a collider or the manager.
physx::PxU32 VehicleWheelRaycastPreFilter(const physx::PxFilterData& ray, const physx::PxFilterData& shape, const void*, physx::PxU32,
                                          physx::PxU32&)
{
    const physx::PxU32 rayStamp = ray.word2 >> 16;
    // Equal stamps mean the ray met its own vehicle. The zero test keeps unstamped rays and
    // unstamped shapes from counting as the same vehicle.
    if (rayStamp != 0 && rayStamp == (shape.word2 >> 16))
        return kHitNone;
    // A ray whose collider words are both zero names no wheel collider and hits nothing.
    if (ray.word1 == 0 && ray.word3 == 0)
        return kHitNone;
    // A shape that names no collider counts as solid ground.
    const Collider* candidate = Collider::WordsToPointer(shape.word1, shape.word3);
    if (candidate != nullptr && candidate->SupportsTrigger() && candidate->GetIsTrigger())
        return kHitNone;
    bool ignored = false;
    const int rayLayer = static_cast<int>(ray.word0 & 0xFFu);
    const int shapeLayer = static_cast<int>(shape.word0 & 0xFFu);
    // A layer above 31 is logged and the layer matrix is not asked; the shape still blocks unless
    // a later test ignores it.
    if (rayLayer > 31 || shapeLayer > 31)
        LogLayerNumberError();
    else if (PhysicsManager* manager = GetPhysicsManagerPtr())
        ignored = manager->GetIgnoreCollision(rayLayer, shapeLayer);
    const Collider* wheel = Collider::WordsToPointer(ray.word1, ray.word3);
    if (wheel != nullptr && candidate != nullptr && wheel->ShouldIgnoreCollision(candidate))
        ignored = true;
    // This flag sits in the lower half of word2, which stamping preserves, and on either side it
    // rules the contact out.
    if ((ray.word2 & 0x10u) != 0 || (shape.word2 & 0x10u) != 0)
        ignored = true;
    return ignored ? kHitNone : kHitBlock;
}

// Callback for one wheel's ray: finds the nearest blocking shape within distance. hit is written
// when something is found and stays untouched otherwise.
bool CastSuspensionRay(void* context, const physx::PxVec3& origin, const physx::PxVec3& unitDir, physx::PxReal distance,
                       const physx::PxFilterData& filterData, physx::PxRaycastHit& hit)
{
    if (gPhysicsScene == nullptr)
        return false;
    bool found = false;
    float best = distance;
    const physx::PxVec3 end = origin + unitDir * distance;
    auto test = [&](physx::PxShape& shape, const physx::PxTransform& pose) {
        physx::PxU32 hitFlags = 0;
        if (VehicleWheelRaycastPreFilter(filterData, shape.getQueryFilterData(), nullptr, 0, hitFlags) != kHitBlock)
            return;
        physx::PxRaycastHit candidate;
        // The best distance so far is the limit for the next test, so farther shapes drop out
        // early. On a tie the first shape found stays.
        if (!ShapeGeometryRay(shape, pose, origin, unitDir, best, candidate))
            return;
        if (!found || candidate.distance < best)
        {
            found = true;
            best = candidate.distance;
            hit = candidate;
            hit.shape = &shape;
        }
    };
    VehicleSceneQueryData* data = static_cast<VehicleSceneQueryData*>(context);
    // Without gathered candidates the ray walks the scene itself, so the callback also works
    // outside CastAllSuspensionRays, just more slowly.
    if (data != nullptr && !data->candidates.empty())
    {
        for (VehicleSceneQueryData::Candidate& candidate : data->candidates)
        {
            if (SegmentMayTouch(candidate.bounds, origin, end))
                test(*candidate.shape, candidate.pose);
        }
    }
    else
    {
        ForEachQueryShape(test);
    }
    return found;
}

// Puts the registry into its empty starting state. Clearing the list does not free vehicles;
// ReleaseVehicleSceneResources does that, so it belongs before a second call.
void CreateVehicleSceneResources()
{
    gVehicles.clear();
    gVehicles.reserve(kInitialVehicleRoom);
    gVehicleWheelQueryResults.clear();
    gVehicleWheelQueryResults.reserve(kInitialVehicleRoom);
    gDirtyVehicles.clear();
    gDirtyVehicles.reserve(kInitialVehicleRoom);
    gDirtyVehiclesBitset.assign(kInitialVehicleRoom, false);
    gNumVehicleWheels = 0;
    MakeRayBuffers(kInitialRayCapacity);
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->release();
    // A table of one tyre type by one surface type, with a null material as its single entry.
    gVehicleFrictionPairs = physx::PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    const physx::PxMaterial* materials[1] = {nullptr};
    const physx::PxU32 surfaceTypes[1] = {0};
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->setup(1, 1, materials, surfaceTypes);
}

void ReleaseVehicleSceneResources()
{
    delete gVehicleSceneQueryData;
    gVehicleSceneQueryData = nullptr;
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->release();
    gVehicleFrictionPairs = nullptr;
    for (physx::PxVehicleWheels* vehicle : gVehicles)
    {
        // A body that still carries the vehicle forgets it, so nothing points at freed memory.
        if (physx::PxRigidDynamic* actor = vehicle->getRigidDynamicActor())
        {
            if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
                body->ForgetVehicle();
        }
        // The downcast holds because AddVehicle, the one place that fills the list, takes a
        // PxVehicleNoDrive.
        static_cast<physx::PxVehicleNoDrive*>(vehicle)->free();
    }
    gVehicles.clear();
    gVehicleWheelQueryResults.clear();
    gDirtyVehicles.clear();
    // Swapping with an empty vector also gives back the storage; FlagDirty grows it again on
    // demand.
    std::vector<bool>().swap(gDirtyVehiclesBitset);
    gNumVehicleWheels = 0;
}

// Makes the wheels forget a collider's shape, both in the reported results and in the kept ray
// hits, so no stale shape pointer is read later. Wheels resting on it count as in the air until
// new rays are cast.
void ResetWheelQueriesTouchingCollider(const Collider* collider)
{
    if (collider == nullptr || collider->GetShape() == nullptr)
        return;
    const physx::PxShape* shape = collider->GetShape();
    for (size_t v = 0; v < gVehicles.size(); ++v)
    {
        const physx::PxVehicleWheelQueryResult& entry = gVehicleWheelQueryResults[v];
        for (physx::PxU32 i = 0; i < entry.nbWheelQueryResults && entry.wheelQueryResults != nullptr; ++i)
        {
            physx::PxWheelQueryResult& result = entry.wheelQueryResults[i];
            if (result.tireContactShape == shape)
            {
                result.tireContactActor = nullptr;
                result.tireContactShape = nullptr;
                result.isInAir = true;
            }
        }
        // The kept ray hit goes too: the shape is about to be released.
        for (physx::PxVehicleWheelsDynData::Wheel& wheel : gVehicles[v]->mWheelsDynData.mWheels)
        {
            if (wheel.hit.shape == shape)
            {
                wheel.rayHit = false;
                wheel.hit.shape = nullptr;
            }
        }
    }
}

unsigned GetRegisteredVehicleCount()
{
    return static_cast<unsigned>(gVehicles.size());
}

// Null for an index past the end, kNoVehicle included as long as it lies outside the list.
physx::PxVehicleNoDrive* GetRegisteredVehicle(unsigned index)
{
    return index < gVehicles.size() ? static_cast<physx::PxVehicleNoDrive*>(gVehicles[index]) : nullptr;
}

// The rounded total, which can exceed the real number of wheels.
unsigned GetNumVehicleWheels()
{
    return gNumVehicleWheels;
}

unsigned GetVehicleRayCapacity()
{
    return gVehicleSceneQueryData != nullptr ? gVehicleSceneQueryData->capacity : 0;
}
