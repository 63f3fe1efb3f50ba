// A billboard mesh of 16,384 far trees (the most 16-bit indices reach) of
// four prototypes, built by the tree renderer's billboard writer beside its
// anchor in the same run: a plain loop writing the same vertices (the root,
// the colour product and the corner offsets of each tree), the same six
// indices a tree and the same bounds. The writer takes the trees through an
// index list and checks each entry's tree and prototype, which the plain loop
// does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Terrain/TreeBillboardMesh.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
// Each tree takes 4 vertices, so tree 16,383 starts at vertex 65,532 and ends at 65,535, the
// largest value a uint16_t holds.
constexpr size_t kTrees = TreeBillboards::kMax16BitTrees;

// The input holds plain pointers into the vectors beside it. Growing a vector afterwards can leave
// them dangling, and a copied Forest would still point into the first one, so the object stays
// where it was built.
struct Forest
{
    std::vector<TreeInstance> trees;
    std::vector<TreeBillboardPrototype> prototypes;
    std::vector<uint32_t> list;
    TreeBillboards::BuildInput input;

    Forest()
    {
        for (int p = 0; p < 4; ++p)
        {
            TreeBillboardPrototype prototype;
            // The four shapes run from 2 x 6 to 5 x 3, so some prototypes are taller than wide,
            // one is square and one is wider than tall. Both outcomes of the larger-side choice in
            // the plain loop are thus exercised.
            prototype.width = 2.0f + float(p);
            prototype.height = 6.0f - float(p);
            prototype.visibleHeight = prototype.height - 0.5f;
            prototype.scale = Vector2f(1.0f, 1.0f + 0.25f * float(p));
            prototype.area = Rectf(0.25f * float(p), 0.0f, 0.25f, 1.0f);
            prototypes.push_back(prototype);
        }
        uint32_t seed = 11;
        // A linear congruential step that relies on unsigned wrap-around. The top 24 bits divided
        // by 2^24 are exact in a float and lie in [0, 1), and the fixed seed repeats the same
        // sequence.
        const auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / 16777216.0f;
        };
        for (size_t i = 0; i < kTrees; ++i)
        {
            TreeInstance tree;
            tree.position = Vector3f(next(), next() * 0.1f, next());
            tree.widthScale = 0.8f + 0.4f * next();
            tree.heightScale = 0.8f + 0.4f * next();
            tree.color = ColorRGBA32(uint8_t(200 + i % 50), 220, uint8_t(180 + i % 70), 255);
            tree.lightmapColor = ColorRGBA32(255, uint8_t(200 + i % 55), 255, 255);
            tree.index = int(i % 4);
            trees.push_back(tree);
            // The list names the trees in their own order, so tree i gets the same four vertex
            // slots in both benchmarks and the final check can compare slot by slot.
            list.push_back(uint32_t(i));
        }
        // Taken only after both vectors are full, because push_back may move their storage.
        input.instances = trees.data();
        input.instanceCount = trees.size();
        input.prototypes = prototypes.data();
        input.prototypeCount = prototypes.size();
        input.terrainPosition = Vector3f(-500.0f, 0.0f, -500.0f);
        input.terrainSize = Vector3f(1000.0f, 50.0f, 1000.0f);
    }
};

Forest& TheForest()
{
    static Forest forest;
    return forest;
}

void BM_TreeBillboardMesh(benchmark::State& state)
{
    Forest& forest = TheForest();
    TreeBillboardGeometry geometry;
    for (auto _ : state)
    {
        TreeBillboards::Build(forest.input, forest.list.data(), forest.list.size(), true, geometry);
        benchmark::DoNotOptimize(geometry.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrees));
}
BENCHMARK(BM_TreeBillboardMesh);

