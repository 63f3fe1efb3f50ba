/*
 * Checks the player settings object in its stored form and in the decisions it makes while loaded.
 * A hand-built byte sequence is read into a fresh object, compared field by field and written back
 * in both byte orders; cut-off data and older field names are read with other expectations. Other
 * tests set fields directly and ask for the log target, cache key, aspect ratio, rotation, colour
 * space or cursors. Several answers pass through process-wide slots, so a test that fills one with
 * a local object has to empty or restore it before that object is destroyed.
 */
#include "Runtime/Engine/Settings/PlayerSettings.h"

#include <gtest/gtest.h>

#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Version 7, all 85 fields in stored order with their padding. Values differ
// from the defaults where a misplaced field would show.
std::vector<uint8_t> HandWrittenPlayerSettings(bool bigEndian, int32_t targetResolution = 3)
{
    // The byte order is fixed here for the whole sequence, so the field list below is written once
    // and serves both orders.
    StoredFields s(bigEndian);
    s.Bool(true).Align();                                 // 1 AndroidProfiler
    // The resolution is a parameter because reading rewrites some values of it. The default 3 is
    // one that reading leaves alone, which the byte-for-byte round trip depends on. It lies at
    // byte 12: four bytes for the padded flag, then orientation and device at four each.
    s.I32(1).I32(3).I32(targetResolution).I32(100);       // 2-5 orientation, device, resolution, accelerometer
    s.Str("Vezod Labs").Str("Sky Garden");                // 6-7
    s.Ref(0, 0).F32(4.0f).F32(5.0f);                      // 8-9 cursor, hotspot
    s.Bool(false).Align();                                // 10 m_ReservedFlag1
    s.I32(1280).I32(720).I32(800).I32(450);               // 11-14 screen sizes
    s.I32(3).I32(0).I32(1);                               // 15-17 rendering path, mobile path, colour space
    s.Bool(false).Bool(true).Bool(true).Align();          // 18-20 MT, mobile MT, stereoscopic
    s.I32(2).I32(3).I32(1).I32(0);                        // 21-24 indicators, background, resolution dialog
    // The first of these is allowedAutorotateToPortrait (false) and the last
    // disableDepthAndStencilBuffers (true). Checking both ends of a run of flags shows a shift by
    // one place.
    for (bool flag : {false, true, true, false, false, true, true})  // 25-31 autorotation ... depth and stencil
        s.Bool(flag);
    s.Align();
    // 32-50: full screen, native, background, single screen, iPod, recording,
    // analytics, log, collision meshes, single instance, resizable, reserved 2,
    // GPU skinning, five Xbox 360 flags, visible in background.
    for (bool flag : {false, false, true, true, true, false, false, false, true, true, true, false, true, false, true, false,
                      true, false, true})
        s.Bool(flag);
    // Nineteen flags in a row do not fill whole four-byte units, so without this padding the
    // full-screen modes that follow would be read from the wrong offset.
    s.Align();
    s.I32(3).I32(2).I32(0).Align();                       // 51-53 full-screen modes
    s.U32(7).Bool(true).Bool(false).Align();              // 54-56
    s.Bool(true).Bool(false).Bool(true).Align();          // 57-59 3DS
    s.I32(2).Align();                                     // 60 xboxOneResolution
    s.Ref(0, 0).I32(64).I32(1).Bool(false).Align();       // 61-64
    s.I32(1).I32(4);                                      // 65-66 Wii U
    for (bool flag : {true, false, true, false, true, false})  // 67-72
        s.Bool(flag);
    s.Align();
    s.I32(2);                                             // 73 controller count
    // The stored order puts Others last, while the helper in the aspect ratio test takes it first.
    // The flags alternate, so two neighbours swapped by mistake would change the result.
    s.Bool(true).Bool(false).Bool(true).Bool(false).Bool(true).Align();  // 74 4:3 5:4 16:10 16:9 Others
    s.Str("org.vezod.skygarden").Str("2.1");              // 75-76
    s.I32(0);                                             // 77 preloaded assets
    s.Bool(true).Bool(false).Bool(true).Align();          // 78-80
    s.Bool(true).Align();                                 // 81 virtualRealitySupported
    // Padding here would add bytes that the object does not write back, and both the consumed
    // count and the final comparison would fail.
    s.Str("cloud-1").Str("garden").Str("org-9").Bool(true);  // 82-85, no padding after the last
    return s.Bytes();
}

