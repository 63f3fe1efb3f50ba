// The terrain asset as its neighbours read it: the heightmap's sample spacing and
// size with the terrain colliders that use it, and the tree database. The
// terrain system owns, fills and produces these objects; this player has no
// terrain system yet, so the class has no factory here, and its height fields
// come through the terrain manager interface (ITerrainManager).
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class TerrainCollider;
namespace Vezod
{
class GameObject;
}

class Heightmap
{
public:
    // x and z the sample spacing, y the height scale.
    const Vector3f& GetScale() const { return m_Scale; }
    void SetScale(const Vector3f& scale) { m_Scale = scale; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetResolution(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    // The terrain colliders built from this heightmap; after rebuilding its
    // height field the terrain system calls Create(null) on each of them.
    List<ListNode<TerrainCollider>>& GetTerrainColliders() { return m_TerrainColliders; }

private:
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    int m_Width = 0;
    int m_Height = 0;
    List<ListNode<TerrainCollider>> m_TerrainColliders;
};

struct TreePrototype
{
    PPtr<Vezod::GameObject> prefab;
    float bendFactor = 0.0f;
};

struct TreeInstance
{
    // Normalised to 0..1 over the terrain on all three axes.
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float rotation = 0.0f;
    uint32_t color = 0xFFFFFFFF;
    uint32_t lightmapColor = 0xFFFFFFFF;
    int index = 0;
};

class TreeDatabase
{
public:
    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }

private:
    std::vector<TreePrototype> m_Prototypes;
    std::vector<TreeInstance> m_Instances;
};

class TerrainData : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)

public:
    TerrainData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    Heightmap& GetHeightmap() { return m_Heightmap; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }

private:
    Heightmap m_Heightmap;
    TreeDatabase m_TreeDatabase;
};
