/*
 * Builds, frees and evaluates blend trees, which turn parameter values into weighted clip entries.
 * For the two freeform types, creation also runs PrecomputeFreeform, which derives pair tables and
 * short neighbour lists so that evaluation need not compare each child with all the others.
 * EvaluateBlendTree walks the flat node array once from the front and hands each node's weight
 * down to its children, so children must stand after their parent; leaves that receive weight
 * become output entries. The workspace holds the scratch buffers of one evaluation and cannot be
 * shared by two running at once.
 */
#include "Runtime/AnimationRuntime/Animation/BlendTree.h"

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kinetra
{
namespace animation
{
namespace blendtreedetail
{
using memory::DeleteRecord;
using memory::FreeArray;
using memory::NewArray;
using memory::NewDefaultArray;
using memory::NewRecord;

// The lists' own arrays go before the array that holds the lists. Null and partly filled data are
// accepted, because the 2D node creator calls this after a failed allocation or precomputation.
void Free2dData(Blend2dDataConstant* data, memory::Allocator& alloc)
{
    if (data == nullptr)
        return;
    MotionNeighborList* lists = data->m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
        FreeArray(lists[i].m_Count, lists[i].m_NeighborArray, alloc);
    FreeArray(data->m_ChildNeighborListCount, data->m_ChildNeighborListArray, alloc);
    FreeArray(data->m_ChildPositionCount, data->m_ChildPositionArray, alloc);
    FreeArray(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, alloc);
    FreeArray(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, alloc);
    FreeArray(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, alloc);
    DeleteRecord(data, alloc);
}

// The common start of the 1D, 2D and direct creators: a node with its child indices but no blend
// data. The caller adds the type, the parameters and the data.
BlendTreeNodeConstant* NewNode(uint32_t childCount, const uint32_t* childIndices, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = NewRecord<BlendTreeNodeConstant>(alloc);
    if (node == nullptr)
        return nullptr;
    if (!NewArray(childCount, childIndices, node->m_ChildCount, node->m_ChildIndices, alloc))
    {
        DeleteRecord(node, alloc);
        return nullptr;
    }
    return node;
}

// Compares exactly: a child at (0.0001, 0) is not at the centre and still has a direction. Callers
// use this test to keep zero vectors out of SignedAngle and out of divisions by a length.
inline bool IsZero(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}
inline float Length(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}

// The signed angle from a to b (both non-zero), negative when b lies
// clockwise of a.
float SignedAngle(const Vector2f& a, const Vector2f& b)
{
    float c = Dot(a, b) / (Length(a) * Length(b));
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const float angle = std::acos(c);
    // The cross product gives the sign: from (1, 0) to (0, 1) it is 1 and the angle is pi/2, the
    // other way round it is -1 and the angle -pi/2. Exactly opposite vectors have product 0 and
    // give plus pi.
    return a.x * b.y - b.x * a.y < 0.0f ? -angle : angle;
}

// The float parameter with the id, 0 when the values hold none (a node whose
// parameter is missing then blends as if it were 0, not with what an earlier
// node left in the weight buffer).
float ReadParameter(const BlendTreeInput& input, uint32_t id)
{
    if (id == kNoneID)
        return 0.0f;
    const int32_t i = FindValueIndex(input.m_ValuesConstant, id);
    if (i < 0 || input.m_Values == nullptr)
        return 0.0f;
    const ValueConstant& descriptor = input.m_ValuesConstant->m_ValueArray[i];
    // The descriptor's index counts within the values of its own type, so another type must be
    // refused before the index is used on the float array.
    if (descriptor.m_Type != kFloatType || descriptor.m_Index >= input.m_Values->m_FloatCount)
        return 0.0f;
    return input.m_Values->m_FloatValues[descriptor.m_Index];
}

// Scales the weights to a sum of 1: 0.6 and 0.2 become 0.75 and 0.25. When no child has any
// weight, each gets an equal share, 0.25 for four children, so the node still passes its full
// weight on.
void NormaliseOrSpread(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 1.0f / float(n);
}

// The pair tables are n by n and directed from i to j. With n = 3, pair (1, 2) is at 7 and pair
// (2, 1) at 5. Tables and readers must agree on this order.
inline uint32_t PairAt(uint32_t i, uint32_t j, uint32_t n)
{
    return i + j * n;
}

// The start weight of a directional child: one minus the whole radians of its
// angle over pi, so it takes only four values.
inline float DirectionalStart(const Vector2f& blendVector)
{
    // An angle of -2.4 truncates to -2, so the start is 1 - 2/pi, about 0.36. Angles of less than
    // one radian start at 1.
    return 1.0f - std::fabs(std::trunc(blendVector.x)) / float(M_PI);
}

// Projects the point, seen from child i, onto the line to child j: 1 at i, 0 at j, negative beyond
// j. With i at (0, 0), j at (2, 0) and the point at (0.5, 0), the result is 1 - 1 * 0.25 = 0.75.
// Coincident children have zeros in both tables, so the result is 1 and they do not limit each
// other.
float CartesianInfluence(const Blend2dDataConstant& data, const Vector2f* blendVectors, uint32_t i, uint32_t j)
{
    const uint32_t n = data.m_ChildPositionCount;
    const uint32_t pair = PairAt(i, j, n);
    return 1.0f - Dot(data.m_ChildPairVectorArray[pair], blendVectors[i]) * data.m_ChildPairAvgMagInvArray[pair];
}

// The precomputation's step at one point: for each child, the other child
// whose influence bounds it most, or -1 when none does or one excludes it.
template<typename Start, typename Influence>
void FindBoundingNeighbours(uint32_t n, int32_t* neighborIndices, Start start, Influence influence)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        int32_t index = -1;
        float least = start(i);
        for (uint32_t j = 0; j < n; ++j)
        {
            if (j == i)
                continue;
            const float h = influence(i, j);
            if (h <= 0.0f)
            {
                // The child has no weight at this point, so a neighbour recorded earlier in the
                // loop is dropped. Other sample points may still record one.
                index = -1;
                break;
            }
            // The index follows the running minimum: from a start of 1, influences of 0.8, 0.3 and
            // 0.5 leave the second of them recorded. On a tie the earlier child stays. The
            // comparison must come before least is lowered.
            if (h < least)
                index = int32_t(j);
            least = std::min(least, h);
        }
        neighborIndices[i] = index;
    }
}

// Gradient bands over the neighbour lists: each child's weight is the least
// influence its neighbours leave it (none at all once one excludes it, below
// 0, or at 0 too when zeroExcludes), normalised over the children.
template<typename Start, typename Influence>
void GradientBandWeights(const Blend2dDataConstant& data, float* weights, bool zeroExcludes, Start start, Influence influence)
{
    const uint32_t n = data.m_ChildPositionCount;
    const MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = start(i);
        // A child without a neighbour list is limited by nothing and keeps its start weight.
        const MotionNeighborList* list = lists != nullptr && i < data.m_ChildNeighborListCount ? lists + i : nullptr;
        for (uint32_t k = 0; list != nullptr && k < list->m_Count; ++k)
        {
            const uint32_t j = list->m_NeighborArray[k];
            if (j == i || j >= n)
                continue;
            const float h = influence(i, j);
            // An influence of exactly 0 brings the weight to 0 with either setting, since the
            // minimum below does the same; zeroExcludes ends the scan at once.
            if (h < 0.0f || (zeroExcludes && h == 0.0f))
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    NormaliseOrSpread(weights, n);
}

// Counts the leaves below a node that are expected to blend at once. A 1D node takes the largest
// sum of two adjacent children, because its value lies between two thresholds; the 2D and direct
// types add up all children. Child counts of 1, 3 and 2 give 5 for a 1D node and 6 for the others.
uint32_t MaxBlendCountAt(const BlendTreeConstant& tree, uint32_t index)
{
    const BlendTreeNodeConstant& node = *tree.Node(index);
    if (node.IsLeaf())
        return 1;
    const uint32_t* children = node.m_ChildIndices.Get();
    // Children come after their parent; a child that does not is not
    // followed, so a damaged tree cannot loop.
    auto childCount = [&](uint32_t c) {
        const uint32_t child = children[c];
        return child > index && child < tree.m_NodeCount ? MaxBlendCountAt(tree, child) : 0u;
    };
    uint32_t count = 0;
    if (node.m_BlendType == kBlendTree1D)
    {
        // Starting from 0 makes a single child count by itself, without a partner.
        uint32_t previous = 0;
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
        {
            const uint32_t current = childCount(c);
            count = std::max(count, previous + current);
            previous = current;
        }
    }
    else if (node.m_BlendType <= kBlendTreeDirect)
    {
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
            count += childCount(c);
    }
    return count;
}

// Appends parameter ids in the order they are first met, each once. The search covers what the
// list held before the call too, so an id already in it is not added again.
void CollectBlendValues(const BlendTreeConstant& tree, uint32_t index, std::vector<uint32_t>& ids)
{
    auto add = [&ids](uint32_t id) {
        if (id != kNoneID && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    const BlendTreeNodeConstant& node = *tree.Node(index);
    if (node.m_BlendType == kBlendTreeDirect)
    {
        if (const BlendDirectDataConstant* direct = node.m_BlendDirectData.Get())
            for (uint32_t c = 0; c < direct->m_ChildBlendEventIDCount; ++c)
                add(direct->m_ChildBlendEventIDArray[c]);
        return;
    }
    add(node.m_BlendEventID);
    // The range test relies on the 2D types standing together in the enum, from simple directional
    // to freeform Cartesian. They are the ones that read a second parameter.
    if (node.m_BlendType >= kBlendTreeSimpleDirectional2D && node.m_BlendType <= kBlendTreeFreeformCartesian2D)
        add(node.m_BlendEventYID);
    for (uint32_t c = 0; c < node.m_ChildCount; ++c)
    {
        const uint32_t child = node.m_ChildIndices[c];
        if (child > index && child < tree.m_NodeCount)
            CollectBlendValues(tree, child, ids);
    }
}
}  // namespace blendtreedetail
using namespace blendtreedetail;

// --- Construction ---------------------------------------------------------

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t parameterID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = NewNode(childCount, childIndices, alloc);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = kBlendTree1D;
    node->m_BlendEventID = parameterID;
    Blend1dDataConstant* data = NewRecord<Blend1dDataConstant>(alloc);
    if (data == nullptr || !NewArray(childCount, thresholds, data->m_ChildCount, data->m_ChildThresholdArray, alloc))
    {
        // The data is not attached to the node yet, so destroying the node would not reach it; it
        // has to be released on its own first.
        DeleteRecord(data, alloc);
        DestroyBlendTreeNodeConstant(node, alloc);
        return nullptr;
    }
    node->m_Blend1dData.Set(data);
    return node;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t xID, uint32_t yID, BlendTreeType type, uint32_t childCount,
                                                   const uint32_t* childIndices, const Vector2f* positions, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = NewNode(childCount, childIndices, alloc);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = type;
    node->m_BlendEventID = xID;
    node->m_BlendEventYID = yID;
    Blend2dDataConstant* data = NewRecord<Blend2dDataConstant>(alloc);
    bool ok = data != nullptr && NewArray(childCount, positions, data->m_ChildPositionCount, data->m_ChildPositionArray, alloc);
    // Simple directional blending works from the positions alone. The freeform types need pair
    // tables and neighbour lists, which depend on the positions copied just before.
    if (ok && (type == kBlendTreeFreeformDirectional2D || type == kBlendTreeFreeformCartesian2D))
        ok = PrecomputeFreeform(type, *data, alloc);
    if (!ok)
    {
        Free2dData(data, alloc);
        DestroyBlendTreeNodeConstant(node, alloc);
        return nullptr;
    }
    node->m_Blend2dData.Set(data);
    return node;
}

// Makes a direct node, where each child has a parameter of its own. EvaluateBlendTree reads those
// parameters itself, without going through GetWeights.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices, const uint32_t* parameterIDs,
                                                   bool normalizedBlendValues, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = NewNode(childCount, childIndices, alloc);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = kBlendTreeDirect;
    BlendDirectDataConstant* data = NewRecord<BlendDirectDataConstant>(alloc);
    if (data == nullptr || !NewArray(childCount, parameterIDs, data->m_ChildBlendEventIDCount, data->m_ChildBlendEventIDArray, alloc))
    {
        DeleteRecord(data, alloc);
        DestroyBlendTreeNodeConstant(node, alloc);
        return nullptr;
    }
    data->m_NormalizedBlendValues = normalizedBlendValues;
    node->m_BlendDirectData.Set(data);
    return node;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipIndex, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = NewRecord<BlendTreeNodeConstant>(alloc);
    if (node == nullptr)
        return nullptr;
    node->m_ClipID = clipIndex;
    node->m_Duration = duration;
    node->m_Mirror = mirror;
    node->m_CycleOffset = cycleOffset;
    return node;
}

// On success the tree owns the nodes and DestroyBlendTreeConstant frees them. On failure they
// still belong to the caller, which has to destroy them. With a count of 0 the tree has no node
// array.
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t count, memory::Allocator& alloc)
{
    BlendTreeConstant* tree = NewRecord<BlendTreeConstant>(alloc);
    if (tree == nullptr || count == 0)
        return tree;
    void* memory = alloc.Allocate(sizeof(OffsetPtr<BlendTreeNodeConstant>) * count, alignof(OffsetPtr<BlendTreeNodeConstant>));
    if (memory == nullptr)
    {
        DeleteRecord(tree, alloc);
        return nullptr;
    }
    OffsetPtr<BlendTreeNodeConstant>* array = static_cast<OffsetPtr<BlendTreeNodeConstant>*>(memory);
    for (uint32_t i = 0; i < count; ++i)
    {
        new (array + i) OffsetPtr<BlendTreeNodeConstant>();
        array[i].Set(nodes[i]);
    }
    tree->m_NodeCount = count;
    tree->m_NodeArray.Set(array);
    return tree;
}

BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(clipIndex, 1.0f, false, 0.0f, alloc);
    if (leaf == nullptr)
        return nullptr;
    // The address of the local is enough, as the pointers are read during the call and the array
    // itself is not kept. If the tree cannot be made, the leaf is still this function's to free.
    BlendTreeConstant* tree = CreateBlendTreeConstant(&leaf, 1, alloc);
    if (tree == nullptr)
        DestroyBlendTreeNodeConstant(leaf, alloc);
    return tree;
}

void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc)
{
    if (node == nullptr)
        return;
    // Each kind of data is looked for by its pointer and not by the node's type, so a node whose
    // creation failed before its data was attached is freed correctly as well.
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        FreeArray(data->m_ChildCount, data->m_ChildThresholdArray, alloc);
        DeleteRecord(data, alloc);
    }
    Free2dData(node->m_Blend2dData.Get(), alloc);
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        FreeArray(data->m_ChildBlendEventIDCount, data->m_ChildBlendEventIDArray, alloc);
        DeleteRecord(data, alloc);
    }
    FreeArray(node->m_ChildCount, node->m_ChildIndices, alloc);
    DeleteRecord(node, alloc);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc)
{
    if (tree == nullptr)
        return;
    // The nodes are destroyed while the array that points to them still exists.
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray[i].Get(), alloc);
    if (!tree->m_NodeArray.IsNull())
        alloc.Deallocate(tree->m_NodeArray.Get());
    DeleteRecord(tree, alloc);
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc)
{
    return NewRecord<BlendTreeInput>(alloc);
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc)
{
    DeleteRecord(input, alloc);
}

