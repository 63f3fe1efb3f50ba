// The GL core device's state: constant buffers with their CPU copies, the
// interned state objects and what applying them sends to GL, texture units,
// matrices, contexts and the clear that makes targets writable.
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreDeviceState = GLCoreDeviceTest;

namespace
{
    // Queries the layer does not load, straight from the driver.
    void GetBooleans(GLenum name, GLboolean* values)
    {
        reinterpret_cast<void (*)(GLenum, GLboolean*)>(glcoretest::DriverFunction("glGetBooleanv"))(name, values);
    }
    void GetFloats(GLenum name, GLfloat* values)
    {
        reinterpret_cast<void (*)(GLenum, GLfloat*)>(glcoretest::DriverFunction("glGetFloatv"))(name, values);
    }

    // Returns what GL holds, not the CPU copy. The copy-read target leaves the uniform buffer
    // bindings that the tests check untouched.
    std::vector<uint8_t> ReadUniformBuffer(ApiGLES& api, GLuint buffer, int size)
    {
        std::vector<uint8_t> bytes(size);
        api.glBindBuffer(GL_COPY_READ_BUFFER, buffer);
        reinterpret_cast<void (*)(GLenum, GLintptr, GLsizeiptr, void*)>(glcoretest::DriverFunction("glGetBufferSubData"))(GL_COPY_READ_BUFFER, 0, size,
                                                                                                                 bytes.data());
        api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return bytes;
    }

    GLint BoundUniformBuffer(ApiGLES& api, int index)
    {
        GLint bound = 0;
        api.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, index, &bound);
        return bound;
    }
}

TEST_F(GLCoreDeviceState, ConstantBuffersAreKnownByNameAndSize)
{
    ConstantBuffersGLES& buffers = state().m_ConstantBuffers;
    // Name and size together are the key: the repeated 7/64 adds nothing and 7/128 is a second
    // buffer, so three calls leave two. A bind index of -1 looks a buffer up without binding it,
    // and an unknown name gives -1.
    buffers.SetCBInfo(7, 64);
    buffers.SetCBInfo(7, 64);
    buffers.SetCBInfo(7, 128);
    EXPECT_EQ(buffers.GetCount(), 2u);
    EXPECT_EQ(buffers.FindAndBindCB(7, -1, 64), 0);
    EXPECT_EQ(buffers.FindAndBindCB(7, -1, 128), 1);
    EXPECT_EQ(buffers.FindAndBindCB(8, -1, 64), -1);

    // The largest block the driver allows keeps its size (a 16-bit size field would make it 0).
    buffers.SetCBInfo(9, 65536);
    // The two 2s differ in meaning: the argument is the GL binding index, the result is the
    // buffer's position after the two made above.
    const int large = buffers.FindAndBindCB(9, 2, 65536);
    ASSERT_EQ(large, 2);
    EXPECT_EQ(buffers.GetSize(large), 65536u);
    const float value[4] = {1, 2, 3, 4};
    // Writes the last 16 bytes, at offset 65520, so a size or offset cut to 16 bits along the way
    // would show in the read-back.
    buffers.SetCBConstant(large, 65536 - 16, value, 16);
    buffers.UpdateBuffers();
    const std::vector<uint8_t> bytes = ReadUniformBuffer(api(), buffers.GetBuffer(large).buffer, 65536);
    EXPECT_EQ(memcmp(&bytes[65536 - 16], value, 16), 0);
    EXPECT_EQ(BoundUniformBuffer(api(), 2), static_cast<GLint>(buffers.GetBuffer(large).buffer));

    LogCapture capture;
    // Each of the three breaks one limit: a size one byte above the largest block, a name that
    // needs 17 bits, and a size of zero. Each logs one error and adds no buffer, so the count
    // stays at three.
    buffers.SetCBInfo(10, 65537);
    buffers.SetCBInfo(0x10000, 16);
    buffers.SetCBInfo(11, 0);
    EXPECT_EQ(capture.Errors().size(), 3u);
    EXPECT_EQ(buffers.GetCount(), 3u);
    buffers.Clear();
}

