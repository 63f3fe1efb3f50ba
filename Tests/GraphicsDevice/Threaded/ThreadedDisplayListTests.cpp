// Display lists behind the recording client: a recording is performed once when
// it ends and replayed by later calls, each replay with the global and built-in
// values current at its call; recordings of resource work keep no list; the
// client's shadow state follows what the list did.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ThreadedTest;

namespace DisplayListTest
{
    // The globals a pass context carries, as far as these tests need them: a
    // stand-in for the property sheets, which the material code will look up.
    struct FakePassContext
    {
        Vector4f colour;
        // When false, FakeSheetLookup answers no, as if the global had never been set.
        bool hasColour;
    };
    constexpr int32_t kColourName = 123;
    constexpr BuiltinShaderVectorParam kBuiltinVector = kShaderVecLODFade;

    // Installed by ListClient as the lookup that gives a replay its global values. The pass
    // context is really a FakePassContext, so the cast holds only for contexts made with
    // AsPassContext. On false, value is left untouched, and the caller decides what a missing
    // global becomes.
    bool FakeSheetLookup(const Rizuzev::ShaderPassContext& passContext, GfxPatchKind kind, const GfxPatch& patch, void* value)
    {
        const FakePassContext& globals = reinterpret_cast<const FakePassContext&>(passContext);
        if (kind != kGfxPatchVector || patch.name != kColourName || !globals.hasColour)
            return false;
        memcpy(value, &globals.colour, sizeof(Vector4f));
        return true;
    }

    Rizuzev::ShaderPassContext& AsPassContext(FakePassContext& globals)
    {
        return reinterpret_cast<Rizuzev::ShaderPassContext&>(globals);
    }

