// The GL core device's texture records on Mesa: lazy GL names, unit records
// reset by deletion, textures registered by native code, the once-per-frame
// wait of the upload workaround and the debug labels of textures, surfaces and
// buffers.
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreTextureRecords = GLCoreDeviceTest;

namespace texrecordtest
{
    // The contents do not matter to these tests; an upload is just what gives a texture id its
    // record and its GL name.
    const uint8_t kPixels[4 * 4 * 4] = {};

    // The data size is exactly one 4 x 4 level of 4 bytes per pixel, 64 bytes, so the upload is
    // not refused as short.
    void Upload(GfxDeviceGLES& device, TextureID id)
    {
        device.UploadTexture2D(id, kTexDim2D, kPixels, sizeof(kPixels), 4, 4, kTexFormatRGBA32, 1, 0, static_cast<TextureUsageMode>(0),
                               kTexColorSpaceLinear);
    }

    // Asks the driver for the label, so the tests see what GL stored and not what the device was
    // told. The reported length leaves out the terminator, and it stays 0 if the query fails,
    // which gives an empty string.
    std::string Label(GLenum kind, GLuint name)
    {
        auto get = reinterpret_cast<void (*)(GLenum, GLuint, GLsizei, GLsizei*, char*)>(glcoretest::DriverFunction("glGetObjectLabel"));
        char text[64] = {};
        GLsizei length = 0;
        get(kind, name, sizeof(text), &length, text);
        return std::string(text, length);
    }

    // GL reports a name as a texture only while it exists and, if it was merely generated, not
    // before its first bind.
    bool IsTexture(GLuint name)
    {
        auto is = reinterpret_cast<GLboolean (*)(GLuint)>(glcoretest::DriverFunction("glIsTexture"));
        return is(name) == GL_TRUE;
    }
}

