/*
 * Turns the stored dimensions and centre of box, sphere and capsule colliders, together with the
 * transform's world scale, into the kit's geometry and pose. The members are the source and the
 * shape is derived from them: Create builds it, a changed dimension refits it through
 * ScaleChanged, and a changed centre goes through TransformChanged. While no shape exists, the
 * dimension and centre setters only store their value, and Create picks it up later. Loading
 * writes the members directly, so AwakeFromLoad sends them through the setters again to bring a
 * live shape up to date.
 */
#include "Runtime/Physics3D/PrimitiveColliders.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/Rigidbody.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BoxCollider, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(SphereCollider, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(CapsuleCollider, kObjectClassSealed)

namespace
{
constexpr TransferMetaFlags kDimensionFlags = static_cast<TransferMetaFlags>(0x800);
// The smallest half-size of a box axis. The kit needs positive half-extents, so a box with a size
// or scale of 0 on one axis becomes very thin instead of invalid.
constexpr float kMinimumExtent = 1.1920929e-7f;
// The lower limit for sphere and capsule radii, and for the straight part of a capsule.
constexpr float kMinimumRadius = 1e-5f;
// The colliders' own transform-change flags.
constexpr int kCenterOrSizeChanged = static_cast<int>(0x80000003u);
constexpr int kDirectionChanged = static_cast<int>(0x80000000u);

// A NaN always counts as a change.
bool DiffersFrom(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

bool DiffersFrom(float a, float b)
{
    return !(a == b);
}

// A new centre only moves the shape (through the colliders' own flags, which
// also ask a body for its mass distribution).
void StoreCenter(Collider& collider, Vector3f& member, const Vector3f& center)
{
    // The comparison guards only the write; a live shape is told of the change even if the centre
    // is the same.
    if (DiffersFrom(center, member))
        member = center;
    if (collider.GetShape() != nullptr)
        collider.TransformChanged(kCenterOrSizeChanged);
}

// A new dimension refits the geometry and the body's mass distribution.
template<class T>
void StoreDimension(Collider& collider, T& member, const T& value)
{
    // An equal value skips the write but not the refit below. AwakeFromLoad depends on this, as it
    // passes the member's own value to refit the shape after loading.
    if (DiffersFrom(value, member))
        member = value;
    // ScaleChanged uses the shape without a check, so the call must stop here when there is none.
    if (collider.GetShape() == nullptr)
        return;
    // The geometry is replaced first, so that the mass distribution is asked for when the shape
    // already has its new size.
    collider.ScaleChanged();
    collider.RigidbodyMassDistributionChanged();
}

// Multiplies the world scale by the extra scale axis by axis. A mirrored object gives negative
// values, which is why the size calculations take absolute values. The collider must be on a game
// object.
Vector3f ScaleOf(const Collider& collider, const Vector3f& scale)
{
    const Vector3f world = static_cast<Transform*>(collider.GetGameObject().QueryComponentTransform())->GetWorldScaleLossy();
    return Vector3f(world.x * scale.x, world.y * scale.y, world.z * scale.z);
}

// Keeps the direction a valid axis index, 0 for x to 2 for z: -1 becomes 0 and 7 becomes 2.
int ClampDirection(int direction)
{
    return std::min(2, std::max(0, direction));
}
}  // namespace

void RegisterClass_BoxCollider()
{
    RegisterInitializeClassCallback(kBoxColliderClassID, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SphereCollider()
{
    RegisterInitializeClassCallback(kSphereColliderClassID, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_CapsuleCollider()
{
    RegisterInitializeClassCallback(kCapsuleColliderClassID, &CapsuleCollider::RegisterClass, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Box

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f) {}

// Restores the default members only; unlike SmartReset it does not refit a live shape.
void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

// Fits the box to the game object's local bounds, or falls back to a unit cube at the origin when
// there is no game object or no bounds.
void BoxCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The bounds hold half-sizes: an extent of (1, 2, 0.5) gives a size of (2, 4, 1).
        SetSize(bounds.m_Extent * 2.0f);
        m_Center = bounds.m_Center;
    }
    else
    {
        SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // The centre was written directly, so a live shape is told here, once for both branches.
    if (m_Shape != nullptr)
        TransformChanged(kCenterOrSizeChanged);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        // Version 1 data stores half-sizes. The local starts from the current size, so the size is
        // kept if the field is absent; stored extents of (0.5, 1, 1.5) become a size of (1, 2, 3).
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents", kDimensionFlags);
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size", kDimensionFlags);
    }
    transfer.Transfer(m_Center, "m_Center");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

Vector3f BoxCollider::GetGlobalExtents(const Vector3f& scale) const
{
    // Gives half-sizes in world units, always positive: a size of (2, 1, 1) under a scale of (-3,
    // 1, 1) gives (3, 0.5, 0.5).
    const Vector3f s = ScaleOf(*this, scale);
    Vector3f e(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f), std::fabs(s.z * m_Size.z * 0.5f));
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that a NaN, which fails every comparison, is replaced
        // by the minimum too.
        if (!(e[i] > kMinimumExtent))
            e[i] = kMinimumExtent;
    }
    return e;
}

Vector3f BoxCollider::GetGlobalCenter() const
{
    return static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformPoint(m_Center);
}

// An existing shape is cleaned up first, so calling this again replaces the shape instead of
// adding a second one.
void BoxCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    FinalizeCreate(physx::PxBoxGeometry(ToPxVec3(GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f)))), ignore);
}

