// PrepareValues of a typical lit program against its anchor, memcpy of a buffer
// of the same size (what recording a draw would cost with values already packed).
// The program reads 8 vectors (2 of them floats), 3 matrices, 2 textures and a
// built-in vector; the material sheet holds half of the values, the global sheet
// the rest, so both searches run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
    // Sheet values are stored under names built here from the same strings the parameters are
    // registered with, which is how the two are matched.
    Rizuzev::FastPropertyName Name(const std::string& text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text.c_str());
        return name;
    }

    // Both benchmarks build this after SetGfxDevice and let it go out of scope before the device
    // is cleared.
    struct TypicalProgram
    {
        GpuProgramParameters params;
        Rizuzev::PropertySheet material{kMemShader};
        Rizuzev::ShaderPassContext context;

        TypicalProgram()
        {
            Matrix4x4f m;
            m.SetIdentity();
            for (int i = 0; i < 8; ++i)
            {
                const std::string name = "_BenchVector" + std::to_string(i);
                // Vectors take indices 0 to 7, matrices 10 to 12 and the built-in vector 20, so
                // these ranges never overlap; the first two vectors have one component, the others
                // four.
                params.AddVectorParam(i, kShaderParamFloat, i < 2 ? 1 : 4, name.c_str(), -1, nullptr);
                // Odd vectors go to the material and even ones to the context's sheet:
                // _BenchVector1 is a float in the material, _BenchVector2 a four-component vector
                // in the context. Matrices and textures all go to the material.
                Rizuzev::PropertySheet& sheet = i % 2 ? material : context.GetProperties();
                if (i < 2)
                    sheet.SetFloat(Name(name), 0.5f);
                else
                    sheet.SetVector(Name(name), Vector4f(1, 2, 3, 4));
            }
            for (int i = 0; i < 3; ++i)
            {
                const std::string name = "_BenchMatrix" + std::to_string(i);
                params.AddMatrixParam(10 + i, kShaderParamFloat, name.c_str(), 4, 4, -1, nullptr);
                material.SetMatrix(Name(name), m);
            }
            // Neither sheet is given a value for this name here.
            params.AddVectorParam(20, kShaderParamFloat, 4, "_ProjectionParams", -1, nullptr);
            for (int i = 0; i < 2; ++i)
            {
                const std::string name = "_BenchTex" + std::to_string(i);
                params.AddTextureParam(i, -1, name.c_str(), kTexDim2D, nullptr);
                material.SetRectTextureID(Name(name), TextureID(100 + i), 16, 16, 1.0f / 16, 1.0f / 16, 1, 1);
            }
            // Comes after the last Add call; the benchmarks read GetValuesSize only once this has
            // run.
            params.MakeReady();
        }
    };

    void PrepareValues(benchmark::State& state)
    {
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        {
            // The inner scope destroys the program and buffer while the device is still set.
            // Building them outside the loop keeps set-up out of the timing.
            TypicalProgram program;
            std::vector<uint8_t> buffer(program.params.GetValuesSize());
            for (auto _ : state)
            {
                // The sheets stay unchanged between iterations, so each pass repeats the same
                // lookups and writes into the same buffer.
                program.params.PrepareValues(&program.material, program.context, buffer.data(), buffer.data(), nullptr, nullptr);
                benchmark::DoNotOptimize(buffer.data());
            }
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
            state.counters["bytes"] = static_cast<double>(buffer.size());
        }
        SetGfxDevice(nullptr);
    }

    void MemcpyEqualBuffer(benchmark::State& state)
    {
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        {
            TypicalProgram program;
            // The program is built only for its size, so both benchmarks handle equal byte counts.
            // The source must be declared first, as the buffer takes its size from it.
            std::vector<uint8_t> source(program.params.GetValuesSize(), 1), buffer(source.size());
            for (auto _ : state)
            {
                memcpy(buffer.data(), source.data(), source.size());
                benchmark::DoNotOptimize(buffer.data());
                // Makes the compiler treat the copied bytes as observed; otherwise it could drop
                // the memcpy, since nothing reads the buffer.
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
        }
        SetGfxDevice(nullptr);
    }
}

BENCHMARK(PrepareValues);
BENCHMARK(MemcpyEqualBuffer);
