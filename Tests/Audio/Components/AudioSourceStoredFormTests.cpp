// The audio source's stored form: version 4 in both byte orders, the version-1
// and version-2 conversions, repairs of curves and distances, the legacy 2D
// fix, bad data, and the curve setters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Checks what an audio source holds after its fields are written, read back, converted or
// repaired. The small structs stand in for stored layouts: each writes the behaviour's fields,
// sets a version number, then writes its own fields, and ReadOlderLayout loads the result into a
// source from NewSource. The tests then compare the getters with numbers worked out by hand.
// Repairs are tested apart from loading, by calling CheckConsistency on a source that was given
// bad values. SourcePtr owns each source, so it is destroyed even when an ASSERT leaves a test
// early.
AudioSource* NewSource()
{
    EnsurePlayerClasses();
    return static_cast<AudioSource*>(Object::Produce(kAudioSourceClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The object comes from Object::Produce, so it has to go back through DestroySingleObject and not
// through the plain delete that unique_ptr uses by default.
struct SourceDeleter
{
    void operator()(AudioSource* source) const { DestroySingleObject(source); }
};
typedef std::unique_ptr<AudioSource, SourceDeleter> SourcePtr;

// The behaviour's own fields, which every stored version starts with.
struct BehaviourFields
{
    PPtr<Object> gameObject;
    uint8_t enabled = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The flag takes a single byte, so padding follows it before the derived layout's first
        // field. Without this the fields after it would be written at shifted offsets.
        transfer.Align();
    }
};

struct VersionOne
{
    BehaviourFields base;
    PPtr<Object> clip;
    bool playOnAwake = true;
    // The expected curve rests on these defaults: a rolloff factor of 1 gives 1 / distance, and
    // the volume limits 0 and 1 bound it.
    float volume = 1.0f, pitch = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    bool loop = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        base.Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
    }
};

// Version 2's curves over distance (a subset of the current fields).
struct VersionTwo
{
    BehaviourFields base;
    // The maximum of 100 is what the spread curve's key times are divided by on loading.
    float minDistance = 1.0f, maxDistance = 100.0f;
    AnimationCurve spread{kMemAudio}, reverbMix{kMemAudio};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        base.Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverbMix, "reverbZoneMixCustomCurve");
    }
};

// The current version's distances alone, to store numbers the setters refuse.
struct StoredDistances
{
    BehaviourFields base;
    // The maximum is 40 and not the source's default of 500, so a test can tell a kept number from
    // a replaced one.
    float minDistance = 1.0f, maxDistance = 40.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        base.Transfer(transfer);
        transfer.SetVersion(4);
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
    }
};

TEST_P(BothByteOrders, TheCurrentFormRoundTripsAndTruncationStaysInBounds)
{
    SourcePtr written(NewSource()), read(NewSource());
    written->Reset();
    written->SetVolume(0.25f);
    written->SetPitch(-2.5f);
    written->SetPriority(7);
    written->SetMinDistance(2.0f);
    written->SetMaxDistance(80.0f);
    written->SetStereoPan(0.5f);
    written->SetRolloffMode(AudioSource::kRolloffLinear);
    written->SetBypassReverbZones(true);
    written->SetSpread(90.0f);
    written->SetLoop(true);
    std::vector<uint8_t> bytes = WriteStored(*written, GetParam());
    StreamedReadOutcome outcome = ReadStored(*read, bytes, GetParam());
    EXPECT_FALSE(outcome.outOfBounds);
    // Matching getters alone would not show a field left unread at the end; consuming every byte
    // does.
    EXPECT_EQ(outcome.consumed, bytes.size());
    EXPECT_EQ(read->GetVolume(), 0.25f);
    EXPECT_EQ(read->GetPitch(), -2.5f);
    EXPECT_EQ(read->GetPriority(), 7);
    EXPECT_EQ(read->GetMaxDistance(), 80.0f);
    EXPECT_EQ(read->GetStereoPan(), 0.5f);
    EXPECT_EQ(read->GetRolloffMode(), AudioSource::kRolloffLinear);
    EXPECT_TRUE(read->GetBypassReverbZones());
    EXPECT_TRUE(read->GetLoop());
    EXPECT_EQ(read->GetSpread(), 90.0f);
    EXPECT_EQ(read->GetCustomRolloffCurve().GetKeyCount(), 2);
    // The cuts fall near the start, a third of the way in and two bytes short of the end. The
    // size_t cast gives the braced list one element type, which the loop needs to compile.
    for (size_t cut : {size_t(5), bytes.size() / 3, bytes.size() - 2})
    {
        SourcePtr partial(NewSource());
        LogCapture log;
        // The shortened bytes get a buffer of their own, so a read past the cut also leaves the
        // vector's contents instead of finding the rest of the data.
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_TRUE(ReadStored(*partial, shorter, GetParam()).outOfBounds) << cut;
    }
}
// Bool() runs the test once with false and once with true, the flag passed on as the byte order.
INSTANTIATE_TEST_SUITE_P(SourceByteOrders, BothByteOrders, ::testing::Bool(), ByteOrderName);

