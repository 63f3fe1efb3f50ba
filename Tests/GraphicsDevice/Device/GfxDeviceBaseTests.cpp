/*
 * Pins down behaviour that the graphics device base classes share: matrix and projection handling,
 * resource IDs, state records, surfaces, shared data and the hooks into other subsystems. The
 * tests drive a RecordingGfxDevice, which notes calls such as draws, presents and backface
 * changes, and then compare those notes or the device's getters with expected values. Fixture
 * tests obtain the device from MakeDevice(), while the plain tests build their own or need none.
 * Capabilities, ID counters and installed services are process-wide, so tests set or clear what
 * they depend on before they act.
 */
#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

class GfxDeviceBase : public GfxDeviceTest
{
};

// The type acts as a bit mask here: 4, 5 and 6 contain bit 4 and must turn the backface mode on,
// while 0, 1 and 2 lack it. For example 5 is 4 + 1, and the extra 1 must not change the answer.
TEST_F(GfxDeviceBase, WorldMatrixTypeWithOddNegativeScaleFlipsTheWinding)
{
    RecordingGfxDevice& device = MakeDevice();
    const struct
    {
        int type;
        bool backface;
    } cases[] = {{0, false}, {1, false}, {2, false}, {4, true}, {5, true}, {6, true}};
    Matrix4x4f world = Matrix4x4f::identity;
    // A translation that identity does not have, so that reading 7 back shows the matrix itself
    // was stored and not only the type.
    world.Get(0, 3) = 7.0f;
    for (const auto& c : cases)
    {
        // Emptied for each case, because the size check below demands exactly one backface call
        // per SetWorldMatrixAndType, even when the mode stays the same as in the case before.
        device.backfaceModes.clear();
        device.SetWorldMatrixAndType(world, static_cast<TransformType>(c.type));
        ASSERT_EQ(1u, device.backfaceModes.size()) << c.type;
        EXPECT_EQ(c.backface, device.backfaceModes[0]) << c.type;
        EXPECT_EQ(7.0f, device.GetWorldMatrix().Get(0, 3));
    }
}

TEST(GfxDeviceIDs, TheFirstTextureIDOfAProcessIs11AndComputeBufferIDsStartAt1)
{
    // The threadsafe style runs the test binary anew for the child. A plain fork would inherit
    // counters that earlier tests in this process had already advanced. The child reports through
    // its exit code, since failed expectations inside it would not reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: no other test has advanced the counters there.
    EXPECT_EXIT(
        {
            RecordingGfxDevice device;
            const bool ok = device.CreateTextureID().m_ID == 11 && device.CreateTextureID().m_ID == 12 && device.CreateComputeBufferID().m_ID == 1;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Two threads draw 2000 IDs each from the shared counter. Distinct values alone would still allow
// gaps, so the span is compared too: 4000 IDs starting at 13 must end at 4012, and 4012 - 13 + 1 =
// 4000.
TEST(GfxDeviceIDs, ConcurrentTextureIDsAreDistinctAndConsecutive)
{
    RecordingGfxDevice device;
    constexpr int kPerThread = 2000;
    std::vector<uint32_t> ids[2];
    std::thread threads[2];
    // The index t is captured by value because the loop goes on changing it while the thread runs.
    // Each thread appends only to its own vector, so the vectors need no lock.
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID().m_ID);
        });
    // Both threads must be joined before the vectors are read, and a std::thread destroyed while
    // still joinable would terminate the process.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> all(ids[0]);
    all.insert(all.end(), ids[1].begin(), ids[1].end());
    // adjacent_find sees only neighbouring duplicates, and front and back are the smallest and
    // largest ID only in sorted order.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
    EXPECT_EQ(all.back() - all.front() + 1, all.size());
}

