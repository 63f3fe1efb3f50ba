/*
 * Holds the data behind a procedural material's generation: a record that shares the linked graph,
 * archive data and raw outputs by reference count, while owning the pixels of its image inputs.
 * ProcessTextures drives one generation: PreProcess may settle it early; otherwise inputs and
 * outputs are pushed to the engine handle as values, then again as hints, and PostProcess collects
 * the results after the start. The two passes communicate through input flags, the altered set and
 * a changed switch, so their order matters. ApplyTextureInput fills an image input in the size and
 * layout requested. Image inputs have no index of their own: the n-th one in m_Inputs uses the
 * n-th entry of m_TextureInputs.
 */
#include "Runtime/Substance/ProceduralMaterialData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Image/ImageReference.h"

namespace
{
// Goes through the substance system, so without one the message is dropped. Callers pass code 0
// where they have no engine code to give.
void ReportError(const char* text, int material, unsigned code)
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->SubstanceThreadErrorMessage(text, material, code);
}

// How the engine wants an image input's pixels, by its layout code: channels,
// the extracted image's format and whether channels are 16 bits.
struct ImageRequest
{
    int channels;
    TextureFormat format;
    bool wide;
};
// Returns false for a layout it doesn't know and leaves the request untouched. One-channel layouts
// still ask for an RGB24 image, because CheckFor16bOrGrayscaleConversion makes the grey value from
// three bytes: layout 28 extracts RGB24, then becomes one 16-bit value per pixel.
bool ImageRequestFor(int layout, ImageRequest& request)
{
    switch (layout)
    {
        case 0: request = {4, kTexFormatRGBA32, false}; return true;
        case 16: request = {4, kTexFormatRGBA32, true}; return true;
        case 8: request = {3, kTexFormatRGB24, false}; return true;
        case 24: request = {3, kTexFormatRGB24, true}; return true;
        case 12: request = {1, kTexFormatRGB24, false}; return true;
        case 28: request = {1, kTexFormatRGB24, true}; return true;
        default: return false;
    }
}
}  // namespace

// ---- TextureInput ----

void TextureInput::CopyFrom(const TextureInput& other)
{
    if (&other == this)
        return;
    Clean();
    texture = other.texture;
    record = other.record;
    record.mTexture.buffer = nullptr;
}

void TextureInput::Clean()
{
    ClearImage();
    SetBuffer(nullptr);
    // ClearImage and SetBuffer null this pointer only when it matches what they free, so it is
    // cleared here for every other case.
    record.mTexture.buffer = nullptr;
}

// Creates an empty image on first use, so merely calling this gives the input an image. Test
// HasImage first where that matters.
Image& TextureInput::GetImage()
{
    if (m_Image == nullptr)
        m_Image = VEZOD_NEW(Image, kMemSubstance)();
    return *m_Image;
}

void TextureInput::ClearImage()
{
    if (m_Image != nullptr)
    {
        // The record may point at the widened buffer instead of the image; in that case the
        // pointer must survive the image's deletion.
        if (record.mTexture.buffer == m_Image->GetImageData())
            record.mTexture.buffer = nullptr;
        VEZOD_DELETE(m_Image, kMemSubstance);
    }
}

// Takes ownership of the buffer, which must come from the kMemSubstance allocator as it is freed
// there. Null just frees the current one, and passing the current buffer again changes nothing.
void TextureInput::SetBuffer(void* buffer)
{
    if (m_Buffer != nullptr && m_Buffer != buffer)
    {
        if (record.mTexture.buffer == m_Buffer)
            record.mTexture.buffer = nullptr;
        VEZOD_FREE(kMemSubstance, m_Buffer);
    }
    m_Buffer = buffer;
}

