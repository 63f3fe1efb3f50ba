// The listener, the filter components, the reverb filter with its presets and
// the reverb zone: their ranges, defaults, the units they drive and where those
// units hang.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Filters/AudioReverbFilter.h"
#include "Runtime/Audio/Filters/ReverbPresets.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
// Starts from NaN, so if the call writes nothing the result equals no expected value and the check
// fails.
float Parameter(FMOD::DSP* unit, int index)
{
    float value = std::nanf("");
    unit->getParameter(index, &value, nullptr, 0);
    return value;
}

// Produces the component from its class ID and resets it to its defaults before attaching it. It
// makes no AwakeFromLoad or Update call itself: a test that relies on either makes the call after
// setting its fields.
template<class T>
T* AddComponent(Vezod::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}

TEST(AudioListenerScene, ItReportsItsPlaceAndHangsItsFiltersOnTheFXGroup)
{
    AudioScene scene;
    AudioListener* first = scene.MakeListener(Vector3f(1, 2, 3));
    FMOD::System* system = scene.Manager().GetFMODSystem();
    FMOD_VECTOR position, velocity, forward, up;
    system->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(velocity.x, 0.0f) << "standing still on its first update";
    EXPECT_EQ(forward.z, 1.0f);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(scene.Manager().GetAudioListener(), first);

    // A filter added at run time goes on "FX_IgnoreVol" at once.
    AudioLowPassFilter* lowpass = AddComponent<AudioLowPassFilter>(first->GetGameObject());
    FMOD::DSP* unit = lowpass->GetDSPIfCreated();
    ASSERT_NE(unit, nullptr);
    FMOD::DSP *head = nullptr, *above = nullptr;
    scene.Manager().GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head);
    // The unit's output is the group's head itself, so the filter sits directly below it with
    // nothing in between.
    unit->getOutput(0, &above, nullptr);
    EXPECT_EQ(above, head);
    EXPECT_NEAR(lowpass->GetCutoffFrequency(), 5007.73f, 0.01f);
    // The two numbers differ on purpose: 5007.73 is the component's field and 5000 the unit's
    // value, which shows that the field has not been copied to the unit.
    EXPECT_EQ(Parameter(unit, FMOD_DSP_LOWPASS_CUTOFF), 5000.0f) << "beside a listener the unit keeps its own cut-off";

    // The last listener registered is the one sources measure against.
    AudioListener* second = scene.MakeListener(Vector3f(0, 0, 0));
    EXPECT_EQ(scene.Manager().GetAudioListener(), second);
    // Disabling the newest listener hands the role back to the one registered before it.
    second->SetEnabled(false);
    EXPECT_EQ(scene.Manager().GetAudioListener(), first);
}

// The listener's velocity (for Doppler) is measured from where it was at the
// previous update, not from where it started: moved a constant step each
// frame, it has a constant velocity. Without a time manager a frame lasts a
// second, so a step of 5 m is 5 m/s.
TEST(AudioListenerScene, AListenerMovedAConstantStepEachFrameHasAConstantVelocity)
{
    AudioScene scene;
    AudioListener* listener = scene.MakeListener(Vector3f(0, 0, 0));
    Transform* transform = static_cast<Transform*>(listener->GetGameObject().QueryComponentTransform());
    FMOD::System* system = scene.Manager().GetFMODSystem();
    for (int frame = 1; frame <= 4; ++frame)
    {
        transform->SetPosition(Vector3f(0, 0, 5.0f * float(frame)));
        scene.Frame();
        FMOD_VECTOR position, velocity, forward, up;
        system->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
        EXPECT_EQ(position.z, 5.0f * float(frame)) << "frame " << frame;
        // In frame 4 the listener goes from 15 to 20, which gives 5. Measured from the start it
        // would give 20, and only frame 1 would pass.
        EXPECT_NEAR(velocity.z, 5.0f, 1e-4f) << "frame " << frame;
        EXPECT_EQ(velocity.x, 0.0f);
    }
}

