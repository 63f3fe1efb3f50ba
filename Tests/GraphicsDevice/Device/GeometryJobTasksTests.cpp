/*
 * Runs geometry jobs against a recording device and checks where they write, when they run and
 * when their buffers are unmapped. An instruction ties a job's data to a fence slot and to its
 * memory, which is a part of one shared dynamic chunk or a mapped range of a vertex or index
 * buffer. Scheduling hands the pointers to the job data; putting the fence, or ending the frame,
 * finishes the jobs and then unmaps. Written bytes are therefore read only after one of these, and
 * the job data has to live until then.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"
#include "Tests/Core/Jobs/ConcurrencyTestSupport.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace GeometryJobTasksTests
{
    // Job data as callers extend it: what the job needs to write beyond the pointers.
    struct MarkerJobData : GeometryJobData
    {
        // Only dynamic jobs use it: their vertexAmount counts vertices, while a buffer job's
        // counts bytes.
        uint32_t stride = 0;
        uint8_t marker = 0;
        // A plain int will do: it is read after the job has been finished, or while the job is
        // still waiting for its put and no thread runs it.
        int runs = 0;
    };

    // Fills everything the job was given with its marker: all vertexAmount bytes of
    // a buffer job, or vertexAmount vertices of stride bytes of a dynamic job, and
    // its indices with the marker value.
    template<bool kDynamic>
    void WriteMarker(GeometryJobData* base)
    {
        MarkerJobData& data = static_cast<MarkerJobData&>(*base);
        ++data.runs;
        // A failed mapping or a refused chunk leaves the pointers null and the job still runs, so
        // both pointers are tested here. In a dynamic job, 2 vertices of stride 16 fill 32 bytes.
        if (data.vertexData)
            memset(data.vertexData, data.marker, kDynamic ? size_t(data.vertexAmount) * data.stride : data.vertexAmount);
        // A buffer job gets its index amount in bytes and an index has 2 bytes: 8 bytes make 4
        // indices.
        const uint32_t indices = kDynamic ? data.indexAmount : data.indexAmount / 2;
        if (data.indexData)
            for (uint32_t i = 0; i < indices; ++i)
                data.indexData[i] = data.marker;
    }

    GeometryJobInstruction DynamicInstruction(uint32_t fence, MarkerJobData& data, uint32_t stride, uint32_t vertices, uint32_t indices)
    {
        GeometryJobInstruction instruction = {};
        instruction.fence = fence;
        // Only the address is stored, so the data must stay in place until its job has run.
        instruction.data = &data;
        instruction.vertexStride = stride;
        instruction.vertexCount = vertices;
        instruction.indexCount = indices;
        data.stride = stride;
        data.vertexAmount = vertices;   // the sort key the caller chose
        return instruction;
    }

    // Logs the order in which buffers are unmapped.
    class UnmapLoggingDevice : public RecordingGfxDevice
    {
    public:
        std::vector<VertexBuffer*> unmapped;
        // Logs, then forwards, because the base class keeps its own record of finished writes,
        // which a test reads as endWriteCount.
        void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) override
        {
            unmapped.push_back(buffer);
            RecordingGfxDevice::EndWriteVertices(buffer, bytesWritten);
        }
    };

    // The parameter is the worker count given to the job queue. Apart from one block that needs
    // workers, the expectations do not depend on it, so a result that changes with the thread
    // running a job fails.
    class GeometryJobsTest : public GfxDeviceTest, public ::testing::WithParamInterface<int>
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            ASSERT_FALSE(JobQueueCreated());
            CreateJobQueue(GetParam());
            gGraphicsCaps.hasNativeQuad = true;
            device.reset(new UnmapLoggingDevice());
            SetGfxDevice(device.get());
        }
        void TearDown() override
        {
            // The device goes before the queue, so that jobs it still has to finish find a queue
            // to run on.
            device.reset();
            DestroyJobQueue();
            GfxDeviceTest::TearDown();
        }
        GeometryJobTasks& Tasks() { return device->GetGeometryJobTasks(); }
        const RecordingVertexBuffer& ChunkVertices(const DynamicVBOChunkHandle& handle)
        {
            return *static_cast<const RecordingVertexBuffer*>(handle.chunk->vertexBuffer);
        }
        VertexBuffer* MakeVertexBuffer(size_t bytes)
        {
            VertexBuffer* buffer = device->CreateVertexBuffer();
            device->UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, bytes, nullptr, 0);
            return buffer;
        }
        std::unique_ptr<UnmapLoggingDevice> device;
    };
}
using namespace GeometryJobTasksTests;

TEST_P(GeometryJobsTest, DynamicJobsArePlacedLargestFirstInOneChunk)
{
    MarkerJobData data[3];
    data[0].marker = 0xA2;
    data[1].marker = 0xA5;
    data[2].marker = 0xA3;
    GeometryJobInstruction instructions[3] = {
        DynamicInstruction(7, data[0], 16, 2, 0),
        DynamicInstruction(9, data[1], 16, 5, 0),
        DynamicInstruction(4, data[2], 16, 3, 0),
    };
    DynamicVBOChunkHandle chunk;
    // The sort keys 2, 5 and 3 put the second instruction first, then the third, then the first.
    // The chunk covers 2 + 5 + 3 = 10 vertices.
    Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, instructions, 3, kPrimitivePoints, &chunk);

    ASSERT_NE(nullptr, chunk.vbPtr);
    EXPECT_EQ(10u, chunk.chunk->requestedVertexCount);
    EXPECT_EQ(16u, chunk.chunk->stride);
    // The caller's array is left in the placed order: 5, 3, 2 vertices.
    EXPECT_EQ(&data[1], instructions[0].data);
    EXPECT_EQ(&data[2], instructions[1].data);
    EXPECT_EQ(&data[0], instructions[2].data);
    uint8_t* base = static_cast<uint8_t*>(chunk.vbPtr);
    // 5 vertices of 16 bytes end at 80 and 3 more end at 128, so each job starts where the one
    // before it stops.
    EXPECT_EQ(base + 0, data[1].vertexData);
    EXPECT_EQ(base + 80, data[2].vertexData);
    EXPECT_EQ(base + 128, data[0].vertexData);
    // The slot is that of the first placed instruction.
    const GeometryJobTasks::GeometryJobTask* task = Tasks().GetTask(9);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(10u, task->dynamicVertexCount);
    EXPECT_GE(Tasks().GetSlotCapacity(), 128u);

    // One put finishes the three jobs: they share slot 9, whatever fences the other two
    // instructions carried.
    Tasks().PutGeometryJobFence(*device, 9);
    for (const MarkerJobData& d : data)
        EXPECT_EQ(1, d.runs);
    // The slot stays in the table after the put, so the task pointer can still be read; a count of
    // 0 shows that no chunk is outstanding.
    EXPECT_EQ(0u, task->dynamicVertexCount);
    EXPECT_EQ(DynamicVBOChunk::kReleased, chunk.chunk->state);
    EXPECT_EQ(10u, chunk.chunk->vertexCount);
    const RecordingVertexBuffer& vertices = ChunkVertices(chunk);
    // vertexStart is added to a byte pointer, so it is an offset in bytes here.
    const uint8_t* bytes = vertices.data.data() + chunk.chunk->vertexStart;
    for (int i = 0; i < 160; ++i)
        ASSERT_EQ(i < 80 ? 0xA5 : i < 128 ? 0xA3 : 0xA2, bytes[i]) << "byte " << i;
}

TEST_P(GeometryJobsTest, DynamicJobsOfMixedStridesStayInsideTheirChunk)
{
    const struct
    {
        const char* name;
        std::vector<uint32_t> strides, vertices;
        uint32_t chunkStride, chunkVertices;
        std::vector<uint32_t> placedOffsets;   // in the placed order
    } cases[] = {
        // Equal sort keys keep the given order: 36 rounds up to 48, 96 bytes in all.
        {"12 then 16", {12, 16}, {3, 3}, 12, 8, {0, 48}},
        // Placed 2, 2, 1 the rounding before the 12-byte vertices ends at 40 bytes,
        // beyond the 36 that the given order would need.
        {"placed order is longer", {4, 4, 12}, {1, 2, 2}, 4, 10, {0, 12, 36}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sized once before the addresses are taken: growing this vector later would leave the
        // instructions with dangling pointers.
        std::vector<MarkerJobData> data(c.strides.size());
        std::vector<GeometryJobInstruction> instructions;
        for (size_t i = 0; i < c.strides.size(); ++i)
        {
            data[i].marker = uint8_t(0x10 + i);
            instructions.push_back(DynamicInstruction(uint32_t(1 + i), data[i], c.strides[i], c.vertices[i], 0));
        }
        DynamicVBOChunkHandle chunk;
        Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, instructions.data(), uint32_t(instructions.size()), kPrimitivePoints,
                                               &chunk);
        ASSERT_NE(nullptr, chunk.vbPtr);
        // First case: 3 x 12 = 36 bytes, rounded up to 48 as a multiple of 16, plus 3 x 16 gives
        // 96, or 8 vertices of 12. Second case: 2 x 4 = 8 rounds up to 12, two 12-byte vertices
        // end at 36, and the last 4-byte vertex ends at 40, or 10 vertices of 4.
        EXPECT_EQ(c.chunkStride, chunk.chunk->stride);
        EXPECT_EQ(c.chunkVertices, chunk.chunk->requestedVertexCount);
        const uint8_t* base = static_cast<const uint8_t*>(chunk.vbPtr);
        const uint8_t* end = base + size_t(c.chunkStride) * c.chunkVertices;
        for (size_t i = 0; i < instructions.size(); ++i)
        {
            const MarkerJobData& placed = *static_cast<MarkerJobData*>(instructions[i].data);
            const uint8_t* start = static_cast<const uint8_t*>(placed.vertexData);
            EXPECT_EQ(base + c.placedOffsets[i], start) << "job " << i;
            // A job must end within the chunk as it was requested, or it would write outside the
            // space reserved for it.
            EXPECT_LE(start + size_t(placed.stride) * placed.vertexAmount, end) << "job " << i;
        }
        // Jobs are finished before the swap because they write into the mapped chunk, and before
        // the iteration ends because they use its local data.
        Tasks().EndGeometryJobFrame(*device);
        device->SwapDynamicVBOBuffers();
    }
}

TEST_P(GeometryJobsTest, DynamicJobPointersFollowTheirCounts)
{
    // Indices: the second job's start at 6 indices (12 bytes) past the chunk's.
    MarkerJobData data[3];
    // The vertex counts 4, 2 and 0 already descend, so sorting leaves this order and data[i] still
    // belongs to instruction i.
    GeometryJobInstruction instructions[3] = {
        DynamicInstruction(1, data[0], 8, 4, 6),
        DynamicInstruction(1, data[1], 8, 2, 3),
        DynamicInstruction(1, data[2], 8, 0, 3),   // no vertices: no vertex pointer
    };
    DynamicVBOChunkHandle chunk;
    Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, instructions, 3, kPrimitiveTriangles, &chunk);
    ASSERT_NE(nullptr, chunk.ibPtr);
    EXPECT_EQ(chunk.ibPtr, data[0].indexData);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(chunk.ibPtr) + 12, reinterpret_cast<uint8_t*>(data[1].indexData));
    // 6 + 3 = 9 indices precede the third job. It has no vertices but still gets its index range.
    EXPECT_EQ(chunk.ibPtr + 9, data[2].indexData);
    EXPECT_EQ(nullptr, data[2].vertexData);
    EXPECT_NE(nullptr, data[1].vertexData);
    EXPECT_EQ(12u, chunk.chunk->requestedIndexCount);
    Tasks().EndGeometryJobFrame(*device);
    EXPECT_EQ(12u, chunk.chunk->indexCount);
}

TEST_P(GeometryJobsTest, EmptyRequestsAndUnusedSlotsChangeNothing)
{
    DynamicVBOChunkHandle chunk;
    Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, nullptr, 0, kPrimitiveTriangles, &chunk);
    // A record is reserved for the caller, but no space and no slot is taken.
    ASSERT_NE(nullptr, chunk.chunk);
    EXPECT_EQ(nullptr, chunk.vbPtr);
    EXPECT_EQ(DynamicVBOChunk::kReserved, chunk.chunk->state);
    EXPECT_EQ(0u, Tasks().GetSlotCount());
    EXPECT_EQ(0, device->createdVertexBuffers);
    // Putting a slot that was never scheduled, inside or beyond the table, does nothing.
    Tasks().PutGeometryJobFence(*device, 3);
    Tasks().PutGeometryJobFence(*device, 100000);
    EXPECT_TRUE(device->unmapped.empty());
}

TEST_P(GeometryJobsTest, BufferJobsWriteMappedRangesUnmappedAfterTheirJobs)
{
    VertexBuffer* first = MakeVertexBuffer(64);
    VertexBuffer* second = MakeVertexBuffer(64);
    IndexBuffer* indices = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(indices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 32, nullptr, 0);
    MarkerJobData data[3];
    GeometryJobInstruction instructions[3] = {};
    const uint32_t slots[3] = {5, 2, 9};
    for (int i = 0; i < 3; ++i)
    {
        data[i].marker = uint8_t(0x50 + i);
        instructions[i].fence = slots[i] | (3u << 24);   // generation bits do not select the slot
        instructions[i].data = &data[i];
    }
    instructions[0].vertexBuffer = first;
    instructions[0].vertexOffset = 16;
    instructions[0].vertexSize = 32;
    instructions[0].indexBuffer = indices;
    instructions[0].indexOffset = 4;
    instructions[0].indexSize = 8;
    instructions[1].vertexBuffer = second;
    instructions[1].vertexOffset = 0;
    instructions[1].vertexSize = 64;
    // A range outside its buffer maps nothing: the job sees a null pointer.
    instructions[2].vertexBuffer = first;
    instructions[2].vertexOffset = 60;
    instructions[2].vertexSize = 8;
    Tasks().ScheduleGeometryJobs(*device, &WriteMarker<false>, instructions, 3, false);
    EXPECT_EQ(nullptr, data[2].vertexData);
    // 60 + 8 passes the end of the 64-byte buffer, so the mapping fails. The amount is still set,
    // which is why a job has to test the pointer and not the count.
    EXPECT_EQ(8u, data[2].vertexAmount);
    EXPECT_EQ(1, device->invalidBufferAccesses);
    ASSERT_NE(nullptr, Tasks().GetTask(5));
    EXPECT_EQ(first, Tasks().GetTask(5)->mappedVertexBuffer);

    // Scheduled as slots 5, 2 and 9, finished as 2, 5 and 9: slot 2 holds the second buffer, so
    // that one is unmapped first.
    Tasks().EndGeometryJobFrame(*device);
    // Slots are finished in increasing order; the failed mapping is not unmapped.
    EXPECT_EQ((std::vector<VertexBuffer*>{second, first}), device->unmapped);
    for (const MarkerJobData& d : data)
        EXPECT_EQ(1, d.runs);
    const RecordingVertexBuffer& a = *static_cast<RecordingVertexBuffer*>(first);
    // The range starts at 16 and is 32 long, so bytes 16 to 47 carry the marker and the rest must
    // stay untouched.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(i >= 16 && i < 48 ? 0x50 : 0, a.data[i]) << "byte " << i;
    const RecordingIndexBuffer& ib = *static_cast<RecordingIndexBuffer*>(indices);
    uint16_t written[4];
    memcpy(written, ib.data.data() + 4, 8);
    EXPECT_EQ((std::vector<uint16_t>{0x50, 0x50, 0x50, 0x50}), std::vector<uint16_t>(written, written + 4));
    EXPECT_EQ(1, static_cast<RecordingVertexBuffer*>(second)->endWriteCount);
    // A finished slot forgets its buffer; otherwise a later put or frame end could unmap it again.
    for (uint32_t slot = 0; slot < Tasks().GetSlotCount(); ++slot)
        EXPECT_EQ(nullptr, Tasks().GetTask(slot)->mappedVertexBuffer) << slot;
    device->DeleteVertexBuffer(first);
    device->DeleteVertexBuffer(second);
    device->DeleteIndexBuffer(indices);
}

namespace GeometryJobTasksTests
{
    struct PutJobData : MarkerJobData
    {
        std::atomic<bool>* dependencyRan = nullptr;
        bool sawDependency = false;
        // -2 means that the job has not run: -1 is what a thread outside the worker pool reports.
        int worker = -2;
    };

    void WriteMarkerAfterDependency(GeometryJobData* base)
    {
        PutJobData& data = static_cast<PutJobData&>(*base);
        data.sawDependency = data.dependencyRan->load();
        data.worker = JobQueue::CurrentWorkerIndex();
        WriteMarker<false>(base);
    }

    void SetFlag(void* flag)
    {
        static_cast<std::atomic<bool>*>(flag)->store(true);
    }

    void IncrementCount(void* count, unsigned)
    {
        static_cast<std::atomic<int>*>(count)->fetch_add(1);
    }
}

// A buffer job left to the put is taken by no worker, also while the workers
// run other jobs beside it: the thread that puts its fence runs it, once,
// after the job it depends on, and the buffer is unmapped after it.
TEST_P(GeometryJobsTest, AJobThatRunsOnPutRunsOnThePuttingThreadAfterItsDependency)
{
    VertexBuffer* buffer = MakeVertexBuffer(16);
    std::atomic<bool> dependencyRan{false};
    JobFence dependency;
    ScheduleJobInternal(dependency, &SetFlag, &dependencyRan);
    PutJobData data;
    data.marker = 0x71;
    data.dependencyRan = &dependencyRan;
    GeometryJobInstruction instruction = {};
    instruction.fence = 4;
    instruction.data = &data;
    instruction.dependency = dependency;
    instruction.vertexBuffer = buffer;
    instruction.vertexSize = 16;
    instruction.runsOnPut = true;
    Tasks().ScheduleGeometryJobs(*device, &WriteMarkerAfterDependency, &instruction, 1, false);
    // Without workers nobody would run the other jobs while this thread polls, and the wait could
    // not succeed.
    if (GetParam() > 0)
    {
        // The workers alone run these: this thread only polls.
        std::atomic<int> others{0};
        JobFence busy;
        ScheduleJobForEachInternal(busy, &IncrementCount, &others, 64, nullptr);
        ASSERT_TRUE(concurrencytest::WaitUntil([&]() { return IsFenceDone(busy); }));
        EXPECT_EQ(64, others.load());
        // The workers have had the chance to take this job: 64 others are done and it has still
        // not run, nor has its buffer been unmapped.
        EXPECT_EQ(0, data.runs);
        EXPECT_TRUE(device->unmapped.empty());
    }
    Tasks().PutGeometryJobFence(*device, 4);
    EXPECT_EQ(1, data.runs);
    EXPECT_EQ(-1, data.worker);
    EXPECT_TRUE(data.sawDependency);
    EXPECT_EQ((std::vector<VertexBuffer*>{buffer}), device->unmapped);
    EXPECT_EQ(0x71, static_cast<RecordingVertexBuffer*>(buffer)->data[15]);
    // The instruction took a copy of the fence, so the test still completes its own.
    CompleteFenceInternal(dependency);
    device->DeleteVertexBuffer(buffer);
}

TEST_P(GeometryJobsTest, ASlotScheduledTwiceFinishesItsFirstMappingFirst)
{
    VertexBuffer* first = MakeVertexBuffer(16);
    VertexBuffer* second = MakeVertexBuffer(16);
    MarkerJobData data[2];
    GeometryJobInstruction instructions[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        data[i].marker = uint8_t(0x60 + i);
        instructions[i].fence = 1;
        instructions[i].data = &data[i];
        instructions[i].vertexBuffer = i == 0 ? first : second;
        instructions[i].vertexSize = 16;
    }
    // Both instructions name slot 1, and a slot keeps one mapped vertex buffer. Scheduling the
    // second therefore finishes the first job and unmaps its buffer before any put.
    Tasks().ScheduleGeometryJobs(*device, &WriteMarker<false>, instructions, 2, false);
    EXPECT_EQ((std::vector<VertexBuffer*>{first}), device->unmapped);
    Tasks().PutGeometryJobFence(*device, 1);
    EXPECT_EQ((std::vector<VertexBuffer*>{first, second}), device->unmapped);
    EXPECT_EQ(0x61, static_cast<RecordingVertexBuffer*>(second)->data[15]);
    device->DeleteVertexBuffer(first);
    device->DeleteVertexBuffer(second);
}

TEST_P(GeometryJobsTest, LongInstructionListsKeepTheirOrder)
{
    // 128 instructions are not sorted; 200 also take their job array from the heap.
    for (uint32_t count : {128u, 200u})
    {
        std::vector<MarkerJobData> data(count);
        std::vector<GeometryJobInstruction> instructions;
        for (uint32_t i = 0; i < count; ++i)
        {
            data[i].marker = uint8_t(i);
            // Vertex counts run 1, 2, 3, 1, 2, 3 and so on. A descending sort would move the
            // threes to the front, so the order check below would notice it.
            instructions.push_back(DynamicInstruction(2, data[i], 4, 1 + i % 3, 0));
        }
        DynamicVBOChunkHandle chunk;
        Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, instructions.data(), count, kPrimitivePoints, &chunk);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(&data[i], instructions[i].data) << i;
        Tasks().PutGeometryJobFence(*device, 2);
        const uint8_t* bytes = ChunkVertices(chunk).data.data() + chunk.chunk->vertexStart;
        size_t offset = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Jobs take 4, 8 and 12 bytes in turn. With at most 200 jobs the one-byte markers are
            // distinct, so a swapped pair shows.
            for (uint32_t b = 0; b < 4 * (1 + i % 3); ++b)
                ASSERT_EQ(uint8_t(i), bytes[offset + b]) << "job " << i;
            offset += 4 * (1 + i % 3);
            EXPECT_EQ(1, data[i].runs);
        }
        device->SwapDynamicVBOBuffers();
    }
}

TEST_P(GeometryJobsTest, ARefusedChunkLeavesEveryPointerNull)
{
    device->failBufferCreation = true;
    MarkerJobData data[2];
    GeometryJobInstruction instructions[2] = {DynamicInstruction(3, data[0], 12, 4, 6), DynamicInstruction(3, data[1], 12, 2, 0)};
    DynamicVBOChunkHandle chunk;
    {
        LogCapture log;
        Tasks().ScheduleDynamicVBOGeometryJobs(*device, &WriteMarker<true>, instructions, 2, kPrimitiveTriangles, &chunk);
    }
    // The jobs are run although there is no memory for them, so a job function must cope with null
    // pointers.
    Tasks().EndGeometryJobFrame(*device);
    for (const MarkerJobData& d : data)
    {
        EXPECT_EQ(nullptr, d.vertexData);
        EXPECT_EQ(nullptr, d.indexData);
        EXPECT_EQ(1, d.runs);
    }
    EXPECT_EQ(0u, Tasks().GetTask(3)->dynamicVertexCount);
    device->failBufferCreation = false;
}

// With 0 workers the jobs have to run on the calling thread; 3 lets several run at the same time.
INSTANTIATE_TEST_SUITE_P(Workers, GeometryJobsTest, ::testing::Values(0, 1, 3));

// A device that is destroyed with jobs outstanding finishes them while its
// buffers still exist.
TEST(GeometryJobsLifetime, DestroyingTheDeviceWaitsAndUnmaps)
{
    // The queue is created outside the block and destroyed after it, so it outlives the device
    // that still has a job to finish.
    CreateJobQueue(2);
    {
        UnmapLoggingDevice device;
        VertexBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 32, nullptr, 0);
        MarkerJobData data;
        data.marker = 0x77;
        GeometryJobInstruction instruction = {};
        instruction.fence = 0;
        instruction.data = &data;
        instruction.vertexBuffer = buffer;
        instruction.vertexSize = 32;
        device.GetGeometryJobTasks().ScheduleGeometryJobs(device, &WriteMarker<false>, &instruction, 1, false);
        // No fence has been put, so this call has to finish the job and unmap. Calling it here
        // lets the outcome be checked while the device and the buffer still exist.
        device.CleanupSharedBuffers();
        EXPECT_EQ((std::vector<VertexBuffer*>{buffer}), device.unmapped);
        EXPECT_EQ(1, data.runs);
        device.DeleteVertexBuffer(buffer);
    }
    DestroyJobQueue();
}
