// An audio module that records what the player asks of it.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"

// Appends one string per recorded call, in call order, to a list owned by the test. The list is
// held by reference, so it must outlive this object, and a test can let other recorders write to
// it to compare their order.
class RecordingAudio : public IAudio
{
public:
    explicit RecordingAudio(std::vector<std::string>& calls) : m_Calls(calls) {}

    void SetListenerPause(bool) override {}
    // One method yields two entries: true gives "Audio.Pause" and false gives "Audio.Resume".
    void SetApplicationPause(bool pause) override { m_Calls.push_back(pause ? "Audio.Pause" : "Audio.Resume"); }
    void FixedUpdate() override { m_Calls.push_back("Audio.FixedUpdate"); }
    void Update() override { m_Calls.push_back("Audio.Update"); }
    void StopVideoTextures() override { m_Calls.push_back("Audio.StopVideoTextures"); }
    void UpdateVideoTextures() override { m_Calls.push_back("Audio.UpdateVideoTextures"); }
    void PauseVideoTextures() override { m_Calls.push_back("Audio.PauseVideoTextures"); }
    // Suspending and resuming leave no entry, so the list can't show whether they were called.
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    // The creating methods return null, so this module never hands out an object that someone must
    // free.
    Object* CreateMovieTextureFromWWW(WWW&) override { return nullptr; }
    Object* CreateAudioClipFromWWW(WWW&, bool, bool, int) override { return nullptr; }
    bool IsFormatSupportedByPlatform(const char*) override { return false; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode) override {}

private:
    std::vector<std::string>& m_Calls;
};
