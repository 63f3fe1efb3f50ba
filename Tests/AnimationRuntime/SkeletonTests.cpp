// Skeletons, poses and masks; pose-space conversions checked against the
// same products done in double with GLM; degrees of freedom checked against
// double re-implementations of each decomposition, and the axes set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

using namespace kinetra::skeleton;
using kinetratest::AxisAngle;
using kinetratest::GenericRig;
using kinetratest::TestAllocator;
using math::Axes;
using math::float4;
using math::float4Make;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// GLM's quaternion constructor takes w first while float4 keeps it last, so the arguments are
// reordered here. The result is not normalised; callers that need a unit quaternion do that
// themselves.
glm::dquat ToD(const float4& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}
glm::dvec3 ToD3(const float4& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}

// The double counterpart of math::xform. t and s share one declaration ahead of q, and the braced
// returns below fill them in that order; as both are dvec3, swapping them would still compile and
// give wrong results.
struct XformD
{
    glm::dvec3 t, s;
    glm::dquat q;
};
XformD ToD(const math::xform& x)
{
    return {ToD3(x.t), ToD3(x.s), glm::normalize(ToD(x.q))};
}
// Composes parent p with child c. The child's offset is scaled by the parent, then rotated, then
// moved: with p.t = (1,0,0), a scale of 2 and a quarter turn about Z, c.t = (1,0,0) becomes
// (2,0,0), (0,2,0) and finally (1,2,0). Scales multiply per component, so a rotated child under an
// uneven scale gets no shear.
XformD MulD(const XformD& p, const XformD& c)
{
    return {p.t + p.q * (p.s * c.t), p.s * c.s, glm::normalize(p.q * c.q)};
}

// A random tree: every node's parent is one of the nodes before it.
struct RandomTree
{
    // Shared with the tests, which make further poses from it. They must free those themselves
    // before the tree goes out of scope, as the destructor releases just the two objects made
    // here.
    TestAllocator alloc;
    Skeleton* skeleton;
    SkeletonPose* local;
    explicit RandomTree(uint32_t count, uint32_t seed)
    {
        std::mt19937 rng(seed);
        // Scales stay between 0.5 and 1.5, away from zero, so that a global pose can be divided
        // back into the local one it came from.
        std::uniform_real_distribution<float> u(-1.0f, 1.0f), scale(0.5f, 1.5f);
        skeleton = CreateSkeleton(count, 0, alloc);
        local = CreateSkeletonPose(skeleton, alloc);
        // Starts at 1 because node 0 stays the root, and because rng() % i needs a nonzero i. The
        // remainder lies in 0..i-1, so a parent's index is below its child's; the forward loop
        // that builds the expected poses depends on this.
        for (uint32_t i = 1; i < count; ++i)
            skeleton->m_Node[i].m_ParentId = int32_t(rng() % i);
        for (uint32_t i = 0; i < count; ++i)
        {
            math::xform& x = local->m_X[i];
            x.t = float4Make(u(rng), u(rng), u(rng), 0.0f);
            // Four draws in -1..1 are normalised into a unit rotation. C++ leaves the order of
            // argument evaluation open, so which component gets which draw can differ between
            // compilers; the tests compare against values derived from the same tree, not against
            // fixed figures.
            const glm::dquat q = glm::normalize(glm::dquat(u(rng), u(rng), u(rng), u(rng)));
            x.q = float4Make(float(q.x), float(q.y), float(q.z), float(q.w));
            x.s = float4Make(scale(rng), scale(rng), scale(rng), 1.0f);
        }
    }
    // The body runs before the members are destroyed, so alloc is still alive to take both blocks
    // back.
    ~RandomTree()
    {
        DestroySkeletonPose(local, alloc);
        DestroySkeleton(skeleton, alloc);
    }
};

void ExpectNear(const float4& a, const glm::dvec3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Rotations are equal up to sign.
void ExpectSameRotation(const float4& a, const glm::dquat& b, double tol)
{
    // The dot product of two unit quaternions is the cosine of half the angle between them, and
    // the absolute value makes q and -q equal. The tolerance is therefore on a cosine, not on an
    // angle: 1e-6 still lets through a turn of about 0.0028 radians, or 0.16 degrees.
    EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(ToD(a)), glm::normalize(b))), 1.0, tol);
}

// Limits are in radians and symmetric, so for the mapped types a degree of freedom d stands for
// the angle d * limit. Signs and the pre- and post-rotations keep the values an Axes starts with.
Axes MakeAxes(uint32_t type, float limit)
{
    Axes axes;
    axes.m_Type = type;
    axes.m_Limit.m_Min = float4Make(-limit, -limit, -limit, 0.0f);
    axes.m_Limit.m_Max = float4Make(limit, limit, limit, 0.0f);
    return axes;
}
}  // namespace