    // A non-null marker with no object behind it: code that receives it may carry or compare the
    // pointer but must not read through it.
    GpuProgram* const kProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x1000));

    // Stage 1 takes the global colour, stage 2 the built-in vector. Recording,
    // the values are not known yet for later calls: each place gets a patch
    // record, as the parameter code makes them.
    struct PassValues
    {
        // FillPass needs the client to find out whether a recording is running and where its
        // stream begins.
        GfxDeviceClient* client;
        Vector4f colour;
        Vector4f builtin;
    };

    // Runs once per stage with a program and writes that stage's 16 parameter bytes to
    // destination. During a recording, destination lies inside the recorded stream, and the same
    // place is also noted in the patch records so that later calls can overwrite it.
    void FillPass(int stage, uint8_t* destination, uint32_t, void* userData)
    {
        PassValues& values = *static_cast<PassValues*>(userData);
        // The bytes are written in both modes. Outside a recording they are the final values.
        memcpy(destination, stage == 1 ? &values.colour : &values.builtin, sizeof(Vector4f));
        DisplayListContext* recording = values.client->GetRecordingContext();
        if (!recording)
            return;
        GfxPatch patch = {};
        patch.locationIndex = -1;
        // Built-in values share the name field with globals and are told apart by the 0x40000000
        // bit set over the parameter index. Stage 1 uses the plain name 123, the only one
        // FakeSheetLookup answers to.
        patch.name = stage == 1 ? kColourName : (0x40000000 | kBuiltinVector);
        // Kept as a distance from the start of the stream, not as a pointer, so it still names the
        // right place when the recorded bytes live in another buffer. A destination 48 bytes into
        // the stream gives offset 48.
        patch.offset = static_cast<uint32_t>(destination - reinterpret_cast<uint8_t*>(recording->m_CommandStream->GetBuffer()));
        recording->m_PatchInfo.patches[kGfxPatchVector].push_back(patch);
    }

    // Applies one pass through the client, recorded or direct. The values live in this stack
    // frame, so FillPass has to run before SetShadersPrepared returns.
    void ApplyPass(GfxDeviceClient& client, const Vector4f& colour, const Vector4f& builtin, bool stage2 = true)
    {
        PassValues values = {&client, colour, builtin};
        // Without stage2 the third entry is null and its size is 0, which leaves stage 2 without a
        // program. The shadow state test relies on that to switch the stage off.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, kProgram, stage2 ? kProgram : nullptr};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        // 16 is sizeof(Vector4f), exactly what FillPass copies for a stage. The two must change
        // together.
        const int32_t sizes[kShaderTypeCount] = {0, 16, stage2 ? 16 : 0};
        client.SetShadersPrepared(programs, params, sizes, FillPass, &values);
    }

    class ListClient
    {
    public:
        // Puts the id map and the sheet lookup in place before the device exists, then installs
        // the device globally, as list calls find it there rather than through an argument.
        explicit ListClient(uint32_t flags)
        {
            TextureIdMap::Initialize();
            SetGfxPatchSheetLookup(FakeSheetLookup);
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
            SetGfxDevice(m_Device);
        }
        ~ListClient()
        {
            // The device is deleted while it is still the installed one and while the lookup and
            // the id map still exist. The rest is taken down after it.
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
            SetGfxPatchSheetLookup(nullptr);
            TextureIdMap::Cleanup();
        }
        GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(m_Device); }
        // Gives the real device without waiting for it. Threaded, its log is only up to date after
        // a FinishRendering.
        RecordingGfxDevice& Device() { return *m_Creators.Last(); }
        // Finishes the rendering first, so that the render thread has run everything written so
        // far and the log can be read. That adds a FinishRendering call to the log and makes a
        // running recording fail, so tests that look at the log in mid-recording go through
        // Device() instead.
        std::vector<std::string> Calls(const char* prefix)
        {
            Client().FinishRendering();
            return m_Creators.Last()->CallsStartingWith(prefix);
        }

    private:
        // As a member it is built before the constructor body creates the device through it, and
        // it outlives the deletion in the destructor body.
        RecordingDeviceCreators m_Creators;
        GfxDevice* m_Device;
    };

    const DeviceUnderTest kListModes[] = {{"WithoutThread", 0}, {"WithRenderThread", kGfxCreateThreaded}};

    // A call that waits for the render thread while nothing replays what it
    // waits on never returns: the test binary then ends with a message
    // instead of hanging until the suite's time limit.
    class HangGuard
    {
    public:
        explicit HangGuard(std::string what) : m_What(std::move(what)), m_Thread([this] { Watch(); }) {}
        ~HangGuard()
        {
            {
                // The flag is set under the mutex, so the change cannot fall between the watcher's
                // check of it and its going to sleep, where the notification would be lost.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Done = true;
            }
            m_Signal.notify_all();
            // Watch uses the members of this object, so they may not be destroyed before the
            // thread has ended.
            m_Thread.join();
        }

    private:
        void Watch()
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate form returns at once if the guarded call finished before the watcher
            // got here, ignores spurious wake-ups, and gives false only if m_Done is still unset
            // after 20 seconds.
            if (!m_Signal.wait_for(lock, std::chrono::seconds(20), [this] { return m_Done; }))
            {
                fprintf(stderr, "%s did not return within 20 s\n", m_What.c_str());
                // Ends the process without running destructors or exit handlers, which could
                // themselves wait for the thread that is stuck.
                std::_Exit(1);
            }
        }
        std::string m_What;
        std::mutex m_Mutex;
        std::condition_variable m_Signal;
        bool m_Done = false;
        // Has to stay the last member: members are initialised in the order of declaration, and
        // the thread starts reading the mutex, the signal and the flag as soon as it is
        // constructed.
        std::thread m_Thread;
    };

    // Objects a case makes before the recording or during it, destroyed after.
    struct CaseObjects
    {
        VertexBuffer* vertices = nullptr;
        IndexBuffer* indices = nullptr;
        RenderSurfaceHandle surface;
        RenderSurfaceBase* allocated = nullptr;
        ComputeProgramHandle program;
        ConstantBufferHandle constants[1];
        GPUSkinPoseBuffer* pose = nullptr;
        ComputeBufferID buffer;

        // Called for every case, whatever it made: members a case never set go to the client as
        // null or default values. A case that deletes a pointer object itself therefore sets the
        // member to null, or it would be deleted a second time here.
        void Destroy(GfxDeviceClient& client)
        {
            client.DeleteVertexBuffer(vertices);
            client.DeleteIndexBuffer(indices);
            client.DestroyRenderSurface(surface);
            client.DeallocRenderSurface(allocated);
            client.DestroyComputeProgram(program);
            // The count passed is a fixed 1, so the call is left out when no constant buffer was
            // made.
            if (constants[0].IsValid())
                client.DestroyComputeConstantBuffers(1, constants);
            client.DeleteGPUSkinPoseBuffer(pose);
            client.DestroyComputeBuffer(buffer);
        }
    };

    typedef std::function<void(GfxDeviceClient&, CaseObjects&)> CaseStep;
    const uint8_t kComputeCode[4] = {1, 2, 3, 4};
    const uint32_t kConstantSize = 16;
}

