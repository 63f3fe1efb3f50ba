// The session event pipeline on its real job worker: containers closing by
// count, flag, time-out and stop, the archive folders and their files, reading
// them back, and the JSON data blocks.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Files/File.h"
#include "Runtime/Services/Cloud/CloudJobScheduler.h"
#include "Runtime/Services/Cloud/SessionEvents.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Services/CloudTestSupport.h"

namespace
{
// The callbacks append under the mutex, because they arrive from the event pipeline's worker while
// the test runs on its own thread. The tests read both vectors without the lock, so they must do
// so only after Drain() has returned.
class RecordingListener : public ISessionContainerListener
{
public:
    void OnSessionContainerArchived(SessionContainer* container) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        archived.push_back(container->archiveName);
    }
    void OnSessionContainerArchivedAndReady(SessionContainer* container) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string lines;
        // The texts are flattened into the record here, so that it does not depend on what happens
        // to the container after the callback: two events give "name=text1;text2;".
        for (size_t i = 0; i < container->events.Count(); ++i)
            lines += container->events.At(i)->text + ";";
        ready.push_back(container->archiveName + "=" + lines);
        // A held container is not handed out for new events, which is how a test can use up all of
        // them.
        if (hold)
            container->held = true;
    }
    std::mutex mutex;
    std::vector<std::string> archived, ready;
    bool hold = false;
};

// The seconds part of each data id. No test moves it, so containers closed in one test all fall
// into the same second.
std::atomic<uint32_t> s_SystemTime{1700000000};
uint32_t FakeSystemTime()
{
    return s_SystemTime.load();
}

// Gives each test a real scheduler and a manager over a scratch folder of its own. Members are
// destroyed from the last to the first, so the manager goes before the scheduler and the folder it
// was initialized with.
class SessionEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        SetCloudSystemTime(&FakeSystemTime);
        ASSERT_TRUE(scheduler.Initialize());
        ASSERT_TRUE(manager.Initialize(scratch.Path(), &scheduler));
        manager.SetListener(&listener);
    }
    void TearDown() override
    {
        // The scheduler is closed first, so that the worker is finished while the fake time is
        // still installed.
        scheduler.Close();
        SetCloudSystemTime(nullptr);
    }

    // Waits until every job scheduled so far has run.
    void Drain()
    {
        // A marker job is queued behind the earlier ones and sets this flag. That proves they have
        // run only because jobs run in the order they were scheduled.
        std::atomic<bool> done{false};
        scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &done);
        // The deadline turns a stuck worker into a failed assertion instead of a test that never
        // ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(done.load());
    }

    // Returns what QueueEvent() said. The creator's reference is dropped in either case, so the
    // manager must hold a reference of its own for an event it keeps, and a refused event is freed
    // here.
    bool Queue(const std::string& text, uint32_t flags = 0)
    {
        CloudEventInfo* event = new CloudEventInfo(text, flags);
        const bool queued = manager.QueueEvent(event);
        event->Release();
        return queued;
    }

    ScratchFolder scratch;
    CloudJobScheduler scheduler;
    SessionEventManager manager;
    RecordingListener listener;
};

TEST_F(SessionEventTest, AContainerClosesAtItsCountAndIsArchivedIntoItsFolder)
{
    EXPECT_FALSE(Queue("{\"refused\":1}"));  // stopped: refused
    // The arguments are the header text, the number of events that closes a container and the
    // time-out in seconds. The time-out is far off here, so only the count of 3 can close one.
    ASSERT_TRUE(manager.Start("{\"session\":7}", 3, 1000));
    for (const char* text : {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}", "{\"d\":4}"})
        ASSERT_TRUE(Queue(text));
    Drain();
    ASSERT_EQ(1u, listener.ready.size());
    const std::vector<std::string> folders = SubFolders(scratch.Path());
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(folders[0] + "={\"a\":1};{\"b\":2};{\"c\":3};", listener.ready[0]);
    // The events file has one text per line, each ended by a line feed, and no flags prefix for
    // these flags-0 events. The header file holds the bare text without a line feed.
    EXPECT_EQ("{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n", ReadRawFile(scratch / folders[0] + "/e"));
    EXPECT_EQ("{\"session\":7}", ReadRawFile(scratch / folders[0] + "/s"));
    // "%llu.%08x": the data id, then the low 32 bits of the header's hash.
    const size_t dot = folders[0].find('.');
    ASSERT_NE(std::string::npos, dot);
    EXPECT_EQ(8u, folders[0].size() - dot - 1);
    // With data id 0 the name is "0." and eight hex digits. Dropping the "0" leaves the dot and
    // the hash, the same part that substr(dot) cuts from the folder's name.
    EXPECT_EQ(folders[0].substr(dot), SessionContainer::FormatArchiveName(0, "{\"session\":7}").substr(1));
    // The data id is the seconds times 100000 plus a counter, so dividing by 100000 gives the
    // seconds back: 170000000000000 and 170000000000007 both give 1700000000. std::stoull() would
    // stop at the dot by itself.
    EXPECT_EQ(0u, std::stoull(folders[0].substr(0, dot)) / 100000 - 1700000000u);
    // The fourth event opened the next container, which is still open.
    EXPECT_NE(SessionEventManager::kNoActiveContainer, manager.GetActiveContainerIndex());
    EXPECT_EQ(1u, manager.GetContainer(manager.GetActiveContainerIndex()).events.Count());
}

