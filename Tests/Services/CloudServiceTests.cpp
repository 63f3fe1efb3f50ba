// Cloud services end to end against a loopback collector: the handler's
// folders and files, events posted as JSON blocks with their ids, the retry
// schedule on a fake clock, archives sent after a restart, and the download
// queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Services/CloudTestSupport.h"
#include "Tests/Services/CloudManagerSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackServices.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
class CloudHandlerTest : public ::testing::Test, public CloudServiceTest
{
protected:
    void SetUp() override
    {
        InstallCurlDownloads();
        server.Handle("/collect", [this](const RecordedRequest&) {
            HttpAnswer answer;
            answer.status = status.load();
            answer.body = "{}";
            return answer;
        });
    }
    void TearDown() override { UninstallCurlDownloads(); }

    CloudServiceHandler* Analytics(const std::string& project = "p1")
    {
        CloudServiceHandler* handler = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
        EXPECT_NE(nullptr, handler);
        EXPECT_TRUE(handler->Initialize(project));
        return handler;
    }

    static bool Queue(CloudServiceHandler* handler, const std::string& text, uint32_t flags = 0)
    {
        CloudEventInfo* event = new CloudEventInfo(text, flags);
        const bool queued = handler->QueueEvent(event);
        event->Release();
        return queued;
    }

    CloudServiceConfig Config(int perBlock, std::vector<int> delays = {})
    {
        CloudServiceConfig config;
        config.maxNumberOfEventInGroup = perBlock;
        config.url = server.Url("/collect");
        config.networkRetryDelays = delays;
        return config;
    }

    std::vector<RecordedRequest> Posts() const
    {
        std::vector<RecordedRequest> posts;
        for (const RecordedRequest& request : server.Requests())
            if (request.path == "/collect")
                posts.push_back(request);
        return posts;
    }

    LoopbackHttpServer server;
    std::atomic<int> status{200};
};

TEST_F(CloudHandlerTest, HandlersAndTheirFolders)
{
    CloudWebServicesManager& manager = GetCloudWebServicesManager();
    EXPECT_EQ(nullptr, manager.GetCloudService(ICloudServiceHandler::kUnknownType));
    EXPECT_EQ(nullptr, manager.GetCloudService(ICloudServiceHandler::kEndOfRange));
    CloudServiceHandler* handler = manager.GetCloudService(ICloudServiceHandler::kAnalytics);
    EXPECT_EQ(handler, manager.GetCloudService(ICloudServiceHandler::kAnalytics));

    // An application without a persistent data folder: its folders would start
    // at the file system's root, so the service stays closed.
    GetApplicationInfo().SetBundleIdentifier("");
    ASSERT_EQ("", GetPersistentDataPathApplicationSpecific());
    {
        LogCapture log;
        EXPECT_FALSE(handler->Initialize("p1"));
        EXPECT_TRUE(log.Contains("no persistent data folder"));
    }
    EXPECT_FALSE(handler->IsInitialized());
    GetApplicationInfo().SetBundleIdentifier("com.example.cloudtests");

    // A legacy folder is moved into place by the first initialisation.
    const std::string legacy = persistentFolder + "/Vezod/p1/Cloud/Analytics";
    ASSERT_TRUE(CreateDirectoryRecursive(legacy + "/ArchivedEvents/123.0000abcd"));
    ASSERT_TRUE(WriteRawFile(legacy + "/old.txt", "legacy"));
    {
        LogCapture log;
        for (const char* bad : {"", "..", "a/b", "a\\b", "../up", "x..y"})
            EXPECT_FALSE(handler->Initialize(bad)) << bad;
        EXPECT_FALSE(log.Errors().empty());
    }
    ASSERT_TRUE(handler->Initialize("p1"));
    EXPECT_FALSE(handler->Initialize("p1"));
    EXPECT_EQ(persistentFolder + "/Vezod/p1/Analytics", handler->GetServiceFolderName());
    EXPECT_EQ(persistentFolder + "/Vezod/p1/Analytics/ArchivedEvents", handler->GetArchiveFolderName());
    EXPECT_EQ("legacy", ReadRawFile(handler->GetServiceFolderName() + "/old.txt"));
    EXPECT_EQ(std::vector<std::string>{"123.0000abcd"}, SubFolders(handler->GetArchiveFolderName()));
    EXPECT_EQ(1u, manager.GetPlayerLoopHandlerCount());

    // Saved files, the empty one included; names stay inside the folder.
    std::string contents = "unchanged";
    EXPECT_TRUE(handler->SaveFile("save.json", "{\"level\":3}"));
    EXPECT_TRUE(handler->RestoreDataFile("save.json", contents));
    EXPECT_EQ("{\"level\":3}", contents);
    EXPECT_TRUE(handler->SaveFile("save.json", ""));
    EXPECT_FALSE(handler->RestoreDataFile("save.json", contents));
    EXPECT_EQ("{\"level\":3}", contents);
    EXPECT_EQ("", ReadRawFile(handler->GetServiceFolderName() + "/save.json"));
    {
        LogCapture log;
        EXPECT_FALSE(handler->SaveFile("../escape", "x"));
        EXPECT_FALSE(handler->RestoreDataFile("../../p1/Analytics/save.json", contents));
        EXPECT_FALSE(handler->SaveFileFromServer("ok.txt", "file:///etc/passwd", nullptr));
        EXPECT_FALSE(handler->SaveFileFromServer("../x", server.Url("/f"), nullptr));
    }
    EXPECT_TRUE(SubFolders(persistentFolder + "/Vezod").size() == 1);

    // Leaving play mode closes the analytics service, not the editor one.
    CloudServiceHandler* editor = manager.GetCloudService(ICloudServiceHandler::kEditorAnalytics);
    ASSERT_TRUE(editor->Initialize("p1"));
    EXPECT_EQ(persistentFolder + "/Vezod/p1/EditorAnalytics", editor->GetServiceFolderName());
    manager.OnExitPlayMode();
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_TRUE(editor->IsInitialized());
    EXPECT_FALSE(handler->SaveFile("save.json", "x"));
    CloudWebServicesUpdate();
    EXPECT_EQ(1u, manager.GetPlayerLoopHandlerCount());
}