// Turns the extracted 8-bit image into what the engine asked for. Wide results go into m_Buffer,
// which ApplyTextureInput must have allocated for this size; 8-bit grey replaces the image itself;
// 8-bit colour needs no work. Pixels are read as tightly packed, three bytes each in the grey
// cases.
void TextureInput::CheckFor16bOrGrayscaleConversion(bool grayscale, bool wide, int bytesPerPixel)
{
    if (m_Image == nullptr)
        return;
    const int width = m_Image->GetWidth(), height = m_Image->GetHeight();
    const size_t pixels = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height));
    const uint8_t* source = m_Image->GetImageData();
    if (grayscale && wide)
    {
        uint16_t* out = static_cast<uint16_t*>(m_Buffer);
        if (out == nullptr || source == nullptr)
            return;
        // The sum is scaled before the division to keep the fraction: bytes 10, 20, 30 give 60 *
        // 256 / 3 = 5120. The largest sum, 765, still fits 16 bits.
        for (size_t p = 0; p < pixels; ++p)
            out[p] = static_cast<uint16_t>(((source[p * 3] + source[p * 3 + 1] + source[p * 3 + 2]) * 256) / 3);
    }
    else if (grayscale)
    {
        // The new image is filled before ClearImage runs, since the source bytes belong to the old
        // one. Bytes 10, 20, 30 become 20.
        Image* grey = VEZOD_NEW(Image, kMemSubstance)(width, height, kTexFormatAlpha8);
        uint8_t* out = grey->GetImageData();
        for (size_t p = 0; p < pixels && out != nullptr && source != nullptr; ++p)
            out[p] = static_cast<uint8_t>((source[p * 3] + source[p * 3 + 1] + source[p * 3 + 2]) / 3);
        ClearImage();
        m_Image = grey;
        record.mTexture.buffer = grey->GetImageData();
    }
    else if (wide)
    {
        uint16_t* out = static_cast<uint16_t*>(m_Buffer);
        if (out == nullptr || source == nullptr)
            return;
        // bytesPerPixel counts the widened pixel, so half of it is the channel count: 8 for four
        // channels gives 4 values per pixel. Multiplying by 257 maps 0 to 0 and 255 to 65535,
        // covering the full 16-bit range.
        const size_t values = pixels * static_cast<size_t>(bytesPerPixel / 2);
        for (size_t v = 0; v < values; ++v)
            out[v] = static_cast<uint16_t>(source[v] * 257);
    }
}

// ---- ProceduralTextureData ----

ProceduralTexture* ProceduralTextureData::GetProceduralTexture() const
{
    return texture == 0 ? nullptr : static_cast<ProceduralTexture*>(PPtr<ProceduralTexture>(texture));
}

// A null source resets the record to its defaults.
void ProceduralTextureData::CopyFromTexture(const ProceduralTexture* source)
{
    if (source == nullptr)
    {
        *this = ProceduralTextureData();
        return;
    }
    *this = source->GetTextureRecord();
    // These two must follow the assignment above, which overwrites the whole record. ApplyOutputs
    // later treats a record without pixels as one that has to be generated.
    usageMode = source->GetUsageMode();
    hasPixels = source->GetDataWidth() != 0;
}

// ---- SubstanceData ----

void SubstanceData::Init()
{
    m_LinkedData = nullptr;
    m_LinkedSize = 0;
    m_Handle = nullptr;
    m_References.store(0);
    m_LoadingMaterials.store(0);
    m_BorrowedData = false;
    m_BudgetClass = 0;
    m_CacheSize = 4;
}

void SubstanceData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference;
    // any other value leaves the object alone.
    if (m_References.fetch_sub(1) != 1)
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
    {
        // The system is told while the object and its handle still exist. Without a system the
        // handle is released directly.
        system->NotifySubstanceDataDestroyed(this);
        system->ReleaseSubstanceHandle(m_Handle);
    }
    else if (m_Handle != nullptr)
        substanceHandleRelease(m_Handle);
    m_Handle = nullptr;
    // Borrowed linked data belongs to someone else and is only forgotten here. Owned data is freed
    // after the handle is gone.
    if (!m_BorrowedData && m_LinkedData != nullptr)
        VEZOD_FREE(kMemSubstance, m_LinkedData);
    m_LinkedData = nullptr;
    SubstanceData* self = this;
    VEZOD_DELETE(self, kMemSubstance);
}

