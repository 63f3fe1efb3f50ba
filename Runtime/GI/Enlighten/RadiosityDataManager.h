// The store of precomputed realtime-GI data read from the GI data files, keyed
// by the Hash128 it was baked under: GI systems (six pieces and two run-time
// texture buffers each), probe sets and cube maps, with sorted lists of the
// hashes that are loaded. Main thread only; the store owns what it holds.
#pragma once

#include <map>
#include <string>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/SortedHashArray.h"

struct SystemCoreData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radiosityCore = nullptr;
    Enlighten::TextureAlbedoWorkspaceMaterialData* albedoWorkspace = nullptr;
    RadiosityNormalTexture* normalTexture = nullptr;
    ChartMask* chartMask = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;

    void ReleaseData();
    void ReleaseTextureData();
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    const uint8_t* GetAlbedoTextureData() const { return albedoTextureData; }
    const uint8_t* GetEmissiveTextureData() const { return emissiveTextureData; }
    bool AllocateTextureData();
    bool GetAlbedoSize(int& width, int& height) const;
};

struct ProbeSetCoreData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    void ReleaseData();
};

struct CubeMapCoreData
{
    Enlighten::RadCubeMapCore* cubeMapCore = nullptr;
    Matrix4x4f matrix;
    void ReleaseData();
};

struct CubeMapHash
{
    Hash128 hash;
    int32_t probeInstanceId;
};

// Each piece type has one field of the record.
template<class T> T*& PieceField(SystemCoreData& d);
template<> inline Enlighten::InputWorkspace*& PieceField(SystemCoreData& d) { return d.inputWorkspace; }
template<> inline Enlighten::PrecomputedVisibilityData*& PieceField(SystemCoreData& d) { return d.visibilityData; }
template<> inline Enlighten::RadSystemCore*& PieceField(SystemCoreData& d) { return d.radiosityCore; }
template<> inline Enlighten::TextureAlbedoWorkspaceMaterialData*& PieceField(SystemCoreData& d) { return d.albedoWorkspace; }
template<> inline RadiosityNormalTexture*& PieceField(SystemCoreData& d) { return d.normalTexture; }
template<> inline ChartMask*& PieceField(SystemCoreData& d) { return d.chartMask; }

// Stores a piece into its field. A piece already there is released first, so
// adding twice never leaks the first one.
template<class T>
void AddDataToStruct(SystemCoreData& d, T* piece)
{
    T*& field = PieceField<T>(d);
    if (field && field != piece)
        ReleasePiece(field);
    field = piece;
}
template<class T>
bool HasDataInStruct(SystemCoreData& d)
{
    return PieceField<T>(d) != nullptr;
}

class RadiosityDataManager
{
public:
    typedef std::map<Hash128, SystemCoreData, Hash128Order> SystemMap;

    RadiosityDataManager() = default;
    // Frees what the store still holds: the owner removes what the solver
    // uses first, but a system whose loading failed part-way keeps the pieces
    // that did read, and they would be lost otherwise.
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    bool AddInputWorkspace(const std::string& path, const Hash128& hash);
    bool AddVisibilityData(const std::string& path, const Hash128& hash);
    bool AddRadiosityData(const std::string& path, const Hash128& hash);
    bool AddAlbedoData(const std::string& path, const Hash128& hash);
    bool AddProbeSetData(const std::string& path, const Hash128& hash);
    bool AddCubeMapData(const std::string& path, const Hash128& hash, int probeInstanceId, const Matrix4x4f& matrix);

    void RemoveSystemCoreData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);
    void RemoveCubeMapData(const Hash128& hash);
    void PurgeSystems(const SortedHashArray<Hash128>& wanted);
    void PurgeProbeSets(const SortedHashArray<Hash128>& wanted);
    void PurgeCubeMaps(const SortedHashArray<Hash128>& wanted);
    void AppendPending();

    SystemCoreData* GetSystemData(const Hash128& hash);
    const SystemCoreData* GetSystemData(const Hash128& hash) const;
    bool FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const;
    const ProbeSetCoreData* GetProbeSetData(const Hash128& hash) const;
    CubeMapCoreData* GetCubeMapData(const Hash128& hash);
    const CubeMapCoreData* GetCubeMapData(const Hash128& hash) const;
    void ReleaseTextureData();
    void AssertIsEmpty() const {}

    const SortedHashArray<Hash128>& GetLoadedSystemHashes() const { return m_LoadedSystems; }
    const SortedHashArray<Hash128>& GetPendingSystemHashes() const { return m_PendingSystems; }
    const SortedHashArray<Hash128>& GetLoadedProbeSetHashes() const { return m_LoadedProbeSets; }
    const SortedHashArray<Hash128>& GetPendingProbeSetHashes() const { return m_PendingProbeSets; }
    const SortedHashArray<CubeMapHash>& GetCubeMapKeys() const { return m_CubeMapKeys; }
    size_t GetSystemEntryCount() const { return m_Systems.size(); }

private:
    template<class T>
    bool AddPiece(const std::string& path, const Hash128& hash);

    SortedHashArray<Hash128> m_LoadedSystems{kMemDefault};
    SortedHashArray<Hash128> m_PendingSystems{kMemDefault};
    SystemMap m_Systems;
    SortedHashArray<Hash128> m_LoadedProbeSets{kMemDefault};
    SortedHashArray<Hash128> m_PendingProbeSets{kMemDefault};
    std::map<Hash128, ProbeSetCoreData, Hash128Order> m_ProbeSets;
    SortedHashArray<CubeMapHash> m_CubeMapKeys{kMemDefault};
    std::map<Hash128, CubeMapCoreData, Hash128Order> m_CubeMaps;
};
