// Coroutines and delayed invokes of script behaviours.
#include "Runtime/Mono/Scripts/Coroutine.h"

#include <atomic>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace
{
// Counts records, not running coroutines: the constructor raises it and the destructor lowers it,
// so a finished coroutine whose script object still points at it is included.
std::atomic<int> s_LiveCoroutines(0);

// Taken by the finalizer thread inside an internal call, in the runtime's
// running state: the engine's lock, whose wait lets a collection go on.
Mutex s_QueuedReleasesMutex;
// Filled by QueueCleanupCoroutineGC and emptied by ReleaseQueuedCoroutines. The records in it are
// still allocated; a queued pointer just means its script object has gone.
std::vector<Coroutine*> s_QueuedReleases;

// Coroutines a script object points at (main thread only). A managed object is
// out of the leak checker's sight, so without this record the engine's own
// coroutines would look lost while their script objects still hold them. Made
// once and never destroyed: it stays valid while the process ends.
std::unordered_set<Coroutine*>& ManagedOwnedCoroutines()
{
    static std::unordered_set<Coroutine*>* s_Owned = new std::unordered_set<Coroutine*>();
    return *s_Owned;
}

// Delayed-call modes of the continuations.
constexpr int kResumeNextFrame = DelayedCallManager::kDelayedCallFrame | DelayedCallManager::kDelayedCallNextFrame;
// Used for a yielded WaitForFixedUpdate; the frame flags are left out, so the call is tied to the
// fixed step alone.
constexpr int kResumeAfterFixedStep = DelayedCallManager::kDelayedCallFixedStep;
constexpr int kResumeEndOfFrame = DelayedCallManager::kDelayedCallEndOfFrame;
// Carries both the fixed-step and the frame flag, but not the next-frame flag that
// kResumeNextFrame adds.
constexpr int kInvokeMode = DelayedCallManager::kDelayedCallFixedStep | DelayedCallManager::kDelayedCallFrame;

// Null while there is no scripting manager. Callers have to test the result, and then the single
// class or method they need, since either can be missing.
const CommonScriptingClasses* CoroutineCommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// A null class on either side is no match. A wait class missing from the common classes therefore
// makes its yield fall through to the plain one-frame wait.
bool IsOfClass(MonoClass* klass, MonoClass* expected)
{
    return expected != nullptr && klass != nullptr && scripting_class_is_subclass_of(klass, expected);
}

// A native pointer kept in a managed engine object's "m_Ptr" field.
void* ReadNativePointerField(MonoObject* object, const char* fieldName)
{
    // Null comes back for a null object, for a class without the field and for a field that holds
    // null; callers can't tell these apart.
    if (object == nullptr)
        return nullptr;
    MonoClassField* field = scripting_class_get_field_from_name(scripting_object_get_class(object), fieldName);
    if (field == nullptr)
        return nullptr;
    void* pointer = nullptr;
    // The offset is added to the address of the object itself. Copying the bytes avoids reading
    // the field through a pointer of another type.
    memcpy(&pointer, reinterpret_cast<const char*>(object) + scripting_field_get_offset(field), sizeof(pointer));
    return pointer;
}

bool ScheduleContinuation(Coroutine& coroutine, float delay, int mode)
{
    return CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(coroutine.m_Behaviour), delay, &coroutine, 0.0f,
                       &Coroutine::CleanupCoroutine, mode);
}

// A stopped coroutine has no behaviour, so log messages and invocations made for it carry the ID
// 0.
int BehaviourInstanceID(const MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

// Shared by the MoveNext and Current calls. The behaviour serves only as context for exceptions
// and the profiler, so null is accepted; the target of the call is the enumerator.
MonoObject* InvokeOnEnumerator(ScriptingMethodMono method, MonoObject* enumerator, MonoBehaviour* behaviour, MonoException** exception)
{
    ScriptingInvocation invocation(method);
    invocation.object = enumerator;
    invocation.objectInstanceIDContextForException = BehaviourInstanceID(behaviour);
    invocation.classContextForProfiler = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    return invocation.Invoke(exception);
}
}  // namespace

