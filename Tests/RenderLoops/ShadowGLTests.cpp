// Shadows on both GL devices off screen, read back:
// sunlit sloped faces under the sun's soft shadows keep their unshadowed value
// while the cube still shadows the floor; a camera forced into stereo renders
// its two eyes from one cached map and gives every temporary back; the
// screen-space mask collected from cached data matches the forward path's own.
#include <cmath>
#include <string>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
class ShadowGLTest : public ShadowSceneFixture
{
};

const float kShadowTestPi = 3.14159265f;

// A screen that reports stereo, as a stereoscopic display would, of the size
// the test renders at.
class StereoTestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return s_Size; }
    int GetHeight() const override { return s_Size; }
    bool IsStereoscopic() const override { return s_Stereo; }
    static ScreenManager* Make() { return VEZOD_NEW(StereoTestScreen, kMemManager)(); }
    static int s_Size;
    static bool s_Stereo;
};
int StereoTestScreen::s_Size = 128;
bool StereoTestScreen::s_Stereo = true;

// What the two eyes of a stereo render leave for the test to look at.
struct StereoEyes
{
    ShadowMapCache* cache = nullptr;
    RenderTexture* target = nullptr;
    dynamic_array<ShadowMapRecord>* log = nullptr;
    const Light* sun = nullptr;
    std::vector<GLRenderPixel> pictures[2];
    std::vector<GLRenderPixel> ownMask;
    // The pool's taken textures after each eye and after the collections.
    int takenAfterEye[2] = {-1, -1};
    int takenAfterCollect = -1;
    // The collections from the cached map: stereo, then with the screen mono.
    std::vector<GLRenderPixel> collected[2];
    bool collectedOwned[2] = {false, false};
    bool cachedMapKept = false;
};
StereoEyes* s_Eyes = nullptr;

// The camera's render loop as a stereo render runs it: both eyes through the
// forward path with one shadow-map cache, cleared after the second eye; in
// between, the mask of the sun collected again from the cached entry.
void RenderBothEyes(Camera& camera, CullResults& results)
{
    StereoEyes& eyes = *s_Eyes;
    for (int eye = 0; eye < 2; ++eye)
    {
        DoRenderLoop(camera.GetRenderLoop(), kRenderPathForward, results, eyes.cache, false);
        eyes.takenAfterEye[eye] = ShadowSceneFixture::PoolTexturesInUse();
        eyes.pictures[eye] = ShadowSceneFixture::ReadBack(*eyes.target);
        if (eye == 0 && !eyes.log->empty())
            if (RenderTexture* mask = static_cast<RenderTexture*>(Object::IDToPointer(eyes.log->back().maskInstanceID)))
                eyes.ownMask = ShadowSceneFixture::ReadBack(*mask);
    }
    ShadowCachingData* entry = FindShadowMapInCache(eyes.cache, eyes.sun);
    if (entry != nullptr)
    {
        RenderTexture* cachedMap = entry->shadowMap;
        for (int i = 0; i < 2; ++i)
        {
            StereoTestScreen::s_Stereo = i == 0;
            RenderTexture* mask = ForwardShadows::CollectShadows(*entry, *eyes.sun, false, camera.GetRenderLoop().m_Context,
                                                                 *Rizuzev::g_SharedPassContext, eyes.collectedOwned[i]);
            if (mask != nullptr && mask != cachedMap)
                eyes.collected[i] = ShadowSceneFixture::ReadBack(*mask);
            if (mask != nullptr && eyes.collectedOwned[i])
                GetRenderBufferManager().ReleaseTempBuffer(mask);
        }
        StereoTestScreen::s_Stereo = true;
        eyes.cachedMapKept = entry->shadowMap == cachedMap;
        eyes.takenAfterCollect = ShadowSceneFixture::PoolTexturesInUse();
    }
    ClearShadowMapCache(eyes.cache);
    RenderTexture::SetActive(eyes.target);
}

