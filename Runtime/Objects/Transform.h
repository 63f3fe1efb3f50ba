// The hierarchy node of every game object: local position, rotation and scale
// relative to the parent, the parent and the ordered children.
//
// Only local values are stored. World values (position, rotation, scale, points
// and directions) are derived on demand by walking the parent chain with
// quaternion arithmetic; the one stored world value is the cached local-to-world
// matrix, valid until the next change notification on this transform or an
// ancestor. Setters compare before they write, so an unchanged value sends no
// notification; the ...WithoutNotification setters never notify and the
// ...OnCompareWithoutNotification ones only record the change in the pending
// mask, sent later in one pass (SendTransformChangedToModifiedTransforms).
//
// Parent and children are kept as resolved pointers: every world read follows
// them, so they must not cost an instance-ID lookup. In files they are stored as
// object references.
//
// Main thread only. Filling the matrix cache mutates transforms from const
// getters without a lock.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

class Transform : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Transform, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    typedef dynamic_array<Transform*> TransformComList;
    typedef TransformComList::iterator iterator;
    typedef TransformComList::const_iterator const_iterator;

    // The change mask carried by "OnTransformChanged".
    enum ChangeMask
    {
        kChangePosition = 0x01,
        kChangeRotation = 0x02,
        kChangeScale = 0x08,
        kChangeAnimatePhysics = 0x10,
        kChangeParent = 0x20,
        kChangeSelfInduced = 0x40,
        kChangeSiblingOrder = 0x80,
        kChangeFromAncestor = 0x100,
        kChangePositionRotation = kChangePosition | kChangeRotation,
        kChangePositionRotationScale = kChangePosition | kChangeRotation | kChangeScale
    };

    enum SetParentOption
    {
        // Restore the world position, rotation and scale after the move.
        kKeepWorldPose = 1,
        // Keep the local values: the world pose follows the new parent.
        kKeepLocalValues = 2,
        // Change only the lists and the parent: no messages, no pose restoring.
        kNoParentNotification = 8
    };

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs after loading: non-finite values become 0, broken child links go.
    void CheckConsistency() override;
    void Reset() override;
    uint32_t CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;

    // The hierarchy part of Transfer (children, parent and the type recomputed on
    // reading); a derived class's Transfer runs it through Transform::Transfer.
    template<class TransferFunction>
    void CompleteTransformTransfer(TransferFunction& transfer);

    // -----------------------------------------------------------------------
    // Local values

    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    // Degrees.
    Vector3f GetLocalEulerAngles() const;
    TransformType GetLocalTransformType() const { return static_cast<TransformType>(m_LocalTransformType); }

    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    // Degrees.
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);
    // Notifies position, rotation and scale.
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // For writers of many transforms (animation): no notification; a change of
    // more than 1e-5 is written and recorded in the pending mask.
    void SetLocalPositionOnCompareWithoutNotification(const Vector3f& position);
    void SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale);

    void RecalculateTransformType();
    // Copies the local values and type only (cloning).
    void CopyTRSNoNotification(const Transform& other);
    // Snaps near-integer components of scale and position; no notification.
    void MakeEditorValuesLookNice();

    // -----------------------------------------------------------------------
    // World values (walk the parent chain; no cache)

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformType GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    // Shear is dropped: exact only when no rotated ancestor scales non-uniformly.
    Vector3f GetWorldScaleLossy() const;

    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    // Places this transform so that its local point offset lies at world point.
    void SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localOffset);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // The local scale that gives the wanted world rotation-and-scale; the rotation
    // is kept and shear is dropped.
    void SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& worldRotationAndScale);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

    // Angles in radians.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    void RotateAroundLocalSafe(const Vector3f& localAxis, float angle);
    void RotateAround(const Vector3f& worldAxis, float angle);
    void RotateAroundSafe(const Vector3f& worldAxis, float angle);

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& localOffset) const;

    // -----------------------------------------------------------------------
    // Matrices

    // Through the cache: fills the cache of this transform and its uncached
    // ancestors (up to 31 at a time; deeper chains start from an iterative base).
    TransformType CalculateTransformMatrix(Matrix4x4f& matrix) const;
    // Caches this transform only.
    TransformType CalculateTransformMatrixIterative(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    TransformType CalculateLocalTransformMatrix(Matrix4x4f& matrix) const;
    // Not cached.
    Matrix4x4f GetWorldToLocalMatrix() const;
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    TransformType CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const;
    // The scale and shear left in the object's own frame; identity without scale.
    TransformType CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const;
    // scaleOnly := TRInverse(world pose) * matrix without translation; matrix := TR(world pose).
    void CalculateScaleOnlyMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleOnly) const;

    bool HasCachedTransformMatrix() const { return m_HasCachedTransformMatrix; }

    // -----------------------------------------------------------------------
    // Change notification

    // Tells this transform's game object and, depth first, every descendant's.
    void SendTransformChanged(int mask);
    // Sends the pending masks of this subtree's transforms that have one.
    void SendTransformChangedToModifiedTransforms();
    // Invalidates the matrix cache of this subtree; no message.
    void SetCacheDirty();
    void SendBeforeParentingChanged();
    // To this transform's game object, then depth first to every descendant's.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    bool GetChangedFlag() const { return m_HasChanged; }
    // Only scripts clear it.
    void SetChangedFlag(bool changed) { m_HasChanged = changed; }
    int GetPendingChangeMask() const { return m_PendingChangeMask; }
    // Marks changes made without notification, for the next change message.
    void AddPendingChangeMask(int mask) { m_PendingChangeMask = uint8_t(m_PendingChangeMask | mask); }
    bool GetSupportsTransformChanged() const { return m_SupportsTransformChanged; }

    // -----------------------------------------------------------------------
    // Hierarchy

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    const_iterator begin() const { return m_Children.begin(); }
    const_iterator end() const { return m_Children.end(); }
    // Direct access for loaders, cloning and destruction, which keep the links
    // consistent themselves.
    TransformComList& GetChildrenInternal() { return m_Children; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }

    // True when the transform now has that parent. Refused (false) while either
    // game object is being destroyed, while either parent's game object is being
    // activated (logged), and for cycles.
    bool SetParent(Transform* newParent, SetParentOption option = kKeepWorldPose);
    // Detaches from the parent's list (before destruction). The parent reference
    // is cleared too: the former parent may be destroyed first.
    void RemoveFromParent(bool notify);
    // A negative index or one past the end means the last place.
    void SetSiblingIndexInternal(int index, bool notify);
    // Right after the sibling, or first for null.
    void MoveAfter(Transform* sibling);
    int GetOrder() const;
    Transform* FindPreviousSibling() const;
    // The position of child in m_Children, or end().
    iterator Find(const Transform* child);
    // Removes the first entry of child, keeping the order of the rest.
    void ClearChild(Transform* child);
    void ClearChildrenParentPointer();
    void UpdateAllChildrenOrders() {}
    Transform& GetRoot();
    const Transform& GetRoot() const;

