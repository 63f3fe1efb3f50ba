// Base of operations that scripts can wait on (coroutines).
//
// The serialization layer owns the loading operations built on it; Core needs only the
// base, for the user-authorization request. The coroutine owner is looked up by
// instance ID through a resolver the object model installs (SetAsyncOperationObjectResolver).
#pragma once

#include <atomic>


class Object;

class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* owner, void* userData);
    typedef void CoroutineCleanup(void* userData);
    typedef Object* ObjectResolver(int instanceID);

    // Operations are made with new; the last Release deletes them.
    AsyncOperation();
    virtual ~AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    void SetCoroutineCallback(CoroutineCallback* callback, int ownerInstanceID, void* userData, CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Resumes the waiting coroutine once: the callback runs with its owner and user
    // data, then the clean-up, and both are cleared. An owner that was given but
    // is gone (destroyed and not loadable again) has nothing left to resume: the
    // callback is skipped and only the clean-up runs.
    void InvokeCoroutine();
    // Drops the callback without resuming anything; the clean-up still runs.
    void CleanupCoroutine();

    // Scripts may release an operation on another thread than its queue does.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    static void SetAsyncOperationObjectResolver(ObjectResolver* resolver);

private:
    void FinishCoroutine(bool resume, Object* owner);

    std::atomic<int> m_RefCount;
    CoroutineCallback* m_CoroutineCallback;
    CoroutineCleanup* m_CoroutineCleanup;
    void* m_CoroutineUserData;
    int m_CoroutineOwnerInstanceID;
};
