/*
 * Checks the list of quality levels: its stored forms, the built-in table, the limits put on each
 * field and what applying a level passes on to other subsystems. The fixture swaps four
 * process-wide interfaces for one recorder, which writes into a shared record that the tests
 * compare. The chosen level is also kept as a player preference that overrides the stored index on
 * loading, so preferences are wiped around each fixture test. The last part describes older
 * layouts as small structs and has the tolerant reader convert them into the current object.
 */
#include "Runtime/Engine/Settings/QualitySettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef QualitySettings::QualitySetting Level;

// What applying a level handed to the other subsystems.
struct SinkRecord
{
    // The starting values of -1 are ones the tests do not expect from an applied level, so a sink
    // that was not called is noticed.
    int anisoLimit = -1;
    int masterTextureLimit = -1;
    float lodBias = -1.0f;
    int maximumLODLevel = -1;
    int screenRequests = 0;
    int vrRecreates = 0;
};
// Global, so the recorder itself holds no state; SetUp puts it back to its starting values before
// each fixture test.
SinkRecord g_Sinks;

// Stands in for the texture system, the LOD group manager, the screen manager
// and the VR device, recording what an applied level hands them.
class RecordingSinks : public IQualityTextureSettings,
                       public IQualityLODSettings,
                       public IQualityScreenModeRequest,
                       public IQualityVRDeviceRecreate
{
public:
    void SetAnisoLimit(int mode) override { g_Sinks.anisoLimit = mode; }
    // The second argument is dropped; the tests look at the limit alone.
    void SetMasterTextureLimit(int limit, bool) override { g_Sinks.masterTextureLimit = limit; }
    void SetLODBias(float bias) override { g_Sinks.lodBias = bias; }
    void SetMaximumLODLevel(int level) override { g_Sinks.maximumLODLevel = level; }
    // Counted and not just flagged, so a test can tell one request from two and show that an
    // unchanged value adds none.
    void RequestCurrentScreenModeAgain() override { ++g_Sinks.screenRequests; }
    void RequestVRDeviceRecreate() override { ++g_Sinks.vrRecreates; }
};

// Installs the recorder for one test and afterwards puts back the interfaces that were there. The
// settings are a member and so are made before SetUp runs; what their construction does is not
// part of the record.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A quality preference left by an earlier test would replace the index as soon as the
        // settings awake.
        PlayerPrefs::DeleteAll();
        g_Sinks = SinkRecord();
        // Has to be read before the four setters below, or the recorder itself would be saved and
        // put back later.
        m_Previous = {GetIQualityTextureSettings(), GetIQualityLODSettings(), GetIQualityScreenModeRequest(),
                      GetIQualityVRDeviceRecreate()};
        SetIQualityTextureSettings(&m_Recorder);
        SetIQualityLODSettings(&m_Recorder);
        SetIQualityScreenModeRequest(&m_Recorder);
        SetIQualityVRDeviceRecreate(&m_Recorder);
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the interfaces no longer point at the
        // recorder when it goes.
        SetIQualityTextureSettings(m_Previous.textures);
        SetIQualityLODSettings(m_Previous.lods);
        SetIQualityScreenModeRequest(m_Previous.screen);
        SetIQualityVRDeviceRecreate(m_Previous.vr);
        // Restored here as well as in the test that changes it, in case that test stops halfway.
        SetIsWorldPlaying(true);
        PlayerPrefs::DeleteAll();
    }

    ScopedManager<QualitySettings> m_Settings;
    RecordingSinks m_Recorder;
    struct
    {
        IQualityTextureSettings* textures;
        IQualityLODSettings* lods;
        IQualityScreenModeRequest* screen;
        IQualityVRDeviceRecreate* vr;
    } m_Previous = {};
};

