// The trees of a terrain data asset: the stored prototypes (a prefab and a
// bend factor each) and instances (normalised position, scales, rotation,
// colours, prototype index), and per prototype the runtime record that says
// what to draw: one mesh with copies of its materials, or the prefab's LOD
// group with an optional billboard in its last level.
//
// The database has no stored node of its own: the detail database writes its
// two lists in place inside its own block. Main thread only, except that a
// threaded load fills the two stored lists before the asset is awakened.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Renderers/MaterialReference.h"

class Mesh;
class LODGroup;
class Renderer;
class TerrainData;
namespace Vezod
{
class GameObject;
class Material;
}

struct TreePrototype
{
    PPtr<Vezod::GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// Scripts pass instances with exactly this field order and these widths.
struct TreeInstance
{
    // x and z as fractions of the terrain's size, y of its height.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    // About the up axis, in radians; only LOD-group trees turn.
    float rotation = 0.0f;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 lightmapColor = ColorRGBA32(0, 0, 0, 0);
    int index = 0;
    // Not stored: travels with the instance for whoever copies it (the tree
    // renderer); the database never reads it.
    float temporaryValue = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(TreeInstance) == 40, "scripts exchange tree instances of 40 bytes");

// Prefab problems are warnings naming the prefab (and carrying it as context);
// false when the renderer's materials cannot make a tree.
bool CheckMaterialsNotNull(const dynamic_array<MaterialReference>& materials, Vezod::GameObject& prefab);

class TreeDatabase
{
public:
    class Prototype
    {
    public:
        enum Type
        {
            kInvalid = 0,
            kMesh = 1,
            kLODGroup = 2
        };

        PPtr<Vezod::GameObject> prefab;
        Type type = kInvalid;
        PPtr<LODGroup> lodGroup;
        PPtr<Renderer> billboardRenderer;
        PPtr<Mesh> mesh;
        // In the prefab's space, multiplied by scale.
        AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
        // One entry per material of a mesh tree's renderer; empty otherwise.
        // The material copies are owned here but destroyed only by
        // MainThreadCleanup and SetMaterial: records are copied by value.
        dynamic_array<float> halfOverCutoff;
        dynamic_array<Vezod::Material*> materials;
        dynamic_array<ColorRGBAf> colors;
        dynamic_array<Vezod::Material*> imposterMaterials;
        // Of the unscaled bounds, for mesh trees only (the billboard image).
        float treeHeight = 1.0f;
        float treeTop = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        float bendFactor = 0.0f;

        // The caller has made sure the prefab resolves.
        void Set(const PPtr<Vezod::GameObject>& prefab, float bendFactor, bool ignorePrefabScale);
        bool SetMaterial(int index, Vezod::Material* material);
        void MainThreadCleanup();
        void GetTreeInstanceMatrix(Matrix4x4f& matrix, const Vector3f& worldPosition, const TreeInstance& instance) const;
        void GetRepresentation(dynamic_array<std::pair<Mesh*, Matrix4x4f>>& out) const;

    private:
        bool SetFromLODGroup(LODGroup& group, Vezod::GameObject& prefabObject);
        bool SetFromMesh(Vezod::GameObject& prefabObject, float bendFactor);
    };

    explicit TreeDatabase(TerrainData& owner) : m_SourceData(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    // Written in place inside the detail database's node.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TreeInstances, "m_TreeInstances");
        transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
    }

    TerrainData& GetSourceData() const { return m_SourceData; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    // Writable for the calls that replace the whole list (they call
    // UpdateTreeInstances afterwards).
    std::vector<TreeInstance>& GetInstances() { return m_TreeInstances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_TreeInstances; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }
    bool GetIgnorePrefabScale() const { return m_IgnorePrefabScale; }
    void SetIgnorePrefabScale(bool ignore) { m_IgnorePrefabScale = ignore; }

    void RefreshPrototypes();
    void ValidateTrees();
    void RecalculateTreePositions();
    void UpdateTreeInstances();
    bool AddTree(const TreeInstance& instance);
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    void SetTree(int index, const TreeInstance& instance);
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    void RemoveTreePrototype(int index);
    bool NeedUpgradeScaledPrototypes() const;
    void MainThreadCleanup();

private:
    // The height of the ground under a normalised position, as a fraction of
    // the terrain's height; 0 for a terrain without height.
    float GroundHeight(const Vector3f& position) const;
    void DestroyPrototypes();

    TerrainData& m_SourceData;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<Prototype> m_Prototypes;
    bool m_IgnorePrefabScale = false;
};
