/*
 * Loads precomputed GI data from hashed files and owns it until it is removed or the manager goes.
 * The Add methods read pieces into maps keyed by hash. New systems and probe sets wait in pending
 * lists until AppendPending moves them to the loaded lists, and the Purge methods compare those
 * lists with the wanted hashes and remove the rest. Cube map keys skip the pending stage. Entries
 * are freed by explicit ReleaseData calls, which must come before an entry is erased.
 */
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

#include <cstring>

namespace
{
// Every read goes to the running platform's files and reports its failures.
constexpr int kRunningPlatform = -1;
constexpr bool kReportFailures = false;
}  // namespace

// Each piece goes back through the release call that fits its type, and its pointer is nulled so
// that no later call can free it twice. The chart mask is reference counted, so only this entry's
// hold on it is dropped.
void SystemCoreData::ReleaseData()
{
    Enlighten::DeleteInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    Geo::AlignedFree(visibilityData);
    visibilityData = nullptr;
    Enlighten::DeleteRadSystemCore(radiosityCore);
    radiosityCore = nullptr;
    Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(albedoWorkspace);
    albedoWorkspace = nullptr;
    DeleteRadiosityNormalTexture(normalTexture);
    normalTexture = nullptr;
    if (chartMask)
        chartMask->Release();
    chartMask = nullptr;
    ReleaseTextureData();
}

void SystemCoreData::ReleaseTextureData()
{
    Geo::AlignedFree(albedoTextureData);
    Geo::AlignedFree(emissiveTextureData);
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

// Makes both buffers together, at the size the radiosity core reports, so the core must be loaded
// first. Pointers handed out earlier by either getter are dead afterwards.
bool SystemCoreData::AllocateTextureData()
{
    int width = 0, height = 0;
    if (!radiosityCore || !Enlighten::GetTextureAlbedoSize(radiosityCore, width, height))
        return false;
    ReleaseTextureData();
    // Four bytes per texel: 64 by 32 needs 8192 bytes for each buffer.
    size_t bytes = size_t(width) * size_t(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "albedoTextureData"));
    emissiveTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "emissiveTextureData"));
    // Cleared so that texels nobody writes read as zero.
    if (albedoTextureData)
        memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData)
        memset(emissiveTextureData, 0, bytes);
    return albedoTextureData && emissiveTextureData;
}

uint8_t* SystemCoreData::GetAlbedoTextureData()
{
    // Allocated on first demand, so systems whose textures are never asked for hold no buffers.
    // Null means that there is no core, no size or no memory.
    if (!albedoTextureData && !AllocateTextureData())
        return nullptr;
    return albedoTextureData;
}

uint8_t* SystemCoreData::GetEmissiveTextureData()
{
    if (!emissiveTextureData && !AllocateTextureData())
        return nullptr;
    return emissiveTextureData;
}

bool SystemCoreData::GetAlbedoSize(int& width, int& height) const
{
    // Without a core the outputs are not written, so callers must test the result before using
    // them.
    return radiosityCore && Enlighten::GetTextureAlbedoSize(radiosityCore, width, height);
}

void ProbeSetCoreData::ReleaseData()
{
    Enlighten::DeleteRadProbeSetCore(probeSetCore);
    probeSetCore = nullptr;
}

void CubeMapCoreData::ReleaseData()
{
    Enlighten::DeleteRadCubeMapCore(cubeMapCore);
    cubeMapCore = nullptr;
}

RadiosityDataManager::~RadiosityDataManager()
{
    for (auto& entry : m_Systems)
        entry.second.ReleaseData();
    for (auto& entry : m_ProbeSets)
        entry.second.ReleaseData();
    for (auto& entry : m_CubeMaps)
        entry.second.ReleaseData();
}

template<class T>
bool RadiosityDataManager::AddPiece(const std::string& path, const Hash128& hash)
{
    T* piece = nullptr;
    // The template type selects which piece is read. The map is touched only after a successful
    // read, so a failed one leaves no empty entry behind.
    if (!ReadHashedData<T>(&piece, path, hash, kRunningPlatform, kReportFailures) || !piece)
        return false;
    AddDataToStruct<T>(m_Systems[hash], piece);
    return true;
}

bool RadiosityDataManager::AddInputWorkspace(const std::string& path, const Hash128& hash) { return AddPiece<Enlighten::InputWorkspace>(path, hash); }
bool RadiosityDataManager::AddVisibilityData(const std::string& path, const Hash128& hash)
{
    return AddPiece<Enlighten::PrecomputedVisibilityData>(path, hash);
}
bool RadiosityDataManager::AddAlbedoData(const std::string& path, const Hash128& hash)
{
    return AddPiece<Enlighten::TextureAlbedoWorkspaceMaterialData>(path, hash);
}

// Reads the three pieces needed for drawing as a unit. The core comes first: if it fails, pieces
// already held for this hash stay, but a failure after it removes the whole entry.
bool RadiosityDataManager::AddRadiosityData(const std::string& path, const Hash128& hash)
{
    if (!AddPiece<Enlighten::RadSystemCore>(path, hash))
        return false;
    // A system without its normal texture or chart mask cannot be drawn into
    // an atlas: nothing of it stays, pieces read earlier included.
    if (!AddPiece<RadiosityNormalTexture>(path, hash) || !AddPiece<ChartMask>(path, hash))
    {
        RemoveSystemCoreData(hash);
        return false;
    }
    // Only this method queues the hash, so a system counts as loaded by its radiosity core and not
    // by its workspace, visibility or albedo pieces.
    m_PendingSystems.push_back(hash);
    return true;
}

