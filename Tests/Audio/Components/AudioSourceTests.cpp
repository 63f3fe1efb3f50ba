// The audio source in a scene on the not-real-time output: voices placed by the
// listener's ears against the documented pan law and rolloff, the Parts'
// numbers (attenuation, reverb send, low-pass cut-off, spread), scheduling and
// pauses on the DSP clock, one-shots, positions, setters and routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kRate = 48000;

std::vector<float> Tone(size_t frames, double frequency = 440.0)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = float(0.5 * std::sin(2 * M_PI * frequency * double(i) / kRate));
    return out;
}

void Move(AudioSource* source, const Vector3f& position)
{
    static_cast<Transform*>(source->GetGameObject().QueryComponentTransform())->SetPosition(position);
}

SoundChannelInstance& MainVoice(AudioSource* source)
{
    return *source->GetMainChannel().GetRaw();
}

// The amplitude of a frequency in a window of the left channel of stereo frames.
double LeftAmplitude(const std::vector<float>& frames, size_t first, size_t count, double hertz)
{
    // The reference phasor turns by one sample's angle per step instead of a
    // sine and cosine per sample: the peak search calls this some 500 times on
    // 16,384 frames, and the turning drifts by far less than the checks allow.
    const double step = 2.0 * M_PI * hertz / kRate;
    const double stepRe = std::cos(step), stepIm = -std::sin(step);
    double re = 0.0, im = 0.0, turnRe = 1.0, turnIm = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double sample = frames[(first + i) * 2];
        re += sample * turnRe;
        im += sample * turnIm;
        const double nextRe = turnRe * stepRe - turnIm * stepIm;
        turnIm = turnRe * stepIm + turnIm * stepRe;
        turnRe = nextRe;
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// Where the left channel's amplitude peaks between two frequencies, to a
// quarter of a hertz.
double LeftPeakHertz(const std::vector<float>& frames, double from, double to)
{
    double best = from, bestAmplitude = -1.0;
    for (double hertz = from; hertz <= to; hertz += 0.25)
    {
        const double amplitude = LeftAmplitude(frames, 0, frames.size() / 2, hertz);
        if (amplitude > bestAmplitude)
        {
            best = hertz;
            bestAmplitude = amplitude;
        }
    }
    return best;
}

double Energy(const std::vector<float>& frames, size_t firstFrame, size_t lastFrame)
{
    double sum = 0.0;
    for (size_t i = firstFrame * 2; i < lastFrame * 2 && i < frames.size(); ++i)
        sum += double(frames[i]) * frames[i];
    return sum;
}

// Two sources around a listener at the origin facing +z (+x on its right):
// each voice's gain is the rolloff (MinDistance / distance) and its pan the
// equal-power law of sin(azimuth), mixed as the reference says in double.
TEST(AudioSourceScene, VoicesSoundWhereTheSourcesAreAsTheReferenceMixerSays)
{
    AudioScene scene;
    scene.MakeListener();
    std::vector<float> right = Tone(4096, 440), behind = Tone(4096, 660);
    AudioSource* a = scene.MakeSource(Vector3f(2, 0, 0), scene.MakeClip(right, 1, kRate));
    AudioSource* b = scene.MakeSource(Vector3f(0, 0, -4), scene.MakeClip(behind, 1, kRate));
    for (AudioSource* source : {a, b})
    {
        source->SetSpatialBlendMix(1.0f);
        source->Play();
        EXPECT_TRUE(source->IsPlaying()) << "waiting for the manager's update counts as playing";
    }
    scene.Frame();
    std::vector<float> out = scene.Mix(2048);
    const double centre = std::cos(M_PI / 4);
    double worst = 0;
    for (size_t n = 0; n < 2048; ++n)
    {
        double left = behind[n] * 0.25 * centre;
        double rightChannel = right[n] * 0.5 + behind[n] * 0.25 * centre;
        worst = std::max({worst, std::fabs(out[n * 2] - left), std::fabs(out[n * 2 + 1] - rightChannel)});
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(AudioSourceScene, RolloffModesGiveTheDocumentedAttenuations)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), nullptr);
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, scale, distance, attenuation;
    } cases[] = {
        {"logarithmic inside the minimum", AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5f, 1.0f},
        {"logarithmic at 2", AudioSource::kRolloffLogarithmic, 1, 500, 1, 2, 0.5f},
        {"logarithmic at 100", AudioSource::kRolloffLogarithmic, 1, 500, 1, 100, 0.01f},
        {"logarithmic, scale 2, at 2", AudioSource::kRolloffLogarithmic, 1, 500, 2, 2, 1.0f / 3.0f},
        {"logarithmic beyond the maximum keeps falling", AudioSource::kRolloffLogarithmic, 1, 10, 1, 20, 0.05f},
        {"logarithmic with minimum 0 is silent", AudioSource::kRolloffLogarithmic, 0, 10, 1, 2, 0.0f},
        {"linear halfway", AudioSource::kRolloffLinear, 0, 10, 1, 5, 0.5f},
        {"linear beyond the maximum", AudioSource::kRolloffLinear, 0, 10, 1, 20, 0.0f},
        {"linear with maximum equal to minimum", AudioSource::kRolloffLinear, 5, 5, 1, 20, 1.0f},
        {"custom with maximum 0", AudioSource::kRolloffCustom, 0, 0, 1, 3, 1.0f},
        {"custom halfway down the default curve", AudioSource::kRolloffCustom, 1, 10, 1, 5, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.Manager().m_RolloffScale = c.scale;
        source->SetRolloffMode(c.mode);
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        EXPECT_NEAR(source->EvaluateAttenuationCurve(c.distance), c.attenuation, 1e-6);
    }
}

