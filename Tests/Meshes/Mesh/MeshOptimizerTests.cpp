// Vertex cache orders: the greedy choice on small cases, the cache misses
// against meshoptimizer's analysis of the same order (the same 16-entry FIFO
// model), whole meshes with strip and line submeshes, and renumbering by first
// use with bone weights and blend shapes carried along.
#include <gtest/gtest.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "Runtime/GraphicsDevice/Geometry/VertexCacheOptimizer.h"
#include "Runtime/Meshes/Mesh/MeshOptimizer.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"

namespace
{
typedef VertexCacheOptimizer<uint32_t, 16> Optimizer;
typedef VertexCacheDeOptimizer<uint32_t, 16> DeOptimizer;

std::vector<uint32_t> Optimized(const std::vector<uint32_t>& in, uint32_t vertices, uint32_t* misses = nullptr)
{
    std::vector<uint32_t> out(in.size());
    Optimizer optimizer;
    optimizer.OptimizeTriangles(out.data(), vertices, in.data(), static_cast<uint32_t>(in.size() / 3));
    if (misses != nullptr)
        *misses = optimizer.misses;
    return out;
}

std::vector<uint32_t> DeOptimized(const std::vector<uint32_t>& in, uint32_t vertices, uint32_t* misses = nullptr)
{
    std::vector<uint32_t> out(in.size());
    DeOptimizer orderer;
    orderer.DeOptimizeTriangles(out.data(), vertices, in.data(), static_cast<uint32_t>(in.size() / 3));
    if (misses != nullptr)
        *misses = orderer.misses;
    return out;
}

// The triangles as a sorted list, each with its winding as given.
std::vector<std::array<uint32_t, 3>> TriangleSet(const std::vector<uint32_t>& indices)
{
    std::vector<std::array<uint32_t, 3>> set;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        set.push_back({indices[i], indices[i + 1], indices[i + 2]});
    std::sort(set.begin(), set.end());
    return set;
}

std::vector<uint32_t> Indices(const Mesh& mesh, int submesh)
{
    MeshIndexList indices;
    mesh.GetIndices(indices, submesh);
    return std::vector<uint32_t>(indices.begin(), indices.end());
}
}  // namespace

TEST(VertexCacheOptimizer, TakesTheTriangleWithTheMostCachedVertices)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> input;
        std::vector<uint32_t> optimized;
        std::vector<uint32_t> deoptimized;
    };
    const Case cases[] = {
        // The triangle sharing an edge (score 3) comes right after the first,
        // before the unrelated one in between; the worst order keeps the
        // unrelated one second (nothing of it cached).
        {"shared edge", {0, 1, 2, 10, 11, 12, 2, 1, 3}, {0, 1, 2, 2, 1, 3, 10, 11, 12}, {0, 1, 2, 10, 11, 12, 2, 1, 3}},
        // Equal scores keep the earlier triangle when optimising and take the
        // later one when de-optimising.
        {"ties", {0, 1, 2, 1, 2, 3, 2, 3, 4, 0, 2, 5}, {0, 1, 2, 1, 2, 3, 2, 3, 4, 0, 2, 5}, {0, 1, 2, 2, 3, 4, 0, 2, 5, 1, 2, 3}},
        // Every vertex cached already: taken as soon as the scan reaches it
        // (the worst order takes the later of two such).
        {"all cached", {0, 1, 2, 3, 4, 5, 2, 1, 0, 5, 4, 3}, {0, 1, 2, 2, 1, 0, 3, 4, 5, 5, 4, 3}, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0}},
        {"one triangle", {4, 2, 7}, {4, 2, 7}, {4, 2, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t misses = 0;
        EXPECT_EQ(c.optimized, Optimized(c.input, 13, &misses));
        EXPECT_EQ(misses, meshopt_analyzeVertexCache(c.optimized.data(), c.optimized.size(), 13, 16, 0, 0).vertices_transformed);
        EXPECT_EQ(c.deoptimized, DeOptimized(c.input, 13));
    }
    // Indices past the vertex count come out as they are and are never cached.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 99, 1, 0, 2}), Optimized({0, 1, 99, 1, 0, 2}, 3));
}

