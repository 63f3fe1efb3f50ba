#include "Runtime/Substance/ProceduralMaterialData.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"

namespace
{
// The generation whose engine callbacks are running on this thread.
thread_local SubstanceGeneration* t_CurrentGeneration = nullptr;

void OnOutputCompleted(SubstanceHandle* handle, unsigned outputIndex, size_t)
{
    SubstanceGeneration* generation = t_CurrentGeneration;
    SubstanceOutputDesc desc{};
    if (generation == nullptr || substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    auto output = generation->currentOutputs.find(desc.outputId);
    if (output == generation->currentOutputs.end())
        return;
    SubstanceTexture_ texture{};
    if (substanceHandleGetOutputs(handle, 2, desc.outputId, 1, &texture) != 0)
        return;
    auto previous = generation->results.find(output->second.texture);
    if (previous != generation->results.end())
        substanceContextMemoryFree(generation->context, previous->second.buffer);
    generation->results[output->second.texture] = texture;
}
}  // namespace

SubstanceGeneration::~SubstanceGeneration()
{
    for (auto& entry : results)
        substanceContextMemoryFree(context, entry.second.buffer);
}

// ---- ProceduralTextureData ----

ProceduralTexture* ProceduralTextureData::GetProceduralTexture() const
{
    return texture == 0 ? nullptr : static_cast<ProceduralTexture*>(PPtr<ProceduralTexture>(texture));
}

void ProceduralTextureData::CopyFromTexture(const ProceduralTexture* source)
{
    if (source == nullptr)
    {
        *this = ProceduralTextureData();
        return;
    }
    *this = source->GetTextureRecord();
    usageMode = source->GetUsageMode();
    hasPixels = source->GetDataWidth() != 0;
}

// ---- SubstanceData ----

void SubstanceData::Init()
{
    m_LinkedData = nullptr;
    m_LinkedSize = 0;
    m_Handle = nullptr;
    m_Context = nullptr;
    m_References.store(0);
    m_LoadingMaterials.store(0);
    m_BorrowedData = false;
    m_BudgetClass = 0;
    m_CacheSize = 4;
}

SubstanceData* SubstanceData::Create(SubstanceContext* context, const uint8_t* linked, size_t size, int* error)
{
    SubstanceData* data = VEZOD_NEW(SubstanceData, kMemSubstance)();
    data->Init();
    data->m_References.store(1);
    data->m_Context = context;
    data->m_LinkedData = static_cast<uint8_t*>(malloc_internal(size > 0 ? size : 1, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    int code = data->m_LinkedData == nullptr ? kSubstanceOutOfMemory : kSubstanceOK;
    if (code == kSubstanceOK)
    {
        if (size > 0)
            std::memcpy(data->m_LinkedData, linked, size);
        data->m_LinkedSize = size;
        code = substanceHandleInit(&data->m_Handle, context, data->m_LinkedData, size, nullptr);
    }
    if (error != nullptr)
        *error = code;
    if (code != kSubstanceOK)
    {
        data->Release();
        return nullptr;
    }
    return data;
}

void SubstanceData::Release()
{
    if (m_References.fetch_sub(1) != 1)
        return;
    if (m_Handle != nullptr)
        substanceHandleRelease(m_Handle);
    if (!m_BorrowedData && m_LinkedData != nullptr)
        VEZOD_FREE(kMemSubstance, m_LinkedData);
    SubstanceData* self = this;
    VEZOD_DELETE(self, kMemSubstance);
}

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

void ProceduralMaterialData::ReleaseTextureInputs()
{
    for (TextureInput& input : m_TextureInputs)
        input.pixels.clear();
}

void ProceduralMaterialData::SyncMaterial(ProceduralMaterial&)
{
    for (ProceduralTextureData& record : m_Textures)
    {
        if (record.texture == 0)
            continue;
        Object* object = PPtr<Object>(record.texture);
        if (object == nullptr || !object->IsDerivedFrom(kProceduralTextureClassID))
            continue;
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
        texture->OnSyncMaterial(record);
        record.hasPixels = texture->GetDataWidth() != 0;
    }
}

bool ProceduralMaterialData::ProcessTextures(SubstanceGeneration& generation)
{
    if ((m_Flags & kProceduralFlagBroken) != 0)
        return true;
    // Texture cache files are not read yet: nothing comes from a cache.
    const std::set<uint32_t> cached;
    if (m_SubstanceData == nullptr || m_SubstanceData->m_Handle == nullptr)
    {
        generation.ReportError("Failed to start substance computation", m_Material, 0);
        return false;
    }
    SubstanceHandle* handle = m_SubstanceData->m_Handle;
    generation.context = m_SubstanceData->m_Context;
    substanceContextSetCallback(generation.context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    bool changed = false;
    std::set<uint32_t> altered;
    ApplyInputs(generation, changed, false, altered);
    if ((m_Flags & kProceduralFlagReadable) != 0)
        for (const ProceduralTextureData& record : m_Textures)
            altered.insert(record.graphUID);
    ApplyOutputs(generation, changed, false, altered, cached);
    ApplyInputs(generation, changed, true, altered);
    ApplyOutputs(generation, changed, true, altered, cached);
    if ((m_Flags & kProceduralFlagReadable) != 0 || changed)
    {
        SubstanceGeneration* previous = t_CurrentGeneration;
        t_CurrentGeneration = &generation;
        const int code = substanceHandleStart(handle, 0);
        t_CurrentGeneration = previous;
        if (code != 0)
            generation.ReportError("Failed to start substance computation", m_Material, static_cast<unsigned>(code));
        substanceHandleFlush(handle);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

void ProceduralMaterialData::ApplyInputs(SubstanceGeneration& generation, bool& changed, bool hints, std::set<uint32_t>& altered)
{
    SubstanceHandle* handle = m_SubstanceData != nullptr ? m_SubstanceData->m_Handle : nullptr;
    const bool constSizeAndSeed = (m_Flags & kProceduralFlagConstSizeAndSeed) != 0;
    size_t imageNumber = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (constSizeAndSeed && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        const bool isImage = input.internalType == 5;
        const size_t thisImage = imageNumber;
        if (isImage)
            ++imageNumber;
        if (hints)
        {
            if ((input.flags & (kSubstanceInputChanged | kSubstanceInputCached)) != 0)
            {
                if ((input.flags & kSubstanceInputNoHint) == 0)
                {
                    const int code = substanceHandlePushSetInput(handle, kSubstanceHintFlag, input.internalIndex, static_cast<unsigned>(input.internalType), nullptr, 0);
                    if (code != 0)
                        generation.ReportError("Failed to apply substance input as hint", m_Material, static_cast<unsigned>(code));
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
        if ((input.flags & (kSubstanceInputChanged | kSubstanceInputForceApply)) == 0 && !isImage)
            continue;
        const int type = input.internalType;
        int code = 0;
        if (type >= 0 && type <= 3)
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, static_cast<unsigned>(type), input.value.scalar, 0);
        else if (IsSubstanceIntegerType(type))
        {
            int32_t integers[4];
            for (int c = 0; c < 4; ++c)
                integers[c] = SubstanceFloatToInt(input.value.scalar[c]);
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, static_cast<unsigned>(type), integers, 0);
        }
        else if (type == 5)
        {
            if (thisImage >= m_TextureInputs.size())
                generation.ReportError("Failed to apply substance input image", m_Material, 0);
            else
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, 5, &m_TextureInputs[thisImage].record, 0);
        }
        else
            generation.ReportError("Unsupported substance input type", m_Material, 0);
        if (code != 0)
            generation.ReportError("Failed to apply substance input", m_Material, 0);
        altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

void ProceduralMaterialData::ApplyOutputs(SubstanceGeneration& generation, bool& changed, bool hints, std::set<uint32_t>& altered,
                                          const std::set<uint32_t>& cached)
{
    SubstanceHandle* handle = m_SubstanceData != nullptr ? m_SubstanceData->m_Handle : nullptr;
    if (!hints)
        for (const ProceduralTextureData& record : m_Textures)
            if (record.texture != 0 && !record.hasPixels)
            {
                altered.insert(record.graphUID);
                changed = true;
            }
    generation.currentOutputs.clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureData& record : m_Textures)
    {
        if (record.texture == 0 || altered.count(record.graphUID) == 0 || cached.count(record.graphUID) != 0)
            continue;
        generation.currentOutputs[record.linkedUID] = record;
        list.push_back(record.linkedUID);
    }
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    const int code = substanceHandlePushOutputs(handle, hints ? 0x802u : 2u, list.data(), static_cast<unsigned>(list.size()), 0);
    if (code != 0)
        generation.ReportError("Failed to apply substance texture outputs", m_Material, static_cast<unsigned>(code));
}
