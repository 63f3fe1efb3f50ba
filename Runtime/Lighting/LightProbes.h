// The light probes asset (class 258): the probes of the loaded scenes, their
// tetrahedralisation and probe sets (LightProbeData), one baked order-2 probe
// per position, and, while the realtime-GI runtime runs, its order-1 probes
// added on top.
//
// The lightmap settings hold the current asset; renderers get a probe for
// their position through the interpolation, or one probe by index. Queries
// only read; the changes (coefficients, data, pending sets) come from the main
// thread between frames.
#pragma once

#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Lighting/LightProbeData.h"
#include "Runtime/Objects/NamedObject.h"

class LightProbes : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef ::LightProbeData LightProbeData;

    LightProbes(MemLabelId label, ObjectCreationMode mode);
    ~LightProbes() override;

    // Loading installs no run-time state.
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void ThreadedCleanup() {}
    static void InitializeClass() {}
    static void CleanupClass() {}

    // --- Coefficients
    // The caller passes one probe per position.
    void SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count);
    // Each order-1 probe expanded (band 2 zero); the count is the array's.
    void SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients);
    void ZeroBakedCoefficients();
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    // The realtime-GI runtime's array (never freed here): installed only with
    // one probe per position; null detaches.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL1>* coefficients);
    const dynamic_array<SphericalHarmonicsL1>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }
    // The baked probe (zero past the baked array) plus realtimeScale times the
    // realtime probe when there is one; always true.
    bool GetCombinedProbe(unsigned int index, float realtimeScale, SphericalHarmonicsL2& probe) const;
    // The same, in gamma space when the project renders in gamma.
    bool GetCombinedProbeInActiveSpace(unsigned int index, float realtimeScale, SphericalHarmonicsL2& probe) const;

    // --- Data
    // Copies the data (only the map when it is the asset's own) and leaves one
    // zero baked probe per position.
    void SetLightProbeData(const LightProbeData& data);
    const LightProbeData& GetLightProbeData() const { return m_Data; }
    int GetNumProbes() const { return m_Data.GetNumProbes(); }
    bool HasTetrahedra() const { return !m_Data.m_Tetrahedralization.m_Tetrahedra.empty(); }

    // --- Probe sets
    // Every set by hash, sorted; equal hashes all stay.
    void SetPendingData(const dynamic_array<ProbeSetIndex>& sets);
    void ApplyFromSceneLoad() { SetPendingData(m_Data.m_ProbeSets); }
    const PendingProbeSetMap& GetPendingProbeSets() const { return m_PendingProbeSets; }
    // The offset of the set with that hash; -1 for a hash the map lacks.
    static int GetPendingCoefficientsOffset(const PendingProbeSetMap& sets, const Hash128& hash);
    std::pair<int32_t, int32_t> GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const
    {
        return m_Data.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(hash);
    }

    // --- Interpolation
    // Adds the cell's combined vertex probes by weight to the output, then
    // converts the whole output to the active colour space.
    void InterpolateLightProbeCoefficients(int tetIndex, const Vector4f& weights, float realtimeScale, SphericalHarmonicsL2& probe) const;
    // The probe at a position, walking from the cell in tetIndex (updated to
    // the cell found). Without cells or positions: cell -1, zero weights and a
    // zero probe, t untouched.
    void GetInterpolatedLightProbe(const Vector3f& position, float realtimeScale, int& tetIndex, Vector4f& weights, float& t,
                                   SphericalHarmonicsL2& probe) const;
    // Starting from a copy of the renderer's stored cell (cell 0 without a
    // renderer), with the current GI settings' indirect output scale.
    void GetInterpolatedLightProbe(const Vector3f& position, const Object* renderer, SphericalHarmonicsL2& probe) const;

private:
    LightProbeData m_Data;
    PendingProbeSetMap m_PendingProbeSets{kMemGI};
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemDynamicArray};
    const dynamic_array<SphericalHarmonicsL1>* m_RealtimeCoefficients;
};

// The current lightmap settings' asset; null without lightmap settings or probes.
LightProbes* GetLightProbes();

void RegisterClass_LightProbes();
