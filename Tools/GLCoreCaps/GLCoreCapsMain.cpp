// Runs the GL core device's entry-point loading and capability detection on a
// Mesa context made off screen and prints what they found: the renderer
// report, the number of entry points loaded, the program prefixes, the limits
// (already cut to the state cache's tables), the main flags, and the texture
// and render-texture format tables as translated for this device.
//
//   vezod-glcore-caps [--context core|compat] [--level N] [-no-extensions] [-force-clamped]
//
// The level is a GL device level number (6 to 13 for the core levels; 13 by
// default). The engine options are read by the detection itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

namespace
{
    // What the tool itself takes from the command line; the engine options are not stored here.
    struct Options
    {
        bool compatibility = false;
        int level = kGfxLevelCore45;
    };

    // Returns false for anything it cannot place, and main then prints the usage. An option given
    // twice keeps its last value.
    bool ParseOptions(int argc, char** argv, Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            const char* arg = argv[i];
            // Without a following value the test fails and the word drops to the last branch,
            // which refuses it for its double dash.
            if (strcmp(arg, "--context") == 0 && i + 1 < argc)
            {
                const char* kind = argv[++i];
                if (strcmp(kind, "core") == 0)
                    options.compatibility = false;
                else if (strcmp(kind, "compat") == 0)
                    options.compatibility = true;
                else
                    return false;
            }
            else if (strcmp(arg, "--level") == 0 && i + 1 < argc)
            {
                char* end = nullptr;
                const long level = strtol(argv[++i], &end, 10);
                // The whole word has to be a number: for "12x" strtol stops at the x, so *end is
                // not the terminator and the level is refused.
                if (end == nullptr || *end != '\0' || !IsGfxLevelCore(static_cast<GfxDeviceLevelGL>(level)))
                    return false;
                options.level = static_cast<int>(level);
            }
            else if (arg[0] != '-' || arg[1] == '-')
            {
                return false;
            }
            // Other single-dash words are engine options ("-no-extensions", ...).
        }
        return true;
    }

    // A 16 x 16 pbuffer context from our context layer off screen (EGL on Mesa, no display).
    bool MakeContext(bool compatibility)
    {
        // Chosen before the first pixel format call, so that the format and the context both come
        // from the off-screen backend.
        glcontext::SetBackend(glcontext::kBackendOffscreen);
        // Names are followed by their values, except kAttrPBuffer, which stands alone; kAttrEnd
        // closes the list. A value put after kAttrPBuffer would be read as the next name.
        const int32_t attributes[] = {glcontext::kAttrColorSize, 32, glcontext::kAttrDepthSize, 24, glcontext::kAttrStencilSize, 8,
                                      glcontext::kAttrPBuffer, glcontext::kAttrOpenGLProfile,
                                      compatibility ? glcontext::kProfileLegacy : glcontext::kProfileCore32, glcontext::kAttrEnd};
        glcontext::PixelFormat* format = nullptr;
        glcontext::Context* context = nullptr;
        glcontext::Error error = glcontext::ChoosePixelFormat(attributes, &format);
        // Each step runs only if the one before succeeded, so error still holds the first failure
        // when it is printed.
        if (error == glcontext::kNoError)
        {
            error = glcontext::CreateContext(format, nullptr, 16, 16, &context);
            // Released whether or not the context could be created, as the format is not used
            // after this.
            glcontext::DestroyPixelFormat(format);
        }
        // The context pointer is not handed back: the context stays current on this thread, and
        // main picks it up through gles::GetCurrentContextHandle().
        if (error == glcontext::kNoError)
            error = glcontext::SetCurrentContext(context);
        if (error != glcontext::kNoError)
            fprintf(stderr, "vezod-glcore-caps: no GL context: %s\n", glcontext::GetErrorString(error));
        return error == glcontext::kNoError;
    }

    // Appends one column to the current row, hence the leading space and no line break. A format
    // without a GL value shows as "-"; others are padded to four digits, so 0x14 prints as 0x0014.
    void PrintHex(const char* name, GLenum value)
    {
        if (value == TranslateGLES::kInvalidEnum)
            printf(" %s=-", name);
        else
            printf(" %s=0x%04X", name, value);
    }

    // Only reads what api.Init and the detection left behind, so it has to run after them. Lines
    // starting with "#" are headings or counts; under the limits and flags each line is a name and
    // a value, and in the tables each row starts with the format's enum value.
    void PrintReport(const ApiGLES& api, const GraphicsCaps& caps)
    {
        const GraphicsCapsGLES& gles = caps.gles;
        printf("# entry points loaded: %d\n", api.GetLoadedEntryPointCount());
        printf("# prefixes:");
        for (int i = 0; i < gles.programTagCount; ++i)
            printf(" \"%s\"", gles.programTags[i]);
        printf("\n");

        printf("# limits\n");
        printf("maxTextureSize %d\nmaxCubeMapSize %d\nmaxRenderTextureSize %d\n", caps.maxTextureSize, caps.maxCubeMapSize, caps.maxRenderTextureSize);
        printf("maxTexImageUnits %d\nmaxMRTs %d\nmaxAnisoLevel %d\n", caps.maxTexImageUnits, caps.maxMRTs, caps.maxAnisoLevel);
        printf("maxVertexAttribs %d\nmaxSamples %d\nmaxUniformBufferBindings %d\nmaxUniformBlockSize %d\n", gles.maxVertexAttribs, gles.maxSamples,
               gles.maxUniformBufferBindings, gles.maxUniformBlockSize);
        printf("maxTransformFeedbackBuffers %d\nmaxShaderStorageBufferBindings %d\nmaxAtomicCounterBufferBindings %d\n", gles.maxTransformFeedbackBuffers,
               gles.maxShaderStorageBufferBindings, gles.maxAtomicCounterBufferBindings);
        printf("maxVertexUniformComponents %d\n", gles.maxVertexUniformComponents);

        printf("# flags\n");
        printf("version %d.%d\nfixedVersionString %s\nshaderCaps %d\n", gles.majorVersion, gles.minorVersion, caps.fixedVersionString.c_str(), caps.shaderCaps);
        printf("isClamped %d\ndirectStateAccess %d\ntextureSwizzleMode %d\nbufferCopyMode %d\n", gles.isClamped, gles.directStateAccess,
               gles.textureSwizzleMode, gles.bufferCopyMode);
        printf("supportsComputeShaders %d\nhasTextureStorage %d\nhasSamplerObjects %d\nhasUniformBuffer %d\nhasDebugLabel %d\n", caps.supportsComputeShaders,
               gles.hasTextureStorage, gles.hasSamplerObjects, gles.hasUniformBuffer, gles.hasDebugLabel);
        printf("hasScaledMultisampleBlit %d\nhasS3TCCompression %d\nhasTimerQuery %d\nhasBlendAdvanced %d\n", gles.hasScaledMultisampleBlit,
               caps.hasS3TCCompression, caps.hasTimerQuery, caps.hasBlendAdvanced);

        printf("# texture formats: format supported sized internal sRGB external type flags swizzle\n");
        // Runs over the translation table, whose size is a constant separate from that of the caps
        // array. A format past the end of the caps array prints 0 for supported instead of being
        // read out of bounds.
        for (int i = 0; i < TranslateGLES::kTextureFormatCount; ++i)
        {
            const FormatDescGLES& row = api.translate.GetTextureFormatGLES(static_cast<TextureFormat>(i));
            printf("%d %d", i, i < GraphicsCaps::kTextureFormatCount ? caps.supportsTextureFormat[i] : 0);
            PrintHex("sized", row.sizedFormat);
            PrintHex("internal", row.linearInternalFormat);
            PrintHex("sRGB", row.sRGBInternalFormat);
            PrintHex("external", row.externalFormat);
            PrintHex("type", row.type);
            printf(" flags=%u swizzle=%d\n", row.flags, static_cast<int>(row.swizzle));
        }
        printf("# render-texture formats: format supported random-write GL format\n");
        for (int i = 0; i < TranslateGLES::kRenderTextureFormatCount; ++i)
        {
            // The bound is tested first, so the short circuit keeps the array read in range; the
            // next line does the same for random write.
            const bool supported = i < GraphicsCaps::kRenderTextureFormatCount && caps.supportsRenderTextureFormat[i];
            const bool randomWrite = i < GraphicsCaps::kRenderTextureFormatCount && caps.supportsRandomWriteRenderTextureFormat[i];
            printf("%d %d %d", i, supported, randomWrite);
            PrintHex("gl", api.translate.GetRenderFormat(static_cast<RenderTextureFormat>(i)));
            printf("\n");
        }
    }
}

