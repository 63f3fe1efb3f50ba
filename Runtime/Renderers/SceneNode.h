// What culling reads of every renderer in the scene, one entry per handle,
// kept in a flat array beside the world boxes so that culling jobs stream
// through both.
#pragma once

#include <cstdint>

class BaseRenderer;

struct SceneNode
{
    // Null only for a placeholder standing in for an occlusion-data object
    // whose renderer is not loaded.
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    // The occlusion-data object this node stands for; -1 for none.
    int32_t occlusionIndex = -1;
    // Which LOD data array lodGroupIndex refers to (0 for renderer components).
    uint16_t lodDataIndex = 0;
    uint16_t lodGroupIndex = 0;
    // LOD levels the node belongs to; 0 outside LOD groups.
    uint32_t lodMask = 0;
    // The game object wants "OnWillRenderObject".
    bool needsCullCallback = false;
    // The handle waits in the scene's dirty-bounds list.
    bool dirtyBounds = false;
    // Removal was asked for while cameras were culling; culling skips the node.
    bool disabled = false;
};

// Indices of visible nodes, owned by whoever made the list.
struct IndexList
{
    uint32_t* indices = nullptr;
    int size = 0;
    int reservedSize = 0;
};
