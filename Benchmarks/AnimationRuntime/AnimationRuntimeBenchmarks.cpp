// The animation runtime beside its anchors in the same run:
// - the weighted blend (begin, two inputs, end), the layer step and the loop
//   correction over 1,000 slots of each blendable type, against plain loops
//   over plain arrays doing the same arithmetic under the same flags;
// - a 200-curve streamed clip played forward for 1,000 frames, against
//   evaluating pre-decoded segments with a forward cursor per curve; dense
//   sampling of 200 curves against a plain two-frame interpolation loop;
// - a 16-child freeform cartesian node with its neighbour lists, against the
//   gradient bands over all pairs;
// - one frame of 1,000 state machines (two states, a 1D tree of three clips,
//   a transition back and forth on a parameter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"

namespace
{
using namespace kinetra;
using math::float4;

constexpr uint32_t kSlots = 1000;

// One allocator, made on first use, serves the whole benchmark file. What is created with it must
// also be destroyed with it, as the destructor of Values does.
kinetra::memory::KinetraAllocator& Alloc()
{
    static kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

// Four normally distributed numbers, normalized, give a random rotation with no preferred
// direction.
float4 Quat(std::mt19937& random)
{
    std::normal_distribution<float> n;
    float4 q = math::float4Make(n(random), n(random), n(random), n(random));
    return valuemath::QuatNormalize(q);
}

// Value arrays with kSlots slots of each blendable type.
struct Values
{
    // The constant describes the slots, and every array and mask below is created from it, so they
    // all share one layout. a and b are the inputs. mask is working state of the blend, while all
    // stays fully set and selects every slot.
    ValueArrayConstant* constant;
    ValueArray *a, *b, *out, *defaults;
    ValueArrayMask *mask, *all;
    ValueArrayWeight* weight;

    // Lists each type 1,000 times in a row, so the constant describes 5,000 slots, and then fills
    // the two inputs. defaults is left as CreateValueArray made it.
    Values()
    {
        std::vector<uint32_t> types;
        for (uint32_t t : {kFloatType, kInt32Type, kPositionType, kQuaternionType, kScaleType})
            types.insert(types.end(), kSlots, t);
        constant = CreateValueArrayConstant(types.data(), uint32_t(types.size()), Alloc());
        a = CreateValueArray(constant, Alloc());
        b = CreateValueArray(constant, Alloc());
        out = CreateValueArray(constant, Alloc());
        defaults = CreateValueArray(constant, Alloc());
        mask = CreateValueArrayMask(constant, Alloc());
        all = CreateValueArrayMask(constant, Alloc());
        weight = CreateValueArrayWeight(constant, Alloc());
        SetValueMask(*all, true);
        // The fixed seed gives every benchmark the same input values, so the runtime version and
        // its plain counterpart work on equal data.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> u(-1, 1);
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            a->m_FloatValues[i] = u(random);
            b->m_FloatValues[i] = u(random);
            a->m_IntValues[i] = int32_t(i);
            // Differs from the first input in every slot, so the result shows which input won.
            b->m_IntValues[i] = int32_t(i + 1);
            a->m_PositionValues[i] = math::float4Make(u(random), u(random), u(random), 0);
            b->m_PositionValues[i] = math::float4Make(u(random), u(random), u(random), 0);
            a->m_ScaleValues[i] = math::float4Make(1 + u(random), 1, 1, 0);
            b->m_ScaleValues[i] = math::float4Make(1, 1 + u(random), 1, 0);
            a->m_QuaternionValues[i] = Quat(random);
            b->m_QuaternionValues[i] = Quat(random);
        }
    }
    // The arrays, masks and weights go first, and the constant they were created from goes last.
    ~Values()
    {
        for (ValueArray* v : {a, b, out, defaults})
            DestroyValueArray(v, Alloc());
        DestroyValueArrayMask(mask, Alloc());
        DestroyValueArrayMask(all, Alloc());
        DestroyValueArrayWeight(weight, Alloc());
        DestroyValueArrayConstant(constant, Alloc());
    }
};

// The same data in plain arrays for the anchors.
struct PlainValues
{
    // The first letter gives the type (float, int, position, scale, quaternion). The second gives
    // the role: a and b are inputs, o is the output and w is the accumulated weight. For ints, iw
    // holds the highest weight so far instead of a sum.
    std::vector<float> fa, fb, fo, fw;
    std::vector<int32_t> ia, ib, io;
    std::vector<float> iw;
    std::vector<float4> pa, pb, po, sa, sb, so, qa, qb, qo;
    std::vector<float> pw, sw, qw;
    // One byte per slot in five blocks of kSlots, in the order float, int, position, scale,
    // quaternion. The flag of scale slot 7 is therefore at 3 * 1000 + 7. Scale comes before
    // quaternion here, unlike in the type list of Values.
    std::vector<uint8_t> flags, inFlags;