// Version 5 with two levels, field by field.
std::vector<uint8_t> HandWrittenQualitySettings(bool bigEndian)
{
    StoredFields stored(bigEndian);
    // The current index comes first, then the number of levels that follow. Index 1 therefore
    // selects the second level, "High".
    stored.I32(1).I32(2);
    // "Low": 1 pixel light, shadows 1, resolution 2, projection 0, cascades 2,
    // distance 25, near offset 3, 2-split 0.25, 4-split (0.1, 0.3, 0.6),
    // blend weights 2, texture quality 1, anisotropic 1, anti-aliasing 4,
    // soft particles, no soft vegetation, realtime probes, no billboard facing,
    // vSync 2, LOD bias 0.5, maximum LOD 1, raycast budget 32.
    stored.Str("Low").I32(1).I32(1).I32(2).I32(0).I32(2).F32(25.0f).F32(3.0f).F32(0.25f);
    // The three fractions of the four-way split are stored as a vector between the two-way split
    // and the blend weights.
    stored.F32(0.1f).F32(0.3f).F32(0.6f).I32(2).I32(1).I32(1).I32(4);
    stored.Bool(true).Bool(false).Bool(true).Bool(false).Align();
    stored.I32(2).F32(0.5f).I32(1).I32(32).Align();
    stored.Str("High").I32(4).I32(2).I32(3).I32(1).I32(4).F32(150.0f).F32(2.0f).F32(1.0f / 3.0f);
    // 1/15, 3/15 and 7/15: the steps double from 1/15 to 2/15 to 4/15, which leaves 8/15 up to 1.
    // These are also the values the built-in levels carry.
    stored.F32(1.0f / 15.0f).F32(0.2f).F32(7.0f / 15.0f).I32(4).I32(0).I32(2).I32(8);
    stored.Bool(true).Bool(true).Bool(true).Bool(true).Align();
    stored.I32(1).F32(2.0f).I32(0).I32(4096).Align();
    // The stripped maximum LOD level belongs to the whole object and not to a level, so it follows
    // the list once.
    stored.I32(3);
    return stored.Bytes();
}

// GetParam() is true for big-endian; the tests for older layouts further down use the same fixture
// and so also run in both orders.
class QualitySettingsStoredForm : public BothByteOrders
{
};
}  // namespace

// The cascade counts, blend weights and anti-aliasing values in the bytes are all ones that the
// consistency check leaves alone, so nothing is snapped on the way and the written bytes can equal
// those read.
TEST_P(QualitySettingsStoredForm, HandWrittenLevelsReadAndWriteBackTheSameBytes)
{
    const bool bigEndian = GetParam();
    const std::vector<uint8_t> bytes = HandWrittenQualitySettings(bigEndian);
    ScopedManager<QualitySettings> settings;
    StreamedReadOutcome outcome = ReadStored(*settings, bytes, bigEndian);
    ASSERT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(outcome.consumed, bytes.size());
    EXPECT_EQ(settings->GetCurrentIndex(), 1);
    EXPECT_EQ(settings->GetStrippedMaximumLODLevel(), 3);
    ASSERT_EQ(settings->GetQualitySettingsCount(), 2);
    const Level& low = settings->GetQualitySettings()[0];
    EXPECT_EQ(low.name, "Low");
    EXPECT_EQ(low.shadowResolution, 2);
    EXPECT_EQ(low.shadowProjection, 0);
    EXPECT_FLOAT_EQ(low.shadowCascade4Split.y, 0.3f);
    EXPECT_EQ(low.antiAliasing, 4);
    EXPECT_TRUE(low.softParticles);
    EXPECT_FALSE(low.softVegetation);
    EXPECT_TRUE(low.realtimeReflectionProbes);
    EXPECT_EQ(low.vSyncCount, 2);
    EXPECT_FLOAT_EQ(low.lodBias, 0.5f);
    EXPECT_EQ(low.particleRaycastBudget, 32);
    // Ties the index to the list: index 1 has to give the second level and not the first.
    EXPECT_EQ(settings->GetCurrent().name, "High");
    EXPECT_EQ(settings->GetQualitySettingsNames(), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(WriteStored(*settings, bigEndian), bytes);
}

INSTANTIATE_TEST_SUITE_P(Player, QualitySettingsStoredForm, ::testing::Bool(), ByteOrderName);

// Compares the built-in levels with a table written out a second time, so a change to a default
// has to be made in both places on purpose. Floats are compared exactly, since both sides come
// from the same constants.
TEST(QualitySettingsBuiltin, TheSixLevelsHoldTheirTable)
{
    struct Row
    {
        const char* name;
        int pixelLights, shadows, cascades;
        float distance;
        int blendWeights, antiAliasing, vSync;
        float lodBias;
        int budget;
        bool softParticles, softVegetation;
    };
    const Row rows[] = {
        {"Fastest", 0, 0, 1, 15.0f, 1, 0, 0, 0.3f, 4, false, false},
        {"Fast", 0, 0, 1, 20.0f, 2, 0, 0, 0.4f, 16, false, false},
        {"Simple", 1, 1, 1, 20.0f, 2, 0, 0, 0.7f, 64, false, false},
        {"Good", 2, 2, 2, 40.0f, 2, 0, 1, 1.0f, 256, false, true},
        {"Beautiful", 3, 2, 2, 70.0f, 4, 2, 1, 1.5f, 1024, true, true},
        {"Fantastic", 4, 2, 4, 150.0f, 4, 2, 1, 2.0f, 4096, true, true},
    };
    for (int i = 0; i < 6; ++i)
    {
        const Level& level = QualitySettings::GetBuiltinLevel(i);
        const Row& row = rows[i];
        // Adds the level's name to each failure inside the loop, which would otherwise not say
        // which row failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(level.name, row.name);
        EXPECT_EQ(level.pixelLightCount, row.pixelLights);
        EXPECT_EQ(level.shadows, row.shadows);
        EXPECT_EQ(level.shadowCascades, row.cascades);
        EXPECT_EQ(level.shadowDistance, row.distance);
        EXPECT_EQ(level.blendWeights, row.blendWeights);
        EXPECT_EQ(level.antiAliasing, row.antiAliasing);
        EXPECT_EQ(level.vSyncCount, row.vSync);
        EXPECT_EQ(level.lodBias, row.lodBias);
        EXPECT_EQ(level.particleRaycastBudget, row.budget);
        EXPECT_EQ(level.softParticles, row.softParticles);
        EXPECT_EQ(level.softVegetation, row.softVegetation);
        // From here on the values are the same for all six levels and so are not in the table.
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.shadowCascade2Split, 1.0f / 3.0f);
        EXPECT_EQ(level.shadowCascade4Split.x, 1.0f / 15.0f);
        EXPECT_EQ(level.shadowCascade4Split.z, 7.0f / 15.0f);
    }
    // Texture quality is 1 on the lowest level and 0 on the next, so the lowest is the one with
    // the higher limit.
    EXPECT_EQ(QualitySettings::GetBuiltinLevel(1).textureQuality, 0);
    EXPECT_EQ(QualitySettings::GetBuiltinLevel(0).textureQuality, 1);
}

