// The tree wind: the wind model's contract (transitions end, rest values,
// skipped time, copies that continue alike), the asset's stored form with its
// defaults, and the manager handing global and local winds to consumers as
// real wind zones come and go, with the property blocks it fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "External/SpeedTreeWind/SpeedTreeWind.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/sorted_vector.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/WindTestSupport.h"

namespace
{
// Step of the clock in the wind model tests, added up in double. The manager tests below use 1/32
// s instead.
const double kFrame = 1.0 / 60.0;

// Packs direction and strength into the four floats the setter takes. Nothing is normalised here,
// so callers pass a unit direction themselves, as with (0.6, 0, 0.8), and keep it one even when
// the strength is 0.
void Target(SpeedTreeWind& wind, float x, float y, float z, float strength)
{
    const float target[4] = {x, y, z, strength};
    wind.SetDirectionAndStrength(target);
}

// Frames of 1/60 s from time start until the transition ends; -1 when it has
// not ended within the limit.
int FramesToSettle(SpeedTreeWind& wind, double& time, int limit = 6000)
{
    // The count is 1-based: a wind that settles on the first step returns 1. The time is passed by
    // reference, so the caller's clock stands at the settling frame afterwards and can go on from
    // there.
    for (int frame = 1; frame <= limit; ++frame)
    {
        time += kFrame;
        wind.Advance(true, time);
        if (!wind.InTransition())
            return frame;
    }
    return -1;
}

// Compares the bytes of the whole table, with no tolerance. This is stricter than comparing
// floats: 0 and -0 count as different, so the two winds must have gone through the same
// arithmetic.
bool SameTable(const SpeedTreeWind& a, const SpeedTreeWind& b)
{
    return std::memcmp(a.GetShaderTable(), b.GetShaderTable(), sizeof(float) * SpeedTreeWind::kShaderFloats) == 0;
}

std::vector<float> Increments(const SpeedTreeWind& wind)
{
    std::vector<float> times(SpeedTreeWind::kOscillationChannels, 0.0f);
    // ComputeOscillationTimes adds to what the array already holds, so the array has to start at
    // zero for the result to be the bare increments of the last advance.
    wind.ComputeOscillationTimes(times.data());
    return times;
}

// A wind with gusts and oscillations, so that its state is rich enough for
// copies to diverge if anything were shared or reseeded.
SpeedTreeWind GustyWind()
{
    SpeedTreeWind wind;
    wind.m_sParams.m_fGustFrequency = 2.0f;
    wind.m_sParams.m_fGustDurationMin = 0.25f;
    wind.m_sParams.m_fGustDurationMax = 0.75f;
    // Channel 0 starts at 0.5 and the others higher, and the curves rise with strength, so no
    // channel stands still while time passes. Channel 2 at sample 3, for example, gets 0.5 + 0.2 +
    // 0.6 = 1.3.
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
            wind.m_sParams.m_afOscillation[c][s] = 0.5f + 0.1f * c + 0.2f * s;
    wind.m_abOptions[SpeedTreeWind::GLOBAL_WIND] = true;
    for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
        wind.m_sParams.m_afGlobalDistance[s] = 0.05f * s;
    return wind;
}
}  // namespace

TEST(SpeedTreeWindModel, NewWindPointsAlongXAtRestWithTheStoredDefaults)
{
    // Neither a target nor an advance comes before the checks, so they see just what the
    // constructor leaves.
    const SpeedTreeWind wind;
    EXPECT_EQ(1.0f, wind.GetCurrentDirection()[0]);
    EXPECT_EQ(0.0f, wind.GetCurrentDirection()[1]);
    EXPECT_EQ(0.0f, wind.GetCurrentDirection()[2]);
    EXPECT_EQ(0.0f, wind.GetCurrentStrength());
    EXPECT_EQ(1.0f, wind.GetTargetDirection()[0]);
    EXPECT_EQ(0.0f, wind.GetTargetStrength());
    EXPECT_FALSE(wind.InTransition());
    EXPECT_FALSE(wind.HasAdvanced());
    const SpeedTreeWind::SParams& p = wind.m_sParams;
    EXPECT_EQ(5.0f, p.m_fStrengthResponse);
    EXPECT_EQ(2.5f, p.m_fDirectionResponse);
    EXPECT_EQ(0.3f, p.m_sBranch[1].m_fTurbulence);
    EXPECT_EQ(0.005f, p.m_sLeaf[1].m_fRollSeparation);
    EXPECT_EQ(-0.5f, p.m_fRollingBranchVerticalOffset);
    for (bool option : wind.m_abOptions)
        EXPECT_FALSE(option);
}

TEST(SpeedTreeWindModel, TransitionsEndOnTheTargetAndApproachItSteadily)
{
    struct Case
    {
        const char* what;
        float x, y, z, strength;
        float strengthResponse, directionResponse;
        // The highest frame number at which the transition may end. A limit of 1 means that the
        // first advance after the new target has to reach it.
        int maxFrames;
    };
    const Case cases[] = {
        {"default responses, quarter turn", 0.0f, 0.0f, 1.0f, 2.0f, 5.0f, 2.5f, 600},
        {"opposite direction", -1.0f, 0.0f, 0.0f, 1.0f, 5.0f, 2.5f, 600},
        {"slow responses", 0.0f, 1.0f, 0.0f, 10.0f, 0.5f, 0.25f, 6000},
        // A turn whose cosine rounds to 1 in float still ends.
        {"a slight turn", 0.99999994f, 0.0f, 0.00035f, 1.0f, 5.0f, 2.5f, 600},
        // Responses that are not positive numbers jump at once rather than never settling.
        {"zero responses", 0.0f, 0.0f, 1.0f, 3.0f, 0.0f, 0.0f, 1},
        {"NaN responses", 0.0f, 0.0f, 1.0f, 3.0f, NAN, NAN, 1},
    };
    for (const Case& c : cases)
    {
        SpeedTreeWind wind;
        wind.m_sParams.m_fStrengthResponse = c.strengthResponse;
        wind.m_sParams.m_fDirectionResponse = c.directionResponse;
        double time = 10.0;
        // Uses up the first advance, which counts no time. Frame 1 of the loop below then counts a
        // full 1/60 s, which the cases limited to one frame depend on.
        wind.Advance(true, time);
        Target(wind, c.x, c.y, c.z, c.strength);
        // Setting a target puts the wind in transition at once, before the next advance has moved
        // anything.
        EXPECT_TRUE(wind.InTransition()) << c.what;
        // Strength never overshoots and the direction stays a unit vector on the way.
        float previousGap = std::fabs(c.strength);
        int frames = -1;
        for (int frame = 1; frame <= c.maxFrames && frames < 0; ++frame)
        {
            time += kFrame;
            wind.Advance(true, time);
            // The strength starts at 0, so the gap starts as the whole target, 2.0 in the first
            // case, and may shrink or stay equal from frame to frame but not grow.
            const float gap = std::fabs(c.strength - wind.GetCurrentStrength());
            EXPECT_LE(gap, previousGap) << c.what << " frame " << frame;
            previousGap = gap;
            const float* d = wind.GetCurrentDirection();
            EXPECT_NEAR(1.0f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-5f) << c.what;
            if (!wind.InTransition())
                frames = frame;
        }
        // The exact comparisons below mean something only once the transition has ended, so a case
        // that never settles stops the test here.
        ASSERT_GT(frames, 0) << c.what << ": the transition never ended";
        // Equality without tolerance: the end of a transition has to put the wind on the target
        // itself, not merely near it. In the slight turn, x must come back as exactly 0.99999994,
        // so the stored target may not be normalised again on the way.
        EXPECT_EQ(c.strength, wind.GetCurrentStrength()) << c.what;
        EXPECT_EQ(c.x, wind.GetCurrentDirection()[0]) << c.what;
        EXPECT_EQ(c.y, wind.GetCurrentDirection()[1]) << c.what;
        EXPECT_EQ(c.z, wind.GetCurrentDirection()[2]) << c.what;
        // The table's first row is where it blows and how hard.
        EXPECT_EQ(c.strength, wind.GetShaderTable()[3]) << c.what;
    }
}

