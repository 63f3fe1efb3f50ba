// Delayed calls: run a function on an object later, optionally repeating, and
// only in chosen passes of the frame.
//
// A call is bound to its object by instance ID; when the object is gone at the
// due time the call is dropped (its clean-up still runs). The frame runs Update
// at five points with different pass masks: 0x04 after input, 0x01 in every
// fixed step, 0x02 after the scripts' update and again after the late update,
// 0x20 after rendering. Main thread only; calls may schedule, cancel or query
// calls of the same manager from inside Update.
#pragma once

#include <cstddef>
#include <functional>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// Where the delayed-call manager reads the clock. The time manager installs
// itself; until then every time is 0 and the frame count 0.
class IDelayedCallTimeSource
{
public:
    virtual ~IDelayedCallTimeSource() {}
    virtual double GetFixedTime() = 0;
    virtual double GetFrameTime() = 0;
    // The fixed-step time inside fixed steps, the frame time otherwise.
    virtual double GetCurTime() = 0;
    virtual int GetFrameCount() = 0;
};

IDelayedCallTimeSource* GetDelayedCallTimeSource();
// Null restores the zero clock.
void SetDelayedCallTimeSource(IDelayedCallTimeSource* source);

// Standard-library allocator whose single-element allocations (container nodes)
// come from the shared pool of their size, because the call set inserts and
// erases a node for nearly every call it runs.
template<class T>
class DelayedCallPoolAllocator
{
public:
    typedef T value_type;

    DelayedCallPoolAllocator() = default;
    template<class U>
    DelayedCallPoolAllocator(const DelayedCallPoolAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(memory_pool_impl<static_cast<int>(sizeof(T))>::get_pool().Allocate());
        return static_cast<T*>(VEZOD_MALLOC_ALIGNED(kMemPoolAlloc, count * sizeof(T), 16));
    }
    void deallocate(T* pointer, size_t count)
    {
        if (count == 1)
            memory_pool_impl<static_cast<int>(sizeof(T))>::get_pool().Deallocate(pointer);
        else
            VEZOD_FREE(kMemPoolAlloc, pointer);
    }

    template<class U>
    bool operator==(const DelayedCallPoolAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const DelayedCallPoolAllocator<U>&) const { return false; }
};

class DelayedCallManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    // Nothing beyond its base; stored in "mainData" all the same, so a file
    // that holds it spares the player making it from code.
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    // (the record's user data, the user data given to the cancel or query)
    typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

    enum DelayedCallMode
    {
        kDelayedCallFixedStep = 0x01,
        kDelayedCallFrame = 0x02,
        kDelayedCallFrameStart = 0x04,
        kDelayedCallNextFrame = 0x08,
        kDelayedCallEndOfFrame = 0x20,
        kDelayedCallRunOnClearAll = 0x40
    };

    struct Callback
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        PPtr<Object> object;
        int mode;
        int timeStamp;
    };

    // Orders by time only: the set inserts equal times after the existing ones,
    // which keeps calls due together in scheduling order.
    struct CallbackTimeLess
    {
        bool operator()(const Callback& a, const Callback& b) const { return a.time < b.time; }
    };
    typedef std::multiset<Callback, CallbackTimeLess, DelayedCallPoolAllocator<Callback> > Container;

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs the calls that ask for it and every clean-up before the manager goes.
    void MainThreadCleanup() override;

    // False (with a logged error, the clean-up run) for a call that could never
    // leave the set or would break its order: a negative repeat rate without the
    // next-frame mode, or a delay or rate that is not a number.
    bool CallDelayed(DelayedCall* call, PPtr<Object> object, float delay, void* userData, float repeatRate,
                     CleanupUserData* cleanup, int mode);

    void CancelCallDelayed(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* shouldCancel, void* cancelUserData);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* callA, DelayedCall* callB);
    void CancelAllCallDelayed(PPtr<Object> object);
    bool HasDelayedCall(PPtr<Object> object, DelayedCall* call, ShouldCancelCall* shouldCancel, void* cancelUserData);

    void Update(int mask);
    void ClearAll();

    size_t GetCallCount() const { return m_CallObjects.size(); }
    int GetUpdateCounter() const { return m_UpdateCounter; }

private:
    typedef Container::iterator iterator;

    // Erases the record (moving the visit position past it first), then runs its
    // clean-up.
    void Remove(iterator it);
    // Erases without the clean-up; every erase goes through here.
    void Erase(iterator it);
    // Removes (with clean-ups) every record the predicate accepts.
    template<class Predicate>
    void RemoveWhere(Predicate matches);
    bool Matches(const Callback& record, PPtr<Object> object, DelayedCall* call, ShouldCancelCall* shouldCancel,
                 void* cancelUserData) const;
    void RunRepeating(iterator it, Object* object, int frameCount, iterator& next);
    void RunOnce(iterator it, Object* object);

    class ScopedCursor;

    Container m_CallObjects;
    // The positions the running walks (update, clear, cancel) visit next,
    // innermost last. Walks nest (a call cancels calls), so every erase moves each
    // of them past the erased record.
    dynamic_array<iterator> m_Cursors;
    int m_UpdateCounter;
    // The record ClearAll is visiting, so that a cancel of it from inside its own
    // call is noticed.
    const Callback* m_ClearingRecord;
    bool m_ClearingRecordRemoved;
};

// The manager in context slot 8; null before the global managers are loaded.
DelayedCallManager* GetDelayedCallManager();

// Through the manager in slot 8. Without one the call cannot be kept: its
// clean-up runs and false is returned.
bool CallDelayed(DelayedCallManager::DelayedCall* call, PPtr<Object> object, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode);

// Destroys the object in the first fixed-step or frame pass after the delay, or
// when the manager is cleared while the object lives.
void DestroyObjectDelayed(Object* object, float delay);
void DelayedDestroyCallback(Object* object, void* userData);