TEST_F(GLCoreDeviceState, ConstantWritesUploadOnlyWhatChangedAndStayInTheBlock)
{
    ConstantBuffersGLES& buffers = state().m_ConstantBuffers;
    buffers.SetCBInfo(1, 32);
    buffers.SetCBInfo(2, 16);
    const int bound = buffers.FindAndBindCB(1, 3, 32);
    const int unbound = buffers.FindAndBindCB(2, -1, 16);
    // Flushes whatever is pending from creation, so the loop below counts only uploads caused by
    // its own writes.
    buffers.UpdateBuffers();

    const uint32_t word = 0x3F800000u;
    // The changes flag both picks the data, the nonzero word or zeros, and states the expected
    // result: a dirty buffer and one upload, or neither.
    struct Case
    {
        const char* what;
        int position, offset, size;
        bool changes;
    };
    // The CPU copies start as zeros, so writing zeros is an equal write at any offset. The nonzero
    // word goes to offset 4 of the bound buffer, which leaves the ranges of the two equal cases
    // alone.
    const Case cases[] = {
        {"equal word", bound, 0, 4, false},
        {"new word", bound, 4, 4, true},
        {"equal block", bound, 16, 16, false},
        {"unbound buffer", unbound, 0, 4, true},
    };
    const uint8_t zeros[16] = {};
    for (const Case& c : cases)
    {
        const void* data = c.changes ? static_cast<const void*>(&word) : static_cast<const void*>(zeros);
        buffers.SetCBConstant(c.position, c.offset, data, c.size);
        EXPECT_EQ(buffers.GetBuffer(c.position).dirty, c.changes) << c.what;
        glcorecount::Scope calls;
        buffers.UpdateBuffers();
        // An upload may go through either entry point, so the two counts are added and exactly one
        // call in total is expected for a change.
        EXPECT_EQ(calls.Calls("glBufferSubData") + calls.Calls("glNamedBufferSubData"), c.changes ? 1 : 0) << c.what;
    }
    EXPECT_EQ(BoundUniformBuffer(api(), 3), static_cast<GLint>(buffers.GetBuffer(bound).buffer));
    // A buffer without a binding index still gets its upload, and uploading does not give it one.
    EXPECT_EQ(buffers.GetBuffer(unbound).bindIndex, -1);

    // Writes past the block or to no buffer are refused; the copy stays as it was.
    const uint8_t big[40] = {1};
    // The first case ends at 24 + 16 = 40 in a block of 32, and position 9 is beyond the two
    // buffers. The huge size must be refused before any data is read, as the source has only 40
    // bytes.
    for (const Case& c : {Case{"past the end", bound, 24, 16, false}, Case{"negative offset", bound, -4, 4, false},
                          Case{"no buffer", 9, 0, 4, false}, Case{"huge size", bound, 0, 0x7FFFFFFF, false}})
    {
        LogCapture capture;
        buffers.SetCBConstant(c.position, c.offset, big, c.size);
        EXPECT_EQ(capture.Errors().size(), 1u) << c.what;
    }
    EXPECT_FALSE(buffers.GetBuffer(bound).dirty);
    // Resetting forgets the binding index but keeps the buffers; only Clear brings the count to
    // zero.
    buffers.ResetBinds();
    EXPECT_EQ(buffers.GetBuffer(bound).bindIndex, -1);
    buffers.Clear();
    EXPECT_EQ(buffers.GetCount(), 0u);
}