    // Copies the inputs out of the value arrays, so the plain loops never touch the memory of v.
    // Outputs and weights start at zero, and every input flag starts at one.
    explicit PlainValues(const Values& v)
        : fa(v.a->m_FloatValues.Get(), v.a->m_FloatValues.Get() + kSlots), fb(v.b->m_FloatValues.Get(), v.b->m_FloatValues.Get() + kSlots),
          fo(kSlots), fw(kSlots), ia(v.a->m_IntValues.Get(), v.a->m_IntValues.Get() + kSlots),
          ib(v.b->m_IntValues.Get(), v.b->m_IntValues.Get() + kSlots), io(kSlots), iw(kSlots),
          pa(v.a->m_PositionValues.Get(), v.a->m_PositionValues.Get() + kSlots),
          pb(v.b->m_PositionValues.Get(), v.b->m_PositionValues.Get() + kSlots), po(kSlots),
          sa(v.a->m_ScaleValues.Get(), v.a->m_ScaleValues.Get() + kSlots), sb(v.b->m_ScaleValues.Get(), v.b->m_ScaleValues.Get() + kSlots),
          so(kSlots), qa(v.a->m_QuaternionValues.Get(), v.a->m_QuaternionValues.Get() + kSlots),
          qb(v.b->m_QuaternionValues.Get(), v.b->m_QuaternionValues.Get() + kSlots), qo(kSlots), pw(kSlots), sw(kSlots), qw(kSlots),
          flags(kSlots * 5), inFlags(kSlots * 5, 1)
    {
    }
};

// Works on all four lanes, so the unused fourth lane of positions and scales costs the same as the
// others.
inline float4 Madd(const float4& sum, const float4& v, float w)
{
    return math::float4Make(sum.x + v.x * w, sum.y + v.y * w, sum.z + v.z * w, sum.w + v.w * w);
}

void BM_ValueArrayBlend(benchmark::State& state)
{
    Values v;
    for (auto _ : state)
    {
        // Begin has to come before the first input and End after the last. The input weights add
        // up to 0.8, which leaves 0.2 for the defaults.
        ValueArrayBlendBegin(*v.mask);
        ValueArrayBlendNode(*v.out, *v.weight, *v.mask, *v.a, *v.all, 0.3f);
        ValueArrayBlendNode(*v.out, *v.weight, *v.mask, *v.b, *v.all, 0.5f);
        ValueArrayBlendEnd(*v.out, *v.mask, *v.weight, v.defaults);
        benchmark::DoNotOptimize(v.out->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlots * 5);
}
BENCHMARK(BM_ValueArrayBlend);

// The same blend written out over plain arrays.
void BM_PlainBlend(benchmark::State& state)
{
    Values v;
    // The plain arrays are filled before the loop starts, so copying them is not timed.
    PlainValues p(v);
    const float4* defaults = v.defaults->m_QuaternionValues.Get();
    for (auto _ : state)
    {
        // Plays the part of the begin step: with all flags cleared, each slot resets its output
        // when the first input reaches it, and no separate pass over the outputs is needed.
        std::fill(p.flags.begin(), p.flags.end(), 0);
        const float weights[2] = {0.3f, 0.5f};
        const PlainValues& in = p;
        for (int input = 0; input < 2; ++input)
        {
            const float w = weights[input];
            const std::vector<float>& f = input ? in.fb : in.fa;
            const std::vector<int32_t>& ints = input ? in.ib : in.ia;
            const std::vector<float4>& pos = input ? in.pb : in.pa;
            const std::vector<float4>& sc = input ? in.sb : in.sa;
            const std::vector<float4>& q = input ? in.qb : in.qa;
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                if (!p.inFlags[i])
                    continue;
                if (!p.flags[i])
                    p.fo[i] = p.fw[i] = 0, p.flags[i] = 1;
                p.fw[i] += w;
                p.fo[i] += w * f[i];
            }
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                uint8_t& flag = p.flags[kSlots + i];
                // Integers are not averaged; the input with the highest weight wins. Starting at
                // -1 lets even an input of weight zero be taken, and the strict comparison keeps
                // the earlier input on a tie. Here 0.3 is followed by 0.5, so the second input's i
                // + 1 remains.
                if (!flag)
                    p.io[i] = 0, p.iw[i] = -1, flag = 1;
                if (w > p.iw[i])
                    p.iw[i] = w, p.io[i] = ints[i];
            }
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                uint8_t& flag = p.flags[2 * kSlots + i];
                if (!flag)
                    p.po[i] = float4(), p.pw[i] = 0, flag = 1;
                // The weights are summed per slot, because the closing pass needs to know how much
                // each slot is short of one.
                p.pw[i] += w;
                p.po[i] = Madd(p.po[i], pos[i], w);
            }
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                uint8_t& flag = p.flags[3 * kSlots + i];
                if (!flag)
                    p.so[i] = float4(), p.sw[i] = 0, flag = 1;
                p.sw[i] += w;
                p.so[i] = Madd(p.so[i], sc[i], w);
            }
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                uint8_t& flag = p.flags[4 * kSlots + i];
                if (!flag)
                    p.qo[i] = float4(), p.qw[i] = 0, flag = 1;
                p.qw[i] += w;
                // s refers to the slot that is about to be overwritten. Madd returns a new value,
                // so the old sum is fully read before the assignment.
                const float4& s = p.qo[i];
                // q and -q are the same rotation, so an input on the far side of the running sum
                // is added with its weight negated; otherwise the two would partly cancel. On the
                // first input the sum is zero, and signbit can still see a negative zero. That
                // only flips the sign of the whole sum, not the rotation.
                const float dot = s.x * q[i].x + s.y * q[i].y + s.z * q[i].z + s.w * q[i].w;
                p.qo[i] = Madd(s, q[i], std::signbit(dot) ? -w : w);
            }
        }
        // The end step: what is missing to a total weight of one is filled from the defaults, here
        // 1 - 0.8 = 0.2. Integers have no part in it, because their winner is already in place.
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            // The default for floats is zero, so the term adds 0.2 * 0 and only its cost counts.
            p.fo[i] += (1 - p.fw[i]) * 0.0f;
            p.po[i] = Madd(p.po[i], float4(), 1 - p.pw[i]);
            p.so[i] = Madd(p.so[i], float4(), 1 - p.sw[i]);
            const float4& s = p.qo[i];
            const float dot = s.x * defaults[i].x + s.y * defaults[i].y + s.z * defaults[i].z + s.w * defaults[i].w;
            // The default rotation gets the same sign treatment as the inputs. Normalizing comes
            // last, since a weighted sum of quaternions is in general not of unit length.
            p.qo[i] = valuemath::QuatNormalize(Madd(s, defaults[i], std::signbit(dot) ? -(1 - p.qw[i]) : 1 - p.qw[i]));
        }
        benchmark::DoNotOptimize(p.qo.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlots * 5);
}
BENCHMARK(BM_PlainBlend);