// An entry count of 0 gives a usable output without an array; evaluation then writes no entries.
// The count is set after the entries have been constructed.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t entryCount, memory::Allocator& alloc)
{
    BlendTreeOutput* output = NewRecord<BlendTreeOutput>(alloc);
    if (output == nullptr || entryCount == 0)
        return output;
    void* memory = alloc.Allocate(sizeof(BlendEntry) * entryCount, alignof(BlendEntry));
    if (memory == nullptr)
    {
        DeleteRecord(output, alloc);
        return nullptr;
    }
    output->m_Entries = static_cast<BlendEntry*>(memory);
    for (uint32_t i = 0; i < entryCount; ++i)
        new (output->m_Entries + i) BlendEntry();
    output->m_EntryCount = entryCount;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.Deallocate(output->m_Entries);
    DeleteRecord(output, alloc);
}

// Makes scratch buffers for trees of up to maxNodeCount nodes. The same size bounds the children
// of a single node, since they are nodes of the tree too.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t maxNodeCount, memory::Allocator& alloc)
{
    BlendTreeWorkspace* workspace = NewRecord<BlendTreeWorkspace>(alloc);
    if (workspace == nullptr || maxNodeCount == 0)
        return workspace;
    workspace->m_NodeWeights = static_cast<float*>(alloc.Allocate(sizeof(float) * maxNodeCount, 4));
    workspace->m_ChildWeights = static_cast<float*>(alloc.Allocate(sizeof(float) * maxNodeCount, 4));
    workspace->m_NeighborIndices = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * maxNodeCount, 4));
    workspace->m_BlendVectors = static_cast<Vector2f*>(alloc.Allocate(sizeof(Vector2f) * maxNodeCount, 4));
    // The four allocations are tried first and checked together; destruction then returns
    // whichever of them succeeded.
    if (!workspace->m_NodeWeights || !workspace->m_ChildWeights || !workspace->m_NeighborIndices || !workspace->m_BlendVectors)
    {
        DestroyBlendTreeWorkspace(workspace, alloc);
        return nullptr;
    }
    std::fill(workspace->m_NodeWeights, workspace->m_NodeWeights + maxNodeCount, 0.0f);
    std::fill(workspace->m_ChildWeights, workspace->m_ChildWeights + maxNodeCount, 0.0f);
    // Neighbour indices and blend vectors are left unset. The freeform functions write the blend
    // vectors before reading them, and evaluation does not use the indices.
    workspace->m_Count = maxNodeCount;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    alloc.Deallocate(workspace->m_NodeWeights);
    alloc.Deallocate(workspace->m_ChildWeights);
    alloc.Deallocate(workspace->m_NeighborIndices);
    alloc.Deallocate(workspace->m_BlendVectors);
    DeleteRecord(workspace, alloc);
}