TEST_F(GLCoreDeviceState, StateObjectsAreInternedAndTranslatedOnce)
{
    GfxBlendState blend;
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 5;
    blend.dstBlend = 10;
    // Equal descriptions give the same pointer, which lets later code compare states by address.
    EXPECT_EQ(device().CreateBlendState(blend), device().CreateBlendState(blend));
    const DeviceBlendStateGLES* made = static_cast<const DeviceBlendStateGLES*>(device().CreateBlendState(blend));
    EXPECT_EQ(made->glFactors[0], static_cast<uint16_t>(GL_SRC_ALPHA));

    struct Case
    {
        uint8_t colorOp, alphaOp;
        uint16_t kind;
    };
    // The kind depends on both operations: 0/0 gives 0, while 0/4, which differs in alpha alone,
    // already gives 1.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 4, 1}, Case{21, 3, 3}, Case{35, 0, 2}, Case{3, 3, 1}})
    {
        GfxBlendState ops;
        ops.blendOp = c.colorOp;
        ops.blendOpAlpha = c.alphaOp;
        EXPECT_EQ(DeviceBlendStateGLES(ops).equationKind, c.kind) << int(c.colorOp) << "/" << int(c.alphaOp);
    }

    GfxStencilState stencil;
    stencil.stencilFuncFront = 3;
    stencil.stencilPassOpFront = 2;
    stencil.stencilFuncBack = 8;
    const DeviceStencilStateGLES translated(stencil);
    // The front face's values come first and the back face's start at index 4, so the back
    // function 8 is found there as GL_ALWAYS.
    EXPECT_EQ(translated.glValues[0], static_cast<uint16_t>(GL_EQUAL));
    EXPECT_EQ(translated.glValues[1], static_cast<uint16_t>(GL_REPLACE));
    EXPECT_EQ(translated.glValues[4], static_cast<uint16_t>(GL_ALWAYS));
    EXPECT_EQ(device().CreateStencilState(stencil), device().CreateStencilState(stencil));
}

TEST_F(GLCoreDeviceState, ColourMasksFollowTheTarget)
{
    GfxBlendState full;
    full.renderTargetWriteMask = 15;
    full.srcBlend = 1;
    full.srcBlendAlpha = 1;
    DeviceBlendState* opaque = device().CreateBlendState(full);
    GfxBlendState none = full;
    none.renderTargetWriteMask = 0;
    DeviceBlendState* masked = device().CreateBlendState(none);

    // A dummy colour target: a full mask becomes the masked variant of the same state.
    RenderSurfaceHandle dummy = MakeColor(8, 8, 1, static_cast<RenderTextureFormat>(0), kSurfaceDummy);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    SetTargets({dummy}, depth);
    device().SetBlendState(opaque);
    EXPECT_EQ(state().m_BlendState->sourceState.renderTargetWriteMask, 0u);
    // The variant is interned like any other state, so it is the very object made above from the
    // same description with a zero mask.
    EXPECT_EQ(state().m_BlendState, masked);
    // Starts as ones, so a query that wrote nothing could not pass for a closed mask.
    GLboolean mask[4] = {1, 1, 1, 1};
    GetBooleans(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0);

    // A real target: a zero mask is the device's no-colour state.
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, depth);
    // The full mask goes in first, so the masked state that follows is a real change.
    device().SetBlendState(opaque);
    device().SetBlendState(masked);
    EXPECT_EQ(state().m_BlendState, state().m_NoColorBlendState);

    // Drivers that mishandle a zero mask keep colour by blending instead.
    gGraphicsCaps.gles.blendInsteadOfColorMask = true;
    // A separate state record is initialised after the flag is set, because InitCommonState reads
    // the flag when it builds the no-colour state. The device's own record keeps the state it was
    // made with.
    DeviceStateGLES workaround;
    gles::InitCommonState(workaround);
    const GfxBlendState& keep = workaround.m_NoColorBlendState->sourceState;
    // With the mask open, source times 0 plus target times 1 gives back the target's own value, in
    // colour and in alpha.
    EXPECT_EQ(keep.renderTargetWriteMask, 15u);
    EXPECT_EQ(keep.srcBlend, 0);
    EXPECT_EQ(keep.dstBlend, 1);
    EXPECT_EQ(keep.srcBlendAlpha, 0);
    EXPECT_EQ(keep.dstBlendAlpha, 1);
    // Leaves both colour targets and the depth target before they are destroyed.
    SetBackBufferTargets();
    Destroy(color);
    Destroy(dummy);
    Destroy(depth);
}

