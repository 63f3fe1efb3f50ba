// The managed float arrays that carry samples between the mixer (or stream)
// threads and scripts, and the attachment of those threads to the managed
// runtime.
//
// Arrays are made once per domain and pinned. A large one (in the collector's
// large-object space, above 8000 bytes) is reused for every call with the length
// scripts see changed in place: the collector sizes large objects from their
// section, not from that length. A small array is sized by its length when it
// is swept, so its length is never changed: one array per length is made and
// kept instead.
//
// Domain reloads: before the domain goes, the main thread clears the domain and
// waits (bounded) until the audio thread attached to it has detached, which
// that thread does at its next callback. Locks: the filter mutex before the
// PCM mutex; a callback takes only one of them.
#pragma once

#include <atomic>
#include <map>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class AudioScriptBufferManager
{
public:
    static const uint32_t kPCMReadArrayCapacity = 4096;

    AudioScriptBufferManager();
    ~AudioScriptBufferManager();
    AudioScriptBufferManager(const AudioScriptBufferManager&) = delete;
    AudioScriptBufferManager& operator=(const AudioScriptBufferManager&) = delete;

    void Init();
    void Cleanup();
    void DidReloadDomain();
    void BeforeDomainReload();
    // Before the domain unloads: the wait above, then the arrays let go while
    // their domain still lives.
    void ReleaseBeforeDomainUnload();

    // The array for count samples (count within the capacity), its visible
    // length count; answers the length it had before.
    uint32_t GetDSPFilterArray(uint32_t count, MonoArray*& array);
    uint32_t GetPCMReadArray(uint32_t count, MonoArray*& array);
    uint32_t GetDSPFilterArrayCapacity() const { return m_DSPFilterArrayCapacity; }

    // Attaches the calling audio thread to the domain (nothing on the main
    // thread); false while a reload waits for it to detach.
    bool AttachFilterThread();
    void DetachFilterThread();
    // Detaches only while a domain reload waits.
    void DetachFilterThreadIfNecessary();
    bool IsThreadAttached() const { return m_AttachedCount.load() > 0; }

    Mutex& GetDSPFilterMutex() { return m_DSPFilterMutex; }
    Mutex& GetPCMReadMutex() { return m_PCMReadMutex; }

private:
    struct PinnedArray
    {
        MonoArray* array = nullptr;
        uint32_t handle = 0;
        uint32_t capacity = 0;
        uint32_t length = 0;
        // Small arrays: one pinned array per length asked for.
        std::map<uint32_t, std::pair<MonoArray*, uint32_t>> byLength;
    };
    bool MakeArray(PinnedArray& pinned, uint32_t capacity);
    void ReleaseArray(PinnedArray& pinned);
    uint32_t Resize(PinnedArray& pinned, uint32_t count, MonoArray*& array);

    PinnedArray m_PCMReadArray;
    PinnedArray m_DSPFilterArray;
    uint32_t m_DSPFilterArrayCapacity;
    std::atomic<MonoDomain*> m_Domain;
    std::atomic<MonoThread*> m_AttachedThread;
    std::atomic<int> m_AttachedCount;
    PlatformSemaphore m_ThreadDetached;
    Mutex m_DSPFilterMutex;
    Mutex m_PCMReadMutex;
};
