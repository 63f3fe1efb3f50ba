// A running coroutine: the enumerator a script method returned, stepped with
// MoveNext and resumed, after each yield, through the delayed-call manager, a
// finished coroutine it waits for, or an asynchronous operation.
//
// The record counts its pending continuations (each delayed call, awaited
// coroutine or operation holds one) plus one while it runs; the last one gone
// cleans it up. A managed Coroutine object may wrap it: the record is then freed
// when both its references and the managed object are gone. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/BehaviourManager.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

class Coroutine
{
public:
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    void SetMoveNextMethod(ScriptingMethodMono method) { m_MoveNext = method; }
    void SetCurrentMethod(ScriptingMethodMono method) { m_Current = method; }

    // One step: MoveNext, then (while it goes on) what the yielded value asks for.
    void Run();
    // True when MoveNext returned true without an exception.
    bool InvokeMoveNext(MonoException** exception);
    // Both answer true when the coroutine is to step again at once (it yielded
    // a coroutine that has finished); Run does that step.
    bool ProcessCoroutineCurrent();
    bool HandleIEnumerableCurrentReturnValue(MonoObject* current);

    bool IsInList() const { return m_ListNode.IsInList(); }
    bool IsDone() const { return m_DoneRunning; }
    int GetRefCount() const { return m_RefCount; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    MonoObject* GetEnumerator() const { return m_CoroutineEnumerator; }
    ScriptingMethodMono GetMethod() const { return m_CoroutineMethod; }

    // Delayed-call callbacks and their clean-up (the data is the record).
    static void ContinueCoroutine(Object* object, void* userData);
    static void CleanupCoroutine(void* userData);
    // The managed Coroutine object was released.
    static void CleanupCoroutineGC(void* userData);
    static bool CompareCoroutineMethodName(void* callUserData, void* cancelUserData);
    static bool CompareCoroutineEnumerator(void* callUserData, void* cancelUserData);
    static bool CompareCoroutineDirect(void* callUserData, void* cancelUserData);

    // The managed object's finalizer runs on the collector's thread, where the
    // record must not be touched: the release waits for the main thread, which
    // takes the queue at its next coroutine start (or when asked).
    static void QueueCleanupCoroutineGC(Coroutine* coroutine);
    // Main thread: performs the queued releases; answers how many.
    static int ReleaseQueuedCoroutines();
    // Once the managed runtime has shut down, no script object can release
    // the coroutines it still held: they are freed here.
    static int ReleaseManagedOwnedCoroutines();

    // Records not yet freed (tests and leak reports).
    static int GetLiveCount();

    ListNode<Coroutine> m_ListNode;
    MonoObject* m_CoroutineEnumerator;
    uint32_t m_CoroutineEnumeratorGCHandle;
    ScriptingMethodMono m_CoroutineMethod;
    ScriptingMethodMono m_MoveNext;
    ScriptingMethodMono m_Current;
    MonoBehaviour* m_Behaviour;
    int m_RefCount;
    bool m_IsReferencedByMono;
    bool m_DoneRunning;
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    AsyncOperation* m_AsyncOperation;
};

typedef List<ListNode<Coroutine> > CoroutineList;

// The engine's record behind a managed Coroutine object (its m_Ptr), or null.
Coroutine* GetCoroutineFromManagedObject(MonoObject* coroutineObject);
// A managed Coroutine object wrapping the record (flagged as referenced); null
// without the engine assembly's Coroutine class.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