class ShadowStereoGLTest : public ShadowSceneFixture
{
protected:
    void SetUp() override
    {
        ShadowSceneFixture::SetUp();
        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (m_HadScreen)
            ReleaseScreenManager();
        SetScreenManagerFactory(&StereoTestScreen::Make);
        InitScreenManager();
        StereoTestScreen::s_Stereo = true;
    }
    void TearDown() override
    {
        Camera::SetCustomRenderLoop(nullptr);
        s_Eyes = nullptr;
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        if (m_HadScreen)
            InitScreenManager();
        ShadowSceneFixture::TearDown();
    }
    bool m_HadScreen = false;
};
}  // namespace

// A cube tilted about x under a sun from above and behind it (towards the
// light (0, 1, 1) / sqrt 2), soft shadows of strength 0.6: the tilted top face
// is lit at a slant with nothing between it and the sun, so every pixel of it
// reads tint x N.L; the floor where the ray towards the sun passes through the
// cube reads 1 - 0.6 of the floor's lit value, the open floor its lit value.
// Low resolution maps (the demo's) with one cascade; with two and four
// cascades at low resolution the cube spans so few texels of the far cascade
// that the soft filter leaves no umbra under it, so those take the next one.
TEST_P(ShadowGLTest, SunlitSlopedFacesKeepTheirValueUnderSoftShadows)
{
    InstallCollectShader();
    const int size = 160;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    Vezod::Material& material = MakeLitMaterial(tint);
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    // A cube of side 3 whose tilted corners stay clear of the floor.
    const Vector3f centre(0, 2.2f, 0);
    const float half = 1.5f;
    MeshRenderer& cube = MakeCube(centre, material);
    QueryTransform(cube.GetGameObject())->SetLocalScale(Vector3f(half, half, half));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kShadowTestPi * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 2;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);
    const Vector3f toLight = Normalize(Vector3f(0, 1, 1));
    const double floorLight = std::sqrt(0.5);

    struct Case
    {
        float tiltDegrees;
        int cascades;
        int resolution;
    };
    for (const Case& c : {Case{-15.0f, 1, 0}, Case{-30.0f, 1, 0}, Case{-30.0f, 2, 1}, Case{-30.0f, 4, 1}})
    {
        ShadowQuality quality;
        quality.shadows = 2;
        quality.shadowCascades = c.cascades;
        quality.shadowResolution = c.resolution;
        UseQuality(quality);
        const float tilt = c.tiltDegrees * kShadowTestPi / 180.0f;
        QueryTransform(cube.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), tilt));
        UpdatePass();
        ScopedShadowMapLog log;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        ASSERT_EQ(1u, log.records.size());
        const std::string what = "tilt " + std::to_string(c.tiltDegrees) + ", " + std::to_string(c.cascades) + " cascades";

        const Vector3f normal(0, std::cos(tilt), std::sin(tilt));
        const Vector3f along(0, -std::sin(tilt), std::cos(tilt));
        const double ndotl = Dot(normal, toLight);
        ASSERT_GT(ndotl, 0.2) << what;
        for (float u : {-0.5f, 0.0f, 0.5f})
            for (float v : {-0.5f, 0.0f, 0.5f})
            {
                const GLRenderPixel p = At(pixels, camera, size, size, centre + normal * half + Vector3f(u, 0, 0) + along * v);
                EXPECT_NEAR(Byte(tint.r * ndotl), p.r, 2) << what << ", face at " << u << ", " << v;
                EXPECT_NEAR(Byte(tint.g * ndotl), p.g, 2) << what << ", face at " << u << ", " << v;
                EXPECT_NEAR(Byte(tint.b * ndotl), p.b, 2) << what << ", face at " << u << ", " << v;
            }
        const Vector3f under = centre - toLight * (centre.y / toLight.y);
        for (const Vector3f& offset : {Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 0.5f), Vector3f(0, 0, -0.5f)})
        {
            const GLRenderPixel p = At(pixels, camera, size, size, under + offset);
            EXPECT_NEAR(Byte(tint.r * floorLight * 0.4), p.r, 2) << what << ", floor under the cube " << offset.x << ", " << offset.z;
            EXPECT_NEAR(Byte(tint.b * floorLight * 0.4), p.b, 2) << what << ", floor under the cube " << offset.x << ", " << offset.z;
        }
        const GLRenderPixel open = At(pixels, camera, size, size, Vector3f(3.0f, 0.0f, -2.5f));
        EXPECT_NEAR(Byte(tint.r * floorLight), open.r, 2) << what << ", open floor";
    }
}

