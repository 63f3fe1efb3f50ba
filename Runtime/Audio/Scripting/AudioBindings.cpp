// The natives of the audio classes' internal calls: settings, clips, the
// listener, the source, the reverb zone, the six filters and the microphone.
// Each instance call resolves the managed wrapper to its component (a null or
// destroyed one raises the null-object exception) and calls one operation.
// Sample arrays are read and written within their managed length only; the
// sound layer bounds the counts it fills.
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Filters/AudioReverbFilter.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Audio/Generated/ExportAudioBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/PPtr.h"

using Bindings::Resolve;
using Bindings::ToScripting;

namespace
{
// The unit the sound layer's failures name, as the generated bindings call it.
const char kBindingsFile[] = "artifacts/generated/common/modules/AudioBindings.gen";

// Points straight into the managed array, so what the sound layer writes through the pointer lands
// in the script's buffer without a copy back. The length counts floats, not sample frames, and is
// set even when the result is null.
float* FloatData(MonoArray* array, size_t& length)
{
    length = Bindings::ScriptingArrayLength(array);
    // An empty array has no element 0 to take the address of, so it gives null, and callers can
    // test either the pointer or the length.
    return length != 0 ? reinterpret_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float))) : nullptr;
}

// For results the native side hands out as an instance ID instead of a pointer: the source's mixer
// group and the clip of a microphone recording.
MonoObject* WrapperForID(int instanceID)
{
    return Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

// A managed AnimationCurve whose native pointer owns a copy of the curve (the
// managed finalizer deletes it); null for no curve.
MonoObject* WrapCurveCopy(AnimationCurve* copy)
{
    // The function takes over the copy it is given: past this test each path deletes it, so a
    // caller must not touch the pointer afterwards.
    if (copy == nullptr)
        return nullptr;
    MonoObject* curve = Bindings::NewScriptingClassInstance(GetScriptingManager().GetCommonClasses().animationCurve);
    if (curve != nullptr)
    {
        // The managed curve gets an allocation of its own instead of the copy itself, which is
        // released under the audio memory label below. Two owners of one block would delete it
        // twice.
        AnimationCurveTpl<float>* owned = new AnimationCurveTpl<float>();
        owned->GetKeys() = copy->GetKeys();
        // The keys were replaced directly through GetKeys, so anything the curve had cached for
        // its earlier keys has to be dropped before it is evaluated.
        owned->InvalidateCache();
        Bindings::SetIntPtrFieldOf(curve, owned);
    }
    // Outside the block above on purpose: the copy has to go even when no managed instance could
    // be made.
    VEZOD_DELETE(copy, kMemAudio);
    return curve;
}

// The native curve of a managed one; null for none or one without keys.
const AnimationCurve* CurveWithKeys(MonoObject* curve)
{
    // The pointer is borrowed: the curve still belongs to the managed object, and callers here use
    // it only during their own call. Testing the managed object first keeps a null argument from
    // having its field read.
    const AnimationCurve* native = curve != nullptr ? static_cast<const AnimationCurve*>(Bindings::IntPtrFieldOf(curve)) : nullptr;
    return native != nullptr && native->GetKeyCount() > 0 ? native : nullptr;
}

// Gives 0 for null, which lets the message macros and the mixer group setter pass on "no object"
// without a branch of their own.
int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Messages that carry the object they are about (instance ID 0 for none).
#define ErrorStringObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kError, InstanceIDOf(object))
// These are macros and not functions so that __FILE__ and __LINE__ name the place that logs the
// message.
#define WarningStringObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kWarning, InstanceIDOf(object))

// The deprecated configuration setters.
template<class Change>
void ChangeConfiguration(const char* deprecation, const char* failure, Change change)
{
    // The deprecation warning comes before the manager is looked up, so a script sees it even when
    // nothing can be changed.
    WarningString(deprecation);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // A whole configuration is read, one member of this local copy is changed by the callback, and
    // the whole is applied again. Settings the caller did not name therefore go back with the
    // values just read.
    AudioConfigurationScripting config = manager->GetConfiguration();
    change(config);
    if (!manager->SetConfiguration(config))
        WarningString(failure);
}

// Shared by the listener's output and spectrum calls. It reads from the master channel group, so
// the data is that of the whole mix and not of one source. The checks run in the order system,
// master group, channel, array, and the first that fails ends the call.
void ListenerDataRead(MonoArray* samples, int channel, bool spectrum, int window)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
    {
        // An error is logged only when audio is switched off in the project. With no manager, or
        // with a system missing for another reason, the call returns quietly and leaves the array
        // as it was.
        if (manager != nullptr && manager->IsAudioDisabled())
            ErrorString(spectrum ? "Audio system is disabled, so AudioSettings.GetSpectrumData cannot be called. Please check the audio project settings."
                                 : "Audio system is disabled, so AudioSettings.GetOutputData cannot be called. Please check the audio project settings.");
        return;
    }
    FMOD::ChannelGroup* master = nullptr;
    if (system->getMasterChannelGroup(&master) != FMOD_OK || master == nullptr)
        return;
    int channels = 0;
    // Valid channels run from 0 to one below the output's channel count: with stereo output 0 and
    // 1 pass, and 2 raises the exception. A failed format query ends in the same exception, since
    // there is then no count to check against.
    if (system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr) != FMOD_OK || channel < 0 || channel >= channels)
    {
        Scripting::SetPendingArgumentException(spectrum ? "AudioListener.GetSpectrumDataHelper failed; invalid channel"
                                                        : "AudioListener.GetOutputDataHelper failed; invalid channel");
        return;
    }
    // The array is looked at last, so a bad channel raises its exception even when the array is
    // empty.
    size_t length = 0;
    float* data = FloatData(samples, length);
    if (data == nullptr)
        return;
    // The window matters for the spectrum alone; the output call passes 0 for it, which is not
    // used.
    if (spectrum)
        master->getSpectrum(data, int(length), channel, FMOD_DSP_FFT_WINDOW(window));
    else
        master->getWaveData(data, int(length), channel);
}
}  // namespace