TEST(SpeedTreeWindModel, NonFiniteTargetsAreIgnored)
{
    SpeedTreeWind wind;
    Target(wind, 0.0f, 0.0f, 1.0f, 2.0f);
    // A bad target is dropped as a whole. The next call has a usable direction (1, 0, 0) but an
    // infinite strength, and even its direction must not be taken: z stays 1 and the strength
    // stays 2 from the first call.
    Target(wind, NAN, 0.0f, 0.0f, 1.0f);
    Target(wind, 1.0f, 0.0f, 0.0f, INFINITY);
    EXPECT_EQ(1.0f, wind.GetTargetDirection()[2]);
    EXPECT_EQ(2.0f, wind.GetTargetStrength());
    double time = 0.0;
    // A wind that had let a NaN into its state would never compare as arrived, so settling shows
    // that the current values stayed finite too.
    EXPECT_GT(FramesToSettle(wind, time), 0);
}

// Brings a gusty wind to a settled, oscillating state, advances it with the update flag off, and
// compares the resulting table with that of a second wind that reached the same direction by
// another route and at other times.
TEST(SpeedTreeWindModel, AdvancingWithoutUpdateRestsTheTableAndStopsOscillating)
{
    SpeedTreeWind wind = GustyWind();
    double time = 0.0;
    wind.Advance(true, time);
    Target(wind, 0.0f, 0.0f, 1.0f, 0.8f);
    ASSERT_GT(FramesToSettle(wind, time), 0);
    // One more frame after settling, so that the last advance, the one the increments are taken
    // from, ran wholly at the settled strength.
    time += kFrame;
    wind.Advance(true, time);
    ASSERT_GT(wind.GetShaderTable()[3], 0.0f);
    ASSERT_GT(Increments(wind)[0], 0.0f);

    // With the flag off the wind still records the time it is given. The next real advance
    // therefore counts from here and not from the last updated frame.
    wind.Advance(false, time + 1.0);
    EXPECT_EQ(time + 1.0, wind.GetLastAdvanceTime());
    // At rest: no strength and no oscillation, wherever it last pointed.
    EXPECT_EQ(0.0f, wind.GetShaderTable()[3]);
    // The first three floats of the table are the direction. It survives the rest, so z is still 1
    // after the strength has dropped to 0.
    EXPECT_EQ(1.0f, wind.GetShaderTable()[2]);
    for (float increment : Increments(wind))
        EXPECT_EQ(0.0f, increment);
    // The same rest values as a fresh wind of the same settings pointing the same way.
    SpeedTreeWind fresh = GustyWind();
    Target(fresh, 0.0f, 0.0f, 1.0f, 0.0f);
    // The first advance counts no time and the second, 100 s later, leaves ample time to turn from
    // x to z. The third puts the wind at rest at a time unlike the other wind's, so equal tables
    // also mean that the rest values do not depend on the clock.
    fresh.Advance(true, 0.0);
    fresh.Advance(true, 100.0);
    fresh.Advance(false, 200.0);
    EXPECT_TRUE(SameTable(wind, fresh));
}

// Runs two equal winds side by side. One has its clock moved on by 495 s without an update, and
// both then take one frame; their tables, increments and strengths have to match exactly.
TEST(SpeedTreeWindModel, TimeSkippedWithoutUpdateDoesNotCount)
{
    SpeedTreeWind skipping = GustyWind();
    SpeedTreeWind straight = GustyWind();
    Target(skipping, 0.0f, 0.0f, 1.0f, 1.0f);
    Target(straight, 0.0f, 0.0f, 1.0f, 1.0f);
    skipping.Advance(true, 5.0);
    straight.Advance(true, 5.0);
    // One sits out a long stretch; afterwards both have moved by one frame only.
    skipping.AdvanceWithoutUpdate(500.0);
    // The skipped stretch moved the last advance time to 500, so this counts 1/60 s, just as the
    // step from 5.0 does for the other wind. Without that move it would count 495 s and the
    // approach would be over.
    skipping.Advance(true, 500.0 + kFrame);
    straight.Advance(true, 5.0 + kFrame);
    EXPECT_TRUE(SameTable(skipping, straight));
    EXPECT_EQ(Increments(straight), Increments(skipping));
    EXPECT_EQ(straight.GetCurrentStrength(), skipping.GetCurrentStrength());
    EXPECT_TRUE(skipping.InTransition()) << "one frame does not finish the approach";

    // The first advance ever counts no time at all.
    SpeedTreeWind first = GustyWind();
    Target(first, 0.0f, 0.0f, 1.0f, 1.0f);
    // There is no earlier time to measure from, so the 1000 s is not taken as elapsed. Otherwise a
    // wind first used late in a session would jump straight to its target.
    first.Advance(true, 1000.0);
    EXPECT_EQ(0.0f, first.GetCurrentStrength());
    // Nor does time running backwards.
    first.Advance(true, 10.0);
    EXPECT_EQ(0.0f, first.GetCurrentStrength());
}

// Covers the two ways to copy. Plain copying takes the whole state, gusts included, so both winds
// go on identically. CopySettingsFrom takes parameters and options but leaves the receiver's own
// target and progress alone.
TEST(SpeedTreeWindModel, CopiesContinueAlikeAndSettingsCopiesKeepTheirState)
{
    SpeedTreeWind original = GustyWind();
    double time = 0.0;
    original.Advance(true, time);
    Target(original, 0.6f, 0.0f, 0.8f, 1.0f);
    for (int i = 0; i < 30; ++i)
        original.Advance(true, time += kFrame);
    // Taken 30 frames, half a second, after the target was set, so that the copy has to carry over
    // a wind in motion and not just its settings.
    SpeedTreeWind copy = original;
    // Remembers whether a gust showed up in the 600 frames (10 s). If none did, the two winds
    // could agree without the gust state ever having been compared.
    bool gusted = false;
    for (int i = 0; i < 600; ++i)
    {
        time += kFrame;
        original.Advance(true, time);
        copy.Advance(true, time);
        // Stops at the first frame that differs, which is the one worth knowing: a state that has
        // split once would fail the later frames as well.
        ASSERT_TRUE(SameTable(original, copy)) << "frame " << i;
        ASSERT_EQ(Increments(original), Increments(copy)) << "frame " << i;
        gusted = gusted || original.GetEffectiveStrength() > original.GetCurrentStrength();
    }
    EXPECT_TRUE(gusted) << "the gust settings raised the strength at some frame";
    // Different input makes them differ: the copy owns its state.
    Target(copy, 0.0f, 1.0f, 0.0f, 0.2f);
    // Both winds get the same time, so the new target is the only difference between them when the
    // tables are compared.
    original.Advance(true, time + kFrame);
    copy.Advance(true, time + kFrame);
    EXPECT_FALSE(SameTable(original, copy));

    SpeedTreeWind settings;
    Target(settings, 0.0f, 0.0f, -1.0f, 3.0f);
    // The source has been advanced and points along (0.6, 0, 0.8), while the receiver is new and
    // points at -z with strength 3. Any state leaking across with the settings would show in the
    // checks below.
    settings.CopySettingsFrom(original);
    EXPECT_EQ(2.0f, settings.m_sParams.m_fGustFrequency);
    EXPECT_TRUE(settings.m_abOptions[SpeedTreeWind::GLOBAL_WIND]);
    EXPECT_EQ(-1.0f, settings.GetTargetDirection()[2]);
    EXPECT_EQ(3.0f, settings.GetTargetStrength());
    EXPECT_EQ(0.0f, settings.GetCurrentStrength());
    EXPECT_FALSE(settings.HasAdvanced());
}

