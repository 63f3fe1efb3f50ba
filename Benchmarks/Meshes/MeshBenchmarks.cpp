// Mesh data, each beside its anchor in the same run:
// - a same-format channel copy (positions out of a 36-byte interleaved block
//   into a packed array, 65,535 vertices) against memcpy of as many bytes;
// - RecalculateNormals of a 65,535-vertex grid (255 x 257) against an Eigen
//   loop over the same positions and triangles;
// - uploading a 65,535-vertex mesh with its indices to the GL core device
//   (Mesa, made headless as the player makes it) against raw glNamedBufferData
//   of the same bytes into two buffers;
// - a vertex declaration looked up in a format's cache (hit) and asked of the
//   device after the cache was dropped (miss), against the device's own
//   declaration lookup;
// - applying a blend shape whose frame moves 1% of 65,535 vertices (sparse)
//   against one that moves all of them (dense);
// - the fast read of a stored 65,535-vertex mesh (positions, normals, colours,
//   one UV set, 390,150 indices) against memcpy of its bytes, and the read of
//   the same mesh stored compressed at level 2 against that raw read;
// - WeldVertices at tolerance 0 over the 65,535-vertex grid with every vertex
//   repeated (positions, normals, colours, UVs) against meshoptimizer's
//   meshopt_generateVertexRemap over the same interleaved bytes;
// - OptimizeTriangles (16-entry FIFO cache) over 1,000, 10,000 and 100,000 shuffled
//   grid triangles against meshoptimizer's meshopt_optimizeVertexCacheFifo
//   with the same cache size (each reports the ACMR of its order).
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Geometry/VertexCacheOptimizer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Vertex/VertexDataWeld.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"

// Declared by hand with C linkage so that the name matches the EGL library's. It returns a generic
// function pointer, which has to be cast to the entry point's real signature before the call.
extern "C" void (*eglGetProcAddress(const char* name))();

namespace
{
    constexpr int kGridWidth = 255;
    constexpr int kGridHeight = 257;
    // The highest vertex index is 65,534, so an index of this grid fits in 16 bits. BM_UploadMesh
    // counts two bytes an index on that ground; a larger grid would make its byte rate wrong.
    constexpr uint32_t kGridVertices = kGridWidth * kGridHeight;   // 65,535

    // MakeGridMesh and CoreDevice both come through here, so the classes are ready whichever
    // benchmark runs first or is picked by a filter. The flag makes later calls return at once; it
    // is a plain bool, so calls are expected from one thread.
    void RegisterOnce()
    {
        static bool s_Registered = false;
        if (s_Registered)
            return;
        s_Registered = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }

    // The first four arrays run in parallel, one entry per vertex, row by row. The triangles hold
    // three indices each into them.
    struct Grid
    {
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<ColorRGBA32> colors;
        std::vector<Vector2f> uvs;
        std::vector<uint32_t> triangles;
    };

    // Built on the first call and kept for the life of the program, so references to it stay
    // valid. Non-empty positions mark it as built; the loops below append, and running them twice
    // would double the grid.
    const Grid& TheGrid()
    {
        static Grid grid;
        if (!grid.positions.empty())
            return grid;
        for (int y = 0; y < kGridHeight; ++y)
            for (int x = 0; x < kGridWidth; ++x)
            {
                // The height steps through 0 to 1.0, so neighbouring faces tilt differently and
                // normals are not all alike. For x = 1, y = 1: (7 + 13) % 11 = 9, which gives 0.9.
                // The x and y pair makes each position unique, which the welding checks rely on.
                grid.positions.push_back(Vector3f(float(x), float(y), 0.1f * float((x * 7 + y * 13) % 11)));
                grid.normals.push_back(Vector3f(0, 0, 1));
                // The row is cut to 8 bits: y = 256 wraps to 0, so the last row has the colours of
                // the first. Their positions still differ, so the rows do not weld together.
                grid.colors.push_back(ColorRGBA32(uint8_t(x), uint8_t(y), 7, 255));
                grid.uvs.push_back(Vector2f(float(x) / kGridWidth, float(y) / kGridHeight));
            }
        // The last row and column start no cell, since each cell reaches one vertex further. That
        // leaves 254 x 256 = 65,024 cells, or 390,144 indices.
        for (int y = 0; y + 1 < kGridHeight; ++y)
            for (int x = 0; x + 1 < kGridWidth; ++x)
            {
                // The corners are a, its right neighbour b, and c and d one row on. The first cell
                // has a = 0, b = 1, c = 255, d = 256 and gives the triangles (0, 255, 1) and (1,
                // 255, 256), both wound the same way.
                const uint32_t a = uint32_t(y * kGridWidth + x), b = a + 1, c = a + kGridWidth, d = c + 1;
                grid.triangles.insert(grid.triangles.end(), {a, c, b, b, c, d});
            }
        return grid;
    }

