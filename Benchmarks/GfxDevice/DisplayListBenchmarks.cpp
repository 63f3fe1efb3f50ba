// A display-list call against applying the same pass again, through the client
// with and without the render thread (main-thread time per pass). The pass sets
// four render states, two textures, and two program stages of 32 vectors each,
// every vector looked up by name among 64 properties, as the parameter code
// prepares them; in the list, two of those vectors are global values re-filled
// at every call. The real device is the recording device with its log and
// geometry capture off.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"

namespace
{
    // The count is a power of two, so the odd factors 29 and 11 used below are coprime to it.
    // Stepping by either visits different names before any repeats, and changing the count to a
    // multiple of one of them would break that.
    constexpr int kListPropertyCount = 64;
    constexpr int kListStageVectors = 32;

    // Names and values the pass reads, standing in for its property sheets.
    struct ListBenchSheet
    {
        int32_t names[kListPropertyCount];
        Vector4f values[kListPropertyCount];
    };

    // Finds a patch's value by its name alone, with a linear search, and copies one vector into
    // value. Any kind other than kGfxPatchVector skips the loop and returns false, leaving value
    // untouched.
    bool ListBenchLookup(const Rizuzev::ShaderPassContext& passContext, GfxPatchKind kind, const GfxPatch& patch, void* value)
    {
        // The context is really a ListBenchSheet, cast the other way by ListBench::PassContext, so
        // the two casts must change together.
        const ListBenchSheet& sheet = reinterpret_cast<const ListBenchSheet&>(passContext);
        for (int i = 0; kind == kGfxPatchVector && i < kListPropertyCount; ++i)
            if (sheet.names[i] == patch.name)
            {
                memcpy(value, &sheet.values[i], sizeof(Vector4f));
                return true;
            }
        return false;
    }

    // What ListBenchFill receives through its userData pointer. It holds borrowed pointers only,
    // and ListBench keeps the sheet and the device.
    struct ListBenchPass
    {
        GfxDeviceClient* client;
        ListBenchSheet* sheet;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
    };

    // Writes one stage's vectors, 512 bytes, without checking the size it is given, so destination
    // must have that much room.
    void ListBenchFill(int stage, uint8_t* destination, uint32_t, void* userData)
    {
        const ListBenchPass& pass = *static_cast<ListBenchPass*>(userData);
        DisplayListContext* recording = pass.client->GetRecordingContext();
        for (int v = 0; v < kListStageVectors; ++v)
        {
            // Stage 1, vector 2 gives (37 + 22) % 64 = 59, so name 1059. The sheet holds that at
            // index 55, found after 56 comparisons.
            const int32_t name = 1000 + ((stage * 37 + v * 11) % kListPropertyCount);
            int found = -1;
            for (int i = 0; i < kListPropertyCount && found < 0; ++i)
                if (pass.sheet->names[i] == name)
                    found = i;
            // The copy below indexes with found unchecked, which relies on the sheet holding every
            // name from 1000 to 1063.
            uint8_t* place = destination + v * sizeof(Vector4f);
            memcpy(place, &pass.sheet->values[found], sizeof(Vector4f));
            // Two of the values are globals: a list re-fills them at each call.
            if (recording && v < 1)
            {
                // The place is stored as a byte offset from the start of the recording's command
                // buffer, so during recording destination must point into that buffer. One vector
                // per stage is patched, which makes two over the two stages.
                GfxPatch patch = {found, name, static_cast<uint32_t>(place - reinterpret_cast<uint8_t*>(recording->m_CommandStream->GetBuffer())), 0, 0};
                recording->m_PatchInfo.patches[kGfxPatchVector].push_back(patch);
            }
        }
    }

