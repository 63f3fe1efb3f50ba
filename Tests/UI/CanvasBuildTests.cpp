// A canvas's instruction list and batch update: hierarchy order with pop
// instructions after their subtrees, one slot per nested canvas (none for
// canvases outside the nested list), nested canvases paired with their slots
// in depth order, event indices across nested canvases, builds that are
// equal on any number of workers, and rebuilds while a build still runs.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/UI/Support/CanvasTestSupport.h"

namespace
{
class CanvasBuildTest : public CanvasTest
{
protected:
    void TearDown() override
    {
        if (JobQueueCreated())
            DestroyJobQueue();
        CanvasTest::TearDown();
    }
    UI::CanvasRenderer& Red(int red, Transform& parent, float x = 0)
    {
        return MakeElement("element", parent, Rectf(x, 0, 10, 10), ColorRGBA32(static_cast<uint8_t>(red), 0, 0, 255));
    }
    // count elements at random places and sizes under canvas, each given a
    // quad mesh of its own rectangle.
    void MakeRandomQuads(UI::Canvas& canvas, int count, unsigned seed, float extent, float largest, std::vector<UI::CanvasRenderer*>& elements,
                         std::vector<Mesh*>& meshes)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(0, extent), size(2, largest);
        for (int i = 0; i < count; ++i)
        {
            const Rectf rect(position(random), position(random), size(random), size(random));
            UI::CanvasRenderer& element = MakeElement("element", TransformOf(canvas), rect);
            meshes.push_back(&MakeQuadMesh(rect, ColorRGBA32(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 255)));
            element.SetMesh(meshes.back());
            elements.push_back(&element);
        }
    }
};

uint32_t WrittenVertices(const UI::Batches& batches)
{
    uint32_t count = 0;
    for (int32_t s = 0; s < batches.subBatchesUsed; ++s)
        count += batches.subBatches[s].range.vertexCount;
    return count;
}

// The bytes a build wrote and how it cut them.
std::string BuildBytes(const UI::Batches& batches)
{
    std::string bytes;
    const auto add = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    uint32_t indices = 0;
    for (int32_t s = 0; s < batches.subBatchesUsed; ++s)
    {
        add(&batches.subBatches[s].range, sizeof(DrawBuffersRange));
        indices += batches.subBatches[s].range.indexCount;
    }
    // Field by field: the padding after a batch's flag holds whatever the copy left there.
    for (const UI::Batch& batch : batches.batches)
    {
        const int32_t fields[4] = {batch.nestedCanvas ? 1 : 0, batch.material, batch.firstSubBatch, batch.subBatchCount};
        add(fields, sizeof(fields));
    }
    const RecordingVertexBuffer& vertexBuffer = *static_cast<const RecordingVertexBuffer*>(batches.vertexBuffer);
    add(vertexBuffer.data.data(), std::min<size_t>(vertexBuffer.data.size(), size_t(WrittenVertices(batches)) * UI::kUIVertexStride));
    const RecordingIndexBuffer& indexBuffer = *static_cast<const RecordingIndexBuffer*>(batches.indexBuffer);
    add(indexBuffer.data.data(), std::min<size_t>(indexBuffer.data.size(), size_t(indices) * 2));
    return bytes;
}
}  // namespace

TEST_F(CanvasBuildTest, InstructionsFollowTheHierarchyWithPopsAfterTheirSubtrees)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    UI::CanvasRenderer& mask = Red(10, TransformOf(canvas));
    UI::CanvasRenderer& inside = Red(20, TransformOf(mask));
    UI::CanvasRenderer& after = Red(30, TransformOf(canvas), 20);
    mask.SetHasPopInstruction(true);
    mask.SetPopMaterialCount(1);
    mask.SetPopMaterial(&UIMaterial(), 0);
    UpdateCanvases();
    EXPECT_EQ(0, mask.GetRelativeDepth());
    EXPECT_EQ(1, inside.GetRelativeDepth());
    EXPECT_EQ(2, mask.GetPopHandle().instructionIndex);
    EXPECT_EQ(3, after.GetRelativeDepth());
    EXPECT_EQ((std::vector<int>{10, 20, 10, 30}), DrawnReds()) << "the pop draws the mask's mesh again after its subtree";

    // Moving a sibling rebuilds the order.
    TransformOf(after).SetSiblingIndexInternal(0, true);
    UpdateCanvases();
    EXPECT_EQ(0, after.GetRelativeDepth());
    EXPECT_EQ(3, mask.GetPopHandle().instructionIndex);
}

