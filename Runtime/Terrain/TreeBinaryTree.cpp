/*
 * Sorts the terrain's mesh trees into a binary tree of index lists and keeps it current when a
 * tree is appended. Build collects the eligible instance indices into one root, and Split hands
 * them down until they rest in leaves, recording a plane and a box on the way. AddLastTree follows
 * those planes with the same test, so both routes agree on a tree's leaf. Nodes hold indices into
 * the database's instance list, not copies, so removing or reordering instances there makes them
 * stale.
 */
#include "Runtime/Terrain/TreeBinaryTree.h"

#include <cmath>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Terrain/TreeDatabase.h"

// Indexed by TreeCameraSector's result. A camera beyond the maximum z in the middle column is in
// sector 1, and (0, 0, 1) gives the smallest products to the lowest z, the far side. Sector 4 has
// the zero vector: all products are equal and set no order.
const Vector3f kTreeSortDirections[9] = {
    Vector3f(-1.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f),  Vector3f(1.0f, 0.0f, 1.0f),
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f),  Vector3f(1.0f, 0.0f, 0.0f),
    Vector3f(-1.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(1.0f, 0.0f, -1.0f)};

TreeBinaryTree::TreeBinaryTree(TreeDatabase* owner)
    : database(owner), instances(kMemTerrain), moreBillboardMeshes(kMemTerrain), splittingPlane(0.0f, 0.0f, 0.0f, 0.0f)
{
}

void DestroyBillboardMeshes(Mesh*& first, dynamic_array<Mesh*>& more)
{
    if (first != nullptr)
        DestroySingleObject(first);
    // Cleared through the reference, so a later call, such as the destructor's after AddLastTree
    // has dropped the meshes, destroys nothing twice.
    first = nullptr;
    for (Mesh* mesh : more)
        DestroySingleObject(mesh);
    more.resize_uninitialized(0);
}

void TreeBinaryTree::DestroyBillboardMeshes()
{
    ::DestroyBillboardMeshes(billboardMesh, moreBillboardMeshes);
}

// Deleting a child runs this destructor again, so deleting the root releases every node below it
// with its meshes.
TreeBinaryTree::~TreeBinaryTree()
{
    DestroyBillboardMeshes();
    if (left != nullptr)
        VEZOD_DELETE(left, kMemTerrain);
    if (right != nullptr)
        VEZOD_DELETE(right, kMemTerrain);
}

int TreeCameraSector(const MinMaxAABB& bounds, const Vector3f& camera)
{
    // With x and z both spanning 0 to 10, a camera at x 12, z 5 has column 2 and row 1, which
    // makes sector 5.
    const int column = camera.x <= bounds.m_Min.x ? 0 : (camera.x <= bounds.m_Max.x ? 1 : 2);
    const int row = camera.z > bounds.m_Max.z ? 0 : (camera.z > bounds.m_Min.z ? 1 : 2);
    return column + 3 * row;
}

namespace TreeBinaryTreeBuilder
{
namespace
{
bool IsMeshTree(const TreeDatabase& database, const TreeInstance& tree)
{
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetPrototypes();
    return tree.index >= 0 && size_t(tree.index) < prototypes.size() && prototypes[size_t(tree.index)].type == TreeDatabase::Prototype::kMesh;
}

bool IsEmpty(const MinMaxAABB& box)
{
    // Inverted infinities mark a box to which nothing has been added; a single finite point
    // replaces them all.
    return box.m_Min.x == INFINITY && box.m_Min.y == INFINITY && box.m_Min.z == INFINITY && box.m_Max.x == -INFINITY &&
           box.m_Max.y == -INFINITY && box.m_Max.z == -INFINITY;
}

float PlaneTest(const Plane& plane, const Vector3f& point)
{
    return Dot(plane.normal, point) + plane.distance;
}

void Split(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    const TreeDatabase& database = *node.database;
    // Set before any return, so leaves and interior nodes alike have bounds.
    node.bounds = MinMaxAABB(CalculateBounds(database, node.instances, terrainPosition, terrainSize));
    if (node.instances.size() <= size_t(leafSize < 0 ? 0 : leafSize))
        return;
    const AABB positions = CalculatePosBounds(database, node.instances, terrainPosition, terrainSize);
    const float hx = positions.m_Extent.x, hz = positions.m_Extent.z;
    // Trees on one vertical line cannot be separated: the leaf keeps them all.
    if (std::fabs(hx) <= 0.000001f && std::fabs(hz) <= 0.000001f)
        return;
    // The longer horizontal axis is cut at its middle, z on a tie. Positions spanning x 0 to 100
    // and z 0 to 40 have extents 50 and 20, so the plane is x = 50 with distance -50: a tree at x
    // 60 tests 10 and goes left, one at exactly 50 tests 0 and goes right.
    const Vector3f normal = hx > hz ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    const Plane plane(normal, -Dot(normal, positions.m_Center));
    dynamic_array<uint32_t> positive(kMemTerrain), negative(kMemTerrain);
    const std::vector<TreeInstance>& trees = database.GetInstances();
    for (uint32_t index : node.instances)
    {
        const Vector3f p = TreeWorldPosition(trees[index], terrainPosition, terrainSize);
        (PlaneTest(plane, p) > 0.0f ? positive : negative).push_back(index);
    }
    // Rounding can put all trees on one side when their spread is tiny beside their coordinates.
    // Recursing would then pass the same list down without end, so the node stays a leaf, its list
    // still untouched.
    if (positive.empty() || negative.empty())
        return;
    node.instances.clear_dealloc();
    node.splittingPlane = plane;
    node.left = VEZOD_NEW(TreeBinaryTree, kMemTerrain)(node.database);
    node.right = VEZOD_NEW(TreeBinaryTree, kMemTerrain)(node.database);
    node.left->instances.swap(positive);
    node.right->instances.swap(negative);
    Split(*node.left, terrainPosition, terrainSize, leafSize);
    Split(*node.right, terrainPosition, terrainSize, leafSize);
}
}  // namespace

Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    return Scale(tree.position, terrainSize) + terrainPosition;
}

