// Off-screen contexts over EGL on Mesa's surfaceless platform: no X server or
// GPU device node is needed. Each context renders into a pbuffer of its own,
// so the default framebuffer exists and reads back like a window's.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "External/GLContext/GLContextInternal.h"

namespace glcontext
{
    namespace egl
    {
        namespace
        {
            // Held while the display is opened in OpenDisplay and closed in Shutdown, so two
            // threads preparing at once can't both run the initialization.
            std::mutex s_Lock;
            // One display shared by all contexts here. EGL_NO_DISPLAY means not opened yet, or
            // closed again by Shutdown.
            EGLDisplay s_Display = EGL_NO_DISPLAY;

            // eglGetError also resets the calling thread's error, so this must run straight after
            // the failing call and only once per failure. With "initialize" and code 0x3001 the
            // text is "initialize: EGL error 0x3001"; anything beyond 95 characters is cut off.
            std::string EGLReason(const char* what)
            {
                char text[96];
                snprintf(text, sizeof(text), "%s: EGL error 0x%04X", what, static_cast<unsigned>(eglGetError()));
                return text;
            }

            bool HasClientExtension(const char* name)
            {
                // Querying with EGL_NO_DISPLAY asks for client extensions, which are known before
                // any display exists. An EGL without that feature returns null, which counts as
                // the extension being absent.
                const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
                return extensions && strstr(extensions, name) != nullptr;
            }

            Error OpenDisplay()
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                if (s_Display != EGL_NO_DISPLAY)
                    return kNoError;
                if (!HasClientExtension("EGL_MESA_platform_surfaceless"))
                    return Fail(kBadDisplay, "EGL has no surfaceless platform");
                EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                if (display == EGL_NO_DISPLAY)
                    return Fail(kBadDisplay, EGLReason("surfaceless display"));
                EGLint major = 0, minor = 0;
                if (!eglInitialize(display, &major, &minor))
                    return Fail(kBadDisplay, EGLReason("initialize"));
                // Stored only after eglInitialize succeeds, so a failed attempt leaves
                // EGL_NO_DISPLAY behind and the next Prepare tries again from the start.
                s_Display = display;
                return kNoError;
            }