    // Makes a new mesh at each call, and the caller has to end it with DestroySingleObject.
    // Without attributes it carries positions and triangles alone, which is what the normals
    // benchmark starts from.
    Mesh& MakeGridMesh(bool withAttributes)
    {
        RegisterOnce();
        const Grid& grid = TheGrid();
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetVertices(grid.positions.data(), kGridVertices);
        if (withAttributes)
        {
            mesh->SetNormals(grid.normals.data(), kGridVertices);
            mesh->SetColors(grid.colors.data(), kGridVertices);
            mesh->SetUv(0, grid.uvs.data(), kGridVertices);
        }
        mesh->SetIndices(grid.triangles.data(), static_cast<uint32_t>(grid.triangles.size()), 0, kPrimitiveTriangles);
        return *mesh;
    }
}

// ---- Channel copy ----

static void BM_CopySameFormatChannel(benchmark::State& state)
{
    // Position 12, normal 12, colour 4 and UV 8 bytes make the 36-byte vertex. The block is not
    // filled with grid data, because the copy moves the same number of bytes whatever they hold.
    VertexData block;
    block.Resize(kGridVertices, kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0,
                 VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    std::vector<Vector3f> out(kGridVertices);
    for (auto _ : state)
    {
        // Describes `out` as a tightly packed channel of three floats, the same format as the
        // positions in the block. It is set up inside the loop, so this small cost counts in the
        // time.
        VertexDataInfo packed;
        packed.SetAsSingleChannel(out.data(), kGridVertices, kShaderChannelVertex, {kChannelFormatFloat, 3});
        CopyVertexDataChannels(kGridVertices, kShaderChannelMaskVertex, block, packed);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat memory as observed, so the writes of this pass cannot be
        // dropped although nothing reads them.
        benchmark::ClobberMemory();
    }
    // Counts the 12 bytes written per vertex, not the 36 stepped over, so the rate compares
    // directly with the memcpy anchor.
    state.SetBytesProcessed(int64_t(state.iterations()) * kGridVertices * 12);
}
BENCHMARK(BM_CopySameFormatChannel);

static void BM_CopySameFormatChannelAnchorMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kGridVertices) * 36, 1), destination(size_t(kGridVertices) * 12);
    for (auto _ : state)
    {
        // Copies 65,535 x 12 = 786,420 bytes from one unbroken run at the start of the source. The
        // channel copy has to skip 24 bytes after each position, so this is the rate it would
        // reach without a stride.
        memcpy(destination.data(), source.data(), destination.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kGridVertices * 12);
}
BENCHMARK(BM_CopySameFormatChannelAnchorMemcpy);

// ---- Normals ----

static void BM_RecalculateNormals(benchmark::State& state)
{
    // The mesh is made and destroyed outside the loop, so neither step is timed.
    Mesh& mesh = MakeGridMesh(false);
    for (auto _ : state)
        mesh.RecalculateNormals();
    DestroySingleObject(&mesh);
}
BENCHMARK(BM_RecalculateNormals)->Unit(benchmark::kMillisecond);

static void BM_RecalculateNormalsAnchorEigen(benchmark::State& state)
{
    const Grid& grid = TheGrid();
    std::vector<Eigen::Vector3f> positions(kGridVertices), normals(kGridVertices);
    // The positions are converted before the loop so that the timed part works on Eigen's own
    // types throughout.
    for (uint32_t v = 0; v < kGridVertices; ++v)
        positions[v] = Eigen::Vector3f(grid.positions[v].x, grid.positions[v].y, grid.positions[v].z);
    for (auto _ : state)
    {
        // The faces are added with +=, so each pass has to start from zero or the last pass's
        // normals would leak into the sums.
        std::fill(normals.begin(), normals.end(), Eigen::Vector3f::Zero());
        for (size_t t = 0; t < grid.triangles.size(); t += 3)
        {
            const uint32_t i = grid.triangles[t], j = grid.triangles[t + 1], k = grid.triangles[t + 2];
            // The cross product is left at its own length, twice the triangle's area, so larger
            // faces weigh more in the vertex sums. Each face of this grid has a z part of -1, so
            // the sums cannot cancel to zero before they are normalized.
            const Eigen::Vector3f face = (positions[j] - positions[i]).cross(positions[k] - positions[i]);
            normals[i] += face;
            normals[j] += face;
            normals[k] += face;
        }
        for (Eigen::Vector3f& n : normals)
            n.normalize();
        benchmark::DoNotOptimize(normals.data());
    }
}
BENCHMARK(BM_RecalculateNormalsAnchorEigen)->Unit(benchmark::kMillisecond);

