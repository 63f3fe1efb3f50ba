// Optimising an animated character's hierarchy removes the bone Transforms
// nothing else needs (its Animator then writes the skeleton pose straight into
// the skin matrices); de-optimising rebuilds them from the avatar (paths from
// its path table, local poses from its default pose) and points the skinned
// meshes at them again. Both run on the main thread, report nothing, and do
// nothing when the object is in the other state or lacks what they need.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Transform;
struct HumanDescription;
namespace Vezod
{
class GameObject;
}
namespace kinetra
{
namespace skeleton
{
struct Skeleton;
}
}

void OptimizeTransformHierarchy(Vezod::GameObject& object, const std::string* exposedTransforms, size_t count);
void DeoptimizeTransformHierarchy(Vezod::GameObject& object);

// The topmost Transforms below root whose paths are not skeleton paths.
void GetNonSkeletonTransformsRecursive(const kinetra::skeleton::Skeleton& skeleton, const Transform& root, const Transform& transform,
                                       std::vector<const Transform*>& out);
// Every skeleton Transform below root's children becomes a child of root,
// keeping its world pose; non-skeleton subtrees stay under their parents.
void FlattenSkeletonTransformHierarchyRecurse(const std::vector<const Transform*>& nonSkeleton, Transform& root, Transform& transform);
// Destroys every Transform below the object that carries nothing, is no human
// bone or root-motion bone of the description, no exposed path, no skin bone
// (when asked) and no ancestor of a kept one.
void RemoveUnnecessaryTransforms(Vezod::GameObject& object, const HumanDescription* description, const std::string* exposedPaths,
                                 size_t count, bool keepSkinBones);
