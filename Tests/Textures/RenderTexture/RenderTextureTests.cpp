// Render textures over the recording device: what Create asks the device for
// (sizes with the fallback, sample counts, texture IDs, flags) and its
// refusals, the setters while created, the active render target (viewport,
// mip level, load actions, resolving on a switch), releasing the active
// texture, the memory estimates and totals, the live list, the stored form and
// the temporary pool's textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// Every test starts from a device that can do nearly everything, and narrows single capabilities
// where it needs a refusal. Textures come from NewRenderTexture awoken but not created, so a test
// decides itself when the device is first asked for surfaces.
class RenderTextureTest : public TextureClassTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, so nothing it does can overwrite the capabilities given
        // below.
        TextureClassTest::SetUp();
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTo3D = true;
        caps.hasRenderToDepthTexture = true;
        caps.hasRenderTargetStencil = true;
        caps.hasAutoMipMapGeneration = true;
        caps.hasStencil = true;
        // Several tests lean on this limit: 4096 needs one halving to fit, while 3000 is no power
        // of two and is refused.
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.hasMultiSample = true;
        // With this off, a multisampled texture needs a second, single-sampled surface to resolve
        // into. The sample count test turns it on for one case.
        caps.hasMultiSampleAutoResolve = false;
        caps.usesOpenGLTextureCoords = true;
        for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
        {
            // One format is left out so that the creation test has something unsupported to ask
            // for.
            caps.supportsRenderTextureFormat[i] = i != kRTFormat10;
            // Bit n of a mask stands for n samples, so counts 1, 2, 4 and 8 give 2 + 4 + 16 + 256
            // = 278.
            caps.msaaSampleCountMask[i] = caps.msaaSampleCountMaskSRGB[i] = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
        }
        for (uint32_t& mask : caps.msaaSampleCountMaskDepth)
            mask = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
        // Making no texture active binds these surfaces, which the recorded calls name backcolor
        // and backdepth. Even TearDown does so, so they are needed in every test.
        Device().CreateBackBufferSurfaces();
        // The switch is static and outlives a test, so it is put back on here whatever the last
        // test left.
        RenderTexture::SetEnabled(true);
    }

    void TearDown() override
    {
        // The query goes first, because making the back buffer active asks it for a viewport. The
        // active texture is then let go before the base class tears down, since releasing an
        // active one logs an error.
        SetCurrentCameraQuery(nullptr);
        RenderTexture::SetActive(nullptr);
        TextureClassTest::TearDown();
    }

    // The steps are those of an object being loaded: produce, reset, set, awake. The configure
    // callback runs before awaking, so awake validates what it sets; a value awake would correct
    // has to be set on the returned texture instead.
    RenderTexture* NewRenderTexture(int width, int height, const std::function<void(RenderTexture&)>& configure = nullptr)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(nullptr, texture);
        // A function that returns a value cannot use ASSERT, so the null case is reported by the
        // EXPECT above and handled here.
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->SetName("RT");
        texture->SetWidth(width);
        texture->SetHeight(height);
        if (configure)
            configure(*texture);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }
};

// One row of the creation test: how the texture and the device are set up, then the error and the
// size expected after Create, whether it succeeds or not.
struct CreateCase
{
    const char* name;
    int width, height;
    std::function<void(RenderTexture&)> configure;
    // Runs before the texture is made and may change the global capabilities, which the loop
    // restores after the row.
    std::function<void()> caps;
    const char* error;   // null: created
    int widthAfter, heightAfter;
    // Settings made after awaking, which would have corrected them.
    std::function<void(RenderTexture&)> afterAwake = nullptr;
};
}  // namespace