// The list is emptied first, so the six levels must come from Reset. Had it left the list empty,
// the consistency check would have filled in a single "Good", as the next test shows.
TEST_F(QualitySettingsTest, ResetThenCheckGivesSixLevelsAtFantastic)
{
    m_Settings->m_QualitySettings.clear();
    m_Settings->Reset();
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetQualitySettingsCount(), 6);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    EXPECT_EQ(m_Settings->GetCurrent().name, "Fantastic");
}

// Two separate protections are checked. Asking for the current level of an empty list gives a
// default level even though the index is 4. The consistency check then adds one copy of the
// built-in level 3 and pulls the index from 4 down to 0.
TEST_F(QualitySettingsTest, AnEmptyListBecomesOneCopyOfGood)
{
    m_Settings->m_QualitySettings.clear();
    m_Settings->m_CurrentQuality = 4;
    EXPECT_EQ(m_Settings->GetCurrent().name, "Fastest") << "an empty list reads as a default level, never past the list";
    m_Settings->CheckConsistency();
    ASSERT_EQ(m_Settings->GetQualitySettingsCount(), 1);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
    const Level& level = m_Settings->GetCurrent();
    EXPECT_EQ(level.name, "Good");
    EXPECT_EQ(level.pixelLightCount, 2);
    EXPECT_EQ(level.shadowDistance, 40.0f);
    EXPECT_EQ(level.vSyncCount, 1);
}

