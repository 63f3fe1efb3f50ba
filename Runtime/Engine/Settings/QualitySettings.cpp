/*
 * Holds the quality levels and applies the chosen one to the texture, LOD and screen systems
 * through replaceable interface slots. The list starts from a built-in table of six levels, may be
 * replaced by stored data of several layouts, and is brought into range by CheckConsistency. The
 * current index comes from the saved preference on waking and from SetCurrentIndex later; both
 * then go through ApplySettings. Setters edit the current level in place: some only store the
 * value, others check the whole list and apply it. Back-buffer changes take a separate, expensive
 * path that requests the screen mode again.
 */
#include "Runtime/Engine/Settings/QualitySettings.h"

#include <algorithm>

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/SettingsManagerTransfer.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

// Each slot is tested for null before use below, so levels can be loaded, chosen and edited with
// none of these interfaces set; the matching part of the apply step is then skipped.
VEZOD_INTERFACE_SLOT(IQualityTextureSettings, s_QualityTextureSettings, GetIQualityTextureSettings, SetIQualityTextureSettings);
VEZOD_INTERFACE_SLOT(IQualityLODSettings, s_QualityLODSettings, GetIQualityLODSettings, SetIQualityLODSettings);
VEZOD_INTERFACE_SLOT(IQualityScreenModeRequest, s_QualityScreenModeRequest, GetIQualityScreenModeRequest, SetIQualityScreenModeRequest);
VEZOD_INTERFACE_SLOT(IQualityVRDeviceRecreate, s_QualityVRDeviceRecreate, GetIQualityVRDeviceRecreate, SetIQualityVRDeviceRecreate);

VEZOD_IMPLEMENT_OBJECT_CLASS(QualitySettings, kObjectClassFlagsNone)