void BM_ValueArrayLayer(benchmark::State& state)
{
    Values v;
    // A mask of its own, apart from those in v. It is built from v.constant, so it is destroyed
    // below while v is still alive.
    ValueArrayMask* fresh = CreateValueArrayMask(v.constant, Alloc());
    for (auto _ : state)
    {
        // Set again in every iteration so that each one starts from the same state, just as the
        // plain version refills its flags.
        SetValueMask(*fresh, true);
        ValueArrayAdd(*v.a, *v.b, *v.all, 0.4f, false, *v.out, *fresh);
        benchmark::DoNotOptimize(v.out->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
    }
    DestroyValueArrayMask(fresh, Alloc());
    state.SetItemsProcessed(state.iterations() * kSlots * 5);
}
BENCHMARK(BM_ValueArrayLayer);

void BM_PlainLayer(benchmark::State& state)
{
    Values v;
    PlainValues p(v);
    const float w = 0.4f;
    for (auto _ : state)
    {
        // A set flag means that no layer has written the slot yet, so the base comes from the
        // first input; once cleared, the base would be the output so far. The refill makes every
        // iteration take the first path.
        std::fill(p.flags.begin(), p.flags.end(), 1);
        auto lerp4 = [w](const float4& b, const float4& x) {
            return math::float4Make(b.x + w * (x.x - b.x), b.y + w * (x.y - b.y), b.z + w * (x.z - b.z), b.w + w * (x.w - b.w));
        };
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            if (!p.inFlags[i])
                continue;
            const float b = p.flags[i] ? p.fa[i] : p.fo[i];
            // With a weight of 0.4 this is 0.6 of the base plus 0.4 of the layer.
            p.fo[i] = (1 - w) * b + w * p.fb[i];
            p.flags[i] = 0;
        }
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            // An integer switches to the layer only above half weight, so at 0.4, and also at
            // exactly 0.5, the base value stays.
            p.io[i] = w > 0.5f ? p.ib[i] : (p.flags[kSlots + i] ? p.ia[i] : p.io[i]);
            p.flags[kSlots + i] = 0;
        }
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            p.po[i] = lerp4(p.flags[2 * kSlots + i] ? p.pa[i] : p.po[i], p.pb[i]);
            p.flags[2 * kSlots + i] = 0;
        }
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            p.so[i] = lerp4(p.flags[3 * kSlots + i] ? p.sa[i] : p.so[i], p.sb[i]);
            p.flags[3 * kSlots + i] = 0;
        }
        for (uint32_t i = 0; i < kSlots; ++i)
        {
            const float4 b = p.flags[4 * kSlots + i] ? p.qa[i] : p.qo[i];
            const float4& x = p.qb[i];
            // A negative dot product means that the layer's quaternion lies on the far side.
            // Negating it first makes the interpolation take the short way round.
            const float dot = x.x * b.x + x.y * b.y + x.z * b.z + x.w * b.w;
            const float4 s = std::signbit(dot) ? math::float4Make(-x.x, -x.y, -x.z, -x.w) : x;
            // Interpolating component by component shortens the quaternion, so it is normalized
            // afterwards.
            p.qo[i] = valuemath::QuatNormalize(lerp4(b, s));
            p.flags[4 * kSlots + i] = 0;
        }
        benchmark::DoNotOptimize(p.qo.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlots * 5);
}
BENCHMARK(BM_PlainLayer);