// The limit is inclusive: 2048 passes for both sides at once. Width and height are then pushed to
// 2049 one at a time, so a check that looked at only one of them would fail here.
TEST_F(GfxDeviceBase, RenderTargetConfigIsValidOnlyWithinTheMaximumSize)
{
    gGraphicsCaps.maxRenderTextureSize = 2048;
    RecordingGfxDevice& device = MakeDevice();
    const RenderTextureFormat anyFormat = static_cast<RenderTextureFormat>(0);
    EXPECT_TRUE(device.IsRenderTargetConfigValid(2048, 2048, anyFormat, kDepthFormatNone));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(2049, 16, anyFormat, kDepthFormatNone));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(16, 2049, anyFormat, kDepthFormat24));
}

TEST_F(GfxDeviceBase, BaseBehavioursOfSimpleOperations)
{
    RecordingGfxDevice& device = MakeDevice();
    // Starting from 0 makes the expected 1 by 1 tile prove that the call wrote both outputs.
    int tileWidth = 0, tileHeight = 0;
    device.CreateSparseTexture(TextureID(20), 512, 512, static_cast<TextureFormat>(4), 1, static_cast<TextureColorSpace>(0), &tileWidth, &tileHeight);
    EXPECT_EQ(1, tileWidth);
    EXPECT_EQ(1, tileHeight);

    // The form with channels presents exactly like the one without.
    ChannelAssigns channels;
    device.PresentFrame(&channels);
    device.PresentFrame(nullptr);
    device.PresentFrame();
    EXPECT_EQ(3, device.presentCount);

    EXPECT_EQ(0, device.GetDeviceLevel());
    EXPECT_EQ(0, static_cast<int>(device.GetDefaultRTFormat()));
    EXPECT_EQ(2, static_cast<int>(device.GetDefaultHDRRTFormat()));
    EXPECT_EQ(1, device.GetMultiGPUCount());
    EXPECT_EQ(0, device.GetCurrentGPU());
    EXPECT_FALSE(device.ActivateDisplay(0));
    EXPECT_FALSE(device.BeginRecording());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(32000, device.GetMaxStaticBatchIndices());

    // These values only need to come back from their getters as they were given, including the
    // negative slope bias.
    device.SetGlobalDepthBias(1.5f, -2.0f);
    device.SetStencilRefWhenStencilWasSkipped(3);
    device.SetMaxBufferedFrames(2);
    EXPECT_EQ(1.5f, device.GetGlobalDepthBias());
    EXPECT_EQ(-2.0f, device.GetGlobalSlopeDepthBias());
    EXPECT_EQ(3, device.GetStencilRefWhenStencilWasSkipped());
    EXPECT_EQ(2, device.GetMaxBufferedFrames());
}

// The setter must compare with the current state. If it negated the row on each call, the second
// true would bring (1, 1) back to 1.
TEST_F(GfxDeviceBase, InvertingTheProjectionTwiceFlipsOnlyOnce)
{
    RecordingGfxDevice& device = MakeDevice();
    // This reference points into the device's own parameters, so the expectations below see each
    // flip without fetching the matrix again.
    Matrix4x4f& projection = device.GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatProj);
    projection.SetIdentity();
    // A second non-zero entry in row 1 shows that the whole row is negated, not just the diagonal:
    // 0.25 becomes -0.25 while (0, 0) stays 1.
    projection.Get(1, 3) = 0.25f;
    device.SetInvertProjectionMatrix(true);
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-1.0f, projection.Get(1, 1));
    EXPECT_EQ(-0.25f, projection.Get(1, 3));
    EXPECT_EQ(1.0f, projection.Get(0, 0));
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);

    // Turning the inversion off negates the same row once more, which restores the original values
    // exactly, and the x component of the projection parameters returns to 1 with it.
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(1.0f, projection.Get(1, 1));
    EXPECT_EQ(0.25f, projection.Get(1, 3));
    EXPECT_EQ(1.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
}

