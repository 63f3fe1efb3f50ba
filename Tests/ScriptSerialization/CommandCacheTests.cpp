// The per-class cache of command queues: what is cached and in which order,
// the byte-swapping reader's queue built for every call, transfers without a
// cache, and two threads building one class's cache at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace CommandCacheTest
{
Blob ItemBlob(bool bigEndian, int id, const char* name)
{
    Blob blob(bigEndian);
    blob.I32(id).Str(name);
    return blob;
}
}  // namespace CommandCacheTest

using namespace CommandCacheTest;

// The first cached transfer builds the five cached kinds' queues in their
// order and installs them; later transfers find the same cache, and reading
// through it gives what reading without a cache gives.
TEST_F(ScriptFixture, FirstCachedTransferInstallsFiveQueues)
{
    SerializationCacheSlot slot(ScriptClass("Item"));
    Held cached = NewScript("Item");
    Held uncached = NewScript("Item");
    Blob blob = ItemBlob(false, 8, "eight");
    ReadFields(cached.Get(), blob.Bytes(), false, &slot);
    ReadFields(uncached.Get(), blob.Bytes(), false, nullptr);
    EXPECT_EQ("{id=8,name=\"eight\"}", Dump(cached.Get()));
    EXPECT_EQ(Dump(uncached.Get()), Dump(cached.Get()));

    CachedSerializationData* data = slot.Installed();
    ASSERT_NE(nullptr, data);
    const TransferRequestSignature expected[] = {{1, 0}, {3, 0}, {6, 0}, {7, 1}, {5, 0}};
    ASSERT_EQ(5, data->entryCount);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i], data->entries[i].signature) << i;
        // Sized to exactly their commands.
        EXPECT_EQ(data->entries[i].commands.size(), data->entries[i].commands.capacity()) << i;
    }
    // The remapper's queue of a class without references is empty.
    EXPECT_EQ(2u, data->entries[0].commands.size());
    EXPECT_EQ(0u, data->entries[3].commands.size());

    WriteFields(cached.Get(), &slot);
    EXPECT_EQ(data, slot.Installed());
    bool reported = false;
    EXPECT_EQ(nullptr, FindCommandsInCache(&slot, {2, 0}, reported));
    EXPECT_EQ(nullptr, FindCommandsInCache(nullptr, {1, 0}, reported));
    slot.Reset();
    EXPECT_EQ(nullptr, slot.Installed());
}

// The byte-swapping reader has no cached queue: the class's cache is made as
// for any kind, but each swapped read builds a queue of its own and adds
// nothing to it.
TEST_F(ScriptFixture, SwappedReadsBuildTheirOwnQueueAndCacheNothing)
{
    SerializationCacheSlot slot(ScriptClass("Item"));
    CachedSerializationData* first = nullptr;
    for (int id : {1, 2})
    {
        Held item = NewScript("Item");
        ReadOutcome outcome = ReadFields(item.Get(), ItemBlob(true, id, "x").Bytes(), true, &slot);
        EXPECT_EQ("{id=" + std::to_string(id) + ",name=\"x\"}", Dump(item.Get()));
        EXPECT_EQ(12u, outcome.position);
        CachedSerializationData* data = slot.Installed();
        ASSERT_NE(nullptr, data);
        if (first == nullptr)
            first = data;
        EXPECT_EQ(first, data);
        ASSERT_EQ(5, data->entryCount);
        for (int i = 0; i < data->entryCount; ++i)
            EXPECT_NE(2, data->entries[i].signature.transferKind);
    }
}

// Two threads reach the empty cache of one class together: one cache stays
// installed, the loser's is freed, and both transfers read complete data.
TEST_F(ScriptFixture, TwoThreadsBuildingOneCacheEndWithOneInstalledCache)
{
    MonoClass* klass = ScriptClass("AllValues");
    for (int round = 0; round < 8; ++round)
    {
        SerializationCacheSlot slot(klass);
        Held items[2] = {NewScript("Item"), NewScript("Item")};
        SerializationCacheSlot itemSlot(ScriptClass("Item"));
        const SerializationCommandList* seen[2] = {nullptr, nullptr};
        std::atomic<int> ready{0};
        auto work = [&](int index) {
            // The current domain is per thread: a thread not yet attached has none.
        MonoThread* thread = scripting_thread_attach(mono_get_root_domain());
            ready.fetch_add(1);
            // Both start together (bounded: the other thread is started already).
            for (int spin = 0; ready.load() < 2 && spin < 100000000; ++spin)
                std::this_thread::yield();
            bool reported = false;
            seen[index] = FindCommandsInCache(&slot, {1, 0}, reported);
            ReadFields(items[index].Get(), ItemBlob(false, 100 + index, "thread").Bytes(), false, &itemSlot);
            scripting_thread_detach(thread);
        };
        std::thread first(work, 0);
        std::thread second(work, 1);
        first.join();
        second.join();
        CachedSerializationData* data = slot.Installed();
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(&data->entries[0].commands, seen[0]);
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(25u, data->entries[0].commands.size());
        EXPECT_EQ("{id=100,name=\"thread\"}", Dump(items[0].Get()));
        EXPECT_EQ("{id=101,name=\"thread\"}", Dump(items[1].Get()));
    }
}

// A class whose fields are all left out reads nothing, except that its
// callbacks run.
TEST_F(ScriptFixture, ClassWithoutFieldsReadsNothingButItsCallbacks)
{
    Held empty = NewScript("NoFields");
    Blob blob;
    blob.I32(5);
    EXPECT_EQ(0u, ReadFields(empty.Get(), blob.Bytes()).position);
    Held callbacks = NewScript("CallbackEmpty");
    EXPECT_EQ(0u, ReadFields(callbacks.Get(), blob.Bytes()).position);
    EXPECT_EQ("{calls=1}", Dump(callbacks.Get()));
    EXPECT_EQ(0u, WriteFields(callbacks.Get()).size());
    EXPECT_EQ("{calls=2}", Dump(callbacks.Get()));
}