// ---- AudioSettings

int AudioSettings_Get_Custom_PropDriverCapabilities()
{
    AudioManager* manager = GetAudioManagerPtr();
    // With no manager the enum's zero value is returned, as in the speaker mode getter below.
    return manager ? manager->GetDriverSpeakerMode() : 0;
}

int AudioSettings_Get_Custom_PropSpeakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->m_DefaultSpeakerMode : 0;
}

void AudioSettings_Set_Custom_PropSpeakerMode(int value)
{
    // The value from the script goes into the configuration unchecked; whether it can be used is
    // decided by SetConfiguration, whose refusal becomes the second message.
    ChangeConfiguration("Setting AudioSettings.speakerMode is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "Setting AudioSettings.speakerMode failed", [&](AudioConfigurationScripting& config) { config.speakerMode = value; });
}

double AudioSettings_Get_Custom_PropDspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetDSPTime() : 0.0;
}

int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Two cases share the result 0, but the error is logged just for audio that was disabled. The
    // manager is tested again inside because the outer condition is also true when there is none.
    if (!manager || !manager->GetFMODSystem())
    {
        if (manager && manager->IsAudioDisabled())
            ErrorString("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
        return 0;
    }
    int rate = 0;
    // The query fills several outputs, and null is passed for those not wanted; the rate is the
    // first.
    if (manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

void AudioSettings_Set_Custom_PropOutputSampleRate(int value)
{
    ChangeConfiguration("Setting AudioSettings.outputSampleRate is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "Setting AudioSettings.outputSampleRate failed", [&](AudioConfigurationScripting& config) { config.sampleRate = value; });
}

void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetFMODSystem())
    {
        if (manager && manager->IsAudioDisabled())
            ErrorString("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
        // Neither output has been written at this point, so the caller's variables keep whatever
        // they held before the call.
        return;
    }
    FMOD::System* system = manager->GetFMODSystem();
    // The sound layer wants an unsigned length where the binding has a signed one, hence the cast.
    // Both outputs are filled by this one call.
    FMOD_CHECKED(kBindingsFile, system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers));
}

// The second parameter, the number of buffers, is unnamed and ignored: the length is the one
// setting that changes.
void AudioSettings_CUSTOM_SetDSPBufferSize(int bufferLength, int)
{
    ChangeConfiguration("SetDSPBufferSize is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "SetDSPBufferSize failed", [&](AudioConfigurationScripting& config) { config.dspBufferSize = bufferLength; });
}

void AudioSettings_CUSTOM_GetConfiguration(AudioConfigurationScripting& value)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The structure belongs to the caller and is filled in both branches, with zeros when there is
    // no manager, so a script does not read leftover memory.
    if (manager)
        value = manager->GetConfiguration();
    else
        std::memset(&value, 0, sizeof(value));
}

ScriptingBool AudioSettings_CUSTOM_INTERNAL_CALL_Reset(AudioConfigurationScripting& config)
{
    AudioManager* manager = GetAudioManagerPtr();
    // Applies the configuration it is given. The result is false both when there is no manager and
    // when the manager refuses it.
    return ToScripting(manager && manager->SetConfiguration(config));
}

// ---- AudioClip

#define CLIP_GETTER(Name, Type, Expression)                                   \
    Type AudioClip_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioClip> self) \
    {                                                                         \
        AudioClip* clip = Resolve(self);                                      \
        return clip ? Type(Expression) : Type();                              \
    }
// The third argument is an expression evaluated inside the generated function, where the local
// variable clip is the resolved component. It runs only when clip is not null; otherwise the
// getter returns the type's zero.
CLIP_GETTER(Length, float, clip->GetLengthSecPublic())
CLIP_GETTER(Samples, int, clip->GetSampleCount())
CLIP_GETTER(Channels, int, clip->GetChannelCount())
CLIP_GETTER(Frequency, int, clip->GetFrequencyPublic())
CLIP_GETTER(IsReadyToPlay, ScriptingBool, clip->ReadyToPlay() ? 1 : 0)
CLIP_GETTER(LoadType, int, clip->m_LoadType)
CLIP_GETTER(PreloadAudioData, ScriptingBool, clip->GetPreloadAudioData() ? 1 : 0)
CLIP_GETTER(LoadInBackground, ScriptingBool, clip->m_LoadInBackground ? 1 : 0)
#undef CLIP_GETTER

int AudioClip_Get_Custom_PropLoadState(ReadOnlyScriptingObjectOfType<AudioClip> self)
{
    AudioClip* clip = Resolve(self);
    if (clip == nullptr)
        return 0;
    // Legacy clips do not go through the state table. They report just two of the script states: 2
    // when ready to play and 0 otherwise.
    if (clip->IsLegacy())
        return clip->ReadyToPlay() ? 2 : 0;
    // Maps the clip's internal state, used as the index, to the number scripts see. States 1 and 2
    // both become 1, so 3 becomes 2 and 4 becomes 3. A new internal state needs an entry here and
    // a wider range test below, or it reads as 0.
    static const int kScriptStates[] = {0, 1, 1, 2, 3};
    int state = clip->GetLoadState();
    return state >= 0 && state <= 4 ? kScriptStates[state] : 0;
}