TEST_F(CloudHandlerTest, EventsArePostedInBlocksOfTheConfiguredSize)
{
    CloudServiceHandler* handler = Analytics();
    WWWRestHeaderMap headers;
    headers.set("X-Game", "demo");
    headers.set("Content-Type", "text/plain");  // the dispatcher's own wins
    ASSERT_TRUE(handler->StartEventHandler("{\"session\":42}", 5, 1000));
    ASSERT_TRUE(handler->StartEventDispatcher(Config(2), headers));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(Queue(handler, "{\"n\":" + std::to_string(i) + "}"));
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 3 && handler->GetDataDispatcher().IsIdle() && SubFolders(handler->GetArchiveFolderName()).empty(); }));
    const std::vector<RecordedRequest> posts = Posts();
    const char* expected[] = {
        "{\"header\":{\"session\":42},\"events\":[{\"n\":1},{\"n\":2}]}",
        "{\"header\":{\"session\":42},\"events\":[{\"n\":3},{\"n\":4}]}",
        "{\"header\":{\"session\":42},\"events\":[{\"n\":5}]}",
    };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ("POST", posts[i].method);
        EXPECT_EQ(expected[i], posts[i].body);
        EXPECT_EQ(DataBlockId(expected[i]), posts[i].headers.at("data_block_id"));
        EXPECT_EQ("application/json", posts[i].headers.at("content-type"));
        EXPECT_EQ("*/*", posts[i].headers.at("accept"));
        EXPECT_EQ("demo", posts[i].headers.at("x-game"));
    }
}