void EncapsulateBounds(MinMaxAABB& box, const TreeInstance& tree, const TreeDatabase& database, const Vector3f& terrainPosition,
                       const Vector3f& terrainSize)
{
    const Vector3f p = TreeWorldPosition(tree, terrainPosition, terrainSize);
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetPrototypes();
    if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
    {
        box.Encapsulate(p);
        return;
    }
    // Prototype::Set has already applied the prefab's scale here, so only the instance's scales
    // remain, width serving both x and z. Centre y 3, extent 3 and height scale 1.5 put the
    // corners 0 and 9 above the root.
    const AABB& local = prototypes[size_t(tree.index)].bounds;
    const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
    box.Encapsulate(p + Scale(local.m_Center - local.m_Extent, s));
    box.Encapsulate(p + Scale(local.m_Center + local.m_Extent, s));
}

AABB CalculateBounds(const TreeDatabase& database, const dynamic_array<uint32_t>& list, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    MinMaxAABB box;
    const std::vector<TreeInstance>& trees = database.GetInstances();
    for (uint32_t index : list)
        EncapsulateBounds(box, trees[index], database, terrainPosition, terrainSize);
    // Inverted infinities have no usable centre, so this case is caught before the conversion.
    if (IsEmpty(box))
        return AABB(terrainPosition, Vector3f(0.0f, 0.0f, 0.0f));
    return AABB(box);
}

AABB CalculatePosBounds(const TreeDatabase& database, const dynamic_array<uint32_t>& list, const Vector3f& terrainPosition,
                        const Vector3f& terrainSize)
{
    if (list.empty())
        return AABB(terrainPosition, Vector3f(0.0f, 0.0f, 0.0f));
    const std::vector<TreeInstance>& trees = database.GetInstances();
    MinMaxAABB box;
    for (uint32_t index : list)
        box.Encapsulate(trees[index].position);
    // The box is gathered in normalised units and only its two corners are converted: x from 0.2
    // to 0.6 on a terrain 1000 wide placed at 100 becomes 300 to 700.
    return AABB(MinMaxAABB(Scale(box.m_Min, terrainSize) + terrainPosition, Scale(box.m_Max, terrainSize) + terrainPosition));
}

TreeBinaryTree* Build(TreeDatabase& database, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    dynamic_array<uint32_t> list(kMemTerrain);
    const std::vector<TreeInstance>& trees = database.GetInstances();
    for (size_t i = 0; i < trees.size(); ++i)
        if (IsMeshTree(database, trees[i]))
            list.push_back(uint32_t(i));
    if (list.empty())
        return nullptr;
    TreeBinaryTree* root = VEZOD_NEW(TreeBinaryTree, kMemTerrain)(&database);
    root->instances.swap(list);
    Split(*root, terrainPosition, terrainSize, leafSize);
    return root;
}

// The instance must already be the last in the database. On a refusal the tree is in no leaf, yet
// the bounds on its path have grown and the leaf's meshes are gone.
bool AddLastTree(TreeBinaryTree& root, const Vector3f& terrainPosition, const Vector3f& terrainSize, int leafSize)
{
    TreeDatabase& database = *root.database;
    if (database.GetInstances().empty())
        return false;
    const uint32_t index = uint32_t(database.GetInstances().size() - 1);
    const TreeInstance& tree = database.GetInstances().back();
    TreeBinaryTree* node = &root;
    while (true)
    {
        EncapsulateBounds(node->bounds, tree, database, terrainPosition, terrainSize);
        if (node->IsLeaf())
            break;
        // Has to stay the same strict comparison as in Split, or a tree on the plane would land on
        // the other side than after a rebuild.
        node = PlaneTest(node->splittingPlane, TreeWorldPosition(tree, terrainPosition, terrainSize)) > 0.0f ? node->left : node->right;
    }
    // No sector has the number -1, so the leaf's earlier order cannot pass for current.
    node->sortedSector = -1;
    if (node->meshState != 0)
    {
        node->meshState = 0;
        node->DestroyBillboardMeshes();
    }
    if (!node->instances.empty())
    {
        // Nothing here splits a leaf, so it may outgrow the leaf size: at 500, a leaf of 999 trees
        // takes one more and a leaf of 1000 refuses.
        if (node->instances.size() >= size_t(2 * leafSize))
            return false;
        node->instances.push_back(index);
        EncapsulateBounds(node->bounds, tree, database, terrainPosition, terrainSize);
        return true;
    }
    node->instances.push_back(index);
    node->bounds = MinMaxAABB(CalculateBounds(database, node->instances, terrainPosition, terrainSize));
    return true;
}
}  // namespace TreeBinaryTreeBuilder