// Needs a live shape. It replaces the geometry alone; the pose is handled by the TransformChanged
// path.
void BoxCollider::ScaleChanged()
{
    m_Shape->setGeometry(physx::PxBoxGeometry(ToPxVec3(GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f)))));
}

ColliderPose BoxCollider::GetPositionAndRotation(const Transform& transform) const
{
    return GetPositionAndRotationUtility(transform, m_Center);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void BoxCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    FollowTransformChange(flags);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    StoreCenter(*this, m_Center, center);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    StoreDimension(*this, m_Size, size);
}

// Transfer has changed the members behind the setters' backs, so a live shape is refitted and
// moved here. Without a shape there is nothing to update.
void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        TransformChanged(kCenterOrSizeChanged);
    }
    Super::AwakeFromLoad(mode);
}

// ---------------------------------------------------------------------------
// Sphere

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f) {}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The radius is the largest half-size, so an extent of (1, 2, 0.5) gives 2. The sphere
        // reaches the farthest faces of the bounds, but the corners of a cube stay outside it.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        m_Center = bounds.m_Center;
    }
    else
    {
        SetRadius(0.5f);
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (m_Shape != nullptr)
        TransformChanged(kCenterOrSizeChanged);
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kDimensionFlags);
    transfer.Transfer(m_Center, "m_Center");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

float SphereCollider::GetScaledRadius(const Vector3f& scale) const
{
    // A sphere can't be stretched, so the axis with the largest absolute scale sets the radius: a
    // radius of 0.5 under a scale of (1, -3, 2) gives 1.5.
    const Vector3f s = ScaleOf(*this, scale);
    const float largest = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const float r = std::fabs(largest * m_Radius);
    // The finite test is needed besides the comparison, since a NaN is not less than the minimum
    // and an infinite radius is above it.
    return r < kMinimumRadius || !std::isfinite(r) ? kMinimumRadius : r;
}

Vector3f SphereCollider::GetGlobalCenter() const
{
    return static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformPoint(m_Center);
}

// With a live shape the bounds are worked out from the current members and transform; without one
// the base class answers.
ColliderBounds SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f));
    return ColliderBounds{GetGlobalCenter(), Vector3f(r, r, r)};
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    FinalizeCreate(physx::PxSphereGeometry(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))), ignore);
}

void SphereCollider::ScaleChanged()
{
    m_Shape->setGeometry(physx::PxSphereGeometry(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))));
}

ColliderPose SphereCollider::GetPositionAndRotation(const Transform& transform) const
{
    return GetPositionAndRotationUtility(transform, m_Center);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void SphereCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    FollowTransformChange(flags);
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    StoreCenter(*this, m_Center, center);
}

void SphereCollider::SetRadius(float radius)
{
    StoreDimension(*this, m_Radius, radius);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        TransformChanged(kCenterOrSizeChanged);
    }
    Super::AwakeFromLoad(mode);
}

// ---------------------------------------------------------------------------
// Capsule

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The fit assumes an upright capsule: the wider of x and z gives the radius and y the full
        // height, so an extent of (1, 2, 0.5) gives radius 1 and height 4.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        m_Center = bounds.m_Center;
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Put back to y, the axis for which the radius and height above were chosen.
    m_Direction = 1;
    if (m_Shape != nullptr)
    {
        TransformChanged(kCenterOrSizeChanged);
        TransformChanged(kDirectionChanged);
    }
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kDimensionFlags);
    transfer.Transfer(m_Height, "m_Height", kDimensionFlags);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
    // The geometry indexes the scale by the direction: a stored value outside
    // the three axes is clamped.
    m_Direction = ClampDirection(m_Direction);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