            // Sizes in the attribute list are minimums, and EGL sorts larger color depths first,
            // so the single config taken may have more bits than were asked for.
            bool ChooseConfig(const PixelFormat& format, int samples, EGLConfig* config)
            {
                // 16 color bits ask for 5/6/5 without alpha, 24 for 8/8/8 without alpha and 32 for
                // 8/8/8/8. A value of 8 or less, 0 included, falls back to 8/8/8.
                const bool lowColor = format.colorBits > 8 && format.colorBits <= 16;
                const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                             EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                             EGL_RED_SIZE, lowColor ? 5 : 8,
                                             EGL_GREEN_SIZE, lowColor ? 6 : 8,
                                             EGL_BLUE_SIZE, lowColor ? 5 : 8,
                                             EGL_ALPHA_SIZE, format.colorBits >= 32 ? 8 : 0,
                                             EGL_DEPTH_SIZE, format.depthBits,
                                             EGL_STENCIL_SIZE, format.stencilBits,
                                             EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0,
                                             EGL_SAMPLES, samples,
                                             EGL_NONE};
                EGLint count = 0;
                // eglChooseConfig also succeeds when nothing matches, so the count has to be
                // checked as well.
                return eglChooseConfig(s_Display, attributes, config, 1, &count) && count > 0;
            }
        }

        // Must succeed before Create, which uses the config stored in format here and the display
        // opened on the way.
        Error Prepare(PixelFormat& format)
        {
            const Error error = OpenDisplay();
            if (error != kNoError)
                return error;
            // Fewer samples are tried down to none when the platform has no
            // multisampled configs; the caller reads back what it got.
            for (int samples = format.samples;; samples = samples > 2 ? samples / 2 : 0)
            {
                // A request for 8 samples tries 8, 4, 2 and then 0; one for 6 tries 6, 3, 1 and 0.
                EGLConfig config = nullptr;
                if (ChooseConfig(format, samples, &config))
                {
                    format.eglConfig = config;
                    format.eglConfigSamples = samples;
                    return kNoError;
                }
                // Zero is the last try: the loop's step maps 0 to 0 again and would never end
                // without this break.
                if (samples == 0)
                    break;
            }
            return Fail(kBadPixelFormat, EGLReason("no matching config"));
        }

        Error Create(const PixelFormat& format, Context* share, Context& context)
        {
            // eglCreateContext makes a context for the calling thread's bound API, which is OpenGL
            // ES by default, while the config was chosen for desktop OpenGL.
            if (!eglBindAPI(EGL_OPENGL_API))
                return Fail(kBadContext, EGLReason("bind OpenGL"));
            // With no version requested, the driver picks one compatible with OpenGL 1.0; only
            // kProfileCore32 asks for 3.2 core.
            const EGLint legacy[] = {EGL_NONE};
            const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
            EGLContext shareContext = share ? static_cast<EGLContext>(share->eglContext) : EGL_NO_CONTEXT;
            EGLConfig config = static_cast<EGLConfig>(format.eglConfig);
            EGLContext made = eglCreateContext(s_Display, config, shareContext, format.profile == kProfileCore32 ? core : legacy);
            if (made == EGL_NO_CONTEXT)
                return Fail(kBadContext, EGLReason("create context"));
            // The pbuffer takes its size from the context, so width and height must be set before
            // this call.
            const EGLint surfaceAttributes[] = {EGL_WIDTH, context.width, EGL_HEIGHT, context.height, EGL_NONE};
            EGLSurface surface = eglCreatePbufferSurface(s_Display, config, surfaceAttributes);
            if (surface == EGL_NO_SURFACE)
            {
                // The reason is read before eglDestroyContext, which would replace the pbuffer's
                // error code with its own result.
                const Error error = Fail(kBadDrawable, EGLReason("create pbuffer"));
                eglDestroyContext(s_Display, made);
                return error;
            }
            // The config may hold more samples than requested, so the actual number is read back;
            // if the query fails, 0 is reported.
            EGLint samples = 0;
            if (!eglGetConfigAttrib(s_Display, config, EGL_SAMPLES, &samples))
                samples = 0;
            // The context is filled in only once both handles exist, so a failed Create leaves it
            // unchanged with nothing to release.
            context.eglContext = made;
            context.eglSurface = surface;
            context.samples = samples;
            return kNoError;
        }

        void Destroy(Context& context)
        {
            if (context.eglSurface)
                eglDestroySurface(s_Display, static_cast<EGLSurface>(context.eglSurface));
            if (context.eglContext)
                eglDestroyContext(s_Display, static_cast<EGLContext>(context.eglContext));
            // Clearing the handles makes a second Destroy do nothing. EGL puts off the real
            // deletion of a context or surface that is still current until it is released.
            context.eglSurface = nullptr;
            context.eglContext = nullptr;
        }

        // Null releases whatever the calling thread has current. Without a display nothing can be
        // bound, so a release then counts as success while a real context is an error.
        Error MakeCurrent(Context* context)
        {
            if (s_Display == EGL_NO_DISPLAY)
                return context ? Fail(kBadDisplay, "no EGL display") : kNoError;
            // The bound API is per thread: a render thread starts without one.
            if (!eglBindAPI(EGL_OPENGL_API))
                return Fail(kBadContext, EGLReason("bind OpenGL"));
            EGLBoolean ok;
            if (context)
            {
                EGLSurface surface = static_cast<EGLSurface>(context->eglSurface);
                // The same pbuffer serves for drawing and reading, so glReadPixels on the default
                // framebuffer returns what was rendered there.
                ok = eglMakeCurrent(s_Display, surface, surface, static_cast<EGLContext>(context->eglContext));
            }
            else
                ok = eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            return ok ? kNoError : Fail(kBadContext, EGLReason("make current"));
        }

        Error SetSwapInterval(Context& context, int interval)
        {
            // A pbuffer is never presented: the interval is only remembered.
            (void)context;
            (void)interval;
            return kNoError;
        }

        Error Flush(Context& context)
        {
            // Presenting a pbuffer has no effect.
            (void)context;
            return kNoError;
        }

        // A non-null result doesn't prove that the function is supported, since EGL may return a
        // stub for an unknown name; check the GL version or extensions too.
        void* GetProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

        void Shutdown()
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            if (s_Display == EGL_NO_DISPLAY)
                return;
            // This releases only the calling thread's context. One current on another thread
            // outlives eglTerminate until that thread lets go of it.
            eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            PinLoadedLibrariesForLeakChecks();
            eglTerminate(s_Display);
            // Back to the unopened state, so a later Prepare opens and initializes the display
            // anew.
            s_Display = EGL_NO_DISPLAY;
        }
    }
}
