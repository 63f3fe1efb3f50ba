// The part of a procedural material that generation works on: the record
// (ProceduralMaterialData) each request carries a copy of, the description of
// one generated texture (ProceduralTextureData), the pixels of one image input
// (TextureInput), the linked data and engine handle shared by the materials of
// one link (SubstanceData), shared raw pixel buffers, and the generation step
// of one material: input values and hints pushed, the outputs to compute
// chosen, the engine started and its results collected.
//
// A record is used by one thread at a time; the reference counts it holds are
// atomic because copies travel between threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "External/Substance/SubstanceKit.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/Substance/SubstanceInput.h"

class Image;
class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;
class SubstanceArchiveData;

struct ProceduralTextureData
{
    int32_t texture = 0;
    int32_t usage = 0;
    uint32_t stateBits = 0;
    int32_t alphaSource = 0;
    uint32_t sourceUID = 0;
    int32_t textureFormat = 0;
    int32_t outputFormat = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint32_t linkedUID = 0;
    uint32_t graphUID = 0;
    uint32_t alphaLinkedUID = 0;
    uint32_t alphaGraphUID = 0;
    int32_t uploadState = 0;
    bool hasPixels = false;
    int32_t usageMode = 0;

    void CopyFromData(const ProceduralTextureData& other) { *this = other; }
    // Null for 0; loads the texture when needed.
    ProceduralTexture* GetProceduralTexture() const;
    void SetSubstanceShuffledUID(uint32_t uid) { linkedUID = uid; }
    // The texture's own record, with its current usage mode and whether it has
    // uploaded pixels; a null texture resets to the defaults.
    void CopyFromTexture(const ProceduralTexture* texture);
    uint64_t GetSubstanceTextureUID() const { return (static_cast<uint64_t>(graphUID) << 32) | linkedUID; }
    uint64_t GetAlphaSourceUID() const { return (static_cast<uint64_t>(alphaGraphUID) << 32) | alphaLinkedUID; }
    void SetSubstanceTextureUID(uint64_t uid)
    {
        linkedUID = static_cast<uint32_t>(uid);
        graphUID = static_cast<uint32_t>(uid >> 32);
    }
    void SetAlphaSourceUID(uint64_t uid)
    {
        alphaLinkedUID = static_cast<uint32_t>(uid);
        alphaGraphUID = static_cast<uint32_t>(uid >> 32);
    }
};

// One image input: the texture assigned to it, the engine record pushed for
// it, and the pixels the record points at: the extracted image (converted to
// one channel for grey layouts) or, for 16-bit layouts, a buffer of widened
// channels. Image and buffer are kept between generations and rebuilt only
// when the size or layout asked for changes.
class TextureInput
{
public:
    TextureInput() = default;
    // The texture ID and engine record, not the pixels (the copy builds its own).
    TextureInput(const TextureInput& other) { CopyFrom(other); }
    TextureInput& operator=(const TextureInput& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~TextureInput() { Clean(); }

    void CopyFrom(const TextureInput& other);
    // Frees the image and the wide buffer.
    void Clean();
    bool HasImage() const { return m_Image != nullptr; }
    Image& GetImage();
    void ClearImage();
    void* GetBuffer() const { return m_Buffer; }
    void SetBuffer(void* buffer);
    // Grey layouts: the extracted RGB pixels averaged into one channel (8
    // bits: a new one-channel image the record points at; 16 bits: into the
    // wide buffer); other 16-bit layouts: every byte b widened to b x 257.
    void CheckFor16bOrGrayscaleConversion(bool grayscale, bool wide, int bytesPerPixel);

    int32_t texture = 0;
    SubstanceTextureInput_ record{};

private:
    Image* m_Image = nullptr;
    void* m_Buffer = nullptr;
};

// The linked data and engine handle shared by the materials of one link.
class SubstanceData
{
public:
    void Init();
    void AddRef() { m_References.fetch_add(1); }
    // The last release tells the substance system, closes the handle (through
    // it), frees the linked data unless borrowed, and the object.
    void Release();
    void SetProceduralMemoryBudget(int cacheSize);
    void OnMaterialBeginLoading() { m_LoadingMaterials.fetch_add(1); }
    void OnMaterialFinishedLoading() { m_LoadingMaterials.fetch_sub(1); }
    bool AreMaterialsLoading() const { return m_LoadingMaterials.load() > 0; }