ScriptingBool AudioClip_CUSTOM_LoadAudioData(ReadOnlyScriptingObjectOfType<AudioClip> self)
{
    AudioClip* clip = Resolve(self);
    return ToScripting(clip && clip->LoadAudioData());
}

ScriptingBool AudioClip_CUSTOM_UnloadAudioData(ReadOnlyScriptingObjectOfType<AudioClip> self)
{
    AudioClip* clip = Resolve(self);
    return ToScripting(clip && clip->UnloadAudioData());
}

ScriptingBool AudioClip_CUSTOM_GetData(ReadOnlyScriptingObjectOfType<AudioClip> self, MonoArray* data, int offsetSamples)
{
    AudioClip* clip = Resolve(self);
    if (clip == nullptr)
        return 0;
    // The channel count is the divisor further down, so a clip without channels has to be turned
    // away before the array is measured in frames.
    const int channels = clip->GetChannelCount();
    if (channels <= 0)
    {
        ErrorStringObject(Format("AudioClip.GetData failed; AudioClip %s contains no data", clip->GetName()).c_str(), clip);
        return 0;
    }
    size_t length = 0;
    float* samples = FloatData(data, length);
    // A negative offset is refused before the cast to unsigned, which would turn -1 into
    // 4294967295. Unlike SetData, this call answers a bad offset or an empty array with a plain
    // false and raises no exception.
    if (samples == nullptr || offsetSamples < 0)
        return 0;
    // The array holds interleaved channels, so its length is divided to get sample frames: 1000
    // floats for a stereo clip ask for 500 frames. The division rounds down, so with 1001 floats
    // the last one is not part of the request.
    return ToScripting(clip->GetData(samples, unsigned(length / size_t(channels)), unsigned(offsetSamples)));
}

ScriptingBool AudioClip_CUSTOM_SetData(ReadOnlyScriptingObjectOfType<AudioClip> self, MonoArray* data, int offsetSamples)
{
    AudioClip* clip = Resolve(self);
    if (clip == nullptr)
        return 0;
    const int channels = clip->GetChannelCount();
    if (channels <= 0)
    {
        ErrorStringObject(Format("AudioClip.SetData failed; AudioClip %s contains no data", clip->GetName()).c_str(), clip);
        return 0;
    }
    // The offset is in sample frames and must name an existing one: a clip of 100 samples accepts
    // 0 to 99. This comes before the array check, so a call with both arguments wrong reports the
    // offset.
    if (offsetSamples < 0 || offsetSamples >= clip->GetSampleCount())
    {
        Scripting::SetPendingArgumentException("AudioClip.SetData failed; invalid offsetSamples");
        return 0;
    }
    size_t length = 0;
    const float* samples = FloatData(data, length);
    // Testing the length is enough to rule out a null pointer, since FloatData returns null just
    // for length 0.
    if (length == 0)
    {
        Scripting::SetPendingArgumentException("AudioClip.SetData failed; invalid data");
        return 0;
    }
    // As in GetData, the count handed on is in frames, not in floats.
    return ToScripting(clip->SetData(samples, unsigned(length / size_t(channels)), unsigned(offsetSamples)));
}

MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    // Produces the bare clip object and its wrapper. No sound exists yet: length, channels and
    // frequency arrive through the Init call below, which therefore has to follow before the clip
    // can hold samples.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    return Scripting::ScriptingWrapperFor(clip);
}

void AudioClip_CUSTOM_Init_Internal(ReadOnlyScriptingObjectOfType<AudioClip> self, ICallString name, int lengthSamples, int channels, int frequency,
                                    ScriptingBool stream)
{
    AudioClip* clip = Resolve(self);
    if (clip == nullptr)
        return;
    // The sizes come from a script: refused before any sound is made.
    if (lengthSamples <= 0 || channels <= 0 || channels > 0x7FFF || frequency <= 0)
    {
        Scripting::SetPendingArgumentException("AudioClip.Create failed; lengthSamples, channels and frequency must be greater than zero");
        return;
    }
    // The limits checked above are what make these casts keep their values. A channel count of
    // 40000 would not fit a short, which ends at 32767 (0x7FFF), and a negative length would
    // become a huge unsigned one.
    clip->CreateUserSound(name.AsUTF8(), uint32_t(lengthSamples), short(channels), uint32_t(frequency), stream != 0);
}

// ---- AudioListener

float AudioListener_Get_Custom_PropVolume()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager the volume reads as full, not as the zero used for most missing values
    // here.
    return manager ? manager->GetVolume() : 1.0f;
}

void AudioListener_Set_Custom_PropVolume(float value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(value);
}

// Volume and pause take no listener argument: they are one setting for all listeners, held by the
// manager, so no wrapper is resolved and a missing manager reads as not paused.
ScriptingBool AudioListener_Get_Custom_PropPause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return ToScripting(manager && manager->GetListenerPause());
}

void AudioListener_Set_Custom_PropPause(ScriptingBool value)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(value != 0);
}