// The second component is floor(value * 16) / 16, limited to 15/16 = 0.9375. For 0.0624 the
// product is 0.9984, which drops to 0; for 0.999 it is 15.984, which gives 15/16; for 3.0 it is
// 48, which the cap brings down to 15/16. The first component keeps the value as given, even above
// 1. Sixteenths are exact in a float, so plain equality is enough.
TEST_F(GfxDeviceBase, LODFadeIsQuantisedToSixteenthsAndCappedBelowOne)
{
    RecordingGfxDevice& device = MakeDevice();
    const struct
    {
        float value;
        float quantized;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 0.9375f}, {0.999f, 0.9375f}, {0.0f, 0.0f}, {0.0624f, 0.0f}, {0.0625f, 0.0625f}, {3.0f, 0.9375f}};
    for (const auto& c : cases)
    {
        device.SetLODFade(c.value);
        const Vector4f fade = device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade);
        EXPECT_EQ(Vector4f(c.value, c.quantized, 0.0f, 0.0f), fade) << c.value;
    }
}

namespace
{
    // glm indexes column first and then row, whereas Get takes row first. Without the swap the
    // result would be the transpose.
    Matrix4x4f FromGlm(const glm::mat4& m)
    {
        Matrix4x4f result;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                result.Get(row, column) = m[column][row];
        return result;
    }

    // The tolerance is absolute and covers the rounding difference between the device's arithmetic
    // and glm's own formula for the other depth range.
    void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], 1e-6f) << "element " << i;
    }
}

// Going from depth -1..1 to 0..1 means z' = (z + w) / 2, so after the divide -1 lands on 0 and 1
// stays 1. The device's result is compared with the matrix glm builds directly for 0..1, for a
// perspective, an orthographic and an off-centre frustum projection.
TEST_F(GfxDeviceBase, DeviceProjectionMapsDepthToZeroToOneLikeGlm)
{
    RecordingGfxDevice& device = MakeDevice();
    const struct
    {
        glm::mat4 negativeOneToOne;
        glm::mat4 zeroToOne;
    } cases[] = {
        {glm::perspectiveRH_NO(glm::radians(60.0f), 1.5f, 0.3f, 1000.0f), glm::perspectiveRH_ZO(glm::radians(60.0f), 1.5f, 0.3f, 1000.0f)},
        {glm::orthoRH_NO(-4.0f, 6.0f, -2.0f, 3.0f, 0.5f, 50.0f), glm::orthoRH_ZO(-4.0f, 6.0f, -2.0f, 3.0f, 0.5f, 50.0f)},
        {glm::frustumRH_NO(-1.0f, 2.0f, -0.5f, 1.5f, 1.0f, 20.0f), glm::frustumRH_ZO(-1.0f, 2.0f, -0.5f, 1.5f, 1.0f, 20.0f)},
    };
    for (const auto& c : cases)
    {
        Matrix4x4f matrix = FromGlm(c.negativeOneToOne);
        device.CalculateDeviceProjectionMatrix(matrix, false, false);
        ExpectMatrixNear(FromGlm(c.zeroToOne), matrix);

        // The scale stands on the left, so it acts after the projection and negates all of row 1.
        // The off-centre cases have further non-zero entries in that row, for instance (1.5 - 0.5)
        // / 2 = 0.5 in the frustum, which must change sign as well.
        Matrix4x4f flipped = FromGlm(c.negativeOneToOne);
        device.CalculateDeviceProjectionMatrix(flipped, false, true);
        ExpectMatrixNear(FromGlm(glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) * c.zeroToOne), flipped);

        // With the first flag set the matrix must come back untouched, although the second flag
        // asks for a flip.
        Matrix4x4f kept = FromGlm(c.negativeOneToOne);
        device.CalculateDeviceProjectionMatrix(kept, true, true);
        ExpectMatrixNear(FromGlm(c.negativeOneToOne), kept);
    }
}