// The count starts at 1 for the creator, and CreateCoroutine drops that reference after the first
// step. Further references belong to a Run in progress, a scheduled continuation, a wait for
// another coroutine or a wait for an asynchronous operation. The script object isn't counted:
// m_IsReferencedByMono stands for it, and the record is deleted when the count is 0 and that flag
// is off.
Coroutine::Coroutine()
    : m_ListNode(this), m_CoroutineEnumerator(nullptr), m_CoroutineEnumeratorGCHandle(0), m_CoroutineMethod(ScriptingMethodMono::Null),
      m_MoveNext(ScriptingMethodMono::Null), m_Current(ScriptingMethodMono::Null), m_Behaviour(nullptr), m_RefCount(1),
      m_IsReferencedByMono(false), m_DoneRunning(false), m_ContinueWhenFinished(nullptr), m_WaitingFor(nullptr),
      m_AsyncOperation(nullptr)
{
    ++s_LiveCoroutines;
}

Coroutine::~Coroutine()
{
    --s_LiveCoroutines;
    // Does nothing for a coroutine that was never given a script object. Because the set changes
    // here, code walking it must not delete coroutines on the way.
    ManagedOwnedCoroutines().erase(this);
}

int Coroutine::GetLiveCount()
{
    return s_LiveCoroutines.load();
}

// The exception is tested before the result is unboxed, as a call that threw has no result to
// read. A throw therefore looks like the end of the enumerator, and Run checks the exception
// itself to tell the two apart.
bool Coroutine::InvokeMoveNext(MonoException** exception)
{
    MonoObject* result = InvokeOnEnumerator(m_MoveNext, m_CoroutineEnumerator, m_Behaviour, exception);
    return *exception == nullptr && MonoObjectToBool(result);
}

void Coroutine::Run()
{
    // A yield of a coroutine that has already finished steps again at once:
    // in this loop, not by calling Run again, so a script that yields finished
    // coroutines many times over never runs the native stack out.
    for (;;)
    {
        // The script may stop this very coroutine from inside MoveNext, which gives back the
        // references of its waits. This extra one keeps the record allocated until the call
        // returns.
        ++m_RefCount;
        MonoException* exception = nullptr;
        bool keepRunning = InvokeMoveNext(&exception);
        // Read before the clean-up, since the record may not exist afterwards. On the first step
        // the creator's reference and this one make 2, and the clean-up leaves 1. If the other
        // holder let go during MoveNext, the count is 1 here and the clean-up frees or finishes
        // the record.
        int count = m_RefCount;
        CleanupCoroutine(this);
        // With the count read at 1 nothing else held the record: it is gone now.
        if (count == 1 || exception != nullptr)
            return;
        // The enumerator has ended normally, so a coroutine that yielded this one is stepped now,
        // inside this call. After an exception this point isn't reached: the waiter is then let go
        // by CleanupCoroutine without being stepped.
        if (!keepRunning)
        {
            if (Coroutine* waiter = m_ContinueWhenFinished)
            {
                // Both ends of the link are cleared before the waiter runs, because its next step
                // may wait for something else and set m_WaitingFor again.
                m_ContinueWhenFinished = nullptr;
                waiter->m_WaitingFor = nullptr;
                if (waiter->m_Behaviour != nullptr)
                    waiter->Run();
                // Gives back the reference the waiter took when it began to wait. If its step
                // scheduled a new wait, that wait holds a reference of its own, so the waiter
                // survives this.
                CleanupCoroutine(waiter);
            }
            return;
        }
        // StopCoroutineRecord clears m_Behaviour, so a coroutine stopped during its own MoveNext
        // ends here and schedules nothing more.
        if (m_Behaviour == nullptr || !ProcessCoroutineCurrent())
            return;
    }
}