// A caster whose shadow pass draws nothing while the global "_CasterCut" is
// above one half, and whose base pass draws black.
const char* const kCutCasterShader = R"(Shader "Test/CutCaster" {
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
"
            }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } SubProgram "glcore " { "!!GL4x" } }
    }
    Pass {
        Tags { "LightMode" = "ShadowCaster" }
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                "!!GLSL
#version 120
#ifdef VERTEX
uniform vec4 vezod_LightShadowBias;
void main() {
    vec4 p = gl_ModelViewProjectionMatrix * gl_Vertex;
    p.z += clamp(vezod_LightShadowBias.x / p.w, 0.0, 1.0);
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
uniform float _CasterCut;
void main() {
    if (_CasterCut > 0.5)
        discard;
    gl_FragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_LightShadowBias;
in vec4 in_POSITION0;
void main() {
    vec4 p = glstate_matrix_mvp * in_POSITION0;
    p.z += clamp(vezod_LightShadowBias.x / p.w, 0.0, 1.0);
    gl_Position = p;
}
#endif
#ifdef FRAGMENT
uniform float _CasterCut;
out vec4 color;
void main() {
    if (_CasterCut > 0.5)
        discard;
    color = vec4(0.0);
}
#endif
"
            }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } SubProgram "glcore " { "!!GL4x" } }
    }
}
})";

// A shadow map's casters draw with the map's own pass context: a copy of the
// caller's, so a global the caster reads reaches it ("_CasterCut" set: the
// cube casts nothing), while what the map sets for its casters, the
// projection parameters (0, near, far, 0), stays in the map's own sheet and
// the caller's global of that name keeps the value it had.
TEST_P(ShadowGLTest, CastersDrawWithTheMapsOwnCopyOfTheCallersProperties)
{
    InstallCollectShader();
    UseQuality(ShadowQuality());
    const int size = 128;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), MakeLitMaterial(tint));
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    Shader* cutCaster = LoadShader(kCutCasterShader);
    ASSERT_NE(nullptr, cutCaster);
    Vezod::Material* cutMaterial = Vezod::Material::CreateMaterial(*cutCaster, 0);
    Track(cutMaterial->GetInstanceID());
    MakeCube(Vector3f(0, 1.5f, 0), *cutMaterial);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kShadowTestPi * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);

    Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    Rizuzev::FastPropertyName cut, projection;
    cut.Init("_CasterCut");
    projection.Init("_ShadowProjectionParams");
    const Vector4f sentinel(7.0f, 8.0f, 9.0f, 10.0f);
    globals.SetVector(projection, sentinel);
    const double ndotl = std::sqrt(0.5);
    const Vector3f underCube(0.0f, 0.0f, -2.2f);
    for (float cutValue : {0.0f, 1.0f})
    {
        globals.SetFloat(cut, cutValue);
        ScopedShadowMapLog log;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        ASSERT_EQ(1u, log.records.size());
        const double expected = cutValue > 0.5f ? tint.r * ndotl : tint.r * ndotl * 0.4;
        EXPECT_NEAR(Byte(expected), At(pixels, camera, size, size, underCube).r, 2) << "_CasterCut " << cutValue;
        const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kVector, projection);
        ASSERT_GE(offset, 0);
        const Vector4f after = *globals.GetValueAt<Vector4f>(offset);
        EXPECT_EQ(sentinel.x, after.x);
        EXPECT_EQ(sentinel.y, after.y);
        EXPECT_EQ(sentinel.z, after.z);
        EXPECT_EQ(sentinel.w, after.w);
    }

    // The map drawn directly: its own sheet holds its cascade's projection.
    globals.SetFloat(cut, 0.0f);
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.shadowedLights.size());
    const ActiveLight& active = results.activeLights.lights[results.shadowedLights[0].lightIndex];
    const MinMaxAABB receivers(Vector3f(-8, -0.2f, -8), Vector3f(8, 3, 8));
    ShadowMapJobHeader* header = PrepareShadowMaps(results, active, receivers);
    ASSERT_NE(nullptr, header);
    GetGfxDevice()->BeginFrame();
    RenderTexture* map = RenderShadowMaps(header, *Rizuzev::g_SharedPassContext);
    GetGfxDevice()->EndFrame();
    ASSERT_NE(nullptr, map);
    ASSERT_NE(nullptr, header->properties);
    ASSERT_TRUE(header->cascades[0].enabled);
    const int own = header->properties->FindValueOffset(Rizuzev::PropertySheet::kVector, projection);
    ASSERT_GE(own, 0);
    const Vector4f params = *header->properties->GetValueAt<Vector4f>(own);
    EXPECT_EQ(0.0f, params.x);
    EXPECT_EQ(header->cascades[0].nearPlane, params.y);
    EXPECT_EQ(header->cascades[0].farPlane, params.z);
    EXPECT_EQ(0.0f, params.w);
    const int cutOffset = header->properties->FindValueOffset(Rizuzev::PropertySheet::kFloat, cut);
    ASSERT_GE(cutOffset, 0) << "the caller's globals are copied";
    GetRenderBufferManager().ReleaseTempBuffer(map);
    ReleaseShadowMapJobHeader(header);
}

