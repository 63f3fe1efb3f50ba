// Reflection probes: the component's settings, clamps and texture choice, the
// manager's list, queues and renderer pool, the lookup of renderers' samples
// against the blend examples, and realtime renders on the GL core device in
// each time-slicing mode with their faces read back per frame.
#include <cmath>
#include <limits>

#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Environment/ProbeRenderer.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Environment/EnvironmentTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

using envtest::Pixel;
using envtest::ToPixel;

namespace
{
class ProbeTest : public EnvironmentGLTest
{
protected:
    void SetUp() override
    {
        EnvironmentGLTest::SetUp();
        InstallHiddenShaders();
    }

    // The box size and importance are written straight into the fields after the component exists,
    // so a test that looks up samples calls Update first to have them taken in. Adding the
    // component already puts the probe in the manager's list.
    ReflectionProbe& MakeProbe(const Vector3f& position, const Vector3f& size = Vector3f(10, 10, 10), int importance = 1)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        QueryTransform(gameObject)->SetPosition(position);
        std::string error;
        Vezod::Component* component = AddComponent(gameObject, kReflectionProbeClassID, nullptr, &error);
        EXPECT_NE(nullptr, component) << error;
        ReflectionProbe& probe = *static_cast<ReflectionProbe*>(component);
        probe.m_BoxSize = size;
        probe.m_Importance = importance;
        return probe;
    }

    // A realtime probe of 16 pixels capturing its quantised background.
    ReflectionProbe& MakeRealtimeProbe(const Vector3f& position, ReflectionProbe::TimeSlicingMode slicing)
    {
        ReflectionProbe& probe = MakeProbe(position);
        probe.m_Resolution = 16;
        probe.m_HDR = false;
        probe.m_ClearFlags = kClearSolidColor;
        // Red and green lie outside 0 to 1 and alpha is not 1, so that the capture shows what
        // quantising does with them.
        probe.m_BackGroundColor = ColorRGBAf(1.2f, -0.5f, 0.5f, 0.3f);
        probe.m_RefreshMode = ReflectionProbe::kRefreshOnRequest;
        probe.SetTimeSlicingMode(slicing);
        // Going realtime queues a first render, so it comes last, when the resolution and slicing
        // are in place.
        probe.SetMode(ReflectionProbe::kModeRealtime);
        return probe;
    }

    // The manager works through its queue inside Update, which draws, so the call stands between
    // the device's BeginFrame and EndFrame. One call is one frame for the tests that count slices.
    static void RunFrame()
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetReflectionProbes().Update();
        device.EndFrame();
    }
};

TEST_F(ProbeTest, SettingsAreClampedAndTheBoxIgnoresTheSizesSign)
{
    ReflectionProbe& probe = MakeProbe(Vector3f(1, 2, 3), Vector3f(-4, 6, -8));
    probe.m_Resolution = 1;
    probe.m_NearClip = 0.001f;
    probe.m_FarClip = -5.0f;
    probe.CheckConsistency();
    // Resolution is raised to 2 and the near plane to 0.01, and the far plane is then put 0.00001
    // beyond the repaired near plane, not the one that was written.
    EXPECT_EQ(2, probe.m_Resolution);
    EXPECT_FLOAT_EQ(0.01f, probe.m_NearClip);
    EXPECT_FLOAT_EQ(0.01f + 0.00001f, probe.m_FarClip);
    const AABB box = probe.GetGlobalAABB();
    EXPECT_EQ(Vector3f(1, 2, 3), box.GetCenter());
    // The extent is half the absolute size: -4, 6, -8 gives 2, 3, 4.
    EXPECT_EQ(Vector3f(2, 3, 4), box.GetExtent());
    probe.m_Resolution = 0;
    probe.CheckConsistency();
    EXPECT_EQ(2, probe.m_Resolution);
}

TEST_F(ProbeTest, TexturesByModeAndAnUnknownModeIsAnError)
{
    ReflectionProbe& probe = MakeProbe(Vector3f(0, 0, 0));
    // The field is written directly because SetMode would queue a render.
    probe.m_Mode = ReflectionProbe::kModeRealtime;
    // Never presented: the black cube map.
    ASSERT_NE(nullptr, builtintex::GetBlackCube());
    EXPECT_EQ(builtintex::GetBlackCube()->GetInstanceID(), probe.GetTexture());
    LogCapture log;
    // A value outside the enumeration: the lookup answers 0, meaning no texture, and logs the
    // number.
    probe.m_Mode = static_cast<ReflectionProbe::Mode>(3);
    EXPECT_EQ(0, probe.GetTexture());
    EXPECT_NE(std::string::npos, log.Console().find("Unknown probe mode: 3")) << log.Console();
    probe.m_Mode = ReflectionProbe::kModeBaked;
}

