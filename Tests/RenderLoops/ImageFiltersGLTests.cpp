// Image filters on the legacy GL device off screen: blits read back against
// the source texels (exact copies, vertical flips, multi-tap offsets), the pass
// error, the order of a chain by component index, a three-filter HDR chain
// switching to LDR in the middle with every temporary back in the pool, and a
// camera whose filters run after its opaque queue and at its end.
#include <cmath>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Tests/RenderLoops/BlitGLFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs blits and filter chains, then checks them in two ways: by the pixels read back and by the
// list of calls that the small filter functions here append to. Tests that drive the chain
// directly make a camera current, call Prepare to get the temporaries, run the after-opaque stage
// if there is one, and finish with the end stage, which leaves no temporary taken. The last two
// camera tests register the filters on a camera and let an offscreen render run both stages. The
// call list and the fill colour are shared by all tests; only the list is cleared between them.
struct FilterCall
{
    int filter;
    RenderTexture* source;
    RenderTexture* destination;
};
// At namespace scope because a filter is a plain function whose arguments leave no room for a
// test's own data. Entries stand in call order. The textures in them may be back in the pool by
// the time a test looks, so they are compared as pointers and not read.
std::vector<FilterCall> s_FilterCalls;
// Keeps its value from one test to the next; a test that checks the filled colour sets it first.
ColorRGBAf s_FilterFill(0, 0, 1, 1);

Rizuzev::FastPropertyName MainTexProperty()
{
    Rizuzev::FastPropertyName name;
    name.Init("_MainTex");
    return name;
}

// The index is the digit in the calling function's name, not the place in the chain: a function
// registered twice logs the same number twice.
void RecordFilter(int index, RenderTexture* source, RenderTexture* destination)
{
    s_FilterCalls.push_back(FilterCall{index, source, destination});
}
void CopyFilter0(Vezod::Component*, RenderTexture* source, RenderTexture* destination)
{
    RecordFilter(0, source, destination);
    ImageFilters::Blit(source, destination);
}
// Does the same work as CopyFilter0, but as a function of its own it logs another number and makes
// a filter that differs from CopyFilter0's on the same component.
void CopyFilter1(Vezod::Component*, RenderTexture* source, RenderTexture* destination)
{
    RecordFilter(1, source, destination);
    ImageFilters::Blit(source, destination);
}
// Ignores the source's texels, so its colour in the target proves only that it wrote last. Whether
// the chain fed it the right image has to be checked through the recorded source.
void FillFilter2(Vezod::Component*, RenderTexture* source, RenderTexture* destination)
{
    RecordFilter(2, source, destination);
    // Clear acts on the active target, so the destination has to be made active first.
    RenderTexture::SetActive(destination);
    GetGfxDevice()->Clear(kGfxClearColor, s_FilterFill, 1.0f, 0);
}

class ImageFiltersGLTest : public BlitGLTest
{
protected:
    void SetUp() override
    {
        BlitGLTest::SetUp();
        // The list outlives a test, and the tests count its entries from zero.
        s_FilterCalls.clear();
    }
    void TearDown() override
    {
        // Tests give the render manager a bare camera pointer. It is dropped before the base
        // fixture tears down, so the manager does not go on pointing at a finished test's camera.
        GetRenderManager().SetCurrentCamera(nullptr);
        BlitGLTest::TearDown();
    }
};

