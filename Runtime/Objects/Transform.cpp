// Transform: data, local and world values, matrices and change notification,
// serialization and the repairs after loading. Parenting, sibling order and path
// lookup are in TransformHierarchy.cpp.
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

// Keeps a node's local position, rotation and scale and derives the world values from them by
// walking m_Father towards the root, applying scale, then rotation, then translation at each
// level. World setters convert their input into the parent's space, store the local value and, in
// the notifying forms, call SendTransformChanged, which drops the cached matrix, messages the game
// object and recurses into the children. The matrix functions fill that cache lazily from const
// getters. The scale class in m_LocalTransformType steers the matrix and inverse paths, so it must
// be recomputed after a write to m_LocalScale. Loading reads values and links first;
// CheckConsistency then cleans the values and makes parent and child links agree.
VEZOD_IMPLEMENT_OBJECT_CLASS(Transform, kObjectClassFlagsNone)

namespace
{
// The scale classification tolerates what float round trips of the stored
// values leave behind.
constexpr float kTransformTypeEpsilon = 1e-4f;
constexpr float kRadiansToDegrees = 57.2957764f;
constexpr float kDegreesToRadians = 0.017453294f;
// The cache fill builds a chain on the stack: this transform and 30 ancestors.
constexpr int kMaxCachedChain = 31;

// A quaternion too short to carry a direction becomes the identity instead of being divided by
// almost zero. A NaN length fails the comparison and passes through as NaN, which is why
// CheckConsistency zeroes non-finite components before calling this.
Quaternionf SafeNormalize(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / length;
}

// A scale of 0 has no inverse; it yields 0 here, so the inverse transforms collapse that axis to 0
// instead of producing infinities. For example 0.5 gives 2 and 0 gives 0. A NaN fails the
// comparison and also gives 0.
float SafeReciprocal(float s)
{
    return std::fabs(s) > Vector3f::epsilon ? 1.0f / s : 0.0f;
}

Vector3f SafeReciprocal(const Vector3f& s)
{
    return Vector3f(SafeReciprocal(s.x), SafeReciprocal(s.y), SafeReciprocal(s.z));
}

// Counts the mirrored transforms from this one up to the root. Two mirrors cancel: a mirrored
// child under a mirrored parent counts 2, which is even, so the combined matrix is not mirrored.
bool HasOddMirrorParity(const Transform& transform)
{
    int mirrored = 0;
    for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
        mirrored += (t->GetLocalTransformType() & kOddNegativeScaleTransform) != 0;
    return (mirrored & 1) != 0;
}

// The mirror bit of a combined type is the parity of the chain's own mirror
// bits (an OR would mirror a twice-mirrored chain), and a non-uniform scale
// supersedes a uniform one.
int FixCombinedType(int type, const Transform& transform)
{
    // Clearing is enough, because the callers OR the types together: an odd number of mirrors has
    // already set the bit. The chain is walked only when the bit is set, so unmirrored hierarchies
    // skip that cost.
    if ((type & kOddNegativeScaleTransform) != 0 && !HasOddMirrorParity(transform))
        type &= ~kOddNegativeScaleTransform;
    if ((type & kNonUniformScaleTransform) != 0)
        type &= ~kUniformScaleTransform;
    return type;
}

// Takes a squared distance to spare the square root. A NaN distance compares false, so the callers
// treat it as a change and store the value.
bool IsWithinSquaredEpsilon(float squaredDistance)
{
    return squaredDistance <= Vector3f::epsilon * Vector3f::epsilon;
}

// The game object is told directly before the message goes out, so its own handling has run by the
// time message handlers do.
void TellParentChanged(Vezod::GameObject& gameObject)
{
    gameObject.TransformParentHasChanged();
    MessageData data;
    gameObject.SendMessageAny(kTransformParentChanged, data);
}
}  // namespace

