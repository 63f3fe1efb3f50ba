// Compute buffers on the recording device: transfer sizes cut to whole
// elements, the counter copy, sizes refused before the device is asked, the
// unload and reload around a device reset, and the list of live buffers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Shading/ComputeBuffer.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // The tests judge a buffer by the text log of the recording device: each acts on ComputeBuffer
    // objects, then reads back which calls arrived, in what order and with what sizes. The helpers
    // below only parse that log and the global buffer list, so a log line's wording is part of
    // what the tests depend on.
    class ComputeBufferTest : public GfxDeviceTest
    {
    protected:
        // The device calls whose text starts with the prefix, in order.
        std::vector<std::string> Calls(const char* prefix)
        {
            std::vector<std::string> found;
            // rfind with position 0 can match only at the very start, so this is a prefix test and
            // not a search through the text.
            for (const std::string& call : Device().calls)
                if (call.rfind(prefix, 0) == 0)
                    found.push_back(call);
            return found;
        }
        // The byte count of the last data call of that kind ("SetComputeBufferData 5 80 ...").
        size_t LastSize(const char* kind)
        {
            // With no call of that kind the result is the largest size_t, so a missing call cannot
            // pass for a transfer of 0 bytes, which some cases expect.
            const std::vector<std::string> calls = Calls(kind);
            if (calls.empty())
                return size_t(-1);
            unsigned id = 0;
            size_t size = 0;
            // Skipping the kind's own length leaves " 5 80 ...", from which the ID and the byte
            // count are read; the rest of the line is ignored.
            sscanf(calls.back().c_str() + strlen(kind), " %u %zu", &id, &size);
            return size;
        }
        std::vector<ComputeBuffer*> Listed()
        {
            std::vector<ComputeBuffer*> listed;
            const ComputeBuffer::BufferList& all = ComputeBuffer::GetAllBuffers();
            // The list is walked by its nodes up to the end marker. The pointers collected are
            // borrowed and hold only while their buffers live.
            for (const ListNode<ComputeBuffer>* node = all.front(); node != all.end(); node = node->GetNext())
                listed.push_back(node->GetData());
            return listed;
        }
    };
}

TEST_F(ComputeBufferTest, TransfersAreCutToWholeElements)
{
    // The device has to exist before the buffer is constructed, because a buffer made without one
    // gets no storage.
    MakeDevice();
    ComputeBuffer buffer(10, 8, 0);
    ASSERT_TRUE(buffer.GetBufferID().IsValid());
    EXPECT_EQ(Calls("CreateComputeBuffer"),
              std::vector<std::string>{"CreateComputeBuffer " + std::to_string(buffer.GetBufferID().m_ID) + " 10 8 0"});
    // The 200 bytes exceed the largest size given below, so the host memory covers every request
    // even before it is cut.
    const std::vector<uint8_t> bytes(200, 0xAB);
    // The buffer holds 10 * 8 = 80 bytes. 100 is limited to those 80, 20 is cut to two elements or
    // 16 bytes, and 7 is less than one element and leaves 0.
    const struct
    {
        size_t given;
        size_t sent;
    } cases[] = {{100, 80}, {80, 80}, {20, 16}, {7, 0}, {8, 8}};
    for (const auto& c : cases)
    {
        buffer.SetData(bytes.data(), c.given);
        // For 7 bytes a call with size 0 is expected: had the call been skipped, the last size
        // would still be the 16 of the case before.
        EXPECT_EQ(LastSize("SetComputeBufferData"), c.sent) << c.given;
        std::vector<uint8_t> read(200, 0);
        buffer.GetData(read.data(), c.given);
        EXPECT_EQ(LastSize("GetComputeBufferData"), c.sent) << c.given;
    }
    // Null pointers and empty transfers never reach the device.
    const size_t before = Device().calls.size();
    buffer.SetData(nullptr, 16);
    buffer.SetData(bytes.data(), 0);
    buffer.GetData(nullptr, 16);
    EXPECT_EQ(Device().calls.size(), before);

    // A stride of 0 sends nothing, but the device is still called.
    ComputeBuffer empty(10, 0, 0);
    empty.SetData(bytes.data(), 100);
    // The last transfer to the first buffer was 8 bytes, so reading 0 here proves that a new call
    // was made.
    EXPECT_EQ(LastSize("SetComputeBufferData"), 0u);
}