TEST_F(ImageFiltersGLTest, BlitCopiesTexelsExactlyAndFlipsASourceWithNegativeTexelHeight)
{
    // Source and target have the same size, so each target pixel's centre falls on a texel's
    // centre and the comparison can be exact.
    Texture2D& pattern = MakePattern(8, 8);
    RenderTexture& copy = MakeTarget(8, 8);
    ImageFilters::Blit(&pattern, &copy);
    const std::vector<uint8_t> straight = ReadBack(copy);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PatternAt(x, y), Pixel(straight, 8, x, y)) << x << "," << y;

    // A texture drawn upside down says so with a negative texel height.
    copy.SetTexelSize(copy.GetTexelSizeX(), -std::fabs(copy.GetTexelSizeY()));
    RenderTexture& flipped = MakeTarget(8, 8);
    // The copy still holds the upright texels of the first blit; only the sign of its texel height
    // changed. The flip therefore comes from the blit: row 0 of the result is pattern row 7, row 7
    // is pattern row 0.
    ImageFilters::Blit(&copy, &flipped);
    const std::vector<uint8_t> bytes = ReadBack(flipped);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PatternAt(x, 7 - y), Pixel(bytes, 8, x, y)) << x << "," << y;
}

TEST_F(ImageFiltersGLTest, ABlitWithAPassOutOfRangeLogsAndDrawsNothing)
{
    Texture2D& pattern = MakePattern(4, 4);
    RenderTexture& target = MakeTarget(4, 4);
    // Red beforehand, so that a quad drawn despite the error would show in the pixel read below.
    Fill(target, ColorRGBAf(1, 0, 0, 1));
    Vezod::Material& material = BlitMaterial();
    material.SetName("Copier");
    LogCapture log;
    // The material has one pass, so 0 is its only valid index and 5 lies outside.
    ImageFilters::Blit(&pattern, &target, &material, 5, true, kCubeFaceUnknown);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("Invalid pass number (5) for Graphics.Blit. Material=Copier, npasses=1"));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Pixel(ReadBack(target), 4, 2, 2));
    EXPECT_EQ(nullptr, material.GetTexture(MainTexProperty())) << "the source is unbound again";
}

TEST_F(ImageFiltersGLTest, MultiTapSamplesAtTheTexelOffsetsOfEachTap)
{
    Texture2D& pattern = MakePattern(8, 8);
    RenderTexture& target = MakeTarget(8, 8);
    Vezod::Material& material = BlitMaterial();
    // The copy shader reads the first tap: one texel to the right.
    std::vector<Vector2f> offsets(16, Vector2f(0.0f, 0.0f));
    // Offsets count in texels: target pixel 0 shows pattern texel 1, and pixel 6 shows texel 7.
    // The other fifteen stay zero.
    offsets[0] = Vector2f(1.0f, 0.0f);
    // Both counts must give the same picture, since the shader reads only the first tap.
    for (int taps : {1, 16})
    {
        // Filled again for each count, so the second round cannot pass on the pixels the first one
        // left.
        Fill(target, ColorRGBAf(0, 0, 0, 1));
        ImageFilters::BlitMultiTap(&pattern, &target, &material, taps, offsets.data(), kCubeFaceUnknown);
        const std::vector<uint8_t> bytes = ReadBack(target);
        // Column 7 is left out: it would read texel 8, outside the pattern, where the result
        // depends on the wrap mode.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(PatternAt(x + 1, y), Pixel(bytes, 8, x, y)) << taps << " taps at " << x << "," << y;
    }
    // Without taps there is no first offset to read: the quad still draws.
    ImageFilters::BlitMultiTap(&pattern, &target, &material, 0, nullptr, kCubeFaceUnknown);
}

