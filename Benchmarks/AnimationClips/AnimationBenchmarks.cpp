// Legacy animation beside its anchors in the same run:
// - 1,000 position curves (one per child of a root) sampled through the
//   component's blend, with one state and with two states cross-fading,
//   against a plain cubic Hermite loop over the same keys that writes the
//   same local positions and sends the root the same change notice;
// - UpdateAnimation of 1,000 components (one curve each) run by the
//   animation manager, against direct SetLocalPosition writes of the same
//   values evaluated by the plain loop;
// - the weights of 32 states on four layers (with the state mask and
//   without), against a plain loop over arrays of the same weights and layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationManager.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
constexpr int kCurves = 1000;
constexpr int kKeysPerCurve = 9;
constexpr float kClipLength = 2.0f;
constexpr double kFrame = 1.0 / 60.0;

// Nine keys over two seconds, different for every curve.
std::vector<KeyframeTpl<Vector3f> > KeysOf(int curve)
{
    std::vector<KeyframeTpl<Vector3f> > keys;
    for (int k = 0; k < kKeysPerCurve; ++k)
    {
        const float t = kClipLength * k / (kKeysPerCurve - 1);
        const float phase = 0.37f * curve + 0.9f * k;
        const Vector3f value(std::sin(phase), std::cos(phase * 1.3f), 0.01f * curve);
        const Vector3f slope(std::cos(phase), -std::sin(phase), 0.0f);
        keys.push_back(MakeKey(t, value, slope, slope));
    }
    return keys;
}

// A cubic Hermite over a key list with the last segment remembered: what a
// hand-written sampler of the same keys does.
struct PlainCurve
{
    std::vector<KeyframeTpl<Vector3f> > keys;
    int segment = 0;

    Vector3f Evaluate(float t)
    {
        const int last = static_cast<int>(keys.size()) - 1;
        if (t <= keys[0].time)
            return keys[0].value;
        if (t >= keys[last].time)
            return keys[last].value;
        if (t < keys[segment].time || t >= keys[segment + 1].time)
        {
            segment = 0;
            while (segment + 1 < last && t >= keys[segment + 1].time)
                ++segment;
        }
        const KeyframeTpl<Vector3f>& a = keys[segment];
        const KeyframeTpl<Vector3f>& b = keys[segment + 1];
        const float dx = b.time - a.time;
        const float s = (t - a.time) / dx;
        const float s2 = s * s, s3 = s2 * s;
        const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        return a.value * h00 + a.outSlope * (h10 * dx) + b.value * h01 + b.inSlope * (h11 * dx);
    }
};

float LoopTime(double time)
{
    return static_cast<float>(std::fmod(time, double(kClipLength)));
}

// A root with kCurves children, and clips whose curve i moves child i.
struct BlendFixture
{
    AnimationScene scene;
    Vezod::GameObject* root = nullptr;
    std::vector<Transform*> children;
    std::vector<PlainCurve> plainA, plainB;
    Animation* animation = nullptr;

    explicit BlendFixture(bool twoStates)
    {
        root = &scene.MakeObject("Root");
        AnimationClip& first = scene.MakeClip("First", kWrapModeLoop);
        AnimationClip& second = scene.MakeClip("Second", kWrapModeLoop);
        for (int i = 0; i < kCurves; ++i)
        {
            const std::string name = "c" + std::to_string(i);
            children.push_back(QueryTransform(scene.MakeObject(name.c_str(), root)));
            PlainCurve a{KeysOf(i)}, b{KeysOf(i + kCurves)};
            AddPositionCurve(first, name.c_str(), a.keys);
            AddPositionCurve(second, name.c_str(), b.keys);
            plainA.push_back(a);
            plainB.push_back(b);
        }
        animation = &scene.AddAnimation(*root, {&first, &second});
        animation->Play("First", Animation::kPlayModeStopSameLayer);
        if (twoStates)
        {
            animation->Blend("Second", 0.5f, 0.0f);
            animation->Blend("First", 0.5f, 0.0f);
        }
        animation->UpdateAnimation(0.0);
        animation->UpdateAnimation(kFrame);
    }
};

bool SameAsPlain(BlendFixture& fixture, double time, float weightB)
{
    fixture.animation->UpdateAnimation(time);
    const float t = LoopTime(time);
    for (int i = 0; i < kCurves; i += 97)
    {
        Vector3f expected = fixture.plainA[i].Evaluate(t) * (1.0f - weightB);
        if (weightB > 0.0f)
            expected += fixture.plainB[i].Evaluate(t) * weightB;
        const Vector3f got = fixture.children[i]->GetLocalPosition();
        if (std::fabs(got.x - expected.x) > 1e-4f || std::fabs(got.y - expected.y) > 1e-4f || std::fabs(got.z - expected.z) > 1e-4f)
            return false;
    }
    return true;
}