    uint8_t* m_LinkedData = nullptr;
    size_t m_LinkedSize = 0;
    SubstanceHandle* m_Handle = nullptr;
    std::atomic<int> m_References{0};
    std::atomic<int> m_LoadingMaterials{0};
    bool m_BorrowedData = false;
    int m_BudgetClass = 0;
    int m_CacheSize = 4;
};

class SubstanceRawTextureShared : public ThreadSharedObject
{
public:
    explicit SubstanceRawTextureShared(std::vector<uint8_t> pixels) : ThreadSharedObject(kMemSubstance), m_Pixels(std::move(pixels)) {}
    const std::vector<uint8_t>& GetPixels() const { return m_Pixels; }

private:
    std::vector<uint8_t> m_Pixels;
};

// Pixel buffers of one generation by texture instance ID (allocated through
// the substance system's engine allocator).
typedef std::map<int32_t, SubstanceTexture_> SubstanceResults;

class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other) { CopyFromData(other); }
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other)
    {
        CopyFromData(other);
        return *this;
    }
    ~ProceduralMaterialData();

    // Every field; references to the other's shared data are taken before the
    // own ones are dropped, so copying a record onto itself keeps them.
    void CopyFromData(const ProceduralMaterialData& other);
    void CopyFromMaterial(const ProceduralMaterial& material);
    // Drops the substance data and archive data references only.
    void Clean();
    void SetArchiveData(SubstanceArchiveData* data);
    void SetSubstanceData(SubstanceData* data);
    SubstanceArchiveData* GetArchiveData() const { return m_ArchiveData; }
    SubstanceData* GetSubstanceData() const { return m_SubstanceData; }
    // The owning archive (loaded when needed), or null when the data has none.
    SubstanceArchive* GetSubstancePackage() const;
    const char* GetSubstancePackageName() const;

    void SetTextureRawData(uint32_t uid, SubstanceRawTextureShared* buffer);
    SubstanceRawTextureShared* GetTextureRawData(uint32_t uid) const;
    bool RemoveTextureRawData(uint32_t uid);
    void ReleaseTextureInputs();

    // The textures take up their records (main thread).
    void SyncMaterial(ProceduralMaterial& material);

    // One generation through the engine handle of the substance data (the
    // substance thread, with the substance system running): true when the
    // results describe the material's new textures.
    bool ProcessTextures(SubstanceResults& results);
    void ApplyInputs(bool& changed, bool hints, std::set<uint32_t>& altered);
    void ApplyOutputs(bool& changed, bool hints, std::set<uint32_t>& altered, const std::set<uint32_t>& cached);
    // The engine asks for the pixels of the image input it numbers `engineIndex`.
    void ApplyTextureInput(int engineIndex, const SubstanceTextureInput_& requested);

    // ---- Cache files (download cache, behaviours 4 and 5) ----
    // The folder named by the hash (created); empty without a cache.
    std::string GetCacheFolder() const;
    static std::string GetCacheFilename(const ProceduralTextureData& record);
    bool ReadCachedTexture(std::string& path, SubstanceResults& results, const std::string& folder, const ProceduralTextureData& record, bool checkOnly) const;
    bool WriteCachedTexture(std::string& path, const std::string& folder, const ProceduralTextureData& record, const SubstanceTexture_& texture) const;
    // True when every texture came from its file (the substance system then
    // holds them as results).
    bool PreProcess(std::set<uint32_t>& cached);
    void PostProcess(const SubstanceResults& results, const std::set<uint32_t>& cached);
    bool IsCachedDataAvailable() const;

    int32_t m_Material = 0;
    std::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<TextureInput> m_TextureInputs;
    std::vector<ProceduralTextureData> m_Textures;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = 1;

private:
    SubstanceData* m_SubstanceData = nullptr;
    SubstanceArchiveData* m_ArchiveData = nullptr;
    std::map<uint32_t, SubstanceRawTextureShared*> m_RawTextures;
};
