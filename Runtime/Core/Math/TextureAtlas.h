// Rectangle packing into atlases, and texture atlases built from textures.
#pragma once

#include <iterator>  // dynamic_array.h uses std::distance without including it

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/TextureAtlasServices.h"
#include "Runtime/Core/Math/Vector2.h"

// One rectangle of the packing tree: a leaf is free or taken; an inner node has
// both children, which it owns.
class Node
{
public:
    Node();
    Node(float x, float y, float width, float height);
    ~Node();
    Node(Node&& other) noexcept;
    Node& operator=(Node&& other) noexcept;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The node that receives a width x height rectangle, or null when none fits.
    Node* Insert(float width, float height, float padding, bool alignToFour);

    Node* left;
    Node* right;
    float x, y, width, height;
    bool taken;

private:
    Node* InsertAtLeaf(float width, float height, float padding, bool alignToFour);
    void DestroyChildren();
};

// Places every size into as many atlasWidth x atlasHeight atlases as needed, in input
// order; a size no atlas can hold is shrunk in place to fit one. False for negative
// arguments, a size that cannot be placed, or when *cancel becomes true.
bool PackAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight, float padding,
                 dynamic_array<Vector2f>& positions, dynamic_array<int>& atlasIndices, int& atlasCount,
                 const bool* cancel);

// Packs count distinct, non-null textures into the atlas, whose size and format it
// chooses; rects receive each source's place in the unit square of the atlas.
bool PackTextureAtlas(AtlasTexture* atlas, int maxAtlasSize, int count, AtlasTexture** textures,
                      RectT<float>* rects, int padding, int textureOptions);

// Front end: null entries get an empty rect, repeated textures are packed once.
bool PackTextureAtlasSimple(AtlasTexture* atlas, int maxAtlasSize, int count, AtlasTexture** textures,
                            RectT<float>* rects, int padding, bool upload, bool makeNoLongerReadable);

void UploadTextureAtlas(AtlasTexture* atlas, bool makeNoLongerReadable);