TEST_F(CloudHandlerTest, FailedBlocksAreRetriedUnchangedOnTheDelaySchedule)
{
    CloudServiceHandler* handler = Analytics();
    DataDispatcher& dispatcher = handler->GetDataDispatcher();
    status.store(500);
    ASSERT_TRUE(handler->StartEventHandler("", 1, 1000));
    ASSERT_TRUE(handler->StartEventDispatcher(Config(10, {5, 30, 120}), WWWRestHeaderMap()));
    ASSERT_TRUE(Queue(handler, "{\"retry\":1}"));
    // Each failure waits the next entry, the last one over and over.
    const int waits[] = {30, 120, 120};
    for (size_t failure = 0; failure < 3; ++failure)
    {
        ASSERT_TRUE(PumpUntil([&] { return Posts().size() == failure + 1 && dispatcher.GetRetryDelay() != 0; }));
        EXPECT_EQ(waits[failure], dispatcher.GetRetryDelay());
        const double failedAt = FakeTime();
        SetFakeTime(failedAt + waits[failure] - 1);
        for (int frame = 0; frame < 20; ++frame)
            CloudWebServicesUpdate();
        EXPECT_EQ(failure + 1, Posts().size());
        SetFakeTime(failedAt + waits[failure]);
    }
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 4 && dispatcher.GetRetryDelay() != 0; }));
    // A reset shortens the wait to the first entry, counted from the failure.
    handler->ResetNetworkRetryIndex();
    EXPECT_EQ(5, dispatcher.GetRetryDelay());
    EXPECT_EQ(0u, dispatcher.GetRetryIndex());
    status.store(200);
    SetFakeTime(FakeTime() + 5);
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 5 && dispatcher.IsIdle() && SubFolders(handler->GetArchiveFolderName()).empty(); }));
    const std::vector<RecordedRequest> posts = Posts();
    for (const RecordedRequest& post : posts)
    {
        EXPECT_EQ(posts[0].body, post.body);
        EXPECT_EQ(posts[0].headers.at("data_block_id"), post.headers.at("data_block_id"));
    }
    EXPECT_EQ(0, dispatcher.GetRetryDelay());
}

// The delay each failure waits, and the index it is read at: the index moves
// on until the list's last entry, which then repeats; a list of one entry
// waits that entry every time; a negative entry retries at the next frame,
// with the clock standing still, and an entry of 0 never retries.
TEST_F(CloudHandlerTest, EachFailureWaitsItsEntryAndTheLastRepeats)
{
    struct Case
    {
        const char* name;
        std::vector<int> delays;
        std::vector<int> waits;         // per failure
        std::vector<uint32_t> indices;  // per failure
    };
    const Case cases[] = {
        {"three entries", {5, 30, 120}, {30, 120, 120, 120}, {1, 2, 2, 2}},
        {"one entry", {7}, {7, 7, 7}, {0, 0, 0}},
        {"a last entry of 0", {5, 0}, {0}, {1}},
        {"a negative last entry", {5, -1}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloudServiceHandler* handler = Analytics(std::string("retry") + std::to_string(&c - cases));
        DataDispatcher& dispatcher = handler->GetDataDispatcher();
        status.store(503);
        const size_t before = Posts().size();
        ASSERT_TRUE(handler->StartEventHandler("", 1, 1000));
        ASSERT_TRUE(handler->StartEventDispatcher(Config(10, c.delays), WWWRestHeaderMap()));
        ASSERT_TRUE(Queue(handler, "{\"retry\":2}"));
        if (c.waits.empty())
        {
            ASSERT_TRUE(PumpUntil([&] { return Posts().size() >= before + 4; }));
            EXPECT_EQ(1u, dispatcher.GetRetryIndex());
        }
        for (size_t failure = 0; failure < c.waits.size(); ++failure)
        {
            const int wait = c.waits[failure];
            const size_t posted = before + failure + 1;
            // The failure is in once the post was answered and its delay set.
            ASSERT_TRUE(PumpUntil(
                [&] { return Posts().size() == posted && dispatcher.GetRetryIndex() == c.indices[failure] && dispatcher.GetRetryDelay() == wait; }, 10.0))
                << "failure " << failure << ": index " << dispatcher.GetRetryIndex() << ", delay " << dispatcher.GetRetryDelay();
            const double failedAt = FakeTime();
            // Not a second early; never for a delay of 0.
            SetFakeTime(failedAt + (wait > 0 ? wait - 1 : 100000));
            for (int frame = 0; frame < 20; ++frame)
                CloudWebServicesUpdate();
            EXPECT_EQ(posted, Posts().size()) << "failure " << failure;
            SetFakeTime(failedAt + wait);
        }
        status.store(200);
        EXPECT_TRUE(handler->CloseService());
    }
}

TEST_F(CloudHandlerTest, AnEmptyDelayListWaitsSixtySeconds)
{
    CloudServiceHandler* handler = Analytics();
    status.store(404);
    ASSERT_TRUE(handler->StartEventHandler("", 1, 1000));
    ASSERT_TRUE(handler->StartEventDispatcher(Config(1), WWWRestHeaderMap()));
    ASSERT_TRUE(Queue(handler, "{\"x\":1}"));
    ASSERT_TRUE(PumpUntil([&] { return handler->GetDataDispatcher().GetRetryDelay() != 0; }));
    EXPECT_EQ(60, handler->GetDataDispatcher().GetRetryDelay());
    // Nothing was lost: the folder waits for the retry.
    EXPECT_EQ(1u, SubFolders(handler->GetArchiveFolderName()).size());
}

TEST_F(CloudHandlerTest, ArchivedEventsAreSentAfterARestart)
{
    std::string folder;
    {
        CloudServiceHandler* handler = Analytics();
        folder = handler->GetArchiveFolderName();
        ASSERT_TRUE(handler->StartEventHandler("{\"run\":1}", 2, 1000));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(Queue(handler, "{\"i\":" + std::to_string(i) + "}"));
        ASSERT_TRUE(handler->StopEventHandler());
        ASSERT_TRUE(handler->CloseService());
    }
    // Three containers: two full ones and the one Stop closed.
    const std::vector<std::string> archived = SubFolders(folder);
    ASSERT_EQ(3u, archived.size());
    for (const std::string& name : archived)
        EXPECT_EQ("{\"run\":1}", ReadRawFile(folder + "/" + name + "/s"));
    // A folder that cannot be read is deleted without a post.
    ASSERT_TRUE(CreateDirectoryRecursive(folder + "/1.00000000"));

    cloudtest::DropManager();
    cloudtest::MakeManager();
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->StartEventDispatcher(Config(10), WWWRestHeaderMap()));
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 3 && handler->GetDataDispatcher().IsIdle() && SubFolders(folder).empty(); }));
    std::vector<std::string> bodies;
    for (const RecordedRequest& post : Posts())
        bodies.push_back(post.body);
    std::sort(bodies.begin(), bodies.end());
    const std::vector<std::string> expected = {
        "{\"header\":{\"run\":1},\"events\":[{\"i\":0},{\"i\":1}]}",
        "{\"header\":{\"run\":1},\"events\":[{\"i\":2},{\"i\":3}]}",
        "{\"header\":{\"run\":1},\"events\":[{\"i\":4}]}",
    };
    EXPECT_EQ(expected, bodies);
}

