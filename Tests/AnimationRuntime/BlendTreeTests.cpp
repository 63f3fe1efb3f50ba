/*
 * Checks blend tree weights and whole evaluations against numbers worked out by hand and, for the
 * freeform kinds, against a double-precision reference. The weight tests mostly create a single
 * node and call the weight function on its blend data, with no tree around it. The evaluation
 * tests add nodes in index order, build the tree, set the parameters and then evaluate, and read
 * the entries up to the first empty one. The freeform reference compares each child with all the
 * others, so it shows whether the neighbour lists made at creation leave out a pair that matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"
#include "Tests/AnimationRuntime/Support/TreeBuilder.h"

namespace blendtreetests
{
using namespace kinetra;
using namespace kinetra::animation;
using kinetratest::ClipTable;
using kinetratest::Parameters;
using kinetratest::Range;
using kinetratest::TestAllocator;
using kinetratest::TreeNodes;

// A size mismatch ends this helper but not the calling test, and it keeps the loop from reading
// past the shorter vector. The tolerance is an absolute difference.
void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "child " << i;
}

TEST(BlendTreeWeights, OneDimensionalBlendsTwoNeighboursAndClamps)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    };
    // Weights run linearly between neighbouring thresholds: 0.25 lies between 0 and 1, so the
    // first child gets 1 - 0.25 = 0.75 and the second 0.25. Outside the range x is clamped, so -3
    // acts like 0 and 5 like 2.
    const Case cases[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}},
        {{0, 1, 2}, -3.0f, {1, 0, 0}},
        {{0, 1, 2}, 5.0f, {0, 0, 1}},
        {{0, 1, 2}, 0.25f, {0.75f, 0.25f, 0}},
        // Children sharing a threshold equal to x both get all of it.
        {{0, 1, 1, 2}, 1.0f, {0, 1, 1, 0}},
        {{-1, 4}, 4.0f, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        TestAllocator alloc;
        std::vector<uint32_t> children = Range(1, uint32_t(c.thresholds.size()));
        BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(7, uint32_t(children.size()), children.data(), c.thresholds.data(), alloc);
        // No valid weight is -1, so a child that the function failed to write would show up in the
        // comparison.
        std::vector<float> weights(c.thresholds.size(), -1.0f);
        GetWeights1d(*node->m_Blend1dData, weights.data(), c.x);
        ExpectWeights(weights, c.expected);
        DestroyBlendTreeNodeConstant(node, alloc);
    }
    // The single-child form does not clamp: below the first threshold the
    // first child has 1, and so does the last above the last.
    const float t[] = {0.0f, 1.0f, 2.0f};
    EXPECT_EQ(WeightForIndex(t, 3, 0, -3.0f), 1.0f);
    EXPECT_EQ(WeightForIndex(t, 3, 2, 5.0f), 1.0f);
    // 5 lies beyond child 1's upper neighbour at 2, so child 1 has nothing left.
    EXPECT_EQ(WeightForIndex(t, 3, 1, 5.0f), 0.0f);
}

// Besides the regular layouts this pins down two special ones: two children at the centre leave
// all weights at 0, so the sum is not always 1, and a single child gets 1 wherever the point is.
TEST(BlendTreeWeights, SimpleDirectionalSplitsBetweenTheSidesAndTheCentre)
{
    const std::vector<Vector2f> withCentre = {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const std::vector<Vector2f> noCentre = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    struct Case
    {
        const char* name;
        std::vector<Vector2f> positions;
        Vector2f point;
        std::vector<float> expected;
    };
    // At (0.25, 0.25) the two sides take 0.25 each and the centre the remaining 0.5. At (2, 2) the
    // sides would take 2 each, so they are scaled back to a sum of 1, giving 0.5 each and nothing
    // for the centre.
    const Case cases[] = {
        {"between two sides", withCentre, {0.5f, 0.5f}, {0, 0.5f, 0.5f, 0, 0}},
        {"at the centre", withCentre, {0, 0}, {1, 0, 0, 0, 0}},
        {"inside, towards one side", withCentre, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f, 0, 0}},
        {"outside, clamped to the sides", withCentre, {2, 2}, {0, 0.5f, 0.5f, 0, 0}},
        // Without a centre child the centre's 0.9 is spread over all four on
        // top of the side weights ((1, 0) gets 0.1).
        {"no centre child", noCentre, {0.1f, 0}, {0.225f, 0.1f + 0.225f, 0.225f, 0.225f}},
        {"no centre child at the origin", noCentre, {0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"two children at the centre", {{0, 0}, {1, 0}, {0, 0}}, {0.5f, 0.2f}, {0, 0, 0}},
        {"a single child", {{3, 4}}, {-1, 0}, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestAllocator alloc;
        std::vector<uint32_t> children = Range(1, uint32_t(c.positions.size()));
        BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(1, 2, kBlendTreeSimpleDirectional2D, uint32_t(children.size()),
                                                                  children.data(), c.positions.data(), alloc);
        std::vector<float> weights(c.positions.size(), -1.0f);
        GetWeightsSimpleDirectional(*node->m_Blend2dData, weights.data(), c.point.x, c.point.y);
        ExpectWeights(weights, c.expected);
        DestroyBlendTreeNodeConstant(node, alloc);
    }
}

// A tree evaluation with its input, output and workspace.
struct TreeRun
{
    // Declared first and so destroyed last: the parameters are built on it, and the destructor
    // body returns the output, workspace and tree to it.
    TestAllocator alloc;
    Parameters parameters;
    ClipTable clips;
    BlendTreeConstant* tree = nullptr;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;

    TreeRun(const std::vector<std::pair<std::string, uint32_t>>& named, const std::vector<float>& lengths)
        : parameters(alloc, named), clips(lengths)
    {
    }
    ~TreeRun()
    {
        DestroyBlendTreeOutput(output, alloc);
        DestroyBlendTreeWorkspace(workspace, alloc);
        DestroyBlendTreeConstant(tree, alloc);
    }
    // Takes over the tree, which the destructor frees through this run's allocator, so the nodes
    // must have been created with that same allocator. Call it once, since a second call would
    // drop the first objects, and before Evaluate, which dereferences all three.
    void Build(TreeNodes& nodes)
    {
        tree = nodes.Tree();
        // One entry more than there are nodes, so even a tree with many weighted leaves has an
        // empty entry left to end the list.
        output = CreateBlendTreeOutput(tree->m_NodeCount + 1, alloc);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, alloc);
    }
    // Uses the parameter values as they stand at the call, so any SetFloat has to come before it.
    void Evaluate()
    {
        BlendTreeInput input;
        input.m_ValuesConstant = parameters.m_Constant;
        input.m_Values = parameters.m_Values;
        EvaluateBlendTree(*tree, input, *output, *workspace, clips.Set());
    }
    // The weighted entries, up to the first empty one.
    std::vector<BlendEntry> Entries() const
    {
        std::vector<BlendEntry> entries;
        // The count is tested before the entry is read, because a full array would have no empty
        // entry to stop at.
        for (uint32_t e = 0; e < output->m_EntryCount && output->m_Entries[e].m_ClipIndex != kNoneID; ++e)
            entries.push_back(output->m_Entries[e]);
        return entries;
    }
};

TEST(BlendTreeWeights, DirectChildrenTakeTheirParametersNormalisedOnlyAboveOne)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<float> expected;
    };
    // The sum that decides on normalising includes negative values: 0.7 + 0.6 - 0.5 = 0.8 is not
    // above 1, so the weights stay as they are and the negative child gets 0. With 0 as the third
    // value the sum is 1.3, and the weights are divided by it.
    const Case cases[] = {{{0.7f, 0.6f, -0.5f}, {0.7f, 0.6f, 0.0f}}, {{0.7f, 0.6f, 0.0f}, {0.7f / 1.3f, 0.6f / 1.3f, 0.0f}}};
    for (const Case& c : cases)
    {
        TreeRun run({{"a", kFloatType}, {"b", kFloatType}, {"c", kFloatType}}, {1, 1, 1, 1});
        TreeNodes nodes(run.alloc);
        // The fourth child names no parameter and the fifth a missing one.
        nodes.Direct(Range(1, 5), {"a", "b", "c", nullptr, "missing"}, true).Leaf(0).Leaf(1).Leaf(2).Leaf(3).Leaf(3);
        run.Build(nodes);
        run.parameters.SetFloat("a", c.values[0]);
        run.parameters.SetFloat("b", c.values[1]);
        run.parameters.SetFloat("c", c.values[2]);
        run.Evaluate();
        // Children without weight leave no entry, so their slots have to start at the 0 that is
        // expected of them.
        std::vector<float> weights(3, 0.0f);
        for (const BlendEntry& e : run.Entries())
        {
            // Clip 3 belongs to the two children without a usable parameter. An entry for it would
            // mean that one of them got weight, and it would also index past the three slots.
            ASSERT_LT(e.m_ClipIndex, 3u);
            weights[e.m_ClipIndex] = e.m_Weight;
        }
        ExpectWeights(weights, c.expected);
    }
}

TEST(BlendTreeEvaluation, EntriesCarryBranchProductsLeafOrdinalsAndTheBlendedDuration)
{
    // Root 1D over "x": child 1 a leaf (clip 0, length 4), child 2 a 1D node
    // over "y" with leaves of clips 1 and 2 (lengths 2 and 6, the second
    // played at half speed), child 3 an empty leaf slot that stays unweighted.
    TreeRun run({{"x", kFloatType}, {"y", kFloatType}}, {4, 2, 6});
    TreeNodes nodes(run.alloc);
    // Nodes are numbered in the order of these calls, with the root as 0, and the child lists rely
    // on that: the first leaf is node 1, the inner 1D node is 2, the second leaf of clip 0 is 3,
    // and the last two leaves are 4 and 5.
    nodes.OneD("x", {1, 2, 3}, {0, 1, 2}).Leaf(0).OneD("y", {4, 5}, {0, 1}).Leaf(0, 1.0f, true, 0.25f).Leaf(1).Leaf(2, 2.0f);
    run.Build(nodes);
    run.parameters.SetFloat("x", 0.7f);
    run.parameters.SetFloat("y", 0.5f);
    run.Evaluate();
    std::vector<BlendEntry> entries = run.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // x = 0.7 lies between the thresholds 0 and 1, so the first child gets 1 - 0.7 = 0.3.
    EXPECT_NEAR(entries[0].m_Weight, 0.3f, 1e-6);
    EXPECT_EQ(entries[0].m_LeafOrdinal, 0);
    // Node 2 has weight 0.7; its children 0.5 each. Leaf 3 (clip 0 again,
    // the root's third child) has no weight but still counts in the
    // ordinals, so the leaves of node 2 are ordinals 2 and 3.
    EXPECT_NEAR(entries[1].m_Weight, 0.35f, 1e-6);
    EXPECT_EQ(entries[1].m_ClipIndex, 1u);
    EXPECT_EQ(entries[1].m_LeafOrdinal, 2);
    // The time scale is the inverse of the leaf's duration factor: 1 / 2 = 0.5.
    EXPECT_NEAR(entries[2].m_TimeScale, 0.5f, 1e-6);
    EXPECT_EQ(entries[2].m_LeafOrdinal, 3);
    // 4 * 0.3 + 2 * 0.35 + |6 * 2| * 0.35, the weights summing to 1.
    EXPECT_NEAR(run.output->m_Duration, 4 * 0.3 + 2 * 0.35 + 12 * 0.35, 1e-5);
    // Counts the leaves that could have weight at the same time, whatever the parameters are now.
    // The best neighbour pair at the root has 1 + 2 leaves.
    EXPECT_EQ(GetMaxBlendCount(*run.tree), 3u);
}

TEST(BlendTreeEvaluation, SmallTreesAndBadInputGiveClearResults)
{
    {
        SCOPED_TRACE("one leaf with duration 0 plays at time scale 1");
        TreeRun run({{"x", kFloatType}}, {2});
        TreeNodes nodes(run.alloc);
        nodes.Leaf(0, 0.0f);
        run.Build(nodes);
        run.Evaluate();
        ASSERT_EQ(run.Entries().size(), 1u);
        // The inverse of a duration of 0 would be infinite, so the time scale falls back to 1,
        // while the blended duration below stays 2 * 0 = 0.
        EXPECT_EQ(run.Entries()[0].m_TimeScale, 1.0f);
        EXPECT_EQ(run.output->m_Duration, 0.0f) << "weighted, but of no length: the state counts it as 1";
    }
    {
        SCOPED_TRACE("a lone weighted leaf of weight 0.5 stretches the duration");
        TreeRun run({{"x", kFloatType}}, {2, 2});
        TreeNodes nodes(run.alloc);
        // The second child names no parameter and so has no weight, which leaves the first one
        // alone with 0.5.
        nodes.Direct({1, 2}, {"x", nullptr}, false).Leaf(0).Leaf(1);
        run.Build(nodes);
        run.parameters.SetFloat("x", 0.5f);
        run.Evaluate();
        // The weighted sum by itself would be 2 * 0.5 = 1, but a lone leaf reports the clip's full
        // length of 2.
        EXPECT_FLOAT_EQ(run.output->m_Duration, 2.0f);
    }
    {
        SCOPED_TRACE("a missing parameter blends as 0, whatever an earlier node left");
        // Node 1 leaves child weights (1, 0) behind; node 2 must not blend
        // with them (they would pick its first child, not the middle one).
        TreeRun run({{"x", kFloatType}, {"y", kFloatType}}, {1, 1, 1, 1, 1});
        TreeNodes nodes(run.alloc);
        // The root is node 0 and the leaves added next are nodes 3 to 7 with clips 0 to 4. Both of
        // the root's children follow x without normalising, so at x = 1 each has the full weight
        // 1.
        nodes.Direct({1, 2}, {"x", "x"}, false).OneD("y", {3, 4}, {0, 1}).OneD("missing", {5, 6, 7}, {-1, 0, 1});
        nodes.Leaf(0).Leaf(1).Leaf(2).Leaf(3).Leaf(4);
        run.Build(nodes);
        run.parameters.SetFloat("x", 1.0f);
        run.parameters.SetFloat("y", 0.0f);
        run.Evaluate();
        std::vector<BlendEntry> entries = run.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].m_ClipIndex, 0u);
        // The value 0 falls on the middle one of the thresholds -1, 0 and 1, which is node 6 with
        // clip 3. Left-over weights (1, 0) would have given node 5 with clip 2.
        EXPECT_EQ(entries[1].m_ClipIndex, 3u) << "the middle child, threshold 0";
        EXPECT_FLOAT_EQ(entries[1].m_Weight, 1.0f);
    }
    {
        SCOPED_TRACE("an empty tree outputs nothing with duration 1");
        TestAllocator alloc;
        BlendTreeConstant* tree = CreateBlendTreeConstant(nullptr, 0, alloc);
        BlendTreeOutput* output = CreateBlendTreeOutput(2, alloc);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(0, alloc);
        // Null is passed for the clip set and the input has no parameters: a tree without nodes
        // needs neither.
        EvaluateBlendTree(*tree, BlendTreeInput(), *output, *workspace, nullptr);
        EXPECT_EQ(output->m_Entries[0].m_ClipIndex, kNoneID);
        // No entries at all give 1, unlike the weighted leaf of no length further up, which gives
        // 0.
        EXPECT_EQ(output->m_Duration, 1.0f);
        EXPECT_EQ(GetMaxBlendCount(*tree), 0u);
        DestroyBlendTreeWorkspace(workspace, alloc);
        DestroyBlendTreeOutput(output, alloc);
        DestroyBlendTreeConstant(tree, alloc);
    }
}

TEST(BlendTreeEvaluation, MaxBlendCountAndParameterList)
{
    TestAllocator alloc;
    TreeNodes oneD(alloc);
    oneD.OneD("a", Range(1, 3), {0, 1, 2}).Leaf(0).Leaf(1).Leaf(2);
    BlendTreeConstant* a = oneD.Tree();
    // A 1D node gives weight to two neighbours at a time, so 2 of the three leaves count.
    EXPECT_EQ(GetMaxBlendCount(*a), 2u);
    TreeNodes twoD(alloc);
    twoD.TwoD(kBlendTreeSimpleDirectional2D, "x", "y", Range(1, 3), {{0, 1}, {1, 0}, {0, 0}}).Leaf(0).Leaf(1).Leaf(2);
    BlendTreeConstant* b = twoD.Tree();
    // A 2D node may give weight to all its children together, so all three leaves count.
    EXPECT_EQ(GetMaxBlendCount(*b), 3u);
    // A 1D node whose second and third children are 2D nodes of 2 leaves
    // each: the best neighbour pair is 2 + 2.
    TreeNodes nested(alloc);
    nested.OneD("a", {1, 2, 5}, {0, 1, 2}).Leaf(0);
    nested.TwoD(kBlendTreeFreeformCartesian2D, "x", "y", {3, 4}, {{0, 0}, {1, 0}}).Leaf(1).Leaf(2);
    // This is node 5, the root's third child, and a direct node: both of its leaves can have
    // weight at once, so it adds 2 to the pair with node 2. The other pair, leaf 1 and node 2,
    // reaches just 1 + 2 = 3.
    nested.Direct({6, 7}, {"d", "a"}, false).Leaf(3).Leaf(4);
    BlendTreeConstant* c = nested.Tree();
    EXPECT_EQ(GetMaxBlendCount(*c), 4u);
    // Given a node, the count covers that node's subtree instead of the whole tree.
    EXPECT_EQ(GetMaxBlendCount(*c, *c->Node(2)), 2u);
    std::vector<uint32_t> ids;
    GetAllBlendValue(*c, ids);
    using kinetratest::Id;
    // Each id is listed once, in the order in which the nodes first use it: a from the root, x and
    // y from node 2, d from node 5. The second use of a adds nothing.
    EXPECT_EQ(ids, (std::vector<uint32_t>{Id("a"), Id("x"), Id("y"), Id("d")}));
    DestroyBlendTreeConstant(a, alloc);
    DestroyBlendTreeConstant(b, alloc);
    DestroyBlendTreeConstant(c, alloc);
}

// Gradient bands against every other child, in double: the reference the
// neighbour lists must reproduce.
std::vector<double> BruteForceCartesian(const std::vector<Vector2f>& p, double x, double y)
{
    const size_t n = p.size();
    // Starting from 1 also caps the influence, since h goes above 1 for a point on the side of
    // child i that faces away from child j.
    std::vector<double> w(n, 1.0);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            const double dx = double(p[j].x) - p[i].x, dy = double(p[j].y) - p[i].y;
            const double d2 = dx * dx + dy * dy;
            // A coincident child has no direction and would divide by zero, so it sets no bound.
            if (j == i || d2 == 0)
                continue;
            // Projects the point onto the line from child i to child j: h is 1 at i, 0 at j and
            // linear in between. With i at (0, 0), j at (1, 0) and the point at (0.5, 0), h is 1 -
            // 0.5 = 0.5. The smallest h over all j becomes the influence.
            const double h = 1 - (dx * (x - p[i].x) + dy * (y - p[i].y)) / d2;
            w[i] = std::min(w[i], std::max(h, 0.0));
        }
        sum += w[i];
    }
    // Scales the influences to a sum of 1. If all of them are 0 there is nothing to scale, and the
    // children share equally.
    for (double& v : w)
        v = sum > 0 ? v / sum : 1.0 / double(n);
    return w;
}

// Angle from a to b in radians, positive when b lies counter-clockwise of a: (1, 0) to (0, 1)
// gives +pi/2. Neither vector may be zero, as the lengths are divided by; the calls in
// BruteForceDirectional check for that first.
double SignedAngleD(double ax, double ay, double bx, double by)
{
    // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos returns
    // NaN, so it is clamped.
    const double c = std::max(-1.0, std::min(1.0, (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))));
    const double angle = std::acos(c);
    return ax * by - bx * ay < 0 ? -angle : angle;
}

// The directional reference measures children by angle and distance from the origin instead of by
// x and y. For each child, alpha is the angle from it to the point, and delta is how much farther
// out the point lies.
std::vector<double> BruteForceDirectional(const std::vector<Vector2f>& p, double x, double y)
{
    const size_t n = p.size();
    const double r = std::hypot(x, y);
    const bool origin = x == 0 && y == 0;
    std::vector<double> alpha(n), delta(n), w(n);
    for (size_t i = 0; i < n; ++i)
    {
        const bool zero = p[i].x == 0 && p[i].y == 0;
        // A child or a point at the origin has no direction, so its angle is taken as 0.
        alpha[i] = origin || zero ? 0 : SignedAngleD(p[i].x, p[i].y, x, y);
        delta[i] = r - std::hypot(p[i].x, p[i].y);
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // The angle is cut to whole radians before it is used, so this start value falls in steps:
        // 2.9 becomes 2 and gives 1 - 2/pi, about 0.36. An angle never exceeds pi, so at most 3 is
        // taken and the start stays above 0.
        w[i] = 1 - std::fabs(std::trunc(alpha[i])) / M_PI;
        const bool iZero = p[i].x == 0 && p[i].y == 0;
        for (size_t j = 0; j < n && w[i] > 0; ++j)
        {
            const bool jZero = p[j].x == 0 && p[j].y == 0;
            const double mi = std::hypot(p[i].x, p[i].y), mj = std::hypot(p[j].x, p[j].y);
            // Two children that are both at the origin have a mean distance of 0, which the next
            // line would divide by.
            if (j == i || mi + mj == 0)
                continue;
            // The inverse of the pair's mean distance. It makes distance differences relative to
            // the size of the pair, so that they can be combined with angles in radians.
            const double k = 2 / (mi + mj);
            const double a = iZero || jZero ? 0 : SignedAngleD(p[i].x, p[i].y, p[j].x, p[j].y);
            const double g = (mj - mi) * k;
            double A, B;
            // Picks the angle parts for the point (A) and for child j (B), both seen from child i.
            // A child at the origin has no angle of its own, so the angle to the point is used
            // instead. For children in the same direction both parts are 0, and distance alone
            // decides.
            if (iZero)
                A = alpha[i], B = alpha[j];
            else if (jZero)
                A = B = alpha[i];
            else if (a == 0 || origin)
                A = B = a;
            else
                A = alpha[i], B = a;
            // The pair differs neither in distance nor in angle, so there is no line to project
            // onto and no bound.
            if (g * g + B * B == 0)
                continue;
            // The same projection as in the cartesian case, on axes of relative distance and
            // angle. For children (1, 0) and (0, 1) and a point halfway between their directions,
            // g is 0, A is pi/4 and B is pi/2, so h is 1 - 0.5 = 0.5.
            const double h = 1 - (k * delta[i] * g + A * B) / (g * g + B * B);
            w[i] = h <= 0 ? 0 : std::min(w[i], h);
        }
        sum += w[i];
    }
    for (double& v : w)
        v = sum > 0 ? v / sum : 1.0 / double(n);
    return w;
}

// Also becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct FreeformCase
{
    const char* name;
    BlendTreeType type;
    std::vector<Vector2f> positions;
};

class FreeformGrid : public testing::TestWithParam<FreeformCase>
{
};

// Checks the data precomputed for a node first, then compares its weights with the reference at 25
// by 25 points.
TEST_P(FreeformGrid, NeighbourListsGiveTheBruteForceWeightsOnAGrid)
{
    const FreeformCase& c = GetParam();
    TestAllocator alloc;
    const uint32_t n = uint32_t(c.positions.size());
    std::vector<uint32_t> children = Range(1, n);
    BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(1, 2, c.type, n, children.data(), c.positions.data(), alloc);
    ASSERT_NE(node, nullptr);
    const Blend2dDataConstant& data = *node->m_Blend2dData;
    // Coincident children have no inverse distance: the pair data stays
    // finite (it is stored with the tree) and such pairs bound nothing.
    for (uint32_t k = 0; k < n * n; ++k)
    {
        EXPECT_TRUE(std::isfinite(data.m_ChildPairAvgMagInvArray[k])) << "pair " << k;
        EXPECT_TRUE(std::isfinite(data.m_ChildPairVectorArray[k].y)) << "pair " << k;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            EXPECT_NE(list.m_NeighborArray[k], i) << "a child is not its own neighbour";
            // Strictly ascending order also rules out that a neighbour is listed twice. The first
            // entry has nothing before it to compare with.
            if (k > 0)
            {
                EXPECT_LT(list.m_NeighborArray[k - 1], list.m_NeighborArray[k]);
            }
        }
    }
    std::vector<float> weights(n);
    // Scratch buffers that the weight functions write to, with one slot for each child; they are
    // reused for all grid points.
    std::vector<int32_t> neighbours(n);
    std::vector<Vector2f> vectors(n);
    double worst = 0;
    for (int ix = -12; ix <= 12; ++ix)
        for (int iy = -12; iy <= 12; ++iy)
        {
            // The grid runs from -3 to 3 on both axes, beyond every child of the layouts below,
            // and it includes the origin. Multiples of 0.25 are exact in float, so both
            // computations see the same point.
            const float x = float(ix) * 0.25f, y = float(iy) * 0.25f;
            const std::vector<double> expected = c.type == kBlendTreeFreeformCartesian2D ? BruteForceCartesian(c.positions, x, y)
                                                                                          : BruteForceDirectional(c.positions, x, y);
            if (c.type == kBlendTreeFreeformCartesian2D)
                GetWeightsFreeformCartesian(data, weights.data(), neighbours.data(), vectors.data(), x, y, false);
            else
                GetWeightsFreeformDirectional(data, weights.data(), neighbours.data(), vectors.data(), x, y, false);
            for (uint32_t i = 0; i < n; ++i)
            {
                ASSERT_TRUE(std::isfinite(weights[i])) << x << ", " << y;
                // Keeps the largest deviation over the whole grid, even when it is within the
                // tolerance; it is written to the test report below.
                worst = std::max(worst, std::fabs(weights[i] - expected[i]));
                EXPECT_NEAR(weights[i], expected[i], 1e-4) << "at (" << x << ", " << y << ") child " << i;
            }
        }
    RecordProperty("worst", std::to_string(worst));
    DestroyBlendTreeNodeConstant(node, alloc);
}

// The layouts aim at the special branches of the references: coincident children give a squared
// distance of 0, two at the origin a mean distance of 0, and the ring holds (0, 1) and (0, 2.5),
// which share a direction and differ in distance alone.
INSTANTIATE_TEST_SUITE_P(
    Freeform, FreeformGrid,
    testing::Values(FreeformCase{"cartesian_square", kBlendTreeFreeformCartesian2D, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, -1}}},
                    FreeformCase{"cartesian_scatter", kBlendTreeFreeformCartesian2D,
                                 {{0.3f, -0.2f}, {1.7f, 0.4f}, {-1.2f, 0.9f}, {0.1f, 2.2f}, {-2, -1.5f}, {2, -2}, {0.5f, 0.6f}}},
                    FreeformCase{"cartesian_coincident", kBlendTreeFreeformCartesian2D, {{0, 0}, {1, 0}, {1, 0}, {0, 1}}},
                    FreeformCase{"directional_ring", kBlendTreeFreeformDirectional2D,
                                 {{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 2.5f}, {2, 2}}},
                    FreeformCase{"directional_two_at_origin", kBlendTreeFreeformDirectional2D, {{0, 0}, {0, 0}, {1, 0}, {-1, 0.5f}}}),
    [](const testing::TestParamInfo<FreeformCase>& info) { return std::string(info.param.name); });

TEST(FreeformWeights, HandComputedCasesAndTheBoxStart)
{
    TestAllocator alloc;
    const std::vector<Vector2f> positions = {{0, 0}, {1, 0}, {0, 1}};
    const uint32_t children[] = {1, 2, 3};
    BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(1, 2, kBlendTreeFreeformCartesian2D, 3, children, positions.data(), alloc);
    std::vector<float> w(3);
    std::vector<int32_t> neighbours(3);
    std::vector<Vector2f> vectors(3);
    GetWeightsFreeformCartesian(*node->m_Blend2dData, w.data(), neighbours.data(), vectors.data(), 0, 0, false);
    ExpectWeights(w, {1, 0, 0});
    // Halfway between the first two children each bounds the other to 0.5. The third child is at
    // (0, 1), and seen from it the point already lies level with (0, 0), so its influence is 0.
    GetWeightsFreeformCartesian(*node->m_Blend2dData, w.data(), neighbours.data(), vectors.data(), 0.5f, 0, false);
    ExpectWeights(w, {0.5f, 0.5f, 0});
    DestroyBlendTreeNodeConstant(node, alloc);

    // Every influence zero: all children share equally.
    Blend2dDataConstant empty;
    Vector2f two[] = {{0, 0}, {0, 0}};
    empty.m_ChildPositionCount = 2;
    empty.m_ChildPositionArray.Set(two);
    GetWeightsFreeformCartesian(empty, w.data(), neighbours.data(), vectors.data(), 0.5f, 0.5f, false);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);

    // A directional child 2.9 radians from P starts from 1 - 2/pi.
    Blend2dDataConstant lone;
    Vector2f one[] = {{1, 0}};
    float magnitude[] = {1};
    lone.m_ChildPositionCount = 1;
    lone.m_ChildPositionArray.Set(one);
    lone.m_ChildMagnitudeCount = 1;
    lone.m_ChildMagnitudeArray.Set(magnitude);
    GetWeightsFreeformDirectional(lone, w.data(), neighbours.data(), vectors.data(), std::cos(2.9f), std::sin(2.9f), false);
    // The angle from the child to the point is left in the first component of the scratch vector,
    // uncut; only the start value uses whole radians.
    EXPECT_NEAR(vectors[0].x, 2.9f, 1e-5);
    EXPECT_FLOAT_EQ(w[0], 1.0f) << "normalised alone";

    // Children all beyond x = 10000: the box starts at 10000, so it spans
    // 4995 to 25015 in steps of 200.2 and no sample falls between the two
    // children, where child 1 bounds child 0: the lists stay empty. A box
    // from their own smallest x (19995 to 20015 in steps of 0.2) would
    // have found that pair.
    const std::vector<Vector2f> far = {{20000, 0}, {20010, 0}};
    const uint32_t farChildren[] = {1, 2};
    BlendTreeNodeConstant* farNode = CreateBlendTreeNodeConstant(1, 2, kBlendTreeFreeformCartesian2D, 2, farChildren, far.data(), alloc);
    const Blend2dDataConstant& farData = *farNode->m_Blend2dData;
    EXPECT_EQ(farData.m_ChildNeighborListArray[0].m_Count, 0u);
    EXPECT_EQ(farData.m_ChildNeighborListArray[1].m_Count, 0u);
    const std::vector<Vector2f> near = {{20, 0}, {30, 0}};
    BlendTreeNodeConstant* nearNode = CreateBlendTreeNodeConstant(1, 2, kBlendTreeFreeformCartesian2D, 2, farChildren, near.data(), alloc);
    // The children are again 10 apart but close to the origin, so the box fits them: 15 to 35 in
    // steps of 0.2. Samples fall between 20 and 30, and the pair is found.
    EXPECT_EQ(nearNode->m_Blend2dData->m_ChildNeighborListArray[0].m_Count, 1u);
    DestroyBlendTreeNodeConstant(nearNode, alloc);
    DestroyBlendTreeNodeConstant(farNode, alloc);
}
}  // namespace blendtreetests
