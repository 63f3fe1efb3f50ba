/*
 * Holds the influences of a mesh and derives the 2-bone and 1-bone forms from the 4-bone array
 * when they are first asked for. An empty reduced array means not built yet, so whoever changes
 * m_Skin must call ClearSkinCaches or the old reduction keeps being returned.
 */
#include "Runtime/Meshes/Mesh/MeshSkinningData.h"

MeshSkinningData::MeshSkinningData() : m_BindPose(kMemVertexData), m_Skin(kMemVertexData), m_Skin2(kMemVertexData), m_Skin1(kMemVertexData) {}

const void* MeshSkinningData::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return m_Skin.data();
    case 2:
        if (m_Skin2.empty())
        {
            // The contents may start uninitialized because the loop writes both weights and both
            // indices of every element.
            m_Skin2.resize_uninitialized(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
            {
                const BoneInfluence& in = m_Skin[v];
                BoneInfluence2& out = m_Skin2[v];
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
                const float sum = in.weight[0] + in.weight[1];
                // A vertex whose first two weights sum to 0 has no defined share
                // between them; it follows its first bone instead of blending
                // with infinite or NaN weights.
                if (sum != 0.0f)
                {
                    // Weights 0.6 and 0.2 sum to 0.8, so the scale is 1.25 and they become 0.75
                    // and 0.25.
                    const float scale = 1.0f / sum;
                    out.weight[0] = in.weight[0] * scale;
                    out.weight[1] = in.weight[1] * scale;
                }
                else
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
            }
        }
        return m_Skin2.data();
    case 1:
        if (m_Skin1.empty())
        {
            m_Skin1.resize_uninitialized(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_Skin1[v] = m_Skin[v].boneIndex[0];
        }
        return m_Skin1.data();
    default: return nullptr;
    }
}

// Frees the arrays, so pointers handed out earlier for 2 or 1 bones are no longer valid.
void MeshSkinningData::ClearSkinCaches()
{
    m_Skin2.clear_dealloc();
    m_Skin1.clear_dealloc();
}