TEST_F(CanvasBuildTest, NestedCanvasesDrawAtTheirSlotsAndEmptyOnesPairWithNothing)
{
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay);
    // An empty nested canvas first: it gets no slot and sorts last.
    MakeCanvas("empty", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::CanvasRenderer& first = Red(10, TransformOf(root));
    UI::Canvas& a = MakeCanvas("a", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::CanvasRenderer& inA = Red(20, TransformOf(a));
    UI::CanvasRenderer& inA2 = Red(25, TransformOf(a), 5);
    Red(30, TransformOf(root), 20);
    UI::Canvas& b = MakeCanvas("b", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::CanvasRenderer& inB = Red(40, TransformOf(b));
    EXPECT_EQ((std::vector<int>{10, 20, 25, 30, 40}), DrawnReds());
    ASSERT_EQ(3u, root.GetNestedCanvases().size());
    EXPECT_EQ(&a, root.GetNestedCanvases()[0]);
    EXPECT_EQ(&b, root.GetNestedCanvases()[1]);
    EXPECT_EQ(-1, root.GetNestedCanvases()[2]->GetNestedDepth());
    // Event indices run across the nested canvases in drawing order.
    EXPECT_EQ(0, first.GetAbsoluteDepth());
    EXPECT_EQ(1, inA.GetAbsoluteDepth());
    EXPECT_EQ(2, inA2.GetAbsoluteDepth());
    EXPECT_EQ(4, inB.GetAbsoluteDepth());
    EXPECT_EQ(0, inB.GetRelativeDepth());
}

// Nested canvases without renderers (no slot, depth -1) sort after every
// placed one wherever they stand in the hierarchy, keeping their own order,
// so each nested batch draws the canvas placed at its slot.
TEST_F(CanvasBuildTest, NestedCanvasesWithoutRenderersSortAfterThePlacedOnesWhereverTheyStand)
{
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay);
    UI::Canvas& a = MakeCanvas("a", UI::Canvas::ScreenOverlay, &TransformOf(root));
    Red(10, TransformOf(a));
    UI::Canvas& empty1 = MakeCanvas("empty1", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::Canvas& b = MakeCanvas("b", UI::Canvas::ScreenOverlay, &TransformOf(root));
    Red(20, TransformOf(b));
    UI::Canvas& empty2 = MakeCanvas("empty2", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UI::Canvas& c = MakeCanvas("c", UI::Canvas::ScreenOverlay, &TransformOf(root));
    Red(30, TransformOf(c));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), DrawnReds());
    const std::vector<UI::Canvas*> expected = {&a, &b, &c, &empty1, &empty2};
    ASSERT_EQ(expected.size(), root.GetNestedCanvases().size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], root.GetNestedCanvases()[i]) << i;
    EXPECT_EQ(-1, empty1.GetNestedDepth());
    EXPECT_EQ(2, c.GetNestedDepth());
}

TEST_F(CanvasBuildTest, ACanvasOverridingSortingTakesNoSlotInItsParent)
{
    UI::Canvas& root = MakeCanvas("root", UI::Canvas::ScreenOverlay);
    // Nested and empty through a rebuild (no slot, depth -1), then overriding.
    UI::Canvas& own = MakeCanvas("own", UI::Canvas::ScreenOverlay, &TransformOf(root));
    UpdateCanvases();
    ASSERT_EQ(-1, own.GetNestedDepth());
    own.SetOverrideSorting(true);
    Red(50, TransformOf(own));
    UI::Canvas& nested = MakeCanvas("nested", UI::Canvas::ScreenOverlay, &TransformOf(root));
    Red(20, TransformOf(nested));
    Red(10, TransformOf(root), 20);
    // The root draws its nested canvas then its element; the overriding
    // canvas draws after it, as the list's next canvas.
    EXPECT_EQ((std::vector<int>{20, 10, 50}), DrawnReds());
    size_t slots = 0;
    for (const UI::UIInstruction& instruction : root.GetCanvasData().instructions)
        slots += instruction.nestedCanvas ? 1 : 0;
    EXPECT_EQ(1u, slots);
    // Made to draw in front with a higher order.
    own.SetSortingOrder(-1);
    EXPECT_EQ((std::vector<int>{50, 20, 10}), DrawnReds());
}

