/*
 * Keeps the active lightmap list, the table of device texture IDs derived from it, the light probe
 * reference and the GI settings, and keeps renderer indices in step as scenes come and go. Scene
 * ranges record which stretch of the list belongs to which scene handle. An additive load finds
 * the loaded scene's settings object in the awake queue, shifts that scene's indices by the
 * current list sizes, appends its data and destroys it. An unload removes the scene's range and
 * shifts later indices down. Changes to the list must be followed by Rebuild, as lookups read the
 * table.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/ColorEncodings.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LightmapSettings, kObjectClassFlagsNone)

void RegisterClass_LightmapSettings()
{
    RegisterInitializeClassCallback(kLightmapSettingsClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_LightmapSettingsRegistration(kLightmapSettingsClassID, RegisterClass_LightmapSettings);

// These slots start the dependency on the renderer and texture classes: the code below tests them
// for null before use and then skips the work or falls back.
VEZOD_INTERFACE_SLOT(ILightmapRenderers, s_LightmapRenderers, GetLightmapRenderers, SetLightmapRenderers);
VEZOD_INTERFACE_SLOT(ILightmapTextures, s_LightmapTextures, GetLightmapTextures, SetLightmapTextures);

namespace
{
const char* const kLightmapTypeString = "PPtr<Texture2D>";
const char* const kLightProbesTypeString = "PPtr<LightProbes>";
constexpr int kLoadSceneAdditive = 1;
constexpr int kLoadSceneAdditiveWithFlag = 5;

void RegisterLightmapSceneCallbacks(void*)
{
    GlobalCallbacks::Get().afterSceneAwake.Register(PostLoadSceneStatic_LightmapSettings);
    GlobalCallbacks::Get().sceneUnloaded.Register(DidUnloadScene);
}

// Has to name the same two functions as the registration above, or a callback would stay
// registered after clean-up.
void UnregisterLightmapSceneCallbacks(void*)
{
    GlobalCallbacks::Get().afterSceneAwake.Unregister(PostLoadSceneStatic_LightmapSettings);
    GlobalCallbacks::Get().sceneUnloaded.Unregister(DidUnloadScene);
}

RegisterRuntimeInitializeAndCleanup s_LightmapSceneCallbacks(RegisterLightmapSceneCallbacks, UnregisterLightmapSceneCallbacks);
}  // namespace

// Without a renderer or an installed service there is no batch to consult, so the stored
// scale/offset is returned as it is. Otherwise the overload that takes batch info does the
// calculation.
Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(const Object* renderer, const EnlightenRendererInformation& info)
{
    if (renderer == nullptr || s_LightmapRenderers == nullptr)
        return info.dynamicLightmapSTInSystem;
    LightmapBatchInfo batch = s_LightmapRenderers->GetBatchInfo(*renderer);
    return GetDynamicLightmapSTInSystem(&batch, info);
}

// ---------------------------------------------------------------------------
// Value types

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_Lightmap, "m_Lightmap", kLightmapTypeString);
    transfer.TransferWithTypeString(m_IndirectLightmap, "m_IndirectLightmap", kLightmapTypeString);
}

void GISettings::Reset()
{
    m_BounceScale = 1.0f;
    m_IndirectOutputScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_TemporalCoherenceThreshold = 1.0f;
    m_EnvironmentLightingMode = 0;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Older files kept a flag for a dynamic environment instead of the mode.
        bool dynamicEnvironment = true;
        transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        // A version 1 flag of true becomes mode 0 and false becomes mode 1.
        m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
    }
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
}

// ---------------------------------------------------------------------------
// LightmapSettings

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_LightmapTextures(nullptr), m_LightmapTextureCount(0), m_DynamicGILightmapTextures(nullptr),
      m_DynamicGILightmapTextureCount(0), m_SpareLightmapTextures(), m_SpareDynamicGILightmapTexture(), m_Lightmaps(kMemRenderer),
      m_LightmapSceneRanges(kMemRenderer), m_GIWorkflowMode(kGIWorkflowOnDemand), m_LightmapsMode(1), m_RuntimeCPUUsage(25)
{
}

LightmapSettings::~LightmapSettings()
{
    ThreadedCleanup();
}

// Frees the two ID tables. Both helpers leave a null pointer and a zero count, so a second call,
// such as the destructor's after an earlier explicit one, does nothing.
void LightmapSettings::ThreadedCleanup()
{
    FreeLightmapTextures();
    FreeDynamicGILightmapTextures();
}

void LightmapSettings::FreeLightmapTextures()
{
    delete[] m_LightmapTextures;
    m_LightmapTextures = nullptr;
    // The count must drop with the pointer: GetLightmapTexture tests the count alone before it
    // indexes the table.
    m_LightmapTextureCount = 0;
}

void LightmapSettings::FreeDynamicGILightmapTextures()
{
    delete[] m_DynamicGILightmapTextures;
    m_DynamicGILightmapTextures = nullptr;
    m_DynamicGILightmapTextureCount = 0;
}

// Restores the mode, CPU usage and GI settings to the values a new object starts with. The
// lightmap list, its scene ranges and the probe reference are left alone.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings.Reset();
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills the list of texture references but not the derived ID table, so the table is
    // built here.
    Rebuild();
}

// Gives black in three cases: no texture, no installed texture service, or an object that the
// service does not recognise as a texture. The table built from this therefore has an entry for
// empty slots too.
TextureID LightmapSettings::GetTextureIDOrBlackFallback(Object* texture)
{
    TextureID id;
    TextureUsageMode usage = kTexUsageDefault;
    TextureColorSpace colorSpace = kTexColorSpaceLinear;
    if (texture != nullptr && s_LightmapTextures != nullptr && s_LightmapTextures->GetTextureInfo(*texture, id, usage, colorSpace))
        return id;
    return builtintex::GetBlackTextureID();
}

// Counts per slot, so a texture set as both the lightmap and the indirect lightmap is retained
// twice. ReleaseLightmaps walks the same two slots, and balances this as long as the data has not
// changed in between.
void LightmapSettings::RetainLightmaps(LightmapData& data)
{
    if (s_LightmapTextures == nullptr)
        return;
    if (Object* lightmap = data.m_Lightmap)
        s_LightmapTextures->Retain(*lightmap);
    if (Object* indirect = data.m_IndirectLightmap)
        s_LightmapTextures->Retain(*indirect);
}

void LightmapSettings::ReleaseLightmaps(LightmapData& data)
{
    if (s_LightmapTextures == nullptr)
        return;
    if (Object* lightmap = data.m_Lightmap)
        s_LightmapTextures->Release(*lightmap);
    if (Object* indirect = data.m_IndirectLightmap)
        s_LightmapTextures->Release(*indirect);
}

// Entry i of the table mirrors entry i of m_Lightmaps. The IDs are copies, so the table goes stale
// whenever the list changes, and the methods below that alter the list end up calling this. An
// empty list leaves no table at all.
void LightmapSettings::Rebuild()
{
    FreeLightmapTextures();
    if (m_Lightmaps.empty())
        return;
    m_LightmapTextures = new LightmapTextureIDs[m_Lightmaps.size()];
    m_LightmapTextureCount = m_Lightmaps.size();
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_LightmapTextures[i].first = GetTextureIDOrBlackFallback(m_Lightmaps[i].m_Lightmap);
        m_LightmapTextures[i].second = GetTextureIDOrBlackFallback(m_Lightmaps[i].m_IndirectLightmap);
    }
}

// An index past the table gives the spare entry instead of reading out of bounds. That also covers
// a negative index, which turns into a huge value when converted to size_t.
const LightmapSettings::LightmapTextureIDs& LightmapSettings::GetLightmapTexture(size_t index) const
{
    return index < m_LightmapTextureCount ? m_LightmapTextures[index] : m_SpareLightmapTextures;
}

const RealtimeLightmapIDData& LightmapSettings::GetDynamicGILightmapTexture(size_t index) const
{
    return index < m_DynamicGILightmapTextureCount ? m_DynamicGILightmapTextures[index] : m_SpareDynamicGILightmapTexture;
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    // Assigning the list from its own elements is skipped; the ranges and the table are still
    // refreshed.
    if (&lightmaps != &m_Lightmaps)
        m_Lightmaps.assign(lightmaps.begin(), lightmaps.end());
    // The new list belongs to no particular scene. With the ranges gone, a later RemoveLightmaps
    // finds nothing to remove and asks for no index shift.
    m_LightmapSceneRanges.clear();
    Rebuild();
}

void LightmapSettings::ClearLightmaps()
{
    m_Lightmaps.clear_dealloc();
    m_LightmapSceneRanges.clear_dealloc();
    Rebuild();
    FreeDynamicGILightmapTextures();
}

// Adds a scene's lightmaps at the end and records their range. With 4 lightmaps present and 3
// appended, the range starts at 4 with size 3, and the scene's local index 2 is found at 6. An
// empty list adds no range. A refused append changes nothing.
void LightmapSettings::AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int count = static_cast<int>(lightmaps.size());
    if (count <= 0)
        return;
    // A total of exactly kMaxLightmaps is still accepted. The sum is taken in 64 bits so that it
    // cannot overflow. MergeLightmapData tests the same limit before it moves indices, and the two
    // tests have to agree.
    if (static_cast<int64_t>(m_Lightmaps.size()) + count >= kMaxLightmaps + 1)
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", count, kMaxLightmaps).c_str());
        return;
    }
    const int start = static_cast<int>(m_Lightmaps.size());
    if (&lightmaps == &m_Lightmaps)
    {
        // Appending the list to itself needs a copy, since push_back can move the storage and
        // changes the end of the range being walked.
        dynamic_array<LightmapData> copy(lightmaps);
        for (const LightmapData& data : copy)
            m_Lightmaps.push_back(data);
    }
    else
    {
        for (const LightmapData& data : lightmaps)
            m_Lightmaps.push_back(data);
    }
    AppendSceneRange(sceneHandle, start, count, m_LightmapSceneRanges);
    Rebuild();
}

// Takes out the scene's lightmaps and returns the shift that indices behind them need. With ranges
// starting at 0, 3 and 5 and sizes 3, 2 and 4, removing the middle one moves the third range to 3
// and returns first 5, delta -2. A default remap means that no index has to move, as when the
// scene has no range.
RemapLightmapIndex LightmapSettings::RemoveLightmaps(int sceneHandle)
{
    const int k = FindSceneIndex(m_LightmapSceneRanges, sceneHandle);
    if (k < 0)
        return RemapLightmapIndex();
    // Copied, and wasLast worked out, before the range is erased below; both describe the list as
    // it was.
    const SceneRange range = m_LightmapSceneRanges[k];
    const bool wasLast = static_cast<size_t>(k) + 1 == m_LightmapSceneRanges.size();
    // Ranges are made here and stay inside the list; one that does not (a list
    // replaced behind them) removes only itself.
    const bool fits = range.startIndex >= 0 && range.size >= 0 &&
                      static_cast<int64_t>(range.startIndex) + range.size <= static_cast<int64_t>(m_Lightmaps.size());
    if (fits)
        m_Lightmaps.erase(m_Lightmaps.begin() + range.startIndex, m_Lightmaps.begin() + range.startIndex + range.size);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + k);
    if (fits)
    {
        // After the erase, position k holds the range that followed the removed one, so the loop
        // starts at k. Ranges are appended in list order, which is why those behind k are the ones
        // that start later.
        for (size_t i = k; i < m_LightmapSceneRanges.size(); ++i)
            m_LightmapSceneRanges[i].startIndex -= range.size;
    }
    Rebuild();
    // Nothing lies behind the last range, so removing it moves no other lightmap.
    if (wasLast || !fits || range.size == 0)
        return RemapLightmapIndex();
    return RemapLightmapIndex(range.startIndex + range.size, -range.size);
}

// Replaces the realtime table with a copy of the given entries. A null pointer or a zero count
// simply clears it.
void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* textures, unsigned long count)
{
    FreeDynamicGILightmapTextures();
    if (count == 0 || textures == nullptr)
        return;
    m_DynamicGILightmapTextures = new RealtimeLightmapIDData[count];
    m_DynamicGILightmapTextureCount = count;
    for (unsigned long i = 0; i < count; ++i)
        m_DynamicGILightmapTextures[i] = textures[i];
}

// The first lightmap's texture decides the decode values for the whole list. Its stored colour
// space counts only when the active colour space is linear; otherwise linear is passed. An empty
// list, a missing texture or no service gives the values for default usage.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    if (!m_Lightmaps.empty() && s_LightmapTextures != nullptr)
    {
        Object* lightmap = m_Lightmaps[0].m_Lightmap;
        TextureID id;
        TextureUsageMode usage = kTexUsageDefault;
        TextureColorSpace colorSpace = kTexColorSpaceLinear;
        if (lightmap != nullptr && s_LightmapTextures->GetTextureInfo(*lightmap, id, usage, colorSpace))
            return GetTextureDecodeValues(usage, GetActiveColorSpace() == kLinearColorSpace ? colorSpace : kTexColorSpaceLinear);
    }
    return GetTextureDecodeValues(kTexUsageDefault, kTexColorSpaceLinear);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    if (GetActiveColorSpace() != kGammaColorSpace)
        return Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    return Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f);
}

// Accepts an object of any class. The check is made on reading, in GetLightProbes, where a wrong
// class counts as having no probes.
void LightmapSettings::SetLightProbes(Object* lightProbes)
{
    m_LightProbes = lightProbes;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    Object* object = m_LightProbes;
    return object != nullptr && object->IsDerivedFrom(kLightProbesClassID) ? static_cast<LightProbes*>(object) : nullptr;
}

bool LightmapSettings::AreLightProbesBaked() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetNumProbes() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->HasTetrahedra();
}

// Passes tetIndex by reference so the probe code can use it as the walk's start and update it. The
// weights and t are needed for the call but dropped here. When there are no probes, tetIndex and
// probe keep the caller's values.
bool LightmapSettings::GetInterpolatedLightProbeInActiveSpace(const Vector3f& position, int& tetIndex, SphericalHarmonicsL2& probe) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return false;
    Vector4f weights;
    float t = 0.0f;
    probes->GetInterpolatedLightProbe(position, m_GISettings.m_IndirectOutputScale, tetIndex, weights, t, probe);
    return true;
}

bool LightmapSettings::GetNonInterpolatedLightProbeInActiveSpace(int probeIndex, SphericalHarmonicsL2& probe) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return false;
    // A negative index becomes a very large unsigned one here (-1 gives 4294967295), so the range
    // decision rests with the probe code, whose result is returned.
    return probes->GetCombinedProbeInActiveSpace(static_cast<unsigned int>(probeIndex), m_GISettings.m_IndirectOutputScale, probe);
}

void LightmapSettings::SetGIWorkflowMode(GIWorkflowMode mode)
{
    // A host application would hear of the change here; the standalone player has none.
    m_GIWorkflowMode = mode;
}

// Ties the data already present to the main scene, for both the realtime mapping and the baked
// list. The full list size is passed, so this belongs before any additive append; the ranges are
// not serialized and have to be set up after a load.
void LightmapSettings::SetSceneHandle(int sceneHandle)
{
    m_EnlightenSceneMapping.SetSceneHandle(sceneHandle);
    InitializeMainSceneRange(sceneHandle, static_cast<int>(m_Lightmaps.size()), m_LightmapSceneRanges);
}

// Turns the legacy workflow into on-demand with baked lightmaps on and realtime ones off. Other
// modes pass through, so a second call has no effect.
void LightmapSettings::ApplyWorkflowConversion()
{
    if (m_GIWorkflowMode != kGIWorkflowLegacy)
        return;
    m_GIWorkflowMode = kGIWorkflowOnDemand;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // Both version tests are taken here but applied after the fields are read, because reading
    // m_LightmapsMode would overwrite an earlier correction. A version 1 file meets both
    // conditions: it ends with lightmaps mode 1 and the converted workflow.
    const bool lightmapsModeBeforeVersion4 = transfer.IsVersionSmallerOrEqual(3);
    const bool workflowBeforeVersion2 = transfer.IsVersionSmallerOrEqual(1);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", kLightProbesTypeString);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if (lightmapsModeBeforeVersion4)
        m_LightmapsMode = 1;
    if (workflowBeforeVersion2)
        m_GIWorkflowMode = kGIWorkflowLegacy;
    // Must follow the transfer of m_GISettings, whose two enable flags it may override.
    ApplyWorkflowConversion();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

// ---------------------------------------------------------------------------
// Access

LightmapSettings& GetLightmapSettings()
{
    // Dereferences the manager directly, so callers need a context that has one. The scene
    // callbacks use the pointer form below and test it.
    return *static_cast<LightmapSettings*>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return GetManagerOfClassFromContext<LightmapSettings>(ManagerContext::kLightmapSettings);
}

GISettings& GetGISettings()
{
    return GetLightmapSettings().GetGISettings();
}

// ---------------------------------------------------------------------------
// Scene callbacks

namespace
{
bool IsAdditiveLoad(int loadingMode)
{
    return loadingMode == kLoadSceneAdditive || loadingMode == kLoadSceneAdditiveWithFlag;
}

// Returns the first settings object in the queue other than the active one, or null. The class ID
// is tested before the instance ID is resolved, and an item whose object no longer resolves is
// passed over.
LightmapSettings* FindLoadedLightmapSettings(AwakeFromLoadQueue& queue, const LightmapSettings* active)
{
    for (int group = 0; group < AwakeFromLoadQueue::kMaxQueues; ++group)
    {
        for (size_t i = 0; i < queue.GetItemCount(group); ++i)
        {
            const AwakeFromLoadQueue::Item& item = queue.GetItem(group, i);
            if (!Object::IsDerivedFromClassID(item.classID, kLightmapSettingsClassID))
                continue;
            LightmapSettings* loaded = PPtr<LightmapSettings>(item.instanceID);
            if (loaded != nullptr && loaded != active)
                return loaded;
        }
    }
    return nullptr;
}

// Moves the scene's renderers' indices to the merged positions: an index into
// the loaded scene's own list gains the active count. Any other index below the
// reserved markers (past the scene's list, or into lightmaps whose append is
// refused) names nothing of this scene: left as it is it would name another
// scene's lightmaps, so it becomes none.
uint16_t MergedIndex(uint16_t index, int offset, int loadedCount)
{
    // Both reserved markers pass through unchanged, so a renderer without a lightmap stays without
    // one.
    if (index > LightmapIndices::kLargestShifted)
        return index;
    // The sum is computed as int and cannot wrap at 16 bits; one that would land on a marker
    // becomes none. With offset 4 and count 3, index 2 becomes 6 and index 3 becomes none. With
    // count 0 every index below the markers becomes none.
    if (index < loadedCount && index + offset <= LightmapIndices::kLargestShifted)
        return static_cast<uint16_t>(index + offset);
    return LightmapIndices::kNone;
}

// Visits the renderers in the load queue rather than those of the whole scene list, so indices of
// scenes merged earlier are not shifted again.
void OffsetLoadedRendererIndices(AwakeFromLoadQueue& queue, int staticOffset, int staticCount, int dynamicOffset, int dynamicCount)
{
    if (s_LightmapRenderers == nullptr)
        return;
    for (int group = 0; group < AwakeFromLoadQueue::kMaxQueues; ++group)
    {
        for (size_t i = 0; i < queue.GetItemCount(group); ++i)
        {
            const AwakeFromLoadQueue::Item& item = queue.GetItem(group, i);
            if (!Object::IsDerivedFromClassID(item.classID, kRendererClassID))
                continue;
            Object* renderer = Object::IDToPointer(item.instanceID);
            if (renderer == nullptr)
                continue;
            // Static and dynamic indices are written back together, so both are read first and
            // remapped with their own offset and count.
            LightmapIndices indices = s_LightmapRenderers->GetLightmapIndices(*renderer);
            indices.staticIndex = MergedIndex(indices.staticIndex, staticOffset, staticCount);
            indices.dynamicIndex = MergedIndex(indices.dynamicIndex, dynamicOffset, dynamicCount);
            s_LightmapRenderers->SetLightmapIndices(*renderer, indices);
        }
    }
}

// Folds the loaded scene's settings into the active ones. The order matters: offsets are read
// while the active lists still have their old sizes, indices are moved, and then the data is
// appended. Without an active manager or a loaded settings object nothing happens. A loaded object
// with neither lightmaps nor systems leaves the indices alone but may still supply probes.
void MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr)
        return;
    LightmapSettings* loaded = FindLoadedLightmapSettings(queue, active);
    if (loaded == nullptr)
        return;
    const int loadedLightmaps = static_cast<int>(loaded->GetLightmaps().size());
    const EnlightenSceneMapping& loadedMapping = loaded->GetEnlightenSceneMapping();
    const bool hasSystems = !loadedMapping.GetSystems().empty();
    if (loadedLightmaps > 0 || hasSystems)
    {
        // A differing mode is reported but does not stop the merge; the active mode stays.
        if (loaded->GetLightmapsMode() != active->GetLightmapsMode())
        {
            WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %d. Loaded: %d. Will use: %d.",
                                 active->GetLightmapsMode(), loaded->GetLightmapsMode(), active->GetLightmapsMode())
                              .c_str());
        }
        const int lightmapOffset = static_cast<int>(active->GetLightmaps().size());
        const int atlasOffset = static_cast<int>(active->GetEnlightenSceneMapping().GetSystemAtlases().size());
        // Checked before any index moves: a refused append must leave the
        // scene's renderers as they are.
        const bool lightmapsFit = static_cast<int64_t>(lightmapOffset) + loadedLightmaps <= LightmapSettings::kMaxLightmaps;
        // A count of zero makes every static index of the scene none, which is the wanted result
        // when the append below is going to be refused.
        const int staticCount = lightmapsFit ? loadedLightmaps : 0;
        const int atlasCount = hasSystems ? static_cast<int>(loadedMapping.GetSystemAtlases().size()) : 0;
        // Every index of the scene moves or becomes none, even with nothing to
        // add: one past the scene's own lists would otherwise stay pointing
        // into the lists it is merged into.
        OffsetLoadedRendererIndices(queue, lightmapOffset, staticCount, atlasOffset, atlasCount);
        // With both lists empty before the merge, terrain indices already match their final
        // positions. Otherwise a half that adds nothing is given offset 0.
        if (lightmapOffset != 0 || atlasOffset != 0)
        {
            if (ITerrainManager* terrains = GetITerrainManager())
                terrains->OffsetLightmapIndices(queue, staticCount > 0 ? lightmapOffset : 0, atlasCount > 0 ? atlasOffset : 0);
        }
        // Runs even when the lightmaps do not fit, so that AppendLightmaps reports the refusal.
        // Realtime systems are appended regardless of that outcome.
        active->AppendLightmaps(sceneHandle, loaded->GetLightmaps());
        if (hasSystems)
            active->GetEnlightenSceneMapping().Append(sceneHandle, loadedMapping);
    }
    // The loaded scene's probes replace the active ones; a scene without probes leaves the current
    // set in use.
    if (Object* probes = loaded->GetLightProbes())
        active->SetLightProbes(probes);
    // Comes last because loadedMapping refers into this object and its lightmap list is read by
    // the append.
    DestroyObjectHighLevel(loaded);
}

// Applies an unload's remap to one index. With first 5 and delta -2, index 7 becomes 5 and index 4
// stays. Indices inside the removed range lie below first and are not changed either.
uint16_t ShiftIndex(uint16_t index, const RemapLightmapIndex& remap)
{
    if (remap.delta == 0 || index > LightmapIndices::kLargestShifted)
        return index;
    // Unsigned, so a first index of -1 matches nothing.
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(remap.first))
        return index;
    return static_cast<uint16_t>(index + remap.delta);
}
}  // namespace

// An additive load merges into the active settings, while any other load labels the current data
// with the new scene's handle. The realtime GI sync follows, so that it sees the mapping after
// that change.
void PostLoadSceneStatic_LightmapSettings(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    if (IsAdditiveLoad(loadingMode))
        MergeLightmapData(sceneHandle, queue);
    else if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetSceneHandle(sceneHandle);
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->SyncRuntimeData(sceneHandle);
}

// Removes the scene's realtime systems and baked lightmaps, then shifts the indices that pointed
// behind them. The two remaps are independent, since a scene can have either kind of data without
// the other.
void DidUnloadScene(int sceneHandle)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    RemapLightmapIndex dynamicRemap;
    const int sceneIndex = mapping.FindSceneIndex(sceneHandle);
    if (sceneIndex >= 0)
    {
        dynamicRemap = mapping.Erase(sceneIndex);
        // Done after the erase, so the realtime GI system syncs against the shortened mapping.
        if (IEnlighten* enlighten = GetIEnlighten())
            enlighten->SyncRuntimeData(std::string());
    }
    const RemapLightmapIndex staticRemap = settings->RemoveLightmaps(sceneHandle);
    // Neither list moved anything, for example when the last scene was unloaded, so the walk over
    // all renderers is saved.
    if (staticRemap.delta == 0 && dynamicRemap.delta == 0)
        return;
    if (s_LightmapRenderers != nullptr)
    {
        dynamic_array<Object*> renderers(kMemTempAlloc);
        // Unlike the load path there is no queue of affected objects here: renderers of any
        // remaining scene may point behind the removed data.
        s_LightmapRenderers->CollectSceneRenderers(renderers);
        for (Object* renderer : renderers)
        {
            if (renderer == nullptr)
                continue;
            LightmapIndices indices = s_LightmapRenderers->GetLightmapIndices(*renderer);
            indices.staticIndex = ShiftIndex(indices.staticIndex, staticRemap);
            indices.dynamicIndex = ShiftIndex(indices.dynamicIndex, dynamicRemap);
            s_LightmapRenderers->SetLightmapIndices(*renderer, indices);
        }
    }
    // Terrains receive the same two remaps, independently of whether a renderer service is
    // installed.
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->OffsetLightmapIndices(staticRemap, dynamicRemap);
}