TEST(Skeleton, CreatesEmptyAndDefaultRecordsAndFreesEveryBlock)
{
    TestAllocator alloc;
    // With no nodes the skeleton record itself still exists; just its arrays are null. A null
    // return is kept for failed allocations.
    Skeleton* empty = CreateSkeleton(0, 0, alloc);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_ID.IsNull());
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    SkeletonPose* emptyPose = CreateSkeletonPose(empty, alloc);
    EXPECT_EQ(emptyPose->m_Count, 0u);
    EXPECT_TRUE(emptyPose->m_X.IsNull());
    // Both conversions have to cope with a count of zero and null arrays, here with the same pose
    // as input and output.
    SkeletonPoseComputeGlobal(empty, emptyPose, emptyPose);
    SkeletonPoseComputeLocal(empty, emptyPose, emptyPose);
    DestroySkeletonPose(emptyPose, alloc);
    DestroySkeleton(empty, alloc);

    Skeleton* skeleton = CreateSkeleton(3, 2, alloc);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(skeleton->m_ID[i], 0u);
    }
    // The second of two records is checked, so filling in the first alone would not pass. A new
    // record has type 3, the Euler type, and inverted limits with min at 1 and max at -1.
    const Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(axes.m_Type, 3u);
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.z, -1.0f);
    EXPECT_EQ(axes.m_PostQ.w, 1.0f);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skeleton->m_AxesArray.Get()) % 16, 0u);
    DestroySkeleton(skeleton, alloc);
    DestroySkeleton(nullptr, alloc);
    DestroySkeletonPose(nullptr, alloc);
    DestroySkeletonMask(nullptr, alloc);

    // Every failing allocation undoes what was made before it.
    for (long budget = 0; budget < 4; ++budget)
    {
        // Budgets 0 to 3 must each make creation fail. The loop bound fits one record plus its
        // node, ID and axes arrays, so it depends on how many blocks CreateSkeleton asks for.
        alloc.SetBudget(budget);
        EXPECT_EQ(CreateSkeleton(3, 2, alloc), nullptr) << budget;
    }
    alloc.SetBudget(-1);
    // Counted once at the end, so it covers the empty skeleton, the complete one and the four
    // abandoned attempts together.
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
}

TEST(Skeleton, LookupsTakeTheFirstMatchAndIndexArraysMapBothWays)
{
    TestAllocator alloc;
    // src ids 7, 8, 9, 8; dst ids 9, 8, 8, 5, 6
    Skeleton* src = CreateSkeleton(4, 0, alloc);
    Skeleton* dst = CreateSkeleton(5, 0, alloc);
    const uint32_t srcIds[] = {7, 8, 9, 8};
    const uint32_t dstIds[] = {9, 8, 8, 5, 6};
    for (int i = 0; i < 4; ++i)
        src->m_ID[i] = srcIds[i];
    for (int i = 0; i < 5; ++i)
    {
        dst->m_ID[i] = dstIds[i];
        dst->m_Node[i].m_ParentId = i - 1;
    }
    // ID 8 sits at nodes 1 and 2 of dst, and the lower index wins.
    EXPECT_EQ(SkeletonFindNode(dst, 8), 1);
    EXPECT_EQ(SkeletonFindNode(dst, 42), -1);

    // One entry per source node, holding the destination index or -1. ID 7 is absent from dst and
    // gives -1; both sources with ID 8 map to node 1, the first match.
    int32_t forward[4];
    SkeletonBuildIndexArray(forward, src, dst);
    EXPECT_EQ(std::vector<int32_t>(forward, forward + 4), (std::vector<int32_t>{-1, 1, 0, 1}));
    // Sized by the destination, unlike the forward array. Entries that no source reaches stay -1,
    // which includes dst 2: its ID 8 has a match in src, but the forward lookup stops at dst 1.
    int32_t reverse[5];
    SkeletonBuildReverseIndexArray(reverse, forward, src, dst);
    // dst 1 is reached by src 1 and src 3; the later one is written last.
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 5), (std::vector<int32_t>{2, 3, -1, -1, -1}));

    // Up the chain 4 -> 3 -> 2 -> 1 -> 0.
    EXPECT_EQ(SkeletonFindNodeUp(dst, 4, 6), 4);
    // The upward search meets IDs 6, 5 and 8 at nodes 4, 3 and 2, so it answers 2 where
    // SkeletonFindNode answers 1.
    EXPECT_EQ(SkeletonFindNodeUp(dst, 4, 8), 2);
    // ID 5 belongs to node 3, which lies below the starting node. The search goes towards the root
    // only, so it finds nothing.
    EXPECT_EQ(SkeletonFindNodeUp(dst, 1, 5), -1);

    SkeletonPose* srcPose = CreateSkeletonPose(src, alloc);
    SkeletonPose* dstPose = CreateSkeletonPose(dst, alloc);
    for (int i = 0; i < 4; ++i)
        srcPose->m_X[i].t = float4Make(float(i + 1), 0, 0, 0);
    // This overload matches nodes by ID. Source x values run from 1 to 4, so a 0 in the
    // destination marks a node that was not written.
    SkeletonPoseCopy(src, srcPose, dst, dstPose);
    // dst 0 <- src 2, dst 1 <- src 3 (the last source with id 8), others kept.
    const float byId[] = {3, 4, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dstPose->m_X[i].t.x, byId[i]) << i;

    // index[i] names the destination of source i: source 0, whose x is 1, goes to node 4. Read the
    // other way round, the first entry would point past the four source nodes.
    const int32_t index[] = {4, 3, 2, 1};
    SkeletonPoseCopy(srcPose, dstPose, 4, index);
    EXPECT_EQ(dstPose->m_X[4].t.x, 1.0f);
    EXPECT_EQ(dstPose->m_X[1].t.x, 4.0f);
    DestroySkeletonPose(dstPose, alloc);
    DestroySkeletonPose(srcPose, alloc);
    DestroySkeleton(dst, alloc);
    DestroySkeleton(src, alloc);
}