// A sent folder leaves the archive folder by a rename and is deleted beside it,
// so the next block does not wait for the deletion; what a crashed run left
// there is deleted by the next start and never sent. Where the removal folder
// cannot be made, the sent folder is deleted in place.
TEST_F(CloudHandlerTest, SentFoldersAreDeletedOutsideTheArchiveFolder)
{
    struct Case
    {
        const char* name;
        bool blockRemovalFolder;
    };
    const Case cases[] = {{"removal folder", false}, {"removal folder blocked by a file", true}};
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string project = "sent" + std::to_string(run++);
        const std::string archive = persistentFolder + "/Vezod/" + project + "/Analytics/ArchivedEvents";
        const std::string removal = archive + ".removing";
        const std::string crashed = removal + "/5.0000abcd";
        if (c.blockRemovalFolder)
        {
            ASSERT_TRUE(CreateDirectoryRecursive(archive));
            ASSERT_TRUE(WriteRawFile(removal, "not a folder"));
        }
        else
        {
            ASSERT_TRUE(CreateDirectoryRecursive(crashed));
            ASSERT_TRUE(WriteRawFile(crashed + "/e", "{\"left\":1}\n"));
            ASSERT_TRUE(WriteRawFile(crashed + "/s", "{\"run\":0}"));
        }
        const size_t before = Posts().size();
        CloudServiceHandler* handler = Analytics(project);
        ASSERT_EQ(archive, handler->GetArchiveFolderName());
        EXPECT_EQ(removal, handler->GetDataDispatcher().GetSentFolderRemover().GetRemovalFolder());
        ASSERT_TRUE(handler->StartEventHandler("{\"run\":1}", 2, 1000));
        ASSERT_TRUE(handler->StartEventDispatcher(Config(2), WWWRestHeaderMap()));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(Queue(handler, "{\"i\":" + std::to_string(i) + "}"));
        ASSERT_TRUE(PumpUntil([&] {
            return Posts().size() == before + 3 && handler->GetDataDispatcher().IsIdle() && SubFolders(archive).empty() &&
                   SubFolders(removal).empty();
        }));
        std::vector<std::string> bodies;
        for (size_t i = before; i < Posts().size(); ++i)
            bodies.push_back(Posts()[i].body);
        // Folders on disk go in the order the file system lists them.
        std::sort(bodies.begin(), bodies.end());
        const std::vector<std::string> expected = {
            "{\"header\":{\"run\":1},\"events\":[{\"i\":0},{\"i\":1}]}",
            "{\"header\":{\"run\":1},\"events\":[{\"i\":2},{\"i\":3}]}",
            "{\"header\":{\"run\":1},\"events\":[{\"i\":4},{\"i\":5}]}",
        };
        EXPECT_EQ(expected, bodies);
        EXPECT_EQ(c.blockRemovalFolder, IsFileCreated(removal));
        ASSERT_TRUE(handler->CloseService());
    }
}