using namespace DisplayListTest;

class ThreadedDisplayListModes : public ::testing::TestWithParam<DeviceUnderTest>
{
};

TEST_P(ThreadedDisplayListModes, EachReplayTakesTheGlobalAndBuiltinValuesOfItsCall)
{
    ListClient lc(GetParam().flags);
    GfxDeviceClient& client = lc.Client();
    // Handed over by reference at each call, so changing it between calls is what gives every
    // replay its own global.
    FakePassContext globals = {Vector4f(1, 2, 3, 4), true};
    ASSERT_TRUE(client.BeginRecording());
    client.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
    // Recorded with values that no later frame uses. A replay that kept the recorded bytes would
    // show (1, 2, 3, 4) and the nines and fail the comparison below.
    ApplyPass(client, globals.colour, Vector4f(9, 9, 9, 9));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, AsPassContext(globals)));
    ASSERT_NE(nullptr, list);
    // Ending the recording performed it once.
    EXPECT_EQ(1u, lc.Calls("Clear").size());

    // Frames with a new global colour and built-in vector each, and one where
    // the global is gone (it replays as zeros).
    struct Frame
    {
        Vector4f colour;
        bool hasColour;
        Vector4f builtin;
    };
    // The built-in vector differs in every frame, so no two replays may look alike. The last frame
    // has a colour but hasColour false: fives in its replay would mean that the lookup's refusal
    // was ignored.
    const Frame frames[] = {
        {Vector4f(0.1f, 0.2f, 0.3f, 1), true, Vector4f(0.25f, 0, 0, 0)},
        {Vector4f(0.9f, 0.8f, 0.7f, 1), true, Vector4f(0.5f, 0, 0, 0)},
        {Vector4f(5, 5, 5, 5), false, Vector4f(0.75f, 0, 0, 0)},
    };
    for (const Frame& frame : frames)
    {
        globals.colour = frame.colour;
        globals.hasColour = frame.hasColour;
        // Written straight into the client's values after the list was made, so only a call that
        // reads them anew can pick them up.
        client.GetBuiltinParamValues().GetWritableVectorParam(kBuiltinVector) = frame.builtin;
        list->Call(AsPassContext(globals));
    }
    // The same pass applied directly with the values each call should have seen.
    for (const Frame& frame : frames)
        ApplyPass(client, frame.hasColour ? frame.colour : Vector4f(0, 0, 0, 0), frame.builtin);

    const std::vector<std::string> shaders = lc.Calls("SetShadersThreadable");
    // One from ending the recording, three from the calls and three from the direct passes. Index
    // 0 is the first performance, 1 to 3 are the replays and 4 to 6 the direct passes in the same
    // order of frames.
    ASSERT_EQ(7u, shaders.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(shaders[4 + i], shaders[1 + i]) << "replay " << i;
        // Compares replays 1 with 2, 2 with 3 and 3 with 1. Without this, equal logs could also
        // come from values that never changed.
        EXPECT_NE(shaders[1 + i], shaders[(i + 1) % 3 + 1]);
    }
    // One at the end of the recording and one for each of the three calls. The direct passes do
    // not clear.
    EXPECT_EQ(4u, lc.Calls("Clear").size());
    // The test owns the list it received and gives it back while the client still exists.
    list->Release();
}