namespace
{
// The choice as the rule states it, by brute force: the remaining triangles
// are scanned in input order for every triangle emitted, each scored 1 + its
// corners in a 16-entry FIFO. Returns the order and the misses.
template<class IndexT>
std::vector<IndexT> ScannedOrder(const std::vector<IndexT>& in, uint32_t vertices, bool worst, uint32_t& misses)
{
    std::vector<uint32_t> fifo(16, 0xFFFFFFFFu);
    std::vector<uint8_t> cached(vertices, 0);
    auto inCache = [&](IndexT v) { return v < vertices && cached[v]; };
    std::vector<uint32_t> remaining;
    for (uint32_t t = 0; t < in.size() / 3; ++t)
        remaining.push_back(t);
    std::vector<IndexT> out;
    misses = 0;
    while (!remaining.empty())
    {
        size_t chosen = 0;
        int chosenScore = worst ? 5 : -1;
        for (size_t i = 0; i < remaining.size(); ++i)
        {
            const IndexT* t = &in[size_t(remaining[i]) * 3];
            const int score = 1 + int(inCache(t[0])) + int(inCache(t[1])) + int(inCache(t[2]));
            if (worst ? score == 1 : score == 4)
            {
                chosen = i;
                break;
            }
            if (worst ? score <= chosenScore : score > chosenScore)
            {
                chosenScore = score;
                chosen = i;
            }
        }
        const IndexT* t = &in[size_t(remaining[chosen]) * 3];
        for (int k = 0; k < 3; ++k)
        {
            out.push_back(t[k]);
            if (inCache(t[k]))
                continue;
            ++misses;
            if (fifo.front() < vertices)
                cached[fifo.front()] = 0;
            fifo.erase(fifo.begin());
            fifo.push_back(t[k]);
            if (t[k] < vertices)
                cached[t[k]] = 1;
        }
        remaining.erase(remaining.begin() + ptrdiff_t(chosen));
    }
    return out;
}

template<class IndexT>
void ExpectScannedChoices(const std::vector<IndexT>& in, uint32_t vertices)
{
    const uint32_t triangles = uint32_t(in.size() / 3);
    std::vector<IndexT> optimized(in.size()), worst(in.size());
    VertexCacheOptimizer<IndexT, 16> optimizer;
    optimizer.OptimizeTriangles(optimized.data(), vertices, in.data(), triangles);
    VertexCacheDeOptimizer<IndexT, 16> deoptimizer;
    deoptimizer.DeOptimizeTriangles(worst.data(), vertices, in.data(), triangles);
    uint32_t misses = 0, worstMisses = 0;
    EXPECT_EQ(ScannedOrder(in, vertices, false, misses), optimized);
    EXPECT_EQ(misses, optimizer.misses);
    EXPECT_EQ(in.size() - misses, optimizer.hits);
    EXPECT_EQ(ScannedOrder(in, vertices, true, worstMisses), worst);
    EXPECT_EQ(worstMisses, deoptimizer.misses);
}
}  // namespace