TEST(Skeleton, PoseCopyBetweenDifferentCountsCopiesTheSmaller)
{
    TestAllocator alloc;
    Skeleton* five = CreateSkeleton(5, 0, alloc);
    Skeleton* three = CreateSkeleton(3, 0, alloc);
    SkeletonPose* a = CreateSkeletonPose(five, alloc);
    SkeletonPose* b = CreateSkeletonPose(three, alloc);
    for (int i = 0; i < 5; ++i)
        a->m_X[i].t.x = float(10 + i);
    // Without skeletons the copy goes by position, not by ID, and the shorter pose sets the
    // length.
    SkeletonPoseCopy(a, b);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b->m_X[i].t.x, float(10 + i));
    for (int i = 0; i < 3; ++i)
        b->m_X[i].t.x = float(20 + i);
    // Three nodes go back into five: node 2 takes 22 from b, while node 3 keeps its old 13.
    SkeletonPoseCopy(b, a);
    EXPECT_EQ(a->m_X[2].t.x, 22.0f);
    EXPECT_EQ(a->m_X[3].t.x, 13.0f);

    // Masks copy their elements in.
    const SkeletonMaskElement elements[] = {{5, 0.25f}, {6, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, alloc);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 6u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.25f);
    DestroySkeletonMask(mask, alloc);
    DestroySkeletonPose(b, alloc);
    DestroySkeletonPose(a, alloc);
    DestroySkeleton(three, alloc);
    DestroySkeleton(five, alloc);
}

TEST(Skeleton, SetDirtyMarksTheChainUpToTheStopNode)
{
    TestAllocator alloc;
    // 0 <- 1 <- 2 <- 3, and 4 a second child of 1.
    Skeleton* skeleton = CreateSkeleton(5, 0, alloc);
    const int32_t parents[] = {-1, 0, 1, 2, 1};
    for (int i = 0; i < 5; ++i)
        skeleton->m_Node[i].m_ParentId = parents[i];
    struct Case
    {
        // The stop node is itself marked, then the walk ends. From 3 with stop 1, nodes 3, 2 and 1
        // are marked and 0 is not; with start and stop equal, one node is marked.
        int32_t index, stop;
        uint32_t expected[5];
    } cases[] = {
        {3, 3, {0, 0, 0, 4, 0}},
        {3, 1, {0, 4, 4, 4, 0}},
        {3, 4, {4, 4, 4, 4, 0}},  // 4 is no ancestor of 3: the whole chain
        {4, 0, {4, 4, 0, 0, 4}},
    };
    for (const Case& c : cases)
    {
        // Each flag starts with bit 1 set and the call adds bit 4, so a marked node must read 5.
        // Overwriting instead of or-ing would give 4.
        uint32_t flags[5] = {1, 1, 1, 1, 1};
        SkeletonPoseSetDirty(skeleton, flags, c.index, c.stop, 4);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(flags[i], c.expected[i] | 1u) << c.index << " stop " << c.stop << " node " << i;
    }
    DestroySkeleton(skeleton, alloc);
}

