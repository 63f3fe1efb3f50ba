/*
 * Wraps one FMOD DSP unit around a behaviour's script method. Init registers the object as the
 * unit's user data, readCallback recovers it from there, and Read copies the block into an array
 * borrowed from the script buffer manager, invokes the method and copies the array to the output.
 * m_InScriptCallback is raised around that work, which lets another thread wait for it to end.
 */
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"

#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Scripting/AudioScriptBufferManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"

namespace
{
const char* const kCustomFilterFile = "Runtime/Audio/AudioCustomFilter";
}

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour)
    : m_DSP(nullptr), m_Behaviour(behaviour), m_InScriptCallback(false), m_SavedBypassState(false), m_PlayingSource(nullptr), m_Listener(nullptr),
      m_BehaviourEnabled(behaviour && behaviour->GetEnabled()), m_Buffers(nullptr), m_InstanceID(behaviour ? behaviour->GetInstanceID() : 0)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    // An existing unit ends the call here, so repeated calls cannot create a second one.
    if (!manager || manager->IsAudioDisabled() || m_DSP || !manager->GetFMODSystem())
        return;
    // The buffers are made here, on the main thread: the mixer thread only uses them.
    m_Buffers = &manager->GetScriptBufferManager();
    FMOD_DSP_DESCRIPTION description{};
    description.read = readCallback;
    description.userdata = this;
    FMOD_RESULT result = manager->GetFMODSystem()->createDSP(&description, &m_DSP);
    if (result != FMOD_OK)
    {
        LogFMODCallFailure(result, kCustomFilterFile, __LINE__, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
        // Null means "no unit" throughout the class: it lets GetOrCreateDSP try again and makes
        // Cleanup return at once.
        m_DSP = nullptr;
        return;
    }
    // Bypassed until its behaviour enables it.
    m_DSP->setBypass(true);
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (!m_DSP)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (!m_DSP)
        return;
    if (AudioSource* source = m_PlayingSource)
    {
        // Cleared before the call, so whatever Stop reaches already sees a filter with no playing
        // source.
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    FMOD_RESULT result = m_DSP->release();
    if (result != FMOD_OK)
        LogFMODCallFailure(result, kCustomFilterFile, __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

void AudioCustomFilter::WaitForScriptCallback() const
{
    // Waits out a Read in progress, but does not keep the next block from starting another.
    while (m_InScriptCallback.load())
        Thread::Sleep(0.01);
}

FMOD_RESULT F_CALLBACK AudioCustomFilter::readCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* userData = nullptr;
    if (!state || !state->instance || state->instance->getUserData(&userData) != FMOD_OK || !userData)
        return FMOD_OK;
    static_cast<AudioCustomFilter*>(userData)->Read(in, out, length, inChannels);
    return FMOD_OK;
}

void AudioCustomFilter::Read(float* in, float* out, unsigned int length, int inChannels)
{
    // The output already holds the input: a block the script does not write (a
    // disabled behaviour, a script that throws) passes the sound on.
    if (!m_BehaviourEnabled.load() || !m_Buffers)
        return;
    m_InScriptCallback = true;
    AudioScriptBufferManager& buffers = *m_Buffers;
    // A domain reload waits for this thread to leave the domain it goes with.
    buffers.DetachFilterThreadIfNecessary();
    // Refused on the mixer thread while the manager has no domain. The flag must drop on this path
    // too, or WaitForScriptCallback would never return.
    if (!buffers.AttachFilterThread())
    {
        m_InScriptCallback = false;
        return;
    }
    {
        // The array is shared by the filters, and the manager frees it under this same mutex, so
        // the lock spans both copies and the call between them.
        AutoLock lock(buffers.GetDSPFilterMutex());
        uint32_t count = length * uint32_t(inChannels);
        MonoObject* instance = m_Behaviour->GetInstance();
        ScriptingMethodMono method = m_Behaviour->GetMethod(kSlotAudioFilterRead);
        // A larger request would be cut down to the capacity, and the copy below would overrun the
        // array. With a capacity of 2048, 1024 frames of 2 channels just fit, while 6 channels
        // need 6144 and skip the script.
        if (instance && !method.IsNull() && count <= buffers.GetDSPFilterArrayCapacity())
        {
            MonoArray* array = nullptr;
            buffers.GetDSPFilterArray(count, array);
            if (array)
            {
                float* samples = reinterpret_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float)));
                std::memcpy(samples, in, count * sizeof(float));
                ScriptingInvocation invocation(method);
                invocation.object = instance;
                invocation.objectInstanceIDContextForException = m_InstanceID;
                invocation.arguments.AddArray(array);
                invocation.arguments.AddInt(inChannels);
                MonoException* exception = nullptr;
                invocation.Invoke(&exception);
                // The script edits the array in place, so its result is read back through the
                // pointer taken before the call.
                if (!exception)
                    std::memcpy(out, samples, count * sizeof(float));
            }
        }
    }
    m_InScriptCallback = false;
}
