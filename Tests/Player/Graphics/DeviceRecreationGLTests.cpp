// A graphics device destroyed and made again in one process, as the player
// does on a display mode change: a scene drawn through the forward and the
// deferred shading paths (the sun's shadows collected through the built-in
// hidden material, the deferred lights' and the final copy's hidden
// materials) gives the same picture after RecreateGfxDevice as before, on
// both GL devices and when the device made again is of the other kind; no
// pooled temporary outlives the device it was made on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class DeviceRecreationGLTest : public ShadowSceneFixture
{
protected:
    // The player's device recreation, for the renderer; the new device's
    // report stays out of the test output.
    static void MakeDeviceAgain(int32_t renderer)
    {
        UseRenderer(renderer);
        LogCapture quiet;
        RecreateGfxDevice();
    }

    // The render textures there are besides the test's own target: the
    // pooled temporaries (the shadow maps and masks among them) and their
    // free count in the pool.
    static int OtherRenderTextures(const RenderTexture& target)
    {
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(kRenderTextureClassID, textures, false);
        int count = 0;
        for (Object* object : textures)
            count += object != &target ? 1 : 0;
        return count;
    }

    // The largest difference of any channel, and how many pixels are lit at all.
    static int LargestDifference(const std::vector<GLRenderPixel>& a, const std::vector<GLRenderPixel>& b)
    {
        int largest = a.size() == b.size() ? 0 : 255;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max({largest, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        return largest;
    }
    static int LitPixels(const std::vector<GLRenderPixel>& pixels)
    {
        int lit = 0;
        for (const GLRenderPixel& p : pixels)
            lit += p.r + p.g + p.b > 0 ? 1 : 0;
        return lit;
    }
};

TEST_P(DeviceRecreationGLTest, TheSameFrameIsDrawnByTheDeviceMadeAgain)
{
    ShadowQuality quality;
    quality.shadowResolution = 2;
    UseQuality(quality);
    InstallCollectShader();
    UseDeferredGraphicsSettings();
    const int size = 96;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    MakeFloorAndCube(MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f)));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 1;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);

    const int32_t first = GetParam();
    const int32_t other = first == kGfxRendererOpenGL ? kGfxRendererOpenGLCore : kGfxRendererOpenGL;
    // As in a player that started on the first kind: with no device left,
    // the GL context every device shares goes too, and the first device makes
    // it anew with its own profile.
    {
        LogCapture quiet;
        CleanupAllGfxDeviceResources();
    }
    DestroyMainContextGL();
    CleanupMasterContext();
    for (int32_t second : {first, other})
    {
        for (int path : {kRenderPathForward, kRenderPathDeferred})
        {
            const std::string what = std::string(second == kGfxRendererOpenGL ? "legacy" : "core") + " device made again, " +
                                     (path == kRenderPathForward ? "forward" : "deferred") + " path";
            SCOPED_TRACE(what);
            MakeDeviceAgain(first);
            ASSERT_NE(nullptr, GetGfxDevice());
            ASSERT_EQ(first, GetGfxDevice()->GetRenderer());
            camera.SetRenderingPath(path);
            const std::vector<GLRenderPixel> before = Render(camera, target);
            // The cube's shadow on the floor in front of it: the sun's map and
            // its screen-space mask are in the picture.
            const GLRenderPixel shadowed = At(before, camera, size, size, Vector3f(0.0f, 0.0f, -2.2f));
            const GLRenderPixel open = At(before, camera, size, size, Vector3f(2.5f, 0.0f, -3.0f));
            EXPECT_LT(shadowed.r + 20, open.r) << "no shadow before the device was made again";
            ASSERT_GT(LitPixels(before), size * size / 4);

            MakeDeviceAgain(second);
            ASSERT_NE(nullptr, GetGfxDevice());
            ASSERT_EQ(second, GetGfxDevice()->GetRenderer());
            EXPECT_EQ(0, OtherRenderTextures(target)) << "pooled temporaries outlived the device they were made on";
            EXPECT_EQ(0, GetRenderBufferManager().GetFreeCount());
            const std::vector<GLRenderPixel> after = Render(camera, target);
            // The same device kind draws the same bytes; the two kinds agree within rounding.
            EXPECT_LE(LargestDifference(before, after), second == first ? 0 : 2);
            EXPECT_EQ(0, PoolTexturesInUse());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeviceRecreationGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