TEST_F(ImageFiltersGLTest, FiltersRunInComponentOrderAndRemovalTakesEveryCopy)
{
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", "Light", nullptr);
    Vezod::Component* first = gameObject.GetComponentPtrAtIndex(1);
    Vezod::Component* third = gameObject.GetComponentPtrAtIndex(3);
    ASSERT_EQ(1, gameObject.GetComponentIndex(first));
    ASSERT_EQ(3, gameObject.GetComponentIndex(third));
    ImageFilters filters;
    // The later component's filter goes in first, so a list that merely kept the order of adding
    // would fail the checks below.
    filters.AddImageFilter(ImageFilter(third, &CopyFilter0, false, false));
    filters.AddImageFilter(ImageFilter(first, &CopyFilter1, false, false));
    // Not on a game object: in front of every listed one.
    filters.AddImageFilter(ImageFilter(nullptr, &FillFilter2, false, false));
    ASSERT_EQ(3u, filters.GetFilters().size());
    EXPECT_EQ(nullptr, filters.GetFilters()[0].component);
    EXPECT_EQ(first, filters.GetFilters()[1].component);
    EXPECT_EQ(third, filters.GetFilters()[2].component);
    // A second copy of the third component's filter in both stages; the flags
    // take no part in equality.
    filters.AddImageFilter(ImageFilter(third, &CopyFilter0, true, true));
    filters.AddImageFilter(ImageFilter(third, &CopyFilter0, false, false));
    // By now this filter is listed twice in the end stage and once, with both flags set, in the
    // after-opaque stage. One removal must take all three, which leaves the filter without a
    // component and the first component's.
    filters.RemoveImageFilter(ImageFilter(third, &CopyFilter0, false, false));
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    ASSERT_EQ(2u, filters.GetFilters().size());
    EXPECT_EQ(first, filters.GetFilters()[1].component);
}

// The second of three filters turns HDR into LDR: the first writes an HDR
// temporary, the second a new default-format one, the third the target; no
// temporary is left taken afterwards.
TEST_F(ImageFiltersGLTest, AnHDRChainSwitchesToLDRAtItsSecondFilterAndReturnsEveryTemporary)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    // Has to come before Prepare, which takes the size of its temporaries from the current camera.
    GetRenderManager().SetCurrentCamera(&camera);
    RenderBufferManager& pool = GetRenderBufferManager();
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter0, false, false));
    // The third argument marks the filter that turns HDR into LDR; the fourth puts a filter into
    // the after-opaque stage.
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter1, true, false));
    filters.AddImageFilter(ImageFilter(nullptr, &FillFilter2, false, false));
    // The first argument asks for a texture even when there are no filters, the second says
    // whether the chain starts in HDR.
    filters.Prepare(false, true, 1);
    RenderTexture* beforeOpaque = filters.GetTargetBeforeOpaque();
    ASSERT_NE(nullptr, beforeOpaque);
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), beforeOpaque->GetColorFormat());
    EXPECT_EQ(16, beforeOpaque->GetWidth()) << "-1 is the camera's size";
    // Taken before any filter has run; the end stage has to give these back along with the ones it
    // takes itself.
    EXPECT_EQ(2, pool.GetTakenCount());

    // The second and last arguments repeat what Prepare was told. The third picks the stage: true
    // is after-opaque, false the end.
    filters.DoRender(&target, false, false, false, true);
    ASSERT_EQ(3u, s_FilterCalls.size());
    EXPECT_EQ(beforeOpaque, s_FilterCalls[0].source);
    ASSERT_NE(nullptr, s_FilterCalls[0].destination);
    // Each filter must read exactly the texture the one before it wrote, and the last writes
    // straight into the target.
    EXPECT_EQ(s_FilterCalls[0].destination, s_FilterCalls[1].source);
    EXPECT_EQ(s_FilterCalls[1].destination, s_FilterCalls[2].source);
    EXPECT_EQ(&target, s_FilterCalls[2].destination);
    EXPECT_EQ(&target, filters.GetTargetFinal());
    EXPECT_EQ(0, pool.GetTakenCount()) << "every temporary is back in the pool";
    EXPECT_EQ(nullptr, filters.GetTargetBeforeOpaque());
}