// --- Weights --------------------------------------------------------------

float WeightForIndex(const float* t, uint32_t count, uint32_t k, float x)
{
    // The weight of child k rises from 0 at the threshold before it to 1 at its own and falls to 0
    // at the next. With thresholds 0, 1 and 3 and x = 2, child 1 gets (2 - 3) / (1 - 3) = 0.5,
    // child 2 gets (2 - 1) / (3 - 1) = 0.5 and child 0 gets 0. The thresholds must be in ascending
    // order.
    if (x >= t[k])
    {
        // The last child has no falling side, so it keeps full weight from its threshold on.
        if (k + 1 >= count)
            return 1.0f;
        if (x > t[k + 1])
            return 0.0f;
        // With equal thresholds x sits exactly on both, and the division would be 0 by 0.
        return t[k] == t[k + 1] ? 1.0f : (x - t[k + 1]) / (t[k] - t[k + 1]);
    }
    if (k == 0)
        return 1.0f;
    if (x < t[k - 1])
        return 0.0f;
    return t[k] == t[k - 1] ? 1.0f : (x - t[k - 1]) / (t[k] - t[k - 1]);
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Outside the thresholds the nearest end child takes the full weight: with thresholds 0, 1 and
    // 3, x = 5 becomes 3 and the last child gets 1.
    x = std::max(t[0], std::min(x, t[n - 1]));
    for (uint32_t k = 0; k < n; ++k)
        weights[k] = WeightForIndex(t, n, k, x);
}

