/*
 * Runs the sound system for the engine: it brings up FMOD with its memory and file callbacks,
 * builds the channel group tree, and drives the registered mixers, listeners, sources and reverb
 * zones. InitFMOD and CloseFMOD are the two halves of a restart, and ShutdownReinitializeAndReload
 * wraps them with reloading clips, sources and filters. The pause state and the DSP clock meet in
 * a few tick counters, from which GetDSPTime and ScheduledStartTick work. The system callback
 * merely raises flags, which Update acts on after the FMOD update.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"
#include "Runtime/Audio/Scripting/AudioScriptBufferManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Loop/PlayerState.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioManager, kObjectClassFlagsNone)

AudioMasterDSPInternal g_AudioMasterDSPInternal;

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioManager";


// Memory of the sound layer goes to the labelled allocator: streams, samples,
// DSP buffers and the rest each under their own label.
MemLabelId LabelForType(FMOD_MEMORY_TYPE type)
{
    // The upper bits are masked off so that flags stored there do not keep a type from matching
    // its case.
    switch (type & 0xFFFF)
    {
    case FMOD_MEMORY_STREAM_FILE:
    case FMOD_MEMORY_STREAM_DECODE: return kMemFMODStream;
    case FMOD_MEMORY_SAMPLEDATA: return kMemFMODSample;
    case FMOD_MEMORY_DSP_OUTPUTBUFFER: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}

// Blocks are aligned to 16 bytes here and in the realloc callback alike, so a block keeps its
// alignment when it grows. Alloc, realloc and free all take their label from LabelForType, so a
// change of that mapping reaches the three together.
void* F_CALLBACK FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return VEZOD_MALLOC_ALIGNED(LabelForType(type), size, 16);
}

void* F_CALLBACK FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return VEZOD_REALLOC_ALIGNED(LabelForType(type), ptr, size, 16);
}

void F_CALLBACK FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type, const char*)
{
    VEZOD_FREE(LabelForType(type), ptr);
}

// Names the sound layer opens come from clip data: they must stay inside the data
// folder, an archive or a memory file. A ".." component, or a local file outside
// the data folder, is refused.
bool IsAllowedAudioPath(const std::string& name, FileSystemEntry& entry)
{
    // Compares whole components between slashes: "a/../b" is refused while "a..b" passes. The loop
    // runs while start is at most the size, so a last component without a trailing slash is looked
    // at too, and an empty name ends after one round.
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    // Archive and memory entries have no place on disk to compare, so they pass after the
    // component check alone.
    if (!entry.IsLocal())
        return true;
    // The data folder the player chose (the streaming assets live in it).
    std::string folder = DeleteLastPathNameComponent(GetStreamingAssetsPath());
    // Without an absolute folder there is nothing to compare with, so a local file is refused
    // rather than let through.
    if (entry.Path() == nullptr || folder.empty() || folder[0] != '/')
        return false;
    // The slash makes the prefix end at a component: "/game/Data/" does not match
    // "/game/DataOld/x.ogg", which "/game/Data" would.
    if (folder.back() != '/')
        folder += '/';
    return std::strncmp(entry.Path(), folder.c_str(), folder.size()) == 0;
}

// On success the accessor becomes the handle and belongs to the sound layer until FMOD_FILE_Close
// deletes it. The failure paths after the allocation delete it here, since no close follows a
// failed open.
FMOD_RESULT F_CALLBACK FMOD_FILE_Open(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FileAccessor* accessor = VEZOD_NEW(FileAccessor, kMemAudio)();
    if (accessor == nullptr)
        return FMOD_ERR_MEMORY;
    // The path is made absolute before the check, because the folder comparison works on absolute
    // paths. A null name is treated as an empty one.
    std::string absolute = PathToAbsolutePath(name ? name : "");
    FileSystemEntry entry(absolute.c_str());
    if (!IsAllowedAudioPath(absolute, entry))
    {
        ErrorString(Format("Audio data is read only from the data folder, archives and memory files; refused: %s", name ? name : "").c_str());
        VezodDelete(accessor, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (!accessor->Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
    {
        VezodDelete(accessor, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // The layer takes a 32-bit size, so a larger file is reported as 0xFFFFFFFF bytes instead of
    // wrapping round to a small number.
    uint64_t size = accessor->Size();
    *filesize = unsigned(std::min<uint64_t>(size, 0xFFFFFFFFu));
    *handle = accessor;
    return FMOD_OK;
}

FMOD_RESULT F_CALLBACK FMOD_FILE_Close(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    bool closed = accessor->Close();
    // The accessor is deleted even if closing failed; the result was kept beforehand, and the
    // handle is dead after this call either way.
    VezodDelete(accessor, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT F_CALLBACK FMOD_FILE_Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t got = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, got))
        return FMOD_ERR_FILE_BAD;
    *read = unsigned(got);
    // A short read is the end of the file, not a failure: asking for 4096 bytes with 100 left
    // stores 100 in read and returns the EOF code, and those 100 bytes are valid.
    return got < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT F_CALLBACK FMOD_FILE_Seek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// The master unit: counts the DSP ticks and passes its input through.
int AudioMasterDSPProcessCallback(VezodAudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    // Counts frames, not samples: a stereo block of 1024 frames advances the tick by 1024 although
    // 2048 floats are copied.
    g_AudioMasterDSPInternal.dspTick.fetch_add(length);
    size_t samples = size_t(length) * size_t(inChannels);
    std::memcpy(out, in, samples * sizeof(float));
    float peak = 0.0f;
    // std::max keeps its first argument when the comparison is false, so a NaN sample leaves the
    // peak as it was.
    for (size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::fabs(in[i]));
    // Non-negative floats order like their bits.
    uint32_t bits;
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined. As an example of the order, 0.5 is 0x3F000000 and 1.0 is 0x3F800000.
    std::memcpy(&bits, &peak, sizeof(bits));
    uint32_t seen = g_AudioMasterDSPInternal.peakBits.load();
    // An atomic maximum: a failed exchange loads the current value into seen, and the loop ends
    // once the stored peak is at least this block's. The weak form may also fail without cause,
    // which the loop absorbs.
    while (bits > seen && !g_AudioMasterDSPInternal.peakBits.compare_exchange_weak(seen, bits)) {}
    return 0;
}
}

void InstallFMODMemoryCallbacks()
{
    FMOD_Memory_Initialize(nullptr, 0, FMODMemoryAlloc, FMODMemoryRealloc, FMODMemoryFree, FMOD_MEMORY_ALL);
}

void LogFMODCallFailure(FMOD_RESULT result, const char* file, int line, const char* call)
{
    ErrorString(Format("%s(%d) : Error executing %s (%s)", file, line, call, FMOD_ErrorString(result)).c_str());
}

void RegisterClass_AudioManager()
{
    RegisterInitializeClassCallback(kAudioManagerClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
}

AudioManager& GetAudioManager()
{
    // Dereferences without a check, so it is for callers that know the manager exists; others use
    // GetAudioManagerPtr and test for null.
    return *static_cast<AudioManager*>(GetManagerFromContext(ManagerContext::kAudioManager));
}

AudioManager* GetAudioManagerPtr()
{
    return GetManagerOfClassFromContext<AudioManager>(ManagerContext::kAudioManager);
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_Volume(1.0f), m_RolloffScale(1.0f), m_DopplerFactor(1.0f), m_DefaultSpeakerMode(2), m_SampleRate(0), m_DSPBufferSize(0),
      m_VirtualVoiceCount(512), m_RealVoiceCount(32), m_DisableAudio(false), m_ActiveVolume(1.0f), m_ListenerPause(false),
      m_ApplicationPause(false), m_FMODSystem(nullptr), m_ChannelGroup_FMODMaster(nullptr), m_ChannelGroup_FX_IgnoreVolume(nullptr),
      m_ChannelGroup_FX_UseVolume(nullptr), m_ChannelGroup_NoFX_IgnoreVolume(nullptr), m_ChannelGroup_NoFX_UseVolume(nullptr),
      m_DriverCaps(0), m_DriverSpeakerMode(2), m_LastErrorResult(0), m_PauseTicksTotal(0), m_PauseStartTick(0), m_PauseStarted(false),
      m_SoundManager(nullptr), m_ConfigurationChangedPending(false), m_DeviceWasChanged(false), m_ResetPending(false),
      m_ConfigurationCallbackDepth(0), m_MasterDSP(nullptr), m_ScriptBufferManager(nullptr), m_StartTick(0)
{
    // The callbacks are static and look the manager up when they run, so no pointer to this object
    // is stored with them. The destructor has to unregister the same pair.
    GlobalCallbacks::Get().scriptDomainReloaded.Register(&AudioManager::DidReloadDomain);
    GlobalCallbacks::Get().scriptDomainUnloading.Register(&AudioManager::DomainWillUnload);
}

AudioManager::~AudioManager()
{
    GlobalCallbacks::Get().scriptDomainReloaded.Unregister(&AudioManager::DidReloadDomain);
    GlobalCallbacks::Get().scriptDomainUnloading.Unregister(&AudioManager::DomainWillUnload);
}

// Puts back the serialized settings with the same defaults as the constructor. The running system
// is not touched; AwakeFromLoad brings it in line.
void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
}

// Bounds the settings before they reach the sound layer; SetConfiguration relies on this for
// values from scripts. Zero stays legal for the sample rate and the DSP buffer size, where it
// means that the layer's own value is kept. A sample rate of 192000 becomes 96000.
void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampAudioValue(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = ClampAudioValue(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = ClampAudioValue(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = ClampAudioValue(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = ClampAudioValue(m_SampleRate, 0, 96000);
    m_DSPBufferSize = ClampAudioValue(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampAudioValue(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = ClampAudioValue(m_RealVoiceCount, 1, 255);
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Volume, "m_Volume", static_cast<TransferMetaFlags>(0x800));
    // The strings are the names in the serialized data, spaces included, so changing one would
    // detach the field from data already written.
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    // The bool before this takes a single byte; aligning keeps whatever follows on its expected
    // boundary.
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::ReportError(const char* text, FMOD_RESULT result)
{
    ErrorString(Format("%s. result=%d (%s)", text, result, FMOD_ErrorString(result)).c_str());
}

// Passes success through and otherwise logs the message with FMOD's text, keeping the last error
// for later queries. That lets the init steps be written as a chain that stops at the first
// failure.
bool AudioManager::ValidateFMODResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastErrorResult = result;
    ErrorString((std::string(message) + m_LastErrorString).c_str());
    return false;
}

// Configures and starts the system. The output, speaker mode, buffer size, software format and
// channel count have to be set before init, so the order here matters and new settings of that
// kind belong above the init call.
bool AudioManager::InitNormal()
{
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // With no driver the system still starts, on the output that plays nothing, so the rest of the
    // engine finds a working sound layer.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!ValidateFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    if (!ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &driverMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverMode;

    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    // Caps the request at what the driver offers: mode 6 on a driver of mode 2 becomes 2, and mode
    // 1 on the same driver stays 1. Mode 7 is exempt from the cap and goes to the layer as it is.
    if (m_DriverSpeakerMode < m_ActiveConfiguration.speakerMode && m_ActiveConfiguration.speakerMode != 7)
        m_ActiveConfiguration.speakerMode = m_DriverSpeakerMode;

    // A refused mode is no reason to give up: stereo is tried next, and the start fails only if
    // that is refused too.
    FMOD_RESULT result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE(m_ActiveConfiguration.speakerMode));
    if (result != FMOD_OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    }
    if (!ValidateFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;

    // Zero leaves the layer's default. Otherwise only the length of a block changes; the number of
    // blocks is read first and passed back unchanged.
    if (m_DSPBufferSize != 0)
    {
        int buffers = 0;
        if (!ValidateFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &buffers), "FMOD failed to get DSP Buffer size ... "))
            return false;
        if (!ValidateFMODResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), buffers), "FMOD failed to set DSP Buffer size ... "))
            return false;
    }

    // The present format is read first because only the rate is to change: format and resampler
    // are handed back as they were read. The present rate serves for a setting of 0 and as the
    // second try when the wanted rate is rejected as invalid.
    int currentRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&currentRate, &format, nullptr, nullptr, &resampler, nullptr), "FMOD failed to get driver capabilities ... "))
        return false;
    int rate = m_ActiveConfiguration.sampleRate != 0 ? m_ActiveConfiguration.sampleRate : currentRate;
    result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, 8, resampler);
    if (!ValidateFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    // This is how many voices are mixed at once, whereas init gets the virtual count. With the
    // defaults 512 voices can exist and 32 of them are heard.
    if (!ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    if (result != FMOD_OK)
    {
        // A device that cannot be opened ends in silence instead of a failed start: the output is
        // switched and init is tried once more, with the same channel count.
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    }
    return ValidateFMODResult(result, "FMOD failed to initialize ... ");
}

// Starts the sound layer, for the first time or after CloseFMOD. A closed system object is kept
// and reused, so the part under the null test runs once per object while all that follows runs at
// each start. Returns false at the first step that fails.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    std::string level = GetFirstValueForARGV("fmoddebuglevel");
    // atoi gives 0 for text that is not a number, the same level as without the argument.
    FMOD_Debug_SetLevel(level.empty() ? 0 : FMOD_DEBUGLEVEL(std::atoi(level.c_str())));

    if (m_FMODSystem == nullptr)
    {
        // Must come before the system is created: FMOD accepts its memory functions only before
        // the first allocation.
        InstallFMODMemoryCallbacks();
        if (!ValidateFMODResult(FMOD_System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem->setFileSystem(FMOD_FILE_Open, FMOD_FILE_Close, FMOD_FILE_Read, FMOD_FILE_Seek, nullptr, nullptr, -1);
    }
    if (!InitNormal())
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(systemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(AudioSource::rolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_AudioMasterDSPInternal.sampleRate = rate;
    g_AudioMasterDSPInternal.dspBufferSize = m_DSPBufferSize;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The count continues from the layer's clock instead of zero. It is set before the master unit
    // is attached, whose callback then adds the frames of each block.
    g_AudioMasterDSPInternal.dspTick = (uint64_t(hi) << 32) | lo;

    // The master unit, an effect of the native effect interface.
    VezodAudioEffectDefinition master{};
    master.structSize = kVezodAudioEffectDefinitionSize;
    master.parameterStructSize = kVezodAudioEffectParameterDefinitionSize;
    std::snprintf(master.name, sizeof(master.name), "%s", "MasterDSP");
    master.process = AudioMasterDSPProcessCallback;
    {
        // The definition lives just for this block, while the unit stays in use until
        // ReleaseGroups releases it. It is also made directly rather than through the list of
        // known effects, so a rescan of the plug-ins does not concern it.
        AudioEffectInternalDefinition definition(master, false);
        m_MasterDSP = definition.CreateDSP(m_FMODSystem, nullptr, nullptr);
    }
    if (m_MasterDSP)
        FMOD_CHECKED(kSourceFile, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    const char* const groupMessage = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master group: "FX_IgnoreVol" holding "FX_UseVol", and
    // "NoFX_IgnoreVol" holding "NoFX_UseVol". Listener filters sit on "FX_IgnoreVol" and so
    // process both FX groups, while the listener volume is set on the two inner groups and leaves
    // the outer ones alone.
    if (!ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), groupMessage) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), groupMessage) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), groupMessage) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), groupMessage) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupMessage) ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupMessage) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupMessage) ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupMessage))
        return false;
    // Needs the finished tree, since it walks the units below the master group's head.
    FixMasterGroupRouting();

    // InitNormal may have lowered the speaker mode to suit the driver. AwakeFromLoad compares this
    // record with the settings, so it has to hold what was asked for; otherwise a mode that was
    // capped would look like a change and restart the system at each load.
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    // A restarted system starts a new clock: paused spans of the old one no longer apply.
    m_PauseTicksTotal = 0;
    m_PauseStartTick = 0;
    m_PauseStarted = false;
    // A pause that is already on carries over: its span begins at the new clock's present value.
    if (m_ListenerPause || m_ApplicationPause)
    {
        m_PauseStartTick = GetRealDSPTime();
        m_PauseStarted = true;
    }
    m_SoundManager = VEZOD_NEW(SoundManager, kMemAudio)();
    // The base for the count of mixed frames that MainThreadCleanup prints; the peak is reset
    // beside it so that both cover the same run.
    m_StartTick = GetRealDSPTime();
    g_AudioMasterDSPInternal.peakBits = 0;
    char output[64] = {};
    m_FMODSystem->getDriverInfo(0, output, int(sizeof(output)), nullptr);
    AudioConfigurationScripting config = GetConfiguration();
    printf_console("Audio: output %s, %d Hz, %d speakers, %d frames per block\n", output, config.sampleRate, GetSpeakerCount(), config.dspBufferSize);
    return true;
}

void AudioManager::AddAudioMixer(AudioMixer* mixer)
{
    m_Mixers.PushBack(mixer->m_ManagerNode);
}

void AudioManager::RemoveAudioMixer(AudioMixer* mixer)
{
    mixer->m_ManagerNode.RemoveFromList();
}

// Cleans up the mixers that send their output into a group of the given mixer. The output group is
// looked up only if it is loaded already, so a cleanup does not pull objects in, and a mixer
// without its constant data is passed over.
void AudioManager::CleanupDependentMixers(AudioMixer* mixer)
{
    for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node;)
    {
        // The next node is taken first, so the walk goes on even if the cleanup changes the list.
        AudioListNode<AudioMixer>* next = m_Mixers.Next(node);
        AudioMixer* listed = node->GetData();
        AudioMixerGroup* output = listed->m_OutputGroup.GetIfLoaded();
        if (listed != mixer && output && output->m_AudioMixer.GetInstanceID() == mixer->GetInstanceID() && listed->GetMixerConstant())
            listed->Cleanup();
        node = next;
    }
}

bool AudioManager::GroupGUIDHasDependentMixers(const VezodGUID& group)
{
    for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node; node = m_Mixers.Next(node))
    {
        AudioMixerGroup* output = node->GetData()->m_OutputGroup;
        if (output && output->m_GroupID == group)
            return true;
    }
    return false;
}

// Sources choose their channel groups anew and the mixers set up theirs again, since a changed
// mixer can alter the target of either.
void AudioManager::OnMixerChanged()
{
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node; node = m_Sources.Next(node))
        node->GetData()->ConfigureFMODGroups();
    for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node; node = m_Mixers.Next(node))
        node->GetData()->SetupGroups();
}

void AudioManager::OnEnterPlayModePreStart()
{
    for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node; node = m_Mixers.Next(node))
        node->GetData()->OnEnterPlayModePreStart();
}

void AudioManager::OnExitPlayMode()
{
    for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node; node = m_Mixers.Next(node))
        node->GetData()->OnExitPlayMode();
}

// Finds the definition whose name equals the chosen plug-in exactly. Null means that none was
// chosen or that no loaded library offers it, so callers have to cope without a spatializer.
AudioEffectInternalDefinition* AudioManager::GetCurrentSpatializerDefinition() const
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<AudioEffectInternalDefinition*> spatializers(kMemTempAlloc);
    GetAudioSpatializerDefinitions(spatializers);
    for (AudioEffectInternalDefinition* definition : spatializers)
        if (m_SpatializerPlugin == definition->GetName())
            return definition;
    return nullptr;
}

dynamic_array<AudioEffectInternalDefinition*>& AudioManager::GetAudioEffectInternalDefinitions()
{
    // Reserving up front keeps the array in place while it grows to 1024 entries; beyond that it
    // moves, and pointers into it go stale.
    if (m_EffectDefinitions.capacity() == 0)
        m_EffectDefinitions.reserve(1024);
    return m_EffectDefinitions;
}

void AudioManager::DestroyAudioEffectDefinitions()
{
    for (AudioEffectInternalDefinition* definition : m_EffectDefinitions)
        VezodDelete(definition, kMemAudio);
    // Emptied after the deletes, so the second call during MainThreadCleanup finds nothing to
    // delete twice.
    m_EffectDefinitions.clear();
}

// Moves the "SFX Reverb" unit from beside the master group's head to below it. It starts as an
// input of the head's parent, where its sound would bypass what the master group does; as an input
// of the unit two levels below the head it passes through the master chain like everything else.
// If one of these units is missing, the graph stays as it is.
void AudioManager::FixMasterGroupRouting()
{
    if (!m_FMODSystem || !m_ChannelGroup_FMODMaster)
        return;
    FMOD_CHECKED(kSourceFile, m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* firstInput = nullptr;
    FMOD::DSP* target = nullptr;
    FMOD_CHECKED(kSourceFile, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (!dspMaster)
        return;
    FMOD_CHECKED(kSourceFile, dspMaster->getOutput(0, &dspMasterParent, NULL));
    FMOD_CHECKED(kSourceFile, dspMaster->getInput(0, &firstInput, NULL));
    if (firstInput)
        FMOD_CHECKED(kSourceFile, firstInput->getInput(0, &target, NULL));
    if (!dspMasterParent || !target)
        return;
    int inputs = 0;
    FMOD_CHECKED(kSourceFile, dspMasterParent->getNumInputs(&inputs));
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        if (dspMasterParent->getInput(i, &input, NULL) != FMOD_OK || !input)
            continue;
        char name[32] = {};
        FMOD_CHECKED(kSourceFile, input->getInfo(name, NULL, NULL, NULL, NULL));
        if (std::strcmp(name, "SFX Reverb") != 0)
            continue;
        // Cuts the outputs alone. The inputs stay, so whatever feeds the reverb goes on feeding
        // it.
        FMOD_CHECKED(kSourceFile, input->disconnectAll(false, true));
        FMOD_CHECKED(kSourceFile, target->addInput(input, NULL));
        // Stops at the first match, which also matters because the disconnect has just changed the
        // input list being walked.
        break;
    }
}

void AudioManager::ReleaseGroups()
{
    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                                     &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group)
            FMOD_CHECKED(kSourceFile, (*group)->release());
        *group = nullptr;
    }
    // The master unit was created here and is released here. The master group belongs to the
    // system, so its pointer is dropped without a release.
    if (m_MasterDSP)
        FMOD_CHECKED(kSourceFile, m_MasterDSP->release());
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
}

// Takes everything off the sound layer and closes it, but keeps the system object, which InitFMOD
// can start again. Users go before what they use: sources, listeners, zones and mixers first, then
// the effect definitions and the groups, then the clips, and the system last.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Script filters keep their bypass state across the restart.
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    // Read before anything is cleaned up, while the units still exist;
    // ShutdownReinitializeAndReload puts the saved state on the new units.
    Object::FindObjectsOfType(kMonoBehaviourClassID, behaviours, false);
    for (Object* object : behaviours)
    {
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(static_cast<MonoBehaviour*>(object)->GetDSP());
        if (!dsp)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        FMOD_RESULT result = dsp->getUserData((void**)&customFilter);
        if (result != FMOD_OK)
            LogFMODCallFailure(result, kSourceFile, __LINE__, "result = dsp->getUserData((void**)&customFilter)");
        else if (customFilter && (result = dsp->getBypass(&customFilter->m_SavedBypassState)) != FMOD_OK)
            LogFMODCallFailure(result, kSourceFile, __LINE__, "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
    }
    // Every loaded source, listener and zone, registered or not, lets go of its
    // layer objects.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kAudioSourceClassID, objects, false);
    for (Object* object : objects)
        static_cast<AudioSource*>(object)->Cleanup();
    objects.clear();
    Object::FindObjectsOfType(kAudioListenerClassID, objects, false);
    for (Object* object : objects)
        static_cast<AudioListener*>(object)->Cleanup();
    objects.clear();
    Object::FindObjectsOfType(kAudioReverbZoneClassID, objects, false);
    for (Object* object : objects)
        static_cast<AudioReverbZone*>(object)->Cleanup();
    objects.clear();
    Object::FindObjectsOfType(kAudioMixerClassID, objects, false);
    for (Object* object : objects)
        static_cast<AudioMixer*>(object)->CleanupMemory();
    // Destroying a definition destroys its units as well, so this has to happen while the system
    // is still open.
    DestroyAudioEffectDefinitions();
    ReleaseGroups();
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(kAudioClipClassID, clips, false);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->Cleanup();
    if (m_SoundManager)
        VezodDelete(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    // Closed but not released, so m_FMODSystem stays non-null. MainThreadCleanup releases it for
    // good.
    m_FMODSystem->close();
}

// Applies new settings by a full restart, since the format, buffer and voice counts cannot change
// on a running system. Afterwards objects are rebuilt in the order of their needs: clips first,
// then the sources that play them, then the listener filters, script filters and reverb zones.
void AudioManager::ShutdownReinitializeAndReload()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kAudioClipClassID, objects, false);
    for (Object* clip : objects)
        static_cast<AudioClip*>(clip)->Reload();
    objects.clear();
    Object::FindObjectsOfType(kAudioSourceClassID, objects, false);
    for (Object* source : objects)
        static_cast<AudioSource*>(source)->AwakeFromLoad(kDefaultAwakeFromLoad);
    // May already create the units of script filters on the listener's object; the loop over the
    // behaviours below then gets those units back and sets their bypass.
    for (AudioListNode<AudioListener>* node = m_Listeners.First(); node; node = m_Listeners.Next(node))
        node->GetData()->ApplyFilters();
    objects.clear();
    Object::FindObjectsOfType(kMonoBehaviourClassID, objects, false);
    for (Object* object : objects)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetOrCreateDSP());
        if (!dsp)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        FMOD_RESULT result = dsp->getUserData((void**)&customFilter);
        if (result == FMOD_OK && customFilter)
        {
            if ((result = dsp->setBypass(customFilter->m_SavedBypassState)) != FMOD_OK)
                LogFMODCallFailure(result, kSourceFile, __LINE__, "dsp->setBypass(customFilter->m_SavedBypassState)");
        }
        else
        {
            if (result != FMOD_OK)
                LogFMODCallFailure(result, kSourceFile, __LINE__, "result = dsp->getUserData((void**)&customFilter)");
            // Without a filter record there is no saved state, so the bypass follows the
            // component: a disabled behaviour is bypassed.
            if ((result = dsp->setBypass(!behaviour->GetEnabled())) != FMOD_OK)
                LogFMODCallFailure(result, kSourceFile, __LINE__, "dsp->setBypass(!behaviour->GetEnabled())");
        }
    }
    for (AudioListNode<AudioReverbZone>* node = m_ReverbZones.First(); node; node = m_ReverbZones.Next(node))
        node->GetData()->Init();
    // Raised and handled at once, so scripts hear of a restart they asked for as well. The device
    // flag is left as it is, which gives them false unless the device really changed.
    m_ConfigurationChangedPending = true;
    HandlePendingAudioConfigurationCallback();
}

// Tells scripts that the audio configuration changed, once however many changes were flagged since
// the last call.
void AudioManager::HandlePendingAudioConfigurationCallback()
{
    if (!m_ConfigurationChangedPending)
        return;
    // Both flags are cleared before the scripts run. A handler may call SetConfiguration, which
    // restarts the system and raises the flag anew; clearing afterwards would lose that.
    m_ConfigurationChangedPending = false;
    bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    ++m_ConfigurationCallbackDepth;
    // A handler that sets the configuration re-enters this method through the restart. Depth 1 and
    // 2 still reach the scripts; at 3 the call is dropped with an error, which ends the recursion,
    // and the counter falls back to 0 as the calls return.
    if (m_ConfigurationCallbackDepth >= 3)
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    else if (scripting_domain_get() != nullptr)
    {
        // Without the managed runtime (tools, tests of the sound system alone)
        // there are no scripts to tell.
        ScriptingInvocation invocation("VezodEngine.dll", "VezodEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
        if (!invocation.method.IsNull())
        {
            invocation.arguments.AddBoolean(deviceWasChanged);
            MonoException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    --m_ConfigurationCallbackDepth;
}

// Brings the sound layer in line with the loaded settings: starts it if needed, restarts it if a
// setting fixed at init differs, then applies volume, Doppler and rolloff, which can change while
// it runs.
void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // Right after a successful InitFMOD the two records are equal, so the first load does not
    // start the system twice.
    Configuration wanted;
    wanted.speakerMode = m_DefaultSpeakerMode;
    wanted.sampleRate = m_SampleRate;
    wanted.dspBufferSize = m_DSPBufferSize;
    wanted.virtualVoiceCount = m_VirtualVoiceCount;
    wanted.realVoiceCount = m_RealVoiceCount;
    if (m_ActiveConfiguration != wanted)
    {
        ShutdownReinitializeAndReload();
        if (m_FMODSystem == nullptr)
            return;
    }
    // The loaded volume replaces one set through SetVolume. It comes after a possible restart
    // because that creates new groups.
    m_ActiveVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume)
        m_ChannelGroup_FX_UseVolume->setVolume(m_ActiveVolume);
    if (m_ChannelGroup_NoFX_UseVolume)
        m_ChannelGroup_NoFX_UseVolume->setVolume(m_ActiveVolume);
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::MainThreadCleanup()
{
    // Emptying the lists does not hide objects from the shutdown: CloseFMOD finds sources,
    // listeners, zones and mixers by class, not through these lists.
    m_ReverbZones.Clear();
    m_Mixers.Clear();
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    if (m_FMODSystem)
    {
        // Read while the system is still open, as the frame count comes from its clock. The peak
        // is turned back into a float from the bits the master unit stored.
        uint32_t bits = g_AudioMasterDSPInternal.peakBits.load();
        float peak;
        std::memcpy(&peak, &bits, sizeof(peak));
        printf_console("Audio: %llu frames mixed, peak %.6f\n", (unsigned long long)(GetRealDSPTime() - m_StartTick), double(peak));
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    if (m_ScriptBufferManager)
        VezodDelete(m_ScriptBufferManager, kMemAudio);
    m_ScriptBufferManager = nullptr;
    // CloseFMOD has done this already if there was a system; without one, this call frees the
    // definitions.
    DestroyAudioEffectDefinitions();
    Super::MainThreadCleanup();
}

// Reports the buffer size and rate the layer really uses, so a setting of 0 shows up as the actual
// number. The speaker mode and voice counts come from the active record. All fields are zero while
// there is no system.
AudioConfigurationScripting AudioManager::GetConfiguration() const
{
    AudioConfigurationScripting config{0, 0, 0, 0, 0};
    if (m_FMODSystem == nullptr)
        return config;
    FMOD_CHECKED(kSourceFile, m_FMODSystem->getDSPBufferSize((unsigned int*)&config.dspBufferSize, NULL));
    if (m_FMODSystem->getSoftwareFormat(&config.sampleRate, NULL, NULL, NULL, NULL, NULL) != FMOD_OK)
        config.sampleRate = m_ActiveConfiguration.sampleRate;
    config.speakerMode = m_ActiveConfiguration.speakerMode;
    config.numRealVoices = m_ActiveConfiguration.realVoiceCount;
    config.numVirtualVoices = m_ActiveConfiguration.virtualVoiceCount;
    return config;
}

// Writes the request over the settings, clamps it and restarts, even if nothing differs. A caller
// that wants to know what was applied has to read GetConfiguration afterwards, since clamping
// changes values without failing.
bool AudioManager::SetConfiguration(const AudioConfigurationScripting& config)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_SampleRate = config.sampleRate;
    m_DSPBufferSize = config.dspBufferSize;
    m_DefaultSpeakerMode = config.speakerMode;
    m_VirtualVoiceCount = config.numVirtualVoices;
    m_RealVoiceCount = config.numRealVoices;
    CheckConsistency();
    ShutdownReinitializeAndReload();
    // A failed restart leaves the system object in place but not started, which update reports as
    // uninitialized; the pointer test alone would not show it.
    return m_FMODSystem != nullptr && m_FMODSystem->update() != FMOD_ERR_UNINITIALIZED;
}

// Modes 1 to 6 index the table: 2 gives 2 speakers, 5 gives 6 and 6 gives 8. Mode 7 and a missing
// system give 2.
int AudioManager::GetSpeakerCount() const
{
    static const int kSpeakers[] = {2, 1, 2, 4, 5, 6, 8};
    int mode = m_FMODSystem ? m_ActiveConfiguration.speakerMode : 0;
    return mode >= 1 && mode <= 6 ? kSpeakers[mode] : 2;
}

// Switches to driver 0 when the device list changes and leaves the rest to Update. Restarting from
// here would close the system in the middle of its own callback. With no driver left nothing is
// switched or flagged.
FMOD_RESULT F_CALLBACK AudioManager::systemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD_OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager)
    {
        manager->m_ConfigurationChangedPending = true;
        manager->m_DeviceWasChanged = true;
    }
    if (result != FMOD_OK)
    {
        WarningString(Format("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound system.", FMOD_ErrorString(result)).c_str());
        // The failed switch is repaired by a full restart, which Update carries out once the
        // system's update has returned.
        if (manager)
            manager->m_ResetPending = true;
    }
    return result;
}

// One frame of the audio engine. The objects hand over their new values first and the system's
// update comes after them, so the values take effect in the same frame. Restart and script
// notification come last, when no list is being walked.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    {
        float delta = 0.0f;
        if (TimeManager* time = GetTimeManagerPtr())
            delta = time->GetDeltaTime();
        for (AudioListNode<AudioMixer>* node = m_Mixers.First(); node;)
        {
            AudioListNode<AudioMixer>* next = m_Mixers.Next(node);
            node->GetData()->Update(delta);
            node = next;
        }
    }
    // Runs before the source loop because it puts the sources it starts into that list; they then
    // get their first update in this frame.
    ProcessScheduledSources();
    // The next node is taken first: an object may leave its registry in its own update.
    for (AudioListNode<AudioListener>* node = m_Listeners.First(); node;)
    {
        AudioListNode<AudioListener>* next = m_Listeners.Next(node);
        node->GetData()->Update();
        node = next;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node;)
    {
        AudioListNode<AudioSource>* next = m_Sources.Next(node);
        node->GetData()->Update();
        node = next;
    }
    for (AudioListNode<AudioReverbZone>* node = m_ReverbZones.First(); node; node = m_ReverbZones.Next(node))
        node->GetData()->Update();
    int rate = 0;
    if (m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
        g_AudioMasterDSPInternal.sampleRate = rate;
    // Bit 0 is set at each update, and bit 1 follows the player's pause: 1 while playing, 3 while
    // paused, if no other bit is set. The new value is worked out in a local and stored once, so a
    // reader on the mixer thread sees no half-made state.
    uint32_t flags = g_AudioMasterDSPInternal.flags.load() | 1u;
    flags = GetPlayerPause() == kPlayerPaused ? (flags | 2u) : (flags & ~2u);
    g_AudioMasterDSPInternal.flags = flags;
    m_FMODSystem->update();
    // The flag is cleared before the restart, so a failure reported during it is kept for the next
    // frame. The restart also sends the script notification, and the call below then finds nothing
    // pending.
    if (m_ResetPending)
    {
        m_ResetPending = false;
        ShutdownReinitializeAndReload();
    }
    HandlePendingAudioConfigurationCallback();
}

// Reaches the listeners and sources whose velocity is measured per fixed step; the others ignore
// the call by their update mode.
void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (AudioListNode<AudioListener>* node = m_Listeners.First(); node;)
    {
        AudioListNode<AudioListener>* next = m_Listeners.Next(node);
        node->GetData()->FixedUpdate();
        node = next;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node;)
    {
        AudioListNode<AudioSource>* next = m_Sources.Next(node);
        node->GetData()->FixedUpdate();
        node = next;
    }
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    m_Sources.PushBack(source->m_ManagerNode);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    source->m_ManagerNode.RemoveFromList();
    // A source can wait in the schedule as well. Left there, it would be started by the next
    // update after its removal.
    source->m_ScheduledNode.RemoveFromList();
}

// The sign of the time picks its meaning: positive is a moment on the DSP time line, negative a
// delay from when the schedule is processed, and 0 starts without a delay. It takes effect at the
// next ProcessScheduledSources.
void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    source->m_ScheduledTime = time;
    m_ScheduledSources.PushBack(source->m_ScheduledNode);
}

void AudioManager::UnScheduleSource(AudioSource* source)
{
    source->m_ScheduledNode.RemoveFromList();
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole batch, so sources scheduled with the same delay start on the same
    // tick, however long the loop takes.
    uint64_t clock = GetRealDSPTime();
    while (AudioListNode<AudioSource>* node = m_ScheduledSources.First())
    {
        AudioSource* source = node->GetData();
        // Taken off the list before anything else; the loop always asks for the first node and
        // ends when none is left.
        node->RemoveFromList();
        if (source->m_ScheduledTime != 0.0)
        {
            uint64_t tick = ScheduledStartTick(source->m_ScheduledTime, clock);
            // The layer takes the 64-bit start tick as two halves of 32 bits. A source without a
            // voice skips this but still joins the playing sources.
            if (SoundChannelInstance* voice = source->GetMainChannel().GetRaw())
                voice->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(tick >> 32), unsigned(tick));
            source->m_HasScheduledStartTime = true;
        }
        // Registered before the pause state is applied, so later pause changes, which walk this
        // list, reach the source too.
        m_Sources.PushBack(source->m_ManagerNode);
        source->UpdateParameters();
        source->UpdatePauseState();
    }
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    m_Listeners.PushBack(listener->m_Node);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    listener->m_Node.RemoveFromList();
}

// The listener registered last wins; when it leaves, the one before it takes over. Null without a
// listener.
AudioListener* AudioManager::GetAudioListener() const
{
    AudioListNode<AudioListener>* last = const_cast<AudioList<AudioListener>&>(m_Listeners).Last();
    return last ? last->GetData() : nullptr;
}

void AudioManager::AddAudioReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.PushBack(zone->m_Node);
}

void AudioManager::RemoveAudioReverbZone(AudioReverbZone* zone)
{
    zone->m_Node.RemoveFromList();
}

size_t AudioManager::GetPlayingSourceCount() const
{
    size_t count = 0;
    AudioList<AudioSource>& sources = const_cast<AudioList<AudioSource>&>(m_Sources);
    for (AudioListNode<AudioSource>* node = sources.First(); node; node = sources.Next(node))
        count += node->GetData()->IsPlaying() ? 1 : 0;
    return count;
}

void AudioManager::StopSources()
{
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node;)
    {
        AudioListNode<AudioSource>* next = m_Sources.Next(node);
        node->GetData()->Stop(true);
        node = next;
    }
}

void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward)
{
    if (!m_FMODSystem)
        return;
    FMOD_VECTOR p{position.x, position.y, position.z}, v{velocity.x, velocity.y, velocity.z};
    FMOD_VECTOR f{forward.x, forward.y, forward.z}, u{up.x, up.y, up.z};
    // The layer wants forward before up, the reverse of this method's parameters. Swapping them
    // would turn the listener without any error.
    FMOD_CHECKED(kSourceFile, m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u));
}

// Looks for a rigidbody on the object and then on its ancestors. One found anywhere on the way
// means the object moves in fixed steps, so 1 is returned; reaching the root gives 2, the frame
// update. A null object gives 2 as well.
int AudioManager::GetAutomaticUpdateMode(Vezod::GameObject* gameObject) const
{
    for (Vezod::GameObject* at = gameObject; at;)
    {
        if (at->QueryComponentExactTypeImplementation(kRigidbodyClassID))
            return 1;
        Transform* transform = static_cast<Transform*>(at->QueryComponentTransform());
        Transform* parent = transform ? transform->GetParent() : nullptr;
        at = parent ? parent->GetGameObjectPtr() : nullptr;
    }
    return 2;
}

AudioScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    // Made on first use, which is why BeforeDomainUnload tests the pointer itself: an unload
    // should not create a manager merely to empty it.
    if (!m_ScriptBufferManager)
        m_ScriptBufferManager = VEZOD_NEW(AudioScriptBufferManager, kMemAudio)();
    return *m_ScriptBufferManager;
}

void AudioManager::BeforeDomainUnload()
{
    if (m_ScriptBufferManager)
        m_ScriptBufferManager->ReleaseBeforeDomainUnload();
}

void AudioManager::DidReloadDomain()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetScriptBufferManager().DidReloadDomain();
}

void AudioManager::DomainWillUnload()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->BeforeDomainUnload();
}

// Keeps the book on paused time and passes the state to the sources. The listener's and the
// application's pause share one span, which opens with the first of them and closes when both are
// off, so an overlap is counted once.
void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    uint64_t clock = GetRealDSPTime();
    bool paused = m_ListenerPause || m_ApplicationPause;
    // A flag of its own marks a pause in progress: a pause that starts at clock 0
    // is a pause too.
    if (paused && !m_PauseStarted)
    {
        m_PauseStartTick = clock;
        m_PauseStarted = true;
    }
    else if (!paused && m_PauseStarted)
    {
        // A pause from tick 1000 to tick 5000 adds 4000 to the total, which GetDSPTime subtracts
        // from then on.
        m_PauseTicksTotal += clock - m_PauseStartTick;
        m_PauseStartTick = 0;
        m_PauseStarted = false;
    }
    for (AudioListNode<AudioSource>* node = m_Sources.First(); node; node = m_Sources.Next(node))
        node->GetData()->UpdatePauseState();
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPause == pause)
        return;
    m_ApplicationPause = pause;
    UpdatePauseState();
}

// A source may opt out of the listener's pause, but not out of the application's.
bool AudioManager::ShouldSourcePause(bool ignoreListenerPause) const
{
    return m_ApplicationPause || (m_ListenerPause && !ignoreListenerPause);
}

// The raw clock in frames, running on through pauses. It is put together from two halves of 32
// bits: a high part of 1 and a low part of 5 make 4294967301.
uint64_t AudioManager::GetRealDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}

double AudioManager::GetDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0.0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return 0.0;
    // While paused, the time stands still at the tick where the pause began. At 48000 Hz, a pause
    // from 96000 to 144000 reads 2.0 seconds throughout; on resuming, 144000 minus the 48000
    // paused ticks is again 2.0, so the time does not jump.
    uint64_t ticks = (m_ListenerPause || m_ApplicationPause) ? m_PauseStartTick - m_PauseTicksTotal : GetRealDSPTime() - m_PauseTicksTotal;
    return double(ticks) / double(rate);
}

// Turns a scheduled time into a tick of the raw clock. At 48000 Hz, 2.5 with 1000 paused ticks
// gives 120000 + 1000 = 121000; -0.5 gives 24000 ticks after the clock passed in.
uint64_t AudioManager::ScheduledStartTick(double time, uint64_t clock) const
{
    int rate = 0;
    if (m_FMODSystem)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    double ticks = time > 0 ? time * rate : -time * rate;
    // Clamped before the conversion: NaN, negative or huge products are undefined as integers.
    const double kMax = 18446744073709549568.0;
    // Written as a negated comparison so that NaN, for which every comparison is false, lands here
    // too and becomes 0.
    if (!(ticks >= 0.0))
        ticks = 0.0;
    // The limit is the largest double below 2 to the power of 64; the next one up would no longer
    // fit the integer.
    if (ticks > kMax)
        ticks = kMax;
    // A positive time lies on the line GetDSPTime reports, which leaves pauses out, so the paused
    // ticks are added back. A delay counts from the raw clock, which has them in it already.
    uint64_t base = time > 0 ? m_PauseTicksTotal : clock;
    uint64_t offset = uint64_t(ticks);
    // Tested before adding, since the unsigned sum would wrap round to a tick long past; the
    // result stays at the maximum instead.
    return offset > UINT64_MAX - base ? UINT64_MAX : base + offset;
}

// Changes the running volume but not the serialized m_Volume, so the next AwakeFromLoad returns to
// the stored setting.
void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    if (m_ChannelGroup_FX_UseVolume)
        m_ChannelGroup_FX_UseVolume->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVolume)
        m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
    m_ActiveVolume = volume;
}

// The share of the remaining distance a smoothing filter must cover per sample to reach the given
// accuracy after sampleCount samples: 1 - (1 - accuracy)^(1 / sampleCount). For 0.75 over 2
// samples that is 1 - 0.25^0.5 = 0.5: half remains after one sample, a quarter after two. The
// accuracy has to stay below 1, as zero has no finite logarithm.
float AudioManager::AudioMeasurement_GetTimeConstant(float accuracy, float sampleCount)
{
    // No samples to spread over: a factor of 1 takes the new value at once and avoids a division
    // by zero.
    if (sampleCount <= 0.0f)
        return 1.0f;
    return 1.0f - FastExp2(FastLog2(1.0f - accuracy) / sampleCount);
}
