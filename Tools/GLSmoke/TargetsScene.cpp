/*
 * Runs the same five render-target steps twice, once through the device interface and once with
 * plain GL calls, and stores the results under the same names and indices so that the caller can
 * compare them byte for byte. Nothing but clears, scissored clears, a resolve and a copy makes the
 * pixels, so no shader or geometry is involved. Each step binds its target, fills it and reads it
 * back. The last step copies from the colour target of step 2, which must therefore keep its
 * content until then.
 */
#include "Tools/GLSmoke/TargetsScene.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/Textures/Image/ImageReference.h"

namespace
{
    const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);
    const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
    const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
    const ColorRGBAf kYellow(1.0f, 1.0f, 0.0f, 1.0f);
    const ColorRGBAf kMagenta(1.0f, 0.0f, 1.0f, 1.0f);
    // Half falls between two 8-bit values (127.5), so its stored byte depends on rounding, unlike
    // the other colours' 0 and 255.
    const ColorRGBAf kGrey(0.5f, 0.5f, 0.5f, 1.0f);
    // The order is that of the image indices in both functions; the names also end up in the PNG
    // file names.
    const char* const kStepNames[] = {"back-buffer", "color-depth", "mrt", "msaa-resolve", "grab"};

    // The position in the list becomes the colour target's index. A default handle as depth means
    // that no depth surface is bound.
    void Targets(GfxDevice& device, std::initializer_list<RenderSurfaceHandle> colors, RenderSurfaceHandle depth)
    {
        GfxRenderTargetSetup setup;
        int i = 0;
        for (RenderSurfaceHandle color : colors)
            setup.color[i++] = color;
        setup.colorCount = i;
        setup.depth = depth;
        device.SetRenderTargets(setup);
    }

    // Reads whichever target is bound, so callers bind the wanted one first. The buffer is zeroed
    // beforehand, so a failed read cannot show an earlier image.
    bool ReadTarget(GfxDevice& device, int size, std::vector<uint8_t>& pixels)
    {
        pixels.assign(static_cast<size_t>(size) * size * 4, 0);
        ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        return device.ReadbackImage(image, 0, 0, size, size, 0, 0);
    }

    // The lower left quarter of a target cleared green over red.
    void ClearQuartered(GfxDevice& device, int size)
    {
        device.SetViewport(RectInt(0, 0, size, size));
        device.Clear(kGfxClearAll, kRed, 1.0f, 0);
        device.SetScissorRect(RectInt(0, 0, size / 2, size / 2));
        // Clears colour only and leaves the depth from the first clear. With size 128 green covers
        // x and y from 0 to 63.
        device.Clear(kGfxClearColor, kGreen, 1.0f, 0);
        // Left on, the scissor would cut the clears of the later steps to this quarter.
        device.DisableScissor();
    }
}