// The audio settings reach the mix: the Doppler factor scales the pitch shift
// of a source that approaches (0 keeps its pitch), and the listener's own
// velocity shifts it too (the speed of sound is 340 m/s). Without a time
// manager a frame lasts a second, so a step of 20 m is 20 m/s.
TEST(AudioSourceScene, TheDopplerFactorAndTheListenersVelocityShiftThePitchInTheMix)
{
    const double c = 340.0;
    struct Case
    {
        const char* name;
        float dopplerFactor, sourceStep, listenerStep;
        double shift;
    } cases[] = {
        {"a source approaching at 20 m/s", 1.0f, -20.0f, 0.0f, c / (c - 20.0)},
        {"the same with the Doppler factor 0", 0.0f, -20.0f, 0.0f, 1.0},
        {"the same with the Doppler factor 2", 2.0f, -20.0f, 0.0f, c / (c - 40.0)},
        {"the listener approaching a still source at 20 m/s", 1.0f, 0.0f, 20.0f, (c + 20.0) / c},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        AudioScene scene;
        scene.Manager().m_DopplerFactor = k.dopplerFactor;
        scene.Manager().AwakeFromLoad(kDefaultAwakeFromLoad);
        AudioListener* listener = scene.MakeListener();
        AudioSource* source = scene.MakeSource(Vector3f(0, 0, 100), scene.MakeClip(Tone(2 * kRate), 1, kRate));
        source->SetSpatialBlendMix(1.0f);
        source->Play();
        scene.Frame();
        Move(source, Vector3f(0, 0, 100 + k.sourceStep));
        static_cast<Transform*>(listener->GetGameObject().QueryComponentTransform())->SetPosition(Vector3f(0, 0, k.listenerStep));
        scene.Frame();
        const std::vector<float> out = scene.Mix(16384);
        EXPECT_NEAR(LeftPeakHertz(out, 400.0, 520.0), 440.0 * k.shift, 0.5);
    }
}

// The settings' rolloff scale steepens the logarithmic fall-off in the mix:
// a source straight ahead sounds at the centre's equal-power gain times
// MinDistance / (MinDistance + scale * (distance - MinDistance)).
TEST(AudioSourceScene, TheRolloffScaleSteepensTheFallOffInTheMix)
{
    struct Case
    {
        float scale, distance;
        double attenuation;
    } cases[] = {{1.0f, 3.0f, 1.0 / 3.0}, {2.0f, 3.0f, 1.0 / 5.0}, {2.0f, 0.5f, 1.0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << k.scale << " at " << k.distance << " m");
        AudioScene scene;
        scene.Manager().m_RolloffScale = k.scale;
        scene.Manager().AwakeFromLoad(kDefaultAwakeFromLoad);
        scene.MakeListener();
        AudioSource* source = scene.MakeSource(Vector3f(0, 0, k.distance), scene.MakeClip(Tone(kRate), 1, kRate));
        source->SetSpatialBlendMix(1.0f);
        source->Play();
        scene.Frame();
        const std::vector<float> out = scene.Mix(9600);
        // 4800 frames: 44 whole periods of the tone.
        EXPECT_NEAR(LeftAmplitude(out, 4800, 4800, 440.0), 0.5 * std::cos(M_PI / 4) * k.attenuation, 1e-3);
    }
}

