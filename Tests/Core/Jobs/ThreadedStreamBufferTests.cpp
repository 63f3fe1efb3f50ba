/*
 * Exercises a byte stream between one writer and one reader, in a threaded ring, a growable buffer
 * and a read-only view. In the ring the writer reserves or copies bytes and publishes them with a
 * submit; the reader takes them in the same order and gives the room back with a release, and
 * either side may sleep until the other moves. Positions are running byte counts, so tests compare
 * them with exact sums. The sleep counters at file scope are shared, so each test that uses one
 * zeroes it before it creates its buffer.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Tests/Core/Jobs/ConcurrencyTestSupport.h"
#include "Tests/Support/LogCapture.h"

using concurrencytest::BoundedThread;
using concurrencytest::WaitUntil;

namespace
{
typedef ThreadedStreamBuffer TSB;

// Twelve bytes, chosen to be more than the 8 left in a 16-byte ring after two 4-byte values.
struct Twelve
{
    uint32_t a, b, c;
};

// The wait callbacks receive nothing but a bool, so their counts have to live at file scope. Only
// calls with true are counted, which lets a test wait until the other thread really goes to sleep.
std::atomic<int> s_WriterBlocks{0};
std::atomic<int> s_ReaderBlocks{0};
void CountWriterBlocks(bool blocking) { if (blocking) s_WriterBlocks.fetch_add(1); }
void CountReaderBlocks(bool blocking) { if (blocking) s_ReaderBlocks.fetch_add(1); }

uint32_t ReadU32(TSB& buffer) { return buffer.ReadValueType<uint32_t>(); }

// Submits after every value, so each one becomes visible to the reader on its own.
void WriteU32AndSubmit(TSB& buffer, uint32_t value)
{
    buffer.WriteValueType(value);
    buffer.WriteSubmitData();
}
}

// Threads in these tests share heap state; when a thread misses its deadline
// the state is deliberately leaked, because the abandoned thread still uses it.

TEST(ThreadedStreamBuffer, FifthWriteIntoAFullRingWaitsForTheReaderAndLandsAtTheStart)
{
    s_WriterBlocks = 0;
    TSB* buffer = new TSB(TSB::kModeThreaded, 16);
    buffer->SetWriterWaitCallback(CountWriterBlocks);
    // Four values of 4 bytes fill the 16-byte ring, so the fifth has no room until the reader
    // releases something.
    BoundedThread writer([buffer]() {
        for (uint32_t value = 1; value <= 5; ++value)
            WriteU32AndSubmit(*buffer, value);
    });
    ASSERT_TRUE(WaitUntil([]() { return s_WriterBlocks.load() == 1; }));
    // Four published values make 16; the fifth is still waiting for room and is not counted.
    EXPECT_EQ(16u, buffer->GetPublishedWritePosition());

    EXPECT_EQ(1u, ReadU32(*buffer));
    // Reading alone gives no room back. This release frees the 4 bytes of the first value, just
    // enough for the waiting fifth one.
    buffer->ReadReleaseData();
    ASSERT_TRUE(writer.Finished());

    // The position keeps counting past the ring size: 5 values of 4 bytes give 20, while the fifth
    // value lies at offset 20 - 4 - 16 = 0.
    EXPECT_EQ(20u, buffer->GetPublishedWritePosition());
    uint32_t atStart;
    // Looks at the raw memory, which is sound because the writer thread has finished. Offset 0
    // held the value 1 before the release.
    memcpy(&atStart, buffer->GetBuffer(), 4);
    EXPECT_EQ(5u, atStart);
    // Values 2 to 4 come from offsets 4, 8 and 12, and 5 comes from offset 0, so this loop also
    // crosses the wrap on the reading side.
    for (uint32_t expected = 2; expected <= 5; ++expected)
        EXPECT_EQ(expected, ReadU32(*buffer));
    EXPECT_FALSE(buffer->HasDataToRead());
    EXPECT_GT(buffer->GetWriterWaitTime(), 0.0);
    delete buffer;
}

// The writer cannot know that the reader will skip the tail of the lap; without
// the reader giving that tail back, both sides would wait for each other here.
TEST(ThreadedStreamBuffer, ItemThatWouldPassTheEndRestartsAtTheNextLapWithoutStalling)
{
    TSB* buffer = new TSB(TSB::kModeThreaded, 16);
    BoundedThread writer([buffer]() {
        buffer->WriteValueType<uint32_t>(1);
        buffer->WriteValueType<uint32_t>(2);
        buffer->WriteSubmitData();
        // The write position is 8 here, and 8 + 12 = 20 would pass the end at 16. An item is
        // handed out as one unbroken range, so it starts at position 16, offset 0, and the 8 bytes
        // of the tail stay unused.
        buffer->WriteValueType(Twelve{7, 8, 9});
        buffer->WriteSubmitData();
    });
    std::atomic<const void*> twelveAt{nullptr};
    Twelve read = {};
    BoundedThread reader([buffer, &twelveAt, &read]() {
        ReadU32(*buffer);
        ReadU32(*buffer);
        buffer->ReadReleaseData();
        // The reader has to make the same jump from 8 to 16, and it can do so because it asks for
        // the same size as the writer did.
        const void* at = buffer->GetReadDataPointer(sizeof(Twelve));
        // Copied before the release, since after it the writer may reuse these bytes.
        memcpy(&read, at, sizeof(read));
        twelveAt = at;
        buffer->ReadReleaseData();
    });
    ASSERT_TRUE(reader.Finished());
    ASSERT_TRUE(writer.Finished());
    EXPECT_EQ(buffer->GetBuffer(), twelveAt.load());
    EXPECT_EQ(7u, read.a);
    EXPECT_EQ(9u, read.c);
    // The skipped tail counts as traffic: one full lap of 16, then the 12 bytes of the item.
    EXPECT_EQ(16u + 12u, buffer->GetPublishedWritePosition());
    delete buffer;
}

TEST(ThreadedStreamBuffer, ReaderWithoutDataBlocksUntilTheWriterSubmits)
{
    s_ReaderBlocks = 0;
    TSB* buffer = new TSB(TSB::kModeThreaded, 64);
    buffer->SetReaderWaitCallback(CountReaderBlocks);
    std::atomic<uint32_t> got{0};
    BoundedThread reader([buffer, &got]() { got = ReadU32(*buffer); });
    // Once the block is counted, the reader has found the ring empty and is about to sleep or
    // sleeping, so a zero in got is no accident of timing.
    ASSERT_TRUE(WaitUntil([]() { return s_ReaderBlocks.load() == 1; }));
    EXPECT_EQ(0u, got.load());
    buffer->WriteValueType<uint32_t>(42);
    // Written but not submitted: still invisible to the reader.
    EXPECT_FALSE(buffer->HasDataToRead());
    buffer->WriteSubmitData();
    ASSERT_TRUE(reader.Finished());
    EXPECT_EQ(42u, got.load());
    EXPECT_GT(buffer->GetReaderWaitTime(), 0.0);
    delete buffer;
}

TEST(ThreadedStreamBuffer, WakeCheckKeepsTheReaderPollingInsteadOfBlocking)
{
    s_ReaderBlocks = 0;
    // Static so that the lambda below can use it without a capture. It is set to 0 separately
    // because a static initializer runs only once, even if the test is repeated in one process.
    static std::atomic<int> s_Polls{0};
    s_Polls = 0;
    TSB* buffer = new TSB(TSB::kModeThreaded, 64);
    buffer->SetReaderWaitCallback(CountReaderBlocks);
    // fetch_add returns the count before the addition, so calls 1 to 1000 see 0 to 999 and answer
    // true, and call 1001 answers false.
    buffer->SetReaderWakeCheck([]() { return s_Polls.fetch_add(1) < 1000; });
    std::atomic<uint32_t> got{0};
    BoundedThread reader([buffer, &got]() { got = ReadU32(*buffer); });
    // 1000 polls answered "check again"; then the reader blocks as usual.
    ASSERT_TRUE(WaitUntil([]() { return s_ReaderBlocks.load() == 1; }));
    EXPECT_GE(s_Polls.load(), 1000);
    WriteU32AndSubmit(*buffer, 5);
    ASSERT_TRUE(reader.Finished());
    EXPECT_EQ(5u, got.load());
    delete buffer;
}

// A lazy publish is visible at once but skips the look for a sleeping reader
// until the wake distance is covered; the publish that covers it wakes the
// reader, whose data was there all along.
TEST(ThreadedStreamBuffer, LazyPublishIsVisibleAtOnceAndWakesTheReaderOnceTheDistanceIsCovered)
{
    s_ReaderBlocks = 0;
    TSB* buffer = new TSB(TSB::kModeThreaded, 64);
    buffer->SetReaderWaitCallback(CountReaderBlocks);
    std::atomic<uint32_t> got{0};
    // Takes all four values without a release; 16 bytes fit easily in the 64-byte ring, so the
    // writer never depends on one.
    BoundedThread reader([buffer, &got]() {
        uint32_t sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += ReadU32(*buffer);
        got = sum;
    });
    ASSERT_TRUE(WaitUntil([]() { return s_ReaderBlocks.load() == 1; }));
    for (uint32_t value = 1; value <= 4; ++value)
    {
        buffer->WriteValueType(value);
        // Each publish moves the position by 4, giving 4, 8, 12 and 16, so the fourth one covers
        // the distance of 16. With a fifth value needed, the reader could sleep on with its data
        // present.
        buffer->WriteSubmitDataLazyWake(16);
        EXPECT_EQ(4u * value, buffer->GetPublishedWritePosition());
    }
    ASSERT_TRUE(reader.Finished());
    EXPECT_EQ(10u, got.load());
    delete buffer;
}

// Outside the threaded ring nobody sleeps: a lazy publish or release is a full one.
TEST(ThreadedStreamBuffer, LazyPublishAndReleaseOfAGrowableBufferAreFull)
{
    TSB buffer(TSB::kModeGrowable, 16);
    buffer.WriteValueType<uint32_t>(3);
    // The distance is 1 MiB while only 4 bytes move, so the position of 4 on either side cannot
    // come from the distance having been covered.
    buffer.WriteSubmitDataLazyWake(1 << 20);
    EXPECT_EQ(4u, buffer.GetPublishedWritePosition());
    EXPECT_EQ(3u, ReadU32(buffer));
    buffer.ReadReleaseDataLazyWake(1 << 20);
    EXPECT_EQ(4u, buffer.GetPublishedReadPosition());
}

TEST(ThreadedStreamBuffer, KnownDataCoversOnlyWhatThePublishedEndHolds)
{
    TSB buffer(TSB::kModeThreaded, 64);
    // One thread can play both sides of the ring here because the 12 bytes fit and are submitted
    // before the first read, so neither side has to wait.
    for (uint32_t value = 0; value < 3; ++value)
        buffer.WriteValueType(value);
    buffer.WriteSubmitData();
    EXPECT_EQ(0u, ReadU32(buffer));
    // 8 bytes published ahead of the reader.
    EXPECT_TRUE(buffer.HasKnownDataToRead(8));
    // The reader stands at 4 and the published end is 12, so 8 more bytes are known and 12 are
    // not. In 32 bits the huge request below would give 4 + 0xFFFFFFFF = 3, which is less than 12
    // and would look available.
    EXPECT_FALSE(buffer.HasKnownDataToRead(12));
    // A huge request must not wrap the sum into "known".
    EXPECT_FALSE(buffer.HasKnownDataToRead(0xFFFFFFFFu));
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsByTheLargerOfStepAndRequest)
{
    struct Case { uint32_t growStep; uint32_t expectedSize; };
    // The write needs 4 bytes in an empty buffer: a step of 0 gives way to the request and yields
    // 4, a step of 64 wins and yields 64.
    const Case cases[] = {{0, 4}, {64, 64}};
    for (const Case& c : cases)
    {
        TSB buffer(TSB::kModeGrowable, 0);
        buffer.SetGrowStep(c.growStep);
        ASSERT_TRUE(buffer.WriteValueType<uint32_t>(0xABCD));
        EXPECT_EQ(c.expectedSize, buffer.GetBufferSize()) << "grow step " << c.growStep;
        EXPECT_EQ(4u, buffer.GetCurrentSize());
    }
}

TEST(ThreadedStreamBuffer, GrowableBufferCoversAnAlignedStartBeyondItsEnd)
{
    TSB buffer(TSB::kModeGrowable, 20);
    // Fills the buffer to its last byte, so the next request has to grow it and its padding falls
    // outside the old size.
    ASSERT_NE(nullptr, buffer.GetWriteDataPointer(20));
    // Aligned to 16 the range starts at 32; growing only by the request (16)
    // would give 36 bytes and the write would pass the end.
    char* dest = static_cast<char*>(buffer.GetWriteDataPointer(16, 16));
    ASSERT_NE(nullptr, dest);
    EXPECT_EQ(32, dest - buffer.GetBuffer());
    EXPECT_GE(buffer.GetBufferSize(), 48u);
    memset(dest, 0x5A, 16);
    // The used size includes the 12 padding bytes from 20 to 31: 20 + 12 + 16 = 48.
    EXPECT_EQ(48u, buffer.GetCurrentSize());
}

TEST(ThreadedStreamBuffer, AlignmentsThatAreNoPowerOfTwoActAsFour)
{
    TSB buffer(TSB::kModeGrowable, 64);
    // Moves the start off offset 0, which is a multiple of everything and would hide a wrong
    // rounding.
    ASSERT_NE(nullptr, buffer.GetWriteDataPointer(4));
    for (uint32_t alignment : {0u, 3u, 6u, 12u})
    {
        // The starts are 4, 8, 12 and 16. Rounding to real multiples would move 8 to 9 for
        // alignment 3, and 16 to 24 for alignment 12; acting as 4 leaves all of them in place.
        uint32_t before = buffer.GetCurrentSize();
        char* dest = static_cast<char*>(buffer.GetWriteDataPointer(4, alignment));
        ASSERT_NE(nullptr, dest);
        EXPECT_EQ(before, uint32_t(dest - buffer.GetBuffer())) << "alignment " << alignment;
    }
}

TEST(ThreadedStreamBuffer, GrowableBufferThatCannotGrowReportsInsteadOfWriting)
{
    TSB buffer(TSB::kModeGrowable, 8);
    // Uses up all 8 bytes, so the next write cannot succeed without growing.
    ASSERT_TRUE(buffer.WriteValueType<uint64_t>(1));
    // Past the 32-bit size limit of the buffer.
    buffer.SetGrowStep(0xFFFFFFF8u);
    LogCapture log;
    EXPECT_FALSE(buffer.WriteValueType<uint32_t>(2));
    EXPECT_EQ(nullptr, buffer.GetWriteDataPointer(4));
    EXPECT_TRUE(log.Contains("could not grow the buffer"));
    // A failed growth leaves both the used size and the capacity as they were, so the data already
    // written stays valid.
    EXPECT_EQ(8u, buffer.GetCurrentSize());
    EXPECT_EQ(8u, buffer.GetBufferSize());
}

#if !defined(VEZOD_THREAD_SANITIZER) && !defined(VEZOD_ADDRESS_SANITIZER)
// A real allocation failure, in a child whose address space is capped (the
// sanitizers reserve terabytes of shadow memory, so they cannot run capped).
TEST(ThreadedStreamBuffer, GrowableBufferReportsAFailedReallocation)
{
    // The limit set below would hold for the rest of the process's life, so it is applied in a
    // child and the test runner keeps its memory.
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        rlimit limit = {size_t(1) << 30, size_t(1) << 30};
        setrlimit(RLIMIT_AS, &limit);
        TSB buffer(TSB::kModeGrowable, 16);
        bool first = buffer.GetWriteDataPointer(16) != nullptr;
        // 16 bytes plus 2 GiB still fits in a 32-bit size, so the refusal has to come from the
        // allocator, which cannot pass the 1 GiB cap.
        buffer.SetGrowStep(2u << 30);
        LogCapture log;
        bool wrote = buffer.WriteValueType<uint32_t>(1);
        bool reported = log.Contains("could not grow the buffer");
        // The child cannot report expectations to the parent's test run, so its verdict travels in
        // the exit code. _exit also keeps it from running the exit handlers it inherited from the
        // test program.
        _exit(first && !wrote && reported && buffer.GetBufferSize() == 16 && buffer.GetCurrentSize() == 16 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child that crashed, for example by writing through a null pointer, was ended by a signal
    // and fails here, before its exit code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
#endif

TEST(ThreadedStreamBuffer, ResetGrowableRewindsAndKeepsTheBuffer)
{
    TSB buffer(TSB::kModeGrowable, 0);
    buffer.WriteValueType<uint32_t>(1);
    buffer.WriteValueType<uint32_t>(2);
    // Taken after both writes, because growing may move the memory.
    char* memory = buffer.GetBuffer();
    buffer.ResetGrowable();
    EXPECT_EQ(0u, buffer.GetCurrentSize());
    buffer.WriteValueType<uint32_t>(3);
    // The same address shows that the rewind kept the allocation, and the 3 in the first four
    // bytes shows that writing began again at offset 0.
    EXPECT_EQ(memory, buffer.GetBuffer());
    uint32_t first;
    memcpy(&first, buffer.GetBuffer(), 4);
    EXPECT_EQ(3u, first);
}

TEST(ThreadedStreamBuffer, SizeQueries)
{
    TSB buffer(TSB::kModeThreaded, 8u << 20);
    EXPECT_EQ(4u << 20, buffer.GetMaxNonStreamSize());
    struct Case { int64_t n; uint32_t clamped; };
    // The last case needs the comparison in 64 bits: the low 32 bits of 2 to the power of 40 are
    // all zero, so narrowing first would give 0 and not 8 MiB. Likewise -5 has to become 0, not a
    // huge unsigned number.
    const Case cases[] = {{-5, 0}, {0, 0}, {100, 100}, {int64_t(8) << 20, 8u << 20}, {int64_t(1) << 40, 8u << 20}};
    for (const Case& c : cases)
        EXPECT_EQ(c.clamped, buffer.ClampToBufferSize(c.n)) << c.n;
}

TEST(ThreadedStreamBuffer, ReadOnlyBufferReadsTheGivenBytesAndStopsAtTheirEnd)
{
    const uint32_t data[] = {10, 20, 30};
    TSB buffer;
    // The bytes are readable at once, without any submit.
    buffer.CreateReadOnly(data, sizeof(data));
    EXPECT_TRUE(buffer.HasDataToRead());
    EXPECT_EQ(10u, ReadU32(buffer));
    EXPECT_EQ(20u, ReadU32(buffer));
    EXPECT_EQ(30u, ReadU32(buffer));
    EXPECT_FALSE(buffer.HasDataToRead());

    LogCapture log;
    // No writer will ever add data here, so a read past the end returns zero and logs an error
    // where a ring would wait.
    EXPECT_EQ(0u, ReadU32(buffer));
    EXPECT_TRUE(log.Contains("past the end of the data"));
    EXPECT_EQ(nullptr, buffer.GetWriteDataPointer(4));
    buffer.Destroy();
    EXPECT_EQ(10u, data[0]);  // not freed, not written
}

TEST(ThreadedStreamBuffer, ItemLargerThanTheRingIsRefusedInsteadOfWaitingForever)
{
    TSB buffer(TSB::kModeThreaded, 64);
    LogCapture log;
    EXPECT_EQ(nullptr, buffer.GetWriteDataPointer(65));
    EXPECT_EQ(nullptr, buffer.GetReadDataPointer(128));
    EXPECT_EQ(2u, log.Errors().size());
    // A request of exactly the ring size is allowed. It succeeds without a reader only because the
    // ring is still empty, so the refused 65 bytes must not have moved the write position.
    EXPECT_NE(nullptr, buffer.GetWriteDataPointer(64));
}

// The layout a reader in another process or a later replay depends on: the
// total, then each chunk padded to the alignment and followed by 1234.
TEST(ThreadedStreamBuffer, StreamedBlockLayoutAndReadBackThroughAReadOnlyBuffer)
{
    std::vector<unsigned char> source(40);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7 + 1);
    TSB recorded(TSB::kModeGrowable, 0);
    recorded.SetGrowStep(256);
    // The arguments are 40 bytes in all, alignment 16 and chunks of at most 24, so the block is
    // cut into 24 + 16.
    ASSERT_TRUE(recorded.WriteStreamingData(source.data(), 40, 16, 24));

    // Fetched after the last write, since each growth may have moved the buffer.
    const char* bytes = recorded.GetBuffer();
    auto u32At = [bytes](size_t offset) { uint32_t v; memcpy(&v, bytes + offset, 4); return v; };
    EXPECT_EQ(40u, u32At(0));
    EXPECT_EQ(0, memcmp(bytes + 16, source.data(), 24));  // first chunk aligned to 16
    EXPECT_EQ(1234u, u32At(16 + 32));                      // 24 bytes padded to 32
    EXPECT_EQ(0, memcmp(bytes + 64, source.data() + 24, 16));
    EXPECT_EQ(1234u, u32At(64 + 16));
    // The total sits at 0, the first chunk at 16 to 39, its 1234 at 48, the second chunk at 64 to
    // 79 and its 1234 at 80, which ends at 84.
    EXPECT_EQ(84u, recorded.GetCurrentSize());

    TSB replay;
    replay.CreateReadOnly(recorded.GetBuffer(), recorded.GetCurrentSize());
    std::vector<unsigned char> dest(40, 0);
    // The alignment and chunk size have to match those of the writing call, because the layout
    // records only the total.
    ASSERT_TRUE(replay.ReadStreamingData(dest.data(), 40, 16, 24));
    EXPECT_EQ(source, dest);
    EXPECT_FALSE(replay.HasDataToRead());
}

TEST(ThreadedStreamBuffer, StreamingThroughASmallRingWithANullDestinationConsumesEveryChunk)
{
    TSB* buffer = new TSB(TSB::kModeThreaded, 64);
    std::vector<unsigned char>* source = new std::vector<unsigned char>(1000);
    for (size_t i = 0; i < source->size(); ++i)
        (*source)[i] = static_cast<unsigned char>(i);
    // Each block of 1000 bytes is far larger than the 64-byte ring, so it passes only if both
    // sides publish and release while they stream. The chunks are 62 of 16 and one of 8, then 41
    // of 24 and one of 16.
    BoundedThread writer([buffer, source]() {
        buffer->WriteStreamingData(source->data(), 1000, 4, 16);
        buffer->WriteStreamingData(source->data(), 1000, 8, 24);
        WriteU32AndSubmit(*buffer, 0xFEEDu);
    });
    std::vector<unsigned char> copy(1000, 0);
    std::atomic<uint32_t> marker{0};
    BoundedThread reader([buffer, &copy, &marker]() {
        // With a null destination the bytes are dropped but still have to be consumed; otherwise
        // the next call would take the rest of this block for its own.
        buffer->ReadStreamingData(nullptr, 1000, 4, 16);
        buffer->ReadStreamingData(copy.data(), 1000, 8, 24);
        marker = ReadU32(*buffer);
        buffer->ReadReleaseData();
    });
    ASSERT_TRUE(reader.Finished());
    ASSERT_TRUE(writer.Finished());
    // The marker follows both blocks, so it arrives intact only if the reader consumed exactly
    // what the writer produced, padding included.
    EXPECT_EQ(0xFEEDu, marker.load());
    EXPECT_EQ(*source, copy);
    delete source;
    delete buffer;
}

namespace
{
// Progress of ProduceChunk between its calls. The data is borrowed, and offset counts the bytes
// already handed out and never passes size.
struct ProducerState
{
    const unsigned char* data;
    uint32_t size;
    uint32_t offset;
};

bool ProduceChunk(void* dest, uint32_t capacity, uint32_t* written, void* userData)
{
    ProducerState* state = static_cast<ProducerState*>(userData);
    uint32_t n = std::min(capacity, state->size - state->offset);
    memcpy(dest, state->data + state->offset, n);
    state->offset += n;
    *written = n;
    // False comes together with the last bytes, not in an extra empty call: with 50 bytes in
    // chunks of 7, seven calls give 49 and return true, and the eighth gives 1 and returns false.
    return state->offset < state->size;
}

void ConsumeChunk(const void* data, uint32_t size, void* userData)
{
    std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(userData);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Appends, so lost, repeated or reordered chunks would make the result differ from the source.
    out->insert(out->end(), bytes, bytes + size);
}
}

TEST(ThreadedStreamBuffer, CallbackStreamingCarriesChunksUntilTheProducerStops)
{
    // Smaller than the 50 bytes to send, so the producer cannot finish before the reader has
    // released some chunks.
    TSB* buffer = new TSB(TSB::kModeThreaded, 48);
    std::vector<unsigned char>* source = new std::vector<unsigned char>(50);
    for (size_t i = 0; i < source->size(); ++i)
        (*source)[i] = static_cast<unsigned char>(200 - i);
    ProducerState* state = new ProducerState{source->data(), 50, 0};
    BoundedThread writer([buffer, state]() {
        buffer->WriteStreamingData(ProduceChunk, state, 4, 7);
        WriteU32AndSubmit(*buffer, 77);
    });
    std::vector<unsigned char> received;
    std::atomic<uint64_t> total{0};
    std::atomic<uint32_t> after{0};
    BoundedThread reader([buffer, &received, &total, &after]() {
        total = buffer->ReadStreamingData(ConsumeChunk, &received, 4, 7);
        after = ReadU32(*buffer);
    });
    ASSERT_TRUE(reader.Finished());
    ASSERT_TRUE(writer.Finished());
    EXPECT_EQ(50u, total.load());
    EXPECT_EQ(*source, received);
    EXPECT_EQ(77u, after.load());
    delete state;
    delete source;
    delete buffer;
}

namespace
{
// Items of varying size whose words all derive from a sequence number, so the
// reader can tell a torn, skipped or repeated item.
uint32_t ItemWords(uint32_t sequence) { return 1 + sequence % 5; }
// The product wraps modulo 2 to the power of 32, identically on both sides. The index adds at most
// 4, far less than the step between neighbouring sequence numbers, so a word of a neighbouring
// item does not match.
uint32_t ItemWord(uint32_t sequence, uint32_t i) { return sequence * 2654435761u + i; }
}

TEST(ThreadedStreamBuffer, OneWriterAndOneReaderThreadAgreeOnEveryItem)
{
    // wakeBytes above 0: both sides publish and release lazily, looking for
    // the other side only every wakeBytes (more than the ring in two cases),
    // as the device's draws do; a lost wake-up would leave both waiting.
    struct Case { uint32_t ringSize; uint32_t spinCount; uint32_t submitEvery; uint32_t wakeBytes; };
    // Each unsubmitted batch has to fit in its ring, or the writer would wait for room held by
    // items the reader cannot see yet. Seven items in a row have at most 24 words, 96 bytes, which
    // fits in 256.
    const Case cases[] = {{64, 0, 1, 0}, {256, 0, 7, 0}, {256, 200, 3, 0}, {4096, 50, 16, 0},
                          {64, 0, 1, 1024}, {256, 0, 1, 100}, {4096, 50, 2, 8192}};
    const uint32_t kItems = 20000;
    for (const Case& c : cases)
    {
        TSB* buffer = new TSB(TSB::kModeThreaded, c.ringSize);
        buffer->SetSpinCount(c.spinCount);
        const Case* params = &c;
        BoundedThread writer([buffer, params]() {
            for (uint32_t s = 0; s < kItems; ++s)
            {
                uint32_t words = ItemWords(s);
                // The stream carries no length; both sides derive it from the sequence number. The
                // largest item is 5 words, 20 bytes, so it fits even the 64-byte ring.
                uint32_t* item = static_cast<uint32_t*>(buffer->GetWriteDataPointer(words * 4));
                for (uint32_t i = 0; i < words; ++i)
                    item[i] = ItemWord(s, i);
                if (s % params->submitEvery != 0)
                    continue;
                if (params->wakeBytes != 0)
                    buffer->WriteSubmitDataLazyWake(params->wakeBytes);
                else
                    buffer->WriteSubmitData();
            }
            // Publishes what the loop left over: with submitEvery 3 the last submit follows item
            // 19998 and item 19999 is still pending. After lazy submits it also wakes a reader
            // that sleeps short of the wake distance.
            buffer->WriteSubmitData();
        });
        std::atomic<uint32_t> bad{0};
        BoundedThread reader([buffer, &bad, params]() {
            for (uint32_t s = 0; s < kItems; ++s)
            {
                uint32_t words = ItemWords(s);
                const uint32_t* item = static_cast<const uint32_t*>(buffer->GetReadDataPointer(words * 4));
                for (uint32_t i = 0; i < words; ++i)
                    if (item[i] != ItemWord(s, i))
                        bad.fetch_add(1);
                // Released only after the comparison, because the writer may overwrite the item
                // from then on.
                if (params->wakeBytes != 0)
                    buffer->ReadReleaseDataLazyWake(params->wakeBytes);
                else
                    buffer->ReadReleaseData();
            }
        });
        bool finished = reader.Finished() && writer.Finished();
        ASSERT_TRUE(finished) << "ring " << c.ringSize << " spins " << c.spinCount << " wake " << c.wakeBytes;
        EXPECT_EQ(0u, bad.load()) << "ring " << c.ringSize;
        EXPECT_FALSE(buffer->HasDataToRead());
        delete buffer;
    }
}

// Positions count bytes since creation: an 8 MiB render stream passes 4 GiB
// within minutes, and a 32-bit count would then report room and data wrongly.
// Large items are reserved but only their first word is written, so the test
// moves 5 GiB of positions without moving 5 GiB of data.
TEST(ThreadedStreamBuffer, PositionsSurviveMoreThanFourGigabytesOfTraffic)
{
    // An 8 MiB ring has no room for a third 3 MiB block before its end, so the stream keeps
    // skipping tails and wrapping while the positions grow.
    const uint32_t kRing = 8u << 20;
    const uint32_t kItem = 3u << 20;
    const uint64_t kTraffic = (uint64_t(5) << 30);
    // 5120 MiB / 3 MiB rounds down to 1706; one more makes 1707 blocks, or 5121 MiB, just over the
    // wanted traffic.
    const uint32_t kItems = uint32_t(kTraffic / kItem) + 1;
    TSB* buffer = new TSB(TSB::kModeThreaded, kRing);
    BoundedThread writer([buffer, kItems]() {
        for (uint32_t s = 0; s < kItems; ++s)
        {
            uint32_t* item = static_cast<uint32_t*>(buffer->GetWriteDataPointer(kItem));
            item[0] = s;
            buffer->WriteValueType<uint32_t>(~s);  // a small command after each block
            buffer->WriteSubmitData();
        }
    });
    std::atomic<uint32_t> bad{0};
    std::atomic<uint64_t> readerPositionSeen{0};
    BoundedThread reader([buffer, kItems, &bad, &readerPositionSeen]() {
        for (uint32_t s = 0; s < kItems; ++s)
        {
            const uint32_t* item = static_cast<const uint32_t*>(buffer->GetReadDataPointer(kItem));
            if (item[0] != s || ReadU32(*buffer) != ~s)
                bad.fetch_add(1);
            // One release gives back the block and the small command together.
            buffer->ReadReleaseData();
        }
        readerPositionSeen = buffer->GetPublishedReadPosition();
    });
    ASSERT_TRUE(reader.Finished());
    ASSERT_TRUE(writer.Finished());
    EXPECT_EQ(0u, bad.load());
    EXPECT_GT(buffer->GetPublishedWritePosition(), uint64_t(1) << 32);
    // Both sides have to count the skipped tails alike to end on the same number.
    EXPECT_EQ(buffer->GetPublishedWritePosition(), readerPositionSeen.load());
    EXPECT_FALSE(buffer->HasDataToRead());
    // Still a working ring past the wrap.
    WriteU32AndSubmit(*buffer, 99);
    EXPECT_TRUE(buffer->HasDataToRead());
    EXPECT_EQ(99u, ReadU32(*buffer));
    delete buffer;
}
