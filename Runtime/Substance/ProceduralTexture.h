// The texture asset that receives one output of a procedural material's graph
// (class 186). Its pixels come from generation, or, for materials baked into
// the build, from the baked pixel data stored with it; until pixels arrive it
// shows a one-pixel placeholder. It carries the description of its output,
// which the owning material copies into its texture records and writes back
// after each generation. Main thread (the threaded awake touches only the
// texture's own record).
#pragma once

#include <cstdint>
#include <vector>

#include "External/Substance/SubstanceKit.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Textures/Base/Texture.h"

class ProceduralMaterial;
struct ColorRGBA32;

enum ProceduralTextureStateBits : uint32_t
{
    kProceduralTextureOnDevice = 0x2,
    kProceduralTextureAwaitsBinding = 0x4
};

enum ProceduralUploadState : int32_t
{
    kProceduralUploadNothing = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4
};

class ProceduralTexture : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct TextureParameters
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t mipLevels = 0;
        int32_t textureFormat = 62;
        TextureParameters() = default;
        TextureParameters(int32_t w, int32_t h, int32_t mips, int32_t format) : width(w), height(h), mipLevels(mips), textureFormat(format) {}
        static const char* GetTypeString() { return "TextureParameters"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(width, "width");
            transfer.Transfer(height, "height");
            transfer.Transfer(mipLevels, "mipLevels");
            transfer.Transfer(textureFormat, "textureFormat");
        }
    };

    ProceduralTexture(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int CountMipmaps() const override { return m_UploadedMipCount; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    using Texture::UnloadFromGfxDevice;

    // Generated pixels from the engine (the caller keeps the buffer).
    void UploadSubstanceTexture(SubstanceTexture_& texture);
    void OnSyncMaterial(const ProceduralTextureData& record);
    void SetOwner(ProceduralMaterial* material);
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    ProceduralTexture* Clone(ProceduralMaterial* material);
    void AwakeClone();
    void Invalidate();
    bool IsBaked() const { return m_BakedParameters.width != 0 && !m_BakedData.empty(); }
    // Copies the kept level 0 (at most `capacity` pixels) into the destination.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* destination, size_t capacity);
    void UploadBakedTexture();
    void UploadWaitingTexture();
    void FixNormalUsageAndFormatAtRuntime();
    void RemoveTexture();

    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    const ProceduralTextureData& GetTextureRecord() const { return m_Record; }
    ProceduralTextureData& GetTextureRecord() { return m_Record; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    int GetUploadState() const { return m_Record.uploadState; }
    bool HasAlpha() const { return m_Record.outputFormat == 0 || m_Record.outputFormat == 1; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(std::vector<uint8_t> data, const TextureParameters& parameters)
    {
        m_BakedData = std::move(data);
        m_BakedParameters = parameters;
    }

private:
    void DeleteDeviceTexture();
    void BindIntoOwner();
    // Whether the baked parameters describe exactly the baked bytes; logs once
    // per refusal.
    bool BakedDataMatchesParameters() const;

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = 62;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_ReplacedTexture;
    ProceduralTextureData m_Record;
};