TEST(AudioSourceStoredForm, VersionOneBecomesACustomRolloffOverNormalisedDistance)
{
    for (bool bigEndian : {false, true})
    {
        SourcePtr source(NewSource());
        VersionOne old;
        ReadOlderLayout(*source, old, "AudioSource", bigEndian);
        EXPECT_TRUE(source->WasLoadedFromOldVersion());
        EXPECT_EQ(source->GetRolloffMode(), AudioSource::kRolloffCustom);
        const AnimationCurve& curve = source->GetCustomRolloffCurve();
        // Keys at 0, 0.1, 0.2, ... 409.6 and 500, stored over distance / 500.
        ASSERT_EQ(curve.GetKeyCount(), 15);
        // Key n from 1 to 13 lies at 0.1 * 2^(n - 1), so key 13 is 0.1 * 4096 = 409.6. With the
        // keys at 0 and 500 that makes 15.
        EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f / 500.0f);
        EXPECT_FLOAT_EQ(curve.GetKey(14).time, 1.0f);
        EXPECT_FLOAT_EQ(curve.GetKey(0).value, 1.0f);
        // Key 4 lies at 0.8, where 1 / 0.8 = 1.25 is cut to 1.
        EXPECT_FLOAT_EQ(curve.GetKey(4).value, 1.0f) << "1 / x clamped to 1 up to 1";
        EXPECT_FLOAT_EQ(curve.GetKey(8).time, 12.8f / 500.0f);
        EXPECT_FLOAT_EQ(curve.GetKey(8).value, 1.0f / 12.8f);
        EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.0f / 500.0f);
        // So the attenuation at 12.8 is the inverse distance.
        EXPECT_NEAR(source->EvaluateAttenuationCurve(12.8f), 1.0f / 12.8f, 1e-6);
    }
}