TEST(SkeletonPoseSpace, GlobalAndLocalMatchDoubleProductsAndRoundTripInPlace)
{
    RandomTree tree(60, 7);
    const uint32_t n = tree.skeleton->m_Count;
    SkeletonPose* global = CreateSkeletonPose(tree.skeleton, tree.alloc);
    SkeletonPoseComputeGlobal(tree.skeleton, tree.local, global);

    // One forward pass is enough, because the tree puts each parent before its children and its
    // product is ready when a child needs it.
    std::vector<XformD> oracle(n);
    oracle[0] = ToD(tree.local->m_X[0]);
    for (uint32_t i = 1; i < n; ++i)
        oracle[i] = MulD(oracle[tree.skeleton->m_Node[i].m_ParentId], ToD(tree.local->m_X[i]));
    for (uint32_t i = 0; i < n; ++i)
    {
        ExpectNear(global->m_X[i].t, oracle[i].t, 2e-4);
        ExpectNear(global->m_X[i].s, oracle[i].s, 1e-4);
        ExpectSameRotation(global->m_X[i].q, oracle[i].q, 1e-5);
    }

    // Back to local in place, then forward in place again.
    SkeletonPose* work = CreateSkeletonPose(tree.skeleton, tree.alloc);
    SkeletonPoseCopy(global, work);
    // In place, a node's parent must still hold its global transform when the node is converted,
    // so children have to be handled before their parents. The forward conversion below needs the
    // opposite order.
    SkeletonPoseComputeLocal(tree.skeleton, work, work);
    for (uint32_t i = 0; i < n; ++i)
    {
        ExpectNear(work->m_X[i].t, ToD3(tree.local->m_X[i].t), 2e-4);
        ExpectSameRotation(work->m_X[i].q, ToD(tree.local->m_X[i].q), 1e-5);
    }
    // The tolerance that follows is twice the first one, as this pose has gone through two more
    // conversions in single precision.
    SkeletonPoseComputeGlobal(tree.skeleton, work, work);
    for (uint32_t i = 0; i < n; ++i)
        ExpectNear(work->m_X[i].t, oracle[i].t, 4e-4);

    // The ranged walks redo one chain: spoil the deepest node's global and
    // its ancestors', recompute them from the root down.
    const int32_t leaf = int32_t(n - 1);
    for (int32_t i = leaf; i != -1; i = tree.skeleton->m_Node[i].m_ParentId)
        work->m_X[i] = math::xformIdentity();
    SkeletonPoseComputeGlobal(tree.skeleton, tree.local, work, leaf, -1);
    ExpectNear(work->m_X[leaf].t, oracle[leaf].t, 2e-4);
    SkeletonPose* local2 = CreateSkeletonPose(tree.skeleton, tree.alloc);
    // Just the nodes on the chain are compared afterwards, because a ranged walk is not expected
    // to fill in the rest of local2.
    SkeletonPoseComputeLocal(tree.skeleton, global, local2, leaf, -1);
    for (int32_t i = leaf; i != -1; i = tree.skeleton->m_Node[i].m_ParentId)
        ExpectNear(local2->m_X[i].t, ToD3(tree.local->m_X[i].t), 2e-4);

    // Rotation-only twins leave translations alone.
    SkeletonPose* q = CreateSkeletonPose(tree.skeleton, tree.alloc);
    // The same expected rotations serve here, since in MulD the rotation product uses neither
    // scale nor translation. The new pose starts with zero translations, so any write to them
    // would show.
    SkeletonPoseComputeGlobalQ(tree.skeleton, tree.local, q);
    for (uint32_t i = 0; i < n; ++i)
    {
        ExpectSameRotation(q->m_X[i].q, oracle[i].q, 1e-5);
        EXPECT_EQ(q->m_X[i].t.x, 0.0f);
    }
    SkeletonPoseComputeLocalQ(tree.skeleton, q, q);
    for (uint32_t i = 0; i < n; ++i)
        ExpectSameRotation(q->m_X[i].q, ToD(tree.local->m_X[i].q), 1e-5);
    DestroySkeletonPose(q, tree.alloc);
    DestroySkeletonPose(local2, tree.alloc);
    DestroySkeletonPose(work, tree.alloc);
    DestroySkeletonPose(global, tree.alloc);
}