TEST(VertexCacheOptimizer, ChoosesAsAFullScanOfTheRemainingTrianglesWould)
{
    // Random triangles over few vertices (many ties and cache hits), with
    // repeated corners, indices past the vertex count and the 0xFFFF and
    // 0xFFFFFFFF values the cache uses for empty entries.
    struct Case
    {
        uint32_t triangles, vertices, outOfRange;
    };
    const Case cases[] = {{0, 10, 0}, {1, 3, 0}, {40, 6, 0}, {300, 40, 0}, {700, 300, 0}, {500, 60, 10}, {200, 2000, 0}, {130, 1, 5}};
    std::mt19937 random(88);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.triangles << " triangles over " << c.vertices << " vertices");
        std::uniform_int_distribution<uint32_t> vertex(0, c.vertices - 1), odds(0, 99);
        std::vector<uint32_t> in32;
        std::vector<uint16_t> in16;
        for (uint32_t i = 0; i < c.triangles * 3; ++i)
        {
            uint32_t v = vertex(random);
            if (odds(random) < c.outOfRange)
                v = odds(random) < 50 ? c.vertices + odds(random) : 0xFFFFu;
            else if (i % 3 != 0 && odds(random) < 5)
                v = in32.back();
            in32.push_back(v == 0xFFFFu && odds(random) < 50 ? 0xFFFFFFFFu : v);
            in16.push_back(static_cast<uint16_t>(v));
        }
        ExpectScannedChoices(in32, c.vertices);
        ExpectScannedChoices(in16, c.vertices);
    }
    // A grid in shuffled order, as meshes come.
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x)
        {
            const uint32_t a = y * 21 + x, b = a + 1, c = a + 21, d = c + 1;
            grid.insert(grid.end(), {a, c, b, b, c, d});
        }
    std::vector<std::array<uint32_t, 3>> triangles = TriangleSet(grid);
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(7));
    std::vector<uint32_t> shuffled;
    for (const auto& t : triangles)
        shuffled.insert(shuffled.end(), t.begin(), t.end());
    ExpectScannedChoices(shuffled, 21 * 21);
}

namespace
{
std::vector<uint32_t> ShuffledGrid(uint32_t cells, uint32_t seed)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    for (uint32_t y = 0; y < cells; ++y)
        for (uint32_t x = 0; x < cells; ++x)
        {
            const uint32_t a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            triangles.push_back({a, c, b});
            triangles.push_back({b, c, d});
        }
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(seed));
    std::vector<uint32_t> indices;
    for (const auto& t : triangles)
        indices.insert(indices.end(), t.begin(), t.end());
    return indices;
}
}  // namespace

TEST(VertexCacheOptimizer, EveryKindOfMeshGetsTheOrderOfAFullScan)
{
    // The meshes importers hand over, each against the brute-force scan:
    // the first three sizes, a strip as a list, an ordered and a shuffled
    // grid, one big enough that the remaining triangles no longer fit in 64
    // words of 64 (a search then walks three levels), meshes of nothing but
    // degenerate triangles, and vertices past 65,535 so that no index fits
    // 16 bits.
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
        uint32_t vertices;
    };
    std::vector<Case> cases = {
        {"no triangle", {}, 0},
        {"one triangle", {2, 0, 1}, 3},
        {"two triangles, an edge apart", {0, 1, 2, 3, 4, 5}, 6},
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, 4},
        {"degenerate only", {0, 0, 0, 1, 1, 2, 2, 2, 3, 0, 0, 0, 3, 1, 3, 4, 4, 4}, 5},
    };
    Case strip{"strip", {}, 202};
    for (uint32_t i = 0; i < 200; ++i)
        strip.indices.insert(strip.indices.end(), {i, i % 2 == 0 ? i + 1 : i + 2, i % 2 == 0 ? i + 2 : i + 1});
    cases.push_back(strip);
    Case grid{"grid in rows", ShuffledGrid(12, 0), 13 * 13};
    std::sort(reinterpret_cast<std::array<uint32_t, 3>*>(grid.indices.data()), reinterpret_cast<std::array<uint32_t, 3>*>(grid.indices.data() + grid.indices.size()));
    cases.push_back(grid);
    cases.push_back({"shuffled grid, 4,608 triangles", ShuffledGrid(48, 3), 49 * 49});
    std::mt19937 random(65536);
    Case degenerate{"random degenerate", {}, 9};
    std::uniform_int_distribution<uint32_t> few(0, 8);
    for (int t = 0; t < 300; ++t)
    {
        const uint32_t a = few(random), b = few(random);
        degenerate.indices.insert(degenerate.indices.end(), {a, t % 3 == 0 ? a : b, t % 2 == 0 ? a : b});
    }
    cases.push_back(degenerate);
    Case wide{"past 65,535", ShuffledGrid(30, 9), 0};
    for (uint32_t& index : wide.indices)
        index += 65530;
    wide.vertices = 65530 + 31 * 31;
    cases.push_back(wide);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectScannedChoices(c.indices, c.vertices);
    }
}

