#include "Runtime/AnimationRuntime/Human/HumanLimbFix.h"

#include "Runtime/AnimationRuntime/Human/HumanFrames.h"

#include <cassert>
#include <cmath>

namespace kinetra
{
namespace human
{
using namespace math;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

namespace
{
constexpr float kToDegrees = 57.29578f;

// The rotation relative to the bone's reference frame, and back; a node
// without axes uses its rotation as it is.
float4 ToAxes(const Axes* axes, const float4& q)
{
    return axes == nullptr ? q : quatNormalize(quatMul(quatMul(quatConj(axes->m_PreQ), q), axes->m_PostQ));
}
float4 FromAxes(const Axes* axes, const float4& r)
{
    return axes == nullptr ? r : quatNormalize(quatMul(quatMul(axes->m_PreQ, r), quatConj(axes->m_PostQ)));
}

// The half-angle tangents of a twist about X applied first and a swing after
// it. A half turn (w exactly 0) is read with a tiny w so the tangents stay
// finite.
struct Tangents
{
    float x, y, z;
};
Tangents Split(const float4& r)
{
    const float w = r.w == 0.0f ? 1e-6f : r.w;
    const float x = r.x / w, y = r.y / w, z = r.z / w;
    const float k = 1.0f + x * x;
    return {x, (y - z * x) / k, (y * x + z) / k};
}
float4 Rebuild(const Tangents& t)
{
    return quatNormalize(float4Make(t.x, t.y + t.z * t.x, t.z - t.y * t.x, 1.0f));
}
float Degrees(float tangent)
{
    return std::fabs(2.0f * std::atan(tangent)) * kToDegrees;
}

// The chain from the upper bone's node down to the lower bone's, measured
// in the frame of the upper bone's parent: what the correction must keep is
// the upper bone's entry rotation (its direction) and the lower bone's
// rotation in that frame.
struct Chain
{
    const Skeleton* skel;
    SkeletonPose* local;
    SkeletonPose* work;
    int32_t upper, lower;
    float4 saved, target;
    bool valid;

    Chain(const Human* human, SkeletonPose* l, SkeletonPose* w, int32_t upperBone, int32_t lowerBone)
        : skel(human->m_Skeleton.Get()), local(l), work(w)
    {
        assert(upperBone >= 0 && upperBone < kLastBone && lowerBone >= 0 && lowerBone < kLastBone);
        upper = human->m_HumanBoneIndex[upperBone];
        lower = human->m_HumanBoneIndex[lowerBone];
        // Limb bones are required ones; a human without one has nothing to
        // correct.
        assert(upper >= 0 && lower >= 0);
        valid = upper >= 0 && lower >= 0;
        if (!valid)
            return;
        const int32_t parent = skel->m_Node[upper].m_ParentId;
        if (parent != -1)
            work->m_X[parent].q = quatIdentity();
        skeleton::SkeletonPoseComputeGlobalQ(skel, local, work, lower, upper);
        saved = local->m_X[upper].q;
        target = work->m_X[lower].q;
    }

    // Turns the upper bone so the lower bone's present rotation becomes the
    // target, then swings it back to its entry direction: only its twist
    // changes.
    void TakeUp()
    {
        const float4 d = quatMul(target, quatConj(work->m_X[lower].q));
        float4& q = local->m_X[upper].q;
        q = quatNormalize(quatMul(d, q));
        skeleton::SkeletonAlign(skel, saved, q, upper);
    }
    // The lower bone back on the target under the upper bone's new rotation.
    void Settle()
    {
        skeleton::SkeletonPoseComputeGlobalQ(skel, local, work, lower, upper);
        work->m_X[lower].q = target;
        skeleton::SkeletonPoseComputeLocalQ(skel, work, local, lower, lower);
    }
};
}  // namespace

void HumanFixMidDoF(const Human* human, SkeletonPose* local, SkeletonPose* work, int32_t upperBone, int32_t middleBone, float tolerance,
                    int32_t iterations)
{
    Chain chain(human, local, work, upperBone, middleBone);
    if (!chain.valid)
        return;
    const Axes* axes = SkeletonNodeAxes(chain.skel, chain.lower);
    float previous = 360.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        const Tangents t = Split(ToAxes(axes, local->m_X[chain.lower].q));
        const float angle = Degrees(t.y);
        if (angle < tolerance || (angle < 10.0f * tolerance && angle > previous))
            break;
        // The middle bone without its left-right part, twist and bend kept.
        local->m_X[chain.lower].q = FromAxes(axes, Rebuild({t.x, 0.0f, t.z}));
        skeleton::SkeletonPoseComputeGlobalQ(chain.skel, local, work, chain.lower, chain.lower);
        chain.TakeUp();
        chain.Settle();
        previous = angle;
    }
}

void HumanFixEndDoF(const Human* human, SkeletonPose* local, SkeletonPose* work, int32_t middleBone, int32_t endBone, float tolerance,
                    int32_t iterations)
{
    Chain chain(human, local, work, middleBone, endBone);
    if (!chain.valid)
        return;
    const Axes* axes = SkeletonNodeAxes(chain.skel, chain.lower);
    const Axes* middleAxes = SkeletonNodeAxes(chain.skel, chain.upper);
    const float4 zero = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    // The rotations that read zero in every degree of freedom.
    const float4 middleNeutral = middleAxes == nullptr ? quatIdentity() : skeleton::AxesSetDoF(*middleAxes, zero);
    const float4 endNeutral = axes == nullptr ? quatIdentity() : skeleton::AxesSetDoF(*axes, zero);
    float previous = 360.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        const Tangents t = Split(ToAxes(axes, local->m_X[chain.lower].q));
        const float angle = Degrees(t.x);
        if (angle < tolerance || (i >= 2 && angle > previous))
            break;
        if (i == 0)
        {
            // Both bones restart from neutral, so the middle bone takes all
            // the twist the end bone needs.
            local->m_X[chain.upper].q = middleNeutral;
            local->m_X[chain.lower].q = endNeutral;
            skeleton::SkeletonPoseComputeGlobalQ(chain.skel, local, work, chain.lower, chain.upper);
        }
        else
        {
            local->m_X[chain.lower].q = FromAxes(axes, Rebuild({0.0f, t.y, t.z}));
            skeleton::SkeletonPoseComputeGlobalQ(chain.skel, local, work, chain.lower, chain.lower);
        }
        chain.TakeUp();
        chain.Settle();
        previous = angle;
    }
}

void HumanFixTwist(const Human* human, SkeletonPose* local, SkeletonPose* work, int32_t upperBone, int32_t lowerBone, float share)
{
    Chain chain(human, local, work, upperBone, lowerBone);
    if (!chain.valid)
        return;
    float4 dof = skeleton::SkeletonGetDoF(chain.skel, local, chain.upper);
    dof.x *= share;
    skeleton::SkeletonSetDoF(chain.skel, local, dof, chain.upper);
    skeleton::SkeletonAlign(chain.skel, chain.saved, local->m_X[chain.upper].q, chain.upper);
    chain.Settle();
}
}  // namespace human
}  // namespace kinetra