TEST_F(ProbeTest, SameModeLeavesTheProbeCleanAndSchedulesQueueOnce)
{
    ReflectionProbe& probe = MakeProbe(Vector3f(0, 0, 0));
    ReflectionProbes& probes = GetReflectionProbes();
    probe.m_IsDirty = false;
    // A new probe is baked, so this sets the mode it already has.
    probe.SetMode(ReflectionProbe::kModeBaked);
    EXPECT_FALSE(probe.m_IsDirty);
    EXPECT_EQ(0, probes.GetPendingJobCount());
    const int first = probe.ScheduleRender(ReflectionProbe::kSliceEachFace, PPtr<RenderTexture>(), false);
    // Face by face is 8 jobs, six faces and two more; all faces at once is 3. The second, unforced
    // request finds the first still waiting, adds nothing and returns the first one's identifier.
    EXPECT_EQ(8, probes.GetPendingJobCount());
    EXPECT_EQ(first, probe.ScheduleRender(ReflectionProbe::kSliceEachFace, PPtr<RenderTexture>(), false));
    EXPECT_EQ(8, probes.GetPendingJobCount());
    // Forced: queued again, the identifier the same frame count.
    EXPECT_EQ(first, probe.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), true));
    // The forced request does not remove the jobs already waiting: 8 + 3 = 11.
    EXPECT_EQ(11, probes.GetPendingJobCount());
    // Jobs belong to their probe, so destroying it must take all 11 out of the queue.
    DestroyObjectHighLevel(probe.GetGameObjectPtr());
    EXPECT_EQ(0, probes.GetPendingJobCount());
}

TEST_F(ProbeTest, TheListKeepsEachProbeOnceAndRemovalMovesTheLast)
{
    ReflectionProbes& probes = GetReflectionProbes();
    ReflectionProbe& a = MakeProbe(Vector3f(0, 0, 0));
    ReflectionProbe& b = MakeProbe(Vector3f(1, 0, 0));
    ReflectionProbe& c = MakeProbe(Vector3f(2, 0, 0));
    probes.AddProbe(PPtr<ReflectionProbe>(&a));
    ASSERT_EQ(3u, probes.GetProbes().size());
    probes.RemoveProbe(PPtr<ReflectionProbe>(&a));
    // Removal fills the gap with the last entry, so {a, b, c} becomes {c, b}. The order of the
    // list is not kept, and code must not hold on to positions in it.
    EXPECT_EQ((std::vector<ReflectionProbe*>{&c, &b}), std::vector<ReflectionProbe*>(probes.GetProbes().begin(), probes.GetProbes().end()));
    EXPECT_FALSE(probes.IsActiveProbe(&a));
    // An index left behind would point at the place c has moved into.
    EXPECT_EQ(-1, a.m_SampleIndex);
}

// ---- Lookups ----

struct SampleCase
{
    const char* name;
    AABB renderer;
    ReflectionProbeUsage usage;
    float blend;
};