// Runs its tests once for each byte order; GetParam() is true for big-endian.
class PlayerSettingsStoredForm : public BothByteOrders
{
};
}  // namespace

// Reading and writing are checked against the same independent bytes. A round trip alone would
// miss a mistake made the same way in both directions, such as two fields swapped in the order, so
// the named fields are compared as well.
TEST_P(PlayerSettingsStoredForm, HandWrittenFieldsReadAndWriteBackTheSameBytes)
{
    const bool bigEndian = GetParam();
    const std::vector<uint8_t> bytes = HandWrittenPlayerSettings(bigEndian);
    ScopedManager<PlayerSettings> settings;
    StreamedReadOutcome outcome = ReadStored(*settings, bytes, bigEndian);
    // A fatal check: after a read past the end the field comparisons below would only repeat the
    // same failure many times.
    ASSERT_FALSE(outcome.outOfBounds);
    // Consuming fewer bytes than were stored would mean a field missing at the end, which the
    // bounds check alone cannot notice.
    EXPECT_EQ(outcome.consumed, bytes.size());

    EXPECT_TRUE(settings->AndroidProfiler);
    EXPECT_EQ(settings->defaultScreenOrientation, 1);
    EXPECT_EQ(settings->accelerometerFrequency, 100);
    EXPECT_EQ(settings->companyName, "Vezod Labs");
    EXPECT_EQ(settings->productName, "Sky Garden");
    EXPECT_EQ(settings->cursorHotspot, Vector2f(4.0f, 5.0f));
    EXPECT_EQ(settings->defaultScreenWidth, 1280);
    EXPECT_EQ(settings->defaultScreenHeight, 720);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 450);
    EXPECT_EQ(settings->m_RenderingPath, 3);
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    EXPECT_FALSE(settings->m_MTRendering);
    EXPECT_TRUE(settings->m_Stereoscopic3D);
    EXPECT_EQ(settings->displayResolutionDialog, 0);
    EXPECT_FALSE(settings->allowedAutorotateToPortrait);
    EXPECT_TRUE(settings->disableDepthAndStencilBuffers);
    EXPECT_FALSE(settings->defaultIsFullScreen);
    EXPECT_FALSE(settings->defaultIsNativeResolution);
    EXPECT_TRUE(settings->runInBackground);
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_TRUE(settings->resizableWindow);
    EXPECT_TRUE(settings->gpuSkinning);
    EXPECT_EQ(settings->macFullscreenMode, 3);
    EXPECT_EQ(settings->xboxSpeechDB, 7u);
    EXPECT_EQ(settings->xboxOneResolution, 2);
    EXPECT_EQ(settings->videoMemoryForVertexBuffers, 64);
    EXPECT_EQ(settings->wiiUGamePadMSAA, 4);
    EXPECT_EQ(settings->wiiUControllerCount, 2);
    EXPECT_TRUE(settings->m_SupportedAspectRatios.ratio4x3);
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio5x4);
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio16x9);
    EXPECT_TRUE(settings->m_SupportedAspectRatios.others);
    EXPECT_EQ(settings->bundleIdentifier, "org.vezod.skygarden");
    EXPECT_EQ(settings->bundleVersion, "2.1");
    EXPECT_TRUE(settings->virtualRealitySupported);
    EXPECT_EQ(settings->cloudProjectId, "cloud-1");
    EXPECT_EQ(settings->organizationId, "org-9");
    EXPECT_TRUE(settings->cloudEnabled);

    // Exact equality also covers the padding bytes and the fields not compared above, such as the
    // reserved flags.
    EXPECT_EQ(WriteStored(*settings, bigEndian), bytes);
}