// True tells Run to step again at once. False means that Run must leave: either a wait now holds a
// reference, or none was taken and the coroutine ends when its present holder lets go.
bool Coroutine::ProcessCoroutineCurrent()
{
    MonoException* exception = nullptr;
    MonoObject* current = InvokeOnEnumerator(m_Current, m_CoroutineEnumerator, m_Behaviour, &exception);
    // No reference is added after a throwing Current, so nothing will resume the coroutine.
    if (exception != nullptr)
        return false;
    if (current == nullptr)
    {
        // The reference belongs to the delayed call about to be made, so it is counted first. The
        // same pairing recurs in the branches for yielded objects.
        ++m_RefCount;
        ScheduleContinuation(*this, 0.0f, kResumeNextFrame);
        return false;
    }
    return HandleIEnumerableCurrentReturnValue(current);
}

// Picks the wait by the class of the yielded object, subclasses included. An object that matches
// none of the classes, such as a boxed number, waits one frame just like a yielded null.
bool Coroutine::HandleIEnumerableCurrentReturnValue(MonoObject* current)
{
    const CommonScriptingClasses* common = CoroutineCommonClasses();
    MonoClass* klass = scripting_object_get_class(current);
    if (common != nullptr && IsOfClass(klass, common->waitForSeconds))
    {
        ++m_RefCount;
        // Stays 0 when the class has no such field, which makes the wait a plain one-frame wait.
        // With m_Seconds at 2.5 the continuation gets a delay of 2.5.
        float seconds = 0.0f;
        if (MonoClassField* field = scripting_class_get_field_from_name(klass, "m_Seconds"))
            memcpy(&seconds, reinterpret_cast<const char*>(current) + scripting_field_get_offset(field), sizeof(seconds));
        ScheduleContinuation(*this, seconds, kResumeNextFrame);
        return false;
    }
    if (common != nullptr && IsOfClass(klass, common->waitForFixedUpdate))
    {
        ++m_RefCount;
        ScheduleContinuation(*this, 0.0f, kResumeAfterFixedStep);
        return false;
    }
    if (common != nullptr && IsOfClass(klass, common->waitForEndOfFrame))
    {
        ++m_RefCount;
        ScheduleContinuation(*this, -1.0f, kResumeEndOfFrame);
        return false;
    }
    if (common != nullptr && IsOfClass(klass, common->coroutine))
    {
        // The result is null when the script object has no native record. That counts as finished,
        // so the yielding coroutine goes on without a pause.
        Coroutine* other = GetCoroutineFromManagedObject(current);
        // Finished already: the caller steps this one again at once.
        if (other == nullptr || other->m_DoneRunning)
            return true;
        // There is room for one waiter per coroutine. A second one is logged and takes no
        // reference, so it isn't resumed and ends when its present holder lets go.
        if (other->m_ContinueWhenFinished != nullptr)
        {
            DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                              0, __FILE__, __LINE__, kLog, BehaviourInstanceID(m_Behaviour));
            return false;
        }
        ++m_RefCount;
        // The link is kept on both sides: the awaited coroutine finds whom to step, and the waiter
        // can withdraw when it is stopped. Whoever clears one side must clear the other, or a
        // pointer to a freed record remains.
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return false;
    }
    if (common != nullptr && IsOfClass(klass, common->www))
    {
        // Downloads resume their waiter through the web module, which the
        // player does not have yet: nothing is scheduled.
        return false;
    }
    if (common != nullptr && IsOfClass(klass, common->asyncOperation))
    {
        // An operation object whose native pointer is null skips this block and gets the one-frame
        // wait at the end.
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(ReadNativePointerField(current, "m_Ptr")))
        {
            // One reference covers both ways out of this block: it goes to the operation's
            // callback, or to the delayed call when no callback is set.
            ++m_RefCount;
            if (!operation->IsDone() && !operation->HasCoroutineCallback())
            {
                // The behaviour is passed by instance ID and the coroutine as user data, with
                // CleanupCoroutine to give the reference back, as for a delayed call.
                operation->SetCoroutineCallback(&Coroutine::ContinueCoroutine, BehaviourInstanceID(m_Behaviour), this,
                                                &Coroutine::CleanupCoroutine);
                if (m_AsyncOperation != nullptr)
                    m_AsyncOperation->Release();
                // The operation is retained as well, so that CleanupCoroutine can still reach it
                // to take the callback away.
                m_AsyncOperation = operation;
                operation->Retain();
                return false;
            }
            if (operation->HasCoroutineCallback())
                DebugStringToFile("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.",
                                  0, __FILE__, __LINE__, kError, BehaviourInstanceID(m_Behaviour));
            // Reached when the operation has finished or already has a callback. The coroutine
            // then goes on in the next frame and does not wait for the operation.
            ScheduleContinuation(*this, 0.0f, kResumeNextFrame);
            return false;
        }
    }
    ++m_RefCount;
    ScheduleContinuation(*this, 0.0f, kResumeNextFrame);
    return false;
}