TEST(SpeedTreeWindModel, OscillationIncrementsAreFrequencyAtTheStrengthTimesTheElapsedTime)
{
    // Channel c samples frequencies c + s / 9 over strength; at strength 0.5
    // the curve reads between samples 4 and 5: c + 0.5.
    SpeedTreeWind wind;
    wind.m_sParams.m_fStrengthResponse = 0.0f;  // reach the target at once
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
            wind.m_sParams.m_afOscillation[c][s] = static_cast<float>(c) + static_cast<float>(s) / 9.0f;
    // The first advance counts nothing, so the next one at 0.25 measures exactly 0.25 s.
    wind.Advance(true, 0.0);
    Target(wind, 1.0f, 0.0f, 0.0f, 0.5f);
    wind.Advance(true, 0.25);
    ASSERT_EQ(0.5f, wind.GetCurrentStrength());
    // Starts from 1 and not 0 to show that the times are added to and not overwritten. A consumer
    // keeps its running times in such an array from frame to frame.
    std::vector<float> times(SpeedTreeWind::kOscillationChannels, 1.0f);
    wind.ComputeOscillationTimes(times.data());
    // Strength 0.5 falls at 0.5 × 9 = 4.5 on the sample axis. Channel 0 therefore gives 1 + 0.25 ×
    // 0.5 = 1.125, and channel 3 gives 1 + 0.25 × 3.5 = 1.875.
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        EXPECT_NEAR(1.0 + 0.25 * (c + 0.5), times[c], 1e-5) << "channel " << c;
    // Strengths beyond the curve read its last sample; NaN reads its first.
    Target(wind, 1.0f, 0.0f, 0.0f, 4.0f);
    // Another 0.25 s at strength 4, well past the end of the curve. Channel 0 then reads its last
    // sample, 9 / 9 = 1, and advances by 0.25; reading on along the slope would give 4 times as
    // much.
    wind.Advance(true, 0.5);
    EXPECT_NEAR(0.25 * 1.0, Increments(wind)[0], 1e-6);
}

namespace
{
// The caller has to destroy the result with DestroySingleObject. The manager fixture's LoadedAsset
// does this through its list; tests that call this function directly do it themselves.
SpeedTreeWindAsset& NewAsset()
{
    return *static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns the asset's complete stored form, name first. CompleteWriting has to run before the
// bytes are handed back. Its result is checked with EXPECT because googletest's ASSERT macros
// cannot be used in a function that returns a value.
dynamic_array<uint8_t> WriteAsset(SpeedTreeWindAsset& asset)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    asset.VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Returns false when the read ran past the end of the bytes. The target may by then be partly
// filled, so callers that get false look at the log and then destroy it.
bool ReadAsset(SpeedTreeWindAsset& asset, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, asset.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    asset.VirtualRedirectTransfer(transfer);
    // Asked before End() closes the reader, and kept in a variable so that End() runs whatever the
    // answer.
    const bool inBounds = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return inBounds;
}

// Every stored scalar of a wind, in stored order, as raw bytes.
std::vector<uint8_t> StoredWind(const dynamic_array<uint8_t>& bytes)
{
    // 333 parameter floats, 4 further floats and 28 option bytes: 1,332 + 16 + 28 = 1,376 bytes.
    // They are cut from the end of the data, so the length of the name in front does not matter.
    const size_t kWindBytes = 333 * 4 + 4 * 4 + 28;
    EXPECT_GE(bytes.size(), kWindBytes);
    return std::vector<uint8_t>(bytes.end() - kWindBytes, bytes.end());
}

// The index counts whole floats from the start of the wind, 0 to 336; the option bytes begin after
// them, at byte 337 × 4 = 1,348. The value is copied out because the buffer holds plain bytes, not
// float objects.
float FloatAt(const std::vector<uint8_t>& stored, int index)
{
    float value;
    std::memcpy(&value, stored.data() + 4 * index, 4);
    return value;
}

// An old or partial file: the name, then a wind of which only a few fields
// were stored (the strength response, the gust frequency, one branch level's
// turbulence and one option).
struct PartialStoredAsset
{
    static const char* GetTypeString() { return "SpeedTreeWindAsset"; }
    struct Level
    {
        static const char* GetTypeString() { return "SBranchWindLevel"; }
        // Unlike the default of 0.3, so finding it in the asset proves that it was read. The
        // response (7 against 5) and the gust frequency (0.25 against 0) are told apart from their
        // defaults in the same way.
        float turbulence = 0.875f;
        template<class T>
        void Transfer(T& transfer) { transfer.Transfer(turbulence, "m_fTurbulence"); }
    };
    struct Params
    {
        static const char* GetTypeString() { return "SParams"; }
        float response = 7.0f;
        Level level;
        float gusts = 0.25f;
        template<class T>
        void Transfer(T& transfer)
        {
            transfer.Transfer(response, "m_fStrengthResponse");
            // The names tie these fields to the asset's own. BranchLevel2 must land in
            // m_sBranch[1], while BranchLevel1 is missing from the data and m_sBranch[0] has to
            // keep its default.
            transfer.Transfer(level, "BranchLevel2");
            transfer.Transfer(gusts, "m_fGustFrequency");
        }
    };
    struct Wind
    {
        static const char* GetTypeString() { return "SpeedTreeWind"; }
        Params params;
        bool rolling = true;
        template<class T>
        void Transfer(T& transfer)
        {
            transfer.Transfer(params, "m_sParams");
            // The last of the 28 options, stored here straight after the parameters with the other
            // 27 absent. A reader that went by position would put it into the wrong option.
            transfer.Transfer(rolling, "ROLLING");
        }
    };
    std::string name = "partial";
    Wind wind;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(wind, "m_Wind");
    }
};

// Writes the struct in plain binary, builds a type tree describing that layout, and lets the
// tolerant reader use the tree to load the bytes into the object. The struct may therefore have
// fewer fields than the object.
template<class Stored>
void ReadTolerantly(Stored& stored, Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(writer);
    stored.Transfer(write);
    ASSERT_TRUE(write.GetCachedWriter().CompleteWriting());
    TypeTree tree(kMemTempAlloc);
    // The tree comes from the same Transfer method that wrote the bytes, so the description and
    // the data cannot drift apart when a field is added to the struct.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(stored, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

class SpeedTreeWindAssetTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The manager fixture makes the same call, so
    // either suite can run first or alone.
    static void SetUpTestSuite() { EnsureWindEngine(); }
};
}  // namespace