TEST(SkeletonPoseSpace, ZeroParentScaleGivesAFiniteLocalPose)
{
    TestAllocator alloc;
    Skeleton* skeleton = CreateSkeleton(2, 0, alloc);
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* global = CreateSkeletonPose(skeleton, alloc);
    // The root keeps its identity rotation and zero translation, so the local values can be worked
    // out by hand: the offset (3,4,5) over the scale (0,2,1) gives (0,2,5), and the y scale is 4 /
    // 2 = 2.
    global->m_X[0].s = float4Make(0.0f, 2.0f, 1.0f, 1.0f);
    global->m_X[1].t = float4Make(3.0f, 4.0f, 5.0f, 0.0f);
    global->m_X[1].s = float4Make(0.0f, 4.0f, 1.0f, 1.0f);
    SkeletonPose* local = CreateSkeletonPose(skeleton, alloc);
    SkeletonPoseComputeLocal(skeleton, global, local);
    const math::xform& x = local->m_X[1];
    // The collapsed x axis has no inverse: its offset reads 0 and its scale
    // keeps the global one; the other axes divide as usual.
    EXPECT_EQ(x.t.x, 0.0f);
    EXPECT_FLOAT_EQ(x.t.y, 2.0f);
    EXPECT_FLOAT_EQ(x.t.z, 5.0f);
    EXPECT_EQ(x.s.x, 0.0f);
    EXPECT_FLOAT_EQ(x.s.y, 2.0f);
    DestroySkeletonPose(local, alloc);
    DestroySkeletonPose(global, alloc);
    DestroySkeleton(skeleton, alloc);
}

// The pose conversions' transform products run four lanes at a time; each
// lane must do the scalar form's operations in its order, so that every
// pose (and every figure pinned from one) keeps its bits. Random transforms, scales with
// zero and negative axes, and a -0 in the fourth lane.
TEST(SkeletonPoseSpace, VectorProductsGiveTheScalarFormsBits)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    const auto random = [&] {
        math::xform x;
        // About one transform in three gets -0 in the unused lane, where a different order or
        // choice of operations can turn it into +0.
        x.t = float4Make(u(rng), u(rng), u(rng), (rng() % 3 == 0) ? -0.0f : u(rng));
        // A shortcut that holds just for unit quaternions would agree with the scalar form on unit
        // input; lengths other than 1 bring the difference out.
        x.q = math::float4Make(u(rng), u(rng), u(rng), u(rng));  // not unit on purpose
        x.s = float4Make(u(rng), (rng() % 4 == 0) ? 0.0f : u(rng), u(rng), 1.0f);
        return x;
    };
    for (int i = 0; i < 2000; ++i)
    {
        const math::xform a = random(), b = random();
        const math::xform m = math::xformMulPacked(a, b), mr = math::xformMul(a, b);
        const math::xform n = math::xformInvMulPacked(a, b), nr = math::xformInvMul(a, b);
        // Bytes are compared instead of floats because -0 == 0 is true and NaN never equals
        // itself. The fourth lanes count too.
        ASSERT_EQ(std::memcmp(&m, &mr, sizeof(m)), 0) << i;
        ASSERT_EQ(std::memcmp(&n, &nr, sizeof(n)), 0) << i;
    }
}

// Type 1 splits r into swing ⊗ twist, type 2 into twist ⊗ swing, others take
// the plain half-angle tangents: rebuilt here in double from the angles.
glm::dquat DofRotationD(uint32_t type, const glm::dvec3& angles)
{
    // Normalising (1, tan(a/2)) gives (cos(a/2), sin(a/2)): for a quarter turn, (1, 1) becomes
    // (0.7071, 0.7071). The tangent grows without bound as an angle nears a half turn, so callers
    // keep their angles short of that.
    const glm::dvec3 t = glm::tan(angles * 0.5);
    const glm::dquat twist = glm::normalize(glm::dquat(1.0, t.x, 0.0, 0.0));
    // The y and z tangents go into one quaternion before it is normalised, so the swing is a
    // single turn about an axis in the YZ plane, not a Y turn followed by a Z turn.
    const glm::dquat swing = glm::normalize(glm::dquat(1.0, 0.0, t.y, t.z));
    if (type == 1)
        return swing * twist;
    if (type == 2)
        return twist * swing;
    return glm::normalize(glm::dquat(1.0, t.x, t.y, t.z));
}

