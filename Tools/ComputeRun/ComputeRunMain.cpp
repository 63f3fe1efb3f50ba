// The compute command: makes the GL core device headless the way the player
// does for a game built for GL core, prints what the capability record says
// (renderer, shader level, limits, compute support, the derived rendering
// paths and the GPU check), then loads the compute fixture (a stored compute
// shader with one renderer-17 variant whose kernel writes i * 2 + "_Add"),
// dispatches it over a compute buffer, reads the buffer back and compares it
// with the same arithmetic on the CPU; then makes the device again as the
// player does (its owners of device resources release and reload them) and
// does it again.
//
//   vezod-compute-run [--count N] [--add V]
//
// N is a multiple of 64 (1024 by default); V is set as "_Add" on the second run
// of each device (0 on the first). Ends with "vezod-compute-run: ok" and status 0
// when every read-back matched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
    struct Options
    {
        int count = 1024;
        uint32_t add = 1000;
    };

    bool ParseOptions(int argc, char** argv, Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            char* end = nullptr;
            if (strcmp(argv[i], "--count") == 0 && i + 1 < argc)
            {
                const long count = strtol(argv[++i], &end, 10);
                if (*end != '\0' || count <= 0 || count > (1 << 24) || count % computefixture::kThreadsPerGroup != 0)
                    return false;
                options.count = static_cast<int>(count);
            }
            else if (strcmp(argv[i], "--add") == 0 && i + 1 < argc)
            {
                const unsigned long add = strtoul(argv[++i], &end, 10);
                if (*end != '\0' || add > 0xFFFFFFFFul)
                    return false;
                options.add = static_cast<uint32_t>(add);
            }
            else
                return false;
        }
        return true;
    }

    void PrintCaps()
    {
        const GraphicsCaps& caps = gGraphicsCaps;
        printf("renderer: %s\nversion: %s\nshaderCaps: %d\nmaxTextureSize: %d\nGL level: %d\nsupportsComputeShaders: %d\n", caps.rendererString.c_str(),
               caps.versionString.c_str(), caps.shaderCaps, caps.maxTextureSize, caps.gles.featureLevel, caps.supportsComputeShaders);
        printf("hasPrePassRenderLoop: %d\nhasDeferredRenderLoop: %d\n", caps.hasPrePassRenderLoop, caps.hasDeferredRenderLoop);
        const std::string unsupported = caps.CheckGPUSupported();
        printf("CheckGPUSupported: \"%s\"\n", unsupported.c_str());
    }

    // One dispatch over the buffer with "_Add" set to add; true when the
    // read-back equals the CPU's values.
    bool RunOnce(ComputeShader& shader, ComputeBuffer& buffer, int count, uint32_t add, const char* what)
    {
        Rizuzev::FastPropertyName kernelName, resultName, addName;
        kernelName.Init("CSMain");
        resultName.Init("_Result");
        addName.Init("_Add");
        const int kernel = shader.FindKernel(kernelName);
        if (kernel < 0)
        {
            printf("%s: no kernel \"CSMain\"\n", what);
            return false;
        }
        shader.SetValueParam(addName, sizeof(add), &add);
        shader.SetBufferParam(static_cast<unsigned>(kernel), resultName, buffer.GetBufferID());
        shader.DispatchComputeShader(static_cast<unsigned>(kernel), count / computefixture::kThreadsPerGroup, 1, 1);
        std::vector<uint32_t> read(static_cast<size_t>(count), 0xDEADBEEFu);
        buffer.GetData(read.data(), read.size() * sizeof(uint32_t));
        const std::vector<uint32_t> expected = computefixture::Expected(count, add);
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            wrong += read[static_cast<size_t>(i)] != expected[static_cast<size_t>(i)];
        printf("%s: buffer %u, _Add %u: [0] %u [1] %u [%d] %u; %d of %d differ from the CPU\n", what, buffer.GetBufferID().m_ID, add, read[0], read[1],
               count - 1, read[static_cast<size_t>(count) - 1], wrong, count);
        return wrong == 0;
    }
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        fprintf(stderr, "usage: vezod-compute-run [--count N (a multiple of 64)] [--add V]\n");
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SetupArgv(argc, argv);
    computefixture::RegisterClasses();
    if (!computefixture::StartGLCoreDevice())
    {
        fprintf(stderr, "vezod-compute-run: no GL core device with compute shaders could be made\n");
        return 1;
    }
    PrintCaps();

    ComputeShader* shader = computefixture::LoadFixture();
    if (!shader)
    {
        fprintf(stderr, "vezod-compute-run: the stored fixture did not read back\n");
        return 1;
    }
    printf("fixture \"%s\": %d kernel(s), %d constant buffer(s), variant level %d\n", shader->GetName(), shader->GetKernelCount(),
           shader->GetConstantBufferCount(), shader->GetVariants()[0].targetLevel);
    bool ok = true;
    {
        ComputeBuffer buffer(static_cast<uint32_t>(options.count), sizeof(uint32_t), 0);
        ok = RunOnce(*shader, buffer, options.count, 0, "first device") && ok;
        ok = RunOnce(*shader, buffer, options.count, options.add, "first device") && ok;
        RecreateGfxDevice();
        printf("device reset: %d kernel(s), %d constant buffer(s)\n", shader->GetKernelCount(), shader->GetConstantBufferCount());
        std::vector<uint32_t> zeroed(static_cast<size_t>(options.count), 0xDEADBEEFu);
        buffer.GetData(zeroed.data(), zeroed.size() * sizeof(uint32_t));
        bool cleared = true;
        for (uint32_t value : zeroed)
            cleared = cleared && value == 0;
        printf("reloaded buffer %u zero-filled: %s\n", buffer.GetBufferID().m_ID, cleared ? "yes" : "no");
        ok = cleared && ok;
        ok = RunOnce(*shader, buffer, options.count, 0, "second device") && ok;
        ok = RunOnce(*shader, buffer, options.count, options.add, "second device") && ok;
    }
    DestroySingleObject(shader);
    computefixture::StopGfxDevice();
    printf("vezod-compute-run: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