TEST_F(GLCoreDeviceState, DepthOnADummyDepthTargetIsOff)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle dummyDepth = MakeDepth(8, 8, 1, false, kSurfaceDummy);
    SetTargets({color}, dummyDepth);
    GfxDepthState writing;
    writing.depthWrite = 1;
    writing.depthFunc = 4;
    // The state asks for depth writes, yet the device puts its no-depth state in its place because
    // the current depth target is a dummy.
    device().SetDepthState(device().CreateDepthState(writing));
    EXPECT_EQ(state().m_DepthState, state().m_NoDepthState);
    EXPECT_FALSE(api().glIsEnabled(GL_DEPTH_TEST));
    Destroy(color);
    Destroy(dummyDepth);
}

TEST_F(GLCoreDeviceState, GlobalBiasAndForcedCullMakeTheirOwnRasterStates)
{
    GfxRasterState raster;
    raster.cullMode = kCullBack;
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 1.0f;
    DeviceRasterState* biased = device().CreateRasterState(raster);
    // The global bias is added to the state's own: 2 + 1 = 3 constant and 1.0 + 0.5 = 1.5 slope.
    // The sum lives in another raster state, which keeps the cull mode.
    device().SetGlobalDepthBias(1.0f, 0.5f);
    device().SetRasterState(biased);
    const GfxRasterState& applied = state().m_RasterState->sourceState;
    EXPECT_EQ(applied.cullMode, kCullBack);
    EXPECT_EQ(applied.depthBias, 3);
    EXPECT_FLOAT_EQ(applied.slopeScaledDepthBias, 1.5f);
    EXPECT_TRUE(api().glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0, units = 0;
    GetFloats(GL_POLYGON_OFFSET_FACTOR, &factor);
    GetFloats(GL_POLYGON_OFFSET_UNITS, &units);
    // GL takes the slope part as the factor and the constant part as the units.
    EXPECT_FLOAT_EQ(factor, 1.5f);
    EXPECT_FLOAT_EQ(units, 3.0f);

    // Biases that cancel out switch the offset off.
    device().SetGlobalDepthBias(-2.0f, -1.0f);
    // Setting the same state again picks up the new global bias: 2 - 2 and 1 - 1 are both zero.
    device().SetRasterState(biased);
    EXPECT_FALSE(api().glIsEnabled(GL_POLYGON_OFFSET_FILL));
    device().SetGlobalDepthBias(0.0f, 0.0f);

    // A forced cull mode applies at once to the current raster state.
    device().SetRasterState(biased);
    device().SetForceCullMode(kCullFront);
    EXPECT_EQ(state().m_RasterState->sourceState.cullMode, kCullFront);
    GLint face = 0;
    api().glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    device().SetForceCullMode(kCullUnknown);
}

TEST_F(GLCoreDeviceState, TextureUnitsBindOnceAndSamplersAreShared)
{
    const GLuint texture = api().GenTexture(kTexDim2D);
    gles::SetTexture(state(), texture, kTexDim2D, 2, kSamplerLinearClamp);
    {
        glcorecount::Scope calls;
        gles::SetTexture(state(), texture, kTexDim2D, 2, kSamplerLinearClamp);
        EXPECT_EQ(calls.Calls(), 0);
    }
    // A unit above the highest used so far always binds, even with the name it records.
    state().m_TextureUnits[5].texture = texture;
    state().m_TextureUnits[5].samplerKind = kSamplerLinearClamp;
    {
        glcorecount::Scope calls;
        gles::SetTexture(state(), texture, kTexDim2D, 5, kSamplerLinearClamp);
        EXPECT_EQ(calls.Calls("glBindTexture") + calls.Calls("glBindTextureUnit"), 1);
    }
    // The count is the highest unit used plus one, not the number of units bound: 5 + 1 = 6.
    EXPECT_EQ(state().m_TextureUnitCount, 6);
    gles::SetTexture(state(), texture, kTexDim2D, 3, kSamplerLinearClamp);
    GLint sampler2 = 0, sampler3 = 0;
    api().glActiveTexture(GL_TEXTURE2);
    api().glGetIntegerv(GL_SAMPLER_BINDING, &sampler2);
    api().glActiveTexture(GL_TEXTURE3);
    api().glGetIntegerv(GL_SAMPLER_BINDING, &sampler3);
    // The queries switched units behind the layer's back, so GL goes back to the unit the state
    // records as active.
    api().glActiveTexture(GL_TEXTURE0 + state().m_ActiveTextureUnit);
    // Rules out a match between two units that simply have no sampler.
    EXPECT_NE(sampler2, 0);
    EXPECT_EQ(sampler2, sampler3);
    GLuint name = texture;
    api().DeleteTexture(name);
    // The units still record the deleted name. GL may hand that name out again, and a stale record
    // would then make a needed bind look redundant.
    device().InvalidateState();
}

TEST_F(GLCoreDeviceState, MatricesAreCombinedLazily)
{
    Matrix4x4f view = Matrix4x4f::identity;
    // Row 0, column 3 is the x translation. View moves x by 5 and world moves y by 2, so each part
    // can be told apart in the product.
    view.Get(0, 3) = 5.0f;
    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(1, 3) = 2.0f;
    device().SetViewMatrix(view);
    EXPECT_EQ(device().GetWorldMatrix().Get(1, 3), 0.0f);
    device().SetWorldMatrix(world);
    // Sets the flags by hand: the world bit makes the product due, and the projection bit must
    // outlive the call, since combining world and view settles only the former.
    state().m_TransformDirty = kTransformDirtyWorld | kTransformDirtyProjection;
    const Matrix4x4f worldView = device().GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(worldView.Get(0, 3), 5.0f);
    EXPECT_FLOAT_EQ(worldView.Get(1, 3), 2.0f);
    EXPECT_EQ(state().m_TransformDirty, static_cast<uint32_t>(kTransformDirtyProjection));
}

TEST_F(GLCoreDeviceState, ClearingMakesDepthWritableAndItStaysSo)
{
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    SetTargets({color}, depth);
    // depthWrite is left at its default, which is off, as the query below confirms.
    GfxDepthState readOnly;
    readOnly.depthFunc = 4;
    device().SetDepthState(device().CreateDepthState(readOnly));
    GLboolean writes = 1;
    GetBooleans(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, 0);
    // glClear obeys the depth write mask, so the device must open it first or the clear would have
    // no effect.
    device().Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 0.5f, 0);
    GetBooleans(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, 1);
    // The recorded state changes along with GL, and only in its write flag: the comparison
    // function is still 4. A record left read-only would disagree with GL.
    EXPECT_TRUE(state().m_DepthState->sourceState.depthWrite);
    EXPECT_EQ(state().m_DepthState->sourceState.depthFunc, 4);
    float value = 0;
    ReadPixelsRaw(0, 0, 1, 1);   // binds the target for reading
    api().glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    // The tolerance is far wider than one step of a 24-bit depth value, so rounding in storage
    // cannot fail the test.
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    Destroy(color);
    Destroy(depth);
}

