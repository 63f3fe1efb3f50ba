// The culling tree of a terrain's mesh trees: axis-aligned splits at the
// middle of the trees' positions until a node holds at most a leaf's worth,
// so that the per-camera walk rejects whole groups beyond the tree distance
// and visits the near side first. LOD-group trees are not in it.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class TreeDatabase;
struct TreeInstance;

struct TreeBinaryTree
{
    explicit TreeBinaryTree(TreeDatabase* owner);
    ~TreeBinaryTree();
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;

    bool IsLeaf() const { return left == nullptr; }
    // Destroys the leaf's billboard meshes.
    void DestroyBillboardMeshes();

    TreeDatabase* database;
    // A leaf's instance indices in database order; empty for interior nodes.
    dynamic_array<uint32_t> instances;
    MinMaxAABB bounds;
    // The leaf's cached far-image mesh; owned.
    Mesh* billboardMesh = nullptr;
    // Meshes past the first, owned, for a leaf of more trees than one mesh's
    // 16-bit indices reach (only trees on one vertical line, which no split
    // separates, make such a leaf).
    dynamic_array<Mesh*> moreBillboardMeshes;
    int sortedSector = 0;
    int viewSector = 0;
    int meshState = 0;
    Plane splittingPlane;
    // left holds the trees on the positive side of the plane.
    TreeBinaryTree* left = nullptr;
    TreeBinaryTree* right = nullptr;
};

// Destroys the meshes and empties the pointers.
void DestroyBillboardMeshes(Mesh*& first, dynamic_array<Mesh*>& more);

namespace TreeBinaryTreeBuilder
{
const int kLeafSize = 500;

// Null when the database has no tree of a one-mesh prototype.
TreeBinaryTree* Build(TreeDatabase& database, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize);
// Adds the database's last instance; false when the leaf that should take it
// already holds twice the leaf size (the caller rebuilds).
bool AddLastTree(TreeBinaryTree& root, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize);

// The tree's world position: normalised position times the size plus the
// terrain's position.
Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& terrainPosition, const Vector3f& terrainSize);
// Both corners of the tree's world bounds, per axis, so that negative scales
// are covered. A tree of an unknown prototype adds its position alone.
void EncapsulateBounds(MinMaxAABB& box, const TreeInstance& tree, const TreeDatabase& database, const Vector3f& terrainPosition,
                       const Vector3f& terrainSize);
// Of the listed trees; a box of size zero at the terrain's position for none.
AABB CalculateBounds(const TreeDatabase& database, const dynamic_array<uint32_t>& list, const Vector3f& terrainPosition, const Vector3f& terrainSize);
AABB CalculatePosBounds(const TreeDatabase& database, const dynamic_array<uint32_t>& list, const Vector3f& terrainPosition,
                        const Vector3f& terrainSize);
}

// The camera's sector around a leaf's rectangle: columns by x (at or left of
// the minimum, inside, right of the maximum), rows by z (beyond the maximum,
// inside, at or before the minimum); 4 is above the leaf.
int TreeCameraSector(const MinMaxAABB& bounds, const Vector3f& camera);
// Per sector, the direction along which ascending dot products list a leaf's
// trees from far to near.
extern const Vector3f kTreeSortDirections[9];