// ---- Upload and declarations on the GL core device ----

namespace
{
    // Offers the GL core renderer as the single choice when the device is made.
    struct CoreOnlyList final : IGraphicsAPIList
    {
        bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
        {
            // Static because the caller is handed a pointer to the array and reads it after this
            // call has returned.
            static const int32_t kList[] = {kGfxRendererOpenGLCore};
            *apis = kList;
            *count = 1;
            return true;
        }
    };
    // Its address goes to SetGraphicsAPIList, so it is a global and not a local of CoreDevice.
    CoreOnlyList s_CoreOnlyList;

    // The GL core device, made once for the binary (headless on Mesa).
    GfxDevice* CoreDevice()
    {
        // Records that creation was tried, not that it worked. After a failure the later calls do
        // not try again; they return null and each benchmark reports an error in place of a time.
        static bool s_Tried = false;
        if (!s_Tried)
        {
            s_Tried = true;
            RegisterOnce();
            SetGraphicsBatchMode(true);
            InstallGLPlayerDevice();
            SetGraphicsAPIList(&s_CoreOnlyList);
            // The benchmarks also call GL functions directly, and these work only on a thread
            // where the context is current. The threading mode, like the batch mode and the API
            // list, has to be set before InitializeGfxDevice.
            g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
            InitializeGfxDevice();
        }
        GfxDevice* device = GetGfxDevice();
        // A device with another renderer counts as none, so callers need a single null test.
        return device != nullptr && device->GetRenderer() == kGfxRendererOpenGLCore ? device : nullptr;
    }

    // These types have to match the GL signatures exactly, since the pointers from
    // eglGetProcAddress are cast to them and the compiler cannot check the cast.
    typedef void (*CreateBuffersFunc)(int count, unsigned* buffers);
    typedef void (*NamedBufferDataFunc)(unsigned buffer, ptrdiff_t size, const void* data, unsigned usage);
    typedef void (*NamedBufferSubDataFunc)(unsigned buffer, intptr_t offset, ptrdiff_t size, const void* data);
    typedef void (*DeleteBuffersFunc)(int count, const unsigned* buffers);
    typedef void (*FinishFunc)();
    constexpr unsigned kGLStaticDraw = 0x88E4;
}

static void BM_UploadMesh(benchmark::State& state)
{
    // Tested before the mesh is made, so the early return leaves nothing to destroy.
    if (CoreDevice() == nullptr)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    GfxDevice& device = *CoreDevice();
    Mesh& mesh = MakeGridMesh(true);
    FinishFunc finish = reinterpret_cast<FinishFunc>(eglGetProcAddress("glFinish"));
    for (auto _ : state)
    {
        // One upload a frame: the device holds a buffer back for a few frames
        // after it changed, so uploads within one frame would each take a new one.
        device.BeginFrame();
        // Everything counts as changed: both the stream and the indices go up.
        mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
        mesh.CreateMesh();
        device.EndFrame();
        // Waits until GL has completed the commands. Without it the loop would time little more
        // than the queueing of the upload.
        finish();
    }
    // Vertex bytes plus 16-bit indices: 390,144 x 2 = 780,288 bytes of the total are indices.
    const size_t bytes = mesh.GetVertexData().GetDataSize() + mesh.GetTotalIndexCount() * 2;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    DestroySingleObject(&mesh);
}
BENCHMARK(BM_UploadMesh)->Unit(benchmark::kMillisecond);

