/*
 * Measures a human over a global pose and fills in its build-time data, reaching bones through
 * m_HumanBoneIndex, where a negative entry marks an absent bone. Segment centres feed the mass
 * centre, which together with the orientation makes the root transform. HumanSetupAxes stores that
 * root, the scale and the local pose, then sets up the axes bone by bone. HumanSetupCollider sizes
 * colliders from the axes' lengths, so it belongs after it. HumanAdjustMass belongs before any
 * mass measure, because the sums skip absent bones and their mass would drop out.
 */
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"

#include <cassert>
#include <cmath>
#include <initializer_list>

namespace kinetra
{
namespace human
{
using namespace math;

namespace
{
const skeleton::SetupAxesInfo kTrunk = {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 0}, 1, 0};
const skeleton::SetupAxesInfo kToes = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, -50, 0}, {0, 0, 50, 0}, {1, 1, 1, 0}, 1, 3};
// Rows stand in bone-index order, with a left bone directly before its right twin from row 1 on.
// HumanSetupAxes and HumanGetAxesInfo index the table with the bone number itself, so renumbering
// bones means moving rows too.
const skeleton::SetupAxesInfo kSetupAxesInfoArray[kLastBone] = {
    kTrunk,
    {{-0.268f, 0, 0, 1}, {1, 0, 0, 0}, {-60, -60, -90, 0}, {60, 60, 50, 0}, {1, 1, 1, 0}, 1, 0},
    {{-0.268f, 0, 0, 1}, {1, 0, 0, 0}, {-60, -60, -90, 0}, {60, 60, 50, 0}, {-1, -1, 1, 0}, 1, 0},
    {{0.839f, 0, 0, 1}, {1, 0, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {1, 1, -1, 0}, 1, 0},
    {{0.839f, 0, 0, 1}, {1, 0, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {-1, 1, -1, 0}, 1, 0},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -30, -50, 0}, {0, 30, 50, 0}, {1, 1, 1, 0}, 1, -2},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -30, -50, 0}, {0, 30, 50, 0}, {1, -1, 1, 0}, 1, -2},
    kTrunk,
    kTrunk,
    kTrunk,
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 0}, 1, 2},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -15, -15, 0}, {0, 15, 30, 0}, {1, 1, -1, 0}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -15, -15, 0}, {0, 15, 30, 0}, {1, 1, 1, 0}, 1, 0},
    {{0, 0.268f, 0.364f, 1}, {0, 0, 1, 0}, {-90, -100, -60, 0}, {90, 100, 100, 0}, {1, 1, -1, 0}, 1, 0},
    {{0, -0.268f, -0.364f, 1}, {0, 0, 1, 0}, {-90, -100, -60, 0}, {90, 100, 100, 0}, {-1, 1, 1, 0}, 1, 0},
    {{0, 0.839f, 0, 1}, {0, 1, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {1, 1, -1, 0}, 1, 0},
    {{0, -0.839f, 0, 1}, {0, 1, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {-1, 1, 1, 0}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -40, -80, 0}, {0, 40, 80, 0}, {1, 1, -1, 0}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -40, -80, 0}, {0, 40, 80, 0}, {1, 1, 1, 0}, 1, 0},
    kToes,
    kToes,
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -20, -10, 0}, {0, 20, 15, 0}, {1, 1, -1, 0}, 1, 3},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -20, -10, 0}, {0, 20, 15, 0}, {1, -1, -1, 0}, 1, 3},
    {{0.09f, 0, 0, 1}, {1, 0, 0, 0}, {0, -10, -10, 0}, {0, 10, 10, 0}, {1, 1, -1, 0}, 1, 3},
};

