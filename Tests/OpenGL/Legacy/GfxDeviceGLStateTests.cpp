// The legacy GL device's state shadow: what reaches GL (counted by the GL
// shim and read back with glGet*), and what is dropped because GL already has it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"

namespace statetests
{
    // Sets state through the device and then looks at it from two sides: glGet calls show what GL
    // holds, and glcount::Scope shows how many calls it took. State objects are created from a
    // description and made current with a Set call, and setting the current one again should cost
    // nothing. Invalidation, plug-in rendering and an outside context switch make the device
    // forget what it knew, and the next Set call must then reach GL. Tests that call GL directly
    // therefore invalidate the device before relying on it again. Tests that bind render targets
    // reset the device before they destroy the surfaces.
    GfxBlendState AlphaBlend()
    {
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 5;    // source alpha
        blend.dstBlend = blend.dstBlendAlpha = 10;   // one minus source alpha
        return blend;
    }

    // The destination factors stay at the defaults of GfxBlendState; this is the state that turns
    // GL_BLEND off in the tests below.
    GfxBlendState Opaque()
    {
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        return blend;
    }

    int GetInteger(GLenum name)
    {
        // An unknown name makes GL raise an error and write nothing, so the result is then 0.
        // There is room for one integer: queries such as GL_SCISSOR_BOX return more and need an
        // array of their own.
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // A GLSL program for the device's program path: position through an
    // object-to-world uniform the device sends before each draw.
    // One program text for both stages, with the per-object world matrix the
    // device sets before each draw.
    const char* const kWorldMatrixProgram =
        "#version 120\n"
        "#ifdef VERTEX\n"
        "uniform mat4 _Object2World;\n"
        "void main() { gl_Position = gl_ProjectionMatrix * _Object2World * gl_Vertex; gl_FrontColor = gl_Color; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = gl_Color; }\n"
        "#endif\n";

    // Keeps a copy of the global capabilities around each test, because a test may switch one off
    // to reach a fallback path.
    class GfxDeviceGLStateTest : public GLDeviceTest
    {
    protected:
        void SetUp() override
        {
            GLDeviceTest::SetUp();
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            // Google Test runs this after a failed ASSERT as well, so a changed capability does
            // not leak into the next test.
            gGraphicsCaps = m_SavedCaps;
            GLDeviceTest::TearDown();
        }

    private:
        GraphicsCaps m_SavedCaps;
    };

    TEST_F(GfxDeviceGLStateTest, TheSameBlendStateTwiceSendsNothingTheSecondTime)
    {
        const DeviceBlendState* alpha = device().CreateBlendState(AlphaBlend());
        // Equal descriptions give the same object, which lets the device recognise a repeated
        // state by its pointer.
        EXPECT_EQ(device().CreateBlendState(AlphaBlend()), alpha);
        // A scope counts from the point where it is created, so it has to stand directly before
        // the calls it measures.
        glcount::Scope first;
        device().SetBlendState(alpha);
        EXPECT_EQ(first.Calls("glBlendFuncSeparateEXT"), 1);
        EXPECT_EQ(first.Calls("glEnable"), 1);
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
        EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        glcount::Scope second;
        device().SetBlendState(alpha);
        // Without a name, Calls gives the total, so not a single GL call may be made here.
        EXPECT_EQ(second.Calls(), 0);
        // Another object with the same factors sends only what differs (nothing but the enable state).
        GfxBlendState masked = AlphaBlend();
        masked.renderTargetWriteMask = 8;
        glcount::Scope third;
        // This is a different object, so the pointer shortcut doesn't apply and the values are
        // compared one by one. The mask goes from 15 to 8 and is sent; the factors and the enable
        // match and are not.
        device().SetBlendState(device().CreateBlendState(masked));
        EXPECT_EQ(third.Calls("glColorMask"), 1);
        EXPECT_EQ(third.Calls("glBlendFuncSeparateEXT"), 0);
        EXPECT_EQ(third.Calls("glEnable"), 0);
    }

    TEST_F(GfxDeviceGLStateTest, OpaqueBlendingDisablesBlendAndLeavesFactorsAlone)
    {
        // Puts known factors into GL first, so that the last check can tell whether the opaque
        // state overwrote them.
        device().SetBlendState(device().CreateBlendState(AlphaBlend()));
        glcount::Scope scope;
        device().SetBlendState(device().CreateBlendState(Opaque()));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(scope.Calls("glBlendFuncSeparateEXT"), 0);
        EXPECT_EQ(scope.Calls("glBlendEquationSeparateEXT"), 0);
        // GL ignores the factors while blending is off, so the old ones may stay and needn't be
        // sent again when the same alpha state returns.
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    }

    TEST_F(GfxDeviceGLStateTest, UnsupportedBlendOperationsLeaveTheEquation)
    {
        GfxBlendState minimum = AlphaBlend();
        minimum.blendOp = minimum.blendOpAlpha = 3;
        // Turned off before the state is created and set, so both steps see a device without
        // minimum and maximum.
        gGraphicsCaps.hasBlendMinMax = false;
        device().SetBlendState(device().CreateBlendState(minimum));
        EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        gGraphicsCaps.hasBlendMinMax = true;
        GfxBlendState maximum = AlphaBlend();
        maximum.blendOp = 4;
        // Colour and alpha get different operations, which shows that the two equations are
        // translated separately: 4 gives GL_MAX and 2 gives reverse subtraction.
        maximum.blendOpAlpha = 2;
        device().SetBlendState(device().CreateBlendState(maximum));
        EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_MAX);
        EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_ALPHA), GL_FUNC_REVERSE_SUBTRACT);
        // Codes outside the tables fall back to addition instead of reading past them.
        GfxBlendState wild = AlphaBlend();
        wild.blendOp = 200;
        wild.srcBlend = 77;
        device().SetBlendState(device().CreateBlendState(wild));
        EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        // An unknown factor becomes GL_ONE, not the factor that was set before.
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_ONE);
    }

    TEST_F(GfxDeviceGLStateTest, InvalidationForgetsTheCurrentStateObjects)
    {
        const DeviceBlendState* alpha = device().CreateBlendState(AlphaBlend());
        device().SetBlendState(alpha);
        GfxDepthState depth;
        depth.depthFunc = 4;
        depth.depthWrite = 1;
        const DeviceDepthState* lessEqual = device().CreateDepthState(depth);
        device().SetDepthState(lessEqual);
        // A native plug-in renders and leaves GL as it likes.
        device().BeforePluginRender();
        // These calls contradict both current states behind the device's back. If the device still
        // held the two pointers after AfterPluginRender, the Set calls below would be dropped as
        // repeats and GL would keep the plug-in's values.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_ONE, GL_ONE);
        device().AfterPluginRender();
        device().SetBlendState(alpha);
        device().SetDepthState(lessEqual);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    }

    TEST_F(GfxDeviceGLStateTest, DepthStates)
    {
        // The function codes seen in these tests are 0 for no depth test, 4 for less or equal and
        // 5 for greater.
        GfxDepthState off;
        off.depthFunc = 0;
        off.depthWrite = 0;
        GfxDepthState greater;
        greater.depthFunc = 5;
        greater.depthWrite = 1;
        device().SetDepthState(device().CreateDepthState(greater));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_GREATER);
        EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
        glcount::Scope same;
        // The state is created again from the same description; neither the creation nor the Set
        // call may reach GL.
        device().SetDepthState(device().CreateDepthState(greater));
        EXPECT_EQ(same.Calls(), 0);
        device().SetDepthState(device().CreateDepthState(off));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        // The write mask has to follow the state as well, because glClear obeys it even while the
        // depth test is off.
        EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    }

    TEST_F(GfxDeviceGLStateTest, AStencilStateWithANewReferenceIsSentInFull)
    {
        GfxStencilState stencil;
        stencil.stencilEnable = 1;
        // The two masks share no bits, so exchanging them would show in the queries below.
        stencil.readMask = 0xF0;
        stencil.writeMask = 0x0F;
        stencil.stencilFuncFront = 3;      // equal
        stencil.stencilPassOpFront = 2;    // replace
        stencil.stencilFuncBack = 8;       // always
        stencil.stencilFailOpBack = 6;     // increment-wrap
        const DeviceStencilState* state = device().CreateStencilState(stencil);
        // The back buffer has no stencil bits (GL clamps the reference it reports): a target with stencil.
        RenderSurfaceHandle color = device().CreateRenderColorSurface(device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        // The depth surface is given an empty TextureID, unlike the colour surface; the test needs
        // it for its stencil bits, not for sampling.
        RenderSurfaceHandle depth = device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = color;
        setup.depth = depth;
        device().SetRenderTargets(setup);
        // The target's depth and stencil are attached when first needed.
        device().Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        device().SetStencilState(state, 5);
        EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
        // The plain names query the front face and the names with BACK the back face. The faces
        // were given different functions and operations, so a mix-up between them is caught.
        EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
        EXPECT_EQ(GetInteger(GL_STENCIL_REF), 5);
        EXPECT_EQ(GetInteger(GL_STENCIL_VALUE_MASK), 0xF0);
        EXPECT_EQ(GetInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
        EXPECT_EQ(GetInteger(GL_STENCIL_BACK_FUNC), GL_ALWAYS);
        EXPECT_EQ(GetInteger(GL_STENCIL_BACK_FAIL), GL_INCR_WRAP);
        EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0x0F);
        glcount::Scope same;
        device().SetStencilState(state, 5);
        EXPECT_EQ(same.Calls(), 0);
        glcount::Scope newReference;
        // The reference is an argument of the Set call and not part of the state object. A new
        // value with the same object must therefore get past the check for repeats.
        device().SetStencilState(state, 6);
        // Two calls for the functions and two for the operations, one per face, and one for the
        // write mask that the faces share.
        EXPECT_EQ(newReference.Calls("glStencilFuncSeparate"), 2);
        EXPECT_EQ(newReference.Calls("glStencilOpSeparate"), 2);
        EXPECT_EQ(newReference.Calls("glStencilMask"), 1);
        EXPECT_EQ(GetInteger(GL_STENCIL_REF), 6);
        // The surfaces are still the current targets here, so the device is reset before they are
        // destroyed.
        gltest::ResetDevice();
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
    }

    TEST_F(GfxDeviceGLStateTest, RasterStatesCullingAndPolygonOffset)
    {
        GfxRasterState back;
        back.cullMode = kCullBack;
        back.depthBias = 2;
        back.slopeScaledDepthBias = 1.5f;
        const DeviceRasterState* state = device().CreateRasterState(back);
        // The global bias is added to that of the raster state: the factor is 1.5 + 0.5 = 2 and
        // the units are 2 + 1 = 3. It is set first so that the raster state is applied with it.
        device().SetGlobalDepthBias(1.0f, 0.5f);
        device().SetRasterState(state);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);
        GLfloat factor = 0, units = 0;
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        EXPECT_EQ(factor, 2.0f);
        EXPECT_EQ(units, 3.0f);
        EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        glcount::Scope same;
        device().SetRasterState(state);
        EXPECT_EQ(same.Calls(), 0);
        // A forced mode overrides the current raster state at once, without another
        // SetRasterState. kCullUnknown lifts the override and the state's own back-face culling
        // returns.
        device().SetForceCullMode(kCullFront);
        EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_FRONT);
        device().SetForceCullMode(kCullOff);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        device().SetForceCullMode(kCullUnknown);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        // Winding flips when the object's and the user's backface modes differ.
        EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CW);
        device().SetBackfaceMode(true);
        // With one of the two modes set the winding is GL_CCW; with both or neither it is GL_CW,
        // so setting the second mode undoes the flip.
        EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CCW);
        device().SetUserBackfaceMode(true);
        EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CW);
        // These settings are kept apart from the raster state object, so they are put back by
        // hand.
        device().SetBackfaceMode(false);
        device().SetUserBackfaceMode(false);
        device().SetGlobalDepthBias(0.0f, 0.0f);
    }

    TEST_F(GfxDeviceGLStateTest, ScissorAndWireframe)
    {
        glcount::Scope scope;
        device().SetScissorRect(RectInt(1, 2, 30, 40));
        // The second rectangle moves the box while the test is already enabled, hence one glEnable
        // for two calls. Disabling twice costs one glDisable in the same way.
        device().SetScissorRect(RectInt(3, 4, 10, 20));
        EXPECT_EQ(scope.Calls("glEnable"), 1);
        EXPECT_TRUE(device().IsScissorEnabled());
        // GL returns x, y, width and height, so the last element is the height 20.
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 3);
        EXPECT_EQ(box[3], 20);
        device().DisableScissor();
        device().DisableScissor();
        EXPECT_EQ(scope.Calls("glDisable"), 1);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        device().SetWireframe(true);
        // The query returns a front and a back mode, so one integer would not be enough.
        GLint modes[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_LINE);
        EXPECT_TRUE(device().GetWireframe());
        device().SetWireframe(false);
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL);
    }

    TEST_F(GfxDeviceGLStateTest, FixedFunctionMatrices)
    {
        Matrix4x4f view, world, projection;
        // The three matrices differ in kind, so a wrong factor or a wrong order changes the
        // products compared below.
        view.SetTranslate(Vector3f(0, 0, -5));
        world.SetScale(Vector3f(2, 3, 4));
        projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
        device().SetProjectionMatrix(projection);
        device().SetViewMatrix(view);
        // The world matrix is still the identity at this point, so the scale found in GL's
        // modelview matrix must come from the call that follows.
        EXPECT_TRUE(device().GetWorldMatrix().IsIdentity());
        device().SetWorldMatrix(world);
        Matrix4x4f modelView, glProjection;
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView.GetPtr());
        glGetFloatv(GL_PROJECTION_MATRIX, glProjection.GetPtr());
        // Fixed-function GL keeps one modelview matrix, and the world part acts on a vertex first.
        // The point (1,1,1) is scaled to (2,3,4) and then moved to (2,3,-1); the reverse order
        // would scale the translation too.
        EXPECT_TRUE(CompareApproximately(modelView, view * world));
        EXPECT_TRUE(CompareApproximately(glProjection, projection));
        EXPECT_TRUE(CompareApproximately(device().GetWorldViewMatrix(), view * world));
        EXPECT_TRUE(CompareApproximately(device().GetDeviceProjectionMatrix(), projection));
        // The world matrix is set by now but must not appear in this product.
        EXPECT_TRUE(CompareApproximately(device().GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProj), projection * view));
        // Loading the projection needs another matrix mode, and the device has to switch back
        // afterwards.
        EXPECT_EQ(GetInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    }

    TEST_F(GfxDeviceGLStateTest, ARenderTargetWithoutColorMasksColorAndIgnoresColorClears)
    {
        const TextureID depthTexture = device().CreateTextureID();
        // The empty TextureID makes this the target without a colour texture, while the depth
        // surface below gets a real one.
        RenderSurfaceHandle color = device().CreateRenderColorSurface(TextureID(), 16, 16, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(1), 0);
        RenderSurfaceHandle depth = device().CreateRenderDepthSurface(depthTexture, 16, 16, 1, kTexDim2D, kDepthFormat24, 0);
        ASSERT_TRUE(color.IsValid() && depth.IsValid());
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = color;
        setup.depth = depth;
        device().SetRenderTargets(setup);
        // The dummy colour renderbuffer is filled red behind the device's back.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The raw calls changed the colour mask and the clear colour, so what the device remembers
        // of them is out of date.
        device().InvalidateState();
        // The state asks for all four channels, yet the mask must come out empty because the
        // target takes no colour.
        device().SetBlendState(device().CreateBlendState(Opaque()));
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
        // Asks for green and a depth of 0.25 in one call. The pixel must stay red while the depth
        // arrives, so the colour part is dropped without losing the rest.
        device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 1, 0, 1), 0.25f, 0);
        EXPECT_EQ(gltest::ReadPixel(3, 3), 0xFF0000FFu);
        float depthValue = 0;
        glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthValue);
        // One step of a 24-bit depth buffer is about 6e-8, so rounding fits well within the
        // tolerance.
        EXPECT_NEAR(depthValue, 0.25f, 1e-6f);
        gltest::ResetDevice();
        device().DestroyRenderSurface(color);
        device().DestroyRenderSurface(depth);
    }

    TEST_F(GfxDeviceGLStateTest, TextureParametersAndTheShadowComparisonSwitch)
    {
        const TextureID texture = device().CreateTextureID();
        device().SetTextureParams(texture, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 4, -1337.0f, false, static_cast<TextureColorSpace>(0));
        // No image has been uploaded; setting the parameters alone has to give the texture its GL
        // name.
        const GLuint name = TextureIdMapGL_Query(texture).name;
        ASSERT_NE(name, 0u);
        // The texture stays bound, and the glGetTexParameter calls below depend on that because
        // they read whatever is bound to the target.
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(name));
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);  // trilinear without mipmaps is bilinear
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &value);
        // Comparison is expected off after the call with -1337 and on after the one with 1337.
        EXPECT_EQ(value, GL_NONE);
        GLfloat anisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 4.0f);
        device().SetTextureParams(texture, kTexDim2D, kTexFilterTrilinear, kTexWrapRepeat, 1, 1337.0f, true, static_cast<TextureColorSpace>(0));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &value);
        EXPECT_EQ(value, GL_COMPARE_R_TO_TEXTURE);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        // The second call says that the texture has mipmaps, so the trilinear filter is no longer
        // reduced.
        EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
        device().DeleteTexture(texture);
    }

    TEST_F(GfxDeviceGLStateTest, DeletingATextureBoundOnSeveralUnitsForgetsThoseBindings)
    {
        const TextureID texture = device().CreateTextureID();
        // Creates the GL name up front, because SetTextures skips a texture that has none.
        const GLuint name = TextureIdMapGL_QueryOrCreate(texture, kTexDim2D).name;
        // The units have gaps between them, so forgetting a single unit or a run from zero would
        // not be enough.
        const GfxTextureParam params[3] = {{0, 0, texture}, {2, 0, texture}, {5, 0, texture}};
        device().SetTextures(kShaderFragment, 3, params);
        // GL_TEXTURE_BINDING_2D reports the active unit, so the unit is selected by hand for the
        // query.
        glActiveTexture(GL_TEXTURE5);
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(name));
        glActiveTexture(GL_TEXTURE0);
        // The active unit was changed directly, so the device forgets its bindings and binds all
        // three again. The scope after that measures a pure repeat.
        device().InvalidateState();
        device().SetTextures(kShaderFragment, 3, params);
        glcount::Scope again;
        device().SetTextures(kShaderFragment, 3, params);
        EXPECT_EQ(again.Calls("glBindTexture"), 0);
        // GL unbinds a deleted texture and may hand its name out again. If a unit still remembered
        // the old name, a new texture with that name would pass for already bound and its bind
        // would be dropped.
        device().DeleteTexture(texture);
        EXPECT_FALSE(TextureIdMap::Contains(texture));
        for (int unit : {0, 2, 5})
            EXPECT_EQ(device().GetDeviceStateGL().m_BoundTextures[unit], kUnknownGL) << unit;
        // A texture without a GL name is skipped silently.
        glcount::Scope skipped;
        // The parameters still refer to the deleted texture, which has no entry in the map any
        // more.
        device().SetTextures(kShaderFragment, 3, params);
        EXPECT_EQ(skipped.Calls("glBindTexture"), 0);
    }

    TEST_F(GfxDeviceGLStateTest, ProgramsBindOnceAndGetTheirWorldMatrix)
    {
        CreateGpuProgramOutput output;
        GlslGpuProgram program(kWorldMatrixProgram, output);
        ASSERT_TRUE(program.IsSupported());
        ASSERT_NE(output.params, nullptr);
        // GL's own lookup serves as the reference for the location that the device found by
        // reflection.
        const GLint worldLocation = glGetUniformLocation(program.GetGLProgram(), "_Object2World");
        EXPECT_EQ(output.params->GetBuiltinParams().mat[kShaderInstanceMatM].gpuIndex, worldLocation);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t empty = 0;
        const uint8_t* buffers[kShaderTypeCount] = {};
        // One GL program holds both stages, so it goes into the vertex slot alone; the fragment
        // stage must still be reported as active.
        programs[kShaderVertex] = &program;
        params[kShaderVertex] = output.params;
        buffers[kShaderVertex] = &empty;   // the program has no values of its own
        device().SetShadersThreadable(programs, params, buffers);
        EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), static_cast<int>(program.GetGLProgram()));
        EXPECT_TRUE(device().IsShaderActive(kShaderVertex));
        EXPECT_TRUE(device().IsShaderActive(kShaderFragment));
        for (ShaderType stage : {kShaderGeometry, kShaderHull, kShaderDomain})
            EXPECT_FALSE(device().IsShaderActive(stage));
        glcount::Scope again;
        device().SetShadersThreadable(programs, params, buffers);
        // The same program is already in use, so the repeated call must not bind it again.
        EXPECT_EQ(again.Calls("glUseProgram"), 0);
        Matrix4x4f world;
        world.SetTranslate(Vector3f(1, 2, 3));
        // Setting the matrix only stores it for the shader; BeforeDrawCall sends it to the
        // uniform.
        device().SetWorldMatrix(world);
        glcount::Scope draws;
        device().BeforeDrawCall();
        device().BeforeDrawCall();   // the cache holds the same matrix: sent once
        EXPECT_EQ(draws.Calls("glUniformMatrix4fvARB"), 1);
        Matrix4x4f sent;
        // Reads the uniform back, because the call count alone doesn't show that the right matrix
        // arrived.
        glGetUniformfv(program.GetGLProgram(), worldLocation, sent.GetPtr());
        EXPECT_TRUE(CompareApproximately(sent, world));
        // The program is a local object, so it is unbound before it goes out of scope.
        device().UnbindObjects();
        EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
        EXPECT_FALSE(device().IsShaderActive(kShaderVertex));
        glcount::Scope unbound;
        device().BeforeDrawCall();
        // With no program in use there is no uniform to send the matrix to.
        EXPECT_EQ(unbound.Calls("glUniformMatrix4fvARB"), 0);
    }

    TEST_F(GfxDeviceGLStateTest, SRGBWritesAreBlockedForLinearTargets)
    {
        // The blocking depends on both capabilities; without them the checks below would not
        // apply.
        ASSERT_TRUE(gGraphicsCaps.hasSRGBReadWrite && gGraphicsCaps.srgbWriteOnlyToSRGBTargets);
        device().SetSRGBWrite(true);
        EXPECT_TRUE(device().GetSRGBWrite());
        EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
        RenderSurfaceHandle linear = device().CreateRenderColorSurface(device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        // Differs from the linear surface in the kSurfaceSRGB flag alone, so that flag must
        // account for the different result.
        RenderSurfaceHandle srgb = device().CreateRenderColorSurface(device().CreateTextureID(), 8, 8, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), kSurfaceSRGB);
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = linear;
        device().SetRenderTargets(setup);
        EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
        // The request and the GL switch are separate: the linear target turns the switch off, but
        // the caller's setting is kept.
        EXPECT_TRUE(device().GetSRGBWrite());
        setup.color[0] = srgb;
        device().SetRenderTargets(setup);
        // Binding the sRGB target brings the remembered request back into force without another
        // SetSRGBWrite.
        EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
        device().SetSRGBWrite(false);
        EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
        gltest::ResetDevice();
        device().DestroyRenderSurface(linear);
        device().DestroyRenderSurface(srgb);
    }

    TEST_F(GfxDeviceGLStateTest, ContextSwitchesKeepOrInvalidateTheShadowAsAsked)
    {
        device().SetBlendState(device().CreateBlendState(AlphaBlend()));
        // The device's own context switch keeps its cached state.
        GraphicsContextGL current = GetCurrentGraphicsContext();
        // Activates a copy of the context that is already current, so the blend state held in the
        // shadow still describes it.
        device().SetActiveContext(&current);
        EXPECT_NE(device().GetDeviceStateGL().m_CurrentBlendState, nullptr);
        EXPECT_EQ(device().GetDeviceStateGL().m_AppliedContext.m_CGLContext, current.m_CGLContext);
        // The same context, but activated past the device with no flags, so the device can't count
        // on its shadow and has to drop it.
        ActivateGraphicsContextGL(current, 0);
        EXPECT_EQ(device().GetDeviceStateGL().m_CurrentBlendState, nullptr);
        // -1 stands for unknown. It equals neither off nor on, so the next blend state sends its
        // enable whichever it needs.
        EXPECT_EQ(device().GetDeviceStateGL().m_BlendEnabled, -1);
    }
}