// Doesn't lower the count: the reference held by the wait is returned by the clean-up registered
// beside this function. The object must still be the coroutine's behaviour, so a destroyed
// behaviour, or a coroutine stopped in the meantime, is logged and not stepped.
void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object != nullptr && object == static_cast<Object*>(coroutine->m_Behaviour))
        coroutine->Run();
    else
        DebugStringToFile("Coroutine continue failure", 0, __FILE__, __LINE__, kError);
}

// Gives back one reference; callers must not touch the record afterwards unless they hold another
// or a script object does. At zero the coroutine is finished, and its links, list entry, operation
// and enumerator handle are let go.
void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount >= 1)
        return;
    // Set for the case where the record outlives its run because of its script object: a later
    // yield of that object sees the flag and doesn't wait.
    coroutine->m_DoneRunning = true;
    // A waiter still linked here was not stepped by Run, for instance because this coroutine threw
    // or was stopped. It loses the reference of its wait without being resumed, which may finish
    // it and in turn the coroutine waiting for it.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        CleanupCoroutine(waiter);
    }
    // This coroutine was itself waiting. The awaited one must forget it, or it would later step a
    // freed record.
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_ListNode.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // Clears function and user data together, so the operation keeps no pointer to this
        // record. The release after it matches the Retain made when the wait began.
        operation->SetCoroutineCallback(nullptr, 0, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        scripting_gchandle_free(coroutine->m_CoroutineEnumeratorGCHandle);
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
    }
    coroutine->m_CoroutineEnumerator = nullptr;
    // With a script object the empty record stays, at count 0 and with m_DoneRunning set, so that
    // the object's m_Ptr remains valid. CleanupCoroutineGC deletes it once that object is gone.
    if (!coroutine->m_IsReferencedByMono)
        delete coroutine;
}

// The script object's side of the ownership. Whichever comes last deletes the record: this
// function when the count is already 0, otherwise the CleanupCoroutine call that brings it to 0.
void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr || !coroutine->m_IsReferencedByMono)
        return;
    if (coroutine->m_RefCount != 0)
    {
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    // CleanupCoroutine unlinks the record when the count reaches 0, so a finished coroutine still
    // in a behaviour's list breaks that rule and is reported.
    if (coroutine->IsInList())
        ErrorString("coroutine->IsInList()");
    delete coroutine;
}

// Nothing but the queue is touched here, as the caller may be the finalizer thread, while the
// coroutine lists and the set of owned records have no lock.
void Coroutine::QueueCleanupCoroutineGC(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    AutoLock lock(s_QueuedReleasesMutex);
    s_QueuedReleases.push_back(coroutine);
}

int Coroutine::ReleaseQueuedCoroutines()
{
    std::vector<Coroutine*> released;
    {
        AutoLock lock(s_QueuedReleasesMutex);
        // The swap empties the queue in one step, so the lock isn't held while records are deleted
        // and the finalizer thread can go on queueing.
        released.swap(s_QueuedReleases);
    }
    for (Coroutine* coroutine : released)
        CleanupCoroutineGC(coroutine);
    return static_cast<int>(released.size());
}

int Coroutine::ReleaseManagedOwnedCoroutines()
{
    // Goes first so that no record deleted below is still in the queue, where a later pass would
    // delete it a second time.
    ReleaseQueuedCoroutines();
    // Only finished coroutines: one still counted is still scheduled or
    // awaited, and its owner lets it go.
    std::vector<Coroutine*> finished;
    for (Coroutine* coroutine : ManagedOwnedCoroutines())
    {
        // A record at count 0 still exists only because a script object points at it. They are
        // gathered first because the destructor erases from the set being walked, which would
        // invalidate the loop's iterator.
        if (coroutine->m_RefCount == 0)
            finished.push_back(coroutine);
    }
    for (Coroutine* coroutine : finished)
        delete coroutine;
    // Counts the records deleted by the second loop; those released through the queue are not
    // included.
    return static_cast<int>(finished.size());
}

