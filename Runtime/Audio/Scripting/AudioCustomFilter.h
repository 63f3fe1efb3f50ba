// A script filter: the unit that runs a script's "OnAudioFilterRead" over every
// block the mixer passes through it. The read callback runs on the mixer thread,
// attached to the managed domain, under the script buffer manager's filter
// mutex; the unit starts bypassed and follows its behaviour's enabled state.
// Everything else runs on the main thread.
#pragma once

#include <atomic>

#include "External/FMOD/fmod.hpp"

class AudioListener;
class AudioSource;
class AudioScriptBufferManager;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops a source that plays the filter as a generator and releases the unit.
    void Cleanup();
    void WaitForScriptCallback() const;
    // The behaviour's enabled state as the mixer thread reads it (set with the
    // unit's bypass).
    void SetBehaviourEnabled(bool enabled) { m_BehaviourEnabled = enabled; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }

    static FMOD_RESULT F_CALLBACK readCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);

    FMOD::DSP* m_DSP;
    MonoBehaviour* m_Behaviour;
    std::atomic<bool> m_InScriptCallback;
    bool m_SavedBypassState;
    AudioSource* m_PlayingSource;
    AudioListener* m_Listener;

private:
    void Read(float* in, float* out, unsigned int length, int inChannels);

    std::atomic<bool> m_BehaviourEnabled;
    AudioScriptBufferManager* m_Buffers;
    int m_InstanceID;
};
