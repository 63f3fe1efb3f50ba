// One device suite run against every way the main thread can reach the real
// device: directly, through the client without a render thread, and through the
// client with the render thread. The same scene must reach the real device as
// the same calls with the same arguments, read back the same results and count
// the same statistics, and the real device must only ever be used by the
// thread that owns it.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"

using namespace ThreadedTest;

namespace DeviceModes
{
    // What the scene read back through the device, copied out so that two runs can be compared
    // after their devices are gone. The starting values differ from those expected, so an answer
    // that never arrived shows up.
    struct SceneResults
    {
        std::vector<uint8_t> screenshot;
        bool screenshotOk = false;
        int tileWidth = 0;
        int tileHeight = 0;
        std::vector<uint8_t> computeReadback;
        Matrix4x4f worldView;
        RectInt viewport;
        bool scissor = false;
        int activeWidth = 0;
        uint32_t drawCalls = 0;
        uint32_t vertices = 0;
        intptr_t nativeTexture = 0;
        bool readbackOk = false;
        void* nativeDevice = nullptr;
        // References left on the shared mesh once the device has dropped the one it was handed,
        // counted before the scene gives up its own.
        int meshReferences = 0;
    };

    // The i * 7 term repeats every 256 bytes, so alone it would make all 4,096-byte pieces of a
    // streamed upload identical. Adding i >> 12 shifts each piece by one: with seed 1, byte 0 is 1
    // and byte 4096 is 2. Pieces lost or swapped on the way therefore change the contents.
    std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 12));
        return bytes;
    }

    // Does nothing when called; it is here to be passed along.
    void MarkerCallback(int)
    {
    }

    // Writes values that depend on stage and position, so stages mixed up or bytes shifted show in
    // the device's record. Stage 1 starts at 31 and stage 2 at 62. The threaded path calls it with
    // memory in the stream, the direct path with ordinary vectors.
    void FillValues(int stage, uint8_t* destination, uint32_t size, void*)
    {
        for (uint32_t i = 0; i < size; ++i)
            destination[i] = static_cast<uint8_t>(stage * 31 + i);
    }

    // The operations the frame below does not need, each once.
    void RunRestOfTheOperations(GfxDevice& d, SceneResults& results)
    {
        d.SetMaxBufferedFrames(2);
        d.RenderTargetBarrier();
        d.SetForceCullMode(kCullFront);
        d.SetUserBackfaceMode(true);
        d.SetBackfaceMode(true);
        d.SetLODFade(0.4f);
        d.SetGlobalDepthBias(1.0f, 2.0f);
        d.SetConstantBufferInfo(3, 256);
        // An invented address, like the others in this function: it travels as a value to be
        // recorded and must not be dereferenced.
        d.DestroySubProgram(reinterpret_cast<Rizuzev::SubProgram*>(0x5000));

        // Programs: made on the render thread while the caller waits, then set
        // with values prepared straight into the stream.
        CreateGpuProgramOutput output;
        d.CreateGpuProgram("!!GLSL program text", output);
        // The three arrays are indexed by shader type. Slot 0 stays empty, with null pointers and
        // size 0, to show that a missing stage is passed over.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, reinterpret_cast<GpuProgram*>(0x1000), reinterpret_cast<GpuProgram*>(0x2000)};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, reinterpret_cast<const GpuProgramParameters*>(0x3000),
                                                                reinterpret_cast<const GpuProgramParameters*>(0x4000)};
        // 70 is not a multiple of 4 and 16 is, so the values are sent once with padding behind
        // them and once without.
        const int32_t sizes[kShaderTypeCount] = {0, 70, 16};
        // The two kinds of device take values in different ways: a client has them written by
        // FillValues, a real device is given finished buffers. Both branches have to end in the
        // same recorded call.
        if (GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&d))
            client->SetShadersPrepared(programs, params, sizes, FillValues, nullptr);
        else
        {
            // These sizes repeat the 70 and 16 of the sizes array and have to change along with
            // it.
            std::vector<uint8_t> vertexValues(70), fragmentValues(16);
            FillValues(1, vertexValues.data(), 70, nullptr);
            FillValues(2, fragmentValues.data(), 16, nullptr);
            const uint8_t* buffers[kShaderTypeCount] = {nullptr, vertexValues.data(), fragmentValues.data()};
            static_cast<GfxThreadableDevice&>(d).SetShadersThreadable(programs, params, buffers);
        }

        // Shared data: the device is handed one reference.
        SharedGeometryData* mesh = VEZOD_NEW(SharedGeometryData, kMemVertexData)();
        // The mesh now has two references, one for the scene and one for the device to drop.
        // Without the second, the release on the render thread would free it while the scene still
        // reads its count.
        mesh->AddRef();
        d.ReleaseSharedMeshData(mesh);
        d.AddStaticBatchStats(30, 60, 3);

        // Surfaces: resolves and grabs between two colour surfaces.
        RenderSurfaceHandle a = d.CreateRenderColorSurface(TextureID(60), 16, 16, 4, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        RenderSurfaceHandle b = d.CreateRenderColorSurface(TextureID(61), 16, 16, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        d.ResolveColorSurface(a, b);
        d.ResolveDepthIntoTexture(a, b);
        d.GrabIntoRenderTexture(b, RenderSurfaceHandle(), 1, 2, 8, 8);
        d.DestroyRenderSurface(a);
        d.DestroyRenderSurface(b);

        // Textures registered from outside, partial and volume uploads.
        d.RegisterNativeTexture(TextureID(70), 0x1234);
        // Asked between registering and unregistering, so the answer must be the 0x1234 just
        // given. With a render thread the question has to wait until the registration has run.
        results.nativeTexture = d.GetNativeTextureID(TextureID(70));
        d.UnregisterNativeTexture(TextureID(70));
        const std::vector<uint8_t> texels = Pattern(256, 2);
        // Takes the first 64 bytes for 4 by 4 texels at (2, 2); the volume below takes all 256 for
        // 4 by 4 by 4. Both come to four bytes a texel.
        d.UploadTextureSubData2D(TextureID(71), texels.data(), 64, 0, 2, 2, 4, 4, static_cast<TextureFormat>(4), static_cast<TextureColorSpace>(0));
        d.UploadTexture3D(TextureID(72), texels.data(), 256, 4, 4, 4, static_cast<TextureFormat>(4), 1, 0);

        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        d.ImmediateBegin(kPrimitiveQuads, nullptr);
        d.ImmediateNormal(0.0f, 0.0f, 1.0f);
        d.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
        // Follows the call that sets every unit, so it replaces the coordinate of unit 1 alone.
        d.ImmediateTexCoord(1, 0.25f, 0.75f, 0.0f);
        // The low bit of i gives x and the next bit y, so the corners come as (0,0), (1,0), (0,1)
        // and (1,1).
        for (int i = 0; i < 4; ++i)
            d.ImmediateVertex(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f);
        d.ImmediateEnd();

        alignas(16) unsigned char imageStorage[64] = {};
        // The result is a return value, so a client with a render thread has to wait for it here.
        // That also keeps the local storage alive for as long as it is in use.
        results.readbackOk = d.ReadbackImage(*reinterpret_cast<ImageReference*>(imageStorage), 0, 0, 4, 4, 0, 0);
        d.SetActiveContext(reinterpret_cast<void*>(0x6000));
        // Nothing is counted between saving and restoring, so the pair leaves the statistics the
        // test compares as they were.
        d.SaveDrawStats();
        d.RestoreDrawStats();
        d.InsertCustomMarkerCallback(MarkerCallback, 5);
        d.CopyComputeBufferCount(ComputeBufferID(1), ComputeBufferID(2), 8);
        d.SetRandomWriteTargetTexture(1, TextureID(50));
        d.SetRandomWriteTargetBuffer(2, ComputeBufferID(2));
        d.ClearRandomWriteTargets();
        d.DrawNullGeometry(kPrimitivePoints, 12, 1);
        d.DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(2), 16);
        d.SetStereoTarget(kStereoscopicEyeRight);
        d.SetDisplayTarget(1);
        VertexBuffer* vb = d.CreateVertexBuffer();
        IndexBuffer* ib = d.CreateIndexBuffer();
        d.SetVertexBufferName(vb, "vertices");
        d.SetIndexBufferName(ib, "indices");
        // Slot 1 holds one of the invented addresses; the name has to arrive together with that
        // same value.
        d.SetGpuProgramName(programs[1], "program");
        d.DeleteVertexBuffer(vb);
        d.DeleteIndexBuffer(ib);
        results.nativeDevice = d.GetNativeGfxDevice();
        // The render thread drops its mesh reference when it gets to that command. Without this
        // wait the count read next could still be 2.
        d.FinishRendering();
        results.meshReferences = mesh->GetRefCount();
        // The scene's own reference is the last one and ends the mesh.
        mesh->Release();
    }

    // A frame of everything the engine asks of a device, in one fixed order.
    SceneResults RunScene(GfxDevice& d)
    {
        SceneResults results;
        // Both reset what was kept: they come first.
        d.InvalidateState();
        // Clearing the statistics at the start makes the totals read at the end belong to this
        // scene alone.
        d.ResetFrameStats();
        d.BeginFrameStats();
        d.BeginFrame();
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = 5;
        blend.dstBlend = 10;
        GfxDepthState depth;
        depth.depthWrite = 1;
        depth.depthFunc = 4;
        GfxRasterState raster;
        raster.cullMode = kCullBack;
        GfxStencilState stencil;
        stencil.readMask = 255;
        // The pointer returned by the create is used at once. A client has to answer with a record
        // of its own here, before the real device has made the state.
        d.SetBlendState(d.CreateBlendState(blend));
        d.SetDepthState(d.CreateDepthState(depth));
        d.SetRasterState(d.CreateRasterState(raster));
        d.SetStencilState(d.CreateStencilState(stencil), 3);
        d.SetWireframe(false);
        d.SetSRGBWrite(true);

        Matrix4x4f view;
        view.SetIdentity();
        view.Get(0, 3) = 2.0f;
        Matrix4x4f world;
        world.SetIdentity();
        world.Get(1, 3) = -1.0f;
        Matrix4x4f projection;
        projection.SetIdentity();
        projection.Get(2, 2) = -1.0f;
        // The view goes first because setting it resets the world matrix. In the other order the
        // world's -1 in y would be missing from the world-view matrix read at the end.
        d.SetViewMatrix(view);
        d.SetWorldMatrix(world);
        d.SetProjectionMatrix(projection);
        d.SetInvertProjectionMatrix(true);
        d.SetViewport(RectInt(0, 0, 320, 200));
        // The scissor is never switched off in the scene, and the results are expected to report
        // it as enabled.
        d.SetScissorRect(RectInt(10, 10, 100, 50));
        d.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);

        // Buffers: a full update, then a partial write through begin/end.
        const std::vector<uint8_t> vertices = Pattern(24 * 12, 3);
        // Two triangles over four vertices sharing the edge from 1 to 2, which matches the index
        // count of 6 and vertex count of 4 in the draws below.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        VertexBuffer* vb = d.CreateVertexBuffer();
        IndexBuffer* ib = d.CreateIndexBuffer();
        d.UpdateVertexBuffer(vb, kGfxBufferModeDynamic, kGfxBufferLabelDefault, vertices.size(), vertices.data(), 0);
        d.UpdateIndexBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices, 0);
        // Offset 24 and length 24 cover the second of the twelve 24-byte vertices. The pointer is
        // checked because a device may decline the write.
        if (void* write = d.BeginWriteVertices(vb, 24, 24))
        {
            // The end call is told how many bytes were written, and the pointer is not to be used
            // after it.
            memset(write, 0x77, 24);
            d.EndWriteVertices(vb, 24);
        }
        ChannelInfo channelInfo[kShaderChannelCount] = {};
        // The layout has position and colour in a single stream, the stream bound below with a
        // stride of 24.
        BuildSingleStreamChannelInfo(kShaderChannelMaskVertex | kShaderChannelMaskColor, VertexLayouts::kVertexChannelsDefault, channelInfo);
        VertexDeclaration* declaration = d.GetVertexDeclaration(VertexChannelsInfo(channelInfo));
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        VertexStreamSource stream(vb, 24);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.indexCount = 6;
        range.vertexCount = 4;
        for (int i = 0; i < 3; ++i)
        {
            // The same range object is changed between draws, giving base vertices 0, 1 and 0. A
            // client that kept its address instead of its contents could let a later value reach
            // an earlier draw.
            range.baseVertex = static_cast<uint32_t>(i % 2);
            d.DrawBuffers(ib, &stream, 1, &range, 1, declaration, channels);
        }

        // Render targets: a texture with depth, then the back buffer again.
        RenderSurfaceHandle color = d.CreateRenderColorSurface(TextureID(40), 64, 32, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        RenderSurfaceHandle depthSurface = d.CreateRenderDepthSurface(TextureID(41), 64, 32, 1, kTexDim2D, kDepthFormat24, 0);
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depthSurface;
        setup.colorCount = 1;
        d.SetRenderTargets(setup);
        // Read while the texture is the target; after the switch to the back buffer further down
        // the answer would no longer be 64.
        results.activeWidth = d.GetActiveRenderSurfaceWidth();
        d.SetSurfaceFlags(color, kSurfaceSRGB, 0);
        d.DiscardContents(depthSurface);
        GfxRenderTargetSetup backBuffer;
        // The back buffer surfaces are asked from the device each time: for a client they are its
        // own records, which the real device knows nothing of.
        backBuffer.color[0] = RenderSurfaceHandle(d.GetBackBufferColorSurface());
        backBuffer.depth = RenderSurfaceHandle(d.GetBackBufferDepthSurface());
        backBuffer.colorCount = 1;
        d.SetRenderTargets(backBuffer);
        RenderSurfaceBase* alloc = d.AllocRenderSurface(true);
        // The description is copied from a surface that must still exist, so the colour surface is
        // destroyed only near the end of the scene.
        d.CopyRenderSurfaceDesc(alloc, color.object);
        d.SetRenderSurfaceName(alloc, "copy");

        // Textures: by pointer, inline, and larger than half the ring (streamed).
        const std::vector<uint8_t> small = Pattern(64, 9);
        // 5 MiB are 1,280 pieces of 4,096 bytes, and the extra 13 make one more that is neither
        // full nor a multiple of 4. The last piece is where a streamed copy most easily goes
        // wrong.
        const std::vector<uint8_t> large = Pattern(5 * 1024 * 1024 + 13, 1);
        // With the 1 in the flag position the device reads this vector directly, possibly later
        // and on the render thread. The vector lives until the scene returns, after its closing
        // FinishRendering.
        d.UploadTexture2D(TextureID(50), kTexDim2D, small.data(), 64, 4, 4, static_cast<TextureFormat>(4), 1, 1, static_cast<TextureUsageMode>(0),
                          static_cast<TextureColorSpace>(0));
        d.UploadTexture2D(TextureID(51), kTexDim2D, small.data(), 60, 4, 4, static_cast<TextureFormat>(4), 1, 0, static_cast<TextureUsageMode>(0),
                          static_cast<TextureColorSpace>(1));
        d.UploadTextureCube(TextureID(52), large.data(), static_cast<int>(large.size()), static_cast<int>(large.size() / 6), 512,
                            static_cast<TextureFormat>(4), 1, 0, static_cast<TextureColorSpace>(0));
        d.SetTextureParams(TextureID(51), kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 1, 0.0f, false, static_cast<TextureColorSpace>(0));
        GfxTextureParam bound[2] = {{0, 0, TextureID(50)}, {1, 1, TextureID(51)}};
        d.SetTextures(kShaderFragment, 2, bound);
        // The tile size comes back through these two pointers. It is 16 each way, set on the
        // recording device before the scene began.
        d.CreateSparseTexture(TextureID(53), 1024, 512, static_cast<TextureFormat>(4), 1, static_cast<TextureColorSpace>(0), &results.tileWidth,
                              &results.tileHeight);
        d.UploadSparseTextureTile(TextureID(53), 1, 0, 0, small.data(), 64, 16);
        d.SetTextureName(TextureID(50), "small");

        // Material properties, pose buffers, immediate shapes.
        MaterialPropertyBlock::Property records[2] = {{7, 1, 4, 0, 0, 1, 0}, {9, 1, 1, 0, 0, 1, 4}};
        // Five values serve two records: the first uses four of them from index 0, the second the
        // one at index 4.
        float values[5] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
        MaterialPropertyBlock properties(records, 2, values, 5);
        d.SetMaterialProperties(properties);
        GPUSkinPoseBuffer* pose = d.CreateGPUSkinPoseBuffer();
        Matrix4x4f bones[3];
        for (Matrix4x4f& bone : bones)
            bone.SetIdentity();
        // Only the last bone differs from the identity, so a wrong count or order of the matrices
        // changes what the device records.
        bones[2].Get(0, 3) = 4.0f;
        d.UpdateSkinPoseBuffer(pose, bones, 3);
        // The same buffer is source and destination, so one client record has to be turned into
        // the real buffer in two argument positions.
        d.SkinOnGPU(stream, vb, pose, vb, 4, 2, kShaderChannelMaskVertex, true);
        d.ImmediateBegin(kPrimitiveTriangles, &channels);
        d.ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
        d.ImmediateVertex(0.0f, 0.0f, 0.0f);
        d.ImmediateVertex(1.0f, 0.0f, 0.0f);
        d.ImmediateVertex(0.0f, 1.0f, 0.0f);
        d.ImmediateEnd();

        // Compute: data in, data back, constant buffers, resources, a dispatch.
        const std::vector<uint8_t> computeData = Pattern(10000, 5);
        // 2,500 elements of 4 bytes, exactly the 10,000 bytes written and read back.
        d.CreateComputeBuffer(ComputeBufferID(3), 2500, 4, 0);
        d.SetComputeBufferData(ComputeBufferID(3), computeData.data(), computeData.size());
        results.computeReadback.resize(computeData.size());
        // The destination has its full size before the call, because the data is copied straight
        // into it. The call must not return until the earlier upload has run and the copy is
        // complete.
        d.GetComputeBufferData(ComputeBufferID(3), results.computeReadback.data(), results.computeReadback.size());
        // Five bytes, so the program code needs padding in the stream; the size passed on must
        // still be 5.
        const uint8_t code[5] = {1, 2, 3, 4, 5};
        ComputeProgramHandle program = d.CreateComputeProgram(code, sizeof(code));
        const uint32_t sizes[2] = {16, 32};
        ConstantBufferHandle constantBuffers[2];
        d.CreateComputeConstantBuffers(2, sizes, constantBuffers);
        // The second buffer's 32 bytes start behind the first one's 16, and together they take up
        // the 48 bytes of constants.
        const uint32_t offsets[2] = {0, 16};
        const int bindings[2] = {0, 1};
        const std::vector<uint8_t> constants = Pattern(48, 11);
        d.UpdateComputeConstantBuffers(2, constantBuffers, 3, constants.size(), constants.data(), sizes, offsets, bindings);
        const TextureID textures[1] = {TextureID(50)};
        const TextureDimension dimensions[1] = {kTexDim2D};
        const int textureBindings[1] = {2};
        const uint32_t samplers[1] = {9};
        // One texture and one sampler; the other kinds have count 0 and null arrays, which must be
        // accepted as they are.
        d.UpdateComputeResources(1, textures, dimensions, textureBindings, 1, samplers, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        d.SetComputeProgram(program);
        d.DispatchComputeProgram(program, 4, 2, 1);
        // Destroyed straight after the dispatch that uses them. That works because commands run in
        // the order they were written, so the destroy cannot overtake the dispatch.
        d.DestroyComputeConstantBuffers(2, constantBuffers);
        d.DestroyComputeProgram(program);
        d.DestroyComputeBuffer(ComputeBufferID(3));

        // Read-back waits for the render thread.
        results.screenshot.assign(8 * 4 * 4, 0);
        // 8 by 4 pixels of 4 bytes each. The buffer was filled with zeros, so the 7 expected in
        // its first byte must come from the device.
        results.screenshotOk = d.CaptureScreenshot(0, 0, 8, 4, results.screenshot.data());
        d.InsertCustomMarker(17);
        d.AddSetPassStat();
        d.AddBatchingStats(10, 20, 2);

        // Runs inside the frame, so what it draws counts in the same statistics, and the objects
        // made above are still alive meanwhile.
        RunRestOfTheOperations(d, results);

        d.DeleteGPUSkinPoseBuffer(pose);
        d.DeallocRenderSurface(alloc);
        d.DestroyRenderSurface(color);
        d.DestroyRenderSurface(depthSurface);
        d.DeleteIndexBuffer(ib);
        d.DeleteVertexBuffer(vb);
        d.DeleteTexture(TextureID(50));
        d.EndFrame();
        d.PresentFrame();
        d.EndFrameStats();

        // Two more frames, so the present throttle has something to wait for.
        for (int frame = 0; frame < 2; ++frame)
        {
            // This is where a client waits for the signal of an earlier present, before it records
            // more work.
            d.BeginFrame();
            d.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
            d.EndFrame();
            d.PresentFrame();
        }
        // From here on the render thread has nothing left to do, and the vectors uploaded by
        // pointer may go.
        d.FinishRendering();
        results.worldView = d.GetWorldViewMatrix();
        results.viewport = d.GetViewport();
        results.scissor = d.IsScissorEnabled();
        // A threaded client answers the snapshot taken at the previous request.
        d.SynchronizeStats();
        d.FinishRendering();
        d.SynchronizeStats();
        results.drawCalls = d.GetFrameStats().GetDrawStats().drawCalls;
        results.vertices = d.GetFrameStats().GetDrawStats().vertices;
        return results;
    }

    // The outcome of a whole run, with the call log copied out of the recording device, which does
    // not outlive the run.
    struct SceneRun
    {
        SceneResults results;
        std::vector<std::string> calls;
        int foreignThreadCalls = 0;
        GfxThreadingMode mode = kGfxThreadingModeDirect;
    };

    // Builds a device for the given flags, runs the scene on it and takes everything down again.
    // Device and threading mode are global, so runs must follow one another and never overlap.
    SceneRun RunIn(uint32_t flags)
    {
        // Has to come before the device is created, as it decides that the real device is a
        // recording one.
        RecordingDeviceCreators creators;
        TextureIdMap::Initialize();
        SceneRun run;
        GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
        // ASSERT_NE would not compile here, since a fatal assertion returns without a value; hence
        // the check and the explicit return.
        EXPECT_NE(nullptr, device);
        if (!device)
            return run;
        SetGfxDevice(device);
        // Recorded so the test can confirm that the flags led to the intended mode.
        run.mode = GetGfxThreadingMode();
        // Set before any command names the device, so the render thread reads it after.
        creators.Last()->sparseTileSize = 16;
        run.results = RunScene(*device);
        // The scene ends with a round trip, so the log is complete and no longer written.
        run.calls = creators.Last()->calls;
        run.foreignThreadCalls = creators.Last()->foreignThreadCalls.load();
        // Everything read from the recording device has been copied by now. Deleting the client
        // ends its render thread first, and only then may the installed pointer and the texture
        // map go.
        VezodDelete(device, kMemGfxDevice);
        SetGfxDevice(nullptr);
        TextureIdMap::Cleanup();
        return run;
    }

    // The direct device has no row of its own: it is the reference that each of these is compared
    // with inside the tests.
    const DeviceUnderTest kModes[] = {{"ClientWithoutThread", 0}, {"ClientWithRenderThread", kGfxCreateThreaded}};
}

