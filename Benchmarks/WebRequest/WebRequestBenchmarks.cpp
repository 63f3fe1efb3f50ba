// Downloads and web requests against a loopback server, each beside its anchor
// in the same run. The ratios: WWW / curl command line, job queue / 16 plain
// libcurl threads, header checks / plain character loop.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/HttpHelper.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
const size_t kLargeBody = size_t(256) << 20;
const int kSmallRequests = 1000;

LoopbackHttpServer& Server()
{
    static LoopbackHttpServer* server = [] {
        LoopbackHttpServer* made = new LoopbackHttpServer();
        std::shared_ptr<std::string> body = std::make_shared<std::string>(kLargeBody, '\0');
        for (size_t i = 0; i < body->size(); i += 4096)
            (*body)[i] = char(i >> 12);
        HttpAnswer large;
        large.sharedBody = body;
        made->Answer("/large", large);
        HttpAnswer small;
        small.body = std::string(256, 's');
        made->Answer("/small", small);
        return made;
    }();
    return *server;
}

void SetUpRequests()
{
    if (!VezodWebRequestManager::IsInitialized())
    {
        VezodWebRequestManager::Initialize();
        VezodWebRequestManager::InitializationCallback();
        InstallCurlDownloads();
    }
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LargeDownload_WWW(benchmark::State& state)
{
    SetUpRequests();
    const std::string url = Server().Url("/large");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        WWW* download = WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
        download->BlockUntilDone();
        state.SetIterationTime(Seconds(start));
        if (download->GetSize() != kLargeBody || !download->GetError().empty())
            state.SkipWithError("the download did not arrive whole");
        download->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(BM_LargeDownload_WWW)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Anchor: the curl command line on the same URL, writing to /dev/null (it keeps
// nothing in memory, which WWW must).
void BM_LargeDownload_CurlCommand(benchmark::State& state)
{
    const std::string command = std::string(VEZOD_CURL_COMMAND) + " -s -o /dev/null --http1.1 " + Server().Url("/large");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        state.SetIterationTime(Seconds(start));
        if (status != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(BM_LargeDownload_CurlCommand)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Second anchor: the same command keeping the body in memory as WWW does, in a
// file of the memory file system (fresh pages, zeroed by the kernel, like the
// download's buffer).
void BM_LargeDownload_CurlCommandIntoMemory(benchmark::State& state)
{
    const std::string file = "/dev/shm/vezod-webrequest-benchmark-" + std::to_string(getpid());
    const std::string command = std::string(VEZOD_CURL_COMMAND) + " -s -o " + file + " --http1.1 " + Server().Url("/large");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        state.SetIterationTime(Seconds(start));
        unlink(file.c_str());
        if (status != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBody));
}
BENCHMARK(BM_LargeDownload_CurlCommandIntoMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SmallRequests_JobQueue(benchmark::State& state)
{
    SetUpRequests();
    const std::string url = Server().Url("/small");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::pair<VezodWebRequest*, DownloadHandlerBuffer*>> requests;
        requests.reserve(kSmallRequests);
        for (int i = 0; i < kSmallRequests; ++i)
        {
            VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
            DownloadHandlerBuffer* buffer = VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)();
            request->SetUrl(url);
            request->SetDownloadHandler(buffer);
            request->Send();
            requests.push_back({request, buffer});
        }
        bool whole = true;
        for (auto& entry : requests)
        {
            while (!entry.second->IsDone() && !entry.first->IsDone())
                std::this_thread::yield();
            while (!entry.second->IsDone() && entry.first->GetResult() <= 1)
                std::this_thread::yield();
            if (entry.second->GetLength() != 256 && whole)
                fprintf(stderr, "request failed: %d\n", entry.first->GetResult());
            whole = whole && entry.second->GetLength() == 256;
        }
        state.SetIterationTime(Seconds(start));
        for (auto& entry : requests)
        {
            entry.first->Release();
            entry.second->Release();
        }
        if (!whole)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallRequests);
}
BENCHMARK(BM_SmallRequests_JobQueue)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

size_t Discard(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

// Anchor: 16 threads, each running its share of plain easy transfers, one handle
// per transfer as a web request has.
void BM_SmallRequests_PlainCurlThreads(benchmark::State& state)
{
    SetUpRequests();
    const std::string url = Server().Url("/small");
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < VezodWebRequestManager::kWorkerCount; ++t)
            threads.emplace_back([&] {
                while (next.fetch_add(1) < kSmallRequests)
                {
                    CURL* curl = curl_easy_init();
                    size_t received = 0;
                    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
                    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
                    if (curl_easy_perform(curl) != CURLE_OK || received != 256)
                        failed.fetch_add(1);
                    curl_easy_cleanup(curl);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        state.SetIterationTime(Seconds(start));
        if (failed.load() != 0)
            state.SkipWithError("a transfer failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallRequests);
}
BENCHMARK(BM_SmallRequests_PlainCurlThreads)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

const char* const kHeaderValues[] = {
    "application/json; charset=utf-8", "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
    "max-age=3600, must-revalidate", "\"etag-1234567890\"", "gzip, deflate", "en-US,en;q=0.9",
};

void BM_HeaderChecks_HeaderHelperSet(benchmark::State& state)
{
    const std::string names[] = {"Content-Type", "Authorization", "Cache-Control", "If-None-Match", "X-Accept-Codes", "Accept-Language"};
    for (auto _ : state)
    {
        HeaderHelper headers;
        for (size_t i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(headers.Set(names[i], kHeaderValues[i]));
        benchmark::DoNotOptimize(headers.Count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_HeaderChecks_HeaderHelperSet);

// Anchor: a plain loop over the same names and values that accepts visible ASCII
// and stores them in a map.
void BM_HeaderChecks_PlainLoop(benchmark::State& state)
{
    const std::string names[] = {"Content-Type", "Authorization", "Cache-Control", "If-None-Match", "X-Accept-Codes", "Accept-Language"};
    for (auto _ : state)
    {
        std::map<std::string, std::string> headers;
        for (size_t i = 0; i < 6; ++i)
        {
            bool valid = true;
            for (unsigned char c : names[i])
                valid = valid && c > 0x20 && c < 0x7F;
            for (const char* p = kHeaderValues[i]; *p != 0; ++p)
                valid = valid && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F;
            if (valid)
                headers[names[i]] = kHeaderValues[i];
        }
        benchmark::DoNotOptimize(headers.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_HeaderChecks_PlainLoop);
}  // namespace
