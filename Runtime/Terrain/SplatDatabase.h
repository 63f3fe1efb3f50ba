// The texture layers ("splats") of a terrain data asset and how they are
// painted: the layers, the alphamaps (alphamap k carries the weights of layers
// 4k..4k + 3 in its R, G, B and A channels), and the two maps drawn beyond the
// splat distance, computed from them: the base map (every layer's albedo
// blended by its weights) and the specular-metallic map.
//
// Main thread, except the loading-thread recomputation, which looks objects
// up without loading them and makes its maps without instance IDs; the main
// thread's awake gives them IDs and uploads them.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

class TerrainData;

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    // World size (x, z) of one repeat of the texture, and its offset.
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    // Specular colour in x, y, z; metallic value in w.
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float smoothness = 0.0f;

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
        transfer.Transfer(specularMetallic, "specularMetallic");
        transfer.Transfer(smoothness, "smoothness");
    }
};

class SplatDatabase
{
public:
    enum
    {
        kMinResolution = 16,
        kMaxResolution = 2048
    };

    explicit SplatDatabase(TerrainData* owner);
    // Frees derived maps that no main-thread cleanup destroyed (a load that
    // never reached the main thread).
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Init(int alphamapResolution, int baseMapResolution);

    // All weights as bytes: resolution² texels row by row, layers interleaved.
    void GetAlphamaps(dynamic_array<uint8_t>& weights, bool mainThread);
    // A block of weights as floats, row by row, layer fastest.
    void GetAlphamaps(unsigned x, unsigned y, unsigned width, unsigned height, float* weights);
    void SetAlphamaps(int x, int y, int width, int height, const float* weights);

    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetSplatPrototypes(const std::vector<SplatPrototype>& layers);
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    int GetAlphaTextureCount() const { return int(m_AlphaTextures.size()); }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    void SetMaterialRequiresMetallic(bool requires);
    void SetMaterialRequiresSmoothness(bool requires);
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    // The next RecalculateBasemapIfDirty rebuilds the base map when set.
    void SetBaseMapDirty(bool dirty) { m_BaseMapDirty = dirty; }
    int GetColorSpace() const { return m_ColorSpace; }

    void RecalculateBasemap(bool fromLoadingThread);
    void RecalculateBasemapIfDirty();
    void UploadBasemap();
    // Null while the map does not exist or has no instance ID yet.
    Texture2D* GetBasemap();
    Texture2D* GetSpecularMetallicMap();
    Texture2D* GetAlphaTexture(int index);
    Texture2D* AllocateAlphamap(const ColorRGBAf& fill);
    void ClearAlphaMap(Texture2D* texture, const ColorRGBAf& color);

    void CheckConsistency();
    bool CheckResourcesAvailable();
    bool CheckAlphamaps(bool mainThread);

    void AwakeFromLoadThreaded();
    void AwakeFromLoad(AwakeFromLoadMode mode);
    bool DidCreateOnLoadingThread() const;
    void MainThreadCleanup();

private:
    int InstanceID() const;
    // Makes or reshapes a derived map; false when it cannot be had.
    static bool PrepareDerivedMap(Texture2D*& map, int size);

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_SpecularMetallicMap = nullptr;
    TerrainData* m_TerrainData;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    int m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    bool m_BaseMapDirty = true;
};

int ClampSplatResolution(int resolution);

template<class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
    transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
    transfer.Align();
    // Only the setters clamp in the stored form's own rules; a file asking a
    // resolution of a million would otherwise ask a terabyte of base map.
    if (transfer.IsReading())
    {
        m_AlphamapResolution = ClampSplatResolution(m_AlphamapResolution);
        m_BaseMapResolution = ClampSplatResolution(m_BaseMapResolution);
    }
}