// The new y is targetHeight - (y + height), as in 100 - (10 + 20) = 70. When that is negative, the
// overhang is taken off the height and y becomes 0: 100 - (90 + 20) = -10 leaves 20 - 10 = 10
// rows. In the last case the overhang of 25 exceeds the height of 5, so the height stops at 0
// instead of going negative. x and width pass through.
TEST(GfxDeviceViewport, FlipRectForViewportMeasuresFromTheBottomAndClipsAtZero)
{
    const struct
    {
        RectInt rect;
        int targetHeight;
        RectInt expected;
    } cases[] = {
        {RectInt(5, 10, 30, 20), 100, RectInt(5, 70, 30, 20)},
        {RectInt(0, 0, 64, 100), 100, RectInt(0, 0, 64, 100)},
        // Reaching past the top of the target: the part beyond is clipped at 0.
        {RectInt(0, 90, 10, 20), 100, RectInt(0, 0, 10, 10)},
        // Entirely beyond: nothing is left.
        {RectInt(0, 120, 10, 5), 100, RectInt(0, 0, 10, 0)},
    };
    for (const auto& c : cases)
    {
        const RectInt flipped = GfxDevice::FlipRectForViewport(c.rect, c.targetHeight);
        EXPECT_EQ(c.expected, flipped) << c.rect.y << " " << c.rect.height << " -> " << flipped.y << " " << flipped.height;
    }
}

// Returning a fence ID that is unknown or stale must leave the live fences alone and log no error.
// Fences never returned are dropped by EndGeometryJobFrame, as happens to the second one here.
TEST_F(GfxDeviceBase, GeometryJobFencesAreDroppedOnlyWhenTheDeviceHoldsThem)
{
    RecordingGfxDevice& device = MakeDevice();
    LogCapture log;
    UniqueIDGenerator& fences = device.GetGeometryJobFenceIDs();
    const UniqueSmallID first = fences.CreateID();
    const UniqueSmallID second = fences.CreateID();
    // Never created (and one differing from a live one only in its generation).
    device.PutGeometryJobFence(0x00ABCDEF);
    device.PutGeometryJobFence(first ^ 0x01000000u);
    EXPECT_TRUE(fences.Exists(first));
    EXPECT_TRUE(fences.Exists(second));
    device.PutGeometryJobFence(first);
    EXPECT_FALSE(fences.Exists(first));
    EXPECT_TRUE(fences.Exists(second));
    device.EndGeometryJobFrame();
    EXPECT_FALSE(fences.Exists(second));
    EXPECT_TRUE(log.Errors().empty());
}

namespace
{
    // These records live outside the tests because the service objects below write to them while
    // the device calls in. -1 is a marker that no test inserts.
    int s_Marker = -1;
    int s_TextureReloads = 0;
    int s_RenderTextureReleases = 0;
    std::vector<int> s_VRCalls;

    class MarkerPlugins : public IGfxDevicePlugins
    {
    public:
        void RenderMarker(int eventID) override { s_Marker = eventID; }
    };

    // Each entry holds the kind of call in its hundreds and the argument in the rest, so EndEye(2)
    // is noted as 302. A single list for all kinds also captures their order.
    class RecordingVR : public IGfxDeviceVR
    {
    public:
        void BeginFrame(int value) override { s_VRCalls.push_back(100 + value); }
        void EndFrame(int value) override { s_VRCalls.push_back(200 + value); }
        void EndEye(int value) override { s_VRCalls.push_back(300 + value); }
        bool DisableBackBufferMSAA() override { return false; }
        bool CreateEyeTexture(unsigned, RenderSurfaceBase*) override { return false; }
        void ReleaseEyeTexture(RenderSurfaceBase*) override {}
    };

    // Counts what a device reset asks of the owners of device resources.
    class CountingOwners : public IGfxDeviceResourceOwners
    {
    public:
        void ReleaseRenderTextures() override { ++s_RenderTextureReleases; }
        void ReleaseResources() override {}
        void ReleaseLastResources() override {}
        void RecreateResources() override {}
        void ReloadTextures() override { ++s_TextureReloads; }
        void ReloadSkinnedMeshRenderers() override {}
    };