TEST_F(ProbeTest, SamplesFollowTheBlendExamples)
{
    ReflectionProbes& probes = GetReflectionProbes();
    // One probe: a 10-box at the origin.
    ReflectionProbe& probe = MakeProbe(Vector3f(0, 0, 0));
    probes.Update();
    ReflectionSample sample;
    // Touching one face: the smallest influence, kept.
    EXPECT_FLOAT_EQ(Vector3f::epsilon, CalculateProbeInfluence(AABB(Vector3f(6, 0, 0), Vector3f(1, 1, 1)), probe.GetGlobalAABB()));
    // Boxes are given as centre and extent. At x = 6 the renderer spans 5 to 7 and touches the
    // probe's face at 5; at x = 7 it starts at 6 and leaves a gap, and -1 stands for no contact.
    EXPECT_EQ(-1.0f, CalculateProbeInfluence(AABB(Vector3f(7, 0, 0), Vector3f(1, 1, 1)), probe.GetGlobalAABB()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a test for separation alone would let this box through as
    // touching; it has to count as outside.
    EXPECT_EQ(-1.0f, CalculateProbeInfluence(AABB(Vector3f(0, 0, 0), Vector3f(nan, 1, 1)), probe.GetGlobalAABB()));
    // Half of a renderer inside the box.
    for (const SampleCase& c : {SampleCase{"half, probes and sky", AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), kUsageBlendProbesAndSkybox, 0.5f},
                                SampleCase{"half, probes", AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), kUsageBlendProbes, 1.0f},
                                SampleCase{"outside", AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1)), kUsageBlendProbes, 1.0f}})
    {
        probes.GetSample(c.renderer, nullptr, c.usage, sample);
        // The renderer at x = 5 spans 4 to 6, so 4 of its volume of 8 lie in the box. Blending
        // with the sky gives 4 / 8 = 0.5; without the sky a lone probe takes the full weight, and
        // so does the default when no probe is reached.
        EXPECT_FLOAT_EQ(c.blend, sample.blendFactor) << c.name;
        // The second slot is the sky's, with infinite bounds.
        EXPECT_TRUE(std::isinf(sample.slots[1].bounds.GetExtent().x)) << c.name;
    }
    probes.GetSample(AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1)), nullptr, kUsageBlendProbes, sample);
    ReflectionSample expected = probes.GetDefaultSample();
    // The default sample's own factor is 0, so it is set to 1 before comparing whole samples.
    expected.blendFactor = 1.0f;
    EXPECT_TRUE(expected == sample);
}

TEST_F(ProbeTest, TwoProbesBlendByNestingAndImportance)
{
    ReflectionProbes& probes = GetReflectionProbes();
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));  // volume 8
    ReflectionSample sample;
    {
        // The small box inside the large: its coverage m / V.
        ReflectionProbe& small = MakeProbe(Vector3f(0.5f, 0, 0), Vector3f(1, 2, 2));
        ReflectionProbe& large = MakeProbe(Vector3f(0, 0, 0), Vector3f(20, 20, 20));
        probes.Update();
        probes.GetSample(renderer, nullptr, kUsageBlendProbes, sample);
        // The large box covers the renderer wholly (8), the small one 1 × 2 × 2 = 4.
        EXPECT_FLOAT_EQ(1.0f - 4.0f / 8.0f, sample.blendFactor) << "first is the large box (greater influence), the small one inside it";
        small.m_Importance = 2;
        probes.Update();
        probes.GetSample(renderer, nullptr, kUsageBlendProbes, sample);
        EXPECT_FLOAT_EQ(4.0f / 8.0f, sample.blendFactor) << "more important first: its coverage";
        // Both orders give a factor of 0.5 here, 1 - 4/8 and 4/8, so the centre of the first slot
        // is what tells them apart: x is 0.5 for the small box and 0 for the large.
        EXPECT_EQ(small.GetGlobalCenter(), sample.slots[0].bounds.GetCenter());
        // Both go before the next block, or the large box would take part in its lookups too.
        DestroyObjectHighLevel(small.GetGameObjectPtr());
        DestroyObjectHighLevel(large.GetGameObjectPtr());
    }
    {
        // Overlapping, not nested: m / (m + t).
        MakeProbe(Vector3f(-1, 0, 0), Vector3f(2, 4, 4));   // covers x in [-1, 0]: 4
        MakeProbe(Vector3f(1.25f, 0, 0), Vector3f(1.5f, 4, 4));  // covers x in [0.5, 1]: 2
        probes.Update();
        probes.GetSample(renderer, nullptr, kUsageBlendProbes, sample);
        EXPECT_FLOAT_EQ(4.0f / 6.0f, sample.blendFactor);
        // Simple usage: the best alone.
        probes.GetSample(renderer, nullptr, kUsageSimple, sample);
        EXPECT_FLOAT_EQ(1.0f, sample.blendFactor);
        dynamic_array<ReflectionProbeBlendInfo> list(kMemTempAlloc);
        probes.GetClosestProbes(renderer, nullptr, kUsageBlendProbes, list);
        ASSERT_EQ(2u, list.size());
        // The weights are the influences 4 and 2 over their sum 6, so they add up to 1.
        EXPECT_FLOAT_EQ(4.0f / 6.0f, list[0].weight);
        EXPECT_FLOAT_EQ(2.0f / 6.0f, list[1].weight);
        // Usage off leaves a filled list as it was.
        probes.GetClosestProbes(renderer, nullptr, kUsageOff, list);
        // The list is neither cleared nor filled, so a caller that reuses one must not read it as
        // the result for this usage.
        EXPECT_EQ(2u, list.size());
    }
}