TEST_P(ThreadedDisplayListModes, ARecordingWithAnUploadKeepsNoListButIsPerformedOnce)
{
    ListClient lc(GetParam().flags);
    GfxDeviceClient& client = lc.Client();
    std::vector<uint8_t> pixels(64, 7);
    FakePassContext globals = {};
    ASSERT_TRUE(client.BeginRecording());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    client.UploadTexture2D(TextureID(50), kTexDim2D, pixels.data(), 64, 4, 4, static_cast<TextureFormat>(4), 1, 0,
                           static_cast<TextureUsageMode>(0), static_cast<TextureColorSpace>(0));
    // Starts as a non-null value, so the null check below proves that a failing EndRecording
    // writes the output itself.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(uintptr_t(1));
    // False only means that no list was kept. The recorded commands are still performed, as the
    // two counts below show.
    EXPECT_FALSE(client.EndRecording(&list, AsPassContext(globals)));
    EXPECT_EQ(nullptr, list);
    EXPECT_FALSE(client.IsRecording());
    EXPECT_EQ(1u, lc.Calls("Clear").size());
    EXPECT_EQ(1u, lc.Calls("UploadTexture2D").size());
    // The client writes to its own stream again.
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(2u, lc.Calls("Clear").size());
}

TEST_P(ThreadedDisplayListModes, ARecordingThatFillsADynamicChunkKeepsNoListButDrawsOnce)
{
    ListClient lc(GetParam().flags);
    GfxDeviceClient& client = lc.Client();
    FakePassContext globals = {};
    ASSERT_TRUE(client.BeginRecording());
    DynamicVBO& vbo = client.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    // Three vertices of 12 bytes and no indices, which makes the 36 bytes cleared on the next line
    // the whole chunk.
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
    memset(handle.vbPtr, 0, 36);
    vbo.ReleaseChunk(handle, 3, 0);
    vbo.DrawChunk(handle, ChannelAssigns(), nullptr);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(client.EndRecording(&list, AsPassContext(globals)));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(1u, lc.Calls("DrawBuffers").size());
}

TEST_P(ThreadedDisplayListModes, TheShadowStateFollowsWhatTheListDid)
{
    ListClient lc(GetParam().flags);
    GfxDeviceClient& client = lc.Client();
    FakePassContext globals = {};
    // A list that sets no programs, with a stencil reference.
    ASSERT_TRUE(client.BeginRecording());
    client.SetStencilRefWhenStencilWasSkipped(5);
    GfxDisplayList* stencilOnly = nullptr;
    // Ending performs the list, so the reference is already 5 here. It is set to 9 further down so
    // that the later 5 can only come from the call.
    ASSERT_TRUE(client.EndRecording(&stencilOnly, AsPassContext(globals)));
    // A list that leaves only stage 1 active.
    ASSERT_TRUE(client.BeginRecording());
    ApplyPass(client, Vector4f(), Vector4f(), false);
    GfxDisplayList* stage1 = nullptr;
    ASSERT_TRUE(client.EndRecording(&stage1, AsPassContext(globals)));

    // Puts the client in a state that neither list leaves behind: stage 2 active and reference 9.
    ApplyPass(client, Vector4f(), Vector4f(), true);
    client.SetStencilRefWhenStencilWasSkipped(9);
    stencilOnly->Call(AsPassContext(globals));
    EXPECT_EQ(5, client.GetStencilRefWhenStencilWasSkipped());
    // The stencil list recorded no programs, so calling it must leave the programs of the direct
    // pass as they were.
    EXPECT_TRUE(client.IsShaderActive(static_cast<ShaderType>(2)));
    stage1->Call(AsPassContext(globals));
    EXPECT_TRUE(client.IsShaderActive(static_cast<ShaderType>(1)));
    EXPECT_FALSE(client.IsShaderActive(static_cast<ShaderType>(2)));
    // This list set no reference, yet its call does not keep the 5 from the call before: the
    // client's value becomes 0.
    EXPECT_EQ(0, client.GetStencilRefWhenStencilWasSkipped());
    stencilOnly->Release();
    stage1->Release();
}