void BM_ValueArrayLoop(benchmark::State& state)
{
    Values v;
    for (auto _ : state)
    {
        ValueArrayLoop(*v.a, *v.b, *v.out, 0.3f, *v.all);
        benchmark::DoNotOptimize(v.out->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
    }
    // Four types are counted instead of five, because the plain version has no integer pass
    // either.
    state.SetItemsProcessed(state.iterations() * kSlots * 4);
}
BENCHMARK(BM_ValueArrayLoop);

void BM_PlainLoop(benchmark::State& state)
{
    Values v;
    PlainValues p(v);
    const float t = 0.3f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kSlots; ++i)
            if (p.inFlags[i])
                p.fo[i] += (p.fa[i] - p.fb[i]) * t;
        // The flag blocks keep their five-type order, so positions start at 2 * kSlots even though
        // the integer block is not used here.
        for (uint32_t i = 0; i < kSlots; ++i)
            if (p.inFlags[2 * kSlots + i])
                p.po[i] = Madd(p.po[i], math::float4Make(p.pa[i].x - p.pb[i].x, p.pa[i].y - p.pb[i].y, p.pa[i].z - p.pb[i].z, p.pa[i].w - p.pb[i].w), t);
        for (uint32_t i = 0; i < kSlots; ++i)
            if (p.inFlags[3 * kSlots + i])
                p.so[i] = Madd(p.so[i], math::float4Make(p.sa[i].x - p.sb[i].x, p.sa[i].y - p.sb[i].y, p.sa[i].z - p.sb[i].z, p.sa[i].w - p.sb[i].w), t);
        for (uint32_t i = 0; i < kSlots; ++i)
            if (p.inFlags[4 * kSlots + i])
            {
                // For unit quaternions the conjugate is the inverse, so this is the rotation that
                // takes b to a: b * d equals a.
                const float4 d = valuemath::QuatMul(valuemath::QuatConj(p.qb[i]), p.qa[i]);
                // Takes a part of that rotation by scaling only x, y and z and normalizing. A t of
                // 0 gives no rotation and 1 gives all of it. In between it is an approximation:
                // for a 90 degree difference, 0.3 gives about 33 degrees rather than 27.
                const float4 weighted = valuemath::QuatNormalize(math::float4Make(t * d.x, t * d.y, t * d.z, d.w));
                // The correction is multiplied on the right, matching the way d was formed.
                p.qo[i] = valuemath::QuatNormalize(valuemath::QuatMul(p.qo[i], weighted));
            }
        benchmark::DoNotOptimize(p.qo.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSlots * 4);
}
BENCHMARK(BM_PlainLoop);

