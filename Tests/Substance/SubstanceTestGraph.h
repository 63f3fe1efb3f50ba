// The graph the procedural-material tests generate: value noise seeded by
// "$randomseed", a vertical gradient from a dark colour to "tint", the two
// mixed through the noise and levelled, and a normal map from the noise; plus
// the same pixels computed apart with plain loops of the node formulas.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "External/Substance/SubstanceGraph.h"

namespace substancetest
{
// Builds a small fixed graph and its serialized package, and works out in plain loops the pixels
// that graph should give. The constants here feed both sides, but the dark colour is written out
// twice, in MakeGraph and in ReferenceDiffuse, and the two must change together. ReferenceDiffuse
// and ReferenceNormal both sample ReferenceNoise and quantize through ReferenceByte; ReferenceHalf
// then works on finished bytes. Size, seed and tint reach the reference as arguments, so a caller
// has to pass the values the graph is run with.
constexpr uint32_t kDiffuseUID = 101;
constexpr uint32_t kNormalUID = 102;
constexpr uint32_t kDiffuseDXT1UID = 103;
constexpr int kNoiseCells = 4;
constexpr float kLevelsLow = 0.1f, kLevelsHigh = 0.9f, kNormalIntensity = 2.0f;

inline substance::Graph MakeGraph()
{
    using namespace substance;
    Graph graph;
    graph.name = "Bricks";
    Input size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.uid = 1;
    // The value is an exponent of two: 4 gives 2^4 = 16 pixels a side.
    size.defaultValue[0] = size.defaultValue[1] = 4;  // 16 x 16
    size.minimum = 0;
    size.maximum = 12;
    Input seed;
    seed.name = "$randomseed";
    seed.internalType = 4;
    seed.uid = 2;
    seed.defaultValue[0] = 7;
    seed.maximum = 1000;
    Input tint;
    tint.name = "tint";
    tint.internalType = 3;
    tint.uid = 3;
    tint.defaultValue[0] = 0.9f;
    tint.defaultValue[1] = 0.5f;
    tint.defaultValue[2] = 0.2f;
    tint.defaultValue[3] = 1.0f;
    // Bindings refer to inputs by position in this list, not by uid: seed is 1 here though its uid
    // is 2, and tint is 2 though its uid is 3.
    graph.inputs = {size, seed, tint};

    Node noise;
    noise.kind = kNodeNoise;
    noise.params[1] = kNoiseCells;
    noise.bindings.push_back({0, 1, 0});
    Node tintColor;
    tintColor.kind = kNodeColor;
    for (uint32_t c = 0; c < 4; ++c)
        tintColor.bindings.push_back({c, 2, c});
    Node dark;
    dark.kind = kNodeColor;
    dark.params[0] = 0.1f;
    dark.params[1] = 0.1f;
    dark.params[2] = 0.3f;
    dark.params[3] = 1.0f;
    Node gradient;
    gradient.kind = kNodeGradient;
    gradient.params[0] = 1;  // along y
    gradient.sources[0] = 2;
    gradient.sources[1] = 1;
    Node blend;
    blend.kind = kNodeBlend;
    // Source 0 is the base, source 1 the colour mixed over it and source 2 the weight, so noise
    // near 1 pulls the gradient back to dark.
    blend.sources[0] = 3;
    blend.sources[1] = 2;
    blend.sources[2] = 0;
    Node levels;
    levels.kind = kNodeLevels;
    levels.params[0] = kLevelsLow;
    levels.params[1] = kLevelsHigh;
    levels.sources[0] = 4;
    Node normal;
    normal.kind = kNodeNormalFromHeight;
    normal.params[0] = kNormalIntensity;
    normal.sources[0] = 0;
    // Sources and outputs name nodes by their index here, so reordering or inserting a node means
    // renumbering them. Each node comes after the ones it reads.
    graph.nodes = {noise, tintColor, dark, gradient, blend, levels, normal};
    graph.outputs = {{kDiffuseUID, 5, 1, kOutputRGBA8, 0}, {kNormalUID, 6, 2, kOutputDXT5, 0}, {kDiffuseDXT1UID, 5, 1, kOutputDXT1, 1}};
    return graph;
}

inline std::vector<uint8_t> MakePackageBytes()
{
    substance::Package package;
    package.graphs.push_back(MakeGraph());
    return substance::WritePackage(package);
}

// ---- The reference, written apart from the renderer ----

inline float ReferenceNoise(int x, int y, int width, int height, uint32_t seed)
{
    auto lattice = [seed](int cx, int cy) {
        // The double remainder keeps negative cells in range too: -1 becomes 3, and 4 becomes 0.
        // This makes the noise tile.
        cx = ((cx % kNoiseCells) + kNoiseCells) % kNoiseCells;
        cy = ((cy % kNoiseCells) + kNoiseCells) % kNoiseCells;
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on; signed overflow would
        // be undefined.
        uint32_t h = static_cast<uint32_t>(cx) * 374761393u + static_cast<uint32_t>(cy) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        // The low 24 bits fit a float exactly, so the result stays in [0, 1) with no rounding up
        // to 1.
        return (h & 0xFFFFFFu) / 16777216.0f;
    };
    // Sampling is at pixel centres. With width 16, x = 0 gives 0.125 and x = 15 gives 3.875, whose
    // right neighbour, cell 4, wraps to cell 0.
    const float u = (x + 0.5f) / width * kNoiseCells, v = (y + 0.5f) / height * kNoiseCells;
    const int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(v));
    const float fx = u - ix, fy = v - iy;
    // Smoothstep weights have zero slope at the cell edges, so no crease shows where cells meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

inline uint8_t ReferenceByte(float v)
{
    // Written as a negation so that NaN also lands here, before a cast that would be undefined for
    // it.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Level 0 of the diffuse output, RGBA 8 bits.
inline std::vector<uint8_t> ReferenceDiffuse(int width, int height, uint32_t seed, const float tint[4])
{
    const float dark[4] = {0.1f, 0.1f, 0.3f, 1.0f};
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float n = ReferenceNoise(x, y, width, height, seed);
            const float t = (y + 0.5f) / height;
            for (int c = 0; c < 4; ++c)
            {
                const float gradient = dark[c] + (tint[c] - dark[c]) * t;
                // The noise weight runs towards dark, matching the source order of the blend node.
                const float mixed = gradient + (dark[c] - gradient) * n;
                float value = mixed;
                // Levels leave alpha alone. For colour, 0.3 becomes (0.3 - 0.1) / 0.8 = 0.25,
                // stored as 64.
                if (c < 3)
                {
                    value = (mixed - kLevelsLow) / (kLevelsHigh - kLevelsLow);
                    value = value < 0 ? 0 : (value > 1 ? 1 : value);
                }
                out[(static_cast<size_t>(y) * width + x) * 4 + c] = ReferenceByte(value);
            }
        }
    return out;
}

inline std::vector<uint8_t> ReferenceNormal(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    // Coordinates wrap so border pixels take their slope from the opposite edge: x = -1 reads
    // column 15 at width 16. Adding the size once is enough for the one-pixel steps below.
    auto h = [&](int x, int y) { return ReferenceNoise((x + width) % width, (y + height) % height, width, height, seed); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The difference spans two pixels and is not divided by that distance, so slopes
            // depend on resolution. Height rising with x gives a negative nx, hence red below 128.
            const float nx = -(h(x + 1, y) - h(x - 1, y)) * kNormalIntensity, ny = -(h(x, y + 1) - h(x, y - 1)) * kNormalIntensity;
            // The z component is 1 before normalizing, so the length is at least 1 and the
            // divisions are safe from zero; flat noise gives 128, 128, 255.
            const float length = std::sqrt(nx * nx + ny * ny + 1);
            uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = ReferenceByte(nx / length * 0.5f + 0.5f);
            p[1] = ReferenceByte(ny / length * 0.5f + 0.5f);
            p[2] = ReferenceByte(1 / length * 0.5f + 0.5f);
            p[3] = 255;
        }
    return out;
}
// The next mip level of a square RGBA 8-bit level: each byte the average of
// its 2 x 2 block, rounded to nearest (halves up).
inline std::vector<uint8_t> ReferenceHalf(const std::vector<uint8_t>& level, int side)
{
    // An odd side would drop its last row and column, and a side of 1 gives an empty result.
    const int half = side / 2;
    std::vector<uint8_t> out(static_cast<size_t>(half) * half * 4);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += level[(static_cast<size_t>(2 * y + dy) * side + 2 * x + dx) * 4 + c];
                // Four bytes of 1, 2, 2, 1 sum to 6, average 1.5 and store 2; integer division
                // would give 1.
                out[(static_cast<size_t>(y) * half + x) * 4 + c] = static_cast<uint8_t>(std::lround(sum / 4.0));
            }
    return out;
}
}  // namespace substancetest
