// The physics manager's scene queries: rays, capsule sweeps, sphere and capsule
// overlaps and rigid-body sweeps, each with the cast filter, and the hit
// conversions the scripts get.
#include "Runtime/Physics3D/PhysicsQueries.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"

using namespace physx;

namespace
{
// Answers the manager's scene queries. A query checks its input, builds a CastFilter from the
// layer mask, trigger choice and hit type, runs the kit's query and converts what comes back.
// Single-result queries mark hits as blocking, so the kit keeps one; multi-result queries mark
// them as touches and gather them in the lists of m_Queries, which are cleared before the input
// check so that bad input gives an empty list. The ray and sweep lists are one and the same, so
// RaycastAll, CapsuleCastAll and SweepRigidbodyTestAll overwrite each other's results.
constexpr PxQueryFlags kStaticDynamicPrePost = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
// Without the post filter, which reads a distance that overlap hits do not have. CapsuleCastAll
// uses it too and so keeps shapes touched at distance zero.
constexpr PxQueryFlags kStaticDynamicPre = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
// For the yes-or-no overlaps: one accepted shape settles the answer, so the kit may stop there.
constexpr PxQueryFlags kOverlapAny = kStaticDynamicPre | PxQueryFlag::eANY_HIT | PxQueryFlag::eNO_BLOCK;
constexpr PxHitFlags kAllHitFields = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// +infinity is a legitimate distance; NaN and negative ones find nothing.
bool UsableDistance(float distance)
{
    // NaN fails this comparison, so it needs no test of its own. Zero passes.
    return distance >= 0.0f;
}

float RayDistance(float distance)
{
    // Replaces infinity by the largest finite float, as the kit wants a finite length. Negative
    // infinity does not get this far, since UsableDistance rejects it.
    return std::isinf(distance) ? FLT_MAX : distance;
}

// Also covers the missing scene, so callers may use GetDynamicsScene() unchecked after it. The
// direction's length is not tested: unit length is the caller's duty.
bool UsableRay(const Ray& ray, float distance)
{
    return GetDynamicsScene() != nullptr && Finite(ray.GetOrigin()) && Finite(ray.GetDirection()) && UsableDistance(distance);
}

// The body's layer row: all layers for a layer outside 0 to 31.
int SweepLayerMask(int layer)
{
    if (layer < 0 || layer > 31)
        return -1;
    // The row's 32 bits travel as an int; CastFilter turns them back to unsigned before shifting,
    // so layer 31 in the sign bit works like the others.
    return static_cast<int>(PhysicsManager::LayerRow(layer));
}
}  // namespace

// The two explicit choices win; other values follow the project setting. With no manager the
// answer is to hit triggers.
bool ResolveQueryHitTriggers(int choice)
{
    if (choice == kQueryTriggersHit)
        return true;
    if (choice == kQueryTriggersIgnored)
        return false;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

// Runs per candidate shape before the exact test, where eNONE drops the shape. The ignored actor
// and unwanted triggers go first, then the layer mask and the ignored collider pairs. The pair
// test needs a collider named in both sets of filter words, and the queries below pass a default
// PxFilterData for their own side.
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxHitFlags&)
{
    if (actor != nullptr && actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    const PxFilterData candidate = shape->getQueryFilterData();
    const Collider* querying = Collider::WordsToPointer(filterData.word1, filterData.word3);
    const Collider* other = Collider::WordsToPointer(candidate.word1, candidate.word3);
    const bool ignored = querying != nullptr && other != nullptr && querying->ShouldIgnoreCollision(other);
    // word0 holds the layer, and the & 31 keeps the shift within 32 bits. With mask 0x104 (layers
    // 2 and 8), layer 8 shifts to 1 and is accepted, while layer 3 shifts to 0x20, whose lowest
    // bit is 0, and is rejected.
    if (((static_cast<uint32_t>(m_LayerMask) >> (candidate.word0 & 31)) & 1u) != 0 && !ignored)
        return m_HitType;
    return PxQueryHitType::eNONE;
}

// Drops hits at distance zero, which are shapes the cast already touches at its start. The
// downcast holds for ray and sweep hits but not for overlap hits, so overlap queries must leave
// ePOSTFILTER out.
PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
}

// The kit calls this whenever the touch buffer fills and once more for the rest, so hits are
// appended and nothing is cleared here.
PxAgain RaycastCallback::processTouches(const PxRaycastHit* hits, PxU32 count)
{
    m_Results.reserve(m_Results.size() + count);
    for (PxU32 i = 0; i < count; ++i)
    {
        RaycastHit hit;
        PxToRaycastHit(hits[i], hit);
        m_Results.push_back(hit);
    }
    // True asks the kit to go on; false would end the query after the first full buffer.
    return true;
}

