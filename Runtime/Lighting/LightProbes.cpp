/*
 * Stores baked spherical-harmonics probes, adds optional realtime ones, and answers lookups by
 * index or by position. A position query finds a cell in m_Data, sums that cell's vertices by
 * weight through GetCombinedProbe, and converts to the active colour space last. The coefficient
 * arrays run parallel to m_Data.m_Positions, so code that changes the positions must resize the
 * baked array too. Reading sorts and validates the data, and empties the asset when validation
 * fails.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/LightProbeDataTransfer.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LightProbes, kObjectClassFlagsNone)

void RegisterClass_LightProbes()
{
    RegisterInitializeClassCallback(kLightProbesClassID, &LightProbes::RegisterClass, &LightProbes::InitializeClass, nullptr,
                                    &LightProbes::CleanupClass);
}

static CoreClassRegistration s_LightProbesRegistration(kLightProbesClassID, RegisterClass_LightProbes);

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_RealtimeCoefficients(nullptr)
{
}

LightProbes::~LightProbes() = default;

// ---------------------------------------------------------------------------
// Coefficients

void LightProbes::SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count)
{
    // Empty or null input drops the old probes instead of keeping them. The count is not compared
    // with the positions; GetCombinedProbe reads a baked index past the end as zero.
    if (count <= 0 || coefficients == nullptr)
    {
        m_BakedCoefficients.clear();
        return;
    }
    m_BakedCoefficients.assign(coefficients, coefficients + count);
}

void LightProbes::SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients)
{
    // The new elements start with undefined contents, so the loop has to write each one.
    m_BakedCoefficients.resize_uninitialized(coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i)
        m_BakedCoefficients[i].Expand(coefficients[i]);
}

// Keeps the array's length, so there is still one entry for each probe it held.
void LightProbes::ZeroBakedCoefficients()
{
    for (SphericalHarmonicsL2& probe : m_BakedCoefficients)
        probe.SetZero();
}

// Only the pointer is kept, so the owner must detach it with null before freeing or replacing the
// array. An array of the wrong size is ignored and the one attached earlier stays.
void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL1>* coefficients)
{
    if (coefficients == nullptr)
        m_RealtimeCoefficients = nullptr;
    else if (coefficients->size() == m_Data.m_Positions.size())
        m_RealtimeCoefficients = coefficients;
}

bool LightProbes::GetCombinedProbe(unsigned int index, float realtimeScale, SphericalHarmonicsL2& probe) const
{
    if (index < m_BakedCoefficients.size())
        probe = m_BakedCoefficients[index];
    else
        probe.SetZero();
    // This array has its own bounds test because SetLightProbeData can change the number of
    // positions while it stays attached.
    if (m_RealtimeCoefficients != nullptr && index < m_RealtimeCoefficients->size())
        probe.AddWeighted((*m_RealtimeCoefficients)[index], realtimeScale);
    return true;
}

bool LightProbes::GetCombinedProbeInActiveSpace(unsigned int index, float realtimeScale, SphericalHarmonicsL2& probe) const
{
    // The sum is made in linear space and converted once afterwards; the gamma curve is not
    // linear, so converting the baked and realtime parts separately would give another result.
    GetCombinedProbe(index, realtimeScale, probe);
    if (GetActiveColorSpace() == kGammaColorSpace)
        probe.LinearToGammaSpace();
    return true;
}

// ---------------------------------------------------------------------------
// Data and probe sets

void LightProbes::SetLightProbeData(const LightProbeData& data)
{
    // Given the asset's own data, the copies are skipped and only the baked coefficients are
    // reset.
    if (&data != &m_Data)
    {
        m_Data.m_Tetrahedralization.m_Tetrahedra = data.m_Tetrahedralization.m_Tetrahedra;
        m_Data.m_Tetrahedralization.m_HullRays = data.m_Tetrahedralization.m_HullRays;
        m_Data.m_ProbeSets = data.m_ProbeSets;
        m_Data.m_Positions = data.m_Positions;
        m_Data.m_NonTetrahedralizedProbeSetIndexMap = data.m_NonTetrahedralizedProbeSetIndexMap;
    }
    // Must follow the copy, since the size comes from the new positions.
    m_BakedCoefficients.resize_uninitialized(m_Data.m_Positions.size());
    for (SphericalHarmonicsL2& probe : m_BakedCoefficients)
        probe.SetZero();
}

void LightProbes::SetPendingData(const dynamic_array<ProbeSetIndex>& sets)
{
    PendingProbeSetMap pending(kMemGI);
    pending.reserve(sets.size());
    for (const ProbeSetIndex& set : sets)
        pending.push_back(std::make_pair(set.m_Hash, set));
    // GetPendingCoefficientsOffset does a binary search and needs this order. The sort is not
    // stable, so sets with equal hashes may end up in any order among themselves.
    std::sort(pending.begin(), pending.end(),
              [](const std::pair<Hash128, ProbeSetIndex>& a, const std::pair<Hash128, ProbeSetIndex>& b) { return Hash128Less(a.first, b.first); });
    // The map is built aside and moved in whole, so the old one is replaced only once the new one
    // is sorted.
    m_PendingProbeSets = std::move(pending);
}

int LightProbes::GetPendingCoefficientsOffset(const PendingProbeSetMap& sets, const Hash128& hash)
{
    // Finds the first entry not less than the hash, which may be a larger one, so the reverse
    // comparison below confirms equality. With keys 2, 5 and 9, looking for 5 stops at 5, while 6
    // stops at 9 and returns -1.
    const auto* found = std::lower_bound(sets.begin(), sets.end(), hash,
                                         [](const std::pair<Hash128, ProbeSetIndex>& entry, const Hash128& key) { return Hash128Less(entry.first, key); });
    if (found == sets.end() || Hash128Less(hash, found->first))
        return -1;
    return found->second.m_Offset;
}

// ---------------------------------------------------------------------------
// Interpolation

void LightProbes::InterpolateLightProbeCoefficients(int tetIndex, const Vector4f& weights, float realtimeScale, SphericalHarmonicsL2& probe) const
{
    // The index is not checked here; the caller must pass an existing cell.
    const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[tetIndex];
    // An outer cell blends three vertices and ignores weights.w and its fourth index.
    const int vertices = cell.IsOuterCell() ? 3 : 4;
    const float weight[4] = {weights.x, weights.y, weights.z, weights.w};
    for (int i = 0; i < vertices; ++i)
    {
        // Uses the unconverted probe: the colour space conversion has to run once, on the finished
        // sum. The output is added to, so a caller wanting only this cell's light must zero it
        // first, as GetInterpolatedLightProbe does.
        SphericalHarmonicsL2 combined;
        GetCombinedProbe(static_cast<unsigned int>(cell.indices[i]), realtimeScale, combined);
        probe.AddWeighted(combined, weight[i]);
    }
    if (GetActiveColorSpace() == kGammaColorSpace)
        probe.LinearToGammaSpace();
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, float realtimeScale, int& tetIndex, Vector4f& weights, float& t,
                                            SphericalHarmonicsL2& probe) const
{
    // Serves both as the start of the sum and as the answer when no cell is found.
    probe.SetZero();
    const int cells = static_cast<int>(m_Data.m_Tetrahedralization.m_Tetrahedra.size());
    if (cells == 0 || m_Data.m_Positions.empty())
    {
        tetIndex = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    int steps = 0;
    m_Data.GetLightProbeInterpolationWeights(position, tetIndex, weights, t, steps);
    // The search result is checked before it is used as an array index; outside the range the
    // probe stays zero.
    if (tetIndex >= 0 && tetIndex < cells)
        InterpolateLightProbeCoefficients(tetIndex, weights, realtimeScale, probe);
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, const Object* renderer, SphericalHarmonicsL2& probe) const
{
    // A local copy of the starting cell: the cell found by the search is not written back to the
    // renderer.
    int tetIndex = -1;
    ILightmapRenderers* renderers = GetLightmapRenderers();
    if (renderer != nullptr && renderers != nullptr)
        tetIndex = renderers->GetLightProbeCellIndex(*renderer);
    // Without lightmap settings the GI settings are their defaults.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const float realtimeScale = settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : GISettings().m_IndirectOutputScale;
    Vector4f weights;
    float t = 0.0f;
    GetInterpolatedLightProbe(position, realtimeScale, tetIndex, weights, t, probe);
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Nothing below refers to other objects.
    if (transfer.IsRemapPPtrTransfer())
        return;
    // The order of these two calls is part of the stored form for a streamed transfer, so swapping
    // them would misread existing data.
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    // Only a read can bring in unchecked data, so other transfers end here.
    if (!transfer.IsReading())
        return;
    m_Data.SortNonTetrahedralizedMap();
    const char* reason = nullptr;
    if (!m_Data.Validate(reason))
    {
        // Both parts are emptied together. Position queries then take the path without cells, and
        // index queries find no baked probe.
        ErrorString(Format("The light probes '%s' cannot be used: %s.", GetName(), reason).c_str());
        m_Data.Clear();
        m_BakedCoefficients.clear_dealloc();
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