// Maps the cache size to a budget class: 0 gives 1, 1 gives 2, 2 and 3 give 3, and every other
// value gives 0. Init's pair, size 4 with class 0, follows the same mapping.
void SubstanceData::SetProceduralMemoryBudget(int cacheSize)
{
    m_CacheSize = cacheSize;
    m_BudgetClass = cacheSize == 0 ? 1 : (cacheSize == 1 ? 2 : (cacheSize == 2 || cacheSize == 3 ? 3 : 0));
}

// ---- ProceduralMaterialData ----

ProceduralMaterialData::~ProceduralMaterialData()
{
    Clean();
    for (auto& entry : m_RawTextures)
        entry.second->Release();
    m_RawTextures.clear();
}

// Makes this record an equal of the other one: linked data, archive data and raw textures are
// shared by count, and image inputs are copied without their pixels. The two setters tolerate a
// self-copy, but the rest must not run on one.
void ProceduralMaterialData::CopyFromData(const ProceduralMaterialData& other)
{
    SetSubstanceData(other.m_SubstanceData);
    SetArchiveData(other.m_ArchiveData);
    if (&other == this)
        return;
    m_Material = other.m_Material;
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    m_TextureInputs.resize(other.m_TextureInputs.size());
    for (size_t i = 0; i < other.m_TextureInputs.size(); ++i)
        m_TextureInputs[i].CopyFrom(other.m_TextureInputs[i]);
    m_Textures = other.m_Textures;
    m_PrototypeName = other.m_PrototypeName;
    m_LoadingBehavior = other.m_LoadingBehavior;
    m_Hash = other.m_Hash;
    // References are added before the old ones are released, because a buffer may be in both maps
    // and could otherwise be destroyed in between.
    for (auto& entry : other.m_RawTextures)
        entry.second->AddRef();
    for (auto& entry : m_RawTextures)
        entry.second->Release();
    m_RawTextures = other.m_RawTextures;
}

void ProceduralMaterialData::CopyFromMaterial(const ProceduralMaterial& material)
{
    CopyFromData(material.GetMaterialData());
}

void ProceduralMaterialData::Clean()
{
    SetSubstanceData(nullptr);
    SetArchiveData(nullptr);
}

// The new reference is taken before the old one is dropped, so setting the same pointer again
// can't destroy the data. SetSubstanceData keeps the same order.
void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* data)
{
    if (data != nullptr)
        data->AddRef();
    if (m_ArchiveData != nullptr)
        m_ArchiveData->Release();
    m_ArchiveData = data;
}

void ProceduralMaterialData::SetSubstanceData(SubstanceData* data)
{
    if (data != nullptr)
        data->AddRef();
    if (m_SubstanceData != nullptr)
        m_SubstanceData->Release();
    m_SubstanceData = data;
}

// Resolves the archive through its instance ID on each call, and returns null when there is no
// archive data or the ID is 0.
SubstanceArchive* ProceduralMaterialData::GetSubstancePackage() const
{
    if (m_ArchiveData == nullptr || m_ArchiveData->m_ArchiveInstanceID == 0)
        return nullptr;
    return PPtr<SubstanceArchive>(m_ArchiveData->m_ArchiveInstanceID);
}

const char* ProceduralMaterialData::GetSubstancePackageName() const
{
    SubstanceArchive* archive = GetSubstancePackage();
    return archive != nullptr ? archive->GetName() : nullptr;
}

// Stores a counted reference under the uid, replacing any earlier one; null just removes the
// entry. AddRef comes first so that storing the buffer already held doesn't free it.
void ProceduralMaterialData::SetTextureRawData(uint32_t uid, SubstanceRawTextureShared* buffer)
{
    if (buffer != nullptr)
        buffer->AddRef();
    auto found = m_RawTextures.find(uid);
    if (found != m_RawTextures.end())
    {
        found->second->Release();
        m_RawTextures.erase(found);
    }
    if (buffer != nullptr)
        m_RawTextures[uid] = buffer;
}

// The returned pointer carries no reference of its own. A caller that keeps it beyond the life of
// the entry must call AddRef.
SubstanceRawTextureShared* ProceduralMaterialData::GetTextureRawData(uint32_t uid) const
{
    auto found = m_RawTextures.find(uid);
    return found == m_RawTextures.end() ? nullptr : found->second;
}