inline bool Has(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone] >= 0;
}
inline float4 P(const Human* human, const skeleton::SkeletonPose* global, int32_t bone)
{
    // There is no presence check here: an absent bone would index the pose with a negative number,
    // so callers test Has first or rely on the bone being a required one.
    return global->m_X[human->m_HumanBoneIndex[bone]].t;
}
inline const Axes* NodeAxes(const Human* human, int32_t node)
{
    if (node < 0)
        return nullptr;
    const skeleton::Skeleton* sk = human->m_Skeleton.Get();
    const int32_t a = sk->m_Node[node].m_AxesId;
    return a < 0 ? nullptr : &sk->m_AxesArray[a];
}
// Clears w before rotating, because quatMulVec hands the vector's w through unchanged.
inline float4 XAxisRotate(const float4& q, const float4& v)
{
    return quatMulVec(q, float4Make(v.x, v.y, v.z, 0.0f));
}
// Undoes translation, rotation and scale in reverse order: a maps v to t + q(s * v), so the
// inverse translation is -t rotated back and then divided by the scale. The rotation must be a
// unit quaternion, since its conjugate serves as the inverse, and no scale lane, w included, may
// be 0.
xform Inverse(const xform& a)
{
    xform r;
    r.s = float4Make(1.0f / a.s.x, 1.0f / a.s.y, 1.0f / a.s.z, 1.0f / a.s.w);
    r.q = quatConj(a.q);
    r.t = r.s * XAxisRotate(r.q, a.t * -1.0f);
    return r;
}
// The quaternion of the matrix with columns side, up and forward, by the
// case split on the diagonal.
float4 QuatFromFrame(const float4& c0, const float4& c1, const float4& c2)
{
    const float m00 = c0.x, m10 = c0.y, m20 = c0.z;
    const float m01 = c1.x, m11 = c1.y, m21 = c1.z;
    const float m02 = c2.x, m12 = c2.y, m22 = c2.z;
    float4 q;
    // The tests pick the component whose raw value is 1 plus non-negative terms, so the vector to
    // normalize never gets close to zero. A half turn about Y has diagonal -1, 1, -1: m00 is
    // negative and m11 - m22 is 2, giving (0, 4, 0, 0) and then (0, 1, 0, 0). An all-zero frame
    // gives the identity.
    if (m00 < 0.0f)
        q = m11 - m22 >= 0.0f ? float4Make(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20)
                              : float4Make(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    else
        q = m11 + m22 >= 0.0f ? float4Make(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : float4Make(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    return quatNormalize(q);
}
}  // namespace

float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t b)
{
    assert(b >= 0 && b < kLastBone);
    const auto p = [&](int32_t bone) { return P(human, global, bone); };
    switch (b)
    {
        case kHips: return (p(1) + p(2) + p(7)) * 0.33333334f;
        // Two further on is the next joint of the same limb: bone 1 pairs with 3, and 3 with 5.
        // The segment's centre is taken halfway between them.
        case 1: case 2: case 3: case 4: return (p(b) + p(b + 2)) * 0.5f;
        // Without a chest the spine segment reaches up to the upper arms, hence their 0.45 each
        // against 0.1 for its own joint. The weights add up to 1, as they must for the result to
        // remain a position.
        case kSpine: return !Has(human, kChest) ? p(7) * 0.1f + (p(13) + p(14)) * 0.45f : (p(7) + p(8)) * 0.5f;
        case kChest:
            // The four-point mean needs the neck and both shoulders. If even one is absent, the
            // upper arms stand in for all three.
            return Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder) ? (p(8) + p(9) + p(11) + p(12)) * 0.25f
                                                                                                : (p(8) + p(13) + p(14)) * 0.33333334f;
        case kNeck: return (p(9) + p(10)) * 0.5f;
        case 11: case 12: case 13: case 14: return (p(b) + p(b + 2)) * 0.5f;
        // Not mirror images: the left lower arm averages the upper-arm and
        // hand joints, the right one the lower-arm and hand joints.
        case kLeftLowerArm: return (p(13) + p(17)) * 0.5f;
        case kRightLowerArm: return (p(16) + p(18)) * 0.5f;
        default: return p(b);
    }
}

float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* global)
{
    float4 sum = float4Make(0, 0, 0, 0);
    float mass = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
        if (Has(human, b))
        {
            sum = sum + HumanComputeBoneMassCenter(human, global, b) * human->m_HumanBoneMass[b];
            mass += human->m_HumanBoneMass[b];
        }
    // Dividing by the mass actually summed keeps this a true mean even when the masses don't add
    // up to 1: masses 1 and 3 at heights 0 and 4 give 12 / 4 = 3. With no mass at all the
    // undivided sum is returned, which avoids a division by zero.
    return mass > 0.0f ? sum * (1.0f / mass) : sum;
}

float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* global)
{
    const float4 m = HumanComputeMassCenter(human, global);
    float inertia = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
        if (Has(human, b))
        {
            const float4 d = HumanComputeBoneMassCenter(human, global, b) - m;
            // Squared distance to the mass centre, a point and not an axis, so the result is one
            // scalar. Masses are not normalized here: two of mass 1, each 1 away from the centre,
            // give 2.
            inertia += human->m_HumanBoneMass[b] * dot4(d, d);
        }
    return inertia;
}