// Fixes the stored layout byte for byte. Reordering, adding or resizing a stored field moves the
// ones after it, and the table of positions below then fails, as existing files would no longer
// match a plain binary read.
TEST_F(SpeedTreeWindAssetTest, NewAssetStoresTheDefaultsAsFloatsThenTwentyEightOptionBytes)
{
    SpeedTreeWindAsset& asset = NewAsset();
    const dynamic_array<uint8_t> bytes = WriteAsset(asset);
    // An unnamed asset: a 4-byte empty name, then the wind and nothing after it.
    ASSERT_EQ(4u + 333 * 4 + 4 * 4 + 28, bytes.size());
    const std::vector<uint8_t> stored = StoredWind(bytes);
    // Positions in stored order, worked out from the layout: 4 responses,
    // 100 oscillations, height and exponent, 20 global samples, two branch
    // levels of 33, two leaf groups of 56, 10 frond samples, then the rest.
    struct Expect
    {
        // Counted in floats from the start of the wind, after the name.
        int index;
        float value;
        const char* field;
    };
    // Each block starts where the one before it ends: 4 + 100 + 2 + 20 = 126 for the first branch
    // level, then 126 + 33 = 159, 159 + 33 = 192, 192 + 56 = 248 and 248 + 56 = 304. Ten frond
    // samples bring it to 314.
    const Expect expected[] = {
        {0, 5.0f, "m_fStrengthResponse"},
        {1, 2.5f, "m_fDirectionResponse"},
        {2, 0.0f, "m_fAnchorOffset"},
        {3, 1.0f, "m_fAnchorDistanceScale"},
        {103, 0.0f, "Oscillation9_9"},
        {104, 50.0f, "m_fGlobalHeight"},
        {105, 2.0f, "m_fGlobalHeightExponent"},
        {126 + 30, 0.3f, "BranchLevel1.m_fTurbulence"},
        {126 + 31, 0.75f, "BranchLevel1.m_fTwitch"},
        {126 + 32, 0.3f, "BranchLevel1.m_fTwitchFreqScale"},
        {159 + 30, 0.3f, "BranchLevel2.m_fTurbulence"},
        {192 + 50, 20.0f, "LeafGroup1.m_fTwitchSharpness"},
        {192 + 54, 0.005f, "LeafGroup1.m_fRollSeparation"},
        {248 + 55, 1.0f, "LeafGroup2.m_fLeewardScalar"},
        {314, 10.0f, "m_fFrondRippleTile"},
        {315, 1.0f, "m_fFrondRippleLightingScalar"},
        {316, 0.005f, "m_fRollingNoiseSize"},
        {317, 9.0f, "m_fRollingNoiseTwist"},
        {318, 32.0f, "m_fRollingNoiseTurbulence"},
        {319, 0.4f, "m_fRollingNoisePeriod"},
        {320, 0.05f, "m_fRollingNoiseSpeed"},
        {323, -0.5f, "m_fRollingBranchVerticalOffset"},
        {326, 0.0f, "m_fGustFrequency"},
        {327, 0.5f, "m_fGustStrengthMin"},
        {330, 4.0f, "m_fGustDurationMax"},
        {332, 1.0f, "m_fGustFallScalar"},
        {333, 0.0f, "BranchWindAnchor0"},
        {336, 0.0f, "m_fMaxBranchLevel1Length"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(e.value, FloatAt(stored, e.index)) << e.field;
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(0, stored[337 * 4 + i]) << "option " << i;

    // Every value written is read back in its place; one option byte each.
    SpeedTreeWind& wind = asset.GetWind();
    // Channel 3, sample 7 is stored at 4 + 3 × 10 + 7 = 41, written below as 4 + 37. The values
    // set here differ from their defaults and sit in different blocks, so a shifted or swapped
    // block shows up.
    wind.m_sParams.m_afOscillation[3][7] = 1.5f;
    wind.m_sParams.m_sLeaf[1].m_afTwitchThrow[9] = 0.125f;
    wind.m_afBranchWindAnchor[1] = 4.0f;
    wind.m_abOptions[SpeedTreeWind::BRANCH_TURBULENCE_1] = true;
    wind.m_abOptions[SpeedTreeWind::ROLLING] = true;
    const std::vector<uint8_t> changed = StoredWind(WriteAsset(asset));
    EXPECT_EQ(1.5f, FloatAt(changed, 4 + 37));
    EXPECT_EQ(0.125f, FloatAt(changed, 248 + 49));
    EXPECT_EQ(4.0f, FloatAt(changed, 334));
    // Each option is a whole byte at the place of its enum value: 5 for BRANCH_TURBULENCE_1 and 27
    // for ROLLING, the last byte of the data.
    EXPECT_EQ(1, changed[337 * 4 + 5]);
    EXPECT_EQ(1, changed[337 * 4 + 27]);

    SpeedTreeWindAsset& copy = NewAsset();
    ASSERT_TRUE(ReadAsset(copy, WriteAsset(asset)));
    // Compares the two assets through their stored bytes, which covers every stored field without
    // listing them.
    EXPECT_EQ(StoredWind(WriteAsset(asset)), StoredWind(WriteAsset(copy)));
    EXPECT_TRUE(copy.GetWind().m_abOptions[SpeedTreeWind::ROLLING]);
    // The neighbouring option was never set, so this catches options read back one place off.
    EXPECT_FALSE(copy.GetWind().m_abOptions[SpeedTreeWind::ROLLING - 1]);
    DestroySingleObject(&asset);
    DestroySingleObject(&copy);
}

TEST_F(SpeedTreeWindAssetTest, FilesCutShortOrHoldingPartOfTheFieldsReadSafely)
{
    SpeedTreeWindAsset& source = NewAsset();
    source.GetWind().m_sParams.m_fGustFrequency = 3.0f;
    const dynamic_array<uint8_t> bytes = WriteAsset(source);
    // The full data is 4 + 1,376 = 1,380 bytes. The cuts leave nothing at all, part of the name's
    // 4-byte length, 49 whole floats (4 + 49 × 4 = 200), which ends inside the oscillation curves,
    // and everything but the last option byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(200), bytes.size() - 1})
    {
        dynamic_array<uint8_t> shortBytes(kMemTempAlloc);
        shortBytes.assign(bytes.begin(), bytes.begin() + cut);
        SpeedTreeWindAsset& target = NewAsset();
        // Made anew for each cut and before the read, so the message found has to come from this
        // read and not from an earlier cut.
        LogCapture log;
        EXPECT_FALSE(ReadAsset(target, shortBytes)) << "cut at " << cut;
        EXPECT_TRUE(log.Contains("reads past its data")) << "cut at " << cut;
        DestroySingleObject(&target);
    }

    PartialStoredAsset partial;
    SpeedTreeWindAsset& asset = NewAsset();
    ReadTolerantly(partial, asset);
    const SpeedTreeWind& wind = asset.GetWind();
    EXPECT_EQ(std::string("partial"), asset.GetName());
    EXPECT_EQ(7.0f, wind.m_sParams.m_fStrengthResponse);
    EXPECT_EQ(0.875f, wind.m_sParams.m_sBranch[1].m_fTurbulence);
    EXPECT_EQ(0.25f, wind.m_sParams.m_fGustFrequency);
    EXPECT_TRUE(wind.m_abOptions[SpeedTreeWind::ROLLING]);
    // Everything else keeps its default.
    EXPECT_EQ(2.5f, wind.m_sParams.m_fDirectionResponse);
    EXPECT_EQ(0.3f, wind.m_sParams.m_sBranch[0].m_fTurbulence);
    EXPECT_EQ(0.75f, wind.m_sParams.m_sBranch[1].m_fTwitch);
    EXPECT_EQ(50.0f, wind.m_sParams.m_fGlobalHeight);
    EXPECT_EQ(4.0f, wind.m_sParams.m_fGustDurationMax);
    EXPECT_FALSE(wind.m_abOptions[SpeedTreeWind::GLOBAL_WIND]);
    DestroySingleObject(&source);
    DestroySingleObject(&asset);
}

namespace
{
// The manager is the process's own: every test runs its frames at times later
// than the last test's, as the player's clock would.
float s_Clock = 1000.0f;

// Runs tests against the one shared manager. SetUp moves it to a new time; tests then make assets,
// zones and local wind slots through the helpers, which record them, and TearDown releases them
// and checks that both of the manager's lists are empty, so that no test inherits another's winds.
class TreeWindManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureWindEngine(); }
    void SetUp() override
    {
        SetIsWorldPlaying(true);
        m_Manager = SpeedTreeWindManager::GetInstance();
        ASSERT_NE(nullptr, m_Manager);
        Frame();
    }
    void TearDown() override
    {
        // Local winds go first, while the assets they were made for still exist, then the zone
        // objects, newest first, then the assets. DeleteLocalWind accepts null, so slots never
        // filled need no check.
        for (SpeedTreeLocalWind*& slot : m_Slots)
        {
            m_Manager->DeleteLocalWind(slot);
            slot = nullptr;
        }
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            // Instance IDs are kept instead of pointers: an object a test has destroyed itself is
            // no longer found and is skipped, where a stored pointer would dangle.
            if (Object* object = Object::IDToPointer(*it))
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        }
        for (SpeedTreeWindAsset* asset : m_Assets)
            DestroySingleObject(asset);
        EXPECT_TRUE(m_Manager->GetGlobalWinds().empty()) << "destroyed assets left the manager";
        EXPECT_TRUE(m_Manager->GetLocalWinds().empty()) << "every local wind went back to the pool";
    }

    void Frame()
    {
        // 1/32 is a power of two, so the float clock takes each step from 1000 without rounding,
        // and the time tests can expect exactly 1/32 s per frame.
        s_Clock += 1.0f / 32.0f;
        m_Manager->Update(s_Clock);
    }

    // AwakeFromLoad is what registers the asset's wind with the manager. The asset is owned by the
    // fixture from here on, so a test must not destroy it as well.
    SpeedTreeWindAsset& LoadedAsset()
    {
        SpeedTreeWindAsset& asset = NewAsset();
        asset.AwakeFromLoad(kDidLoadFromDisk);
        m_Assets.push_back(&asset);
        return asset;
    }

    // A zone on its own active game object; directional zones face along the rotation's forward axis.
    WindZone& Zone(int mode, const Vector3f& position, const Quaternionf& rotation, float main, float radius = 20.0f)
    {
        Vezod::GameObject* object = CreateGameObject("zone", "Transform", nullptr);
        m_Objects.push_back(object->GetInstanceID());
        // Placed before the zone component is added, so the zone has its final position and
        // direction from the start.
        QueryTransform(*object)->SetPosition(position);
        QueryTransform(*object)->SetRotation(rotation);
        std::string error;
        WindZone* zone = static_cast<WindZone*>(AddComponent(*object, kWindZoneClassID, nullptr, &error));
        EXPECT_NE(nullptr, zone) << error;
        zone->SetMode(mode);
        zone->SetWindMain(main);
        zone->SetRadius(radius);
        return *zone;
    }
    // Disables the component but leaves the object alive until TearDown, so the reference stays
    // valid. The global wind notices from the next manager time on.
    void RemoveZone(WindZone& zone) { zone.SetEnabled(false); }

    // Looks the wind up by address, so it must be the registered object itself and not a copy.
    // Asking about an unregistered wind fails the test instead of quietly returning false.
    bool Used(const SpeedTreeWind& wind) const
    {
        for (const SpeedTreeWindManager::GlobalWind& entry : m_Manager->GetGlobalWinds())
            if (entry.wind == &wind)
                return entry.used;
        ADD_FAILURE() << "wind not registered";
        return false;
    }

    // Consumer i's slot, kept so that the tear-down frees what a test leaves.
    SpeedTreeLocalWind*& Slot(size_t i)
    {
        // Growing may move the slots, so a returned reference holds only until a call with a
        // higher index. Tests call Slot(i) afresh each time. Asking for slot 9 first also creates
        // slots 0 to 8, all null.
        if (m_Slots.size() <= i)
            m_Slots.resize(i + 1, nullptr);
        return m_Slots[i];
    }

    SpeedTreeWindManager* m_Manager = nullptr;
    std::vector<SpeedTreeWindAsset*> m_Assets;
    std::vector<int> m_Objects;
    std::vector<SpeedTreeLocalWind*> m_Slots;
};