// Loop set on a playing source reaches its voice: a voice that was to end
// goes round again, and one that loops ends after the round it plays.
TEST(AudioSourceScene, SettingLoopOnAPlayingSourceChangesItsVoice)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(4800), 1, kRate));
    source->SetSpatialBlendMix(0.0f);
    source->Play();
    scene.Frame();
    scene.Mix(1024);
    source->SetLoop(true);
    std::vector<float> out = scene.Mix(9600);
    EXPECT_GT(Energy(out, 4800, 9600), 100.0) << "after the clip's end, round again";
    source->SetLoop(false);
    out = scene.Mix(9600);
    EXPECT_GT(Energy(out, 0, 1000), 1.0);
    EXPECT_EQ(Energy(out, 4800, 9600), 0.0) << "the round it played was its last";
    scene.Frame();
    EXPECT_FALSE(source->IsPlaying());
}

// The reverb send reaches the voice as Room in millibels; the distance curves
// of the low-pass filter and the spread as their mapped values.
TEST(AudioSourceScene, DistanceCurvesReachTheVoiceAsTheirMappedValues)
{
    AudioScene scene;
    scene.MakeListener();
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 250), scene.MakeClip(Tone(48000), 1, kRate));
    source->SetMaxDistance(500.0f);
    Vezod::GameObject& gameObject = source->GetGameObject();
    Vezod::GameObject::AddComponentInternal(gameObject, *static_cast<Vezod::Component*>(Object::Produce(kAudioLowPassFilterClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    AudioLowPassFilter* lowpass = static_cast<AudioLowPassFilter*>(gameObject.QueryComponentImplementation(kAudioLowPassFilterClassID));
    lowpass->Reset();
    lowpass->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    source->Play();
    scene.Frame();
    auto room = [&]() {
        FMOD_REVERB_CHANNELPROPERTIES properties{};
        MainVoice(source).getReverbProperties(&properties);
        return properties.Room;
    };
    auto cutoff = [&]() {
        float hertz = 0;
        lowpass->GetDSPIfCreated()->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &hertz, nullptr, 0);
        return hertz;
    };
    EXPECT_EQ(room(), 0) << "mix 1";
    EXPECT_NEAR(cutoff(), 5007.73f, 0.01f) << "the default level";
    const struct
    {
        float mix;
        int room;
    } sends[] = {{0.5f, -602}, {1.1f, 1000}, {0.0f, -10000}};
    for (const auto& send : sends)
    {
        source->SetReverbZoneMix(send.mix);
        source->UpdateParameters();
        EXPECT_EQ(room(), send.room) << send.mix;
    }
    source->SetReverbZoneMix(1.0f);
    source->SetBypassReverbZones(true);
    source->UpdateParameters();
    EXPECT_EQ(room(), -10000) << "bypassed";

    // Two keys over distance / 500: at 250 the level is 0.5.
    AnimationCurve level(kMemAudio);
    level.AddKey(KeyframeFloat(0.0f, 0.0f));
    level.AddKey(KeyframeFloat(1.0f, 1.0f));
    lowpass->SetCustomLowpassLevelCurve(level);
    source->UpdateParameters();
    EXPECT_NEAR(cutoff(), 22000.0f - 21990.0f * level.Evaluate(0.5f), 0.05f);
    // A maximum distance of 0 takes the first key alone.
    source->SetMinDistance(0.0f);
    source->SetMaxDistance(0.0f);
    source->UpdateParameters();
    EXPECT_EQ(cutoff(), 22000.0f);

    source->SetMaxDistance(500.0f);
    source->SetSpread(180.0f);
    source->UpdateParameters();
    EXPECT_EQ(MainVoice(source).GetBuffer().spread, 180.0f);
    AnimationCurve wide(kMemAudio);
    wide.AddKey(KeyframeFloat(0.0f, 1.2f));
    wide.AddKey(KeyframeFloat(1.0f, 1.2f));
    source->SetCustomSpreadCurve(wide);
    source->UpdateParameters();
    EXPECT_EQ(MainVoice(source).GetBuffer().spread, 360.0f);
    // NaN keys (as a file can store them) give no spread rather than NaN.
    AnimationCurve bad(kMemAudio);
    bad.AddKey(KeyframeFloat(0.0f, std::nanf("")));
    bad.AddKey(KeyframeFloat(1.0f, std::nanf("")));
    source->SetCustomSpreadCurve(bad);
    source->UpdateParameters();
    EXPECT_EQ(MainVoice(source).GetBuffer().spread, 0.0f);
}

TEST(AudioSourceScene, PlayTimesBecomeStartTicksAtTheNextUpdate)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(96000), 1, kRate));
    scene.Mix(4800);
    source->Play(-0.5);  // PlayDelayed(0.5)
    scene.Mix(1024);     // the delay counts from the update that processes it
    uint64_t clock = scene.Clock();
    scene.Frame();
    unsigned hi = 0, lo = 0;
    MainVoice(source).getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, clock + 24000);
    // Scheduled twice before the update, the later time is kept.
    scene.Manager().ScheduleSource(source, 2.0);
    scene.Manager().ScheduleSource(source, 3.0);
    scene.Frame();
    MainVoice(source).getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, uint64_t(3 * kRate));

    // A listener pause moves scheduled starts and ends by its length; a pause
    // of the source itself does not.
    source->SetScheduledStartTime(10.0);
    source->SetScheduledEndTime(12.0);
    source->Pause();
    source->UnPause();
    MainVoice(source).getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, uint64_t(10 * kRate));
    scene.Manager().SetListenerPause(true);
    scene.Mix(2 * kRate);
    scene.Manager().SetListenerPause(false);
    MainVoice(source).getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, uint64_t(12 * kRate));
    MainVoice(source).getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, uint64_t(14 * kRate));
}

