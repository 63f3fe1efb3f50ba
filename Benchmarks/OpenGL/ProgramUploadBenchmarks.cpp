// GLSL programs and texture uploads of the legacy GL device on Mesa (off
// screen), each beside its anchor in the same run:
// - ApplyGpuProgram of unchanged values (warm uniform cache: nothing reaches GL)
//   and of values that change every time, against the raw glUniform calls of
//   the same ten uniforms;
// - a 1024 x 1024 RGBA 32 upload through the device against raw glTexImage2D
//   (MB/s);
// - a 1024 x 1024 DXT1 upload through the CPU decoder (S3TC switched off in the
//   capabilities) against libsquish decoding the same blocks and glTexImage2D.
// Every upload iteration ends with glFinish; uploads are timed by the wall clock
// (the driver works in threads of its own).
#include <cstring>
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <squish.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"
#include "Runtime/OpenGL/Legacy/TextureUploadsGL.h"

namespace
{
    // The number of _V uniforms. It has to match the declarations in kBenchProgram and the names
    // listed in BenchProgram, which index the same arrays.
    constexpr int kVectors = 8;
    // Side of the square test texture in pixels. It must be a multiple of 4, because the DXT1 data
    // is counted in whole 4 x 4 blocks.
    constexpr int kUploadSize = 1024;

    // Eight vectors and two matrices, all used so that all stay active.
    const char* const kBenchProgram =
        "#version 120\n"
        "uniform vec4 _V0; uniform vec4 _V1; uniform vec4 _V2; uniform vec4 _V3;\n"
        "uniform vec4 _V4; uniform vec4 _V5; uniform vec4 _V6; uniform vec4 _V7;\n"
        "uniform mat4 _M0; uniform mat4 _M1;\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = _M0 * _M1 * gl_Vertex + _V0 + _V1 + _V2 + _V3; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = _V4 * _V5 + _V6 * _V7; }\n"
        "#endif\n";

    // Creates the device on the first call and returns the same pointer afterwards. A null result
    // is kept as well, so creation is not tried again and each benchmark skips with an error.
    GfxDeviceGL* GetDevice()
    {
        static GfxDeviceGL* device = [] {
            SetGraphicsBatchMode(true);
            GfxDeviceGL* made = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
            if (made)
                SetGfxDevice(made);
            return made;
        }();
        return device;
    }

    // Turns a uniform's name into the property name that the sheet takes as its key.
    Rizuzev::FastPropertyName BenchName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // Everything one uniform benchmark needs: the program, its parameter description, two prepared
    // value buffers and the raw uniform locations. Constructing it makes GL calls, so GetDevice
    // must have succeeded first. Each benchmark builds its own, so values cached by one program do
    // not carry over into the next run.
    struct BenchProgram
    {
        // Filled by the program's constructor. It is declared before the program, so it is
        // constructed first and destroyed last.
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgram> program;
        Rizuzev::PropertySheet sheet{kMemShader};
        Rizuzev::ShaderPassContext context;
        std::vector<uint8_t> buffers[2];
        // Locations for the raw anchor. GL reports -1 for a uniform the linker removed and ignores
        // writes to it, which would make the anchor look cheaper. That is why the shader has to
        // use all ten.
        GLint vectorLocations[kVectors] = {};
        GLint matrixLocations[2] = {};

        BenchProgram()
        {
            program.reset(new GlslGpuProgram(kBenchProgram, output));
            const char* vectorNames[kVectors] = {"_V0", "_V1", "_V2", "_V3", "_V4", "_V5", "_V6", "_V7"};
            // Two prepared buffers whose every value differs.
            for (int b = 0; b < 2; ++b)
            {
                // Each vector differs between the buffers in its first and last component. For i =
                // 2, buffer 0 holds (2, 1, 2, 3) and buffer 1 holds (3, 1, 2, 4).
                for (int i = 0; i < kVectors; ++i)
                    sheet.SetVector(BenchName(vectorNames[i]), Vector4f(i + b, 1.0f, 2.0f, 3.0f + b));
                Matrix4x4f m;
                // The x translation is 1 in the first buffer and 2 in the second, so both matrices
                // also change when the buffers alternate.
                m.SetTranslate(Vector3f(1.0f + b, 2.0f, 3.0f));
                sheet.SetMatrix(BenchName("_M0"), m);
                sheet.SetMatrix(BenchName("_M1"), m);
                if (output.params)
                {
                    // The extra byte keeps the vector non-empty even if the values take no space.
                    // Usable can therefore read an empty buffer as a sign that this step never
                    // ran.
                    buffers[b].assign(output.params->GetValuesSize() + 1, 0);
                    output.params->PrepareValues(&sheet, context, buffers[b].data(), buffers[b].data(), nullptr, nullptr);
                }
            }
            const GLuint name = program->GetGLProgram();
            for (int i = 0; i < kVectors; ++i)
                vectorLocations[i] = glGetUniformLocation(name, vectorNames[i]);
            matrixLocations[0] = glGetUniformLocation(name, "_M0");
            matrixLocations[1] = glGetUniformLocation(name, "_M1");
        }
        // Must be checked before a benchmark runs, because the timed loops dereference
        // output.params and read the buffers without testing them.
        bool Usable() const { return program->IsSupported() && output.params && !buffers[0].empty(); }
    };