// A quarter turn about y takes the forward axis from +z to +x.
const Quaternionf kFacingX = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f);
const Quaternionf kFacingZ = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
// Centre and half size: a tree from y = 0 to y = 4. Its winds are taken at (0, 3, 0), which is why
// the spherical zones in the tests below sit at y = 3: they then blow level, without a vertical
// part.
const AABB kTreeBox(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(1.0f, 2.0f, 1.0f));

// Frames until the wind stops transitioning, bounded.
template<class Step>
int FramesUntil(Step step, int limit = 2000)
{
    // The step has to move the manager on by itself; nothing here does. The count is 1-based, so a
    // result above 1 means that the condition did not hold on the first frame.
    for (int frame = 1; frame <= limit; ++frame)
        if (step())
            return frame;
    return -1;
}
}  // namespace

TEST_F(TreeWindManagerTest, WithoutZonesAFreshAssetGivesNoWindAndZeroTimes)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    SpeedTreeWindTimes times;
    // Filled with a value that is not zero, so that the check shows TickWind clearing the times
    // when there is no wind, not merely leaving them alone.
    for (float& t : times.m_Times)
        t = 9.0f;
    EXPECT_EQ(nullptr, m_Manager->TickWind(times, Slot(0), kTreeBox, asset));
    for (float t : times.m_Times)
        EXPECT_EQ(0.0f, t);
    EXPECT_FALSE(Used(asset.GetWind()));
    EXPECT_EQ(nullptr, Slot(0));

    MaterialPropertyBlock block;
    // The first flag claims that the block is already laid out for wind, the second chooses the
    // billboard layout. With both false the empty block is laid out in full here, and a null wind
    // leaves its values at zero.
    SpeedTreeWindManager::FillWindProperties(block, false, false, nullptr, times);
    ASSERT_EQ(static_cast<size_t>(SpeedTreeWindManager::kFullBlockFloats), block.GetBufferSize());
    Rizuzev::FastPropertyName enabled;
    enabled.Init("_WindEnabled");
    ASSERT_NE(nullptr, block.FindFloat(enabled));
    EXPECT_EQ(0.0f, *block.FindFloat(enabled));
    EXPECT_EQ(MaterialPropertyBlock::GetZeroHash(), block.GetHash());
}

TEST_F(TreeWindManagerTest, RegisteringTwiceKeepsOneEntryAndAbsentWindsUnregisterQuietly)
{
    // Loading registers once, then the second AwakeFromLoad and the direct call try twice more. A
    // second entry for the same wind would leave one behind when the asset is destroyed.
    SpeedTreeWindAsset& asset = LoadedAsset();
    asset.AwakeFromLoad(kDidLoadFromDisk);
    m_Manager->RegisterGlobalWind(asset.GetWind());
    ASSERT_EQ(1u, m_Manager->GetGlobalWinds().size());
    // Registration puts the wind at rest at the manager's time.
    EXPECT_TRUE(asset.GetWind().HasAdvanced());
    // The manager's time is a float and the wind's a double, so the wind's is narrowed before the
    // exact comparison.
    EXPECT_EQ(m_Manager->GetCurrentTime(), static_cast<float>(asset.GetWind().GetLastAdvanceTime()));
    SpeedTreeWind stranger;
    m_Manager->UnregisterGlobalWind(stranger);
    EXPECT_EQ(1u, m_Manager->GetGlobalWinds().size());

    // Later registrations follow in order; removing the first keeps it.
    SpeedTreeWindAsset& second = LoadedAsset();
    SpeedTreeWindAsset& third = LoadedAsset();
    m_Manager->UnregisterGlobalWind(asset.GetWind());
    ASSERT_EQ(2u, m_Manager->GetGlobalWinds().size());
    EXPECT_EQ(&second.GetWind(), m_Manager->GetGlobalWinds()[0].wind);
    EXPECT_EQ(&third.GetWind(), m_Manager->GetGlobalWinds()[1].wind);
    // A wind that comes back goes to the end and not to its old place, so an index into this list
    // is no lasting handle.
    asset.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(&asset.GetWind(), m_Manager->GetGlobalWinds()[2].wind);
}