namespace
{
    // The same bytes straight into two GL buffers: a new store each time
    // (glNamedBufferData), or the store they have (glNamedBufferSubData), which
    // is how the device updates its buffers.
    void RawUpload(benchmark::State& state, bool intoExistingStore)
    {
        // Keeps the same frame calls and the same final wait as BM_UploadMesh, so the difference
        // between the results lies in how the buffers are filled.
        GfxDevice* device = CoreDevice();
        if (device == nullptr)
        {
            state.SkipWithError("no GL core device");
            return;
        }
        Mesh& mesh = MakeGridMesh(true);
        const VertexData& data = mesh.GetVertexData();
        // Takes the exact bytes of the engine's mesh, so both sides upload the same amount. The
        // copies are made before the loop and are not timed.
        const std::vector<uint8_t> vertices(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
        const std::vector<uint8_t> indices(mesh.GetSharedMeshData().m_IndexBuffer.begin(), mesh.GetSharedMeshData().m_IndexBuffer.end());
        // Pairs with `buffers` by position: entry 0 is the vertices, entry 1 the indices.
        const std::vector<uint8_t>* bytes[2] = {&vertices, &indices};
        CreateBuffersFunc create = reinterpret_cast<CreateBuffersFunc>(eglGetProcAddress("glCreateBuffers"));
        NamedBufferDataFunc allocate = reinterpret_cast<NamedBufferDataFunc>(eglGetProcAddress("glNamedBufferData"));
        NamedBufferSubDataFunc update = reinterpret_cast<NamedBufferSubDataFunc>(eglGetProcAddress("glNamedBufferSubData"));
        DeleteBuffersFunc remove = reinterpret_cast<DeleteBuffersFunc>(eglGetProcAddress("glDeleteBuffers"));
        FinishFunc finish = reinterpret_cast<FinishFunc>(eglGetProcAddress("glFinish"));
        unsigned buffers[2] = {};
        // glCreateBuffers makes real buffer objects, not just names, which the glNamedBuffer calls
        // need because nothing is bound here.
        create(2, buffers);
        // glNamedBufferSubData can write only into a store that is already large enough, so both
        // stores get their full size before the loop. In the other mode each pass replaces them.
        for (int b = 0; b < 2; ++b)
            allocate(buffers[b], static_cast<ptrdiff_t>(bytes[b]->size()), nullptr, kGLStaticDraw);
        for (auto _ : state)
        {
            device->BeginFrame();
            for (int b = 0; b < 2; ++b)
            {
                if (intoExistingStore)
                    update(buffers[b], 0, static_cast<ptrdiff_t>(bytes[b]->size()), bytes[b]->data());
                else
                    allocate(buffers[b], static_cast<ptrdiff_t>(bytes[b]->size()), bytes[b]->data(), kGLStaticDraw);
            }
            device->EndFrame();
            finish();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vertices.size() + indices.size()));
        remove(2, buffers);
        DestroySingleObject(&mesh);
    }
}

static void BM_UploadMeshAnchorRawBufferData(benchmark::State& state)
{
    RawUpload(state, false);
}
BENCHMARK(BM_UploadMeshAnchorRawBufferData)->Unit(benchmark::kMillisecond);

static void BM_UploadMeshAnchorRawBufferSubData(benchmark::State& state)
{
    RawUpload(state, true);
}
BENCHMARK(BM_UploadMeshAnchorRawBufferSubData)->Unit(benchmark::kMillisecond);

namespace
{
    // The table starts zeroed, so channels outside the mask stay empty. The three declaration
    // benchmarks all build their format from this one layout.
    VertexChannelsInfo FourChannels()
    {
        ChannelInfo channels[kShaderChannelCount] = {};
        BuildSingleStreamChannelInfo(kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0,
                                     VertexLayouts::kVertexChannelsDefault, channels);
        return VertexChannelsInfo(channels);
    }
    // Leaves out the colour that the format has, so the declaration asked for covers a part of the
    // format's channels.
    const uint32_t kWanted = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0;
}

static void BM_DeclarationLookupHit(benchmark::State& state)
{
    if (CoreDevice() == nullptr)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    MeshVertexFormat& format = *GetMeshVertexFormatManager().GetMeshVertexFormat(FourChannels());
    // Fills the cache before the timing starts, so that the first timed lookup is a hit as well.
    format.GetVertexDeclaration(kWanted);
    for (auto _ : state)
        benchmark::DoNotOptimize(format.GetVertexDeclaration(kWanted));
}
BENCHMARK(BM_DeclarationLookupHit);