namespace
{
// Random inserts and erases (of held and absent indices) against std::set,
// the first and last held checked after every change.
template<int kLevels>
void ExpectTheSetsOrder(uint32_t count, bool full)
{
    SCOPED_TRACE(testing::Message() << count << (full ? " indices, full" : " indices, empty"));
    ASSERT_EQ(kLevels, OrderedIndexBitSet::LevelsFor(count));
    OrderedIndexBitSet set;
    set.Init(count, full);
    std::set<uint32_t> held;
    if (full)
        for (uint32_t i = 0; i < count; ++i)
            held.insert(i);
    std::mt19937 random(count);
    // Indices crowd at both ends and around word and level boundaries, so
    // that words and their bits above empty and fill again.
    std::uniform_int_distribution<uint32_t> any(0, count - 1), near(0, 200), odds(0, 99);
    auto pick = [&] {
        const uint32_t where = odds(random);
        if (where < 30)
            return std::min(count - 1, near(random));
        if (where < 60)
            return count - 1 - std::min(count - 1, near(random));
        if (where < 80)
            return std::min(count - 1, (any(random) & ~uint32_t(4095)) + near(random));
        return any(random);
    };
    for (int step = 0; step < 4000; ++step)
    {
        const uint32_t index = pick();
        if (odds(random) < (full ? 60 : 45))
        {
            set.Erase<kLevels>(index);
            held.erase(index);
        }
        else
        {
            set.Insert<kLevels>(index);
            held.insert(index);
        }
        ASSERT_EQ(held.empty(), set.Empty<kLevels>()) << "step " << step;
        if (!held.empty())
        {
            ASSERT_EQ(*held.begin(), set.First<kLevels>()) << "step " << step;
            ASSERT_EQ(*held.rbegin(), set.Last<kLevels>()) << "step " << step;
        }
    }
    // Then drained in random order, so that whole regions empty while others
    // still hold indices and the searches must not stop in an empty one
    // (checked at every step once few are left, when that happens most). A
    // large full set is left out: the reference would take seconds to drain.
    if (held.size() > 100000)
        return;
    std::vector<uint32_t> remaining(held.begin(), held.end());
    std::shuffle(remaining.begin(), remaining.end(), random);
    for (const uint32_t index : remaining)
    {
        set.Erase<kLevels>(index);
        held.erase(index);
        if (held.size() > 5000 && held.size() % 64 != 0)
            continue;
        ASSERT_EQ(held.empty(), set.Empty<kLevels>()) << "erasing " << index;
        if (!held.empty())
        {
            ASSERT_EQ(*held.begin(), set.First<kLevels>()) << "erasing " << index;
            ASSERT_EQ(*held.rbegin(), set.Last<kLevels>()) << "erasing " << index;
        }
    }
}
}  // namespace

TEST(OrderedIndexBitSet, FirstAndLastFollowInsertsAndErasesAtEveryDepth)
{
    // Each count at or just past a level's reach: the orderers' search walks
    // two, three or six levels.
    for (bool full : {false, true})
    {
        ExpectTheSetsOrder<2>(1, full);
        ExpectTheSetsOrder<2>(64, full);
        ExpectTheSetsOrder<2>(65, full);
        ExpectTheSetsOrder<2>(4096, full);
        ExpectTheSetsOrder<3>(4097, full);
        ExpectTheSetsOrder<3>(262144, full);
        ExpectTheSetsOrder<OrderedIndexBitSet::kMaxLevels>(262145, full);
    }
    // Deep enough that the fourth level has two words (a full one would
    // need a reference of 20 million entries).
    ExpectTheSetsOrder<OrderedIndexBitSet::kMaxLevels>(20000000, false);
}

