// The skinning part of a mesh payload: bind poses, four bone influences per
// vertex, and the two reduced influence arrays derived from them on request
// (main thread only; skinning jobs get the arrays, not this object).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Geometry/BoneInfluence.h"

// The two strongest bones of a vertex with weights that sum to 1.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is stored and uploaded as 32 bytes");
static_assert(sizeof(BoneInfluence2) == 16, "BoneInfluence2 is uploaded as 16 bytes");

class MeshSkinningData
{
public:
    MeshSkinningData();

    // The influences for that many bones per vertex: 4 gives the stored
    // influences, 2 BoneInfluence2 per vertex, 1 one bone index (int32) per vertex;
    // null for any other count or a mesh without bone weights. The reduced arrays
    // are filled on first request and kept until ClearSkinCaches.
    const void* GetSkinInfluence(int bonesPerVertex);
    void ClearSkinCaches();
    bool HasBoneWeights() const { return !m_Skin.empty(); }

    dynamic_array<Matrix4x4f> m_BindPose;   // one inverse bind matrix per bone
    dynamic_array<BoneInfluence> m_Skin;    // one per vertex, or empty
    dynamic_array<BoneInfluence2> m_Skin2;  // derived, empty until requested
    dynamic_array<int32_t> m_Skin1;         // derived, empty until requested
};