// Blends the centre child with the two children whose directions enclose the point, one on each
// side. The three weights are the point's coordinates in the triangle these children form; the
// other children get 0, except that without a centre child its share is spread over all.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    if (weights == nullptr || p == nullptr || n == 0)
        return;
    std::fill(weights, weights + n, 0.0f);
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f point(x, y);
    // The origin has no direction. A child placed there takes everything, otherwise all children
    // share equally.
    if (IsZero(point))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        std::fill(weights, weights + n, 1.0f / float(n));
        return;
    }
    int32_t centre = -1, left = -1, right = -1;
    float leftScore = -100000.0f, rightScore = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            // Two children at the centre leave nothing to decide between.
            if (centre >= 0)
                return;
            centre = int32_t(i);
            continue;
        }
        const float length = Length(p[i]);
        const Vector2f d(p[i].x / length, p[i].y / length);
        // The length of the point's projection on the child's direction. Among children on the
        // same side, the one closest in angle scores highest, however far out it is placed.
        const float s = Dot(d, point);
        // A positive cross product means the point lies counterclockwise of the child. A child
        // exactly in line with the point has product 0 and is put on the right side.
        if (d.x * y - d.y * x > 0.0f)
        {
            if (s > leftScore)
            {
                leftScore = s;
                left = int32_t(i);
            }
        }
        else if (s > rightScore)
        {
            rightScore = s;
            right = int32_t(i);
        }
    }
    // If one side has no child, no triangle exists and the whole weight stays with the centre
    // share.
    float c = 1.0f;
    if (left >= 0 && right >= 0)
    {
        const Vector2f& pl = p[left];
        const Vector2f& pr = p[right];
        const float determinant = pl.x * pr.y - pl.y * pr.x;
        // Solves a * pl + b * pr = point. With pl at (1, 0), pr at (0, 1) and the point at (0.25,
        // 0.25), a and b are 0.25 and 0.5 is left for the centre.
        float a = (pr.y * x - pr.x * y) / determinant;
        float b = (pl.x * y - pl.y * x) / determinant;
        c = 1.0f - a - b;
        // The point lies beyond the line between the two children: the centre gets nothing and the
        // two are scaled back to a sum of 1. For the point (1, 1) in the same example, a and b go
        // from 1 each to 0.5 each.
        if (c < 0.0f)
        {
            c = 0.0f;
            const float sum = a + b;
            a /= sum;
            b /= sum;
        }
        else if (c > 1.0f)
        {
            c = 1.0f;
            a = b = 0.0f;
        }
        weights[left] = a;
        weights[right] = b;
    }
    // Without a child at the centre its share is divided evenly. In the example above with just
    // the two children, each gets 0.25 more and ends at 0.5.
    if (centre >= 0)
        weights[centre] = c;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += c / float(n);
}

// Serves both uses of the Cartesian gradient bands. With precompute set it writes neighbour
// indices for one sample point and leaves the weights alone; otherwise it writes weights and
// leaves the indices alone. The blend vectors, point minus child, are filled in both cases because
// the influence reads them.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices, Vector2f* blendVectors,
                                 float x, float y, bool precompute)
{
    const uint32_t n = data.m_ChildPositionCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    if (n == 0 || p == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        blendVectors[i] = Vector2f(x - p[i].x, y - p[i].y);
    auto start = [](uint32_t) { return 1.0f; };
    auto influence = [&](uint32_t i, uint32_t j) { return CartesianInfluence(data, blendVectors, i, j); };
    if (precompute)
        FindBoundingNeighbours(n, neighborIndices, start, influence);
    else
        GradientBandWeights(data, weights, false, start, influence);
}

// Measures how far the point has moved from child i toward child j, in angle (x) and in length
// (y), and subtracts that from 1. With i at (1, 0), j at (0, 1) and the point at length 1 halfway
// between them, a is pi/4, b is pi/2 and the result is 0.5.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* blendVectors, uint32_t i, uint32_t j, float x,
                                   float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const uint32_t pair = PairAt(i, j, n);
    const Vector2f& pairVector = data.m_ChildPairVectorArray[pair];
    // The pair vector's y already contains this factor while v.y is a plain length difference, so
    // the formula below applies it once. For children at (1, 0) and (2, 0) and the point (1.5, 0),
    // k and pairVector.y are 2/3, v.y is 0.5 and the result is 0.5.
    const float k = data.m_ChildPairAvgMagInvArray[pair];
    const Vector2f& v = blendVectors[i];
    const Vector2f* p = data.m_ChildPositionArray.Get();
    float a, b;
    if (IsZero(p[i]))
    {
        // A child at the centre has no angle and its v.x is 0, so the angular product vanishes.
        // The angle between j and the point still enlarges the denominator, which weakens j's
        // limit as the point turns away from j.
        a = v.x;
        b = blendVectors[j].x;
    }
    else if (IsZero(p[j]))
    {
        // With j at the centre, the same square stands above and below in the fraction, so turning
        // away from child i moves the influence toward 0.
        a = b = v.x;
    }
    else if (pairVector.x == 0.0f || (x == 0.0f && y == 0.0f))
    {
        // Children in the same direction have angle 0 here, and length alone decides. A point at
        // the origin has no angle of its own, so the whole angle between the children is used.
        a = b = pairVector.x;
    }
    else
    {
        a = v.x;
        b = pairVector.x;
    }
    const float denominator = pairVector.y * pairVector.y + b * b;
    // A pair with no extent in polar space (skipped when precomputing) bounds
    // nothing, rather than dividing 0 by 0.
    if (denominator == 0.0f)
        return 1.0f;
    return 1.0f - (k * v.y * pairVector.y + a * b) / denominator;
}