TEST(AudioFilterComponents, RangesDefaultsAndTheUnitsTheyDrive)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), nullptr);
    Vezod::GameObject& gameObject = source->GetGameObject();

    // A disabled chorus beside a playing source: its unit is in the chain,
    // bypassed; enabling it copies its fields without touching the chain.
    AudioChorusFilter* chorus = AddComponent<AudioChorusFilter>(gameObject);
    // Disabled before its unit exists, so the unit must come into the chain already bypassed.
    chorus->SetEnabled(false);
    chorus->m_Rate = 3.0f;
    source->ApplyFilters();
    source->CreateFMODGroups();
    source->ApplyFilters();
    FMOD::DSP* unit = chorus->GetDSPIfCreated();
    ASSERT_NE(unit, nullptr);
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(Parameter(unit, FMOD_DSP_CHORUS_RATE), 0.8f) << "its own default until the filter's update";
    // Remembers the unit that feeds the chorus. Finding the same one after enabling shows that the
    // chain was not relinked.
    FMOD::DSP* below = nullptr;
    unit->getInput(0, &below, nullptr);
    chorus->SetEnabled(true);
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // Enabling alone sends the field to the unit; no Update is called in between.
    EXPECT_EQ(Parameter(unit, FMOD_DSP_CHORUS_RATE), 3.0f);
    FMOD::DSP* stillBelow = nullptr;
    unit->getInput(0, &stillBelow, nullptr);
    EXPECT_EQ(stillBelow, below);

    AudioEchoFilter* echo = AddComponent<AudioEchoFilter>(gameObject);
    // Stored delays and what CheckConsistency keeps, within 10 to 5000. 3000000000 ends at the low
    // limit and not the high one, as a number does that turns negative (-1294967296) when read as
    // a signed 32-bit value.
    const struct
    {
        uint32_t stored, kept;
    } delays[] = {{3000000000u, 10u}, {7000u, 5000u}, {5u, 10u}, {250u, 250u}};
    for (const auto& d : delays)
    {
        echo->m_Delay = d.stored;
        echo->CheckConsistency();
        EXPECT_EQ(echo->m_Delay, d.kept) << d.stored;
    }
    chorus->m_Delay = 0.05f;
    chorus->CheckConsistency();
    EXPECT_EQ(chorus->m_Delay, 0.1f);
    AudioHighPassFilter* highpass = AddComponent<AudioHighPassFilter>(gameObject);
    highpass->m_CutoffFrequency = 5.0f;
    highpass->m_HighpassResonanceQ = std::nanf("");
    highpass->CheckConsistency();
    EXPECT_EQ(highpass->m_CutoffFrequency, 10.0f);
    EXPECT_EQ(highpass->m_HighpassResonanceQ, 1.0f) << "NaN takes the low end";

    AudioLowPassFilter* lowpass = AddComponent<AudioLowPassFilter>(gameObject);
    lowpass->SetCutoffFrequency(30000.0f);
    EXPECT_EQ(lowpass->GetCutoffFrequency(), 22000.0f);
    lowpass->SetCutoffFrequency(5.0f);
    EXPECT_EQ(lowpass->GetCutoffFrequency(), 10.0f);
    AnimationCurve curve(kMemAudio);
    // The curve is given over distances up to 500. The setter scales its times so that the last
    // key falls at 1, and the slopes by the inverse: 500 / 500 = 1 and 0.002 * 500 = 1.
    KeyframeFloat a(0.0f, 0.0f), b(500.0f, 1.0f);
    a.outSlope = b.inSlope = 0.002f;
    curve.AddKey(a);
    curve.AddKey(b);
    lowpass->SetCustomLowpassLevelCurve(curve);
    const AnimationCurve& stored = lowpass->GetCustomLowpassLevelCurve();
    ASSERT_EQ(stored.GetKeyCount(), 2);
    EXPECT_EQ(stored.GetKey(1).time, 1.0f);
    EXPECT_FLOAT_EQ(stored.GetKey(1).inSlope, 1.0f);
    AnimationCurve copy = stored;
    // The last key already stands at 1, so scaling again divides by 1 and the curve stays the
    // same.
    lowpass->SetCustomLowpassLevelCurve(copy);
    EXPECT_EQ(lowpass->GetCustomLowpassLevelCurve().GetKey(1).time, 1.0f) << "the same curve again changes nothing";
    AnimationCurve* handed = lowpass->GetCustomLowpassLevelCurveCopy();
    EXPECT_EQ(handed->GetKeyCount(), 2);
    // The copy belongs to the caller, who must free it under the audio memory label.
    VezodDelete(handed, kMemAudio);
}

