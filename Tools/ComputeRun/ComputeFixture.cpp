/*
 * Builds a small compute shader asset in memory, passes it through the streamed writer and reader,
 * and supplies the GL core device and the CPU results to compare a dispatch against. The classes
 * have to be registered before the asset is loaded, because loading produces its objects by class
 * ID. Starting the device installs a process-wide API list, which stopping it clears again.
 */
#include "Tools/ComputeRun/ComputeFixture.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Shading/ComputeShader.h"

namespace computefixture
{
    // Each group covers 64 consecutive elements, so two groups along x fill indices 0 to 127. With
    // _Add at 5, element 3 becomes 3 * 2 + 5 = 11.
    const char* const kKernelText =
        "#version 430\n"
        "layout(local_size_x = 64) in;\n"
        "layout(std430, binding = 0) buffer _Result { uint values[]; };\n"
        "layout(std140, binding = 1) uniform Params { uint _Add; };\n"
        "void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * 2u + _Add; }\n";

    namespace
    {
        // A game built for GL core only.
        struct GLCoreOnlyList final : IGraphicsAPIList
        {
            bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
            {
                // Static because the caller receives a pointer to the array and reads it after
                // this call has returned.
                static const int32_t kList[] = {kGfxRendererOpenGLCore};
                *apis = kList;
                *count = 1;
                return true;
            }
        };
        GLCoreOnlyList s_GLCoreOnlyList;

        Rizuzev::FastPropertyName Name(const char* text)
        {
            Rizuzev::FastPropertyName name;
            name.Init(text);
            return name;
        }
    }

    void RegisterClasses()
    {
        static bool s_Registered = false;
        if (s_Registered)
            return;
        s_Registered = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }

    bool StartGLCoreDevice()
    {
        // Batch mode, the device creators and the API list are all set before initialisation,
        // which makes its choice from them.
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_GLCoreOnlyList);
        if (!InitializeGfxDevice())
            return false;
        // A device alone is not enough: it must be the GL core renderer and also report compute
        // support.
        return GetGfxDevice()->GetRenderer() == kGfxRendererOpenGLCore && gGraphicsCaps.supportsComputeShaders;
    }

    void StopGfxDevice()
    {
        DestroyGfxDevice();
        // The GL core contexts go too: a device made after this one must not
        // find them current.
        if (IsMasterGraphicsContextValid())
            DestroyMainContextGL();
        CleanupMasterContext();
        // Drops the pointer to this file's list, so a later device choice is not limited to GL
        // core by it.
        SetGraphicsAPIList(nullptr);
    }

    ComputeShader* LoadFixture()
    {
        // The stored variant leaves the resources to the device (the GL core
        // device reflects them from the program); level 11 (GL 4.3) is the lowest
        // with compute, so a GL 4.5 device takes it as its fallback.
        ComputeShaderVariant variant;
        variant.targetRenderer = kGfxRendererOpenGLCore;
        variant.targetLevel = 11;
        variant.resourcesResolved = false;
        ComputeShaderKernel kernel;
        kernel.name = Name("CSMain");
        // strlen leaves out the terminating zero, so the stored code holds just the characters of
        // the text.
        kernel.code.assign(kKernelText, kKernelText + strlen(kKernelText));
        variant.kernels.push_back(kernel);

        ComputeShader* made = static_cast<ComputeShader*>(Object::Produce(kComputeShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // A second, empty object takes the read, so the variants it ends up with come from the
        // bytes and not from the object that was written.
        ComputeShader* loaded = static_cast<ComputeShader*>(Object::Produce(kComputeShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (!made || !loaded)
            return nullptr;
        made->SetName("DoubleIndex");
        made->GetVariants().push_back(variant);

        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter writerCache(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(writerCache);
        made->VirtualRedirectTransfer(writer);
        // Finishes the write before the reader below takes the buffer and its size.
        writer.GetCachedWriter().CompleteWriting();
        DestroySingleObject(made);

        MemoryCacheReader readerCache(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemBaseObject).InitRead(readerCache, 0, bytes.size());
        loaded->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        // Running past the end means the read wanted more data than was written, so the partly
        // filled object is destroyed instead of being awoken.
        if (reader.GetCachedReader().IsOutOfBounds())
        {
            DestroySingleObject(loaded);
            return nullptr;
        }
        loaded->AwakeFromLoad(kDidLoadFromDisk);
        return loaded;
    }

    // Unsigned arithmetic wraps modulo 2^32, as uint does in the kernel, so large add values still
    // match. A count of 3 with add 5 gives 5, 7, 9; count must not be negative, since it is cast
    // to size_t.
    std::vector<uint32_t> Expected(int count, uint32_t add)
    {
        std::vector<uint32_t> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 2u + add;
        return values;
    }
}