static void BM_DeclarationLookupMiss(benchmark::State& state)
{
    GfxDevice* device = CoreDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    MeshVertexFormat& format = *GetMeshVertexFormatManager().GetMeshVertexFormat(FourChannels());
    for (auto _ : state)
    {
        // Dropping the declarations is inside the timed loop, so the result is the cost of the
        // release and the lookup together.
        format.ReleaseDeclarations();
        benchmark::DoNotOptimize(format.GetVertexDeclaration(kWanted));
    }
}
BENCHMARK(BM_DeclarationLookupMiss);

static void BM_DeclarationLookupAnchorDevice(benchmark::State& state)
{
    GfxDevice* device = CoreDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no GL core device");
        return;
    }
    // The channels are worked out once, before the loop, from the same format and mask as in the
    // other two benchmarks. The loop then times the device's lookup without the format's part.
    const VertexChannelsInfo channels = GetMeshVertexFormatManager().GetMeshVertexFormat(FourChannels())->BuildDeclarationChannels(kWanted, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(device->GetVertexDeclaration(channels));
}
BENCHMARK(BM_DeclarationLookupAnchorDevice);

// ---- Blend shapes ----

namespace
{
    // One channel of one frame moving every step-th vertex of the grid.
    BlendShapeData FrameMovingEvery(uint32_t step)
    {
        // The step has to be at least 1, as 0 would keep the loop below from ending. A step of 100
        // moves vertices 0, 100, 200 and so on.
        BlendShapeData data;
        std::vector<Vector3f> deltas(kGridVertices, Vector3f(0, 0, 0)), normals(kGridVertices, Vector3f(0, 0, 0));
        for (uint32_t v = 0; v < kGridVertices; v += step)
        {
            deltas[v] = Vector3f(0, 0, 0.5f);
            normals[v] = Vector3f(0, 0.1f, 0);
        }
        BlendShape frame;
        // Adds the deltas to data.vertices and fills in `frame`, so it has to run before the frame
        // is pushed. The empty braces mean that no tangent deltas are given.
        SetBlendShapeVertices(deltas, normals, {}, data.vertices, frame);
        data.shapes.push_back(frame);
        data.fullWeights.push_back(100);
        data.channels.resize(1);
        // The channel starts at frame 0 and holds one frame, which matches the single entry in
        // `shapes` and `fullWeights`.
        InitializeChannel("bend", 0, 1, data.channels[0]);
        return data;
    }

    void ApplyBenchmark(benchmark::State& state, uint32_t step)
    {
        // The item below keeps plain pointers to this data and to `source`, so both have to
        // outlive the loop.
        const BlendShapeData data = FrameMovingEvery(step);
        const uint32_t stride = 24;   // position and normal
        std::vector<uint8_t> source(size_t(kGridVertices) * stride, 0), destination(source.size());
        SkinMeshInfo* item = SkinMeshInfo::Allocate(0, 1);
        item->inVertices = source.data();
        item->inStride = stride;
        item->normalOffset = 12;
        item->skinNormals = true;
        item->vertexCount = kGridVertices;
        // Lies between 0 and the frame's full weight of 100, so the shape is neither off nor fully
        // applied.
        item->blendShapeWeights[0] = 60;
        item->blendShapeCount = 1;
        item->blendShapeData = &data;
        for (auto _ : state)
        {
            ApplyBlendShapes(*item, destination.data());
            benchmark::DoNotOptimize(destination.data());
        }
        // Shows how many deltas the shape stored, so the sparse and dense times can be read
        // against the real amount of work.
        state.counters["deltas"] = double(data.vertices.size());
        SkinMeshInfo::Deallocate(item);
    }
}

static void BM_BlendShapeSparse(benchmark::State& state)
{
    // Every 100th vertex gives 656 moved vertices out of 65,535.
    ApplyBenchmark(state, 100);
}
BENCHMARK(BM_BlendShapeSparse)->Unit(benchmark::kMicrosecond);

static void BM_BlendShapeDense(benchmark::State& state)
{
    ApplyBenchmark(state, 1);
}
BENCHMARK(BM_BlendShapeDense)->Unit(benchmark::kMicrosecond);

// ---- Stored meshes ----