// One instantiation serves every TEST_P of the fixture, including the one for renamed fields
// further down, because the test framework expands them when it starts and not at this line.
INSTANTIATE_TEST_SUITE_P(Player, PlayerSettingsStoredForm, ::testing::Bool(), ByteOrderName);

// The console asks the loaded settings where the log goes: standard output
// for settings stored with usePlayerLog false, the log file when it is true,
// and again later while no settings are loaded.
TEST(PlayerSettings, TheConsoleGoesWhereTheLoadedSettingsSay)
{
    // The slot is shared by the whole test process, so whatever was in it is kept and put back at
    // the end.
    Object* previous = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_EQ(GetPlayerLogSetting(), kPlayerSettingsMissing);
    {
        ScopedManager<PlayerSettings> settings;
        ASSERT_FALSE(ReadStored(*settings, HandWrittenPlayerSettings(false), false).outOfBounds);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings.Get());
        EXPECT_EQ(GetPlayerLogSetting(), kPlayerLogToStandardOutput) << "stored with usePlayerLog false";
        // The field is changed on the object already in the slot, with nothing registered again,
        // so the answer has to come from its current value.
        settings->usePlayerLog = true;
        EXPECT_EQ(GetPlayerLogSetting(), kPlayerLogToFile);
        // Emptied before the scope closes; otherwise the slot would keep pointing at settings that
        // have been destroyed.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    }
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);
}

// The download cache's entry names take in the loaded settings' absolute URL
// when the cache includes it, and nothing while it is empty or no settings
// are loaded. Class shutdown leaves another answerer in place.
TEST(PlayerSettings, TheDownloadCacheKeysOnTheLoadedSettingsAbsoluteURL)
{
    // Has to come first: the class start-up installs the caching host that the next line fetches
    // and the rest of the test relies on.
    EnsurePlayerClasses();
    ICachingHost* own = GetCachingHost();
    ASSERT_NE(own, nullptr) << "the settings' class start-up answers the cache";

    const std::string file = "bundle.vezod3d";
    // The path and the query are there to be dropped. With no settings loaded, the key is the hash
    // of the bare file name, "bundle.vezod3d".
    const std::string url = "http://host.test/games/" + file + "?v=2";
    // Builds the expected key independently of the cache, from the exact characters that should go
    // into it.
    auto hashOf = [](const std::string& key) { return GenerateHash(key.data(), key.size()); };
    Hash128 noVersion;
    Cache cache;
    cache.SetIncludeAbsoluteURL(true);

    Object* previous = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_EQ(cache.URLToPath(url, noVersion), hashOf(file)) << "no settings loaded";
    {
        ScopedManager<PlayerSettings> settings;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings.Get());
        EXPECT_EQ(cache.URLToPath(url, noVersion), hashOf(file)) << "the player leaves the URL empty";

        settings->absoluteURL = "http://player.test/index.html";
        // The key text is the file name followed directly by the absolute URL, with no separator.
        // Repeating this with a second URL shows that the entry name follows the field and is not
        // kept from the first call.
        EXPECT_EQ(cache.URLToPath(url, noVersion), hashOf(file + "http://player.test/index.html"));
        settings->absoluteURL = "http://other.test/";
        EXPECT_EQ(cache.URLToPath(url, noVersion), hashOf(file + "http://other.test/"));
        // The settings still hold a URL at this point, so the bare file name in the result is due
        // to the cache's own switch.
        cache.SetIncludeAbsoluteURL(false);
        EXPECT_EQ(cache.URLToPath(url, noVersion), hashOf(file)) << "a cache that leaves the URL out";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    }
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, previous);

    struct OtherHost : ICachingHost
    {
        std::string GetAbsoluteURL() override { return "other"; }
    } other;
    // Another host is put in place first, so that the clean-up meets an answerer that is not its
    // own and has to leave it.
    SetCachingHost(&other);
    PlayerSettings::CleanupClass();
    EXPECT_EQ(GetCachingHost(), &other) << "shutdown clears only its own answerer";
    // With its own host back in the slot the same clean-up does clear it. The last line of the
    // test then installs it once more, since later tests in the process need it.
    SetCachingHost(own);
    PlayerSettings::CleanupClass();
    EXPECT_EQ(GetCachingHost(), nullptr);
    SetCachingHost(own);
}