// Sorts a scale into none, uniform or non-uniform, with a separate bit for mirroring. (1, 1,
// 1.00005) counts as no scale, (2, 2, 2) as uniform, and (-1, 1, 1) as non-uniform with the mirror
// bit. (-1, -1, 1) has a positive product, so it is non-uniform without the mirror bit: two
// mirrored axes amount to a rotation.
TransformType ComputeLocalTransformType(const Vector3f& s)
{
    const float e = kTransformTypeEpsilon;
    if (std::fabs(s.x - s.y) <= e && std::fabs(s.y - s.z) <= e)
    {
        // Testing x alone is enough, since y and z were just found to match it within the
        // tolerance.
        if (std::fabs(s.x - 1.0f) <= e)
            return kNoScaleTransform;
        // A uniform mirroring scale behaves as a non-uniform one with odd parity.
        if (s.x < 0.0f)
            return static_cast<TransformType>(kNonUniformScaleTransform | kOddNegativeScaleTransform);
        return kUniformScaleTransform;
    }
    if (s.x * s.y * s.z < 0.0f)
        return static_cast<TransformType>(kNonUniformScaleTransform | kOddNegativeScaleTransform);
    return kNonUniformScaleTransform;
}

// Snaps a value to a neighbouring integer when it lies within 1e-5 of it, working on the magnitude
// and restoring the sign at the end.
static float MakeNice(float x)
{
    float a = std::fabs(x);
    uint32_t bits;
    memcpy(&bits, &a, sizeof(bits));
    // Reads the unbiased exponent from the IEEE 754 bits: 0.75 gives -1 and 8 gives 3. The sign
    // bit is already clear because the bits come from the absolute value.
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    // Beyond 2^24 floats hold integers only (and inf and NaN have exponent 128).
    if (exponent > 23)
        return x;
    float result;
    if (exponent < -23)
        result = 0.0f;
    else
    {
        // 2.999995 splits into 2 and about 0.999995, which is above 0.99999, so it becomes 3. 2.5
        // matches neither limit and stays as it is.
        float integral = std::trunc(a);
        float fraction = a - integral;
        if (fraction < 1e-5f)
            result = integral;
        else if (fraction > 0.99999f)
            result = integral + 1.0f;
        else
            result = a;
    }
    // Restores the sign, so -2.999995 becomes -3. A tiny negative value becomes -0, which compares
    // equal to 0.
    return std::copysign(result, x);
}

Vector3f MakeNice(const Vector3f& value)
{
    return Vector3f(MakeNice(value.x), MakeNice(value.y), MakeNice(value.z));
}

// ---------------------------------------------------------------------------
// Life

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LocalRotation(Quaternionf::identity()), m_LocalPosition(Vector3f::zero), m_LocalScale(Vector3f::one),
      m_SupportsTransformChanged(false), m_CachedTransformMatrix(Matrix4x4f::identity), m_CachedTransformType(0),
      m_HasCachedTransformMatrix(false), m_HasChanged(true), m_PendingChangeMask(kChangePositionRotationScale),
      m_LocalTransformType(kNoScaleTransform), m_Children(label), m_Father(nullptr)
{
}

// The parent and the children are not touched: destruction detaches first.
Transform::~Transform()
{
    ThreadedCleanup();
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    // Has to precede the notification below: a handler that asks for a matrix would otherwise get
    // one chosen by the old scale class.
    RecalculateTransformType();
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    if (IsAttached())
        SendTransformChanged(kChangePositionRotationScale);
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded and cloned transforms are told by their loader; one reset and awoken
    // at run time tells its hierarchy itself.
    if (mode != kDefaultAwakeFromLoad)
        return;
    // The subtree's caches are dropped and the type is refreshed before any message is sent, so
    // handlers that read matrices see the current values.
    SetCacheDirty();
    RecalculateTransformType();
    SendTransformChanged(kChangeSelfInduced | kChangePositionRotationScale);
}

// Reports whether the game object handles kTransformChanged. SupportedMessagesDidChange keeps the
// answer in m_SupportsTransformChanged, so SendTransformChanged tests a bool per transform instead
// of asking the game object each time.
uint32_t Transform::CalculateSupportedMessages()
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kTransformChanged))
        return Vezod::GameObject::kSupportsTransformChanged;
    return 0;
}

void Transform::SupportedMessagesDidChange(int mask)
{
    m_SupportsTransformChanged = (mask & Vezod::GameObject::kSupportsTransformChanged) != 0;
}

// Must follow each write to m_LocalScale. With a stale kNoScaleTransform,
// CalculateLocalTransformMatrix and the inverse functions would leave the scale out.
void Transform::RecalculateTransformType()
{
    m_LocalTransformType = static_cast<uint8_t>(ComputeLocalTransformType(m_LocalScale));
}