void BM_Blend1000Curves(benchmark::State& state)
{
    const bool twoStates = state.range(0) == 2;
    EnsureAnimationEngine();
    BlendFixture fixture(twoStates);
    if (!SameAsPlain(fixture, 0.5, twoStates ? 0.5f : 0.0f))
    {
        state.SkipWithError("the blend and the plain loop disagree");
        return;
    }
    double time = 0.5;
    for (auto _ : state)
    {
        time += kFrame;
        fixture.animation->UpdateAnimation(time);
    }
    state.counters["curves"] = kCurves;
    state.counters["states"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Blend1000Curves)->Arg(1)->Arg(2);

// A loop over the same keys, with one or two curves per target mixed half
// and half: the positions are written where the component writes them, raw,
// and the root is told once. Curves evaluates curve i of clip 0 or 1 at a time.
template<class Curves>
void RunBlendAnchor(benchmark::State& state, BlendFixture& fixture, Curves& curves)
{
    const bool twoStates = state.range(0) == 2;
    std::vector<Vector3f*> targets;
    for (Transform* child : fixture.children)
        targets.push_back(const_cast<Vector3f*>(&child->GetLocalPosition()));
    Transform& root = *QueryTransform(*fixture.root);
    double time = 0.5;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = LoopTime(time);
        if (twoStates)
            for (int i = 0; i < kCurves; ++i)
                *targets[i] = curves.Evaluate(0, i, t) * 0.5f + curves.Evaluate(1, i, t) * 0.5f;
        else
            for (int i = 0; i < kCurves; ++i)
                *targets[i] = curves.Evaluate(0, i, t);
        root.SendTransformChanged(fixture.animation->GetTransformChangeMask());
    }
    state.counters["curves"] = kCurves;
    state.counters["states"] = static_cast<double>(state.range(0));
}

// The keys sampled by a hand-written Hermite.
void BM_Blend1000Curves_Anchor_PlainHermite(benchmark::State& state)
{
    EnsureAnimationEngine();
    BlendFixture fixture(state.range(0) == 2);
    struct
    {
        BlendFixture& fixture;
        Vector3f Evaluate(int clip, int i, float t) { return (clip == 0 ? fixture.plainA : fixture.plainB)[i].Evaluate(t); }
    } curves{fixture};
    RunBlendAnchor(state, fixture, curves);
}
BENCHMARK(BM_Blend1000Curves_Anchor_PlainHermite)->Arg(1)->Arg(2);

// The keys through the engine's curve (the evaluation the component uses):
// what is left is the blend's own cost.
void BM_Blend1000Curves_Anchor_CurveEvaluate(benchmark::State& state)
{
    EnsureAnimationEngine();
    BlendFixture fixture(state.range(0) == 2);
    struct
    {
        std::vector<AnimationCurveVec3> a = std::vector<AnimationCurveVec3>(kCurves), b = std::vector<AnimationCurveVec3>(kCurves);
        Vector3f Evaluate(int clip, int i, float t) { return (clip == 0 ? a : b)[i].EvaluateClamp(t); }
    } curves;
    for (int i = 0; i < kCurves; ++i)
    {
        curves.a[i].Assign(fixture.plainA[i].keys.data(), kKeysPerCurve);
        curves.b[i].Assign(fixture.plainB[i].keys.data(), kKeysPerCurve);
    }
    RunBlendAnchor(state, fixture, curves);
}
BENCHMARK(BM_Blend1000Curves_Anchor_CurveEvaluate)->Arg(1)->Arg(2);

// kCurves objects, each with a component playing its own one-curve clip.
struct ComponentsFixture
{
    AnimationScene scene;
    std::vector<Transform*> transforms;
    std::vector<PlainCurve> plain;

    ComponentsFixture()
    {
        for (int i = 0; i < kCurves; ++i)
        {
            const std::string name = "o" + std::to_string(i);
            Vezod::GameObject& object = scene.MakeObject(name.c_str());
            AnimationClip& clip = scene.MakeClip(name.c_str(), kWrapModeLoop);
            PlainCurve curve{KeysOf(i)};
            AddPositionCurve(clip, "", curve.keys);
            plain.push_back(curve);
            transforms.push_back(QueryTransform(object));
            scene.AddAnimation(object, {&clip}, true);
        }
    }
};