void BM_PlainLoopWritingTheSameVertices(benchmark::State& state)
{
    Forest& forest = TheForest();
    std::vector<TreeBillboardVertex> vertices(4 * kTrees);
    std::vector<uint16_t> indices(6 * kTrees);
    const Vector3f size = forest.input.terrainSize, origin = forest.input.terrainPosition;
    for (auto _ : state)
    {
        // Inverted limits, so the first tree replaces both.
        Vector3f low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
        for (size_t i = 0; i < kTrees; ++i)
        {
            const TreeInstance& tree = forest.trees[i];
            const TreeBillboardPrototype& p = forest.prototypes[size_t(tree.index)];
            const Vector3f root(tree.position.x * size.x + origin.x, tree.position.y * size.y + origin.y, tree.position.z * size.z + origin.z);
            const float w = tree.widthScale * p.scale.x, h = tree.heightScale * p.scale.y;
            // M is the larger side and m pads the height evenly up to it. For the 5 x 3 prototype
            // with 2.5 visible, M is 5 and m is 1, so bottom is -1.5h and top is 3.5h, a span of
            // 5h.
            const float M = std::max(p.width, p.height), m = (M - p.height) * 0.5f;
            const float bottom = -(p.height - p.visibleHeight + m) * h, top = (p.visibleHeight + m) * h;
            const float square = 0.5f * w * M, half = 0.5f * w * p.width;
            // Both channels are scaled to 0..1, multiplied, and rounded back by the added half:
            // 220 times 200 gives 172.55, stored as 173.
            const ColorRGBA32 c(uint8_t(float(tree.color.r) * float(tree.lightmapColor.r) / 65025.0f * 255.0f + 0.5f),
                                uint8_t(float(tree.color.g) * float(tree.lightmapColor.g) / 65025.0f * 255.0f + 0.5f),
                                uint8_t(float(tree.color.b) * float(tree.lightmapColor.b) / 65025.0f * 255.0f + 0.5f),
                                uint8_t(float(tree.color.a) * float(tree.lightmapColor.a) / 65025.0f * 255.0f + 0.5f));
            TreeBillboardVertex* v = &vertices[4 * i];
            // All four corners carry the same root. The corner offset travels in uv1, while uv0.y
            // holds half the square side, negative at the bottom and positive at the top.
            v[0] = {root, c, Vector2f(p.area.x, -square), Vector2f(-half, bottom)};
            v[1] = {root, c, Vector2f(p.area.x + p.area.width, -square), Vector2f(half, bottom)};
            v[2] = {root, c, Vector2f(p.area.x, square), Vector2f(-half, top)};
            v[3] = {root, c, Vector2f(p.area.x + p.area.width, square), Vector2f(half, top)};
            // The bounds leave out the padding m: the 5 x 3 prototype spans -0.5h to 2.5h around
            // its root.
            const float cy = root.y + (p.visibleHeight - 0.5f * p.height) * h, ey = 0.5f * p.height * h;
            low = Min(low, Vector3f(root.x - half, cy - ey, root.z - half));
            high = Max(high, Vector3f(root.x + half, cy + ey, root.z + half));
            uint16_t* q = &indices[6 * i];
            const uint16_t b = uint16_t(4 * i);
            // Two triangles, 0-1-2 and 2-1-3, share the edge between corners 1 and 2.
            q[0] = b;
            q[1] = uint16_t(b + 1);
            q[2] = uint16_t(b + 2);
            q[3] = uint16_t(b + 2);
            q[4] = uint16_t(b + 1);
            q[5] = uint16_t(b + 3);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTrees));
    // The two write the same vertices (up to the order of the float products).
    TreeBillboardGeometry geometry;
    // Runs after the timed loop, so neither this build nor the comparison counts in the result.
    TreeBillboards::Build(forest.input, forest.list.data(), forest.list.size(), true, geometry);
    // The tolerance is absolute up to 1 and relative above it, so a value of 3 may differ by 3e-4.
    // A NaN fails the test.
    const auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a)); };
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const TreeBillboardVertex &a = vertices[i], &b = geometry.vertices[i];
        // Positions and colours must match exactly. The index position i + i / 2 visits 0, 1, 3,
        // 4, 6, 7 and so on, and ends at 98,302, inside the 98,304 entries.
        if (!(a.position == b.position) || !(a.color == b.color) || !near(a.uv0.x, b.uv0.x) || !near(a.uv0.y, b.uv0.y) || !near(a.uv1.x, b.uv1.x) ||
            !near(a.uv1.y, b.uv1.y) || indices[i + i / 2] != geometry.indices16[i + i / 2])
        {
            state.SkipWithError("the plain loop's vertices differ from the billboard writer's");
            return;
        }
    }
}
BENCHMARK(BM_PlainLoopWritingTheSameVertices);
}  // namespace