// The type is copied along with the scale it was computed from, so no recalculation is needed. The
// cached matrix, the pending mask and the links stay untouched.
void Transform::CopyTRSNoNotification(const Transform& other)
{
    m_LocalRotation = other.m_LocalRotation;
    m_LocalPosition = other.m_LocalPosition;
    m_LocalScale = other.m_LocalScale;
    m_LocalTransformType = other.m_LocalTransformType;
}

// The changes are below 1e-5, so the type stays as it was.
void Transform::MakeEditorValuesLookNice()
{
    m_LocalScale = MakeNice(m_LocalScale);
    m_LocalPosition = MakeNice(m_LocalPosition);
}

// ---------------------------------------------------------------------------
// Local values

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(SafeNormalize(m_LocalRotation)) * kRadiansToDegrees;
}

// Exact compares: == is false for NaN, so a NaN is always stored and sent.
void Transform::SetLocalPosition(const Vector3f& position)
{
    if (m_LocalPosition == position)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kChangePosition);
}

// The rotation is stored as given, without normalizing. The world functions invert rotations by
// conjugation, which is right only for unit quaternions, so other input belongs in
// SetLocalRotationSafe.
void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (m_LocalRotation == rotation)
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangeRotation);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    SetLocalRotation(SafeNormalize(rotation));
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    SetLocalRotation(SafeNormalize(EulerToQuaternion(eulerDegrees * kDegreesToRadians)));
}

// The type is refreshed between the write and the notification, because handlers may ask for
// matrices that depend on it.
void Transform::SetLocalScale(const Vector3f& scale)
{
    if (m_LocalScale == scale)
        return;
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kChangePositionRotationScale);
}

// Does not compare with the old values, so each call notifies the whole subtree, even when nothing
// changed.
void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangePositionRotation);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Normalized before the comparison, because the stored rotation is the normalized one;
    // comparing the raw input would report a change on each call with the same non-unit
    // quaternion.
    Quaternionf normalized = SafeNormalize(rotation);
    bool scaleChanged = !(m_LocalScale == scale);
    if (m_LocalPosition == position && m_LocalRotation == normalized && !scaleChanged)
        return;
    m_LocalPosition = position;
    m_LocalRotation = normalized;
    // With an unchanged scale the type still holds, and the message leaves out the scale bit.
    if (!scaleChanged)
    {
        SendTransformChanged(kChangePositionRotation);
        return;
    }
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kChangePositionRotationScale);
}

// The cached matrix stays valid here although the local position moved. It is dropped only when
// the pending bits are sent, so a batch of writes must end with
// SendTransformChangedToModifiedTransforms or another notification before matrices are read.
void Transform::SetLocalPositionOnCompareWithoutNotification(const Vector3f& position)
{
    if (IsWithinSquaredEpsilon(SqrMagnitude(m_LocalPosition - position)))
        return;
    m_LocalPosition = position;
    m_PendingChangeMask |= kChangePosition;
}

// q and -q are the same rotation.
void Transform::SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation)
{
    // Testing both the difference and the sum catches q and -q: for the same rotation with
    // opposite sign, the sum is about zero while the difference has length 2.
    if (IsWithinSquaredEpsilon(SqrMagnitude(m_LocalRotation - rotation)) ||
        IsWithinSquaredEpsilon(SqrMagnitude(m_LocalRotation + rotation)))
        return;
    m_LocalRotation = rotation;
    m_PendingChangeMask |= kChangeRotation;
}

void Transform::SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale)
{
    if (IsWithinSquaredEpsilon(SqrMagnitude(m_LocalScale - scale)))
        return;
    m_LocalScale = scale;
    RecalculateTransformType();
    m_PendingChangeMask |= kChangeScale;
}

// ---------------------------------------------------------------------------
// World values

Vector3f Transform::GetPosition() const
{
    Vector3f p = m_LocalPosition;
    // Each step takes p from a's child space into the space a itself lives in: scale, then rotate,
    // then translate. With an unrotated parent at (10, 0, 0) with scale 2, a local (1, 0, 0)
    // becomes (2, 0, 0) and then (12, 0, 0).
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p)) + a->m_LocalPosition;
    return p;
}