TEST_F(GLCoreDeviceState, TheFirstHandleEvenTheDefaultOneBecomesTheDefault)
{
    GfxContextGLES contexts;
    // With no instance yet, the default handle makes one instead of looking one up. The handle
    // that comes next adds a second instance but does not take over the default.
    GfxContextGLES::Instance& first = contexts.MakeCurrent(api(), GfxContextGLES::kDefaultContextHandle);
    EXPECT_EQ(contexts.GetInstanceCount(), 1u);
    void* other = reinterpret_cast<void*>(0x40);
    contexts.MakeCurrent(api(), other);
    EXPECT_EQ(&contexts.MakeCurrent(api(), GfxContextGLES::kDefaultContextHandle), &first);
    EXPECT_EQ(contexts.GetInstanceCount(), 2u);
    // Back to the device's own context and instance.
    device().SetActiveContext(gles::GetCurrentContextHandle());
}

TEST_F(GLCoreDeviceState, ADestroyedContextTakesItsInstanceAlong)
{
    // The device listens for contexts going away: their instances must not be
    // made current, or have their vertex arrays deleted, after the context is gone.
    ASSERT_NE(GetGraphicsContextDestroyedListener(), nullptr);
    GfxContextGLES& contexts = *device().GetContext();
    const size_t before = contexts.GetInstanceCount();
    void* const own = contexts.GetCurrentHandle();
    void* const going = reinterpret_cast<void*>(0x50);
    // Switching to a handle not seen before creates its instance.
    device().SetActiveContext(going);
    EXPECT_EQ(contexts.GetInstanceCount(), before + 1);
    // Going back first means that the instance about to be dropped is not the current one.
    device().SetActiveContext(own);
    // Calls the listener directly, in place of a real context being destroyed.
    GetGraphicsContextDestroyedListener()(going);
    EXPECT_EQ(contexts.GetInstanceCount(), before);
    EXPECT_EQ(TakeGLError(), 0u);
}

