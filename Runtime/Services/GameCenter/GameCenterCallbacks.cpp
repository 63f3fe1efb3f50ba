/*
 * Turns native Game Center results into calls of static script methods. Immediate and queued calls
 * both end in CallPlatformMethod, which attaches the calling thread to the scripting runtime when
 * it is not the main one. Queued calls wait in a deque under a mutex until the module's
 * ExecuteQueuedCallbacks takes the front one. The domain other threads attach to is shared state
 * that is captured once.
 */
#include "Runtime/Services/GameCenter/GameCenterCallbacks.h"

#include <pthread.h>

#include <atomic>
#include <deque>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"

namespace GameCenter
{
namespace
{
std::deque<GcCallback> s_callbackQueue;
Mutex s_callbackQueueMutex;
std::atomic<MonoDomain*> s_ScriptingDomain{nullptr};

MonoClass* PlatformClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().gameCenterPlatform : nullptr;
}

// Attaches a foreign thread for the length of one call; the main thread is
// attached already and keeps no handle.
class CallbackThreadScope
{
public:
    CallbackThreadScope()
    {
        if (!pthread_equal(Thread::GetCurrentThreadID(), Thread::mainThreadId))
            m_Thread = AttachScriptingThread(GetGameCenterScriptingDomain());
    }
    ~CallbackThreadScope()
    {
        if (m_Thread != nullptr)
            DetachScriptingThread(m_Thread);
    }
    // A copy would detach the same thread a second time.
    CallbackThreadScope(const CallbackThreadScope&) = delete;
    CallbackThreadScope& operator=(const CallbackThreadScope&) = delete;

private:
    MonoThread* m_Thread = nullptr;
};

void CallPlatformMethod(const char* methodName, void** arguments)
{
    // Declared first, so the thread is attached before the class is looked up and detached only
    // after the call has returned.
    CallbackThreadScope attached;
    MonoClass* klass = PlatformClass();
    // Without the class the call reports itself missing like any other.
    if (klass != nullptr)
        CallStaticMonoMethod(klass, methodName, arguments);
    else
        CallStaticMonoMethod("GameCenterPlatform", "VezodEngine.SocialPlatforms.GameCenter", methodName, arguments);
}
}  // namespace

void TriggerCallbackOnMainThread(const char* methodName, int argument)
{
    AutoLock lock(s_callbackQueueMutex);
    s_callbackQueue.push_back({methodName, argument});
}

void TriggerCallbackOnMainThread(const char* methodName)
{
    TriggerCallbackOnMainThread(methodName, kNoCallbackArgument);
}

void ExecuteGameCenterCallbacks()
{
    AutoLock lock(s_callbackQueueMutex);
    if (s_callbackQueue.empty())
        return;
    // The record stays at the front while its method runs: a method that queues
    // appends behind it, under the same (recursive) lock.
    const GcCallback& front = s_callbackQueue.front();
    // Adding to the end of a deque leaves references to its elements valid, so front survives a
    // method that queues more calls. It must not be used after the pop below.
    if (front.methodName != nullptr)
    {
        // The value -1000 picks the overload without an argument, so a queued call can never
        // deliver -1000 as a real argument.
        if (front.argument == kNoCallbackArgument)
            InvokeGameCenterCallback(front.methodName);
        else
            InvokeGameCenterCallback(front.methodName, front.argument);
    }
    s_callbackQueue.pop_front();
}

void CaptureScriptingDomain()
{
    MonoDomain* expected = nullptr;
    // The exchange succeeds only while the slot is null. A caller without a current domain stores
    // null again, which leaves the slot open for the next capture.
    s_ScriptingDomain.compare_exchange_strong(expected, scripting_domain_get());
}

MonoDomain* GetGameCenterScriptingDomain()
{
    // Before the first local user a foreign thread joins the runtime's root
    // domain, where the player runs its scripts; it has no current domain itself.
    MonoDomain* domain = s_ScriptingDomain.load();
    return domain != nullptr ? domain : mono_get_root_domain();
}

void TriggerCallback(const char* methodName, int argument)
{
    InvokeGameCenterCallback(methodName, argument);
}

void TriggerCallback(const char* methodName, MonoArray* array)
{
    InvokeGameCenterCallback(methodName, array);
}

void TriggerCallback(const char* methodName, MonoObject* object, int argument)
{
    InvokeGameCenterCallback(methodName, object, argument);
}

void TriggerCallbackWithRecord(const char* methodName, void* record, int argument)
{
    // Mono takes value types by address and objects as they are: the record is already an address,
    // the int needs its own. That address points at this call's parameter and holds only until the
    // call returns.
    void* arguments[] = {record, &argument};
    CallPlatformMethod(methodName, arguments);
}

namespace
{
class GameCenterModule : public IGameCenter
{
public:
    void ExecuteQueuedCallbacks() override { ExecuteGameCenterCallbacks(); }
};

GameCenterModule s_GameCenterModule;

void RegisterGameCenterCallbacks(void*)
{
    SetIGameCenter(&s_GameCenterModule);
}

// Constructed with the other static objects, which registers the function that installs the
// module; no cleanup function is given.
RegisterRuntimeInitializeAndCleanup s_GameCenterCallbacksRegistration(&RegisterGameCenterCallbacks, nullptr);
}  // namespace
}  // namespace GameCenter

void InvokeGameCenterCallback(const char* methodName)
{
    GameCenter::CallPlatformMethod(methodName, nullptr);
}

void InvokeGameCenterCallback(const char* methodName, int argument)
{
    void* arguments[] = {&argument};
    GameCenter::CallPlatformMethod(methodName, arguments);
}

void InvokeGameCenterCallback(const char* methodName, MonoArray* array)
{
    void* arguments[] = {array};
    GameCenter::CallPlatformMethod(methodName, arguments);
}

void InvokeGameCenterCallback(const char* methodName, MonoObject* object, int argument)
{
    // The object is passed directly, the int by address.
    void* arguments[] = {object, &argument};
    GameCenter::CallPlatformMethod(methodName, arguments);
}