PxAgain SweepCallback::processTouches(const PxSweepHit* hits, PxU32 count)
{
    m_Results.reserve(m_Results.size() + count);
    for (PxU32 i = 0; i < count; ++i)
    {
        RaycastHit hit;
        PxToRaycastHit(hits[i], hit);
        m_Results.push_back(hit);
    }
    return true;
}

PxAgain OverlapCallback::processTouches(const PxOverlapHit* hits, PxU32 count)
{
    m_Results.reserve(m_Results.size() + count);
    // userData of a shape holds its Collider. A hit without a shape still adds a null entry, so
    // users of the list must allow for null.
    for (PxU32 i = 0; i < count; ++i)
        m_Results.push_back(hits[i].shape != nullptr ? static_cast<Collider*>(hits[i].shape->userData) : nullptr);
    return true;
}

// The touch buffers get their full size at once because the kit writes straight into them.
PhysicsQueryStorage::PhysicsQueryStorage()
    : raycastTouches(kTouchCount), sweepTouches(kTouchCount), overlapTouches(kTouchCount), sweepShapeIndices(kTouchCount)
{
    // The result lists are merely reserved: they start empty and grow past kTouchCount if a query
    // finds more.
    hits.reserve(kTouchCount);
    colliders.reserve(kTouchCount);
}

void PxToRaycastHit(const PxSweepHit& sweepHit, RaycastHit& hit)
{
    PxLocationHitToRaycastHit(sweepHit, hit);
    // A kit sweep hit has no barycentric coordinates, so zeros replace whatever the caller's
    // struct held.
    hit.barycentric[0] = 0.0f;
    hit.barycentric[1] = 0.0f;
}

// The kit's capsule lies along its local x axis, so the pose must turn x onto the line between the
// points. For (0,0,0) and (0,2,0) the half height is 1, the centre (0,1,0), and the quaternion
// (0,0,2,2) normalises to about (0,0,0.707,0.707), a quarter turn about z.
void ToPxCapsule(const Vector3f& point1, const Vector3f& point2, float radius, PxCapsuleGeometry& capsule, PxTransform& pose)
{
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    capsule.radius = radius;
    // Half the distance between the two sphere centres; the round caps extend beyond it by the
    // radius.
    capsule.halfHeight = 0.5f * length;
    pose.p = ToPxVec3((point1 + point2) * 0.5f);
    // The unnormalised shortest-arc quaternion from x to d has the cross product (0, -d.z, d.y) as
    // its vector part and length + d.x as w.
    const float w = length + d.x;
    // w vanishes when d points along negative x, as (-2,0,0) gives 2 - 2 = 0, or when the points
    // coincide. The arc has no usable axis then, so a half turn about z stands in; for coinciding
    // points the capsule is a sphere and its rotation is irrelevant.
    if (w < 0.0001f)
    {
        pose.q = PxQuat(-0.0f, 0.0f, 1.0f, 0.0f);
        return;
    }
    PxQuat q(0.0f, -d.z, d.y, w);
    const float norm = std::sqrt(q.magnitudeSquared());
    if (norm != 0.0f)
        q = PxQuat(q.x / norm, q.y / norm, q.z / norm, q.w / norm);
    pose.q = q;
}

Vector2f CalculateRaycastTexcoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point, uint32_t triangleIndex, int channel)
{
    // Mesh colliders carry texture coordinates and terrains span theirs over
    // their extent; every other collider answers (0, 0).
    Vector2f spanned;
    if (collider != nullptr && collider->GetSpannedTexcoord(point, spanned))
        return spanned;
    const MeshCollider* meshCollider =
        collider != nullptr && collider->IsDerivedFrom(kMeshColliderClassID) ? static_cast<const MeshCollider*>(collider) : nullptr;
    if (meshCollider == nullptr)
        return Vector2f(0.0f, 0.0f);
    Mesh* mesh = meshCollider->GetSharedMesh();
    uint32_t indices[3];
    // A mesh that is gone or a triangle index it does not have ends in (0, 0), not in an error.
    if (mesh == nullptr || !mesh->ExtractTriangle(triangleIndex, indices))
        return Vector2f(0.0f, 0.0f);
    const uint32_t channels = mesh->GetAvailableChannels();
    int uvSet = 0;
    // Channel 1 falls back to the first set when the mesh has no second one; other channel values
    // use the first set too. Without a first set to fall back on, the answer is (0, 0).
    if (channel == 1 && (channels & (1u << kShaderChannelTexCoord1)) != 0)
        uvSet = 1;
    else if ((channels & (1u << kShaderChannelTexCoord0)) == 0)
        return Vector2f(0.0f, 0.0f);
    const uint32_t vertexCount = mesh->GetVertexCount();
    // Checked before the array is read, since the indices below address it directly.
    for (uint32_t index : indices)
    {
        if (index >= vertexCount)
            return Vector2f(0.0f, 0.0f);
    }
    // Copies the coordinates of the whole mesh for one lookup: 10,000 vertices mean 20,000 floats
    // per call, so the cost follows mesh size.
    std::vector<float> uvs(static_cast<size_t>(vertexCount) * 2);
    mesh->ExtractUvArray(uvSet, uvs.data(), 2);
    // u weighs the second vertex, v the third and w the first. With u = 0.25 and v = 0.5, w is
    // 0.25; vertices at (0,0), (1,0) and (0,1) then give (0.25, 0.5).
    const float u = barycentric.x, v = barycentric.y, w = 1.0f - u - v;
    const float* t0 = &uvs[indices[0] * 2];
    const float* t1 = &uvs[indices[1] * 2];
    const float* t2 = &uvs[indices[2] * 2];
    return Vector2f(t0[0] * w + t1[0] * u + t2[0] * v, t0[1] * w + t1[1] * u + t2[1] * v);
}