TEST_F(SessionEventTest, FlagsCloseOrArchiveAtOnce)
{
    // A count of 100 and a time-out of 1000 seconds stay out of reach, so whatever closes or
    // archives here is due to the flags.
    ASSERT_TRUE(manager.Start("", 100, 1000));
    ASSERT_TRUE(Queue("{\"first\":1}", kCloudEventFlagCacheImmediately));
    Drain();
    // Archived with its first event: the dispatcher is told to skip the folder.
    ASSERT_EQ(1u, listener.archived.size());
    EXPECT_EQ(std::vector<std::string>{listener.archived[0]}, SubFolders(scratch.Path()));
    // The event has flags other than 0, so its line starts with them in parentheses.
    EXPECT_EQ("(2){\"first\":1}\n", ReadRawFile(scratch / listener.archived[0] + "/e"));
    EXPECT_TRUE(listener.ready.empty());
    ASSERT_TRUE(Queue("{\"now\":1}", kCloudEventFlagHighPriority));
    Drain();
    ASSERT_EQ(1u, listener.ready.size());
    // The second event went into the same container, which had stayed open after its first
    // archive. The ready call therefore carries the earlier archive's name and both events.
    EXPECT_EQ(listener.archived[0] + "={\"first\":1};{\"now\":1};", listener.ready[0]);
    EXPECT_EQ(SessionEventManager::kNoActiveContainer, manager.GetActiveContainerIndex());
}

TEST_F(SessionEventTest, TheTimeOutCountsFromTheFirstFrameThatSeesTheTimer)
{
    CloudServiceTest clock;
    ASSERT_TRUE(manager.Start("", 100, 5));
    ASSERT_TRUE(Queue("{\"e\":1}"));
    // The event must have reached its container before the first frame below, or that frame would
    // find no timer to start.
    Drain();
    CloudServiceTest::SetFakeTime(2000.0);
    manager.PlayerLoopHandler();  // starts counting
    // 4.9 seconds after the first frame is still short of the time-out of 5. At 2005.0 exactly 5
    // seconds have passed, and that is enough: the limit itself counts as timed out.
    CloudServiceTest::SetFakeTime(2004.9);
    manager.PlayerLoopHandler();
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    CloudServiceTest::SetFakeTime(2005.0);
    manager.PlayerLoopHandler();
    Drain();
    ASSERT_EQ(1u, listener.ready.size());
    EXPECT_EQ(SessionEventManager::kNoActiveContainer, manager.GetActiveContainerIndex());
}

TEST_F(SessionEventTest, StopArchivesTheOpenContainerWithoutTellingTheListener)
{
    ASSERT_TRUE(manager.Start("{\"s\":1}", 100, 1000));
    // 50 events stay below the count of 100 and no frame is run, so only Stop() can close this
    // container.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    // Stop() comes right after the queueing, without a Drain(), so events may still be waiting for
    // the worker. The file must hold all 50 in their order all the same.
    ASSERT_TRUE(manager.Stop());
    EXPECT_FALSE(Queue("{\"late\":1}"));
    Drain();
    EXPECT_TRUE(listener.ready.empty());
    const std::vector<std::string> folders = SubFolders(scratch.Path());
    ASSERT_EQ(1u, folders.size());
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "{\"n\":" + std::to_string(i) + "}\n";
    EXPECT_EQ(expected, ReadRawFile(scratch / folders[0] + "/e"));
    // Every event job that was counted when queued must have been counted off again.
    EXPECT_EQ(0, manager.GetPendingEventJobs());
}