// The first argument is the user data of a pending call, the second what the canceller passed,
// here a method name. A coroutine started from an enumerator has a null method and so matches no
// name.
bool Coroutine::CompareCoroutineMethodName(void* callUserData, void* cancelUserData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    return !coroutine->m_CoroutineMethod.IsNull() && strcmp(scripting_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(cancelUserData)) == 0;
}

// Compares object identity: two enumerators made by the same method are different coroutines.
bool Coroutine::CompareCoroutineEnumerator(void* callUserData, void* cancelUserData)
{
    MonoObject* enumerator = static_cast<Coroutine*>(callUserData)->m_CoroutineEnumerator;
    return enumerator != nullptr && cancelUserData != nullptr && enumerator == static_cast<MonoObject*>(cancelUserData);
}

bool Coroutine::CompareCoroutineDirect(void* callUserData, void* cancelUserData)
{
    return callUserData == cancelUserData;
}

Coroutine* GetCoroutineFromManagedObject(MonoObject* coroutineObject)
{
    return static_cast<Coroutine*>(ReadNativePointerField(coroutineObject, "m_Ptr"));
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    // Creating script objects is a regular occasion on which to delete the records whose script
    // objects were finalized since the last time.
    Coroutine::ReleaseQueuedCoroutines();
    const CommonScriptingClasses* common = CoroutineCommonClasses();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    // When this or the field look-up fails the caller gets null, yet the coroutine keeps running,
    // since its wait holds the reference.
    MonoObject* object = scripting_object_new(common->coroutine);
    MonoClassField* field = object != nullptr ? scripting_class_get_field_from_name(common->coroutine, "m_Ptr") : nullptr;
    if (field == nullptr)
        return nullptr;
    // A plain word, no reference: no write barrier.
    memcpy(reinterpret_cast<char*>(object) + scripting_field_get_offset(field), &coroutine, sizeof(coroutine));
    // From here on CleanupCoroutine leaves the record allocated at count 0. The flag and the set
    // entry go together, as ReleaseManagedOwnedCoroutines finds such records through the set.
    coroutine->m_IsReferencedByMono = true;
    ManagedOwnedCoroutines().insert(coroutine);
    return object;
}

// ---------------------------------------------------------------------------
// Behaviour side