TEST_F(ProbeTest, BoxProjectionAndAnchorsChangeTheSlot)
{
    ReflectionProbes& probes = GetReflectionProbes();
    ReflectionProbe& probe = MakeProbe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    probe.m_BoxProjection = true;
    ReflectionProbe& far = MakeProbe(Vector3f(100, 0, 0), Vector3f(1, 1, 1));
    probes.Update();
    ReflectionSample sample;
    // Spans x from 1 to 3 and so reaches 1 past the probe's face at 2. With box projection the
    // slot's bounds grow to hold the renderer, and their other side stays at -2.
    const AABB poking(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    probes.GetSample(poking, nullptr, kUsageBlendProbes, sample);
    EXPECT_EQ(1.0f, sample.slots[0].boxProjection);
    EXPECT_FLOAT_EQ(3.0f, sample.slots[0].bounds.GetMax().x);
    EXPECT_FLOAT_EQ(-2.0f, sample.slots[0].bounds.GetMin().x);
    // An anchor carrying a cube probe with a slot: that probe alone, whatever its box.
    probes.GetSample(poking, QueryTransform(far.GetGameObject()), kUsageBlendProbes, sample);
    EXPECT_EQ(1.0f, sample.blendFactor);
    // The renderer is nowhere near this box, which spans 99.5 to 100.5 in x, so the anchor must
    // have chosen it.
    EXPECT_EQ(far.GetGlobalCenter(), sample.slots[0].bounds.GetCenter());
}

// ---- Realtime renders ----

TEST_F(ProbeTest, EachSlicingModeTakesItsFramesAndCapturesTheQuantisedBackground)
{
    struct Case
    {
        ReflectionProbe::TimeSlicingMode slicing;
        int frames;
    };
    // 1.2 and -0.5 are clamped to 1 and 0, 0.5 × 255 = 127.5 goes up to 128, and alpha comes out
    // as 1 from both 0.3 in the probe and 0 in the direct call below.
    const Pixel background = ToPixel(ColorRGBAf(1.0f, 0.0f, 128.0f / 255.0f, 1.0f));
    EXPECT_TRUE(ProbeRenderer::QuantiseBackground(ColorRGBAf(1.2f, -0.5f, 0.5f, 0.0f)) == ColorRGBAf(1.0f, 0.0f, 128.0f / 255.0f, 1.0f));
    for (const Case& c : {Case{ReflectionProbe::kSliceEachFace, 8}, Case{ReflectionProbe::kSliceAllFaces, 3}, Case{ReflectionProbe::kNoSlicing, 1}})
    {
        ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0, 0, 0), c.slicing);
        RunFrame();  // the render queued when the probe went realtime
        ASSERT_TRUE(probe.m_RealtimeTextureValid);
        probe.ScheduleRender(c.slicing, PPtr<RenderTexture>(), false);
        int frames = 0;
        std::vector<int> facesDone;
        // The limit of 20 ends the loop if the render does not finish; the count would then fail
        // against the expected 8, 3 or 1.
        while (probe.m_RenderScheduled && frames < 20)
        {
            RunFrame();
            ++frames;
        }
        EXPECT_EQ(c.frames, frames) << c.slicing;
        ASSERT_NE(nullptr, probe.m_RealtimeTexture);
        for (int face = 0; face < 6; ++face)
        {
            const Pixel p = FaceCentre(*probe.m_RealtimeTexture, face);
            EXPECT_TRUE(envtest::Near(background, p)) << c.slicing << " face " << face << ": " << p;
        }
        EXPECT_EQ(probe.m_RealtimeTexture->GetInstanceID(), probe.GetTexture());
        DestroyObjectHighLevel(probe.GetGameObjectPtr());
    }
}