TEST(AudioSourceScene, PausedSourcesResumeAndPlayingSourcesRestart)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(48000), 1, kRate));
    source->SetSpatialBlendMix(0.0f);
    source->Play();
    scene.Frame();
    scene.Mix(4096);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    SoundChannelInstance* voice = source->GetMainChannel().GetRaw();
    unsigned before = 0;
    voice->GetPositionPCM(&before);
    EXPECT_EQ(before, 4096u);
    source->Play();
    EXPECT_EQ(source->GetMainChannel().GetRaw(), voice) << "a resume keeps the voice";
    EXPECT_FALSE(source->IsPaused());
    EXPECT_FALSE(source->m_ScheduledNode.IsInList()) << "and is not scheduled again";
    scene.Frame();
    scene.Mix(1024);
    source->Play();
    scene.Frame();
    unsigned position = 1;
    MainVoice(source).GetPositionPCM(&position);
    EXPECT_EQ(position, 0u);
}

TEST(AudioSourceScene, OneShotsPlayBesideTheMainVoiceAndNeverLoop)
{
    AudioScene scene;
    AudioClip* clip = scene.MakeClip(Tone(48000), 1, kRate);
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->Play();
    source->PlayOneShot(*clip, 10.0f);
    source->PlayOneShot(*clip, 0.5f);
    scene.Frame();
    ASSERT_EQ(source->GetOneShots().Size(), 2u);
    source->SetLoop(true);
    EXPECT_TRUE(MainVoice(source).GetBuffer().loop);
    AudioList<AudioSource::OneShot>& shots = const_cast<AudioList<AudioSource::OneShot>&>(source->GetOneShots());
    SoundChannelInstance* loud = shots.First()->GetData()->channel.GetRaw();
    EXPECT_FALSE(loud->GetBuffer().loop);
    EXPECT_EQ(loud->m_OneShotVolume, 10.0f) << "the scale is not clamped";
    source->Stop(false);
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_EQ(source->GetOneShots().Size(), 2u);
    EXPECT_TRUE(source->m_ManagerNode.IsInList()) << "one-shots keep the source active";
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    EXPECT_TRUE(source->GetOneShots().Empty());
    EXPECT_FALSE(source->m_ManagerNode.IsInList());
    EXPECT_FALSE(source->IsPlaying());
}