TEST_F(ComputeBufferTest, CopyCountNeedsACounterOnTheSource)
{
    MakeDevice();
    // The copy depends on bits 2 and 4 of the source's flags: either is enough, 1 and 8 do not
    // count, and 0x100 beside 2 does no harm.
    const struct
    {
        uint32_t flags;
        bool copies;
    } cases[] = {{0, false}, {1, false}, {2, true}, {4, true}, {6, true}, {8, false}, {0x100 | 2, true}};
    // The destination has flags 0 throughout, which shows that only the source needs a counter.
    ComputeBuffer destination(4, 4, 0);
    for (const auto& c : cases)
    {
        ComputeBuffer source(4, 16, c.flags);
        const size_t before = Calls("CopyComputeBufferCount").size();
        ComputeBuffer::CopyCount(&source, &destination, 8);
        EXPECT_EQ(Calls("CopyComputeBufferCount").size(), before + (c.copies ? 1 : 0)) << c.flags;
        if (c.copies)
        {
            EXPECT_EQ(Calls("CopyComputeBufferCount").back(), "CopyComputeBufferCount " + std::to_string(source.GetBufferID().m_ID) + " " +
                                                                  std::to_string(destination.GetBufferID().m_ID) + " 8");
        }
    }
    // This source would pass the flag check, so the calls skipped below are due to the null
    // pointers and the unloaded destination.
    ComputeBuffer counted(4, 4, 2);
    const size_t before = Calls("CopyComputeBufferCount").size();
    ComputeBuffer::CopyCount(nullptr, &destination, 0);
    ComputeBuffer::CopyCount(&counted, nullptr, 0);
    // The object stays alive but its ID becomes invalid, which has to stop the copy just as a null
    // pointer does.
    destination.UnloadFromGfxDevice();
    ComputeBuffer::CopyCount(&counted, &destination, 0);
    EXPECT_EQ(Calls("CopyComputeBufferCount").size(), before);
}