TEST_F(ProbeTest, ProbesShareRenderersUnlessTheirRendersOverlap)
{
    ReflectionProbes& probes = GetReflectionProbes();
    // The pool may hold renderers from earlier tests, so the later counts are compared with this
    // one.
    const int before = probes.GetPooledRendererCount();
    ReflectionProbe& a = MakeRealtimeProbe(Vector3f(0, 0, 0), ReflectionProbe::kSliceAllFaces);
    ReflectionProbe& b = MakeRealtimeProbe(Vector3f(5, 0, 0), ReflectionProbe::kSliceAllFaces);
    // A resolution no other test uses, so that no earlier renderer is lent.
    a.SetResolution(32);
    b.SetResolution(32);
    // Both full renders run one after the other in one update: one renderer.
    RunFrame();
    EXPECT_EQ(before + 1, probes.GetPooledRendererCount());
    // Sliced renders of two probes follow one another in the queue and share
    // it too; a full render while a sliced one holds the renderer needs a
    // second.
    a.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), false);
    b.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), false);
    for (int frame = 0; frame < 6; ++frame)
        RunFrame();
    EXPECT_EQ(before + 1, probes.GetPooledRendererCount());
    a.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), false);
    // One frame leaves a's render with two slices to go and its renderer in use, which is the
    // overlap that b's full render then meets.
    RunFrame();
    b.ScheduleRender(ReflectionProbe::kNoSlicing, PPtr<RenderTexture>(), false);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ(before + 2, probes.GetPooledRendererCount());
    EXPECT_FALSE(a.m_RenderScheduled);
    EXPECT_FALSE(b.m_RenderScheduled);
    // A renderer forgotten in flight is free for the next render.
    a.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), false);
    RunFrame();
    ASSERT_NE(nullptr, a.m_CachedRenderer);
    // Forcing drops a's hold on its renderer at once, in the middle of the old render. The
    // unchanged count at the end shows that no further renderer had to be made for the new one.
    a.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), true);
    EXPECT_EQ(nullptr, a.m_CachedRenderer);
    // Six frames leave room for the two old slices and the three new ones.
    for (int frame = 0; frame < 6; ++frame)
        RunFrame();
    EXPECT_EQ(before + 2, probes.GetPooledRendererCount());
}

TEST_F(ProbeTest, ARenderIntoAScriptTargetFinishesItsIdentifier)
{
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0, 0, 0), ReflectionProbe::kSliceAllFaces);
    RunFrame();
    RenderTexture& target = MakeTarget(16, 16, true, true);
    const int id = probe.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(&target), false);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_TRUE(probe.IsFinishedRendering(id));
    EXPECT_FALSE(probe.m_RenderScheduled);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(envtest::Near(ToPixel(ColorRGBAf(1.0f, 0.0f, 128.0f / 255.0f, 1.0f)), FaceCentre(target, face))) << face;
    // The probe's own texture went: the black cube map until its next render.
    EXPECT_EQ(builtintex::GetBlackCube()->GetInstanceID(), probe.GetTexture());
    // Requested without force, this is accepted because the earlier render has let go of the
    // probe.
    probe.ScheduleRender(ReflectionProbe::kSliceAllFaces, PPtr<RenderTexture>(), false);
    EXPECT_TRUE(probe.m_RenderScheduled);
}
}  // namespace

namespace
{
// A probe's fields as an older version stored them: the intensity was linear.
struct OldProbeLayout
{
    int32_t resolution = 64;
    float intensity = 0.5f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version travels with the data, and by it the reader knows to convert the intensity.
        // The names must match those of the current fields for the tolerant read to find them.
        transfer.SetVersion(1);
        transfer.Transfer(resolution, "m_Resolution");
        transfer.Transfer(intensity, "m_IntensityMultiplier");
    }
};