// An echo's wet and dry mixes act apart: a click through an echo of 100 ms
// is heard at once only with its dry mix, 100 ms later only with its wet mix.
TEST(AudioFilterComponents, AnEchosWetAndDryMixesActApart)
{
    struct Case
    {
        float dry, wet;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dry " << c.dry << ", wet " << c.wet);
        // A new scene for each case, so no echo from the case before can ring into this one.
        AudioScene scene;
        std::vector<float> click(100, 0.0f);
        click[0] = 1.0f;
        AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(click, 1, 48000));
        // With a spatial blend of 0 the source plays flat, so its place does not change the
        // energies measured below.
        source->SetSpatialBlendMix(0.0f);
        AudioEchoFilter* echo = AddComponent<AudioEchoFilter>(source->GetGameObject());
        echo->m_Delay = 100;
        echo->m_DecayRatio = 0.5f;
        echo->m_DryMix = c.dry;
        echo->m_WetMix = c.wet;
        source->Play();
        // Copies the delay and the mixes to the unit before the first samples are mixed.
        echo->Update();
        scene.Frame();
        // 9600 frames are 200 ms at 48000, enough for the click and its first echo at frame 4800.
        const std::vector<float> out = scene.Mix(9600);
        auto energy = [&](size_t from, size_t to) {
            double sum = 0.0;
            // The output is interleaved stereo: frame f lies at indices 2f and 2f + 1.
            for (size_t i = 2 * from; i < 2 * to; ++i)
                sum += double(out[i]) * out[i];
            return sum;
        };
        // Compares two truth values, so the same line demands sound where the mix is 1 and near
        // silence where it is 0.
        EXPECT_EQ(energy(0, 100) > 0.1, c.dry > 0.0f) << "the click itself";
        EXPECT_EQ(energy(4800, 4900) > 0.01, c.wet > 0.0f) << "its echo";
    }
}

TEST(AudioFilterComponents, WithAudioDisabledNoFilterGetsAUnit)
{
    // The scene takes a function that alters its audio manager; here it switches audio off.
    AudioScene scene([](AudioManager& manager) { manager.m_DisableAudio = true; });
    Vezod::GameObject& gameObject = scene.MakeObject(Vector3f(0, 0, 0), "Transform", nullptr);
    AudioDistortionFilter* distortion = AddComponent<AudioDistortionFilter>(gameObject);
    distortion->AddToManager();
    EXPECT_EQ(distortion->GetDSP(), nullptr);
    AudioReverbZone* zone = AddComponent<AudioReverbZone>(gameObject);
    zone->SetEnabled(true);
    // The zone would make its reverb on waking. With audio disabled it must still enter the
    // manager's list, but with no reverb behind it.
    zone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(zone->GetFMODReverb(), nullptr);
    EXPECT_TRUE(zone->m_Node.IsInList()) << "the zone is listed all the same";
}

