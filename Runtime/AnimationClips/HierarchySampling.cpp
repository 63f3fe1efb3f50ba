/*
 * Poses a live hierarchy from one clip and matches skeleton nodes to Transforms by hash. Sampling
 * offers the clip to the Animator found through the registered lookup and otherwise binds the
 * legacy curves one at a time. Path matching extends a parent's CRC register by a separator and a
 * name at each level, so no path is hashed again from its start. The search for the avatar root
 * lists the hierarchy and scores candidates by path when the bones are present, or by the names of
 * direct children when they are not.
 */
#include "Runtime/AnimationClips/HierarchySampling.h"

#include <cmath>
#include <cstring>

#include "Runtime/AnimationClips/AnimationBinder.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace kinetra
{
// Continues from the current register, so feeding "Hips" and then "/Spine" gives the same checksum
// as feeding "Hips/Spine" at once.
void crc32::process_bytes(const void* bytes, size_t length)
{
    m_Register = CRCFeed(m_Register, bytes, length);
}
}  // namespace kinetra

namespace
{
AnimatorLookup s_AnimatorLookup = nullptr;
}

void SetAnimatorLookup(AnimatorLookup lookup)
{
    s_AnimatorLookup = lookup;
}

AnimatorAccess* FindAnimator(Vezod::GameObject& object)
{
    return s_AnimatorLookup != nullptr ? s_AnimatorLookup(object) : nullptr;
}