// Reading turns 1 into 6 and 2 into 0 and leaves 0, 3 and 6 as they are. The second half sets 1
// directly, without a read, and shows that writing neither converts the value nor alters the
// object.
TEST(PlayerSettings, ReadingNormalisesTheTargetResolutionAndWritingChangesNothing)
{
    const int cases[][2] = {{1, 6}, {2, 0}, {0, 0}, {3, 3}, {6, 6}};
    for (const auto& c : cases)
    {
        ScopedManager<PlayerSettings> settings;
        ReadStored(*settings, HandWrittenPlayerSettings(false, c[0]), false);
        EXPECT_EQ(settings->targetResolution, c[1]) << c[0];
    }
    ScopedManager<PlayerSettings> settings;
    settings->targetResolution = 1;
    std::vector<uint8_t> bytes = WriteStored(*settings, false);
    EXPECT_EQ(settings->targetResolution, 1);
    // Byte 12 is where the resolution starts, after a padded flag and two four-byte integers. In
    // little-endian form its lowest byte comes first, so the value 1 shows up right there.
    EXPECT_EQ(bytes[12], 1) << "the value as the object holds it";
}

// A resolution close to a known ratio is decided by that ratio's flag alone. Others speaks for
// sizes near no ratio and for those with a zero side. So 1280x720 (1.78) is refused with Others on
// and 16:9 off, while 1000x300 (3.33) is accepted through Others.
TEST(PlayerSettings, AspectRatioFilter)
{
    struct Case
    {
        int width, height;
        AspectRatios ratios;
        bool supported;
    };
    // Sets all five flags, so no case depends on the defaults of AspectRatios.
    auto only = [](bool others, bool r4x3, bool r5x4, bool r16x10, bool r16x9) {
        AspectRatios ratios;
        ratios.others = others;
        ratios.ratio4x3 = r4x3;
        ratios.ratio5x4 = r5x4;
        ratios.ratio16x10 = r16x10;
        ratios.ratio16x9 = r16x9;
        return ratios;
    };
    const Case cases[] = {
        {1024, 768, only(false, true, false, false, false), true},
        {1280, 720, only(true, true, true, true, false), false},   // near 16:9, its flag off
        {1000, 300, only(true, false, false, false, false), true},  // near no ratio: Others
        {1000, 300, only(false, true, true, true, true), false},
        {0, 768, only(true, false, false, false, false), true},     // no division: Others
        {1024, 0, only(false, true, true, true, true), false},
        {1290, 1000, only(false, false, true, false, false), true}, // 1.29: near 4:3 and 5:4, either flag
        {1290, 1000, only(false, true, false, false, false), true},
        {1290, 1000, only(true, false, false, false, false), false},
        {1680, 1050, only(false, false, false, true, false), true},
        {1920, 1080, only(false, false, false, false, true), true},
    };
    ScopedManager<PlayerSettings> settings;
    for (const Case& c : cases)
    {
        // Replaces the whole set for each case; the object is reused and nothing else on it
        // changes between cases.
        settings->m_SupportedAspectRatios = c.ratios;
        EXPECT_EQ(settings->DoesSupportResolution(c.width, c.height), c.supported) << c.width << "x" << c.height;
    }
}

