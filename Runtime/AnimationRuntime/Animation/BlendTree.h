// Blend trees: a flat array of nodes (node 0 the root, every child after its
// parent) whose leaves are clips and whose inner nodes split their weight
// among their children by one or two float parameters (1D, simple
// directional, freeform directional, freeform cartesian) or by one parameter
// per child (direct). Evaluating a tree turns the parameter values into a
// list of weighted clip entries and a blended duration.
//
// Constants are position-independent (counted arrays of offset pointers) so
// a tree can live in a controller blob; each array is its own allocation when
// built here.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialization/KinetraAllocator.h"

namespace kinetra
{
namespace animation
{
constexpr uint32_t kNoneID = 0xFFFFFFFFu;

enum BlendTreeType
{
    kBlendTree1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3,
    kBlendTreeDirect = 4
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
};

struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // n x n, pair (i, j) at i + j * n.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlendTree1D;
    uint32_t m_BlendEventID = kNoneID;
    uint32_t m_BlendEventYID = kNoneID;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // The clip's index in the controller's clip list; kNoneID for an inner
    // node (a node is a leaf exactly when it has a clip).
    uint32_t m_ClipID = kNoneID;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    bool IsLeaf() const { return m_ClipID != kNoneID; }
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    const BlendTreeNodeConstant* Node(uint32_t i) const { return m_NodeArray.Get()[i].Get(); }
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendEntry
{
    float m_Weight = 0.0f;
    uint32_t m_ClipIndex = 0;
    float m_TimeScale = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    // The leaf's position among all leaves of the tree, weighted or not.
    int32_t m_LeafOrdinal = 0;
};

struct BlendTreeOutput
{
    BlendEntry* m_Entries = nullptr;
    uint32_t m_EntryCount = 0;
    float m_Duration = 0.0f;
};

struct BlendTreeWorkspace
{
    uint32_t m_Count = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_NeighborIndices = nullptr;
    Vector2f* m_BlendVectors = nullptr;
};

// Construction. Every Create returns null when the allocator fails.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t parameterID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t xID, uint32_t yID, BlendTreeType type, uint32_t childCount,
                                                   const uint32_t* childIndices, const Vector2f* positions, memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices, const uint32_t* parameterIDs,
                                                   bool normalizedBlendValues, memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipIndex, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& alloc);
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t count, memory::Allocator& alloc);
BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& alloc);
// Frees the tree and every node it points at.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc);
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc);

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t entryCount, memory::Allocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t maxNodeCount, memory::Allocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc);

// Evaluation.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet);
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
float WeightForIndex(const float* thresholds, uint32_t count, uint32_t child, float x);
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices, Vector2f* blendVectors,
                                   float x, float y, bool precompute);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices, Vector2f* blendVectors,
                                 float x, float y, bool precompute);
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* blendVectors, uint32_t i, uint32_t j, float x,
                                   float y);
// Fills the pair data and the neighbour lists of a freeform node; false when
// the allocator fails.
bool PrecomputeFreeform(BlendTreeType type, Blend2dDataConstant& data, memory::Allocator& alloc);

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree);
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree, const BlendTreeNodeConstant& node);
// Appends every parameter id the tree reads, once each.
void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<uint32_t>& ids);
}  // namespace animation
}  // namespace kinetra