int AudioListener_Get_Custom_PropVelocityUpdateMode(ReadOnlyScriptingObjectOfType<AudioListener> self)
{
    AudioListener* listener = Resolve(self);
    // Unlike volume and pause, this mode belongs to one listener, so the wrapper is resolved first
    // and a null one raises the exception.
    return listener ? listener->GetVelocityUpdateMode() : 0;
}

void AudioListener_Set_Custom_PropVelocityUpdateMode(ReadOnlyScriptingObjectOfType<AudioListener> self, int value)
{
    if (AudioListener* listener = Resolve(self))
        listener->SetVelocityUpdateMode(value);
}

void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    ListenerDataRead(samples, channel, false, 0);
}

void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    ListenerDataRead(samples, channel, true, window);
}

// ---- AudioSource

#define SOURCE_PROP(Name, Type, Getter, Setter)                                                    \
    Type AudioSource_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource> self)        \
    {                                                                                              \
        AudioSource* source = Resolve(self);                                                       \
        return source ? Type(source->Getter()) : Type();                                           \
    }                                                                                              \
    void AudioSource_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource> self, Type value) \
    {                                                                                              \
        if (AudioSource* source = Resolve(self))                                                   \
            source->Setter(value);                                                                 \
    }
// Booleans need a macro of their own because the script's type is not the native bool: the getter
// converts with ToScripting, and the setter compares with 0 so that any nonzero value counts as
// true.
#define SOURCE_BOOL_PROP(Name, Getter, Setter)                                                     \
    ScriptingBool AudioSource_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource> self) \
    {                                                                                              \
        AudioSource* source = Resolve(self);                                                       \
        return ToScripting(source && source->Getter());                                            \
    }                                                                                              \
    void AudioSource_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource> self, ScriptingBool value) \
    {                                                                                              \
        if (AudioSource* source = Resolve(self))                                                   \
            source->Setter(value != 0);                                                            \
    }
