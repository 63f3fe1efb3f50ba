#include "Runtime/Core/Threads/CurrentThread.h"

#include "Runtime/Core/Threads/Thread.h"

// Set during static construction to the thread that runs it. Defined here,
// beside the functions that read it, so that the two cannot disagree.
pthread_t Thread::mainThreadId = pthread_self();

pthread_t CurrentThread::GetMainThreadID() { return Thread::mainThreadId; }
void CurrentThread::SetMainThreadID(pthread_t id) { Thread::mainThreadId = id; }
void CurrentThread::SetMainThread() { Thread::mainThreadId = pthread_self(); }
bool CurrentThread::IsMainThread() { return pthread_equal(pthread_self(), Thread::mainThreadId) != 0; }