namespace
{
    // Writes the grid mesh through the engine's own transfer code into memory, so the read
    // benchmarks get bytes in the real stored form. The mesh is gone on return; the bytes stand
    // alone.
    dynamic_array<uint8_t> StoredGrid(uint8_t compression)
    {
        Mesh& mesh = MakeGridMesh(true);
        // Has to be set before the transfer below, since it decides the form in which the mesh is
        // written.
        mesh.SetMeshCompression(compression);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        mesh.VirtualRedirectTransfer(writer);
        // Finishes the cached writer before the bytes are handed back for reading.
        writer.GetCachedWriter().CompleteWriting();
        DestroySingleObject(&mesh);
        return bytes;
    }

    void ReadStored(benchmark::State& state, dynamic_array<uint8_t>& bytes)
    {
        // One mesh object is read into again and again, so creating and destroying it is not
        // timed.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (auto _ : state)
        {
            // A new reader each pass starts again at byte 0. Its setup is part of the time.
            MemoryCacheReader cacher(bytes);
            StreamedBinaryRead<false> reader;
            reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
            mesh->VirtualRedirectTransfer(reader);
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
        }
        // Checked once after the loop, so it costs no timed work. It keeps a read that quietly
        // failed from being reported as a fast one.
        if (mesh->GetVertexCount() != kGridVertices)
            state.SkipWithError("the stored mesh did not read back");
        // Counts stored bytes. A compressed mesh has its own stored size, so compare it with the
        // raw read by time per pass, not by byte rate.
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
        DestroySingleObject(mesh);
    }
}

static void BM_ReadStoredMesh(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoredGrid(0);
    ReadStored(state, bytes);
}
BENCHMARK(BM_ReadStoredMesh)->Unit(benchmark::kMicrosecond);

static void BM_ReadStoredMeshAnchorMemcpy(benchmark::State& state)
{
    // The same bytes that BM_ReadStoredMesh reads, so the gap between the two is the cost of the
    // transfer over a plain copy.
    dynamic_array<uint8_t> bytes = StoredGrid(0);
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadStoredMeshAnchorMemcpy)->Unit(benchmark::kMicrosecond);

static void BM_ReadCompressedMesh(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = StoredGrid(2);
    ReadStored(state, bytes);
}
BENCHMARK(BM_ReadCompressedMesh)->Unit(benchmark::kMicrosecond);

// ---- Welding ----

namespace
{
    // The grid's vertices twice over, in one interleaved stream (36 bytes each).
    const VertexData& DoubledGrid()
    {
        // Built on the first call and then shared by both welding benchmarks; a vertex count other
        // than 0 marks it as built.
        static VertexData s_Data;
        if (s_Data.GetVertexCount() != 0)
            return s_Data;
        Mesh& mesh = MakeGridMesh(true);
        const VertexData& source = mesh.GetVertexData();
        const uint32_t mask = source.GetChannelMask();
        s_Data.Resize(2 * kGridVertices, mask, 0, VertexLayouts::kVertexStreamsDefault, source.GetChannelsLayout());
        const uint32_t stride = s_Data.GetStream(0).stride;
        // Copies the mesh's data into the same stream and channel layout that s_Data was resized
        // to. The two memcpy calls below need this, as they use one stride for both blocks.
        VertexData packed(source, mask, VertexLayouts::kVertexStreamsDefault, source.GetChannelsLayout());
        memcpy(s_Data.GetDataPtr(), packed.GetDataPtr(), size_t(stride) * kGridVertices);
        // Vertex v and vertex v + 65,535 are now equal byte for byte.
        memcpy(s_Data.GetDataPtr() + size_t(stride) * kGridVertices, packed.GetDataPtr(), size_t(stride) * kGridVertices);
        // `source` refers into the mesh, so the mesh can go only once the copies are done.
        DestroySingleObject(&mesh);
        return s_Data;
    }
}

static void BM_WeldVertices(benchmark::State& state)
{
    const VertexData& data = DoubledGrid();
    dynamic_array<uint32_t> noKeys(kMemTempAlloc);
    WeldVerticesOutput output;
    for (auto _ : state)
    {
        WeldVertices(data, noKeys, 0.0f, output);
        benchmark::DoNotOptimize(output.remap.data());
    }
    // The grid's positions are all different, so a vertex can merge only with its own copy:
    // 131,070 go in and exactly 65,535 have to be kept.
    if (output.keptVertices.size() != kGridVertices)
        state.SkipWithError("the doubled grid did not weld to the grid");
}
BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMillisecond);

