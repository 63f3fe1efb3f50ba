// Light probe interpolation beside its anchors in the same run: 100,000
// interpolations of renderers that move a little between queries, each from
// the cell its previous query ended in, against finding every cell by a scan
// of all cells; the same queries walked cold from cell 0; and the quadratic
// duplicate removal at 1,000 and 5,000 positions (reported, no anchor).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Lighting/LightProbeUtils.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"

namespace
{
constexpr int kRenderers = 1000;
constexpr int kFrames = 100;  // kRenderers x kFrames = 100,000 interpolations

// Returns the probe set for a count, building it on first use and keeping it for the rest of the
// process. The library may call a benchmark function several times while it settles on an
// iteration count, and the cache saves rebuilding the cells each time.
LightProbes* Probes(int count)
{
    static std::vector<std::pair<int, LightProbes*>> s_Made;
    for (const auto& made : s_Made)
        if (made.first == count)
            return made.second;
    // Has its own flag because a second count misses the cache above, yet the classes must not be
    // registered again.
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    // The generator restarts from the same seed for each count, so the 200-probe set has the same
    // positions as the first 200 of the 1,000-probe set.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    LightProbeSetSpec set;
    for (int i = 0; i < count; ++i)
        set.positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
    std::string error;
    LightProbes* probes = MakeLightProbes("Bench", {set}, PositionFieldProbe, error);
    if (probes == nullptr)
        fprintf(stderr, "LightProbeBenchmarks: %s\n", error.c_str());
    s_Made.push_back({count, probes});
    return probes;
}

// Renderers spread over a box a little larger than the probes' (some outside
// the hull), each drifting by a small step per frame.
struct Queries
{
    // Entry q belongs to frame q / kRenderers and renderer q % kRenderers: entry 2005 is renderer
    // 5 in frame 2. The warm benchmark relies on this layout to pick its hint.
    std::vector<Vector3f> positions;  // frame-major: kFrames x kRenderers
    Queries()
    {
        std::mt19937 random(99);
        // Probes lie within 20 units on each axis and renderers start within 22, so some start
        // outside. A step is at most 0.05 per axis, so 100 frames move a renderer by 5 per axis at
        // the most.
        std::uniform_real_distribution<float> start(-22.0f, 22.0f), step(-0.05f, 0.05f);
        std::vector<Vector3f> at(kRenderers);
        for (Vector3f& p : at)
            p = Vector3f(start(random), start(random), start(random));
        for (int frame = 0; frame < kFrames; ++frame)
            for (Vector3f& p : at)
            {
                // The step is added before the position is stored, so frame 0 is already one step
                // away from the start.
                p += Vector3f(step(random), step(random), step(random));
                positions.push_back(p);
            }
    }
};

// Built on the first call and then shared, so the three interpolation benchmarks run the same
// queries. Each fetches it before its timed loop, which keeps the construction out of the results.
const Queries& GetQueries()
{
    static Queries s_Queries;
    return s_Queries;
}

void BM_InterpolateWithWarmHint(benchmark::State& state)
{
    LightProbes* probes = Probes(static_cast<int>(state.range(0)));
    const Queries& queries = GetQueries();
    // One hint per renderer, with -1 meaning no previous cell. The hints outlive an iteration, so
    // only the first pass starts without them. Later passes begin with the cells of the last frame
    // while the positions jump back to frame 0.
    std::vector<int> hints(kRenderers, -1);
    SphericalHarmonicsL2 probe;
    Vector4f weights;
    float t = 0.0f;
    for (auto _ : state)
    {
        for (size_t q = 0; q < queries.positions.size(); ++q)
        {
            // The hint is both input and output: the cell this query ends in is where the same
            // renderer's next query starts, 1,000 queries later.
            probes->GetInterpolatedLightProbe(queries.positions[q], 1.0f, hints[q % kRenderers], weights, t, probe);
            benchmark::DoNotOptimize(probe.sh[0]);
        }
    }
    state.counters["cells"] = static_cast<double>(probes->GetLightProbeData().m_Tetrahedralization.m_Tetrahedra.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.positions.size()));
}

