/*
 * Describes test skeletons as flat lists of joints with global positions, and turns such a list
 * into an avatar description or into game objects. HumanoidJoints and ChainJoints make the lists;
 * HumanoidDescription and BuildRig both read them, so the description's names and local positions
 * match the built hierarchy. Joints refer to their parents by index, and a parent must stand
 * before its children because BuildRig looks up the parent's object while it is still filling its
 * own list.
 */
#include "Tests/Animator/Support/HumanoidRig.h"

#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"

namespace animatortest
{
namespace
{
// Drops the blanks and adds the prefix: "Left Foot" becomes "rig_LeftFoot".
std::string JointName(const std::string& humanName)
{
    std::string name = "rig_";
    for (char c : humanName)
        if (c != ' ')
            name += c;
    return name;
}

// Bone numbers fall into three runs: body, left fingers, right fingers. GetFingerName counts
// within one hand, so the first number of that hand's run is subtracted.
std::string HumanName(int bone)
{
    if (bone < HumanTrait::kFirstLeftFingerBone)
        return HumanTrait::Body::GetBoneName(bone);
    if (bone < HumanTrait::kFirstRightFingerBone)
        return HumanTrait::GetFingerName(bone - HumanTrait::kFirstLeftFingerBone, true);
    return HumanTrait::GetFingerName(bone - HumanTrait::kFirstRightFingerBone, false);
}
}  // namespace

std::vector<RigJoint> HumanoidJoints(int extraJoints)
{
    struct Body
    {
        int bone, parentBone;
        float x, y, z;  // the left side at -x
    };
    // Positions are global. Each row's parent bone must appear in an earlier row, because the loop
    // below finds the parent through jointOfBone, which is filled row by row.
    const Body body[24] = {
        {0, -1, 0.0f, 1.0f, 0.0f},      {1, 0, -0.1f, 0.95f, 0.0f},    {2, 0, 0.1f, 0.95f, 0.0f},     {3, 1, -0.1f, 0.5f, 0.0f},
        {4, 2, 0.1f, 0.5f, 0.0f},       {5, 3, -0.1f, 0.08f, 0.0f},    {6, 4, 0.1f, 0.08f, 0.0f},     {7, 0, 0.0f, 1.1f, 0.0f},
        {8, 7, 0.0f, 1.3f, 0.0f},       {9, 8, 0.0f, 1.55f, 0.0f},     {10, 9, 0.0f, 1.65f, 0.0f},    {11, 8, -0.05f, 1.5f, 0.0f},
        {12, 8, 0.05f, 1.5f, 0.0f},     {13, 11, -0.2f, 1.5f, 0.0f},   {14, 12, 0.2f, 1.5f, 0.0f},    {15, 13, -0.48f, 1.5f, 0.0f},
        {16, 14, 0.48f, 1.5f, 0.0f},    {17, 15, -0.73f, 1.5f, 0.0f},  {18, 16, 0.73f, 1.5f, 0.0f},   {19, 5, -0.1f, 0.02f, 0.12f},
        {20, 6, 0.1f, 0.02f, 0.12f},    {21, 10, -0.03f, 1.72f, 0.08f}, {22, 10, 0.03f, 1.72f, 0.08f}, {23, 10, 0.0f, 1.62f, 0.05f},
    };
    std::vector<RigJoint> joints;
    joints.push_back({"Character", -1, Vector3f(0.0f, 0.0f, 0.0f), -1});
    joints.push_back({"Armature", 0, Vector3f(0.0f, 0.0f, 0.0f), -1});
    // Maps bone numbers to joint indices, which differ because of the nodes that play no bone:
    // bone 0 is joint 2, and bone 9 is joint 12, as the helper takes index 11.
    std::vector<int> jointOfBone(HumanTrait::kBoneCount, -1);
    for (const Body& b : body)
    {
        int parent = b.parentBone == -1 ? 1 : jointOfBone[size_t(b.parentBone)];
        // A helper between chest and neck that plays no bone.
        if (b.bone == 9)
        {
            joints.push_back({"rig_UpperChestHelper", parent, Vector3f(0.0f, 1.45f, 0.0f), -1});
            // The neck hangs from the helper instead of the chest, so the builder meets a joint
            // without a bone between two human bones.
            parent = int(joints.size()) - 1;
        }
        jointOfBone[size_t(b.bone)] = int(joints.size());
        joints.push_back({JointName(HumanName(b.bone)), parent, Vector3f(b.x, b.y, b.z), b.bone});
    }
    for (int side = 0; side < 2; ++side)
    {
        const float s = side == 0 ? -1.0f : 1.0f;
        const int wrist = jointOfBone[side == 0 ? 17 : 18];
        for (int fb = 0; fb < HumanTrait::kFingerBoneCount; ++fb)
        {
            // Three phalanges to a finger: fb 7 is finger 2, phalange 1. On the left hand it lies
            // at x = -(0.73 + 0.115) = -0.845 and z = 0.
            const int phalange = fb % 3, finger = fb / 3;
            const int bone = (side == 0 ? HumanTrait::kFirstLeftFingerBone : HumanTrait::kFirstRightFingerBone) + fb;
            const float along = 0.08f + 0.035f * float(phalange);
            // The first phalange hangs from the wrist, the others from the joint pushed just
            // before, so nothing may be pushed in between.
            const int parent = phalange == 0 ? wrist : int(joints.size()) - 1;
            joints.push_back({JointName(HumanName(bone)), parent,
                              Vector3f(s * (0.73f + along), 1.5f, 0.02f * float(finger - 2)), bone});
        }
    }
    for (int i = 0; i < extraJoints; ++i)
    {
        // Every tenth prop starts a new chain at the root. prop_23 hangs from prop_22 at x = 3 and
        // y = 0.4.
        const int parent = i % 10 == 0 ? 0 : int(joints.size()) - 1;
        joints.push_back({"prop_" + std::to_string(i), parent, Vector3f(1.0f + float(i / 10), 0.1f * float(i % 10 + 1), -1.0f), -1});
    }
    return joints;
}

std::vector<RigJoint> ChainJoints(int count)
{
    std::vector<RigJoint> joints;
    joints.push_back({"Machine", -1, Vector3f(0.0f, 0.0f, 0.0f), -1});
    joints.push_back({"Root", 0, Vector3f(0.0f, 0.5f, 0.0f), -1});
    // The parent is the joint pushed just before: link_0 hangs from "Root" at y = 0.75, a quarter
    // unit above it. A count of 0 leaves the two upper nodes alone.
    for (int i = 0; i < count; ++i)
        joints.push_back({"link_" + std::to_string(i), int(joints.size()) - 1, Vector3f(0.0f, 0.5f + 0.25f * float(i + 1), 0.0f), -1});
    return joints;
}

HumanDescription HumanoidDescription(const std::vector<RigJoint>& joints)
{
    HumanDescription description;
    for (const RigJoint& joint : joints)
    {
        if (joint.humanBone >= 0)
        {
            HumanBone bone(HumanName(joint.humanBone));
            bone.boneName = joint.name;
            description.human.push_back(bone);
        }
        SkeletonBone skeleton;
        skeleton.name = joint.name;
        const Vector3f parent = joint.parent >= 0 ? joints[size_t(joint.parent)].global : Vector3f(0.0f, 0.0f, 0.0f);
        // Plain subtraction gives the local position only because no joint is rotated or scaled.
        skeleton.position = joint.global - parent;
        description.skeleton.push_back(skeleton);
    }
    return description;
}

Vezod::GameObject& BuildRig(const std::vector<RigJoint>& joints)
{
    std::vector<Vezod::GameObject*> objects;
    for (const RigJoint& joint : joints)
    {
        Vezod::GameObject* object = CreateGameObject(joint.name.c_str(), "Transform", nullptr);
        Transform& transform = *QueryTransform(*object);
        Vector3f local = joint.global;
        if (joint.parent >= 0)
        {
            transform.SetParent(QueryTransform(*objects[size_t(joint.parent)]));
            local = joint.global - joints[size_t(joint.parent)].global;
        }
        // Set after the parent, since the position is relative to it; the root keeps its global
        // position as its local one.
        transform.SetLocalPosition(local);
        objects.push_back(object);
    }
    // The list must hold at least one joint, with the root first.
    return *objects[0];
}

void DestroyRig(Vezod::GameObject& root)
{
    DestroyObjectHighLevel(&root);
}

Vezod::GameObject* FindJoint(Vezod::GameObject& root, const std::string& name)
{
    Transform* found = FindTransformWithName(QueryTransform(root), name.c_str());
    return found != nullptr ? &found->GetGameObject() : nullptr;
}
}  // namespace animatortest