TEST_F(GLCoreTextureRecords, DeletionResetsEveryUnitHoldingTheTexture)
{
    const TextureID id = device().CreateTextureID();
    const TextureID other = device().CreateTextureID();
    texrecordtest::Upload(device(), id);
    texrecordtest::Upload(device(), other);
    // The same texture sits on units 0 and 2 with another between them, so a reset that stops at
    // the first match, or one that clears all units, would both be noticed.
    GfxTextureParam params[3] = {};
    params[0].textureID = id;
    params[0].textureIndex = 0;
    params[1].textureID = other;
    params[1].textureIndex = 1;
    params[2].textureID = id;
    params[2].textureIndex = 2;
    device().SetTextures(kShaderFragment, 3, params);
    // Taken before the deletion, since the record that holds the name goes with it.
    const GLuint name = TextureIdMapGLES_Query(id)->texture;
    ASSERT_EQ(state().m_TextureUnits[0].texture, name);
    ASSERT_EQ(state().m_TextureUnits[2].texture, name);

    device().DeleteTexture(id);
    EXPECT_EQ(TextureIdMapGLES_Query(id), nullptr);
    // The reset value is 0xFFFFFFFF and not 0, because 0 is itself a name that can be bound.
    EXPECT_EQ(state().m_TextureUnits[0].texture, 0xFFFFFFFFu);
    EXPECT_EQ(state().m_TextureUnits[2].texture, 0xFFFFFFFFu);
    EXPECT_EQ(state().m_TextureUnits[1].texture, TextureIdMapGLES_Query(other)->texture);

    // A new texture that GL hands the freed name is bound on unit 0 again, not skipped as unchanged.
    const TextureID next = device().CreateTextureID();
    // Registration attaches a name made directly through the api. GL is free to hand out the
    // number just deleted, which is the case the reset protects.
    device().RegisterNativeTexture(next, static_cast<intptr_t>(api().GenTexture(kTexDim2D)));
    glcorecount::Scope calls;
    params[0].textureID = next;
    device().SetTextures(kShaderFragment, 1, params);
    EXPECT_EQ(state().m_TextureUnits[0].texture, TextureIdMapGLES_Query(next)->texture);
    // At least one bind is asked for rather than exactly one, since the check is only that the
    // bind was not skipped.
    EXPECT_GE(calls.Calls("glBindTexture"), 1);
    // Deleting an unknown texture, or one deleted already, does nothing.
    device().DeleteTexture(id);
    device().DeleteTexture(next);
    device().DeleteTexture(other);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLCoreTextureRecords, RegionUploadToANewTextureMakesA2DName)
{
    const TextureID id = device().CreateTextureID();
    // Creating an id makes neither a record nor a GL name; both come with first use.
    ASSERT_EQ(TextureIdMapGLES_Query(id), nullptr);
    const uint8_t region[4] = {1, 2, 3, 4};
    {
        LogCapture log;
        // The upload is refused because the texture has no storage yet, but the record and the
        // name are made all the same, as the checks below show.
        device().UploadTextureSubData2D(id, region, 4, 0, 0, 0, 1, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
        EXPECT_TRUE(log.Contains("Texture region upload refused")) << log.Console();
    }
    const GLESTexture* record = TextureIdMapGLES_Query(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->texture, 0u);
    EXPECT_EQ(record->dimension, kTexDim2D);
    // Being known to GL as a texture shows that the name exists in the driver and not just in the
    // record.
    EXPECT_TRUE(texrecordtest::IsTexture(record->texture));
    // No region went to a texture without storage.
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device().DeleteTexture(id);
}

TEST_F(GLCoreTextureRecords, NativeTexturesAreReportedUntilUnregisteredAndOutliveIt)
{
    const TextureID id = device().CreateTextureID();
    // An id without a record answers with null and 0 and does not get one by being asked.
    EXPECT_EQ(device().GetNativeTexturePointer(id), nullptr);
    EXPECT_EQ(device().GetNativeTextureID(id), 0);
    GLuint native = api().GenTexture(kTexDim2D);
    ASSERT_NE(native, 0u);
    // Only the low 32 bits name a GL texture.
    device().RegisterNativeTexture(id, static_cast<intptr_t>((uint64_t(7) << 32) | native));
    // The registered value had 7 in its upper half. Getting native back alone shows that the upper
    // bits were cut off and did not end up in the name.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(device().GetNativeTexturePointer(id)), native);
    EXPECT_EQ(device().GetNativeTextureID(id), static_cast<intptr_t>(native));
    EXPECT_EQ(TextureIdMapGLES_Query(id)->dimension, kTexDim2D);

    device().UnregisterNativeTexture(id);
    EXPECT_EQ(device().GetNativeTexturePointer(id), nullptr);
    EXPECT_EQ(TextureIdMapGLES_Query(id), nullptr);
    // Unregistering removes the record alone. The GL texture still belongs to whoever made it,
    // here the test, which deletes it at the end.
    EXPECT_TRUE(texrecordtest::IsTexture(native));
    device().UnregisterNativeTexture(id);   // no record: nothing
    api().DeleteTexture(native);
}

TEST_F(GLCoreTextureRecords, UploadWorkaroundWaitsOncePerFrame)
{
    gGraphicsCaps.gles.adrenoTextureUploadWorkaround = true;
    // The flag is static and outlives a test, so it is set to a known state before counting.
    AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame = false;
    std::vector<TextureID> ids;
    glcorecount::Scope calls;
    device().BeginFrame();
    // The first of the ten uploads waits and sets the flag, and the other nine find it set, so
    // there is one glFinish in total.
    for (int i = 0; i < 10; ++i)
    {
        ids.push_back(device().CreateTextureID());
        texrecordtest::Upload(device(), ids.back());
    }
    EXPECT_EQ(calls.Calls("glFinish"), 1);
    device().EndFrame();
    // The end of the frame clears the flag, which lets the first upload of the next frame wait
    // again.
    EXPECT_FALSE(AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame);
    device().BeginFrame();
    texrecordtest::Upload(device(), ids.front());
    // The same scope is still counting: one wait from each of the two frames.
    EXPECT_EQ(calls.Calls("glFinish"), 2);
    device().EndFrame();
    for (TextureID id : ids)
        device().DeleteTexture(id);

    // Without the workaround uploads never wait.
    gGraphicsCaps.gles.adrenoTextureUploadWorkaround = false;
    // A fresh scope, so the two waits counted above do not enter this check.
    glcorecount::Scope plain;
    const TextureID id = device().CreateTextureID();
    texrecordtest::Upload(device(), id);
    EXPECT_EQ(plain.Calls("glFinish"), 0);
    device().DeleteTexture(id);
    // Leaves the static flag clear for whichever test runs next.
    AdrenoTextureUploadWorkaround::s_FinishCalledThisFrame = false;
}

TEST_F(GLCoreTextureRecords, DebugNamesLabelTheGLObjects)
{
    // The labels are read back from the driver, so the test cannot run without debug label
    // support.
    ASSERT_TRUE(gGraphicsCaps.gles.hasDebugLabel);
    const TextureID id = device().CreateTextureID();
    device().SetTextureName(id, "none yet");   // no record: nothing, and no record made
    EXPECT_EQ(TextureIdMapGLES_Query(id), nullptr);
    texrecordtest::Upload(device(), id);
    device().SetTextureName(id, "albedo");
    EXPECT_EQ(texrecordtest::Label(GL_TEXTURE, TextureIdMapGLES_Query(id)->texture), "albedo");

    // Render surfaces: the texture of a texture surface, the renderbuffer of a multisampled one.
    RenderSurfaceHandle color = MakeColor(8, 8);
    device().SetRenderSurfaceName(color.object, "target");
    EXPECT_EQ(texrecordtest::Label(GL_TEXTURE, TextureIdMapGLES_Query(color.object->textureID)->texture), "target");
    RenderSurfaceHandle msaa = MakeColor(8, 8, 4, static_cast<RenderTextureFormat>(0), 0, true);
    // With 4 samples the surface is drawn into a renderbuffer, so that is the object to carry the
    // label. The assertion makes sure there is one.
    const GLuint renderbuffer = static_cast<RenderSurfaceGLES*>(msaa.object)->buffer;
    ASSERT_NE(renderbuffer, 0u);
    device().SetRenderSurfaceName(msaa.object, "resolve me");
    EXPECT_EQ(texrecordtest::Label(GL_RENDERBUFFER, renderbuffer), "resolve me");

    // A dummy surface, or no debug labels at all: no GL call.
    RenderSurfaceHandle dummy = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(0), kSurfaceDummy);
    {
        glcorecount::Scope calls;
        device().SetRenderSurfaceName(dummy.object, "dummy");
        // Switched off only within this block: the surface and the texture named here both have GL
        // objects, so the missing calls are due to the flag alone. It is set again because the
        // buffer names below need it.
        gGraphicsCaps.gles.hasDebugLabel = false;
        device().SetRenderSurfaceName(color.object, "hidden");
        device().SetTextureName(id, "hidden");
        // Both label entry points are counted, so a label set through the extension would be
        // noticed too.
        EXPECT_EQ(calls.Calls("glObjectLabel") + calls.Calls("glLabelObjectEXT"), 0);
        gGraphicsCaps.gles.hasDebugLabel = true;
    }
    // The earlier label has to survive, which confirms in the driver that "hidden" was not stored.
    EXPECT_EQ(texrecordtest::Label(GL_TEXTURE, TextureIdMapGLES_Query(color.object->textureID)->texture), "target");

    // Buffers: nothing before they have a data buffer, their GL buffer after.
    VertexBuffer* vertices = device().CreateVertexBuffer();
    IndexBuffer* indices = device().CreateIndexBuffer();
    {
        glcorecount::Scope calls;
        device().SetVertexBufferName(vertices, "early");
        device().SetIndexBufferName(indices, "early");
        // A buffer object that was just created has no GL buffer to label until its first update.
        EXPECT_EQ(calls.Calls("glObjectLabel"), 0);
    }
    const float floats[6] = {};
    const uint16_t shorts[3] = {0, 1, 2};
    // The update gives each buffer its data buffer, so it has to come before the names and before
    // GetDataBuffer is followed below.
    device().UpdateVertexBuffer(vertices, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(floats), floats, 0);
    device().UpdateIndexBuffer(indices, kGfxBufferModeImmutable, static_cast<GfxBufferLabel>(0), sizeof(shorts), shorts, 0);
    device().SetVertexBufferName(vertices, "mesh vertices");
    device().SetIndexBufferName(indices, "mesh indices");
    EXPECT_EQ(texrecordtest::Label(GL_BUFFER, static_cast<VertexBufferGLES*>(vertices)->GetDataBuffer()->GetBuffer()), "mesh vertices");
    EXPECT_EQ(texrecordtest::Label(GL_BUFFER, static_cast<IndexBufferGLES*>(indices)->GetDataBuffer()->GetBuffer()), "mesh indices");

    device().DeleteVertexBuffer(vertices);
    device().DeleteIndexBuffer(indices);
    Destroy(dummy);
    Destroy(msaa);
    Destroy(color);
    device().DeleteTexture(id);
}