    void BM_ApplyGpuProgramWarmCache(benchmark::State& state)
    {
        if (!GetDevice())
            return state.SkipWithError("no OpenGL device");
        BenchProgram bench;
        if (!bench.Usable())
            return state.SkipWithError("program not made");
        // Uniform calls write to the program in use, so it is bound before any values are applied.
        glUseProgram(bench.program->GetGLProgram());
        // This untimed call fills the uniform cache. Without it the first iteration would send all
        // ten values and would not measure the warm path.
        bench.program->ApplyGpuProgram(*bench.output.params, bench.buffers[0].data());
        for (auto _ : state)
            bench.program->ApplyGpuProgram(*bench.output.params, bench.buffers[0].data());
        // The finish comes after the loop, when timing has stopped. It drains pending work without
        // adding to the per-call figure, which covers only the CPU side.
        glFinish();
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_ApplyGpuProgramWarmCache);

    // Every value differs from what the program holds: all ten are compared and sent.
    void BM_ApplyGpuProgramChangingValues(benchmark::State& state)
    {
        if (!GetDevice())
            return state.SkipWithError("no OpenGL device");
        BenchProgram bench;
        if (!bench.Usable())
            return state.SkipWithError("program not made");
        glUseProgram(bench.program->GetGLProgram());
        int which = 0;
        for (auto _ : state)
        {
            bench.program->ApplyGpuProgram(*bench.output.params, bench.buffers[which].data());
            // Flips between 0 and 1, so two calls in a row never use the same buffer and the
            // cached values are out of date on each call.
            which ^= 1;
        }
        glFinish();
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_ApplyGpuProgramChangingValues);

    // Anchor: the same ten uniforms set with raw calls.
    void BM_RawUniforms(benchmark::State& state)
    {
        if (!GetDevice())
            return state.SkipWithError("no OpenGL device");
        BenchProgram bench;
        if (!bench.Usable())
            return state.SkipWithError("program not made");
        glUseProgram(bench.program->GetGLProgram());
        const float vector[4] = {1, 2, 3, 4};
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        for (auto _ : state)
        {
            for (int i = 0; i < kVectors; ++i)
                glUniform4fv(bench.vectorLocations[i], 1, vector);
            // GL_FALSE means the sixteen floats are taken as they lie in memory, column by column,
            // without a transpose.
            glUniformMatrix4fv(bench.matrixLocations[0], 1, GL_FALSE, matrix.GetPtr());
            glUniformMatrix4fv(bench.matrixLocations[1], 1, GL_FALSE, matrix.GetPtr());
        }
        glFinish();
        state.SetItemsProcessed(state.iterations());
    }
    BENCHMARK(BM_RawUniforms);

    // The RGBA source image, built once and shared by the device upload and its anchor. Both
    // benchmarks fetch it before their loops, so filling it is never timed.
    const std::vector<uint8_t>& Pixels()
    {
        static const std::vector<uint8_t> pixels = [] {
            std::vector<uint8_t> made(static_cast<size_t>(kUploadSize) * kUploadSize * 4);
            // The cast keeps the low byte, so the values wrap: i = 20 gives 260, stored as 4. As
            // 13 is odd, all 256 byte values appear before the pattern repeats.
            for (size_t i = 0; i < made.size(); ++i)
                made[i] = static_cast<uint8_t>(i * 13);
            return made;
        }();
        return pixels;
    }