bool ProceduralMaterialData::RemoveTextureRawData(uint32_t uid)
{
    auto found = m_RawTextures.find(uid);
    if (found == m_RawTextures.end())
        return false;
    found->second->Release();
    m_RawTextures.erase(found);
    return true;
}

// Frees the images only; widened buffers stay until SetBuffer or Clean. The next ApplyTextureInput
// finds no image and sets up both again.
void ProceduralMaterialData::ReleaseTextureInputs()
{
    for (TextureInput& input : m_TextureInputs)
        input.ClearImage();
}

void ProceduralMaterialData::SyncMaterial(ProceduralMaterial&)
{
    for (ProceduralTextureData& record : m_Textures)
    {
        if (record.texture == 0)
            continue;
        // Resolved as a plain Object first, so that the class can be checked before the cast.
        Object* object = PPtr<Object>(record.texture);
        if (object == nullptr || !object->IsDerivedFrom(kProceduralTextureClassID))
            continue;
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
        texture->OnSyncMaterial(record);
        // Read after OnSyncMaterial, so the flag describes the texture as it stands after the
        // sync.
        record.hasPixels = texture->GetDataWidth() != 0;
    }
}

// Runs one generation for this record. True means it was handled: the material is broken,
// PreProcess settled it, or a computation was attempted. False means there was no engine handle or
// nothing to compute.
bool ProceduralMaterialData::ProcessTextures(SubstanceResults& results)
{
    if ((m_Flags & kProceduralFlagBroken) != 0)
        return true;
    std::set<uint32_t> cached;
    if (PreProcess(cached))
    {
        // Only the force-apply request is dropped on this path. The changed flags aren't cleared
        // here, as they are in the hint pass.
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~static_cast<uint32_t>(kSubstanceInputForceApply);
        return true;
    }
    SubstanceHandle* handle = m_SubstanceData != nullptr ? m_SubstanceData->m_Handle : nullptr;
    if (handle == nullptr)
    {
        ReportError("Failed to start substance computation", m_Material, 0);
        return false;
    }
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->UpdateMemoryBudget(m_SubstanceData);
    bool changed = false;
    std::set<uint32_t> altered;
    // The value pass collects in altered the textures each pushed input affects, and ApplyOutputs
    // picks its outputs from that set. The hint pass then clears the input flags and repeats the
    // same output selection.
    ApplyInputs(changed, false, altered);
    // A readable material requests all its textures, whichever inputs changed, and is started
    // below even if changed stays false.
    if ((m_Flags & kProceduralFlagReadable) != 0)
        for (const ProceduralTextureData& record : m_Textures)
            altered.insert(record.graphUID);
    ApplyOutputs(changed, false, altered, cached);
    ApplyInputs(changed, true, altered);
    ApplyOutputs(changed, true, altered, cached);
    if ((m_Flags & kProceduralFlagReadable) != 0 || changed)
    {
        const int code = substanceHandleStart(handle, 0);
        // A failed start is only reported: the flush and PostProcess still run, and the result is
        // still true.
        if (code != 0)
            ReportError("Failed to start substance computation", m_Material, static_cast<unsigned>(code));
        substanceHandleFlush(handle);
        PostProcess(results, cached);
        return true;
    }
    // Nothing needs computing, but inputs or outputs may have been pushed already, so the handle
    // is flushed before leaving.
    substanceHandleFlush(handle);
    return false;
}