TEST(SkeletonDoF, DecompositionsMatchDoubleRotationsAndRoundTrip)
{
    std::mt19937 rng(3);
    // With a limit of 2 the angles reach 1.9 radians at most, which keeps them clear of the half
    // turn where the tangents blow up.
    std::uniform_real_distribution<double> u(-0.95, 0.95);
    const float limit = 2.0f;
    // 0 and 7 both stand for the fallback, which treats the three tangents alike.
    const uint32_t types[] = {1, 2, 0, 7};
    for (uint32_t type : types)
        for (int i = 0; i < 50; ++i)
        {
            Axes axes = MakeAxes(type, limit);
            axes.m_PreQ = AxisAngle(0.3f, 1.0f, -0.2f, 35.0f);
            axes.m_PostQ = AxisAngle(-1.0f, 0.4f, 0.1f, -50.0f);
            const glm::dvec3 dof(u(rng), u(rng), u(rng));
            const glm::dquat r = DofRotationD(type, dof * double(limit));
            // The decomposed rotation sits between the two frames as pre * r * conj(post). Reading
            // it back means undoing both, so non-identity frames show up a swapped or missing one.
            const glm::dquat q = ToD(axes.m_PreQ) * r * glm::conjugate(ToD(axes.m_PostQ));
            const float4 got = AxesGetDoF(axes, float4Make(float(q.x), float(q.y), float(q.z), float(q.w)));
            EXPECT_NEAR(got.x, dof.x, 2e-5) << type;
            EXPECT_NEAR(got.y, dof.y, 2e-5) << type;
            EXPECT_NEAR(got.z, dof.z, 2e-5) << type;
            EXPECT_EQ(got.w, 0.0f);
            ExpectSameRotation(AxesSetDoF(axes, float4Make(float(dof.x), float(dof.y), float(dof.z), 0.0f)), q, 1e-6);
        }
}

TEST(SkeletonDoF, LimitsSignsAndLockedAxes)
{
    Axes axes = MakeAxes(0, 0.0f);
    // The two sides of each range differ, so positive and negative angles scale differently: on z,
    // 0.25 over 0.25 reads 1, while -0.5 over 1 reads -0.5. On y both limits are 0, which locks
    // the axis.
    axes.m_Limit.m_Min = float4Make(-0.5f, 0.0f, -1.0f, 0.0f);
    axes.m_Limit.m_Max = float4Make(1.0f, 0.0f, 0.25f, 0.0f);
    struct Case
    {
        float4 angles;
        float4 expected;
    } cases[] = {
        {float4Make(1.0f, 0.0f, 0.25f, 0), float4Make(1.0f, 0.0f, 1.0f, 0)},
        {float4Make(-0.5f, 0.0f, -1.0f, 0), float4Make(-1.0f, 0.0f, -1.0f, 0)},
        {float4Make(0.5f, 0.7f, -0.5f, 0), float4Make(0.5f, 0.0f, -0.5f, 0)},  // y locked
    };
    for (const Case& c : cases)
    {
        const glm::dquat q = DofRotationD(0, glm::dvec3(c.angles.x, c.angles.y, c.angles.z));
        const float4 got = AxesGetDoF(axes, float4Make(float(q.x), float(q.y), float(q.z), float(q.w)));
        EXPECT_NEAR(got.x, c.expected.x, 1e-5);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5);
    }
    // A locked axis gets no rotation from any value.
    const float4 q = AxesSetDoF(axes, float4Make(0.0f, 0.8f, 0.0f, 0.0f));
    ExpectSameRotation(q, glm::dquat(1, 0, 0, 0), 1e-7);

    // A negative sign mirrors that degree of freedom both ways.
    Axes mirrored = MakeAxes(1, 1.0f);
    // The sign multiplies the value after the limit is applied, so with a limit of 1 the angle 0.3
    // reads -0.3. Setting applies it again, and the two cancel to give r back.
    mirrored.m_Sgn = float4Make(-1.0f, 1.0f, -1.0f, 1.0f);
    const glm::dquat r = DofRotationD(1, glm::dvec3(0.3, 0.2, 0.1));
    const float4 got = AxesGetDoF(mirrored, float4Make(float(r.x), float(r.y), float(r.z), float(r.w)));
    EXPECT_NEAR(got.x, -0.3f, 1e-5);
    EXPECT_NEAR(got.y, 0.2f, 1e-5);
    EXPECT_NEAR(got.z, -0.1f, 1e-5);
    ExpectSameRotation(AxesSetDoF(mirrored, got), r, 1e-6);

    // A half turn (r.w = 0) reads finite values instead of dividing by 0.
    const float4 half = AxesGetDoF(MakeAxes(1, 4.0f), float4Make(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(half.x) && std::isfinite(half.y) && std::isfinite(half.z));
    EXPECT_NEAR(half.y, float(kPi / 4.0), 1e-5);
}