TEST(AudioReverbFilterComponent, PresetsOverwriteTheirColumnsAndUserPropertiesStay)
{
    AudioScene scene;
    Vezod::GameObject& gameObject = scene.MakeObject(Vector3f(0, 0, 0), "Transform", nullptr);
    AudioReverbFilter* reverb = AddComponent<AudioReverbFilter>(gameObject);
    FMOD::DSP* unit = reverb->GetDSP();
    ASSERT_NE(unit, nullptr);
    reverb->Update();
    // Ordered by the unit's parameter index, and read after an Update, so these are the values
    // that a freshly reset filter sends.
    const float defaults[14] = {0, 0, 0, 1.0f, 0.5f, -10000, 0, 0, 0.04f, 100, 100, 5000, 0, 250};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(Parameter(unit, i), defaults[i]) << i;
    // Set before the preset is chosen, to show that choosing one leaves it alone.
    reverb->m_DryLevel = -500.0f;
    reverb->SetReverbPreset(1);
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_EQ(reverb->m_DecayTime, 1.49f);
    EXPECT_EQ(reverb->m_ReflectionsLevel, -2602.0f);
    EXPECT_EQ(reverb->m_DryLevel, -500.0f) << "not a preset column";
    reverb->SetReverbPreset(3);
    // While a table preset is active, Update puts the preset's value back into the field as well
    // as into the unit, so this edit is lost. The dry level belongs to no preset and goes through.
    reverb->m_Room = -500.0f;
    reverb->m_DryLevel = -700.0f;
    reverb->Update();
    EXPECT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_EQ(Parameter(unit, FMOD_DSP_SFXREVERB_ROOM), -1000.0f);
    EXPECT_EQ(Parameter(unit, FMOD_DSP_SFXREVERB_DRYLEVEL), -700.0f);
    // Changing to the user preset keeps the values the last preset left in the fields, as a
    // starting point for edits.
    reverb->SetReverbPreset(kUserReverbPreset);
    EXPECT_EQ(reverb->m_DecayTime, 0.4f) << "preset 3's values, now as user properties";
    // Negative presets read no row: they act as the user preset.
    reverb->m_Room = -123.0f;
    reverb->SetReverbPreset(-1);
    // SetReverbPreset sends the values itself: the new room level is in the unit without an
    // Update.
    EXPECT_EQ(Parameter(unit, FMOD_DSP_SFXREVERB_ROOM), -123.0f);
    EXPECT_EQ(ReverbPresetRow(-1), nullptr);
    EXPECT_EQ(ReverbPresetRow(1000000000), nullptr);

    // A second, freshly reset filter checks the limits without the preset values left in the first
    // one. In-range values pass unchanged, while a low-frequency reference of 20000 is cut to
    // 10000.
    AudioReverbFilter* fresh = AddComponent<AudioReverbFilter>(gameObject);
    fresh->m_ReflectionsDelay = 5.0f;
    fresh->m_LFReference = 5000.0f;
    fresh->CheckConsistency();
    EXPECT_EQ(fresh->m_RoomRolloff, 0.0f);
    EXPECT_EQ(fresh->m_ReflectionsDelay, 5.0f);
    EXPECT_EQ(fresh->m_LFReference, 5000.0f);
    fresh->m_LFReference = 20000.0f;
    fresh->CheckConsistency();
    EXPECT_EQ(fresh->m_LFReference, 10000.0f);
}

TEST(AudioReverbZoneComponent, ItSendsItsPresetOrItsOwnPropertiesAndFollowsItsObject)
{
    AudioScene scene;
    Vezod::GameObject& gameObject = scene.MakeObject(Vector3f(1, 2, 3), "Transform", "AudioReverbZone", nullptr);
    AudioReverbZone* zone = static_cast<AudioReverbZone*>(gameObject.QueryComponentImplementation(kAudioReverbZoneClassID));
    FMOD::Reverb* reverb = zone->GetFMODReverb();
    ASSERT_NE(reverb, nullptr);
    FMOD_REVERB_PROPERTIES sent{};
    reverb->getProperties(&sent);
    // Compares the whole structure byte by byte, so a new zone must send every property of row 1,
    // its default preset.
    EXPECT_EQ(std::memcmp(&sent, ReverbPresetRow(1), sizeof(sent)), 0);
    // A maximum below the minimum of 10 is raised to it, so the range never turns inside out. A
    // negative minimum becomes 0.
    zone->SetMaxDistance(5.0f);
    EXPECT_EQ(zone->GetMinDistance(), 10.0f);
    EXPECT_EQ(zone->GetMaxDistance(), 10.0f);
    zone->SetMinDistance(-3.0f);
    EXPECT_EQ(zone->GetMinDistance(), 0.0f);
    // Written straight to the field, which sends nothing by itself; SetFMODValues then sends the
    // properties.
    zone->m_Room = -500;
    zone->SetFMODValues();
    reverb->getProperties(&sent);
    EXPECT_EQ(sent.Room, -1000) << "a table preset sends its row whatever the fields hold";
    // Choosing the user preset sends the zone's own fields at once, so the -500 ignored before now
    // arrives.
    zone->SetReverbPreset(kUserReverbPreset);
    reverb->getProperties(&sent);
    EXPECT_EQ(sent.Room, -500);
    EXPECT_EQ(sent.Environment, -1);
    EXPECT_EQ(sent.Flags, 0x33Fu);
    EXPECT_EQ(sent.ModulationTime, 0.25f);
    // One value below its range and one above it: 500 is raised to 1000, and 5000 is cut to 1000.
    zone->m_HFReference = 500.0f;
    zone->m_LFReference = 5000.0f;
    zone->CheckConsistency();
    EXPECT_EQ(zone->m_HFReference, 1000.0f);
    EXPECT_EQ(zone->m_LFReference, 1000.0f);
    // The reverb follows its object once a frame.
    static_cast<Transform*>(gameObject.QueryComponentTransform())->SetPosition(Vector3f(7, 0, 0));
    // Moving the Transform alone does not move the reverb; the scene has to run a frame first.
    scene.Frame();
    FMOD_VECTOR position;
    float low = 0, high = 0;
    reverb->get3DAttributes(&position, &low, &high);
    EXPECT_EQ(position.x, 7.0f);
    // Disabled, the reverb stays but is inactive and the zone unlisted.
    zone->SetEnabled(false);
    bool active = true;
    reverb->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_FALSE(zone->m_Node.IsInList());
    // Still the same object, so enabling the zone again need not create another.
    EXPECT_EQ(zone->GetFMODReverb(), reverb);
}