// The rule that one orientation must stay allowed applies while the default orientation asks for
// automatic rotation, as it does in fresh settings. Clearing 0 to 3 in turn breaks the rule at the
// last step, which logs a single error and turns orientation 0 back on.
TEST(PlayerSettings, AutoRotationKeepsOneOrientationWhileRotatingAutomatically)
{
    ScopedManager<PlayerSettings> settings;
    LogCapture log;
    for (int orientation = 0; orientation < 4; ++orientation)
        settings->SetAutoRotationAllowed(orientation, false);
    EXPECT_TRUE(settings->GetAutoRotationAllowed(0));
    EXPECT_FALSE(settings->GetAutoRotationAllowed(3));
    // Checked fatally because the next line indexes the first entry.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "all orientations are disabled for auto-rotation. Enabling Portrait");

    // The getter answers false for an orientation it does not know and logs that, with a message
    // different from the setter's.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
    EXPECT_EQ(log.Errors().back(), "orientation out of range");

    // Without automatic rotation all four may be cleared.
    ScopedManager<PlayerSettings> fixed;
    // With 1 as the default orientation the rule no longer applies, so the same four calls leave
    // every orientation off and log nothing.
    fixed->defaultScreenOrientation = 1;
    log.Clear();
    for (int orientation = 0; orientation < 4; ++orientation)
        fixed->SetAutoRotationAllowed(orientation, false);
    EXPECT_FALSE(fixed->GetAutoRotationAllowed(0));
    EXPECT_TRUE(log.Errors().empty());

    // An orientation out of range stores nothing, but the all-disabled check still runs.
    fixed->defaultScreenOrientation = 4;
    // All four flags are still off from the loop above and the default orientation is now 4, which
    // brings the rule back. The call with 7 therefore logs twice: once for the bad orientation,
    // once for the rule, which allows orientation 0 again.
    fixed->SetAutoRotationAllowed(7, false);
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "orientation out of range, ignoring");
    EXPECT_EQ(log.Errors()[1], "all orientations are disabled for auto-rotation. Enabling Portrait");
    EXPECT_TRUE(fixed->GetAutoRotationAllowed(0));
    EXPECT_FALSE(fixed->GetAutoRotationAllowed(1));
}

namespace
{
// A device stand-in whose answers the tests set; installed for the scope.
struct TestSettingsDevice : IPlayerSettingsDevice
{
    // Both answers start as false, so a test has to switch on each ability it needs.
    bool gfxDevice = false;
    bool srgb = false;
    TestSettingsDevice() { SetPlayerSettingsDevice(this); }
    // Empties the slot and does not restore an earlier device, so two of these must not overlap in
    // one test: the inner one would leave the outer one uninstalled.
    ~TestSettingsDevice() override { SetPlayerSettingsDevice(nullptr); }
    bool IsGfxDevice() override { return gfxDevice; }
    bool HasSRGBReadWrite() override { return srgb; }
};
}

// The wish and the effective colour space are separate. The stored field keeps linear (1)
// throughout, while the validated answer falls back to gamma without a device or without sRGB
// support and turns linear once the device reports it.
TEST(PlayerSettings, ColourSpaceNeedsSRGBSupport)
{
    ScopedManager<PlayerSettings> settings;
    settings->SetDesiredColorSpace(kLinearColorSpace);
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    EXPECT_EQ(settings->GetValidatedColorSpace(), kGammaColorSpace) << "no device to ask";
    TestSettingsDevice device;
    EXPECT_EQ(settings->GetValidatedColorSpace(), kGammaColorSpace);
    device.srgb = true;
    EXPECT_EQ(settings->GetValidatedColorSpace(), kLinearColorSpace);
}