// Ancestor rotations are multiplied on the left, so the local rotation applies first and the
// root's last. Scales play no part, so mirroring in the chain is not reflected in the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

// Collects pose and combined type in a single walk. Mirrors are counted rather than ORed, so two
// mirrored levels give 2 and leave the mirror bit clear. This spares the second chain walk that
// FixCombinedType would make.
TransformType Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int type = m_LocalTransformType;
    int mirrored = (m_LocalTransformType & kOddNegativeScaleTransform) != 0;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, p)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
        type |= a->m_LocalTransformType;
        mirrored += (a->m_LocalTransformType & kOddNegativeScaleTransform) != 0;
    }
    position = p;
    rotation = q;
    type &= ~kOddNegativeScaleTransform;
    if ((mirrored & 1) != 0)
        type |= kOddNegativeScaleTransform;
    if ((type & kNonUniformScaleTransform) != 0)
        type &= ~kUniformScaleTransform;
    return static_cast<TransformType>(type);
}

static Matrix3x3f LocalRotationAndScale(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    m.Scale(scale);
    return m;
}

// The linear part of the local-to-world transform, without translation. It is built from matrices,
// so it holds the shear that appears when a rotated child sits under a non-uniformly scaled
// parent, which no rotation and scale vector can express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f w = LocalRotationAndScale(m_LocalRotation, m_LocalScale);
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        w = LocalRotationAndScale(a->m_LocalRotation, a->m_LocalScale) * w;
    return w;
}

// Takes the world rotation back out, which leaves scale and shear. Without shear the result is
// diagonal, and GetWorldScaleLossy reads just that diagonal.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f m = GetWorldScale();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

// Local values are relative to the parent, so the inverse of the parent, not of this transform, is
// applied. For a root, world and local coincide.
Vector3f Transform::WorldToLocalPosition(const Vector3f& position) const
{
    return m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

Quaternionf Transform::WorldToLocalRotation(const Quaternionf& rotation) const
{
    return m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    // The comparison is made in local space, on the value that is stored, so the conversion runs
    // even when the position turns out unchanged.
    Vector3f local = WorldToLocalPosition(position);
    if (m_LocalPosition == local)
        return;
    m_LocalPosition = local;
    SendTransformChanged(kChangePosition);
}

// Leaves the cached matrix and the pending mask alone. The caller has to notify, or call
// SetCacheDirty, before matrices of this subtree are read again.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = WorldToLocalPosition(position);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset)
{
    SetPosition(TransformPointWithLocalOffset(worldPoint, localOffset));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Quaternionf local = WorldToLocalRotation(rotation);
    if (m_LocalRotation == local)
        return;
    m_LocalRotation = local;
    SendTransformChanged(kChangeRotation);
}

// Normalizes after the conversion, so drift from the ancestors' rotations is removed as well as
// that of the input.
void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    Quaternionf local = SafeNormalize(WorldToLocalRotation(rotation));
    if (m_LocalRotation == local)
        return;
    m_LocalRotation = local;
    SendTransformChanged(kChangeRotation);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    m_LocalRotation = WorldToLocalRotation(rotation);
}

// Shared body of the four pose setters. Both conversions read only the ancestors, so storing the
// position first does not affect the rotation. There is no comparison, so the notifying forms send
// on each call. The silent ones record nothing in the pending mask.
template<bool kNormalize, bool kNotify>
void Transform::SetPositionAndRotationInternal(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = WorldToLocalPosition(position);
    Quaternionf local = WorldToLocalRotation(rotation);
    m_LocalRotation = kNormalize ? SafeNormalize(local) : local;
    if (kNotify)
        SendTransformChanged(kChangePositionRotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<false, true>(position, rotation);
}

void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<true, true>(position, rotation);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<false, false>(position, rotation);
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<true, false>(position, rotation);
}

void Transform::SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& worldRotationAndScale)
{
    // The local scale is set to one so that the matrix taken next holds this transform's rotation
    // and all of its ancestors, but not its old scale.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    // With W as the world matrix without the own scale, the wanted matrix is W * S, so S is
    // inverse(W) * wanted. If W is twice the identity and the wanted matrix six times it, the
    // local scale is 3 on each axis. Off-diagonal terms are shear and are discarded by the next
    // line.
    Matrix3x3f local = inverse * worldRotationAndScale;
    m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    RecalculateTransformType();
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    SetWorldRotationAndScaleWithoutNotification(worldRotationAndScale);
    SendTransformChanged(kChangePositionRotationScale);
}

