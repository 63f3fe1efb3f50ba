// Transform hierarchies for the avatar builder, shared by its tests, the
// vezod-animation-assets tool, the benchmarks and the demo's builder: the
// reference humanoid in a T-pose (1.8 units tall, facing +Z, its left side at
// -X) with both hands, under a root "Character" and an "Armature" node, a
// helper node between chest and neck that plays no bone, and optional extra
// chains of props under the root; and the description that maps its
// Transforms ("rig_" and the human bone name without blanks) to human bones.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Core/Math/Vector3.h"

namespace Vezod
{
class GameObject;
}

namespace animatortest
{
struct RigJoint
{
    std::string name;
    int parent;           // index of the parent joint, -1 for the root
    Vector3f global;      // global position (no rotations anywhere)
    int humanBone;        // HumanTrait bone number, -1 for none
};

// The reference humanoid's joints in parent-first order, then extraJoints
// more in chains of ten under the root (none of them a bone).
std::vector<RigJoint> HumanoidJoints(int extraJoints = 0);
// A non-human chain: a root, then "Root" and count joints below it in a line
// along +Y.
std::vector<RigJoint> ChainJoints(int count);

// Human bones for every joint that plays one, and the joints as skeleton
// bones with their local positions.
HumanDescription HumanoidDescription(const std::vector<RigJoint>& joints);

// The hierarchy as game objects; the root game object (the caller destroys
// it with DestroyRig).
Vezod::GameObject& BuildRig(const std::vector<RigJoint>& joints);
void DestroyRig(Vezod::GameObject& root);
// The game object of a joint under the rig's root, by name; null when none.
Vezod::GameObject* FindJoint(Vezod::GameObject& root, const std::string& name);
}  // namespace animatortest