// One level with nearly every field out of range is repaired in a single call. Counts and
// distances below zero become 0, values above a fixed range stop at its top, and those with a set
// of permitted values snap down to the next one, as anti-aliasing does from 6 to 4.
TEST_F(QualitySettingsTest, CheckConsistencyBringsEveryFieldIntoRange)
{
    Level level;
    level.pixelLightCount = -3;
    level.shadows = 5;
    level.shadowResolution = -1;
    level.shadowProjection = 4;
    level.shadowCascades = 3;
    level.shadowDistance = -5.0f;
    level.shadowNearPlaneOffset = -1.0f;
    level.shadowCascade2Split = 7.0f;
    level.blendWeights = 0;
    level.textureQuality = 11;
    level.anisotropicTextures = 5;
    level.antiAliasing = 6;
    level.vSyncCount = 5;
    // NaN compares false with everything, so it can slip through a plain range test; it is
    // expected to end as 0.
    level.lodBias = std::numeric_limits<float>::quiet_NaN();
    level.maximumLODLevel = 9;
    level.particleRaycastBudget = -7;
    m_Settings->m_QualitySettings = {level};
    // The list has one entry, so index 3 points past its end and must come back as 0.
    m_Settings->m_CurrentQuality = 3;
    m_Settings->CheckConsistency();
    const Level& checked = m_Settings->GetQualitySettings()[0];
    EXPECT_EQ(checked.pixelLightCount, 0);
    EXPECT_EQ(checked.shadows, 2);
    EXPECT_EQ(checked.shadowResolution, 0);
    EXPECT_EQ(checked.shadowProjection, 1);
    EXPECT_EQ(checked.shadowCascades, 2);
    EXPECT_EQ(checked.shadowDistance, 0.0f);
    EXPECT_EQ(checked.shadowNearPlaneOffset, 0.0f);
    EXPECT_EQ(checked.shadowCascade2Split, 7.0f) << "not clamped here";
    EXPECT_EQ(checked.blendWeights, 1);
    EXPECT_EQ(checked.textureQuality, 10);
    EXPECT_EQ(checked.anisotropicTextures, 3);
    EXPECT_EQ(checked.antiAliasing, 4);
    EXPECT_EQ(checked.vSyncCount, 2);
    EXPECT_EQ(checked.lodBias, 0.0f);
    EXPECT_EQ(checked.maximumLODLevel, 7);
    EXPECT_EQ(checked.particleRaycastBudget, -7) << "not clamped";
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);

    // The snapping tables of anti-aliasing, cascades and blend weights.
    const int samples[][2] = {{-1, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {64, 8}};
    // Anti-aliasing permits 0, 2, 4 and 8 and rounds down: 7 gives 4, 1 gives 0, and anything
    // above 8, such as 64, gives 8.
    for (const auto& c : samples)
    {
        m_Settings->m_QualitySettings[0].antiAliasing = c[0];
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetQualitySettings()[0].antiAliasing, c[1]) << c[0];
    }
    // Cascades and blend weights share one rule and one table. They differ from anti-aliasing in
    // the lower end: the smallest result is 1, so 0 and -2 both become 1, while 3 becomes 2 and 9
    // becomes 4.
    const int oneTwoFour[][2] = {{-2, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {9, 4}};
    for (const auto& c : oneTwoFour)
    {
        m_Settings->m_QualitySettings[0].shadowCascades = c[0];
        m_Settings->m_QualitySettings[0].blendWeights = c[0];
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetQualitySettings()[0].shadowCascades, c[1]) << c[0];
        EXPECT_EQ(m_Settings->GetQualitySettings()[0].blendWeights, c[1]) << c[0];
    }
}

// The preference wins over the index in the object but is limited to the six levels, so 9 selects
// 5 and -3 selects 0. The preference itself keeps the value it had, in contrast to
// SetCurrentIndex.
TEST_F(QualitySettingsTest, TheStoredPreferenceIsLimitedToTheList)
{
    const int cases[][2] = {{9, 5}, {-3, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        PlayerPrefs::SetInt("VezodGraphicsQuality", c[0]);
        m_Settings->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), c[1]) << c[0];
        EXPECT_EQ(PlayerPrefs::GetInt("VezodGraphicsQuality", 99), c[0]) << "awaking does not write the preference";
    }
    PlayerPrefs::DeleteKey("VezodGraphicsQuality");
    // Set directly, without SetCurrentIndex, which would write the preference that has just been
    // deleted.
    m_Settings->m_CurrentQuality = 4;
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 4) << "without the preference the stored index stays";
    // Awaking also applies the level. The LOD bias of 1.5 is that of level 4, "Beautiful", in the
    // built-in table.
    EXPECT_EQ(g_Sinks.anisoLimit, 2);
    EXPECT_EQ(g_Sinks.masterTextureLimit, 0);
    EXPECT_EQ(g_Sinks.lodBias, 1.5f);
}