// Expects a unit axis. With an axis of length 2 and a quarter turn, normalizing the result would
// give a turn of about 127 degrees instead of 90. The final Normalize only stops rounding errors
// from building up over repeated calls.
void Transform::ApplyRotateAround(const Vector3f& localAxis, float angle)
{
    float s = std::sin(angle * 0.5f);
    // Half-angle form in x, y, z, w order: half a turn (pi) around (0, 1, 0) gives about (0, 1, 0,
    // 0). Multiplying it on the right makes the axis count in this transform's own frame.
    Quaternionf r(localAxis.x * s, localAxis.y * s, localAxis.z * s, std::cos(angle * 0.5f));
    m_LocalRotation = Normalize(m_LocalRotation * r);
    SendTransformChanged(kChangeRotation);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    ApplyRotateAround(localAxis, angle);
}

void Transform::RotateAroundLocalSafe(const Vector3f& localAxis, float angle)
{
    float squaredLength = SqrMagnitude(localAxis);
    // An axis too short to give a direction leaves the rotation alone and sends no message.
    if (squaredLength <= Vector3f::epsilon)
        return;
    ApplyRotateAround(localAxis / std::sqrt(squaredLength), angle);
}

// The world axis is first expressed in this transform's own frame, since ApplyRotateAround expects
// a local axis. Only rotations take part in that conversion, so a unit axis stays a unit axis
// under scaled ancestors.
void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    ApplyRotateAround(InverseTransformDirection(worldAxis), angle);
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float angle)
{
    RotateAroundLocalSafe(InverseTransformDirection(worldAxis), angle);
}

// Starts at this transform, unlike GetPosition, which starts at the parent: the point is given in
// this transform's own space, so its own scale, rotation and position apply too.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        p = RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, p)) + t->m_LocalPosition;
    return p;
}

// As TransformPoint, but without the translations, so it suits offsets and sizes; scaling can
// change the length.
Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    Vector3f v = vector;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        v = RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, v));
    return v;
}

// Applies rotation only, so neither scale nor position affects the result and the length is kept
// while the rotations are unit quaternions.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

// Undoes the chain in reverse: the recursion first brings the point from world space into the
// parent's space, then this level removes translation, rotation and scale. With position (10, 0,
// 0), scale 2 and no rotation, a root maps (12, 0, 0) to (1, 0, 0). Recursion depth equals the
// depth of the hierarchy.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f p = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
    p = RotateVectorByQuat(Conjugate(m_LocalRotation), p - m_LocalPosition);
    // A scale classed as none is within 1e-4 of one and is skipped. An axis with scale 0 gives 0
    // for that component.
    if (m_LocalTransformType != kNoScaleTransform)
        p = Scale(p, SafeReciprocal(m_LocalScale));
    return p;
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    Vector3f v = m_Father != nullptr ? m_Father->InverseTransformVector(vector) : vector;
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v);
    if (m_LocalTransformType != kNoScaleTransform)
        v = Scale(v, SafeReciprocal(m_LocalScale));
    return v;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Gives the position this transform must take for its local offset to land on point.
// TransformPoint(localOffset) - GetPosition() is the offset in world space, and it is subtracted
// from point: for an offset that reaches (0, 2, 0) in world space and a point (5, 5, 5), the
// result is (5, 3, 5).
Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& localOffset) const
{
    return point - TransformPoint(localOffset) + GetPosition();
}

// ---------------------------------------------------------------------------
// Matrices

TransformType Transform::CalculateLocalTransformMatrix(Matrix4x4f& matrix) const
{
    // The shorter form ignores m_LocalScale altogether, so it relies on the type matching the
    // current scale.
    if (m_LocalTransformType == kNoScaleTransform)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return static_cast<TransformType>(m_LocalTransformType);
}