    // Puts back what the subsystems installed.
    class ScopedServices
    {
    public:
        // Takes the pointers as they are at construction, so an instance has to exist before the
        // test installs anything. It does not own them.
        ScopedServices() : m_Owners(GetGfxDeviceResourceOwners()), m_Plugins(GetGfxDevicePlugins()), m_VR(GetGfxDeviceVR()) {}
        ~ScopedServices()
        {
            // The installed services are locals of the test; without this, the global pointers
            // would go on naming them after the test has returned.
            SetGfxDeviceResourceOwners(m_Owners);
            SetGfxDevicePlugins(m_Plugins);
            SetGfxDeviceVR(m_VR);
        }

    private:
        IGfxDeviceResourceOwners* m_Owners;
        IGfxDevicePlugins* m_Plugins;
        IGfxDeviceVR* m_VR;
    };

    // Records the plug-in render brackets around a custom marker callback.
    class BracketDevice : public RecordingGfxDevice
    {
    public:
        std::vector<std::string> calls;
        void BeforePluginRender() override
        {
            calls.push_back("before");
            RecordingGfxDevice::BeforePluginRender();
        }
        void AfterPluginRender() override
        {
            calls.push_back("after");
            RecordingGfxDevice::AfterPluginRender();
        }
    };
    // The marker callback in the test captures nothing, so it reaches the device through this
    // pointer. The test sets it before the call and clears it before the device goes out of scope.
    BracketDevice* s_BracketDevice = nullptr;
}

TEST_F(GfxDeviceBase, ServicesOfOtherSubsystemsAreCalledWhenInstalled)
{
    // The records start empty also when the test runs again in the same process.
    s_Marker = -1;
    s_TextureReloads = 0;
    s_RenderTextureReleases = 0;
    s_VRCalls.clear();
    RecordingGfxDevice& device = MakeDevice();
    // Nothing installed: nothing happens.
    device.InsertCustomMarker(5);
    device.CommonReloadResources(7);
    device.BeginFrameVR(1);

    ScopedServices restore;
    MarkerPlugins plugins;
    RecordingVR vr;
    SetGfxDevicePlugins(&plugins);
    SetGfxDeviceVR(&vr);
    CountingOwners owners;
    SetGfxDeviceResourceOwners(&owners);

    device.InsertCustomMarker(42);
    EXPECT_EQ(42, s_Marker);

    // Bit 4 reloads textures and bit 1 releases render textures; bit 2 alone touches neither
    // count. 7 = 4 + 2 + 1 therefore does each once, and 0 does nothing.
    const struct
    {
        uint32_t flags;
        int textures;
        int renderTextures;
    } reloads[] = {{4, 1, 0}, {2, 0, 0}, {1, 0, 1}, {7, 1, 1}, {0, 0, 0}};
    for (const auto& r : reloads)
    {
        // Both counts restart for each row, so they show the effect of a single call.
        s_TextureReloads = 0;
        s_RenderTextureReleases = 0;
        device.CommonReloadResources(r.flags);
        EXPECT_EQ(r.textures, s_TextureReloads) << r.flags;
        EXPECT_EQ(r.renderTextures, s_RenderTextureReleases) << r.flags;
    }

    // The expected list also proves that the BeginFrameVR(1) made before installation left no
    // entry: otherwise 101 would appear twice.
    device.BeginFrameVR(1);
    device.EndEyeVR(2);
    device.EndFrameVR(3);
    EXPECT_EQ((std::vector<int>{101, 302, 203}), s_VRCalls);
}

TEST(GfxDeviceMarkers, CustomMarkerCallbackRunsBetweenThePluginRenderBrackets)
{
    BracketDevice device;
    s_BracketDevice = &device;
    device.InsertCustomMarkerCallback([](int value) { s_BracketDevice->calls.push_back("callback " + std::to_string(value)); }, 9);
    EXPECT_EQ((std::vector<std::string>{"before", "callback 9", "after"}), device.calls);
    s_BracketDevice = nullptr;
}