TEST_F(CanvasBuildTest, BuildsAreTheSameOnAnyNumberOfWorkers)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    Vezod::Material& other = MakeOtherMaterial();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(0, 600), size(2, 80);
    for (int i = 0; i < 300; ++i)
    {
        UI::CanvasRenderer& element = MakeElement("element", TransformOf(canvas), Rectf(position(random), position(random), size(random), size(random)),
                                                  ColorRGBA32(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0, 255));
        if (random() % 3 == 0)
            element.SetMaterial(&other, 0);
        if (random() % 5 == 0)
            element.EnableRectClipping(Rectf(0, 0, 300, 300));
        element.SetColor(ColorRGBAf(1, 1, (random() % 256) / 255.0f, 1));
    }
    std::vector<std::string> builds;
    for (int workers : {-1, 0, 1, 4})
    {
        if (workers >= 0)
            CreateJobQueue(workers);
        canvas.SetDirtyFlags(UI::kCanvasDataRebuild | UI::kCanvasDataRebatch);
        UpdateCanvases();
        EXPECT_EQ(1200u, WrittenVertices(canvas.GetBatches()));
        builds.push_back(BuildBytes(canvas.GetBatches()));
        if (workers >= 0)
            DestroyJobQueue();
    }
    for (size_t i = 1; i < builds.size(); ++i)
        EXPECT_TRUE(builds[0] == builds[i]) << "run " << i;
}

// Two canvases built at once: the first large enough that its geometry is cut
// into blocks shared between threads, the second small enough that the thread
// running its stages writes it alone. The waiting thread runs one canvas's
// chain (or blocks of its geometry) while a worker runs the other's. Every build
// writes what a build without workers writes, and every mesh reference a
// build takes is given back once. Each canvas's next build is offered to the
// worker that ran its last one: both canvases' often to the same worker, and
// after a queue with fewer workers to a worker that no longer exists.
TEST_F(CanvasBuildTest, CanvasesBuiltAtOnceWriteWhatOneThreadWritesAndGiveBackEveryReference)
{
    UI::Canvas* canvases[2] = {&MakeCanvas("first", UI::Canvas::ScreenOverlay), &MakeCanvas("second", UI::Canvas::ScreenOverlay, nullptr, 1)};
    Vezod::Material& other = MakeOtherMaterial();
    std::mt19937 random(23);
    std::uniform_real_distribution<float> position(0, 900), size(2, 60);
    std::vector<UI::CanvasRenderer*> elements;
    for (UI::Canvas* canvas : canvases)
        for (int i = 0; i < (canvas == canvases[0] ? 4200 : 700); ++i)
        {
            UI::CanvasRenderer& element = MakeElement("element", TransformOf(*canvas), Rectf(position(random), position(random), size(random), size(random)),
                                                      ColorRGBA32(static_cast<uint8_t>(random()), 40, static_cast<uint8_t>(i), 255));
            if (random() % 4 == 0)
                element.SetMaterial(&other, 0);
            elements.push_back(&element);
        }
    UpdateCanvases();
    ASSERT_EQ(16800u, WrittenVertices(canvases[0]->GetBatches()));
    const std::string expected[2] = {BuildBytes(canvases[0]->GetBatches()), BuildBytes(canvases[1]->GetBatches())};
    std::vector<int> references;
    for (UI::CanvasRenderer* element : elements)
        references.push_back(element->GetMeshData()->GetRefCount());

    for (int workers : {0, 1, 3, 1, 0})
    {
        CreateJobQueue(workers);
        for (int frame = 0; frame < 12; ++frame)
        {
            for (UI::Canvas* canvas : canvases)
                canvas->SetDirtyFlags(UI::kCanvasDataRebatch);
            Manager().WillRenderCanvases();
            // Either canvas may be waited for first: the other's build runs on
            // meanwhile.
            const int first = frame % 2;
            UI::WaitOnBatchGeneration(canvases[first]->GetBatches());
            UI::WaitOnBatchGeneration(canvases[1 - first]->GetBatches());
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(BuildBytes(canvases[c]->GetBatches()) == expected[c]) << workers << " workers, frame " << frame << ", canvas " << c;
            int wrong = 0;
            for (size_t e = 0; e < elements.size(); ++e)
                wrong += elements[e]->GetMeshData()->GetRefCount() != references[e] ? 1 : 0;
            EXPECT_EQ(0, wrong) << "meshes whose references a build kept or dropped twice: " << workers << " workers, frame " << frame;
        }
        DestroyJobQueue();
    }
}