TEST_F(ImageFiltersGLTest, IntermediateFormatsFollowTheChainsHDRState)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    GetRenderManager().SetCurrentCamera(&camera);
    // Static because a local struct's functions cannot use the automatic variables of the function
    // around it. It would keep its contents if the test ran again, hence the clear.
    static std::vector<RenderTextureFormat> s_Formats;
    s_Formats.clear();
    struct Probe
    {
        static void Record(Vezod::Component*, RenderTexture*, RenderTexture* destination)
        {
            // The format is noted during the call, while the temporary still belongs to the chain;
            // -1 marks a call without a destination.
            s_Formats.push_back(destination != nullptr ? destination->GetColorFormat() : RenderTextureFormat(-1));
        }
        // This and RecordLast only forward to Record, which gives the chain three different
        // functions and so three filters that do not compare equal.
        static void RecordLDR(Vezod::Component* c, RenderTexture* s, RenderTexture* d) { Record(c, s, d); }
        static void RecordLast(Vezod::Component* c, RenderTexture* s, RenderTexture* d) { Record(c, s, d); }
    };
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter(nullptr, &Probe::Record, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &Probe::RecordLDR, true, false));
    filters.AddImageFilter(ImageFilter(nullptr, &Probe::RecordLast, false, false));
    filters.Prepare(false, true, 1);
    filters.DoRender(&target, false, false, false, true);
    ASSERT_EQ(3u, s_Formats.size());
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), s_Formats[0]);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), s_Formats[1]);
    // The last filter writes into the caller's texture, so the format is the target's own,
    // whatever state the chain is in.
    EXPECT_EQ(target.GetColorFormat(), s_Formats[2]);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());

    // An after-opaque filter that goes to LDR makes the after-opaque target LDR.
    ImageFilters opaque;
    opaque.AddImageFilter(ImageFilter(nullptr, &Probe::Record, true, true));
    opaque.Prepare(true, true, 1);
    RenderTexture* afterOpaque = opaque.GetTargetAfterOpaque(true, false);
    ASSERT_NE(nullptr, afterOpaque);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), afterOpaque->GetColorFormat());
    // Only the end stage runs here, and it must return the temporaries even though the
    // after-opaque stage was skipped.
    opaque.DoRender(&target, true, false, false, true);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersGLTest, TwoCopiesCarryTheImageThroughAnIntermediate)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    GetRenderManager().SetCurrentCamera(&camera);
    ImageFilters filters;
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter0, false, false));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter1, false, false));
    filters.Prepare(false, false, 1);
    // Plays the part of the drawn scene. The filters only copy, so green in the target must have
    // come through the intermediate.
    Fill(*filters.GetTargetBeforeOpaque(), ColorRGBAf(0, 1, 0, 1));
    filters.DoRender(&target, false, false, false, false);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), Pixel(ReadBack(target), 16, 8, 8));

    // After an after-opaque copy, the end stage starts from the after-opaque target.
    Fill(target, ColorRGBAf(1, 0, 0, 1));
    filters.AddImageFilter(ImageFilter(nullptr, &CopyFilter0, false, true));
    // Needed again because the end stage above gave the temporaries back. The two end copies are
    // still listed, so this round has three filters.
    filters.Prepare(true, false, 1);
    // Blue now, against the first round's green and the target's red, so a leftover from either
    // would show.
    Fill(*filters.GetTargetBeforeOpaque(), ColorRGBAf(0, 0, 1, 1));
    RenderTexture::SetActive(filters.GetTargetBeforeOpaque());
    filters.DoRender(&target, true, true, false, false);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), Pixel(ReadBack(*filters.GetTargetAfterOpaque(true, false)), 16, 8, 8));
    // The after-opaque target is made active before the end stage, as the before-opaque one was
    // for the stage before it.
    RenderTexture::SetActive(filters.GetTargetAfterOpaque(true, false));
    filters.DoRender(&target, true, false, false, false);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), Pixel(ReadBack(target), 16, 8, 8));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersGLTest, ACameraCarriesItsImageThroughThreeCopies)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    camera.AddImageFilter(ImageFilter(&camera, &CopyFilter0, false, true));
    camera.AddImageFilter(ImageFilter(&camera, &CopyFilter1, true, false));
    // Belongs to the component at index 0, so its place in the end stage follows from that index
    // and not from having been added last.
    camera.AddImageFilter(ImageFilter(camera.GetGameObject().GetComponentPtrAtIndex(0), &CopyFilter0, false, false));
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    EXPECT_EQ(3u, s_FilterCalls.size());
    // Three copies add no colour of their own: the green can only be the camera's clear colour,
    // carried through both stages.
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), Pixel(ReadBack(target), 16, 8, 8));
}

