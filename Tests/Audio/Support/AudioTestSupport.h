// The engine side of the audio tests: classes registered, the file system
// started, systems created on the not-real-time output, and an audio manager in
// its context slot for one test.
#pragma once

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"

// The audio manager of one test: produced, given settings by the caller, woken
// (which brings the sound system up) and put in its slot; destroyed at the end.
class TestAudioManager
{
public:
    template<class Configure>
    explicit TestAudioManager(Configure configure)
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        configure(*m_Manager);
        m_Manager->CheckConsistency();
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    TestAudioManager() : TestAudioManager([](AudioManager&) {}) {}
    ~TestAudioManager()
    {
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    }
    TestAudioManager(const TestAudioManager&) = delete;
    TestAudioManager& operator=(const TestAudioManager&) = delete;

    AudioManager* operator->() const { return m_Manager; }
    AudioManager& operator*() const { return *m_Manager; }
    // Mixes frames on the not-real-time output.
    void Mix(unsigned frames, float* out = nullptr) { m_Manager->GetFMODSystem()->mixForTest(frames, out); }

private:
    AudioManager* m_Manager;
};
