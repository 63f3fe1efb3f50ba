// The texture cache files of procedural materials that keep their generated
// textures on disk (behaviours 4 and 5): one folder of the download cache per
// material, named by its hash, one "%u.cache" file per texture, named by the
// graph UID of its output, and the folder's "__info" list of those files.
//
// A file: 4 bytes unused (written as zeros: they held an in-memory pointer,
// which an address on disk would only leak), level-0 width and height
// (uint16), the engine's pixel format, channel order and mip count (one byte
// each), a padding byte, N (uint32), then N bytes of pixels, every level,
// largest first. A file is taken only when N is the chain size of its size,
// format and levels, when format and levels are those of the texture record
// it is read for, and when the file is exactly N + 16 bytes: any other file
// is not cached (and, read for a generation, deleted).
//
// Everything but IsCachedDataAvailable runs on the substance thread, on a
// copy of the material's record. Nothing is logged.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceSystem.h"

namespace
{
constexpr size_t kHeaderSize = 16;
// The largest side the engine generates (2^12).
constexpr int kLargestSide = 4096;

struct CacheHeader
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t channelsOrder = 0;
    uint8_t mipmapCount = 0;
    uint32_t bytes = 0;
};

void PutHeader(uint8_t (&out)[kHeaderSize], const CacheHeader& header)
{
    std::memset(out, 0, sizeof(out));
    std::memcpy(out + 4, &header.width, 2);
    std::memcpy(out + 6, &header.height, 2);
    out[8] = header.format;
    out[9] = header.channelsOrder;
    out[10] = header.mipmapCount;
    std::memcpy(out + 12, &header.bytes, 4);
}

CacheHeader GetHeader(const uint8_t (&in)[kHeaderSize])
{
    CacheHeader header;
    std::memcpy(&header.width, in + 4, 2);
    std::memcpy(&header.height, in + 6, 2);
    header.format = in[8];
    header.channelsOrder = in[9];
    header.mipmapCount = in[10];
    std::memcpy(&header.bytes, in + 12, 4);
    return header;
}

// The engine's pixel format code of a texture format (what the link asked
// the output in).
int EngineFormatOf(int textureFormat)
{
    return textureFormat == kTexFormatDXT1 ? 1 : (textureFormat == kTexFormatDXT5 ? 2 : 0);
}

bool IsPowerOfTwoSide(int side)
{
    return side >= 1 && side <= kLargestSide && (side & (side - 1)) == 0;
}

// The bytes of the levels a header describes for the record, or -1 when the
// header cannot belong to it.
int64_t ExpectedBytes(const CacheHeader& header, const ProceduralTextureData& record)
{
    const TextureFormat format = static_cast<TextureFormat>(record.textureFormat);
    if (format != kTexFormatRGBA32 && format != kTexFormatARGB32 && format != kTexFormatDXT1 && format != kTexFormatDXT5)
        return -1;
    if (header.format != EngineFormatOf(record.textureFormat) || !IsPowerOfTwoSide(header.width) || !IsPowerOfTwoSide(header.height))
        return -1;
    const int full = CalculateMipMapCount3D(header.width, header.height, 1);
    const int mips = header.mipmapCount == 0 ? full : header.mipmapCount;
    const int wanted = record.mipmaps <= 0 ? full : std::min(full, record.mipmaps);
    if (mips > full || mips != wanted)
        return -1;
    return CalculateMipMapOffset(header.width, header.height, format, mips);
}

void DropPath(std::vector<std::string>& list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}
}  // namespace

std::string ProceduralMaterialData::GetCacheFolder() const
{
    std::string name;
    for (uint8_t byte : m_Hash.hashData.bytes)
        name += Format("%d", static_cast<int>(byte));
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache != nullptr ? cache->GetFolder(name, true) : std::string();
}

std::string ProceduralMaterialData::GetCacheFilename(const ProceduralTextureData& record)
{
    return Format("%u.cache", record.graphUID);
}