// Every voice of one update moves at the velocity measured once: the main
// voice keeps its doppler while one-shots play.
TEST(AudioSourceScene, EveryVoiceGetsTheSourcesVelocity)
{
    AudioScene scene;
    scene.MakeListener();
    AudioClip* clip = scene.MakeClip(Tone(48000), 1, kRate);
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 5), clip);
    source->Play();
    source->PlayOneShot(*clip, 1.0f);
    scene.Frame();
    Move(source, Vector3f(0, 0, 6));
    source->UpdateParameters();
    const FMOD_VECTOR main = MainVoice(source).GetBuffer().vel;
    AudioList<AudioSource::OneShot>& shots = const_cast<AudioList<AudioSource::OneShot>&>(source->GetOneShots());
    const FMOD_VECTOR shot = shots.First()->GetData()->channel.GetRaw()->GetBuffer().vel;
    EXPECT_GT(main.z, 0.0f);
    EXPECT_EQ(main.z, shot.z);
}

// A source on a rigid body moves at the body's velocity while the physics
// module is up; without the module, or without a body, it measures its
// velocity from how far it moved since the last update.
TEST(AudioSourceScene, ASourceOnARigidBodyTakesTheBodysVelocity)
{
    AudioScene scene;
    // The physics manager in its slot, as the player loads it.
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    scene.MakeListener();
    AudioClip* clip = scene.MakeClip(Tone(48000), 1, kRate);
    AudioSource* onBody = scene.MakeSource(Vector3f(0, 0, 5), clip);
    AudioSource* plain = scene.MakeSource(Vector3f(0, 0, -5), clip);
    std::string error;
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(onBody->GetGameObject(), "Rigidbody", &error));
    ASSERT_NE(nullptr, body) << error;
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(3, 0, 0));
    onBody->Play();
    plain->Play();
    scene.Frame();
    struct Case
    {
        bool module;
        AudioSource* source;
        bool expectBodyVelocity;
    };
    const Case cases[] = {{true, onBody, true}, {true, plain, false}, {false, onBody, false}};
    for (const Case& c : cases)
    {
        if (c.module)
            InitializePhysicsModule();
        Vector3f from = static_cast<Transform*>(c.source->GetGameObject().QueryComponentTransform())->GetPosition();
        Move(c.source, from + Vector3f(0, 0, 1));
        c.source->UpdateParameters();
        const FMOD_VECTOR v = MainVoice(c.source).GetBuffer().vel;
        if (c.expectBodyVelocity)
            EXPECT_EQ(Vector3f(3, 0, 0), Vector3f(v.x, v.y, v.z));
        else
        {
            EXPECT_EQ(0.0f, v.x);
            EXPECT_GT(v.z, 0.0f);
        }
        CleanupPhysicsModule();
    }
    DestroyObjectHighLevel(body, true);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(manager);
}

TEST(AudioSourceScene, PositionsPitchesAndClipsFollowTheirRules)
{
    AudioScene scene;
    AudioClip* clip = scene.MakeClip(Tone(44100 * 2), 1, 44100);
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->SetSecPosition(1.5f);
    EXPECT_EQ(source->GetSamplePosition(), 66150u);
    EXPECT_FLOAT_EQ(source->GetSecPosition(), 1.5f);
    {
        LogCapture log;
        source->SetPitch(std::numeric_limits<float>::infinity());
        source->SetPitch(std::nanf(""));
        EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
        EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    }
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f) << "a PCM clip takes a negative pitch";
    AudioClip* compressed = scene.MakeClip(Tone(48000), 1, kRate, SampleClip::kStreaming);
    compressed->m_CompressionFormat = 1;
    source->SetAudioClip(compressed);
    {
        LogCapture log;
        source->SetPitch(-2.0f);
        EXPECT_TRUE(log.Contains("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"));
    }
    EXPECT_EQ(source->GetPitch(), -1.0f);
    source->SetSamplePosition(0);  // kept across clips: 66150 lies past this one's end
    source->Play();
    scene.Frame();
    SoundChannelInstance* voice = source->GetMainChannel().GetRaw();
    source->SetAudioClip(compressed);
    EXPECT_EQ(source->GetMainChannel().GetRaw(), voice) << "the same clip changes nothing";
    source->SetAudioClip(clip);
    EXPECT_FALSE(source->GetMainChannel().IsValid());
}

