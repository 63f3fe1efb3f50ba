/*
 * Each operation holds at most one waiting coroutine, as a callback, a clean-up, user data and an
 * owner ID. InvokeCoroutine and CleanupCoroutine both end in FinishCoroutine, which empties those
 * fields before calling out. The owner is looked up only at resume time, through one resolver
 * shared by all operations.
 */
#include "Runtime/Core/Misc/AsyncOperation.h"

namespace
{
AsyncOperation::ObjectResolver* s_ObjectResolver = nullptr;
}

AsyncOperation::AsyncOperation()
    : m_RefCount(1), m_CoroutineCallback(nullptr), m_CoroutineCleanup(nullptr), m_CoroutineUserData(nullptr),
      m_CoroutineOwnerInstanceID(0)
{
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, int ownerInstanceID, void* userData, CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineOwnerInstanceID = ownerInstanceID;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    int ownerInstanceID = m_CoroutineOwnerInstanceID;
    // ID 0 means no owner was given, so the callback still runs, with null. A nonzero ID without a
    // resolver counts as a gone owner.
    Object* owner = ownerInstanceID != 0 && s_ObjectResolver != nullptr ? s_ObjectResolver(ownerInstanceID) : nullptr;
    FinishCoroutine(ownerInstanceID == 0 || owner != nullptr, owner);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback != nullptr)
        FinishCoroutine(false, nullptr);
}

// Cleared before the calls: a callback may set a new coroutine or release the operation's users.
void AsyncOperation::FinishCoroutine(bool resume, Object* owner)
{
    CoroutineCallback* callback = m_CoroutineCallback;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineOwnerInstanceID = 0;
    if (resume)
        callback(owner, userData);
    // Only locals are used from here on, since the callback may have deleted this operation.
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetAsyncOperationObjectResolver(ObjectResolver* resolver)
{
    s_ObjectResolver = resolver;
}