TEST(VertexCacheOptimizer, MissesAgreeWithMeshoptimizerAndBeatAShuffledOrder)
{
    // A 24 x 24 grid whose triangles are shuffled: the optimiser's own count of
    // misses is what meshoptimizer's FIFO analysis finds for its output, fewer
    // than for the shuffled input; the worst order misses more.
    const uint32_t side = 25;
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y + 1 < side; ++y)
        for (uint32_t x = 0; x + 1 < side; ++x)
        {
            const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            grid.insert(grid.end(), {a, c, b, b, c, d});
        }
    std::vector<std::array<uint32_t, 3>> triangles = TriangleSet(grid);
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(54));
    std::vector<uint32_t> shuffled;
    for (const auto& t : triangles)
        shuffled.insert(shuffled.end(), t.begin(), t.end());
    const uint32_t vertices = side * side;

    uint32_t misses = 0, worstMisses = 0;
    const std::vector<uint32_t> optimized = Optimized(shuffled, vertices, &misses);
    const std::vector<uint32_t> worst = DeOptimized(shuffled, vertices, &worstMisses);
    EXPECT_EQ(TriangleSet(shuffled), TriangleSet(optimized));
    EXPECT_EQ(TriangleSet(shuffled), TriangleSet(worst));
    auto analyze = [&](const std::vector<uint32_t>& order) { return meshopt_analyzeVertexCache(order.data(), order.size(), vertices, 16, 0, 0); };
    EXPECT_EQ(misses, analyze(optimized).vertices_transformed);
    EXPECT_EQ(worstMisses, analyze(worst).vertices_transformed);
    const float shuffledAcmr = analyze(shuffled).acmr;
    EXPECT_LT(analyze(optimized).acmr, 0.6f * shuffledAcmr) << shuffledAcmr;
    EXPECT_GT(analyze(worst).acmr, shuffledAcmr);
}

TEST_F(MeshTest, OptimizingAMeshReordersTriangleSubmeshesAndLeavesLinesAlone)
{
    Mesh& mesh = MakeMesh();
    FillGrid(mesh, 4);   // 25 vertices
    mesh.SetSubMeshCount(3);
    // Submesh 0: the grid's triangles in reverse row order; 1: a strip; 2: lines.
    std::vector<uint32_t> rows = Indices(mesh, 0);
    std::vector<uint32_t> reversed;
    for (size_t i = rows.size(); i >= 3; i -= 3)
        reversed.insert(reversed.end(), rows.begin() + (i - 3), rows.begin() + i);
    mesh.SetIndices(reversed.data(), static_cast<uint32_t>(reversed.size()), 0, kPrimitiveTriangles);
    const uint32_t strip[6] = {0, 5, 1, 6, 2, 7};
    mesh.SetIndices(strip, 6, 1, kPrimitiveTriangleStrip);
    const uint32_t lines[4] = {24, 0, 12, 3};
    mesh.SetIndices(lines, 4, 2, kPrimitiveLines);
    MeshIndexList stripTriangles;
    mesh.GetTriangles(stripTriangles, 1);

    OptimizeIndexBuffers(mesh);
    const std::vector<uint32_t> first = Indices(mesh, 0);
    EXPECT_EQ(TriangleSet(reversed), TriangleSet(first));
    EXPECT_EQ(Optimized(reversed, 25), first);
    EXPECT_EQ(kPrimitiveTriangles, mesh.GetSubMesh(1).topology);
    EXPECT_EQ(TriangleSet(std::vector<uint32_t>(stripTriangles.begin(), stripTriangles.end())), TriangleSet(Indices(mesh, 1)));
    EXPECT_EQ(kPrimitiveLines, mesh.GetSubMesh(2).topology);
    EXPECT_EQ((std::vector<uint32_t>{24, 0, 12, 3}), Indices(mesh, 2));

    DeOptimizeIndexBuffers(mesh);
    EXPECT_EQ(DeOptimized(first, 25), Indices(mesh, 0));
    EXPECT_EQ((std::vector<uint32_t>{24, 0, 12, 3}), Indices(mesh, 2));
}

