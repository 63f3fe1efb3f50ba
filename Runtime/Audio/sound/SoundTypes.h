// The small shared pieces of the sound manager and its voices: weak pointers
// through a shared block, intrusive circular lists with a sentinel, the user
// data the sound layer's objects carry, the main-thread check and the watchdog
// of waiting loops.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/WeakPtrSharedData.h"

// A weak pointer: the owner clears the block's raw pointer when it dies, and every
// copy then reads null. Copies may be made and dropped on any thread.
template<class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        explicit SharedData(T* owner) : WeakPtrSharedData(kMemAudio), m_Raw(owner) {}
        void* GetRawPtr() const override { return m_Raw; }
        T* m_Raw;
    };

    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Data)
            other.m_Data->AddRef();
        SharedData* old = m_Data;
        m_Data = other.m_Data;
        if (old)
            old->Release();
        return *this;
    }
    ~WeakPtr()
    {
        if (m_Data)
            m_Data->Release();
    }
    T* GetRaw() const { return m_Data ? m_Data->m_Raw : nullptr; }
    SharedData* GetSharedData() const { return m_Data; }
    bool IsValid() const { return GetRaw() != nullptr; }

    static SharedData* CreateSharedData(T* owner) { return VEZOD_NEW(SharedData, kMemAudio)(owner); }

protected:
    SharedData* m_Data;
};

// A node of an intrusive circular list; linked exactly when its previous pointer is set.
template<class T>
class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~AudioListNode() { RemoveFromList(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!m_Prev)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    AudioListNode* GetNext() const { return m_Next; }

    AudioListNode* m_Prev;
    AudioListNode* m_Next;
    T* m_Owner;
};

// The sentinel of a list; appending inserts before it, so iteration runs in
// insertion order.
template<class T>
class AudioList
{
public:
    AudioList() : m_Root(nullptr) { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~AudioList() { Clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    void PushBack(AudioListNode<T>& node)
    {
        node.RemoveFromList();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }
    bool Empty() const { return m_Root.m_Next == &m_Root; }
    AudioListNode<T>* First() { return Empty() ? nullptr : m_Root.m_Next; }
    AudioListNode<T>* Last() { return Empty() ? nullptr : m_Root.m_Prev; }
    // The node after node, or null at the end.
    AudioListNode<T>* Next(AudioListNode<T>* node) { return node->m_Next == &m_Root ? nullptr : node->m_Next; }
    size_t Size() const
    {
        size_t n = 0;
        for (const AudioListNode<T>* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++n;
        return n;
    }
    void Clear()
    {
        while (!Empty())
            m_Root.m_Next->RemoveFromList();
    }

private:
    AudioListNode<T> m_Root;
};

// What the sound layer's sounds and channels carry as user data; every callback
// compares the tag before it uses the owner.
struct SoundUserDataGeneric
{
    uint32_t m_Type;
    void* m_Owner;
    const char* m_TypeString;
};

// The type tags: the CRC-32 of each type's tag string.
uint32_t GetSoundChannelInstanceUserDataType();
uint32_t GetSoundInstanceUserDataType();
extern const char* const kSoundChannelInstanceUserDataString;
extern const char* const kSoundInstanceUserDataString;

// Logs "Function %s may only be called from main thread!" off the main thread
// (breaking into an attached debugger) and returns; the caller goes on.
void __audio_mainthread_check_internal(const char* function);
#define AUDIO_MAINTHREAD_CHECK(signature) __audio_mainthread_check_internal(signature)

// Ends the process with exit code 1 when a waiting loop has run for more than 15 s.
class SoundManagerWatchDog
{
public:
    SoundManagerWatchDog();
    void Update(const char* file, int line);

private:
    double m_Start;
};
#define SOUND_WATCHDOG_UPDATE(watchdog) (watchdog).Update("Runtime/Audio/sound/SoundManager", __LINE__)
