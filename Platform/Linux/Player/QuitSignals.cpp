#include "Platform/Linux/Player/QuitSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "Runtime/Core/Logging/Console.h"

namespace
{
// Written by the handler, which may only touch lock-free atomics and post the
// semaphore; read by the main thread and the watchdog.
std::atomic<int> s_SignalsReceived{0};
std::atomic<int> s_LastSignal{0};
// How many of the received signals the main thread has taken.
std::atomic<int> s_SignalsTaken{0};
sem_t s_Arrived;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free counters");

// When the first signal came (monotonic nanoseconds), 0 before.
std::atomic<long long> s_FirstSignalTime{0};
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs lock-free counters");
// Signals this close to the first are the same request: a tool such as
// timeout sends its signal to the player and then to its process group.
constexpr long long kSameRequestNanoseconds = 100000000;

long long MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void RecordQuitSignal(int signal)
{
    int savedErrno = errno;
    long long now = MonotonicNanoseconds();
    long long first = 0;
    bool counts = s_FirstSignalTime.compare_exchange_strong(first, now) || now - first >= kSameRequestNanoseconds;
    if (counts)
    {
        s_LastSignal.store(signal);
        s_SignalsReceived.fetch_add(1);
        sem_post(&s_Arrived);
    }
    errno = savedErrno;
}

// Stands where the managed runtime hands SIGQUIT on after its dump.
void IgnoreQuit(int) {}

[[noreturn]] void ExitAtOnce(int signal, const char* why)
{
    char line[256];
    snprintf(line, sizeof(line), "%s (signal %d): quitting at once\n", why, signal);
    FlushConsoleAndWriteLastLine(line);
    _exit(128 + signal);
}

timespec Deadline(double seconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    long long nanoseconds = deadline.tv_nsec + static_cast<long long>(seconds * 1e9);
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    return deadline;
}

// Waits for the next signal; false when the deadline (if any) passed first.
bool WaitForSignal(const timespec* deadline)
{
    for (;;)
    {
        int result = deadline != nullptr ? sem_clockwait(&s_Arrived, CLOCK_MONOTONIC, deadline) : sem_wait(&s_Arrived);
        if (result == 0)
            return true;
        if (errno == ETIMEDOUT)
            return false;
    }
}

void* WatchQuitSignals(void*)
{
    for (;;)
    {
        WaitForSignal(nullptr);
        if (s_SignalsReceived.load() >= 2)
            ExitAtOnce(s_LastSignal.load(), "A second quit signal came");
        // The first one: the frame has the grace period to end and take it.
        timespec deadline = Deadline(kQuitSignalGraceSeconds);
        while (s_SignalsTaken.load() < s_SignalsReceived.load())
        {
            if (!WaitForSignal(&deadline))
                ExitAtOnce(s_LastSignal.load(), "The frame did not end within 5 seconds of the quit signal");
            if (s_SignalsReceived.load() >= 2)
                ExitAtOnce(s_LastSignal.load(), "A second quit signal came");
        }
    }
    return nullptr;
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a signal must not make a file read fail.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
}  // namespace

void InstallQuitSignals()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    sem_init(&s_Arrived, 0, 0);
    // The watchdog gets no signals of its own: they go to the threads that
    // run the player, and the handler wakes the watchdog.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t watchdog;
    if (pthread_create(&watchdog, nullptr, &WatchQuitSignals, nullptr) == 0)
    {
        pthread_setname_np(watchdog, "QuitSignals");
        pthread_detach(watchdog);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    Install(SIGTERM, &RecordQuitSignal);
    Install(SIGINT, &RecordQuitSignal);
    Install(SIGQUIT, &IgnoreQuit);
}

int TakeQuitSignal()
{
    int received = s_SignalsReceived.load();
    if (s_SignalsTaken.load() >= received)
        return 0;
    s_SignalsTaken.store(received);
    // Another wait may be running out; the watchdog rechecks the count.
    sem_post(&s_Arrived);
    return s_LastSignal.load();
}
