// The download and download-cache bindings over downloads that a test feeds:
// what a request is made of (post data, header pairs), the results of running,
// finished and failed downloads, disposal, the clip and movie of a download
// through the audio module, and the caching calls' fixed answers and limits.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportUtilsBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A download whose bytes, progress, completion and error the test sets.
class FedDownload : public WWW
{
public:
    explicit FedDownload(const std::string& url) : WWW(false, Hash128(), 0), m_URL(url) {}
    // A real download's GetData and GetSize wait for its end: on a running
    // one each such read is counted, since a script polling it would freeze.
    const uint8_t* GetData() override
    {
        blockingReads += done ? 0 : 1;
        return m_Data.data();
    }
    const uint8_t* GetPartialData() const override { return m_Data.data(); }
    size_t GetSize() override
    {
        blockingReads += done ? 0 : 1;
        return m_Data.size();
    }
    size_t GetPartialSize() const override { return m_Data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    void Cancel() override { cancelled = true; }
    bool IsDone() override { return done; }
    float GetProgress() override { return progress; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() const override { return m_URL.c_str(); }
    bool HasDownloadedOrMayBlock() override { return done && GetError().empty(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 1; }
    bool IsDownloadingDone() override { return done; }

    std::vector<uint8_t> m_Data;
    float progress = 0.0f;
    bool done = false;
    bool cancelled = false;
    int blockingReads = 0;

private:
    std::string m_URL;
    std::mutex m_Mutex;
};

// What the factory was asked for, and how the next download starts.
struct DownloadRequests
{
    std::vector<std::string> urls;
    std::vector<int> postLengths;
    std::vector<WWW::HeaderMap> headers;
    std::vector<FedDownload*> made;
    std::vector<uint8_t> nextBytes;
    bool nextDone = false;
    std::string nextError;
};
DownloadRequests s_DownloadRequests;

WWW* DownloadFactory(const char* url, const char*, int postLength, const WWW::HeaderMap& headers, bool, const Hash128&, uint32_t)
{
    s_DownloadRequests.urls.push_back(url);
    s_DownloadRequests.postLengths.push_back(postLength);
    s_DownloadRequests.headers.push_back(headers);
    FedDownload* download = new FedDownload(url);
    download->m_Data = s_DownloadRequests.nextBytes;
    download->done = s_DownloadRequests.nextDone;
    download->progress = s_DownloadRequests.nextDone ? 1.0f : 0.5f;
    if (!s_DownloadRequests.nextError.empty())
        download->SetError(s_DownloadRequests.nextError);
    // The test keeps a reference to look at the download after disposal.
    download->Retain();
    s_DownloadRequests.made.push_back(download);
    return download;
}

MonoObject* DownloadText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

MonoObject* DownloadBoxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

class DownloadBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void SetUp() override
    {
        s_DownloadRequests = DownloadRequests();
        WWW::SetFactory(&DownloadFactory);
    }
    void TearDown() override
    {
        WWW::SetFactory(nullptr);
        for (FedDownload* download : s_DownloadRequests.made)
            download->Release();
        s_DownloadRequests = DownloadRequests();
    }
};
}  // namespace

TEST_F(DownloadBindings, RequestsCarryPostDataAndHeaderPairs)
{
    struct Case
    {
        int kind;
        int postLength;
        WWW::HeaderMap headers;
    } cases[] = {
        {0, -1, {}},                       // no post data: a GET
        {1, 0, {}},                        // an empty post buffer goes to the request as such
        {2, 3, {{"Name", "value"}}},
        {3, -1, {{"A", "1"}}},             // an unpaired last element is left out
        {4, -1, {{"A", "2"}}},             // a later equal name wins
    };
    for (const Case& c : cases)
    {
        s_DownloadRequests.urls.clear();
        s_DownloadRequests.postLengths.clear();
        s_DownloadRequests.headers.clear();
        EXPECT_EQ("http://127.0.0.1/r,False", CallProbe("DownloadRequest", DownloadText("http://127.0.0.1/r"), DownloadBoxed(c.kind))) << c.kind;
        ASSERT_FALSE(s_DownloadRequests.urls.empty()) << c.kind;
        EXPECT_EQ(c.postLength, s_DownloadRequests.postLengths.back()) << c.kind;
        // Every request to a web server says which engine asks.
        WWW::HeaderMap expected = c.headers;
        expected["X-Vezod-Version"] = GetEngineVersionText();
        EXPECT_EQ(expected, s_DownloadRequests.headers.back()) << c.kind;
    }
    // Other schemes carry no version header.
    EXPECT_EQ("file:///tmp/x,False", CallProbe("DownloadRequest", DownloadText("file:///tmp/x"), DownloadBoxed(0)));
    EXPECT_EQ(0u, s_DownloadRequests.headers.back().count("X-Vezod-Version"));
    // Disposal cancels a running download and gives its reference up.
    FedDownload* first = s_DownloadRequests.made.front();
    EXPECT_TRUE(first->cancelled);
    EXPECT_EQ(1, first->GetReferenceCount());
}

TEST_F(DownloadBindings, ResultsOfRunningFinishedAndFailedDownloads)
{
    s_DownloadRequests.nextBytes = {'a', 'b', 'c', 'd'};
    struct Case
    {
        bool done;
        const char* error;
        const char* expected;
    } cases[] = {
        // Running: no size, an empty array; disposed afterwards, every call raises.
        {false, "", "False,0,0,none,4,0.5|NullReferenceException:WWW class has already been disposed.,"
                    "NullReferenceException:WWW class has already been disposed."},
        {true, "", "True,4,4,none,4,1|NullReferenceException:WWW class has already been disposed.,"
                   "NullReferenceException:WWW class has already been disposed."},
        // Failed: no size, but the bytes that arrived.
        {true, "404 Not Found", "True,0,4,404 Not Found,4,1|NullReferenceException:WWW class has already been disposed.,"
                                "NullReferenceException:WWW class has already been disposed."},
    };
    for (const Case& c : cases)
    {
        s_DownloadRequests.nextDone = c.done;
        s_DownloadRequests.nextError = c.error;
        EXPECT_EQ(c.expected, CallProbe("DownloadResults", DownloadText("http://127.0.0.1/d.bin"))) << c.done << c.error;
        // What a script polls every frame (progress, isDone, bytesDownloaded,
        // the error) answers at once, also while the download runs.
        EXPECT_EQ(0, s_DownloadRequests.made.back()->blockingReads) << c.done << c.error;
        // Disposal asks the download to stop and gives the reference up.
        EXPECT_TRUE(s_DownloadRequests.made.back()->cancelled);
        EXPECT_EQ(1, s_DownloadRequests.made.back()->GetReferenceCount());
    }
}

TEST_F(DownloadBindings, ClipsAndMoviesComeFromTheAudioModule)
{
    if (GetIAudio() == nullptr)
        ModuleManager::Get().GetInitializeModuleList().Invoke();
    ASSERT_NE(nullptr, GetIAudio());
    s_DownloadRequests.nextDone = true;
    WWW* download = WWW::Create("http://127.0.0.1/tune.xm", nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
    ASSERT_NE(nullptr, download);
    MonoObject* managed = mono_object_new(mono_domain_get(), EngineClass("WWW"));
    Bindings::SetIntPtrFieldOf(managed, download);
    ScriptingObjectWithIntPtrField<WWW> self{managed};
    LogCapture log;
    // A tracker file cannot be streamed: no clip; loaded whole, the clip is
    // the download's.
    WWW_CUSTOM_GetAudioClipInternal(self, 1, 1, 0, 0);
    EXPECT_EQ(nullptr, download->GetAudioClip());
    EXPECT_TRUE(log.Contains("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"));
    WWW_CUSTOM_GetAudioClipInternal(self, 1, 0, 0, 0);
    Object* clip = download->GetAudioClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(kAudioClipClassID, clip->GetClassID());
    // The movie property makes a movie texture whatever the download holds.
    const size_t before = size_t(download->GetReferenceCount());
    WWW_Get_Custom_PropMovie(self);
    EXPECT_EQ(before + 1, size_t(download->GetReferenceCount()));
    WWW_CUSTOM_DestroyWWW(self, 0);
    WWW_CUSTOM_DestroyWWW(self, 0);
    EXPECT_EQ(nullptr, Bindings::IntPtrFieldOf(managed));
    DestroySingleObject(clip);
}

TEST_F(DownloadBindings, CachingAnswersAndItsExpirationLimit)
{
    LogCapture log;
    // Deleting and versions answer fixed values; a name climbing out of the
    // cache root cleans nothing.
    EXPECT_EQ("False,-1,False,True", CallProbe("CachingState"));
    EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    if (Caching_Get_Custom_PropReady())
    {
        EXPECT_EQ(12960000, Caching_Get_Custom_PropExpirationDelay());
    }
}

// The index lists every cache folder below the cache root that has not
// expired, in name order, with the bytes of its entries and its expiry; an
// expiry past what 32 bits hold reads as the largest they do, and an expired
// cache is deleted instead of listed. The root is shared, so the test's caches
// carry the process ID in their names. The caches are found once per process,
// at the first call: nothing before this test asks for the index.
TEST_F(DownloadBindings, TheCacheIndexListsTheLiveCachesWithTheirBytesAndExpiry)
{
    const std::string root = GetPlatformCachePath();
    ASSERT_FALSE(root.empty());
    const std::string prefix = "index-" + std::to_string(getpid()) + "-";
    const auto folder = [&](const std::string& name) { return root + "/" + prefix + name; };
    const auto write = [](const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        return bool(out);
    };
    for (const std::string& path : {folder("a") + "/entry", folder("b"), folder("old")})
        ASSERT_TRUE(CreateDirectoryRecursive(path)) << path;
    ASSERT_TRUE(write(folder("a") + "/__info", "2000000000\n"));
    ASSERT_TRUE(write(folder("a") + "/entry/blob", std::string(1234, 'x')));
    ASSERT_TRUE(write(folder("b") + "/__info", "9999999999\n"));
    ASSERT_TRUE(write(folder("old") + "/__info", "1\n"));

    // Each cache reads its entries on a thread of its own: wait until they did.
    MonoArray* first = Caching_Get_Custom_PropIndex();
    ASSERT_NE(nullptr, first);
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        bool ready = true;
        for (Cache* cache : GetGlobalCachingManager().GetCacheIndices())
            ready = ready && cache->IsReady();
        if (ready)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(prefix + "a:1234:2000000000;" + prefix + "b:0:2147483647", CallProbe("CachingIndex", DownloadText(prefix.c_str())));
    struct stat info;
    EXPECT_NE(0, stat(folder("old").c_str(), &info));
    for (const char* name : {"a", "b"})
        DeleteFileOrDirectory(folder(name));
}