// With hints false, pushes values and gathers the affected textures in altered. With hints true,
// pushes the inputs without values, raises changed and clears the flags. The value pass must come
// first and leave the flags set, because the hint pass reads them.
void ProceduralMaterialData::ApplyInputs(bool& changed, bool hints, std::set<uint32_t>& altered)
{
    SubstanceHandle* handle = m_SubstanceData != nullptr ? m_SubstanceData->m_Handle : nullptr;
    const bool constSizeAndSeed = (m_Flags & kProceduralFlagConstSizeAndSeed) != 0;
    size_t imageNumber = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (constSizeAndSeed && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        const bool isImage = input.internalType == 5;
        // The number is taken before any later skip, so it keeps matching m_TextureInputs. With
        // input types 0, 5, 2, 5 the images get numbers 0 and 1.
        const size_t thisImage = imageNumber;
        if (isImage)
            ++imageNumber;
        if (hints)
        {
            // A cached input is hinted and raises changed on every run, even when its value is the
            // same.
            if ((input.flags & (kSubstanceInputChanged | kSubstanceInputCached)) != 0)
            {
                if ((input.flags & kSubstanceInputNoHint) == 0)
                {
                    const int code = substanceHandlePushSetInput(handle, kSubstanceHintFlag, input.internalIndex, static_cast<unsigned>(input.internalType), nullptr, 0);
                    if (code != 0)
                        ReportError("Failed to apply substance input as hint", m_Material, static_cast<unsigned>(code));
                }
                changed = true;
                input.flags &= ~static_cast<uint32_t>(kSubstanceInputChanged);
            }
            if ((input.flags & kSubstanceInputForceApply) != 0)
            {
                changed = true;
                input.flags &= ~static_cast<uint32_t>(kSubstanceInputForceApply);
            }
            continue;
        }
        // Image inputs are pushed even without a flag. That adds their textures to altered but
        // doesn't raise changed, so an untouched image alone doesn't lead to a start.
        if ((input.flags & (kSubstanceInputChanged | kSubstanceInputForceApply)) == 0 && !isImage)
            continue;
        const int type = input.internalType;
        int code = 0;
        if (type >= 0 && type <= 3)
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, static_cast<unsigned>(type), input.value.scalar, 0);
        else if (IsSubstanceIntegerType(type))
        {
            // Values are stored as floats whatever the input's type. All four are converted, even
            // for types with fewer components.
            int32_t integers[4];
            for (int c = 0; c < 4; ++c)
                integers[c] = SubstanceFloatToInt(input.value.scalar[c]);
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, static_cast<unsigned>(type), integers, 0);
        }
        else if (type == 5)
        {
            if (thisImage >= m_TextureInputs.size())
                ReportError("Failed to apply substance input image", m_Material, 0);
            else
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, 5, &m_TextureInputs[thisImage].record, 0);
        }
        else
            ReportError("Unsupported substance input type", m_Material, 0);
        if (code != 0)
            ReportError("Failed to apply substance input", m_Material, 0);
        altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Pushes the outputs that are altered, have a texture and weren't settled by the cache. Selection
// goes by graphUID, while the engine and the system's current outputs use linkedUID. Both passes
// must see the same altered set, so that the hints match the real outputs.
void ProceduralMaterialData::ApplyOutputs(bool& changed, bool hints, std::set<uint32_t>& altered, const std::set<uint32_t>& cached)
{
    SubstanceHandle* handle = m_SubstanceData != nullptr ? m_SubstanceData->m_Handle : nullptr;
    // A texture that has no pixels yet is generated even if no input changed.
    if (!hints)
        for (const ProceduralTextureData& record : m_Textures)
            if (record.texture != 0 && !record.hasPixels)
            {
                altered.insert(record.graphUID);
                changed = true;
            }
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system != nullptr)
        system->GetCurrentOutputs().clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureData& record : m_Textures)
    {
        if (record.texture == 0 || altered.count(record.graphUID) == 0 || cached.count(record.graphUID) != 0)
            continue;
        if (system != nullptr)
            system->GetCurrentOutputs()[record.linkedUID] = record;
        list.push_back(record.linkedUID);
    }
    // With no output to produce, changed is reset whatever the inputs said, so only a readable
    // material is still started. Clearing altered makes the hint pass end here too.
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    const int code = substanceHandlePushOutputs(handle, hints ? 0x802u : 2u, list.data(), static_cast<unsigned>(list.size()), 0);
    if (code != 0)
        ReportError("Failed to apply substance texture outputs", m_Material, static_cast<unsigned>(code));
}