void BM_InterpolateColdFromCellZero(benchmark::State& state)
{
    LightProbes* probes = Probes(static_cast<int>(state.range(0)));
    const Queries& queries = GetQueries();
    SphericalHarmonicsL2 probe;
    Vector4f weights;
    float t = 0.0f;
    int64_t steps = 0;
    for (auto _ : state)
    {
        for (const Vector3f& position : queries.positions)
        {
            // The cell is reset for every query, so nothing carries over from one position to the
            // next. The weights and the blend are called separately here because the weights call
            // reports how many steps were walked.
            int cell = 0, walked = 0;
            probes->GetLightProbeData().GetLightProbeInterpolationWeights(position, cell, weights, t, walked);
            probes->InterpolateLightProbeCoefficients(cell, weights, 1.0f, probe);
            steps += walked;
            benchmark::DoNotOptimize(probe.sh[0]);
        }
    }
    // steps adds up over all iterations, so it is divided by iterations times queries: 700,000
    // steps in one iteration of 100,000 queries would read 7.
    state.counters["steps/query"] = static_cast<double>(steps) / (state.iterations() * static_cast<double>(queries.positions.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.positions.size()));
}

// The anchor: every query finds its cell by trying each cell in turn until
// one holds it, then blends the same way.
void BM_InterpolateByScanningAllCells(benchmark::State& state)
{
    LightProbes* probes = Probes(static_cast<int>(state.range(0)));
    const Queries& queries = GetQueries();
    const LightProbeData& data = probes->GetLightProbeData();
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    SphericalHarmonicsL2 probe;
    for (auto _ : state)
    {
        for (const Vector3f& position : queries.positions)
        {
            Vector4f weights(0, 0, 0, 0);
            float t = 0.0f;
            int found = 0;
            for (size_t c = 0; c < cells.size(); ++c)
            {
                const Tetrahedron& cell = cells[c];
                // An outer cell is described by three hull corners and the hull rays, so its
                // weights come from a helper instead of the matrix used for inner cells.
                if (cell.IsOuterCell())
                {
                    const Vector3f* corners[3] = {&data.m_Positions[cell.indices[0]], &data.m_Positions[cell.indices[1]],
                                                  &data.m_Positions[cell.indices[2]]};
                    GetBarycentricCoordinatesForOuterCell(corners, data.m_Tetrahedralization.m_HullRays, position, cell, weights, t);
                }
                else
                {
                    // For an inner cell, the matrix turns the offset from the fourth corner into
                    // the weights of the first three, and the fourth takes the rest so that they
                    // sum to 1. At the fourth corner itself the offset is zero and the weights are
                    // 0, 0, 0, 1.
                    const Vector3f d = position - data.m_Positions[cell.indices[3]];
                    weights.x = cell.matrix.Get(0, 0) * d.x + cell.matrix.Get(0, 1) * d.y + cell.matrix.Get(0, 2) * d.z;
                    weights.y = cell.matrix.Get(1, 0) * d.x + cell.matrix.Get(1, 1) * d.y + cell.matrix.Get(1, 2) * d.z;
                    weights.z = cell.matrix.Get(2, 0) * d.x + cell.matrix.Get(2, 1) * d.y + cell.matrix.Get(2, 2) * d.z;
                    weights.w = 1.0f - weights.x - weights.y - weights.z;
                }
                // A point is inside when no weight is negative: 0.2, 0.3, 0.1 and 0.4 pass, while
                // 0.5, 0.6, 0.1 and -0.2 fail. Zero counts as inside, so a point on a shared face
                // goes to whichever cell comes first.
                if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
                {
                    found = static_cast<int>(c);
                    // Stopping here leaves weights holding the values of the cell that was found,
                    // which the blend below needs.
                    break;
                }
            }
            probe.SetZero();
            probes->InterpolateLightProbeCoefficients(found, weights, 1.0f, probe);
            benchmark::DoNotOptimize(probe.sh[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.positions.size()));
}

void BM_RemoveDuplicateLightProbePositions(benchmark::State& state)
{
    // The fixed seed gives every run the same positions for a given count, and they are generated
    // before timing starts.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    std::vector<Vector3f> positions;
    for (int i = 0; i < state.range(0); ++i)
        positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
    dynamic_array<Vector3f> kept(kMemTempAlloc);
    for (auto _ : state)
    {
        LightProbeUtils::RemoveDuplicateLightProbePositions(positions.data(), static_cast<int>(positions.size()), kept);
        benchmark::DoNotOptimize(kept.data());
    }
    // The number of positions left after the last iteration, to set beside the input count.
    state.counters["kept"] = static_cast<double>(kept.size());
}
}  // namespace

// The three interpolation benchmarks take the same probe counts, so their rows can be compared at
// 200 and at 1,000 probes.
BENCHMARK(BM_InterpolateWithWarmHint)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateByScanningAllCells)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateColdFromCellZero)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
// Five times the positions should take about 25 times as long if the cost is quadratic.
BENCHMARK(BM_RemoveDuplicateLightProbePositions)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
