// The GL core device's layer to GL on Mesa off screen, each beside its anchor
// in the same run:
// - 1,000 bind and enable requests of which 90% repeat what is already bound,
//   through the state cache, against sending every request to GL;
// - ApiGLES::Init (loading, capability detection, tables, render-texture
//   trials) against looking the same number of entry points up directly;
// - QueryExtension, which reads the command line again on every call, against
//   the same search of the driver's list without that check.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"

namespace
{
    constexpr GLenum kTexture2D = 0x0DE1;
    constexpr GLenum kArrayBuffer = 0x8892;
    constexpr GLenum kBlend = 0x0BE2;
    constexpr GLenum kTexture0 = 0x84C0;
    constexpr GLenum kExtensions = 0x1F03;
    constexpr GLenum kNumExtensions = 0x821D;

    struct Setup
    {
        ApiGLES* api = nullptr;
        GfxContextGLES* contexts = nullptr;
        std::vector<GLuint> textures;
        std::vector<GLuint> buffers;
        std::vector<GLuint> programs;
    };

    bool MakeContext()
    {
        glcontext::SetBackend(glcontext::kBackendOffscreen);
        const int32_t attributes[] = {glcontext::kAttrColorSize, 32, glcontext::kAttrPBuffer, glcontext::kAttrOpenGLProfile, glcontext::kProfileCore32,
                                      glcontext::kAttrEnd};
        glcontext::PixelFormat* format = nullptr;
        glcontext::Context* context = nullptr;
        if (glcontext::ChoosePixelFormat(attributes, &format) != glcontext::kNoError)
            return false;
        const glcontext::Error error = glcontext::CreateContext(format, nullptr, 16, 16, &context);
        glcontext::DestroyPixelFormat(format);
        return error == glcontext::kNoError && glcontext::SetCurrentContext(context) == glcontext::kNoError;
    }

    Setup& GetSetup()
    {
        static Setup setup = [] {
            Setup made;
            if (!MakeContext())
                return made;
            made.api = new ApiGLES();
            made.contexts = new GfxContextGLES();
            made.api->Init(*made.contexts, kGfxLevelCore45);
            made.contexts->MakeCurrent(*made.api, gles::GetCurrentContextHandle());
            for (int i = 0; i < 8; ++i)
            {
                made.textures.push_back(made.api->CreateTexture(kTexDim2D, 1, static_cast<TextureFormat>(4), false, 1, 4, 4, 1, false));
                made.buffers.push_back(made.api->CreateBuffer(gl::kArrayBuffer, 64, nullptr, 0x88E4));
                made.programs.push_back(made.api->CreateProgram());
            }
            return made;
        }();
        return setup;
    }

    // One request: a texture on a unit, an array buffer, a program, or blending on or off.
    struct Request
    {
        int kind;
        int unit;
        int index;
    };