TEST_F(SessionEventTest, WithAllFourContainersHeldAnEventIsDropped)
{
    listener.hold = true;
    ASSERT_TRUE(manager.Start("", 1, 1000));
    // With a count of 1 each event fills a container by itself. The first four are closed and held
    // by the listener, so the fifth finds none free. QueueEvent() still returns true for it; the
    // loss shows only in the four ready calls and four folders.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    Drain();
    EXPECT_EQ(4u, listener.ready.size());
    EXPECT_EQ(4u, SubFolders(scratch.Path()).size());
    uint32_t index;
    EXPECT_FALSE(manager.GetUnusedSessionContainer(index));
}

TEST_F(SessionEventTest, ContainersOfOneSecondGetDataIdsApartByTheFolderCounter)
{
    // The clock stands still and the count is 1, so two containers are made in the same second and
    // only the counter can tell their names apart.
    ASSERT_TRUE(manager.Start("", 1, 1000));
    ASSERT_TRUE(Queue("{\"a\":1}"));
    ASSERT_TRUE(Queue("{\"b\":1}"));
    Drain();
    const std::vector<std::string> folders = SubFolders(scratch.Path());
    ASSERT_EQ(2u, folders.size());
    // Parsing stops at the dot, which leaves the data ids. The difference below is unsigned, so it
    // relies on SubFolders() listing the lower id first.
    const uint64_t first = std::stoull(folders[0]), second = std::stoull(folders[1]);
    EXPECT_EQ(1u, second - first);
    EXPECT_EQ(1700000000u, first / 100000);
}

// The flags and text of one event, used both as input for containers and as the expected result of
// reading a file back.
struct RestoredEvent
{
    uint32_t flags;
    std::string text;
};

// Puts the bytes into the folder's "e" file, replacing those of the case before, and reads them
// through a buffer of the given size. If the file cannot be opened the result is empty, which
// fails each case that expects events.
std::vector<RestoredEvent> RestoreLines(const std::string& folder, const std::string& bytes, size_t bufferSize)
{
    WriteRawFile(folder + "/e", bytes);
    File file;
    SessionEventQueue queue;
    std::vector<char> buffer(bufferSize);
    if (file.Open(folder + "/e", kFilePermissionRead))
        queue.RestoreFromFile(file, buffer.data(), buffer.size());
    std::vector<RestoredEvent> events;
    for (size_t i = 0; i < queue.Count(); ++i)
        events.push_back({queue.At(i)->flags, queue.At(i)->text});
    return events;
}

TEST_F(SessionEventTest, EventsFilesReadBackLineByLine)
{
    struct Case
    {
        const char* bytes;
        std::vector<RestoredEvent> events;
    };
    // Only digits between parentheses at the start of a line are flags, and only once: "(12)(3)x"
    // gives flags 12 and the text "(3)x", while "(x)y" and "(4" stay text. A prefix with nothing
    // after it is an event with empty text, but a blank line is none. A last line without its line
    // feed is dropped as cut off.
    const Case cases[] = {
        {"(2){\"a\":1}\n{\"b\":2}\n(x)y\n", {{2, "{\"a\":1}"}, {0, "{\"b\":2}"}, {0, "(x)y"}}},
        {"(7)\n", {{7, ""}}},
        {"\n\n{\"a\":1}\n\n", {{0, "{\"a\":1}"}}},
        {"{\"a\":1}\n{\"cut", {{0, "{\"a\":1}"}}},
        {"(12)(3)x\n(4\n)5\n", {{12, "(3)x"}, {0, "(4"}, {0, ")5"}}},
        {"", {}},
    };
    // Buffers of 3 bytes and 1 byte split lines and flags prefixes across reads, and the result
    // must not depend on where a read ends.
    for (size_t bufferSize : {size_t(2048), size_t(3), size_t(1)})
        for (const Case& c : cases)
        {
            const std::vector<RestoredEvent> events = RestoreLines(scratch.Path(), c.bytes, bufferSize);
            // The loop below indexes both lists by one counter, so different sizes must end the
            // test first.
            ASSERT_EQ(c.events.size(), events.size()) << c.bytes << " buffer " << bufferSize;
            for (size_t i = 0; i < events.size(); ++i)
            {
                EXPECT_EQ(c.events[i].flags, events[i].flags) << c.bytes;
                EXPECT_EQ(c.events[i].text, events[i].text) << c.bytes;
            }
        }
}