// Each line generates a getter and a setter whose names are pasted together from the first
// argument, so that argument is part of the exported function name. The setter hands the script's
// value to the component as it is; a property that needs a check or conversion first is written
// out by hand, as pitch is below.
SOURCE_PROP(Volume, float, GetVolume, SetVolume)
SOURCE_PROP(Time, float, GetSecPosition, SetSecPosition)
SOURCE_PROP(VelocityUpdateMode, int, GetVelocityUpdateMode, SetVelocityUpdateMode)
SOURCE_PROP(PanStereo, float, GetStereoPan, SetStereoPan)
SOURCE_PROP(SpatialBlend, float, GetSpatialBlendMix, SetSpatialBlendMix)
SOURCE_PROP(ReverbZoneMix, float, GetReverbZoneMix, SetReverbZoneMix)
SOURCE_PROP(DopplerLevel, float, GetDopplerLevel, SetDopplerLevel)
SOURCE_PROP(Spread, float, GetSpread, SetSpread)
SOURCE_PROP(Priority, int, GetPriority, SetPriority)
SOURCE_PROP(MinDistance, float, GetMinDistance, SetMinDistance)
SOURCE_PROP(MaxDistance, float, GetMaxDistance, SetMaxDistance)
SOURCE_PROP(RolloffMode, int, GetRolloffMode, SetRolloffMode)
SOURCE_BOOL_PROP(Loop, GetLoop, SetLoop)
SOURCE_BOOL_PROP(IgnoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
SOURCE_BOOL_PROP(PlayOnAwake, GetPlayOnAwake, SetPlayOnAwake)
SOURCE_BOOL_PROP(IgnoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)
SOURCE_BOOL_PROP(Spatialize, GetSpatialize, SetSpatialize)
SOURCE_BOOL_PROP(BypassEffects, GetBypassEffects, SetBypassEffects)
SOURCE_BOOL_PROP(BypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
SOURCE_BOOL_PROP(BypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
SOURCE_BOOL_PROP(Mute, GetMute, SetMute)
#undef SOURCE_PROP
#undef SOURCE_BOOL_PROP

float AudioSource_Get_Custom_PropPitch(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    return source ? source->GetPitch() : 0.0f;
}

void AudioSource_Set_Custom_PropPitch(ReadOnlyScriptingObjectOfType<AudioSource> self, float value)
{
    // Checked before the receiver: a null source with such a pitch only warns.
    if (std::isinf(value) || std::isnan(value))
    {
        // The wrapper's pointer is read with GetPtr and not with Resolve, because Resolve would
        // raise the exception for a null source. The message then simply carries instance ID 0.
        // The stored pitch is left as it was.
        WarningStringObject(std::isnan(value) ? "Attempt to set pitch to NaN value from script ignored!"
                                              : "Attempt to set pitch to infinite value from script ignored!",
                            self.GetPtr());
        return;
    }
    if (AudioSource* source = Resolve(self))
        source->SetPitch(value);
}

int AudioSource_Get_Custom_PropTimeSamples(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    // Written out because the native position is unsigned while the script's property is a signed
    // int; both directions need a cast.
    return source ? int(source->GetSamplePosition()) : 0;
}

void AudioSource_Set_Custom_PropTimeSamples(ReadOnlyScriptingObjectOfType<AudioSource> self, int value)
{
    if (AudioSource* source = Resolve(self))
        source->SetSamplePosition(uint32_t(value));
}

MonoObject* AudioSource_Get_Custom_PropClip(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    return source ? Scripting::ScriptingWrapperFor(source->GetAudioClip()) : nullptr;
}

void AudioSource_Set_Custom_PropClip(ReadOnlyScriptingObjectOfType<AudioSource> self, ReadOnlyScriptingObjectOfType<AudioClip> value)
{
    if (AudioSource* source = Resolve(self))
        source->SetAudioClip(value.GetPtr());
}

MonoObject* AudioSource_Get_Custom_PropOutputAudioMixerGroup(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    // The source stores its mixer group as an instance ID, so the wrapper is looked up from the ID
    // and no pointer to the group is kept here.
    return source ? WrapperForID(source->GetOutputAudioMixerGroup()) : nullptr;
}

void AudioSource_Set_Custom_PropOutputAudioMixerGroup(ReadOnlyScriptingObjectOfType<AudioSource> self, ReadOnlyScriptingObjectOfType<AudioMixerGroup> value)
{
    if (AudioSource* source = Resolve(self))
        source->SetOutputAudioMixerGroup(InstanceIDOf(Bindings::CachedPtrOf(value.GetScriptingObject())));
}

void AudioSource_CUSTOM_Play(ReadOnlyScriptingObjectOfType<AudioSource> self, uint64_t delay)
{
    AudioSource* source = Resolve(self);
    if (source == nullptr)
        return;
    // The delay is still honoured; the warning does not end the call.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", source);
    // Play takes one number whose sign selects the meaning: negative is a delay in seconds,
    // positive a point in time, and zero means at once. The script's delay counts samples at a
    // fixed 44100 per second, whatever the output rate, so 22050 becomes -0.5, half a second from
    // now.
    source->Play(-double(delay) / 44100.0);
}

void AudioSource_CUSTOM_PlayDelayed(ReadOnlyScriptingObjectOfType<AudioSource> self, float delay)
{
    if (AudioSource* source = Resolve(self))
        source->Play(delay < 0.0f ? 0.0 : -double(delay));
}

void AudioSource_CUSTOM_PlayScheduled(ReadOnlyScriptingObjectOfType<AudioSource> self, double time)
{
    if (AudioSource* source = Resolve(self))
        source->Play(time > 0.0 ? time : 0.0);
}

void AudioSource_CUSTOM_SetScheduledStartTime(ReadOnlyScriptingObjectOfType<AudioSource> self, double time)
{
    if (AudioSource* source = Resolve(self))
        source->SetScheduledStartTime(time);
}

void AudioSource_CUSTOM_SetScheduledEndTime(ReadOnlyScriptingObjectOfType<AudioSource> self, double time)
{
    if (AudioSource* source = Resolve(self))
        source->SetScheduledEndTime(time);
}

void AudioSource_CUSTOM_Stop(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    if (AudioSource* source = Resolve(self))
        source->Stop(true);
}

void AudioSource_CUSTOM_INTERNAL_CALL_Pause(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    if (AudioSource* source = Resolve(self))
        source->Pause();
}

void AudioSource_CUSTOM_INTERNAL_CALL_UnPause(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    if (AudioSource* source = Resolve(self))
        source->UnPause();
}

ScriptingBool AudioSource_Get_Custom_PropIsPlaying(ReadOnlyScriptingObjectOfType<AudioSource> self)
{
    AudioSource* source = Resolve(self);
    return ToScripting(source && source->IsPlayingScripting());
}

void AudioSource_CUSTOM_PlayOneShot(ReadOnlyScriptingObjectOfType<AudioSource> self, ReadOnlyScriptingObjectOfType<AudioClip> clip, float volumeScale)
{
    // No clip: nothing, before the source is looked at.
    AudioClip* audioClip = clip.GetPtr();
    // The clip is dereferenced for the call below, so it cannot be null past this point.
    if (audioClip == nullptr)
        return;
    if (AudioSource* source = Resolve(self))
        source->PlayOneShot(*audioClip, volumeScale);
}

void AudioSource_CUSTOM_SetCustomCurve(ReadOnlyScriptingObjectOfType<AudioSource> self, int type,
                                       ScriptingObjectWithIntPtrField<AnimationCurveTpl<float>> curve)
{
    // Curve and type are checked before the source is resolved. A bad argument on a destroyed
    // source therefore logs an error and raises no exception, and the source's curve stays as it
    // was.
    const AnimationCurve* native = CurveWithKeys(curve.GetScriptingObject());
    if (native == nullptr)
    {
        ErrorStringObject("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", self.GetPtr());
        return;
    }
    // This range test is what lets the switch below treat its default branch as type 3. A further
    // curve type needs a new limit here and a case of its own there.
    if (type < 0 || type > 3)
    {
        ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", self.GetPtr());
        return;
    }
    AudioSource* source = Resolve(self);
    if (source == nullptr)
        return;
    switch (type)
    {
        case 0: source->SetCustomRolloffCurve(*native); break;
        case 1: source->SetCustomSpatialBlendCurve(*native); break;
        case 2: source->SetCustomReverbZoneMixCurve(*native); break;
        default: source->SetCustomSpreadCurve(*native); break;
    }
}

MonoObject* AudioSource_CUSTOM_GetCustomCurve(ReadOnlyScriptingObjectOfType<AudioSource> self, int type)
{
    // Here the source comes first, unlike in the setter, so a null source raises the exception
    // even when the type is unknown as well.
    AudioSource* source = Resolve(self);
    if (source == nullptr)
        return nullptr;
    switch (type)
    {
        // Each getter returns a fresh copy that WrapCurveCopy consumes, so a script that edits the
        // result does not change the source's curve; it has to be set again. A null copy comes
        // back as a null curve.
        case 0: return WrapCurveCopy(source->GetCustomRolloffCurveCopy());
        case 1: return WrapCurveCopy(source->GetCustomSpatialBlendCurveCopy());
        case 2: return WrapCurveCopy(source->GetCustomReverbZoneMixCurveCopy());
        case 3: return WrapCurveCopy(source->GetCustomSpreadCurveCopy());
        default:
            ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", source);
            return nullptr;
    }
}

void AudioSource_CUSTOM_GetOutputDataHelper(ReadOnlyScriptingObjectOfType<AudioSource> self, MonoArray* samples, int channel)
{
    // Resolved before the array is examined, so a null source raises its exception even for an
    // empty array. With a valid source an empty array does nothing.
    AudioSource* source = Resolve(self);
    size_t length = 0;
    float* data = FloatData(samples, length);
    if (source != nullptr && data != nullptr)
        source->GetOutputData(data, int(length), channel);
}

void AudioSource_CUSTOM_GetSpectrumDataHelper(ReadOnlyScriptingObjectOfType<AudioSource> self, MonoArray* samples, int channel, int window)
{
    AudioSource* source = Resolve(self);
    size_t length = 0;
    float* data = FloatData(samples, length);
    if (source != nullptr && data != nullptr)
        source->GetSpectrumData(data, int(length), channel, FMOD_DSP_FFT_WINDOW(window));
}

// Getter and setter just log the text. The source parameter is unnamed and not resolved, so a null
// source gives the same message and no exception, and the getter reads 0.
#define SOURCE_RETIRED(Name, text)                                                                    \
    float AudioSource_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource>)               \
    {                                                                                                 \
        ErrorString(text);                                                                            \
        return 0.0f;                                                                                  \
    }                                                                                                 \
    void AudioSource_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioSource>, float) { ErrorString(text); }
SOURCE_RETIRED(MinVolume, "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
SOURCE_RETIRED(MaxVolume, "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
SOURCE_RETIRED(RolloffFactor, "rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
#undef SOURCE_RETIRED

ScriptingBool AudioSource_CUSTOM_SetSpatializerFloat(ReadOnlyScriptingObjectOfType<AudioSource> self, int index, float value)
{
    AudioSource* source = Resolve(self);
    // The result is true only when the source exists and accepts the parameter; a missing source
    // and a refusal look the same to the script apart from the exception.
    return ToScripting(source && source->SetSpatializerFloat(index, value));
}

ScriptingBool AudioSource_CUSTOM_GetSpatializerFloat(ReadOnlyScriptingObjectOfType<AudioSource> self, int index, float* value)
{
    AudioSource* source = Resolve(self);
    // The source writes the value itself. When there is no source, this function leaves the output
    // as it was.
    return ToScripting(source && source->GetSpatializerFloat(index, value));
}

// ---- AudioReverbZone

#define ZONE_ACCESSOR(Name, Type, Getter, Setter)                                                     \
    Type AudioReverbZone_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioReverbZone> self)   \
    {                                                                                                 \
        AudioReverbZone* zone = Resolve(self);                                                        \
        return zone ? Type(zone->Getter()) : Type();                                                  \
    }                                                                                                 \
    void AudioReverbZone_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioReverbZone> self, Type value) \
    {                                                                                                 \
        if (AudioReverbZone* zone = Resolve(self))                                                    \
            zone->Setter(value);                                                                      \
    }
// For zone settings stored as public fields. The order of the three steps matters: the new value
// is stored, VerifyValues goes over the fields, and only then does SetFMODValues pass them on, so
// the sound layer is not handed a value that has skipped the check. A later read returns what the
// field holds after that check.
#define ZONE_FIELD(Name, Type, Field)                                                                 \
    Type AudioReverbZone_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioReverbZone> self)   \
    {                                                                                                 \
        AudioReverbZone* zone = Resolve(self);                                                        \
        return zone ? zone->Field : Type();                                                           \
    }                                                                                                 \
    void AudioReverbZone_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<AudioReverbZone> self, Type value) \
    {                                                                                                 \
        if (AudioReverbZone* zone = Resolve(self))                                                    \
        {                                                                                             \
            zone->Field = value;                                                                      \
            zone->VerifyValues();                                                                     \
            zone->SetFMODValues();                                                                    \
        }                                                                                             \
    }