TEST_F(MeshTest, ReorderingVerticesFollowsFirstUseAndDropsUnusedOnes)
{
    // Vertex i at x = i. Triangles use 3 1 4 and 4 1 0, lines 5 3; vertex 2
    // is used by nothing.
    Mesh& mesh = MakeMesh();
    Vector3f positions[6];
    BoneInfluence skin[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        positions[i] = Vector3f(float(i), float(i % 2), 0.0f);
        skin[i].weight[0] = 1.0f;
        skin[i].boneIndex[0] = i;
    }
    mesh.SetVertices(positions, 6);
    mesh.SetBoneWeights(skin, 6);
    mesh.SetSubMeshCount(2);
    const uint32_t triangles[6] = {3, 1, 4, 4, 1, 0};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    const uint32_t lines[2] = {5, 3};
    mesh.SetIndices(lines, 2, 1, kPrimitiveLines);
    // Frame 0 moves vertices 4 and 2 (2 is dropped), frame 1 moves vertex 0.
    BlendShapeData shapes;
    auto delta = [](uint32_t index) {
        BlendShapeVertex v = {};
        v.vertex = Vector3f(0, 0, float(index + 1));
        v.index = index;
        return v;
    };
    shapes.vertices.push_back(delta(4));
    shapes.vertices.push_back(delta(2));
    shapes.vertices.push_back(delta(0));
    BlendShape frame0, frame1;
    frame0.firstVertex = 0, frame0.vertexCount = 2;
    frame1.firstVertex = 2, frame1.vertexCount = 1;
    shapes.shapes.push_back(frame0);
    shapes.shapes.push_back(frame1);
    shapes.channels.resize(1);
    InitializeChannel("bend", 0, 2, shapes.channels[0]);
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    ASSERT_TRUE(mesh.SwapBlendShapeData(shapes));

    OptimizeReorderVertexBuffer(mesh);
    ASSERT_EQ(5u, mesh.GetVertexCount());
    std::vector<Vector3f> moved(5);
    mesh.ExtractVertexArray(moved.data());
    const uint32_t oldOfNew[5] = {3, 1, 4, 0, 5};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(float(oldOfNew[i]), moved[i].x) << i;
        EXPECT_EQ(int(oldOfNew[i]), mesh.GetBoneWeights()[i].boneIndex[0]) << i;
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), Indices(mesh, 0));
    EXPECT_EQ((std::vector<uint32_t>{4, 0}), Indices(mesh, 1));
    EXPECT_EQ(kPrimitiveLines, mesh.GetSubMesh(1).topology);
    const BlendShapeData& after = mesh.GetBlendShapeData();
    ASSERT_EQ(2u, after.vertices.size());
    EXPECT_EQ(1u, after.shapes[0].vertexCount);
    EXPECT_EQ(2u, after.vertices[0].index);   // old vertex 4
    EXPECT_EQ(5.0f, after.vertices[0].vertex.z);
    EXPECT_EQ(1u, after.shapes[1].firstVertex);
    EXPECT_EQ(3u, after.vertices[1].index);   // old vertex 0
    EXPECT_EQ(1.0f, after.vertices[1].vertex.z);
    EXPECT_EQ(5.0f, mesh.GetBounds().GetCenter().x * 2.0f);   // x from 0 to 5: vertex 5 stays with the lines

    // Vertices already in first-use order keep it.
    Mesh& quad = MakeMesh("quad");
    FillQuad(quad);
    std::vector<Vector3f> before(4), kept(4);
    quad.ExtractVertexArray(before.data());
    OptimizeReorderVertexBuffer(quad);
    quad.ExtractVertexArray(kept.data());
    EXPECT_EQ(0, memcmp(before.data(), kept.data(), sizeof(Vector3f) * 4));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Indices(quad, 0));
}
