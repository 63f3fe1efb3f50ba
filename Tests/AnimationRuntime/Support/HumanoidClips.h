// Analytic humanoid clips for tests and benchmarks: each muscle-clip slot a
// cubic polynomial of clip time, built into a streamed clip (one key per curve
// well before the clip's start, so negative clip times still follow the
// polynomial), then into a muscle constant through its Create and Init
// functions, exactly as the clip builder does. The same polynomials evaluate in
// double for the tests' oracles.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"

namespace kinetratest
{
// a[0] + a[1] t + a[2] t^2 + a[3] t^3
struct Poly
{
    double a[4];
    double operator()(double t) const { return ((a[3] * t + a[2]) * t + a[1]) * t + a[0]; }
};

struct SlotCurve
{
    int slot;
    Poly p;
};

constexpr float kKeyTime = -4.0f;

// The key at kKeyTime whose segment is p: p(d + T) re-expanded in d.
inline CubicKey KeyFor(const Poly& p)
{
    const double T = kKeyTime;
    const double a0 = p.a[0], a1 = p.a[1], a2 = p.a[2], a3 = p.a[3];
    CubicKey key;
    key.time = kKeyTime;
    key.c[0] = float(a3);
    key.c[1] = float(a2 + 3.0 * a3 * T);
    key.c[2] = float(a1 + 2.0 * a2 * T + 3.0 * a3 * T * T);
    key.c[3] = float(a0 + a1 * T + a2 * T * T + a3 * T * T * T);
    return key;
}

// Double arithmetic for the oracles.
struct DQuat
{
    double x = 0, y = 0, z = 0, w = 1;
};
struct DVec
{
    double x = 0, y = 0, z = 0;
};
struct DXform
{
    DVec t;
    DQuat q;
};
inline DQuat Mul(const DQuat& a, const DQuat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline DQuat Conj(const DQuat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
inline DQuat Normalize(const DQuat& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
inline DVec Rotate(const DQuat& q, const DVec& v)
{
    const DQuat r = Mul(Mul(q, DQuat{v.x, v.y, v.z, 0.0}), Conj(q));
    return {r.x, r.y, r.z};
}
inline DXform Mul(const DXform& a, const DXform& b)
{
    const DVec r = Rotate(a.q, b.t);
    return {{a.t.x + r.x, a.t.y + r.y, a.t.z + r.z}, Normalize(Mul(a.q, b.q))};
}
inline DXform Inv(const DXform& a)
{
    const DQuat c = Conj(a.q);
    const DVec r = Rotate(c, a.t);
    return {{-r.x, -r.y, -r.z}, c};
}

struct AnalyticClip
{
    std::vector<SlotCurve> curves;

    // The slot's value; a slot without a curve is 0, a rotation's w 1.
    double Value(int slot, double t) const
    {
        for (const SlotCurve& c : curves)
            if (c.slot == slot)
                return c.p(t);
        return slot <= 41 && slot % 7 == 6 ? 1.0 : 0.0;
    }
    DXform Group(int first, double t) const
    {
        DXform x;
        x.t = {Value(first, t), Value(first + 1, t), Value(first + 2, t)};
        x.q = Normalize({Value(first + 3, t), Value(first + 4, t), Value(first + 5, t), Value(first + 6, t)});
        return x;
    }
    DXform Motion(double t) const { return Group(0, t); }
    DXform Root(double t) const { return Group(7, t); }
    DXform Goal(int g, double t) const { return Group(14 + 7 * g, t); }
    // The motion over continuous state time: within cycle c at fraction f the
    // clip's motion at f, carried c times by one cycle's travel
    // stop * inverse(start).
    DXform Continuous(double stateTime) const
    {
        const double c = std::floor(stateTime);
        const DXform cycle = Mul(Motion(1.0), Inv(Motion(0.0)));
        DXform x;
        for (int i = 0; i < int(c); ++i)
            x = Mul(x, cycle);
        for (int i = 0; i > int(c); --i)
            x = Mul(x, Inv(cycle));
        return Mul(x, Motion(stateTime - c));
    }
};

// A clip and its muscle constant, built and precomputed; freed together.
struct MuscleClip
{
    kinetra::memory::Allocator& alloc;
    AnalyticClip analytic;
    kinetra::animation::Clip* clip = nullptr;
    kinetra::animation::ClipMuscleConstant* constant = nullptr;
    kinetra::animation::ClipMemory* memory = nullptr;
    kinetra::animation::ClipOutput* values = nullptr;

    MuscleClip(kinetra::memory::Allocator& allocator, const AnalyticClip& a,
               const std::function<void(kinetra::animation::ClipMuscleConstant&)>& settings = {}, int speedSamples = 20)
        : alloc(allocator), analytic(a)
    {
        using namespace kinetra::animation;
        ClipDescription d;
        for (const SlotCurve& c : a.curves)
            d.streamed.push_back({KeyFor(c.p)});
        clip = BuildClip(d, alloc);
        constant = CreateClipMuscleConstant(clip, alloc);
        for (size_t i = 0; i < a.curves.size(); ++i)
            constant->m_IndexArray[a.curves[i].slot] = int32_t(i);
        if (settings)
            settings(*constant);
        InitClipMuscleDeltaValues(*constant);
        InitClipMuscleDeltaPose(*constant);
        InitClipMuscleAverageSpeed(*constant, speedSamples);
        memory = CreateClipMemory(*clip, alloc);
        values = CreateClipOutput(*clip, alloc);
    }
    ~MuscleClip()
    {
        using namespace kinetra::animation;
        DestroyClipOutput(values, alloc);
        DestroyClipMemory(memory, alloc);
        DestroyClipMuscleConstant(constant, alloc);
        DestroyClip(clip, alloc);
    }
    MuscleClip(const MuscleClip&) = delete;
    MuscleClip& operator=(const MuscleClip&) = delete;

    // One evaluation as the clip playable runs it: the previous transforms,
    // the values at the current clip time, then the muscle evaluation.
    void Evaluate(const kinetra::animation::ClipMuscleInput& input, kinetra::animation::MotionOutput& output,
                  kinetra::human::HumanPose& pose)
    {
        using namespace kinetra::animation;
        EvaluateClipMusclePrevTime(*constant, input, output, *memory);
        float u, whole;
        ClipInput at;
        at.m_Time = ComputeClipTime(std::isfinite(input.m_Time) ? input.m_Time : 0.0f, constant->m_StartTime, constant->m_StopTime,
                                    constant->m_CycleOffset + input.m_CycleOffset, constant->m_LoopTime, input.m_Speed, u, whole,
                                    input.m_Time < 0.0f);
        EvaluateClip(*clip, at, *memory, *values);
        EvaluateClipMuscle(*constant, input, *values, output, pose, *memory);
    }
};

// A one-second walk that turns left: motion curves advancing along z and
// drifting along x while turning about y, a root that bobs, tilts and turns
// with it, both feet stepping, hands swinging, and muscle, finger and
// translation curves.
inline AnalyticClip TurningWalk(bool withMotion = true, bool withRoot = true)
{
    AnalyticClip a;
    if (withMotion)
        a.curves.insert(a.curves.end(), {
                                            {0, {{0.0, 0.0, 0.3, 0.0}}},   // MotionT.x
                                            {2, {{0.0, 1.2, 0.0, 0.0}}},   // MotionT.z
                                            {4, {{0.0, 0.25, 0.0, 0.0}}},  // MotionQ.y
                                            {6, {{1.0, 0.0, 0.0, 0.0}}},   // MotionQ.w
                                        });
    if (withRoot)
        a.curves.insert(a.curves.end(), {
                                            {7, {{0.0, 0.02, 0.0, 0.0}}},     // RootT.x
                                            {8, {{0.95, 0.05, -0.05, 0.0}}},  // RootT.y
                                            {9, {{0.01, 1.2, 0.0, 0.0}}},     // RootT.z
                                            {10, {{0.0, 0.05, -0.05, 0.0}}},  // RootQ.x: a tilt
                                            {11, {{0.02, 0.25, 0.0, 0.0}}},   // RootQ.y
                                            {13, {{1.0, 0.0, 0.0, 0.0}}},     // RootQ.w
                                        });
    a.curves.insert(a.curves.end(), {
                                        {14, {{0.1, 0.0, 0.0, 0.0}}},    // LeftFootT.x
                                        {15, {{-0.9, 0.1, 0.0, 0.0}}},   // LeftFootT.y
                                        {16, {{0.3, -0.6, 0.0, 0.0}}},   // LeftFootT.z
                                        {18, {{0.0, 0.1, 0.0, 0.0}}},    // LeftFootQ.y
                                        {20, {{1.0, 0.0, 0.0, 0.0}}},    // LeftFootQ.w
                                        {21, {{-0.1, 0.0, 0.0, 0.0}}},   // RightFootT.x
                                        {22, {{-0.9, 0.0, 0.05, 0.0}}},  // RightFootT.y
                                        {23, {{-0.3, 0.6, 0.0, 0.0}}},   // RightFootT.z
                                        {27, {{1.0, 0.0, 0.0, 0.0}}},    // RightFootQ.w
                                        {28, {{0.7, 0.0, 0.0, 0.0}}},    // LeftHandT.x
                                        {30, {{-0.2, 0.4, 0.0, 0.0}}},   // LeftHandT.z
                                        {35, {{-0.7, 0.0, 0.0, 0.0}}},   // RightHandT.x
                                        {37, {{0.2, -0.4, 0.0, 0.0}}},   // RightHandT.z
                                        {42, {{0.0, 0.3, 0.0, 0.0}}},    // Spine Front-Back
                                        {60, {{0.5, -1.0, 0.0, 0.0}}},   // Left Upper Leg Front-Back
                                        {93, {{0.0, 0.0, 0.2, 0.0}}},    // Right Hand In-Out
                                        {94, {{0.0, 0.4, 0.0, 0.0}}},    // LeftHand.Thumb.1 Stretched
                                        {133, {{0.0, -0.2, 0.0, 0.1}}},  // RightHand.Little.3 Stretched
                                        {134, {{0.0, 0.01, 0.0, 0.0}}},  // SpineTDOF.x
                                        {154, {{0.02, 0.0, 0.0, 0.0}}},  // RightShoulderTDOF.z
                                    });
    return a;
}
}  // namespace kinetratest