TEST_F(TreeWindManagerTest, DirectionalZonesDriveTheGlobalWindUntilItSettlesIdleAgain)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    SpeedTreeWindTimes times;
    WindZone& zone = Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingX, 2.0f);
    Frame();  // the zone counts from the next manager time

    // Asking for a wind is what marks it as used. The next Frame retargets and advances it and
    // clears the mark, so a consumer has to ask again every frame.
    const SpeedTreeWind* wind = m_Manager->TickWind(times, Slot(0), kTreeBox, asset);
    EXPECT_EQ(&asset.GetWind(), wind);
    EXPECT_TRUE(Used(asset.GetWind()));
    EXPECT_EQ(nullptr, Slot(0)) << "no spherical zone: no local wind";
    Frame();
    EXPECT_FALSE(Used(asset.GetWind()));
    const SpeedTreeWind& global = asset.GetWind();
    EXPECT_NEAR(1.0f, global.GetTargetDirection()[0], 1e-6f);
    EXPECT_NEAR(0.0f, global.GetTargetDirection()[2], 1e-6f);
    EXPECT_NEAR(2.0f, global.GetTargetStrength(), 1e-6f);
    EXPECT_GT(global.GetCurrentStrength(), 0.0f);

    // The zone goes: the wind stays in use, heading for no strength the same way.
    RemoveZone(zone);
    // TickWind keeps returning the global wind while it dies down and gives null only once it is
    // at rest with no strength, so trees come to a stop gradually when the last zone goes.
    int frames = FramesUntil([&] {
        Frame();
        return m_Manager->TickWind(times, Slot(0), kTreeBox, asset) == nullptr;
    });
    ASSERT_GT(frames, 1) << "the global wind took frames to die down";
    EXPECT_EQ(0.0f, global.GetTargetStrength());
    EXPECT_EQ(0.0f, global.GetCurrentStrength());
    // No zone is left to give a direction, so the last one is kept. A zero vector here would no
    // longer be a direction for the shader table.
    EXPECT_NEAR(1.0f, global.GetTargetDirection()[0], 1e-6f);
    EXPECT_FALSE(global.InTransition());
    EXPECT_FALSE(Used(global));
}

TEST_F(TreeWindManagerTest, TimesAdvanceOncePerManagerTimeAndFillTheFullBlock)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    // Flat curves: channel c runs at 1 + c whatever the strength. The expected times then do not
    // depend on how far the wind has built up in its first frame.
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
            asset.GetWind().m_sParams.m_afOscillation[c][s] = 1.0f + c;
    Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingZ, 1.0f);
    Frame();
    SpeedTreeWindTimes times;
    ASSERT_NE(nullptr, m_Manager->TickWind(times, Slot(0), kTreeBox, asset));
    Frame();
    const SpeedTreeWind* wind = m_Manager->TickWind(times, Slot(0), kTreeBox, asset);
    ASSERT_NE(nullptr, wind);
    // The times remember the manager time they were last advanced to. The repeated request below
    // relies on this to recognise that the frame has been counted.
    EXPECT_EQ(m_Manager->GetCurrentTime(), times.LastAdvance());
    SpeedTreeWindTimes once = times;
    // Asking again in the same frame adds nothing.
    m_Manager->TickWind(times, Slot(0), kTreeBox, asset);
    EXPECT_EQ(0, std::memcmp(once.m_Times, times.m_Times, sizeof(times.m_Times)));
    // Three ticks, but one frame's worth of time: 1/32 = 0.03125 for channel 0 and 4/32 = 0.125
    // for channel 3.
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        EXPECT_NEAR((1.0f + c) / 32.0f, times.Oscillations()[c], 1e-5f) << "channel " << c << ": one frame of 1/32 s";

    MaterialPropertyBlock block;
    SpeedTreeWindManager::FillWindProperties(block, false, false, wind, times);
    ASSERT_EQ(static_cast<size_t>(SpeedTreeWindManager::kFullBlockFloats), block.GetBufferSize());
    const float* values = block.GetBufferBegin();
    EXPECT_EQ(1.0f, values[0]);
    const float* table = wind->GetShaderTable();
    // The table by rows, with the times in their ten places.
    const int timeSlots[10] = {1 * 4 + 0, 2 * 4 + 0, 2 * 4 + 2, 8 * 4 + 0, 9 * 4 + 0, 10 * 4 + 2, 11 * 4 + 0, 12 * 4 + 0, 13 * 4 + 2, 14 * 4 + 0};
    // The shader table has gaps that the consumer's own running times fill, so trees can share one
    // wind and still differ in phase. Time 2, for example, goes to 2 × 4 + 2 = 10, the third value
    // of row 2, which is _ST_WindBranch.
    std::vector<float> expected(table, table + SpeedTreeWind::kShaderFloats);
    for (int i = 0; i < 10; ++i)
        expected[timeSlots[i]] = times.Oscillations()[i];
    EXPECT_EQ(expected, std::vector<float>(values + 1, values + 61));
    EXPECT_NE(MaterialPropertyBlock::GetZeroHash(), block.GetHash());
    Rizuzev::FastPropertyName branch;
    branch.Init("_ST_WindBranch");
    ASSERT_NE(nullptr, block.FindVector(branch));
    EXPECT_EQ(times.Oscillations()[2], block.FindVector(branch)[2]);

    // The billboard's share of it, and a billboard block filled directly.
    MaterialPropertyBlock billboard;
    SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(billboard, block);
    ASSERT_EQ(static_cast<size_t>(SpeedTreeWindManager::kBillboardBlockFloats), billboard.GetBufferSize());
    // The billboard layout is the enabled flag, table rows 0 and 1, and row 6, 1 + 8 + 4 = 13
    // floats. Row 6 starts at table float 24, which is block float 25 because of the flag in
    // front.
    std::vector<float> expectedBillboard = {1.0f};
    expectedBillboard.insert(expectedBillboard.end(), values + 1, values + 9);
    // Float 5 is the first value of row 1, where the full block keeps a running time. The
    // billboard gets 0 there, both when copied from a full block and when filled directly.
    expectedBillboard[5] = 0.0f;
    expectedBillboard.insert(expectedBillboard.end(), values + 25, values + 29);
    EXPECT_EQ(expectedBillboard, std::vector<float>(billboard.GetBufferBegin(), billboard.GetBufferBegin() + 13));
    MaterialPropertyBlock direct;
    SpeedTreeWindManager::FillWindProperties(direct, false, true, wind, times);
    std::vector<float> expectedDirect = {1.0f};
    expectedDirect.insert(expectedDirect.end(), table, table + 8);
    expectedDirect[5] = 0.0f;
    expectedDirect.insert(expectedDirect.end(), table + 24, table + 28);
    EXPECT_EQ(expectedDirect, std::vector<float>(direct.GetBufferBegin(), direct.GetBufferBegin() + 13));

    // Without a wind a filled block drops to zeros and the zero hash.
    SpeedTreeWindManager::FillWindProperties(block, true, false, nullptr, times);
    for (size_t i = 0; i < block.GetBufferSize(); ++i)
        EXPECT_EQ(0.0f, block.GetBufferBegin()[i]) << i;
    EXPECT_EQ(MaterialPropertyBlock::GetZeroHash(), block.GetHash());
}