TEST_F(CloudHandlerTest, DownloadsRunOneAfterAnother)
{
    HttpAnswer first;
    first.body = "one";
    first.headers = {{"ETag", "e1"}};
    first.chunkSize = 1;
    first.chunkDelayMs = 20;
    server.Answer("/one", first);
    HttpAnswer second;
    second.body = "two";
    second.headers = {{"ETag", "e2"}};
    server.Answer("/two", second);
    CloudServiceHandler* handler = Analytics();
    struct Listener : ICloudServiceHandlerListener
    {
        void OnSaveFileFromServerDone(const std::string& fileName, const std::string& etag, bool changed, uint32_t status) override
        {
            done.push_back(fileName + "," + etag + "," + (changed ? "changed" : "same") + "," + std::to_string(status));
        }
        void OnRestoreDataFileDone(void*, const std::string&, bool) override {}
        std::vector<std::string> done;
    } listener;
    handler->SetICloudServiceHandlerListener(&listener);
    WWWRestHeaderMap sameTag;
    sameTag.set("If-None-Match", "e2");
    ASSERT_TRUE(handler->SaveFileFromServer("a.txt", server.Url("/one"), nullptr));
    ASSERT_TRUE(handler->SaveFileFromServer("b.txt", server.Url("/two"), &sameTag));
    ASSERT_TRUE(PumpUntil([&] { return listener.done.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"a.txt,e1,changed,200", "b.txt,e2,same,200"}), listener.done);
    // The second request started only after the first was reported.
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/one", requests[0].path);
    EXPECT_EQ("one", ReadRawFile(handler->GetServiceFolderName() + "/a.txt"));
    EXPECT_EQ("two", ReadRawFile(handler->GetServiceFolderName() + "/b.txt"));
    EXPECT_EQ(0u, handler->GetDownloadQueueSize());
    handler->SetICloudServiceHandlerListener(nullptr);
}

// An asynchronous restore reads the file on the service's job worker and hands
// the request, the bytes and the outcome to the listener there; the job's
// reference goes back when it is done.
TEST_F(CloudHandlerTest, AnAsynchronousRestoreTellsTheListener)
{
    struct Listener : ICloudServiceHandlerListener
    {
        void OnSaveFileFromServerDone(const std::string&, const std::string&, bool, uint32_t) override {}
        void OnRestoreDataFileDone(void* request, const std::string& contents, bool success) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            results.push_back(std::string(request != nullptr ? "" : "no request ") + (success ? "ok:" : "failed:") + contents);
        }
        std::vector<std::string> Results()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return results;
        }
        std::mutex mutex;
        std::vector<std::string> results;
    } listener;

    CloudServiceHandler* handler = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, handler);
    handler->SetICloudServiceHandlerListener(&listener);
    EXPECT_FALSE(handler->RestoreDataFileAsync("saved.txt")) << "not before the service is initialised";
    ASSERT_TRUE(handler->Initialize("p1"));
    ASSERT_TRUE(handler->SaveFile("saved.txt", std::string("level 3\0end", 11)));
    ASSERT_TRUE(handler->SaveFile("empty.txt", ""));
    // One file that holds bytes, an empty one, one that is not there and a name
    // that is not one folder entry: each is answered, in order.
    {
        LogCapture log;
        for (const char* name : {"saved.txt", "empty.txt", "missing.txt", "../saved.txt"})
            EXPECT_TRUE(handler->RestoreDataFileAsync(name)) << name;
        ASSERT_TRUE(PumpUntil([&] { return listener.Results().size() == 4 && handler->GetReferenceCount() == 1; }));
    }
    EXPECT_EQ((std::vector<std::string>{std::string("ok:level 3\0end", 14), "failed:", "failed:", "failed:"}), listener.Results());
    handler->SetICloudServiceHandlerListener(nullptr);
}