// A camera that renders into a texture's buffers (not a target texture) on a
// stereoscopic screen renders in stereo. Culled with its own view, it renders
// with an eye's view half a metre to the side: the sun's map is drawn with
// the view it was culled with and the eye's comes back after (the projection
// stays implicit); both eyes show the cube's shadow on the floor from the one
// map the cache keeps for the second eye, each eye's own mask goes back to the
// pool, and after the frame the pool holds what it held before. The mask
// collected again from the cached entry equals the first eye's own, for a
// stereo and for a mono camera, and leaves the entry its map.
TEST_P(ShadowStereoGLTest, BothEyesShadowFromOneCachedMapAndGiveEveryTemporaryBack)
{
    InstallCollectShader();
    UseQuality(ShadowQuality());
    const int size = StereoTestScreen::s_Size;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    RenderSurfaceHandle color = target.GetColorSurfaceHandle();
    RenderTexture* textures[1] = {&target};
    camera.SetTargetBuffers(1, &color, target.GetDepthSurfaceHandle(), textures);
    ASSERT_TRUE(camera.GetStereoEnabled());
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    MakeFloorAndCube(MakeLitMaterial(tint));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kShadowTestPi * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);

    StereoEyes eyes;
    ScopedShadowMapLog log;
    eyes.cache = CreateShadowMapCache();
    eyes.target = &target;
    eyes.log = &log.records;
    eyes.sun = &sun;
    s_Eyes = &eyes;
    Camera::SetCustomRenderLoop(&RenderBothEyes);
    const int takenBefore = PoolTexturesInUse();
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    CullResults results;
    camera.Cull(results);
    const Matrix4x4f culledView = camera.GetWorldToCameraMatrix();
    Matrix4x4f toEye;
    toEye.SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
    const Matrix4x4f eyeView = toEye * culledView;
    camera.SetWorldToCameraMatrix(eyeView);
    camera.Render(results, *Rizuzev::g_SharedPassContext, kRenderFlagSetRenderTarget);
    device.EndFrame();
    Camera::SetCustomRenderLoop(nullptr);
    DestroyShadowMapCache(eyes.cache);

    EXPECT_EQ(takenBefore, PoolTexturesInUse()) << "every temporary of the frame is back in the pool";
    // After each eye: the camera's depth texture and the cascaded map the
    // cache keeps; the eyes' masks are back.
    EXPECT_EQ(takenBefore + 2, eyes.takenAfterEye[0]);
    EXPECT_EQ(takenBefore + 2, eyes.takenAfterEye[1]);
    EXPECT_EQ(takenBefore + 2, eyes.takenAfterCollect);
    ASSERT_EQ(2u, log.records.size());
    const ShadowMapRecord& drawn = log.records[0];
    const ShadowMapRecord& cached = log.records[1];
    EXPECT_FALSE(drawn.fromCache);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(drawn.mapInstanceID, cached.mapInstanceID) << "the second eye collects the first eye's map";
    EXPECT_EQ(gGraphicsCaps.hasNativeShadowMap ? 3 : 1, cached.format) << "the cache keeps the cascaded map, not a mask";
    EXPECT_NE(0, drawn.maskInstanceID);
    EXPECT_NE(0, cached.maskInstanceID);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(culledView.GetPtr()[k], drawn.cameraWorldToCamera.GetPtr()[k]) << "view element " << k << " while the map was drawn";
    EXPECT_FALSE(camera.IsImplicitWorldToCamera());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(eyeView.GetPtr()[k], camera.GetWorldToCameraMatrix().GetPtr()[k]) << "view element " << k << " after the frame";
    EXPECT_TRUE(camera.IsImplicitProjection());

    const double ndotl = std::sqrt(0.5);
    for (int eye = 0; eye < 2; ++eye)
    {
        ASSERT_EQ(size_t(size) * size, eyes.pictures[eye].size());
        for (const Vector3f& point : {Vector3f(3.0f, 0.0f, -2.5f), Vector3f(-3.0f, 0.0f, -4.0f)})
            EXPECT_NEAR(Byte(tint.r * ndotl), At(eyes.pictures[eye], camera, size, size, point).r, 2) << "eye " << eye << " lit floor";
        for (const Vector3f& point : {Vector3f(0.0f, 0.0f, -2.2f), Vector3f(0.3f, 0.0f, -2.5f)})
            EXPECT_NEAR(Byte(tint.r * ndotl * 0.4), At(eyes.pictures[eye], camera, size, size, point).r, 2) << "eye " << eye << " shadowed floor";
    }
    ASSERT_FALSE(eyes.ownMask.empty());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(eyes.collectedOwned[i]) << (i == 0 ? "stereo" : "mono");
        ASSERT_EQ(eyes.ownMask.size(), eyes.collected[i].size()) << (i == 0 ? "stereo" : "mono");
        int differing = 0;
        for (size_t p = 0; p < eyes.ownMask.size(); ++p)
            differing += std::abs(eyes.ownMask[p].r - eyes.collected[i][p].r) > 1 ? 1 : 0;
        EXPECT_EQ(0, differing) << (i == 0 ? "stereo" : "mono") << ": pixels that differ from the first eye's mask";
    }
    EXPECT_TRUE(eyes.cachedMapKept);
}