TEST(PlayerSettings, LoadedSettingsAnswerTheEnginesColourSpaceUntilTheyGo)
{
    // Settings another test loaded may still answer; those made here take over.
    const int before = GetActiveColorSpace();
    // Declared ahead of all settings in this test, so it outlives them and is there whenever the
    // colour space is asked for.
    TestSettingsDevice device;
    device.srgb = true;
    {
        ScopedManager<PlayerSettings> first;
        first->SetDesiredColorSpace(kLinearColorSpace);
        // -1 means that no settings answer. The check is skipped when earlier settings still do,
        // since merely making an object does not displace them.
        if (before == -1)
        {
            EXPECT_EQ(GetActiveColorSpace(), -1) << "made, not loaded";
        }
        first->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
        // Changed after loading and without another load, so the answer has to be worked out from
        // the device at each call.
        device.srgb = false;
        EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace) << "the device cannot do sRGB";
        device.srgb = true;
        {
            ScopedManager<PlayerSettings> second;
            second->SetDesiredColorSpace(kGammaColorSpace);
            second->AwakeFromLoad(kDidLoadFromDisk);
            EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace) << "the later load answers";
            // Changing the first settings does not make them the answerer again; loading does
            // that. This is why the answer after the scope is -1 and not linear.
            first->SetDesiredColorSpace(kLinearColorSpace);
        }
        EXPECT_EQ(GetActiveColorSpace(), -1) << "the answering settings went";
        first->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
        {
            // Destroying settings may clear the answer only if they are the ones giving it. This
            // object was made and destroyed without loading, so the first settings must still
            // answer afterwards.
            ScopedManager<PlayerSettings> neverLoaded;
        }
        EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace) << "settings that never answered leave the answer alone";
    }
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

// Values outside the range move to the nearest end: rendering path 9 becomes 3 and -4 becomes
// kRenderPathVertex, colour space -1 becomes 0 and 3 becomes 1. Each field is driven past both
// ends.
TEST(PlayerSettings, ConsistencyClampsRenderingPathAndColourSpace)
{
    ScopedManager<PlayerSettings> settings;
    settings->m_RenderingPath = 9;
    settings->m_ActiveColorSpace = -1;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 3);
    EXPECT_EQ(settings->m_ActiveColorSpace, 0);
    settings->m_RenderingPath = -4;
    settings->m_ActiveColorSpace = 3;
    settings->CheckConsistency();
    EXPECT_EQ(settings->GetRenderingPathRuntime(), kRenderPathVertex);
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
}

// Every field is first moved away from its default, so a kept value and a restored one can be told
// apart. The names, the cloud project and the aspect ratios stay; the screen, bundle, cursor and
// background settings go back.
TEST(PlayerSettings, ResetRestoresDefaultsButKeepsIdentityAndAspectRatios)
{
    ScopedManager<PlayerSettings> settings;
    settings->companyName = "Kept";
    settings->cloudProjectId = "kept too";
    settings->m_SupportedAspectRatios.ratio16x9 = false;
    settings->defaultScreenWidth = 3;
    settings->bundleIdentifier = "changed";
    settings->cursorHotspot = Vector2f(1.0f, 2.0f);
    settings->defaultCursor.SetInstanceID(-40);
    settings->runInBackground = true;
    settings->Reset();
    EXPECT_EQ(settings->companyName, "Kept");
    EXPECT_EQ(settings->cloudProjectId, "kept too");
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings->cursorHotspot, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 0);
    EXPECT_FALSE(settings->runInBackground);
}

TEST(PlayerSettings, DefaultCursorsStartWithAGraphicsDeviceAfterLoading)
{
    struct RecordingCursors : IDefaultCursorHost
    {
        int calls = 0;
        // A non-null marker that is compared and never dereferenced. It makes the later null check
        // meaningful: null can only have come from a call.
        const Object* texture = reinterpret_cast<const Object*>(1);
        Vector2f hotspot;
        void InitializeCursors(Object* t, const Vector2f& h) override
        {
            ++calls;
            texture = t;
            hotspot = h;
        }
    } cursors;
    SetDefaultCursorHost(&cursors);
    TestSettingsDevice device;
    ScopedManager<PlayerSettings> settings;
    settings->cursorHotspot = Vector2f(3.0f, 9.0f);

    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(cursors.calls, 0) << "no graphics device";
    device.gfxDevice = true;
    // The device is ready now, so the missing call is down to the awake mode alone.
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(cursors.calls, 0) << "only after loading";
    settings->AwakeFromLoad(kDidLoadFromDisk);
    // Loading from disk and threaded loading each start the cursors, which makes two calls in all.
    settings->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(cursors.calls, 2);
    EXPECT_EQ(cursors.texture, nullptr) << "no cursor texture: the system arrow";
    EXPECT_EQ(cursors.hotspot, Vector2f(3.0f, 9.0f));

    // A texture that cannot be loaded counts as none.
    settings->defaultCursor.SetInstanceID(-123456);
    // The marker is set again, because null is already there from the earlier calls and would
    // prove nothing.
    cursors.texture = reinterpret_cast<const Object*>(1);
    settings->InitDefaultCursors();
    EXPECT_EQ(cursors.calls, 3);
    EXPECT_EQ(cursors.texture, nullptr);
    // The recorder is a local variable, so the slot must not keep its address after the test
    // returns.
    SetDefaultCursorHost(nullptr);
}