TransformType Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return static_cast<TransformType>(m_CachedTransformType);
    }

    // This transform and its uncached ancestors, nearest first, up to the first
    // cached ancestor or the root.
    const Transform* chain[kMaxCachedChain];
    // For a transform with 40 uncached ancestors, the chain takes this one and the nearest 30. The
    // base is then the 31st ancestor, whose matrix the iterative walk builds from itself and the
    // nine above it.
    int count = 0;
    const Transform* base = this;
    while (base != nullptr && !base->m_HasCachedTransformMatrix && count < kMaxCachedChain)
    {
        chain[count++] = base;
        base = base->m_Father;
    }
    // A deeper chain starts from its next ancestor, computed (and cached) by the
    // iterative walk, so the stack array never overflows.
    int accumulated = 0;
    if (base != nullptr && !base->m_HasCachedTransformMatrix)
    {
        Matrix4x4f unused;
        accumulated = base->CalculateTransformMatrixIterative(unused);
    }

    // Runs from the topmost collected transform down to this one, so the parent's cached matrix is
    // ready when its child is multiplied. With base null, x is a root and its local matrix is
    // already its world matrix.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& x = *chain[i];
        Matrix4x4f local;
        x.CalculateLocalTransformMatrix(local);
        int type = x.m_LocalTransformType | accumulated;
        if (base != nullptr)
        {
            // The 3x4 product relies on both matrices being affine, with a last row of 0, 0, 0, 1.
            MultiplyMatrices3x4(base->m_CachedTransformMatrix, local, x.m_CachedTransformMatrix);
            type |= base->m_CachedTransformType;
        }
        else
            x.m_CachedTransformMatrix = local;
        accumulated = type;
        x.m_CachedTransformType = static_cast<uint8_t>(FixCombinedType(type, x));
        x.m_HasCachedTransformMatrix = true;
        base = &x;
    }
    // chain[0] is this transform and was filled last, so its cache now holds the result.
    matrix = m_CachedTransformMatrix;
    return static_cast<TransformType>(m_CachedTransformType);
}

TransformType Transform::CalculateTransformMatrixIterative(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        matrix = m_CachedTransformMatrix;
        return static_cast<TransformType>(m_CachedTransformType);
    }
    int type = CalculateLocalTransformMatrix(matrix);
    // Works upwards, putting each ancestor's local matrix on the left. A cached ancestor already
    // covers everything above it, so the walk ends there. Ancestors passed on the way are not
    // cached, which suits reading a single deep transform.
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        Matrix4x4f product;
        if (a->m_HasCachedTransformMatrix)
        {
            MultiplyMatrices3x4(a->m_CachedTransformMatrix, matrix, product);
            matrix = product;
            type |= a->m_CachedTransformType;
            break;
        }
        Matrix4x4f local;
        type |= a->CalculateLocalTransformMatrix(local);
        MultiplyMatrices3x4(local, matrix, product);
        matrix = product;
    }
    m_CachedTransformMatrix = matrix;
    m_CachedTransformType = static_cast<uint8_t>(FixCombinedType(type, *this));
    m_HasCachedTransformMatrix = true;
    return static_cast<TransformType>(type);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

// Multiplies inverses in the opposite order of the forward chain: the parent's world-to-local
// matrix applies first, then the inverse pose, then the reciprocal scale. It is rebuilt through
// the ancestors on each call, so loops should keep the result.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalTransformType != kNoScaleTransform)
    {
        Matrix4x4f scale;
        scale.SetScale(SafeReciprocal(m_LocalScale));
        m = scale * m;
    }
    if (m_Father != nullptr)
        m = m * m_Father->GetWorldToLocalMatrix();
    return m;
}

// Scale is left out of the matrix, but the position still includes the effect of the ancestors'
// scales, so the origin lands where the object really is.
void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTR(position, rotation);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixNoScale(matrix);
    return matrix;
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTRInverse(position, rotation);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetWorldToLocalMatrixNoScale(matrix);
    return matrix;
}

// The matrix carries no scale, while the returned type still describes the scales of the chain.
TransformType Transform::CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    TransformType type = GetPositionAndRotationWithTransformType(position, rotation);
    matrix.SetTR(position, rotation);
    return type;
}

static void ClearTranslation(Matrix4x4f& matrix)
{
    matrix[12] = 0.0f;
    matrix[13] = 0.0f;
    matrix[14] = 0.0f;
}

