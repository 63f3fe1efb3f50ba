// Axis lookups by name and the per-frame input update.
//
// GetAxis by name over the 18 default axes and over 200 axes, asking for every
// name in turn, against a plain hash map from the same names to values (the
// anchor). The manager compares a 32-bit name hash per axis and the bytes only
// on a match, and answers the largest magnitude over every axis of the name,
// so it walks the whole list; the map stops at one bucket.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace
{
InputManager* MakeInputManager(int axisCount)
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    InputManager* input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (int i = input->GetAxisCount(); i < axisCount; ++i)
    {
        InputAxis axis("Custom Axis " + std::to_string(i));
        axis.MakeAnalogKey(StringToKey("a") + i % 26, 0, 0, 0);
        input->AddAxis(axis);
    }
    return input;
}

std::vector<std::string> AxisNames(const InputManager& input)
{
    std::vector<std::string> names;
    for (const InputAxis& axis : input.GetAxes())
        names.push_back(axis.GetName());
    return names;
}

void BM_GetAxisByName(benchmark::State& state)
{
    InputManager* input = MakeInputManager(static_cast<int>(state.range(0)));
    const std::vector<std::string> names = AxisNames(*input);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(input->GetAxis(names[next]));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    DestroySingleObject(input);
}
BENCHMARK(BM_GetAxisByName)->Arg(18)->Arg(200);

// The anchor: the same names in a hash map of values.
void BM_HashMapLookupOfAxisNames(benchmark::State& state)
{
    InputManager* input = MakeInputManager(static_cast<int>(state.range(0)));
    const std::vector<std::string> names = AxisNames(*input);
    std::unordered_map<std::string, float> values;
    for (const std::string& name : names)
        values[name] = 0.5f;
    DestroySingleObject(input);
    size_t next = 0;
    for (auto _ : state)
    {
        auto found = values.find(names[next]);
        benchmark::DoNotOptimize(found != values.end() ? found->second : 0.0f);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapLookupOfAxisNames)->Arg(18)->Arg(200);

// One frame of the 18 default axes with keys held and joysticks moving.
void BM_ProcessInputDefaultAxes(benchmark::State& state)
{
    InputManager* input = MakeInputManager(18);
    input->SetKeyState(StringToKey("right"), true);
    input->SetKeyState(StringToKey("w"), true);
    input->SetKeyState(StringToKey("space"), true);
    input->SetMouseDelta(Vector2f(3.0f, -1.0f));
    float position = 0.0f;
    for (auto _ : state)
    {
        position = position > 1.0f ? -1.0f : position + 0.01f;
        input->SetJoystickPosition(1, 0, position);
        input->SetJoystickPosition(2, 1, -position);
        input->ProcessInput(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    DestroySingleObject(input);
}
BENCHMARK(BM_ProcessInputDefaultAxes);
}  // namespace