TEST_F(SessionEventTest, ArchivedContainersRestoreTheirEventsAndHeader)
{
    // The container is used by itself, with no manager or worker, so Archive() and Restore() run
    // on this thread.
    SessionContainer container;
    container.archiveFolder = scratch.Path();
    container.header.text = "{\"h\":1}";
    // A flags-0 text that looks like a flags prefix keeps its flags 0; a text
    // with a line feed comes back as two events.
    const RestoredEvent written[] = {{0, "(5)looks flagged"}, {3, "{\"f\":3}"}, {0, "two\nlines"}, {0, "(x)plain"}};
    for (const RestoredEvent& event : written)
    {
        CloudEventInfo* info = new CloudEventInfo(event.text, event.flags);
        container.AddEvent(info);
        info->Release();
    }
    ASSERT_TRUE(container.Archive());
    EXPECT_FALSE(container.dirty);
    // The written "(0)" protects a flags-0 text that starts with a number in parentheses: reading
    // takes that prefix off and leaves "(5)looks flagged". "(x)plain" cannot be mistaken for flags
    // and is written as it is.
    EXPECT_EQ("(0)(5)looks flagged\n(3){\"f\":3}\ntwo\nlines\n(x)plain\n", ReadRawFile(scratch / container.archiveName + "/e"));

    SessionContainer restored;
    restored.archiveFolder = scratch.Path();
    char buffer[2048];
    ASSERT_TRUE(restored.Restore(container.archiveName, buffer, sizeof(buffer)));
    EXPECT_EQ("{\"h\":1}", restored.header.text);
    const RestoredEvent expected[] = {{0, "(5)looks flagged"}, {3, "{\"f\":3}"}, {0, "two"}, {0, "lines"}, {0, "(x)plain"}};
    ASSERT_EQ(5u, restored.events.Count());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i].flags, restored.events.At(i)->flags);
        EXPECT_EQ(expected[i].text, restored.events.At(i)->text);
    }
    SessionContainer missing;
    missing.archiveFolder = scratch.Path();
    EXPECT_FALSE(missing.Restore("no-such-folder", buffer, sizeof(buffer)));
    // Without a buffer Restore() may return either result, but it must not claim success and
    // deliver events.
    EXPECT_FALSE(missing.Restore(container.archiveName, nullptr, 0) && missing.events.Count() > 0);
}

// A container archived again after a block went out: its files are replaced
// and keep only what is left, never a tail of the longer first write.
TEST_F(SessionEventTest, ArchivingAgainReplacesTheFilesWithTheEventsLeft)
{
    SessionContainer container;
    container.archiveFolder = scratch.Path();
    container.header.text = "{\"session\":\"a much longer header than the second\"}";
    for (const char* text : {"{\"first\":1}", "{\"second\":2}", "{\"third\":3}"})
    {
        CloudEventInfo* info = new CloudEventInfo(text, 0);
        container.AddEvent(info);
        info->Release();
    }
    ASSERT_TRUE(container.Archive());
    // Taken before the header changes. The second archive is looked for at this same path, so a
    // container keeps its name although the name carries the hash of the first header.
    const std::string folder = scratch / container.archiveName;
    EXPECT_EQ("{\"first\":1}\n{\"second\":2}\n{\"third\":3}\n", ReadRawFile(folder + "/e"));

    // Takes away the two oldest events, so only the third is left for the next archive.
    container.PurgeEvents(2);
    container.header.text = "{\"s\":2}";
    ASSERT_TRUE(container.Archive());
    EXPECT_EQ("{\"third\":3}\n", ReadRawFile(folder + "/e"));
    EXPECT_EQ("{\"s\":2}", ReadRawFile(folder + "/s"));
}

