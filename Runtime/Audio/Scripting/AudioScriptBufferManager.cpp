#include "Runtime/Audio/Scripting/AudioScriptBufferManager.h"

#include <chrono>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace
{
// The collector keeps objects above this many bytes in its large-object space.
const size_t kLargeObjectBytes = 8000;
// How long a reload waits for an audio thread to detach: a thread whose filters
// stopped running never comes back to detach, and the reload must go on.
const double kDetachWaitSeconds = 2.0;

// Each audio thread keeps what it attached to; the manager counts them.
thread_local MonoDomain* t_AttachedDomain = nullptr;
thread_local MonoThread* t_AttachedThread = nullptr;

// Where the runtime keeps an array's length: found once by making an array of
// a length no header word holds by chance and looking for it between the
// object's header and its first element.
int LengthFieldOffset()
{
    static int offset = [] {
        const uintptr_t probe = 40961;
        MonoArray* array = scripting_array_new(mono_get_single_class(), sizeof(float), probe);
        const ScriptingLayout& layout = GetScriptingLayout();
        int found = -1;
        for (int at = layout.objectHeaderSize; at + int(sizeof(uintptr_t)) <= layout.arrayDataOffset; at += int(sizeof(uintptr_t)))
        {
            uintptr_t word;
            std::memcpy(&word, reinterpret_cast<const char*>(array) + at, sizeof(word));
            if (word == probe)
                found = at;
        }
        return found;
    }();
    return offset;
}

void SetVisibleLength(MonoArray* array, uint32_t length)
{
    uintptr_t value = length;
    std::memcpy(reinterpret_cast<char*>(array) + LengthFieldOffset(), &value, sizeof(value));
}
}

AudioScriptBufferManager::AudioScriptBufferManager() : m_DSPFilterArrayCapacity(0), m_Domain(nullptr), m_AttachedThread(nullptr), m_AttachedCount(0)
{
    m_ThreadDetached.Create();
    Init();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    m_ThreadDetached.Destroy();
}

bool AudioScriptBufferManager::MakeArray(PinnedArray& pinned, uint32_t capacity)
{
    pinned.capacity = capacity;
    pinned.length = capacity;
    if (size_t(capacity) * sizeof(float) <= kLargeObjectBytes || LengthFieldOffset() < 0)
        return true;  // small: made per length on first use
    pinned.array = scripting_array_new(mono_get_single_class(), sizeof(float), capacity);
    pinned.handle = pinned.array ? scripting_gchandle_new(reinterpret_cast<MonoObject*>(pinned.array)) : 0;
    return pinned.array != nullptr;
}

void AudioScriptBufferManager::ReleaseArray(PinnedArray& pinned)
{
    if (pinned.array)
    {
        SetVisibleLength(pinned.array, pinned.capacity);
        scripting_gchandle_free(pinned.handle);
    }
    for (auto& entry : pinned.byLength)
        scripting_gchandle_free(entry.second.second);
    pinned = PinnedArray();
}

void AudioScriptBufferManager::Init()
{
    if (IsAudioDisabled())
        return;
    AutoLock filterLock(m_DSPFilterMutex);
    AutoLock pcmLock(m_PCMReadMutex);
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetFMODSystem() : nullptr;
    unsigned blockLength = 1024;
    int outputs = 2, inputs = 2;
    if (system)
    {
        system->getDSPBufferSize(&blockLength, nullptr);
        system->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr);
    }
    m_DSPFilterArrayCapacity = blockLength * uint32_t(std::max(outputs, inputs));
    MonoDomain* domain = scripting_domain_get();
    m_Domain = domain;
    if (!domain)
        return;
    MakeArray(m_PCMReadArray, kPCMReadArrayCapacity);
    MakeArray(m_DSPFilterArray, m_DSPFilterArrayCapacity);
}

void AudioScriptBufferManager::Cleanup()
{
    if (IsAudioDisabled())
        return;
    AutoLock filterLock(m_DSPFilterMutex);
    AutoLock pcmLock(m_PCMReadMutex);
    ReleaseArray(m_PCMReadArray);
    ReleaseArray(m_DSPFilterArray);
}

void AudioScriptBufferManager::DidReloadDomain()
{
    if (!IsAudioDisabled())
        Cleanup();
    Init();
}

void AudioScriptBufferManager::BeforeDomainReload()
{
    m_Domain = nullptr;
    if (m_AttachedCount.load() == 0)
        return;
    // The bound is real time: counting the sleeps instead would wait several
    // times as long on a loaded machine, where each sleep overruns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDetachWaitSeconds);
    while (m_AttachedCount.load() > 0 && std::chrono::steady_clock::now() < deadline)
        Thread::Sleep(0.005);
    if (m_AttachedCount.load() > 0)
        WarningString("An audio thread running script filters did not leave the managed domain before its reload.");
    m_ThreadDetached.Reset();
}

void AudioScriptBufferManager::ReleaseBeforeDomainUnload()
{
    // The handles belong to the domain: freed after it went, their slots may
    // already hold another object's handle. Under both locks, so a thread that
    // never detached is not inside a copy.
    BeforeDomainReload();
    Cleanup();
}

uint32_t AudioScriptBufferManager::Resize(PinnedArray& pinned, uint32_t count, MonoArray*& array)
{
    uint32_t before = pinned.length;
    if (count > pinned.capacity)
        count = pinned.capacity;
    if (pinned.array)
    {
        if (count != pinned.length)
            SetVisibleLength(pinned.array, count);
        pinned.length = count;
        array = pinned.array;
        return before;
    }
    auto found = pinned.byLength.find(count);
    if (found == pinned.byLength.end())
    {
        MonoArray* made = scripting_array_new(mono_get_single_class(), sizeof(float), count);
        uint32_t handle = made ? scripting_gchandle_new(reinterpret_cast<MonoObject*>(made)) : 0;
        found = pinned.byLength.emplace(count, std::make_pair(made, handle)).first;
    }
    pinned.length = count;
    array = found->second.first;
    return before;
}

uint32_t AudioScriptBufferManager::GetDSPFilterArray(uint32_t count, MonoArray*& array)
{
    return Resize(m_DSPFilterArray, count, array);
}

uint32_t AudioScriptBufferManager::GetPCMReadArray(uint32_t count, MonoArray*& array)
{
    return Resize(m_PCMReadArray, count, array);
}

bool AudioScriptBufferManager::AttachFilterThread()
{
    if (CurrentThread::IsMainThread())
        return true;
    MonoDomain* domain = m_Domain.load();
    if (!domain)
        return false;
    if (t_AttachedDomain != domain)
    {
        if (!t_AttachedThread)
            ++m_AttachedCount;
        t_AttachedThread = scripting_thread_attach(domain);
        t_AttachedDomain = domain;
        m_AttachedThread = t_AttachedThread;
    }
    return true;
}

void AudioScriptBufferManager::DetachFilterThread()
{
    if (CurrentThread::IsMainThread() || !t_AttachedThread)
        return;
    MonoThread* thread = t_AttachedThread;
    m_AttachedThread.compare_exchange_strong(thread, nullptr);
    scripting_thread_detach(t_AttachedThread);
    t_AttachedThread = nullptr;
    t_AttachedDomain = nullptr;
    --m_AttachedCount;
    m_ThreadDetached.Signal();
}

void AudioScriptBufferManager::DetachFilterThreadIfNecessary()
{
    if (!m_Domain.load())
        DetachFilterThread();
}