// Empty on purpose: it only carries the parameter, and each test builds its devices through RunIn.
class GfxDeviceModes : public ::testing::TestWithParam<DeviceUnderTest>
{
};

TEST_P(GfxDeviceModes, SceneReachesTheRealDeviceAsItDoesDirectly)
{
    using namespace DeviceModes;
    // Finished and taken down before the client's run starts, so the two share nothing but the
    // scene.
    const SceneRun direct = RunIn(kGfxCreateNoClient);
    const SceneRun client = RunIn(GetParam().flags);
    // Without this check a client that fell back to another mode could still pass, by being
    // compared with itself.
    EXPECT_EQ((GetParam().flags & kGfxCreateThreaded) ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded, client.mode);
    // Keeps two empty or cut-off logs from passing as equal.
    ASSERT_GT(direct.calls.size(), 60u);
    // Call for call: the same operations with the same arguments in the same order.
    for (size_t i = 0; i < std::min(direct.calls.size(), client.calls.size()); ++i)
        ASSERT_EQ(direct.calls[i], client.calls[i]) << "call " << i;
    // The loop stops at the shorter log, so calls missing or added at the end are found only here.
    // Inside the loop the first difference is fatal, because one extra call would make all later
    // ones differ too.
    EXPECT_EQ(direct.calls.size(), client.calls.size());
    EXPECT_EQ(0, direct.foreignThreadCalls);
    EXPECT_EQ(0, client.foreignThreadCalls);
}