    void BM_DeviceUploadRGBA32(benchmark::State& state)
    {
        GfxDeviceGL* device = GetDevice();
        if (!device)
            return state.SkipWithError("no OpenGL device");
        const std::vector<uint8_t>& pixels = Pixels();
        const TextureID texture = device->CreateTextureID();
        for (auto _ : state)
        {
            // The same texture is uploaded again in each iteration, so creating and deleting its
            // ID stays outside the measurement.
            device->UploadTexture2D(texture, kTexDim2D, pixels.data(), static_cast<int>(pixels.size()), kUploadSize, kUploadSize, kTexFormatRGBA32, 1,
                                    kTextureUploadReallocateGL, kTexUsageDefault, kTexColorSpaceLinear);
            glFinish();
        }
        device->DeleteTexture(texture);
        // Four bytes per pixel make 4,194,304 bytes per iteration.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    }
    BENCHMARK(BM_DeviceUploadRGBA32)->Unit(benchmark::kMillisecond)->UseRealTime();

    // Anchor: glTexImage2D of the same pixels.
    void BM_RawTexImage2D(benchmark::State& state)
    {
        GfxDeviceGL* device = GetDevice();
        if (!device)
            return state.SkipWithError("no OpenGL device");
        // The anchor binds a texture and changes the unpack alignment behind the device's back.
        // Invalidating before and after keeps the device from relying on state that no longer
        // holds.
        device->InvalidateState();
        const std::vector<uint8_t>& pixels = Pixels();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // An alignment of 1 says that rows follow each other without padding, as they do in the
        // pixel vector.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (auto _ : state)
        {
            // glTexImage2D respecifies the whole level each time, so the anchor includes storage
            // allocation as well as the copy.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSize, kUploadSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glFinish();
        }
        glDeleteTextures(1, &texture);
        device->InvalidateState();
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    }
    BENCHMARK(BM_RawTexImage2D)->Unit(benchmark::kMillisecond)->UseRealTime();

    const std::vector<uint8_t>& Dxt1Blocks()
    {
        static const std::vector<uint8_t> blocks = [] {
            // 1024 / 4 gives 256 blocks along each side, or 65,536 in all. At 8 bytes per DXT1
            // block that is 524,288 bytes.
            const size_t count = static_cast<size_t>(kUploadSize / 4) * (kUploadSize / 4);
            std::vector<uint8_t> made(count * 8);
            // Adding the block index i >> 3 makes neighbouring blocks differ: the first bytes of
            // blocks 0, 1 and 2 are 0, 233 and 210 after wrapping. The sequence repeats after 256
            // blocks, which is one row of blocks.
            for (size_t i = 0; i < made.size(); ++i)
                made[i] = static_cast<uint8_t>(i * 29 + (i >> 3));
            return made;
        }();
        return blocks;
    }

    void BM_DeviceUploadDXT1OnTheCPU(benchmark::State& state)
    {
        GfxDeviceGL* device = GetDevice();
        if (!device)
            return state.SkipWithError("no OpenGL device");
        // The capability flag is global, so its old value is kept and put back after the loop.
        // Otherwise later benchmarks in this binary would also run without S3TC.
        const bool saved = gGraphicsCaps.hasS3TCCompression;
        gGraphicsCaps.hasS3TCCompression = false;
        const std::vector<uint8_t>& blocks = Dxt1Blocks();
        const TextureID texture = device->CreateTextureID();
        for (auto _ : state)
        {
            device->UploadTexture2D(texture, kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), kUploadSize, kUploadSize, kTexFormatDXT1, 1,
                                    kTextureUploadReallocateGL, kTexUsageDefault, kTexColorSpaceLinear);
            glFinish();
        }
        device->DeleteTexture(texture);
        gGraphicsCaps.hasS3TCCompression = saved;
        // The rate counts decoded RGBA pixels, 4,194,304 bytes, and not the 524,288 compressed
        // bytes passed in. The anchor counts the same way, so the two MB/s figures can be compared
        // directly.
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kUploadSize) * kUploadSize * 4);
    }
    BENCHMARK(BM_DeviceUploadDXT1OnTheCPU)->Unit(benchmark::kMillisecond)->UseRealTime();

    // Anchor: libsquish decodes the blocks, glTexImage2D uploads the pixels.
    void BM_SquishDecodeAndTexImage2D(benchmark::State& state)
    {
        GfxDeviceGL* device = GetDevice();
        if (!device)
            return state.SkipWithError("no OpenGL device");
        device->InvalidateState();
        const std::vector<uint8_t>& blocks = Dxt1Blocks();
        // The decode target is allocated once before the loop, so the anchor times decoding and
        // upload but no memory allocation.
        std::vector<uint8_t> pixels(static_cast<size_t>(kUploadSize) * kUploadSize * 4);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (auto _ : state)
        {
            squish::DecompressImage(pixels.data(), kUploadSize, kUploadSize, blocks.data(), squish::kDxt1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSize, kUploadSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glFinish();
        }
        glDeleteTextures(1, &texture);
        device->InvalidateState();
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
    }
    BENCHMARK(BM_SquishDecodeAndTexImage2D)->Unit(benchmark::kMillisecond)->UseRealTime();
}
