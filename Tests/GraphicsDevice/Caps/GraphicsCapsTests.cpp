/*
 * Pins down the graphics capability record: its default values, the message it gives for an
 * unsupported GPU, the rendering path flags it derives and what clearing it keeps. The
 * table-driven tests build a fresh record per row, fill in the fields the row names and then call
 * the function under test, so rows cannot influence one another.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

TEST(GraphicsCapsRecord, ANewRecordHasTheDefaults)
{
    const GraphicsCaps caps;
    // Exactly the formats 0 to 21 start as supported; the loop also fails on a higher one that is
    // switched on.
    for (int format = 0; format < GraphicsCaps::kTextureFormatCount; ++format)
        EXPECT_EQ(format <= 21, caps.supportsTextureFormat[format]) << format;
    for (int format = 0; format < GraphicsCaps::kRenderTextureFormatCount; ++format)
    {
        EXPECT_EQ(format == 7 || format == 9, caps.supportsRenderTextureFormat[format]) << format;
        EXPECT_EQ(0xFFFFFFFFu, caps.msaaSampleCountMask[format]);
    }
    EXPECT_EQ(20, caps.shaderCaps);
    EXPECT_EQ(4u, caps.requiredShaderChannels);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_TRUE(caps.supportsShadows);
    EXPECT_TRUE(caps.supportsGrabPass);
    EXPECT_FALSE(caps.hasNativeQuad);
    EXPECT_FALSE(caps.immediateUsesDynamicVBO);
    EXPECT_TRUE(caps.rendererString.empty());
}

TEST(GraphicsCapsRecord, GPUSupportMessagesByRendererAndVersion)
{
    // The plain OpenGL rows use glVersion, where 15 prints as 1.5; the core and ES rows use the
    // level and the major and minor numbers. For ES 3x, level 2 without a version gives the
    // general text, level 2 with version 2.0 asks for 3.0, level 3 asks for 3.1 and level 4
    // passes. Level 7 passes for ES 2.0 even with version 0.0.
    const struct
    {
        GfxDeviceRenderer renderer;
        int glVersion;
        int level, major, minor;
        const char* expected;
    } cases[] = {
        {kGfxRendererOpenGL, 15, 0, 0, 0, "OpenGL 2.0 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 1.5"},
        {kGfxRendererOpenGL, 20, 0, 0, 0, ""},
        {kGfxRendererOpenGLCore, 0, 13, 3, 1, "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 0, 13, 3, 2, ""},
        {kGfxRendererOpenGLES3x, 0, 2, 0, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 0, 2, 2, 0, "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, 0, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 0, 4, 3, 1, ""},
        {kGfxRendererOpenGLES20, 0, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES20, 0, 1, 2, 0, ""},
        {kGfxRendererOpenGLES20, 0, 7, 0, 0, ""},
        {kGfxRendererMetal, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererString = "TestGPU";
        caps.glVersion = c.glVersion;
        caps.gles.featureLevel = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(c.expected, caps.CheckGPUSupported(c.renderer)) << c.renderer << " " << c.level << " " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCapsRecord, RenderingPathsNeedTheFeaturesAndEnoughMemory)
{
    // A record that gets both rendering paths when memory suffices. The rows then vary the memory
    // size, lower the MRT count or drop a feature.
    auto capable = [] {
        GraphicsCaps caps;
        caps.shaderCaps = 30;
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[1] = true;
        caps.hasPackedDepthStencil = true;
        caps.hasTwoSidedStencil = true;
        caps.maxMRTs = 4;
        return caps;
    };
    const struct
    {
        int memoryMB;
        int maxMRTs;
        bool dropFeature;
        bool prePass;
        bool deferred;
    } cases[] = {
        {0, 4, false, true, true},     // unknown memory counts as enough
        {450, 4, false, true, true},
        {449, 4, false, false, false},
        {8192, 3, false, true, false},
        {8192, 4, true, false, false},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps = capable();
        caps.maxMRTs = c.maxMRTs;
        if (c.dropFeature)
            caps.hasTwoSidedStencil = false;
        // The flags are computed from the fields as they stand, so the row's changes must come
        // first. 450 MB is the smallest known size in the table that passes, and 449 loses both
        // paths; with 3 render targets only the deferred path is lost.
        caps.SharedCapsPostInitialize(c.memoryMB);
        EXPECT_EQ(c.prePass, caps.hasPrePassRenderLoop) << c.memoryMB << " " << c.maxMRTs;
        EXPECT_EQ(c.deferred, caps.hasDeferredRenderLoop) << c.memoryMB << " " << c.maxMRTs;
    }
}

TEST(GraphicsCapsRecord, ClearMemoryEmptiesTheStringsAndKeepsTheRest)
{
    GraphicsCaps caps;
    caps.rendererString = "llvmpipe";
    caps.vendorString = "Mesa";
    caps.fixedVersionString = "OpenGL 4.5 [4.5]";
    // Differs from the default of 256, so a reset of the whole record would be noticed.
    caps.maxTextureSize = 16384;
    caps.ClearMemory();
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_TRUE(caps.vendorString.empty());
    EXPECT_TRUE(caps.fixedVersionString.empty());
    EXPECT_EQ(16384, caps.maxTextureSize);
}