float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global)
{
    const float4 hips = (P(human, global, 1) + P(human, global, 2)) * 0.5f;
    const float4 shoulders = (P(human, global, 13) + P(human, global, 14)) * 0.5f;
    const float4 up = normalize3(shoulders - hips);
    const float4 right = normalize3((P(human, global, 14) - P(human, global, 13)) + (P(human, global, 2) - P(human, global, 1)));
    const float4 forward = cross3(right, up);
    // Crossing back with up removes from right whatever part lies along up, so tilted shoulders or
    // hips don't skew the frame.
    const float4 side = cross3(up, forward);
    // Multiplying by the conjugate of the stored root rotation makes the result relative to the
    // set-up pose: measuring that same pose again gives the identity.
    return quatNormalize(quatMul(QuatFromFrame(side, up, forward), quatConj(human->m_RootX.q)));
}

float HumanGetFootHeight(const Human* human, bool left)
{
    // The length comes from the foot's axes record and not from a pose, so the foot must already
    // have its axes.
    const Axes* axes = NodeAxes(human, human->m_HumanBoneIndex[left ? kLeftFoot : kRightFoot]);
    assert(axes != nullptr);
    return axes->m_Length;
}

float4 HumanGetFootBottom(const Human* human, bool left)
{
    return float4Make(HumanGetFootHeight(human, left), 0.0f, 0.0f, 0.0f);
}

float4 HumanGetGoalOrientationOffset(int32_t goal)
{
    assert(goal >= 0 && goal < kLastGoal);
    // The hands' values are the decimal 0.707107 stored goals were made with,
    // not the exact square root of one half.
    switch (goal)
    {
        case kLeftFootGoal:
        // Both feet share one value, a turn of 120 degrees about (1, -1, 1). The hands differ: the
        // left gets a half turn, the right a quarter turn about Y.
        case kRightFootGoal: return float4Make(0.5f, -0.5f, 0.5f, 0.5f);
        case kLeftHandGoal: return float4Make(0.707107f, 0.0f, 0.707107f, 0.0f);
        default: return float4Make(0.0f, 0.707107f, 0.0f, 0.707107f);
    }
}

float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal)
{
    assert(goal >= 0 && goal < kLastGoal);
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const int32_t end = human->m_HumanBoneIndex[info.m_End];
    // Both are required bones.
    assert(Has(human, info.m_Middle) && end >= 0);
    // Repeats the asserted condition so that builds without asserts return the origin instead of
    // reading the pose at a negative index.
    if (!Has(human, info.m_Middle) || end < 0)
        return float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    const float4 middle = P(human, global, info.m_Middle);
    if (goal >= kLeftHandGoal)
        return middle;
    const Axes* axes = NodeAxes(human, end);
    const float4 q = global->m_X[end].q;
    const float4 r = axes != nullptr ? quatNormalize(quatMul(q, axes->m_PostQ)) : quatNormalize(q);
    // The Y axis of r, that is r applied to (0, 1, 0). The middle term is this short only for a
    // unit quaternion, which is why r is normalized first.
    const float4 y = float4Make(2.0f * (r.x * r.y - r.w * r.z), 2.0f * (r.y * r.y + r.w * r.w) - 1.0f, 2.0f * (r.y * r.z + r.w * r.x), 0.0f);
    return middle - y * (0.25f * human->m_Scale);
}

xform HumanGetColliderXform(const Human* human, const xform& x, int32_t b)
{
    assert(b >= 0 && b < kLastBone);
    const int32_t n = human->m_HumanBoneIndex[b], k = human->m_ColliderIndex[b];
    const Axes* axes = NodeAxes(human, n);
    // A bone lacking a node, collider or axes yields the identity, not x, so the caller's
    // transform is lost in that case.
    if (n < 0 || k < 0 || axes == nullptr)
        return xformIdentity();
    xform xp = x;
    // Collider frames are expressed in the bone's axes frame, so the rotation is turned by m_PostQ
    // before the collider's own transform is applied.
    xp.q = quatNormalize(quatMul(x.q, axes->m_PostQ));
    return xformMul(xp, human->m_ColliderArray[k].m_X);
}