void SampleAnimation(Vezod::GameObject& object, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float wrapped = WrapTime(time, range, wrapMode);
    AnimationBinder& binder = GetAnimationBinder();
    Transform* root = QueryTransform(object);
    if (root == nullptr)
        return;
    if (AnimatorAccess* animator = FindAnimator(object))
        if (animator->Sample(clip, time))
            return;

    // Nothing is cached: every call binds every curve again.
    for (AnimationClip::QuaternionCurve& curve : clip.GetRotationCurves())
    {
        // A curve without keys has no value to give, so its target keeps the one it has. A curve
        // that cannot be bound is passed over in the same way.
        if (curve.curve.GetKeyCount() == 0)
            continue;
        BoundCurveDeprecated bound;
        if (!binder.BindCurve(CurveID(curve.path.c_str(), 4, "m_LocalRotation", nullptr, 0), bound, *root))
            continue;
        Quaternionf q = curve.curve.EvaluateClamp(wrapped);
        // Interpolated keys need not give a unit quaternion, so the result is scaled back to
        // length 1: (0, 0, 0.6, 0.6) has length of about 0.849 and becomes about (0, 0, 0.707,
        // 0.707). A length below 1e-5 would make the division meaningless, so identity is used
        // instead.
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = length < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
        *static_cast<Quaternionf*>(bound.targetPtr) = q;
        // The value was written through a raw pointer, past any setter, so this call is what lets
        // the object react to it.
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    struct VectorList
    {
        AnimationClip::Vector3Curves* curves;
        const char* attribute;
    };
    const VectorList vectors[2] = {{&clip.GetPositionCurves(), "m_LocalPosition"}, {&clip.GetScaleCurves(), "m_LocalScale"}};
    for (const VectorList& list : vectors)
        for (AnimationClip::Vector3Curve& curve : *list.curves)
        {
            if (curve.curve.GetKeyCount() == 0)
                continue;
            BoundCurveDeprecated bound;
            if (!binder.BindCurve(CurveID(curve.path.c_str(), 4, list.attribute, nullptr, 0), bound, *root))
                continue;
            *static_cast<Vector3f*>(bound.targetPtr) = curve.curve.EvaluateClamp(wrapped);
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    // Float curves name their own class, attribute and script. They run last, so one that binds to
    // a value written above overrides it.
    for (AnimationClip::FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.curve.GetKeyCount() == 0)
            continue;
        MonoScript* script = curve.script;
        BoundCurveDeprecated bound;
        if (!binder.BindCurve(CurveID(curve.path.c_str(), curve.classID, curve.attribute.c_str(), script, 0), bound, *root))
            continue;
        AnimationBinder::SetFloatValue(bound, curve.curve.EvaluateClamp(wrapped));
        AnimationBinder::SetValueAwakeGeneric(bound);
    }
}

// Works on a copy of the parent's register, so siblings can all extend the same parent. A fresh
// register and "Hips" give the hash of "Hips"; that result and "Spine" give the hash of
// "Hips/Spine".
kinetra::crc32 AppendPathToHash(const kinetra::crc32& parent, const char* name)
{
    kinetra::crc32 result = parent;
    // A register that happens to equal the fresh value after a prefix gets
    // no separator either: stored hashes were made that way.
    if (result.m_Register != 0xFFFFFFFFu)
        result.process_bytes("/", 1);
    result.process_bytes(name, std::strlen(name));
    return result;
}

// The start is only a hint, since each child is tried once: with 4 children and start 2 the order
// is 2, 3, 0, 1. It must not be negative. On a miss, or with a null parent, the result is null and
// found stays unchanged.
Transform* FindChildWithID(Transform* parent, const kinetra::crc32& parentRegister, uint32_t id, kinetra::crc32& found, int start)
{
    const int count = parent != nullptr ? parent->GetChildrenCount() : 0;
    for (int probe = 0; probe < count; ++probe)
    {
        Transform& child = parent->GetChild((start + probe) % count);
        const kinetra::crc32 childRegister = AppendPathToHash(parentRegister, child.GetName());
        if (childRegister.checksum() == id)
        {
            found = childRegister;
            return &child;
        }
    }
    return nullptr;
}

// The node itself is not counted. A skeleton child without a matching Transform ends its branch,
// so nothing below it is looked for.
int HiearchyMatches(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, int node, const kinetra::crc32& parentRegister)
{
    // The skeleton was validated: every parent comes before its child, so
    // the recursion goes strictly down the node order and ends.
    int count = 0;
    // Serves as the start hint for the next probe. When Transforms and skeleton nodes list their
    // children in the same order, the first probe already hits.
    int matchedSoFar = 0;
    const int nodes = int(skeleton->m_Count);
    for (int i = node < 0 ? 0 : node; i < nodes; ++i)
    {
        // A node that names itself as parent is skipped, as the recursion would otherwise never
        // leave it.
        if (skeleton->m_Node[i].m_ParentId != node || i == node)
            continue;
        kinetra::crc32 found;
        const int children = transform->GetChildrenCount();
        // The remainder keeps the start within the child list, and the test for zero children
        // avoids a division by zero.
        Transform* child = FindChildWithID(transform, parentRegister, skeleton->m_ID[i], found, children > 0 ? matchedSoFar % children : 0);
        if (child != nullptr)
        {
            count += 1 + HiearchyMatches(child, skeleton, i, found);
            ++matchedSoFar;
        }
    }
    return count;
}

// The name ids run parallel to the skeleton nodes and hash the bare name, not the path. Every node
// with the name adds to the score, so one child whose name occurs on two nodes counts 2.
int HiearchyMatchesOpt(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, const uint32_t* nameIDs)
{
    int count = 0;
    for (int c = 0; c < transform->GetChildrenCount(); ++c)
    {
        kinetra::crc32 name;
        const char* childName = transform->GetChild(c).GetName();
        name.process_bytes(childName, std::strlen(childName));
        for (uint32_t j = 0; j < skeleton->m_Count; ++j)
            if (nameIDs[j] == name.checksum())
                ++count;
    }
    return count;
}

// Lists a Transform before its descendants, which follow it directly. The early end of the search
// in FindAvatarRoot depends on this order.
void BuildTransformList(Transform& root, std::vector<Transform*>& list)
{
    list.push_back(&root);
    for (int c = 0; c < root.GetChildrenCount(); ++c)
        BuildTransformList(root.GetChild(c), list);
}

Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const uint32_t* nameIDs, Transform& root, bool hasTransformHierarchy)
{
    // The name ids are needed only when the bones are gone, so a null table is accepted while the
    // hierarchy is present.
    if (skeleton == nullptr || skeleton->m_Count == 0 || (!hasTransformHierarchy && nameIDs == nullptr))
        return nullptr;
    std::vector<Transform*> candidates;
    candidates.reserve(2 * size_t(skeleton->m_Count));
    BuildTransformList(root, candidates);
    Transform* best = nullptr;
    int bestScore = 0;
    // With 10 candidates and a first score of 9, the test at the end of the loop reads 9 >= 10 - 0
    // - 1 and the search stops at once.
    const int count = int(candidates.size());
    for (int i = 0; i < count; ++i)
    {
        const int score = hasTransformHierarchy ? HiearchyMatches(candidates[i], skeleton, 0, kinetra::crc32())
                                                : HiearchyMatchesOpt(candidates[i], skeleton, nameIDs);
        // Only a strictly higher score replaces the best, so the earlier candidate wins a tie, and
        // a hierarchy in which nothing matches gives null.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // No later candidate can match more nodes than there are candidates
        // after it.
        if (bestScore >= count - i - 1)
            break;
    }
    return best;
}
