// The GL core device's capability record as device creation leaves it: found
// afresh for this context whatever an earlier device of the process left in
// it, and depth render textures made as depth alone.
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"

namespace
{
    // A device made after another one (the legacy GL device, or one that
    // failed to start) that had found quads native, 8-bit-only MRTs and no
    // depth render textures.
    class GLCoreDeviceAfterAnother : public GLCoreDeviceTest
    {
    protected:
        void SetUp() override
        {
            gGraphicsCaps.hasNativeQuad = true;
            gGraphicsCaps.hasRenderToDepthTexture = false;
            gGraphicsCaps.hasMixedBitDepthMRTs = false;
            gGraphicsCaps.buggyPackedDepthStencil = true;
            GLCoreDeviceTest::SetUp();
        }
    };
}

TEST_F(GLCoreDeviceAfterAnother, FindsItsOwnCapabilities)
{
    EXPECT_FALSE(gGraphicsCaps.hasNativeQuad);
    EXPECT_FALSE(gGraphicsCaps.buggyPackedDepthStencil);
    EXPECT_TRUE(gGraphicsCaps.hasMixedBitDepthMRTs);
    // Native depth textures: a render texture of the depth format has no
    // colour storage (the device has no colour format for it).
    EXPECT_TRUE(gGraphicsCaps.hasNativeDepthTexture);
    EXPECT_TRUE(gGraphicsCaps.hasRenderToDepthTexture);
}