// ---------------------------------------------------------------------------
// The manager's queries

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& out, int layerMask, int triggers)
{
    // On a false return, here or below, out keeps its old content.
    if (!UsableRay(ray, distance))
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    PxRaycastBuffer result;
    GetDynamicsScene()->raycast(ToPxVec3(ray.GetOrigin()), ToPxVec3(ray.GetDirection()), RayDistance(distance), result, kAllHitFields,
                                PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost), &filter);
    if (!result.hasBlock || result.block.shape == nullptr)
        return false;
    PxToRaycastHit(result.block, out);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask, int triggers)
{
    if (!UsableRay(ray, distance))
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    PxRaycastBuffer result;
    // Asks for no hit fields and stops at the first accepted hit, because the answer needs nothing
    // but hasBlock.
    GetDynamicsScene()->raycast(ToPxVec3(ray.GetOrigin()), ToPxVec3(ray.GetDirection()), RayDistance(distance), result, 0,
                                PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost | PxQueryFlag::eANY_HIT), &filter);
    return result.hasBlock;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask, int triggers)
{
    m_Queries.hits.clear();
    if (!UsableRay(ray, distance))
        return m_Queries.hits;
    // As touches, hits do not stop the ray, so it goes on through to the full distance. They are
    // stored in the order the kit reports them, without sorting.
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    RaycastCallback callback(m_Queries.raycastTouches.data(), PhysicsQueryStorage::kTouchCount, m_Queries.hits);
    GetDynamicsScene()->raycast(ToPxVec3(ray.GetOrigin()), ToPxVec3(ray.GetDirection()), RayDistance(distance), callback, kAllHitFields,
                                PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost), &filter);
    return m_Queries.hits;
}

bool PhysicsManager::SphereTest(const Vector3f& center, float radius, int layerMask, int triggers)
{
    // Written as !(radius > 0) so that NaN is refused as well as zero and negative radii.
    if (GetDynamicsScene() == nullptr || !Finite(center) || !(radius > 0.0f) || !std::isfinite(radius))
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    PxOverlapBuffer result;
    GetDynamicsScene()->overlap(PxSphereGeometry(radius), PxTransform(ToPxVec3(center)), result, PxQueryFilterData(PxFilterData(), kOverlapAny),
                                &filter);
    return result.hasBlock;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, int layerMask, int triggers)
{
    m_Queries.colliders.clear();
    if (GetDynamicsScene() == nullptr || !Finite(center) || !(radius > 0.0f) || !std::isfinite(radius))
        return m_Queries.colliders;
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    // The callback writes into m_Queries.colliders, the list returned below, and uses
    // overlapTouches as its batch buffer.
    OverlapCallback callback(m_Queries.overlapTouches.data(), PhysicsQueryStorage::kTouchCount, m_Queries.colliders);
    GetDynamicsScene()->overlap(PxSphereGeometry(radius), PxTransform(ToPxVec3(center)), callback,
                                PxQueryFilterData(PxFilterData(), kStaticDynamicPre), &filter);
    return m_Queries.colliders;
}