TEST(PlayerSettings, TruncatedDataKeepsTheDefaults)
{
    std::vector<uint8_t> bytes = HandWrittenPlayerSettings(true);
    // The cut falls after the first five fields, which fill 20 bytes, and long before the end. The
    // company name is stored near the front and is still expected empty: a read that runs out
    // leaves the defaults and not a mix of old and new values.
    bytes.resize(60);
    ScopedManager<PlayerSettings> settings;
    LogCapture log;
    EXPECT_TRUE(ReadStored(*settings, bytes, true).outOfBounds);
    EXPECT_EQ(settings->companyName, "");
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->defaultScreenHeight, 768);
    EXPECT_TRUE(settings->defaultIsFullScreen);
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
}

namespace
{
// Fields of older data under their former names.
struct RenamedPlayerSettingsFields
{
    int32_t webWidth = 640;
    int32_t webHeight = 480;
    std::string identifier = "com.old.name";
    std::string version = "0.9";
    // Feeds submitAnalytics, whose present name has nothing in common with the stored one.
    bool statistics = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One version below the current 7, so the reader treats the data as older and accepts the
        // former names.
        transfer.SetVersion(6);
        transfer.Transfer(webWidth, "defaultWebScreenWidth");
        transfer.Transfer(webHeight, "defaultWebScreenHeight");
        transfer.Transfer(identifier, "iPhoneBundleIdentifier");
        transfer.Transfer(version, "iPhoneBundleVersion");
        transfer.Transfer(statistics, "enableHWStatistics");
    }
};
}  // namespace

// The old layout holds five fields and nothing else, so the test shows two things at once: a field
// is found under its former name, and one that is absent from the data, such as the screen width,
// keeps its default of 1024.
TEST_P(PlayerSettingsStoredForm, RenamedFieldsFillTheirCurrentNames)
{
    const bool bigEndian = GetParam();
    RenamedPlayerSettingsFields old;
    ScopedManager<PlayerSettings> settings;
    ReadOlderLayout(*settings, old, "PlayerSettings", bigEndian);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 640);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 480);
    EXPECT_EQ(settings->bundleIdentifier, "com.old.name");
    EXPECT_EQ(settings->bundleVersion, "0.9");
    EXPECT_FALSE(settings->submitAnalytics);
    EXPECT_EQ(settings->defaultScreenWidth, 1024) << "fields the old data lacks keep their defaults";
}

TEST(PlayerSettingsTypeTree, VersionAndHotspotFlag)
{
    ScopedManager<PlayerSettings> settings;
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*settings, tree);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 7);
    const TypeTreeNode* hotspot = FindTypeTreeNode(*settings, "cursorHotspot", tree);
    ASSERT_NE(hotspot, nullptr);
    // Masked, so other flags on the node do not affect the check.
    EXPECT_EQ(hotspot->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTreeNode* cursor = FindTypeTreeNode(*settings, "defaultCursor", tree);
    ASSERT_NE(cursor, nullptr);
    const TypeTreeNode* ratios = FindTypeTreeNode(*settings, "m_SupportedAspectRatios.Others", tree);
    ASSERT_NE(ratios, nullptr);
    // The tree is searched by stored name, and this one contains spaces, unlike the C++ member
    // names.
    EXPECT_NE(FindTypeTreeNode(*settings, "Override IPod Music", tree), nullptr);
}