MonoObject* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument, MonoException** exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.classContextForProfiler = GetClass();
    // The exception is handed back to the caller instead. The overload without an exception
    // parameter logs it, so it appears once.
    invocation.logException = false;
    // A value converted between the numeric kinds lives here until the call.
    union
    {
        double d;
        float f;
        int32_t i;
    } converted;

    // A method without parameters is called even when an argument was given; the argument is
    // dropped.
    int parameters = scripting_method_get_argument_count(method);
    if (parameters > 0)
    {
        const char* methodName = scripting_method_get_name(method);
        std::string failed = Format("Failed to call function %s of class %s\n", methodName, GetScriptClassName().c_str());
        // Null stands for no argument here, so a method with a parameter is refused even if its
        // type could hold null.
        if (argument == nullptr)
        {
            DebugStringToFile((failed + Format("Calling function %s with no parameters but the function requires %d.", methodName, parameters)).c_str(),
                              0, __FILE__, __LINE__, kError, GetInstanceID());
            return nullptr;
        }
        if (parameters != 1)
        {
            DebugStringToFile((failed + Format("Calling function %s with 1 parameter but the function requires %d.", methodName, parameters)).c_str(),
                              0, __FILE__, __LINE__, kError, GetInstanceID());
            return nullptr;
        }

        MonoType* parameterType = scripting_method_get_nth_argumenttype(method, 0);
        int code = scripting_type_get_type(parameterType);
        MonoClass* parameterClass = scripting_type_get_class_or_element_class(parameterType);
        MonoClass* argumentClass = scripting_object_get_class(argument);
        int argumentCode = scripting_type_get_type(scripting_class_get_type(argumentClass));
        bool passed = false;
        // Covers the primitive types, whose codes run from boolean to double without a gap. With
        // equal codes the boxed value is passed as it is.
        if (code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8)
        {
            if (argumentCode == code)
            {
                invocation.arguments.AddStruct(scripting_object_unbox(argument));
                passed = true;
            }
            else
            {
                bool fromDouble = argumentCode == MONO_TYPE_R8, fromFloat = argumentCode == MONO_TYPE_R4, fromInt = argumentCode == MONO_TYPE_I4;
                void* value = scripting_object_unbox(argument);
                // Converts among int, float and double alone. An int 7 for a float parameter
                // becomes 7.0f, and a double 2.9 for an int parameter is cut to 2. Other pairs,
                // such as a byte for an int, are left to the managed helper below.
                if ((fromDouble || fromFloat || fromInt) && (code == MONO_TYPE_R8 || code == MONO_TYPE_R4 || code == MONO_TYPE_I4))
                {
                    double source = fromDouble ? *static_cast<double*>(value) : fromFloat ? *static_cast<float*>(value) : *static_cast<int32_t*>(value);
                    if (code == MONO_TYPE_R8)
                        converted.d = source;
                    else if (code == MONO_TYPE_R4)
                        converted.f = static_cast<float>(source);
                    else
                        converted.i = static_cast<int32_t>(source);
                    invocation.arguments.AddStruct(&converted);
                    passed = true;
                }
            }
        }
        else if (code == MONO_TYPE_STRING)
        {
            if (argumentCode == MONO_TYPE_STRING)
            {
                invocation.arguments.AddObject(argument);
                passed = true;
            }
        }
        else if (code == MONO_TYPE_VALUETYPE)
        {
            // The classes must be identical, since the method reads the unboxed bytes in the
            // layout of its own parameter type.
            if (argumentClass == parameterClass)
            {
                invocation.arguments.AddStruct(scripting_object_unbox(argument));
                passed = true;
            }
        }
        else if (code == MONO_TYPE_CLASS)
        {
            if (scripting_class_is_subclass_of(argumentClass, parameterClass))
            {
                invocation.arguments.AddObject(argument);
                passed = true;
            }
        }
        else if (code == MONO_TYPE_OBJECT)
        {
            invocation.arguments.AddObject(argument);
            passed = true;
        }

        if (!passed)
        {
            // The managed side converts what the engine cannot pass itself.
            const CommonScriptingClasses* common = CoroutineCommonClasses();
            // Without the helper the method isn't called: null is returned and the exception stays
            // null.
            if (common == nullptr || common->setupCoroutineInvokeMember.IsNull())
                return nullptr;
            ScriptingInvocation member(common->setupCoroutineInvokeMember);
            member.objectInstanceIDContextForException = GetInstanceID();
            member.logException = false;
            // The helper receives the script instance, the method's name and the unconverted
            // argument, in that order. Its result is returned as if the method had been called
            // directly, so an enumerator can still become a coroutine.
            member.arguments.AddObject(instance);
            member.arguments.AddString(methodName);
            member.arguments.AddObject(argument);
            return member.Invoke(exception);
        }
    }
    return invocation.Invoke(exception);
}

Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument)
{
    // Taken before the call, because the behaviour may no longer exist when the exception is
    // logged or the pointer is checked.
    int instanceID = GetInstanceID();
    MonoException* exception = nullptr;
    MonoObject* returned = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, instanceID, std::string());
        return nullptr;
    }
    // The method may have destroyed this behaviour (DestroyImmediate of its game
    // object from a message): nothing of it may be touched then.
    if (Object::IDToPointer(instanceID) != this)
        return nullptr;
    return HandleCoroutineReturnValue(method, returned);
}

