#include "Runtime/Core/Threads/CurrentThread.h"

#include <atomic>

#include "Runtime/Core/Threads/Thread.h"

// Set during static construction to the thread that runs it. Defined here,
// beside the functions that read it, so that the two cannot disagree.
pthread_t Thread::mainThreadId = pthread_self();

namespace
{
// IsMainThread runs on every heap path, so its answer is kept per thread: each
// thread remembers whether it is the main thread together with the generation of
// the main thread's identifier it compared against. Recording a main thread starts
// a new generation, after which every thread compares once more. Zero-initialised
// thread storage (generation 0, never current) needs no constructor.
std::atomic<unsigned> s_MainThreadGeneration{1};

struct MainThreadFlag
{
    unsigned generation;
    bool isMain;
};
thread_local MainThreadFlag t_MainThreadFlag;

void RecordMainThread(pthread_t id)
{
    Thread::mainThreadId = id;
    s_MainThreadGeneration.fetch_add(1, std::memory_order_acq_rel);
}

__attribute__((noinline)) bool CompareWithMainThread(unsigned generation)
{
    t_MainThreadFlag.isMain = pthread_equal(pthread_self(), Thread::mainThreadId) != 0;
    t_MainThreadFlag.generation = generation;
    return t_MainThreadFlag.isMain;
}
}

pthread_t CurrentThread::GetMainThreadID() { return Thread::mainThreadId; }
void CurrentThread::SetMainThreadID(pthread_t id) { RecordMainThread(id); }
void CurrentThread::SetMainThread() { RecordMainThread(pthread_self()); }

bool CurrentThread::IsMainThread()
{
    const unsigned generation = s_MainThreadGeneration.load(std::memory_order_acquire);
    if (__builtin_expect(t_MainThreadFlag.generation == generation, 1))
        return t_MainThreadFlag.isMain;
    return CompareWithMainThread(generation);
}
