/*
 * Combines the tracked node poses with the pose each camera Transform had before VR drove it.
 * VRInputOculus::Update fills m_Positions and m_Rotations, and the getters then place those raw
 * poses on a Transform's stored reference or build a view matrix from both. A reference is
 * captured once and kept until ResetAllReferenceTransforms, because a driven camera's local pose
 * already contains tracking and capturing it again would apply the tracking twice.
 */
#include "Runtime/VR/VRInput.h"

#include <cmath>

#include "Runtime/Objects/Transform.h"
#include "Runtime/VR/OVRPlugin.h"

namespace
{
const Quaternionf kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);

const VRInput::ReferenceTransform& IdentityReference()
{
    static const VRInput::ReferenceTransform s_Identity = {Vector3f(0.0f, 0.0f, 0.0f), kIdentityRotation, Matrix4x4f::identity};
    return s_Identity;
}

bool IsNode(VRNode node) { return node >= 0 && node < VRInput::kNodeCount; }

Transform* Resolve(PPtr<Transform> transform)
{
    return transform.GetInstanceID() != 0 ? static_cast<Transform*>(transform) : nullptr;
}

// The node offset is turned by the reference rotation before the reference position is added. With
// a reference at (0, 1, 0) turned 90 degrees about y, a node at (0, 0, 1) lands at (1, 1, 0).
inline Vector3f PositionOnReference(const VRInput::ReferenceTransform& reference, const Vector3f& position)
{
    return reference.localPosition + RotateVectorByQuat(reference.localRotation, position);
}

inline Quaternionf RotationOnReference(const VRInput::ReferenceTransform& reference, const Quaternionf& rotation)
{
    return reference.localRotation * rotation;
}

// The inverse is built from position and rotation alone, so the Transform's own local scale never
// enters the view matrix.
VRInput::ReferenceTransform CaptureReference(const Transform& transform)
{
    VRInput::ReferenceTransform reference;
    reference.localPosition = transform.GetLocalPosition();
    reference.localRotation = transform.GetLocalRotation();
    reference.inverseLocalMatrix.SetTRInverse(reference.localPosition, reference.localRotation);
    return reference;
}

// Besides NaN and infinity this rejects an all-zero quaternion, which has no direction and could
// not be normalised in Update.
bool IsFinite(const ovrpPosef& pose)
{
    const float values[] = {pose.qx, pose.qy, pose.qz, pose.qw, pose.px, pose.py, pose.pz};
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return pose.qx != 0.0f || pose.qy != 0.0f || pose.qz != 0.0f || pose.qw != 0.0f;
}
}  // namespace

VRInput::VRInput()
{
    ResetAllReferenceTransforms();
}

void VRInput::ResetAllReferenceTransforms()
{
    // Poses are written back before the map is cleared, since the map holds the only copy of them.
    // Entries whose Transform no longer resolves are skipped.
    for (auto& entry : m_ReferenceTransforms)
    {
        if (Transform* transform = Resolve(entry.first))
        {
            transform->SetLocalPosition(entry.second.localPosition);
            transform->SetLocalRotation(entry.second.localRotation);
        }
    }
    m_ReferenceTransforms.clear();
    // The slots point into the map's entries, so they must go whenever the map is cleared.
    m_ReferenceSlots.clear();
    for (int i = 0; i < kNodeCount; ++i)
    {
        m_Positions[i] = Vector3f(0.0f, 0.0f, 0.0f);
        m_Rotations[i] = kIdentityRotation;
    }
}

void VRInput::InsertReferenceTransformIfNecessary(PPtr<Transform> pointer)
{
    Transform* transform = Resolve(pointer);
    if (transform == nullptr || m_ReferenceTransforms.count(pointer) != 0)
        return;
    m_ReferenceTransforms.insert(std::make_pair(pointer, CaptureReference(*transform)));
}

void VRInput::PlaceNodeOnReference(VRNode node, Transform& transform, size_t slot, Vector3f& position, Quaternionf& rotation)
{
    const int instanceID = transform.GetInstanceID();
    const ReferenceTransform* reference = nullptr;
    // The instance ID check catches a slot that now belongs to another camera, for example after
    // the caller's list has shifted by one.
    if (slot < m_ReferenceSlots.size() && m_ReferenceSlots[slot].second != nullptr && m_ReferenceSlots[slot].first == instanceID)
        reference = m_ReferenceSlots[slot].second;
    else
    {
        const PPtr<Transform> pointer(&transform);
        // lower_bound gives both the match and the insertion hint, so a new Transform costs one
        // search instead of two.
        auto it = m_ReferenceTransforms.lower_bound(pointer);
        if (it == m_ReferenceTransforms.end() || it->first != pointer)
            it = m_ReferenceTransforms.emplace_hint(it, pointer, CaptureReference(transform));
        reference = &it->second;
        if (slot >= m_ReferenceSlots.size())
            m_ReferenceSlots.resize(slot + 1, std::make_pair(0, nullptr));
        m_ReferenceSlots[slot] = std::make_pair(instanceID, reference);
    }
    // The reference has been captured by now even for an invalid node; only the output falls back
    // to zero and identity.
    if (!IsNode(node))
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        rotation = kIdentityRotation;
        return;
    }
    position = PositionOnReference(*reference, m_Positions[node]);
    rotation = RotationOnReference(*reference, m_Rotations[node]);
}