bool ProceduralMaterialData::ReadCachedTexture(std::string& path, SubstanceResults& results, const std::string& folder, const ProceduralTextureData& record,
                                               bool checkOnly) const
{
    path = folder + "/" + GetCacheFilename(record);
    if (folder.empty())
        return false;
    File file;
    if (!file.Open(path, kFilePermissionRead))
        return false;
    const uint64_t length = file.GetFileLength();
    uint8_t raw[kHeaderSize];
    if (file.Read(0, raw, kHeaderSize) != kHeaderSize)
    {
        file.Close();
        return false;
    }
    const CacheHeader header = GetHeader(raw);
    // The count comes from the file: it must be exactly what the stored size
    // and format need, and the file must hold it, before anything is allocated
    // (the check alone asks the same of a file).
    const int64_t expected = ExpectedBytes(header, record);
    if (checkOnly || expected < 0 || header.bytes != static_cast<uint64_t>(expected) || length != uint64_t(header.bytes) + kHeaderSize)
    {
        file.Close();
        return checkOnly && expected >= 0 && header.bytes == static_cast<uint64_t>(expected) && length == uint64_t(header.bytes) + kHeaderSize;
    }
    void* pixels = malloc_internal(header.bytes > 0 ? header.bytes : 1, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    const bool read = pixels != nullptr && file.Read(kHeaderSize, pixels, header.bytes) == header.bytes;
    file.Close();
    if (!read)
    {
        if (pixels != nullptr)
            VEZOD_FREE(kMemSubstance, pixels);
        return false;
    }
    SubstanceTexture_& entry = results[record.texture];
    if (entry.buffer != nullptr)
        VEZOD_FREE(kMemSubstance, entry.buffer);
    entry = {pixels, header.width, header.height, header.format, header.channelsOrder, header.mipmapCount};
    return true;
}

bool ProceduralMaterialData::WriteCachedTexture(std::string& path, const std::string& folder, const ProceduralTextureData& record,
                                                const SubstanceTexture_& texture) const
{
    path = folder + "/" + GetCacheFilename(record);
    if (folder.empty())
        return false;
    if (IsFileCreated(path) && (record.uploadState == kProceduralUploadBaked || record.uploadState == kProceduralUploadGenerated))
        return true;
    CacheHeader header;
    header.width = texture.level0Width;
    header.height = texture.level0Height;
    header.format = texture.pixelFormat;
    header.channelsOrder = texture.channelsOrder;
    header.mipmapCount = texture.mipmapCount;
    const int64_t expected = ExpectedBytes(header, record);
    if (expected < 0 || texture.buffer == nullptr)
        return false;
    header.bytes = static_cast<uint32_t>(expected);
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr || !cache->FreeSpace(uint64_t(header.bytes) + kHeaderSize))
        return false;
    File file;
    if (!file.Open(path, kFilePermissionWrite))
        return false;
    uint8_t raw[kHeaderSize];
    PutHeader(raw, header);
    const bool written = file.Write(raw, kHeaderSize) && file.Write(texture.buffer, header.bytes);
    file.Close();
    return written;
}

bool ProceduralMaterialData::PreProcess(std::set<uint32_t>& cached)
{
    if ((m_LoadingBehavior != kLoadGenerateCached && m_LoadingBehavior != kLoadOnDemandCached) || (m_Flags & kProceduralFlagInputsChanged) != 0)
        return false;
    const std::string folder = GetCacheFolder();
    std::vector<std::string> list;
    int64_t time = 0;
    if (folder.empty() || !CachingManager::ReadInfoFile(folder, &time, &list) || list.empty())
        return false;
    bool result = true;
    SubstanceResults local;
    for (const ProceduralTextureData& record : m_Textures)
    {
        if (record.texture == 0)
            continue;
        std::string path;
        if (ReadCachedTexture(path, local, folder, record, false))
            cached.insert(record.graphUID);
        else
        {
            DeleteFileOrDirectory(path);
            DropPath(list, path);
            result = false;
        }
    }
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->ForceSubstanceResults(local);
    else
        for (auto& entry : local)
            VEZOD_FREE(kMemSubstance, entry.second.buffer);
    if (list.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int64_t stamp = CachingManager::GenerateTimeStamp();
    CachingManager::WriteInfoFile(folder, list, stamp);
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->UpdateTimestamp(folder, stamp);
    return result;
}

void ProceduralMaterialData::PostProcess(const SubstanceResults& results, const std::set<uint32_t>& cached)
{
    if ((m_LoadingBehavior != kLoadGenerateCached && m_LoadingBehavior != kLoadOnDemandCached) ||
        (m_Flags & (kProceduralFlagCacheWritten | kProceduralFlagInputsChanged)) != 0)
        return;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> list;
    int64_t time = 0;
    if (!CachingManager::ReadInfoFile(folder, &time, &list))
        list.clear();
    for (const auto& entry : results)
    {
        const ProceduralTextureData* record = nullptr;
        for (const ProceduralTextureData& candidate : m_Textures)
            if (candidate.texture == entry.first)
            {
                record = &candidate;
                break;
            }
        if (record == nullptr || cached.count(record->graphUID) != 0)
            continue;
        std::string path;
        if (WriteCachedTexture(path, folder, *record, entry.second))
        {
            if (std::find(list.begin(), list.end(), path) == list.end())
                list.push_back(path);
        }
        else
        {
            DeleteFileOrDirectory(path);
            DropPath(list, path);
        }
    }
    if (list.empty())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    CachingManager::WriteInfoFile(folder, list);
    m_Flags |= kProceduralFlagCacheWritten;
}

bool ProceduralMaterialData::IsCachedDataAvailable() const
{
    // Reading only: the folder is looked up without being made.
    std::string name;
    for (uint8_t byte : m_Hash.hashData.bytes)
        name += Format("%d", static_cast<int>(byte));
    Cache* cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache != nullptr ? cache->GetFolder(name, false) : std::string();
    std::vector<std::string> list;
    int64_t time = 0;
    if (folder.empty() || !CachingManager::ReadInfoFile(folder, &time, &list) || list.empty())
        return false;
    SubstanceResults none;
    for (const ProceduralTextureData& record : m_Textures)
    {
        std::string path;
        if (!ReadCachedTexture(path, none, folder, record, true))
            return false;
    }
    return true;
}
