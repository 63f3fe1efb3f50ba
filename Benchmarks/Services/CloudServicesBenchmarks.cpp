// The cloud services, each beside its anchor in the same run. The ratios:
// pipeline / plain libcurl posts of the same bodies (WWW posts of those bodies
// split it), archive / fwrite.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Services/CloudManagerSupport.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
const int kEvents = 1000;
const int kEventsPerBlock = 10;

std::string EventText(int i)
{
    return "{\"event\":\"level_complete\",\"index\":" + std::to_string(i) + ",\"score\":" + std::to_string(i * 37 % 1000) +
           ",\"time\":12.5}";
}

const char kSessionHeader[] = "{\"sessionid\":\"bench\",\"platform\":\"linux\"}";

struct Setup
{
    Setup()
    {
        char pattern[] = "/tmp/vezod-cloud-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        if (!FileSystemIsMounted())
            FileSystem::Start();
        GetApplicationInfo().SetBundleIdentifier("org.vezod.cloudbench");
        // As in the player: the web request manager holds libcurl's global state
        // for the whole run, so no transfer pays for its set-up.
        VezodWebRequestManager::Initialize();
        InstallCurlDownloads();
        cloudtest::MakeManager();
        collector.Answer("/collect", HttpAnswer());
    }
    std::string folder;
    LoopbackHttpServer collector;
};

Setup& TheSetup()
{
    static Setup* setup = new Setup();
    return *setup;
}

// The bodies the pipeline posts, built the way a collector would expect them.
std::vector<std::string> ExpectedBodies()
{
    std::vector<std::string> bodies;
    for (int first = 0; first < kEvents; first += kEventsPerBlock)
    {
        std::string body = std::string("{\"header\":") + kSessionHeader + ",\"events\":[";
        for (int i = first; i < first + kEventsPerBlock; ++i)
            body += (i > first ? "," : "") + EventText(i);
        bodies.push_back(body + "]}");
    }
    return bodies;
}

void BM_Pipeline1000Events(benchmark::State& state)
{
    Setup& setup = TheSetup();
    CloudServiceHandler* handler = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
    for (auto _ : state)
    {
        const size_t before = setup.collector.RequestCount();
        handler->Initialize("bench");
        CloudServiceConfig config;
        config.maxNumberOfEventInGroup = kEventsPerBlock;
        config.url = setup.collector.Url("/collect");
        handler->StartEventHandler(kSessionHeader, kEventsPerBlock, 1000);
        handler->StartEventDispatcher(config, WWWRestHeaderMap());
        for (int i = 0; i < kEvents; ++i)
        {
            CloudEventInfo* event = new CloudEventInfo(EventText(i), 0);
            handler->QueueEvent(event);
            event->Release();
        }
        const size_t posts = size_t(kEvents / kEventsPerBlock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((setup.collector.RequestCount() - before < posts || !handler->GetDataDispatcher().IsIdle()) &&
               std::chrono::steady_clock::now() < deadline)
            CloudWebServicesUpdate();
        if (setup.collector.RequestCount() - before != posts)
            state.SkipWithError("the collector did not receive every block");
        handler->CloseService();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_Pipeline1000Events)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The anchor: the same bodies posted one after another, each on an easy handle
// of its own, as the pipeline's requests are.
void BM_LibcurlPostsOfTheSameBodies(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const std::vector<std::string> bodies = ExpectedBodies();
    const std::string url = setup.collector.Url("/collect");
    for (auto _ : state)
    {
        for (const std::string& body : bodies)
        {
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
            headers = curl_slist_append(headers, "Accept: */*");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            if (curl_easy_perform(curl) != CURLE_OK)
                state.SkipWithError("a post failed");
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_LibcurlPostsOfTheSameBodies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Between the two: the same bodies posted one after another through the WWW
// transport the pipeline uses (a download and its thread per post, the same
// request headers), waited for as the pipeline's per-frame poll does. It splits
// the ratio into what the transport costs over plain libcurl and what the
// pipeline (archive, folder search, restore, block JSON, the job hand-overs)
// costs over the transport.
void BM_WWWPostsOfTheSameBodies(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const std::vector<std::string> bodies = ExpectedBodies();
    const std::string url = setup.collector.Url("/collect");
    const WWW::HeaderMap headers = {{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    for (auto _ : state)
    {
        for (const std::string& body : bodies)
        {
            WWW* post = WWW::Create(url.c_str(), body.data(), int(body.size()), headers, false, false, Hash128(), 0);
            if (post == nullptr)
            {
                state.SkipWithError("no WWW transport");
                return;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!post->IsDone() && std::chrono::steady_clock::now() < deadline)
            {
            }
            if (!post->IsDone() || !post->GetError().empty())
                state.SkipWithError("a post failed");
            post->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_WWWPostsOfTheSameBodies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

SessionContainer& ArchiveContainer()
{
    static SessionContainer* container = [] {
        Setup& setup = TheSetup();
        SessionContainer* made = new SessionContainer();
        made->archiveFolder = setup.folder + "/archive";
        CreateDirectoryRecursive(made->archiveFolder);
        made->header.text = kSessionHeader;
        for (int i = 0; i < kEvents; ++i)
        {
            CloudEventInfo* event = new CloudEventInfo(EventText(i), 0);
            made->AddEvent(event);
            event->Release();
        }
        return made;
    }();
    return *container;
}

void BM_ArchiveContainer(benchmark::State& state)
{
    SessionContainer& container = ArchiveContainer();
    for (auto _ : state)
    {
        container.dirty = true;
        if (!container.Archive())
            state.SkipWithError("archive failed");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ArchiveContainer)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The anchor: the same two files written with stdio, one fwrite per line.
void BM_FwriteOfTheSameLines(benchmark::State& state)
{
    SessionContainer& container = ArchiveContainer();
    const std::string folder = container.archiveFolder + "/fwrite";
    CreateDirectoryRecursive(folder);
    std::vector<std::string> lines;
    for (int i = 0; i < kEvents; ++i)
        lines.push_back(EventText(i) + "\n");
    for (auto _ : state)
    {
        FILE* events = fopen((folder + "/e").c_str(), "wb");
        for (const std::string& line : lines)
            fwrite(line.data(), 1, line.size(), events);
        fclose(events);
        FILE* header = fopen((folder + "/s").c_str(), "wb");
        fwrite(kSessionHeader, 1, sizeof(kSessionHeader) - 1, header);
        fclose(header);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_FwriteOfTheSameLines)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}  // namespace