const VRInput::ReferenceTransform& VRInput::GetReferenceTransform(PPtr<Transform> transform) const
{
    const auto it = m_ReferenceTransforms.find(transform);
    return it != m_ReferenceTransforms.end() ? it->second : IdentityReference();
}

Vector3f VRInput::GetLocalPosition(VRNode node, PPtr<Transform> transform) const
{
    if (!IsNode(node))
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (Resolve(transform) == nullptr)
        return m_Positions[node];
    return PositionOnReference(GetReferenceTransform(transform), m_Positions[node]);
}

Quaternionf VRInput::GetLocalRotation(VRNode node, PPtr<Transform> transform) const
{
    if (!IsNode(node))
        return kIdentityRotation;
    if (Resolve(transform) == nullptr)
        return m_Rotations[node];
    return RotationOnReference(GetReferenceTransform(transform), m_Rotations[node]);
}

// Factors are appended on the right, so a world point passes through them in reverse: parent,
// reference inverse, node inverse, then the z flip.
Matrix4x4f VRInput::GetWorldToCameraMatrix(VRNode node, PPtr<Transform> pointer) const
{
    // Camera space looks down -z.
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (IsNode(node))
    {
        Matrix4x4f rotation;
        // The conjugate is the inverse only for a unit quaternion, so node rotations must be kept
        // normalised.
        QuaternionToMatrix(Conjugate(m_Rotations[node]), rotation);
        m *= rotation;
        m.Translate(-m_Positions[node]);
    }
    if (Transform* transform = Resolve(pointer))
    {
        m *= GetReferenceTransform(pointer).inverseLocalMatrix;
        if (Transform* parent = transform->GetParent())
        {
            // The eye offsets are in the parent's scaled space; the parent's
            // matrix below carries no scale, so the translation takes it here.
            const Vector3f scale = parent->GetWorldScaleLossy();
            // With a parent scaled by 2, an eye offset of 0.03 becomes 0.06 world units.
            m.m_Data[12] *= scale.x;
            m.m_Data[13] *= scale.y;
            m.m_Data[14] *= scale.z;
            m *= parent->GetWorldToLocalMatrixNoScale();
        }
    }
    return m;
}

// Each eye position is first turned into that eye's own axes, so the result does not depend on
// where the head faces. Eyes at x -0.032 and 0.032 with identity rotations give 0.064.
float VRInput::GetEyeSeparation() const
{
    const float x0 = RotateVectorByQuat(Conjugate(m_Rotations[0]), m_Positions[0]).x;
    const float x1 = RotateVectorByQuat(Conjugate(m_Rotations[1]), m_Positions[1]).x;
    return std::fabs(x1 - x0);
}

void VRInput::SetNodePose(VRNode node, const Vector3f& position, const Quaternionf& rotation)
{
    if (!IsNode(node))
        return;
    m_Positions[node] = position;
    m_Rotations[node] = rotation;
}

void VRInputOculus::Update(unsigned int frameIndex)
{
    if (m_Plugin == nullptr)
        return;
    m_Plugin->ovrp_Update(frameIndex);
    for (int eye = 0; eye < 2; ++eye)
    {
        const ovrpPosef pose = m_Plugin->ovrp_GetEyePose(eye);
        // A tracker that lost the headset may report garbage: the last good pose stays.
        if (!IsFinite(pose))
            continue;
        // Right-handed plug-in axes to the engine's left-handed ones.
        m_Positions[eye] = Vector3f(pose.px, pose.py, -pose.pz);
        // Mirroring z negates the x and y parts of the quaternion and keeps z and w, matching the
        // negated z of the position.
        m_Rotations[eye] = Normalize(Quaternionf(-pose.qx, -pose.qy, pose.qz, pose.qw));
    }
    const Vector3f middle = (m_Positions[0] + m_Positions[1]) * 0.5f;
    m_Positions[kVRNodeHead] = middle;
    m_Positions[kVRNodeCenterEye] = middle;

    const Quaternionf r0 = m_Rotations[0];
    Quaternionf r1 = m_Rotations[1];
    // A quaternion and its negation are the same rotation. Without the flip, r1 equal to -r0 would
    // blend to zero instead of r0.
    if (Dot(r0, r1) < 0.0f)
        r1 = -r1;
    Quaternionf blend = r0 + (r1 - r0) * 0.5f;
    const float length = Magnitude(blend);
    // For unit inputs the flip keeps the length at about 0.707 or more, so identity is used only
    // for degenerate rotations.
    blend = length > 1e-6f ? blend / length : kIdentityRotation;
    m_Rotations[kVRNodeHead] = blend;
    m_Rotations[kVRNodeCenterEye] = blend;
}