    void ListBenchApply(ListBenchPass& pass)
    {
        GfxDeviceClient& client = *pass.client;
        client.SetBlendState(pass.blend);
        client.SetDepthState(pass.depth);
        client.SetRasterState(pass.raster);
        client.SetStencilState(pass.stencil, 0);
        const GfxTextureParam textures[2] = {{0, 0, TextureID(1)}, {1, 1, TextureID(2)}};
        client.SetTextures(static_cast<ShaderType>(2), 2, textures);
        // No program object lives at this address. It is only a non-null handle and must not be
        // dereferenced.
        GpuProgram* const program = reinterpret_cast<GpuProgram*>(uintptr_t(0x1000));
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program, program};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        // Sizes are in bytes and must match what ListBenchFill writes: 32 vectors of 16 bytes are
        // 512. The first entry has no program and so no data.
        const int32_t sizes[kShaderTypeCount] = {0, kListStageVectors * 16, kListStageVectors * 16};
        client.SetShadersPrepared(programs, params, sizes, ListBenchFill, &pass);
    }

    class ListBench
    {
    public:
        // m_Creators is declared first, so it is built before the device is created here and
        // outlives the device's deletion in the destructor.
        explicit ListBench(uint32_t flags) : m_Creators(QuietOptions())
        {
            m_Device = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGL, flags));
            SetGfxDevice(m_Device);
            SetGfxPatchSheetLookup(ListBenchLookup);
            for (int i = 0; i < kListPropertyCount; ++i)
            {
                // Since 29 is odd, the 64 names are a shuffled 1000 to 1063 without duplicates:
                // index 1 holds 1029 and index 3 holds 1023.
                m_Sheet.names[i] = 1000 + (i * 29) % kListPropertyCount;
                m_Sheet.values[i] = Vector4f(static_cast<float>(i), 1, 2, 3);
            }
            // m_Pass points into this object's own m_Sheet, so a copied ListBench would still read
            // the original's values.
            m_Pass = {m_Device, &m_Sheet, m_Device->CreateBlendState(GfxBlendState()), m_Device->CreateDepthState(GfxDepthState()),
                      m_Device->CreateRasterState(GfxRasterState()), m_Device->CreateStencilState(GfxStencilState())};
        }
        ~ListBench()
        {
            // The list is null if Record never ran. It is released while its device still exists,
            // and rendering is finished before the lookup is cleared and the device deleted.
            if (m_List)
                m_List->Release();
            m_Device->FinishRendering();
            SetGfxPatchSheetLookup(nullptr);
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
        }
        void Apply() { ListBenchApply(m_Pass); }
        // Runs the same Apply that the other benchmark times, but between begin and end, so
        // ListBenchFill sees a recording context and adds its patches. It must come before Call,
        // which uses m_List unchecked.
        void Record()
        {
            m_Device->BeginRecording();
            Apply();
            m_Device->EndRecording(&m_List, PassContext());
        }
        void Call()
        {
            m_Sheet.values[0].x += 1.0f;
            m_List->Call(PassContext());
        }
        GfxDeviceClient& Client() { return *m_Device; }

    private:
        static RecordingGfxDevice::Options QuietOptions()
        {
            RecordingGfxDevice::Options options;
            options.captureGeometry = false;
            options.logCalls = false;
            return options;
        }
        Rizuzev::ShaderPassContext& PassContext() { return reinterpret_cast<Rizuzev::ShaderPassContext&>(m_Sheet); }

        RecordingDeviceCreators m_Creators;
        GfxDeviceClient* m_Device = nullptr;
        ListBenchSheet m_Sheet;
        ListBenchPass m_Pass;
        GfxDisplayList* m_List = nullptr;
    };

    // Recording happens before the timed loop and FinishRendering after it, so neither counts
    // towards the time per call.
    void DisplayListCall(benchmark::State& state)
    {
        ListBench bench(static_cast<uint32_t>(state.range(0)));
        bench.Record();
        for (auto _ : state)
            bench.Call();
        bench.Client().FinishRendering();
        state.SetItemsProcessed(state.iterations());
    }

    void ReapplyThePass(benchmark::State& state)
    {
        ListBench bench(static_cast<uint32_t>(state.range(0)));
        for (auto _ : state)
            bench.Apply();
        bench.Client().FinishRendering();
        state.SetItemsProcessed(state.iterations());
    }
}

// Argument: 1 behind the render thread, 0 without it.
BENCHMARK(DisplayListCall)->Arg(1)->Arg(0)->UseRealTime();
// The argument reaches CreateClientGfxDevice as its flags. Keep the arguments equal to those of
// DisplayListCall, or the results no longer pair up.
BENCHMARK(ReapplyThePass)->Arg(1)->Arg(0)->UseRealTime();