TEST(SkeletonDoF, EulerTypeReadsAnglesAndTakesRadiansUnmapped)
{
    std::mt19937 rng(11);
    // Roll and yaw stay within a half turn and pitch within a quarter turn, so each rotation has
    // one set of angles to read back. Pitch comes close to its bound, where the arcsine is steep;
    // that is why y gets ten times the tolerance.
    std::uniform_real_distribution<double> roll(-3.0, 3.0), pitch(-1.5, 1.5);
    const Axes axes = MakeAxes(3, 2.0f);
    for (int i = 0; i < 50; ++i)
    {
        const glm::dvec3 a(roll(rng), pitch(rng), roll(rng));
        // X applied first, then Y, then Z.
        const glm::dquat q = glm::angleAxis(a.z, glm::dvec3(0, 0, 1)) * glm::angleAxis(a.y, glm::dvec3(0, 1, 0)) *
                             glm::angleAxis(a.x, glm::dvec3(1, 0, 0));
        const float4 got = AxesGetDoF(axes, float4Make(float(q.x), float(q.y), float(q.z), float(q.w)));
        EXPECT_NEAR(got.x, a.x / 2.0, 2e-5);
        EXPECT_NEAR(got.y, a.y / 2.0, 2e-4);
        EXPECT_NEAR(got.z, a.z / 2.0, 2e-5);
        // The way back reads radians: set(get(q)) is the rotation of half
        // the angles, not q.
        const float4 back = AxesSetDoF(axes, float4Make(float(a.x), float(a.y), float(a.z), 0.0f));
        ExpectSameRotation(back, q, 1e-6);
    }
    // At a pitch of a quarter turn the yaw folds into the roll.
    const glm::dquat gimbal = glm::angleAxis(0.4, glm::dvec3(0, 0, 1)) * glm::angleAxis(kPi / 2.0, glm::dvec3(0, 1, 0)) *
                              glm::angleAxis(0.3, glm::dvec3(1, 0, 0));
    // A limit of -1 makes min 1 and max -1, the same inverted pair a newly created axes record
    // has. At this pitch the rotation depends on roll minus yaw alone, so x reads 0.3 - 0.4 = -0.1
    // and z is set to exactly 0.
    const float4 got = AxesGetDoF(MakeAxes(3, -1.0f), float4Make(float(gimbal.x), float(gimbal.y), float(gimbal.z), float(gimbal.w)));
    EXPECT_EQ(got.z, 0.0f);
    EXPECT_NEAR(std::fabs(got.y), kPi / 2.0, 1e-3);
    EXPECT_NEAR(got.x, 0.3 - 0.4, 1e-3);
}

TEST(SkeletonAxes, SetUpPoseReadsZeroAndEndPointReachesTheChild)
{
    TestAllocator alloc;
    GenericRig rig(alloc, 40.0f, -25.0f);
    for (int32_t node = GenericRig::kA; node <= GenericRig::kC; ++node)
    {
        // The axes are set up from this very pose, so it is the zero of each degree of freedom,
        // whatever bend the rig was given.
        const float4 d = SkeletonGetDoF(rig.skeleton, rig.local, node);
        EXPECT_NEAR(d.x, 0.0f, 1e-6);
        EXPECT_NEAR(d.y, 0.0f, 1e-6);
        EXPECT_NEAR(d.z, 0.0f, 1e-6);
        const float4 end = SkeletonNodeEndPoint(rig.skeleton, node, rig.global);
        // Relies on the rig numbering each bone's child directly after it.
        ExpectNear(end, ToD3(rig.global->m_X[node + 1].t), 1e-5);
    }
    EXPECT_NEAR(rig.skeleton->m_AxesArray[2].m_Length, GenericRig::kLengthC, 1e-6);
    // Bending b's z degree of freedom turns it about the set-up frame's Z,
    // which is the rig's Z: 120 degrees at +1.
    SkeletonSetDoF(rig.skeleton, rig.local, float4Make(0, 0, 0.5f, 0), GenericRig::kB);
    const glm::dquat expected = ToD(AxisAngle(0, 0, 1, 40.0f + 60.0f));
    ExpectSameRotation(rig.local->m_X[GenericRig::kB].q, expected, 1e-6);
}