// --- Clips ------------------------------------------------------------------

constexpr uint32_t kCurves = 200;
// At 1/60 s per frame one pass covers about 16.7 seconds.
constexpr int kFrames = 1000;
constexpr float kFrameTime = 1.0f / 60.0f;

// 200 curves keyed every 1/30 s over the whole playback (each curve's key
// times shifted a little so frames hold several keys).
kinetratest::ClipDescription StreamedDescription()
{
    // Both streamed benchmarks call this, and the fixed seed gives them identical keys.
    kinetratest::ClipDescription d;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> u(-1, 1);
    // One second more than the playback, so keys continue past the last sampled time and no curve
    // runs out.
    const float length = kFrames * kFrameTime + 1.0f;
    d.streamed.resize(kCurves);
    // The curves fall into four groups of 50, starting 1/120 s apart. At 30 keys per second and
    // curve, 200 curves bring 6,000 keys per second, or about 100 per frame.
    for (uint32_t c = 0; c < kCurves; ++c)
        for (float t = (c % 4) * (1.0f / 120.0f); t < length; t += 1.0f / 30.0f)
            d.streamed[c].push_back({c % 4 == 0 && t == 0 ? 0.0f : t, {u(random), u(random), u(random), u(random)}});
    // The shifted curves would otherwise start later than the first frame. Moving each first key
    // to zero gives every curve a segment from the start.
    for (auto& keys : d.streamed)
        keys.front().time = 0.0f;
    return d;
}

void BM_StreamedClipForward(benchmark::State& state)
{
    kinetratest::ClipDescription d = StreamedDescription();
    animation::Clip* clip = kinetratest::BuildClip(d, Alloc());
    animation::ClipOutput* output = animation::CreateClipOutput(*clip, Alloc());
    for (auto _ : state)
    {
        // The memory carries the playback position from frame to frame, so a new one per iteration
        // starts the clip from the beginning. Creating and destroying it is timed, but spread over
        // 1,000 frames.
        animation::ClipMemory* memory = animation::CreateClipMemory(*clip, Alloc());
        animation::ClipInput input;
        for (int f = 0; f < kFrames; ++f)
        {
            // Time only moves forward within an iteration, which is the case the streamed clip is
            // measured for.
            input.m_Time = f * kFrameTime;
            animation::EvaluateClip(*clip, input, *memory, *output);
            benchmark::DoNotOptimize(output->m_Values);
        }
        animation::DestroyClipMemory(memory, Alloc());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kCurves);
    animation::DestroyClipOutput(output, Alloc());
    animation::DestroyClip(clip, Alloc());
}
BENCHMARK(BM_StreamedClipForward);