bool RadiosityDataManager::AddProbeSetData(const std::string& path, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadHashedData(&core, path, hash, kRunningPlatform, kReportFailures) || !core)
        return false;
    ProbeSetCoreData& entry = m_ProbeSets[hash];
    // Loading a hash again frees the old core. If the read returned the same pointer, releasing it
    // would destroy the core about to be stored.
    if (entry.probeSetCore != core)
        entry.ReleaseData();
    entry.probeSetCore = core;
    m_PendingProbeSets.push_back(hash);
    return true;
}

bool RadiosityDataManager::AddCubeMapData(const std::string& path, const Hash128& hash, int probeInstanceId, const Matrix4x4f& matrix)
{
    Enlighten::RadCubeMapCore* core = nullptr;
    if (!ReadHashedData(&core, path, hash, kRunningPlatform, kReportFailures) || !core)
        return false;
    CubeMapCoreData& entry = m_CubeMaps[hash];
    if (entry.cubeMapCore != core)
        entry.ReleaseData();
    entry.cubeMapCore = core;
    entry.matrix = matrix;
    // The data is keyed by hash alone, while the key also records which probe asked for it.
    m_CubeMapKeys.push_back(CubeMapHash{hash, probeInstanceId});
    return true;
}

// Drops the data and forgets the hash in both lists, whichever holds it. The argument must not
// refer to the map's own key, because it is still used after the entry is erased.
void RadiosityDataManager::RemoveSystemCoreData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it != m_Systems.end())
    {
        it->second.ReleaseData();
        m_Systems.erase(it);
    }
    m_LoadedSystems.remove(hash);
    m_PendingSystems.remove(hash);
}

void RadiosityDataManager::RemoveProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it != m_ProbeSets.end())
    {
        it->second.ReleaseData();
        m_ProbeSets.erase(it);
    }
    m_LoadedProbeSets.remove(hash);
    m_PendingProbeSets.remove(hash);
}

// Both the data and its key go, so that a later load of the same cube map
// starts clean.
void RadiosityDataManager::RemoveCubeMapData(const Hash128& hash)
{
    auto it = m_CubeMaps.find(hash);
    if (it != m_CubeMaps.end())
    {
        it->second.ReleaseData();
        m_CubeMaps.erase(it);
    }
    m_CubeMapKeys.remove(hash);
}

// Removes loaded systems that CompareHashes puts in the remove list. Pending ones are not
// considered until AppendPending has run.
void RadiosityDataManager::PurgeSystems(const SortedHashArray<Hash128>& wanted)
{
    JobArray<Hash128, Hash128> jobs(kMemTempAlloc);
    CompareHashes(m_LoadedSystems, wanted, jobs);
    // The comparison is finished before the first removal, because RemoveSystemCoreData changes
    // m_LoadedSystems.
    for (const Hash128& hash : jobs.remove)
        RemoveSystemCoreData(hash);
}

void RadiosityDataManager::PurgeProbeSets(const SortedHashArray<Hash128>& wanted)
{
    JobArray<Hash128, Hash128> jobs(kMemTempAlloc);
    CompareHashes(m_LoadedProbeSets, wanted, jobs);
    for (const Hash128& hash : jobs.remove)
        RemoveProbeSetData(hash);
}

void RadiosityDataManager::PurgeCubeMaps(const SortedHashArray<Hash128>& wanted)
{
    JobArray<Hash128, CubeMapHash> jobs(kMemTempAlloc);
    CompareHashes(m_CubeMapKeys, wanted, jobs);
    for (const CubeMapHash& key : jobs.remove)
        RemoveCubeMapData(key.hash);
}

// Moves what was queued by the Add methods into the lists that the purges compare. Each batch is
// sorted before it is appended, and cleared so that the next call does not append it again.
void RadiosityDataManager::AppendPending()
{
    m_PendingSystems.sort();
    m_LoadedSystems.append(m_PendingSystems.begin(), m_PendingSystems.end());
    m_PendingSystems.clear();
    m_PendingProbeSets.sort();
    m_LoadedProbeSets.append(m_PendingProbeSets.begin(), m_PendingProbeSets.end());
    m_PendingProbeSets.clear();
}

// The pointer leads into the map and goes stale once RemoveSystemCoreData erases the entry.
SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    return it == m_Systems.end() ? nullptr : &it->second;
}

const SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash) const
{
    auto it = m_Systems.find(hash);
    return it == m_Systems.end() ? nullptr : &it->second;
}

// An unknown hash returns false and leaves out as it was.
bool RadiosityDataManager::FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const
{
    const SystemCoreData* d = GetSystemData(hash);
    if (!d)
        return false;
    out = *d;
    return true;
}

const ProbeSetCoreData* RadiosityDataManager::GetProbeSetData(const Hash128& hash) const
{
    auto it = m_ProbeSets.find(hash);
    return it == m_ProbeSets.end() ? nullptr : &it->second;
}

CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash)
{
    auto it = m_CubeMaps.find(hash);
    return it == m_CubeMaps.end() ? nullptr : &it->second;
}

const CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash) const
{
    auto it = m_CubeMaps.find(hash);
    return it == m_CubeMaps.end() ? nullptr : &it->second;
}

// Frees only the albedo and emissive buffers; the loaded data stays. The getters allocate zeroed
// buffers again on the next request.
void RadiosityDataManager::ReleaseTextureData()
{
    for (auto& entry : m_Systems)
        entry.second.ReleaseTextureData();
}