// The distances and the preset go through the zone's own setters, so verifying and passing on are
// left to those. The levels listed below are int fields here, while the reverb filter keeps its
// matching levels as floats.
ZONE_ACCESSOR(MinDistance, float, GetMinDistance, SetMinDistance)
ZONE_ACCESSOR(MaxDistance, float, GetMaxDistance, SetMaxDistance)
ZONE_ACCESSOR(ReverbPreset, int, GetReverbPreset, SetReverbPreset)
ZONE_FIELD(Room, int, m_Room)
ZONE_FIELD(RoomHF, int, m_RoomHF)
ZONE_FIELD(RoomLF, int, m_RoomLF)
ZONE_FIELD(DecayTime, float, m_DecayTime)
ZONE_FIELD(DecayHFRatio, float, m_DecayHFRatio)
ZONE_FIELD(Reflections, int, m_Reflections)
ZONE_FIELD(ReflectionsDelay, float, m_ReflectionsDelay)
ZONE_FIELD(Reverb, int, m_Reverb)
ZONE_FIELD(ReverbDelay, float, m_ReverbDelay)
ZONE_FIELD(HFReference, float, m_HFReference)
ZONE_FIELD(LFReference, float, m_LFReference)
ZONE_FIELD(RoomRolloffFactor, float, m_RoomRolloffFactor)
ZONE_FIELD(Diffusion, float, m_Diffusion)
ZONE_FIELD(Density, float, m_Density)
#undef ZONE_ACCESSOR
#undef ZONE_FIELD