// AfterPluginRender stands for foreign code having touched the state, so what the device
// remembered can no longer be relied on. The user backface mode falls back to false and the forced
// cull mode to unknown.
TEST_F(GfxDeviceBase, InvalidateStateResetsBackfaceCullingAndTheImmediateVertex)
{
    gGraphicsCaps.immediateUsesDynamicVBO = true;
    RecordingGfxDevice& device = MakeDevice();
    device.SetUserBackfaceMode(true);
    device.SetForceCullMode(kCullFront);
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateColor(1.0f, 0.0f, 0.0f, 0.5f);
    // Placed between the colour and the vertex on purpose. The half-transparent red set above is
    // discarded, and the vertex emitted next carries opaque white.
    device.AfterPluginRender();
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateEnd();
    EXPECT_FALSE(device.GetUserBackfaceMode());
    EXPECT_EQ(kCullUnknown, device.GetForceCullMode());
    ASSERT_EQ(1u, device.draws.size());
    const ColorRGBAf color = device.draws[0].VertexAttribute<ColorRGBAf>(0, 24);
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), color);
}

// An object starts with one reference. AddRef makes it two, the first release leaves one and the
// object alive, and the second destroys it. The texture and the header get no AddRef, so one
// release each brings the total to 3. Releasing null is accepted.
TEST_F(GfxDeviceBase, SharedDataIsDestroyedByTheLastRelease)
{
    RecordingGfxDevice& device = MakeDevice();
    // Static because member functions of a local class cannot use automatic variables of the
    // enclosing function. It is set to 0 separately, as the initial value would not return when
    // the test is repeated in one process.
    static int destroyed;
    destroyed = 0;
    struct Mesh : SharedGeometryData
    {
        ~Mesh() override { ++destroyed; }
    };
    struct Texture : SharedTextureData
    {
        ~Texture() override { ++destroyed; }
    };
    struct Header : GfxDeviceAsyncCommand::Arg
    {
        ~Header() override { ++destroyed; }
    };
    Mesh* mesh = VEZOD_NEW(Mesh, kMemVertexData)();
    mesh->AddRef();
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, mesh->GetRefCount());
    device.ReleaseSharedMeshData(mesh);
    EXPECT_EQ(1, destroyed);
    device.ReleaseSharedTextureData(VEZOD_NEW(Texture, kMemTexture)());
    device.ReleaseAsyncCommandHeader(VEZOD_NEW(Header, kMemTempJobAlloc)());
    EXPECT_EQ(3, destroyed);
    device.ReleaseSharedMeshData(nullptr);
}

// Registering an ID again replaces its native value. An ID that was removed and one that was never
// registered both read as 0, so callers cannot tell these two apart.
TEST_F(GfxDeviceBase, NativeTexturesLiveInTheTextureIDMap)
{
    RecordingGfxDevice& device = MakeDevice();
    // The map is reached through static functions and not through the device, so the test brackets
    // its use with Initialize and Cleanup.
    TextureIdMap::Initialize();
    device.RegisterNativeTexture(TextureID(31), 0x1234);
    EXPECT_EQ(0x1234, device.GetNativeTextureID(TextureID(31)));
    device.RegisterNativeTexture(TextureID(31), 0x5678);
    EXPECT_EQ(0x5678, device.GetNativeTextureID(TextureID(31)));
    device.UnregisterNativeTexture(TextureID(31));
    EXPECT_EQ(0, device.GetNativeTextureID(TextureID(31)));
    EXPECT_EQ(0, device.GetNativeTextureID(TextureID(32)));
    TextureIdMap::Cleanup();
}

