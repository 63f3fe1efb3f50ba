// LOD selection and culling groups beside their anchors in the same run: the
// LOD masks of 10,000 groups against a plain loop of the same formula;
// 100,000 culling-group spheres with no job queue, 0, 1 and 4 workers (or as many as fit)
// against one plain loop of the same band and frustum tests; QueryIndices
// over 10,000 spheres against a plain scan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
constexpr int kGroupCount = 10000;
constexpr int kSphereCount = 100000;
// Must not exceed kSphereCount, because BM_QueryIndices takes its spheres from the front of the
// larger shared array.
constexpr int kQuerySphereCount = 10000;

// Creates the group on the first call and returns the same object afterwards; it is never
// destroyed, so references to it stay valid.
LODGroup& ThreeLevelGroup()
{
    static LODGroup* s_Group = nullptr;
    if (s_Group == nullptr)
    {
        // Registration and class setup come before Object::Produce, which is given only a class ID
        // and needs the class to be known by then.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        s_Group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        s_Group->Reset();
        s_Group->SmartReset();
    }
    return *s_Group;
}

// Looks from the origin with a 60 degree lens. BM_LODMasksPlainLoop has the same origin and angle
// written into its formula, so a change here has to be made there too.
CullingParameters LODView()
{
    CullingParameters p;
    p.lodPosition = Vector3f(0, 0, 0);
    p.lodFieldOfView = 60.0f;
    return p;
}

// The generator is seeded with a constant on every call, so both LOD benchmarks work on identical
// points.
std::vector<Vector3f> GroupPoints()
{
    std::mt19937 random(3u);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    std::vector<Vector3f> points(kGroupCount);
    for (Vector3f& p : points)
        p = Vector3f(coordinate(random), coordinate(random), coordinate(random));
    return points;
}