// The polar counterpart of GetWeightsFreeformCartesian, with the same split between precomputing
// and weighing. It also needs the child magnitudes and returns without writing when they are
// absent.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices, Vector2f* blendVectors,
                                   float x, float y, bool precompute)
{
    const uint32_t n = data.m_ChildPositionCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    if (n == 0 || p == nullptr || m == nullptr)
        return;
    const Vector2f point(x, y);
    const float r = Length(point);
    // Per child, the signed angle from the child to the point and the difference of their lengths.
    // The angle is 0 when either lies at the origin, where SignedAngle would divide by 0.
    for (uint32_t i = 0; i < n; ++i)
        blendVectors[i] = Vector2f(IsZero(point) || IsZero(p[i]) ? 0.0f : SignedAngle(p[i], point), r - m[i]);
    auto start = [&](uint32_t i) { return DirectionalStart(blendVectors[i]); };
    auto influence = [&](uint32_t i, uint32_t j) { return GetWeightFreeformDirectional(data, blendVectors, i, j, x, y); };
    if (precompute)
        FindBoundingNeighbours(n, neighborIndices, start, influence);
    else
        GradientBandWeights(data, weights, true, start, influence);
}

// Fills the pair tables and finds each child's neighbours by sampling a grid of points and noting
// which other child limits it most. A child that does so at no sampled point is left out of the
// list, so evaluation skips it. On failure the arrays made so far stay in data, and the caller
// releases them with Free2dData.
bool PrecomputeFreeform(BlendTreeType type, Blend2dDataConstant& data, memory::Allocator& alloc)
{
    const uint32_t n = data.m_ChildPositionCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    if (n == 0)
        return true;
    const bool directional = type == kBlendTreeFreeformDirectional2D;
    if (!NewDefaultArray<Vector2f>(n * n, data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, alloc) ||
        !NewDefaultArray<float>(n * n, data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, alloc) ||
        !NewDefaultArray<MotionNeighborList>(n, data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, alloc) ||
        (directional && !NewDefaultArray<float>(n, data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, alloc)))
        return false;

    // Pair data. Pairs at zero distance (coincident children, or two
    // directional children at the origin) are left at 0: their inverse
    // distance would be infinite and turn every weight into NaN.
    Vector2f* pairVectors = data.m_ChildPairVectorArray.Get();
    float* pairValues = data.m_ChildPairAvgMagInvArray.Get();
    float* magnitudes = data.m_ChildMagnitudeArray.Get();
    if (directional)
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] = Length(p[i]);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
        {
            const uint32_t pair = PairAt(i, j, n);
            pairVectors[pair] = Vector2f(0.0f, 0.0f);
            pairValues[pair] = 0.0f;
            if (directional)
            {
                const float sum = magnitudes[i] + magnitudes[j];
                if (!(sum > 0.0f))
                    continue;
                // The inverse of the two children's mean length. For lengths 1 and 3 it is 2 / 4 =
                // 0.5, and the pair's y becomes (3 - 1) * 0.5 = 1, so the length difference is
                // relative to the pair's size.
                pairValues[pair] = 2.0f / sum;
                const float angle = IsZero(p[i]) || IsZero(p[j]) ? 0.0f : SignedAngle(p[i], p[j]);
                pairVectors[pair] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) * pairValues[pair]);
            }
            else
            {
                const Vector2f d(p[j].x - p[i].x, p[j].y - p[i].y);
                const float squared = Dot(d, d);
                if (!(squared > 0.0f))
                    continue;
                pairVectors[pair] = d;
                pairValues[pair] = 1.0f / squared;
            }
        }

    // The box the children span (never narrower than the starting bounds),
    // widened by half its size on each side.
    Vector2f low(10000.0f, 10000.0f), high(-10000.0f, -10000.0f);
    for (uint32_t i = 0; i < n; ++i)
    {
        low = Vector2f(std::min(low.x, p[i].x), std::min(low.y, p[i].y));
        high = Vector2f(std::max(high.x, p[i].x), std::max(high.y, p[i].y));
    }
    // With children at x = -1 and x = 1 the half width is 1 and the sampled range runs from -2 to
    // 2, so neighbours that matter outside the children's own span are found as well.
    const float halfWidth = (high.x - low.x) * 0.5f, halfHeight = (high.y - low.y) * 0.5f;
    low = Vector2f(low.x - halfWidth, low.y - halfHeight);
    high = Vector2f(high.x + halfWidth, high.y + halfHeight);

    // Scratch: the pair flags, the weights, neighbour indices and blend
    // vectors of one sample; on the stack while small.
    const size_t flagBytes = size_t(n) * n;
    // The last 16 bytes cover rounding the flag block up to a multiple of 16. With an 8-byte
    // Vector2f, 37 children need 1977 bytes and fit the stack buffer, while 38 need 2068 and go to
    // the allocator.
    const size_t scratchBytes = flagBytes + n * (sizeof(float) + sizeof(int32_t) + sizeof(Vector2f)) + 16;
    alignas(16) uint8_t stack[2000];
    uint8_t* scratch = scratchBytes < sizeof(stack) ? stack : static_cast<uint8_t*>(alloc.Allocate(scratchBytes, 16));
    if (scratch == nullptr)
        return false;
    // The flags are only ever set to 1 below, so they must start at 0; the other scratch arrays
    // are written before they are read.
    std::memset(scratch, 0, flagBytes);
    uint8_t* flags = scratch;
    uint8_t* rest = scratch + ((flagBytes + 15) & ~size_t(15));
    Vector2f* blendVectors = reinterpret_cast<Vector2f*>(rest);
    float* weights = reinterpret_cast<float*>(blendVectors + n);
    int32_t* neighbors = reinterpret_cast<int32_t*>(weights + n);
    // Integer counters give exactly 101 steps per axis, both ends included, which is 10201 sample
    // points. Adding 0.01 repeatedly could drift and miss the last one.
    for (int iu = 0; iu <= 100; ++iu)
        for (int iw = 0; iw <= 100; ++iw)
        {
            const float u = float(iu) * 0.01f, w = float(iw) * 0.01f;
            const float x = (1.0f - u) * low.x + u * high.x;
            const float y = (1.0f - w) * low.y + w * high.y;
            if (directional)
                GetWeightsFreeformDirectional(data, weights, neighbors, blendVectors, x, y, true);
            else
                GetWeightsFreeformCartesian(data, weights, neighbors, blendVectors, x, y, true);
            for (uint32_t i = 0; i < n; ++i)
                if (neighbors[i] >= 0)
                    flags[PairAt(i, uint32_t(neighbors[i]), n)] = 1;
        }

    bool ok = true;
    MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < n && ok; ++i)
    {
        found.clear();
        for (uint32_t j = 0; j < n; ++j)
            if (flags[PairAt(i, j, n)])
                found.push_back(j);
        // Neighbours are listed in ascending order. The shared vector is reused for the next
        // child, so each list needs an array of its own.
        ok = NewArray<uint32_t>(uint32_t(found.size()), found.data(), lists[i].m_Count, lists[i].m_NeighborArray, alloc);
    }
    // A failed list does not return from inside the loop, so a scratch block from the allocator is
    // released on that path too.
    if (scratch != stack)
        alloc.Deallocate(scratch);
    return ok;
}