// The world matrix is pose * delta, so multiplying by the inverse pose leaves the delta. Without
// scale in the chain the answer is the identity, and the second walk up the parents is skipped.
TransformType Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    TransformType type = CalculateTransformMatrix(world);
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        matrix.SetIdentity();
        return type;
    }
    Matrix4x4f inversePose;
    GetWorldToLocalMatrixNoScale(inversePose);
    matrix = inversePose * world;
    ClearTranslation(matrix);
    return type;
}

// matrix is both input and output: scaleOnly must be taken from it before the last line replaces
// it with the plain pose.
void Transform::CalculateScaleOnlyMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleOnly) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inversePose;
    inversePose.SetTRInverse(position, rotation);
    scaleOnly = inversePose * matrix;
    ClearTranslation(scaleOnly);
    matrix.SetTR(position, rotation);
}

// ---------------------------------------------------------------------------
// Change notification

void Transform::SendTransformChanged(int mask)
{
    // Pending bits are taken and cleared before any message goes out, so bits that a handler adds
    // meanwhile are kept for the next send instead of being wiped.
    int pending = m_PendingChangeMask;
    m_PendingChangeMask = 0;
    int full = mask | pending;
    // Pending bits mean the transform changed by itself, not only through an ancestor.
    int own = pending != 0 ? (full & ~kChangeFromAncestor) : full;
    // Dropped before the messages, so a handler that reads the matrix gets one rebuilt from the
    // new values. The descendants' caches are dropped later, when the loop below reaches them.
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;

    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        // m_SupportsTransformChanged limits only the general message. A parent change is reported
        // on either path.
        if (m_SupportsTransformChanged)
        {
            MessageData data;
            data.SetInt(own);
            gameObject->SendMessageAny(kTransformChanged, data);
            if ((own & (kChangeParent | kChangeSiblingOrder)) != 0)
                TellParentChanged(*gameObject);
        }
        else if ((own & kChangeParent) != 0)
            TellParentChanged(*gameObject);
    }

    // Handlers may edit the hierarchy: the list is re-read on every step.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendTransformChanged(full | kChangeFromAncestor | kChangePosition);
}

// Stops descending at the first transform with pending bits, because SendTransformChanged visits
// its whole subtree and merges the pending bits it finds there. Going on below it would message
// those transforms twice.
void Transform::SendTransformChangedToModifiedTransforms()
{
    if (m_PendingChangeMask != 0)
    {
        SendTransformChanged(m_PendingChangeMask);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendTransformChangedToModifiedTransforms();
}

// The descendants must be included, because their cached matrices contain this transform's values.
// Pending bits are kept, so a later send still reports them.
void Transform::SetCacheDirty()
{
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SetCacheDirty();
}

void Transform::SendBeforeParentingChanged()
{
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kBeforeTransformParentChanged, data);
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendBeforeParentingChanged();
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->BroadcastMessageAny(message, data);
}

// ---------------------------------------------------------------------------
// Serialization

namespace
{
// The value fields are flagged 0x800; their types add their own node flag.
constexpr TransferMetaFlags kTransformValueMetaFlags = static_cast<TransferMetaFlags>(0x800);
constexpr TransferMetaFlags kChildrenMetaFlags = static_cast<TransferMetaFlags>(0x10041);
constexpr TransferMetaFlags kFatherMetaFlags = static_cast<TransferMetaFlags>(0x10001);
}  // namespace

// The local values are transferred before the completion step, which derives the scale type from
// the scale just read.
template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kTransformValueMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kTransformValueMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kTransformValueMetaFlags);
    CompleteTransformTransfer(transfer);
}

