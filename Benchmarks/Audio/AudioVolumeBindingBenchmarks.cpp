// AudioSource.volume read and written from a script (the binding resolves the
// source, which clamps and stores the volume) against an empty internal call
// of the same signature, twice per iteration as the script does.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

namespace
{
// Both benchmarks pass this same count, so their timings compare call for call.
constexpr int kCallsPerInvoke = 1000;

// Registration passes this function as an untyped pointer, so the compiler cannot check it against
// the managed declaration: the unused first parameter is the instance, followed by the float. It
// hands the value straight back, leaving little but the cost of the transition.
float EmptyInternalCall(MonoObject*, float value)
{
    return value;
}

struct VolumeWorld
{
    MonoClass* bench = nullptr;
    uint32_t source = 0;

    // Order matters here: the class lookup needs the manager that the runtime start returns, and
    // the audio manager is registered in its context before it awakes and before the source
    // component is added.
    VolumeWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchAudioVolume.dll");
        RegisterInternalCall("Bench.AudioVolume::Empty", reinterpret_cast<const void*>(&EmptyInternalCall));
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        bench = manager->GetMonoClassWithAssemblyName("AudioVolume", "Bench", "BenchAudioVolume.dll");
        // This output needs no audio device and does not run in real time; it is set before the
        // audio manager exists.
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        AudioManager* audio = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        audio->Reset();
        SetManagerPtrInContext(ManagerContext::kAudioManager, audio);
        audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        Vezod::GameObject* object = MonoCreateGameObject("Speaker");
        std::string error;
        AudioSource* component = static_cast<AudioSource*>(AddComponent(*object, "AudioSource", &error));
        // The handle keeps the wrapper from being collected while only native code refers to it.
        // The 0 leaves it unpinned, so the collector may move the object and its address must be
        // fetched through the handle.
        source = mono_gchandle_new(Scripting::ScriptingWrapperFor(component), 0);
    }
};

VolumeWorld& World()
{
    // Built on first use and deliberately not deleted, so both benchmarks share one runtime and no
    // destructor runs at exit.
    static VolumeWorld* world = new VolumeWorld();
    return *world;
}

void RunLoop(benchmark::State& state, const char* name)
{
    VolumeWorld& world = World();
    // Only the name differs between the two benchmarks, so the overhead of the managed loop is
    // common to both.
    RunManagedCallLoop(state, world.bench, world.source, name, kCallsPerInvoke);
}

void BM_AudioSourceVolumeGetSet(benchmark::State& state)
{
    RunLoop(state, "VolumeCalls");
}
BENCHMARK(BM_AudioSourceVolumeGetSet);

// Anchor: an internal call that does nothing, called as often.
void BM_AudioSourceVolumeGetSet_Anchor_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}
BENCHMARK(BM_AudioSourceVolumeGetSet_Anchor_EmptyInternalCall);
}  // namespace