TEST_F(QualitySettingsTest, SettingTheIndexLimitsItAndWritesThePreference)
{
    m_Settings->SetCurrentIndex(-1, false);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
    // What gets stored is the limited index, 0, and not the -1 that was asked for; in the same way
    // 100 is stored as 5. The fallback of 99 would show if nothing had been written.
    EXPECT_EQ(PlayerPrefs::GetInt("VezodGraphicsQuality", 99), 0);
    m_Settings->SetCurrentIndex(100, false);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("VezodGraphicsQuality", 99), 5);
    EXPECT_TRUE(m_Settings->SetCurrent("Simple", false));
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 2);
    // A name that is not found returns false and leaves the index at 2, where the successful call
    // put it.
    EXPECT_FALSE(m_Settings->SetCurrent("simple", false)) << "names match byte for byte";
    EXPECT_FALSE(m_Settings->SetCurrent("Simple ", false));
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 2);
}

// Going from 2 to 3 keeps anti-aliasing at 0 but raises vSync from 0 to 1, which is enough for a
// request. Going from 4 to 5 leaves both at 2 and 1. With the second argument false, even the step
// from anti-aliasing 2 to 0 requests nothing.
TEST_F(QualitySettingsTest, OnlyAntiAliasingOrVSyncChangesReRequestTheScreenMode)
{
    struct Case
    {
        int from, to;
        bool expensive;
        int requests;
    };
    // 4 (Beautiful, AA 2) to 3 (Good, AA 0); 4 to 5 differ only in lighting, LOD and budget.
    const Case cases[] = {{4, 3, true, 1}, {4, 3, false, 0}, {4, 5, true, 0}, {2, 3, true, 1}};
    for (const Case& c : cases)
    {
        m_Settings->SetCurrentIndex(c.from, false);
        // Cleared after moving to the starting level, so that the count covers the step under test
        // and nothing before it.
        g_Sinks.screenRequests = 0;
        m_Settings->SetCurrentIndex(c.to, c.expensive);
        EXPECT_EQ(g_Sinks.screenRequests, c.requests) << c.from << " to " << c.to;
        EXPECT_EQ(g_Sinks.vrRecreates, 0) << "no player settings asking for VR";
    }
}

// The stripped level acts as a lower bound while the world is playing: the current level asks for
// 0 and the bound is 2, so 2 is applied. When it is not playing, the level's own 0 is passed on.
TEST_F(QualitySettingsTest, WhilePlayingTheStrippedLODLevelIsTheLeastApplied)
{
    m_Settings->m_StrippedMaximumLODLevel = 2;
    SetIsWorldPlaying(false);
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(g_Sinks.maximumLODLevel, 0);
    SetIsWorldPlaying(true);
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(g_Sinks.maximumLODLevel, 2);
}

TEST_F(QualitySettingsTest, SettersClampAndApply)
{
    // The value is limited before it is stored, so 6 becomes 4. The current level starts at 2, so
    // this is a real change and asks for the screen mode once.
    m_Settings->SetAntiAliasing(6);
    EXPECT_EQ(m_Settings->GetCurrent().antiAliasing, 4);
    EXPECT_EQ(g_Sinks.screenRequests, 1);
    m_Settings->SetAntiAliasing(4);
    EXPECT_EQ(g_Sinks.screenRequests, 1) << "an unchanged value applies nothing";
    m_Settings->SetVSyncCount(5);
    EXPECT_EQ(m_Settings->GetCurrent().vSyncCount, 2);
    EXPECT_EQ(g_Sinks.screenRequests, 2);
    m_Settings->SetShadowCascades(3);
    EXPECT_EQ(m_Settings->GetCurrent().shadowCascades, 2);
    // The setter limits the split to 1, although CheckConsistency lets a split of 7 stand.
    m_Settings->SetShadowCascade2Split(1.5f);
    EXPECT_EQ(m_Settings->GetCurrent().shadowCascade2Split, 1.0f);
    // Each component is limited on its own: -1 becomes 0, 0.5 stays and 2 becomes 1.
    m_Settings->SetShadowCascade4Split(Vector3f(-1.0f, 0.5f, 2.0f));
    EXPECT_EQ(m_Settings->GetCurrent().shadowCascade4Split, Vector3f(0.0f, 0.5f, 1.0f));
    m_Settings->SetShadowDistance(-4.0f);
    // The static function looks for the manager in its slot. The fixture's settings are not placed
    // there, so the distance just set on them must not appear in the answer.
    EXPECT_EQ(QualitySettings::GetShadowDistanceForRendering(), QualitySettings::QualitySetting().shadowDistance)
        << "without a manager in its slot the default level's distance";
    EXPECT_EQ(m_Settings->GetCurrent().shadowDistance, 0.0f);
    m_Settings->SetLODBias(0.75f);
    EXPECT_EQ(g_Sinks.lodBias, 0.75f);
    m_Settings->SetMasterTextureLimit(20);
    EXPECT_EQ(m_Settings->GetCurrent().textureQuality, 10);
    EXPECT_EQ(g_Sinks.masterTextureLimit, 10);
    m_Settings->SetShadowProjection(-2);
    EXPECT_EQ(m_Settings->GetCurrent().shadowProjection, 0);
}