// A mono camera's cache keeps the sun's mask: collecting from that entry
// hands the mask itself back, for the cache to release.
TEST_P(ShadowStereoGLTest, CollectingFromAMonoCamerasEntryGivesItsMaskBack)
{
    StereoTestScreen::s_Stereo = false;
    InstallCollectShader();
    UseQuality(ShadowQuality());
    const int size = StereoTestScreen::s_Size;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    camera.SetTargetTexture(&target);
    MakeFloorAndCube(MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kShadowTestPi * 0.75f));
    sun.SetShadows(1);
    struct MonoEntry
    {
        ShadowMapCache* cache;
        const Light* sun;
        RenderTexture* entryMap = nullptr;
        RenderTexture* collected = nullptr;
        bool owned = true;
    };
    static MonoEntry* s_Mono;
    MonoEntry mono{CreateShadowMapCache(), &sun};
    s_Mono = &mono;
    Camera::SetCustomRenderLoop([](Camera& c, CullResults& results) {
        DoRenderLoop(c.GetRenderLoop(), kRenderPathForward, results, s_Mono->cache, false);
        if (ShadowCachingData* entry = FindShadowMapInCache(s_Mono->cache, s_Mono->sun))
        {
            s_Mono->entryMap = entry->shadowMap;
            s_Mono->collected = ForwardShadows::CollectShadows(*entry, *s_Mono->sun, false, c.GetRenderLoop().m_Context,
                                                               *Rizuzev::g_SharedPassContext, s_Mono->owned);
        }
        ClearShadowMapCache(s_Mono->cache);
    });
    const int takenBefore = PoolTexturesInUse();
    Render(camera, target);
    Camera::SetCustomRenderLoop(nullptr);
    DestroyShadowMapCache(mono.cache);
    ASSERT_NE(nullptr, mono.entryMap);
    EXPECT_EQ(0, static_cast<int>(mono.entryMap->GetColorFormat())) << "a mono camera's cache keeps the mask";
    EXPECT_EQ(mono.entryMap, mono.collected);
    EXPECT_FALSE(mono.owned);
    EXPECT_EQ(takenBefore, PoolTexturesInUse());
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShadowGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
INSTANTIATE_TEST_SUITE_P(BothDevices, ShadowStereoGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