// A restore still running while its service stops, after every other
// reference went (here the manager's own): the job's reference is the last,
// and giving it back frees the handler, on the main thread's next frame (the
// worker cannot free the service whose close is waiting for it).
TEST_F(CloudHandlerTest, ARestoreRunningWhileItsServiceStopsGivesBackTheLastReference)
{
    struct Listener : ICloudServiceHandlerListener
    {
        void OnSaveFileFromServerDone(const std::string&, const std::string&, bool, uint32_t) override {}
        void OnRestoreDataFileDone(void*, const std::string& contents, bool success) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            result = success ? contents : "failed";
            entered = true;
            changed.notify_all();
            // Until the service has begun to close.
            for (int i = 0; i < 60000 && handler->IsInitialized(); ++i)
                changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        CloudServiceHandler* handler = nullptr;
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        std::string result;
    } listener;

    CloudServiceHandler* handler = Analytics();
    listener.handler = handler;
    handler->SetICloudServiceHandlerListener(&listener);
    ASSERT_TRUE(handler->SaveFile("saved.txt", std::string("level 4")));
    ASSERT_TRUE(handler->RestoreDataFileAsync("saved.txt"));
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        ASSERT_TRUE(listener.changed.wait_for(lock, std::chrono::seconds(60), [&] { return listener.entered; }));
    }
    EXPECT_EQ("level 4", listener.result);
    EXPECT_EQ(2, handler->GetReferenceCount());
    handler->Release();
    // Closing waits for the job, which gives back the last reference.
    EXPECT_TRUE(handler->CloseService());
    // The handler must not be touched from here on: the next frame frees it.
    CloudWebServicesUpdate();
    CloudServiceHandler* fresh = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1, fresh->GetReferenceCount()) << "the old handler is still the manager's, with no reference left";
    EXPECT_FALSE(fresh->IsInitialized());
}

TEST_F(CloudHandlerTest, ADownloadWithoutATransportEndsAndTheQueueMovesOn)
{
    HttpAnswer answer;
    answer.body = "later";
    server.Answer("/later", answer);
    CloudServiceHandler* handler = Analytics();
    struct Listener : ICloudServiceHandlerListener
    {
        void OnSaveFileFromServerDone(const std::string& fileName, const std::string&, bool, uint32_t status) override
        {
            done.push_back(fileName + "," + std::to_string(status));
        }
        void OnRestoreDataFileDone(void*, const std::string&, bool) override {}
        std::vector<std::string> done;
    } listener;
    handler->SetICloudServiceHandlerListener(&listener);
    UninstallCurlDownloads();
    ASSERT_TRUE(handler->SaveFileFromServer("first.txt", server.Url("/later"), nullptr));
    InstallCurlDownloads();
    ASSERT_TRUE(handler->SaveFileFromServer("second.txt", server.Url("/later"), nullptr));
    ASSERT_TRUE(PumpUntil([&] { return listener.done.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"first.txt,0", "second.txt,200"}), listener.done);
    handler->SetICloudServiceHandlerListener(nullptr);
}

TEST_F(CloudHandlerTest, ReleasingTheLastReferenceClosesTheService)
{
    CloudServiceHandler* handler = Analytics();
    handler->Retain();
    EXPECT_EQ(2, handler->GetReferenceCount());
    handler->Release();
    EXPECT_TRUE(handler->IsInitialized());
    handler->Release();  // the map's reference: the handler leaves the map
    CloudServiceHandler* fresh = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, fresh);
    EXPECT_FALSE(fresh->IsInitialized());
    EXPECT_EQ(0u, GetCloudWebServicesManager().GetPlayerLoopHandlerCount());
}