TEST_F(TreeWindManagerTest, BlocksNotLaidOutForWindAreLaidOutAgainBeforeFilling)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingZ, 1.0f);
    Frame();
    SpeedTreeWindTimes times;
    const SpeedTreeWind* wind = m_Manager->TickWind(times, Slot(0), kTreeBox, asset);
    ASSERT_NE(nullptr, wind);
    Rizuzev::FastPropertyName color, enabled;
    color.Init("_Color");
    enabled.Init("_WindEnabled");
    struct Case
    {
        const char* what;
        bool billboardLayout;  // the block holds this layout...
        bool fillBillboard;    // ...and is filled as this one, claimed prepared
        bool scriptFirst;      // a script's property ahead of the wind's
    };
    const Case cases[] = {
        {"a script's property first", false, false, true},
        {"a billboard block filled as a full one", true, false, false},
        {"a full block filled as a billboard", false, true, false},
    };
    for (const Case& c : cases)
    {
        // The wind layout is built in a block of its own and appended, so that the script's
        // property can come first and push the wind's values out of their expected places.
        MaterialPropertyBlock block;
        if (c.scriptFirst)
            block.AddPropertyVector(color, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
        MaterialPropertyBlock layout;
        SpeedTreeWindManager::PrepareWindProperties(layout, c.billboardLayout);
        block.Append(layout);
        // The true claims a prepared block although each case breaks that claim. Filling has to
        // check the layout itself, because writing by fixed position would put wind values into
        // the wrong properties or past the end of a smaller block.
        SpeedTreeWindManager::FillWindProperties(block, true, c.fillBillboard, wind, times);
        EXPECT_EQ(static_cast<size_t>(c.fillBillboard ? 13 : 61), block.GetBufferSize()) << c.what;
        EXPECT_EQ(1.0f, block.GetBufferBegin()[0]) << c.what;
        EXPECT_EQ(enabled.index, block.GetPropertiesBegin()[0].m_NameID) << c.what;
        // Laying the block out again drops what else it held. Properties of one's own therefore
        // have to be added after the wind's, not before.
        EXPECT_EQ(nullptr, block.FindVector(color)) << c.what;
    }
}

TEST_F(TreeWindManagerTest, SphericalZonesGiveEachTreeALocalWindThatSettlesBackOntoTheGlobalOne)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    asset.GetWind().m_sParams.m_fGustFrequency = 1.5f;
    Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingX, 1.0f);
    // Blows outward from (0, 2, -5): toward +z at a tree at the origin.
    WindZone& sphere = Zone(WindZone::Spherical, Vector3f(0.0f, 3.0f, -5.0f), kFacingZ, 3.0f, 10.0f);
    Frame();
    SpeedTreeWindTimes times;
    // Let the global wind get going first.
    for (int i = 0; i < 5; ++i)
    {
        // A box 500 m away is beyond the sphere's radius of 10, so it gets no local wind, but the
        // request marks the global wind as used each frame and so keeps it building up.
        m_Manager->GetWind(AABB(Vector3f(500.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), Slot(9), asset);
        Frame();
    }
    ASSERT_EQ(nullptr, Slot(9)) << "out of the sphere's reach";
    const SpeedTreeWind& global = asset.GetWind();
    const SpeedTreeWind* wind = m_Manager->TickWind(times, Slot(0), kTreeBox, asset);
    ASSERT_NE(nullptr, Slot(0));
    EXPECT_EQ(&Slot(0)->m_Wind, wind);
    EXPECT_TRUE(Slot(0)->m_Used);
    // It starts as a copy of the active global wind, state and all.
    EXPECT_EQ(global.GetCurrentStrength(), wind->GetCurrentStrength());
    EXPECT_EQ(global.GetLastAdvanceTime(), wind->GetLastAdvanceTime());
    EXPECT_EQ(0, std::memcmp(global.GetShaderTable(), wind->GetShaderTable(), sizeof(float) * SpeedTreeWind::kShaderFloats));
    // Its target: S + G, with S toward the target point (0, 3, 0) from (0, 3, -5): +z at 3.
    EXPECT_NEAR(std::sqrt(10.0f), wind->GetTargetStrength(), 1e-5f);
    // G is (1, 0, 0) and S is (0, 0, 3): the sum has length √(1 + 9) = 3.162, and the direction is
    // (0.316, 0, 0.949).
    EXPECT_NEAR(1.0f / std::sqrt(10.0f), wind->GetTargetDirection()[0], 1e-5f);
    EXPECT_NEAR(3.0f / std::sqrt(10.0f), wind->GetTargetDirection()[2], 1e-5f);

    // A second tree in the same zone has a wind of its own.
    const SpeedTreeWind* other = m_Manager->GetWind(kTreeBox, Slot(1), asset);
    ASSERT_NE(nullptr, Slot(1));
    EXPECT_NE(wind, other);
    EXPECT_EQ(2u, m_Manager->GetLocalWinds().size());
    // The list is kept in address order and not in order of creation, so the second tree's wind
    // may come first.
    EXPECT_TRUE(m_Manager->GetLocalWinds()[0] < m_Manager->GetLocalWinds()[1]);

    // The zone goes: the local winds follow the global vector, then drop out.
    RemoveZone(sphere);
    // The address is held to tell a kept wind from a replaced one. No Frame has run since the zone
    // went, so the wind still has its old target and must not be given up yet.
    const SpeedTreeLocalWind* before = Slot(0);
    m_Manager->GetWind(kTreeBox, Slot(0), asset);
    EXPECT_EQ(before, Slot(0)) << "kept until an update has retargeted it";
    const int frames = FramesUntil([&] {
        Frame();
        // Slot 1 is ticked first because the loop ends on slot 0. Both winds began at the same
        // manager time for the same box, so they settle in the same frame and both slots are null
        // when the loop stops.
        m_Manager->TickWind(times, Slot(1), kTreeBox, asset);
        return m_Manager->TickWind(times, Slot(0), kTreeBox, asset) == &global;
    });
    ASSERT_GT(frames, 1);
    EXPECT_EQ(nullptr, Slot(0));
    EXPECT_EQ(nullptr, Slot(1));
    EXPECT_TRUE(m_Manager->GetLocalWinds().empty());
}