void RegisterClass_QualitySettings()
{
    RegisterInitializeClassCallback(kQualitySettingsClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialisation, passing on the class id and the function that
// registers the class.
static CoreClassRegistration s_QualitySettingsRegistration(kQualitySettingsClassID, RegisterClass_QualitySettings);

namespace
{
typedef QualitySettings::QualitySetting Level;

// Stored values of a level and the manager's own fields are flagged 0x800 in
// type trees; readers of older data rely on the recorded flags, so they stay.
const TransferMetaFlags kLevelFieldFlags = static_cast<TransferMetaFlags>(0x800);
// Each of these two adds one bit to kLevelFieldFlags and serves a single field, softVegetation and
// shadowCascade4Split, so neither can be merged with the common flags without altering the type
// tree.
const TransferMetaFlags kSoftVegetationFlags = static_cast<TransferMetaFlags>(0x801);
const TransferMetaFlags kCascadeSplitsFlags = static_cast<TransferMetaFlags>(0x800 | 0x200000);

// Besides naming the levels, these strings are the field names under which layouts up to version 3
// stored the six levels. Changing one here would stop that data from being found.
const char* const kBuiltinNames[QualitySettings::kBuiltinLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The built-in table, one column per level.
struct BuiltinColumn
{
    int pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int blendWeights, textureQuality, anisotropicTextures, antiAliasing;
    // One column feeds three level fields, so a built-in level has all three on or all three off.
    bool softParticles, qualityExtras;  // qualityExtras: soft vegetation, realtime probes, billboards face the camera
    int vSyncCount;
    float lodBias;
    int particleRaycastBudget;
};

// Row i belongs to kBuiltinNames[i], and the values follow the member order of BuiltinColumn. Row
// 3, "Good", for example gives 2 pixel lights, 2 shadow cascades, a shadow distance of 40 and a
// vSyncCount of 1.
const BuiltinColumn kBuiltinColumns[QualitySettings::kBuiltinLevelCount] = {
    {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
    {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
    {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, 0, 0.7f, 64},
    {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
    {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
    {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
};

// Expands the table into full levels once, so that later lists are made by copying.
struct BuiltinLevels
{
    Level levels[QualitySettings::kBuiltinLevelCount];

    BuiltinLevels()
    {
        // Fields without a column, such as shadowProjection, the cascade splits and
        // maximumLODLevel, keep the default that Level itself gives them.
        for (int i = 0; i < QualitySettings::kBuiltinLevelCount; ++i)
        {
            const BuiltinColumn& c = kBuiltinColumns[i];
            Level& level = levels[i];
            level.name = kBuiltinNames[i];
            level.pixelLightCount = c.pixelLightCount;
            level.shadows = c.shadows;
            level.shadowResolution = c.shadowResolution;
            level.shadowCascades = c.shadowCascades;
            level.shadowDistance = c.shadowDistance;
            level.blendWeights = c.blendWeights;
            level.textureQuality = c.textureQuality;
            level.anisotropicTextures = c.anisotropicTextures;
            level.antiAliasing = c.antiAliasing;
            level.softParticles = c.softParticles;
            level.softVegetation = c.qualityExtras;
            level.realtimeReflectionProbes = c.qualityExtras;
            level.billboardsFaceCameraPosition = c.qualityExtras;
            level.vSyncCount = c.vSyncCount;
            level.lodBias = c.lodBias;
            level.particleRaycastBudget = c.particleRaycastBudget;
        }
    }
};

const BuiltinLevels& GetBuiltinLevels()
{
    // Built on the first call, and by one thread only even if several arrive together. It is
    // const: callers who want to edit levels need a copy, as MakeBuiltinList returns.
    static const BuiltinLevels s_Levels;
    return s_Levels;
}

std::vector<Level> MakeBuiltinList()
{
    const BuiltinLevels& builtin = GetBuiltinLevels();
    return std::vector<Level>(builtin.levels, builtin.levels + QualitySettings::kBuiltinLevelCount);
}

// The upper bound is applied last and so wins when high is below low: Clamp(4, 0, -1) gives -1.
// CheckConsistency therefore makes sure the list is not empty before clamping an index to it.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4; 3 becomes 2.
int ClampToOneTwoFour(int value)
{
    // Limiting to 1-4 first leaves 3 as the one value to correct: 0 gives 1, 3 gives 2 and 9 gives
    // 4.
    int clamped = Clamp(value, 1, 4);
    return clamped == 3 ? 2 : clamped;
}

// Rounds down to a supported sample count of 0, 2, 4 or 8. A request for 1 means none, 3 gives 2,
// 6 gives 4, and 16 gives 8.
int ClampAntiAliasing(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

float NonNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}

float ClampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Brings one level into range in place. Values already in range stay as they are, so running it
// again changes nothing. CheckConsistency calls it for every level, not just the current one.
void CheckLevel(Level& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToOneTwoFour(level.shadowCascades);
    level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
    level.shadowDistance = NonNegative(level.shadowDistance);
    level.shadowNearPlaneOffset = NonNegative(level.shadowNearPlaneOffset);
    level.blendWeights = ClampToOneTwoFour(level.blendWeights);
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 3);
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    // Written so that NaN fails the test and becomes 0 too.
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}
}  // namespace

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void QualitySettings::QualitySetting::Transfer(TransferFunction& transfer)
{
    // The calls below define the stored order, so a field moved, added or removed changes the
    // layout and calls for a new version with a branch for the old one.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kLevelFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelFieldFlags);
    transfer.Transfer(shadows, "shadows", kLevelFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelFieldFlags);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kLevelFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kLevelFieldFlags);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kCascadeSplitsFlags);
    transfer.Transfer(blendWeights, "blendWeights", kLevelFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kLevelFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kLevelFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kLevelFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kLevelFieldFlags);
    // Pads after the run of bools so that the integer that follows starts on an aligned position,
    // in writing as in reading.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kLevelFieldFlags);
    transfer.Transfer(lodBias, "lodBias", kLevelFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kLevelFieldFlags);
    transfer.Align();
    // Levels of version 1 stored a vertical-sync switch instead of a count.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Starts from the count already held, so a reader that finds no switch leaves the on or
        // off state unchanged. A stored true becomes a count of 1; the old form cannot express 2.
        bool syncToVBL = vSyncCount != 0;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
}

// The stored forms before version 5 are read only by the tolerant reader; the
// other kinds always see the current layout, where these tests are false.
template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kLevelFieldFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kLevelFieldFlags);

    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // One default level per target, and the editor's choice; the player
        // takes the standalone default.
        int32_t standalone = 3, webPlayer = 3, mobile = 2;
        // Of these three only the standalone value is used afterwards. The initial 3 is what
        // remains if the reader does not fill it in.
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        // Read into m_CurrentQuality only to be replaced by the next line; swapping the two would
        // make the editor's choice the current level.
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = standalone;

        if (transfer.IsVersionSmallerOrEqual(3))
        {
            // Six fixed levels stored as one field each, over the built-in values.
            std::vector<Level> levels = MakeBuiltinList();
            // Reading over the built-in values means that a field the old data lacks keeps the
            // value of the built-in level at the same position.
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                transfer.Transfer(levels[i], kBuiltinNames[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // Overrides whatever the level default is for data of version 2 or older, so those
                // levels all end up with projection 0.
                for (Level& level : levels)
                    level.shadowProjection = 0;
            }
            // Replaces the list read above, since data this old has its levels in the six fixed
            // fields instead.
            m_QualitySettings = levels;
        }
        // Only a list of exactly six is taken to be the built-in set and given its names; a list
        // of any other length keeps the names it was read with.
        if (m_QualitySettings.size() == static_cast<size_t>(kBuiltinLevelCount))
        {
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                m_QualitySettings[i].name = kBuiltinNames[i];
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

VEZOD_IMPLEMENT_SETTINGS_MANAGER_SERIALIZE(QualitySettings)

// ---------------------------------------------------------------------------

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QualitySettings(MakeBuiltinList()), m_StrippedMaximumLODLevel(0), m_CurrentQuality(5)
{
}

QualitySettings::~QualitySettings() {}

// Takes the level list by move and checks nothing. Until CheckConsistency has run the index may
// lie outside the list, which GetCurrent and CurrentLevel allow for.
void QualitySettings::SetStoredFields(StoredFields&& fields)
{
    m_QualitySettings = std::move(fields.levels);
    m_StrippedMaximumLODLevel = fields.strippedMaximumLODLevel;
    m_CurrentQuality = fields.currentQuality;
}

// An index outside 0-5 gives the nearest built-in level, so the returned reference is valid for
// any argument and lasts until the program ends.
const QualitySettings::QualitySetting& QualitySettings::GetBuiltinLevel(int index)
{
    return GetBuiltinLevels().levels[Clamp(index, 0, kBuiltinLevelCount - 1)];
}

// An index outside the list yields a shared level with default values, so callers need no check.
// Otherwise the reference points into the list and is valid only until the list is replaced or
// resized.
const QualitySettings::QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting s_Default;
    if (m_CurrentQuality < 0 || m_CurrentQuality >= static_cast<int>(m_QualitySettings.size()))
        return s_Default;
    return m_QualitySettings[m_CurrentQuality];
}

// The writable counterpart of GetCurrent. It returns null instead of the shared default, which
// must not be edited, and the setters then do nothing.
QualitySettings::QualitySetting* QualitySettings::CurrentLevel()
{
    if (m_CurrentQuality < 0 || m_CurrentQuality >= static_cast<int>(m_QualitySettings.size()))
        return nullptr;
    return &m_QualitySettings[m_CurrentQuality];
}

// Names come in list order, so a position in the result can be passed to SetCurrentIndex.
std::vector<std::string> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const Level& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    m_QualitySettings = MakeBuiltinList();
    // The last of the six built-in levels, "Fantastic", as in the constructor.
    m_CurrentQuality = 5;
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // An empty list gets one level, a copy of the built-in "Good". This has to come before the
    // index is clamped, because with no levels the upper bound would be -1.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinLevel(3));
    for (Level& level : m_QualitySettings)
        CheckLevel(level);
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, static_cast<int>(m_QualitySettings.size()) - 1);
}

// The saved preference wins over the stored index, which serves only as the fallback when nothing
// is saved. A preference beyond the list selects the last level: 7 with six levels gives 5. The
// corrected index is not written back.
void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    int index = PlayerPrefs::GetInt(kPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = index < 0 ? 0 : std::min(index, static_cast<int>(m_QualitySettings.size()) - 1);
    // Passing false leaves the screen mode alone, so the previous index of -1 plays no part here.
    ApplySettings(-1, false);
}

// Clamps the index, saves it as the preference and applies the level. With six levels, 9 selects
// and saves 5.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensiveChanges)
{
    int count = static_cast<int>(m_QualitySettings.size());
    int newIndex = index < 0 ? 0 : std::min(index, count - 1);
    // Taken before the index changes, because ApplySettings compares the old level with the new
    // one to decide whether the back buffer is affected.
    int previous = m_CurrentQuality;
    m_CurrentQuality = newIndex;
    PlayerPrefs::SetInt(kPreferenceKey, newIndex);
    ApplySettings(previous, applyExpensiveChanges);
}

// Matches the name exactly, including case. If several levels share it the first is chosen; if
// none has it, nothing is changed or saved and the result is false.
bool QualitySettings::SetCurrent(const std::string& name, bool applyExpensiveChanges)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        if (m_QualitySettings[i].name == name)
        {
            SetCurrentIndex(static_cast<int>(i), applyExpensiveChanges);
            return true;
        }
    }
    return false;
}

// Texture and LOD settings are passed on at every call. The back buffer is touched only when
// expensive changes are allowed and the two levels differ in anti-aliasing or vertical sync.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const Level& level = GetCurrent();
    if (s_QualityTextureSettings != nullptr)
    {
        s_QualityTextureSettings->SetAnisoLimit(level.anisotropicTextures);
        s_QualityTextureSettings->SetMasterTextureLimit(level.textureQuality, true);
    }
    if (s_QualityLODSettings != nullptr)
    {
        int maximumLOD = level.maximumLODLevel;
        // While the world is playing, the stripped level is a lower limit: with 0 in the quality
        // level and 2 stripped, 2 is passed on. Otherwise the level's own value is used.
        if (IsWorldPlaying())
            maximumLOD = std::max(maximumLOD, static_cast<int>(m_StrippedMaximumLODLevel));
        s_QualityLODSettings->SetLODBias(level.lodBias);
        s_QualityLODSettings->SetMaximumLODLevel(maximumLOD);
    }

    if (!applyExpensiveChanges)
        return;
    // Without a valid previous level the back buffer's state is unknown, so it
    // is requested again rather than left as it may be.
    bool knownPrevious = previousIndex >= 0 && previousIndex < static_cast<int>(m_QualitySettings.size());
    // With the built-in levels, "Good" to "Beautiful" raises anti-aliasing from 0 to 2 and makes
    // the request, while "Beautiful" to "Fantastic" has 2 samples and a vSyncCount of 1 on both
    // sides and does not.
    if (!knownPrevious || m_QualitySettings[previousIndex].antiAliasing != level.antiAliasing ||
        m_QualitySettings[previousIndex].vSyncCount != level.vSyncCount)
        ApplyExpensiveSettings();
}