xform HumanSubColliderXform(const Human* human, const xform& y, int32_t b)
{
    assert(b >= 0 && b < kLastBone);
    const int32_t n = human->m_HumanBoneIndex[b], k = human->m_ColliderIndex[b];
    const Axes* axes = NodeAxes(human, n);
    if (n < 0 || k < 0 || axes == nullptr)
        return xformIdentity();
    // Runs HumanGetColliderXform backwards: the collider's transform was applied last and comes
    // off first, then m_PostQ. In the other order the two rotations would not cancel.
    xform r = xformMul(y, Inverse(human->m_ColliderArray[k].m_X));
    r.q = quatNormalize(quatMul(r.q, quatConj(axes->m_PostQ)));
    return r;
}

void HumanAdjustMass(Human* human)
{
    float* m = human->m_HumanBoneMass;
    const auto fold = [&](int32_t from, int32_t to) {
        if (Has(human, from))
            return;
        // Mass is moved, not copied, so the total stays the same and a second call adds only
        // zeros. With neck and chest both absent, masses 1, 10 and 10 for neck, chest and spine
        // become 0, 0 and 21.
        m[to] += m[from];
        m[from] = 0.0f;
    };
    // Chest after neck and shoulders, so what it received passes on.
    fold(kNeck, kChest);
    fold(kLeftShoulder, kChest);
    fold(kRightShoulder, kChest);
    fold(kChest, kSpine);
    fold(kLeftToes, kLeftFoot);
    fold(kRightToes, kRightFoot);
}

xform HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global)
{
    xform x;
    x.t = HumanComputeMassCenter(human, global);
    x.q = HumanComputeOrientation(human, global);
    return x;
}

const skeleton::SetupAxesInfo& HumanGetAxesInfo(int32_t bone)
{
    assert(bone >= 0 && bone < kLastBone);
    return kSetupAxesInfoArray[bone];
}

void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* global)
{
    skeleton::Skeleton* sk = human->m_Skeleton.Get();
    // The orientation is relative to m_RootX, which is being set: measure it
    // from the identity.
    human->m_RootX = xformIdentity();
    human->m_RootX = HumanComputeRootXform(human, global);
    // The scale is the mass centre's height above y = 0, so the pose has to stand on that plane. A
    // centre at height 1 gives scale 1.
    human->m_Scale = human->m_RootX.t.y;
    skeleton::SkeletonPoseComputeLocal(sk, global, human->m_SkeletonPose.Get());

    const int32_t* node = human->m_HumanBoneIndex;
    // Gives the node of the first listed bone that is present, or -1, so a chain with optional
    // bones skips its gaps: a spine without a chest aims at the neck, and failing that at the
    // head.
    const auto first = [&](std::initializer_list<int32_t> bones) {
        for (int32_t b : bones)
            if (node[b] >= 0)
                return node[b];
        return int32_t(-1);
    };
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        if (node[b] < 0)
            continue;
        int32_t axis = -1;
        float factor = 1.0f;
        switch (b)
        {
            case kHips: axis = node[kSpine]; break;
            case 1: case 2: case 3: case 4: axis = node[b + 2]; break;
            // A foot names no axis node and passes its joint's negated height instead: a joint at
            // 0.08 gives -0.08.
            case kLeftFoot: case kRightFoot: factor = -global->m_X[node[b]].t.y; break;
            case kSpine: axis = first({kChest, kNeck, kHead}); break;
            case kChest: axis = first({kNeck, kHead}); break;
            case kNeck: axis = node[kHead]; break;
            case kHead:
                // The head has no bone beyond it, so it points back at the nearest one below with
                // a negative factor. The factor shrinks as that bone lies further down: -1 for the
                // neck, -0.5 for the chest, -0.25 for the spine.
                if (node[kNeck] >= 0)
                    axis = node[kNeck], factor = -1.0f;
                else if (node[kChest] >= 0)
                    axis = node[kChest], factor = -0.5f;
                else
                    axis = node[kSpine], factor = -0.25f;
                break;
            case 11: case 12: case 13: case 14: case 15: case 16: axis = node[b + 2]; break;
            case kLeftHand: case kRightHand: axis = node[b - 2], factor = -0.5f; break;
            // The toes sit 14 above their foot: 19 leads to 5 and 20 to 6.
            case kLeftToes: case kRightToes: axis = node[b - 14], factor = 0.5f; break;
            default: factor = 0.1f; break;
        }
        skeleton::SetupAxes(sk, global, kSetupAxesInfoArray[b], node[b], axis, true, factor);
    }
}

