// Packing the state of 1,000 transforms for one send tick, as network views in
// reliable delta mode do (each against its previous record, every value moved
// past its threshold so every float travels), beside a plain bit writer of the
// same ten floats per transform. The ratio: BM_PackTransforms / BM_PlainFloats.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkViewPackers.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int kTransforms = 1000;

// Makes the transforms once and shares them between both benchmarks; a list that is not empty
// counts as done.
std::vector<Transform*>& Transforms()
{
    static std::vector<Transform*> transforms;
    if (!transforms.empty())
        return transforms;
    // Another benchmark in the process may have registered the classes already, so this is done
    // only if the game object class has no callbacks or no register function. The initialization
    // after it needs registered classes.
    if (GetRegisterClassCallbacks(kGameObjectClassID) == nullptr || GetRegisterClassCallbacks(kGameObjectClassID)->registerClass == nullptr)
        RegisterAllClasses();
    Object::InitializeAllClasses();
    for (int i = 0; i < kTransforms; ++i)
    {
        Transform* transform = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
        transform->Reset();
        transforms.push_back(transform);
    }
    return transforms;
}

// Every value of every transform moves by more than its threshold each tick.
void Move(std::vector<Transform*>& transforms, int tick)
{
    // The step runs from 0.01 to 1.00 and starts over: tick 1 gives 0.02, tick 99 gives 1.00 and
    // tick 100 gives 0.01. Neighbouring ticks thus never share a step.
    const float step = 0.01f * float(tick % 100 + 1);
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        const float base = float(i) + step;
        transforms[i]->SetLocalTRS(Vector3f(base, base + 1, base + 2), Quaternionf(0.1f + step, 0.2f, 0.3f, 0.9f), Vector3f(1 + step, 1 + step, 1 + step));
    }
}

void BM_PackTransforms(benchmark::State& state)
{
    std::vector<Transform*>& transforms = Transforms();
    // One record per transform, empty at first, so the first iteration packs without a previous
    // state to compare with.
    std::vector<std::vector<uint8_t>> records(transforms.size());
    std::vector<uint8_t> next;
    RakNet::BitStream stream;
    int tick = 0;
    for (auto _ : state)
    {
        // Moving the transforms is left out of the timing, here and in BM_PlainFloats.
        state.PauseTiming();
        Move(transforms, ++tick);
        state.ResumeTiming();
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            stream.Reset();
            next.clear();
            BitstreamPacker packer(stream, &next, records[i].data(), records[i].size(), false);
            benchmark::DoNotOptimize(PackTransform(*transforms[i], packer));
            // The state just written becomes the record the next tick compares with. Swapping
            // instead of copying also hands the old buffer to next, where clear() keeps its
            // capacity for reuse.
            records[i].swap(next);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PackTransforms)->Unit(benchmark::kMicrosecond);

// Writes position, rotation and scale without comparing: 3 + 4 + 3 floats, or 40 bytes per
// transform. The motion and the stream reset per transform match BM_PackTransforms, so the
// difference is the packer's own work.
void BM_PlainFloats(benchmark::State& state)
{
    std::vector<Transform*>& transforms = Transforms();
    RakNet::BitStream stream;
    int tick = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Move(transforms, ++tick);
        state.ResumeTiming();
        for (Transform* transform : transforms)
        {
            stream.Reset();
            const Vector3f& position = transform->GetLocalPosition();
            const Quaternionf& rotation = transform->GetLocalRotation();
            const Vector3f& scale = transform->GetLocalScale();
            for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w, scale.x, scale.y, scale.z})
                stream.Write(value);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PlainFloats)->Unit(benchmark::kMicrosecond);
}  // namespace