TEST_P(GfxDeviceModes, ResultsAndStatisticsEqualThoseOfTheDirectDevice)
{
    using namespace DeviceModes;
    const SceneRun direct = RunIn(kGfxCreateNoClient);
    const SceneRun client = RunIn(GetParam().flags);
    EXPECT_TRUE(client.results.screenshotOk);
    EXPECT_EQ(direct.results.screenshot, client.results.screenshot);
    // Compared with a fixed value as well: two untouched buffers of zeros would also be equal.
    EXPECT_EQ(7, client.results.screenshot[0]);
    EXPECT_EQ(16, client.results.tileWidth);
    EXPECT_EQ(16, client.results.tileHeight);
    EXPECT_EQ(direct.results.computeReadback, client.results.computeReadback);
    // Checked against the data sent, so that both runs losing it in the same way would not go
    // unnoticed.
    EXPECT_EQ(Pattern(10000, 5), client.results.computeReadback);
    EXPECT_EQ(0, memcmp(&direct.results.worldView, &client.results.worldView, sizeof(Matrix4x4f)));
    EXPECT_EQ(direct.results.viewport, client.results.viewport);
    EXPECT_TRUE(client.results.scissor);
    EXPECT_EQ(64, client.results.activeWidth);
    EXPECT_EQ(direct.results.drawCalls, client.results.drawCalls);
    EXPECT_EQ(direct.results.vertices, client.results.vertices);
    // A floor for the count: the three DrawBuffers calls alone account for it, whatever the
    // immediate shapes add.
    EXPECT_GE(client.results.drawCalls, 3u);
    EXPECT_EQ(0x1234, client.results.nativeTexture);
    EXPECT_TRUE(client.results.readbackOk);
    // The recording device has no native device to offer, and the client has to pass that null on.
    EXPECT_EQ(nullptr, client.results.nativeDevice);
    // The device dropped the one reference it was handed.
    EXPECT_EQ(1, client.results.meshReferences);
}

// Makes the mode's name the last part of each test's name, for example
// SceneReachesTheRealDeviceAsItDoesDirectly/ClientWithoutThread. The names must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Threaded, GfxDeviceModes, ::testing::ValuesIn(DeviceModes::kModes),
                         [](const ::testing::TestParamInfo<DeviceUnderTest>& info) { return std::string(info.param.name); });