TEST_F(GLCoreDeviceState, PartialColourMasksReachGLChannelByChannel)
{
    // The state's mask: red bit 3, green bit 2, blue bit 1, alpha bit 0. A clear
    // straight through GL writes only the channels the mask lets through.
    RenderSurfaceHandle color = MakeColor(8, 8);
    SetTargets({color}, RenderSurfaceHandle());
    // The pixel follows from the mask: 9 is 8 + 1, red and alpha, so a white clear over zeros
    // leaves 0xFF0000FF.
    const struct
    {
        uint32_t mask;
        GLboolean channels[4];
        uint32_t pixel;
    } cases[] = {
        {8, {1, 0, 0, 0}, 0xFF000000u}, {4, {0, 1, 0, 0}, 0x00FF0000u}, {2, {0, 0, 1, 0}, 0x0000FF00u},
        {1, {0, 0, 0, 1}, 0x000000FFu}, {9, {1, 0, 0, 1}, 0xFF0000FFu}, {6, {0, 1, 1, 0}, 0x00FFFF00u},
    };
    for (const auto& c : cases)
    {
        // Starts each round from zeros in every channel, although the round before left a partial
        // mask. If the device cleared through that mask, colour from earlier rounds would stay and
        // spoil the pixel.
        device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GfxBlendState blend;
        blend.renderTargetWriteMask = c.mask;
        blend.srcBlend = 1;
        blend.srcBlendAlpha = 1;
        device().SetBlendState(device().CreateBlendState(blend));
        GLboolean mask[4] = {};
        GetBooleans(GL_COLOR_WRITEMASK, mask);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.channels[i], mask[i]) << "mask " << c.mask << " channel " << i;
        api().glClearColor(1, 1, 1, 1);
        api().glClear(GL_COLOR_BUFFER_BIT);
        // The white was set without the device knowing, so the clear colour returns to the zeros
        // of its own last clear.
        api().glClearColor(0, 0, 0, 0);
        EXPECT_EQ(PixelRaw(3, 3), c.pixel) << "mask " << c.mask;
    }
    SetBackBufferTargets();
    Destroy(color);
    EXPECT_EQ(TakeGLError(), 0u);
}

TEST_F(GLCoreDeviceState, TheSameStencilStateWithAnotherReferenceReachesGL)
{
    // Draws share one interned stencil state and differ only by the reference
    // their material reads: each reference must still reach GL. GL reports the
    // reference clamped to the target's stencil bits: the target has eight.
    RenderSurfaceHandle color = MakeColor(8, 8);
    RenderSurfaceHandle depth = MakeDepth(8, 8);
    SetTargets({color}, depth);
    device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 3;
    DeviceStencilState* equal = device().CreateStencilState(stencil);
    auto reference = [](GLenum face) {
        // Starts at -1, so a query that wrote nothing cannot be taken for reference 0.
        GLint value = -1;
        reinterpret_cast<void (*)(GLenum, GLint*)>(glcoretest::DriverFunction("glGetIntegerv"))(face, &value);
        return value;
    };
    // The list has repeats as well as changes, including a return to 0. The largest, 200, fits in
    // eight stencil bits, so GL reports it unclamped.
    for (int ref : {1, 1, 5, 0, 0, 200})
    {
        device().SetStencilState(equal, ref);
        EXPECT_EQ(reference(GL_STENCIL_REF), ref);
        EXPECT_EQ(reference(GL_STENCIL_BACK_REF), ref);
    }
    SetBackBufferTargets();
    Destroy(color);
    Destroy(depth);
    EXPECT_EQ(TakeGLError(), 0u);
}
