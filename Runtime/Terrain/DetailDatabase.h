// The detail layers of a terrain data asset: grass blades, flowers and stones
// scattered over the terrain by a painted density map. It keeps the detail
// prototypes (a prefab mesh or a texture drawn on a quad), a square grid of N²
// patches of S² samples each (a sample counts the objects of one prototype in
// its cell), the waving-grass settings, and one atlas of the prototypes'
// textures with every prototype's UVs moved into its rectangle.
//
// Patch (x, y) is entry x + y·N; its sample (sx, sy) of local layer L is entry
// L·S² + sy·S + sx of its counts, at detail coordinates (x·S + sx, y·S + sy),
// the first along the terrain's X, the second along its Z.
//
// It also carries the tree database's stored lists inside its own block.
// Main thread, except the loading-thread atlas packing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

class Mesh;
class TerrainData;

enum DetailRenderMode
{
    kDetailRenderBillboard = 0,
    kDetailRenderVertexLit = 1,
    kDetailRenderWaving = 2
};

struct DetailPrototype
{
    PPtr<Vezod::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = kDetailRenderWaving;
    int usePrototypeMesh = 0;

    // Not stored: the geometry mesh generation reads, filled by
    // RefreshPrototypesStep1 (UVs already inside the atlas rectangle). A
    // prototype without vertices makes no objects.
    dynamic_array<Vector3f> vertices;
    dynamic_array<Vector3f> normals;
    dynamic_array<Vector2f> uvs;
    dynamic_array<ColorRGBA32> colors;
    dynamic_array<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DetailPatch
{
    // Stored with the patch; nothing here computes or reads it.
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // Set by SetLayer when a sample changes; renderers drop such patches' meshes.
    bool dirty = false;
    // Per local layer, the prototype's index.
    std::vector<uint8_t> layerIndices;
    // S² counts per local layer, local layer after local layer.
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

class DetailDatabase
{
public:
    enum
    {
        kMaxPatchCount = 10000,
        kMinPatchSamples = 8,
        kMaxPatchSamples = 1000,
        kMaxAtlasSize = 2048,
        kMaxPrototypeVertices = 65535
    };

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    // Frees an atlas that no main-thread cleanup destroyed.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // After a load: patch data whose sizes disagree with the resolution would
    // make every later edit and mesh index past its arrays; it is dropped with
    // an error.
    void CheckPatchesAfterLoad();

    void AwakeFromLoadThreaded();
    void AwakeFromLoad(AwakeFromLoadMode mode);
    void MainThreadCleanup();
    void ValidateDetails();

    // Patches and resolution.
    void SetDetailResolution(int resolution, int resolutionPerPatch);
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    bool IsPatchEmpty(int x, int y) const { return GetPatch(x, y).numberOfObjects.empty(); }
    bool IsPatchDirty(int x, int y) const { return GetPatch(x, y).dirty; }
    const DetailPatch& GetPatch(int x, int y) const { return m_Patches[size_t(x) + size_t(y) * size_t(m_PatchCount)]; }
    const dynamic_array<DetailPatch>& GetPatches() const { return m_Patches; }
    void ResetDirtyDetails();
    void SetDirty() {}
    void SetDetailPrototypesDirty() { m_IsPrototypesDirty = true; }
    bool IsPrototypesDirty() const { return m_IsPrototypesDirty; }

    // Layers (detail maps): rectangles in detail coordinates, buffers row-major
    // with width ints per row.
    int AddLayerIndex(int detailIndex, DetailPatch& patch);
    void RemoveLocalLayerIndex(int localIndex, DetailPatch& patch);
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* buffer) const;
    void GetLayer(int xBase, int yBase, int width, int height, int detailIndex, int* buffer) const;
    void SetLayer(int xBase, int yBase, int width, int height, int detailIndex, const int* buffer);

    // Prototypes.
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    void RemoveDetailPrototype(int index);
    void RefreshPrototypes();
    void RefreshPrototypesStep1(Texture2D** textures);
    void UpdateDetailPrototypesIfDirty();
    static void CleanupPrototype(DetailPrototype& prototype, const std::string& reason);
    void GenerateTextureAtlasThreaded();
    void CreateTextureAtlas(Texture2D** textures, Rectf* rects, unsigned long count, bool upload);
    void RelocateProtoUVFromRects(const Rectf* rects, size_t count);
    bool DidThreadedLoadCreateTextureAtlas() const;
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }

    // Waving grass.
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassTint(const ColorRGBAf& tint) { m_WavingGrassTint = tint; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }
    Rand& GetRandom() { return m_Random; }

    // Mesh generation. The mesh of every detail object of one patch drawn in
    // one mode, or null when there is none; the caller owns and destroys it.
    // The density is clamped to 0..1 first.
    Mesh* BuildMesh(int patchX, int patchY, Vector3f size, DetailRenderMode mode, float density);
    // The sizes GenerateMesh needs, capped at 65,000 vertices (with a warning).
    void ComputeVertexAndTriangleCount(DetailPatch& patch, DetailRenderMode mode, float density, int* vertexCount, int* indexCount);
    // Fills the mesh; the counts size its working arrays, which it never passes.
    void GenerateMesh(Mesh& mesh, int patchX, int patchY, Vector3f size, DetailRenderMode mode, float density, int vertexCount, int indexCount);

private:
    // The patches a rectangle touches and, per patch, its samples inside it.
    template<class Visit>
    void ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const;
    DetailPatch& PatchAt(int x, int y) { return m_Patches[size_t(x) + size_t(y) * size_t(m_PatchCount)]; }
    int InstanceID() const;
    void ResizePatches(int count);
    // Whether the local layer's prototype is drawn in that mode and has geometry.
    bool LayerTakesPart(const DetailPatch& patch, size_t layer, DetailRenderMode mode) const;

    bool m_IsPrototypesDirty = true;
    dynamic_array<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    Texture2D* m_AtlasTexture = nullptr;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    Rand m_Random = Rand(0);
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    // Atlas rectangles the loading thread computed, one per preload entry; used
    // once by the next RefreshPrototypes.
    std::unique_ptr<dynamic_array<Rectf>> m_PreloadTextureAtlasUVLayout;
};

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    // Version 1 had no flag: a prototype drew its prefab's mesh whenever it had
    // a prefab that can be had (without loading it here).
    if (transfer.IsOldVersion(1))
        usePrototypeMesh = prototype.GetInstanceID() != 0 && IsObjectAvailable(prototype.GetInstanceID()) ? 1 : 0;
}

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    m_TreeDatabase->Transfer(transfer);
    // Only the tolerant reader answers for an old stored version: old data
    // placed trees without their prefab's scale.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_TreeDatabase->SetIgnorePrefabScale(true);
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}