    // 1,000 requests; each repeats the previous request of its kind nine times out of ten.
    const std::vector<Request>& Requests()
    {
        static const std::vector<Request> requests = [] {
            std::vector<Request> made;
            uint32_t seed = 12345;
            auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
            Request last[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
            for (int i = 0; i < 1000; ++i)
            {
                const int kind = static_cast<int>(next() % 4);
                Request request = last[kind];
                if (next() % 10 == 0)
                {
                    request.unit = static_cast<int>(next() % 4);
                    request.index = static_cast<int>(next() % 8);
                }
                made.push_back(request);
                last[kind] = request;
            }
            return made;
        }();
        return requests;
    }

    void CachedBinds(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        ApiGLES& api = *setup.api;
        const std::vector<Request>& requests = Requests();
        for (auto _ : state)
        {
            for (const Request& r : requests)
            {
                switch (r.kind)
                {
                case 0: api.BindTexture(r.unit, setup.textures[r.index], kTexDim2D); break;
                case 1: api.BindArrayBuffer(setup.buffers[r.index]); break;
                case 2: api.BindProgram(setup.programs[r.index], false); break;
                default:
                    if (r.index & 1)
                        api.Enable(gl::kBlend);
                    else
                        api.Disable(gl::kBlend);
                    break;
                }
            }
            api.glFinish();
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(requests.size()));
    }
    BENCHMARK(CachedBinds);

    // The anchor: the same requests, every one sent to GL.
    void RawBinds(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        ApiGLES& api = *setup.api;
        const std::vector<Request>& requests = Requests();
        for (auto _ : state)
        {
            for (const Request& r : requests)
            {
                switch (r.kind)
                {
                case 0:
                    api.glActiveTexture(kTexture0 + static_cast<GLenum>(r.unit));
                    api.glBindTexture(kTexture2D, setup.textures[r.index]);
                    break;
                case 1: api.glBindBuffer(kArrayBuffer, setup.buffers[r.index]); break;
                case 2: api.glUseProgram(setup.programs[r.index]); break;
                default:
                    if (r.index & 1)
                        api.glEnable(kBlend);
                    else
                        api.glDisable(kBlend);
                    break;
                }
            }
            api.glFinish();
        }
        // The raw calls left GL in a state the cache does not know.
        setup.contexts->MakeCurrent(api, gles::GetCurrentContextHandle());
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(requests.size()));
    }
    BENCHMARK(RawBinds);

    void Init(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        const GraphicsCaps saved = gGraphicsCaps;
        for (auto _ : state)
        {
            ApiGLES api;
            GfxContextGLES contexts;
            api.Init(contexts, kGfxLevelCore45);
            benchmark::DoNotOptimize(api.GetLoadedEntryPointCount());
        }
        gGraphicsCaps = saved;
        // The other benchmarks' API is the current one again.
        setup.api->Init(*setup.contexts, kGfxLevelCore45);
        setup.contexts->MakeCurrent(*setup.api, gles::GetCurrentContextHandle());
    }
    BENCHMARK(Init)->Unit(benchmark::kMicrosecond);

    // The anchor: as many direct look-ups as Init loads entry points, over a few real names.
    void RawEntryPointLookups(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        const char* const names[] = {"glBindTexture", "glBindBuffer", "glUseProgram", "glEnable", "glDrawArrays", "glTexStorage2D", "glCreateTextures"};
        const int count = setup.api->GetLoadedEntryPointCount();
        for (auto _ : state)
        {
            for (int i = 0; i < count; ++i)
                benchmark::DoNotOptimize(glcontext::GetProcAddress(names[i % 7]));
        }
    }
    BENCHMARK(RawEntryPointLookups)->Unit(benchmark::kMicrosecond);

    // Arg 0: a name near the end of Mesa's list; arg 1: a name it does not have.
    const char* ExtensionName(int which) { return which == 0 ? "GL_KHR_texture_compression_astc_ldr" : "GL_VEZOD_no_such_extension"; }

    void QueryExtension(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        const char* name = ExtensionName(static_cast<int>(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(setup.api->QueryExtension(name));
    }
    BENCHMARK(QueryExtension)->Arg(0)->Arg(1);

    // The anchor: the same search of the driver's list, without the command-line check.
    void DriverListSearch(benchmark::State& state)
    {
        Setup& setup = GetSetup();
        if (!setup.api)
        {
            state.SkipWithError("no GL core context");
            return;
        }
        ApiGLES& api = *setup.api;
        const char* name = ExtensionName(static_cast<int>(state.range(0)));
        for (auto _ : state)
        {
            GLint count = 0;
            api.glGetIntegerv(kNumExtensions, &count);
            bool found = false;
            for (GLint i = 0; i < count && !found; ++i)
                found = strcmp(reinterpret_cast<const char*>(api.glGetStringi(kExtensions, static_cast<GLuint>(i))), name) == 0;
            benchmark::DoNotOptimize(found);
        }
    }
    BENCHMARK(DriverListSearch)->Arg(0)->Arg(1);
}
