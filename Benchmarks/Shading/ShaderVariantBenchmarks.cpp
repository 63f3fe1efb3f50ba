// Pass set-up on the GL core device (Mesa), each beside its anchor in the same run:
// - Program::GetMatchingSubProgram answered from its variant cache against a
//   raw dense_hash_map find of the same keyword set in a map of the same shape;
// - ShaderState::ApplyShaderState with the state key and the variant known
//   (program bound with one vec4 property, four device states set) against a
//   bare glUseProgram plus glUniform4fv of the same value;
// - Pass::ApplyPass of a pass built from a shader text, state key and variant
//   known, against the same bare calls.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/ShaderBuilder.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"
#include "Tools/ComputeRun/ComputeFixture.h"
#include "Benchmarks/Support/InTurn.h"

namespace
{
    const char* const kVariantProgram =
        "!!GL4x\n#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
        "#ifdef FRAGMENT\nout vec4 color;\nuniform vec4 _Color;\nvoid main() { color = _Color; }\n#endif\n";

    struct VariantScene
    {
        PropertyNamesSet names;
        Rizuzev::Program* program = nullptr;
        Rizuzev::ShaderState* state = nullptr;
        Rizuzev::PropertySheet* sheet = nullptr;
        Rizuzev::ShaderPassContext* context = nullptr;
        ShaderKeywordSet wanted;
        bool ready = false;
    };

    VariantScene& GetVariantScene()
    {
        static VariantScene scene;
        static bool made = false;
        if (made)
            return scene;
        made = true;
        computefixture::RegisterClasses();
        if (!GetUncheckedGfxDevice() && !computefixture::StartGLCoreDevice())
            return scene;
        scene.program = VEZOD_NEW(Rizuzev::Program, kMemShader)(2, kShaderVertex);
        ShaderKeywordSet lightmap;
        lightmap.Enable(keywords::kLightmapOn);
        for (const ShaderKeywordSet& keywords : {ShaderKeywordSet(), lightmap})
        {
            Rizuzev::SubProgram* sub = VEZOD_NEW(Rizuzev::SubProgram, kMemShader)(kVariantProgram, &scene.names);
            sub->SetKeywords(keywords);
            scene.program->AddSubProgram(sub);
        }
        scene.state = new Rizuzev::ShaderState();
        scene.state->m_Blend.srcBlend = scene.state->m_Blend.srcBlendAlpha = Rizuzev::FloatVal(1.0f);
        scene.state->m_Blend.colMask = Rizuzev::FloatVal(15.0f);
        scene.state->m_Depth.depthFunc = Rizuzev::FloatVal(4.0f);
        scene.state->SetProgram(kShaderVertex, scene.program, nullptr);
        scene.sheet = VEZOD_NEW(Rizuzev::PropertySheet, kMemShader)(kMemShader);
        Rizuzev::FastPropertyName color;
        color.Init("_Color");
        scene.sheet->SetVector(color, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
        scene.context = new Rizuzev::ShaderPassContext();
        scene.wanted = lightmap;
        scene.wanted.Enable(keywords::kShadowsScreen);
        scene.context->GetKeywords() = scene.wanted;
        scene.state->BuildDeviceStates(0, scene.sheet, *scene.context);
        // The first application compiles the variant and fills the cache.
        scene.state->ApplyShaderState(0, scene.sheet, *scene.context, nullptr, nullptr);
        ShaderKeywordSet used;
        Rizuzev::ShaderSnippetResult result;
        Rizuzev::SubProgram* chosen = scene.program->GetMatchingSubProgram(nullptr, nullptr, scene.wanted, used, result);
        scene.ready = chosen && chosen->GetGpuProgram() && chosen->GetGpuProgram()->IsSupported();
        return scene;
    }

    bool VariantSceneReady(benchmark::State& state)
    {
        if (GetVariantScene().ready)
            return true;
        state.SkipWithError("no GL core device");
        return false;
    }
}

static void BM_GetMatchingSubProgramCacheHit(benchmark::State& state)
{
    if (!VariantSceneReady(state))
        return;
    VariantScene& scene = GetVariantScene();
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.program->GetMatchingSubProgram(nullptr, nullptr, scene.wanted, used, result));
}
BENCHMARK(BM_GetMatchingSubProgramCacheHit);

static void BM_RawDenseHashMapFind(benchmark::State& state)
{
    if (!VariantSceneReady(state))
        return;
    VariantScene& scene = GetVariantScene();
    Rizuzev::Program::VariantCache map(16);
    ShaderKeywordSet empty;
    for (int i = 0; i < 64; ++i)
        empty.Enable(i);
    map.set_empty_key(empty);
    map.insert(std::make_pair(scene.wanted, scene.program->GetSubProgram(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(scene.wanted)->second);
}
BENCHMARK(BM_RawDenseHashMapFind);

static void BM_ApplyShaderStateCacheHit(benchmark::State& state)
{
    if (!VariantSceneReady(state))
        return;
    VariantScene& scene = GetVariantScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.state->ApplyShaderState(0, scene.sheet, *scene.context, nullptr, nullptr));
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_ApplyShaderStateCacheHit);

static void BM_RawUseProgramAndUniform(benchmark::State& state)
{
    if (!VariantSceneReady(state))
        return;
    VariantScene& scene = GetVariantScene();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(GetGfxDevice());
    const GlslGpuProgramGLES* program = static_cast<const GlslGpuProgramGLES*>(scene.program->GetSubProgram(1)->GetGpuProgram());
    const GLuint name = program->GetGLProgram();
    const GLint location = device->GetApi().glGetUniformLocation(name, "_Color");
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state)
    {
        device->GetApi().glUseProgram(name);
        device->GetApi().glUniform4fv(location, 1, value);
    }
    device->FinishRendering();
    // The device's record of the bound program is stale now: unbind through it.
    Rizuzev::SubProgram* none[kShaderTypeCount] = {};
    GraphicsHelper::SetShaders(*device, none, scene.sheet, *scene.context);
}
BENCHMARK(BM_RawUseProgramAndUniform);