// The bytes describe two levels with index 1. Finding six levels and index 5 afterwards shows that
// the half that could be read did not replace the list.
TEST_F(QualitySettingsTest, TruncatedDataKeepsTheDefaults)
{
    std::vector<uint8_t> bytes = HandWrittenQualitySettings(false);
    bytes.resize(bytes.size() / 2);
    LogCapture log;
    EXPECT_TRUE(ReadStored(*m_Settings, bytes, false).outOfBounds);
    EXPECT_EQ(m_Settings->GetQualitySettingsCount(), 6);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    EXPECT_EQ(m_Settings->GetQualitySettings()[3].name, "Good");
}

// ---------------------------------------------------------------------------
// Older stored forms, read by the tolerant reader.

namespace
{
// A level as older data stored it; fields it lacks keep the new record's values.
// The layout is a type parameter: type trees describe an array from a default
// element, so every element of one array has the same layout.
template<int kVersion, bool kStoresSync>
struct OldLevelLayout
{
    std::string name;
    int32_t pixelLightCount = 0;
    // Used by level version 1; the current record has a vSync count in its place.
    bool syncToVBL = false;

    // The same type name for every instantiation, so the layouts differ in version and fields and
    // not in name.
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The level has a version of its own, separate from that of the object that holds the
        // list.
        transfer.SetVersion(kVersion);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        if (kStoresSync)
            transfer.Transfer(syncToVBL, "syncToVBL");
    }
};
typedef OldLevelLayout<2, false> OldLevel;

// The parameter hides the Level alias from the top of the file: inside this template it stands for
// an old layout.
template<class Level>
struct QualityVersion4Layout
{
    std::vector<Level> levels;
    bool storesStandalone = true;
    // The three numbers differ from one another, so the resulting index shows which field it was
    // taken from.
    int32_t standalone = 1;
    int32_t editor = 4;
    int32_t stripped = 2;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        // A switch at run time is enough here, because this struct is not an array element and its
        // layout may vary from one object to the next.
        if (storesStandalone)
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};
typedef QualityVersion4Layout<OldLevel> QualityVersion4;

// In this form a level is a named field of its own and not an entry in a list. Only "Good" is
// stored; the others have to come from the built-in table.
struct QualityVersion3
{
    // Variable, so the same struct can also claim to be version 2, which is converted differently.
    int version = 3;
    OldLevel good;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(good, "Good");
        // Becomes the current index after reading.
        int32_t standalone = 2;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    }
};

// Supplies the root type name, so the tests below pass just their layout and the byte order.
template<class Layout>
void ReadOldLayout(QualitySettings& settings, Layout& layout, bool bigEndian)
{
    ReadOlderLayout(settings, layout, "QualitySettings", bigEndian);
}
}  // namespace