TEST_F(GfxDeviceBase, BackBufferSurfacesTakeACopyOfTheGivenDescription)
{
    RecordingGfxDevice& device = MakeDevice();
    RenderSurfaceBase description;
    description.width = 1280;
    description.height = 720;
    description.samples = 4;
    // Without stored surfaces there is nothing to copy into.
    device.SetBackBufferColorSurface(&description);
    EXPECT_EQ(nullptr, device.GetBackBufferColorSurface());

    device.CreateBackBufferSurfaces();
    device.SetBackBufferColorSurface(&description);
    // Changed after the call: the stored width must stay 1280, which it would not if the device
    // had kept a pointer to the caller's description.
    description.width = 1;
    RenderSurfaceBase* stored = device.GetBackBufferColorSurface();
    ASSERT_NE(nullptr, stored);
    EXPECT_NE(&description, stored);
    EXPECT_EQ(1280, stored->width);
    EXPECT_EQ(720, stored->height);
    EXPECT_EQ(4, stored->samples);
}

TEST_F(GfxDeviceBase, ActiveSurfaceSizeIsThatOfColourSurfaceZero)
{
    RecordingGfxDevice& device = MakeDevice();
    // With no active colour surface the width is 0 instead of a read through a missing surface.
    EXPECT_EQ(0, device.GetActiveRenderSurfaceWidth());
    RenderSurfaceHandle surface = device.CreateRenderColorSurface(TextureID(40), 320, 200, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
    device.SetActiveColorSurface(surface);
    EXPECT_EQ(320, device.GetActiveRenderSurfaceWidth());
    EXPECT_EQ(200, device.GetActiveRenderSurfaceHeight());
    // Destroying the surface must also leave the caller's own handle invalid, so that it cannot be
    // used again by mistake.
    device.DestroyRenderSurface(surface);
    EXPECT_FALSE(surface.IsValid());
}

TEST(GfxDeviceStateRecords, EveryByteOfARecordIsDefinedAndTakesPartInComparison)
{
    // Records are interned by their bytes: padding that held garbage would make
    // equal states distinct objects.
    const GfxBlendState blend;
    const GfxStencilState stencil;
    const GfxDepthState depth;
    const GfxRasterState raster;
    // Twelve bytes bound the comparison: a record that grew beyond that would make memcmp read
    // past this array, so enlarge it together with the records.
    const uint8_t zero[12] = {};
    EXPECT_EQ(0, memcmp(&blend, zero, sizeof(blend)));
    EXPECT_EQ(0, memcmp(&stencil, zero, sizeof(stencil)));
    EXPECT_EQ(0, memcmp(&depth, zero, sizeof(depth)));
    EXPECT_EQ(0, memcmp(&raster, zero, sizeof(raster)));

    // Equal contents must yield the same object and a single differing field another one. That is
    // why a and b match until alphaToMask changes, and why s1 and s2 match only once both have the
    // same stencilFuncBack.
    RecordingGfxDevice device;
    GfxBlendState a;
    a.renderTargetWriteMask = 15;
    a.srcBlend = 5;
    a.dstBlend = 10;
    GfxBlendState b = a;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(b));
    b.alphaToMask = 1;
    EXPECT_NE(device.CreateBlendState(a), device.CreateBlendState(b));
    GfxStencilState s1, s2;
    s1.stencilEnable = s2.stencilEnable = 1;
    s1.stencilFuncBack = 8;
    EXPECT_NE(device.CreateStencilState(s1), device.CreateStencilState(s2));
    s2.stencilFuncBack = 8;
    EXPECT_EQ(device.CreateStencilState(s1), device.CreateStencilState(s2));
}

// On a threadable device this entry point only has to report the misuse, so null programs and a
// context made of raw storage are sufficient arguments.
TEST(GfxThreadableDeviceTest, ShadersMustNotComeThroughTheMainThreadPath)
{
    RecordingGfxDevice device;
    LogCapture log;
    Rizuzev::SubProgram* programs[kShaderTypeCount] = {};
    // The base never looks at the pass context.
    alignas(16) unsigned char passContextStorage[64] = {};
    device.SetShadersMainThread(programs, nullptr, *reinterpret_cast<Rizuzev::ShaderPassContext*>(passContextStorage));
    EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}