// A container archived again when its new events file cannot be written (here
// a file size limit stands for a full disk): the events archived before stay
// on disk whole, the archive says it failed and the container stays dirty; the
// next archive that can write puts every event in place.
TEST_F(SessionEventTest, ArchivingAgainThatCannotWriteKeepsTheEventsArchivedBefore)
{
    SessionContainer container;
    container.archiveFolder = scratch.Path();
    container.header.text = "{\"s\":1}";
    // The container takes a reference of its own in AddEvent(), so the creator's is released here.
    auto add = [&](const std::string& text) {
        CloudEventInfo* info = new CloudEventInfo(text, 0);
        container.AddEvent(info);
        info->Release();
    };
    for (const char* text : {"{\"first\":1}", "{\"second\":2}", "{\"third\":3}"})
        add(text);
    ASSERT_TRUE(container.Archive());
    const std::string folder = scratch / container.archiveName;
    const std::string archived = "{\"first\":1}\n{\"second\":2}\n{\"third\":3}\n";
    ASSERT_EQ(archived, ReadRawFile(folder + "/e"));

    // Each of these lines is 53 bytes with its line feed, 10,600 in all, so the new file is sure
    // to pass the limit of 1,024, while the 37 bytes archived before would fit.
    for (int i = 0; i < 200; ++i)
        add("{\"later\":\"" + std::string(40, char('a' + i % 26)) + "\"}");
    {
        // Writes past 1,024 bytes fail (EFBIG) instead of raising SIGXFSZ.
        void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &previous));
        // Only the soft limit is lowered. The hard limit is kept, so the process may raise the
        // soft one again afterwards.
        rlimit limited = previous;
        limited.rlim_cur = 1024;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
        // The result is kept and checked only after the limit and the signal handler are back,
        // because both apply to the whole process, including the test's own output files.
        const bool archivedAgain = container.Archive();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(archivedAgain);
    }
    EXPECT_TRUE(container.dirty);
    EXPECT_EQ(archived, ReadRawFile(folder + "/e")) << "the archived events were lost";
    SessionContainer restored;
    restored.archiveFolder = scratch.Path();
    char buffer[2048];
    ASSERT_TRUE(restored.Restore(container.archiveName, buffer, sizeof(buffer)));
    EXPECT_EQ(3u, restored.events.Count());

    ASSERT_TRUE(container.Archive());
    EXPECT_FALSE(container.dirty);
    // Restoring into the same object replaces the 3 events it held: the count is 3 + 200 = 203,
    // not 206.
    ASSERT_TRUE(restored.Restore(container.archiveName, buffer, sizeof(buffer)));
    EXPECT_EQ(203u, restored.events.Count());
    EXPECT_FALSE(IsFileCreated(folder + "/e.new")) << "no new file is left behind";
    EXPECT_FALSE(IsFileCreated(folder + "/s.new"));
}

TEST_F(SessionEventTest, JsonDataBlocks)
{
    struct Case
    {
        const char* header;
        std::vector<RestoredEvent> events;
        // The number of events looked at, not the number written. In the third case the first
        // three of four are looked at, the one with the empty text is left out, and "written" is
        // 2.
        size_t n;
        const char* headerKey;
        const char* eventsKey;
        const char* json;
        size_t written;
        size_t flagged;
    };
    const Case cases[] = {
        {"{\"s\":1}", {{0, "{\"a\":1}"}, {1, "{\"b\":2}"}}, 10, "header", "events", "{\"header\":{\"s\":1},\"events\":[{\"a\":1},{\"b\":2}]}", 2, 1},
        {"", {}, 5, "header", "events", "{\"events\":[]}", 0, 0},
        {"", {{0, "1"}, {7, ""}, {0, "3"}, {0, "4"}}, 3, "h", "e", "{\"e\":[1,3]}", 2, 0},
        {"\"x\"", {{0, "1"}, {0, "2"}}, 1, "meta", "list", "{\"meta\":\"x\",\"list\":[1]}", 1, 0},
    };
    for (const Case& c : cases)
    {
        SessionContainer container;
        container.header.text = c.header;
        // InternalAddEvent() takes over the creator's reference, so there is no Release() here as
        // there is after AddEvent().
        for (const RestoredEvent& event : c.events)
            container.events.InternalAddEvent(new CloudEventInfo(event.text, event.flags));
        // Both start with values no case expects, so a call that fails to set them is noticed.
        // Even with no events the string is replaced, by an empty array, and an empty header
        // leaves its key out.
        std::string json = "untouched";
        size_t flagged = 99;
        EXPECT_EQ(c.written, container.GetJsonDataBlock(c.n, c.headerKey, c.eventsKey, json, &flagged));
        EXPECT_EQ(c.json, json);
        EXPECT_EQ(c.flagged, flagged);
        std::string kept = "kept";
        // A request for 0 events must leave the string alone, and the flagged count may be null.
        EXPECT_EQ(0u, container.GetJsonDataBlock(0, "header", "events", kept, nullptr));
        EXPECT_EQ("kept", kept);
    }
}
}  // namespace