TEST_F(RenderTextureTest, CreateRefusesWhatTheDeviceCannotMakeAndHalvesPowerOfTwoSizesThatAreTooLarge)
{
    // Only power-of-two sizes are halved, each side stopping at 4: 8192 x 4 becomes 4096 x 4 and
    // then 2048 x 4, while 3000 x 2000 is refused and keeps its size. A limit of 3 lies below that
    // floor, so even 8 x 8 fails. The cube gets its odd height only after awaking, since awake
    // would set it equal to the width.
    const std::vector<CreateCase> cases = {
        {"too large, not a power of two", 3000, 2000, nullptr, nullptr, "RenderTexture.Create failed: requested size is too large.", 3000, 2000},
        {"too large, halved to the limit", 4096, 4096, nullptr, nullptr, nullptr, 2048, 2048},
        {"halved with a floor of 4", 8192, 4, nullptr, nullptr, nullptr, 2048, 4},
        {"limit below 4", 8, 8, nullptr, [] { gGraphicsCaps.maxRenderTextureSize = 3; }, "RenderTexture.Create failed: maxRenderTextureSize is too small", 8, 8},
        {"empty", 16, 16, nullptr, nullptr, "RenderTexture.Create failed: width & height must be larger than 0", 0, 16,
         [](RenderTexture& t) { t.SetWidth(0); }},
        {"cube not square", 256, 256, [](RenderTexture& t) { t.SetDimension(kTexDimCUBE); }, nullptr,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height", 256, 128,
         [](RenderTexture& t) { t.SetHeight(128); }},
        {"cube of depth", 64, 64, [](RenderTexture& t) { t.SetDimension(kTexDimCUBE); t.SetColorFormat(kRTFormatDepth); }, nullptr,
         "RenderTexture.Create failed: cubemap not supported.", 64, 64},
        {"cube without support", 64, 64, [](RenderTexture& t) { t.SetDimension(kTexDimCUBE); }, [] { gGraphicsCaps.hasRenderToCubemap = false; },
         "RenderTexture.Create failed: cubemap not supported.", 64, 64},
        {"unsupported format", 16, 16, [](RenderTexture& t) { t.SetColorFormat(kRTFormat10); }, nullptr, "RenderTexture.Create failed: format unsupported.", 16,
         16},
        {"non-power-of-two without support", 30, 20, nullptr, [] { gGraphicsCaps.npotRT = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported.", 30, 20},
        {"volume without support", 16, 16, [](RenderTexture& t) { t.SetDimension(kTexDim3D); }, [] { gGraphicsCaps.hasRenderTo3D = false; },
         "RenderTexture.Create failed: volume texture not supported.", 16, 16},
    };
    for (const CreateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rows change the global capabilities, so a copy is put back at the end of each. The loop
        // uses EXPECT only, so no failing check can jump over the restore.
        const GraphicsCaps saved = gGraphicsCaps;
        if (c.caps)
            c.caps();
        RenderTexture* texture = NewRenderTexture(c.width, c.height, c.configure);
        if (c.afterAwake)
            c.afterAwake(*texture);
        // Calls are cleared and the log opened only now, so what setup and awaking caused is not
        // counted against Create.
        ClearCalls();
        LogCapture log;
        const bool created = texture->Create();
        EXPECT_EQ(c.error == nullptr, created);
        EXPECT_EQ(created, texture->IsCreated());
        if (c.error != nullptr)
        {
            // The whole list is compared, so a second error from the same refusal would fail as
            // well.
            EXPECT_EQ(std::vector<std::string>{c.error}, log.Errors());
            // A refusal has to come before the first surface is made, or the surface would be left
            // without a created texture to own it.
            EXPECT_TRUE(Calls("CreateRender").empty());
        }
        else
            EXPECT_TRUE(log.Errors().empty());
        // The size is read back from the settings: halving changes them for good, while a refused
        // texture keeps what it had.
        EXPECT_EQ(c.widthAfter, texture->GetWidth());
        EXPECT_EQ(c.heightAfter, texture->GetHeight());
        // Refused rows come through here too, so Release has to cope with a texture that was never
        // created.
        texture->Release();
        gGraphicsCaps = saved;
    }
}

TEST_F(RenderTextureTest, SampleCountsFollowTheMasksAndASeparateSurfaceReceivesTheResolvedImage)
{
    struct SampleCase
    {
        const char* name;
        int antiAliasing;
        uint32_t mask;
        TextureDimension dimension;
        bool autoResolve;
        int samples;
        bool resolveSurface;
    };
    // Bits 2 and 4 give 4 + 16 = 20; counts 1 and 8 are left out on purpose.
    const uint32_t twoAndFour = (1u << 2) | (1u << 4);
    // The largest supported count not above the request wins: 8 asked with 2 and 4 on offer gives
    // 4, and an empty mask gives 1. A resolve surface is expected only when more than one sample
    // remains and the device does not resolve by itself.
    const SampleCase cases[] = {
        {"8 where only 2 and 4 are supported", 8, twoAndFour, kTexDim2D, false, 4, true},
        {"none supported", 8, 0, kTexDim2D, false, 1, false},
        {"a cube is never multisampled", 4, twoAndFour, kTexDimCUBE, false, 1, false},
        {"a device that resolves by itself", 4, twoAndFour, kTexDim2D, true, 4, false},
    };
    for (const SampleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The textures keep the default ARGB32, so this one entry decides the count. Each row sets
        // both capabilities, so nothing carries over from the row before.
        gGraphicsCaps.msaaSampleCountMask[kRTFormatARGB32] = c.mask;
        gGraphicsCaps.hasMultiSampleAutoResolve = c.autoResolve;
        RenderTexture* texture = NewRenderTexture(64, 64, [&](RenderTexture& t) {
            t.SetDimension(c.dimension);
            t.SetAntiAliasing(c.antiAliasing);
        });
        ClearCalls();
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(c.samples, texture->GetColorSurfaceHandle().object->samples);
        EXPECT_EQ(c.resolveSurface, texture->GetResolvedColorSurfaceHandle().IsValid());
        const uint32_t id = texture->GetTextureID().m_ID;
        // Each record ends in an arrow and the new surface's name. The names change from row to
        // row, so the comparisons below cut the text off before the arrow.
        const std::vector<std::string> colors = Calls("CreateRenderColorSurface");
        if (c.resolveSurface)
        {
            // The multisampled surface has no texture (flag 0x40 only when single-sampled), the resolve surface the texture's ID.
            ASSERT_EQ(2u, colors.size());
            EXPECT_EQ(Format("CreateRenderColorSurface 0 64 64 %d 1 2 128", c.samples), colors[0].substr(0, colors[0].find(" ->")));
            EXPECT_EQ(Format("CreateRenderColorSurface %u 64 64 1 1 2 128", id), colors[1].substr(0, colors[1].find(" ->")));
            // Multisampled depth has no texture to sample.
            EXPECT_FALSE(texture->DepthUsesSecondaryTextureID());
        }
        else
        {
            ASSERT_EQ(1u, colors.size());
            // With a single surface the texture's ID goes straight onto it, even at 4 samples on a
            // device that resolves by itself.
            EXPECT_EQ(Format("CreateRenderColorSurface %u 64 64 %d 1 %d 128", id, c.samples, c.dimension), colors[0].substr(0, colors[0].find(" ->")));
        }
        texture->Release();
    }
}

TEST_F(RenderTextureTest, ADepthTextureWithoutADepthBufferGets16BitsAndItsDepthSurfaceIsSampledThroughTheTextureID)
{
    // A depth texture keeps its picture in the depth surface, so asking for no depth buffer
    // contradicts itself. Create repairs the request instead of refusing it.
    RenderTexture* depth = NewRenderTexture(128, 128, [](RenderTexture& t) {
        t.SetColorFormat(kRTFormatDepth);
        t.SetDepthFormat(kDepthFormatNone);
    });
    ClearCalls();
    LogCapture log;
    ASSERT_TRUE(depth->Create());
    // The one entry has to be a warning, since creation goes on and succeeds.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
    EXPECT_EQ("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
              log.Entries()[0].message);
    // The repaired format is written back to the setting, not just used for the surface.
    EXPECT_EQ(kDepthFormat16, depth->GetDepthFormat());
    const uint32_t id = depth->GetTextureID().m_ID;
    // Colour: no texture, dummy storage; depth: the texture's own ID, 16 bits.
    EXPECT_EQ(std::vector<std::string>{"CreateRenderColorSurface 0 128 128 1 1 2 192 -> surf1"}, Calls("CreateRenderColorSurface"));
    // The surface names in these records are written out in full, so this has to be the first
    // texture the test creates.
    EXPECT_EQ(std::vector<std::string>{Format("CreateRenderDepthSurface %u 128 128 1 2 1 0 -> surf2", id)}, Calls("CreateRenderDepthSurface"));
    EXPECT_EQ(depth, Texture::FindTextureByID(depth->GetTextureID()));

    // A colour texture with a stencil depth buffer samples its depth through the second ID.
    RenderTexture* color = NewRenderTexture(32, 32);
    // Nothing is configured here, so the default 24-bit depth applies, the one that comes with a
    // stencil.
    ASSERT_TRUE(color->Create());
    EXPECT_TRUE(color->DepthUsesSecondaryTextureID());
    // Colour already uses the texture's main ID, so depth needs one of its own, and a lookup by
    // either ID must lead back to the same object.
    EXPECT_EQ(color->GetSecondaryTextureID(), color->GetDepthSurfaceHandle().object->textureID);
    EXPECT_EQ(color, Texture::FindTextureByID(color->GetSecondaryTextureID()));
    color->Release();
    depth->Release();
}

TEST_F(RenderTextureTest, SettersAreRefusedWhileCreatedAndInvalidValuesAlways)
{
    RenderTexture* texture = NewRenderTexture(64, 64);
    // Colour format 7 is the device's default, which the recording device answers with 0.
    texture->SetColorFormat(kRTFormatARGBHalf);
    // The half format is set first so that the ARGB32 found below is the outcome of this call and
    // not just the value the texture started with.
    texture->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    {
        LogCapture log;
        // Each bad value logs one error and leaves its setting alone: the format stays ARGB32, the
        // samples 1 and the depth 24 bits.
        texture->SetColorFormat(static_cast<RenderTextureFormat>(22));
        texture->SetAntiAliasing(3);
        texture->SetDepthFormat(static_cast<DepthBufferFormat>(3));
        EXPECT_EQ((std::vector<std::string>{"Invalid RenderTextureFormat!", "Invalid antiAliasing value (must be 1, 2, 4 or 8)", "Invalid DepthBufferFormat!"}),
                  log.Errors());
        EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
        EXPECT_EQ(1, texture->GetAntiAliasing());
        EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    }
    {
        // Manual mip generation with a depth buffer is turned back to automatic.
        LogCapture log;
        // The texture still has its default depth buffer, which is what makes manual mip
        // generation impossible.
        texture->SetMipMap(true);
        texture->SetGenerateMips(false);
        EXPECT_TRUE(texture->GetGenerateMips());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Mipmapped RenderTextures with manual mip generation can't have depth buffer", log.Entries()[0].message);
        // Sides of 64, 32, 16, 8, 4, 2 and 1 make seven levels.
        EXPECT_EQ(7, texture->CountMipmaps());
    }
    ASSERT_TRUE(texture->Create());
    // The setter is held as a callback so that it runs inside its own log capture, next to the one
    // message it should cause.
    struct Refusal
    {
        std::function<void()> set;
        const char* message;
    };
    const std::vector<Refusal> refusals = {
        {[&] { texture->SetWidth(32); }, "Setting width of already created render texture is not supported!"},
        {[&] { texture->SetHeight(32); }, "Setting height of already created render texture is not supported!"},
        {[&] { texture->SetAntiAliasing(4); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[&] { texture->SetDepthFormat(kDepthFormat16); }, "Setting depth format of already created render texture is not supported!"},
        {[&] { texture->SetColorFormat(kRTFormatARGBHalf); }, "Setting color format of already created render texture is not supported!"},
        {[&] { texture->SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[&] { texture->SetDimension(kTexDimCUBE); }, "Setting dimension of already created render texture is not supported!"},
        {[&] { texture->SetVolumeDepth(4); }, "Setting volume depth of already created render texture is not supported!"},
        {[&] { texture->SetSRGBReadWrite(true); }, "Setting sRGB mode of already created render texture is not supported!"},
        {[&] { texture->SetVR(true); }, "Setting VR mode of already created render texture is not supported!"},
        {[&] { texture->SetEnableRandomWrite(true); }, "Setting random write mode of already created render texture is not supported!"},
    };
    // Each refusal must log exactly its own message. None of them ends the created state, or the
    // setters after it would be accepted.
    for (const Refusal& refusal : refusals)
    {
        LogCapture log;
        refusal.set();
        EXPECT_EQ(std::vector<std::string>{refusal.message}, log.Errors());
    }
    // An error alone would not prove the value was left alone, so three of the refused settings
    // are read back.
    EXPECT_EQ(64, texture->GetWidth());
    EXPECT_EQ(1, texture->GetAntiAliasing());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    // Sampling settings stay changeable.
    texture->SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(kTexFilterNearest, texture->GetSettings().m_FilterMode);
    // Released, the settings can change and Create runs again.
    texture->Release();
    texture->SetWidth(32);
    ASSERT_TRUE(texture->Create());
    // The width is taken from the new surface, which shows that the second Create used the changed
    // setting and did not bring back the old surfaces.
    EXPECT_EQ(32, texture->GetColorSurfaceHandle().object->width);
    texture->Release();
}

TEST_F(RenderTextureTest, SetActiveBindsTheSurfacesWithTheViewportMipLevelAndLoadActions)
{
    // Mips are needed for the mip level cases. The longer side counts: 64 gives seven levels,
    // although 32 alone would give six.
    RenderTexture* texture = NewRenderTexture(64, 32, [](RenderTexture& t) { t.SetMipMap(true); });
    ASSERT_TRUE(texture->Create());
    ASSERT_EQ(7, texture->CountMipmaps());
    struct ActiveCase
    {
        int mip;
        uint32_t flags;
        const char* targets;
        const char* viewport;
    };
    // The level is clamped to the chain: 20 becomes 6, the last one, and -1 becomes 0. The
    // viewport is the size of that level with a floor of 1: level 2 gives 16 x 8, and at level 6
    // the height 32 would shift down to 0 and is kept at 1.
    const ActiveCase cases[] = {
        {0, 0, "SetRenderTargets 1 surf1 surf2 0 -1 0", "SetViewport 0 0 64 32"},
        {20, 0, "SetRenderTargets 1 surf1 surf2 6 -1 0", "SetViewport 0 0 1 1"},
        {-1, 0, "SetRenderTargets 1 surf1 surf2 0 -1 0", "SetViewport 0 0 64 32"},
        {2, 0, "SetRenderTargets 1 surf1 surf2 2 -1 0", "SetViewport 0 0 16 8"},
        {1, kRTActiveKeepViewport, "SetRenderTargets 1 surf1 surf2 1 -1 0", nullptr},
    };
    for (const ActiveCase& c : cases)
    {
        SCOPED_TRACE(c.mip);
        ClearCalls();
        ASSERT_TRUE(RenderTexture::SetActive(texture, c.mip, kCubeFaceUnknown, c.flags));
        EXPECT_EQ(std::vector<std::string>{c.targets}, Calls("SetRenderTargets"));
        // When the viewport is to be kept, no viewport call may be made at all, although the
        // targets are still set.
        EXPECT_EQ(c.viewport ? std::vector<std::string>{c.viewport} : std::vector<std::string>{}, Calls("SetViewport"));
        EXPECT_EQ(texture, RenderTexture::GetActive());
    }
    // The surfaces' pending load actions move into the setup; flags 4 and 8 make them "don't care".
    texture->GetColorSurfaceHandle().object->loadAction = 1;
    texture->GetDepthSurfaceHandle().object->loadAction = 1;
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, kCubeFaceUnknown, kRTActiveDontLoadColor));
    // Binding uses the pending actions up: both surfaces return to 0, depth as well, although the
    // flag names only colour.
    EXPECT_EQ(0, texture->GetColorSurfaceHandle().object->loadAction);
    EXPECT_EQ(0, texture->GetDepthSurfaceHandle().object->loadAction);

    // The back buffer: the current camera's viewport, else the whole screen; no flip.
    static struct BackBufferCamera : ICurrentCameraQuery
    {
        // Returning true says there is a current camera, so its rectangle is used in place of the
        // whole screen.
        bool QueryCurrentCamera(CurrentCameraInfo& info) override
        {
            info.screenViewport = RectInt(10, 20, 300, 200);
            return true;
        }
    } s_Camera;
    // The query is kept as a pointer beyond this block, so the camera is static; TearDown removes
    // it again.
    SetCurrentCameraQuery(&s_Camera);
    ClearCalls();
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(std::vector<std::string>{"SetRenderTargets 1 backcolor backdepth 0 -1 0"}, Calls("SetRenderTargets"));
    EXPECT_EQ(std::vector<std::string>{"SetViewport 10 20 300 200"}, Calls("SetViewport"));
    EXPECT_EQ(std::vector<std::string>{"SetInvertProjectionMatrix 0"}, Calls("SetInvertProjectionMatrix"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    // A texture that cannot be created falls back to the back buffer silently.
    RenderTexture* broken = NewRenderTexture(3000, 2000);
    {
        LogCapture log;
        ClearCalls();
        // The result is true even though the texture could not be created: 3000 is over the limit
        // and no power of two. A caller learns of the fallback only from GetActive, which returns
        // null.
        ASSERT_TRUE(RenderTexture::SetActive(broken));
        // The back buffer was already active at this point, yet its targets are set again, so
        // making it active twice is not skipped.
        EXPECT_EQ(std::vector<std::string>{"SetRenderTargets 1 backcolor backdepth 0 -1 0"}, Calls("SetRenderTargets"));
        EXPECT_EQ(nullptr, RenderTexture::GetActive());
    }

    // A volume cannot be made active; nothing changes.
    RenderTexture* volume = NewRenderTexture(16, 16, [](RenderTexture& t) {
        t.SetDimension(kTexDim3D);
        t.SetVolumeDepth(4);
    });
    ClearCalls();
    // Unlike the texture that could not be created, a volume gives false and does not fall back to
    // the back buffer.
    EXPECT_FALSE(RenderTexture::SetActive(volume));
    EXPECT_TRUE(Calls("SetRenderTargets").empty());
    // The back buffer is active by now, so this release is not one of the active texture.
    texture->Release();

    // The surface form takes 1 to 8 surfaces.
    RenderSurfaceHandle surfaces[9];
    // Both arrays hold nine entries, so the call with a count of nine has that many behind it. The
    // count itself must be what is refused, with one error for each call.
    RenderTexture* textures[9] = {};
    LogCapture log;
    EXPECT_FALSE(RenderTexture::SetActive(9, surfaces, RenderSurfaceHandle(), textures, 0, kCubeFaceUnknown, 0));
    EXPECT_FALSE(RenderTexture::SetActive(0, surfaces, RenderSurfaceHandle(), textures, 0, kCubeFaceUnknown, 0));
    EXPECT_EQ(2u, log.Errors().size());
}

TEST_F(RenderTextureTest, SwitchingAwayFromAMultisampledTextureResolvesItAndReleasingTheActiveOneClearsTheActiveList)
{
    RenderTexture* msaa = NewRenderTexture(64, 64, [](RenderTexture& t) { t.SetAntiAliasing(4); });
    RenderTexture* other = NewRenderTexture(64, 64);
    // Neither texture was created by hand; making one active creates it. That is why the surface
    // names can only be read after this call.
    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    const std::string color = Device().NameOf(msaa->GetColorSurfaceHandle().object);
    const std::string resolved = Device().NameOf(msaa->GetResolvedColorSurfaceHandle().object);
    // Staying bound: no resolve, unless depth contents are not needed (flag 8).
    ClearCalls();
    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    EXPECT_TRUE(Calls("ResolveColorSurface").empty());
    // The calls were not cleared since the plain rebinding above, so a list of exactly one resolve
    // shows that this call made it and the earlier one did not.
    ASSERT_TRUE(RenderTexture::SetActive(msaa, 0, kCubeFaceUnknown, kRTActiveDontLoadDepth));
    EXPECT_EQ(std::vector<std::string>{"ResolveColorSurface " + color + " " + resolved}, Calls("ResolveColorSurface"));
    // Switching to another texture resolves before the new targets are set.
    ClearCalls();
    ASSERT_TRUE(RenderTexture::SetActive(other));
    EXPECT_EQ(std::vector<std::string>{"ResolveColorSurface " + color + " " + resolved}, Calls("ResolveColorSurface"));
    // A list filtered by name cannot show which kind of call came first, so positions are compared
    // in the device's full list. Resolving has to come first, while the old surfaces are still
    // bound.
    const std::vector<std::string>& calls = Device().calls;
    const auto resolveAt = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("ResolveColorSurface", 0) == 0; });
    const auto targetsAt = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetRenderTargets", 0) == 0; });
    EXPECT_LT(resolveAt, targetsAt);
    EXPECT_EQ(other, RenderTexture::GetActive());

    LogCapture log;
    other->Release();
    // The error does not stop the release: the texture is let go and the active texture becomes
    // null.
    EXPECT_EQ(std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"}, log.Errors());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(other->IsCreated());
    // This one is no longer active, so it is released quietly and the count of errors stays at 1.
    msaa->Release();
    EXPECT_EQ(1u, log.Errors().size());
}

TEST_F(RenderTextureTest, MemoryEstimatesAreSixtyFourBitAndTheTotalFollowsCreatedTextures)
{
    // Colour takes 256 * 256 * 4 = 262144 bytes, and its mip chain a third more, cut to 349525.
    // Depth has no mips and adds 262144, which makes 611669.
    EXPECT_EQ(611669, EstimateRenderTextureSize(256, 256, 1, kRTFormatARGB32, kDepthFormat24, kTexDim2D, true));
    // Without mips both parts are equal, since 24-bit depth is counted at 4 bytes a pixel, stencil
    // included.
    EXPECT_EQ(262144 + 262144, EstimateRenderTextureSize(256, 256, 1, kRTFormatARGB32, kDepthFormat24, kTexDim2D, false));
    // A native depth texture has no colour bytes; a cube has six faces, a volume its slices.
    EXPECT_EQ(256 * 256 * 2, EstimateRenderTextureSize(256, 256, 1, kRTFormatDepth, kDepthFormat16, kTexDim2D, false));
    EXPECT_EQ(6 * 4 * 64 * 64, EstimateRenderTextureSize(64, 64, 1, kRTFormatARGB32, kDepthFormatNone, kTexDimCUBE, false));
    EXPECT_EQ(8 * 4 * 64 * 64, EstimateRenderTextureSize(64, 64, 8, kRTFormatARGB32, kDepthFormatNone, kTexDim3D, false));
    // Past 32 bits: an 8192 x 8192 float cube.
    EXPECT_EQ(int64_t(16) * 8192 * 8192 * 6, EstimateRenderTextureSize(8192, 8192, 1, kRTFormatARGBFloat, kDepthFormatNone, kTexDimCUBE, false));
    // The float cube above comes to 6,442,450,944 bytes, already past 32 bits. Here the product
    // would be near 2 to the power of 97, so the estimate must stop at the largest 64-bit value
    // instead of wrapping round to a small or negative one.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(),
              EstimateRenderTextureSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                                        kRTFormatARGBFloat, kDepthFormatNone, kTexDim3D, false));

    // The total is shared by all render textures and need not start at zero, so the test compares
    // differences.
    const int64_t before = RenderTexture::GetTotalMemory();
    RenderTexture* texture = NewRenderTexture(256, 256, [](RenderTexture& t) {
        t.SetMipMap(true);
        t.SetAntiAliasing(4);
    });
    // The figure comes from the settings, before any surface exists. Four samples multiply the
    // whole estimate, depth included: 4 * 611669 = 2,446,676.
    EXPECT_EQ(4u * 611669u, texture->GetRuntimeMemorySize());
    ASSERT_TRUE(texture->Create());
    // Created, the texture registers the same amount. The separate resolve surface adds nothing to
    // it.
    EXPECT_EQ(4 * 611669, texture->GetRegisteredMemorySize());
    EXPECT_EQ(before + 4 * 611669, RenderTexture::GetTotalMemory());
    texture->Release();
    EXPECT_EQ(before, RenderTexture::GetTotalMemory());
    EXPECT_EQ(0, texture->GetRegisteredMemorySize());
}

TEST_F(RenderTextureTest, TheLiveListHoldsAwokenTexturesAndReleaseAllReleasesThemAll)
{
    const int before = RenderTexture::GetLiveRenderTextureCount();
    // Made without NewRenderTexture because that helper awakes the texture, and this one has to
    // stay unawoken to show that producing and resetting do not enter it in the list.
    RenderTexture* notAwoken = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    notAwoken->Reset();
    m_Made.push_back(notAwoken->GetInstanceID());
    EXPECT_EQ(before, RenderTexture::GetLiveRenderTextureCount());
    RenderTexture* a = NewRenderTexture(16, 16);
    RenderTexture* b = NewRenderTexture(16, 16);
    // Awaking again does not enter a texture twice.
    b->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(before + 2, RenderTexture::GetLiveRenderTextureCount());
    // One texture is created by being made active and the other directly, so that switching off
    // has to deal with both the active one and one that is merely created.
    ASSERT_TRUE(RenderTexture::SetActive(a));
    ASSERT_TRUE(b->Create());
    {
        LogCapture log;
        // Switching off releases every live texture but destroys none: both objects are still used
        // below.
        RenderTexture::SetEnabled(false);
        // The back buffer was made active first, so releasing reports nothing.
        EXPECT_TRUE(log.Errors().empty());
    }
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_FALSE(a->Create());
    // While rendering to textures is off, the helper gives null instead of an uncreated texture;
    // once it is on again the same call creates the texture and returns it.
    EXPECT_EQ(nullptr, EnsureRenderTextureIsCreated(a));
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(a, EnsureRenderTextureIsCreated(a));
    // The IDs are copied out because the object is gone after its destruction. The lookup below
    // shows that the second ID was registered, so finding nothing later means it was removed.
    const TextureID id = a->GetTextureID(), secondary = a->GetSecondaryTextureID();
    ASSERT_EQ(a, Texture::FindTextureByID(secondary));
    const int64_t memory = RenderTexture::GetTotalMemory();
    ClearCalls();
    // No Release comes first: destroying a created texture has to clean up after it alone.
    DestroySingleObject(a);
    EXPECT_EQ(before + 1, RenderTexture::GetLiveRenderTextureCount());
    // Its surfaces, memory and both ID entries went with it.
    EXPECT_EQ(2u, Calls("DestroyRenderSurface").size());
    // The drop is 16 * 16 * 4 bytes of colour and as many of depth, 2048 in all. The other texture
    // was released when rendering was switched off and is not part of it.
    EXPECT_EQ(memory - EstimateRenderTextureSize(16, 16, 1, kRTFormatARGB32, kDepthFormat24, kTexDim2D, false), RenderTexture::GetTotalMemory());
    EXPECT_EQ(nullptr, Texture::FindTextureByID(id));
    EXPECT_EQ(nullptr, Texture::FindTextureByID(secondary));
}

TEST_F(RenderTextureTest, GrabPixelsClipsTheRectangleIntoTheResolveOrColourSurface)
{
    RenderTexture* texture = NewRenderTexture(64, 32);
    ClearCalls();
    // The texture is not created yet, so GrabPixels has to do that. The rectangle spans -8 to 92
    // across and -4 to 46 down, which clips to 0 0 64 32.
    texture->GrabPixels(-8, -4, 100, 50);
    ASSERT_TRUE(texture->IsCreated());
    const std::string color = Device().NameOf(texture->GetColorSurfaceHandle().object);
    const std::string depth = Device().NameOf(texture->GetDepthSurfaceHandle().object);
    EXPECT_EQ(std::vector<std::string>{"GrabIntoRenderTexture " + color + " " + depth + " 0 0 64 32"}, Calls("GrabIntoRenderTexture"));
    RenderTexture* msaa = NewRenderTexture(16, 16, [](RenderTexture& t) { t.SetAntiAliasing(2); });
    ClearCalls();
    // This rectangle lies inside the 16 x 16 texture and passes unchanged. Colour goes to the
    // resolve surface, which holds the image that is sampled, while depth still names the
    // multisampled texture's only depth surface.
    msaa->GrabPixels(2, 3, 4, 5);
    const std::string resolved = Device().NameOf(msaa->GetResolvedColorSurfaceHandle().object);
    const std::string msaaDepth = Device().NameOf(msaa->GetDepthSurfaceHandle().object);
    EXPECT_EQ(std::vector<std::string>{"GrabIntoRenderTexture " + resolved + " " + msaaDepth + " 2 3 4 5"}, Calls("GrabIntoRenderTexture"));
    texture->Release();
    msaa->Release();
}

TEST_F(RenderTextureTest, TheStoredFormRoundTripsAndAwakeValidatesTheSettings)
{
    // Each setting here differs from its default, so a field that was not stored or not read
    // cannot pass unnoticed.
    RenderTexture* texture = NewRenderTexture(100, 60, [](RenderTexture& t) {
        t.SetAntiAliasing(2);
        t.SetDepthFormat(kDepthFormat16);
        t.SetColorFormat(kRTFormatARGBHalf);
    });
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    const std::vector<uint8_t> bytes = texturestore::Write(*texture, false);
    // The copy starts as a 1 x 1 texture with default settings, so the values checked below can
    // only come from the bytes.
    RenderTexture* copy = NewRenderTexture(1, 1);
    ASSERT_TRUE(texturestore::ReadStreamed(*copy, bytes, false));
    // Reading only fills in the fields; the correction of the wrap mode below needs the awake that
    // follows.
    copy->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(100, copy->GetWidth());
    EXPECT_EQ(60, copy->GetHeight());
    EXPECT_EQ(2, copy->GetAntiAliasing());
    EXPECT_EQ(kDepthFormat16, copy->GetDepthFormat());
    EXPECT_EQ(kRTFormatARGBHalf, copy->GetColorFormat());
    EXPECT_EQ(kTexFilterNearest, copy->GetSettings().m_FilterMode);
    // A non-power-of-two size clamps a repeating wrap mode.
    EXPECT_EQ(kTexWrapClamp, copy->GetSettings().m_WrapMode);

    // Out-of-range stored values: awake brings them back into range.
    RenderTexture* odd = NewRenderTexture(1, 1, [](RenderTexture& t) {
        // The setter takes a negative width as it is before creation, and awaking raises it to 1.
        t.SetWidth(-5);
        t.SetAntiAliasing(8);
        t.SetDimension(kTexDimCUBE);
    });
    EXPECT_EQ(1, odd->GetWidth());
    // A cube takes its width as its height.
    EXPECT_EQ(1, odd->GetHeight());
    // Awake leaves 8 samples on a cube, since the value itself is valid. Only Create brings a cube
    // down to one sample.
    EXPECT_EQ(8, odd->GetAntiAliasing());
}

TEST_F(RenderTextureTest, ThePoolHandsOutCreatedHiddenTexturesAndReusesThemByDescription)
{
    // The pool is a global object, so the test sets it up here and takes it down on its last line.
    RenderBufferManager::InitRenderBufferManager();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* first = pool.GetTempBuffer(128, 64, kDepthFormat16, kRTFormatDefault, 0, kRTReadWriteLinear, 2);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_EQ(128, first->GetWidth());
    EXPECT_EQ(kRTFormatARGB32, first->GetColorFormat());
    EXPECT_EQ(2, first->GetAntiAliasing());
    EXPECT_EQ(std::string("TempBuffer 1 128x64"), first->GetName());
    // The filter is changed while the buffer is out, so that the check after reuse can tell a
    // reset from a value that was never touched.
    first->GetSettings().m_FilterMode = kTexFilterNearest;
    pool.ReleaseTempBuffer(first);
    // Every argument repeats the first request, and the released buffer comes back as the same
    // object, not as an equal copy.
    RenderTexture* again = pool.GetTempBuffer(128, 64, kDepthFormat16, kRTFormatDefault, 0, kRTReadWriteLinear, 2);
    EXPECT_EQ(first, again);
    // Reuse resets the sampling settings.
    EXPECT_EQ(kTexFilterBilinear, again->GetSettings().m_FilterMode);
    RenderTexture* different = pool.GetTempBuffer(128, 64, kDepthFormat24, kRTFormatDefault, 0, kRTReadWriteLinear, 2);
    EXPECT_NE(first, different);
    // The IDs are taken now because Cleanup destroys the objects and leaves the pointers dangling.
    const int firstID = first->GetInstanceID(), differentID = different->GetInstanceID();
    // Both buffers are still handed out at this point, so Cleanup destroys buffers that were not
    // given back as well.
    pool.Cleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    EXPECT_EQ(nullptr, Object::IDToPointer(differentID));
    RenderBufferManager::CleanupRenderBufferManager();
}

namespace
{
// A stored render texture as a file could hold it, formats out of range included.
struct StoredRenderTexture
{
    std::string name = "stored";
    // The formats are plain integers so that they can hold 7 and 40, which a setter would refuse.
    // The size and sample count are valid, so only the formats need correcting.
    int width = 64, height = 32, antiAliasing = 1, depthFormat = 7, colorFormat = 40;
    bool mipMap = false, generateMips = true, sRGB = false;
    TextureSettings settings;

    // The order, types and names here stand for the stored layout that the render texture reads,
    // so a change to its own fields has to be repeated in this list.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(antiAliasing, "m_AntiAliasing");
        transfer.Transfer(depthFormat, "m_DepthFormat");
        transfer.Transfer(colorFormat, "m_ColorFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(generateMips, "m_GenerateMips");
        transfer.Transfer(sRGB, "m_SRGB");
        // The three flags before this leave the offset unaligned, and the settings have to begin
        // where the reader expects them.
        transfer.Align();
        transfer.Transfer(settings, "m_TextureSettings");
    }
};
}  // namespace

TEST_F(RenderTextureTest, StoredFormatsOutsideTheirRangesFallBackToTheDefaults)
{
    StoredRenderTexture stored;
    // The texture starts at 1 x 1, so finding a width of 64 below shows that the stored fields
    // were really read before the formats were replaced.
    RenderTexture* texture = NewRenderTexture(1, 1);
    ASSERT_TRUE(ReadStreamed(*texture, StoreLayout(stored, "RenderTexture").bytes));
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(64, texture->GetWidth());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    ASSERT_TRUE(texture->Create());
    // Both fallback formats take 4 bytes a pixel, so the 64 x 32 texture registers 8192 + 8192 =
    // 16384 bytes. This shows that Create used the corrected formats and not the stored numbers.
    EXPECT_EQ(EstimateRenderTextureSize(64, 32, 1, kRTFormatARGB32, kDepthFormat24, kTexDim2D, false), texture->GetRegisteredMemorySize());
    texture->Release();
}