// A canvas large enough that it is expanded in several blocks, whose geometry
// is in turn above the size shared out between threads (every mesh set) and
// below it (two thirds of the meshes taken away): each build writes what a
// build without a job queue writes and gives back every reference, on 0, 1
// and 3 workers.
TEST_F(CanvasBuildTest, BuildsAboveAndBelowTheSharedGeometrySizeTakeTurns)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    std::vector<UI::CanvasRenderer*> elements;
    std::vector<Mesh*> meshes;
    MakeRandomQuads(canvas, 9000, 47, 900, 40, elements, meshes);
    const auto setMeshes = [&](bool all) {
        for (size_t e = 0; e < elements.size(); ++e)
            elements[e]->SetMesh(all || e % 3 == 0 ? meshes[e] : nullptr);
    };
    std::string expected[2];
    for (int all = 0; all < 2; ++all)
    {
        setMeshes(all == 1);
        UpdateCanvases();
        ASSERT_EQ(all == 1 ? 36000u : 12000u, WrittenVertices(canvas.GetBatches()));
        expected[all] = BuildBytes(canvas.GetBatches());
    }
    std::vector<int> references;
    for (Mesh* mesh : meshes)
        references.push_back(mesh->GetSharedMeshData().GetRefCount());

    for (int workers : {0, 1, 3, 1})
    {
        CreateJobQueue(workers);
        for (int frame = 0; frame < 6; ++frame)
        {
            const int all = frame % 2;
            setMeshes(all == 1);
            Manager().WillRenderCanvases();
            UI::WaitOnBatchGeneration(canvas.GetBatches());
            EXPECT_EQ(all == 1 ? 36000u : 12000u, WrittenVertices(canvas.GetBatches())) << workers << " workers, frame " << frame;
            EXPECT_TRUE(BuildBytes(canvas.GetBatches()) == expected[all]) << workers << " workers, frame " << frame;
        }
        setMeshes(true);
        Manager().WillRenderCanvases();
        UI::WaitOnBatchGeneration(canvas.GetBatches());
        int wrong = 0;
        for (size_t m = 0; m < meshes.size(); ++m)
            wrong += meshes[m]->GetSharedMeshData().GetRefCount() != references[m] ? 1 : 0;
        EXPECT_EQ(0, wrong) << "meshes whose references a build kept or dropped twice: " << workers << " workers";
        DestroyJobQueue();
    }
}

// A build that writes no geometry (every element without a mesh) has no
// geometry job; the build after it, with every mesh back, still writes what
// one thread writes and gives back every reference, and so on in turn, on
// any number of workers (fewer after more too).
TEST_F(CanvasBuildTest, BuildsWithoutGeometryAndWithItTakeTurns)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    std::vector<UI::CanvasRenderer*> elements;
    std::vector<Mesh*> meshes;
    MakeRandomQuads(canvas, 400, 31, 800, 50, elements, meshes);
    UpdateCanvases();
    const std::string expected = BuildBytes(canvas.GetBatches());
    ASSERT_EQ(1600u, WrittenVertices(canvas.GetBatches()));
    std::vector<int> references;
    for (UI::CanvasRenderer* element : elements)
        references.push_back(element->GetMeshData()->GetRefCount());

    for (int workers : {1, 3, 0, 1})
    {
        CreateJobQueue(workers);
        for (int frame = 0; frame < 6; ++frame)
        {
            const bool withGeometry = frame % 2 == 1;
            for (size_t e = 0; e < elements.size(); ++e)
                elements[e]->SetMesh(withGeometry ? meshes[e] : nullptr);
            Manager().WillRenderCanvases();
            UI::WaitOnBatchGeneration(canvas.GetBatches());
            if (!withGeometry)
            {
                EXPECT_EQ(0u, WrittenVertices(canvas.GetBatches())) << workers << " workers, frame " << frame;
                continue;
            }
            EXPECT_TRUE(BuildBytes(canvas.GetBatches()) == expected) << workers << " workers, frame " << frame;
            int wrong = 0;
            for (size_t e = 0; e < elements.size(); ++e)
                wrong += elements[e]->GetMeshData()->GetRefCount() != references[e] ? 1 : 0;
            EXPECT_EQ(0, wrong) << "meshes whose references a build kept or dropped twice: " << workers << " workers, frame " << frame;
        }
        DestroyJobQueue();
    }
}