// Asks for the current screen mode once more, and for a new VR device only when the player
// settings are loaded and support virtual reality.
void QualitySettings::ApplyExpensiveSettings()
{
    if (s_QualityScreenModeRequest != nullptr)
        s_QualityScreenModeRequest->RequestCurrentScreenModeAgain();
    PlayerSettings* player = GetPlayerSettingsPtr();
    if (s_QualityVRDeviceRecreate != nullptr && player != nullptr && player->virtualRealitySupported)
        s_QualityVRDeviceRecreate->RequestVRDeviceRecreate();
}

// ---------------------------------------------------------------------------
// Setters

void QualitySettings::CheckAndApply()
{
    // Checking comes first so that the interfaces receive values in range rather than the raw
    // argument a setter has just stored.
    CheckConsistency();
    ApplySettings(-1, false);
}

// For anti-aliasing and vertical sync, which ApplySettings does not hand to the texture or LOD
// interface. It skips those interfaces and makes the screen mode request directly.
void QualitySettings::CheckAndApplyExpensive()
{
    CheckConsistency();
    ApplyExpensiveSettings();
}

void QualitySettings::SetPixelLightCount(int count)
{
    if (Level* level = CurrentLevel())
        level->pixelLightCount = count;
}

void QualitySettings::SetShadowProjection(int projection)
{
    // This setter and the shadow setters below limit the value themselves, since they store it
    // without running CheckConsistency or applying anything.
    if (Level* level = CurrentLevel())
        level->shadowProjection = Clamp(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    if (Level* level = CurrentLevel())
        level->shadowCascades = ClampToOneTwoFour(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    if (Level* level = CurrentLevel())
        level->shadowDistance = NonNegative(distance);
}

// Has the same effect as SetShadowDistance: the level keeps the new distance until it is set
// again.
void QualitySettings::SetShadowDistanceTemporarily(float distance)
{
    SetShadowDistance(distance);
}

void QualitySettings::SetShadowNearPlaneOffset(float offset)
{
    if (Level* level = CurrentLevel())
        level->shadowNearPlaneOffset = NonNegative(offset);
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    // CheckLevel does not cover the splits, so the 0-1 limit is applied here.
    if (Level* level = CurrentLevel())
        level->shadowCascade2Split = ClampUnit(split);
}

void QualitySettings::SetShadowCascade4Split(const Vector3f& splits)
{
    // Each component is limited on its own: (-0.1, 0.5, 1.4) is stored as (0, 0.5, 1).
    if (Level* level = CurrentLevel())
        level->shadowCascade4Split = Vector3f(ClampUnit(splits.x), ClampUnit(splits.y), ClampUnit(splits.z));
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    if (Level* level = CurrentLevel())
        level->softVegetation = enabled;
}

void QualitySettings::SetSoftParticles(bool enabled)
{
    if (Level* level = CurrentLevel())
        level->softParticles = enabled;
}

void QualitySettings::SetRealtimeReflectionProbes(bool enabled)
{
    if (Level* level = CurrentLevel())
        level->realtimeReflectionProbes = enabled;
}

void QualitySettings::SetBillboardsFaceCameraPosition(bool enabled)
{
    if (Level* level = CurrentLevel())
        level->billboardsFaceCameraPosition = enabled;
}

namespace
{
// Stores a changed value; true when it changed. Floats compare with !=, so a
// NaN always counts as a change.
template<class T>
bool StoreIfChanged(T& field, T value)
{
    if (!(field != value))
        return false;
    field = value;
    return true;
}
}  // namespace

// The raw count is compared and stored, then limited by the check. A count of 5 ends as 2, and
// asking for 5 again differs from 2 and so repeats the screen mode request.
void QualitySettings::SetVSyncCount(int count)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->vSyncCount, static_cast<int32_t>(count)))
        CheckAndApplyExpensive();
}

