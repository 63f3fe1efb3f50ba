// One 1024-frame stereo block mixed through a script filter (a behaviour whose
// "OnAudioFilterRead" halves the block, run by the custom unit with the pinned
// array copy in and out) against the same block through a native custom unit
// doing the same work. Both mix the same single voice; only one of the two
// units is active at a time. The benchmark thread is the one the engine counts
// as its main thread, so the unit does not attach it: the attach happens once
// per audio thread in the player, not per block.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
const unsigned kBlock = 1024;

FMOD_RESULT F_CALLBACK HalveNatively(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inChannels, int)
{
    const unsigned count = length * unsigned(inChannels);
    for (unsigned i = 0; i < count; ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}

struct FilterBenchmarkWorld
{
    AudioManager* audio = nullptr;
    FMOD::DSP* script = nullptr;
    FMOD::DSP* native = nullptr;
    std::vector<float> noise, out;

    FilterBenchmarkWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchAudio.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        // The modules' interfaces, as the engine's start fills them.
        ModuleManager& modules = ModuleManager::Get();
        if (!modules.IsLoaded())
            modules.Load();
        modules.GetInitializeModuleList().Invoke();
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        audio = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        audio->Reset();
        audio->CheckConsistency();
        SetManagerPtrInContext(ManagerContext::kAudioManager, audio);
        audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        FMOD::System* system = audio->GetFMODSystem();
        if (!system)
            return;

        MonoClass* halve = manager->GetMonoClassWithAssemblyName("Halve", "Bench", "BenchAudio.dll");
        if (!halve)
            return;
        Vezod::GameObject* gameObject = MonoCreateGameObject("Filtered");
        MonoBehaviour* behaviour = GetMonoBehaviourFromScriptingWrapper(MonoAddComponentWithType(*gameObject, scripting_class_get_object(halve)));
        script = behaviour ? static_cast<FMOD::DSP*>(behaviour->GetOrCreateDSP()) : nullptr;
        if (behaviour)
            behaviour->SetByPassOnDSP(false);

        FMOD_DSP_DESCRIPTION description{};
        description.read = HalveNatively;
        system->createDSP(&description, &native);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        if (script)
            master->addDSP(script, nullptr);
        master->addDSP(native, nullptr);

        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-0.5f, 0.5f);
        noise.resize(kBlock * 64);
        for (float& s : noise)
            s = value(random);
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = unsigned(noise.size() * sizeof(float));
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = 48000;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(noise.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_NORMAL,
                            &exinfo, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        out.resize(kBlock * 2);
    }

    // Mixes with only one unit active; false when the result is not the
    // halved voice (then the benchmark would measure nothing).
    bool Use(FMOD::DSP* active)
    {
        script->setBypass(active != script);
        native->setBypass(active != native);
        float halved = 0.0f, whole = 0.0f;
        audio->GetFMODSystem()->mixForTest(kBlock, out.data());
        for (float s : out)
            halved += s * s;
        active->setBypass(true);
        audio->GetFMODSystem()->mixForTest(kBlock, out.data());
        for (float s : out)
            whole += s * s;
        active->setBypass(false);
        return whole > 0.0f && halved > 0.2f * whole && halved < 0.3f * whole;
    }
};

FilterBenchmarkWorld& World()
{
    static FilterBenchmarkWorld* world = new FilterBenchmarkWorld();
    return *world;
}

void Measure(benchmark::State& state, FMOD::DSP* FilterBenchmarkWorld::*unit)
{
    FilterBenchmarkWorld& world = World();
    if (!world.script || !world.native)
        return state.SkipWithError("no script filter unit");
    if (!world.Use(world.*unit))
        return state.SkipWithError("the unit does not halve the block");
    FMOD::System* system = world.audio->GetFMODSystem();
    for (auto _ : state)
    {
        system->mixForTest(kBlock, world.out.data());
        benchmark::DoNotOptimize(world.out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

void BM_ScriptFilterBlock(benchmark::State& state)
{
    Measure(state, &FilterBenchmarkWorld::script);
}
BENCHMARK(BM_ScriptFilterBlock)->Unit(benchmark::kMicrosecond);

void BM_NativeFilterBlock_Anchor(benchmark::State& state)
{
    Measure(state, &FilterBenchmarkWorld::native);
}
BENCHMARK(BM_NativeFilterBlock_Anchor)->Unit(benchmark::kMicrosecond);
}  // namespace