TEST_F(ImageFiltersGLTest, WithoutFiltersTheEndStageCopiesOnlyWhenTheCameraNeedsATexture)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    GetRenderManager().SetCurrentCamera(&camera);
    ImageFilters none;
    none.Prepare(false, false, 1);
    EXPECT_EQ(nullptr, none.GetTargetBeforeOpaque()) << "nothing to filter, nothing made";

    ImageFilters filters;
    // True stands for a camera that needs a texture for its own reasons, so a target is made
    // although the list is empty.
    filters.Prepare(true, false, 1);
    ASSERT_NE(nullptr, filters.GetTargetBeforeOpaque());
    Fill(*filters.GetTargetBeforeOpaque(), ColorRGBAf(0, 1, 0, 1));
    Fill(target, ColorRGBAf(1, 0, 0, 1));
    RenderTexture::SetActive(filters.GetTargetBeforeOpaque());
    // The after-opaque stage without filters copies nothing.
    filters.DoRender(&target, true, true, false, false);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Pixel(ReadBack(target), 16, 8, 8));
    // With no filter to write the target, the end stage itself copies the image over: red turns
    // green.
    filters.DoRender(&target, true, false, false, false);
    EXPECT_EQ(&target, filters.GetTargetFinal());
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), Pixel(ReadBack(target), 16, 8, 8));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

// A camera with an after-opaque copy and a final fill: the opaque stage reads
// the cleared scene, the transparent queue goes to the after-opaque target, and
// the camera's target shows what the last filter wrote.
TEST_F(ImageFiltersGLTest, ACamerasFiltersRunAfterItsOpaqueQueueAndAtItsEnd)
{
    RenderTexture& target = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    camera.AddImageFilter(ImageFilter(&camera, &CopyFilter0, false, true));
    camera.AddImageFilter(ImageFilter(&camera, &FillFilter2, false, false));
    EXPECT_TRUE(camera.CalculateNeedsToRenderIntoRT()) << "after-opaque filters need a texture";
    // Set here because the last check depends on it; blue also differs from the green the camera
    // clears to.
    s_FilterFill = ColorRGBAf(0, 0, 1, 1);
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    ASSERT_EQ(2u, s_FilterCalls.size());
    EXPECT_EQ(0, s_FilterCalls[0].filter);
    ASSERT_NE(nullptr, s_FilterCalls[0].source);
    // The opaque queue must have gone to a temporary, as a copy cannot read the texture it is
    // meant to end up in.
    EXPECT_NE(&target, s_FilterCalls[0].source);
    EXPECT_EQ(2, s_FilterCalls[1].filter);
    EXPECT_EQ(s_FilterCalls[0].destination, s_FilterCalls[1].source) << "the final stage reads the after-opaque target";
    EXPECT_EQ(&target, s_FilterCalls[1].destination);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), Pixel(ReadBack(target), 16, 8, 8));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    // Registered with the after-opaque flag set but removed without it, which works because
    // equality ignores the flags.
    camera.RemoveImageFilter(ImageFilter(&camera, &CopyFilter0, false, false));
    camera.RemoveImageFilter(ImageFilter(&camera, &FillFilter2, false, false));
    // With both filters gone the camera has no more reason to draw into a texture, so neither
    // stage's list may still hold one.
    EXPECT_FALSE(camera.CalculateNeedsToRenderIntoRT());
}
}  // namespace