// Exits with 2 for bad options, 1 when there is no GL context and 0 once the report is printed.
int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        fprintf(stderr, "usage: vezod-glcore-caps [--context core|compat] [--level 6..13] [-no-extensions] [-force-clamped]\n");
        return 2;
    }
    // The engine's basic services come up in this order, before any engine object is made: the
    // main thread, then memory, then the registered initializations.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Has to precede api.Init, since the capability detection reads options such as -no-extensions
    // itself. The full command line is passed, including this tool's own options.
    SetupArgv(argc, argv);
    if (!MakeContext(options.compatibility))
        return 1;

    {
        // The braces end the lives of contexts and api before the final flush, so output from
        // their destructors would still be covered by it.
        ApiGLES api;
        GfxContextGLES contexts;
        printf("# renderer report (%s context, level %d)\n", options.compatibility ? "compatibility" : "core", options.level);
        // Sends the heading out before Init runs. With stdout going to a pipe or file it would
        // otherwise wait in the buffer, and could land after text written past that buffer or be
        // lost if the process died in Init.
        fflush(stdout);
        api.Init(contexts, static_cast<GfxDeviceLevelGL>(options.level));
        // Hands over the context that MakeContext left current, so that the GfxContextGLES object
        // works on it and no second one is made here.
        contexts.MakeCurrent(api, gles::GetCurrentContextHandle());
        fflush(stdout);
        PrintReport(api, gGraphicsCaps);
    }
    fflush(stdout);
    return 0;
}