static void BM_WeldVerticesAnchorMeshopt(benchmark::State& state)
{
    const VertexData& data = DoubledGrid();
    std::vector<unsigned int> remap(data.GetVertexCount());
    size_t unique = 0;
    for (auto _ : state)
    {
        // With no index buffer, meshoptimizer takes the vertices in order, so the index count has
        // to equal the vertex count. It matches whole vertices by their bytes, the counterpart of
        // welding at tolerance 0, and returns the number of unique ones.
        unique = meshopt_generateVertexRemap(remap.data(), nullptr, data.GetVertexCount(), data.GetDataPtr(), data.GetVertexCount(),
                                             data.GetStream(0).stride);
        benchmark::DoNotOptimize(remap.data());
    }
    if (unique != kGridVertices)
        state.SkipWithError("the doubled grid did not weld to the grid");
}
BENCHMARK(BM_WeldVerticesAnchorMeshopt)->Unit(benchmark::kMillisecond);

// ---- Vertex cache order ----

namespace
{
    // The first `count` triangles of a square-ish grid, shuffled.
    std::vector<uint32_t> ShuffledGridTriangles(int count, uint32_t& vertexCount)
    {
        // Each cell gives two triangles, so this is the smallest square grid that has enough. For
        // 1,000: sqrt(500) = 22.4, rounded up to 23 cells a side, which has room for 1,058.
        // Dividing by 2.0 keeps the half of an odd count.
        const uint32_t cells = static_cast<uint32_t>(std::ceil(std::sqrt(count / 2.0)));
        const uint32_t side = cells + 1;
        std::vector<std::array<uint32_t, 3>> triangles;
        for (uint32_t y = 0; y < cells && triangles.size() < size_t(count); ++y)
            for (uint32_t x = 0; x < cells && triangles.size() < size_t(count); ++x)
            {
                const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                triangles.push_back({a, c, b});
                // Tested again between the two halves of a cell, so an odd count ends on a cell's
                // first triangle.
                if (triangles.size() < size_t(count))
                    triangles.push_back({b, c, d});
            }
        // The fixed seed gives both benchmarks the same order, which makes their times and ACMR
        // comparable. Whole triangles move; their corners keep their order, so the winding stays.
        std::shuffle(triangles.begin(), triangles.end(), std::mt19937(54));
        std::vector<uint32_t> indices;
        for (const auto& t : triangles)
            indices.insert(indices.end(), t.begin(), t.end());
        // Counts the full grid, including vertices that no triangle uses when the count stops
        // early. For 1,000 triangles that is 24 x 24 = 576.
        vertexCount = side * side;
        return indices;
    }
}

static void BM_OptimizeTriangles(benchmark::State& state)
{
    uint32_t vertices = 0;
    const std::vector<uint32_t> input = ShuffledGridTriangles(static_cast<int>(state.range(0)), vertices);
    std::vector<uint32_t> output(input.size());
    for (auto _ : state)
    {
        // A new optimizer each pass, so nothing carries over from the last one, and its setup is
        // timed too.
        VertexCacheOptimizer<uint32_t, 16> optimizer;
        optimizer.OptimizeTriangles(output.data(), vertices, input.data(), static_cast<uint32_t>(input.size() / 3));
        benchmark::DoNotOptimize(output.data());
    }
    // ACMR is the number of vertices transformed per triangle, from 3 when nothing is reused down
    // to about 0.5 on a large grid. Both benchmarks are measured by the same function, outside the
    // timing.
    state.counters["acmr"] = meshopt_analyzeVertexCache(output.data(), output.size(), vertices, 16, 0, 0).acmr;
}
BENCHMARK(BM_OptimizeTriangles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_OptimizeTrianglesAnchorMeshoptFifo(benchmark::State& state)
{
    uint32_t vertices = 0;
    const std::vector<uint32_t> input = ShuffledGridTriangles(static_cast<int>(state.range(0)), vertices);
    std::vector<uint32_t> output(input.size());
    for (auto _ : state)
    {
        // The last argument is the cache size; it has to stay equal to the optimizer's template
        // argument and to the size given to the analysis.
        meshopt_optimizeVertexCacheFifo(output.data(), input.data(), input.size(), vertices, 16);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["acmr"] = meshopt_analyzeVertexCache(output.data(), output.size(), vertices, 16, 0, 0).acmr;
}
BENCHMARK(BM_OptimizeTrianglesAnchorMeshoptFifo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