void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* global)
{
    // Distances between the upper arms and between the upper legs give the body's widths, from
    // which the trunk, feet, head and shoulders are sized. All four bones must be present.
    const float4 e4 = P(human, global, kLeftUpperArm) - P(human, global, kRightUpperArm);
    const float4 l4 = P(human, global, kLeftUpperLeg) - P(human, global, kRightUpperLeg);
    const float e = std::sqrt(dot3(e4, e4)), l = std::sqrt(dot3(l4, l4));
    uint32_t next = 0;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        human->m_ColliderIndex[b] = -1;
        if (!Has(human, b))
            continue;
        // A human made with too few colliders keeps the rest of its bones
        // without one rather than writing past the array.
        assert(next < human->m_ColliderCount);
        if (next >= human->m_ColliderCount)
            continue;
        // Colliders are packed in bone order without gaps: if bone 9 is absent it gets -1, and
        // bone 10 takes collider 9. Look them up through m_ColliderIndex, not by bone number.
        human->m_ColliderIndex[b] = int32_t(next);
        Collider& c = human->m_ColliderArray[next++];
        const Axes* axes = NodeAxes(human, human->m_HumanBoneIndex[b]);
        // Only scale and translation are written, and some bones set only some lanes. The rotation
        // and the lanes not set keep what the array already held.
        float4& s = c.m_X.s;
        float4& t = c.m_X.t;
        s.x = axes != nullptr ? axes->m_Length : 1.0f;
        // Half the length along X puts the collider's middle halfway down the bone, as its origin
        // is the joint.
        t.x = s.x / 2.0f;
        uint32_t type = 0, mx = 2, my = 2, mz = 2;
        float limits[4] = {0, 0, 0, 0};
        bool writeLimits = true;
        const auto set = [&](uint32_t ty, uint32_t x, uint32_t y, uint32_t z, float a, float bb, float cc, float d) {
            type = ty, mx = x, my = y, mz = z;
            limits[0] = a, limits[1] = bb, limits[2] = cc, limits[3] = d;
        };
        switch (b)
        {
            case kHips: t.x = 0; s.y = l; s.z = 1.5f * l; type = 1, mx = my = mz = 0, writeLimits = false; break;
            // Limb thickness follows length: an upper leg of 0.4 is 0.07 thick and centred 0.2
            // from the joint.
            case 1: case 2: s.y = s.z = 0.175f * s.x; set(4, 2, 2, 2, -70, 10, 45, 60); break;
            case 3: case 4: s.y = s.z = 0.175f * s.x; set(4, 2, 1, 2, 0, 130, 0, 10); break;
            case 5: case 6: s.y = 0.85f * e; s.z = 0.4f * e; t.y = -0.25f * s.y; set(1, 2, 2, 2, -45, 20, 30, 50); break;
            case kSpine: s.y = 0.8f * l; s.z = 1.2f * l; set(2, 2, 2, 2, -7, 7, 7, 7); break;
            case kChest: s.y = 0.6f * e; s.z = e; set(1, 2, 2, 2, -11, 11, 11, 11); break;
            case kNeck: t.y = 0.1f * s.x; s.y = s.z = 0.33f * s.x; set(2, 2, 2, 2, -10, 10, 20, 5); break;
            case kHead: s.x = 0.6f * e; t.y = 0.2f * s.x; s.y = 0.45f * e; s.z = 0.4f * e; set(2, 2, 2, 2, -5, 8, 20, 10); break;
            case 11: case 12: s.y = 0.2f * e; s.z = 0.1f * e; type = 0, mx = my = mz = 0, writeLimits = false; break;
            case 13: case 14: s.y = s.z = 0.25f * s.x; set(4, 2, 2, 2, -100, 100, 20, 45); break;
            // The two lower arms have opposite X ranges, -130 to 0 here and 0 to 130 on the right,
            // so they can't share a case as the lower legs do.
            case kLeftLowerArm: s.y = s.z = 0.25f * s.x; set(4, 2, 1, 2, -130, 0, 5, 20); break;
            case kRightLowerArm: s.y = s.z = 0.25f * s.x; set(4, 2, 1, 2, 0, 130, 5, 20); break;
            case 17: case 18: s.y = 0.2f * s.x; s.z = 0.5f * s.x; set(1, 2, 2, 2, -30, 30, 40, 25); break;
            case 19: case 20: s.y = 0.2f * e; s.z = 0.4f * e; t.y = -0.5f * s.y; type = 0, mx = my = mz = 0, writeLimits = false; break;
            default: type = 0, mx = my = mz = 0, writeLimits = false; break;
        }
        c.m_Type = type;
        c.m_XMotionType = mx;
        c.m_YMotionType = my;
        c.m_ZMotionType = mz;
        // Bones whose three motion types are 0 skip this, leaving the limits already in their
        // collider untouched.
        if (writeLimits)
        {
            c.m_MinLimitX = limits[0];
            c.m_MaxLimitX = limits[1];
            c.m_MaxLimitY = limits[2];
            c.m_MaxLimitZ = limits[3];
        }
    }
}