TEST_F(ProbeTest, TheStoredFormRoundTripsAndVersionOneIntensitiesAreConverted)
{
    ReflectionProbe& written = MakeProbe(Vector3f(0, 0, 0), Vector3f(3, 4, 5), 7);
    written.m_Mode = ReflectionProbe::kModeCustom;
    written.m_Resolution = 256;
    written.m_BackGroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    written.m_CullingMask.m_Bits = 0x00F0F0F0u;
    written.m_BoxProjection = true;
    written.m_UseOcclusionCulling = false;
    const StoredObject stored = StoreObject(written);
    // A fresh probe, so a field left out of the stored form would keep its default and fail a
    // check below, as an importance of 1 instead of 7 would.
    ReflectionProbe& read = MakeProbe(Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadStreamed(read, stored.bytes));
    EXPECT_EQ(ReflectionProbe::kModeCustom, read.m_Mode);
    EXPECT_EQ(256, read.m_Resolution);
    EXPECT_EQ(7, read.m_Importance);
    EXPECT_EQ(Vector3f(3, 4, 5), read.m_BoxSize);
    EXPECT_EQ(0x00F0F0F0u, read.m_CullingMask.m_Bits);
    EXPECT_TRUE(read.m_BoxProjection);
    EXPECT_FALSE(read.m_UseOcclusionCulling);
    EXPECT_TRUE(read.m_BackGroundColor == ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));

    OldProbeLayout old;
    const StoredObject oldStored = StoreLayout(old, "ReflectionProbe");
    ReflectionProbe& converted = MakeProbe(Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadTolerantly(converted, oldStored));
    EXPECT_EQ(64, converted.m_Resolution);
    // Linear 0.5 in sRGB encoding: 1.055 × 0.5^(1/2.4) - 0.055 = 0.7354. The resolution is taken
    // over as it was.
    EXPECT_NEAR(0.7354f, converted.m_IntensityMultiplier, 1e-4f);
}

TEST_F(ProbeTest, WithRealtimeProbesOffInTheQualityLevelNoJobRuns)
{
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    quality->SetRealtimeReflectionProbes(false);
    // The settings in place are remembered and put back before this test's own are destroyed;
    // otherwise the context would point at a destroyed object.
    Object* saved = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0, 0, 0), ReflectionProbe::kSliceAllFaces);
    ReflectionProbes& probes = GetReflectionProbes();
    const int pending = probes.GetPendingJobCount();
    // Going realtime queues its job even while realtime probes are off; the quality setting holds
    // back the running, not the queueing.
    EXPECT_GE(pending, 1);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ(pending, probes.GetPendingJobCount());
    EXPECT_FALSE(probe.m_RealtimeTextureValid);
    quality->SetRealtimeReflectionProbes(true);
    // The waiting job was kept, so one frame after the switch is enough, with no new request.
    RunFrame();
    EXPECT_TRUE(probe.m_RealtimeTextureValid);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, saved);
    DestroySingleObject(quality);
}
}  // namespace

namespace
{
TEST_F(ProbeTest, HostileResolutionsAreCappedAtTheDevicesLimit)
{
    // A device whose cube maps end at 64 (the caps forced, so that no huge
    // texture is made here).
    const int savedLimit = gGraphicsCaps.maxCubeMapSize;
    gGraphicsCaps.maxCubeMapSize = 64;
    ReflectionProbe& probe = MakeProbe(Vector3f(0, 0, 0));
    struct Case
    {
        int resolution, width;
    };
    for (const Case& c : {Case{1 << 20, 64}, Case{128, 64}, Case{32, 32}, Case{1, 2}, Case{-5, 2}})
    {
        // Written to the field with no CheckConsistency after it, so the limits seen here are
        // those of the allocation itself: 2 from below, and the device's 64 from above.
        probe.m_Resolution = c.resolution;
        RenderTexture* texture = GetReflectionProbes().AllocateRenderTexture(probe, false);
        ASSERT_NE(nullptr, texture);
        Track(*texture);
        EXPECT_EQ(c.width, texture->GetWidth()) << c.resolution;
    }
    gGraphicsCaps.maxCubeMapSize = savedLimit;
}
}  // namespace