namespace
{
    // The same program as the text of a shader, parsed and built for the device.
    struct PassScene
    {
        Rizuzev::IntShader* shader = nullptr;
        Rizuzev::PropertySheet* sheet = nullptr;
        uint32_t key = 0;
        bool ready = false;
    };

    PassScene& GetPassScene()
    {
        static PassScene scene;
        static bool made = false;
        if (made || !GetVariantScene().ready)
            return scene;
        made = true;
        const std::string text = std::string("Shader \"Bench/Pass\" { Properties { _Color (\"Colour\", Color) = (0.25, 0.5, 0.75, 1) } "
                                             "SubShader { Pass { Program \"vp\" { SubProgram \"glcore \" { Vector 0 [_Color] \"") +
                                 kVariantProgram + "\" } } Program \"fp\" { SubProgram \"glcore \" { \"!!GL4x\" } } } } }";
        ShaderErrors errors;
        scene.shader = ParseShader(text.c_str(), text.size(), nullptr, errors, GetGfxDevice()->GetRenderer(), nullptr);
        if (!scene.shader)
            return scene;
        scene.shader->PostLoad();
        scene.sheet = scene.shader->CreatePropertySheet(kMemShader);
        Rizuzev::ShaderPassContext& context = *GetVariantScene().context;
        scene.key = Rizuzev::ComputeStateBlockValuesHash(scene.shader->GetStateBlockProperties(), scene.sheet, context);
        scene.shader->CreateStateBlocksForKey(scene.key, scene.sheet, context);
        scene.ready = scene.shader->GetActiveSubShader().GetPass(0)->ApplyPass(scene.key, scene.sheet, context, nullptr, 0) != nullptr;
        return scene;
    }
}

// The scene's pass and the context it is applied with, or a row marked
// skipped (pass null).
struct ReadyPass
{
    PassScene& scene = GetPassScene();
    Rizuzev::Pass* pass = nullptr;
    Rizuzev::ShaderPassContext* context = nullptr;

    explicit ReadyPass(benchmark::State& state)
    {
        if (scene.ready)
        {
            pass = scene.shader->GetActiveSubShader().GetPass(0);
            context = GetVariantScene().context;
        }
        else
            state.SkipWithError("no GL core device or the pass was not built");
    }
};

static void BM_ApplyPassCacheHit(benchmark::State& state)
{
    ReadyPass ready(state);
    if (ready.pass == nullptr)
        return;
    PassScene& scene = ready.scene;
    Rizuzev::Pass& pass = *ready.pass;
    Rizuzev::ShaderPassContext& context = *ready.context;
    for (auto _ : state)
        benchmark::DoNotOptimize(pass.ApplyPass(scene.key, scene.sheet, context, nullptr, 0));
    GetGfxDevice()->FinishRendering();
}
BENCHMARK(BM_ApplyPassCacheHit);

// The pass and the bare calls taken in turn, a batch of each per iteration in
// one process, the bare calls binding the pass's own program and setting the
// value the pass sets (so neither side changes what the other finds bound):
// the counter is the median of the per-batch ratios of this thread's
// processor time, robust to the machine's drift between separate runs.
static void BM_ApplyPassInTurnWithRawCalls(benchmark::State& state)
{
    ReadyPass ready(state);
    if (ready.pass == nullptr)
        return;
    PassScene& scene = ready.scene;
    Rizuzev::Pass& pass = *ready.pass;
    Rizuzev::ShaderPassContext& context = *ready.context;
    Rizuzev::SubProgram* programs[kShaderTypeCount];
    pass.GetState().FindSubProgramsToUse(nullptr, &pass, programs, context);
    const GlslGpuProgramGLES* program = programs[kShaderVertex] ? dynamic_cast<const GlslGpuProgramGLES*>(programs[kShaderVertex]->GetGpuProgram()) : nullptr;
    if (program == nullptr)
    {
        state.SkipWithError("the pass has no GLSL program");
        return;
    }
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(GetGfxDevice());
    const GLuint name = program->GetGLProgram();
    const GLint location = device->GetApi().glGetUniformLocation(name, "_Color");
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    constexpr int kBatch = 2000;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(pass.ApplyPass(scene.key, scene.sheet, context, nullptr, 0));
        const double applied = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i)
        {
            device->GetApi().glUseProgram(name);
            device->GetApi().glUniform4fv(location, 1, value);
        }
        const double raw = ThreadCpuSeconds();
        ratios.push_back((applied - start) / (raw - applied));
    }
    device->FinishRendering();
    state.counters["pass_over_raw"] = MedianRatio(ratios);
}
BENCHMARK(BM_ApplyPassInTurnWithRawCalls);