// The declared return type decides, not the class of the returned object. It must be IEnumerator
// exactly: a method declared to return object starts no coroutine even when it returns an
// enumerator.
Coroutine* MonoBehaviour::HandleCoroutineReturnValue(ScriptingMethodMono method, MonoObject* returned)
{
    const CommonScriptingClasses* common = CoroutineCommonClasses();
    if (returned == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return nullptr;
    MonoType* type = scripting_method_get_returntype(method);
    if (type == nullptr || scripting_class_from_type(type) != common->iEnumerator)
        return nullptr;
    return CreateCoroutine(returned, method);
}

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, ScriptingMethodMono method)
{
    const CommonScriptingClasses* common = CoroutineCommonClasses();
    ScriptingMethodMono moveNext = ScriptingMethodMono::Null;
    ScriptingMethodMono current = ScriptingMethodMono::Null;
    if (common != nullptr && enumerator != nullptr)
    {
        // The interface methods are resolved to the enumerator's own implementations once, and the
        // coroutine keeps them for its later steps.
        if (!common->iEnumeratorMoveNext.IsNull())
            moveNext = scripting_object_get_virtual_method(enumerator, common->iEnumeratorMoveNext);
        if (!common->iEnumeratorGetCurrent.IsNull())
            current = scripting_object_get_virtual_method(enumerator, common->iEnumeratorGetCurrent);
    }
    if (moveNext.IsNull() || current.IsNull())
    {
        std::string message = method.IsNull() ? std::string("Coroutine couldn't be started!")
                                              : Format("Coroutine '%s' couldn't be started!", scripting_method_get_name(method));
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumerator = enumerator;
    // The collector doesn't see the pointer stored in the native record. The handle keeps the
    // enumerator alive until CleanupCoroutine frees it.
    coroutine->m_CoroutineEnumeratorGCHandle = scripting_gchandle_new(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->SetMoveNextMethod(moveNext);
    coroutine->SetCurrentMethod(current);
    coroutine->m_Behaviour = this;
    // Linked before the first step, so a stop call made by the script inside that step already
    // finds the coroutine.
    m_ActiveCoroutines.push_back(coroutine->m_ListNode);

    // The part of the script up to its first yield runs here, before the starter gets control
    // back.
    coroutine->Run();
    // Must be read before the creator's reference is dropped. A coroutine that yielded null stands
    // at 2, one for the creator and one for the delayed call, and is returned at 1. One that ended
    // in its first step stands at 1, is freed by the clean-up, and null is returned.
    int count = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    return count > 1 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutine(const char* name, MonoObject* argument)
{
    if (!IsGameObjectActiveForScripts())
    {
        DebugStringToFile(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()).c_str(), 0,
                          __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    // The method need not return an enumerator: it is invoked all the same, and null is returned
    // because no coroutine was made.
    ScriptingMethodMono method = FindMethod(name);
    if (method.IsNull())
    {
        DebugStringToFile(Format("Coroutine '%s' couldn't be started!", name).c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    // Null also for a coroutine that ended in its first step, as there is no record left to wrap.
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineManaged2(MonoObject* enumerator)
{
    if (!IsGameObjectActiveForScripts())
    {
        DebugStringToFile(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(), 0,
                          __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    // No method is known for an enumerator passed in directly, so this coroutine can't be stopped
    // by name, only by its enumerator, by its script object or with all the others.
    Coroutine* coroutine = CreateCoroutine(enumerator, ScriptingMethodMono::Null);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

// Callers cancel the delayed calls first, since this function returns only the references held by
// waits for a coroutine or an operation. The record may be freed here, so it must not be used
// afterwards unless something else holds it.
void MonoBehaviour::StopCoroutineRecord(Coroutine& coroutine)
{
    coroutine.m_ListNode.RemoveFromList();
    coroutine.m_Behaviour = nullptr;
    // Both ends of the link are cleared before the reference is dropped, so the awaited coroutine
    // runs on and no longer steps this one.
    if (Coroutine* awaited = coroutine.m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine.m_WaitingFor = nullptr;
        Coroutine::CleanupCoroutine(&coroutine);
    }
    else if (coroutine.m_AsyncOperation != nullptr)
        Coroutine::CleanupCoroutine(&coroutine);
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    // A coroutine held by nothing but its delayed call is freed and unlinked by this cancel. The
    // loop below then finds those that are held otherwise, for example by a wait for another
    // coroutine or by a step in progress.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineMethodName,
                                 const_cast<char*>(name));
    for (const ListNode<Coroutine>* node = m_ActiveCoroutines.front(); node != m_ActiveCoroutines.end(); node = node->GetNext())
    {
        Coroutine* coroutine = node->GetData();
        if (!coroutine->m_CoroutineMethod.IsNull() && strcmp(scripting_method_get_name(coroutine->m_CoroutineMethod), name) == 0)
        {
            // The record and its list node may be gone after this, so the loop returns at once and
            // doesn't ask the node for its successor.
            StopCoroutineRecord(*coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineFromEnumeratorManaged(MonoObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineEnumerator, enumerator);
    // As when stopping by name, the loop leaves after the first match because the node may have
    // been freed.
    for (const ListNode<Coroutine>* node = m_ActiveCoroutines.front(); node != m_ActiveCoroutines.end(); node = node->GetNext())
    {
        if (node->GetData()->m_CoroutineEnumerator == enumerator)
        {
            StopCoroutineRecord(*node->GetData());
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // The cancel may finish the coroutine, but its script object keeps the record readable for the
    // test below. For one already finished, StopCoroutineRecord finds no wait and doesn't lower
    // the count again.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineDirect, coroutine);
    // The managed object keeps the record alive; only this behaviour's own
    // coroutines are stopped here.
    if (coroutine->m_Behaviour == this)
        StopCoroutineRecord(*coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Every pending continuation of this behaviour goes with its clean-up, so
    // the reference it holds is given back: a coroutine that only its wait
    // held is freed (and its enumerator released) instead of being unlinked
    // with a count that nothing will ever lower. (Downloads resume their
    // waiters through no delayed call of their own yet.)
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    // Starts from the front each time instead of stepping along: stopping one coroutine can also
    // finish and unlink the one waiting for it. The loop ends because StopCoroutineRecord unlinks
    // its coroutine before anything else.
    while (!m_ActiveCoroutines.empty())
        StopCoroutineRecord(*m_ActiveCoroutines.front()->GetData());
}

// ---------------------------------------------------------------------------
// Delayed invokes

namespace
{
void ForwardInvokeDelayed(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    // The user data is the method name copied by InvokeDelayed. A behaviour without a script
    // instance is skipped.
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodInactive(static_cast<const char*>(userData));
}

void ForwardInvokeDelayedCleanup(void* userData)
{
    // The name came from mono_string_to_utf8, so Mono's own free has to release it.
    mono_free(userData);
}

bool ShouldCancelInvoke(void* callUserData, void* cancelUserData)
{
    // Compares the text, as the pending call has its own copy of the name and the pointers differ.
    return strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelUserData)) == 0;
}
}  // namespace

bool InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate)
{
    // Zero passes, and so does 0.5, while 0.00001 itself and negative rates are refused. Written
    // as a negated test it also refuses NaN, for which both comparisons are false.
    if (!(repeatRate == 0.0f || repeatRate > 0.00001f))
    {
        Scripting::SetPendingMonoException("Invoke repeat rate has to be larger than 0.00001F)");
        return false;
    }
    char* name = methodName != nullptr ? mono_string_to_utf8(methodName) : nullptr;
    if (name == nullptr)
        return false;
    // The name copy goes along as user data and has to outlive this function; the registered
    // clean-up frees it.
    return CallDelayed(&ForwardInvokeDelayed, PPtr<Object>(&behaviour), delay, name, repeatRate, &ForwardInvokeDelayedCleanup, kInvokeMode);
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, &ShouldCancelInvoke, const_cast<char*>(methodName));
}

void CancelInvoke(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    // Looks for pending invokes only, so a behaviour with nothing but waiting coroutines gives
    // false, as does a missing delayed-call manager.
    return calls != nullptr && calls->HasDelayedCall(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    return calls != nullptr && calls->HasDelayedCall(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, &ShouldCancelInvoke, const_cast<char*>(methodName));
}