protected:
    void ThreadedCleanup() {}

    // A derived transform whose world pose includes more than position, rotation
    // and scale (the rect layout) records it before a re-parent and restores it
    // after one that keeps the world pose.
    struct ReparentWorldSpace
    {
        Vector3f position;
        Rectf rect;
    };
    virtual void GetWorldSpaceForReparent(ReparentWorldSpace& record) const { (void)record; }
    virtual void SetWorldSpaceAfterReparent(const ReparentWorldSpace& record) { (void)record; }

    // Writes the local value and notifies when it differs (exact compare; NaN
    // always counts as different).
    template<bool kNormalize, bool kNotify>
    void SetPositionAndRotationInternal(const Vector3f& position, const Quaternionf& rotation);
    Quaternionf WorldToLocalRotation(const Quaternionf& rotation) const;
    Vector3f WorldToLocalPosition(const Vector3f& position) const;
    void ApplyRotateAround(const Vector3f& localAxis, float angle);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    bool m_SupportsTransformChanged;
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable uint8_t m_CachedTransformType;
    mutable bool m_HasCachedTransformMatrix;
    bool m_HasChanged;
    uint8_t m_PendingChangeMask;
    uint8_t m_LocalTransformType;
    TransformComList m_Children;
    Transform* m_Father;

private:
    void RemoveFromChildList(Transform* child);
    bool RepairChildEntry(size_t index);
};

// The transform of a game object (its first entry of class Transform or
// RectTransform), or null.
inline Transform* QueryTransform(const Vezod::GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentTransform());
}

// Classification of a local scale with epsilon 1e-4.
TransformType ComputeLocalTransformType(const Vector3f& scale);
// Components within 1e-5 of an integer become that integer; magnitudes of 2^24
// and more are kept, below 2^-23 become 0.
Vector3f MakeNice(const Vector3f& value);

// Number of ancestors.
int GetTransformDepth(const Transform& transform);
// True when candidate is transform or one of its ancestors.
bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate);
bool IsChildOrSameTransform(const Transform* transform, const Transform* candidate);

// Slash-separated name paths. ".." climbs to the parent; a leading "/" makes the
// path absolute (root game objects only). Null on every failure.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly = false);
Transform* FindActiveTransformWithPath(const char* path);
// The names from below root (or the top of the hierarchy) down to transform,
// joined with "/"; empty for root itself or null.
std::string CalculateTransformPath(const Transform* transform, const Transform* root);
void AppendTransformPath(std::string& path, const char* name);
// Depth-first pre-order, starting with transform itself.
Transform* FindTransformWithName(Transform* transform, const char* name);