// Works like SetVSyncCount; the check rounds the samples down, so 3 is stored and then becomes 2.
// Setting the value already held costs nothing.
void QualitySettings::SetAntiAliasing(int samples)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->antiAliasing, static_cast<int32_t>(samples)))
        CheckAndApplyExpensive();
}

void QualitySettings::SetAnisotropicTextures(int mode)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->anisotropicTextures, static_cast<int32_t>(mode)))
        CheckAndApply();
}

// A NaN passes the change test, is stored, and is then turned into 0 by CheckLevel before the LOD
// interface sees it.
void QualitySettings::SetLODBias(float bias)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->lodBias, bias))
        CheckAndApply();
}

void QualitySettings::SetMaximumLODLevel(int maximum)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->maximumLODLevel, static_cast<int32_t>(maximum)))
        CheckAndApply();
}

void QualitySettings::SetParticleRaycastBudget(int budget)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->particleRaycastBudget, static_cast<int32_t>(budget)))
        CheckAndApply();
}

// The check turns unsupported counts into 1, 2 or 4, so a request for 3 leaves 2.
void QualitySettings::SetBlendWeights(int weights)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->blendWeights, static_cast<int32_t>(weights)))
        CheckAndApply();
}

// Stored as textureQuality, limited to 0-10 by the check, and then handed to the texture interface
// by ApplySettings.
void QualitySettings::SetMasterTextureLimit(int limit)
{
    Level* level = CurrentLevel();
    if (level != nullptr && StoreIfChanged(level->textureQuality, static_cast<int32_t>(limit)))
        CheckAndApply();
}

// Can be called while no quality settings are loaded; the distance is then that of a
// default-constructed level.
float QualitySettings::GetShadowDistanceForRendering()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().shadowDistance : QualitySetting().shadowDistance;
}

// ---------------------------------------------------------------------------

QualitySettings* GetQualitySettingsPtr()
{
    return GetManagerOfClassFromContext<QualitySettings>(ManagerContext::kQualitySettings);
}

// The manager must exist, as the pointer is dereferenced without a test. Code that may run before
// it is loaded should use GetQualitySettingsPtr and check for null.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}