// The manager is the project's global manager of its context slot: leaving
// play mode and a script-domain reload close the services scripts opened, the
// frame hook reaches it through the slot, and destroying it closes what is
// open and empties the slot.
TEST_F(CloudHandlerTest, TheManagerIsTheGlobalManagerOfItsSlot)
{
    EXPECT_EQ(kGlobalGameManagerClassID, Object::ClassIDToRTTI(kCloudWebServicesManagerClassID)->base->classID);
    EXPECT_STREQ("CloudWebServicesManager", Object::ClassIDToString(kCloudWebServicesManagerClassID));
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kCloudWebServicesManager), GetCloudWebServicesManagerPtr());
    EXPECT_EQ(&CloudWebServicesUpdate, gPlayerLoopCallbacks.CloudWebServicesUpdate);

    struct Case
    {
        const char* name;
        void (*notify)();
    };
    const Case cases[] = {
        {"leaving play mode", [] { GlobalCallbacks::Get().exitPlayMode.Invoke(); }},
        {"a script-domain reload", [] { GlobalCallbacks::Get().scriptDomainReloaded.Invoke(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloudServiceHandler* handler = Analytics();
        ASSERT_TRUE(handler->IsInitialized());
        c.notify();
        EXPECT_FALSE(handler->IsInitialized());
    }

    // The frame hook runs the handlers of the slot's manager.
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->StartEventHandler("{}", 1, 1000));
    ASSERT_TRUE(handler->StartEventDispatcher(Config(1), WWWRestHeaderMap()));
    ASSERT_TRUE(Queue(handler, "{\"a\":1}"));
    ASSERT_TRUE(PumpUntil([&] { return Posts().size() == 1 && handler->GetDataDispatcher().IsIdle(); }));

    cloudtest::DropManager();
    EXPECT_EQ(nullptr, GetManagerFromContext(ManagerContext::kCloudWebServicesManager));
    EXPECT_EQ(nullptr, GetCloudWebServicesManagerPtr());
    gPlayerLoopCallbacks.CloudWebServicesUpdate();
    cloudtest::MakeManager();
}
}  // namespace

namespace
{
// The collector of Tools/LoopbackServices recomputes every block's id with its
// own SpookyHash (Python) and keeps the bodies as received.
TEST_F(CloudHandlerTest, TheLoopbackCollectorReceivesTheBlocksWithTheirIds)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty());
    CloudServiceHandler* handler = Analytics();
    CloudServiceConfig config;
    config.maxNumberOfEventInGroup = 2;
    config.url = services.Url() + "/collect";
    ASSERT_TRUE(handler->StartEventHandler("{\"session\":\"s\"}", 3, 1000));
    ASSERT_TRUE(handler->StartEventDispatcher(config, WWWRestHeaderMap()));
    // A block above the short-hash length too, so both halves of the hash run.
    const std::string longText = "{\"long\":\"" + std::string(400, 'x') + "\"}";
    for (const std::string& text : {std::string("{\"a\":1}"), std::string("{\"b\":[1,2]}"), longText})
        ASSERT_TRUE(Queue(handler, text));
    std::string received;
    ASSERT_TRUE(PumpUntil([&] {
        received = services.Get("/received");
        return received.find(std::string(400, 'x')) != std::string::npos && handler->GetDataDispatcher().IsIdle();
    }));
    const std::string first = "{\"header\":{\"session\":\"s\"},\"events\":[{\"a\":1},{\"b\":[1,2]}]}";
    const std::string second = "{\"header\":{\"session\":\"s\"},\"events\":[" + longText + "]}";
    // The collector's JSON escapes the bodies' quotes.
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '"' ? std::string("\\\"") : std::string(1, c);
        return out;
    };
    EXPECT_NE(std::string::npos, received.find("\"body\": \"" + escaped(first) + "\", \"data_block_id\": \"" + DataBlockId(first) + "\", \"id_ok\": true"))
        << received;
    EXPECT_NE(std::string::npos, received.find("\"body\": \"" + escaped(second) + "\", \"data_block_id\": \"" + DataBlockId(second) + "\", \"id_ok\": true"))
        << received;
    EXPECT_EQ(std::string::npos, received.find("\"id_ok\": false")) << received;
}
}  // namespace
