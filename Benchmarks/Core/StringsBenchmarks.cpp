// One log line into the console file against fprintf + fflush, and Format
// against snprintf, on the same machine in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
std::string TemporaryPath(const char* name)
{
    const char* base = getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

// The console file, opened once. The log redirects standard output and standard
// error into it; both are given back so the benchmark's report stays visible.
const std::string& ConsoleFile()
{
    static std::string path;
    if (path.empty())
    {
        path = TemporaryPath("vezod-bench-console.log");
        fflush(stdout);
        fflush(stderr);
        int savedError = dup(STDERR_FILENO);
        LogOutputToSpecificFile(path.c_str());
        unlink(path.c_str());  // stays writable while open; nothing is left behind
        ResetStdout();
        dup2(savedError, STDERR_FILENO);
        close(savedError);
    }
    return path;
}

void BM_LogLineToConsoleFile(benchmark::State& state)
{
    ConsoleFile();
    for (auto _ : state)
        DebugStringToFile("Benchmark message with a number 12345", 0, "Benchmarks/Core/StringsBenchmarks.cpp", 42, 4);
}
BENCHMARK(BM_LogLineToConsoleFile);

void BM_FprintfFflush(benchmark::State& state)
{
    std::string path = TemporaryPath("vezod-bench-fprintf.log");
    FILE* file = fopen(path.c_str(), "w");
    for (auto _ : state)
    {
        fprintf(file, "%s (Filename: %s Line: %i)\n", "Benchmark message with a number 12345", "Benchmarks/Core/StringsBenchmarks.cpp", 42);
        fflush(file);
    }
    fclose(file);
    unlink(path.c_str());
}
BENCHMARK(BM_FprintfFflush);

// Output lengths: a short message, a typical log line, a long text.
void FormatSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(8)->Arg(80)->Arg(2000);
}

void BM_Format(benchmark::State& state)
{
    std::string word(state.range(0), 'w');
    for (auto _ : state)
    {
        std::string text = Format("%s %d %.3f", word.c_str(), 12345, 2.5);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Format)->Apply(FormatSizes);

// The anchor: snprintf into a caller's buffer, then the same string result.
void BM_SnprintfToString(benchmark::State& state)
{
    std::string word(state.range(0), 'w');
    for (auto _ : state)
    {
        char buffer[4096];
        int length = snprintf(buffer, sizeof(buffer), "%s %d %.3f", word.c_str(), 12345, 2.5);
        std::string text(buffer, length);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SnprintfToString)->Apply(FormatSizes);

void BM_SnprintfOnly(benchmark::State& state)
{
    std::string word(state.range(0), 'w');
    for (auto _ : state)
    {
        char buffer[4096];
        int length = snprintf(buffer, sizeof(buffer), "%s %d %.3f", word.c_str(), 12345, 2.5);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SnprintfOnly)->Apply(FormatSizes);
}