Vector3f CapsuleCollider::GetGlobalExtents(const Vector3f& scale) const
{
    // Returns the world radius in x and the length of the straight part, without the caps, in y; z
    // is unused and 0.
    const Vector3f s = ScaleOf(*this, scale);
    const int d = ClampDirection(m_Direction);
    // The two axes across the capsule: for direction 1 they are 0 and 2. The larger of their
    // scales sets the radius.
    const int a = (d + 2) % 3, b = (d + 1) % 3;
    const float r = std::max(std::fabs(s[a]), std::fabs(s[b])) * m_Radius;
    // The stored height includes both caps: height 4 and radius 0.5 at scale 1 leave a straight
    // part of 3. Height 1 with radius 0.5 leaves 0, which is raised to the minimum, so the capsule
    // is practically a sphere.
    const float length = std::max(kMinimumRadius, std::fabs(m_Height * s[d])) - 2.0f * r;
    return Vector3f(r < kMinimumRadius || !std::isfinite(r) ? kMinimumRadius : r,
                    length < kMinimumRadius || !std::isfinite(length) ? kMinimumRadius : length, 0.0f);
}

// The kit takes half the length of the straight part, so a straight part of 3 is passed as 1.5.
physx::PxCapsuleGeometry CapsuleCollider::Geometry() const
{
    const Vector3f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    return physx::PxCapsuleGeometry(extents.x, extents.y * 0.5f);
}

// The kit's capsule lies along x. A quarter turn about y lays it along z, and one about z lays it
// along y; the sign of the turn doesn't matter, as both ends are alike.
Quaternionf CapsuleCollider::GetLocalRotation() const
{
    if (m_Direction == 2)
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    if (m_Direction == 1)
        return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f CapsuleCollider::GetGlobalCenter() const
{
    return static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformPoint(m_Center);
}

ColliderBounds CapsuleCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Vector3f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    // Turns half of the straight part into world space and adds the radius on every axis. An
    // unrotated upright capsule with radius 0.5 and a straight part of 3 gets half-sizes of (0.5,
    // 2, 0.5).
    Vector3f axis(0.0f, 0.0f, 0.0f);
    axis[ClampDirection(m_Direction)] = extents.y * 0.5f;
    const Vector3f world = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformDirection(axis);
    return ColliderBounds{GetGlobalCenter(), Vector3f(std::fabs(world.x) + extents.x, std::fabs(world.y) + extents.x,
                                                      std::fabs(world.z) + extents.x)};
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    FinalizeCreate(Geometry(), ignore);
}

void CapsuleCollider::ScaleChanged()
{
    m_Shape->setGeometry(Geometry());
}

ColliderPose CapsuleCollider::GetPositionAndRotation(const Transform& transform) const
{
    const Quaternionf world = transform.GetRotation();
    // The rotation is brought to unit length before it is combined, and one of length 0 counts as
    // no rotation, which avoids a division by zero.
    const float length = Magnitude(world);
    const Quaternionf unit = length > 0.0f ? world / length : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // The turn from x to the capsule's axis is applied first and the object's rotation after it,
    // so the factors can't be swapped.
    return ColliderPose{transform.TransformPoint(m_Center), unit * GetLocalRotation()};
}

// The utility that the box and sphere use takes only a centre, while a capsule's pose also
// includes the turn to its axis.
void CapsuleCollider::FetchPoseFromTransform()
{
    Collider::FetchPoseFromTransform();
}

void CapsuleCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    FollowTransformChange(flags);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    StoreCenter(*this, m_Center, center);
}

void CapsuleCollider::SetRadius(float radius)
{
    StoreDimension(*this, m_Radius, radius);
}

void CapsuleCollider::SetHeight(float height)
{
    StoreDimension(*this, m_Height, height);
}

// Clamped before it is compared and stored, because the size and bounds calculations index vectors
// by it. The change is reported even if the direction stays the same.
void CapsuleCollider::SetDirection(int direction)
{
    direction = ClampDirection(direction);
    if (direction != m_Direction)
        m_Direction = direction;
    TransformChanged(kDirectionChanged);
}

// Each setter refits the whole geometry, and as both members are already loaded, the first refit
// doesn't mix old and new values. Centre and direction are then reported in separate calls.
void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        TransformChanged(kCenterOrSizeChanged);
        TransformChanged(kDirectionChanged);
    }
    Super::AwakeFromLoad(mode);
}