// A waiter that comes at once, before the stages are done, gets the next
// build offered (the offer wakes no worker); one that comes later than an
// offer's time after the build was scheduled, as when other canvases are
// scheduled in between, sends the next build back to the workers, and the
// waiter gets it again once it waits at once. Every build writes what one
// thread writes.
TEST_F(CanvasBuildTest, ALateWaiterSendsTheNextBuildBackToTheWorkers)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    std::vector<UI::CanvasRenderer*> elements;
    std::vector<Mesh*> meshes;
    MakeRandomQuads(canvas, 1000, 53, 900, 40, elements, meshes);
    UpdateCanvases();
    const std::string expected = BuildBytes(canvas.GetBatches());

    for (int workers : {1, 3})
    {
        CreateJobQueue(workers);
        const auto buildAndWait = [&](bool late) {
            canvas.SetDirtyFlags(UI::kCanvasDataRebatch);
            Manager().WillRenderCanvases();
            const auto scheduled = std::chrono::steady_clock::now();
            while (late && std::chrono::steady_clock::now() - scheduled < std::chrono::nanoseconds(JobQueue::kOfferNanoseconds))
            {
            }
            UI::WaitOnBatchGeneration(canvas.GetBatches());
            EXPECT_TRUE(BuildBytes(canvas.GetBatches()) == expected) << workers << " workers, " << (late ? "late" : "at once");
            return UI::NextBuildOfferedToWaiter(canvas.GetBatches());
        };
        // Within a few builds, should this thread be held up between
        // scheduling and waiting.
        bool offered = false;
        for (int build = 0; build < 20 && !offered; ++build)
            offered = buildAndWait(false);
        EXPECT_TRUE(offered) << workers << " workers";
        EXPECT_FALSE(buildAndWait(true)) << workers << " workers";
        offered = false;
        for (int build = 0; build < 20 && !offered; ++build)
            offered = buildAndWait(false);
        EXPECT_TRUE(offered) << workers << " workers, after a late waiter";
        DestroyJobQueue();
    }
}

// The meshes of a running build go away (each renderer takes a new mesh, the
// old one is destroyed): the build still writes the old geometry from the
// references it took, and gives each of them back once, after the writing.
TEST_F(CanvasBuildTest, AMeshDestroyedWhileABuildRunsIsWrittenAndThenLetGo)
{
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    std::vector<UI::CanvasRenderer*> elements;
    std::vector<Mesh*> meshes;
    for (int i = 0; i < 300; ++i)
    {
        const Rectf rect(float(i % 30) * 20, float(i / 30) * 20, 15, 15);
        elements.push_back(&MakeElement("element", TransformOf(canvas), rect));
        meshes.push_back(&MakeQuadMesh(rect, ColorRGBA32(static_cast<uint8_t>(i), 7, 0, 255)));
        elements.back()->SetMesh(meshes.back());
    }
    UpdateCanvases();
    const std::string firstBuild = BuildBytes(canvas.GetBatches());

    for (int workers : {0, 1, 3})
    {
        CreateJobQueue(workers);
        const std::string expected = BuildBytes(canvas.GetBatches());
        canvas.SetDirtyFlags(UI::kCanvasDataRebatch);
        Manager().WillRenderCanvases();
        // The build runs; the test keeps the old meshes' data alive to count
        // what the build gives back.
        std::vector<SharedMeshData*> old;
        for (size_t e = 0; e < elements.size(); ++e)
        {
            old.push_back(elements[e]->GetMeshData());
            old.back()->AddRef();
            Mesh* replaced = meshes[e];
            meshes[e] = &MakeQuadMesh(Rectf(0, 0, 3, 3), ColorRGBA32(1, 2, static_cast<uint8_t>(workers), 255));
            elements[e]->SetMesh(meshes[e]);
            DestroySingleObject(replaced);
        }
        UI::WaitOnBatchGeneration(canvas.GetBatches());
        EXPECT_TRUE(BuildBytes(canvas.GetBatches()) == expected) << workers << " workers";
        // The next build takes the new meshes: the instructions let go of
        // the old ones, and only the test's references are left.
        UpdateCanvases();
        int held = 0;
        for (SharedMeshData* data : old)
        {
            held += data->GetRefCount() != 1 ? 1 : 0;
            data->Release();
        }
        EXPECT_EQ(0, held) << "old meshes still referenced after the builds: " << workers << " workers";
        EXPECT_EQ(1200u, WrittenVertices(canvas.GetBatches())) << workers << " workers";
        EXPECT_FALSE(BuildBytes(canvas.GetBatches()) == firstBuild) << workers << " workers";
        DestroyJobQueue();
    }
}