// A list of exactly six takes the built-in names by position but keeps its own values: entry 4
// becomes "Beautiful" and still has 14 pixel lights. The index comes from the standalone default,
// 1, and not from the editor's 4.
TEST_P(QualitySettingsStoredForm, VersionFourRenamesSixLevelsAndTakesTheStandaloneDefault)
{
    QualityVersion4 old;
    for (int i = 0; i < 6; ++i)
    {
        OldLevel level;
        level.name = "Level " + std::to_string(i);
        level.pixelLightCount = 10 + i;
        old.levels.push_back(level);
    }
    ScopedManager<QualitySettings> settings;
    ReadOldLayout(*settings, old, GetParam());
    ASSERT_EQ(settings->GetQualitySettingsCount(), 6);
    EXPECT_EQ(settings->GetQualitySettingsNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    EXPECT_EQ(settings->GetQualitySettings()[4].pixelLightCount, 14);
    EXPECT_EQ(settings->GetCurrentIndex(), 1);
    EXPECT_EQ(settings->GetStrippedMaximumLODLevel(), 2);

    // Without the standalone default the index is 3; a list of another length keeps its names.
    old.storesStandalone = false;
    // With two entries the names stay as stored. The index is expected to be 3 even though the
    // list is shorter.
    old.levels.resize(2);
    ScopedManager<QualitySettings> other;
    ReadOldLayout(*other, old, GetParam());
    EXPECT_EQ(other->GetCurrentIndex(), 3);
    EXPECT_EQ(other->GetQualitySettingsNames(), (std::vector<std::string>{"Level 0", "Level 1"}));
}

TEST_P(QualitySettingsStoredForm, VersionThreeReadsNamedLevelsOverTheBuiltinOnes)
{
    struct Case
    {
        int version;
        int projection;
    };
    for (const Case& c : {Case{3, 1}, Case{2, 0}})
    {
        QualityVersion3 old;
        old.version = c.version;
        old.good.name = "ignored";
        // The built-in "Good" has 2 pixel lights, so 7 can only have come from the old data.
        old.good.pixelLightCount = 7;
        ScopedManager<QualitySettings> settings;
        ReadOldLayout(*settings, old, GetParam());
        ASSERT_EQ(settings->GetQualitySettingsCount(), 6) << c.version;
        EXPECT_EQ(settings->GetQualitySettings()[3].pixelLightCount, 7) << "read over the built-in Good";
        EXPECT_EQ(settings->GetQualitySettings()[3].name, "Good");
        EXPECT_EQ(settings->GetQualitySettings()[4].pixelLightCount, 3) << "a missing level keeps the built-in values";
        // Level 0 is not in the old data, so the difference between 1 and 0 is due to the version
        // alone.
        EXPECT_EQ(settings->GetQualitySettings()[0].shadowProjection, c.projection) << c.version;
        EXPECT_EQ(settings->GetCurrentIndex(), 2);
    }
}

// The old flag becomes a count: true gives 1 and false gives 0. One level of each kind is stored,
// so a constant result would fail on one of them.
TEST_P(QualitySettingsStoredForm, LevelVersionOneTurnsSyncToVBLIntoTheVSyncCount)
{
    typedef OldLevelLayout<1, true> SyncLevel;
    QualityVersion4Layout<SyncLevel> old;
    SyncLevel synced;
    synced.syncToVBL = true;
    SyncLevel unsynced;
    old.levels = {synced, unsynced};
    ScopedManager<QualitySettings> settings;
    ReadOldLayout(*settings, old, GetParam());
    ASSERT_EQ(settings->GetQualitySettingsCount(), 2);
    EXPECT_EQ(settings->GetQualitySettings()[0].vSyncCount, 1);
    EXPECT_EQ(settings->GetQualitySettings()[1].vSyncCount, 0);
}

TEST(QualitySettingsTypeTree, TheFieldsCarryTheirFlags)
{
    ScopedManager<QualitySettings> settings;
    TypeTree tree(kMemTypeTree);
    // The tree is still empty when it is handed over; the lookup fills it from the settings as it
    // goes.
    const TypeTreeNode* current = FindTypeTreeNode(*settings, "m_CurrentQuality", tree);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_MetaFlag & 0x800u, 0x800u);
    const TypeTreeNode* stripped = FindTypeTreeNode(*settings, "m_StrippedMaximumLODLevel", tree);
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(stripped->m_MetaFlag & 0x800u, 0u);
    // "Array.data" is the step from the list to the description of its element, which all levels
    // share.
    const TypeTreeNode* vegetation = FindTypeTreeNode(*settings, "m_QualitySettings.Array.data.softVegetation", tree);
    ASSERT_NE(vegetation, nullptr);
    // Both bits of the mask have to be set; comparing with the whole mask rejects a node that
    // carries just one.
    EXPECT_EQ(vegetation->m_MetaFlag & 0x801u, 0x801u);
    const TypeTreeNode* splits = FindTypeTreeNode(*settings, "m_QualitySettings.Array.data.shadowCascade4Split", tree);
    ASSERT_NE(splits, nullptr);
    EXPECT_EQ(splits->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTreeNode* level = FindTypeTreeNode(*settings, "m_QualitySettings.Array.data", tree);
    ASSERT_NE(level, nullptr);
    // This is the version of a single level. The old level layouts above claim 1 or 2, so the
    // first of them is the one that needs converting.
    EXPECT_EQ(level->m_Version, 2);
}
