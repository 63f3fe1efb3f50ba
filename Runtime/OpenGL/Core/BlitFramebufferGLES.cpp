/*
 * Draws a texture into the current framebuffer with a small shader program and one oversized
 * triangle. InitializeBlitFramebuffer fills a quad with the program, buffers and fixed device
 * states, and both BlitFramebuffer overloads then reduce their request to one offset-and-scale
 * vector for BlitFramebufferImpl, which binds everything and draws. A nonzero program name marks a
 * quad as built: initialization tests it to avoid building twice, and drawing tests it to skip a
 * quad that is not ready. The global gGL and g_DeviceStateGLES must be set before a quad is built
 * or drawn.
 */
#include "Runtime/OpenGL/Core/BlitFramebufferGLES.h"

#include <string>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"

namespace
{
    // GLSL ES 1.00, which core and ES contexts both compile; without a
    // version line desktop compilers read the text as GLSL 1.10 and reject "precision".
    const char kBlitVertexShader[] =
        "#version 100\n"
        "precision mediump float;attribute vec4 vertex;\n"
        "uniform vec4 uvOffsetAndScale;\n"
        "varying vec2 texCoord;\n"
        "void main()\n"
        "{\n"
        "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
        "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n"
        "}\n";
    // The fragment text is cut where the output colour goes. The copying mode inserts "c", which
    // gives "gl_FragColor = c;", and the opaque mode inserts "vec4(c.rgb, 1.0)".
    const char kBlitFragmentShaderStart[] =
        "#version 100\n"
        "precision mediump float;varying vec2 texCoord;\n"
        "uniform sampler2D tex;\n"
        "void main()\n"
        "{\n"
        "    vec4 c = texture2D(tex, texCoord);\n"
        "    gl_FragColor = ";
    const char kBlitFragmentShaderEnd[] = ";\n}\n";

    // x, y, u, v: one triangle over the viewport, texture coordinates 0 to 1 on its visible part.
    const float kBlitVertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
    const uint16_t kBlitIndices[3] = {0, 1, 2};
}

namespace gles
{
    bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode mode)
    {
        // A built quad returns before mode is looked at, so it keeps the alpha mode of its first
        // initialization. Two modes need two quads.
        if (quad.program != 0)
            return true;
        ApiGLES& api = *gGL;
        GLuint vertex = api.CreateShader(gl::kVertexShaderStage, kBlitVertexShader);
        const std::string fragmentText =
            std::string(kBlitFragmentShaderStart) + (mode == kBlitAlphaOne ? "vec4(c.rgb, 1.0)" : "c") + kBlitFragmentShaderEnd;
        GLuint fragment = api.CreateShader(gl::kFragmentShaderStage, fragmentText.c_str());
        // The single & evaluates both operands, so the fragment shader is checked even when the
        // vertex shader has failed.
        const bool compiled = api.CheckShader(vertex) & api.CheckShader(fragment);
        if (!compiled)
        {
            api.DeleteShader(vertex);
            api.DeleteShader(fragment);
            return false;
        }
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        // An attribute binding takes effect at the next link, so it has to come before
        // LinkProgram. Slot 0 is the one BlitFramebufferImpl feeds.
        api.glBindAttribLocation(program, 0, "vertex");
        api.LinkProgram(program);
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        if (!api.CheckProgram(program))
            return false;
        // Stored once the link check has passed. After a failure the field stays 0, so a later
        // call tries again and draws do nothing meanwhile.
        quad.program = program;
        quad.texLocation = api.glGetUniformLocation(program, "tex");
        quad.uvOffsetAndScaleLocation = api.glGetUniformLocation(program, "uvOffsetAndScale");
        quad.vertexBuffer = api.CreateBuffer(gl::kArrayBuffer, sizeof(kBlitVertices), kBlitVertices, glconst::STATIC_DRAW);
        quad.indexBuffer = api.CreateBuffer(gl::kElementArrayBuffer, sizeof(kBlitIndices), kBlitIndices, glconst::STATIC_DRAW);

        DeviceStateGLES& state = *g_DeviceStateGLES;
        GfxDepthState depth;
        quad.depthState = CreateDepthState(state, depth);
        GfxStencilState stencil;
        stencil.readMask = 255;
        stencil.writeMask = 255;
        stencil.stencilFuncFront = 8;
        stencil.stencilFuncBack = 8;
        quad.stencilState = CreateStencilState(state, stencil);
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = 1;
        blend.srcBlendAlpha = 1;
        quad.blendState = CreateBlendState(state, blend);
        GfxRasterState raster;
        quad.rasterState = CreateRasterState(state, raster);
        return true;
    }

    void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad)
    {
        // Without an API object the GL names are just forgotten. The reset below clears program,
        // which lets the quad be initialized again.
        if (gGL)
        {
            gGL->DeleteProgram(quad.program);
            gGL->DeleteBuffer(quad.vertexBuffer);
            gGL->DeleteBuffer(quad.indexBuffer);
        }
        quad = BlitFramebufferDrawQuad();
    }

    void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture)
    {
        BlitFramebufferImpl(quad, device, texture, Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    }

    void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int srcX, int srcY,
                         int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight)
    {
        // Pixels become texture coordinates, so both texture sizes must be nonzero. For a 256 wide
        // texture, srcX 64 and srcWidth 128 give offset 0.25 and scale 0.5: the shader maps 0 to
        // 0.25 and 1 to 0.75, which is pixel 192.
        const float invWidth = 1.0f / static_cast<float>(textureWidth);
        const float invHeight = 1.0f / static_cast<float>(textureHeight);
        const Vector4f uv(srcX * invWidth, srcY * invHeight, srcWidth * invWidth, srcHeight * invHeight);
        // Read before the calls below change them. An active scissor would otherwise clip the
        // destination rectangle.
        const bool scissor = device.IsScissorEnabled();
        const RectInt scissorRect = device.GetScissorRect();
        const RectInt viewport = device.GetViewport();
        device.SetViewport(RectInt(dstX, dstY, dstWidth, dstHeight));
        device.DisableScissor();
        BlitFramebufferImpl(quad, device, texture, uv);
        device.SetViewport(viewport);
        if (scissor)
            device.SetScissorRect(scissorRect);
    }
}

void BlitFramebufferImpl(gles::BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture, const Vector4f& uvOffsetAndScale)
{
    if (quad.program == 0)
        return;
    ApiGLES& api = *gGL;
    DeviceStateGLES& state = *g_DeviceStateGLES;
    // glUniform calls write to the program in use, so this must come before them.
    gles::UseGLSLProgram(state, quad.program, false, 0);
    api.EnableVertexArrayAttrib(0, quad.vertexBuffer, gl::kVertexArrayAttribFloat, 4, kChannelFormatFloat, 0, nullptr);
    api.BindElementArrayBuffer(quad.indexBuffer);
    const GLESTexture* record = TextureIdMapGLES_Query(texture);
    // A texture id with no record binds texture 0 and the draw still takes place.
    gles::SetTexture(state, record ? record->texture : 0, kTexDim2D, 0, kSamplerNone);
    api.glUniform1i(quad.texLocation, 0);
    api.glUniform4fv(quad.uvOffsetAndScaleLocation, 1, &uvOffsetAndScale.x);
    // These four states are not put back afterwards, so the next draw has to set its own.
    device.SetBlendState(quad.blendState);
    device.SetDepthState(quad.depthState);
    device.SetStencilState(quad.stencilState, 0);
    device.SetRasterState(quad.rasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}