// The taps read what the source's voices sounded, already at the first read:
// the wave data is the last frames the mixer wrote, the spectrum peaks at the
// tone.
TEST(AudioSourceScene, TheFirstReadOfTheTapsHearsTheSoundAlreadyPlayed)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(48000, 1000.0), 1, kRate));
    source->SetSpatialBlendMix(0.0f);
    source->Play();
    scene.Frame();
    const std::vector<float> out = scene.Mix(4096);
    std::vector<float> wave(1024, 0.0f);
    source->GetOutputData(wave.data(), 1024, 1);
    size_t wrong = 0;
    for (size_t i = 0; i < wave.size(); ++i)
        wrong += std::fabs(wave[i] - out[(4096 - 1024 + i) * 2 + 1]) > 1e-6f;
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(std::fabs(wave[1023]) + std::fabs(wave[1000]), 0.0f);
    std::vector<float> spectrum(1024, 0.0f);
    source->GetSpectrumData(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS);
    const size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    const double binHertz = double(kRate) / 2048.0;
    EXPECT_NEAR(double(peak) * binHertz, 1000.0, binHertz);
    EXPECT_GT(spectrum[peak], 0.1f);
}

// The source's dry group hangs in its wet group (which carries the filters)
// inside one of the manager's four groups; with effects bypassed it hangs in
// the target directly and the filters' units are inactive.
TEST(AudioSourceScene, GroupsRouteToTheManagersGroupsAndBypassEffects)
{
    AudioScene scene;
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(4800), 1, kRate));
    Vezod::GameObject& gameObject = source->GetGameObject();
    Vezod::Component* echo = static_cast<Vezod::Component*>(Object::Produce(kAudioEchoFilterClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Vezod::GameObject::AddComponentInternal(gameObject, *echo);
    static_cast<AudioFilter*>(echo)->Reset();
    source->Play();
    AudioManager& manager = scene.Manager();
    auto parent = [](FMOD::ChannelGroup* group) {
        FMOD::ChannelGroup* up = nullptr;
        group->getParentGroup(&up);
        return up;
    };
    const struct
    {
        bool bypassListener, ignoreVolume;
        FMOD::ChannelGroup* target;
    } targets[] = {
        {false, false, manager.GetChannelGroup_FX_UseVolume()},
        {false, true, manager.GetChannelGroup_FX_IgnoreVolume()},
        {true, false, manager.GetChannelGroup_NoFX_UseVolume()},
        {true, true, manager.GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const auto& t : targets)
    {
        source->SetBypassListenerEffects(t.bypassListener);
        source->SetIgnoreListenerVolume(t.ignoreVolume);
        EXPECT_EQ(parent(source->GetDryGroup()), source->GetWetGroup());
        EXPECT_EQ(parent(source->GetWetGroup()), t.target);
    }
    bool active = false;
    FMOD::DSP* unit = static_cast<AudioFilter*>(echo)->GetDSPIfCreated();
    ASSERT_NE(unit, nullptr);
    unit->getActive(&active);
    EXPECT_TRUE(active);
    source->SetBypassEffects(true);
    EXPECT_EQ(parent(source->GetDryGroup()), targets[3].target);
    unit->getActive(&active);
    EXPECT_FALSE(active);
    source->SetBypassEffects(false);
    EXPECT_EQ(parent(source->GetDryGroup()), source->GetWetGroup());
    unit->getActive(&active);
    EXPECT_TRUE(active);
    // Taps of a source that never played read zeros.
    AudioSource* silent = scene.MakeSource(Vector3f(0, 0, 0), nullptr);
    std::vector<float> taps(64, 1.0f);
    silent->GetOutputData(taps.data(), 64, 0);
    for (float v : taps)
        EXPECT_EQ(v, 0.0f);
}
}
