// The tracked poses of the four VR nodes, relative to the tracking origin, and
// per camera Transform that VR drives the local pose it had when VR first
// drove it (its reference). From both come camera-relative poses, per-eye
// world-to-camera matrices and the distance between the eyes. Main thread only.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/PPtr.h"

class Transform;
struct OVRPlugin;

class VRInput
{
public:
    struct ReferenceTransform
    {
        Vector3f localPosition;
        Quaternionf localRotation;
        Matrix4x4f inverseLocalMatrix;
    };

    static constexpr int kNodeCount = 4;

    VRInput();
    virtual ~VRInput() = default;
    virtual void Update(unsigned int frameIndex) = 0;

    // Puts every driven camera back at its reference, drops the references and
    // zeroes the node poses.
    void ResetAllReferenceTransforms();
    // Captures the Transform's current local pose when it has no reference yet.
    void InsertReferenceTransformIfNecessary(PPtr<Transform> transform);
    // The Transform's reference, or the identity one.
    const ReferenceTransform& GetReferenceTransform(PPtr<Transform> transform) const;

    // The node's pose placed on the Transform's reference; the raw pose for a
    // null or unresolvable Transform; zero and identity for a node above 3.
    Vector3f GetLocalPosition(VRNode node, PPtr<Transform> transform) const;
    Quaternionf GetLocalRotation(VRNode node, PPtr<Transform> transform) const;
    Matrix4x4f GetWorldToCameraMatrix(VRNode node, PPtr<Transform> transform) const;
    float GetEyeSeparation() const;

    // InsertReferenceTransformIfNecessary, then GetLocalPosition and
    // GetLocalRotation of the node, for a Transform already resolved: the
    // device does this for every on-screen camera every frame, so it finds
    // the reference once rather than resolving the Transform and searching
    // the map for each of the three calls. slot is the caller's place for
    // the Transform (the device's: the camera's place in the frame's list):
    // the reference found for that place last time is taken again while the
    // place holds the same Transform, without searching the map.
    void PlaceNodeOnReference(VRNode node, Transform& transform, size_t slot, Vector3f& position, Quaternionf& rotation);

    // For tests and devices: the raw node poses.
    void SetNodePose(VRNode node, const Vector3f& position, const Quaternionf& rotation);
    size_t GetReferenceCount() const { return m_ReferenceTransforms.size(); }

protected:
    std::map<PPtr<Transform>, ReferenceTransform> m_ReferenceTransforms;
    // By slot: the Transform's instance ID and its entry of the map (whose
    // entries stay where they are until the map is cleared, and these with it).
    std::vector<std::pair<int, const ReferenceTransform*> > m_ReferenceSlots;
    Vector3f m_Positions[kNodeCount];
    Quaternionf m_Rotations[kNodeCount];
};

// Poses read from the plug-in: eyes 0 and 1 from ovrp_GetEyePose, the centre
// eye and the head their midpoint with the short-way blend of the rotations.
class VRInputOculus final : public VRInput
{
public:
    VRInputOculus() = default;
    void SetOculusPlugin(OVRPlugin* plugin) { m_Plugin = plugin; }
    void Update(unsigned int frameIndex) override;

private:
    OVRPlugin* m_Plugin = nullptr;
};
