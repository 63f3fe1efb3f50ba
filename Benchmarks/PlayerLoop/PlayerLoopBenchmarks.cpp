// The player's frame and its pacing.
//
// - An empty batch-mode frame: every hook empty, no modules, the batch-mode
//   graphics; the clock is frozen so the pacing returns at once and only the
//   frame's own work is measured. Anchor: the 44 null tests of the hook record.
// - Pacing at 60 Hz: how late each frame is against its deadline on the fixed
//   grid, and the CPU spent while waiting, for TimeManager::Sync and, as the
//   anchor, clock_nanosleep to the same absolute deadlines.
// - Start-up of the demo game to the end of its first frame: the real player
//   executable with the bundled demo, against spawning /bin/true.
// - The real-time clock against clock_gettime.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Benchmarks/Support/InTurn.h"

extern char** environ;

namespace
{
void InitializeEngineClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    if (!FileSystemIsMounted())
        FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
}

TimeManager* MakeTimeManager()
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    time->Reset();
    time->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    return time;
}

double s_FrozenNow = 100.0;
double FrozenClock() { return s_FrozenNow; }

void BM_EmptyBatchModeFrame(benchmark::State& state)
{
    InitializeEngineClasses();
    gPlayerLoopCallbacks = PlayerLookCallbacks();
    SetTimeSinceStartupRawClock(&FrozenClock);
    TimeManager* time = MakeTimeManager();
    for (auto _ : state)
        PlayerLoop(true, true, nullptr);
    DestroySingleObject(time);
    SetTimeSinceStartupRawClock(nullptr);
}
BENCHMARK(BM_EmptyBatchModeFrame);

void BM_EmptyHookRecordAnchor(benchmark::State& state)
{
    gPlayerLoopCallbacks = PlayerLookCallbacks();
    const PlayerLoopHook* hooks = reinterpret_cast<const PlayerLoopHook*>(&gPlayerLoopCallbacks);
    for (auto _ : state)
    {
        for (int i = 0; i < 44; ++i)
        {
            PlayerLoopHook hook = hooks[i];
            benchmark::DoNotOptimize(hook);
            if (hook != nullptr)
                hook();
        }
    }
}
BENCHMARK(BM_EmptyHookRecordAnchor);

// Lateness of each frame against its deadline, in microseconds, and CPU use.
struct PacingResult
{
    std::vector<double> lateness;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

void ReportPacing(benchmark::State& state, PacingResult& result)
{
    std::vector<double>& late = result.lateness;
    std::sort(late.begin(), late.end());
    double sum = 0;
    for (double value : late)
        sum += value;
    state.counters["late_mean_us"] = sum / late.size();
    state.counters["late_p99_us"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    state.counters["late_max_us"] = late.back();
    state.counters["cpu_percent"] = 100.0 * result.cpuSeconds / result.wallSeconds;
}

constexpr int kPacedFrames = 60;
constexpr double kFrameTime = 1.0 / 60.0 - 0.0001;

void BM_Sync60Hz(benchmark::State& state)
{
    InitializeEngineClasses();
    TimeManager* time = MakeTimeManager();
    PacingResult result;
    for (auto _ : state)
    {
        time->Sync(60.0f);
        double cpu = ThreadCpuSeconds();
        double wall = GetTimeSinceStartup();
        for (int frame = 0; frame < kPacedFrames; ++frame)
        {
            time->Sync(60.0f);
            double woke = GetTimeSinceStartup();
            result.lateness.push_back((woke - time->GetLastSyncEnd()) * 1e6);
        }
        result.cpuSeconds += ThreadCpuSeconds() - cpu;
        result.wallSeconds += GetTimeSinceStartup() - wall;
    }
    ReportPacing(state, result);
    DestroySingleObject(time);
}
BENCHMARK(BM_Sync60Hz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClockNanosleep60HzAnchor(benchmark::State& state)
{
    PacingResult result;
    for (auto _ : state)
    {
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        double origin = start.tv_sec + start.tv_nsec * 1e-9;
        double cpu = ThreadCpuSeconds();
        for (int frame = 1; frame <= kPacedFrames; ++frame)
        {
            double deadline = origin + frame * kFrameTime;
            timespec wake;
            wake.tv_sec = static_cast<time_t>(deadline);
            wake.tv_nsec = static_cast<long>((deadline - wake.tv_sec) * 1e9);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
            {
            }
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            result.lateness.push_back((now.tv_sec + now.tv_nsec * 1e-9 - deadline) * 1e6);
        }
        result.cpuSeconds += ThreadCpuSeconds() - cpu;
        timespec end;
        clock_gettime(CLOCK_MONOTONIC, &end);
        result.wallSeconds += end.tv_sec + end.tv_nsec * 1e-9 - origin;
    }
    ReportPacing(state, result);
}
BENCHMARK(BM_ClockNanosleep60HzAnchor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's real-time clock, read many times per frame, against the
// monotonic clock it reads.
void BM_GetTimeSinceStartup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTimeSinceStartup());
}
BENCHMARK(BM_GetTimeSinceStartup);

void BM_ClockGettimeAnchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockGettimeAnchor);

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

pid_t Spawn(const char* path, std::vector<const char*> argv, int outputFd)
{
    argv.insert(argv.begin(), path);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    pid_t pid = -1;
    posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads the player's console until the text appears (or the pipe closes).
bool ReadUntil(int fd, std::string& output, const std::string& text)
{
    char buffer[4096];
    while (output.find(text) == std::string::npos)
    {
        ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        output.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

// The player quits after the frame in which it noticed the signal; sent as soon
// as start-up prints its version line, the quit line marks the end of frame 1.
void BM_DemoStartupToFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
        {
            state.SkipWithError("pipe");
            return;
        }
        double start = MonotonicSeconds();
        // "-logfile" without a value keeps the log on standard output, where
        // this reads it (the player's own log file would open mid-way).
        pid_t pid = Spawn(VEZOD_PLAYER_EXECUTABLE, {"-batchmode", "-logfile"}, pipeFds[1]);
        close(pipeFds[1]);
        std::string output;
        bool started = ReadUntil(pipeFds[0], output, "Initialize engine version: ");
        if (started)
            kill(pid, SIGTERM);
        bool framed = started && ReadUntil(pipeFds[0], output, " frames: quitting");
        double firstFrame = MonotonicSeconds() - start;
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!framed || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the demo did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(firstFrame);
    }
}
BENCHMARK(BM_DemoStartupToFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SpawnTrueAnchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        double start = MonotonicSeconds();
        pid_t pid = Spawn("/bin/true", {}, -1);
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(MonotonicSeconds() - start);
    }
}
BENCHMARK(BM_SpawnTrueAnchor)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
