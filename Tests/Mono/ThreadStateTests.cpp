// Threads and the managed collector: a thread the engine attached, detached or
// keeps waiting never holds up a collection another thread starts, an internal
// call that waits for a collecting thread lets it finish, and the runtime
// functions that expect the running state are reached through our layer.
//
// A collection that never finishes cannot be taken back: a watchdog ends the
// process with a message instead of letting the test hang until its timeout.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "Runtime/Core/Threads/BlockingRegion.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Tests/Mono/MonoTestSupport.h"

namespace
{
constexpr double kCollectionDeadlineSeconds = 30.0;

// Ends the process when the guarded work has not finished by the deadline.
class Watchdog
{
public:
    explicit Watchdog(const char* what) : m_What(what)
    {
        m_Thread = std::thread([this] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kCollectionDeadlineSeconds);
            while (!m_Done.load())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    fprintf(stderr, "FAILED: %s did not finish within %.0f s: a thread holds up the collector\n", m_What,
                            kCollectionDeadlineSeconds);
                    fflush(stderr);
                    std::_Exit(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Watchdog()
    {
        m_Done.store(true);
        m_Thread.join();
    }

private:
    const char* m_What;
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

void CollectEverything()
{
    mono_gc_collect(mono_gc_max_generation());
}

// A thread that attaches through the engine's table, makes a managed object,
// leaves the table as the test says, then waits natively (below the engine's
// own primitives) until released.
class NativelyWaitingThread
{
public:
    explicit NativelyWaitingThread(bool detachBeforeWaiting)
    {
        sem_init(&m_Ready, 0, 0);
        sem_init(&m_Release, 0, 0);
        m_Thread = std::thread([this, detachBeforeWaiting] {
            MonoThread* thread = AttachScriptingThread(mono_get_root_domain());
            m_Attached = thread != nullptr;
            m_MadeObject = MonoStringNew("made on a worker") != nullptr;
            if (detachBeforeWaiting)
            {
                DetachScriptingThread(thread);
                m_RegisteredWhileWaiting = mono_vezod_thread_is_registered() != 0;
            }
            sem_post(&m_Ready);
            while (sem_wait(&m_Release) != 0)
            {
            }
            if (!detachBeforeWaiting)
                DetachScriptingThread(thread);
        });
        while (sem_wait(&m_Ready) != 0)
        {
        }
    }
    ~NativelyWaitingThread()
    {
        sem_post(&m_Release);
        m_Thread.join();
        sem_destroy(&m_Ready);
        sem_destroy(&m_Release);
    }

    bool m_Attached = false;
    bool m_MadeObject = false;
    bool m_RegisteredWhileWaiting = true;

private:
    sem_t m_Ready;
    sem_t m_Release;
    std::thread m_Thread;
};

// ---- The internal calls of Game.ThreadStates ----

// A thread that attaches and collects, then signals.
int32_t WaitOnSemaphoreForCollector()
{
    PlatformSemaphore collected;
    collected.Create();
    std::thread collector([&collected] {
        ScopedScriptingThreadAttach attach(mono_get_root_domain());
        CollectEverything();
        collected.Signal();
    });
    // The caller runs in the running state: the wait must not hold the
    // collection it waits for.
    collected.WaitForSignal();
    collector.join();
    collected.Destroy();
    return 1;
}

int32_t LockMutexHeldByCollector()
{
    Mutex mutex;
    std::atomic<bool> held{false};
    std::thread collector([&mutex, &held] {
        ScopedScriptingThreadAttach attach(mono_get_root_domain());
        AutoLock lock(mutex);
        held.store(true);
        CollectEverything();
    });
    while (!held.load())
        std::this_thread::yield();
    {
        AutoLock lock(mutex);
    }
    collector.join();
    return 1;
}

int32_t LookUpScriptCacheHeldByCollector()
{
    std::atomic<bool> held{false};
    std::thread loader([&held] {
        ScopedScriptingThreadAttach attach(mono_get_root_domain());
        AutoLock lock(GetScriptCacheRegistryMutex());
        held.store(true);
        // Long enough for the caller to be waiting for the registry.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CollectEverything();
    });
    while (!held.load())
        std::this_thread::yield();
    ScriptCacheRegistryEntry* found = GetScriptingManagerPtr()->GetMonoScriptCache("Game.NoSuchScript");
    loader.join();
    return found == nullptr ? 1 : 0;
}

MonoString* NestedRegionsCallBack(MonoString* text)
{
    ScopedBlockingRegion outer;
    ScopedBlockingRegion inner;
    ScriptingArguments arguments;
    arguments.AddObject(reinterpret_cast<MonoObject*>(text));
    ScriptingInvocation shout(GameMethod("ThreadStates", "Shout"));
    shout.arguments = arguments;
    return reinterpret_cast<MonoString*>(shout.Invoke());
}

TestInternalCall s_WaitOnSemaphore("Game.ThreadStates::WaitOnSemaphoreForCollector", reinterpret_cast<const void*>(&WaitOnSemaphoreForCollector));
TestInternalCall s_LockMutex("Game.ThreadStates::LockMutexHeldByCollector", reinterpret_cast<const void*>(&LockMutexHeldByCollector));
TestInternalCall s_LookUpScriptCache("Game.ThreadStates::LookUpScriptCacheHeldByCollector",
                                    reinterpret_cast<const void*>(&LookUpScriptCacheHeldByCollector));
TestInternalCall s_NestedRegions("Game.ThreadStates::NestedRegionsCallBack", reinterpret_cast<const void*>(&NestedRegionsCallBack));

class ThreadStates : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
};
}  // namespace

TEST_F(ThreadStates, AThreadDetachedFromTheRuntimeNeverHoldsUpACollection)
{
    NativelyWaitingThread worker(true);
    EXPECT_TRUE(worker.m_Attached);
    EXPECT_TRUE(worker.m_MadeObject);
    EXPECT_FALSE(worker.m_RegisteredWhileWaiting) << "a detached thread is off the runtime's thread list";
    Watchdog watchdog("a collection while a detached thread waits");
    CollectEverything();
}

TEST_F(ThreadStates, AnAttachedThreadWaitingInNativeCodeDoesNotHoldUpACollection)
{
    NativelyWaitingThread worker(false);
    EXPECT_TRUE(worker.m_Attached);
    EXPECT_TRUE(worker.m_MadeObject);
    Watchdog watchdog("a collection while an attached thread waits");
    CollectEverything();
}

TEST_F(ThreadStates, AnInternalCallThatWaitsLetsAnotherThreadCollect)
{
    for (const char* method : {"WaitOnSemaphoreForCollector", "LockMutexHeldByCollector", "LookUpScriptCacheHeldByCollector"})
    {
        Watchdog watchdog(method);
        ScriptingArguments none;
        EXPECT_EQ(1, InvokeGameInt("ThreadStates", method, none)) << method;
    }
}

TEST_F(ThreadStates, BlockingRegionsNestAndScriptsRunFromInsideThem)
{
    // The main thread runs engine code GC-safe: a region there changes nothing.
    EXPECT_EQ(nullptr, mono_vezod_enter_blocking_region());
    {
        ScopedBlockingRegion outer;
        ScopedBlockingRegion inner;
        ScriptingArguments arguments;
        arguments.AddString("quiet");
        EXPECT_EQ("QUIET!", InvokeGameString("ThreadStates", "Shout", arguments));
    }
    // From an internal call, in the running state: two regions inside each
    // other and a script called from the inner one.
    ScriptingArguments arguments;
    arguments.AddString("loud");
    EXPECT_EQ("LOUD!", InvokeGameString("ThreadStates", "NestedRegionsCallBack", arguments));
}

TEST_F(ThreadStates, CollectionsOnSeveralAttachedThreadsAtOnceFinish)
{
    Watchdog watchdog("collections on four threads");
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&made] {
            ScopedScriptingThreadAttach attach(mono_get_root_domain());
            ScriptingArguments count;
            count.AddInt(20000);
            made += InvokeGameInt("ThreadStates", "MakeGarbage", count);
            CollectEverything();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(80000, made.load());
}

// The functions that expect the running state are linked to our wrappers: the
// address the engine's code sees is not the runtime's own.
TEST(RunningStateFunctions, EveryListedFunctionIsReachedThroughTheLayer)
{
    struct Entry
    {
        const char* name;
        void* seen;
    };
    const Entry entries[] = {
        {"mono_array_class_get", reinterpret_cast<void*>(&mono_array_class_get)},
        {"mono_array_element_size", reinterpret_cast<void*>(&mono_array_element_size)},
        {"mono_array_new_full", reinterpret_cast<void*>(&mono_array_new_full)},
        {"mono_class_array_element_size", reinterpret_cast<void*>(&mono_class_array_element_size)},
        {"mono_class_from_name_case", reinterpret_cast<void*>(&mono_class_from_name_case)},
        {"mono_class_get", reinterpret_cast<void*>(&mono_class_get)},
        {"mono_class_get_methods", reinterpret_cast<void*>(&mono_class_get_methods)},
        {"mono_class_get_nested_types", reinterpret_cast<void*>(&mono_class_get_nested_types)},
        {"mono_class_instance_size", reinterpret_cast<void*>(&mono_class_instance_size)},
        {"mono_class_value_size", reinterpret_cast<void*>(&mono_class_value_size)},
        {"mono_custom_attrs_from_class", reinterpret_cast<void*>(&mono_custom_attrs_from_class)},
        {"mono_custom_attrs_from_field", reinterpret_cast<void*>(&mono_custom_attrs_from_field)},
        {"mono_custom_attrs_from_method", reinterpret_cast<void*>(&mono_custom_attrs_from_method)},
        {"mono_custom_attrs_has_attr", reinterpret_cast<void*>(&mono_custom_attrs_has_attr)},
        {"mono_field_get_offset", reinterpret_cast<void*>(&mono_field_get_offset)},
        {"mono_field_static_get_value", reinterpret_cast<void*>(&mono_field_static_get_value)},
        {"mono_gc_get_used_size", reinterpret_cast<void*>(&mono_gc_get_used_size)},
        {"mono_image_close", reinterpret_cast<void*>(&mono_image_close)},
        {"mono_lookup_internal_call", reinterpret_cast<void*>(&mono_lookup_internal_call)},
        {"mono_object_get_size", reinterpret_cast<void*>(&mono_object_get_size)},
        {"mono_print_unhandled_exception", reinterpret_cast<void*>(&mono_print_unhandled_exception)},
        {"mono_runtime_invoke_array", reinterpret_cast<void*>(&mono_runtime_invoke_array)},
        {"mono_runtime_set_pending_exception", reinterpret_cast<void*>(&mono_runtime_set_pending_exception)},
        {"mono_string_from_utf16", reinterpret_cast<void*>(&mono_string_from_utf16)},
        {"mono_thread_attach", reinterpret_cast<void*>(&mono_thread_attach)},
        {"mono_thread_current", reinterpret_cast<void*>(&mono_thread_current)},
        {"mono_thread_detach", reinterpret_cast<void*>(&mono_thread_detach)},
        {"mono_thread_set_main", reinterpret_cast<void*>(&mono_thread_set_main)},
        {"mono_type_get_name", reinterpret_cast<void*>(&mono_type_get_name)},
    };
    // The table is the list the link wraps.
    std::ifstream listFile(VEZOD_RUNNING_STATE_FUNCTIONS_FILE);
    ASSERT_TRUE(listFile.good());
    std::set<std::string> listed, tabled;
    for (std::string line; std::getline(listFile, line);)
    {
        if (line.compare(0, 5, "mono_") == 0)
            listed.insert(line);
    }
    for (const Entry& entry : entries)
        tabled.insert(entry.name);
    EXPECT_EQ(listed, tabled);

    void* runtime = dlopen("libmonosgen-2.0.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, runtime);
    for (const Entry& entry : entries)
    {
        void* own = dlsym(runtime, entry.name);
        ASSERT_NE(nullptr, own) << entry.name;
        EXPECT_NE(own, entry.seen) << entry.name << " is called directly, not through the layer's wrapper";
    }
    dlclose(runtime);
}