Axes GetAxes(const Human* human, int32_t bone)
{
    assert(bone >= 0 && bone < kLastBone);
    const Axes* axes = NodeAxes(human, human->m_HumanBoneIndex[bone]);
    // Returns a copy, so changing it doesn't alter the skeleton. A bone without axes gets the
    // default record, whose limits are inverted: minimum 1, maximum -1.
    return axes != nullptr ? *axes : Axes();
}

void HumanCopyAxes(const Human* src, Human* dst)
{
    skeleton::Skeleton* dstSkeleton = dst->m_Skeleton.Get();
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        const Axes* from = NodeAxes(src, src->m_HumanBoneIndex[b]);
        const int32_t dn = dst->m_HumanBoneIndex[b];
        if (from == nullptr || dn < 0)
            continue;
        const int32_t da = dstSkeleton->m_Node[dn].m_AxesId;
        // Matching goes by body bone, so the two skeletons may order their nodes differently. The
        // whole record is replaced, limits and length included, but dst's scale and colliders are
        // not recomputed.
        if (da >= 0)
            dstSkeleton->m_AxesArray[da] = *from;
    }
}

void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max)
{
    const int32_t bone = BoneFromMuscle(muscle);
    assert(bone != -1);
    int32_t dof = -1;
    for (int32_t d = 0; d < 3; ++d)
        if (MuscleFromBone(bone, d) == muscle)
            dof = d;
    // When no degree of freedom matches, min and max are left untouched, so callers should
    // initialize them.
    if (dof < 0 || dof > 2)
        return;
    const Axes axes = GetAxes(human, bone);
    const float mins[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
    const float maxs[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
    min = mins[dof];
    max = maxs[dof];
}

float4 AddAxis(const Human* human, int32_t node, const float4& q)
{
    const Axes* axes = NodeAxes(human, node);
    assert(axes != nullptr);
    return quatNormalize(quatMul(q, axes->m_PostQ));
}

float4 RemoveAxis(const Human* human, int32_t node, const float4& q)
{
    const Axes* axes = NodeAxes(human, node);
    assert(axes != nullptr);
    // Reverses AddAxis for the same node: multiplying by m_PostQ and then by its conjugate leaves
    // the unit rotation q. Both take a skeleton node, not a body bone.
    return quatNormalize(quatMul(q, quatConj(axes->m_PostQ)));
}

xform NormalizedHandleX(const Human* human, uint32_t index)
{
    assert(index < human->m_HandlesCount);
    const Handle& h = human->m_Handles[index];
    assert(h.m_ParentHumanIndex < uint32_t(kLastBone));
    const int32_t n = human->m_HumanBoneIndex[h.m_ParentHumanIndex];
    const Axes* axes = NodeAxes(human, n);
    assert(axes != nullptr);
    const xform& p = human->m_SkeletonPose.Get()->m_X[n];
    const float4 qn = quatNormalize(quatMul(p.q, axes->m_PostQ));
    xform r;
    // The pose rotation cancels out, since conj(p.q * m_PostQ) * p.q is conj(m_PostQ). The handle
    // is thus re-expressed in the bone's axes frame, and the stored pose contributes only its
    // scale: with an identity m_PostQ and scale 2, an offset of 0.1 becomes 0.2.
    r.t = quatMulVec(quatConj(qn), quatMulVec(p.q, p.s * h.m_X.t));
    r.q = quatNormalize(quatMul(quatMul(quatConj(qn), p.q), h.m_X.q));
    r.s = p.s * h.m_X.s;
    return r;
}
}  // namespace human
}  // namespace kinetra
