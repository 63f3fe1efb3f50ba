// The Animator's internal calls from a script beside their anchors, on one
// Animator of a four-parameter controller: SetFloat by name 100,000 times
// against the native SetFloat with a hash computed once (the hashing alone is
// timed apart, as StringToHash from the script and as the native hash of the
// same managed string), SetFloat by hash from the script, and
// GetCurrentAnimatorStateInfo through the binding against the native query.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Animator/Support/AnimatorScene.h"

namespace
{
// Calls per iteration for the script loops and the native loops alike, so rows can be compared
// directly: 1 ms per iteration means 10 ns per call.
constexpr int kCalls = 100000;

// The clip numbers have to fit the order of the clips given to MakeTextController, idle first and
// move second. Speed must keep its name, since the managed string made below is looked up by it.
// Idle is the default state, and leaving it depends on the trigger Go.
const char* const kController = R"(
param Speed float 0.25
param Count int 3
param Flag bool 0
param Go trigger
clip 1
clip 1
state Idle
  tree 0
    leaf 0
  end
state Move
  tree 0
    leaf 1
  end
transition Idle Move duration 0.5 if Go
default Idle
)";

// Sets up the script runtime, a scene with one Animator, and the managed objects that the calls
// need. The order is fixed: the runtime comes first, then the class, then the scene and
// controller, and the wrapper last because it needs the finished Animator.
struct AnimatorBenchmarkWorld
{
    MonoClass* animators = nullptr;
    AnimationScene* scene = nullptr;
    Animator* animator = nullptr;
    uint32_t wrapper = 0;
    uint32_t name = 0;

    AnimatorBenchmarkWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchAnimator.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        animators = manager->GetMonoClassWithAssemblyName("Animators", "Bench", "BenchAnimator.dll");
        MarkAnimationEngineStarted();
        scene = new AnimationScene();
        Vezod::GameObject& root = scene->MakeObject("Walker");
        scene->MakeObject("Hip", &root, Vector3f(0, 1, 0));
        using animatortest::TransformCurve;
        AnimationClip& idle = animatortest::MakeClip(*scene, "Idle", {{0, 0}, {1, 1}, {0, 0}}, {},
                                                     {TransformCurve("Hip", VezodEngine::Animation::kBindTransformPosition)});
        AnimationClip& move = animatortest::MakeClip(*scene, "Move", {{2, 2}, {1, 1}, {0, 0}}, {},
                                                     {TransformCurve("Hip", VezodEngine::Animation::kBindTransformPosition)});
        AnimatorController& controller = animatortest::MakeTextController(*scene, kController, {&idle, &move});
        animator = &animatortest::AddAnimator(root, &controller);
        // Runs one frame so that the Animator has been evaluated before a benchmark sets a
        // parameter or asks for its state.
        scene->RunDirectorFrame();
        // The garbage collector does not see references held in this native struct, so both
        // objects are kept alive by handles. The 0 asks for an unpinned handle, which is why users
        // fetch the target through the handle and do not store the raw pointer.
        wrapper = mono_gchandle_new(Scripting::ScriptingWrapperFor(animator), 0);
        name = mono_gchandle_new(reinterpret_cast<MonoObject*>(scripting_string_new("Speed")), 0);
    }
};

// Built on the first call and never destroyed, so no teardown of scene or handles runs at exit.
AnimatorBenchmarkWorld& World()
{
    static AnimatorBenchmarkWorld* world = new AnimatorBenchmarkWorld();
    return *world;
}

void BM_SetFloatByNameBinding(benchmark::State& state)
{
    // The arguments are evaluated before the call, so the setup done by a first World() falls
    // outside the managed loop's timing.
    RunManagedCallLoop(state, World().animators, World().wrapper, "SetFloatByName", kCalls);
}
BENCHMARK(BM_SetFloatByNameBinding)->Unit(benchmark::kMillisecond);

void BM_SetFloatByHashBinding(benchmark::State& state)
{
    RunManagedCallLoop(state, World().animators, World().wrapper, "SetFloatByHash", kCalls);
}
BENCHMARK(BM_SetFloatByHashBinding)->Unit(benchmark::kMillisecond);

// Anchor: the native call with the hash computed once.
void BM_SetFloatNativePrecomputedHash(benchmark::State& state)
{
    Animator& animator = *World().animator;
    // Hashed before the loop, which leaves only the parameter write to be timed. The difference
    // from the by-name row therefore holds both the hashing and the script call.
    const int id = Animator::ScriptingStringToCRC32(ICallString(reinterpret_cast<MonoString*>(mono_gchandle_get_target(World().name))));
    // The value changes with i, from 0 to about 100, so consecutive calls do not store the same
    // number.
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(animator.SetFloat(id, i * 0.001f));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_SetFloatNativePrecomputedHash)->Unit(benchmark::kMillisecond);

// The hashing apart: from the script, and natively over the same managed string.
void BM_StringToHashBinding(benchmark::State& state)
{
    RunManagedCallLoop(state, World().animators, World().wrapper, "HashName", kCalls);
}
BENCHMARK(BM_StringToHashBinding)->Unit(benchmark::kMillisecond);

void BM_StringToHashNative(benchmark::State& state)
{
    // The string wrapper is built once, so the loop repeats the hashing alone.
    const ICallString name(reinterpret_cast<MonoString*>(mono_gchandle_get_target(World().name)));
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(Animator::ScriptingStringToCRC32(name));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_StringToHashNative)->Unit(benchmark::kMillisecond);

void BM_CurrentStateInfoBinding(benchmark::State& state)
{
    RunManagedCallLoop(state, World().animators, World().wrapper, "CurrentStateInfo", kCalls);
}
BENCHMARK(BM_CurrentStateInfoBinding)->Unit(benchmark::kMillisecond);

// Anchor: the native query into a zeroed record.
void BM_CurrentStateInfoNative(benchmark::State& state)
{
    Animator& animator = *World().animator;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            // A fresh record for every call, so its initialisation is part of the measured time.
            AnimatorStateInfo info;
            animator.GetAnimatorStateInfo(0, kCurrentState, info);
            benchmark::DoNotOptimize(info);
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CurrentStateInfoNative)->Unit(benchmark::kMillisecond);
}  // namespace