// Picks the weight function for the node's type. A node without its blend data leaves the weights
// as they were, which is why EvaluateBlendTree clears them before the call.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    switch (node.m_BlendType)
    {
        case kBlendTree1D:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                GetWeights1d(*data, weights, x);
            break;
        case kBlendTreeSimpleDirectional2D:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsSimpleDirectional(*data, weights, x, y);
            break;
        case kBlendTreeFreeformDirectional2D:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsFreeformDirectional(*data, weights, workspace.m_NeighborIndices, workspace.m_BlendVectors, x, y, false);
            break;
        case kBlendTreeFreeformCartesian2D:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsFreeformCartesian(*data, weights, workspace.m_NeighborIndices, workspace.m_BlendVectors, x, y, false);
            break;
        case kBlendTreeDirect:
            // Direct weights come from one parameter per child and cannot be derived from x and y,
            // so this function reports zeros for them.
            std::fill(weights, weights + node.m_ChildCount, 0.0f);
            break;
        default:
            std::fill(weights, weights + node.m_ChildCount, 0.0f);
            break;
    }
}

// --- Evaluation -----------------------------------------------------------

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet)
{
    // A clip index of kNoneID marks an unused entry. The other fields of such an entry keep what
    // an earlier evaluation left there.
    for (uint32_t e = 0; e < output.m_EntryCount; ++e)
        output.m_Entries[e].m_ClipIndex = kNoneID;
    output.m_Duration = 0.0f;
    // Nodes beyond the workspace's size are not visited: with room for 8, the last two nodes of a
    // tree of 10 are ignored.
    const uint32_t nodeCount = std::min(tree.m_NodeCount, workspace.m_Count);
    float* nodeWeights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    if (nodeCount > 0)
    {
        std::fill(nodeWeights, nodeWeights + nodeCount, 0.0f);
        // The root starts with the full weight and each level below divides it further. Nodes that
        // no parent reaches stay at 0 and produce no entry.
        nodeWeights[0] = 1.0f;
    }
    int32_t leafOrdinal = 0;
    uint32_t entry = 0;
    float weightSum = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.Node(i);
        if (node.IsLeaf())
        {
            const float w = nodeWeights[i];
            // Once the entries are used up, further leaves are dropped and count neither toward
            // the duration nor toward the weight sum.
            if (w > 0.0f && entry < output.m_EntryCount)
            {
                BlendEntry& out = output.m_Entries[entry++];
                out.m_Weight = w;
                out.m_ClipIndex = node.m_ClipID;
                out.m_TimeScale = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
                out.m_CycleOffset = node.m_CycleOffset;
                out.m_Mirror = node.m_Mirror;
                out.m_LeafOrdinal = leafOrdinal;
                // The duration is the weighted sum of the scaled clip lengths: lengths 2 and 1
                // with weights 0.25 and 0.75 give 1.25. The absolute value keeps a negative node
                // duration from shortening the sum. A missing clip contributes length 0.
                output.m_Duration += std::fabs(GetClipLength(animationSet, node.m_ClipID) * node.m_Duration) * w;
                weightSum += w;
            }
            // Counted for leaves without weight too, so a leaf keeps the same ordinal whatever the
            // parameters are.
            ++leafOrdinal;
            continue;
        }
        const uint32_t children = std::min(node.m_ChildCount, workspace.m_Count);
        if (children == 0)
            continue;
        if (node.m_BlendType == kBlendTreeDirect)
        {
            const BlendDirectDataConstant* direct = node.m_BlendDirectData.Get();
            float rawSum = 0.0f;
            for (uint32_t c = 0; c < children; ++c)
            {
                const float raw = direct && c < direct->m_ChildBlendEventIDCount ? ReadParameter(input, direct->m_ChildBlendEventIDArray[c])
                                                                                 : 0.0f;
                childWeights[c] = raw < 0.0f ? 0.0f : raw;
                rawSum += raw;
            }
            // Normalising lowers a sum above 1 but does not raise a smaller one: 1.5 and 0.5
            // become 0.75 and 0.25, while 0.2 and 0.3 stay as they are.
            if (direct && direct->m_NormalizedBlendValues && rawSum > 1.0f)
                for (uint32_t c = 0; c < children; ++c)
                    childWeights[c] /= rawSum;
        }
        else
        {
            // The buffer is shared by all nodes and still holds the weights of the inner node
            // handled before this one.
            std::fill(childWeights, childWeights + children, 0.0f);
            GetWeights(node, workspace, childWeights, ReadParameter(input, node.m_BlendEventID), ReadParameter(input, node.m_BlendEventYID));
        }
        for (uint32_t c = 0; c < children; ++c)
        {
            // The child's weight is assigned and not added to, so the walk counts on each node
            // having a single parent.
            const uint32_t child = node.m_ChildIndices[c];
            // Children come after their parent: a weight given to an earlier
            // node would never be read.
            if (child > i && child < nodeCount)
                nodeWeights[child] = childWeights[c] * nodeWeights[i];
        }
    }
    if (weightSum != 0.0f)
    {
        // Direct weights may add up to less than 1, and the duration must not shrink with them:
        // one clip of length 2 at weight 0.5 sums to 1, and 1 / 0.5 restores 2.
        if (weightSum < 1.0f)
            output.m_Duration /= weightSum;
    }
    else
    {
        // With no weighted leaf there is nothing to average, and 1 is reported in place of a zero
        // duration.
        output.m_Duration = 1.0f;
    }
}

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount == 0 ? 0 : MaxBlendCountAt(tree, 0);
}

// The node is found by address, because the recursion needs its index to check that children come
// later. For a node outside the tree its children cannot be resolved, so the answer is 1 for a
// leaf and 0 otherwise.
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree, const BlendTreeNodeConstant& node)
{
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (tree.Node(i) == &node)
            return MaxBlendCountAt(tree, i);
    return node.IsLeaf() ? 1 : 0;
}

// Collects from the root on and adds to the list without clearing it, so one list can gather the
// parameters of several trees.
void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<uint32_t>& ids)
{
    if (tree.m_NodeCount != 0)
        CollectBlendValues(tree, 0, ids);
}
}  // namespace animation
}  // namespace kinetra