TEST_P(ThreadedDisplayListModes, RecordedResourceWorkKeepsNoListAndIsPerformedOnce)
{
    // A list replays its bytes at every call: a creation in it would make a new
    // object per call, a deletion would free its record again.
    struct Case
    {
        // Compared as a prefix, so an entry can end in a space to keep out longer names that begin
        // the same way.
        const char* call;   // the real device's call, as its log begins
        CaseStep before;    // outside the recording
        CaseStep during;
    };
    const CaseStep nothing = [](GfxDeviceClient&, CaseObjects&) {};
    // Captured by reference in the update case, so it has to live as long as the table.
    const uint8_t bytes[16] = {};
    const Case cases[] = {
        {"CreateVertexBuffer", nothing, [](GfxDeviceClient& c, CaseObjects& o) { o.vertices = c.CreateVertexBuffer(); }},
        {"CreateIndexBuffer", nothing, [](GfxDeviceClient& c, CaseObjects& o) { o.indices = c.CreateIndexBuffer(); }},
        {"DeleteVertexBuffer", [](GfxDeviceClient& c, CaseObjects& o) { o.vertices = c.CreateVertexBuffer(); },
         [](GfxDeviceClient& c, CaseObjects& o) {
             c.DeleteVertexBuffer(o.vertices);
             // Stops CaseObjects::Destroy from deleting it again after the case.
             o.vertices = nullptr;
         }},
        {"DeleteIndexBuffer", [](GfxDeviceClient& c, CaseObjects& o) { o.indices = c.CreateIndexBuffer(); },
         [](GfxDeviceClient& c, CaseObjects& o) {
             c.DeleteIndexBuffer(o.indices);
             o.indices = nullptr;
         }},
        {"UpdateVertexBuffer", [](GfxDeviceClient& c, CaseObjects& o) { o.vertices = c.CreateVertexBuffer(); },
         [&bytes](GfxDeviceClient& c, CaseObjects& o) { c.UpdateVertexBuffer(o.vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 16, bytes, 0); }},
        {"CreateRenderColorSurface", nothing,
         [](GfxDeviceClient& c, CaseObjects& o) {
             o.surface = c.CreateRenderColorSurface(TextureID(70), 8, 8, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
         }},
        {"CreateRenderDepthSurface", nothing,
         [](GfxDeviceClient& c, CaseObjects& o) {
             o.surface = c.CreateRenderDepthSurface(TextureID(71), 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
         }},
        {"DestroyRenderSurface",
         [](GfxDeviceClient& c, CaseObjects& o) {
             o.surface = c.CreateRenderColorSurface(TextureID(72), 8, 8, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
         },
         [](GfxDeviceClient& c, CaseObjects& o) { c.DestroyRenderSurface(o.surface); }},
        {"AllocRenderSurface", nothing, [](GfxDeviceClient& c, CaseObjects& o) { o.allocated = c.AllocRenderSurface(true); }},
        {"DeallocRenderSurface", [](GfxDeviceClient& c, CaseObjects& o) { o.allocated = c.AllocRenderSurface(true); },
         [](GfxDeviceClient& c, CaseObjects& o) {
             c.DeallocRenderSurface(o.allocated);
             o.allocated = nullptr;
         }},
        {"CreateComputeBuffer ", nothing,
         [](GfxDeviceClient& c, CaseObjects& o) {
             o.buffer = ComputeBufferID(40);
             c.CreateComputeBuffer(o.buffer, 4, 4, 0);
         }},
        {"DestroyComputeBuffer",
         [](GfxDeviceClient& c, CaseObjects&) { c.CreateComputeBuffer(ComputeBufferID(41), 4, 4, 0); },
         [](GfxDeviceClient& c, CaseObjects&) { c.DestroyComputeBuffer(ComputeBufferID(41)); }},
        {"CreateComputeConstantBuffers", nothing,
         [](GfxDeviceClient& c, CaseObjects& o) { c.CreateComputeConstantBuffers(1, &kConstantSize, o.constants); }},
        {"DestroyComputeConstantBuffers", [](GfxDeviceClient& c, CaseObjects& o) { c.CreateComputeConstantBuffers(1, &kConstantSize, o.constants); },
         [](GfxDeviceClient& c, CaseObjects& o) { c.DestroyComputeConstantBuffers(1, o.constants); }},
        {"DestroyComputeProgram", [](GfxDeviceClient& c, CaseObjects& o) { o.program = c.CreateComputeProgram(kComputeCode, sizeof(kComputeCode)); },
         [](GfxDeviceClient& c, CaseObjects& o) { c.DestroyComputeProgram(o.program); }},
        {"CreateGPUSkinPoseBuffer", nothing, [](GfxDeviceClient& c, CaseObjects& o) { o.pose = c.CreateGPUSkinPoseBuffer(); }},
        {"DeleteGPUSkinPoseBuffer", [](GfxDeviceClient& c, CaseObjects& o) { o.pose = c.CreateGPUSkinPoseBuffer(); },
         [](GfxDeviceClient& c, CaseObjects& o) {
             c.DeleteGPUSkinPoseBuffer(o.pose);
             o.pose = nullptr;
         }},
    };
    for (const Case& c : cases)
    {
        // A new client for each case starts with an empty log, so the counts below can be exact.
        ListClient lc(GetParam().flags);
        GfxDeviceClient& client = lc.Client();
        FakePassContext globals = {};
        CaseObjects objects;
        // Makes what the case needs outside the recording. It logs under another name than the one
        // counted, for example a creation before a deletion, so the single call found below comes
        // from the recorded step.
        c.before(client, objects);
        ASSERT_TRUE(client.BeginRecording());
        // A plain command next to the resource work: it shows that the rest of the recording is
        // performed too, and only once.
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        c.during(client, objects);
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(&list, AsPassContext(globals))) << c.call;
        EXPECT_EQ(nullptr, list) << c.call;
        // Dropped uncalled: a second replay of a recorded deletion would free its record twice.
        if (list)
            list->Release();
        EXPECT_EQ(1u, lc.Calls(c.call).size()) << c.call;
        EXPECT_EQ(1u, lc.Calls("Clear").size()) << c.call;
        // Comes after the counts, because it makes deletion calls of its own.
        objects.Destroy(client);
    }
}

TEST_P(ThreadedDisplayListModes, CallsThatWaitDuringARecordingRunAtOnceAndFailIt)
{
    // Each answers now, from the real device, and keeps no list: nothing would
    // wait for a replay's answer.
    struct Case
    {
        const char* call;
        CaseStep before;
        // Also gets the real device, to prepare its answer or to compare with it.
        std::function<void(GfxDeviceClient&, RecordingGfxDevice&, CaseObjects&)> during;
    };
    const CaseStep nothing = [](GfxDeviceClient&, CaseObjects&) {};
    const Case cases[] = {
        {"FinishRendering", nothing, [](GfxDeviceClient& c, RecordingGfxDevice&, CaseObjects&) { c.FinishRendering(); }},
        {"CaptureScreenshot", nothing,
         [](GfxDeviceClient& c, RecordingGfxDevice& device, CaseObjects&) {
             uint8_t pixels[2 * 2 * 4] = {};
             EXPECT_TRUE(c.CaptureScreenshot(0, 0, 2, 2, pixels));
             // The value comes from the real device's own seed, so the buffer was filled by the
             // time the call returned.
             EXPECT_EQ(device.screenshotSeed + 5, pixels[5]);
         }},
        {"ReadbackImage", nothing,
         [](GfxDeviceClient& c, RecordingGfxDevice&, CaseObjects&) {
             // The recording device never touches the image.
             alignas(16) uint8_t image[64] = {};
             c.ReadbackImage(*reinterpret_cast<ImageReference*>(image), 0, 0, 2, 2, 0, 0);
         }},
        {"CreateSparseTexture", nothing,
         [](GfxDeviceClient& c, RecordingGfxDevice& device, CaseObjects&) {
             device.sparseTileSize = 64;
             // Start at 0, so the 64 can only be the tile size set on the real device.
             int width = 0, height = 0;
             c.CreateSparseTexture(TextureID(80), 256, 256, static_cast<TextureFormat>(4), 1, static_cast<TextureColorSpace>(0), &width, &height);
             EXPECT_EQ(64, width);
             EXPECT_EQ(64, height);
         }},
        {"GetComputeBufferData",
         [](GfxDeviceClient& c, CaseObjects& o) {
             o.buffer = ComputeBufferID(42);
             c.CreateComputeBuffer(o.buffer, 1, 4, 0);
             const uint32_t value = 0xC0FFEE;
             c.SetComputeBufferData(o.buffer, &value, sizeof(value));
         },
         [](GfxDeviceClient& c, RecordingGfxDevice&, CaseObjects& o) {
             uint32_t read = 0;
             c.GetComputeBufferData(o.buffer, &read, sizeof(read));
             EXPECT_EQ(0xC0FFEEu, read);
         }},
        {"CreateComputeProgram", nothing,
         [](GfxDeviceClient& c, RecordingGfxDevice&, CaseObjects& o) {
             o.program = c.CreateComputeProgram(kComputeCode, sizeof(kComputeCode));
             EXPECT_TRUE(o.program.IsValid());
         }},
        {"SetActiveContext", nothing,
         [](GfxDeviceClient& c, RecordingGfxDevice&, CaseObjects&) { c.SetActiveContext(reinterpret_cast<void*>(uintptr_t(0x40))); }},
    };
    for (const Case& c : cases)
    {
        ListClient lc(GetParam().flags);
        GfxDeviceClient& client = lc.Client();
        FakePassContext globals = {};
        CaseObjects objects;
        c.before(client, objects);
        // Calls already logged by the client's setup and the case's preparation. For
        // FinishRendering this includes the one that Calls has just made itself.
        const size_t before = lc.Calls(c.call).size();
        ASSERT_TRUE(client.BeginRecording());
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // Finishing waits for what the render thread still does (a compute
        // program is made without waiting); it too runs at once.
        const bool finishing = strcmp(c.call, "FinishRendering") == 0;
        {
            // The inner block ends the guard right after the calls it watches, so its 20 seconds
            // do not cover the checks that follow.
            HangGuard guard(std::string(c.call) + " during a recording");
            c.during(client, lc.Device(), objects);
            // Also brings the log up to date for the direct reads of the device below.
            client.FinishRendering();
        }
        // Performed already, before the recording ends.
        EXPECT_EQ(before + 1 + (finishing ? 1 : 0), lc.Device().CallsStartingWith(c.call).size()) << c.call;
        // The clear was only recorded so far. The waiting call overtook it, and it runs when the
        // recording ends.
        EXPECT_TRUE(lc.Device().CallsStartingWith("Clear").empty()) << c.call;
        // The recording is already bound to fail, but it stays open until EndRecording closes it.
        EXPECT_TRUE(client.IsRecording()) << c.call;
        GfxDisplayList* list = nullptr;
        {
            // The end performs what was recorded and could hang as well if a waiting command had
            // been written into the recording.
            HangGuard guard(std::string("EndRecording after ") + c.call);
            EXPECT_FALSE(client.EndRecording(&list, AsPassContext(globals))) << c.call;
        }
        EXPECT_EQ(nullptr, list) << c.call;
        // The waiting call was not replayed (reading the calls finishes the
        // rendering once more), the recorded clear ran once.
        EXPECT_EQ(before + 1 + (finishing ? 2 : 0), lc.Calls(c.call).size()) << c.call;
        EXPECT_EQ(1u, lc.Device().CallsStartingWith("Clear").size()) << c.call;
        objects.Destroy(client);
    }
}

TEST_P(ThreadedDisplayListModes, ProgramCreationAndOwnershipDuringARecordingKeepTheList)
{
    ListClient lc(GetParam().flags);
    GfxDeviceClient& client = lc.Client();
    FakePassContext globals = {};
    ASSERT_TRUE(client.BeginRecording());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    {
        HangGuard guard("CreateGpuProgram and thread ownership during a recording");
        CreateGpuProgramOutput output;
        client.CreateGpuProgram("!!GLSL unusable", output);
        client.AcquireThreadOwnership();
        client.ReleaseThreadOwnership();
    }
    // Already made before the recording ends. The log is read without Calls, whose FinishRendering
    // would fail the recording that this test expects to keep.
    EXPECT_EQ(1u, lc.Device().CallsStartingWith("CreateGpuProgram").size());
    // Recorded after the immediate calls, to show that commands still go into the recording behind
    // them.
    client.SetViewport(RectInt(1, 2, 3, 4));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, AsPassContext(globals)));
    ASSERT_NE(nullptr, list);
    list->Call(AsPassContext(globals));
    // Once at the end of the recording and once for the call. The program creation stays at one,
    // so it never became part of the list.
    EXPECT_EQ(2u, lc.Calls("Clear").size());
    EXPECT_EQ(2u, lc.Calls("SetViewport").size());
    EXPECT_EQ(1u, lc.Calls("CreateGpuProgram").size());
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(Lists, ThreadedDisplayListModes, ::testing::ValuesIn(kListModes),
                         [](const ::testing::TestParamInfo<DeviceUnderTest>& info) { return std::string(info.param.name); });

TEST(ThreadedDisplayList, ACallWritesTheCommandThePointerAndOneValuePerRecord)
{
    RingClient ring;
    SetGfxDevice(&ring.Client());
    FakePassContext globals = {Vector4f(1, 2, 3, 4), true};
    DisplayListContext context;
    FixtureBytes bytes;
    bytes.U32(kGfxCmd_DisplayListEnd);
    // Built while the context still has no patch records. The record added below is for the second
    // list only, and the 16 bytes measured for this one show that it did not get it.
    ThreadedDisplayList* plain = VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.Bytes().data(), bytes.Size(), context);
    // One vector record whose place is the first 16 bytes.
    FixtureBytes placed;
    placed.Zeros(16).U32(kGfxCmd_DisplayListEnd);
    context.m_PatchInfo.patches[kGfxPatchVector].push_back(GfxPatch{-1, kColourName, 0, 0, 0});
    ThreadedDisplayList* patched = VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(placed.Bytes().data(), placed.Size(), context);
    // Installed after both lists were built: values are looked up when a list is called, not when
    // it is made.
    SetGfxPatchSheetLookup(FakeSheetLookup);
    size_t before = ring.Written();
    plain->Call(AsPassContext(globals));
    // Command and pointer together take 16 bytes of the ring, and with no patch records nothing
    // follows them.
    EXPECT_EQ(16u, ring.Written() - before);
    before = ring.Written();
    patched->Call(AsPassContext(globals));
    // The same 16 bytes plus one vector of 16. The value starts right behind the first part, which
    // is where the comparison below reads it.
    ASSERT_EQ(32u, ring.Written() - before);
    EXPECT_EQ(0, memcmp(ring.Bytes() + before + 16, &globals.colour, 16));
    SetGfxPatchSheetLookup(nullptr);
    // The ring client is destroyed at the end of the scope and must not stay installed as the
    // global device.
    SetGfxDevice(nullptr);
    plain->Release();
    patched->Release();
}