namespace glsmoke
{
    // Carries on after a failed read and returns the combined result; all five entries exist from
    // the start, so the indices stay valid.
    bool DrawTargetsScene(GfxDevice& device, int size, TargetImages& out)
    {
        bool ok = true;
        out.names.assign(kStepNames, kStepNames + 5);
        out.images.assign(5, std::vector<uint8_t>());
        const RenderTextureFormat rgba = static_cast<RenderTextureFormat>(0);
        RenderSurfaceHandle backColor(device.GetBackBufferColorSurface());
        RenderSurfaceHandle backDepth(device.GetBackBufferDepthSurface());

        // 1. The back buffer.
        device.BeginFrame();
        Targets(device, {backColor}, backDepth);
        device.SetViewport(RectInt(0, 0, size, size));
        device.Clear(kGfxClearAll, kBlue, 1.0f, 0);
        out.images[0].assign(static_cast<size_t>(size) * size * 4, 0);
        // This step reads through CaptureScreenshot and the others through ReadbackImage, so both
        // ways of reading are exercised.
        ok = device.CaptureScreenshot(0, 0, size, size, out.images[0].data()) && ok;

        // 2. Colour and depth.
        RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, rgba, 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(device.CreateTextureID(), size, size, 1, kTexDim2D, kDepthFormat24, 0);
        Targets(device, {color}, depth);
        ClearQuartered(device, size);
        ok = ReadTarget(device, size, out.images[1]) && ok;
        std::vector<float> floats(static_cast<size_t>(size) * size * 4, 0.0f);
        // Four floats of 4 bytes make 16 bytes a pixel, hence the row size. The first pixel is the
        // lower left one, green, so floatPixel becomes 0, 1, 0, 1.
        ImageReference floatImage(size, size, size * 16, kTexFormatRGBAFloat, floats.data());
        ok = device.ReadbackImage(floatImage, 0, 0, size, size, 0, 0) && ok;
        for (int i = 0; i < 4; ++i)
            out.floatPixel[i] = floats[i];

        // 3. Two colour targets at once; the second is read.
        RenderSurfaceHandle first = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, rgba, 0);
        RenderSurfaceHandle second = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, rgba, 0);
        // Both targets are bound for a single clear. Were only the first one reached, the second
        // would not show yellow.
        Targets(device, {first, second}, RenderSurfaceHandle());
        device.SetViewport(RectInt(0, 0, size, size));
        device.Clear(kGfxClearColor, kYellow, 1.0f, 0);
        // Bound again on its own, the second texture becomes colour target 0, the one ReadTarget
        // reads.
        Targets(device, {second}, RenderSurfaceHandle());
        ok = ReadTarget(device, size, out.images[2]) && ok;

        // 4. Four samples resolved into a texture.
        RenderSurfaceHandle msaa = device.CreateRenderColorSurface(TextureID(), size, size, 4, 1, kTexDim2D, rgba, 0);
        // The four-sample surface is not read itself; its content reaches the image through this
        // single-sample one.
        RenderSurfaceHandle resolved = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, rgba, 0);
        Targets(device, {msaa}, RenderSurfaceHandle());
        device.SetViewport(RectInt(0, 0, size, size));
        device.Clear(kGfxClearColor, kMagenta, 1.0f, 0);
        // Right half only: with size 128 grey covers x from 64 to 127 and magenta stays on the
        // left.
        device.SetScissorRect(RectInt(size / 2, 0, size / 2, size));
        device.Clear(kGfxClearColor, kGrey, 1.0f, 0);
        device.DisableScissor();
        device.ResolveColorSurface(msaa, resolved);
        Targets(device, {resolved}, RenderSurfaceHandle());
        ok = ReadTarget(device, size, out.images[3]) && ok;

        // 5. A grab of the middle of the colour target into a texture of its own.
        RenderSurfaceHandle grabbed = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, rgba, 0);
        Targets(device, {grabbed}, RenderSurfaceHandle());
        device.SetViewport(RectInt(0, 0, size, size));
        // Gives the pixels outside the grabbed area a known colour.
        device.Clear(kGfxClearColor, kBlue, 1.0f, 0);
        // The grab copies from the bound target, so the colour target of step 2 must be bound
        // again, with its quarters untouched since.
        Targets(device, {color}, depth);
        // Takes position and then extent: with size 128, 64 x 64 pixels from (32, 32), which land
        // in the lower left corner of the texture.
        device.GrabIntoRenderTexture(grabbed, RenderSurfaceHandle(), size / 4, size / 4, size / 2, size / 2);
        Targets(device, {grabbed}, RenderSurfaceHandle());
        ok = ReadTarget(device, size, out.images[4]) && ok;

        // The back buffer is bound before the surfaces are destroyed, so none of them goes while
        // still a target.
        Targets(device, {backColor}, backDepth);
        device.EndFrame();
        for (RenderSurfaceHandle* surface : {&color, &depth, &first, &second, &msaa, &resolved, &grabbed})
            device.DestroyRenderSurface(*surface);
        return ok;
    }

    // Needs the context of gl to be current and changes its state directly, so a device sharing
    // the context must drop its remembered state afterwards. The steps and rectangles follow
    // DrawTargetsScene; a change to one has to be made in the other, or the comparison fails.
    bool DrawTargetsSceneRawGL(ApiGLES& gl, int size, TargetImages& out)
    {
        out.names.assign(kStepNames, kStepNames + 5);
        out.images.assign(5, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0));
        auto texture2D = [&](GLenum format) {
            GLuint texture = 0;
            gl.glGenTextures(1, &texture);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
            gl.glTexStorage2D(GL_TEXTURE_2D, 1, format, size, size);
            return texture;
        };
        // Leaves the new framebuffer bound for both drawing and reading, so the clear after a call
        // goes into it.
        auto framebuffer = [&](std::initializer_list<GLuint> colors, GLuint depthTexture, GLuint colorRenderbuffer) {
            GLuint name = 0;
            gl.glGenFramebuffers(1, &name);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, name);
            // Room for two attachments, the most that a call below passes.
            GLenum buffers[2];
            int i = 0;
            for (GLuint color : colors)
            {
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, color, 0);
                buffers[i] = GL_COLOR_ATTACHMENT0 + i;
                ++i;
            }
            // The renderbuffer takes attachment 0 as well, so it goes with an empty colour list.
            if (colorRenderbuffer)
            {
                gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
                buffers[i++] = GL_COLOR_ATTACHMENT0;
            }
            if (depthTexture)
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
            // A new framebuffer draws to attachment 0 alone; without this call the second target
            // would miss the clear.
            gl.glDrawBuffers(i, buffers);
            return name;
        };
        auto clear = [&](const ColorRGBAf& c) {
            gl.glClearColor(c.r, c.g, c.b, c.a);
            gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        };
        // Changes the read binding only; the draw binding stays as it was.
        auto read = [&](GLuint name, std::vector<uint8_t>& pixels) {
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
            gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        };
        // The scissor and the colour, depth and stencil masks all limit glClear, and the device
        // may have left them in other settings.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_BLEND);
        gl.glColorMask(1, 1, 1, 1);
        gl.glDepthMask(1);
        gl.glStencilMask(0xFF);
        gl.glViewport(0, 0, size, size);

        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        clear(kBlue);
        read(0, out.images[0]);

        const GLuint color = texture2D(GL_RGBA8);
        const GLuint depth = texture2D(GL_DEPTH24_STENCIL8);
        const GLuint colorFramebuffer = framebuffer({color}, depth, 0);
        clear(kRed);
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(0, 0, size / 2, size / 2);
        gl.glClearColor(0, 1, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
        read(colorFramebuffer, out.images[1]);
        float pixel[4] = {};
        // The read above left colorFramebuffer bound for reading, so this takes its lower left
        // pixel.
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
        for (int i = 0; i < 4; ++i)
            out.floatPixel[i] = pixel[i];

        const GLuint first = texture2D(GL_RGBA8);
        const GLuint second = texture2D(GL_RGBA8);
        framebuffer({first, second}, 0, 0);
        gl.glClearColor(1, 1, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        // Wrapped in a framebuffer of its own, the second texture is attachment 0, which
        // glReadPixels reads by default.
        read(framebuffer({second}, 0, 0), out.images[2]);

        GLuint renderbuffer = 0;
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, size, size);
        const GLuint msaaFramebuffer = framebuffer({}, 0, renderbuffer);
        gl.glClearColor(1, 0, 1, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(size / 2, 0, size / 2, size);
        gl.glClearColor(0.5f, 0.5f, 0.5f, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
        const GLuint resolved = texture2D(GL_RGBA8);
        const GLuint resolvedFramebuffer = framebuffer({resolved}, 0, 0);
        // glReadPixels cannot read a multisampled framebuffer, so the blit resolves it first.
        // Making the resolved framebuffer moved the read binding there, and it has to go back to
        // the source. Both rectangles are equal because a multisampled blit may not scale.
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFramebuffer);
        gl.glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        read(resolvedFramebuffer, out.images[3]);

        const GLuint grabbed = texture2D(GL_RGBA8);
        const GLuint grabbedFramebuffer = framebuffer({grabbed}, 0, 0);
        gl.glClearColor(0, 0, 1, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, colorFramebuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, grabbedFramebuffer);
        // Takes corners, not extents: with size 128, (32, 32) to (96, 96) goes to (0, 0) to (64,
        // 64), the same area as the device's grab.
        gl.glBlitFramebuffer(size / 4, size / 4, size * 3 / 4, size * 3 / 4, 0, 0, size / 2, size / 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        read(grabbedFramebuffer, out.images[4]);

        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // GL keeps an error until it is asked for, so one query at the end covers all the calls
        // above; an error still pending from before them counts too.
        const GLenum error = gl.glGetError();
        return error == GL_NO_ERROR;
    }
}