TEST(AudioSourceStoredForm, VersionTwoCurvesAreRescaledButTheReverbMixIsNot)
{
    SourcePtr source(NewSource());
    VersionTwo old;
    old.spread.AddKey(KeyframeFloat(0.0f, 0.0f));
    old.spread.AddKey(KeyframeFloat(50.0f, 1.0f));
    old.reverbMix.AddKey(KeyframeFloat(0.0f, 1.0f));
    old.reverbMix.AddKey(KeyframeFloat(50.0f, 0.5f));
    ReadOlderLayout(*source, old, "AudioSource", false);
    // 50 / 100, the stored maximum distance, gives 0.5.
    EXPECT_FLOAT_EQ(source->GetCustomSpreadCurve().GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(source->GetCustomReverbZoneMixCurve().GetKey(1).time, 50.0f);
}

// Each case runs on a fresh, reset source whose rolloff curve has been emptied: set spoils a
// value, CheckConsistency repairs it, and check looks at the result.
TEST(AudioSourceStoredForm, TheConsistencyCheckRepairsCurvesDistancesAndBadNumbers)
{
    struct Case
    {
        const char* name;
        // Plain function pointers, so the lambdas in the table cannot capture anything; all they
        // need comes in through the source.
        void (*set)(AudioSource&);
        void (*check)(AudioSource&);
        // Compared for equality with what was logged, so a case with false also fails if the
        // message appears.
        bool warns;
    } cases[] = {
        {"an empty rolloff curve gets (0, 1) and (1, 0)", [](AudioSource&) {},
         [](AudioSource& s) {
             const AnimationCurve& c = s.GetCustomRolloffCurve();
             // Leaves only this lambda on failure, before the keys below are indexed.
             ASSERT_EQ(c.GetKeyCount(), 2);
             EXPECT_EQ(c.GetKey(0).value, 1.0f);
             EXPECT_EQ(c.GetKey(1).time, 1.0f);
             EXPECT_EQ(c.GetKey(1).value, 0.0f);
         },
         false},
        {"a maximum below the minimum", [](AudioSource& s) {
             s.SetMinDistance(5.0f);
             s.SetMaxDistance(2.0f);
         },
         [](AudioSource& s) {
             EXPECT_GT(s.GetMaxDistance(), 5.0f);
             // Floats near 5 are about 0.0000005 apart, so the small step survives rounding and
             // the maximum ends strictly above the minimum.
             EXPECT_EQ(s.GetMaxDistance(), 5.0f + 0.000001f);
         },
         false},
        {"a NaN distance from a file becomes its default", [](AudioSource& s) {
             StoredDistances stored;
             stored.minDistance = std::nanf("");
             ReadOlderLayout(s, stored, "AudioSource", false);
         },
         [](AudioSource& s) {
             EXPECT_EQ(s.GetMinDistance(), 1.0f);
             // Only the NaN is replaced; the valid maximum stored beside it stays.
             EXPECT_EQ(s.GetMaxDistance(), 40.0f);
         },
         true},
        {"an infinite maximum distance becomes the default", [](AudioSource& s) {
             s.SetMaxDistance(std::numeric_limits<float>::infinity());
         },
         [](AudioSource& s) { EXPECT_EQ(s.GetMaxDistance(), 500.0f); }, true},
        {"an out-of-range pitch", [](AudioSource& s) { s.SetPitch(40.0f); },
         [](AudioSource& s) { EXPECT_EQ(s.GetPitch(), 3.0f); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourcePtr source(NewSource());
        source->Reset();
        // The getter is const, so the cast is the way to empty the curve in place. Every case
        // therefore also has its curve refilled, which must not log the warning.
        const_cast<AnimationCurve&>(source->GetCustomRolloffCurve()).GetKeys().clear();
        c.set(*source);
        // Capture starts after set has run, so the message has to come from CheckConsistency and
        // not from a setter or the load.
        LogCapture log;
        source->CheckConsistency();
        c.check(*source);
        EXPECT_EQ(log.Contains("not a finite number"), c.warns);
    }
    // After a reset the spatial blend is 2D; a new source starts in 3D.
    SourcePtr made(NewSource());
    EXPECT_EQ(made->GetSpatialBlendMix(), 1.0f);
    made->Reset();
    EXPECT_EQ(made->GetSpatialBlendMix(), 0.0f);
    EXPECT_EQ(made->GetReverbZoneMix(), 1.0f);
}

TEST(AudioSourceStoredForm, CurveSettersNormaliseToALastKeyAtOne)
{
    SourcePtr source(NewSource());
    AnimationCurve curve(kMemAudio);
    curve.AddKey(KeyframeFloat(0.0f, 0.0f));
    curve.AddKey(KeyframeFloat(250.0f, 1.0f));
    source->SetCustomSpreadCurve(curve);
    // Times are divided by the last key's time: 250 / 250 = 1.
    EXPECT_EQ(source->GetCustomSpreadCurve().GetKey(1).time, 1.0f);
    // A curve whose last key is at 0 has no range to normalise by: kept as given.
    AnimationCurve point(kMemAudio);
    point.AddKey(KeyframeFloat(0.0f, 0.3f));
    source->SetCustomRolloffCurve(point);
    EXPECT_EQ(source->GetCustomRolloffCurve().GetKeyCount(), 1);
    EXPECT_EQ(source->GetCustomRolloffCurve().GetKey(0).time, 0.0f);
    AnimationCurve* copy = source->GetCustomSpreadCurveCopy();
    EXPECT_EQ(copy->GetKeyCount(), 2);
    // The copy belongs to the caller and is freed under the same memory label, kMemAudio.
    VezodDelete(copy, kMemAudio);
}
}

// A curve key stored as NaN evaluates to NaN, which no comparison clamps: the
// attenuation falls to silence instead of carrying NaN into the mix.
TEST(AudioSourceStoredForm, ACurveOfNaNKeysAttenuatesToSilence)
{
    SourcePtr source(NewSource());
    source->Reset();
    AnimationCurve bad(kMemAudio);
    bad.AddKey(KeyframeFloat(0.0f, std::nanf("")));
    // The last key's time is 1, so the setter's normalising leaves the times alone and only the
    // values are bad.
    bad.AddKey(KeyframeFloat(1.0f, std::nanf("")));
    source->SetCustomRolloffCurve(bad);
    // The custom curve is consulted only in this mode; the logarithmic and linear modes work from
    // the distances.
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    // Covers the first key, a point between the keys and a distance past the default maximum of
    // 500. NaN equals nothing, so comparing with 0 also rules out a NaN result.
    for (float distance : {0.0f, 10.0f, 1000.0f})
        EXPECT_EQ(source->EvaluateAttenuationCurve(distance), 0.0f) << distance;
}