template<class TransferFunction>
void Transform::CompleteTransformTransfer(TransferFunction& transfer)
{
    if (transfer.IsReading())
        RecalculateTransformType();
    // Cloning copies values only and links the copied hierarchy itself.
    if (HasFlag(transfer.GetFlags(), kTransferInMemoryCopy))
        return;

    typedef std::vector<ImmediatePtr<Transform> > StoredChildren;
    StoredChildren children;
    // When writing, the list is filled from the live children; when reading, it starts empty and
    // the transfer fills it.
    if (!transfer.IsReading())
    {
        children.reserve(m_Children.size());
        for (Transform* child : m_Children)
            children.push_back(ImmediatePtr<Transform>(child));
    }
    ImmediatePtr<Transform> father(m_Father);
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    // A layout without a field (read tolerantly) keeps what the transform had.
    bool childrenStored = transfer.DidReadLastProperty();
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
    bool fatherStored = transfer.DidReadLastProperty();
    // Only a pass that reads references goes on to change the links; writing and other passes
    // leave m_Children and m_Father as they are.
    if (!transfer.IsReadingPPtr())
        return;

    bool threaded = HasFlag(transfer.GetFlags(), kTransferOnLoadingThread);
    if (childrenStored)
    {
        // A child that resolves to no transform is dropped here, with the error the
        // repair after loading gives: an on-demand load runs no repair, and every
        // reader of the children may then rely on each entry being a transform.
        m_Children.clear();
        if (!m_Children.reserve(children.size()))
            return;
        for (const ImmediatePtr<Transform>& child : children)
        {
            Object* resolved = Vezod::ResolveReadReference(child.GetInstanceID(), kTransformClassID, threaded);
            if (resolved != nullptr)
                m_Children.push_back(static_cast<Transform*>(resolved));
            else
                DebugStringToFile("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__, kError, GetInstanceID());
        }
    }
    // A reference that resolves to nothing leaves m_Father null, which makes this transform a
    // root.
    if (fatherStored)
        m_Father = static_cast<Transform*>(Vezod::ResolveReadReference(father.GetInstanceID(), kTransformClassID, threaded));
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Transform)

// ---------------------------------------------------------------------------
// Repairs after loading

static void ZeroNonFinite(float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!IsFinite(values[i]))
            values[i] = 0.0f;
    }
}

void Transform::CheckConsistency()
{
    // The order of the repairs matters: non-finite values go first, since a single NaN would
    // spread through the normalization to all components, and the type is computed from the
    // cleaned scale.
    Super::CheckConsistency();
    ZeroNonFinite(m_LocalRotation.GetPtr(), 4);
    ZeroNonFinite(m_LocalPosition.GetPtr(), 3);
    ZeroNonFinite(m_LocalScale.GetPtr(), 3);
    // A rotation whose components were all zeroed becomes the identity.
    m_LocalRotation = SafeNormalize(m_LocalRotation);
    RecalculateTransformType();

    // The parent's list lacks this child although the child names that parent, so the link is
    // completed by adding the child at the end.
    if (m_Father != nullptr && m_Father->Find(this) == m_Father->end())
        m_Father->m_Children.push_back(this);

    for (size_t i = 0; i < m_Children.size();)
    {
        // After a removal the entry now at the same index is examined next.
        if (!RepairChildEntry(i))
            ++i;
    }
}

// True when the entry at index was removed.
bool Transform::RepairChildEntry(size_t index)
{
    Transform* child = m_Children[index];
    if (child == nullptr)
    {
        m_Children.erase(m_Children.begin() + index);
        DebugStringToFile("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return true;
    }
    // The child's own parent pointer decides: a child listed by A and B whose m_Father is B is
    // removed from A's list. The entry is erased before logging, but child still points to the
    // transform, so its ID can be reported.
    if (child->m_Father != this && child->m_Father != nullptr)
    {
        m_Children.erase(m_Children.begin() + index);
        DebugStringToFile("CheckConsistency: Transform child has another parent", 0, __FILE__, __LINE__, kError,
                          child->GetInstanceID());
        return true;
    }
    bool removed = false;
    // Keeps the entry at index and erases later copies: A, B, A, C becomes A, B, C. After an erase
    // j stays, because the next entry has moved into its place. The function still returns false,
    // since the entry at index itself remains and the caller must step past it.
    for (size_t j = index + 1; j < m_Children.size();)
    {
        if (m_Children[j] == child)
        {
            m_Children.erase(m_Children.begin() + j);
            removed = true;
        }
        else
            ++j;
    }
    if (removed)
        DebugStringToFile("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                          0, __FILE__, __LINE__, kError, child->GetInstanceID());
    return false;
}

void RegisterClass_Transform()
{
    RegisterInitializeClassCallback(kTransformClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
}
static CoreClassRegistration s_TransformRegistration(kTransformClassID, RegisterClass_Transform);