// Allocations alive in the allocator that builds take their records from
// (-1 when that is not the linear one).
int LiveBuildRecords()
{
    const ThreadsafeLinearAllocator* allocator = dynamic_cast<const ThreadsafeLinearAllocator*>(GetMemoryManager().GetAllocator(kMemTempJobAlloc));
    if (allocator == nullptr)
        return -1;
    int live = allocator->GetOverflowCount();
    for (int block = 0; block < allocator->GetBlockCount(); ++block)
        live += allocator->GetBlockLiveCount(block);
    return live;
}

// A build small enough that its stages write the geometry leaves its
// geometry job's record to the wait; a larger one shares its geometry and
// the job frees its own. Either way every record a build made is gone once
// it was waited for, on any number of workers, and a canvas destroyed right
// after its last build frees that build's too.
TEST_F(CanvasBuildTest, EveryRecordOfABuildIsFreedOnceItWasWaitedFor)
{
    ASSERT_GE(LiveBuildRecords(), 0);
    struct Case
    {
        int elements;
        uint32_t vertices;
    };
    const Case cases[] = {{300, 1200}, {4200, 16800}};
    for (const Case& c : cases)
    {
        const int before = LiveBuildRecords();
        UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
        std::vector<UI::CanvasRenderer*> elements;
        std::vector<Mesh*> meshes;
        MakeRandomQuads(canvas, c.elements, 53, 900, 40, elements, meshes);
        UpdateCanvases();
        // The batches keep the last build's progress record for the next one.
        const int between = LiveBuildRecords();
        for (int workers : {0, 1, 3})
        {
            CreateJobQueue(workers);
            for (int frame = 0; frame < 8; ++frame)
            {
                canvas.SetDirtyFlags(UI::kCanvasDataRebatch);
                Manager().WillRenderCanvases();
                UI::WaitOnBatchGeneration(canvas.GetBatches());
                ASSERT_EQ(c.vertices, WrittenVertices(canvas.GetBatches())) << c.elements << " elements, " << workers << " workers";
                EXPECT_EQ(between, LiveBuildRecords()) << c.elements << " elements, " << workers << " workers, frame " << frame;
            }
            // The last build is not waited for before the canvas goes.
            canvas.SetDirtyFlags(UI::kCanvasDataRebatch);
            Manager().WillRenderCanvases();
            if (workers == 3)
            {
                DestroyGameObjectHierarchy(canvas.GetGameObject());
                EXPECT_EQ(before, LiveBuildRecords()) << c.elements << " elements";
            }
            else
                UI::WaitOnBatchGeneration(canvas.GetBatches());
            DestroyJobQueue();
        }
    }
}

TEST_F(CanvasBuildTest, ACanvasNotDrawnSinceItsLastBuildRebuildsAfterThatBuild)
{
    CreateJobQueue(3);
    UI::Canvas& canvas = MakeCanvas("canvas", UI::Canvas::ScreenOverlay);
    for (int frame = 0; frame < 40; ++frame)
    {
        // No drawing and no waiting between the frames' updates: each update
        // changes the list and syncs renderers while the last build may run.
        for (int k = 0; k < 4; ++k)
            Red(frame, TransformOf(canvas), float(k * 12));
        Manager().UpdateCanvasRectTransform();
        Manager().WillRenderCanvases();
    }
    CompleteBuilds();
    EXPECT_EQ(160u * 4u, WrittenVertices(canvas.GetBatches()));
    EXPECT_EQ(160u, canvas.GetCanvasData().instructions.size());
}