namespace
{
// Coinciding points are accepted: ToPxCapsule turns them into a capsule of half height zero.
bool UsableCapsule(const Vector3f& point1, const Vector3f& point2, float radius)
{
    return GetDynamicsScene() != nullptr && Finite(point1) && Finite(point2) && radius > 0.0f && std::isfinite(radius);
}
}  // namespace

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float distance,
                                 RaycastHit& out, int layerMask, int triggers)
{
    if (!UsableCapsule(point1, point2, radius) || !Finite(direction) || !UsableDistance(distance))
        return false;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    // Together with the post filter in the flags below, a shape the capsule overlaps at its start
    // is passed over in favour of the nearest one ahead.
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    PxSweepBuffer result;
    GetDynamicsScene()->sweep(capsule, pose, ToPxVec3(direction), distance, result, kAllHitFields,
                              PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost), &filter);
    if (!result.hasBlock)
        return false;
    PxToRaycastHit(result.block, out);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                              const Vector3f& direction, float distance, int layerMask, int triggers)
{
    m_Queries.hits.clear();
    if (!UsableCapsule(point1, point2, radius) || !Finite(direction) || !UsableDistance(distance))
        return m_Queries.hits;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    SweepCallback callback(m_Queries.sweepTouches.data(), PhysicsQueryStorage::kTouchCount, m_Queries.hits);
    // Unlike CapsuleCast, this also reports the back faces of mesh triangles and, having no post
    // filter, shapes already overlapped at the start.
    GetDynamicsScene()->sweep(capsule, pose, ToPxVec3(direction), distance, callback, kAllHitFields | PxHitFlag::eMESH_BOTH_SIDES,
                              PxQueryFilterData(PxFilterData(), kStaticDynamicPre), &filter);
    return m_Queries.hits;
}

bool PhysicsManager::CapsuleTest(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask, int triggers)
{
    if (!UsableCapsule(point1, point2, radius))
        return false;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, ResolveQueryHitTriggers(triggers));
    PxOverlapBuffer result;
    GetDynamicsScene()->overlap(capsule, pose, result, PxQueryFilterData(PxFilterData(), kOverlapAny), &filter);
    return result.hasBlock;
}

bool PhysicsManager::SweepRigidbodyTest(PxRigidActor* body, const Vector3f& direction, float distance, RaycastHit& out, int layer,
                                        int triggers)
{
    // A static actor is no PxRigidBody, so is<> gives null and the sweep finds nothing.
    PxRigidBody* rigid = body != nullptr ? body->is<PxRigidBody>() : nullptr;
    if (rigid == nullptr || rigid->getScene() == nullptr || !Finite(direction) || !UsableDistance(distance))
        return false;
    // The body is its own ignored actor, otherwise its shapes would meet themselves. The layer
    // argument is the body's layer, not a mask; SweepLayerMask looks up which layers it collides
    // with.
    CastFilter filter(PxQueryHitType::eBLOCK, body, SweepLayerMask(layer), ResolveQueryHitTriggers(triggers));
    PxSweepHit hit;
    PxU32 shapeIndex = 0;
    // Sweeps the body's shapes from their present pose in the body's own scene, and keeps the
    // closest hit.
    if (!PxRigidBodyExt::linearSweepSingle(*rigid, *rigid->getScene(), ToPxVec3(direction), RayDistance(distance), kAllHitFields, hit,
                                           shapeIndex, PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost), &filter))
        return false;
    PxToRaycastHit(hit, out);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::SweepRigidbodyTestAll(PxRigidActor* body, const Vector3f& direction, float distance,
                                                                     int layer, int triggers)
{
    m_Queries.hits.clear();
    PxRigidBody* rigid = body != nullptr ? body->is<PxRigidBody>() : nullptr;
    if (rigid == nullptr || rigid->getScene() == nullptr || !Finite(direction) || !UsableDistance(distance))
        return m_Queries.hits;
    CastFilter filter(PxQueryHitType::eTOUCH, body, SweepLayerMask(layer), ResolveQueryHitTriggers(triggers));
    PxSweepHit block;
    PxI32 blockIndex = -1;
    bool overflow = false;
    // Fills a fixed buffer in one call, so at most kTouchCount hits come back, where the callback
    // queries empty theirs and go on. The block outputs are not read because the filter marks hits
    // as touches.
    const PxI32 count = PxRigidBodyExt::linearSweepMultiple(
        *rigid, *rigid->getScene(), ToPxVec3(direction), RayDistance(distance), kAllHitFields, m_Queries.sweepTouches.data(),
        m_Queries.sweepShapeIndices.data(), PhysicsQueryStorage::kTouchCount, block, blockIndex, overflow,
        PxQueryFilterData(PxFilterData(), kStaticDynamicPrePost), &filter);
    // A negative count becomes zero before the cast; as a size_t, -1 would ask for an enormous
    // list.
    m_Queries.hits.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (size_t i = 0; i < m_Queries.hits.size(); ++i)
        PxToRaycastHit(m_Queries.sweepTouches[i], m_Queries.hits[i]);
    return m_Queries.hits;
}