TEST(ThreadedDisplayList, PatchRecordsOutsideTheRecordedBytesAreDropped)
{
    DisplayListContext context;
    FixtureBytes bytes;
    // 60 zero bytes and the 4 of the end command make the 64 that the records are checked against.
    bytes.Zeros(60).U32(kGfxCmd_DisplayListEnd);
    // A matrix at 0 fits the 64 bytes; one at 4 would be written past them.
    context.m_PatchInfo.patches[kGfxPatchMatrix].push_back(GfxPatch{-1, 1, 0, 0, 0});
    context.m_PatchInfo.patches[kGfxPatchMatrix].push_back(GfxPatch{-1, 1, 4, 0, 0});
    // Adding the 4 bytes of a float to this offset wraps round to 2 in 32 bits, so a plain check
    // of offset plus size would let it through.
    context.m_PatchInfo.patches[kGfxPatchFloat].push_back(GfxPatch{-1, 1, 0xFFFFFFFE, 0, 0});
    LogCapture log;
    ThreadedDisplayList* list = VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.Bytes().data(), bytes.Size(), context);
    // Only the matrix at 0 is left. Dropping the other two does not stop the list from being made.
    EXPECT_EQ(1u, list->GetPatchInfo().GetTotalCount());
    EXPECT_TRUE(log.Contains("outside the recorded commands"));
    list->Release();
}

TEST(ThreadedDisplayList, OnlyOneRecordingAtATime)
{
    ListClient lc(kGfxCreateThreaded);
    FakePassContext globals = {};
    LogCapture log;
    GfxDisplayList* list = nullptr;
    // Nothing was begun, so there is nothing to end. The call reports that by returning false.
    EXPECT_FALSE(lc.Client().EndRecording(&list, AsPassContext(globals)));
    ASSERT_TRUE(lc.Client().BeginRecording());
    EXPECT_FALSE(lc.Client().BeginRecording());
    EXPECT_TRUE(log.Contains("already being recorded"));
    // The refused second BeginRecording left the first one running, and a recording without any
    // commands still gives a list.
    EXPECT_TRUE(lc.Client().EndRecording(&list, AsPassContext(globals)));
    ASSERT_NE(nullptr, list);
    list->Release();
}