// Prepares the pixels of one image input in the size and layout requested. Storage is rebuilt only
// when the request differs from the last one or the image no longer fits, then filled from the
// input's texture, or with zeros if it has none.
void ProceduralMaterialData::ApplyTextureInput(int engineIndex, const SubstanceTextureInput_& requested)
{
    // The input the engine numbers so, and its image number (constants of the
    // link skipped, as the pushes count them).
    const bool constSizeAndSeed = (m_Flags & kProceduralFlagConstSizeAndSeed) != 0;
    size_t imageNumber = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (constSizeAndSeed && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        if (input.internalIndex == static_cast<uint32_t>(engineIndex))
        {
            found = &input;
            break;
        }
        if (input.internalType == 5)
            ++imageNumber;
    }
    if (found == nullptr || imageNumber >= m_TextureInputs.size())
    {
        ReportError("Failed to push Substance texture input : unexpected error", m_Material, 0);
        return;
    }
    TextureInput& input = m_TextureInputs[imageNumber];
    ImageRequest request;
    if (!ImageRequestFor(requested.pixelFormat, request))
    {
        ErrorString(Format("Failed to push Substance texture input : unsupported format %d for input %s", requested.pixelFormat, found->name.c_str()).c_str());
        return;
    }
    // The engine texture holds its size in 16 bits, hence the limit of 65535. The record keeps the
    // size as requested, which is what the next call compares against.
    const int width = static_cast<int>(std::min<uint32_t>(requested.level0Width, 65535)), height = static_cast<int>(std::min<uint32_t>(requested.level0Height, 65535));
    if (width < 1 || height < 1)
    {
        ReportError("Failed to push Substance texture input : unexpected error", m_Material, 0);
        return;
    }
    // An 8-bit grey input comes through here each time it was converted: its image is then Alpha8,
    // while the extraction needs RGB24 again.
    if (input.record.level0Width != requested.level0Width || input.record.level0Height != requested.level0Height ||
        input.record.pixelFormat != requested.pixelFormat || !input.HasImage() || input.GetImage().GetFormat() != request.format)
    {
        input.record = requested;
        input.record.mTexture = {nullptr, static_cast<uint16_t>(width), static_cast<uint16_t>(height), requested.pixelFormat, 0, requested.mipmapCount};
        input.GetImage().SetImage(width, height, request.format, true);
        // The old widened buffer was sized for the previous request. Freeing it also leaves
        // GetBuffer null for 8-bit layouts, which the zero fill below relies on.
        input.SetBuffer(nullptr);
        if (request.wide)
        {
            // Two bytes per channel: a 256 by 256 request takes 524288 bytes with four channels
            // and 131072 with one.
            const size_t bytes = static_cast<size_t>(width) * height * request.channels * 2;
            void* buffer = malloc_internal(bytes, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (buffer == nullptr)
            {
                ReportError("Could not allocate memory for textureInput.buffer (ApplyTextureInput)", m_Material, 0);
                return;
            }
            input.SetBuffer(buffer);
            input.record.mTexture.buffer = buffer;
        }
        else
            input.record.mTexture.buffer = input.GetImage().GetImageData();
    }
    SubstanceSystem* system = SubstanceSystem::Get();
    if (input.texture != 0 && system != nullptr)
    {
        // Extraction always delivers 8-bit pixels into the image; the conversion then derives the
        // grey or 16-bit form from them, so it has to come second.
        system->ExtractTexture(m_Material, input.texture, &input.GetImage());
        input.CheckFor16bOrGrayscaleConversion((requested.pixelFormat & 0xC) == 0xC, (requested.pixelFormat & 0x10) != 0,
                                               request.channels * (request.wide ? 2 : 1));
    }
    else
    {
        // No texture: zeros in every channel, the widened buffer's too.
        Image& image = input.GetImage();
        if (image.GetImageData() != nullptr)
            std::memset(image.GetImageData(), 0, static_cast<size_t>(image.GetRowBytes()) * image.GetHeight());
        if (input.GetBuffer() != nullptr)
            std::memset(input.GetBuffer(), 0, static_cast<size_t>(width) * height * request.channels * 2);
    }
    if (system != nullptr && m_SubstanceData != nullptr)
        system->AddMaterialWithImageInput(m_SubstanceData->m_Handle, m_Material);
}