void BM_LODMasks(benchmark::State& state)
{
    LODGroup& group = ThreeLevelGroup();
    LODGroupManager manager(kMemRenderer);
    const std::vector<Vector3f> points = GroupPoints();
    // One LODGroup is added again for each point, so the entries differ in position alone.
    for (const Vector3f& p : points)
        manager.AddLODGroup(group, p, 1.0f);
    // CalculateLODMasks gets bare pointers with no lengths, so the buffers are sized from the slot
    // count, and only after all groups are in.
    std::vector<uint8_t> masks(manager.GetSlotCount());
    std::vector<float> fades(manager.GetSlotCount());
    const CullingParameters view = LODView();
    for (auto _ : state)
    {
        manager.CalculateLODMasks(view, 1.0f / 60.0f, masks.data(), fades.data());
        benchmark::DoNotOptimize(masks.data());
    }
    // kIsRate divides the total by the elapsed time and kInvert flips it into seconds per group:
    // 1,000,000 groups in 0.01 s gives 0.00000001 s, shown as 10n.
    state.counters["ns/group"] = benchmark::Counter(double(kGroupCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LODMasks)->Unit(benchmark::kMicrosecond);

// The anchor: the same selection (squared distance scaled by the lens, first
// level whose limit holds, culled past the last) in one plain loop.
void BM_LODMasksPlainLoop(benchmark::State& state)
{
    const std::vector<Vector3f> points = GroupPoints();
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    float limits[3];
    // Turns each height into a squared distance limit, which spares the loop a square root: 0.6
    // gives about 2.78, 0.3 about 11.1 and 0.1 gives 100. The limits rise with the level, and the
    // first-match search below depends on that.
    for (int i = 0; i < 3; ++i)
        limits[i] = (1.0f / heights[i]) * (1.0f / heights[i]);
    // 60/360 times pi is half of the 60 degree angle in radians, so this is 2 * tan(30 degrees),
    // about 1.155.
    const float scale = 2.0f * std::tan(60.0f / 360.0f * 3.14159265f);
    std::vector<uint8_t> masks(points.size());
    for (auto _ : state)
    {
        for (size_t g = 0; g < points.size(); ++g)
        {
            const float d2 = SqrMagnitude(points[g]) * scale * scale;
            // The value 8, one bit past the three levels, stays when no limit holds. A point 3
            // units away has d2 = 9 * 1.333 = 12, which fails 2.78 and 11.1 but is under 100, so
            // its mask becomes 1 << 2 = 4. At 10 units d2 is about 133 and the mask stays 8.
            uint8_t mask = 8;
            for (int i = 0; i < 3; ++i)
                if (d2 < limits[i])
                {
                    mask = static_cast<uint8_t>(1u << i);
                    break;
                }
            masks[g] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
    }
    state.counters["ns/group"] = benchmark::Counter(double(kGroupCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LODMasksPlainLoop)->Unit(benchmark::kMicrosecond);

// Input shared by the sphere benchmarks: positions in x, y and z, the radius in w, and the frustum
// planes in parameters. The constant seed makes the set repeatable for a given build.
struct Spheres
{
    std::vector<Vector4f> spheres;
    SceneCullingParameters parameters;
    Spheres()
    {
        std::mt19937 random(11u);
        std::uniform_real_distribution<float> coordinate(-150.0f, 150.0f), radius(0.0f, 3.0f);
        spheres.resize(kSphereCount);
        for (Vector4f& s : spheres)
            s = Vector4f(coordinate(random), coordinate(random), coordinate(random), radius(random));
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
        // Mirrors z without moving or turning anything, so the frustum has its apex at the origin,
        // the same point the plain loop measures its distances from.
        view.SetScale(Vector3f(1, 1, -1));
        Plane planes[6];
        ExtractProjectionPlanes(projection * view, planes);
        SetCullingPlanes(parameters, planes, 6);
    }
};

Spheres& GetSpheres()
{
    // Constructed on first use, which the callers do before their timed loops.
    static Spheres s_Spheres;
    return s_Spheres;
}

// Arg: -1 no job queue, else workers.
void BM_CullingGroupSpheres(benchmark::State& state)
{
    Spheres& data = GetSpheres();
    const int workers = static_cast<int>(state.range(0));
    // The queue has to exist before the first cull is scheduled. An argument of 0 still creates
    // one, without workers, which is a different case from -1.
    if (workers >= 0)
        CreateJobQueue(workers);
    CullingGroup group;
    // The pointer leads into the static Spheres object, which outlives this local group.
    group.SetBoundingSpheres(data.spheres.data(), kSphereCount);
    const float limits[2] = {40.0f, 90.0f};
    group.SetBoundingDistances(limits, 2);
    CullingOutput output;
    for (auto _ : state)
    {
        // Scheduling and waiting are both inside the timed body, so the figure covers the job
        // overhead as well as the sphere tests. The empty JobFence passed as the last argument
        // means there is no earlier work to wait for.
        JobFence fence;
        GetCullingGroupManager().ScheduleCullingAllGroups(fence, data.parameters, 0, output, JobFence());
        CompleteFenceInternal(fence);
        benchmark::DoNotOptimize(group.GetStates());
    }
    // Each iteration has completed its own fence, so none of this loop's jobs is pending here.
    // Removing the queue lets the next worker count create its own.
    if (workers >= 0)
        DestroyJobQueue();
    state.counters["ns/sphere"] = benchmark::Counter(double(kSphereCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time is used because the main thread's CPU time would leave out what the workers do.
BENCHMARK(BM_CullingGroupSpheres)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 0, 1, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: bands and the six plane tests of every sphere in one plain loop.
void BM_CullingGroupSpheresPlainLoop(benchmark::State& state)
{
    Spheres& data = GetSpheres();
    // Squared here because the loop compares squared distances; the group above is given plain 40
    // and 90.
    const float limits[2] = {40.0f * 40.0f, 90.0f * 90.0f};
    std::vector<uint8_t> states(kSphereCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kSphereCount; ++i)
        {
            const Vector4f& s = data.spheres[i];
            // Taking the squared radius from the squared distance avoids a square root. A sphere
            // at (50, 0, 0) with radius 3 gives 2500 - 9 = 2491, above 1600 but not 8100, so its
            // band is 1.
            const float value = s.x * s.x + s.y * s.y + s.z * s.z - s.w * s.w;
            uint8_t band = static_cast<uint8_t>((limits[0] < value ? 1 : 0) + (limits[1] < value ? 1 : 0));
            bool inside = true;
            // Stops at the first plane that rejects the sphere. A sphere is rejected when its
            // centre lies more than its radius behind a plane: with radius 3, a signed distance of
            // -2 passes and -4 fails.
            for (int p = 0; p < 6 && inside; ++p)
            {
                const Plane& plane = data.parameters.cullingPlanes[p];
                inside = plane.normal.x * s.x + plane.normal.y * s.y + plane.normal.z * s.z + plane.distance >= -s.w;
            }
            // The top bit marks a visible sphere and the low bits keep the band, so a visible band
            // 1 is stored as 0x81. Band 2, past the last limit, never gets the bit.
            if (inside && band < 2)
                band |= 0x80;
            states[i] = band;
        }
        benchmark::DoNotOptimize(states.data());
    }
    state.counters["ns/sphere"] = benchmark::Counter(double(kSphereCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CullingGroupSpheresPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_QueryIndices(benchmark::State& state)
{
    Spheres& data = GetSpheres();
    CullingGroup group;
    group.SetBoundingSpheres(data.spheres.data(), kQuerySphereCount);
    const float limits[2] = {40.0f, 90.0f};
    group.SetBoundingDistances(limits, 2);
    CullingOutput output;
    JobFence fence;
    // A single cull ahead of the loop fills in the states, so the loop times nothing but the
    // query.
    GetCullingGroupManager().ScheduleCullingAllGroups(fence, data.parameters, 0, output, JobFence());
    CompleteFenceInternal(fence);
    // Room for every sphere, so the result fits even if all of them match.
    std::vector<uint32_t> result(kQuerySphereCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(group.QueryIndices(false, 1, CullingGroup::kQueryIgnoreVisibility, result.data(), 0, kQuerySphereCount));
    state.counters["ns/sphere"] = benchmark::Counter(double(kQuerySphereCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueryIndices)->Unit(benchmark::kMicrosecond);

// The anchor: the same band scan over a plain byte array.
void BM_QueryIndicesPlainScan(benchmark::State& state)
{
    std::vector<uint8_t> states(kQuerySphereCount);
    // Bands 0, 1 and 2 take turns, so the scan finds 3333 matches at 1, 4, 7 and so on. That
    // regular pattern differs from the bands of the random spheres in BM_QueryIndices.
    for (int i = 0; i < kQuerySphereCount; ++i)
        states[i] = static_cast<uint8_t>(i % 3);
    std::vector<uint32_t> result(kQuerySphereCount);
    for (auto _ : state)
    {
        int found = 0;
        // Masking with 0x7F drops the visibility bit, so 0x01 and 0x81 would both count as band 1.
        for (int i = 0; i < kQuerySphereCount; ++i)
            if ((states[i] & 0x7F) == 1)
                result[found++] = static_cast<uint32_t>(i);
        benchmark::DoNotOptimize(found);
    }
    state.counters["ns/sphere"] = benchmark::Counter(double(kQuerySphereCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueryIndicesPlainScan)->Unit(benchmark::kMicrosecond);
}  // namespace