// ---- Filters: a setter stores the field and hands the values to the unit.

#define FILTER_FIELD(Class, Name, Field)                                                     \
    float Class##_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Class> self)          \
    {                                                                                        \
        Class* filter = Resolve(self);                                                       \
        return filter ? float(filter->Field) : 0.0f;                                         \
    }                                                                                        \
    void Class##_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<Class> self, float value) \
    {                                                                                        \
        if (Class* filter = Resolve(self))                                                   \
        {                                                                                    \
            filter->Field = value;                                                           \
            filter->Update();                                                                \
        }                                                                                    \
    }

float AudioLowPassFilter_Get_Custom_PropCutoffFrequency(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self)
{
    AudioLowPassFilter* filter = Resolve(self);
    return filter ? filter->GetCutoffFrequency() : 0.0f;
}

void AudioLowPassFilter_Set_Custom_PropCutoffFrequency(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self, float value)
{
    if (AudioLowPassFilter* filter = Resolve(self))
        filter->SetCutoffFrequency(value);
}

MonoObject* AudioLowPassFilter_Get_Custom_PropCustomCutoffCurve(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self)
{
    AudioLowPassFilter* filter = Resolve(self);
    // The copy made by the filter is consumed by WrapCurveCopy, so the script owns a separate
    // curve and must assign it back for a change to take effect.
    return filter ? WrapCurveCopy(filter->GetCustomLowpassLevelCurveCopy()) : nullptr;
}

void AudioLowPassFilter_Set_Custom_PropCustomCutoffCurve(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self,
                                                          ScriptingObjectWithIntPtrField<AnimationCurveTpl<float>> value)
{
    // As with the source's curves, the argument is checked before the filter is resolved, so an
    // empty curve only logs an error and leaves the filter's curve alone.
    const AnimationCurve* native = CurveWithKeys(value.GetScriptingObject());
    if (native == nullptr)
    {
        ErrorStringObject("AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 element.", self.GetPtr());
        return;
    }
    if (AudioLowPassFilter* filter = Resolve(self))
        filter->SetCustomLowpassLevelCurve(*native);
}

float AudioLowPassFilter_Get_Custom_PropLowpassResonanceQ(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self)
{
    AudioLowPassFilter* filter = Resolve(self);
    return filter ? filter->GetLowpassResonanceQ() : 0.0f;
}

void AudioLowPassFilter_Set_Custom_PropLowpassResonanceQ(ReadOnlyScriptingObjectOfType<AudioLowPassFilter> self, float value)
{
    if (AudioLowPassFilter* filter = Resolve(self))
    {
        filter->SetLowpassResonanceQ(value);
        // Storing comes first, because Update works from the values the filter holds at that
        // moment.
        filter->Update();
    }
}

// Each line generates a getter and a setter that stores the value and calls Update. For the reverb
// filter, Update reloads the preset row first: under presets 0 to 26 a script's Room or DecayTime
// is replaced at once, and DryLevel, RoomRolloff and ReflectionsDelay keep what was written. The
// second argument is pasted into the function name, so its spelling counts: HfReference stands
// beside the field m_HFReference.
FILTER_FIELD(AudioHighPassFilter, CutoffFrequency, m_CutoffFrequency)
FILTER_FIELD(AudioHighPassFilter, HighpassResonanceQ, m_HighpassResonanceQ)
FILTER_FIELD(AudioDistortionFilter, DistortionLevel, m_DistortionLevel)
FILTER_FIELD(AudioEchoFilter, DecayRatio, m_DecayRatio)
FILTER_FIELD(AudioEchoFilter, DryMix, m_DryMix)
FILTER_FIELD(AudioEchoFilter, WetMix, m_WetMix)
FILTER_FIELD(AudioChorusFilter, DryMix, m_DryMix)
FILTER_FIELD(AudioChorusFilter, WetMix1, m_WetMix1)
FILTER_FIELD(AudioChorusFilter, WetMix2, m_WetMix2)
FILTER_FIELD(AudioChorusFilter, WetMix3, m_WetMix3)
FILTER_FIELD(AudioChorusFilter, Delay, m_Delay)
FILTER_FIELD(AudioChorusFilter, Rate, m_Rate)
FILTER_FIELD(AudioChorusFilter, Depth, m_Depth)
FILTER_FIELD(AudioReverbFilter, DryLevel, m_DryLevel)
FILTER_FIELD(AudioReverbFilter, Room, m_Room)
FILTER_FIELD(AudioReverbFilter, RoomHF, m_RoomHF)
FILTER_FIELD(AudioReverbFilter, RoomRolloff, m_RoomRolloff)
FILTER_FIELD(AudioReverbFilter, DecayTime, m_DecayTime)
FILTER_FIELD(AudioReverbFilter, DecayHFRatio, m_DecayHFRatio)
FILTER_FIELD(AudioReverbFilter, ReflectionsLevel, m_ReflectionsLevel)
FILTER_FIELD(AudioReverbFilter, ReflectionsDelay, m_ReflectionsDelay)
FILTER_FIELD(AudioReverbFilter, ReverbLevel, m_ReverbLevel)
FILTER_FIELD(AudioReverbFilter, ReverbDelay, m_ReverbDelay)
FILTER_FIELD(AudioReverbFilter, Diffusion, m_Diffusion)
FILTER_FIELD(AudioReverbFilter, Density, m_Density)
FILTER_FIELD(AudioReverbFilter, HfReference, m_HFReference)
FILTER_FIELD(AudioReverbFilter, RoomLF, m_RoomLF)
FILTER_FIELD(AudioReverbFilter, LfReference, m_LFReference)
#undef FILTER_FIELD