TEST(SkeletonAxes, RightSideReadsTheSameValuesForTheMirroredPose)
{
    TestAllocator alloc;
    // Two arms from a root at the origin, mirrored across x = 0, with a
    // pre-rotation about Z (which the mirror reverses): node 1 to the left
    // (+X) with its
    // child 2, node 3 to the right (-X) with its child 4.
    Skeleton* skeleton = CreateSkeleton(5, 2, alloc);
    const int32_t parents[] = {-1, 0, 1, 0, 3};
    for (int i = 0; i < 5; ++i)
        skeleton->m_Node[i].m_ParentId = parents[i];
    skeleton->m_Node[1].m_AxesId = 0;
    skeleton->m_Node[3].m_AxesId = 1;
    SkeletonPose* local = CreateSkeletonPose(skeleton, alloc);
    SkeletonPose* global = CreateSkeletonPose(skeleton, alloc);
    local->m_X[1].t = float4Make(0.2f, 1.0f, 0.0f, 0.0f);
    local->m_X[2].t = float4Make(1.0f, 0.0f, 0.0f, 0.0f);
    local->m_X[3].t = float4Make(-0.2f, 1.0f, 0.0f, 0.0f);
    local->m_X[4].t = float4Make(-1.0f, 0.0f, 0.0f, 0.0f);
    // SetupAxes takes the global pose, so that has to be computed before either arm is set up.
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const SetupAxesInfo info = {{0.0f, 0.0f, 0.1f, 1.0f}, {0, 0, 1, 0}, {-90, -90, -90, 0}, {90, 90, 90, 0}, {1, -1, 1, 0}, 1, 0};
    SetupAxes(skeleton, global, info, 1, 2, true, 1.0f);
    SetupAxes(skeleton, global, info, 3, 4, false, 1.0f);
    // The signs passed in are (1, -1, 1) and the right side ends with -1 on each axis: x and z are
    // flipped, y is kept.
    EXPECT_EQ(skeleton->m_AxesArray[1].m_Sgn.x, -1.0f);
    EXPECT_EQ(skeleton->m_AxesArray[1].m_Sgn.y, -1.0f);
    EXPECT_EQ(skeleton->m_AxesArray[1].m_Sgn.z, -1.0f);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f);
    for (int i = 0; i < 20; ++i)
    {
        const float4 dof = float4Make(u(rng), u(rng), u(rng), 0.0f);
        SkeletonSetDoF(skeleton, local, dof, 1);
        // The mirror image across the x = 0 plane.
        const float4 q = local->m_X[1].q;
        // A reflection across x = 0 keeps the part of a rotation about X and reverses the parts
        // about Y and Z. A turn of 30 degrees about Z that lifts the +X arm thus becomes -30
        // degrees for the -X arm. The root has no rotation, so mirroring the local value is
        // enough.
        local->m_X[3].q = float4Make(q.x, -q.y, -q.z, q.w);
        const float4 left = SkeletonGetDoF(skeleton, local, 1);
        const float4 right = SkeletonGetDoF(skeleton, local, 3);
        EXPECT_NEAR(left.x, dof.x, 1e-5);
        EXPECT_NEAR(right.x, left.x, 1e-5);
        EXPECT_NEAR(right.y, left.y, 1e-5);
        EXPECT_NEAR(right.z, left.z, 1e-5);
    }
    DestroySkeletonPose(global, alloc);
    DestroySkeletonPose(local, alloc);
    DestroySkeleton(skeleton, alloc);
}

TEST(SkeletonAxes, AlignTurnsTheBoneAxisAndKeepsTheTwist)
{
    TestAllocator alloc;
    GenericRig rig(alloc, 30.0f, 0.0f);
    const Axes& axes = rig.skeleton->m_AxesArray[1];
    const float4 reference = AxisAngle(0.2f, 1.0f, 0.5f, 70.0f);
    float4 q = AxisAngle(-0.4f, 0.3f, 1.0f, -40.0f);
    const float4 q0 = q;
    // q is read and written through the reference, which is why its starting value is kept in q0.
    SkeletonAlign(rig.skeleton, reference, q, GenericRig::kB);
    // The bone axis is X in the frame after the post-rotation, so both rotations are taken through
    // m_PostQ before their directions are compared.
    const glm::dvec3 e = ToD(reference) * ToD(axes.m_PostQ) * glm::dvec3(1, 0, 0);
    const glm::dvec3 f = ToD(q) * ToD(axes.m_PostQ) * glm::dvec3(1, 0, 0);
    EXPECT_NEAR(glm::dot(e, f), 1.0, 1e-6);
    // Only a swing was applied: the turn's axis is perpendicular to the old
    // bone axis.
    const glm::dquat turn = ToD(q) * glm::conjugate(ToD(q0));
    // The shortest turn from f0 to e is about their cross product, which is perpendicular to f0.
    // Any added twist would leave a component along f0 and make this dot product nonzero.
    const glm::dvec3 f0 = ToD(q0) * ToD(axes.m_PostQ) * glm::dvec3(1, 0, 0);
    EXPECT_NEAR(glm::dot(glm::dvec3(turn.x, turn.y, turn.z), f0), 0.0, 1e-6);

    // Nodes without axes are left alone.
    float4 untouched = q0;
    SkeletonAlign(rig.skeleton, reference, untouched, GenericRig::kTip);
    EXPECT_EQ(untouched.x, q0.x);
}