void BM_UpdateAnimation1000Components(benchmark::State& state)
{
    EnsureAnimationEngine();
    ComponentsFixture fixture;
    if (GetAnimationManager().GetUpdateList().size_slow() != size_t(kCurves))
    {
        state.SkipWithError("the components are not in the manager");
        return;
    }
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        fixture.scene.Time().SetTime(time);
        GetAnimationManager().Update();
    }
    // At the state's own time: its wrapped time adds up the frames in float.
    Animation& animation = *static_cast<Animation*>(fixture.transforms[7]->GetGameObject().QueryComponentImplementation(kAnimationClassID));
    const Vector3f expected = fixture.plain[7].Evaluate(animation.GetStateAtIndex(0)->GetWrappedTime());
    if (std::fabs(fixture.transforms[7]->GetLocalPosition().x - expected.x) > 1e-4f)
        state.SkipWithError("the components wrote other values than the plain loop");
    state.counters["components"] = kCurves;
}
BENCHMARK(BM_UpdateAnimation1000Components);

void BM_UpdateAnimation1000Components_Anchor_DirectWrites(benchmark::State& state)
{
    EnsureAnimationEngine();
    ComponentsFixture fixture;
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = LoopTime(time);
        for (int i = 0; i < kCurves; ++i)
            fixture.transforms[i]->SetLocalPosition(fixture.plain[i].Evaluate(t));
    }
    state.counters["components"] = kCurves;
}
BENCHMARK(BM_UpdateAnimation1000Components_Anchor_DirectWrites);

// 32 states on four layers, each animating the same curve.
constexpr int kStates = Animation::kActiveStatesCount;

struct WeightsFixture
{
    AnimationScene scene;
    std::vector<AnimationState*> states;
    std::vector<float> weights;
    std::vector<int> layers;

    WeightsFixture()
    {
        Vezod::GameObject& object = scene.MakeObject("Body");
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < kStates; ++i)
        {
            AnimationClip& clip = scene.MakeClip(("s" + std::to_string(i)).c_str(), kWrapModeLoop);
            AddPositionCurve(clip, "", KeysOf(i));
            clips.push_back(&clip);
        }
        Animation& animation = scene.AddAnimation(object, clips);
        for (int i = 0; i < kStates; ++i)
        {
            AnimationState& state = *animation.GetState(clips[i]);
            state.SetLayer(3 - i / 8);
            animation.Blend(state, 0.1f + 0.05f * (i % 8), 0.0f);
        }
        animation.UpdateAnimation(0.0);
        animation.UpdateAnimation(kFrame);
        animation.SortAnimationStates();
        for (int i = 0; i < kStates; ++i)
        {
            states.push_back(animation.GetStateAtIndex(i));
            weights.push_back(states.back()->GetWeight());
            layers.push_back(states.back()->GetLayer());
        }
    }
};

// The layered weights over plain arrays: each layer takes what the layers
// above it left, scaled down when its own weights sum above 1, then all sum to 1.
void PlainWeights(const float* weights, const int* layers, int count, float* out)
{
    float remaining = 1.0f;
    float total = 0.0f;
    for (int first = 0; first < count;)
    {
        int end = first;
        float sum = 0.0f;
        while (end < count && layers[end] == layers[first])
            sum += weights[end++];
        const float factor = remaining / std::max(sum, 1.0f);
        for (int k = first; k < end; ++k)
            total += out[k] = weights[k] * factor;
        remaining = std::max(remaining - sum * remaining, 0.0f);
        first = end;
    }
    const float scale = total > 0.0001f ? 1.0f / total : 0.0f;
    for (int k = 0; k < count; ++k)
        out[k] *= scale;
}

template<bool kUseMask>
void BM_CalculateWeights32States(benchmark::State& state)
{
    EnsureAnimationEngine();
    WeightsFixture fixture;
    float weights[kStates], plain[kStates];
    PlainWeights(fixture.weights.data(), fixture.layers.data(), kStates, plain);
    CalculateWeights<kUseMask>(fixture.states.data(), kStates, 0, weights, -1);
    for (int k = 0; k < kStates; ++k)
        if (std::fabs(weights[k] - plain[k]) > 1e-6f)
        {
            state.SkipWithError("the weights and the plain loop disagree");
            return;
        }
    for (auto _ : state)
    {
        CalculateWeights<kUseMask>(fixture.states.data(), kStates, 0, weights, -1);
        benchmark::DoNotOptimize(weights);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_TEMPLATE(BM_CalculateWeights32States, true);
BENCHMARK_TEMPLATE(BM_CalculateWeights32States, false);

void BM_CalculateWeights32States_Anchor_PlainLoop(benchmark::State& state)
{
    EnsureAnimationEngine();
    WeightsFixture fixture;
    float plain[kStates];
    for (auto _ : state)
    {
        PlainWeights(fixture.weights.data(), fixture.layers.data(), kStates, plain);
        benchmark::DoNotOptimize(plain);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateWeights32States_Anchor_PlainLoop);
}  // namespace