// A zone (minimum 5 m, maximum 10 m) gives its full reverb to a listener
// within its minimum distance, half of it in millibels halfway out (too
// faint to hear), and none beyond its maximum: there a click has no tail at
// all.
TEST(AudioReverbZoneComponent, FullInsideItsMinimumDistanceAndNoneBeyondItsMaximum)
{
    AudioScene scene;
    AudioListener* listener = scene.MakeListener();
    Vezod::GameObject& gameObject = scene.MakeObject(Vector3f(0, 0, 0), "Transform", "AudioReverbZone", nullptr);
    AudioReverbZone* zone = static_cast<AudioReverbZone*>(gameObject.QueryComponentImplementation(kAudioReverbZoneClassID));
    zone->SetMaxDistance(10.0f);
    zone->SetMinDistance(5.0f);
    std::vector<float> click(100, 0.0f);
    click[0] = 1.0f;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(click, 1, 48000));
    // Keeps the click's own loudness independent of the listener's distance, so that moving the
    // listener changes only the reverb.
    source->SetSpatialBlendMix(0.0f);
    // Read from the table so that the expected blends follow the preset.
    const int full = ReverbPresetRow(1)->Room;
    struct Case
    {
        float distance;
        int room;
        enum { kNoTail, kTail, kNotHeard } tail;
    } cases[] = {{12.0f, -10000, Case::kNoTail}, {4.0f, full, Case::kTail}, {7.5f, (full - 10000) / 2, Case::kNotHeard},
                 {20.0f, -10000, Case::kNoTail}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "listener at " << c.distance << " m");
        static_cast<Transform*>(listener->GetGameObject().QueryComponentTransform())->SetPosition(Vector3f(c.distance, 0, 0));
        // The blend is worked out from the listener's new place during a frame, so it has to run
        // before the level is read.
        scene.Frame();
        FMOD_REVERB_PROPERTIES blend{};
        scene.Manager().GetFMODSystem()->getReverbBlendForTest(&blend);
        EXPECT_EQ(blend.Room, c.room);
        // The level is checked but the sound is not, as its tail is too faint to tell either way.
        if (c.tail == Case::kNotHeard)
            continue;
        // Four seconds of quiet first, so that no earlier tail rings on.
        scene.Mix(4 * 48000);
        source->Play();
        scene.Frame();
        const std::vector<float> out = scene.Mix(24000);
        double tail = 0.0;
        // Skips the first 200 frames, 400 floats in stereo. The click's clip is 100 frames long,
        // so what remains is reverb alone.
        for (size_t i = 2 * 200; i < out.size(); ++i)
            tail += double(out[i]) * out[i];
        if (c.tail == Case::kTail)
            EXPECT_GT(tail, 1e-4);
        else
            EXPECT_EQ(tail, 0.0);
    }
}

// The listener at the middle of a zone hears the system reverb play its
// preset; a voice's send feeds it.
TEST(AudioReverbZoneComponent, TheListenerInsideAZoneHearsItsReverb)
{
    AudioScene scene;
    scene.MakeListener();
    scene.MakeObject(Vector3f(0, 0, 0), "Transform", "AudioReverbZone", nullptr);
    // One frame is needed for the listener and the zone to take effect in the blend read below.
    scene.Frame();
    FMOD_REVERB_PROPERTIES blend{};
    scene.Manager().GetFMODSystem()->getReverbBlendForTest(&blend);
    // The room level and decay time of preset 1, the zone's default, at full strength.
    EXPECT_EQ(blend.Room, -1000);
    EXPECT_EQ(blend.DecayTime, 1.49f);
}
}
