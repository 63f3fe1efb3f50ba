// Materials and property blocks, each beside its anchor in the same run:
// - MaterialPropertyBlock::ComputeHash of a block of 4 to 64 vectors against a
//   raw MurmurHash2A of the same floats with the same seed;
// - Material::SetPassFast on the GL core device (which cannot record, so the
//   pass is applied every time: keyword merge, hash checks, the set-pass count
//   and ApplyPass) against Pass::ApplyPass alone with the same sheet and key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
    // Writes each vector twice, once into the block under its own property name and once as four
    // floats at the end of raw, so both hash rows work on the same values. For i = 3 the vector is
    // (3, 3.25, 3.5, 1). Asking for 64 vectors leaves 256 floats in raw.
    void FillBlock(MaterialPropertyBlock& block, std::vector<float>& raw, int vectors)
    {
        for (int i = 0; i < vectors; ++i)
        {
            Rizuzev::FastPropertyName name;
            name.Init(("_BenchBlock" + std::to_string(i)).c_str());
            const float f = static_cast<float>(i);
            const Vector4f value(f, f + 0.25f, f + 0.5f, 1.0f);
            block.AddPropertyVector(name, value);
            raw.insert(raw.end(), value.GetPtr(), value.GetPtr() + 4);
        }
    }

    void BM_PropertyBlockComputeHash(benchmark::State& state)
    {
        MaterialPropertyBlock block;
        std::vector<float> raw;
        FillBlock(block, raw, static_cast<int>(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(block.ComputeHash());
    }
    BENCHMARK(BM_PropertyBlockComputeHash)->Arg(4)->Arg(16)->Arg(64);

    // Only raw is hashed here. The block is filled because FillBlock fills both, and it takes no
    // part in the timed loop.
    void BM_PropertyBlockRawMurmurAnchor(benchmark::State& state)
    {
        MaterialPropertyBlock block;
        std::vector<float> raw;
        FillBlock(block, raw, static_cast<int>(state.range(0)));
        for (auto _ : state)
        {
            // Makes the compiler treat the floats as possibly changed on every pass, so it cannot
            // compute the hash once and move it out of the loop.
            benchmark::DoNotOptimize(raw.data());
            // The length is in bytes, not floats: 4 vectors are 16 floats, or 64 bytes, and 64
            // vectors are 1024 bytes.
            benchmark::DoNotOptimize(MurmurHash2A(raw.data(), static_cast<int>(raw.size() * sizeof(float)), 0x9747b28c));
        }
    }
    BENCHMARK(BM_PropertyBlockRawMurmurAnchor)->Arg(4)->Arg(16)->Arg(64);
}

namespace
{
    // Shared by both material rows and never freed. The pointers are filled in one after another
    // and stay null from the step that failed, so a row must check ready before using them.
    struct MaterialScene
    {
        Shader* shader = nullptr;
        Vezod::Material* material = nullptr;
        Rizuzev::Pass* pass = nullptr;
        Rizuzev::ShaderPassContext* context = nullptr;
        bool ready = false;
    };

    // Builds the scene on the first call and hands back the same one afterwards, whether or not it
    // became ready.
    MaterialScene& GetMaterialScene()
    {
        static MaterialScene scene;
        static bool made = false;
        if (made)
            return scene;
        // Set before the work starts, so a failed set-up is not tried again and later callers just
        // see ready as false.
        made = true;
        // A device that already exists in the process is reused; one is started only when there is
        // none.
        if (!GetUncheckedGfxDevice() && !computefixture::StartGLCoreDevice())
            return scene;
        // Produce below makes the shader from its class ID, so the classes are registered and
        // initialised before it.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        // The "vp" text holds both the vertex and the fragment stage, split by #ifdef, while "fp"
        // carries only the !!GL4x marker. The fragment stage reads a single uniform, _Color.
        const char* const text =
            "Shader \"Bench/Material\" { Properties { _Color (\"Colour\", Color) = (0.25, 0.5, 0.75, 1) } "
            "SubShader { Pass { Program \"vp\" { SubProgram \"glcore \" { Vector 0 [_Color] \"!!GL4x\n#version 410\n#ifdef VERTEX\n"
            "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef FRAGMENT\nout vec4 color;\n"
            "uniform vec4 _Color;\nvoid main() { color = _Color; }\n#endif\n\" } } "
            "Program \"fp\" { SubProgram \"glcore \" { \"!!GL4x\" } } } } Fallback Off }";
        scene.shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        scene.shader->Reset();
        scene.shader->SetScript(text, false);
        scene.shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (!scene.shader->IsSupported())
            return scene;
        scene.material = Vezod::Material::CreateMaterial(*scene.shader, 0);
        // The pass is borrowed from the shader, so it is usable only while scene.shader lives.
        scene.pass = scene.shader->GetRizuzevShader()->GetActiveSubShader().GetPass(0);
        scene.context = new Rizuzev::ShaderPassContext();
        // A trial call with the same arguments as the timed loop. It keeps first-use work out of
        // the measurement, and a null result leaves the scene not ready.
        scene.ready = scene.material->SetPassFast(scene.pass, *scene.context, scene.shader, 0, true) != nullptr;
        return scene;
    }

    void BM_MaterialSetPassFast(benchmark::State& state)
    {
        MaterialScene& scene = GetMaterialScene();
        if (!scene.ready)
        {
            state.SkipWithError("no GL core device or the material's pass was not built");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(scene.material->SetPassFast(scene.pass, *scene.context, scene.shader, 0, true));
        // Placed after the loop, so its cost is not part of the timed iterations.
        GetGfxDevice()->FinishRendering();
    }
    BENCHMARK(BM_MaterialSetPassFast);

    void BM_MaterialApplyPassAloneAnchor(benchmark::State& state)
    {
        MaterialScene& scene = GetMaterialScene();
        if (!scene.ready)
        {
            state.SkipWithError("no GL core device or the material's pass was not built");
            return;
        }
        // Key and sheet are read once, ahead of the loop, so only ApplyPass is timed. Nothing in
        // the loop changes the material, so both still match it on every iteration.
        const uint32_t key = scene.material->GetStateKeyHash();
        const Rizuzev::PropertySheet* sheet = scene.material->GetPropertySheet();
        for (auto _ : state)
            benchmark::DoNotOptimize(scene.pass->ApplyPass(key, sheet, *scene.context, scene.shader, 0));
        GetGfxDevice()->FinishRendering();
    }
    BENCHMARK(BM_MaterialApplyPassAloneAnchor);
}