TEST_F(TreeWindManagerTest, LocalWindsStartFromTheSettingsWhenTheGlobalWindIsIdle)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    // Unlike the default of 5, so finding it in the local wind shows that the asset's settings
    // were taken although the global wind itself was not copied.
    asset.GetWind().m_sParams.m_fStrengthResponse = 1.25f;
    Zone(WindZone::Spherical, Vector3f(0.0f, 3.0f, -5.0f), kFacingZ, 2.0f, 10.0f);
    // Stored modes other than 0 and 1 blow neither way.
    Zone(2, Vector3f(0.0f, 3.0f, -5.0f), kFacingX, 50.0f, 10.0f);
    Frame();
    const SpeedTreeWind* wind = m_Manager->GetWind(kTreeBox, Slot(0), asset);
    ASSERT_NE(nullptr, Slot(0));
    EXPECT_FALSE(Used(asset.GetWind())) << "the idle global wind is no candidate";
    EXPECT_EQ(1.25f, wind->m_sParams.m_fStrengthResponse);
    EXPECT_TRUE(wind->HasAdvanced());
    EXPECT_EQ(m_Manager->GetCurrentTime(), static_cast<float>(wind->GetLastAdvanceTime()));
    EXPECT_EQ(0.0f, wind->GetCurrentStrength());
    EXPECT_NEAR(2.0f, wind->GetTargetStrength(), 1e-5f);
    EXPECT_NEAR(1.0f, wind->GetTargetDirection()[2], 1e-5f);
    const Vector3f g = m_Manager->GetCachedGlobalWindVector();
    // No directional zone exists, and neither the sphere nor the zone with mode 2 counts towards
    // the global vector. The same zone, with its strength of 50, would also have shown in the
    // target strength of 2 above.
    EXPECT_EQ(0.0f, g.x + g.y + g.z);
}

TEST_F(TreeWindManagerTest, ASphereCancellingTheGlobalWindGivesNoStrengthAndKeepsTheDirection)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingZ, 2.0f);
    // Blows toward −z at the tree with strength 2: S = −G.
    Zone(WindZone::Spherical, Vector3f(0.0f, 3.0f, 5.0f), kFacingZ, 2.0f, 10.0f);
    Frame();
    const SpeedTreeWind* wind = m_Manager->GetWind(kTreeBox, Slot(0), asset);
    ASSERT_NE(nullptr, Slot(0));
    // S + G is the zero vector, which has no direction to normalise; dividing by its length would
    // give NaN. The strength becomes 0 and the direction is left as it was.
    EXPECT_EQ(0.0f, wind->GetTargetStrength());
    // The copy's present target direction: the global wind's, (1, 0, 0) as
    // registered, since no update has retargeted it yet.
    EXPECT_EQ(1.0f, wind->GetTargetDirection()[0]);
}

TEST_F(TreeWindManagerTest, TheGlobalVectorIsSummedOncePerManagerTime)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    WindZone& zone = Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingZ, 1.0f);
    Zone(WindZone::Directional, Vector3f(0.0f, 0.0f, 0.0f), kFacingX, 0.5f);
    Frame();
    // This first request at the new manager time does the summing, (0, 0, 1) + (0.5, 0, 0), and
    // stores the result that the following requests get.
    Vector3f g = m_Manager->GetCachedGlobalWindVector();
    EXPECT_NEAR(0.5f, g.x, 1e-6f);
    EXPECT_NEAR(1.0f, g.z, 1e-6f);
    zone.SetWindMain(4.0f);
    EXPECT_NEAR(1.0f, m_Manager->GetCachedGlobalWindVector().z, 1e-6f) << "same manager time: the cached sum";
    m_Manager->GetWind(kTreeBox, Slot(0), asset);
    // The update retargets with the stored sum (0.5, 0, 1), whose z share is 1 / √1.25 = 0.894.
    // The changed strength would give 4 / √16.25 = 0.992, so the two cannot be confused. A zone's
    // change thus reaches the global wind one frame late.
    Frame();
    // The update itself used the sum of the old time; the next request sees the change.
    EXPECT_NEAR(1.0f / std::sqrt(1.25f), asset.GetWind().GetTargetDirection()[2], 1e-5f);
    EXPECT_NEAR(4.0f, m_Manager->GetCachedGlobalWindVector().z, 1e-6f);
}

TEST_F(TreeWindManagerTest, TenThousandLocalWindsComeAndGoThroughThePool)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Zone(WindZone::Spherical, Vector3f(0.0f, 0.0f, 0.0f), kFacingZ, 1.0f, 1000.0f);
    Frame();
    const size_t kTrees = 10000;
    std::vector<const SpeedTreeWind*> winds;
    for (size_t i = 0; i < kTrees; ++i)
    {
        // A grid of 100 by 100 boxes 3 m apart, from (1, 1) to (298, 298). The farthest is about
        // 421 m from the zone, well within its radius of 1000, and the offset of 1 keeps every box
        // off the zone's own position, where no direction could be formed.
        const AABB box(Vector3f(static_cast<float>(i % 100) * 3.0f + 1.0f, 2.0f, static_cast<float>(i / 100) * 3.0f + 1.0f),
                       Vector3f(1.0f, 2.0f, 1.0f));
        winds.push_back(m_Manager->GetWind(box, Slot(i), asset));
        ASSERT_NE(nullptr, winds.back()) << i;
    }
    ASSERT_EQ(kTrees, m_Manager->GetLocalWinds().size());
    // Each exactly once and in address order.
    for (size_t i = 1; i < kTrees; ++i)
        ASSERT_TRUE(m_Manager->GetLocalWinds()[i - 1] < m_Manager->GetLocalWinds()[i]);
    // A sorted copy brings equal pointers next to each other, so one pass of adjacent_find proves
    // that no two trees were handed the same wind.
    std::vector<const SpeedTreeWind*> sorted = winds;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    Frame();
    // Pages of the pool are reused once freed.
    const size_t bubbles = SpeedTreeLocalWind::s_PoolAllocator->GetBubbleCount();
    for (size_t i = 0; i < kTrees; i += 2)
    {
        // The slot is cleared by hand after the delete. Left as it was, it would pass a freed wind
        // to the next GetWind and to the tear-down.
        m_Manager->DeleteLocalWind(Slot(i));
        Slot(i) = nullptr;
    }
    EXPECT_EQ(kTrees / 2, m_Manager->GetLocalWinds().size());
    // 5,000 new winds fit exactly into the 5,000 places freed above, so the pool has no need to
    // grow and its bubble count stays the same.
    for (size_t i = 0; i < kTrees; i += 2)
        m_Manager->GetWind(AABB(Vector3f(1.0f, 2.0f, 1.0f), Vector3f(1.0f, 2.0f, 1.0f)), Slot(i), asset);
    EXPECT_EQ(bubbles, SpeedTreeLocalWind::s_PoolAllocator->GetBubbleCount());
    m_Manager->DeleteLocalWind(nullptr);
}

TEST_F(TreeWindManagerTest, ADestroyedAssetLeavesTheManager)
{
    // Made with NewAsset and not LoadedAsset, because the fixture would destroy a recorded asset a
    // second time in TearDown.
    SpeedTreeWindAsset& asset = NewAsset();
    asset.AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(1u, m_Manager->GetGlobalWinds().size());
    DestroySingleObject(&asset);
    EXPECT_TRUE(m_Manager->GetGlobalWinds().empty());
}

TEST(SortedVector, InsertsOnceInOrderAndRemovesByBisection)
{
    sorted_vector<int> values(kMemTempAlloc);
    // 5 and 1 come twice, once apart and once at the end, so four distinct values remain of the
    // six.
    for (int v : {5, 1, 9, 5, 3, 1})
        values.insert_one(v);
    EXPECT_EQ((std::vector<int>{1, 3, 5, 9}), std::vector<int>(values.begin(), values.end()));
    // Like std::set's insert, a refused duplicate returns the position of the element already
    // there, with false beside it.
    const auto again = values.insert_one(3);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(3, *again.first);
    // Erasing returns how many elements went, 1 or 0. An absent value is not an error, so the
    // second call simply changes nothing.
    EXPECT_EQ(1u, values.erase_one(5));
    EXPECT_EQ(0u, values.erase_one(5));
    EXPECT_EQ(values.end(), values.find(4));
    EXPECT_EQ((std::vector<int>{1, 3, 9}), std::vector<int>(values.begin(), values.end()));
}