TEST_F(ComputeBufferTest, SizesBeyondWhatADeviceHoldsAreRefusedBeforeAskingIt)
{
    MakeDevice();
    // The product of count and stride must be formed in 64 bits and may be at most 2^31 - 1. In 32
    // bits the third case would come out as 1 byte and look harmless.
    const struct
    {
        uint32_t count;
        uint32_t stride;
        bool made;
    } cases[] = {
        {0x10000000u, 16, false},    // 2^32 bytes: 0 in 32 bits
        {0x10000001u, 16, false},    // wraps to 16 bytes in 32 bits
        {0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {0x40000000u, 2, false},     // 2^31
        {0x7FFFFFFFu, 1, true},      // the largest that fits
        {0, 4, true},                // empty: the device decides
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case keeps the error count below to this one construction.
        LogCapture log;
        const size_t before = Calls("CreateComputeBuffer").size();
        ComputeBuffer buffer(c.count, c.stride, 0);
        EXPECT_EQ(buffer.GetBufferID().IsValid(), c.made) << c.count << " x " << c.stride;
        EXPECT_EQ(Calls("CreateComputeBuffer").size(), before + (c.made ? 1 : 0)) << c.count << " x " << c.stride;
        EXPECT_EQ(log.Errors().size(), c.made ? 0u : 1u);
        if (!c.made)
        {
            EXPECT_TRUE(log.Contains("more than the 2147483647 a buffer can hold")) << log.Errors()[0];
            // Without storage, transfers do nothing.
            uint8_t bytes[16] = {};
            const size_t calls = Device().calls.size();
            buffer.SetData(bytes, sizeof(bytes));
            buffer.GetData(bytes, sizeof(bytes));
            EXPECT_EQ(Device().calls.size(), calls);
        }
    }
    // The construction below is refused and logs an error like the cases above, so it gets a
    // capture of its own.
    LogCapture log;
    // 0x10000001 * 16 is 0x100000010, reported in full 64 bits although the buffer has no storage;
    // a 32-bit product would give 16.
    EXPECT_EQ(ComputeBuffer(0x10000001u, 16, 0).GetByteSize(), 0x100000010ull);
}

TEST_F(ComputeBufferTest, UnloadAndReloadAroundADeviceReset)
{
    MakeDevice();
    ComputeBuffer a(4, 4, 0);
    ComputeBuffer b(8, 4, 2);
    // The IDs are saved first because unloading invalidates them, and both the destroy calls and
    // the new IDs are compared with them.
    const ComputeBufferID oldA = a.GetBufferID(), oldB = b.GetBufferID();
    ComputeBuffer::UnloadAllFromGfxDevice();
    EXPECT_FALSE(a.GetBufferID().IsValid());
    EXPECT_FALSE(b.GetBufferID().IsValid());
    EXPECT_EQ(Calls("DestroyComputeBuffer"), (std::vector<std::string>{"DestroyComputeBuffer " + std::to_string(oldA.m_ID),
                                                                        "DestroyComputeBuffer " + std::to_string(oldB.m_ID)}));
    // Nothing moves while the buffers have no storage.
    const size_t before = Device().calls.size();
    uint8_t bytes[16] = {};
    // 16 bytes are exactly the 4 * 4 of this buffer, so only the lack of storage can hold the
    // transfer back.
    a.SetData(bytes, sizeof(bytes));
    EXPECT_EQ(Device().calls.size(), before);

    ComputeBuffer::ReloadAllToGfxDevice();
    // New IDs (never reused), oldest buffer first, same count, stride and flags.
    EXPECT_GT(a.GetBufferID().m_ID, oldB.m_ID);
    EXPECT_GT(b.GetBufferID().m_ID, a.GetBufferID().m_ID);
    const std::vector<std::string> created = Calls("CreateComputeBuffer");
    // The next checks index from the end of the list, which needs at least two entries.
    ASSERT_GE(created.size(), 2u);
    EXPECT_EQ(created[created.size() - 2], "CreateComputeBuffer " + std::to_string(a.GetBufferID().m_ID) + " 4 4 0");
    EXPECT_EQ(created.back(), "CreateComputeBuffer " + std::to_string(b.GetBufferID().m_ID) + " 8 4 2");
    a.SetData(bytes, sizeof(bytes));
    // The blank after 16 ends the number, so a size such as 160 would not match; what follows in
    // the line is not compared.
    EXPECT_EQ(Calls("SetComputeBufferData").back().rfind("SetComputeBufferData " + std::to_string(a.GetBufferID().m_ID) + " 16 ", 0), 0u);
}

TEST_F(ComputeBufferTest, TheListHoldsTheLiveBuffersOldestFirst)
{
    MakeDevice();
    // Buffers that were alive before this test are taken as the starting point, so the checks hold
    // whatever the list already contains.
    const std::vector<ComputeBuffer*> earlier = Listed();
    std::unique_ptr<ComputeBuffer> buffers[5];
    for (auto& buffer : buffers)
        buffer.reset(new ComputeBuffer(1, 4, 0));
    // Removing a middle buffer, then the first, then the last covers each position at which the
    // list has to be relinked.
    for (int gone : {2, 0, 4})
        buffers[gone].reset();
    std::vector<ComputeBuffer*> expected = earlier;
    expected.push_back(buffers[1].get());
    expected.push_back(buffers[3].get());
    EXPECT_EQ(Listed(), expected);
    buffers[1].reset();
    buffers[3].reset();
    EXPECT_EQ(Listed(), earlier);

    // Without a device a buffer has no storage, and reloading once there is one gives it some.
    SetGfxDevice(nullptr);
    // The buffer joins the list even without a device; that is how the reload below finds it.
    ComputeBuffer orphan(2, 4, 0);
    EXPECT_FALSE(orphan.GetBufferID().IsValid());
    SetGfxDevice(&Device());
    ComputeBuffer::ReloadAllToGfxDevice();
    EXPECT_TRUE(orphan.GetBufferID().IsValid());
}