namespace
{
TEST_F(ProbeTest, RenderersSampleByTheirUsageAndLightmapsTurnLightProbesOff)
{
    ReflectionProbes& probes = GetReflectionProbes();
    MakeProbe(Vector3f(0, 0, 0));
    probes.Update();
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 0));
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    ReflectionSample caller;
    // Neither 0 nor 1, the factors of the default sample and of a lone probe, so an untouched copy
    // can be told from a computed sample.
    caller.blendFactor = 0.25f;
    ReflectionSample out;
    box.SetReflectionProbeUsage(kUsageOff);
    GetReflectionSample(box, bounds, caller, &out);
    EXPECT_TRUE(caller == out) << "usage off: the caller's sample unchanged";
    box.SetReflectionProbeUsage(kUsageSimple);
    GetReflectionSample(box, bounds, caller, &out);
    EXPECT_EQ(1.0f, out.blendFactor);
    EXPECT_EQ(Vector3f(0, 0, 0), out.slots[0].position);

    struct Case
    {
        int usage;
        uint16_t staticLightmap;
        bool interpolated, single, expected;
    };
    for (const Case& c : {Case{1, 0xFFFF, true, false, true}, Case{1, 0xFFFE, true, false, true}, Case{1, 0xFFFF, false, true, false},
                          Case{2, 0xFFFF, false, true, true}, Case{1, 3, true, true, false}, Case{0, 0xFFFF, true, true, false}})
    {
        // In these rows a usage of 1 goes by the interpolated argument and 2 by the single one,
        // while 0 refuses both. A static index of 3 counts as a lightmap and turns light probes
        // off; 0xFFFF and 0xFFFE do not.
        box.SetLightProbeUsage(c.usage);
        box.SetLightmapIndexRaw(kStaticLightmap, c.staticLightmap);
        box.SetLightmapIndexRaw(kDynamicLightmap, 0xFFFF);
        EXPECT_EQ(c.expected, IsUsingLightProbesForRendering(box, c.interpolated, c.single)) << c.usage << " " << c.staticLightmap;
    }
}

TEST_F(ProbeTest, WithoutProbesAnUpdateRebuildsOnlyTheDefaultSample)
{
    ReflectionProbes& probes = GetReflectionProbes();
    ASSERT_TRUE(probes.GetProbes().empty());
    probes.SetDefaultTexture(PPtr<Texture>(), 1.0f);
    // False although the default sample is rebuilt: with no texture set, the black cube map is put
    // in its first slot.
    EXPECT_FALSE(probes.Update());
    const ReflectionSample sample = probes.GetDefaultSample();
    EXPECT_EQ(builtintex::GetBlackCubeTextureID(), sample.slots[0].texture);
    EXPECT_TRUE(std::isinf(sample.slots[1].bounds.GetExtent().y));
    EXPECT_EQ(0.0f, sample.blendFactor);
    EXPECT_EQ(0, probes.GetPendingJobCount());
}
}  // namespace

namespace
{
TEST_F(ProbeTest, FaceByFaceRendersKeepTheOtherFacesUntilTheirTurn)
{
    ReflectionProbe& probe = MakeRealtimeProbe(Vector3f(0, 0, 0), ReflectionProbe::kSliceEachFace);
    // The render is already queued but reads the colour when it runs, so changing the field now is
    // early enough.
    probe.m_BackGroundColor = ColorRGBAf(0, 0, 1, 1);
    RunFrame();  // the whole render queued when the probe went realtime: blue
    ASSERT_TRUE(probe.m_RealtimeTextureValid);
    probe.m_BackGroundColor = ColorRGBAf(1, 1, 0, 1);
    probe.ScheduleRender(ReflectionProbe::kSliceEachFace, PPtr<RenderTexture>(), false);
    // The faces are dumped from the renderer's target after each frame: face
    // k turns yellow in frame k + 1, the others keep the blue capture.
    for (int frame = 0; frame < 6; ++frame)
    {
        RunFrame();
        ASSERT_NE(nullptr, probe.m_CachedRenderer);
        std::string faces;
        for (int face = 0; face < 6; ++face)
        {
            const Pixel p = FaceCentre(*probe.m_CachedRenderer->m_RenderTarget, face);
            faces += envtest::Near(ToPixel(ColorRGBAf(1, 1, 0, 1)), p) ? 'Y' : envtest::Near(ToPixel(ColorRGBAf(0, 0, 1, 1)), p) ? 'B' : '?';
        }
        // After the third frame, for example, the string must be YYYBBB; a question mark, standing
        // for neither colour, fails the comparison.
        EXPECT_EQ(std::string(frame + 1, 'Y') + std::string(5 - frame, 'B'), faces) << "after frame " << frame + 1;
    }
    // These two frames run the jobs left after the six faces, which ends the request with the
    // finished capture in the probe's own texture.
    RunFrame();
    RunFrame();
    EXPECT_FALSE(probe.m_RenderScheduled);
    EXPECT_TRUE(envtest::Near(ToPixel(ColorRGBAf(1, 1, 0, 1)), FaceCentre(*probe.m_RealtimeTexture, 5)));
}
}  // namespace
