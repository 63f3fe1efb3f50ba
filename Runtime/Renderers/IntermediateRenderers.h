// A list of one-frame renderers as culling reads it: scene nodes and world
// boxes in two parallel flat arrays. Clearing destroys the renderers (they go
// back to their pools).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Renderers/SceneNode.h"

class IntermediateRenderer;

class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    // Both arrays under that label.
    explicit IntermediateRenderers(MemLabelId label) : m_Nodes(label), m_BoundingBoxes(label) {}
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(IntermediateRenderer* renderer);
    // Destroys every renderer from index first on and shrinks the list to first.
    void Clear(int first);
    int GetCount() const { return static_cast<int>(m_Nodes.size()); }
    const SceneNode* GetSceneNodes() const { return m_Nodes.begin(); }
    const AABB* GetBoundingBoxes() const { return m_BoundingBoxes.begin(); }

private:
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_BoundingBoxes{kMemDynamicArray};
};
