#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// Set during static construction to the thread that runs it.
pthread_t s_MainThreadID = pthread_self();
}

pthread_t CurrentThread::GetMainThreadID() { return s_MainThreadID; }
void CurrentThread::SetMainThreadID(pthread_t id) { s_MainThreadID = id; }
void CurrentThread::SetMainThread() { s_MainThreadID = pthread_self(); }
bool CurrentThread::IsMainThread() { return pthread_equal(pthread_self(), s_MainThreadID) != 0; }