// The anchor: the same segments already decoded per curve, each curve with a
// cursor moved forward.
void BM_PredecodedSegmentsForward(benchmark::State& state)
{
    kinetratest::ClipDescription d = StreamedDescription();
    std::vector<float> values(kCurves);
    for (auto _ : state)
    {
        // All cursors go back to the first key for each pass, the counterpart of the new clip
        // memory above.
        std::vector<size_t> cursor(kCurves, 0);
        for (int f = 0; f < kFrames; ++f)
        {
            const float t = f * kFrameTime;
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                const std::vector<kinetratest::CubicKey>& keys = d.streamed[c];
                size_t& k = cursor[c];
                // Moves to the last key that is not later than t and stops at the final key. The
                // cursor never goes back, so a whole pass steps over each key at most once. With
                // keys 1/30 s apart and frames of 1/60 s, it moves about every second frame.
                while (k + 1 < keys.size() && keys[k + 1].time <= t)
                    ++k;
                const kinetratest::CubicKey& key = keys[k];
                // The coefficients belong to time measured from the segment's own key, not from
                // the start of the clip.
                const float x = t - key.time;
                // Horner's form of c[0]x^3 + c[1]x^2 + c[2]x + c[3]. At the key itself x is 0 and
                // the value is c[3].
                values[c] = ((key.c[0] * x + key.c[1]) * x + key.c[2]) * x + key.c[3];
            }
            benchmark::DoNotOptimize(values.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kCurves);
}
BENCHMARK(BM_PredecodedSegmentsForward);

kinetratest::ClipDescription DenseDescription()
{
    kinetratest::ClipDescription d;
    // 120 frames at 30 per second put the last frame at 119 / 30, about 3.97 s.
    d.denseFrames = 120;
    d.denseCurves = kCurves;
    d.sampleRate = 30.0f;
    std::mt19937 random(6);
    std::uniform_real_distribution<float> u(-1, 1);
    // Samples are stored frame by frame, with the 200 curves of one frame side by side. The plain
    // loop relies on this when it steps by n * kCurves.
    for (int i = 0; i < d.denseFrames * int(kCurves); ++i)
        d.samples.push_back(u(random));
    return d;
}

void BM_DenseClip(benchmark::State& state)
{
    kinetratest::ClipDescription d = DenseDescription();
    animation::Clip* clip = kinetratest::BuildClip(d, Alloc());
    std::vector<float> values(kCurves);
    float t = 0;
    for (auto _ : state)
    {
        animation::SampleClip(clip->m_DenseClip, t, values.data());
        // Restarts shortly before the end. The largest time used is about 3.92 s, so there is
        // always a following frame to blend with. The plain version steps the same way and so
        // samples the same times.
        t = t > 3.9f ? 0.0f : t + kFrameTime;
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
    animation::DestroyClip(clip, Alloc());
}
BENCHMARK(BM_DenseClip);

void BM_PlainLerp(benchmark::State& state)
{
    kinetratest::ClipDescription d = DenseDescription();
    std::vector<float> values(kCurves);
    float t = 0;
    for (auto _ : state)
    {
        // Time in frames: 0.05 s gives 1.5, so frames 1 and 2 are blended half and half. Both
        // indices are clamped to the last frame; past the end they would be equal and the fraction
        // would no longer matter.
        const float u = t * d.sampleRate;
        const int n = std::min(int(u), d.denseFrames - 1);
        const int m = std::min(n + 1, d.denseFrames - 1);
        const float f = u - float(int(u));
        const float* a = d.samples.data() + size_t(n) * kCurves;
        const float* b = d.samples.data() + size_t(m) * kCurves;
        for (uint32_t c = 0; c < kCurves; ++c)
            values[c] = a[c] + (b[c] - a[c]) * f;
        t = t > 3.9f ? 0.0f : t + kFrameTime;
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_PlainLerp);

// --- Freeform -----------------------------------------------------------------

std::vector<Vector2f> SixteenChildren()
{
    // Sixteen directions evenly spaced round the circle (0.3926991 is 2 * pi / 16), with radii
    // going 1, 2, 3 in turn. No two points coincide, so the squared distances that the all-pairs
    // loop divides by are never zero.
    std::vector<Vector2f> p;
    for (int i = 0; i < 16; ++i)
    {
        const float a = float(i) * 0.3926991f, r = 1.0f + float(i % 3);
        p.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    return p;
}

void BM_FreeformNeighbourLists(benchmark::State& state)
{
    std::vector<Vector2f> p = SixteenChildren();
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < 16; ++i)
        children.push_back(i + 1);
    animation::BlendTreeNodeConstant* node =
        animation::CreateBlendTreeNodeConstant(1, 2, animation::kBlendTreeFreeformCartesian2D, 16, children.data(), p.data(), Alloc());
    // The buffers are allocated once and reused, so the loop times only the weight calculation.
    std::vector<float> w(16);
    std::vector<int32_t> n(16);
    std::vector<Vector2f> v(16);
    float x = -3;
    for (auto _ : state)
    {
        animation::GetWeightsFreeformCartesian(*node->m_Blend2dData, w.data(), n.data(), v.data(), x, 0.5f * x, false);
        // Sweeps the sample point along the line y = x / 2 in steps of 0.01, so the result is an
        // average over many positions, near and far from the children. The all-pairs version
        // follows the same path.
        x = x > 3 ? -3 : x + 0.01f;
        benchmark::DoNotOptimize(w.data());
    }
    animation::DestroyBlendTreeNodeConstant(node, Alloc());
}
BENCHMARK(BM_FreeformNeighbourLists);

// The anchor: every child against every other, with the same pair data.
void BM_FreeformAllPairs(benchmark::State& state)
{
    std::vector<Vector2f> p = SixteenChildren();
    float x = -3;
    std::vector<float> w(16);
    for (auto _ : state)
    {
        const float y = 0.5f * x;
        float sum = 0;
        for (int i = 0; i < 16; ++i)
        {
            // Starts at full weight and can only be lowered, so a neighbour lying away from the
            // sample cannot push it above one.
            float wi = 1;
            const float vx = x - p[i].x, vy = y - p[i].y;
            // Once the weight is zero no other child can raise it again, so the search stops
            // early.
            for (int j = 0; j < 16 && wi > 0; ++j)
            {
                if (j == i)
                    continue;
                const float dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
                // The sample is projected onto the line from child i to child j: 1 at child i, 0
                // at child j. With i at (1, 0), j at (3, 0) and the sample at (2, 0) it is 1 - 2 /
                // 4 = 0.5. The smallest result over all j is kept.
                const float h = 1 - (dx * vx + dy * vy) / (dx * dx + dy * dy);
                wi = h < 0 ? 0 : std::min(wi, h);
            }
            w[i] = wi;
            sum += wi;
        }
        // Scales the weights to a sum of one. If all of them came out zero, each child gets 1/16
        // instead of a division by zero.
        for (float& wi : w)
            wi = sum > 0 ? wi / sum : 1.0f / 16;
        x = x > 3 ? -3 : x + 0.01f;
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(BM_FreeformAllPairs);

// --- State machines -------------------------------------------------------------

void BM_ThousandStateMachines(benchmark::State& state)
{
    using namespace kinetratest;
    MachineSpec spec;
    StateSpec idle, run;
    idle.name = "Idle";
    // The three leaves sit at 0, 1 and 2 on the parameter x, which the loop keeps between 0 and
    // 1.9, so the blend stays inside the range.
    idle.trees = {[](TreeNodes& nodes) { nodes.OneD("x", {1, 2, 3}, {0, 1, 2}).Leaf(0).Leaf(1).Leaf(2); }};
    run.name = "Run";
    run.trees = {ClipTree(1)};
    TransitionSpec go, back;
    // Destinations are positions in spec.states: 0 is idle and 1 is run. Reordering that list
    // would redirect both transitions.
    go.destination = 1;
    go.conditions = {{statemachine::kConditionModeIf, "go"}};
    back.destination = 0;
    back.conditions = {{statemachine::kConditionModeIfNot, "go"}};
    // The states are copied into the spec two lines further on, so their transitions must be
    // attached before that.
    idle.transitions = {go};
    run.transitions = {back};
    spec.states = {idle, run};
    ClipTable clips({1.0f, 0.8f, 1.2f});
    // Held by pointer so that each Parameters object keeps its address while the vector grows,
    // because its runner is given a reference to it.
    std::vector<std::unique_ptr<Parameters>> parameters;
    std::vector<std::unique_ptr<MachineRunner>> runners;
    for (int i = 0; i < 1000; ++i)
    {
        parameters.emplace_back(new Parameters(Alloc(), {{"x", kFloatType}, {"go", kBoolType}}));
        runners.emplace_back(new MachineRunner(spec, Alloc(), *parameters.back(), clips));
    }
    int frame = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < runners.size(); ++i)
        {
            // Offset by the machine's index, so at any one frame the machines are spread over all
            // 20 values instead of doing identical work.
            parameters[i]->SetFloat("x", float((frame + int(i)) % 20) * 0.1f);
            // Changes every 30 frames, half a second of playback: false for frame + i from 0 to
            // 29, true from 30 to 59. Machines 30 apart are always in opposite phases, so some
            // machines change direction in every frame.
            parameters[i]->SetBool("go", ((frame + int(i)) / 30) % 2 == 1);
            // The parameters are set before the step, so the conditions are tested against this
            // frame's values.
            runners[i]->Step(kFrameTime);
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    // The runners go first, while the parameters and clips they were built with still exist.
    runners.clear();
}
BENCHMARK(BM_ThousandStateMachines)->Unit(benchmark::kMicrosecond);
}  // namespace