float AudioEchoFilter_Get_Custom_PropDelay(ReadOnlyScriptingObjectOfType<AudioEchoFilter> self)
{
    AudioEchoFilter* filter = Resolve(self);
    // The delay is stored as an unsigned 32-bit integer, which is why it is not generated by the
    // macro above. A float cannot hold every such number: 4294967295 reads back as 4294967296.
    return filter ? float(filter->m_Delay) : 0.0f;
}

void AudioEchoFilter_Set_Custom_PropDelay(ReadOnlyScriptingObjectOfType<AudioEchoFilter> self, float value)
{
    AudioEchoFilter* filter = Resolve(self);
    if (filter == nullptr)
        return;
    // Truncated toward zero to 64 bits and stored as its low 32 bits (-1 gives
    // 4294967295); values outside the 64-bit range or NaN saturate first
    // rather than being converted with undefined behaviour.
    int64_t whole;
    // NaN has to be tested first, because both comparisons below are false for it and it would
    // reach the cast. The limits are 2 to the 63rd and its negative, both exact as floats; the
    // largest 64-bit integer is not, so the upper test uses >= to catch the first value that no
    // longer fits.
    if (std::isnan(value))
        whole = 0;
    else if (value >= 9.2233720368547758e18f)
        whole = INT64_MAX;
    else if (value <= -9.2233720368547758e18f)
        whole = INT64_MIN;
    else
        whole = int64_t(value);
    // Examples: 500.7 is stored as 500, and 4294967296 as 0 because its low 32 bits are zero.
    // Positive infinity saturates to INT64_MAX and is stored as 4294967295, negative infinity to
    // INT64_MIN and is stored as 0.
    filter->m_Delay = uint32_t(uint64_t(whole) & 0xFFFFFFFFu);
    filter->Update();
}

// The chorus has no feedback: nothing is read or written.
float AudioChorusFilter_Get_Custom_PropFeedback(ReadOnlyScriptingObjectOfType<AudioChorusFilter>)
{
    // The filter is not resolved either, so a null one reads 0 without an exception.
    return 0.0f;
}
void AudioChorusFilter_Set_Custom_PropFeedback(ReadOnlyScriptingObjectOfType<AudioChorusFilter>, float) {}

int AudioReverbFilter_Get_Custom_PropReverbPreset(ReadOnlyScriptingObjectOfType<AudioReverbFilter> self)
{
    AudioReverbFilter* filter = Resolve(self);
    // The 0 for a missing filter is also the number of a table preset, so the value alone does not
    // tell the two apart.
    return filter ? filter->GetReverbPreset() : 0;
}

void AudioReverbFilter_Set_Custom_PropReverbPreset(ReadOnlyScriptingObjectOfType<AudioReverbFilter> self, int value)
{
    if (AudioReverbFilter* filter = Resolve(self))
        filter->SetReverbPreset(value);
}

// ---- Microphone: a null or unknown device name means device 0.

namespace
{
// Takes the manager by reference, so each caller has to test its pointer before asking for the ID.
int MicrophoneID(AudioManager& manager, ICallString deviceName)
{
    return manager.GetMicrophoneDeviceIDFromName(deviceName.AsUTF8());
}
}  // namespace

MonoObject* Microphone_CUSTOM_Start(ICallString deviceName, ScriptingBool loop, int lengthSec, int frequency)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Recording yields the instance ID of the clip being filled, with 0 for a recording that did
    // not start; a script sees that as null. The length is in seconds.
    int clip = manager->StartRecord(MicrophoneID(*manager, deviceName), loop != 0, lengthSec, frequency);
    return clip != 0 ? WrapperForID(clip) : nullptr;
}

void Microphone_CUSTOM_End(ICallString deviceName)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->EndRecord(MicrophoneID(*manager, deviceName));
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager an empty list goes through the same conversion, so both cases take one
    // path to the script.
    return Bindings::StringVectorToScripting(manager ? manager->GetRecordDevices() : std::vector<std::string>());
}

ScriptingBool Microphone_CUSTOM_IsRecording(ICallString deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The && also guards the dereference: the device name is looked up only once the manager is
    // known to exist.
    return ToScripting(manager && manager->IsRecording(MicrophoneID(*manager, deviceName)));
}

int Microphone_CUSTOM_GetPosition(ICallString deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    // 0 is returned for a missing manager too, so it does not prove that a recording has begun.
    return manager ? int(manager->GetRecordPosition(MicrophoneID(*manager, deviceName))) : 0;
}

void Microphone_CUSTOM_GetDeviceCaps(ICallString deviceName, int* minFreq, int* maxFreq)
{
    // Both outputs are left to the manager to fill; without one they keep the values the caller
    // put there.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetDeviceCaps(MicrophoneID(*manager, deviceName), minFreq, maxFreq);
}
